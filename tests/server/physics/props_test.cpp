// Breakable props: damage scaling by type and multiplier, the spawn tick,
// the health inputs, the class checks against the model's prop data, which
// props take damage, breaking on the server or by temp entity, and clamped
// explosion values.
#include "propfixture.h"

#include "game_shared/entity/takedamageinfo.h"
#include "spewcapture.h"

#include <cmath>

using proptest::PropTest;

namespace
{
// "Wooden.Small" comes from the fixture's prop-data file: health 40 and a bullet multiplier of
// 0.5. The health sums in the tests below start from these values.
const char kCrateKeys[] = "prop_data { base Wooden.Small }";
} // namespace

// Scaling needs nothing but a damage info and the prop-data interface, so this is a plain TEST
// without the entity world.
TEST(PropDamageScaleTest, TypesScaleByTheirMultipliers)
{
	struct Case
	{
		int type;
		float expected;   // of 10 damage with bullet 0.5, club 2, explosive 3
	};
	CTakeDamageInfo info;
	// Buckshot (0x2 with 0x20000000) escapes the bullet multiplier, and 0x4 with 0x1 deals
	// tenfold, 100, while 0x4 alone stays at 10. Bits 0x8000 to 0x200000 give 0 even beside a
	// bullet bit; 0x4000 and 0x400000, just outside that range, leave the damage as it is.
	for (const Case &c : {Case{0x2, 5.0f}, Case{0x2 | 0x20000000, 10.0f}, Case{0x80, 20.0f}, Case{0x40, 30.0f},
			 Case{0x4 | 0x1, 100.0f}, Case{0x4, 10.0f}, Case{0x8000, 0.0f}, Case{0x40000, 0.0f},
			 Case{0x200000, 0.0f}, Case{0x2 | 0x100000, 0.0f}, Case{0x400000, 10.0f}, Case{0x4000, 10.0f}})
	{
		info.SetDamage(10.0f);
		info.SetDamageType(c.type);
		// A stand-in interface: the entity class is not needed for scaling.
		class Data : public IBreakableWithPropData
		{
		public:
			void SetDmgModBullet(float) override {}
			void SetDmgModClub(float) override {}
			void SetDmgModExplosive(float) override {}
			// The three multipliers differ, so a type scaled by the wrong one shows up: 10 damage
			// becomes 5, 20 or 30. The other members are there only to make the class concrete.
			float GetDmgModBullet() override { return 0.5f; }
			float GetDmgModClub() override { return 2.0f; }
			float GetDmgModExplosive() override { return 3.0f; }
			void SetExplodeRadius(float) override {}
			void SetExplodeDamage(float) override {}
			float GetExplodeRadius() override { return 0.0f; }
			float GetExplodeDamage() override { return 0.0f; }
			void SetPhysicsDamageTable(string_t) override {}
			string_t GetPhysicsDamageTable() override { return nullptr; }
			void SetBreakableModel(string_t) override {}
			string_t GetBreakableModel() override { return nullptr; }
			void SetBreakableSkin(int) override {}
			int GetBreakableSkin() override { return 0; }
			void SetBreakableCount(int) override {}
			int GetBreakableCount() override { return 0; }
			void SetMaxBreakableSize(int) override {}
			int GetMaxBreakableSize() override { return 0; }
			void SetPropDataBlocksLOS(bool) override {}
			void SetPropDataIsAIWalkable(bool) override {}
			void SetInteraction(int) override {}
			bool HasInteraction(int) override { return false; }
			void SetPhysicsMode(int) override {}
			int GetPhysicsMode() override { return 1; }
			void SetMultiplayerBreakMode(int) override {}
			int GetMultiplayerBreakMode() override { return 0; }
			void SetBasePropData(string_t) override {}
			string_t GetBasePropData() override { return nullptr; }
		} data;
		EXPECT_FLOAT_EQ(PropDamageScale(info, &data), c.expected) << std::hex << c.type;
	}
	// Without an interface the "func_breakdmg_" variables apply.
	info.SetDamage(10.0f);
	info.SetDamageType(0x2);
	EXPECT_FLOAT_EQ(PropDamageScale(info, nullptr), 5.0f);
	info.SetDamageType(0x80);
	// The damage of 10 set above still applies, so the results give the multipliers used without
	// an interface: 0.5 for bullets, 1.5 for clubs and 1.25 for blasts.
	EXPECT_FLOAT_EQ(PropDamageScale(info, nullptr), 15.0f);
	info.SetDamageType(0x40);
	EXPECT_FLOAT_EQ(PropDamageScale(info, nullptr), 12.5f);
}

