/*
 * Runs the life of the level's node graph, from creating its owner and trying the cache file to
 * building and repairing the graph in timed thinks. CreateLevelNetwork hands over to DelayedInit,
 * which either finishes the set-up or schedules itself once more and builds on that second pass.
 * Later edits go through StartPartialRebuild, which puts RebuildThink in the same think slot. The
 * static loaded flag tells these steps whether a graph is ready, and ResetLevelNetwork clears it
 * between levels.
 */
#include "server/ai_nav/ainetworkmanager.h"

#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_dynamiclink.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_networkbuilder.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/editorbridge.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "tier1/convar.h"
#include "server/game/gamerules.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(ai_network, CAI_NetworkManager);

bool CAI_NetworkManager::gm_bEditMode = false;
bool CAI_NetworkManager::gm_fNetworksLoaded = false;
CAI_NetworkManager *g_pNetworkManager = nullptr;
CAI_Network *g_pLevelNetwork = nullptr;

BEGIN_DATADESC(CAI_NetworkManager)
	DEFINE_FIELD(m_bNeedGraphRebuild, FIELD_BOOLEAN),
	DEFINE_FIELD(m_fInitalized, FIELD_BOOLEAN),
	DEFINE_FUNCTION(DelayedInit),
	DEFINE_FUNCTION(RebuildThink),
END_DATADESC()

CAI_NetworkManager::CAI_NetworkManager() : m_pEditOps(new CAI_GraphEditTools()), m_pNetwork(new CAI_Network())
{
}

// Each global is cleared only while it still refers to this manager, so destroying an old manager
// cannot wipe out the pointers of a newer one.
CAI_NetworkManager::~CAI_NetworkManager()
{
	if (g_pLevelNetwork == m_pNetwork)
		g_pLevelNetwork = nullptr;
	delete m_pNetwork;
	delete m_pEditOps;
	if (g_pNetworkManager == this)
		g_pNetworkManager = nullptr;
}

void CAI_NetworkManager::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE, 0);
}

// The graph is loaded or built anew at level start, so this entity is kept out of saved games as
// well as level transitions.
int CAI_NetworkManager::GetCapabilityFlags()
{
	return (BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION) | FCAP_DONT_SAVE;
}

void CAI_NetworkManager::CreateLevelNetwork()
{
	CBaseEntity *created = CreateEntityByName("ai_network");
	// The factory may return an entity of another class. That one is removed, and the globals are
	// left as they were.
	CAI_NetworkManager *manager = dynamic_cast<CAI_NetworkManager *>(created);
	if (!manager)
	{
		if (created)
		{
			Warning("classname %s used to create wrong class type\n", "ai_network");
			UTIL_RemoveEntity(created);
		}
		return;
	}
	manager->AddEngineFlags(EFL_HAS_PLAYER_CHILD);
	gm_iLastDeletedNode = -1;
	g_pNetworkManager = manager;
	g_pLevelNetwork = manager->m_pNetwork;
	manager->m_iName = MakePooledString("BigNet");
	RunEntitySpawn(manager);
	// Editing the map live always builds the graph anew.
	if (engine && engine->IsInEditMode())
		ai_norebuildgraph.SetIntValue(0);
	// The order of the tests matters: the file is read only if it is current, but it is read even
	// when the user has switched AI off. With the user's switch tested first, the graph would stay
	// unloaded in that case.
	if (IsGraphCurrent(gpGlobals->m_pszMapName) && manager->LoadGraph() && !CAI_BaseNPC::m_bAIDisabledByUser)
		CAI_BaseNPC::m_nDebugBits &= ~bits_debugDisableAI;
	CNodeEnt::m_nNodeCount = 0;
	manager->SetThinkContext(static_cast<BASEPTR>(&CAI_NetworkManager::DelayedInit), 0.0f, nullptr);
	manager->ScheduleThink(gpGlobals->m_flCurTime);
}

// The manager pointer is not touched here; the manager's destructor clears it.
void CAI_NetworkManager::ResetLevelNetwork()
{
	gm_fNetworksLoaded = false;
	CAI_DynamicLink::gm_bInitialized = false;
	g_pLevelNetwork = nullptr;
}

namespace
{
// Before a build in edit mode the map must be the one the editor holds:
// without the editor, or with another version of the map, the editing run
// ends (the engine disconnects). Otherwise the map's version moves on.
bool EditorMapIsCurrent()
{
	const EditorSendResult result =
		Editor_CheckMapVersion(gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "", gpGlobals->m_nMapVersion, false);
	if (result == EDITOR_OK)
	{
		++gpGlobals->m_nMapVersion;
		return true;
	}
	const char *reason =
		result == EDITOR_NOT_RUNNING ? "Vavedodori not running...\n" : "WC/Engine map versions different...\n";
	DevMsg("\nAborting map_edit\n%s\n", reason);
	UTIL_PrintToAllClients(HUD_PRINTCENTER, reason);
	engine->ServerCommand("disconnect\n");
	return false;
}

// The dynamic links apply their states and every hint finds its target node.
void InitLinksAndHints()
{
	CAI_DynamicLink::InitDynamicLinks();
	const CUtlVector<CAI_Hint *> &hints = CAI_HintDirectory::AllHints();
	for (int i = 0; i < hints.Count(); ++i)
		hints[i]->ResolveTargetNode();
}
} // namespace

