/*
 * Carries players over a terrain change in three steps that must keep their order: sweep up,
 * deform, sweep down. The heights noted in the first step, indexed by client slot, are the targets
 * of the last.
 */
#include "server/core/util/terrainmod.h"

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"

namespace
{
constexpr int kMaxLiftedPlayers = 32;

// Moves the player to where its hull, swept from its origin to end, stops.
void SweepPlayerTo(CBaseEntity *player, const Vector &end)
{
	CTraceResult trace;
	UTIL_TraceEntityHull(player, player->GetLocalOrigin(), end, MASK_SOLID_BASE, &trace);
	player->AssignLocalOrigin(trace.m_vecEnd);
}
} // namespace

void ApplyTerrainModification(int type, const TerrainModParams &params)
{
	int clients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	if (clients > kMaxLiftedPlayers)
		clients = kMaxLiftedPlayers;
	// One element more than the limit, because slots count from 1 and element 0 stays unused.
	float heights[kMaxLiftedPlayers + 1] = {};
	for (int i = 1; i <= clients; ++i)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(i);
		if (!player)
			continue;
		player->RecomputeAbsoluteTransform();
		heights[i] = player->CurrentAbsOrigin().z;
		SweepPlayerTo(player, player->GetLocalOrigin() + Vector(0.0f, 0.0f, params.m_flRadius * 2.0f));
	}

	engine->ApplyTerrainMod(type, params);

	for (int i = 1; i <= clients; ++i)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(i);
		if (!player)
			continue;
		// Only the height is restored; x and y come from where the upward sweep ended.
		const Vector &origin = player->GetLocalOrigin();
		SweepPlayerTo(player, Vector(origin.x, origin.y, heights[i]));
	}
}
