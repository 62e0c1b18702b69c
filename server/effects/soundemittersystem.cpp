// The sound-emitter system: the game system, emission, stopping, precaching,
// the precache log and the console entries. Entity forms are in
// soundemittersystem_entity.cpp; ambient sounds, sentences, suit speech and
// captions in soundemittersystem_speech.cpp.
#include "server/effects/soundemittersystem.h"
#include "server/effects/envmicrophone.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/iengineserver.h"
#include "engine/ienginesound.h"
#include "engine/ifilesystem.h"
#include "engine/isoundemittersystem.h"
#include "server/animation/modelsoundscache.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/entityutils.h"
#include "server/scenes/scenecache.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// TraceSoundCall reads this on each call, so tracing can be switched while a level is running.
ConVar sv_soundemitter_trace("sv_soundemitter_trace", "0", FCVAR_REPLICATED,
	"Show all EmitSound calls including their symbolic name and the actual wave file they resolved to\n");

namespace
{
// The single instance, handed out by GetSoundEmitterSystem. The console commands and the
// CBaseEntity functions below reach it that way.
CSoundEmitterSystem g_SoundEmitterSystem;

// The profiling scope of every emission and stop.
constexpr char kEmitSoundScope[] = "CBaseEntity::EmitSound";
// Trace lines are cut to this length.
constexpr int kTraceBufferSize = 256;
// Longest map-sound script and precache-log names.
constexpr int kFileNameSize = 512;

// True only while the waves of a script entry (or a raw wave named as a
// script sound) are precached: any other direct wave precache is reported.
bool g_bDirectPrecachePermitted = false;

// Script names already reported missing (never emptied).
CUtlSymbolPool &MissingSoundNames()
{
	// A local static is built on first use, so the pool does not depend on the order in which
	// globals are constructed.
	static CUtlSymbolPool s_Names;
	return s_Names;
}

// Waves already reported as direct references (never emptied).
CUtlSymbolPool &DirectWaveNames()
{
	static CUtlSymbolPool s_Names;
	return s_Names;
}

// Precaching and prefetching: ".wav" in any case, ".mp3" in lower case only.
bool IsPrecacheWaveName(const char *name)
{
	// Both tests look anywhere in the name, not just at its end. "a.WAV" passes and "a.MP3" does
	// not. The name must not be null, which the callers check first.
	return V_FindNoCase(name, ".wav") || strstr(name, ".mp3");
}

// An entry's wave count; 0, reported for an entry without waves, when there
// is nothing to precache or prefetch.
int EntryWaveCount(int index)
{
	// The precache and prefetch loops rely on getting 0 when the service is absent: they then
	// never touch soundemitterbase and need no null check of their own.
	if (!soundemitterbase || !soundemitterbase->IsValidIndex(index))
		return 0;
	const int count = soundemitterbase->GetWaveCount(index);
	if (count == 0)
		DevMsg("CSoundEmitterSystem:  sounds.txt entry '%s' has no waves listed under 'wave' or 'rndwave' key!!!\n",
			soundemitterbase->GetSoundName(index));
	return count;
}

// The service's entry index of a name as a 16-bit handle (-1 for none, or
// for an index a handle cannot hold).
int16 LookupHandle(const char *name)
{
	if (!soundemitterbase || !name)
		return -1;
	const int index = soundemitterbase->GetSoundIndex(name);
	// The upper bound matters because a plain cast would wrap: index 40000 would turn into -25536.
	// Such an entry cannot be played through a handle and counts as not found.
	return soundemitterbase->IsValidIndex(index) && index >= 0 && index <= 0x7FFF ? static_cast<int16>(index) : -1;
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
	// Without the service the total printed is 0, which then means that nothing was checked.
	const int missing = soundemitterbase ? soundemitterbase->CheckForMissingWavFiles(true) : 0;
	DevMsg("---------------------------\nTotal missing files %i\n", missing);
}

void FindSoundNameCommand()
{
	// The command name counts as an argument, so 2 means exactly one search text. Anything else
	// ends without a message.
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
			// Matches part of a wave name in any letter case. An entry is printed once for each of
			// its waves that matches, so the same entry can appear several times.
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

CSoundEmitterSystem *GetSoundEmitterSystem()
{
	return &g_SoundEmitterSystem;
}

// An index with no edict falls back to edict 0, the world, so a sound from an unknown source still
// has an entity to be judged by. The result can still be null, and callers must check it.
CBaseEntity *SoundSourceEntity(int entityIndex)
{
	if (!engine)
		return nullptr;
	ServerEdict *edict = engine->PEntityOfEntIndex(entityIndex);
	return EntityFromEdict(edict ? edict : engine->PEntityOfEntIndex(0));
}

int SoundSourceGender(int entityIndex)
{
	CBaseEntity *entity = SoundSourceEntity(entityIndex);
	if (!entity || !soundemitterbase)
		return GENDER_NONE;
	// Gender is looked up from the model path. An entity without a model asks with an empty
	// string, while a missing entity or service gives GENDER_NONE.
	const char *model = entity->GetModelPath();
	return soundemitterbase->GetActorGender(model ? model : "");
}

bool IsSoundPrefixChar(char c)
{
	// The test for a null character comes first because strchr also finds the terminator of its
	// string. Without it the loop in SkipSoundPrefixChars would run past the end of the name.
	return c && strchr("!#$)*<>?@^}", c) != nullptr;
}

// Skips the whole run of prefix characters, so "*)step.wav" gives "step.wav". The result points
// into the caller's string and is valid just as long as that string; null gives an empty string.
const char *SkipSoundPrefixChars(const char *name)
{
	if (!name)
		return "";
	while (IsSoundPrefixChar(*name))
		++name;
	return name;
}

// Reports a wave once per process, under the first caller that used it. Neither a level change nor
// Flush empties the pool, so later uses of that wave stay silent.
void ReportDirectWaveUse(const char *wave, const char *caller)
{
	if (!wave || DirectWaveNames().FindSymbol(wave) != UTL_INVAL_SYMBOL)
		return;
	DirectWaveNames().AddString(wave);
	DevMsg("%s directly referenced wave %s (should use game_sounds.txt system instead)\n", caller, wave);
}

// ---------------------------------------------------------------------------
// The game system.

CSoundEmitterSystem::CSoundEmitterSystem()
	: m_bLogPrecache(false), m_hPrecacheLog(nullptr)
{
}

CSoundEmitterSystem::~CSoundEmitterSystem() = default;

void CSoundEmitterSystem::StartService()
{
	// Flush runs this again, so logging that RecordPrecachedName turned off after a file error
	// gets another try.
	m_bLogPrecache = CommandLine_Tier0()->FindParm("-makereslists") != 0;
}

// The command line is read before the service starts. The result is false when the service is
// missing, as well as when its own Init fails.
bool CSoundEmitterSystem::InitSystem()
{
	StartService();
	return soundemitterbase ? soundemitterbase->Init() : false;
}

void CSoundEmitterSystem::ShutdownSystem()
{
	ClosePrecacheLog();
	m_LoggedNames.Clear();
	if (soundemitterbase)
		soundemitterbase->Shutdown();
}

// Prepares sounds for a level before any entity exists: it opens the log, adds the map's own
// script, then precaches the preloaded entries. Flush calls it too, so it must also work in the
// middle of a level.
void CSoundEmitterSystem::OnLevelLoadBeforeEntities()
{
	OpenPrecacheLog();
	if (!soundemitterbase)
		return;

	char path[kFileNameSize];
	// Builds the script name from the map name. For a map "Dev/Test" the path goes from
	// "maps/Dev/Test" to "maps\dev\test", and the script is "maps\dev\test_level_sounds.txt".
	V_FormatToBuffer(path, sizeof(path), "maps/%s", CurrentMapName());
	for (char *c = path; *c; ++c)
	{
		if (*c == '/')
			*c = '\\';
	}
	V_ToLower(path);
	char script[kFileNameSize];
	V_StripExtension(path, script, sizeof(script));
	V_AppendString(script, "_level_sounds.txt", sizeof(script));
	// The overrides must be in place before the loop below, which then sees the entries as the map
	// defines them.
	if (g_pFullFileSystem && g_pFullFileSystem->FileExists(script, "GAME"))
		soundemitterbase->AddSoundOverrides(script);

	for (int index = soundemitterbase->First(); index != soundemitterbase->InvalidIndex();
		 index = soundemitterbase->Next(index))
	{
		// These waves bypass PrecacheScriptSound, so the entries' names are not written to the
		// precache log at this point.
		if (soundemitterbase->IsEntryPreloaded(index))
			PrecacheEntryWaves(index);
	}
}

void CSoundEmitterSystem::OnLevelUnloadAfterEntities()
{
	// Overrides belong to one map. Left in place, they would still apply when the next level
	// loads.
	if (soundemitterbase)
		soundemitterbase->ClearSoundOverrides();
	ClosePrecacheLog();
	m_LoggedNames.Clear();
}

void CSoundEmitterSystem::TraceSoundCall(const char *format, ...)
{
	// Tracing is off by default and this runs for each emission and stop, so the check comes
	// before any formatting.
	if (sv_soundemitter_trace.GetInt() == 0)
		return;
	char text[kTraceBufferSize];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	Msg("%s %s", "(sv)", text);
}

// Rebuilds everything from disk in the order of a fresh start: log closed, service shut down and
// started again, level setup repeated, then the two caches reloaded. Repeating the level setup
// restores the map's overrides, which would otherwise be missing until the next load.
void CSoundEmitterSystem::Flush()
{
	ClosePrecacheLog();
	// Cleared together with closing the log, because reopening it starts an empty file. Names
	// remembered from before would be missing from the new one.
	m_LoggedNames.Clear();
	if (soundemitterbase)
		soundemitterbase->Shutdown();
	StartService();
	if (soundemitterbase)
		soundemitterbase->Init();
	OnLevelLoadBeforeEntities();
	ReloadSceneCache();
	ModelSoundsCache_Reload();
}

// ---------------------------------------------------------------------------
// Emission.

void CSoundEmitterSystem::EmitSound(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params)
{
	CVProfScope scope(kEmitSoundScope, 0, "Sound");
	const char *name = params.m_pSoundName;
	if (!name)
		return;
	// Names starting with '!' take this path even when IsRawWaveName rejects them. No script entry
	// is consulted, so channel, volume, level and pitch all come from the caller's params.
	if (IsRawWaveName(name) || name[0] == '!')
	{
		// Only names containing ".wav" are reported, and only when the caller left the warning on.
		// The sound is played either way.
		if (params.m_bWarnOnDirectWaveReference && V_FindNoCase(name, ".wav"))
			ReportDirectWaveUse(name, "Emitsound");
		if (!enginesound)
			return;
		enginesound->EmitSound(filter, entityIndex, params.m_nChannel, name, params.m_flVolume, params.m_SoundLevel,
			params.m_nFlags, params.m_nPitch, params.m_pOrigin, nullptr, &params.m_UtlVecSoundOrigin, true,
			params.m_flSoundTime, params.m_nSpeakerEntity);
		// The duration is optional output. It stays untouched on the paths that return early, so
		// the caller should give it a starting value.
		if (params.m_pflSoundDuration)
			*params.m_pflSoundDuration = enginesound->GetSoundDuration(name);
		TraceSoundCall("EmitSound:  Raw wave emitted '%s' (ent %i)\n", name, entityIndex);
		return;
	}

	// The reference reaches into the caller's params, so a handle found here is kept there. A
	// caller that reuses the same params skips the name lookup next time.
	int16 &handle = params.m_hSoundScriptHandle;
	if (handle == -1)
	{
		handle = LookupHandle(name);
		if (handle == -1)
			return;
	}
	EmitScriptSound(filter, entityIndex, params, handle);
}

// Resolves a script entry to one wave and its settings, lets the caller's flags override some of
// them, and then plays it. The entity's gender takes part in the choice of wave. The handle is
// refreshed from the index after the lookup.
void CSoundEmitterSystem::EmitScriptSound(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params,
	int16 &handle)
{
	CVProfScope scope(kEmitSoundScope, 0, "Sound");
	if (!soundemitterbase || !enginesound)
		return;

	SoundScriptParams script;
	const int gender = SoundSourceGender(entityIndex);
	int index = handle;
	if (!soundemitterbase->GetParametersForSoundEx(params.m_pSoundName ? params.m_pSoundName : "", index, script,
			gender, true))
		return;
	// The same 16-bit limit as in LookupHandle; -1 makes the next emission look the name up again.
	handle = index >= 0 && index <= 0x7FFF ? static_cast<int16>(index) : -1;
	if (!script.m_szSoundName[0])
		return;

	// A message for sound authors alone: the sound still plays on the channel its script names.
	// The test looks at the first two letters of the wave name, in any case.
	if (!V_CompareNoCaseN(script.m_szSoundName, "vo", 2) && script.m_nChannel != CHAN_VOICE &&
		script.m_nChannel != CHAN_STREAM)
		DevMsg("EmitSound:  Voice wave file %s doesn't specify CHAN_VOICE or CHAN_STREAM for sound %s\n",
			script.m_szSoundName, params.m_pSoundName ? params.m_pSoundName : "");

	// Volume and pitch come from the script unless the matching flag is set. Channel and sound
	// level are taken from the script regardless. This must precede the microphone call so that it
	// receives the final values.
	if (params.m_nFlags & SND_CHANGE_PITCH)
		script.m_nPitch = params.m_nPitch;
	if (params.m_nFlags & SND_CHANGE_VOL)
		script.m_flVolume = params.m_flVolume;

	// A true result ends the emission here: the engine plays nothing, no duration is written, and
	// neither trace nor caption follows.
	if (CEnvMicrophone::OnSoundPlayed(entityIndex, script.m_szSoundName, script.m_nSoundLevel, script.m_flVolume,
			params.m_nFlags, script.m_nPitch, params.m_pOrigin, params.m_flSoundTime, params.m_UtlVecSoundOrigin))
		return;

	float soundTime = params.m_flSoundTime;
	// The script's delay applies only when the caller gave no time of its own. A delay of 250 at
	// time 10 schedules the sound for 10.25.
	if (soundTime == 0.0f && script.m_nDelayMsec != 0 && gpGlobals)
		soundTime = gpGlobals->m_flCurTime + static_cast<float>(script.m_nDelayMsec) * 0.001f;

	enginesound->EmitSound(filter, entityIndex, script.m_nChannel, script.m_szSoundName, script.m_flVolume,
		script.m_nSoundLevel, params.m_nFlags, script.m_nPitch, params.m_pOrigin, nullptr,
		&params.m_UtlVecSoundOrigin, true, soundTime, params.m_nSpeakerEntity);
	if (params.m_pflSoundDuration)
		*params.m_pflSoundDuration = enginesound->GetSoundDuration(script.m_szSoundName);

	TraceSoundCall("EmitSound:  '%s' emitted as '%s' (ent %i)\n", params.m_pSoundName ? params.m_pSoundName : "",
		script.m_szSoundName, entityIndex);

	// A call that overrides volume or pitch sends no caption, so repeated adjustments do not
	// repeat the text.
	if (!(params.m_nFlags & (SND_CHANGE_VOL | SND_CHANGE_PITCH)))
		SendEmissionCaption(filter, entityIndex, params, script.m_szSoundName);
}

// ---------------------------------------------------------------------------
// Stopping.

void CSoundEmitterSystem::StopSound(int entityIndex, int channel, const char *name)
{
	// The channel argument matters for raw waves alone. For a script sound it is ignored, and
	// StopScriptSound takes the channel from the entry.
	CVProfScope scope(kEmitSoundScope, 0, "Sound");
	if (!name)
		return;
	if (IsRawWaveName(name) || name[0] == '!')
	{
		if (enginesound)
			enginesound->StopSound(entityIndex, channel, name);
		TraceSoundCall("StopSound:  Raw wave stopped '%s' (ent %i)\n", name, entityIndex);
		return;
	}
	int16 handle = LookupHandle(name);
	if (handle == -1)
		return;
	StopScriptSound(entityIndex, name, handle);
}

void CSoundEmitterSystem::StopScriptSound(int entityIndex, const char *name, int16 &handle)
{
	CVProfScope scope(kEmitSoundScope, 0, "Sound");
	if (!soundemitterbase || !name)
		return;
	if (handle == -1)
	{
		handle = LookupHandle(name);
		if (handle == -1)
			return;
	}
	// The entry's own channel: whichever of its waves plays, it plays there.
	const int channel = soundemitterbase->GetEntryChannel(handle);
	const int waves = soundemitterbase->GetWaveCount(handle);
	// Nothing records which wave an emission picked, so each wave of the entry is stopped in turn.
	for (int wave = 0; wave < waves; wave++)
	{
		const char *waveName = soundemitterbase->GetWaveName(handle, wave);
		if (enginesound)
			enginesound->StopSound(entityIndex, channel, waveName);
		TraceSoundCall("StopSound:  '%s' stopped as '%s' (ent %i)\n", name, waveName, entityIndex);
	}
}

// ---------------------------------------------------------------------------
// Precaching.

int CSoundEmitterSystem::PrecacheScriptSound(const char *name)
{
	if (!name)
		return -1;
	// A name is tried as a script entry first and as a raw wave second. Null and raw waves return
	// -1, and an unknown name returns the index the lookup gave, so callers should test it for
	// validity.
	const int index = soundemitterbase ? soundemitterbase->GetSoundIndex(name) : -1;
	if (soundemitterbase && soundemitterbase->IsValidIndex(index))
	{
		RecordPrecachedName(name);
		PrecacheEntryWaves(index);
		return index;
	}
	if (IsPrecacheWaveName(name))
	{
		// The flag covers just this one call. Leaving it set would silence the report of direct
		// precaches made elsewhere.
		g_bDirectPrecachePermitted = true;
		CBaseEntity::PrecacheRawSound(name);
		g_bDirectPrecachePermitted = false;
		return -1;
	}
	// An entity may ask for the same missing sound at each spawn, so each name is reported once.
	if (MissingSoundNames().FindSymbol(name) == UTL_INVAL_SYMBOL)
	{
		MissingSoundNames().AddString(name);
		DevMsg("PrecacheScriptSound '%s' failed, no such sound script entry\n", name);
	}
	return index;
}

// Precaches all waves of the entry, since any of them may be picked when it plays. An invalid
// index gives a count of 0 and does nothing.
void CSoundEmitterSystem::PrecacheEntryWaves(int index)
{
	const int count = EntryWaveCount(index);
	g_bDirectPrecachePermitted = true;
	for (int i = 0; i < count; i++)
		CBaseEntity::PrecacheRawSound(soundemitterbase->GetWaveName(index, i));
	g_bDirectPrecachePermitted = false;
}

// Goes straight to the engine rather than through PrecacheRawSound, so the permission flag plays
// no part here.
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

// Both warnings are advice: the wave is precached anyway. False comes back for a null name or a
// missing engine interface, and otherwise the engine's own answer is returned.
bool CBaseEntity::PrecacheRawSound(const char *wave)
{
	if (!wave)
		return false;
	if (!g_bDirectPrecachePermitted)
		Warning("Direct precache of %s\n", wave);
	if (!enginesound)
		return false;
	// A wave that is already precached costs nothing new, so asking for it late is not reported.
	if (!PrecacheAllowedNow() && !enginesound->IsSoundPrecached(wave))
		Warning("Late precache of %s\n", wave);
	return enginesound->PrecacheSound(wave, true);
}

void CBaseEntity::PrefetchSoundWaves(const char *name)
{
	if (!name || !soundemitterbase)
		return;
	// Unlike PrecacheScriptSound, this ignores an unknown name without a message.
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
	m_LoggedNames.Clear();
	// Does nothing when logging is off or a log is already open, so a second call cannot leak the
	// first handle.
	if (!m_bLogPrecache || m_hPrecacheLog || !g_pFullFileSystem)
		return;
	g_pFullFileSystem->CreateDirHierarchy("reslists", "DEFAULT_WRITE_PATH");
	char path[kFileNameSize];
	V_FormatToBuffer(path, sizeof(path), "reslists\\%s.snd", CurrentMapName());
	// Mode "wt" replaces an existing file, so each opening starts the map's list afresh.
	FileHandle_t file = g_pFullFileSystem->Open(path, "wt", "GAME");
	// A failed open is turned into null, which lets the rest of the class use one test for having
	// no log.
	m_hPrecacheLog = file != FILESYSTEM_INVALID_HANDLE ? file : nullptr;
}

void CSoundEmitterSystem::ClosePrecacheLog()
{
	// Setting the handle to null afterwards makes a second close harmless, which matters as
	// unload, shutdown and Flush all call this.
	if (m_hPrecacheLog && g_pFullFileSystem)
		g_pFullFileSystem->Close(static_cast<FileHandle_t>(m_hPrecacheLog));
	m_hPrecacheLog = nullptr;
}

void CSoundEmitterSystem::RecordPrecachedName(const char *name)
{
	if (!m_bLogPrecache || !name || m_LoggedNames.FindSymbol(name) != UTL_INVAL_SYMBOL)
		return;
	// Opens the log on demand. OpenPrecacheLog empties m_LoggedNames, so the name has to be added
	// after this call or it would be lost and logged twice.
	if (!m_hPrecacheLog)
		OpenPrecacheLog();
	m_LoggedNames.AddString(name);
	if (!m_hPrecacheLog)
	{
		Warning("Disabling precache logging due to file i/o problem!!!\n");
		// One failure stops logging altogether instead of warning for each further sound. It stays
		// off until StartService reads the command line again.
		m_bLogPrecache = false;
		return;
	}
	char line[kFileNameSize];
	const int length = V_FormatToBuffer(line, sizeof(line), "\"%s\"\n", name);
	// The file system needs no check here, because a non-null log handle can come only from
	// OpenPrecacheLog, which requires it.
	g_pFullFileSystem->Write(line, length, static_cast<FileHandle_t>(m_hPrecacheLog));
}
