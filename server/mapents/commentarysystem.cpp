/*
 * Runs a level's commentary mode: while it is on, entities described in a per-map text file are
 * spawned next to the map's own, and turning it off removes them and puts recorded console
 * variables back. The mode flag is file-wide state that the "commentary" variable, level load and
 * saved games all change. Each player command first passes through BeforePlayerCommand, which
 * traces for the node in view, turns use presses into start and stop requests, and edits the
 * command before the game sees it. Variable changes arrive through a global hook, which is taken
 * out whenever the system itself rewrites recorded values.
 */
#include "server/mapents/commentarysystem.h"

#include <cstdio>
#include <cstring>

#include "engine/contents.h"
#include "engine/icvar.h"
#include "engine/iengineserver.h"
#include "engine/ifilesystem.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "game_shared/save/utlvectordataops.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/save/datadesc.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/pointcommentarynode.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "vstdlib/cvar.h"

REGISTER_ENTITY_FACTORY(commentary_auto, CCommentaryAuto);

namespace
{
constexpr const char *kSemaphoreName = "commentary_semaphore";
constexpr int kMovementButtons = IN_JUMP | IN_DUCK | IN_FORWARD | IN_BACK | IN_MOVELEFT | IN_MOVERIGHT;
constexpr float kSightDistance = 56755.84f;

bool g_bInCommentaryMode = false;
// Up just for the duration of the trace in FindNodeInSight; IsTracingCommentaryNodes reports it to
// code outside.
bool g_bTracingVsCommentaryNodes = false;

// Declared ahead because the "commentary" variable takes its address, while the body needs that
// variable's system.
void CommentaryModeChanged(ConVar *variable, const char *oldValue);

ConVar commentary_available("commentary_available", "0", 0,
	"Automatically set by the game when a commentary file is available for the current map.");
ConVar commentary("commentary", "0", 128, "Desired commentary mode state.", CommentaryModeChanged);

void CommentaryCvarsNotChangingCommand()
{
	// Ends recording: CommentaryVariableChangeHook ignores changes while VariablesChanging is
	// false.
	CommentarySystem().SetVariablesChanging(false);
}
ConCommand commentary_cvarsnotchanging("commentary_cvarsnotchanging", CommentaryCvarsNotChangingCommand, nullptr, 0);

void CommentaryFinishNodeCommand()
{
	CPointCommentaryNode *node = CommentarySystem().ActiveNode();
	if (node && node->IsActive())
		node->StopIfPlaying();
}
ConCommand commentary_finishnode("commentary_finishnode", CommentaryFinishNodeCommand, nullptr, 0);

// Cuts text to 127 characters plus the terminator and stores null as an empty string, so every
// record holds terminated strings. The array reference makes a buffer of another size fail to
// compile.
void CopyBounded(char (&destination)[128], const char *text)
{
	snprintf(destination, sizeof(destination), "%s", text ? text : "");
}

void CommentaryModeChanged(ConVar *variable, const char *oldValue)
{
	// Both sides are reduced to on or off, so going from 1 to 2 does nothing, while 0 to 1
	// switches the mode. The test also ends the matter when the flag was already set by the
	// caller, as in Restore.
	if (variable && (variable->GetInt() != 0) != g_bInCommentaryMode)
		CommentarySystem().ChangeCommentaryMode(variable->GetInt() != 0);
}

// A recorded variable by name, through the engine's console-variable
// interface (the change hook itself lives in the registry every variable
// reports its changes to, GetCVarIF).
ConVar *FindRecordedVariable(const char *name)
{
	return g_pCVar ? g_pCVar->FindVar(name) : nullptr;
}

void BuildCommentaryPath(char (&path)[512])
{
	// Without globals or a map name the path becomes "maps/_commentary.txt".
	const char *map = gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
	snprintf(path, sizeof(path), "maps/%s_commentary.txt", map);
}

CCommentarySystem g_CommentarySystem;

// The "Commentary" block of saved games.
class CCommentary_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "Commentary"; }

	void Save(ISave *save) override
	{
		// The flag always comes first and is the whole block when the mode is off. Restore reads
		// in this same order, so a change here needs the same change there and a new version
		// number.
		save->WriteBool(&g_bInCommentaryMode);
		if (!g_bInCommentaryMode)
			return;
		save->WriteAll(&g_CommentarySystem, g_CommentarySystem.GetDataDescription());
		const int32 debugBits = CAI_BaseNPC::m_nDebugBits;
		save->WriteInt(&debugBits);
	}

	void WriteSaveHeaders(ISave *save) override
	{
		const int16 version = 2;
		save->WriteShort(&version, 1);
	}

	void ReadRestoreHeaders(IRestore *restore) override
	{
		int16 version = 0;
		restore->ReadShort(&version, 1, 0);
		// Starts from 0, so a header that yields no version is refused like a foreign one, and
		// Restore then leaves the block unread.
		m_bDoLoad = version == 2;
	}

	void Restore(IRestore *restore, bool createPlayers) override
	{
		if (!m_bDoLoad)
			return;
		bool on = false;
		restore->ReadBool(&on, 1, 0);
		g_bInCommentaryMode = on;
		if (on)
		{
			restore->ReadAll(&g_CommentarySystem, g_CommentarySystem.GetDataDescription());
			int32 debugBits = 0;
			restore->ReadInt(&debugBits, 1, 0);
			CAI_BaseNPC::m_nDebugBits = debugBits;
		}
		// Set after the mode flag on purpose: CommentaryModeChanged then finds variable and flag
		// in agreement and does not spawn or tear down entities over the restored state.
		commentary.SetIntValue(on ? 1 : 0);
	}

