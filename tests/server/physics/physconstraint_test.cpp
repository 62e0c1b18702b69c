// Constraint entities over the host's physics: attachments, limits, breaking,
// on and off, anchors and teleports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hostphysicsentitytest.h"
#include "game_shared/entity/movekinds.h"
#include "host/physics/constraints.h"
#include "host/physics/physics.h"
#include "iotestentity.h"
#include "server/core/io/eventqueue.h"
#include "server/physics/physconstraint.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "spewcapture.h"

namespace
{
// Runs constraint entities against the host's own physics, not a mock, so breaking and holding
// come from simulated steps. Tests place boxes, create a constraint that names them through its
// attach keys, and then look both at the entity and at the physics constraint behind it. An empty
// attach name stands for the world. A constraint that cannot be built marks itself for deletion,
// so tests check for that mark or for a non-null m_pConstraint before going on.
class ConstraintEntityTest : public HostPhysicsEntityTest
{
protected:
	static const CPhysicsJoint *Joint(CPhysConstraint *constraint)
	{
		// The entity holds only the interface, while the break limits are on the host's joint
		// class. The cast is valid because this fixture creates constraints with the host's
		// physics.
		return static_cast<const CPhysicsJoint *>(constraint->m_pConstraint);
	}
};
} // namespace

TEST_F(ConstraintEntityTest, LimitsArePoundsTurnedIntoKilogramsAndNonFiniteOnesAreNone)
{
	struct Case
	{
		const char *value;
		// 22 / 2.2 = 10 exactly. The finer factor 0.4536 would give 9.98 and miss the tolerance of
		// 1e-4. A stored 0 means no limit, and text that parses to nan or infinity ends up there
		// too.
		float kilograms;
	} cases[] = {{"22", 10.0f}, {"0", 0.0f}, {"nan", 0.0f}, {"inf", 0.0f}, {"-inf", 0.0f}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.value);
		MakeBox("box", Vector(0, 0, 100));
		auto *weld = MakeConstraint<CPhysFixed>("phys_constraint", "", "box", Vector(0, 0, 100),
			{{"forcelimit", c.value}, {"torquelimit", c.value}});
		ASSERT_NE(weld->m_pConstraint, nullptr);
		EXPECT_NEAR(Joint(weld)->BreakParams().forceLimit, c.kilograms, 1e-4f);
		EXPECT_NEAR(Joint(weld)->BreakParams().torqueLimit, c.kilograms, 1e-4f);
		// Each row makes a box with the same name, so the old one must go before the next
		// constraint looks it up.
		m_Context.RemoveEntities();
	}
}

TEST_F(ConstraintEntityTest, AttachmentsPutTheWorldAtSideZero)
{
	CBaseEntity *box = MakeBox("box", Vector(0, 0, 100));
	// Only "attach1": the box moves to side 1 (swapped); a length then takes
	// "attachpoint" as side 0's point and the origin as side 1's.
	auto *length = MakeConstraint<CPhysLength>("phys_lengthconstraint", "box", "", Vector(0, 0, 100),
		{{"attachpoint", "0 0 150"}});
	ASSERT_NE(length->m_pConstraint, nullptr);
	EXPECT_EQ(length->m_pConstraint->GetReferenceObject(), g_pWorldPhysicsObject);
	EXPECT_EQ(length->m_pConstraint->GetAttachedObject(), box->PhysicsObject());
	EXPECT_EQ(length->m_offset[0], Vector(0, 0, 150));
	// Offsets are local to each side. The constraint's origin coincides with the box at height
	// 100, so side 1 gets 0, while the world side keeps the plain coordinates.
	EXPECT_EQ(length->m_offset[1], Vector(0, 0, 0));
	// Only "attach2": not swapped.
	auto *other = MakeConstraint<CPhysLength>("phys_lengthconstraint", "", "box", Vector(0, 0, 100),
		{{"attachpoint", "0 0 150"}});
	EXPECT_EQ(other->m_pConstraint->GetReferenceObject(), g_pWorldPhysicsObject);
	EXPECT_EQ(other->m_offset[0], Vector(0, 0, 100));
	// Here the attach point belongs to the box: 150 - 100 = 50 above its centre.
	EXPECT_EQ(other->m_offset[1], Vector(0, 0, 50));

	CSpewCapture spew;
	// With both names empty there is nothing to attach, and the entity leaves silently. A name
	// that is given but not found, as below, is reported.
	auto *empty = MakeConstraint<CPhysBallSocket>("phys_ballsocket", "", "", Vector(0, 0, 100));
	EXPECT_TRUE(empty->IsMarkedForDeletion());
	EXPECT_EQ(spew.Text(), "");
	auto *bogus = MakeConstraint<CPhysBallSocket>("phys_ballsocket", "missing", "box", Vector(0, 0, 100));
	EXPECT_TRUE(bogus->IsMarkedForDeletion());
	EXPECT_EQ(spew.Text(), "Bogus constraint phys_ballsocket (attaches missing to box)\n");
}

