// Dust brushes' switches and clamped lifetimes, the LOD brush's "Solid" key,
// the occluder's toggles and clamped number, and the entity blocker that
// stops hulls but no ray.
#include <gtest/gtest.h>

#include "engine/imodelinfo.h"
#include "entitytest.h"
#include "server/core/io/variant.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/smallbrushes.h"
#include "game_shared/core/gamestringpool.h"
#include "spewcapture.h"

using SmallBrushTest = EntityTest<>;

TEST_F(SmallBrushTest, DustStartDisabledOnlyByALeadingOneAndLifetimesClampedTo4Bits)
{
	// Registered before any entity takes "*1" as its model, since the spawn needs the brush model
	// to exist.
	m_Engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(0, 0, 0), Vector(64, 64, 64));
	// Only the first character counts: "10" starts with a 1 and disables, while "yes" leaves the
	// dust on.
	struct Case { const char *value; bool on; } cases[] = {{"0", true}, {"yes", true}, {"1", false}, {"10", false}};
	for (const Case &c : cases)
	{
		CFunc_Dust *dust = Make<CFunc_DustMotes>("func_dustmotes");
		dust->ApplyKeyValue("model", "*1");
		EXPECT_TRUE(dust->ApplyKeyValue("StartDisabled", c.value));
		dust->SpawnEntity();
		EXPECT_EQ((dust->m_DustFlags & DUSTFLAGS_ON) != 0, c.on) << c.value;
		// Motes carry the scale flag and the cloud below does not, which its exact flag compare
		// relies on.
		EXPECT_TRUE(dust->m_DustFlags & DUSTFLAGS_SCALEMOTES);
	}

	CFunc_Dust *cloud = Make<CFunc_DustCloud>("func_dustcloud");
	cloud->ApplyKeyValue("model", "*1");
	// One value below and one above the range 0..15. In four bits 20 (binary 10100) would keep
	// only 0100, which is 4.
	cloud->ApplyKeyValue("LifetimeMin", "-3");
	cloud->ApplyKeyValue("LifetimeMax", "20");
	cloud->ApplyKeyValue("Alpha", "80");
	cloud->ApplyKeyValue("Frozen", "1");
	// Opened after the keys and before the spawn, because the range is checked and reported at
	// spawn.
	CSpewCapture spew;
	cloud->SpawnEntity();
	EXPECT_EQ(cloud->m_LifetimeMin, 0);
	EXPECT_EQ(cloud->m_LifetimeMax, 15) << "20 would reach the clients as 4";
	EXPECT_NE(spew.Text().find("LifetimeMax 20 is outside 0..15, 15 used\n"), std::string::npos) << spew.Text();
	EXPECT_EQ(cloud->m_Color.a, 80);
	EXPECT_EQ(cloud->m_DustFlags, DUSTFLAGS_ON | DUSTFLAGS_FROZEN);
	cloud->ReceiveInput("TurnOff", nullptr, nullptr, variant_t(), 0);
	// Only the on bit is cleared; the frozen one must survive.
	EXPECT_EQ(cloud->m_DustFlags, DUSTFLAGS_FROZEN);
}

TEST_F(SmallBrushTest, LodSolidKeyAndOccluderToggleAndClampedNumber)
{
	m_Engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(0, 0, 0), Vector(64, 64, 64));
	// The key works against its name: 0 leaves the brush solid, and any of the other values here
	// makes it not solid.
	struct Case { const char *solid; bool notSolid; } cases[] = {{"0", false}, {"1", true}, {"2", true}};
	for (const Case &c : cases)
	{
		CFunc_LOD *lod = Make<CFunc_LOD>("func_lod");
		lod->ApplyKeyValue("model", "*1");
		EXPECT_TRUE(lod->ApplyKeyValue("Solid", c.solid));
		lod->ApplyKeyValue("DisappearDist", "900");
		lod->SpawnEntity();
		EXPECT_EQ((lod->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID) != 0, c.notSolid) << c.solid;
		EXPECT_FLOAT_EQ(lod->m_fDisappearDist, 900.0f);
	}

	CFuncOccluder *occluder = Make<CFuncOccluder>("func_occluder");
	occluder->ApplyKeyValue("model", "*1");
	occluder->ApplyKeyValue("occludernumber", "1030");
	CSpewCapture spew;
	occluder->SpawnEntity();
	// Ten bits hold 0 to 1023. Unclamped, 1030 - 1024 = 6 would address another occluder.
	EXPECT_EQ(occluder->m_nOccluderIndex, 1023) << "1030 in 10 bits would switch occluder 6";
	EXPECT_NE(spew.Text().find("occludernumber 1030 is outside 0..1023"), std::string::npos);
	// No key asked for this: an occluder starts active.
	EXPECT_TRUE(occluder->m_bActive);
	occluder->ReceiveInput("Toggle", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(occluder->m_bActive);
	occluder->ReceiveInput("Toggle", nullptr, nullptr, variant_t(), 0);
	EXPECT_TRUE(occluder->m_bActive) << "twice restores";
}

