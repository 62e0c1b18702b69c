// The start of a player-movement test's level: ticks of the given length at
// tick 1000 with four client slots, the solid world entity in edict 0 and a
// spawned "player" in client slot 1 whose tick base is the level's tick and
// whose angles are not forced. The context's tear-down removes both.
#pragma once

#include "entitytestcontext.h"
#include "server/player/baseplayer.h"

inline CBasePlayer *MakeMovementTestPlayer(CEntityTestContext &context, float tick)
{
	CEngineGlobals &globals = context.Globals();
	globals.m_flIntervalPerTick = tick;
	globals.m_flFrameTime = tick;
	globals.m_nMaxClients = 4;
	globals.m_nTickCount = 1000;
	globals.m_flCurTime = 1000 * tick;
	context.ReserveEdict(0);
	CBaseEntity *world = context.Make("worldspawn");
	world->CollisionProp()->SetSolidKind(SOLID_BSP);
	context.ReserveEdict(1);
	CBasePlayer *player = context.Make<CBasePlayer>("player");
	player->SpawnShared();
	player->m_nTickBase = 1000;
	player->pl.fixangle = FIXANGLE_NONE;
	return player;
}
