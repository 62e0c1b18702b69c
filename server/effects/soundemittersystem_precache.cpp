// The server's share of the sound-emitter system: the sound source of an
// entity index, precaching (with the precache log of "-makereslists") and
// the server's sound console commands.
#include "game_shared/sound/soundemittersystem.h"

#include <cstring>

#include "engine/iengineserver.h"
#include "engine/ienginesound.h"
#include "engine/ifilesystem.h"
#include "engine/isoundemittersystem.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
// Longest precache-log name.
constexpr int kFileNameSize = 512;

// True only while the waves of a script entry (or a raw wave named as a
// script sound) are precached: any other direct wave precache is reported.
bool g_bDirectPrecachePermitted = false;

// Script names already reported missing (never emptied).
CUtlSymbolPool &MissingSoundNames()
{
	// Built on the first call, so the pool exists even when another static initializer asks for it
	// early.
	static CUtlSymbolPool s_Names;
	return s_Names;
}

// Precaching and prefetching: ".wav" in any case, ".mp3" in lower case only.
bool IsPrecacheWaveName(const char *name)
{
	// The two tests differ in case: "a.WAV" passes, "a.MP3" does not. Both match anywhere in the
	// name, not just at its end.
	return V_FindNoCase(name, ".wav") || strstr(name, ".mp3");
}

// An entry's wave count; 0, reported for an entry without waves, when there
// is nothing to precache or prefetch.
int EntryWaveCount(int index)
{
	// A missing service or a bad index also counts as 0. Callers rely on this: a count above 0
	// means soundemitterbase is set, so their loops use it without a test of their own.
	if (!soundemitterbase || !soundemitterbase->IsValidIndex(index))
		return 0;
	const int count = soundemitterbase->GetWaveCount(index);
	if (count == 0)
		DevMsg("CSoundEmitterSystem:  sounds.txt entry '%s' has no waves listed under 'wave' or 'rndwave' key!!!\n",
			soundemitterbase->GetSoundName(index));
	return count;
}

// The running map's name ("" outside a level).
const char *CurrentMapName()
{
	return gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
}

void SoundEmitterFlushCommand()
{
	GetSoundEmitterSystem()->Flush();
}

void SoundEmitterFileCheckCommand()
{
	const int missing = soundemitterbase ? soundemitterbase->CheckForMissingWavFiles(true) : 0;
	DevMsg("---------------------------\nTotal missing files %i\n", missing);
}

// Searches the waves of each script entry for the text, ignoring case. An entry gives one line per
// matching wave, so it can be listed several times.
void FindSoundNameCommand()
{
	// The command name is argument 0, so one search text makes a count of 2.
	if (!engine || !soundemitterbase || engine->Cmd_Argc() != 2)
		return;
	const char *search = engine->Cmd_Argv(1);
	for (int index = soundemitterbase->First(); index != soundemitterbase->InvalidIndex();
		 index = soundemitterbase->Next(index))
	{
		const int waves = soundemitterbase->GetWaveCount(index);
		for (int wave = 0; wave < waves; wave++)
		{
			const char *waveName = soundemitterbase->GetWaveName(index, wave);
			if (V_FindNoCase(waveName, search))
				Msg("Referenced by '%s:%s' -- %s\n", soundemitterbase->GetSourceFileForSound(index),
					soundemitterbase->GetSoundName(index), waveName);
		}
	}
}
} // namespace

ConCommand sv_soundemitter_flush("sv_soundemitter_flush", SoundEmitterFlushCommand,
	"Flushes the sounds.txt system (server only)", FCVAR_CHEAT);
ConCommand sv_soundemitter_filecheck("sv_soundemitter_filecheck", SoundEmitterFileCheckCommand,
	"Report missing wave files for sounds and game_sounds files.", FCVAR_CHEAT);
ConCommand sv_findsoundname("sv_findsoundname", FindSoundNameCommand,
	"Find sound names which reference the specified wave files.", FCVAR_CHEAT);

CBaseEntity *SoundSourceEntity(int entityIndex)
{
	if (!engine)
		return nullptr;
	// Only an index without an edict falls back to the world at index 0. An edict that holds no
	// entity is passed on as it is, so the result can still be null.
	ServerEdict *edict = engine->PEntityOfEntIndex(entityIndex);
	return EntityFromEdict(edict ? edict : engine->PEntityOfEntIndex(0));
}

// ---------------------------------------------------------------------------
// The game system's server start.

void CSoundEmitterSystem::StartService()
{
	// FindParm gives the position of the switch, 0 when it is absent. Reading it here also turns
	// logging back on after RecordPrecachedName has switched it off.
	m_bLogPrecache = CommandLine_Tier0()->FindParm("-makereslists") != 0;
}

// ---------------------------------------------------------------------------
// Precaching.

