// Blood, decal, bubble and water helpers: what each sends to the temp-entity
// system under the violence settings, and the water-surface searches over a
// world with a pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "recordingtempents.h"
#include "server/effects/utileffects.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testworld.h"

namespace
{
// Remembers the decals it is asked to place.
class CDecalTarget : public CBaseEntity
{
public:
	// Keeps each decal name in call order and ignores the trace, so a test can compare the whole
	// list at once.
	void ApplyDecalTrace(CTraceResult *trace, const char *name) override { m_Decals.push_back(name); }
	std::vector<std::string> m_Decals;
};
} // namespace

class UtilEffectsTest : public EntityTest<>
{
protected:
	// The client slot and edict 1 are set up before the player is made, so the player has a place
	// to go.
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 1;
		m_Context.ReserveEdict(1);
		Make<CBasePlayer>("player");
	}
	void TearDown() override
	{
		// Both settings are globals that outlive the fixture. They go back to 1 here because a
		// test may leave one at 0, or stop early at a failed ASSERT.
		violence_hblood.SetIntValue(1);
		violence_ablood.SetIntValue(1);
		EntityTest::TearDown();
	}
	CRecordingTempEnts m_TempEnts;
	// A pool of water from z -500 to 0 over the floor.
	CTestWorld m_World{"box -512 -512 -600 512 512 -500\nbox -512 -512 -500 512 512 0 contents water\n"};
};

TEST_F(UtilEffectsTest, BloodFollowsTheViolenceSettings)
{
	ASSERT_EQ(m_World.Problems(), 0);
	CDecalTarget *wall = Make<CDecalTarget>("func_wall");
	CTraceResult hit = {};
	// A fraction below 1 makes this trace a hit; the end of the test turns the same trace into a
	// miss with 1.0.
	hit.m_flFraction = 0.5f;
	hit.m_pEnt = wall;

	UTIL_SprayBloodStream(Vector(0, 0, 0), Vector(0, 0, 1), BLOOD_COLOR_RED, 300);
	// The amount asked for is 300, and 255 arrives: the stream clamps it.
	EXPECT_EQ(m_TempEnts.m_Streams, std::vector<int>{255});
	EXPECT_EQ(m_TempEnts.m_StreamColour, (std::vector<int>{247, 63, 14, 255}));
	UTIL_PlaceBloodDecal(hit, BLOOD_COLOR_RED);
	UTIL_PlaceBloodDecal(hit, 195);
	UTIL_PlaceBloodDecal(hit, DONT_BLEED);
	// Three calls leave two names: red gives "Blood", colour 195 gives "YellowBlood", and
	// DONT_BLEED places nothing.
	EXPECT_EQ(wall->m_Decals, (std::vector<std::string>{"Blood", "YellowBlood"}));
	EXPECT_FALSE(UTIL_IsReducedViolence());

	// Turns off human blood only. The stream and decal counts checked below are those left by the
	// first half, so the red calls must have added nothing.
	violence_hblood.SetIntValue(0);
	EXPECT_TRUE(UTIL_IsReducedViolence());
	UTIL_SprayBloodStream(Vector(0, 0, 0), Vector(0, 0, 1), BLOOD_COLOR_RED, 10);
	UTIL_BloodDrips(Vector(0, 0, 0), Vector(0, 0, 1), BLOOD_COLOR_RED, 10);
	UTIL_PlaceBloodDecal(hit, BLOOD_COLOR_RED);
	EXPECT_EQ(m_TempEnts.m_Streams.size(), 1u);
	EXPECT_TRUE(m_TempEnts.m_Effects.empty());
	EXPECT_EQ(wall->m_Decals.size(), 2u);
	// Alien blood still shows.
	UTIL_BloodDrips(Vector(0, 0, 0), Vector(0, 0, 1), 195, 300);
	EXPECT_EQ(m_TempEnts.Named("bloodimpact").size(), 1u);
	EXPECT_EQ(m_TempEnts.m_Effects.back().params.m_flScale, 255.0f);

	// Spray decals need a hit.
	UTIL_SprayPlayerDecal(hit, 1);
	// The second call sees a miss, so the single recorded decal comes from the first call.
	hit.m_flFraction = 1.0f;
	UTIL_SprayPlayerDecal(hit, 1);
	ASSERT_EQ(m_TempEnts.m_PlayerDecals.size(), 1u);
	EXPECT_EQ(m_TempEnts.m_PlayerDecals[0].second, wall->EntityIndex());

	CSpewCapture spew;
	UTIL_ParticleEffect(Vector(0, 0, 0), Vector(0, 0, 1), 0, 5);
	EXPECT_EQ(spew.Text(), "UTIL_ParticleEffect:  Disabled\n");
}

TEST_F(UtilEffectsTest, WaterSurfacesAndBubbles)
{
	ASSERT_EQ(m_World.Problems(), 0);
	// Both heights lie above the surface at 0, so the search has nothing to narrow and gives back
	// the low one, 10.
	EXPECT_EQ(UTIL_WaterLevel(Vector(0, 0, 0), 10.0f, 50.0f), 10.0f) << "no water at the low height";
	// Both heights lie inside the pool, so the high one comes back, -50.
	EXPECT_EQ(UTIL_WaterLevel(Vector(0, 0, 0), -100.0f, -50.0f), -50.0f) << "all water";
	// The surface lies between the heights here. This search is allowed an error of a whole unit,
	// the one below only 0.1.
	EXPECT_NEAR(UTIL_WaterLevel(Vector(0, 0, 0), -100.0f, 100.0f), 0.0f, 1.0f);
	EXPECT_NEAR(UTIL_FindWaterSurface(Vector(0, 0, 0), -100.0f, 156.0f), 0.0f, 0.1f);

	// From 100 under the surface to 100 above it: cut at the surface, half the bubbles.
	UTIL_BubblesAlongLine(Vector(0, 0, -100), Vector(0, 0, 100), 40);
	ASSERT_EQ(m_TempEnts.m_nTrails, 1);
	// The line is 200 long with 100 of it in water, so 40 * 100 / 200 = 20 bubbles remain.
	EXPECT_EQ(m_TempEnts.m_TrailCount, 20);
	EXPECT_NEAR(m_TempEnts.m_TrailTo.z, 0.0f, 0.1f);
	EXPECT_NEAR(m_TempEnts.m_TrailLevel, 0.0f, 0.1f);
	UTIL_BubblesAlongLine(Vector(0, 0, 100), Vector(0, 0, 200), 40);
	EXPECT_EQ(m_TempEnts.m_nTrails, 1) << "no end under water";

	UTIL_BubblesInBox(Vector(-10, -10, -210), Vector(10, 10, -190), 5);
	ASSERT_EQ(m_TempEnts.m_BubbleHeights.size(), 1u);
	// The height runs from the bottom of the box to the surface: 0 - (-210) = 210.
	EXPECT_NEAR(m_TempEnts.m_BubbleHeights[0], 210.0f, 1.0f);
}
