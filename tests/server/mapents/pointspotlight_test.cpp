// point_spotlight: its corrected keys, the efficient spotlight's beam and
// end made and taken on the inputs, and a parented one steering its end.
#include <gtest/gtest.h>

#include "logictest.h"
#include "server/core/util/entityutils.h"
#include "server/effects/beam.h"
#include "server/mapents/pointspotlight.h"
#include "server/mapents/sprite.h"

namespace
{
class PointSpotlightTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		SetPrecacheAllowed(true);   // spawned as the level loads
	}
	void TearDown() override
	{
		SetPrecacheAllowed(false);
		// The beams and ends the spotlights made.
		m_Context.RemoveListedEntities();
		LogicTest::TearDown();
	}
	CPointSpotlight *Spotlight(int spawnflags, const char *width = "20", const char *length = "100")
	{
		return MakeLogic<CPointSpotlight>("point_spotlight", spawnflags,
			{{"SpotlightWidth", width}, {"SpotlightLength", length}, {"rendercolor", "255 128 0"}}, "spot");
	}
};
} // namespace

TEST_F(PointSpotlightTest, KeysOutOfRangeAreCorrectedWithAMessage)
{
	struct Case
	{
		const char *width, *length;
		float goodWidth, goodLength;
		const char *message;
	} cases[] = {
		{"150", "100", 102.3f, 100.0f, "point_spotlight (spot) has an invalid spotlight width 150.0 (max 102.3).\n"},
		{"0", "100", 10.0f, 100.0f, "point_spotlight (spot) has an invalid spotlight width <= 0, setting to 10\n"},
		{"20", "-5", 20.0f, 500.0f, "point_spotlight (spot) has an invalid spotlight length <= 0, setting to 500\n"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.width);
		CSpewCapture spew;
		CPointSpotlight *spotlight = Spotlight(0, c.width, c.length);
		EXPECT_EQ(Reported(spew), c.message);
		EXPECT_FLOAT_EQ(spotlight->m_flSpotlightGoalWidth, c.goodWidth);
		EXPECT_FLOAT_EQ(spotlight->m_flSpotlightMaxLength, c.goodLength);
	}
}

TEST_F(PointSpotlightTest, AnEfficientSpotlightMakesItsBeamOnLightOnAndTakesItOnLightOff)
{
	m_Engine.SetTraceResult(0.25f, nullptr);   // a wall a quarter of each trace away
	CPointSpotlight *spotlight = Spotlight(0, "150");
	spotlight->ActivateOnLevelStart();
	EXPECT_TRUE(spotlight->m_bEfficientSpotlight);
	EXPECT_EQ(spotlight->NextThinkTickOf(), -1) << "an efficient spotlight never thinks";
	EXPECT_EQ(spotlight->Beam(), nullptr);

	Input(spotlight, "LightOn");
	CBeam *beam = spotlight->Beam();
	CSpotlightEnd *end = spotlight->End();
	ASSERT_NE(beam, nullptr);
	ASSERT_NE(end, nullptr);
	// Placed at the aim point: a quarter of twice the length.
	EXPECT_EQ(end->CurrentAbsOrigin(), Vector(50, 0, 0));
	EXPECT_FLOAT_EQ(spotlight->m_flSpotlightCurLength, 50.0f);
	EXPECT_FLOAT_EQ(end->m_Radius, 100.0f);
	EXPECT_EQ(end->m_clrRender.g, 128);
	EXPECT_EQ(beam->GetEndEntityPtr(), end);
	EXPECT_EQ(beam->m_nBeamFlags, 640);
	EXPECT_EQ(beam->m_clrRender.a, 64);
	// Within the reach: alpha 1, the fade at the current length, the width
	// in proportion (never above the beam's limit) and 1.8 times it as light.
	EXPECT_EQ(end->m_clrRender.a, 1);
	EXPECT_FLOAT_EQ(beam->m_fFadeLength, 50.0f);
	EXPECT_FLOAT_EQ(beam->m_fEndWidth, 102.3f * 0.5f);
	EXPECT_FLOAT_EQ(end->m_flLightScale, 1.8f * 102.3f * 0.5f);

	Input(spotlight, "LightOff");
	EXPECT_EQ(spotlight->Beam(), nullptr);
	EXPECT_TRUE(beam->IsMarkedForDeletion());
	EXPECT_TRUE(end->IsMarkedForDeletion());
}

TEST_F(PointSpotlightTest, AParentedSpotlightJumpsAcrossATurnAndStopsWhenThere)
{
	auto *parent = Make("info_target", "mover");
	CPointSpotlight *spotlight = Spotlight(SF_SPOTLIGHT_START_LIGHT_ON | SF_SPOTLIGHT_NO_DYNAMIC_LIGHT);
	spotlight->AttachToParent(parent, -1);
	spotlight->ActivateOnLevelStart();
	EXPECT_FALSE(spotlight->m_bEfficientSpotlight);
	RunFor(0.1f);
	CSpotlightEnd *end = spotlight->End();
	ASSERT_NE(end, nullptr);
	RunFor(0.015f);
	EXPECT_EQ(end->CurrentAbsOrigin(), Vector(200, 0, 0)) << "open space: twice the length";
	EXPECT_FLOAT_EQ(end->m_flLightScale, 0.0f);

	parent->SetAbsoluteAngles(QAngle(0, 90, 0));
	RunFor(0.015f);
	EXPECT_NEAR(end->CurrentAbsOrigin().y, 200.0f, 1e-3f);
	EXPECT_NEAR(end->CurrentAbsVelocity().Length(), 200.0f, 1e-3f);
	RunFor(0.015f);
	EXPECT_EQ(end->CurrentAbsVelocity(), Vector(0, 0, 0)) << "within a unit of the aim point";
}