int CSoundEmitterSystem::PrecacheScriptSound(const char *name)
{
	if (!name)
		return -1;
	// The script lookup comes before the wave test, so an entry whose own name contains ".wav" is
	// still precached as an entry.
	const int index = soundemitterbase ? soundemitterbase->GetSoundIndex(name) : -1;
	if (soundemitterbase && soundemitterbase->IsValidIndex(index))
	{
		RecordPrecachedName(name);
		PrecacheEntryWaves(index);
		return index;
	}
	if (IsPrecacheWaveName(name))
	{
		// The permission is open just around this call; without it PrecacheRawSound would print
		// its direct-precache warning. The -1 that follows means there is no script handle to
		// keep, not that precaching failed.
		g_bDirectPrecachePermitted = true;
		CBaseEntity::PrecacheRawSound(name);
		g_bDirectPrecachePermitted = false;
		return -1;
	}
	// Remembering the name keeps a missing sound that many entities ask for down to one message.
	if (MissingSoundNames().FindSymbol(name) == UTL_INVAL_SYMBOL)
	{
		MissingSoundNames().AddString(name);
		DevMsg("PrecacheScriptSound '%s' failed, no such sound script entry\n", name);
	}
	return index;
}

// The permission is cleared at the end rather than restored, so a caller that sets it for its own
// waves must set it again after this call.
void CSoundEmitterSystem::PrecacheEntryWaves(int index)
{
	const int count = EntryWaveCount(index);
	g_bDirectPrecachePermitted = true;
	for (int i = 0; i < count; i++)
		CBaseEntity::PrecacheRawSound(soundemitterbase->GetWaveName(index, i));
	g_bDirectPrecachePermitted = false;
}

// The engine is called directly and not through PrecacheRawSound, so the permission flag plays no
// part. The loop tests enginesound because EntryWaveCount only vouches for the script service.
void CSoundEmitterSystem::PrefetchEntryWaves(int index)
{
	const int count = EntryWaveCount(index);
	for (int i = 0; i < count && enginesound; i++)
		enginesound->PrefetchSound(soundemitterbase->GetWaveName(index, i));
}

int CBaseEntity::PrecacheScriptSound(const char *name)
{
	return GetSoundEmitterSystem()->PrecacheScriptSound(name);
}

bool CBaseEntity::PrecacheRawSound(const char *wave)
{
	if (!wave)
		return false;
	// Both warnings in this method are advice: the wave is still handed to the engine afterwards.
	if (!g_bDirectPrecachePermitted)
		Warning("Direct precache of %s\n", wave);
	if (!enginesound)
		return false;
	// A late request for a wave that is already precached stays silent, since it adds nothing new.
	if (!PrecacheAllowedNow() && !enginesound->IsSoundPrecached(wave))
		Warning("Late precache of %s\n", wave);
	return enginesound->PrecacheSound(wave, true);
}

// Unlike precaching, an unknown name is skipped without a message and nothing goes to the precache
// log.
void CBaseEntity::PrefetchSoundWaves(const char *name)
{
	if (!name || !soundemitterbase)
		return;
	const int index = soundemitterbase->GetSoundIndex(name);
	if (soundemitterbase->IsValidIndex(index))
		GetSoundEmitterSystem()->PrefetchEntryWaves(index);
	else if (IsPrecacheWaveName(name) && enginesound)
		enginesound->PrefetchSound(name);
}

// ---------------------------------------------------------------------------
// The precache log.

void CSoundEmitterSystem::OpenPrecacheLog()
{
	// The names are forgotten even when no file gets opened below, so a name logged for one level
	// can be logged again for the next.
	m_LoggedNames.Clear();
	if (!m_bLogPrecache || m_hPrecacheLog || !g_pFullFileSystem)
		return;
	g_pFullFileSystem->CreateDirHierarchy("reslists", "DEFAULT_WRITE_PATH");
	char path[kFileNameSize];
	V_FormatToBuffer(path, sizeof(path), "reslists\\%s.snd", CurrentMapName());
	FileHandle_t file = g_pFullFileSystem->Open(path, "wt", "GAME");
	// A failed open is stored as null, the same as a closed log, so the other methods need to test
	// only the pointer.
	m_hPrecacheLog = file != FILESYSTEM_INVALID_HANDLE ? file : nullptr;
}

void CSoundEmitterSystem::ClosePrecacheLog()
{
	if (m_hPrecacheLog && g_pFullFileSystem)
		g_pFullFileSystem->Close(static_cast<FileHandle_t>(m_hPrecacheLog));
	// OpenPrecacheLog refuses to open while a handle is set, so it must be cleared here for the
	// next level's log.
	m_hPrecacheLog = nullptr;
}

void CSoundEmitterSystem::RecordPrecachedName(const char *name)
{
	if (!m_bLogPrecache || !name || m_LoggedNames.FindSymbol(name) != UTL_INVAL_SYMBOL)
		return;
	// Opening must come before AddString because OpenPrecacheLog empties the name list. The other
	// way round this first name would be forgotten and could be written twice.
	if (!m_hPrecacheLog)
		OpenPrecacheLog();
	m_LoggedNames.AddString(name);
	if (!m_hPrecacheLog)
	{
		Warning("Disabling precache logging due to file i/o problem!!!\n");
		// One failed open ends logging, so the warning is not repeated for each later sound.
		m_bLogPrecache = false;
		return;
	}
	char line[kFileNameSize];
	// One quoted name to a line: Door.Open is written as "Door.Open".
	const int length = V_FormatToBuffer(line, sizeof(line), "\"%s\"\n", name);
	g_pFullFileSystem->Write(line, length, static_cast<FileHandle_t>(m_hPrecacheLog));
}
