// Console commands that inspect and tune the level's physics environment:
// the moving objects, the surface under the crosshair, one entity's object,
// what each moving entity costs, and the air density. The engine does not
// name the client that issued a server command: the commands that aim use the
// listen server's host (player 1), and do nothing on a dedicated server.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "engine/ienginetrace.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/bullets.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
const float kPickDistance = 16384.0f;

// The count includes the command's own name, so 2 means one argument was given. Without an engine
// it is 0 and commands act as if typed bare.
int Argc()
{
	return engine ? engine->Cmd_Argc() : 0;
}

// Turns a missing argument into an empty string, so callers can pass the result on without a null
// test.
const char *Argv(int index)
{
	const char *text = engine ? engine->Cmd_Argv(index) : nullptr;
	return text ? text : "";
}

CBasePlayer *IssuingPlayer()
{
	if (!engine || engine->IsDedicatedServer())
		return nullptr;
	return ToBasePlayer(UTIL_PlayerAtIndex(1));
}

// The trace from the player's eyes along its view.
bool TraceFromPlayer(CBasePlayer *player, CTraceResult &trace)
{
	Vector forward;
	PlayerEyeAxes(player, &forward, nullptr, nullptr);
	const Vector eye = player->GetEyePoint();
	// The player is left out of the trace, which starts inside its own body and would otherwise
	// hit it.
	UTIL_TraceLineIgnore(eye, eye + forward * kPickDistance, MASK_SHOT_HULL, player, COLLISION_GROUP_NONE, &trace);
	// A trace that begins inside something solid counts as a hit as well, whatever its fraction.
	return trace.m_flFraction < 1.0f || trace.m_bStartSolid || trace.m_bAllSolid;
}

// The entities an argument names (target name, else classname), or the
// entity under the issuing player's aim.
void ForPickedEntities(void (*action)(CBaseEntity *entity))
{
	if (Argc() >= 2)
	{
		// Runs the action on each match in turn. The current entity is the starting point of the
		// next search, so an action must not delete it.
		for (CBaseEntity *entity = gEntList.FindEntityNamedOrOfClass(nullptr, Argv(1)); entity;
			 entity = gEntList.FindEntityNamedOrOfClass(entity, Argv(1)))
			action(entity);
		return;
	}
	CBasePlayer *player = IssuingPlayer();
	if (!player)
		return;
	CTraceResult trace;
	// With no argument, aiming at nothing quietly does nothing.
	if (TraceFromPlayer(player, trace) && trace.m_pEnt)
		action(trace.m_pEnt);
}

void HighlightActive(CBaseEntity *entity)
{
	// Bits are added and not toggled, so repeating the command leaves the boxes on.
	entity->m_debugOverlays |= OVERLAY_BBOX_BIT | OVERLAY_ABSBOX_BIT;
}

void ReportActive(CBaseEntity *entity)
{
	Msg("%s - %s\n", entity->GetClassname(), entity->GetEntityName());
}

void DebugEntity(CBaseEntity *entity)
{
	const bool navIgnore = gpGlobals && gpGlobals->m_flCurTime <= entity->m_flNavIgnoreUntilTime;
	Msg("Entity %s (%s) %s\n", entity->GetClassname(), CBaseEntity::GetDebugLabel(entity), navIgnore ? "NAV IGNORE" : "");
	IPhysicsObject *object = entity->PhysicsObject();
	if (object && g_pPhysicsEnvironment)
	{
		char text[1024];
		g_pPhysicsEnvironment->GetObjectDebugText(object, text, sizeof(text));
		// Printed through a format of its own because the engine's text may contain percent signs.
		Msg("%s", text);
	}
}

void SelectEntity(CBaseEntity *entity)
{
	// Flips one callback bit, so a second use on the same entity undoes the first: 0x0003 becomes
	// 0x8003, then 0x0003 again.
	if (IPhysicsObject *object = entity->PhysicsObject())
		object->SetCallbackFlags(static_cast<uint16>(object->GetCallbackFlags() ^ 0x8000));
}

void PhysicsHighlightActiveCommand()
{
	PhysicsForEachActiveEntity(HighlightActive);
}

void PhysicsReportActiveCommand()
{
	PhysicsForEachActiveEntity(ReportActive);
}

void PhysicsDebugEntityCommand()
{
	ForPickedEntities(DebugEntity);
}

void PhysicsSelectCommand()
{
	ForPickedEntities(SelectEntity);
}

void SurfacePropCommand()
{
	CBasePlayer *player = IssuingPlayer();
	if (!player)
		return;
	CTraceResult trace;
	if (!TraceFromPlayer(player, trace))
		return;
	CBaseEntity *hit = trace.m_pEnt;
	// Stays null when nothing was hit or the model interface is absent; the description is then
	// left empty and the rest of the line still prints.
	const EngineModel *model = hit && modelinfo ? modelinfo->GetModel(hit->GetModelNumber()) : nullptr;
	const char *modelName = hit ? hit->GetModelPath() : "";
	char description[64] = "";
	if (model)
		snprintf(description, sizeof(description), "%s.%s ",
			modelinfo->IsTranslucent(model) ? "Translucent" : "Opaque",
			modelinfo->IsTranslucentTwoPass(model) ? "  Two-pass." : "");
	// The surface index from the trace is looked up as a name; a null result is printed as an
	// empty string.
	const char *surfaceName = g_pSurfaceProps ? g_pSurfaceProps->GetPropName(trace.m_Surface.m_nSurfaceProps) : nullptr;
	Msg("Hit surface \"%s\" (entity %s, model \"%s\" %s), texture \"%s\"\n", surfaceName ? surfaceName : "",
		hit ? hit->GetClassname() : "", modelName ? modelName : "", description,
		trace.m_Surface.m_pszName ? trace.m_Surface.m_pszName : "");
}