private:
	bool m_bDoLoad = false;
};

CCommentary_SaveRestoreBlockHandler g_CommentarySaveRestoreBlockHandler;
CUtlVectorDataOps<modifiedconvars_t> g_ModifiedConvarsOps;
} // namespace

ISaveRestoreBlockHandler *GetCommentaryBlockHandler()
{
	return &g_CommentarySaveRestoreBlockHandler;
}

// The lengths here must stay equal to the record's arrays and to the 128 that CopyBounded accepts.
BEGIN_SIMPLE_DATADESC(modifiedconvars_t)
	DEFINE_ARRAY(pszConvar, FIELD_CHARACTER, 128),
	DEFINE_ARRAY(pszCurrentValue, FIELD_CHARACTER, 128),
	DEFINE_ARRAY(pszOrgValue, FIELD_CHARACTER, 128),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CCommentarySystem)
	DEFINE_FIELD(m_bCommentaryEnabledMidGame, FIELD_BOOLEAN),
	DEFINE_CUSTOM_FIELD(m_ModifiedConvars, &g_ModifiedConvarsOps),
	DEFINE_CUSTOM_FIELD(m_hSpawnedEntities, GetHandleVectorSaveDataOps()),
	DEFINE_FIELD(m_hCurrentNode, FIELD_EHANDLE),
	DEFINE_FIELD(m_hActiveCommentaryNode, FIELD_EHANDLE),
	DEFINE_FIELD(m_iCommentaryNodeCount, FIELD_INTEGER),
END_DATADESC()

BEGIN_DATADESC(CCommentaryAuto)
	DEFINE_OUTPUT(m_OnCommentaryNewGame, "OnCommentaryNewGame"),
	DEFINE_OUTPUT(m_OnCommentaryMidGame, "OnCommentaryMidGame"),
END_DATADESC()

CCommentarySystem &CommentarySystem()
{
	return g_CommentarySystem;
}

bool IsCommentaryModeActive()
{
	return g_bInCommentaryMode;
}

void SetCommentaryMode(bool on)
{
	g_bInCommentaryMode = on;
}

bool IsCommentaryNodePlaying()
{
	return g_CommentarySystem.ActiveNode() != nullptr;
}

bool IsTracingCommentaryNodes()
{
	return g_bTracingVsCommentaryNodes;
}

CBasePlayer *UTIL_LocalPlayerOrHost()
{
	// With more than one client slot, player index 1 stands for the host.
	if (gpGlobals && gpGlobals->m_nMaxClients > 1)
		return ToBasePlayer(UTIL_PlayerAtIndex(1));
	return UTIL_SinglePlayerHost();
}

void CommentaryVariableChangeHook(ConVar *variable, const char *oldValue)
{
	if (g_CommentarySystem.VariablesChanging())
		g_CommentarySystem.RecordVariableChange(variable, oldValue);
}

// ---------------------------------------------------------------------------
// The system

CCommentarySystem::CCommentarySystem() : CAutoGameSystemPerFrame("CCommentarySystem") {}