// With no graph ready, a first pass at time 5.0 sets m_bNeedGraphRebuild, schedules 6.0 and
// returns with this function still set as the think. The pass at 6.0 finds the flag, builds, and
// runs on to the common end.
void CAI_NetworkManager::DelayedInit()
{
	// Where the game rules allow no NPCs the think stops here, and m_fInitalized stays false.
	if (g_pGameRules && !g_pGameRules->AllowsNpcs())
	{
		SetThinkContext(nullptr, 0.0f, nullptr);
		return;
	}
	const bool editMode = engine && engine->IsInEditMode();
	// Any value but zero skips the whole block, the set-up of links and hints included, yet the
	// manager is still marked initialized below.
	if (ai_norebuildgraph.GetInt() == 0)
	{
		if (m_bNeedGraphRebuild)
		{
			RebuildAndSaveGraph();
			if (editMode)
				engine->ServerCommand("exec map_edit.cfg\n");
			SetThinkContext(nullptr, 0.0f, nullptr);
			if (!CAI_BaseNPC::m_bAIDisabledByUser)
				CAI_BaseNPC::m_nDebugBits &= ~bits_debugDisableAI;
			InitLinksAndHints();
		}
		else if (m_bDontSaveGraph || (gm_fNetworksLoaded && !editMode))
		{
			// Reached when building is suppressed, or when a graph is ready outside edit mode. In
			// edit mode a ready graph does not count as finished, and the branch below has it
			// rebuilt.
			InitLinksAndHints();
		}
		else
		{
			if (editMode && !EditorMapIsCurrent())
			{
				SetThinkContext(nullptr, 0.0f, nullptr);
				return;
			}
			// Built a second from now, once every entity of the level exists.
			DevMsg("Node Graph out of Date. Rebuilding...\n");
			UTIL_PrintToAllClients(HUD_PRINTCENTER, "Node Graph out of Date. Rebuilding...\n");
			m_bNeedGraphRebuild = true;
			ScheduleThink(gpGlobals->m_flCurTime + 1.0f);
			return;
		}
	}
	SetThinkContext(nullptr, 0.0f, nullptr);
	// Only the live editor asks for editor ids once the level runs: hints,
	// dynamic links and the cache file have taken theirs by now.
	if (!editMode)
		m_pEditOps->m_pNodeIndexTable.Purge();
	m_fInitalized = true;
	if (!g_AI_Manager.m_NPCs.IsEmpty() && m_pNetwork->NumNodes() == 0)
		DevMsg("WARNING: Level contains NPCs but has no path nodes\n");
}

// Despite its name, m_bDontSaveGraph stops the build as well as the saving.
void CAI_NetworkManager::RebuildAndSaveGraph()
{
	if (m_bDontSaveGraph)
		return;
	CAI_DynamicLink::gm_bInitialized = false;
	g_AINetworkBuilder.Build(m_pNetwork);
	// The flag is tested before it is set, so only a build made while no graph was ready is
	// written to the cache file. A later full build changes the graph in memory alone.
	if (!gm_fNetworksLoaded)
	{
		SaveGraph();
		gm_fNetworksLoaded = true;
	}
}

void CAI_NetworkManager::StartPartialRebuild()
{
	// Edits in quick succession share one rebuild, and the later ones do not postpone it: changes
	// at 5.00 and 5.05 are both handled by the think due at 5.10.
	if (m_pfnThink == static_cast<BASEPTR>(&CAI_NetworkManager::RebuildThink))
		return;
	UTIL_PrintToAllClients(HUD_PRINTCENTER, "Doing partial rebuild of Node Graph...\n");
	SetThinkContext(static_cast<BASEPTR>(&CAI_NetworkManager::RebuildThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

void CAI_NetworkManager::RebuildThink()
{
	// Clearing the think first lets a new request be scheduled; left set, it would make
	// StartPartialRebuild believe a rebuild was still pending.
	SetThinkContext(nullptr, 0.0f, nullptr);
	m_pEditOps->m_debugNetOverlays &= ~bits_debugNeedRebuild;
	CAI_DynamicLink::gm_bInitialized = false;
	g_AINetworkBuilder.Rebuild(m_pNetwork);
	CAI_DynamicLink::PurgeDynamicLinks();
	// The purge must come first, so that states are applied only to links that survived it. Links
	// marked for deletion can still be on this list, hence the test.
	for (CAI_DynamicLink *link = CAI_DynamicLink::m_pAllDynamicLinks; link; link = link->m_pNextDynamicLink)
	{
		if (!link->IsMarkedForDeletion())
			link->SetLinkState();
	}
	MarkUnfit();
	ClearEditMarks();
}
