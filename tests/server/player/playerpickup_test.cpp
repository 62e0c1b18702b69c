// The player physics-pickup questions, put to entities with and without the
// interface.
#include <gtest/gtest.h>

#include <vector>

#include "entitytest.h"
#include "nullphysicsobject.h"
#include "server/core/entity/baseentity.h"
#include "server/player/baseplayer.h"
#include "server/player/playerpickup.h"

namespace
{
// The pickup helpers are put to entities that implement the pickup interface, to some that do not,
// and to null. A stub physics object with a mass of 4 and settable game flags replaces real
// physics, so launch velocities are easy to work out. The stubs are locals of the tests and not
// owned by the entities, so the fixture remembers who holds one and detaches it at the end.
class CHeldObject final : public CNullPhysicsObject
{
public:
	float GetMass() const override { return 4.0f; }
	uint16 GetGameFlags() const override { return m_nFlags; }
	uint16 m_nFlags = 0;
};

// Carries the defaults, except carry angles.
class CCarriable final : public CBaseEntity, public CDefaultPlayerPickupVPhysics
{
public:
	bool HasCarryAngles(CBasePlayer *player) override { return true; }
	const QAngle &CarryAngles() override { return m_Angles; }
	// CarryAngles returns a reference, so the value has to live as long as the entity.
	QAngle m_Angles = QAngle(0.0f, 30.0f, 0.0f);
};

// Overrides nothing, so each answer it gives is the interface's default.
class CPlainDefaults final : public CBaseEntity, public CDefaultPlayerPickupVPhysics
{
};

class PlayerPickupTest : public EntityTest<>
{
protected:
	void TearDown() override
	{
		// The pointers are cleared before the base class tears down, so the entities no longer
		// point at a test's local object by then.
		for (CBaseEntity *entity : m_WithObjects)
			entity->AssignPhysicsObject(nullptr);
		EntityTest::TearDown();
	}
	void GiveObject(CBaseEntity *entity, CHeldObject &object)
	{
		entity->AssignPhysicsObject(&object);
		m_WithObjects.push_back(entity);
	}
	std::vector<CBaseEntity *> m_WithObjects;
};
} // namespace

