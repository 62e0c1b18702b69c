// The game's class, model and loadout tables and their lookups.
#include <gtest/gtest.h>

#include <string>

#include "game_shared/game/zyrclassinfo.h"

namespace
{
// Builds the record of each class 0 to 5 and compares it column by column. Vision is probed from
// -1 to 5, one step beyond the modes in use at either end: class 2 with vision 4 must accept 0 and
// 4 and refuse -1, 1, 2, 3 and 5.
TEST(ZyrClassInfoTest, ClassRecordsCarryTheirColumns)
{
	struct Case
	{
		int cls;
		float speed, damage;
		bool thermoptic;
		float capacity, rate;
		bool sprint;
		float sprintFactor;
		int vision;
	};
	const Case cases[] = {
		{0, 1.0f, 1.0f, false, 0.0f, 0.0f, true, 1.35f, 0},
		{1, 1.0f, 2.97f, true, 13.0f, 0.55f, true, 1.35f, 2},
		{2, 0.8f, 2.475f, true, 8.0f, 0.25f, true, 1.6f, 4},
		{3, 0.8f, 1.32f, false, 0.0f, 0.0f, false, 1.35f, 3},
		{4, 1.0f, 2.2f, false, 15.0f, 0.15f, false, 1.35f, 0},
		{5, 1.0f, 2.97f, false, 0.0f, 0.0f, false, 1.35f, 0},
	};
	for (const Case &c : cases)
	{
		const CZYRClassParams params(c.cls);
		EXPECT_EQ(params.m_iClassType, c.cls);
		EXPECT_FLOAT_EQ(params.m_flSpeedFactor, c.speed) << c.cls;
		EXPECT_FLOAT_EQ(params.m_flDamageFactor, c.damage) << c.cls;
		EXPECT_EQ(params.m_bHasThermoptic, c.thermoptic) << c.cls;
		EXPECT_FLOAT_EQ(params.m_flThermopticCapacity, c.capacity) << c.cls;
		EXPECT_FLOAT_EQ(params.m_flThermopticRechargeRate, c.rate) << c.cls;
		EXPECT_EQ(params.m_bCanSprint, c.sprint) << c.cls;
		EXPECT_FLOAT_EQ(params.m_flSprintSpeedFactor, c.sprintFactor) << c.cls;
		// Mode 0 always; the class's own mode; nothing else (no flashlight).
		for (int mode = -1; mode <= 5; ++mode)
			EXPECT_EQ(params.AllowsVision(mode), mode == 0 || (c.vision != 0 && mode == c.vision))
				<< c.cls << " " << mode;
	}
	// A class outside the table gets the record of class 0.
	EXPECT_EQ(CZYRClassParams(9).m_iClassType, 0);
	// Negative numbers fall back as well. The record reports type 0, not the number asked for, so
	// a caller can detect the fallback by comparing the two.
	EXPECT_EQ(CZYRClassParams(-3).m_iClassType, 0);
}

// Valid ranks are 0 to 5. A rank below takes the first threshold and one above takes the last, so
// -1 gives -100000 and 99 gives 1000000.
TEST(ZyrClassInfoTest, RankThresholdsAreClamped)
{
	const int expected[] = {-100000, 0, 4, 10, 20, 1000000};
	for (int rank = 0; rank < 6; ++rank)
		EXPECT_EQ(ZyrRankThreshold(rank), expected[rank]);
	EXPECT_EQ(ZyrRankThreshold(-1), -100000);
	EXPECT_EQ(ZyrRankThreshold(99), 1000000);
}

// The last index counts from 0 but the file names do not follow it alike: player model 1 ends in 2
// and model 0 may have no number, while image 0 ends in 01 and image 2 in 03. The second argument
// also differs between lookups, since the vip model is 5 for GetPlayerModel but 0 for
// GetDeadPartModel, where 5 falls back to terror2.
TEST(ZyrClassInfoTest, ModelAndImageLookupsFallBackOutsideTheirTables)
{
	struct Case
	{
		// Held as std::string so that the comparison below is by characters, not by pointer.
		std::string got;
		const char *expected;
	};
	// Each lookup has its own fallback: terror2 for player models, the "none" image for class
	// images, and an empty string for gibs. A dead part outside the known ones, such as 0 or 9,
	// gives the whole player model of the same class and variant instead.
	const Case cases[] = {
		{GetPlayerModel(2, 2, 1), "models/player/vodadi_mam2.mdl"},
		{GetPlayerModel(3, 3, 0), "models/player/diz_ghm.mdl"},
		{GetPlayerModel(3, 5, 2), "models/player/vip.mdl"},
		{GetPlayerModel(2, 1, -1), "models/player/terror2.mdl"},
		{GetPlayerModel(1, 1, 0), "models/player/terror2.mdl"},
		{GetPlayerModel(2, 6, 0), "models/player/terror2.mdl"},
		{GetClassImage(3, 3, 2), "vgui/cm/diz_heavy03"},
		{GetClassImage(3, 2, 0), "vgui/cm/diz_assault01"},
		{GetClassImage(1, 2, 0), "vgui/cm/none"},
		{GetClassImage(2, 1, 0), "vgui/cm/vodadi_scout01"},
		{GetClassImage(2, 4, 0), "vgui/cm/none"},
		{GetClassImage(0, 1, 0), "vgui/cm/none"},
		{GetDeadPartModel(3, 1, 1, 3), "models/player/gsf2_dead_lleg.mdl"},
		{GetDeadPartModel(2, 2, 0, 6), "models/player/mam_dead_all.mdl"},
		{GetDeadPartModel(2, 2, 2, 0), "models/player/vodadi_mam3.mdl"},
		{GetDeadPartModel(2, 2, 2, 9), "models/player/vodadi_mam3.mdl"},
		{GetDeadPartModel(2, 0, 0, 1), "models/player/vip.mdl"},
		{GetDeadPartModel(2, 5, 0, 1), "models/player/terror2.mdl"},
		{GetDeadPartModel(2, 1, -1, 1), "models/player/terror2.mdl"},
		{GetGibModel(2, 1, 2, 2), "models/player/playergib/msf_rightleg_gib.mdl"},
		{GetGibModel(3, 1, 2, 2), "models/player/playergib/gsf3_rightleg_gib.mdl"},
		{GetGibModel(3, 1, 1, 2), "models/player/playergib/gsf_rightleg_gib.mdl"},
		{GetGibModel(3, 0, 0, 6), "models/player/playergib/msf_head_gib.mdl"},
		{GetGibModel(2, 4, 0, 1), ""},
		{GetGibModel(2, 1, 0, 7), ""},
		{GetGibModel(2, 1, 0, -1), ""},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.got, c.expected);
}

// Valid indices are 0 to 30. One past the end and -1 both give an empty string rather than a null
// pointer.
TEST(ZyrClassInfoTest, PrecacheListHoldsThirtyOneModels)
{
	EXPECT_STREQ(PlayerPrecacheModel(0), "models/player/vip.mdl");
	EXPECT_STREQ(PlayerPrecacheModel(2), "models/player/diz_gsf.mdl");
	EXPECT_STREQ(PlayerPrecacheModel(19), "models/player/vodadi_mhm3.mdl");
	EXPECT_STREQ(PlayerPrecacheModel(30), "models/player/playergib/msf_leftarm_gib.mdl");
	EXPECT_STREQ(PlayerPrecacheModel(31), "");
	EXPECT_STREQ(PlayerPrecacheModel(-1), "");
}

// The count grows with rank: class 1 has 1 entry at rank 0, 5 at rank 2 and 9 at rank 4. Class 4
// has none even at rank 4, yet the developer flag gives it 13 at rank 0. A rank of -1 gives none.
TEST(ZyrClassInfoTest, LoadoutCountsFollowTheRank)
{
	struct Case
	{
		int cls, rank;
		bool developer;
		int count;
	};
	const Case cases[] = {
		{1, 0, false, 1}, {1, 2, false, 5}, {1, 4, false, 9}, {2, 1, false, 6}, {2, 5, false, 12},
		{3, 4, false, 8}, {0, 4, false, 0}, {4, 4, false, 0}, {5, 1, false, 0}, {4, 0, true, 13},
		{1, -1, false, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(LoadoutEntryCount(c.cls, c.rank, c.developer), c.count) << c.cls << " " << c.rank;
}

// An index is valid only below the count for the same class, rank and flag. Class 2 at rank 1 has
// 6 entries, so 5 is the last one and 6 is refused.
TEST(ZyrClassInfoTest, LoadoutEntriesAreReadOnlyWithinTheAvailableOnes)
{
	// An Assault of rank 1: the Ziva-7 with 28 shells.
	EXPECT_STREQ(LoadoutWeaponName(2, 1, 5, false), "weapon_supa7");
	EXPECT_STREQ(LoadoutDisplayName(2, 1, 5, false), "Redidu Ziva-7");
	EXPECT_STREQ(LoadoutImage(2, 1, 5, false), "vgui/loadout/loadout_supa7");
	EXPECT_STREQ(LoadoutAmmoName(2, 1, 5, false), "AMMO_10G_SHELL");
	EXPECT_EQ(LoadoutAmmoAmount(2, 1, 5, false), 28);
	// Record 5 of the Recon needs rank 3.
	EXPECT_STREQ(LoadoutWeaponName(1, 2, 5, false), "");
	EXPECT_STREQ(LoadoutWeaponName(1, 3, 5, false), "weapon_ru68l");
	// Class 3 has 8 entries at rank 4, so 7 is its last.
	EXPECT_STREQ(LoadoutAmmoName(3, 4, 7, false), "AMMO_5_7MM");
	EXPECT_STREQ(LoadoutWeaponName(2, 4, 12, true), "weapon_m41l");
	// A valid entry can have an amount of 0, so 0 alone does not mean that the index was refused.
	EXPECT_EQ(LoadoutAmmoAmount(2, 4, 12, true), 0);

	// Indices past the entries, negative ones and classes without a list.
	for (int index : {6, 99999, -1, -99999, 0x7fffffff})
	{
		EXPECT_STREQ(LoadoutWeaponName(2, 1, index, false), "") << index;
		EXPECT_STREQ(LoadoutDisplayName(2, 1, index, false), "");
		EXPECT_STREQ(LoadoutImage(2, 1, index, false), "");
		// The ammo name of a refused index is AMMO_PRI, not an empty string, so test the weapon
		// name to learn whether an entry exists.
		EXPECT_STREQ(LoadoutAmmoName(2, 1, index, false), "AMMO_PRI");
		EXPECT_EQ(LoadoutAmmoAmount(2, 1, index, false), 0);
	}
	// With no entries at all, even index 0 is refused.
	EXPECT_STREQ(LoadoutAmmoName(4, 4, 0, false), "AMMO_PRI");
	EXPECT_STREQ(LoadoutWeaponName(0, 4, 0, false), "");
}
} // namespace
