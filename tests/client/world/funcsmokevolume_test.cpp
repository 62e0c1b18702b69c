// The smoke volume: its lattice over the collision box, cells in solid left
// empty, the wall fade, the density ramp (and nothing spun, moved or drawn at
// density 0), a swap that ends with the two cells' sprites exchanged, the two
// ways the world light colours the smoke, and the near fade of the draw.
#include "client/world/funcsmokevolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "particletest.h"
#include "scriptedtrace.h"
#include "testglobals.h"

namespace
{
// A wall filling x >= 100: points there are solid, and a line that reaches
// it stops on the plane x = 100 facing -x.
class CWallAt100 final : public CScriptedTraceBase
{
public:
	CWallAt100() : CScriptedTraceBase(enginetrace)
	{
		m_Contents = [](const Vector &point) { return point.x >= 100.0f ? 1 : 0; };
	}
	void TraceRay(const CTraceRay &ray, unsigned int, ITraceFilter *, CTraceResult *trace) override
	{
		const float start = ray.m_Start.x, delta = ray.m_Delta.x;
		float fraction = 1.0f;
		// A ray that starts before the wall and reaches it has a positive delta, so the division
		// cannot be by zero. From x = 95 with a delta of 10 the fraction is 0.5.
		if (start < 100.0f && start + delta >= 100.0f)
			fraction = (100.0f - start) / delta;
		FillScriptedTrace(ray, fraction, nullptr, trace);
		// For a normal facing -x, the plane through x = 100 has the distance -100.
		trace->m_Plane.dist = -100.0f;
	}
};

// Registers the smoke material before a test can start a volume, and clears the scoped globals and
// particle manager away after each test.
class FuncSmokeVolumeTest : public testing::Test
{
protected:
	FuncSmokeVolumeTest() { m_Particles.m_Materials.Add("particle/smoke", 64, 64); }

	// A volume over the box from the origin, started as on its first update.
	void Start(C_FuncSmokeVolume &smoke, const Vector &size, float spacing, const Vector &mins = Vector(0, 0, 0))
	{
		smoke.SetCollisionBounds(mins, mins + size);
		std::snprintf(smoke.m_MaterialName, sizeof(smoke.m_MaterialName), "particle/smoke");
		smoke.m_ParticleSpacingDistance = spacing;
		smoke.m_ParticleDrawWidth = 20.0f;
		smoke.m_Density = 1.0f;
		smoke.m_MovementSpeed = 10.0f;
		smoke.m_RotationSpeed = 90.0f;
		// The creation update builds the lattice from the bounds, spacing and material, so these
		// must all be set before it.
		smoke.OnDataChanged(DATA_UPDATE_CREATED);
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
};
} // namespace

TEST_F(FuncSmokeVolumeTest, LatticeSizesRoundToTheNearestSpacingAndRefuseUnusableValues)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// Size / spacing is rounded to the nearest whole number: 125 / 50 = 2.5 gives 3, 120 / 50 =
	// 2.4 gives 2 and 10 / 50 gives 0. Zero, negative and NaN input gives no cells, and a huge
	// quotient is held to kMaxCells.
	const struct
	{
		float size, spacing;
		int cells;
	} cases[] = {{200, 50, 4}, {100, 50, 2}, {125, 50, 3}, {120, 50, 2}, {10, 50, 0}, {100, 0, 0}, {100, -5, 0},
		{nan, 50, 0}, {100, nan, 0}, {1e30f, 1, C_FuncSmokeVolume::kMaxCells}};
	for (const auto &c : cases)
		EXPECT_EQ(C_FuncSmokeVolume::LatticeCells(c.size, c.spacing), c.cells) << c.size << " / " << c.spacing;
}

TEST_F(FuncSmokeVolumeTest, TheLatticeCentresOneSpriteInEveryCell)
{
	C_FuncSmokeVolume smoke;
	Start(smoke, Vector(200, 100, 50), 50.0f, Vector(-1000, 0, 0));
	ASSERT_EQ(smoke.CellCount(), 8);
	EXPECT_EQ(smoke.m_nx, 4);
	EXPECT_EQ(smoke.m_ny, 2);
	EXPECT_EQ(smoke.m_nz, 1);
	EXPECT_EQ(smoke.m_EffectBinding.GetParticleCount(), 8);
	for (int x = 0; x < 4; ++x)
	{
		const SmokeVolumeCell &cell = smoke.GetCells()[smoke.CellIndex(x, 1, 0)];
		ASSERT_NE(cell.m_pSprite, nullptr);
		// A centre lies half a spacing into its cell, measured from the box's lower corner: with
		// that corner at x = -1000 the first is at -975, and row 1 is at y = 75.
		EXPECT_EQ(cell.m_pSprite->m_Pos, Vector(-1000.0f + 25.0f + 50.0f * x, 75.0f, 25.0f));
		EXPECT_EQ(cell.m_iPartner, -1);
		EXPECT_FLOAT_EQ(cell.m_flFade, 1.0f);
	}
}

