/*
 * Loads the named soundscapes from script files, numbers them, and decides which one each player
 * hears. Map entities register with one global system, which updates up to two of them per frame.
 * An update finds players who are near and in clear line, and writes the entity's index and sound
 * positions into the player's audio parameters when it beats the current one. Trigger volumes
 * write the same parameters directly and keep a list on the player, so that leaving one volume
 * brings back another. Scripts must be loaded before entities precache, because that is when names
 * become numbers.
 */
#include "server/effects/soundscape.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "engine/ifilesystem.h"
#include "game_shared/player/playerviewparams.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

namespace
{
// Lists the script files to load, in the order that decides the numbering.
constexpr char kManifest[] = "scripts/soundscapes_manifest.txt";
// Bytes of a visibility set the engine fills.
constexpr int kVisibilitySetSize = 16384;
// Solid brushes, windows, grates, moving things: what blocks a soundscape.
constexpr unsigned int kSoundscapeLineMask = MASK_SOLID_BRUSHONLY | CONTENTS_WATER | CONTENTS_SLIME;

CSoundscapeSystem g_SoundscapeSystem;

// Gives an empty string for null, so the result can go to a %s.
const char *Text(string_t text)
{
	return text ? text : "";
}

// The class test comes before the cast, so callers get either a real player or null.
CBasePlayer *PlayerAt(int clientIndex)
{
	CBaseEntity *entity = UTIL_PlayerAtIndex(clientIndex);
	return entity && entity->IsPlayerClass() ? static_cast<CBasePlayer *>(entity) : nullptr;
}

void PrintSoundscapes()
{
	g_SoundscapeSystem.PrintDebugInfo();
}

void FlushSoundscapes()
{
	// The server reloads its own scripts first, then asks the player who gave the command to do
	// the same. Without such a player only the server side is reloaded.
	g_SoundscapeSystem.Flush();
	CBasePlayer *player = UTIL_CommandIssuer();
	if (player && engine && player->GetEdict())
		engine->ClientCommand(player->GetEdict(), "cl_soundscape_flush\n");
}
} // namespace

ConVar soundscape_debug("soundscape_debug", "0", 0,
	"When on, draws lines to all env_soundscape entities. Green lines show the active soundscape, red lines show "
	"soundscapes that aren't in range, and white lines show soundscapes that are in range, but not the active "
	"soundscape.");
ConCommand soundscape_flush("soundscape_flush", FlushSoundscapes, "Flushes the server & client side soundscapes", 0);
ConCommand sv_soundscape_printdebuginfo("sv_soundscape_printdebuginfo", PrintSoundscapes, "print soundscapes",
	FCVAR_CHEAT);

CSoundscapeSystem &Soundscapes()
{
	return g_SoundscapeSystem;
}

// ---------------------------------------------------------------------------
// The system

void CSoundscapeSystem::Clear()
{
	// Also forgets the registered entities. They register only in their constructor, so this must
	// not run while entities that still need updates exist.
	m_soundscapeCount = 0;
	m_soundscapes.RemoveAll();
	m_soundscapeEntities.RemoveAll();
	m_activeIndex = -1;
}

void CSoundscapeSystem::ShutdownSystem()
{
	Clear();
}

void CSoundscapeSystem::OnLevelLoadBeforeEntities()
{
	// Runs before the level's entities are made: their constructors fill the list emptied here,
	// and their precaching needs the names that Init loads.
	Clear();
	Init();
}

void CSoundscapeSystem::Flush()
{
	// Unlike Clear, this keeps the entity list, since living entities would not register again.
	m_soundscapeCount = 0;
	m_soundscapes.RemoveAll();
	Init();
}

// Each top-level section with contents becomes one soundscape, numbered on from the files before
// it: if the first file has three, the next file starts at 3. A file that cannot be read adds
// nothing.
void CSoundscapeSystem::AddSoundscapeFile(const char *path)
{
	KeyValues *script = new KeyValues(path);
	if (script->ReadFromFile(g_pFullFileSystem, path, "GAME"))
	{
		const char *previous = "FIRST";
		for (KeyValues *section = script; section; section = section->NextSibling())
		{
			if (!section->FirstChild())
				continue;
			const char *name = section->GetKeyNameText();
			// A brace inside a name suggests that the section before it was not closed properly,
			// hence the previous name in the message. The section is added all the same.
			if (g_pDeveloper && g_pDeveloper->GetInt() && strchr(name, '{'))
				Msg("Error parsing soundscape file %s after %s\n", path, previous);
			m_soundscapes.AddString(name, m_soundscapeCount);
			++m_soundscapeCount;
			previous = name;
		}
	}
	script->Destroy();
}