TEST_F(ConstraintEntityTest, TwoStaticObjectsAreRefused)
{
	// The last argument makes the box static. A constraint between two objects that cannot move
	// would have no effect.
	MakeBox("wall", Vector(0, 0, 100), true);
	MakeBox("floor", Vector(0, 0, 50), true);
	struct Case
	{
		// An empty second name means the world, which is static as well, so it is refused in the
		// same way and named "world" in the message.
		const char *attach2;
		const char *text;
	} cases[] = {
		{"floor", "Constraint (phys_hinge) attached to two static objects (wall and floor)!!!\n"},
		{"", "Constraint (phys_hinge) attached to two static objects (wall and world)!!!\n"},
	};
	for (const Case &c : cases)
	{
		CSpewCapture spew;
		auto *hinge = MakeConstraint<CPhysHinge>("phys_hinge", "wall", c.attach2, Vector(0, 0, 100),
			{{"hingeaxis", "0 0 200"}});
		EXPECT_TRUE(hinge->IsMarkedForDeletion());
		EXPECT_EQ(spew.Text(), c.text);
	}
}

TEST_F(ConstraintEntityTest, AnOverloadedConstraintBreaksOnceWithItsSoundAndOutput)
{
	// The box (10 kg, 152 N under 600 in/s^2) hangs from the world on a
	// weld rated for 20 lb (9.1 kg, 89 N): it breaks on the first sub-step.
	CBaseEntity *box = MakeBox("box", Vector(0, 0, 100));
	box->PhysicsObject()->Wake();
	auto *receiver = Make<CIoTestEntity>("receiver", "relay");
	m_Engine.AddSoundScript("Metal.Break", {"metal/break.wav"});
	auto *weld = MakeConstraint<CPhysFixed>("phys_constraint", "box", "", Vector(0, 0, 100),
		{{"forcelimit", "20"}, {"breaksound", "Metal.Break"}, {"OnBreak", "relay,TakeVoid,,0,-1"}});
	ASSERT_NE(weld->m_pConstraint, nullptr);
	// Five steps go on well past the break, so the single sound and single output below show that
	// it is not reported again.
	for (int i = 0; i < 5; ++i)
		PhysicsStep(0.015f);
	EXPECT_TRUE(weld->IsMarkedForDeletion());
	// The broken constraint is switched off but still exists while the entity waits for deletion,
	// so reading it here is valid.
	EXPECT_FALSE(weld->m_pConstraint->IsActive());
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u);
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].wave, "metal/break.wav");
	// OnBreak only queues its event. The receiver sees nothing until the queue is serviced.
	ServiceEntityEventQueue();
	ASSERT_EQ(receiver->m_Received.size(), 1u);
	EXPECT_EQ(receiver->m_Received[0].input, "TakeVoid");
	EXPECT_EQ(receiver->m_Received[0].caller, weld);
}

TEST_F(ConstraintEntityTest, TurnOffFreesTheObjectsAndTurnOnHoldsThemAgain)
{
	CBaseEntity *box = MakeBox("box", Vector(0, 0, 100));
	// Spawn flag 4 creates the constraint switched off, so TurnOn has something to change.
	auto *weld = MakeConstraint<CPhysFixed>("phys_constraint", "box", "", Vector(0, 0, 100), {{"spawnflags", "4"}});
	ASSERT_NE(weld->m_pConstraint, nullptr);
	EXPECT_FALSE(weld->m_pConstraint->IsActive());
	// The game flag is on the box from the moment of creation, even though the weld is still off.
	// TurnOff clears it again.
	EXPECT_TRUE(box->PhysicsObject()->GetGameFlags() & 0x0002);
	variant_t empty;
	weld->ReceiveInput("TurnOn", nullptr, nullptr, empty, 0);
	EXPECT_TRUE(weld->m_pConstraint->IsActive());
	weld->ReceiveInput("TurnOff", nullptr, nullptr, empty, 0);
	EXPECT_FALSE(weld->m_pConstraint->IsActive());
	EXPECT_FALSE(box->PhysicsObject()->GetGameFlags() & 0x0002);
	// Switching off is not breaking: the entity stays and can be turned on again.
	EXPECT_FALSE(weld->IsMarkedForDeletion());
}

