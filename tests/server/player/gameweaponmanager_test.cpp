// The weapon manager: the surplus of removable weapons of its class goes
// when no client sees it, weapons nobody marked removable never count, the
// inputs, and the clip factor a dropped weapon of its class gets.
#include <gtest/gtest.h>

#include <vector>

#include "server/core/io/entityoutput.h"
#include "server/player/basecombatweapon.h"
#include "server/player/gameweaponmanager.h"
#include "vstdlib/random.h"
#include "weapontest.h"

namespace
{
// Each test spawns weapon and manager entities through one fixture and calls the manager's Think,
// its inputs or the weapon's own clip call directly, so no game loop runs. The fixture registers
// the model, the ammo type and two weapon scripts that differ only in class name, which lets the
// tests tell a class match from any other match. Managers get their settings as key values before
// they spawn.
const char *const kModel = "models/weapons/w_zm.mdl";

class WeaponManagerTest : public WeaponTestBase
{
protected:
	void SetUp() override
	{
		WeaponTestBase::SetUp();
		m_Models.Add(kModel, testmodels::WeaponViewModel());
		TestAmmoType("zw_rounds", 100, 8);
		TestWeaponScript("weapon_zm", kModel, kModel, 30, 30, "zw_rounds");
		TestWeaponScript("weapon_zm_other", kModel, kModel, 30, 30, "zw_rounds");
	}
	CBaseCombatWeapon *MakeWeapon(const char *classname = "weapon_zm", bool removable = false)
	{
		CBaseCombatWeapon *weapon = Make<CBaseCombatWeapon>(classname);
		weapon->SpawnEntity();
		// Set after the spawn, so the flag has the wanted value whatever spawning did to it.
		weapon->m_bRemoveable = removable;
		return weapon;
	}
	CGameWeaponManager *MakeManager(const char *weaponName, const char *maxPieces, const char *ammoMod = nullptr)
	{
		CGameWeaponManager *manager = Make<CGameWeaponManager>("game_weapon_manager");
		manager->ApplyKeyValue("weaponname", weaponName);
		manager->ApplyKeyValue("maxpieces", maxPieces);
		// With a null factor the key is never applied and the manager keeps its default, which the
		// first test expects to be 1.0.
		if (ammoMod)
			manager->ApplyKeyValue("ammomod", ammoMod);
		manager->SpawnEntity();
		return manager;
	}
	// Counts marks, not freed entities: a marked weapon can still be read through its pointer
	// here.
	static int CountGone(const std::vector<CBaseCombatWeapon *> &weapons)
	{
		int gone = 0;
		for (CBaseCombatWeapon *weapon : weapons)
			gone += weapon->IsMarkedForDeletion() ? 1 : 0;
		return gone;
	}
};

TEST_F(WeaponManagerTest, TheSurplusOfRemovableWeaponsGoesWhenNoClientSeesIt)
{
	std::vector<CBaseCombatWeapon *> removable;
	for (int i = 0; i < 5; ++i)
		removable.push_back(MakeWeapon("weapon_zm", true));
	// Placed by the map (not removable) or of another class: never counted.
	const std::vector<CBaseCombatWeapon *> kept = {MakeWeapon(), MakeWeapon(), MakeWeapon("weapon_zm_other", true)};
	// Five removable weapons against a limit of 3 leave a surplus of 2. Were the three kept
	// weapons counted too, 8 - 3 = 5 would have to go.
	CGameWeaponManager *manager = MakeManager("weapon_zm", "3");
	EXPECT_FLOAT_EQ(manager->m_flAmmoMod, 1.0f);

	manager->Think();
	EXPECT_EQ(CountGone(removable), 2);
	EXPECT_EQ(CountGone(kept), 0);
	EXPECT_FLOAT_EQ(manager->NextThinkTimeOrNever(), Now() + 2.0f);
	// A marked weapon must be hidden at once and a survivor must stay visible, so the two states
	// have to agree for each weapon.
	for (CBaseCombatWeapon *weapon : removable)
		EXPECT_EQ((weapon->m_fEffects & EF_NODRAW) != 0, weapon->IsMarkedForDeletion());
}

TEST_F(WeaponManagerTest, WhileNoCodeMarksWeaponsRemovableItRemovesNothing)
{
	std::vector<CBaseCombatWeapon *> weapons;
	for (int i = 0; i < 6; ++i)
		weapons.push_back(MakeWeapon());
	// With a limit of zero, one counted weapon would already be surplus.
	CGameWeaponManager *manager = MakeManager("weapon_zm", "0");
	manager->Think();
	EXPECT_EQ(CountGone(weapons), 0);
	for (CBaseCombatWeapon *weapon : weapons)
		EXPECT_FALSE(weapon->m_bRemoveable) << "a spawned weapon is not removable";
}

TEST_F(WeaponManagerTest, InputsOfAnotherTypeSetZero)
{
	CGameWeaponManager *manager = MakeManager("weapon_zm", "3", "0.5");
	inputdata_t data{};
	data.value.AssignInt(7);
	manager->InputSetMaxPieces(data);
	EXPECT_EQ(manager->m_iMaxPieces, 7);
	// The 7 stored before makes the reset visible: a string neither keeps the old limit nor is
	// ignored.
	data.value.AssignString(MakePooledString("many"));
	manager->InputSetMaxPieces(data);
	EXPECT_EQ(manager->m_iMaxPieces, 0);
	data.value.AssignFloat(0.25f);
	manager->InputSetAmmoModifier(data);
	EXPECT_FLOAT_EQ(manager->m_flAmmoMod, 0.25f);
	// An integer is not converted for the float input: 2 gives 0.0, not 2.0.
	data.value.AssignInt(2);
	manager->InputSetAmmoModifier(data);
	EXPECT_FLOAT_EQ(manager->m_flAmmoMod, 0.0f);
}

TEST_F(WeaponManagerTest, ADroppedWeaponOfTheClassGetsTheScaledClipWithinOneAndAFullClip)
{
	struct Case
	{
		const char *ammoMod;
		int clip;
		int low, high;
	};
	// The bounds are clip times factor, give or take 2, held within 1 to 30: 30 x 0.5 = 15 gives
	// 13 to 17, while 30 x 2 = 60 stays above 30 whatever the offset.
	const Case cases[] = {
		{"0", 30, 1, 2},     // -2 .. 2, then at least 1
		{"0.5", 30, 13, 17},
		{"2", 30, 30, 30},   // never above the clip size
	};
	for (const Case &c : cases)
	{
		MakeManager("weapon_zm", "10", c.ammoMod);
		for (int seed = 0; seed < 20; ++seed)
		{
			// Fixed seeds vary the random offset between rounds yet keep each run repeatable.
			RandomSeed(seed);
			CBaseCombatWeapon *weapon = MakeWeapon();
			weapon->SetClip1(c.clip);
			weapon->ApplyWeaponManagerAmmoModifier();
			EXPECT_GE(weapon->m_iClip1, c.low) << c.ammoMod;
			EXPECT_LE(weapon->m_iClip1, c.high) << c.ammoMod;
		}
		// Clears the case's entities, so a manager with the previous factor cannot answer for the
		// next one.
		m_Context.RemoveListedEntities();
	}
	// Another class's manager leaves the clip alone.
	MakeManager("weapon_zm_other", "10", "0");
	// A factor of 0 would have cut the clip to 1 or 2, so a full 30 shows that the class name is
	// compared.
	CBaseCombatWeapon *weapon = MakeWeapon();
	weapon->ApplyWeaponManagerAmmoModifier();
	EXPECT_EQ(weapon->m_iClip1, 30);
}
} // namespace