TEST_F(PropTest, DamageOnTheSpawnTickNeverLowersHealth)
{
	// The "break" block matters: a model with neither pieces nor damage interactions gets
	// DAMAGE_EVENTS_ONLY and health 0, and the checks below would have nothing to lower.
	AddModel("models/crate.mdl", kCrateKeys, Vector(-16, -16, -16), Vector(16, 16, 16),
		"solid { \"index\" \"0\" \"mass\" \"20\" }\nbreak { \"model\" \"wood/board\" }\n");
	CPhysicsProp *crate = SpawnProp("models/crate.mdl");
	ASSERT_NE(crate, nullptr);
	ASSERT_EQ(crate->m_takedamage, DAMAGE_YES);
	ASSERT_EQ(crate->m_iHealth, 40);

	// No tick has passed since the spawn, so this hit must cost nothing. The damage mode is
	// checked as well, because a mode left switched off would shield the crate for good.
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 10.0f, 0x80));
	EXPECT_EQ(crate->m_iHealth, 40) << "spawn tick";
	EXPECT_EQ(crate->m_takedamage, DAMAGE_YES) << "the mode comes back";

	// A single tick is enough to end the protection. The same hit now takes its full 10, as the
	// prop data names no club multiplier.
	m_Engine.Globals().m_nTickCount++;
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 10.0f, 0x80));
	EXPECT_EQ(crate->m_iHealth, 30);
	// Buckshot at a bullet multiplier of 0.5 deals its full damage.
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 10.0f, 0x2 | 0x20000000));
	EXPECT_EQ(crate->m_iHealth, 20);
	// A plain bullet is halved, 20 - 5 = 15, where the buckshot before it took all of its 10.
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 10.0f, 0x2));
	EXPECT_EQ(crate->m_iHealth, 15);
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 10.0f, 0x10000));
	EXPECT_EQ(crate->m_iHealth, 15) << "bits 0x8000-0x200000 deal nothing";
}

TEST_F(PropTest, HealthInputsChangeHealthAndAStringSetHealthBreaks)
{
	AddModel("models/crate.mdl", kCrateKeys, Vector(-16, -16, -16), Vector(16, 16, 16),
		"solid { \"index\" \"0\" }\nbreak { \"model\" \"wood/board\" }\n");
	CPhysicsProp *crate = SpawnProp("models/crate.mdl");
	ASSERT_NE(crate, nullptr);

	variant_t value;
	value.AssignInt(5);
	crate->ReceiveInput("AddHealth", nullptr, nullptr, value, 0);
	EXPECT_EQ(crate->m_iHealth, 45);
	crate->ReceiveInput("RemoveHealth", nullptr, nullptr, value, 0);
	EXPECT_EQ(crate->m_iHealth, 40);
	EXPECT_FALSE(crate->IsMarkedForDeletion());
	// Sums an int cannot hold stop at its limit.
	value.AssignInt(2147483647);
	// Health is 40 here, so a plain int addition would overflow; the sum has to stop at 2147483647
	// instead.
	crate->ReceiveInput("AddHealth", nullptr, nullptr, value, 0);
	EXPECT_EQ(crate->m_iHealth, 2147483647);
	// Health goes back to 40 first, so that the 0 checked below can only come from the string.
	value.AssignInt(40);
	crate->ReceiveInput("SetHealth", nullptr, nullptr, value, 0);

	value.AssignString(MakePooledString("lots"));
	crate->ReceiveInput("SetHealth", nullptr, nullptr, value, 0);
	EXPECT_EQ(crate->m_iHealth, 0);
	EXPECT_TRUE(crate->IsMarkedForDeletion()) << "health 0 breaks the prop";
	// CountClass skips entities marked for deletion, so the broken crate is not counted, although
	// its piece has the same class name.
	EXPECT_EQ(CountClass("prop_physics"), 1) << "its one break piece";
}

TEST_F(PropTest, PropDataDecidesWhichClassesAModelMayServe)
{
	AddModel("models/crate.mdl", kCrateKeys, Vector(-16, -16, -16), Vector(16, 16, 16));
	AddModel("models/plain.mdl", "", Vector(-16, -16, -16), Vector(16, 16, 16));
	// The base "Nowhere" is not in the prop-data file. This model has prop data that cannot be
	// resolved, which is a different case from the plain model with none.
	AddModel("models/bad.mdl", "prop_data { base Nowhere }", Vector(-16, -16, -16), Vector(16, 16, 16));

	struct Case
	{
		const char *classname;
		const char *model;
		bool kept;
		const char *message;
	};
	for (const Case &c : {
			 Case{"prop_physics", "models/crate.mdl", true, ""},
			 Case{"prop_physics", "models/plain.mdl", false, "which has no propdata which means it must be used on a prop_static"},
			 Case{"prop_physics_override", "models/plain.mdl", true, ""},
			 Case{"prop_physics", "models/bad.mdl", false, "which has an invalid prop_data type. DELETED."},
		 })
	{
		// A fresh capture for each case keeps the warning of one spawn from satisfying the search
		// of the next.
		CSpewCapture spew;
		CPhysicsProp *prop = SpawnProp(c.model, c.classname);
		ASSERT_NE(prop, nullptr);
		EXPECT_EQ(!prop->IsMarkedForDeletion(), c.kept) << c.classname << " " << c.model;
		EXPECT_NE(spew.Text().find(c.message), std::string::npos) << spew.Text();
		if (c.kept)
		{
			EXPECT_STREQ(prop->GetClassname(), "prop_physics") << "override props report the plain class";
		}
	}

	// No model name at all: the warning, and the prop goes.
	CSpewCapture spew;
	CPhysicsProp *none = SpawnProp("", "prop_physics_override");
	EXPECT_TRUE(none->IsMarkedForDeletion());
}

