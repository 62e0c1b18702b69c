// The ghost: its list and listing, taking it by use (making room in the
// primary slot), what a full slot does to it, and that a dropped or lying
// ghost stays in the world.
#include <gtest/gtest.h>

#include <string>

#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/player/zyrghost.h"
#include "zyrgamerulestest.h"

namespace
{
class ZyrGhostTest : public ZyrGameRulesTest
{
protected:
	// A living player of team 2 with a life, who may pick weapons up.
	CZYRPlayer *Carrier()
	{
		CZYRPlayer *player = Player(2);
		player->m_lifeState = 0;
		player->SetLivesValue(1);
		player->m_fFlags |= FL_NOTARGET;
		return player;
	}
	// A primary weapon (bucket 0) in the player's hands.
	CWeaponZYRBase *GivePrimary(CZYRPlayer *player)
	{
		CWeaponZYRBase *weapon = Make<CWeaponZYRBase>("weapon_zyr_base");
		EXPECT_TRUE(player->EquipWeapon(weapon));
		EXPECT_EQ(weapon->GetBucket(), 0);
		return weapon;
	}
};

TEST_F(ZyrGhostTest, TheListFollowsTheGhostsAndTheCommandListsThem)
{
	EXPECT_EQ(RunCommand({"sv_listghosts"}), "Server list of ghosts:\n");
	CWeaponGhost *first = Make<CWeaponGhost>("weapon_ghost");
	CWeaponGhost *second = Make<CWeaponGhost>("weapon_ghost");
	first->SetAbsoluteOrigin(Vector(1, 2, 3));
	second->SetAbsoluteOrigin(Vector(-4, 5, 6));
	ASSERT_EQ(g_Ghosts.Count(), 2);
	EXPECT_EQ(RunCommand({"sv_listghosts"}), "Server list of ghosts:\n"
											 "Ghost 0 1.000000/2.000000/3.000000 \n"
											 "Ghost 1 -4.000000/5.000000/6.000000 \n");
	UTIL_RemoveEntity(first);
	gEntList.CleanupDeleteList();
	ASSERT_EQ(g_Ghosts.Count(), 1);
	EXPECT_EQ(g_Ghosts[0], second);

	EXPECT_EQ(second->GetCarrierTeam(), -1);
	EXPECT_EQ(second->GetWeaponId(), 18);
	EXPECT_TRUE(second->IsSpecialItem());
	EXPECT_FALSE(second->IsRemoveable());
	EXPECT_FALSE(second->CanAim());
	EXPECT_EQ(second->GetBulletCharacter(), ' ');
}

TEST_F(ZyrGhostTest, UsingTheGhostDropsThePrimaryWeaponToTakeIt)
{
	CZYRPlayer *player = Carrier();
	CWeaponZYRBase *primary = GivePrimary(player);
	CWeaponGhost *ghost = Make<CWeaponGhost>("weapon_ghost");

	// Touching it with the slot taken: refused, and the ghost stays.
	const CHandle<CBaseEntity> handle(ghost);
	EXPECT_FALSE(player->TouchWeapon(ghost));
	gEntList.CleanupDeleteList();
	ASSERT_EQ(handle.Get(), ghost) << "a full slot never removes the ghost";

	// Using it makes room.
	ghost->ReceiveUse(player, player, 0, 0.0f);
	EXPECT_EQ(ghost->OwnerCharacter(), player);
	EXPECT_EQ(ghost->GetCarrierTeam(), 2);
	EXPECT_TRUE(player->CarriesGhost());
	EXPECT_EQ(primary->OwnerCharacter(), nullptr) << "dropped";
	EXPECT_EQ(player->FindWeaponByName("weapon_zyr_base"), nullptr);
}

TEST_F(ZyrGhostTest, APlayerWhoCannotTakeTheGhostStillDropsHisPrimary)
{
	CZYRPlayer *player = Carrier();
	CWeaponZYRBase *primary = GivePrimary(player);
	player->SetLivesValue(0);
	CWeaponGhost *ghost = Make<CWeaponGhost>("weapon_ghost");
	ghost->ReceiveUse(player, player, 0, 0.0f);
	EXPECT_EQ(ghost->OwnerCharacter(), nullptr);
	EXPECT_FALSE(player->CarriesGhost());
	EXPECT_EQ(primary->OwnerCharacter(), nullptr) << "the dropped weapon stays on the ground";

	// Something that is no player takes nothing.
	CWeaponZYRBase *other = Make<CWeaponZYRBase>("weapon_zyr_base");
	ghost->ReceiveUse(other, other, 0, 0.0f);
	EXPECT_EQ(ghost->OwnerCharacter(), nullptr);
}

TEST_F(ZyrGhostTest, ADroppedGhostStaysInTheWorld)
{
	CWeaponGhost *ghost = Make<CWeaponGhost>("weapon_ghost");
	CWeaponZYRBase *plain = Make<CWeaponZYRBase>("weapon_zyr_base");
	for (CBaseCombatWeapon *weapon : {static_cast<CBaseCombatWeapon *>(ghost), static_cast<CBaseCombatWeapon *>(plain)})
	{
		weapon->OrSpawnFlags(SF_WEAPON_NO_RESPAWN);
		weapon->SetPickupTouch();
	}
	const float now = m_Engine.Globals().m_flCurTime;
	EXPECT_GT(plain->NextThinkTimeOrNever(), now) << "a plain dropped weapon goes after a while";
	EXPECT_LE(ghost->NextThinkTimeOrNever(), now) << "the ghost never does";
	EXPECT_NE(ghost->m_pfnTouch, nullptr);

	// The round's clean-up spares the ghost lying on the ground.
	const CHandle<CBaseEntity> plainHandle(plain);
	m_pRules->ClearRoundEntities();
	EXPECT_EQ(plainHandle.Get(), nullptr);
	ASSERT_EQ(g_Ghosts.Count(), 1);
	EXPECT_EQ(g_Ghosts[0], ghost);
}
} // namespace
