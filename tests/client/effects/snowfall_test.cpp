// Snow-fall volumes: one manager for every kind-3 volume (made on the first,
// gone with any precipitation entity), the zoom of a narrowed view, a
// flake's fall time from its height, and the budget of live flakes.
#include "client/effects/snowfall.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "client/effects/precipitation.h"
#include "convarscope.h"
#include "particletest.h"
#include "testglobals.h"

extern ConVar r_SnowParticles;
extern ConVar r_SnowFallSpeed;

namespace
{
class SnowFallTest : public testing::Test
{
protected:
	SnowFallTest() { m_Particles.m_Materials.Add("particle/snow", 8, 8); }
	~SnowFallTest() override { DestroySnowFallManager(); }

	// A kind-3 volume of the box.
	static CClient_Precipitation *Volume(const Vector &mins, const Vector &maxs)
	{
		auto *volume = new CClient_Precipitation;
		volume->m_nPrecipType = 3;
		volume->CollisionProp()->SetCollisionBox(mins, maxs);
		return volume;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
};
} // namespace

TEST_F(SnowFallTest, ZoomingWidensTheSpawnRadiusOnlyForANarrowedView)
{
	struct Case
	{
		float fov, defaultFov, zoom;
	} cases[] = {{90, 90, 1.0f}, {45, 90, 1.0f}, {20, 90, 2.25f}, {0, 90, 1.0f}};
	for (const Case &c : cases)
		EXPECT_FLOAT_EQ(CSnowFallManager::ZoomOf(c.fov, c.defaultFov), c.zoom) << c.fov;
}

TEST_F(SnowFallTest, VolumesShareOneManagerThatGoesWithAnyPrecipitationEntity)
{
	CClient_Precipitation *a = Volume(Vector(0, 0, 0), Vector(100, 100, 100));
	CClient_Precipitation *b = Volume(Vector(-50, 200, -10), Vector(10, 300, 50));
	EXPECT_TRUE(RegisterSnowFallVolume(a));
	CSnowFallManager *manager = SnowFallManager;
	ASSERT_NE(manager, nullptr);
	EXPECT_TRUE(RegisterSnowFallVolume(b));
	EXPECT_TRUE(RegisterSnowFallVolume(a)); // already registered: ignored
	EXPECT_EQ(SnowFallManager, manager);
	EXPECT_EQ(manager->m_Volumes.Count(), 2);
	EXPECT_EQ(manager->m_vecBoundsMin, Vector(-50, 0, -10));
	EXPECT_EQ(manager->m_vecBoundsMax, Vector(100, 300, 100));
	EXPECT_EQ(manager->FindVolumeContaining(Vector(50, 50, 50)), -1); // no tracer here
	delete b;
	EXPECT_EQ(SnowFallManager, nullptr);
	delete a;
}

TEST_F(SnowFallTest, AFlakeFallsForItsHeightOverItsSpeedAndTheBudgetHoldsTheCount)
{
	CVarScope speed(r_SnowFallSpeed, "1");
	CClient_Precipitation *volume = Volume(Vector(0, 0, 0), Vector(100, 100, 300));
	ASSERT_TRUE(RegisterSnowFallVolume(volume));
	CSnowFallManager *manager = SnowFallManager;
	manager->AddSnowFlake(Vector(50, 50, 300), 0);
	CParticleEffectBinding &binding = manager->m_pSnowEmitter->GetBinding();
	ASSERT_EQ(binding.GetParticleCount(), 1);
	const auto *flake = static_cast<const SimpleEmitterParticle *>(
		binding.GetBatches()[binding.GetBatches().Head()]->m_Particles.m_pNext);
	EXPECT_GE(flake->m_vecVelocity.z, -35.0f);
	EXPECT_LE(flake->m_vecVelocity.z, -25.0f);
	EXPECT_FLOAT_EQ(flake->m_flDieTime, 300.0f / -(flake->m_vecVelocity.z - 0.1f));
	EXPECT_EQ(flake->m_uchColor[0], 150);
	EXPECT_EQ(flake->m_uchStartAlpha, 25);
	EXPECT_EQ(flake->m_iFlags, SIMPLE_PARTICLE_FLAG_WINDBLOWN);

	// Outside the player's volume: a second of 500 attempts a second fills
	// the volume up to the budget and no further.
	CVarScope budget(r_SnowParticles, "40");
	manager->m_vecSpawnCentre.Init(50, 50, 150);
	manager->m_ActiveVolumes[0] = 0;
	manager->m_nActiveVolumes = 1;
	manager->SpawnOutsideVolume(1.0f, 1000.0f, 1.0f);
	EXPECT_EQ(binding.GetParticleCount(), 40);
	delete volume;
}