TEST_F(FuncSmokeVolumeTest, CellsInSolidGetNoSpriteAndCellsNearAWallFade)
{
	// Must exist before the volume starts, because the solid test and the wall fade are worked out
	// while the lattice is built.
	CWallAt100 wall;
	C_FuncSmokeVolume smoke;
	// Spacing 10 from x = 80: cells at 85, 95, 105, 115; radius 10.
	Start(smoke, Vector(40, 10, 10), 10.0f, Vector(80, 0, 0));
	ASSERT_EQ(smoke.m_nx, 4);
	const SmokeVolumeCell *cells = smoke.GetCells();
	// 15 from the wall: no fade; 5 from it: (5 / 10)^3.
	EXPECT_FLOAT_EQ(cells[0].m_flFade, 1.0f);
	EXPECT_FLOAT_EQ(cells[1].m_flFade, 0.125f);
	ASSERT_NE(cells[1].m_pSprite, nullptr);
	// The fade is also stored as the sprite's own alpha, which drawing later multiplies by the
	// density.
	EXPECT_FLOAT_EQ(cells[1].m_pSprite->m_flAlpha, 0.125f);
	EXPECT_EQ(cells[2].m_pSprite, nullptr);
	EXPECT_EQ(cells[3].m_pSprite, nullptr);
	EXPECT_EQ(smoke.m_EffectBinding.GetParticleCount(), 2);
}

TEST_F(FuncSmokeVolumeTest, DensityRampsAtItsSpeedAndAtZeroNothingSpinsOrMoves)
{
	C_FuncSmokeVolume smoke;
	Start(smoke, Vector(100, 100, 100), 50.0f);
	smoke.m_Density = 0.0f;
	smoke.m_DensityRampSpeed = 2.0f;
	// The density starts at 1 and falls by 2 a second: 0.25 s brings it to 0.5. The next 0.5 s
	// would take it to -0.5, but it stops at the target of 0.
	smoke.UpdateEffect(0.25f);
	EXPECT_FLOAT_EQ(smoke.m_CurrentDensity, 0.5f);
	smoke.UpdateEffect(0.5f);
	EXPECT_FLOAT_EQ(smoke.m_CurrentDensity, 0.0f);

	// At 0 no sprite moves or turns.
	std::vector<std::pair<Vector, float>> before;
	for (int i = 0; i < smoke.CellCount(); ++i)
		before.emplace_back(smoke.GetCells()[i].m_pSprite->m_Pos, smoke.GetCells()[i].m_pSprite->m_flAngle);
	// Goes through the particle manager instead of calling UpdateEffect, so the effect's regular
	// simulation is covered too.
	ParticleMgr()->SimulateEffects(0.1f);
	ParticleMgr()->SimulateEffects(0.1f);
	for (int i = 0; i < smoke.CellCount(); ++i)
	{
		EXPECT_EQ(smoke.GetCells()[i].m_pSprite->m_Pos, before[i].first);
		EXPECT_EQ(smoke.GetCells()[i].m_pSprite->m_flAngle, before[i].second);
	}

	smoke.m_Density = 1.0f;
	smoke.UpdateEffect(0.25f);
	EXPECT_FLOAT_EQ(smoke.m_CurrentDensity, 0.5f);
}

