// Rain, snow and ash: the density from the render alpha, the spawn count
// with its held frame time and carried fraction, the upwind spawn square,
// the wind of the weather's own settings, the steering of each drop, and
// the ash's pace while the view finds its volume.
#include "client/effects/precipitation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "client/player/baseplayer.h"
#include "engine/ienginetrace.h"
#include "convarscope.h"
#include "fakeengineclient.h"
#include "particletest.h"
#include "testglobals.h"

extern ConVar cl_winddir;
extern ConVar cl_windspeed;
extern ConVar r_RainRadius;
extern ConVar r_RainSideVel;
extern ConVar r_rainspeed;

namespace
{
// A rain volume 200 x 200 around the origin from z 0 to 1000, a local
// player at the origin and no wind.
class PrecipitationTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		m_Rain.CollisionProp()->SetCollisionBox(Vector(-100, -100, 0), Vector(100, 100, 1000));
		m_Rain.PrecacheAssets();
		PrecipitationWind.Init();
	}
	void TearDown() override
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pPlayer->ReleaseObject();
		PrecipitationWind.Init();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
	CVarScope m_Side{r_RainSideVel, "0"};
	C_BasePlayer *m_pPlayer = nullptr;
	CClient_Precipitation m_Rain;
};
} // namespace

TEST_F(PrecipitationTest, DensityIsTheRenderAlphaInThousandthsOfADropPerSquareUnit)
{
	m_Rain.SetRenderColour(255, 255, 255, 0);
	m_Rain.OnDataChanged(DATA_UPDATE_CREATED);
	EXPECT_EQ(m_Rain.m_flDensity, 0.0f);
	m_Rain.SpawnDrops(0.05f);
	EXPECT_EQ(m_Rain.m_Drops.Count(), 0);
	m_Rain.SetRenderColour(255, 255, 255, 255);
	m_Rain.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_NEAR(m_Rain.m_flDensity, 0.001f, 1e-8f);
}

TEST_F(PrecipitationTest, TheSpawnCountHoldsTheFrameTimeAndCarriesItsFraction)
{
	// 40,000 square units at 0.001: 40 drops a second.
	m_Rain.m_flDensity = 0.001f;
	m_Rain.SpawnDrops(0.2f); // spawns for 0.075 s
	EXPECT_EQ(m_Rain.m_Drops.Count(), 3);
	EXPECT_NEAR(m_Rain.m_flDropRemainder, 0.0f, 1e-4f);

	CClient_Precipitation slow;
	slow.CollisionProp()->SetCollisionBox(Vector(-100, -100, 0), Vector(100, 100, 1000));
	slow.m_flDensity = 0.0002f; // 0.4 drops a step of 0.05 s
	const int expected[] = {0, 0, 1};
	for (int step = 0; step < 3; ++step)
	{
		slow.SpawnDrops(0.05f);
		EXPECT_EQ(slow.m_Drops.Count(), expected[step]) << step;
	}
	EXPECT_NEAR(slow.m_flDropRemainder, 0.2f, 1e-4f);
}

TEST_F(PrecipitationTest, NewDropsFallFromTheSpawnHeightInsideTheOverlapOfBoxAndSquare)
{
	CVarScope radius(r_RainRadius, "100");
	m_pPlayer->SetAbsoluteOrigin(Vector(90, 0, 100));
	Vector origin, size;
	ASSERT_TRUE(m_Rain.FindSpawnRectangle(origin, size));
	// The square runs from x 40 to 140; the box ends at 100.
	EXPECT_EQ(origin, Vector(40, -50, 612));
	EXPECT_EQ(size.x, 60.0f);
	EXPECT_EQ(size.y, 100.0f);

	m_pPlayer->SetAbsoluteOrigin(Vector(1000, 0, 100));
	EXPECT_FALSE(m_Rain.FindSpawnRectangle(origin, size)); // wholly outside

	// The square moves upwind by the wind times the fall time.
	m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, 0));
	PrecipitationWind.Init(120, 0, 0);
	ASSERT_TRUE(m_Rain.FindSpawnRectangle(origin, size));
	EXPECT_NEAR(origin.x, -100.0f, 1e-3f); // the box's edge
	EXPECT_NEAR(size.x, 0.0f - 512.0f / 600.0f * 120.0f + 50.0f + 100.0f, 1e-3f);
}