TEST_F(PropTest, APropWithoutPiecesOrDamageInteractionsNeverBreaks)
{
	AddModel("models/solid.mdl", "prop_data { health 30 }", Vector(-16, -16, -16), Vector(16, 16, 16));
	CPhysicsProp *prop = SpawnProp("models/solid.mdl");
	ASSERT_NE(prop, nullptr);
	// The model asks for health 30, but with nothing to break into the prop drops it to 0 and
	// takes damage for its events alone.
	EXPECT_EQ(prop->m_iHealth, 0);
	EXPECT_EQ(prop->m_takedamage, DAMAGE_EVENTS_ONLY);
	EXPECT_FLOAT_EQ(prop->m_impactEnergyScale, 0.1f) << "0 becomes 0.1";
}

TEST_F(PropTest, InMultiplayerTheClientsBreakTheModelByDefault)
{
	// The fixture starts with one client, which makes breaking a matter for the server. With two
	// the game counts as multiplayer, and the default changes.
	m_Engine.Globals().m_nMaxClients = 2;
	// One piece is unmarked and one is marked "server", so the piece counts below tell the two
	// break modes apart.
	const int model = AddModel("models/crate.mdl", kCrateKeys, Vector(-16, -16, -16), Vector(16, 16, 16),
		"solid { \"index\" \"0\" }\nbreak { \"model\" \"wood/board\" }\nbreak { \"model\" \"wood/board\" \"multiplayer_break\" \"server\" }\n");
	CPhysicsProp *crate = SpawnProp("models/crate.mdl");
	ASSERT_NE(crate, nullptr);
	crate->ReceiveInput("Break", nullptr, nullptr, variant_t(), 0);
	ASSERT_EQ(m_TempEnts.m_PhysicsProps.size(), 1u);
	EXPECT_EQ(m_TempEnts.m_PhysicsProps[0][0], model);
	EXPECT_EQ(m_TempEnts.m_PhysicsProps[0][2], 1) << "flag 1: the clients break it";
	EXPECT_EQ(CountClass("prop_physics"), 0) << "no piece on the server";

	// "server" mode: only the pieces marked for the server.
	CPhysicsProp *second = SpawnProp("models/crate.mdl");
	second->SetMultiplayerBreakMode(MULTIPLAYER_BREAK_SERVERSIDE);
	second->ReceiveInput("Break", nullptr, nullptr, variant_t(), 0);
	// The one entry is still that of the first crate: breaking on the server sends no temp entity.
	// One piece then appears, not two, because the unmarked one is left out.
	EXPECT_EQ(m_TempEnts.m_PhysicsProps.size(), 1u);
	EXPECT_EQ(CountClass("prop_physics"), 1);
}

TEST_F(PropTest, ExplosionValuesAreClampedToWholeNumbers)
{
	AddModel("models/barrel.mdl", kCrateKeys, Vector(-12, -12, -24), Vector(12, 12, 24));
	CPhysicsProp *barrel = SpawnProp("models/barrel.mdl", "prop_physics",
		{{"ExplodeDamage", "1e30"}, {"ExplodeRadius", "128.7"}});
	ASSERT_NE(barrel, nullptr);
	barrel->ReceiveInput("Break", nullptr, nullptr, variant_t(), 0);
	const std::vector<CEnvExplosion *> blasts = TakeExplosions();
	ASSERT_EQ(blasts.size(), 1u);
	// The limit is applied in float, which cannot hold 2147483647. The largest float below 2^31 is
	// 2^31 - 128 = 2147483520, so 1e30 ends there.
	EXPECT_EQ(blasts[0]->m_iMagnitude, 2147483520);
	// The fraction is cut off and not rounded, so 128.7 gives 128.
	EXPECT_EQ(blasts[0]->m_iRadiusOverride, 128);
	EXPECT_EQ(blasts[0]->m_spawnflags, 0x2428);
	EXPECT_EQ(blasts[0]->m_hInflictor.Get(), barrel);

	struct Case
	{
		float value;
		int expected;
	};
	// The lower limit, -2^31, is exact in float, so -1e30 reaches the smallest int. It is written
	// as a difference because 2147483648 does not fit an int. NaN becomes 0, and fractions are cut
	// towards zero: -3.9 gives -3, not -4.
	for (const Case &c : {Case{-1e30f, -2147483647 - 1}, Case{std::nanf(""), 0}, Case{3.9f, 3}, Case{-3.9f, -3}})
		EXPECT_EQ(ExplosionWholeNumber(c.value), c.expected) << c.value;
}