TEST_F(FuncSmokeVolumeTest, ASwapMovesBothSpritesAndEndsWithThemExchanged)
{
	C_FuncSmokeVolume smoke;
	// Only two cells fit, so each can have no partner but the other and the outcome does not
	// depend on the random choice.
	Start(smoke, Vector(100, 50, 50), 50.0f);
	ASSERT_EQ(smoke.CellCount(), 2);
	SmokeVolumeParticle *first = smoke.GetCells()[0].m_pSprite;
	SmokeVolumeParticle *second = smoke.GetCells()[1].m_pSprite;
	// A step of no time still pairs the cells but moves nothing, so the whole duration lies ahead.
	smoke.UpdateEffect(0.0f);
	ASSERT_EQ(smoke.GetCells()[0].m_iPartner, 1);
	ASSERT_EQ(smoke.GetCells()[1].m_iPartner, 0);
	// Spacing 50 at speed 10: 50 / 10.1 s at most, half that at least.
	const float duration = smoke.GetCells()[0].m_flDuration;
	EXPECT_EQ(smoke.GetCells()[1].m_flDuration, duration);
	// 10.1 is the speed of 10 plus 0.1, so the duration lies between about 2.48 and 4.95 s. Both
	// cells must share it, or one sprite would arrive before the other.
	EXPECT_GE(duration, 50.0f / 10.1f * 0.5f);
	EXPECT_LE(duration, 50.0f / 10.1f);

	smoke.UpdateEffect(duration * 0.5f);
	// The centres are at x = 25 and x = 75, so halfway through both sprites pass x = 50. Only x is
	// compared here.
	EXPECT_NEAR(first->m_Pos.x, 50.0f, 1e-3f);
	EXPECT_NEAR(second->m_Pos.x, 50.0f, 1e-3f);
	// This step runs half a duration past the end. The sprites must land exactly on the centres
	// instead of overshooting, and the cells must exchange pointers so that each still refers to
	// the sprite inside it.
	smoke.UpdateEffect(duration);
	EXPECT_EQ(smoke.GetCells()[0].m_pSprite, second);
	EXPECT_EQ(smoke.GetCells()[1].m_pSprite, first);
	EXPECT_EQ(first->m_Pos, Vector(75, 25, 25));
	EXPECT_EQ(second->m_Pos, Vector(25, 25, 25));
}

TEST_F(FuncSmokeVolumeTest, AMovementSpeedThatGivesNoFiniteDurationSkipsTheSwaps)
{
	C_FuncSmokeVolume smoke;
	Start(smoke, Vector(100, 50, 50), 50.0f);
	// The 0.1 added to the speed is cancelled exactly, which leaves a division by zero; no swap
	// may start with such a duration.
	smoke.m_MovementSpeed = -0.1f;
	smoke.UpdateEffect(0.1f);
	EXPECT_EQ(smoke.GetCells()[0].m_iPartner, -1);
}

TEST_F(FuncSmokeVolumeTest, SpritesNearerThanTenUnitsAreInvisibleAndAtTwentyHalfFaded)
{
	const struct
	{
		// Between 10 and 30 units the fade is linear: at 20 it is (20 - 10) / 20 = 0.5.
		float depth, fade;
	} cases[] = {{5, 0}, {10, 0}, {20, 0.5f}, {30, 1.0f}, {31, 1}, {1000, 1}};
	for (const auto &c : cases)
		EXPECT_FLOAT_EQ(C_FuncSmokeVolume::DistanceFade(c.depth), c.fade) << c.depth;
}

TEST_F(FuncSmokeVolumeTest, TheLightAddsAndSaturatesWithFlagZeroAndMultipliesWithout)
{
	C_FuncSmokeVolume smoke;
	smoke.m_CurrentDensity = 0.5f;
	// Both colours are equal, so the sprite's place in the mix between them cannot affect the
	// result.
	smoke.m_vColor1.Init(0.5f, 0.5f, 0.5f);
	smoke.m_vColor2.Init(0.5f, 0.5f, 0.5f);
	SmokeVolumeParticle sprite{};
	sprite.m_flAlpha = 0.8f;
	sprite.m_Light[0] = 255;
	sprite.m_Light[1] = 0;
	sprite.m_Light[2] = 51;
	Vector colour;
	float alpha;
	// Without the flag the light scales the colour: 0.5 x 255 / 255 = 0.5, and 0.5 x 51 / 255 =
	// 0.1. Alpha is 0.8 x the density of 0.5.
	smoke.SpriteColour(sprite, colour, alpha);
	EXPECT_FLOAT_EQ(alpha, 0.4f);
	EXPECT_FLOAT_EQ(colour.x, 0.5f);
	EXPECT_FLOAT_EQ(colour.y, 0.0f);
	EXPECT_FLOAT_EQ(colour.z, 0.1f);
	smoke.m_spawnflags = 1;
	// With the flag the light is added: 0.5 + 1 is held to 1, 0.5 + 0 stays 0.5, and 0.5 + 0.2
	// gives 0.7.
	smoke.SpriteColour(sprite, colour, alpha);
	EXPECT_FLOAT_EQ(colour.x, 1.0f);
	EXPECT_FLOAT_EQ(colour.y, 0.5f);
	EXPECT_FLOAT_EQ(colour.z, 0.7f);
}
