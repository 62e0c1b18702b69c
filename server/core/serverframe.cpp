/*
 * Runs the server tick and the debug drawing that precedes client updates. RunFrame and
 * BeforeClientUpdate drive the rest, reaching other subsystems through globals and through the
 * function pointers in g_ServerFrameServices. The one piece of state kept here between ticks is
 * g_bSkipNextFrame: a doubled frame sets it and the following call consumes it. The order of steps
 * in RunFrame matters, since entity removal, thinking and events must be finished before client
 * data is gathered.
 */
#include "server/core/serverframe.h"
#include "server/core/util/entityutils.h"

#include "engine/iengineserver.h"
#include "engine/ienginetrace.h"
#include "engine/iuploadgamestats.h"
#include "server/animation/baseanimating.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/entitysimulation.h"
#include "server/core/gameinterface.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/util/timedevent.h"
#include "server/core/io/entitycommands.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/game/clienthooks.h"
#include "server/game/gamerules.h"
#include "server/nav/navmesh.h"
#include "server/player/baseplayer.h"
#include "server/player/playerskyandfog.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

ConVar sv_alternateticks("sv_alternateticks", "0", 64, "If set, server only simulates entities on alternate ticks.\n");
ConVar trace_report("trace_report", "0", 0);
ConVar sv_showhitboxes("sv_showhitboxes", "-1", FCVAR_CHEAT,
	"Send server-side hitboxes for specified entity to client (NOTE:  this uses lots of bandwidth, use on listen server only)");
ConVar sv_massreport("sv_massreport", "0", 0);
// Read by nothing in the library (the displacement collision display).
ConVar dispcoll_drawplane("dispcoll_drawplane", "0", 0);

// Static storage starts zeroed, so each entry is null until installed; the null tests below rely
// on that.
ServerFrameServices g_ServerFrameServices;

namespace
{
// Set by a frame that ran with a doubled frame time: the next call only
// refreshes the client data.
bool g_bSkipNextFrame = false;

// The engine trace's statistics counters the trace report reads.
const int TRACE_STAT_COUNT = 3;


// The entity of an edict index, none when the edict is free or empty.
CBaseEntity *EntityOfEdictIndex(int index)
{
	ServerEdict *edict = engine ? engine->PEntityOfEntIndex(index) : nullptr;
	if (!edict || edict->IsFree() || !edict->GetUnknown())
		return nullptr;
	return edict->GetUnknown()->GetEntityObject();
}

void DrawHitboxes(CBaseEntity *entity)
{
	// EntityOfEdictIndex gives null for an unused index, so null is accepted here.
	if (!entity)
		return;
	if (CBaseAnimating *animating = entity->AsAnimating())
		animating->DrawServerHitboxes(0.0f, false);
}

void ReportTraces()
{
	if (!enginetrace)
		return;
	int counts[TRACE_STAT_COUNT];
	int total = 0;
	for (int i = 0; i < TRACE_STAT_COUNT; ++i)
	{
		counts[i] = enginetrace->GetStatByIndex(i, true);
		total += counts[i];
	}
	// A tick without traces prints nothing.
	if (total > 0)
		Msg("Trace: %d, contents %d, enumerate %d\n", counts[0], counts[1], counts[2]);
}

void DrawMassReport()
{
	const ServerFrameServices &services = g_ServerFrameServices;
	// Both entries are needed, because the mass from the first feeds the comparison text of the
	// second.
	if (!services.m_pfnPhysicsObjectMass || !services.m_pfnPhysicsMassComparison)
		return;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		IPhysicsObject *object = entity->PhysicsObject();
		if (!object)
			continue;
		float mass = services.m_pfnPhysicsObjectMass(object);
		char text[256];
		// A mass of 10 prints as "10.00 kg / 22.00 lb"; an entity without a model name prints an
		// empty name.
		V_FormatToBuffer(text, sizeof(text), "%s: Mass: %.2f kg / %.2f lb (%s)",
			entity->m_ModelName ? entity->m_ModelName : "", mass, mass * 2.2f,
			services.m_pfnPhysicsMassComparison(mass));
		entity->DrawOverlayText(0, text, 0.0f, 255, 255, 255, 255);
	}
}
} // namespace

bool IsSimulatingOnAlternateTicks()
{
	return gpGlobals && gpGlobals->m_nMaxClients == 1 && sv_alternateticks.GetInt() != 0;
}

void UpdateAllClientData()
{
	if (!g_ServerFrameServices.m_pfnUpdateClientData || !gpGlobals)
		return;
	// Player indexes start at 1, so the upper bound is inclusive; slots without a player are
	// passed over.
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		if (CBaseEntity *player = UTIL_PlayerAtIndex(i))
			g_ServerFrameServices.m_pfnUpdateClientData(player);
	}
}

