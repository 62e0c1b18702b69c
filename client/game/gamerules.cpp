#include "client/game/gamerules.h"

#include "game_shared/collisiongroups.h"
#include "game_shared/viewvectors.h"

namespace
{
C_GameRules s_GameRules;
} // namespace

C_GameRules *g_pGameRules = &s_GameRules;

const CViewVectors *C_GameRules::PlayerViewVectors()
{
	return &g_ZYRViewVectors;
}

bool C_GameRules::CollisionGroupsCollide(int groupA, int groupB)
{
	return CollisionGroupPairCollides(groupA, groupB);
}
