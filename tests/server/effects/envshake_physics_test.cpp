// env_shake's physics part (spawn flag 0x08) over the host's physics: the
// movable objects in its box are shaken by a motion controller until the
// duration ends; a frequency or duration of 0 ends it at once.
#include <gtest/gtest.h>

#include "fakepartition.h"
#include "game_shared/entity/collisionproperty.h"
#include "hostphysicsentitytest.h"
#include "server/core/util/playermessages.h"
#include "server/effects/envshake.h"

namespace
{
// Shakes real physics boxes and looks at the motion controller that env_shake attaches them to.
// Boxes have to be registered with the spatial partition, since the shake finds its objects by a
// box query around itself. Starting the shake attaches them, and later thinks update the force or
// end the shake. The tests set the clock and call the think themselves, so no time passes on its
// own.
class PhysicsShakeTest : public HostPhysicsEntityTest
{
protected:
	void SetUp() override
	{
		HostPhysicsEntityTest::SetUp();
		// The dirty-entity list is a global shared by the tests, so it is emptied before use and
		// again after its shutdown; entities of one test must not linger into the next.
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		EXPECT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
		m_Engine.Globals().m_flFrameTime = 0.015f;
	}
	void TearDown() override
	{
		// The base goes first so that its entities are gone before the partition list they report
		// to is shut down.
		HostPhysicsEntityTest::TearDown();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}

	// A physics box the partition knows, resting on the ground object.
	CBaseEntity *Crate(const char *name, const Vector &origin)
	{
		// Solid kind and bounds are set before the origin is given again, so the final placement
		// uses the finished box. With 4 units each way, an origin at z 4 puts its bottom at 0, on
		// the ground.
		CBaseEntity *box = MakeBox(name, origin);
		box->CollisionProp()->SetSolidKind(SOLID_BBOX);
		box->SetCollisionBounds(Vector(-4, -4, -4), Vector(4, 4, 4));
		box->SetAbsoluteOrigin(origin);
		return box;
	}

	CEnvShake *Shake(const char *frequency, const char *duration)
	{
		auto *shake = Make<CEnvShake>("env_shake", "quake");
		// Spawn flags 40 are 0x28, which contains the physics flag 0x08. Keys have to be applied
		// before the spawn.
		for (const auto &[key, value] : {std::pair<const char *, const char *>{"amplitude", "10"},
				 {"frequency", frequency}, {"duration", duration}, {"radius", "200"}, {"spawnflags", "40"}})
			shake->ApplyKeyValue(key, value);
		shake->SetAbsoluteOrigin(Vector(0, 0, 0));
		shake->SpawnEntity();
		return shake;
	}

	void Start(CEnvShake *shake)
	{
		variant_t empty;
		shake->ReceiveInput("StartShake", nullptr, nullptr, empty, 0);
	}

	CFakeSpatialPartition m_Partition;
};
} // namespace

TEST_F(PhysicsShakeTest, ObjectsInItsBoxAreShakenUntilTheDurationEnds)
{
	// At 50 units this crate is inside the radius of 200; the one at 400 is not, so one object is
	// expected.
	CBaseEntity *near = Crate("near", Vector(50, 0, 4));
	Crate("far", Vector(400, 0, 4));
	CEnvShake *shake = Shake("2.5", "3");
	Start(shake);
	ASSERT_NE(shake->m_pShakeController, nullptr);
	IPhysicsObject *shaken[4] = {};
	// GetObjects is given no array size, so the count is asserted first to keep it within the four
	// slots.
	ASSERT_EQ(shake->m_pShakeController->CountObjects(), 1);
	shake->m_pShakeController->GetObjects(shaken);
	EXPECT_EQ(shaken[0], near->PhysicsObject());
	// A sleeping object would not be simulated, so starting the shake has to wake it.
	EXPECT_FALSE(near->PhysicsObject()->IsAsleep());

	// 10.3 falls within the three-second shake: the amplitude has already dropped below its key
	// value of 10, and the next think is due almost at once.
	m_Engine.Globals().m_flCurTime = 10.3f;
	shake->RunThink();
	EXPECT_GT(shake->m_maxForce.Length(), 0.0f);
	EXPECT_LT(shake->m_currentAmp, 10.0f);
	EXPECT_NEAR(shake->NextThinkTimeOrNever(), 10.3f, 0.02f);

	// Past the end the think detaches the objects and cancels itself, shown by a negative think
	// time. The controller itself stays.
	m_Engine.Globals().m_flCurTime = 13.5f;
	shake->RunThink();
	EXPECT_EQ(shake->m_pShakeController->CountObjects(), 0);
	EXPECT_LT(shake->NextThinkTimeOrNever(), 0.0f);
}

TEST_F(PhysicsShakeTest, NoFrequencyOrDurationEndsThePhysicsShakeAtOnce)
{
	Crate("near", Vector(50, 0, 4));
	for (const auto &[frequency, duration] :
		{std::pair<const char *, const char *>{"0", "3"}, {"2.5", "0"}, {"-1", "3"}})
	{
		SCOPED_TRACE(frequency);
		CEnvShake *shake = Shake(frequency, duration);
		Start(shake);
		// The start attaches the crate even with a zero or negative value; it is the first think
		// that lets it go. That also leaves the crate free for the next case.
		ASSERT_EQ(shake->m_pShakeController->CountObjects(), 1);
		shake->RunThink();
		EXPECT_EQ(shake->m_pShakeController->CountObjects(), 0);
		EXPECT_LT(shake->NextThinkTimeOrNever(), 0.0f);
		// No push may be left over in the callback once the shake has ended.
		EXPECT_EQ(shake->m_shakeCallback.m_force, Vector(0, 0, 0));
	}
}

TEST_F(PhysicsShakeTest, AnObjectTouchingNothingIsNotPushed)
{
	CBaseEntity *floating = Crate("floating", Vector(0, 0, 200));
	CPhysicsShake shake;
	// The force is not zero, so doing nothing can only come from the crate having no contact, 200
	// units up.
	shake.m_force = Vector(100, 0, 0);
	Vector linear, angular;
	EXPECT_EQ(shake.Simulate(nullptr, floating->PhysicsObject(), 0.015f, linear, angular), IMotionEvent::SIM_NOTHING);
}
