// The single-player rules' answers (no respawns, everything kept at death,
// fall damage past 580 units a second), their choice of the next weapon and
// of a new weapon in hand; and the game code's integer power.
#include <gtest/gtest.h>

#include <climits>

#include "server/game/gameutils.h"
#include "server/game/singleplayrules.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "weapontest.h"

namespace
{
// Checks FloatPowerInt against a table, then runs CSingleplayRules against one player who carries
// scripted test weapons. SetUp registers the model, the ammo type and three weapon scripts of
// rising weight before it creates the rules and the player, and the tests hand out weapons through
// Give. The weapon test is one running story: later expectations depend on the clip, the active
// weapon and the script flag left by earlier steps.
const char *const kModel = "models/weapons/w_zsp.mdl";

TEST(GameUtils, FloatPowerIntSquaresTheMagnitudeAndInvertsForANegativeExponent)
{
	// Base 0 with exponent 0 still gives 1, and 2^-2 is 1 / (2 * 2) = 0.25. INT_MIN is included
	// because its magnitude does not fit in an int; the true result is too small for a float and
	// comes out as 0.
	const struct
	{
		float x;
		int n;
		float out;
	} cases[] = {{10.0f, 4, 10000.0f}, {2.0f, -2, 0.25f}, {7.5f, 0, 1.0f}, {0.0f, 0, 1.0f}, {-3.0f, 3, -27.0f},
		{2.0f, 10, 1024.0f}, {2.0f, INT_MIN, 0.0f}};
	for (const auto &c : cases)
		EXPECT_FLOAT_EQ(FloatPowerInt(c.x, c.n), c.out) << c.x << "^" << c.n;
}

class SingleplayRulesTest : public WeaponTestBase
{
protected:
	void SetUp() override
	{
		WeaponTestBase::SetUp();
		m_Models.Add(kModel, testmodels::WeaponViewModel());
		TestAmmoType("zw_rounds", 100, 8);
		const struct
		{
			const char *classname;
			int weight;
		} weapons[] = {{"weapon_zsp_light", 5}, {"weapon_zsp_mid", 10}, {"weapon_zsp_heavy", 20}};
		for (const auto &w : weapons)
			TestWeaponScript(w.classname, kModel, kModel, 10, 10, "zw_rounds").iWeight = w.weight;
		m_pRules = std::make_unique<CSingleplayRules>();
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
		m_pPlayer->m_fFlags |= FL_NOTARGET;
		m_pPlayer->MakeViewModel(0);
	}
	void TearDown() override
	{
		// As a member the rules object would otherwise outlive the base class's TearDown.
		m_pRules.reset();
		WeaponTestBase::TearDown();
	}
	CBaseCombatWeapon *Give(const char *classname)
	{
		CBaseCombatWeapon *weapon = Make<CBaseCombatWeapon>(classname);
		weapon->SpawnEntity();
		m_pPlayer->EquipWeapon(weapon);
		return weapon;
	}

	std::unique_ptr<CSingleplayRules> m_pRules;
	CBasePlayer *m_pPlayer = nullptr;
};

TEST_F(SingleplayRulesTest, NothingRespawnsTheDeadKeepEverythingAndFallsHurtPast580)
{
	CSingleplayRules &rules = *m_pRules;
	EXPECT_EQ(g_pGameRules, &rules);
	EXPECT_STREQ(rules.GetDeclaredClassName(), "CSingleplayRules");
	EXPECT_FALSE(rules.IsMultiplayerGame());
	EXPECT_FALSE(rules.IsDeathmatchGame());
	CBaseCombatWeapon *weapon = Give("weapon_zsp_light");
	weapon->SetAbsoluteOrigin(Vector(1, 2, 3));
	EXPECT_EQ(rules.WeaponRespawnMode(weapon), 2);
	EXPECT_FLOAT_EQ(rules.WeaponRespawnTime(weapon), -1.0f);
	EXPECT_EQ(rules.WeaponRespawnOrigin(weapon), Vector(1, 2, 3));
	EXPECT_EQ(rules.ItemRespawnMode(weapon), 6);
	EXPECT_EQ(rules.DeadPlayerWeaponPolicy(m_pPlayer), 9);
	EXPECT_EQ(rules.DeadPlayerAmmoPolicy(m_pPlayer), 12);
	EXPECT_FALSE(rules.AreTeammates(m_pPlayer, m_pPlayer));
	rules.ChangeSkillLevel(1);
	EXPECT_TRUE(rules.AllowsAutoCrosshair());
	rules.ChangeSkillLevel(2);
	EXPECT_FALSE(rules.AllowsAutoCrosshair());

	m_pPlayer->m_Local.m_flFallVelocity = 1000.0f;
	// 1000 - 580 leaves 420, and 420 * 0.22522523 is about 94.6 damage. The call also writes the
	// 420 back as the fall velocity, so asking twice for one fall would not give the same answer.
	EXPECT_FLOAT_EQ(rules.FallDamageAmount(m_pPlayer), 420.0f * 0.22522523f);
	EXPECT_FLOAT_EQ(m_pPlayer->m_Local.m_flFallVelocity, 420.0f);
}

TEST_F(SingleplayRulesTest, TheNextWeaponIsTheHeaviestWithRoundsAndANewOneMustOutweighTheActive)
{
	CBaseCombatWeapon *light = Give("weapon_zsp_light");
	CBaseCombatWeapon *mid = Give("weapon_zsp_mid");
	CBaseCombatWeapon *heavy = Give("weapon_zsp_heavy");
	ASSERT_TRUE(m_pPlayer->SwitchToWeapon(light));
	EXPECT_EQ(m_pRules->FindBestOtherWeapon(m_pPlayer, light), heavy);
	// An empty clip without reserve rounds is passed over.
	heavy->SetClip1(0);
	EXPECT_EQ(m_pRules->FindBestOtherWeapon(m_pPlayer, light), mid);
	EXPECT_TRUE(m_pRules->EquipBestOtherWeapon(m_pPlayer, light));
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), mid);

	// A new weapon: heavier than the active one, or the active one itself.
	EXPECT_FALSE(m_pRules->PrefersNewWeapon(m_pPlayer, light));
	EXPECT_TRUE(m_pRules->PrefersNewWeapon(m_pPlayer, mid));
	// With rounds in the clip again, heavy wins by 20 against mid's 10, and its refusal further
	// down can come only from the flag.
	heavy->SetClip1(5);
	EXPECT_TRUE(m_pRules->PrefersNewWeapon(m_pPlayer, heavy));
	// A current weapon that does not allow switching away automatically.
	WeaponInfoFromHandle(mid->WeaponScriptHandle())->bAutoSwitchFrom = false;
	EXPECT_EQ(m_pRules->FindBestOtherWeapon(m_pPlayer, mid), nullptr);
	EXPECT_FALSE(m_pRules->PrefersNewWeapon(m_pPlayer, heavy));
	// The flag sits in the script info behind the handle, not in the weapon, so it is set back
	// rather than left changed.
	WeaponInfoFromHandle(mid->WeaponScriptHandle())->bAutoSwitchFrom = true;
}
} // namespace
