// The game player's animation state's weapon gestures in the server's build:
// the reload takes the weapon's own "reload_<prefix>" when the model has it,
// else "reload_m4", else none; the shot takes the shoot sequence of the main
// activity with the weapon's prefix ("Gren" for a grenade throw).
#include <gtest/gtest.h>

#include <vector>

#include "entitytest.h"
#include "game_shared/player/zyrplayeranimstate.h"
#include "server/game/zyrplayer.h"
#include "game_shared/player/zyrweaponbase.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testmodels.h"
#include "weapontest.h"

namespace
{
class ZyrPlayerAnimStateTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_nMaxClients = 4;
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CZYRPlayer>("player");
		m_pState = dynamic_cast<CZYRPlayerAnimState *>(m_pPlayer->m_PlayerAnimState);
		ASSERT_NE(m_pState, nullptr);
	}
	// A player model with these sequences, and a game weapon in hand whose
	// script's animation prefix is the one given.
	void Equip(const char *modelName, std::vector<const char *> sequences, const char *prefix)
	{
		MdlModel model = testmodels::OneBoneModel(modelName);
		for (const char *label : sequences)
		{
			MdlSequence sequence;
			sequence.label = label;
			model.sequences.push_back(sequence);
		}
		const std::string path = std::string("models/") + modelName + ".mdl";
		ASSERT_GT(m_Models.Add(path.c_str(), model), 0);
		m_pPlayer->AssignModel(path.c_str());
		FileWeaponInfo_t &script =
			TestWeaponScript("weapon_zyr_anim", path.c_str(), path.c_str(), 10, 10, "");
		V_CopyString(script.szAnimationPrefix, prefix, sizeof(script.szAnimationPrefix));
		CWeaponZYRBase *weapon = Make<CWeaponZYRBase>("weapon_zyr_anim");
		weapon->SpawnEntity();
		weapon->m_hOwner = m_pPlayer;
		m_pPlayer->SetActiveWeapon(weapon);
	}

	CTestGameRules m_Rules;
	CTestModels m_Models{m_Context.Engine()};
	CZYRPlayer *m_pPlayer = nullptr;
	CZYRPlayerAnimState *m_pState = nullptr;
};

TEST_F(ZyrPlayerAnimStateTest, AReloadFallsBackToTheM4sWhenTheModelLacksTheWeaponsOwn)
{
	struct Case
	{
		const char *model;
		std::vector<const char *> sequences;
		int expected;
	} cases[] = {
		{"anim_own", {"idle", "reload_m4", "reload_Rifle"}, 2},
		{"anim_m4", {"idle", "reload_m4"}, 1},
		// "reload_m4" as sequence 0 counts as missing.
		{"anim_first", {"reload_m4", "idle"}, -1},
		{"anim_none", {"idle"}, -1},
	};
	CSpewCapture spew;
	for (const Case &c : cases)
	{
		Equip(c.model, c.sequences, "Rifle");
		m_pState->m_bReloading = false;
		m_pState->DoAnimationEvent(PLAYERANIMEVENT_RELOAD);
		EXPECT_EQ(m_pState->m_iReloadSequence, c.expected) << c.model;
		EXPECT_EQ(m_pState->m_bReloading, c.expected != -1) << c.model;
	}
}

TEST_F(ZyrPlayerAnimStateTest, AShotTakesTheActivitysShootSequenceWithTheWeaponsPrefix)
{
	Equip("anim_shoot", {"idle", "idle_shoot_Rifle", "crouch_idle_shoot_Rifle", "crouch_idle_shoot_Gren"}, "Rifle");
	m_pState->m_eMainActivity = ACT_IDLE;
	EXPECT_EQ(m_pState->FireSequence(PLAYERANIMEVENT_FIRE_GUN_PRIMARY), 1);
	m_pState->m_eMainActivity = ACT_CROUCHIDLE;
	EXPECT_EQ(m_pState->FireSequence(PLAYERANIMEVENT_FIRE_GUN_SECONDARY), 2);
	EXPECT_EQ(m_pState->FireSequence(PLAYERANIMEVENT_THROW_GRENADE), 3);
	m_pState->DoAnimationEvent(PLAYERANIMEVENT_FIRE_GUN_PRIMARY);
	EXPECT_TRUE(m_pState->m_bFiring);
	EXPECT_EQ(m_pState->m_iFireSequence, 2);
}
} // namespace
