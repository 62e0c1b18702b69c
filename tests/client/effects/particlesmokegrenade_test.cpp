// The smoke grenade's cloud: when a received stage fills the grid, the 6 x 6
// x 6 sprites (none in solid), the sphere that reaches 330 at 5.5 s, the
// fade between the server's times, trades between neighbouring cells, the
// near fade of the draw, the fog the local eye sees and the dynamic lights.
#include "client/effects/particlesmokegrenade.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "particletest.h"
#include "scriptedtrace.h"
#include "testglobals.h"

namespace
{
// Solid below z = 0.
class CFloorTrace final : public CScriptedTraceBase
{
public:
	// The test that uses this trace only declares it and passes it to nothing, so it has to be
	// alive before the grid is filled.
	CFloorTrace() : CScriptedTraceBase(enginetrace)
	{
		// A point at exactly z = 0 counts as empty.
		m_Contents = [](const Vector &point) { return point.z < 0.0f ? 1 : 0; };
	}
	// The mask and the filter are ignored, so the answer depends on the ray alone.
	void TraceRay(const CTraceRay &ray, unsigned int, ITraceFilter *, CTraceResult *trace) override
	{
		FillScriptedTrace(ray, 1.0f, nullptr, trace);
	}
};

class ParticleSmokeGrenadeTest : public testing::Test
{
protected:
	// The material is added in the fixture's constructor, so it is known before any test body
	// makes a grenade.
	ParticleSmokeGrenadeTest() { m_Particles.m_Materials.Add("particle/particle_smokegrenade1", 64, 64); }

	// Declared before the particle scope, so the globals are set up first and put back last.
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
};
} // namespace

TEST_F(ParticleSmokeGrenadeTest, AReceivedStageOneFillsAtTheStartOrAtOnceAndOnlyOnce)
{
	C_ParticleSmokeGrenade early;
	early.ReceiveStage(1);
	// Stage 2 stands for a fill that is waiting: without StartEffect there is no manager to add
	// particles to. StartEffect then fills the grid and sets the stage to 1.
	EXPECT_EQ(early.m_CurrentStage, 2);
	EXPECT_EQ(early.m_EffectBinding.GetParticleCount(), 0);
	early.StartEffect(ParticleMgr(), nullptr);
	EXPECT_EQ(early.m_CurrentStage, 1);
	EXPECT_EQ(early.m_EffectBinding.GetParticleCount(), C_ParticleSmokeGrenade::kCells);

	C_ParticleSmokeGrenade late;
	late.StartEffect(ParticleMgr(), nullptr);
	for (int stage : {0, 2, 255})
		late.ReceiveStage(stage);
	EXPECT_EQ(late.m_CurrentStage, 0);
	late.ReceiveStage(1);
	EXPECT_EQ(late.m_CurrentStage, 1);
	// A second stage 1 must not fill the grid again, so the count stays at 6 x 6 x 6 = 216.
	late.ReceiveStage(1);
	EXPECT_EQ(late.m_EffectBinding.GetParticleCount(), C_ParticleSmokeGrenade::kCells);
}

TEST_F(ParticleSmokeGrenadeTest, TheGridSpansTheCubeAndLeavesSolidCellsEmpty)
{
	CFloorTrace floor;
	C_ParticleSmokeGrenade grenade;
	grenade.StartEffect(ParticleMgr(), nullptr);
	grenade.ReceiveStage(1);
	// Six points 66 apart, running from -165 to 165. The first six indices differ in x, so x runs
	// fastest.
	const float expected[6] = {-165, -99, -33, 33, 99, 165};
	for (int i = 0; i < 6; ++i)
		EXPECT_NEAR(grenade.CellPoint(i).x, expected[i], 1e-3f);
	// The lower half of the cube is below the floor.
	EXPECT_EQ(grenade.m_EffectBinding.GetParticleCount(), C_ParticleSmokeGrenade::kCells / 2);
	EXPECT_EQ(grenade.GetCell(0).m_pParticle, nullptr);
	// Each layer in z has 36 cells, so 5 * 36 is the first cell of the top layer, at (-165, -165,
	// 165). Cell 0 is in the bottom layer, below the floor.
	ASSERT_NE(grenade.GetCell(5 * 36).m_pParticle, nullptr);
	EXPECT_EQ(grenade.GetCell(5 * 36).m_pParticle->m_Pos, Vector(-165, -165, 165));
}