// Loads the files of the manifest in order, then the map's own file unless the manifest named it.
// The dictionary is not emptied here; Flush and the level load do that first. The result is true
// even without a manifest.
bool CSoundscapeSystem::Init()
{
	m_soundscapeCount = 0;
	char mapFile[260] = {};
	const char *mapName = gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
	// A map called "town" gives "scripts/soundscapes_town.txt". Without a map name the path stays
	// empty and the map file is skipped.
	if (mapName[0])
		snprintf(mapFile, sizeof(mapFile), "scripts/soundscapes_%s.txt", mapName);
	bool mapFileLoaded = false;

	KeyValues *manifest = new KeyValues(kManifest);
	if (manifest->ReadFromFile(g_pFullFileSystem, kManifest, "GAME"))
	{
		for (KeyValues *key = manifest->FirstChild(); key; key = key->NextSibling())
		{
			if (!strcasecmp(key->GetKeyNameText(), "file"))
			{
				const char *file = key->ReadString();
				AddSoundscapeFile(file);
				// Remembered so that the map's file is not added a second time under new numbers.
				if (mapFile[0] && !strcasecmp(file, mapFile))
					mapFileLoaded = true;
			}
			else
			{
				Warning("CSoundscapeSystem::Init:  Manifest '%s' with bogus file type '%s', expecting 'file'\n",
					kManifest, key->GetKeyNameText());
			}
		}
	}
	else
	{
		// The level carries on without soundscapes.
		Warning("Unable to load manifest file '%s'\n", kManifest);
	}
	manifest->Destroy();
	if (mapFile[0] && !mapFileLoaded && g_pFullFileSystem && g_pFullFileSystem->FileExists(mapFile, "GAME"))
		AddSoundscapeFile(mapFile);
	m_activeIndex = -1;
	return true;
}

void CSoundscapeSystem::AddSoundscapeEntity(CEnvSoundscape *entity)
{
	// An entity listed twice would take two turns in the update round.
	if (m_soundscapeEntities.Find(entity) == -1)
		m_soundscapeEntities.AddToTail(entity);
}

void CSoundscapeSystem::RemoveSoundscapeEntity(CEnvSoundscape *entity)
{
	m_soundscapeEntities.FindAndRemove(entity);
}

// Spreads the line traces over frames by updating at most two entities in each, in turn. With five
// entities and a fresh index, the frames update 1 and 2, then 3 and 4, then 0 and 1.
void CSoundscapeSystem::FrameUpdatePostEntityThink()
{
	const int count = m_soundscapeEntities.Count();
	if (!count)
		return;
	// Entities may have left since the last frame, so the index can lie past the end of the list.
	// It is also -1 after a load.
	if (m_activeIndex < 0 || m_activeIndex >= count)
		m_activeIndex = 0;
	// With a single entity one update is enough; two would run it twice in the same frame.
	const int updates = count < 2 ? count : 2;
	for (int i = 0; i < updates; ++i)
	{
		m_activeIndex = (m_activeIndex + 1) % count;
		m_soundscapeEntities[m_activeIndex]->Update();
	}
}

void CSoundscapeSystem::PrintDebugInfo() const
{
	Msg("\n------- SERVER SOUNDSCAPES -------\n");
	for (uint16 i = m_soundscapes.First(); i != StringIdDictionary::INVALID_INDEX; i = m_soundscapes.Next(i))
		Msg("- %d: %s\n", m_soundscapes.NumberAt(i), m_soundscapes.TextAt(i));
	Msg("-------- SOUNDSCAPE ENTITIES -----\n");
	for (int i = 0; i < m_soundscapeEntities.Count(); ++i)
	{
		CEnvSoundscape *entity = m_soundscapeEntities[i];
		const Vector &origin = entity->CurrentAbsOrigin();
		Msg("- %d: %s x:%.4f y:%.4f z:%.4f\n", i, Text(entity->m_soundscapeName), origin.x, origin.y, origin.z);
	}
	Msg("----------------------------------\n\n");
}