TEST_F(PrecipitationTest, CountsThatNoListHoldsOrThatAreNotNumbersSpawnWithinTheCapacity)
{
	CVarScope radius(r_RainRadius, "1e30");
	m_Rain.CollisionProp()->SetCollisionBox(Vector(-1e18f, -1e18f, 0), Vector(1e18f, 1e18f, 1000));
	m_Rain.m_flDensity = 1e9f;
	m_Rain.SpawnDrops(0.05f);
	EXPECT_EQ(m_Rain.m_Drops.Count(), CClient_Precipitation::kMaxDrops);
	m_Rain.SpawnDrops(0.05f);
	EXPECT_EQ(m_Rain.m_Drops.Count(), CClient_Precipitation::kMaxDrops);

	CClient_Precipitation broken;
	broken.CollisionProp()->SetCollisionBox(Vector(-100, -100, 0), Vector(100, 100, 1000));
	broken.m_flDensity = NAN;
	broken.SpawnDrops(0.05f);
	EXPECT_EQ(broken.m_Drops.Count(), 0);
	EXPECT_EQ(broken.m_flDropRemainder, 0.0f);
}

TEST_F(PrecipitationTest, TheWeatherWindComesFromItsOwnSettingsNotTheMapsWind)
{
	CVarScope direction(cl_winddir, "90");
	CVarScope speed(cl_windspeed, "100");
	UpdatePrecipitationWind();
	const float yaw = std::atan2(PrecipitationWind.y, PrecipitationWind.x) * 180.0f / static_cast<float>(M_PI);
	EXPECT_GE(yaw, 80.0f - 1e-3f);
	EXPECT_LE(yaw, 100.0f + 1e-3f);
	EXPECT_GE(PrecipitationWind.Length(), 80.0f - 1e-3f);
	EXPECT_LE(PrecipitationWind.Length(), 120.0f + 1e-3f);
	EXPECT_EQ(PrecipitationWind.z, 0.0f);

	CVarScope still(cl_windspeed, "0");
	UpdatePrecipitationWind();
	EXPECT_EQ(PrecipitationWind.Length(), 0.0f);
}

TEST_F(PrecipitationTest, DropsAreSteeredTowardsTheWindByFiveOverTheirMassWithoutOvershooting)
{
	PrecipitationWind.Init(10, -3, 0);
	struct Case
	{
		Vector velocity;
		float mass;
		Vector steered;
	} cases[] = {
		{{0, 0, -600}, 1.0f, {5, -3, -600}},
		{{0, 0, -600}, 0.5f, {10, -3, -600}},
		{{20, -3, -600}, 1.25f, {16, -3, -600}},
	};
	m_Rain.m_flLifetime = 100.0f;
	for (const Case &c : cases)
	{
		PrecipitationDrop drop{{0, 0, 500}, c.velocity, 10.0f, c.mass, 1.0f};
		EXPECT_TRUE(m_Rain.StepRainDrop(drop, 0.0f));
		EXPECT_EQ(drop.m_vecVelocity, c.steered) << c.mass;
	}
	// Snow marks a steered flake's streak; rain past its life dies.
	PrecipitationDrop flake{{0, 0, 500}, {0, -3, -80}, 10.0f, 1.0f, 0.6f};
	EXPECT_TRUE(m_Rain.StepSnowFlake(flake, 0.1f));
	EXPECT_EQ(flake.m_flStreak, 0.5f);
	m_Rain.m_flLifetime = 1.0f;
	PrecipitationDrop old{{0, 0, 500}, {0, 0, -600}, 8.0f, 1.0f, 1.0f};
	EXPECT_FALSE(m_Rain.StepRainDrop(old, 0.01f));
}

