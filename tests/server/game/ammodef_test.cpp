// The ammunition table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/icvar.h"
#include "game_shared/player/ammodef.h"
#include "spewcapture.h"
#include "testcvar.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

namespace
{
// Real types start at index 1, because index 0 is kept as an invalid entry; a name that is not
// found, null or empty gives -1.
TEST(AmmoDefTest, TypesAreFoundByNameIgnoringCase)
{
	CAmmoDef ammo;
	EXPECT_EQ(ammo.FindAmmoIndex("AMMO_PRI"), -1);
	// Leaves out the splash sizes, so the defaults 4 and 8 are read back below; the next call
	// gives its own, 2 and 3.
	ammo.AddAmmoTypeByValues("AMMO_PRI", 2, 1, 10, 8, 90, 500.0f, 0);
	ammo.AddAmmoTypeByValues("ammo_sec", 64, 0, 30, 30, 3, 0.0f, AMMO_FORCE_DROP_IF_CARRIED, 2, 3);
	EXPECT_EQ(ammo.FindAmmoIndex("ammo_pri"), 1);
	EXPECT_EQ(ammo.FindAmmoIndex("Ammo_Sec"), 2);
	EXPECT_EQ(ammo.FindAmmoIndex(nullptr), -1);
	EXPECT_EQ(ammo.FindAmmoIndex(""), -1);
	EXPECT_EQ(ammo.FindAmmoIndex("ammo_none"), -1);
	EXPECT_STREQ(ammo.RecordAt(1)->m_pName, "AMMO_PRI");
	// Two types fill indices 1 and 2, which makes the count 3 and index 3 the first one past the
	// end.
	EXPECT_EQ(ammo.RecordAt(3), nullptr);

	EXPECT_EQ(ammo.DamageTypeOf(1), 2);
	EXPECT_EQ(ammo.TracerKindOf(1), 1);
	EXPECT_EQ(ammo.PlayerDamageOf(1), 10);
	EXPECT_EQ(ammo.NPCDamageOf(1), 8);
	EXPECT_EQ(ammo.MaxCarryOf(1), 90);
	EXPECT_EQ(ammo.PhysicsForceOf(1), 500.0f);
	EXPECT_EQ(ammo.MinSplashSizeOf(1), 4);
	EXPECT_EQ(ammo.MaxSplashSizeOf(1), 8);
	EXPECT_EQ(ammo.FlagsOf(2), AMMO_FORCE_DROP_IF_CARRIED);
	EXPECT_EQ(ammo.MinSplashSizeOf(2), 2);
	EXPECT_EQ(ammo.MaxSplashSizeOf(2), 3);

	// Index 0, a negative index and the count itself are invalid.
	for (int index : {0, -1, 3})
	{
		EXPECT_EQ(ammo.DamageTypeOf(index), 0) << index;
		EXPECT_EQ(ammo.FlagsOf(index), 0);
		EXPECT_EQ(ammo.TracerKindOf(index), 0);
		EXPECT_EQ(ammo.PhysicsForceOf(index), 0.0f);
		EXPECT_EQ(ammo.PlayerDamageOf(index), 0);
		EXPECT_EQ(ammo.MaxCarryOf(index), 0);
		// The splash sizes are the exception: an invalid index gives their defaults, not 0.
		EXPECT_EQ(ammo.MinSplashSizeOf(index), 4);
		EXPECT_EQ(ammo.MaxSplashSizeOf(index), 8);
	}
}

TEST(AmmoDefTest, ValuesFromConsoleVariablesAreReadWhenAsked)
{
	// The fraction shows the conversion to a whole number: 30.9 is read back as 30, cut off and
	// not rounded.
	ConVar maxCarry("zb_test_maxcarry", "30.9");
	ConVar playerDamage("zb_test_plrdmg", "12");
	CTestCvar cvars;
	cvars.Add(&maxCarry);
	cvars.Add(&playerDamage);
	// The scope has to be in place before the ammo type is added, since the variable names are
	// looked up at that point.
	CCvarScope scope(&cvars);

	CAmmoDef ammo;
	CSpewCapture spew;
	ammo.AddAmmoTypeByVariables("pistol", 2, 0, "zb_test_plrdmg", "zb_test_missing", "zb_test_maxcarry", 1.0f, 0);
	// The missing variable is reported once, while adding; the type is still added, with 0 for
	// that value.
	EXPECT_EQ(spew.Text(), "ERROR: Ammo (pistol) found no CVar named (zb_test_missing)\n");
	EXPECT_EQ(ammo.MaxCarryOf(1), 30);
	EXPECT_EQ(ammo.PlayerDamageOf(1), 12);
	EXPECT_EQ(ammo.NPCDamageOf(1), 0);
	// Changing the variable after the type was added must show in the next read, so the table may
	// not keep a copy of the number.
	playerDamage.SetStringValue("7");
	EXPECT_EQ(ammo.PlayerDamageOf(1), 7);

	// A variable name not given leaves its value 0.
	ammo.AddAmmoTypeByVariables("knife", 4, 0, nullptr, nullptr, nullptr, 0.0f, 0);
	EXPECT_EQ(ammo.PlayerDamageOf(2), 0);
	EXPECT_EQ(ammo.RecordAt(2)->m_nPlayerDamage, 0);
}

TEST(AmmoDefTest, TheTableHoldsThirtyOneTypes)
{
	CAmmoDef ammo;
	char name[16];
	// 31 types and the reserved index 0 make a count of 32. The last one, i = 30, lands at index
	// 31 with damage type 30.
	for (int i = 0; i < 31; i++)
	{
		snprintf(name, sizeof(name), "type%d", i);
		ammo.AddAmmoTypeByValues(name, i, 0, 0, 0, 0, 0.0f, 0);
	}
	EXPECT_EQ(ammo.Count(), 32);
	// An add to a full table is dropped: the count stays at 32 and the last entry, checked below,
	// is not overwritten.
	ammo.AddAmmoTypeByValues("one_more", 1, 0, 0, 0, 0, 0.0f, 0);
	EXPECT_EQ(ammo.Count(), 32);
	EXPECT_EQ(ammo.FindAmmoIndex("one_more"), -1);
	EXPECT_EQ(ammo.DamageTypeOf(31), 30);
}
} // namespace