CPointCommentaryNode *CCommentarySystem::ActiveNode() const
{
	// Gives null when the handle is empty, its entity is gone, or it is not a commentary node, so
	// callers need just a null test.
	return dynamic_cast<CPointCommentaryNode *>(m_hActiveCommentaryNode.Get());
}

void CCommentarySystem::SetActiveNode(CPointCommentaryNode *node)
{
	m_hActiveCommentaryNode = node;
}

// A missing file forces the mode off whatever the variable says. An existing file can turn it on,
// when "commentary" is nonzero, but never turns it off.
void CCommentarySystem::RefreshAvailability()
{
	char path[512];
	BuildCommentaryPath(path);
	if (g_pFullFileSystem && g_pFullFileSystem->FileExists(path))
	{
		commentary_available.SetIntValue(1);
		if (commentary.GetInt() != 0)
			g_bInCommentaryMode = true;
	}
	else
	{
		g_bInCommentaryMode = false;
		commentary_available.SetIntValue(0);
	}
}

void CCommentarySystem::OnLevelLoadBeforeEntities()
{
	m_hCurrentNode = nullptr;
	m_bVariablesChanging = false;
	m_iSuppressedButtons = 0;
	// A new level's commands start a new stream of button edges: a use key
	// last seen held on the previous level must not hide the first press.
	m_iLastButtons = 0;
	// The engine's answer is a starting value that RefreshAvailability may override in either
	// direction, so it has to come first.
	g_bInCommentaryMode = engine && engine->IsInCommentaryMode() != 0;
	RefreshAvailability();
}

void CCommentarySystem::OnLevelLoadAfterEntities()
{
	if (!g_bInCommentaryMode || !gpGlobals)
		return;
	// A loaded game brings its commentary state from the save block, and background maps get no
	// commentary.
	if (gpGlobals->m_eLoadType == MapLoad_LoadGame || gpGlobals->m_eLoadType == MapLoad_Background)
		return;
	// Must precede the spawn, since commentary_auto later reads it to choose its output.
	m_bCommentaryEnabledMidGame = false;
	SpawnCommentaryEntities();
}

// Feeds a block's keys to the entity in file order. A nested "connections" block is flattened, so
// an output listed inside it reaches ApplyKeyValue just like a top-level key; any other nested
// block is passed as its name with an empty value.
void CCommentarySystem::ApplyKeyBlock(CBaseEntity *entity, KeyValues *block)
{
	for (KeyValues *key = block->FirstChild(); key; key = key->NextSibling())
	{
		const char *name = key->GetKeyNameText();
		if (key->GetValueType() == KeyValues::TYPE_NONE)
		{
			if (strcmp(name, "connections") == 0)
				ApplyKeyBlock(entity, key);
			else
				entity->ApplyKeyValue(name, "");
			continue;
		}
		entity->ApplyKeyValue(name, key->ReadString());
	}
}

void CCommentarySystem::SpawnCommentaryEntities()
{
	// Installed before the semaphore test, so the hook is in place even when the entities already
	// exist and the function returns early.
	GetCVarIF()->InstallGlobalChangeCallback(CommentaryVariableChangeHook);
	// The named marker entity makes a second call harmless: once it exists, nothing is spawned
	// again until TearDownCommentary removes it.
	if (gEntList.FindEntityNamed(nullptr, kSemaphoreName))
		return;
	if (CBaseEntity *semaphore = CreateEntityByName("info_target"))
		semaphore->m_iName = MakePooledString(kSemaphoreName);

	// Unlocked so that spawning entities can add table entries; the earlier state is kept and put
	// back at the end, also when the file cannot be read.
	const bool wasLocked = engine ? engine->LockNetworkStringTables(false) : false;
	char path[512];
	BuildCommentaryPath(path);
	KeyValues *file = new KeyValues("Commentary");
	if (!file->ReadFromFile(g_pFullFileSystem, path, "MOD"))
	{
		Msg("Commentary: Could not find commentary data file '%s'. \n", path);
	}
	else
	{
		Msg("Commentary: Loading commentary data from %s. \n", path);
		for (KeyValues *block = file->FirstChild(); block; block = block->NextSibling())
		{
			if (block->GetValueType() != KeyValues::TYPE_NONE)
				continue;   // a bare key at the root describes no entity
			// An explicit "classname" key wins; otherwise the block's own name is the class.
			const char *classname = block->ReadString("classname", block->GetKeyNameText());
			CBaseEntity *entity = CreateEntityByName(classname);
			if (!entity)
			{
				Warning("Commentary: Failed to spawn commentary entity, type: '%s'\n", classname);
				continue;
			}
			ApplyKeyBlock(entity, block);
			// An entity that fails or removes itself while spawning is not recorded and uses up no
			// node number: if the second of three nodes fails, the others become 1 and 2.
			if (RunEntitySpawn(entity) < 0 || entity->IsMarkedForDeletion())
				continue;
			m_hSpawnedEntities.AddToTail(CHandle<CBaseEntity>(entity));
			if (auto *node = dynamic_cast<CPointCommentaryNode *>(entity))
				node->AssignNodeNumber(++m_iCommentaryNodeCount);
		}
		// A separate pass, so that every entity of the file exists before the first one is
		// activated. The handle is checked because an earlier activation may have removed a later
		// entity.
		for (int i = 0; i < m_hSpawnedEntities.Count(); ++i)
		{
			if (CBaseEntity *entity = m_hSpawnedEntities[i].Get())
				entity->ActivateOnLevelStart();
		}
	}
	file->Destroy();
	if (engine)
		engine->LockNetworkStringTables(wasLocked);
}

