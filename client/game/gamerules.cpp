#include "client/game/gamerules.h"

#include "client/core/entity/baseentity.h"
#include "game_shared/ammodef.h"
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

float C_GameRules::AmmoTypeDamage(C_BaseEntity *attacker, C_BaseEntity *victim, int ammoType)
{
	const CAmmoDef *ammo = AmmoDefinitions();
	if (attacker && attacker->IsPlayerClass())
		return static_cast<float>(ammo->PlayerDamageOf(ammoType));
	return static_cast<float>(ammo->NPCDamageOf(ammoType));
}
