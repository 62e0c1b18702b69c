// Impact dust: which surfaces raise it from which collision speed, and the
// dust effect it sends (where, which way, how big and how fast).
#include <gtest/gtest.h>

#include <utility>

#include "engine/ivphysics.h"
#include "entitytest.h"
#include "lettersurfaceprops.h"
#include "recordingtempents.h"
#include "server/core/engineinterfaces.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssounds.h"
#include "vstdlib/random.h"

namespace
{
// A contact with fixed answers. The three coordinates of the point differ, so a swapped axis would
// show in the position check.
class CContactAt final : public IPhysicsCollisionData
{
public:
	void GetSurfaceNormal(Vector &normal) override { normal.Init(0.0f, 0.0f, 1.0f); }
	void GetContactPoint(Vector &point) override { point.Init(1.0f, 2.0f, 3.0f); }
	void GetContactSpeed(Vector &speed) override { speed.Init(0.0f, 0.0f, 0.0f); }
};

class ImpactDustTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// Surfaces 0 concrete, 1 dirt, 2 'N', 3 metal, 4 none.
		m_Surfaces.m_pLetters = "CDNM";
		// Both globals are swapped for fixture members and must be put back before those members
		// are destroyed.
		m_pSavedProps = std::exchange(g_pSurfaceProps, &m_Surfaces);
		m_pSavedRandom = std::exchange(random_stream, &m_EngineRandom);
	}
	void TearDown() override
	{
		g_pSurfaceProps = m_pSavedProps;
		random_stream = m_pSavedRandom;
		EntityTest::TearDown();
	}

	CLetterSurfaceProps m_Surfaces;
	CUniformRandomStream m_EngineRandom;
	CRecordingTempEnts m_TempEnts;
	IPhysicsSurfaceProps *m_pSavedProps = nullptr;
	IUniformRandomStream *m_pSavedRandom = nullptr;
};

TEST_F(ImpactDustTest, ConcreteFrom340DirtFrom200AndTheRestNever)
{
	struct Case
	{
		int surface;
		float speed;
		bool dust;
	} cases[] = {
		{0, 339.9f, false}, {0, 340.0f, true}, {1, 199.9f, false}, {1, 200.0f, true},
		{2, 200.0f, true}, {3, 5000.0f, false}, {4, 5000.0f, false},
	};
	CContactAt contact;
	for (const Case &c : cases)
	{
		// The recorder keeps adding, so it is emptied for each case; entry 0 is then this case's
		// dust.
		m_TempEnts.m_Dusts.clear();
		CGameCollisionEvent event = {};
		event.collisionSpeed = c.speed;
		event.pInternalData = &contact;
		// x and y from the library's generator, z from the engine's stream.
		RandomSeed(11);
		// Both generators are seeded before the call and again after it, so the test can draw the
		// same numbers itself. x must be drawn before y, as they share one generator.
		m_EngineRandom.SetSeed(5);
		PhysicsImpactDust(&event, c.surface);
		ASSERT_EQ(m_TempEnts.m_Dusts.size(), c.dust ? 1u : 0u) << c.surface << " at " << c.speed;
		// Without dust there is no entry to read below.
		if (!c.dust)
			continue;
		RandomSeed(11);
		m_EngineRandom.SetSeed(5);
		const float x = RandomFloat(-1.0f, 1.0f);
		const float y = RandomFloat(-1.0f, 1.0f);
		// z is at least 0.3, so the dust always rises, however x and y fall.
		const float z = m_EngineRandom.RandomFloat(0.3f, 1.0f);
		Vector direction(x, y, z);
		VectorNormalize(direction);
		const CRecordingTempEnts::SentDust &dust = m_TempEnts.m_Dusts[0];
		EXPECT_EQ(dust.position, Vector(1.0f, 2.0f, 3.0f)) << "at the contact point";
		EXPECT_FLOAT_EQ(dust.direction.x, direction.x) << c.surface;
		EXPECT_FLOAT_EQ(dust.direction.y, direction.y) << c.surface;
		EXPECT_FLOAT_EQ(dust.direction.z, direction.z) << c.surface;
		EXPECT_EQ(dust.size, 8.0f);
		// The collision speed is passed on unchanged, while the size is 8 at every speed.
		EXPECT_EQ(dust.speed, c.speed);
	}
}
} // namespace