double Seconds()
{
	return engine ? engine->Time() : 0.0;
}

// The time of one 0.015 s step, in seconds.
double TimeStep()
{
	// This is a real step: each call moves the level's physics on by 0.015 s. The caller must have
	// checked that the environment exists.
	const double start = Seconds();
	g_pPhysicsEnvironment->Simulate(0.015f);
	return Seconds() - start;
}

// Times repeated physics steps while putting more and more of the active entities to sleep, and
// records how much the step time falls from one round to the next. It changes the level as it
// measures: n entities take n + 1 steps, and those put to sleep are not woken here.
void PhysicsBudgetCommand()
{
	if (!g_pPhysicsEnvironment)
		return;
	std::vector<CBaseEntity *> entities;
	const int count = g_pPhysicsEnvironment->GetActiveObjectCount();
	// The engine fills a plain array, so it must have room for the full count before the call; a
	// negative count is treated as none.
	std::vector<IPhysicsObject *> active(static_cast<size_t>(count > 0 ? count : 0));
	if (count > 0)
		g_pPhysicsEnvironment->GetActiveObjects(active.data());
	for (IPhysicsObject *object : active)
	{
		auto *entity = static_cast<CBaseEntity *>(object->GetGameData());
		// One entity can own several active objects, as a ragdoll does, so it is entered once.
		// Objects with no entity behind them are skipped.
		if (entity && std::find(entities.begin(), entities.end(), entity) == entities.end())
			entities.push_back(entity);
	}
	if (entities.empty())
		return;
	// Touch buffering brackets the timed steps. The early returns come before this line, so the
	// matching call at the end is reached; a new return in between would leave buffering on.
	g_CollisionEvents.SetBufferTouches(true);
	double previous = TimeStep();
	std::vector<double> costs(entities.size());
	double total = 0.0;
	for (size_t j = 0; j < entities.size(); ++j)
	{
		// Earlier entities are put to sleep again each round, since the step just run may have
		// woken them.
		for (size_t k = 0; k < j; ++k)
			PhysicsForceEntityToSleep(entities[k], entities[k]->PhysicsObject());
		const double now = TimeStep();
		// Timing noise can make a later step slower than the one before, so a zero or negative
		// difference is recorded as 0.00001 s.
		costs[j] = std::clamp(previous - now, 0.00001, 1.0);
		previous = now;
		total += costs[j];
	}
	// Keeps the shares sensible when the sum is tiny. Three entities at the 0.00001 s minimum sum
	// to 0.00003, which is raised to 0.001, so each prints as 0.010ms and 1.000%.
	total = std::max(total, 0.001);
	for (size_t j = 0; j < entities.size(); ++j)
	{
		const Vector &origin = entities[j]->CurrentAbsOrigin();
		char position[96];
		snprintf(position, sizeof(position), "(%f, %f, %f)", origin.x, origin.y, origin.z);
		// Seconds become milliseconds and a share of the total: a cost of 0.0005 in a total of
		// 0.002 prints as 0.500ms and 25.000%.
		Msg("%s (%s): %.3fms (%.3f%%) @ %s\n", entities[j]->GetClassname(), CBaseEntity::GetDebugLabel(entities[j]),
			costs[j] * 1000.0, costs[j] / total * 100.0, position);
	}
	g_CollisionEvents.SetBufferTouches(false);
}

void AirDensityCommand()
{
	if (!g_pPhysicsEnvironment)
		return;
	// Without a value the command reports the current density and changes nothing.
	if (Argc() < 2)
	{
		Msg("air_density <value>\nCurrent air density is %.2f\n", g_pPhysicsEnvironment->GetAirDensity());
		return;
	}
	// atof gives 0 for text that is not a number, so such an argument sets the density to 0.
	g_pPhysicsEnvironment->SetAirDensity(static_cast<float>(atof(Argv(1))));
}

void DumpTerrainCommand()
{
	if (g_pCollisionModels)
		g_pCollisionModels->OutputVirtualTerrainInfo();
}

// Constructing these objects at load time registers the commands, so they work from the console
// although their names are private to this file. Those marked FCVAR_CHEAT need cheats enabled on
// the server.
ConCommand physics_highlight_active("physics_highlight_active", PhysicsHighlightActiveCommand,
	"Turns on the absbox for all active physics objects", 0);
ConCommand physics_report_active("physics_report_active", PhysicsReportActiveCommand,
	"Lists all active physics objects", 0);
ConCommand surfaceprop("surfaceprop", SurfacePropCommand, "Reports the surface properties at the cursor",
	FCVAR_CHEAT);
ConCommand physics_debug_entity("physics_debug_entity", PhysicsDebugEntityCommand, "Dumps debug info for an entity",
	0);
ConCommand physics_select("physics_select", PhysicsSelectCommand, "Dumps debug info for an entity", 0);
ConCommand physics_budget("physics_budget", PhysicsBudgetCommand, "Times the cost of each active object", 0);
ConCommand air_density("air_density", AirDensityCommand, "Changes the density of air for drag computations.",
	FCVAR_CHEAT);
ConCommand dump_terrain("dump_terrain", DumpTerrainCommand, "Dump physics info about virtual terrains", 0);

// Accepted as a cheat and changes nothing: the game gives ammunition through
// its own commands.
void GiveCurrentAmmoCommand() {}
ConCommand givecurrentammo("givecurrentammo", GiveCurrentAmmoCommand, "Give a supply of ammo for current weapon..\n",
	FCVAR_CHEAT);
// Registered for the configuration files that set it; the server reads it
// nowhere.
ConVar xc_crouch_debounce("xc_crouch_debounce", "0", 0);
} // namespace