TEST_F(SmallBrushTest, AnEntityBlockerStopsHullsButNoRay)
{
	// The bounds are relative to the origin, so in the world the box spans x 84 to 116 and z 0 to
	// 72.
	CEntityBlocker *blocker = CEntityBlocker::Create(Vector(100, 0, 0), Vector(-16, -16, 0), Vector(16, 16, 72),
		nullptr, false);
	ASSERT_NE(blocker, nullptr);
	EXPECT_EQ(blocker->CollisionProp()->SolidKind(), SOLID_BBOX);
	// This flag hands ray tests to the entity's own RayTestCollision, which is what lets hulls and
	// rays be treated differently.
	EXPECT_TRUE(blocker->CollisionProp()->SolidFlagBits() & FSOLID_CUSTOMRAYTEST);
	EXPECT_TRUE(blocker->CollisionProp()->IsSolid()) << "solid to hulls: a walking player is stopped";
	EXPECT_EQ(blocker->CollisionProp()->BoxMaxs(), Vector(16, 16, 72));
	CTraceRay ray;
	// Runs through the middle of the box at height 10, so a miss comes from the blocker's answer
	// and not from the geometry.
	ray.InitLine(Vector(0, 0, 10), Vector(200, 0, 10));
	CTraceResult trace;
	EXPECT_FALSE(blocker->RayTestCollision(ray, 0xFFFFFFFF, trace)) << "no ray ever hits it";
	// Create made this entity, not the fixture's Make, so the test removes it itself.
	UTIL_RemoveEntity(blocker);
}

TEST_F(SmallBrushTest, ASmokeVolumeSendsItsMaterialFromTheLevelStartAndTakesItsInputs)
{
	m_Engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(0, 0, 0), Vector(64, 64, 64));
	CFuncSmokeVolume *smoke = Make<CFuncSmokeVolume>("func_smokevolume");
	EXPECT_FLOAT_EQ(smoke->m_Density, 1.0f);
	for (const auto &[key, value] : {std::pair<const char *, const char *>{"model", "*1"}, {"Material", "particle/smoke"},
			 {"Color1", "10 20 30"}, {"RotationSpeed", "4"}, {"Density", "0.5"}})
		EXPECT_TRUE(smoke->ApplyKeyValue(key, value)) << key;
	smoke->SpawnEntity();
	EXPECT_STREQ(smoke->m_MaterialName, "") << "the name reaches the table at the level's start";
	EXPECT_EQ(smoke->m_nModelIndex, 1);
	// Activation copies the pooled material name into the networked buffer, which the spawn left
	// unfilled.
	smoke->ActivateOnLevelStart();
	EXPECT_STREQ(smoke->m_MaterialName, "particle/smoke");
	EXPECT_EQ(smoke->m_Color1.g, 20);
	EXPECT_FLOAT_EQ(smoke->m_RotationSpeed, 4.0f);
	EXPECT_FLOAT_EQ(smoke->m_Density, 0.5f);
	EXPECT_STREQ(smoke->GetNetworkClass()->GetName(), "CFuncSmokeVolume");

	variant_t value;
	value.AssignFloat(7.0f);
	smoke->ReceiveInput("SetRotationSpeed", nullptr, nullptr, value, 0);
	value.AssignFloat(3.0f);
	smoke->ReceiveInput("SetMovementSpeed", nullptr, nullptr, value, 0);
	value.AssignFloat(0.25f);
	smoke->ReceiveInput("SetDensity", nullptr, nullptr, value, 0);
	// The three inputs were given different values, so one that wrote to another's member would
	// show up here.
	EXPECT_FLOAT_EQ(smoke->m_RotationSpeed, 7.0f);
	EXPECT_FLOAT_EQ(smoke->m_MovementSpeed, 3.0f);
	EXPECT_FLOAT_EQ(smoke->m_Density, 0.25f);

	// A name longer than the table's buffer is cut to 254 characters.
	const std::string longName(300, 'm');
	// Sets the pooled name directly, past the key, so a second activation has to copy it again.
	smoke->m_String_tMaterialName = MakePooledString(longName.c_str());
	smoke->ActivateOnLevelStart();
	// 254 characters and the terminating null take 255 bytes; the remaining 46 of the 300 are
	// dropped.
	EXPECT_EQ(std::string(smoke->m_MaterialName), longName.substr(0, 254));
}
