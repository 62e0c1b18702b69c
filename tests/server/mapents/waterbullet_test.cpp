// waterbullet: launched at 1500 units a second along its direction, and the
// speed restored from its angles every think even after something slowed it;
// whatever it touches, it shows the bullet impact where its last stretch
// meets a surface and is removed.
#include <gtest/gtest.h>

#include <vector>

#include "entitytest.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/entity/takedamageinfo.h"
#include "recordingtempents.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/mapents/waterbullet.h"
#include "testworld.h"

namespace
{
class WaterBulletTest : public EntityTest<>
{
};

TEST_F(WaterBulletTest, LaunchFliesAtFullSpeedAndThinkKeepsIt)
{
	CWaterBullet *bullet = Make<CWaterBullet>("waterbullet");
	EXPECT_EQ(bullet->m_MoveType, MOVETYPE_NONE) << "made by classname alone it does not move";
	bullet->Launch(Vector(0.0f, 0.0f, 100.0f), Vector(0.0f, 0.0f, -1.0f));
	EXPECT_EQ(bullet->m_MoveType, MOVETYPE_FLY);
	EXPECT_EQ(bullet->CurrentAbsVelocity(), Vector(0.0f, 0.0f, -1500.0f));
	EXPECT_FLOAT_EQ(bullet->CurrentAbsAngles().x, 90.0f);

	bullet->SetAbsoluteVelocity(Vector(0.0f, 0.0f, -10.0f));
	bullet->BulletThink();
	EXPECT_NEAR(bullet->CurrentAbsVelocity().z, -1500.0f, 0.01f);
	EXPECT_NEAR(bullet->CurrentAbsVelocity().x, 0.0f, 0.01f);
}

// A floor whose top is z = 0, the world entity it belongs to, the stores
// that touch links live in, and the clock of a level at 0.015 s a tick.
class WaterBulletFlightTest : public WaterBulletTest
{
protected:
	WaterBulletFlightTest() : m_Floor("box -512 -512 -64 512 512 0\n") {}
	void SetUp() override
	{
		ASSERT_EQ(m_Floor.Problems(), 0);
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_flFrameTime = 0.015f;
		m_Context.ReserveEdict(0);
		CBaseEntity *world = Make("worldspawn");
		world->CollisionProp()->SetSolidKind(SOLID_BSP);
		ASSERT_TRUE(g_DataObjectAccessSystem.InitSystem());
	}
	void TearDown() override
	{
		WaterBulletTest::TearDown();
		g_DataObjectAccessSystem.ShutdownSystem();
	}

	CTestWorld m_Floor;
	CRecordingTempEnts m_TempEnts;
};

TEST_F(WaterBulletFlightTest, ABulletFiredDownShowsOneImpactOnTheFloorAndIsGone)
{
	CWaterBullet *bullet = Make<CWaterBullet>("waterbullet");
	bullet->Launch(Vector(0.0f, 0.0f, 100.0f), Vector(0.0f, 0.0f, -1.0f));
	// Six ticks: 0.09 s.
	for (int tick = 0; tick < 6 && !bullet->IsMarkedForDeletion(); ++tick)
	{
		m_Engine.Globals().m_flCurTime += 0.015f;
		++m_Engine.Globals().m_nTickCount;
		bullet->PhysicsSimulate();
	}
	EXPECT_TRUE(bullet->IsMarkedForDeletion()) << "it touched the floor within a tenth of a second";
	const std::vector<CRecordingTempEnts::SentEffect> impacts = m_TempEnts.Named("Impact");
	ASSERT_EQ(impacts.size(), 1u);
	EXPECT_NEAR(impacts[0].params.m_vOrigin.x, 0.0f, 0.01f);
	EXPECT_NEAR(impacts[0].params.m_vOrigin.z, 0.0f, 0.1f) << "where the bullet's line meets the floor";
	EXPECT_GT(impacts[0].params.m_vStart.z, impacts[0].params.m_vOrigin.z) << "traced from above";
	EXPECT_EQ(impacts[0].params.m_nEntIndex, 0) << "on the world";
	EXPECT_EQ(impacts[0].params.m_nDamageType, DMG_BULLET);
}

TEST_F(WaterBulletFlightTest, ATouchWithNothingOnItsLineShowsNoImpactButRemovesTheBullet)
{
	// Flying up: the stretch it traces meets nothing.
	CWaterBullet *bullet = Make<CWaterBullet>("waterbullet");
	bullet->Launch(Vector(0.0f, 0.0f, 100.0f), Vector(0.0f, 0.0f, 1.0f));
	CBaseEntity *other = Make("info_target");
	bullet->Touch(other);
	EXPECT_TRUE(m_TempEnts.m_Effects.empty());
	EXPECT_TRUE(bullet->IsMarkedForDeletion());
}
} // namespace