bool ServerFrame_SkipsNextFrame()
{
	return g_bSkipNextFrame;
}

void CServerGameDLL::RunFrame(bool simulating)
{
	// Leaving before the skip test keeps a pending skip for the first call after the restore.
	if (IsRestoringGame())
		return;

	if (g_bSkipNextFrame)
	{
		UpdateAllClientData();
		// Cleared only after the update, so ServerFrame_SkipsNextFrame still answers true while
		// the client data is refreshed.
		g_bSkipNextFrame = false;
		return;
	}

	// Kept so the last line can put it back. With 0.015 on alternate ticks, this call simulates
	// 0.03 and the next simulates nothing, which is still 0.03 over two calls.
	float frameTime = gpGlobals->m_flFrameTime;
	// Alternate ticks: this call simulates two ticks' worth of time and the
	// next one only refreshes the client data.
	if (IsSimulatingOnAlternateTicks())
	{
		g_bSkipNextFrame = true;
		gpGlobals->m_flFrameTime = frameTime * 2.0f;
	}

	// Entities queued for deletion since the last flush go first, so the hooks and thinking below
	// don't meet them.
	gEntList.CleanupDeleteList();
	GameSystems_FrameBeforeEntityThink();
	GameStartFrame();
	if (g_pNavMesh)
		g_pNavMesh->Update();
	if (gamestatsuploader)
		gamestatsuploader->UpdateConnection();

	// The simulating flag matters only to this step; the others in this function run whatever its
	// value.
	SimulateAllEntities(simulating);

	// The physics step runs here, as the physics hook's post-think hook.
	GameSystems_FrameAfterEntityThink();
	ServiceEntityEventQueue();
	// Entities removed while thinking or by the event queue go before the
	// clients' data is gathered.
	gEntList.CleanupDeleteList();
	UpdateAllPlayersSkyAndFog();
	UpdateAllClientData();

	if (g_pGameRules)
		g_pGameRules->FinishFrame();
	if (trace_report.GetInt() != 0)
		ReportTraces();
	TimedEventQueueFire(g_NetworkPropertyEventQueue);

	// Restored last, so every step above sees the same frame time. No path may return between the
	// doubling and this line, or the doubled value would be left in the globals.
	gpGlobals->m_flFrameTime = frameTime;
}

void CServerGameDLL::BeforeClientUpdate(bool simulating)
{
	if (!simulating)
		return;

	DrawAllDebugOverlays();
	GameSystems_BeforeClientUpdate();

	// The setting is read as a number first: "-1" draws nothing and "12" selects edict 12. A name
	// such as "door" reads as 0 and falls through to the search by name.
	int showHitboxes = sv_showhitboxes.GetInt();
	if (showHitboxes == -1)
		return;
	if (showHitboxes != 0)
	{
		DrawHitboxes(EntityOfEdictIndex(showHitboxes));
		return;
	}
	const char *name = sv_showhitboxes.GetString();
	// Each search resumes after the previous match, so all entities sharing the name are drawn.
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name); entity;
		entity = gEntList.FindEntityNamed(entity, name))
		DrawHitboxes(entity);
}

void DrawAllDebugOverlays()
{
	const ServerFrameServices &services = g_ServerFrameServices;
	// May be null; the picker and edit-mode drawing are then skipped while the rest still runs.
	CBasePlayer *debugPlayer = UTIL_DebugPlayer();

	// Picker: the entity the debug player aims at shows its text, box and pivot.
	if (IsPickerMode() && debugPlayer && g_EntityListServices.m_pfnFindEntityUnderAim)
	{
		if (CBaseEntity *picked = g_EntityListServices.m_pfnFindEntityUnderAim(debugPlayer))
		{
			picked->DrawDebugText();
			DrawPickerBoxAndPivot(picked);
		}
	}

	DrawDebugLines();

	if (engine && engine->IsInEditMode() && debugPlayer)
	{
		if (g_pNetworkManager)
			g_pNetworkManager->DrawEditOverlays(debugPlayer);
		if (CAI_NetworkManager::gm_bEditMode)
			DrawPositioningOverlay();
		else
			DrawGroundCrossHair();
	}

	// Outside the edit-mode test, so these overlays don't depend on edit mode or a debug player.
	if (g_pNetworkManager)
		g_pNetworkManager->DrawNetworkOverlays();

	if (developer.GetInt() != 0)
	{
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		{
			if (entity->m_debugOverlays == 0)
				continue;
			// Lives for one iteration, so it covers a single entity's drawing; the test above
			// avoids creating it for entities with no overlay bits set.
			CModelCacheLock lock;
			entity->DrawDebugShapes();
		}
	}

	if (sv_massreport.GetInt() != 0)
		DrawMassReport();

	if (services.m_pfnDrawMessageEntities)
		services.m_pfnDrawMessageEntities();
}