TEST_F(ParticleSmokeGrenadeTest, TheSphereReachesThreeHundredThirtyAtFiveAndAHalfSecondsAndStops)
{
	C_ParticleSmokeGrenade grenade;
	// The fade lies far beyond the time simulated here, so the alpha can be expected to stay at 1.
	grenade.m_FadeStartTime = 100.0f;
	grenade.m_FadeEndTime = 200.0f;
	grenade.StartEffect(ParticleMgr(), nullptr);
	// Before the grid is filled an update changes neither radius nor alpha, so time spent waiting
	// does not use up the growth.
	grenade.UpdateEffect(0.1f);
	EXPECT_EQ(grenade.m_ExpandRadius, 0.0f);
	EXPECT_EQ(grenade.m_FadeAlpha, 0.0f);
	grenade.ReceiveStage(1);
	// 55 steps of 0.1 make 5.5 seconds. The sum is not exact in floats, hence the tolerance.
	for (int i = 0; i < 55; ++i)
		grenade.UpdateEffect(0.1f);
	EXPECT_NEAR(grenade.m_ExpandRadius, 330.0f, 1e-2f);
	grenade.UpdateEffect(1.0f);
	EXPECT_NEAR(grenade.m_ExpandRadius, 330.0f, 1e-2f);
	EXPECT_NEAR(grenade.m_FadeAlpha, 1.0f, 1e-4f);
}

TEST_F(ParticleSmokeGrenadeTest, TheFadeHoldsUntilItsStartAndEndsAtItsEnd)
{
	C_ParticleSmokeGrenade grenade;
	grenade.m_FadeStartTime = 10.0f;
	grenade.m_FadeEndTime = 20.0f;
	const struct
	{
		// Between the two times the fade is a straight line: at 15 it is (20 - 15) / (20 - 10) =
		// 0.5. After the end it is held at 0 and does not go negative.
		float age, fade;
	} cases[] = {{0, 1}, {10, 1}, {15, 0.5f}, {20, 0}, {25, 0}};
	for (const auto &c : cases)
		EXPECT_NEAR(grenade.FadeAt(c.age), c.fade, 1e-5f) << c.age;
}

TEST_F(ParticleSmokeGrenadeTest, ATradeLastsOneDurationForBothCellsAndSwapsTheirSprites)
{
	C_ParticleSmokeGrenade grenade;
	grenade.StartEffect(ParticleMgr(), nullptr);
	grenade.ReceiveStage(1);
	// A step of no length pairs the cells without moving any trade forward.
	grenade.UpdateEffect(0.0f);
	// Every cell found a partner inside the grid, each pair one duration.
	int linked = 0;
	for (int i = 0; i < C_ParticleSmokeGrenade::kCells; ++i)
	{
		const SmokeGrenadeCell &cell = grenade.GetCell(i);
		// A link of -1 means the cell has no partner; not every cell has to find a free neighbour.
		if (cell.m_iLink == -1)
			continue;
		++linked;
		ASSERT_GE(cell.m_iLink, 0);
		ASSERT_LT(cell.m_iLink, C_ParticleSmokeGrenade::kCells);
		const SmokeGrenadeCell &other = grenade.GetCell(cell.m_iLink);
		EXPECT_EQ(other.m_iLink, i);
		EXPECT_EQ(other.m_flMoveDuration, cell.m_flMoveDuration);
		EXPECT_GE(cell.m_flMoveDuration, 5.0f);
		EXPECT_LE(cell.m_flMoveDuration, 10.0f);
	}
	EXPECT_GT(linked, C_ParticleSmokeGrenade::kCells / 2);

	int low = 0;
	// Finds the lower cell of a pair. Unlinked cells are passed over too, as -1 is below any
	// index, and the check above makes sure there is a pair to stop at.
	while (grenade.GetCell(low).m_iLink < low)
		++low;
	const int high = grenade.GetCell(low).m_iLink;
	SmokeGrenadeParticle *lowSprite = grenade.GetCell(low).m_pParticle;
	SmokeGrenadeParticle *highSprite = grenade.GetCell(high).m_pParticle;
	// Ten seconds is the longest duration allowed, so this trade has ended whatever length it
	// drew.
	grenade.UpdateEffect(10.0f);
	EXPECT_EQ(grenade.GetCell(low).m_pParticle, highSprite);
	EXPECT_EQ(grenade.GetCell(high).m_pParticle, lowSprite);
	EXPECT_EQ(lowSprite->m_Pos, grenade.CellPoint(high));
}