// ---------------------------------------------------------------------------
// Soundscape entities

REGISTER_ENTITY_FACTORY(env_soundscape, CEnvSoundscape);
REGISTER_ENTITY_FACTORY(env_soundscape_triggerable, CEnvSoundscapeTriggerable);
REGISTER_ENTITY_FACTORY(env_soundscape_proxy, CEnvSoundscapeProxy);
REGISTER_ENTITY_FACTORY(trigger_soundscape, CTriggerSoundscape);

// The soundscape name is a plain saved field here, because ApplyKeyValue reads its "soundscape"
// key and pools the text.
BEGIN_DATADESC(CEnvSoundscape)
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius"),
	DEFINE_FIELD(m_soundscapeName, FIELD_STRING),
	DEFINE_FIELD(m_hProxySoundscape, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_positionNames[0], FIELD_STRING, "position0"),
	DEFINE_KEYFIELD(m_positionNames[1], FIELD_STRING, "position1"),
	DEFINE_KEYFIELD(m_positionNames[2], FIELD_STRING, "position2"),
	DEFINE_KEYFIELD(m_positionNames[3], FIELD_STRING, "position3"),
	DEFINE_KEYFIELD(m_positionNames[4], FIELD_STRING, "position4"),
	DEFINE_KEYFIELD(m_positionNames[5], FIELD_STRING, "position5"),
	DEFINE_KEYFIELD(m_positionNames[6], FIELD_STRING, "position6"),
	DEFINE_KEYFIELD(m_positionNames[7], FIELD_STRING, "position7"),
	DEFINE_CUSTOM_FIELD(m_hPlayersInPVS, GetHandleVectorSaveDataOps()),
	DEFINE_FIELD(m_flNextUpdatePlayersInPVS, FIELD_TIME),
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_INPUTFUNC(FIELD_VOID, "ToggleEnabled", InputToggleEnabled),
	DEFINE_OUTPUT(m_OnPlay, "OnPlay"),
END_DATADESC()

// The triggerable saves what the soundscape saves.
BEGIN_DATADESC(CEnvSoundscapeTriggerable)
END_DATADESC()

BEGIN_DATADESC(CEnvSoundscapeProxy)
	DEFINE_KEYFIELD(m_MainSoundscapeName, FIELD_STRING, "MainSoundscapeName"),
END_DATADESC()

BEGIN_DATADESC(CTriggerSoundscape)
	DEFINE_FUNCTION(PlayerUpdateThink),
	DEFINE_KEYFIELD(m_SoundscapeName, FIELD_STRING, "soundscape"),
	DEFINE_FIELD(m_hSoundscape, FIELD_EHANDLE),
END_DATADESC()

CEnvSoundscape::CEnvSoundscape()
{
	// Registration follows the object's lifetime, so the system never updates an entity that has
	// been destroyed.
	g_SoundscapeSystem.AddSoundscapeEntity(this);
}

CEnvSoundscape::~CEnvSoundscape()
{
	g_SoundscapeSystem.RemoveSoundscapeEntity(this);
}