TEST_F(PlayerPickupTest, EntitiesWithoutTheInterfaceGetTheFixedAnswers)
{
	CBaseEntity *plain = Make<CBaseEntity>("info_target");
	CBasePlayer *player = Make<CBasePlayer>("player");
	EXPECT_TRUE(PlayerPickupAllowed(plain, player, 0));
	EXPECT_EQ(PlayerPickupFailed(plain, Vector(1.0f, 2.0f, 3.0f)), nullptr);
	EXPECT_FALSE(PlayerPickupPlayerQuery(plain, player));
	EXPECT_FALSE(PlayerPickupObjectQuery(plain));
	// Values other than zero show that a refused call leaves the output untouched.
	QAngle out(1.0f, 2.0f, 3.0f);
	EXPECT_FALSE(PlayerPickupCarryAnglesInWorld(plain, player, Matrix3x4{}, out));
	EXPECT_EQ(out, QAngle(1.0f, 2.0f, 3.0f));
	// No physics object: no launch velocity, with or without the interface.
	EXPECT_EQ(PlayerPickupLaunchVelocity(plain, Vector(1.0f, 0.0f, 0.0f)), Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(PlayerPickupLaunchVelocity(Make<CPlainDefaults>("info_target"), Vector(1.0f, 0.0f, 0.0f)),
		Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(PlayerPickupLaunchVelocity(nullptr, Vector(1.0f, 0.0f, 0.0f)), Vector(0.0f, 0.0f, 0.0f));
	CHeldObject object;
	GiveObject(plain, object);
	// 2 x 4 = 8. The same entity gave zero before it had an object, so the mass matters and the
	// interface does not.
	EXPECT_EQ(PlayerPickupLaunchVelocity(plain, Vector(0.0f, 2.0f, 0.0f)), Vector(0.0f, 8.0f, 0.0f));
}

TEST_F(PlayerPickupTest, TheInterfaceAnswersThroughItsDefaultsAndOverrides)
{
	CCarriable *carriable = Make<CCarriable>("info_target");
	CPlainDefaults *defaults = Make<CPlainDefaults>("info_target");
	CBasePlayer *player = Make<CBasePlayer>("player");
	EXPECT_TRUE(PlayerPickupAllowed(defaults, player, 1));
	EXPECT_FALSE(PlayerPickupObjectQuery(defaults));

	// Carry angles are turned into the carrier's frame: a carrier turned 90
	// degrees adds its yaw.
	Matrix3x4 yaw90;
	AnglesToMatrix3x4(QAngle(0.0f, 90.0f, 0.0f), yaw90);
	// Pitch starts at 5, so the 0 expected below proves that the whole angle is written, not just
	// the yaw.
	QAngle out(5.0f, 5.0f, 5.0f);
	ASSERT_TRUE(PlayerPickupCarryAnglesInWorld(carriable, player, yaw90, out));
	// 30 + 90 = 120. The tolerance allows for rounding on the way through the matrix and back.
	EXPECT_NEAR(out.y, 120.0f, 1e-3f);
	EXPECT_NEAR(out.x, 0.0f, 1e-3f);
	out = QAngle(5.0f, 5.0f, 5.0f);
	// Implementing the interface is not enough: the default says it has no carry angles, and the
	// output stays as it was.
	EXPECT_FALSE(PlayerPickupCarryAnglesInWorld(defaults, player, yaw90, out));
	EXPECT_EQ(out, QAngle(5.0f, 5.0f, 5.0f));
	EXPECT_EQ(defaults->CarryAngles(), QAngle(0.0f, 0.0f, 0.0f));

	// The launch velocity is the direction times the object's mass.
	CHeldObject object;
	GiveObject(defaults, object);
	EXPECT_EQ(PlayerPickupLaunchVelocity(defaults, Vector(1.0f, 0.5f, 0.0f)), Vector(4.0f, 2.0f, 0.0f));
}

TEST_F(PlayerPickupTest, LaunchSpinIsRandomWithinSixHundred)
{
	CPlainDefaults *defaults = Make<CPlainDefaults>("info_target");
	Vector first = PlayerPickupLaunchAngularImpulse(defaults);
	bool differs = false;
	for (int i = 0; i < 200; ++i)
	{
		// Takes turns between an entity and null, so both ways are held to the same range, 100
		// draws each.
		const Vector spin = i % 2 ? PlayerPickupLaunchAngularImpulse(defaults) : PlayerPickupLaunchAngularImpulse(nullptr);
		for (float component : {spin.x, spin.y, spin.z})
		{
			EXPECT_GE(component, -600.0f);
			EXPECT_LE(component, 600.0f);
		}
		// One differing draw is enough; only a constant answer fails.
		differs = differs || !(spin == first);
	}
	EXPECT_TRUE(differs);
}

TEST_F(PlayerPickupTest, ForceDropReachesTheSingleHostOnlyForHeldObjects)
{
	struct CRecordingPlayer final : public CBasePlayer
	{
		// Records the call and drops nothing, so the test sees which entity reached the player.
		void ReleaseHeldObject(CBaseEntity *entity) override { m_Released.push_back(entity); }
		std::vector<CBaseEntity *> m_Released;
	};
	m_Engine.Globals().m_nMaxClients = 1;
	m_Context.ReserveEdict(1);
	CRecordingPlayer *player = Make<CRecordingPlayer>("player");
	CBaseEntity *crate = Make<CBaseEntity>("info_target");
	ForceDropFromPlayerGrip(crate);   // no physics object
	ForceDropFromPlayerGrip(nullptr);
	CHeldObject object;
	GiveObject(crate, object);
	ForceDropFromPlayerGrip(crate);   // not held
	// Checks three calls together: no physics object, a null entity, and an object that is not
	// held.
	EXPECT_TRUE(player->m_Released.empty());
	// Only this flag differs between the call that did nothing and the next one, which reaches the
	// player.
	object.m_nFlags = 0x0004;
	ForceDropFromPlayerGrip(crate);
	ASSERT_EQ(player->m_Released.size(), 1u);
	EXPECT_EQ(player->m_Released[0], crate);
	// With two client slots there is no single host: nothing happens.
	m_Engine.Globals().m_nMaxClients = 2;
	ForceDropFromPlayerGrip(crate);
	// The object still counts as held, so the client count alone stops a second release.
	EXPECT_EQ(player->m_Released.size(), 1u);
}