namespace
{
// The view ray always meets something halfway; the sweep against the ash
// volume meets it, starting inside it when asked.
class CAshTrace final : public IEngineTrace
{
public:
	CAshTrace() : m_pSaved(enginetrace) { enginetrace = this; }
	~CAshTrace() { enginetrace = m_pSaved; }
	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		EmptyTraceResult(ray, trace);
		trace->m_flFraction = m_flViewFraction;
		trace->m_vecEnd = ray.m_Start + ray.m_Delta * m_flViewFraction;
	}
	void ClipRayToEntity(const CTraceRay &ray, uint32, IHandleEntity *entity, CTraceResult *trace) override
	{
		EmptyTraceResult(ray, trace);
		trace->m_pEnt = m_bMeetsVolume ? reinterpret_cast<CBaseEntity *>(static_cast<C_BaseEntity *>(entity)) : nullptr;
		trace->m_bStartSolid = m_bInside;
	}
	float m_flViewFraction = 0.5f;
	bool m_bMeetsVolume = true;
	bool m_bInside = true;

private:
	IEngineTrace *m_pSaved;
};
} // namespace

TEST_F(PrecipitationTest, AshFallsAroundTheEyeWhileTheViewFindsTheVolumeAndStopsWhenItLooksAway)
{
	for (const char *name : {"effects/fleck_ash1", "effects/fleck_ash2", "effects/fleck_ash3", "effects/ember_swirling001"})
		m_Particles.m_Materials.Add(name, 8, 8);
	CAshTrace trace;
	CClient_Precipitation ash;
	ash.m_nPrecipType = 2;
	ash.CollisionProp()->SetCollisionBox(Vector(-2000, -2000, -2000), Vector(2000, 2000, 2000));
	m_Globals->m_flFrameTime = 0.01f; // shorter than both timers after the first step
	ash.StepAsh();
	ASSERT_TRUE(ash.m_pAshEmitter);
	EXPECT_TRUE(ash.m_bInAshVolume);
	EXPECT_EQ(ash.m_vecAshCentre, m_pPlayer->GetEyePoint());
	CParticleEffectBinding &binding = ash.m_pAshEmitter->GetBinding();
	EXPECT_EQ(binding.GetParticleCount(), 2); // at once, then one more 1/192 s on
	ash.StepAsh();
	EXPECT_EQ(binding.GetParticleCount(), 4);
	EXPECT_NEAR(ash.m_flAshViewCheckTimer, 1.0f / 15.0f - 0.02f, 1e-5f);

	// A second of 1/60-s frames: 192 more tries, every one inside the box,
	// whatever the view checks in between.
	m_Globals->m_flFrameTime = 1.0f / 60.0f;
	for (int frame = 0; frame < 60; ++frame)
		ash.StepAsh();
	EXPECT_GE(binding.GetParticleCount(), 4 + 191);
	EXPECT_LE(binding.GetParticleCount(), 4 + 193);

	// Looking at something that is not the volume stops the ash at the next
	// check; looking at the sky (nothing hit) keeps the last state.
	trace.m_bMeetsVolume = false;
	for (int frame = 0; frame < 5; ++frame)
		ash.StepAsh();
	EXPECT_FALSE(ash.m_bInAshVolume);
	const int before = binding.GetParticleCount();
	trace.m_bMeetsVolume = true;
	trace.m_flViewFraction = 1.0f;
	for (int frame = 0; frame < 5; ++frame)
		ash.StepAsh();
	EXPECT_FALSE(ash.m_bInAshVolume);
	EXPECT_EQ(binding.GetParticleCount(), before);
}