int CEnvSoundscape::RecomputeTransmitState()
{
	// Sent to clients wherever they are, not only when the entity is in their visible set.
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CEnvSoundscape::SpawnEntity()
{
	// The name becomes an index here, so the key values must have been applied before spawning.
	PrecacheAssets();
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	RefreshTransmitState();
}

void CEnvSoundscape::PrecacheAssets()
{
	// Without a name the index is left as it was. A name that no script defines sets it to -1.
	if (!m_soundscapeName || !*m_soundscapeName)
	{
		DevMsg("Found soundscape entity with no soundscape name.\n");
		return;
	}
	m_soundscapeIndex = g_SoundscapeSystem.GetSoundscapeIndex(m_soundscapeName);
	if (!g_SoundscapeSystem.IsValidIndex(m_soundscapeIndex))
	{
		DevWarning("Can't find soundscape: %s\n", m_soundscapeName);
		m_soundscapeIndex = -1;
	}
}

bool CEnvSoundscape::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "soundscape"))
	{
		// The pooled copy outlasts the buffer the map's value was read from.
		m_soundscapeName = MakePooledString(value ? value : "");
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CEnvSoundscape::InputEnable(inputdata_t &)
{
	m_bDisabled = false;
}

void CEnvSoundscape::InputDisable(inputdata_t &)
{
	// Nothing is taken from the players who hear it now. They keep it until another soundscape in
	// range takes over, which the enabled test in Update then allows at any distance.
	m_bDisabled = true;
}

void CEnvSoundscape::InputToggleEnabled(inputdata_t &)
{
	m_bDisabled = !m_bDisabled;
}

// Needs both a distance below the radius and a clear line between the two hearing points. A radius
// of -1 lifts the distance limit but not the line test.
bool CEnvSoundscape::InRangeOfPlayer(CBasePlayer *player)
{
	const Vector from = GetHearingPoint();
	const Vector to = player->GetHearingPoint();
	const float distance = (to - from).Length();
	// The radius itself is already out of range: at 500 units a radius of 500 fails.
	if (!(distance < m_flRadius || m_flRadius == -1.0f))
		return false;
	CTraceResult trace;
	UTIL_TraceLineIgnore(from, to, kSoundscapeLineMask, player, 0, &trace);
	// A fraction of 1 means the line reached the player. A start inside something solid is turned
	// down as well.
	return trace.m_flFraction == 1.0f && !trace.m_bStartSolid;
}

void CEnvSoundscape::DrawDebugShapes()
{
	if (m_debugOverlays & (OVERLAY_BBOX_BIT | OVERLAY_PIVOT_BIT | OVERLAY_ABSBOX_BIT))
	{
		CBasePlayer *host = UTIL_SinglePlayerHost();
		// The line is drawn only from the soundscape the host is hearing at that moment.
		if (host && CHandle<CBaseEntity>(host->m_Local.m_audio.ent).Get() == this)
			DebugDraw::Line(CurrentAbsOrigin(), host->GetWorldCentre(), 255, 0, 255, true, 0.0f);
	}
	BaseClass::DrawDebugShapes();
}

// Makes this soundscape the player's current one. The player may be null; the values are then
// written without marking them as changed for the network. The output fires on each call, even if
// this soundscape was already current.
void CEnvSoundscape::WriteAudioParamsTo(audioparams_t &audio, CBasePlayer *player)
{
	audio.ent = GetEntityHandle();
	// The index and the positions are marked only when they differ, so unchanged values are not
	// sent again.
	if (audio.soundscapeIndex != m_soundscapeIndex)
	{
		if (player)
			player->NoteNetworkVarChanged(&audio.soundscapeIndex);
		audio.soundscapeIndex = m_soundscapeIndex;
	}
	// Rebuilt from nothing each time, so a position whose entity has gone loses its bit. If only
	// positions 0 and 2 are found, the result is 5. Positions without a bit keep their old
	// coordinates.
	audio.localBits = 0;
	for (int i = 0; i < 8; ++i)
	{
		if (!m_positionNames[i] || !*m_positionNames[i])
			continue;
		CBaseEntity *anchor = gEntList.FindEntityNamed(nullptr, m_positionNames[i], this, this);
		if (!anchor)
			continue;
		audio.localBits |= 1 << i;
		const Vector &origin = anchor->CurrentAbsOrigin();
		if (audio.localSound[i] != origin)
		{
			if (player)
				player->NoteNetworkVarChanged(&audio.localSound[i]);
			audio.localSound[i] = origin;
		}
	}
	if (player)
	{
		player->NoteNetworkVarChanged(&audio.ent);
		player->NoteNetworkVarChanged(&audio.localBits);
	}
	m_OnPlay.FireWithoutValue(this, this);
}

// Refreshes the list of players who might hear this entity now and then, and runs the costlier
// range and line tests only on those. Each player in range is then taken over if the current
// soundscape is gone, disabled, out of range or farther away.
void CEnvSoundscape::Update()
{
	const float now = gpGlobals->m_flCurTime;
	if (now >= m_flNextUpdatePlayersInPVS)
	{
		// The next refresh is 1.7 to 2.3 seconds away. The random part keeps entities that started
		// together from all refreshing in the same frame, and a player who has just come into view
		// may wait that long to be noticed.
		m_flNextUpdatePlayersInPVS = now + 2.0f + RandomFloat(-0.3f, 0.3f);
		m_hPlayersInPVS.RemoveAll();
		if (engine)
		{
			// Shared by all soundscapes to keep 16 KB off the stack. It is filled again before
			// each use, so nothing may rely on it between calls.
			static uint8 visible[kVisibilitySetSize];
			const int cluster = engine->GetClusterForOrigin(CurrentAbsOrigin());
			engine->GetPVSForCluster(cluster, kVisibilitySetSize, visible);
			// Player entity indices start at 1, and empty slots give null.
			for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
			{
				CBasePlayer *player = PlayerAt(i);
				if (!player)
					continue;
				Vector mins, maxs;
				player->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
				if (engine->CheckBoxInPVS(mins, maxs, visible, kVisibilitySetSize))
					m_hPlayersInPVS.AddToTail(CHandle<CBaseEntity>(player));
			}
		}
	}
	// Comes after the refresh, so an entity that is enabled again already has a recent list of
	// players.
	if (m_bDisabled)
		return;

	CBasePlayer *host = UTIL_SinglePlayerHost();
	bool hostInRange = false;
	for (int i = 0; i < m_hPlayersInPVS.Count(); ++i)
	{
		CBaseEntity *entity = m_hPlayersInPVS[i].Get();
		// The list can be seconds old, so a player may have left since it was built.
		if (!entity || !entity->IsPlayerClass())
			continue;
		auto *player = static_cast<CBasePlayer *>(entity);
		if (!InRangeOfPlayer(player))
			continue;
		if (player == host)
			hostInRange = true;
		audioparams_t &audio = player->m_Local.m_audio;
		auto *current = static_cast<CEnvSoundscape *>(CHandle<CBaseEntity>(audio.ent).Get());
		// When this entity is already current, all three tests come out false, as it is enabled
		// and was just found in range. It is then not written again, and OnPlay does not repeat.
		bool takeOver = !current || !current->IsEnabled() || !current->InRangeOfPlayer(player);
		if (!takeOver && current != this)
		{
			const Vector ear = player->GetHearingPoint();
			const float theirs = (current->GetHearingPoint() - ear).Length();
			const float mine = (GetHearingPoint() - ear).Length();
			// Only a strictly nearer soundscape wins, so two at the same distance do not take
			// turns. If the current one is 300 units away and this one 200, this one takes over.
			takeOver = theirs > mine;
		}
		if (takeOver)
			WriteAudioParamsTo(audio, player);
	}

	if (soundscape_debug.GetInt() && host)
	{
		const bool active = CHandle<CBaseEntity>(host->m_Local.m_audio.ent).Get() == this;
		if (active)
		{
			// Orange marks a soundscape that the host still hears although it is out of range,
			// because nothing else has taken over.
			if (hostInRange)
				DebugDraw::Line(CurrentAbsOrigin(), host->GetWorldCentre(), 0, 255, 0, true, 0.1f);
			else
				DebugDraw::Line(CurrentAbsOrigin(), host->GetWorldCentre(), 255, 170, 0, true, 0.1f);
		}
		else if (hostInRange)
		{
			DebugDraw::Line(CurrentAbsOrigin(), host->GetWorldCentre(), 255, 255, 255, true, 0.1f);
		}
		else
		{
			DebugDraw::Line(CurrentAbsOrigin(), host->GetWorldCentre(), 255, 0, 0, true, 0.1f);
		}
	}
}

// Lets one soundscape sound from several places: index and position names are copied from the main
// one, while the proxy keeps its own origin and radius. The copy is made once, so later changes to
// the main one do not reach it. The main one must have its index by then.
void CEnvSoundscapeProxy::ActivateOnLevelStart()
{
	CBaseEntity *main = m_MainSoundscapeName ? gEntList.FindEntityNamed(nullptr, m_MainSoundscapeName) : nullptr;
	// The type test protects the cast below. If the name finds nothing suitable, a handle restored
	// from a save is still used.
	if (dynamic_cast<CEnvSoundscape *>(main))
		m_hProxySoundscape = main;
	if (auto *source = static_cast<CEnvSoundscape *>(m_hProxySoundscape.Get()))
	{
		m_soundscapeIndex = source->m_soundscapeIndex;
		for (int i = 0; i < 8; ++i)
			m_positionNames[i] = source->m_positionNames[i];
	}
	else
	{
		Warning("env_soundscape_proxy can't find target soundscape: '%s'\n", Text(m_MainSoundscapeName));
	}
	CBaseEntity::ActivateOnLevelStart();
}

// ---------------------------------------------------------------------------
// Trigger soundscape

void CTriggerSoundscape::SpawnEntity()
{
	BaseClass::SpawnEntity();
	SetUpTriggerVolume();
	// The think looks after players with a life state other than 0, which it passes to the touch
	// methods itself.
	SetThinkContext(static_cast<BASEPTR>(&CTriggerSoundscape::PlayerUpdateThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + 0.2f);
}

void CTriggerSoundscape::ActivateOnLevelStart()
{
	CBaseEntity *named = m_SoundscapeName ? gEntList.FindEntityNamed(nullptr, m_SoundscapeName) : nullptr;
	// Only a triggerable soundscape is kept, which is what allows the plain cast in TouchBegins.
	// Any other entity leaves the handle empty, and the trigger then changes no audio.
	m_hSoundscape = dynamic_cast<CEnvSoundscapeTriggerable *>(named) ? named : nullptr;
	BaseClass::ActivateOnLevelStart();
}

// Puts the soundscape at the front of the player's list and plays it at once, with no test of
// range or distance. The front of the list is therefore the volume entered last.
void CTriggerSoundscape::TouchBegins(CBaseEntity *other)
{
	auto *soundscape = static_cast<CEnvSoundscapeTriggerable *>(m_hSoundscape.Get());
	if (soundscape && other && other->IsPlayerClass())
	{
		auto *player = static_cast<CBasePlayer *>(other);
		CUtlVector<CHandle<CBaseEntity>> &list = player->m_hTriggerSoundscapeList;
		// Removed first so that it appears only once. A second entry would survive TouchEnds and
		// keep the sound going after the player has left.
		list.FindAndRemove(m_hSoundscape);
		list.AddToHead(m_hSoundscape);
		soundscape->WriteAudioParamsTo(player->m_Local.m_audio, player);
	}
	BaseClass::TouchBegins(other);
}

// Goes back to the most recently entered volume the player is still in. After entering A and then
// B the list is B, A; leaving B plays A again, while leaving A first writes B once more.
void CTriggerSoundscape::TouchEnds(CBaseEntity *other)
{
	if (m_hSoundscape.Get() && other && other->IsPlayerClass())
	{
		auto *player = static_cast<CBasePlayer *>(other);
		CUtlVector<CHandle<CBaseEntity>> &list = player->m_hTriggerSoundscapeList;
		list.FindAndRemove(m_hSoundscape);
		while (list.Count())
		{
			auto *next = dynamic_cast<CEnvSoundscapeTriggerable *>(list[0].Get());
			if (next)
			{
				next->WriteAudioParamsTo(player->m_Local.m_audio, player);
				break;
			}
			// The soundscape behind this handle no longer exists, so the entry is dropped and the
			// next one tried.
			list.Remove(0);
		}
		audioparams_t &audio = player->m_Local.m_audio;
		// With no volume left the player's soundscape is cleared, so any soundscape in range can
		// take over at its next update.
		if (!list.Count() && CHandle<CBaseEntity>(audio.ent).Get())
		{
			audio.ent = CBaseHandle();
			player->NoteNetworkVarChanged(&audio.ent);
		}
	}
	BaseClass::TouchEnds(other);
}

// Compares the players inside now with those of the last pass and calls the touch methods for the
// differences, every 0.2 seconds.
void CTriggerSoundscape::PlayerUpdateThink()
{
	CUtlVector<CHandle<CBaseEntity>> before;
	// The old list is copied before it is emptied, since both are needed to tell who came and who
	// went.
	before.AddVectorToTail(m_spectators);
	m_spectators.RemoveAll();
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBasePlayer *player = PlayerAt(i);
		// A player whose life state returns to 0 is skipped here, so the loop below ends the touch
		// that this think began.
		if (!player || player->m_lifeState == 0 || !Intersects(player))
			continue;
		m_spectators.AddToTail(CHandle<CBaseEntity>(player));
		if (before.Find(CHandle<CBaseEntity>(player)) == -1)
			TouchBegins(player);
	}
	for (int i = 0; i < before.Count(); ++i)
	{
		CBaseEntity *player = before[i].Get();
		// A player who has left the game gives null, and the entry simply lapses.
		if (player && m_spectators.Find(before[i]) == -1)
			TouchEnds(player);
	}
	ScheduleThink(gpGlobals->m_flCurTime + 0.2f);
}
