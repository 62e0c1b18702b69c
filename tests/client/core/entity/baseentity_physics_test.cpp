// A client entity's link to its physics object: placement taken from the
// object and impulses handed to it.
#include <gtest/gtest.h>

#include <limits>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "game_shared/entity/movekinds.h"
#include "nullphysicsobject.h"
#include "spewcapture.h"
#include "testglobals.h"

namespace
{
class CPlacedObject final : public CNullPhysicsObject
{
public:
	bool IsAsleep() const override { return m_bAsleep; }
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		if (origin)
			*origin = m_Origin;
		if (angles)
			*angles = m_Angles;
	}
	void AddVelocity(const Vector *velocity, const Vector *angular) override
	{
		if (velocity)
			m_Velocity += *velocity;
		if (angular)
			m_Angular += *angular;
	}
	void RecheckCollisionFilter() override { ++m_nRechecks; }
	Vector m_Origin{0, 0, 0};
	QAngle m_Angles{0, 0, 0};
	bool m_bAsleep = false;
	Vector m_Velocity{0, 0, 0};
	Vector m_Angular{0, 0, 0};
	int m_nRechecks = 0;
};

struct ClientEntityPhysics : testing::Test
{
	void SetUp() override { C_BaseEntity::SetAbsoluteRecomputeAllowed(true); }
	CScopedTestGlobals m_Globals{gpGlobals};
};
} // namespace

// A physics-moved entity takes its object's placement; angles that are not
// finite become zero and a position that is not finite is not taken; a
// sleeping interactive-debris object turns to debris.
TEST_F(ClientEntityPhysics, SyncTakesTheObjectsPlacementWhenFinite)
{
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const struct
	{
		Vector origin;
		QAngle angles;
		Vector expectedOrigin;
		QAngle expectedAngles;
	} cases[] = {
		{Vector(1, 2, 3), QAngle(10, 20, 30), Vector(1, 2, 3), QAngle(10, 20, 30)},
		{Vector(1, 2, 3), QAngle(10, nan, 30), Vector(1, 2, 3), QAngle(0, 0, 0)},
		{Vector(inf, 2, 3), QAngle(10, 20, 30), Vector(7, 7, 7), QAngle(10, 20, 30)},
	};
	for (const auto &c : cases)
	{
		C_BaseEntity entity;
		entity.m_MoveType = MOVETYPE_VPHYSICS;
		entity.SetAbsoluteOrigin(Vector(7, 7, 7));
		CPlacedObject object;
		object.m_Origin = c.origin;
		object.m_Angles = c.angles;
		CSpewCapture spew;
		entity.SyncFromPhysics(&object);
		EXPECT_EQ(entity.GetAbsoluteOrigin(), c.expectedOrigin);
		EXPECT_EQ(entity.GetAbsoluteAngles(), c.expectedAngles);
	}
	C_BaseEntity entity;
	entity.m_MoveType = MOVETYPE_VPHYSICS;
	entity.m_CollisionGroup = 3;
	CPlacedObject object;
	object.m_bAsleep = true;
	entity.AssignPhysicsObject(&object);
	entity.SyncFromPhysics(&object);
	EXPECT_EQ(entity.m_CollisionGroup, COLLISION_GROUP_DEBRIS);
	EXPECT_EQ(object.m_nRechecks, 1);
	// Not physics-moved: nothing taken.
	entity.m_MoveType = MOVETYPE_NONE;
	object.m_Origin = Vector(5, 5, 5);
	entity.SyncFromPhysics(&object);
	EXPECT_EQ(entity.GetAbsoluteOrigin(), Vector(0, 0, 0));
	CSpewCapture spew;
	CPlacedObject other;
	entity.AssignPhysicsObject(&other);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Overwriting physics object for C_BaseEntity\n");
	entity.AssignPhysicsObject(nullptr);
}

// Impulses go to a physics-moved entity's object, else to its own velocity;
// a zero impulse does nothing.
TEST_F(ClientEntityPhysics, ImpulsesGoToTheObjectOrTheEntity)
{
	C_BaseEntity entity;
	CPlacedObject object;
	entity.AssignPhysicsObject(&object);
	entity.m_MoveType = MOVETYPE_VPHYSICS;
	entity.AddVelocityImpulse(Vector(1, 0, 0));
	entity.AddLocalVelocityImpulse(Vector(0, 2, 0));
	entity.AddAngularImpulse(Vector(0, 0, 3));
	EXPECT_EQ(object.m_Velocity, Vector(1, 2, 0));
	EXPECT_EQ(object.m_Angular, Vector(0, 0, 3));
	EXPECT_EQ(entity.CurrentAbsVelocity(), Vector(0, 0, 0));

	entity.m_MoveType = MOVETYPE_NONE;
	entity.AddVelocityImpulse(Vector(1, 0, 0));
	entity.AddLocalVelocityImpulse(Vector(0, 2, 0));
	entity.AddAngularImpulse(Vector(0, 0, 3));
	entity.AddAngularImpulse(Vector(0, 0, 0));
	EXPECT_EQ(entity.CurrentAbsVelocity(), Vector(1, 2, 0));
	EXPECT_EQ(entity.m_vecAngVelocity, Vector(0, 0, 3));
	EXPECT_EQ(object.m_Velocity, Vector(1, 2, 0)) << "the object is not touched";
	entity.AssignPhysicsObject(nullptr);
}

// Following a parent: attached at its origin, not moving, not solid, bone
// merged when asked; without a parent the entity stops following. A changed
// collision group makes the physics object recheck; the same one does not.
TEST_F(ClientEntityPhysics, FollowingAParentAndCollisionGroups)
{
	C_BaseEntity *parent = new C_BaseEntity;
	parent->InitNetworkedEntity(5, 1);
	parent->SetAbsoluteOrigin(Vector(10, 20, 30));
	C_BaseEntity *entity = new C_BaseEntity;
	entity->InitNetworkedEntity(6, 1);
	entity->SetAbsoluteOrigin(Vector(1, 1, 1));
	entity->m_MoveType = MOVETYPE_WALK;
	entity->AttachAndFollow(parent, true);
	EXPECT_EQ(entity->GetMoveParentEntity(), parent);
	EXPECT_EQ(entity->m_MoveType, MOVETYPE_NONE);
	EXPECT_NE(entity->GetEffectFlags() & EF_BONEMERGE, 0);
	EXPECT_NE(entity->GetSolidFlagBits() & 0x4, 0);
	EXPECT_EQ(entity->GetAbsoluteOrigin(), Vector(10, 20, 30));
	entity->AttachAndFollow(nullptr, false);
	EXPECT_EQ(entity->GetMoveParentEntity(), nullptr);
	EXPECT_EQ(entity->GetEffectFlags() & EF_BONEMERGE, 0);

	CPlacedObject object;
	entity->AssignPhysicsObject(&object);
	entity->SetCollisionGroupValue(entity->m_CollisionGroup);
	EXPECT_EQ(object.m_nRechecks, 0);
	entity->SetCollisionGroupValue(3);
	EXPECT_EQ(entity->m_CollisionGroup, 3);
	EXPECT_EQ(object.m_nRechecks, 1);
	entity->AssignPhysicsObject(nullptr);
	EXPECT_FALSE(entity->UsesAlternateTicks()) << "two client slots";
	entity->ReleaseObject();
	parent->ReleaseObject();
}