TEST_F(ConstraintEntityTest, ARagdollConstraintNeverBreaksFromItsForceLimit)
{
	CBaseEntity *box = MakeBox("box", Vector(0, 0, 100));
	box->PhysicsObject()->Wake();
	auto *joint = MakeConstraint<CRagdollConstraint>("phys_ragdollconstraint", "box", "", Vector(0, 0, 100),
		{{"forcelimit", "0.001"}, {"torquelimit", "0.001"}});
	ASSERT_NE(joint->m_pConstraint, nullptr);
	for (int i = 0; i < 20; ++i)
		m_Environment.Simulate(0.015f);
	// Limits this far below the box's weight would snap a weld on its first step, so twenty steps
	// without a break show that the ragdoll joint does not apply them.
	EXPECT_FALSE(joint->IsMarkedForDeletion());
	EXPECT_TRUE(joint->m_pConstraint->IsActive());
}

TEST_F(ConstraintEntityTest, TheNewestAnchorOfANameWins)
{
	CBaseEntity *first = MakeBox("first", Vector(0, 0, 100));
	CBaseEntity *second = MakeBox("second", Vector(50, 0, 100));
	for (CBaseEntity *parent : {first, second})
	{
		auto *anchor = Make<CConstraintAnchor>("info_constraint_anchor", "hook");
		// Parent and local offset must be in place before the spawn, because the anchor records
		// them there and then deletes itself.
		anchor->StoreMoveParent(parent);
		anchor->StoreLocalOriginValue(Vector(0, 0, 4));
		anchor->SpawnEntity();
		EXPECT_TRUE(anchor->IsMarkedForDeletion());
	}
	// Both anchors are called "hook". The ball sits where the second one was, 4 units above its
	// box at height 100.
	auto *ball = MakeConstraint<CPhysBallSocket>("phys_ballsocket", "", "hook", Vector(50, 0, 104));
	ASSERT_NE(ball->m_pConstraint, nullptr);
	EXPECT_EQ(ball->m_pConstraint->GetAttachedObject(), second->PhysicsObject());
}

TEST_F(ConstraintEntityTest, TwoTeleportNoticesInATickMoveThePartnerOnce)
{
	CBaseEntity *a = MakeBox("a", Vector(0, 0, 100));
	CBaseEntity *b = MakeBox("b", Vector(20, 0, 100));
	auto *ball = MakeConstraint<CPhysBallSocket>("phys_ballsocket", "a", "b", Vector(10, 0, 100));
	ASSERT_NE(ball->m_pConstraint, nullptr);
	// a was teleported 30 units up from where it was.
	a->SetAbsoluteOrigin(Vector(0, 0, 130));
	// The notice carries the place a came from, and a itself already stands at the new one. The
	// difference, 30 units up, is what the partner has to follow.
	TeleportEventParams_t params = {Vector(0, 0, 100), QAngle(0, 0, 0), true};
	ball->OnSystemEvent(a, 0, &params);
	// Repeating the move would put b at height 160. Ignoring a second notice in the same tick
	// keeps it at 130.
	ball->OnSystemEvent(a, 0, &params);
	EXPECT_NEAR(b->CurrentAbsOrigin().DistanceTo(Vector(20, 0, 130)), 0.0f, 1e-3f);
	// The next tick takes a notice again.
	m_Engine.Globals().m_nTickCount++;
	a->SetAbsoluteOrigin(Vector(0, 0, 160));
	params.prevOrigin = Vector(0, 0, 130);
	ball->OnSystemEvent(a, 0, &params);
	EXPECT_NEAR(b->CurrentAbsOrigin().DistanceTo(Vector(20, 0, 160)), 0.0f, 1e-3f);

	CSpewCapture spew;
	CBaseEntity *stranger = MakeBox("c", Vector(0, 0, 0));
	// The entity owns neither of the two physics objects, so there is no telling which side moved,
	// and the call reports that.
	PhysicsTeleportConstrainedPartner(stranger, a->PhysicsObject(), b->PhysicsObject(), Vector(0, 0, 0),
		QAngle(0, 0, 0), true);
	EXPECT_EQ(spew.Text(), "Bogus teleport notification!!\n");
}