void CCommentarySystem::TearDownCommentary()
{
	// Playback is aborted while the node still exists; the loop below removes the entities.
	if (CPointCommentaryNode *active = ActiveNode())
		active->AbortImmediately();
	for (int i = m_hSpawnedEntities.Count() - 1; i >= 0; --i)
	{
		if (CBaseEntity *entity = m_hSpawnedEntities[i].Get())
			UTIL_RemoveEntity(entity);
	}
	m_hSpawnedEntities.Purge();
	m_iCommentaryNodeCount = 0;
	if (CBaseEntity *semaphore = gEntList.FindEntityNamed(nullptr, kSemaphoreName))
		UTIL_RemoveEntity(semaphore);
	// Removed before the old values go back, otherwise these writes could be recorded into the
	// very list being walked.
	GetCVarIF()->RemoveGlobalChangeCallback(CommentaryVariableChangeHook);
	for (int i = 0; i < m_ModifiedConvars.Count(); ++i)
	{
		if (ConVar *variable = FindRecordedVariable(m_ModifiedConvars[i].pszConvar))
			variable->SetStringValue(m_ModifiedConvars[i].pszOrgValue);
	}
	m_ModifiedConvars.Purge();
	m_hCurrentNode = nullptr;
	m_hActiveCommentaryNode = nullptr;
}

void CCommentarySystem::ChangeCommentaryMode(bool on)
{
	g_bInCommentaryMode = on;
	// May overturn the requested state, for example turning the mode on for a map without a
	// commentary file, so the branch below tests the flag and not the argument.
	RefreshAvailability();
	if (g_bInCommentaryMode)
	{
		m_bCommentaryEnabledMidGame = true;
		SpawnCommentaryEntities();
	}
	else
	{
		TearDownCommentary();
	}
}

void CCommentarySystem::RecordVariableChange(ConVar *variable, const char *oldValue)
{
	if (!variable)
		return;
	const char *name = variable->GetCommandName();
	const char *value = variable->GetString();
	// A known variable just gets its current value updated; the original stays that of the first
	// change. Going from 1 to 0 and then to 2 leaves one record with original 1 and current 2.
	for (int i = 0; i < m_ModifiedConvars.Count(); ++i)
	{
		if (strncmp(m_ModifiedConvars[i].pszConvar, name, 128) == 0)
		{
			CopyBounded(m_ModifiedConvars[i].pszCurrentValue, value);
			return;
		}
	}
	modifiedconvars_t record;
	CopyBounded(record.pszConvar, name);
	CopyBounded(record.pszCurrentValue, value);
	CopyBounded(record.pszOrgValue, oldValue);
	m_ModifiedConvars.AddToTail(record);
}

void CCommentarySystem::OnRestoreGame()
{
	// The hook stays out while saved values are applied, so they are not taken for new changes.
	// Outside commentary mode it is not put back.
	GetCVarIF()->RemoveGlobalChangeCallback(CommentaryVariableChangeHook);
	if (!g_bInCommentaryMode)
		return;
	for (int i = 0; i < m_ModifiedConvars.Count(); ++i)
	{
		if (ConVar *variable = FindRecordedVariable(m_ModifiedConvars[i].pszConvar))
			variable->SetStringValue(m_ModifiedConvars[i].pszCurrentValue);
	}
	GetCVarIF()->InstallGlobalChangeCallback(CommentaryVariableChangeHook);
}

