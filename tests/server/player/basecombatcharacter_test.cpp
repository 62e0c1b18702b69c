// The combat character's ammunition counts, limited by the ammunition table,
// and its body and muzzle geometry.
#include <gtest/gtest.h>

#include <vector>

#include "entitytest.h"
#include "game_shared/player/ammodef.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/player/basecombatcharacter.h"
#include "spewcapture.h"
#include "testgamerules.h"

namespace
{
// Records the count changes it is told of.
class CCountingCharacter : public CBaseCombatCharacter
{
public:
	// One entry is added per report, in order, so a test can check both that a change was
	// announced and that a refused one was not.
	void AmmoCountsChangedAt(int ammoType) override { m_Changes.push_back(ammoType); }
	std::vector<int> m_Changes;
};

// A type added once to the library's table; its index.
int AmmoType(const char *name, int maxCarry)
{
	// The table outlives a single test, so the name is looked up before it is added. For a known
	// name maxCarry is ignored, which is why each test uses a name of its own.
	CAmmoDef *ammo = AmmoDefinitions();
	if (ammo->FindAmmoIndex(name) == -1)
		ammo->AddAmmoTypeByValues(name, 0, 0, 0, 0, maxCarry, 1.0f, 0);
	return ammo->FindAmmoIndex(name);
}

class CombatCharacterTest : public EntityTest<>
{
protected:
	CCountingCharacter *MakeCharacter() { return Make<CCountingCharacter>("info_target"); }
	// As a member it is built before each test body and lives until the fixture is destroyed.
	CTestGameRules m_Rules;
};

TEST_F(CombatCharacterTest, AddAmmoTakesAtMostTheRoomLeft)
{
	const int pistol = AmmoType("zc_pistol", 30);
	// Index 0 is never a type and -1 means not found, so the test stops here if the type could not
	// be added.
	ASSERT_GT(pistol, 0);
	CCountingCharacter *character = MakeCharacter();

	// Refused counts and types change nothing.
	struct Refused
	{
		// Each row has one cause of refusal: the first two pair a bad count with a good type, the
		// last three a good count with a bad type.
		int count, type;
	} refused[] = {{0, pistol}, {-5, pistol}, {10, 32}, {10, -1}, {10, 40}};
	for (const Refused &r : refused)
	{
		EXPECT_EQ(character->AddAmmo(r.count, r.type, true), 0) << r.count << " of " << r.type;
	}
	EXPECT_TRUE(character->m_Changes.empty());

	EXPECT_EQ(character->AddAmmo(20, pistol, true), 20);
	// The return value is what was taken, not what was asked: with 20 of 30 held, a second 20
	// finds room for 10.
	EXPECT_EQ(character->AddAmmo(20, pistol, true), 10);
	EXPECT_EQ(character->AmmoCount(pistol), 30);
	// At the maximum nothing more is taken.
	EXPECT_EQ(character->AddAmmo(1, pistol, true), 0);
	// Two entries for three calls: the refused single round was not reported.
	EXPECT_EQ(character->m_Changes, std::vector<int>({pistol, pistol}));

	// Without rules the table alone limits.
	{
		// The rules are reached through a global, so the pointer is kept and put back. EXPECT does
		// not leave the function, so the restore below runs even when the check fails.
		CGameRules *rules = g_pGameRules;
		g_pGameRules = nullptr;
		// 30 less 5 leaves 25, so of the 9 offered next only 5 fit.
		character->RemoveAmmo(5, pistol);
		EXPECT_EQ(character->AddAmmo(9, pistol, true), 5);
		g_pGameRules = rules;
	}
}

TEST_F(CombatCharacterTest, UnlimitedTypesCountAs999AndTakeNothing)
{
	const int unlimited = AmmoType("zc_unlimited", AMMO_MAX_CARRY_INFINITE);
	CCountingCharacter *character = MakeCharacter();
	// The answer is 999 before anything has been given, and neither adding nor removing moves it
	// or reports a change.
	EXPECT_EQ(character->AmmoCount(unlimited), 999);
	EXPECT_EQ(character->AddAmmo(10, unlimited, true), 0);
	character->RemoveAmmo(10, unlimited);
	EXPECT_EQ(character->AmmoCount(unlimited), 999);
	EXPECT_TRUE(character->m_Changes.empty());
	// Indices outside the table read as empty.
	EXPECT_EQ(character->AmmoCount(-1), 0);
	EXPECT_EQ(character->AmmoCount(32), 0);
}

TEST_F(CombatCharacterTest, RemoveAmmoStopsAtZeroAndChecksTheType)
{
	const int shells = AmmoType("zc_shells", 50);
	CCountingCharacter *character = MakeCharacter();
	character->AddAmmo(8, shells, true);
	// Forgets the report of the rounds just given, so the list holds removals only.
	character->m_Changes.clear();

	// Bad counts and types outside the table (index 0 is never a type).
	for (int type : {-1, 0, 31, 32})
		character->RemoveAmmo(3, type);
	character->RemoveAmmo(0, shells);
	EXPECT_TRUE(character->m_Changes.empty());
	EXPECT_EQ(character->AmmoCount(shells), 8);

	character->RemoveAmmo(3, shells);
	EXPECT_EQ(character->AmmoCount(shells), 5);
	// Asking for 99 with 5 held empties the count without going negative, and still counts as one
	// change.
	character->RemoveAmmo(99, shells);
	EXPECT_EQ(character->AmmoCount(shells), 0);
	// Already empty: no change to report.
	character->RemoveAmmo(1, shells);
	EXPECT_EQ(character->m_Changes, std::vector<int>({shells, shells}));

	character->AddAmmo(4, shells, true);
	character->m_Changes.clear();
	character->ClearAmmoCounts();
	// Only the type that held rounds is reported; the empty types stay silent.
	EXPECT_EQ(character->m_Changes, std::vector<int>({shells}));
	EXPECT_EQ(character->AmmoCount(shells), 0);
}

TEST_F(CombatCharacterTest, AmmoByNameReportsUnknownNames)
{
	const int rockets = AmmoType("zc_rockets", 3);
	CCountingCharacter *character = MakeCharacter();
	CSpewCapture spew;
	EXPECT_EQ(character->AddAmmoByName(2, "zc_no_such_ammo"), 0);
	EXPECT_EQ(spew.Text(), "ERROR: Attempting to give unknown ammo type (zc_no_such_ammo)\n");
	// The name matches in another case, and 5 offered against a maximum of 3 gives 3.
	EXPECT_EQ(character->AddAmmoByName(5, "ZC_ROCKETS", true), 3);
	EXPECT_EQ(character->AmmoCount(rockets), 3);
}

TEST_F(CombatCharacterTest, RulesRefuseWhatTheCharacterCannotCarry)
{
	const int grenades = AmmoType("zc_grenades", 2);
	CCountingCharacter *character = MakeCharacter();
	EXPECT_TRUE(m_Rules.CanPlayerHaveAmmo(character, grenades));
	EXPECT_FALSE(m_Rules.CanPlayerHaveAmmo(character, -1));
	EXPECT_FALSE(m_Rules.CanPlayerHaveAmmo(nullptr, grenades));
	character->AddAmmo(2, grenades, true);
	// With 2 of 2 held there is no room, so the answer for the same character and type turns to
	// false.
	EXPECT_FALSE(m_Rules.CanPlayerHaveAmmo(character, grenades));
}

TEST_F(CombatCharacterTest, MuzzleAndFacingFollowTheAbsoluteAngles)
{
	CCountingCharacter *character = MakeCharacter();
	EXPECT_EQ(character->AsCombatCharacter(), character);
	character->SetAbsoluteOrigin(Vector(100, 0, 0));
	character->SetAbsoluteAngles(QAngle(-45, 90, 0)); // looking up, facing +y
	// x right, y forward, z up.
	character->SetHackedGunPos(Vector(2, 10, 0));
	// Facing +y, right is +x, so x is 100 + 2. The 10 forward are split by the 45 degree pitch
	// into 7.07 along y and 7.07 up.
	Vector muzzle = character->WeaponFirePosition();
	EXPECT_NEAR(muzzle.x, 102.0f, 1e-3f);
	EXPECT_NEAR(muzzle.y, 10.0f * 0.70711f, 1e-3f);
	EXPECT_NEAR(muzzle.z, 10.0f * 0.70711f, 1e-3f);

	Vector flat = character->BodyFacing2D();
	EXPECT_NEAR(flat.x, 0.0f, 1e-5f);
	EXPECT_NEAR(flat.y, 1.0f, 1e-5f);
	EXPECT_EQ(flat.z, 0.0f);
	EXPECT_NEAR(character->BodyFacing3D().z, 0.70711f, 1e-4f);
	// The base character's eye facing ignores the pitch: it equals the flat direction, not the
	// raised one.
	EXPECT_EQ(character->EyeFacing3D(), flat);
}

TEST(WeaponProficiencyNameTest, NamesTheFiveAndNothingElse)
{
	// Entry p + 1 belongs to value p, so the first and last entries cover -1 and 5, just outside
	// the valid range.
	const char *expected[] = {"<<Invalid>>", "Poor", "Average", "Good", "Very Good", "Perfect", "<<Invalid>>"};
	for (int p = -1; p <= 5; ++p)
		EXPECT_STREQ(WeaponProficiencyName(p), expected[p + 1]) << p;
}
} // namespace

TEST_F(CombatCharacterTest, APrecacheDropsRelationshipsWithEntitiesThatAreGone)
{
	CCountingCharacter *character = MakeCharacter();
	CBaseEntity *gone = Make("info_target");
	CBaseEntity *kept = Make("info_target");
	character->AddEntityRelationship(gone, D_HT, 1);
	character->AddEntityRelationship(kept, D_FR, 1);
	UTIL_RemoveEntity(gone);
	// Removal only marks the entity; emptying the delete list is what makes it really gone before
	// the relationships are examined.
	gEntList.CleanupDeleteList();
	// Raised so that the developer message reaches the capture, and reverted right after the call
	// because the setting is global.
	developer.SetIntValue(2);
	CSpewCapture spew;
	character->PrecacheAssets();
	developer.Revert();
	EXPECT_EQ(character->RelationshipCount(), 1);
	EXPECT_EQ(character->RelationTo(kept), D_FR);
	EXPECT_NE(spew.Text().find("Removing relationship for lost entity\n"), std::string::npos) << spew.Text();
}