TEST_F(ParticleSmokeGrenadeTest, SpritesNearerThanAHundredUnitsAreNotDrawn)
{
	const struct
	{
		// The fade rises evenly over the second hundred units, so 150 gives (150 - 100) / 100 =
		// 0.5, and it is held between 0 and 1 outside them.
		float depth, fade;
	} cases[] = {{50, 0}, {100, 0}, {150, 0.5f}, {200, 1}, {201, 1}};
	for (const auto &c : cases)
		EXPECT_FLOAT_EQ(C_ParticleSmokeGrenade::NearFade(c.depth), c.fade) << c.depth;
}

TEST_F(ParticleSmokeGrenadeTest, TheFogIsFullNearTheCentreAndFallsToNothingAtTheEdge)
{
	C_ParticleSmokeGrenade grenade;
	grenade.m_ExpandRadius = 100.0f;
	grenade.m_FadeAlpha = 0.8f;
	const struct
	{
		// The values scale with the alpha of 0.8. A distance of 57.5 is midway between 15 and the
		// radius of 100 and gives half of it, 0.4.
		float distance, fog;
	} cases[] = {{0, 0.8f}, {14, 0.8f}, {57.5f, 0.4f}, {100, 0}, {150, 0}};
	for (const auto &c : cases)
		EXPECT_NEAR(grenade.FogContribution(c.distance), c.fog, 1e-5f) << c.distance;
	// A sphere that has not grown yet gives no fog even at its centre.
	grenade.m_ExpandRadius = 0.0f;
	EXPECT_EQ(grenade.FogContribution(0.0f), 0.0f);
}

TEST_F(ParticleSmokeGrenadeTest, LightsAddATenthOfTheirColourWithinReachAndTheBrightestChannelIsHeldToOne)
{
	C_ParticleSmokeGrenade grenade;
	grenade.m_nLights = 1;
	grenade.m_Lights[0].m_Colour.Init(1.0f, 0.0f, 0.0f);
	grenade.m_Lights[0].m_Position.Init(0, 0, 0);
	// The reach is kept squared and the light falls off with the squared distance: at 5 units 1 -
	// 25 / 100 = 0.75, and a tenth of that lifts red from 0.5 to 0.575. At 10 units nothing is
	// left.
	grenade.m_Lights[0].m_flReachSquared = 100.0f;
	Vector colour(0.5f, 0.5f, 0.5f);
	grenade.ApplyDynamicLights(Vector(5, 0, 0), colour);
	EXPECT_NEAR(colour.x, 0.575f, 1e-6f);
	EXPECT_NEAR(colour.y, 0.5f, 1e-6f);
	Vector far(0.5f, 0.5f, 0.5f);
	grenade.ApplyDynamicLights(Vector(10, 0, 0), far);
	EXPECT_EQ(far, Vector(0.5f, 0.5f, 0.5f));
	// Red would reach 1.1, so the whole colour is divided by 1.1. This keeps the ratio between the
	// channels, which cutting off red alone would change.
	Vector bright(1.0f, 0.5f, 0.0f);
	grenade.ApplyDynamicLights(Vector(0, 0, 0), bright);
	EXPECT_NEAR(bright.x, 1.0f, 1e-6f);
	EXPECT_NEAR(bright.y, 0.5f / 1.1f, 1e-6f);
}