CPointCommentaryNode *CCommentarySystem::FindNodeInSight()
{
	CBasePlayer *player = UTIL_LocalPlayerOrHost();
	if (!player)
		return nullptr;
	const Vector start = player->GetEyePoint();
	const Vector end = start + player->AutoAimDirection(0.0f) * kSightDistance;
	CTraceResult trace;
	g_bTracingVsCommentaryNodes = true;
	UTIL_TraceLineIgnore(start, end, MASK_SOLID_BASE, player, 0, &trace);
	g_bTracingVsCommentaryNodes = false;
	// Null when the line hits nothing or something other than a node.
	return dynamic_cast<CPointCommentaryNode *>(trace.m_pEnt);
}

void CCommentarySystem::BeforePlayerCommand()
{
	if (!g_bInCommentaryMode)
		return;
	CPointCommentaryNode *inSight = FindNodeInSight();
	// Nodes hear about aiming just when the target changes, not on every command.
	if (inSight != m_hCurrentNode.Get())
	{
		if (auto *old = dynamic_cast<CPointCommentaryNode *>(m_hCurrentNode.Get()))
			old->SetAimedAt(false);
		if (inSight)
			inSight->SetAimedAt(true);
		m_hCurrentNode = inSight;
	}
	CUserCmd *command = GameSystems_GetCommandUserCmd();
	if (!GameSystems_GetCommandPlayer() || !command)
		return;

	// Keeps the bits that are down now and were up last time: last 0101 and now 0110 give 0010.
	// The raw buttons are stored before any are masked below, otherwise a held use key would count
	// as a new press on each command.
	const int pressed = (m_iLastButtons ^ command->buttons) & command->buttons;
	m_iLastButtons = command->buttons;
	// A swallowed use press stays hidden until the key is released, so the game does not see the
	// rest of the hold as a press of its own.
	if (!(command->buttons & IN_USE))
		m_iSuppressedButtons &= ~IN_USE;

	CPointCommentaryNode *active = ActiveNode();
	if (pressed & IN_USE)
	{
		auto *current = dynamic_cast<CPointCommentaryNode *>(m_hCurrentNode.Get());
		// A locked node can be neither stopped nor replaced by a use press, yet the press is still
		// swallowed below.
		const bool activeLocked = active && (active->IsUnstoppable() || active->PreventsChangesWhileMoving());
		if (current)
		{
			if (!activeLocked)
			{
				// Another playing node is stopped first, so that two do not play at once. If the
				// active node is the one aimed at, the toggle alone decides.
				if (active && active != current)
					active->StopIfPlaying();
				current->ToggleByPlayer();
			}
			command->buttons &= ~IN_USE;
			m_iSuppressedButtons |= pressed;
		}
		else if (active && active->ControlsView())
		{
			if (!activeLocked)
				active->StopIfPlaying();
			command->buttons &= ~IN_USE;
			m_iSuppressedButtons |= pressed;
		}
	}

	// Fetched again because the toggle or stop above may have changed the active node.
	active = ActiveNode();
	if (active && active->BlocksMovement())
	{
		command->buttons &= ~kMovementButtons;
		command->forwardmove = 0.0f;
		command->sidemove = 0.0f;
		command->upmove = 0.0f;
	}
	// Runs for every command, so it also hides a use key that is still held from an earlier press.
	command->buttons &= ~m_iSuppressedButtons;
}

// ---------------------------------------------------------------------------
// commentary_auto

void CCommentaryAuto::SpawnEntity()
{
	BaseClass::SpawnEntity();
	// The short delay puts the output after the spawn pass, when the file's other entities have
	// been created and activated.
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

void CCommentaryAuto::RunThink()
{
	ScheduleThink(-1.0f);
	if (g_CommentarySystem.EnabledMidGame())
		m_OnCommentaryMidGame.FireWithoutValue(nullptr, this);
	else
		m_OnCommentaryNewGame.FireWithoutValue(nullptr, this);
	// One output is fired per spawn, then the entity is gone; commentary switched on again creates
	// a new one from the file.
	UTIL_RemoveEntity(this);
}
