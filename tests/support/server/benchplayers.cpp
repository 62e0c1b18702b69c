/*
 * Sets up the entities a player benchmark starts from, using the fake engine and the entity
 * factory.
 */
#include "benchplayers.h"

#include <cstdlib>

#include "fakeengine.h"
#include "server/core/level/mapentities.h"
#include "server/player/baseplayer.h"

void CreateBenchWorldEntity(CFakeEngine &engine)
{
	// Reserved before FinishConstruction, because the edict goes to the next entity finished.
	ReserveEdictForNextEntity(engine.CreateEdict(0));
	CBaseEntity *worldEntity = new CBaseEntity();
	worldEntity->FinishConstruction("worldspawn");
	worldEntity->CollisionProp()->SetSolidKind(SOLID_BSP);
}

CBasePlayer *CreateBenchPlayer(int slot)
{
	CBasePlayer *player = ToBasePlayer(CreateEntityByName("player", slot));
	if (!player)
		abort();
	player->SpawnShared();
	return player;
}
