// Ragdoll joints and constraint groups of the host's physics.
#include <gtest/gtest.h>

#include <cmath>

#include "host/physics/physics.h"
#include "host/physics/physicsconstraint.h"
#include "spewcapture.h"
#include "tier1/matrix3x4.h"

namespace
{
// A static post and a 10 kg bar held by it, under gravity.
class JointTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_Environment.SetGravity(Vector(0.0f, 0.0f, -800.0f));
		MakeBodies();
	}

	void MakeBodies()
	{
		PhysObjectParams params = {};
		params.mass = 10.0f;
		params.enableCollisions = true;
		m_pPost = m_Environment.CreatePolyObjectStatic(&m_Post, 0, Vector(0.0f, 0.0f, 100.0f), QAngle(0, 0, 0), &params);
		m_pBar = m_Environment.CreatePolyObject(&m_Bar, 0, Vector(0.0f, 0.0f, 100.0f), QAngle(0, 0, 0), &params);
		m_pBar->Wake();
	}

	// A joint at the post's origin (the bar's origin too), free to swing
	// about y within the limits and held on x and z.
	static RagdollJointParams Hinge(float minY, float maxY)
	{
		RagdollJointParams joint = {};
		SetIdentityMatrix3x4(joint.constraintToReference);
		SetIdentityMatrix3x4(joint.constraintToAttached);
		joint.parentIndex = 0;
		joint.childIndex = 1;
		joint.axes[1].minRotation = minY;
		joint.axes[1].maxRotation = maxY;
		joint.isActive = true;
		return joint;
	}

	Vector BarOrigin()
	{
		Vector origin;
		m_pBar->GetPosition(&origin, nullptr);
		return origin;
	}

	void Run(float seconds)
	{
		for (float t = 0.0f; t < seconds; t += 0.015f)
			m_Environment.Simulate(0.015f);
	}

	CPhysicsEnvironment m_Environment;
	// The post a small box at its origin; the bar reaches 40 units along +x
	// from its origin (its mass centre: gravity alone does not turn it).
	const CPhysCollide m_Post{Vector(-2.0f, -2.0f, -2.0f), Vector(2.0f, 2.0f, 2.0f)};
	const CPhysCollide m_Bar{Vector(4.0f, -1.0f, -1.0f), Vector(40.0f, 1.0f, 1.0f)};
	IPhysicsObject *m_pPost = nullptr;
	IPhysicsObject *m_pBar = nullptr;
};
} // namespace

TEST_F(JointTest, AJointHoldsTheBarAtItsOriginAndWithinItsLimits)
{
	struct Case
	{
		float minY, maxY;
		float expectedPitch;  // where the bar ends: at the limit it is pushed against
	} cases[] = {{-30.0f, 30.0f, 30.0f}, {-10.0f, 0.0f, 0.0f}, {-80.0f, 80.0f, 80.0f}, {-10.0f, 5.0f, 5.0f}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.maxY);
		if (!m_pBar)
			MakeBodies();
		ASSERT_NE(m_Environment.CreateRagdollConstraint(m_pPost, m_pBar, nullptr, Hinge(c.minY, c.maxY)), nullptr);
		// The bar's mass centre is its origin: push its tip down to turn it.
		for (int i = 0; i < 100; ++i)
		{
			Vector tip;
			m_pBar->LocalToWorldVector(&tip, Vector(40.0f, 0.0f, 0.0f));
			m_pBar->ApplyForceOffset(Vector(0.0f, 0.0f, -20.0f), BarOrigin() + tip);
			m_Environment.Simulate(0.015f);
		}
		const Vector origin = BarOrigin();
		EXPECT_NEAR(origin.x, 0.0f, 0.5f) << "the joint keeps the bar's origin at the post";
		EXPECT_NEAR(origin.z, 100.0f, 0.5f);
		QAngle angles;
		m_pBar->GetPosition(nullptr, &angles);
		// Pitch down is positive in the game's angles.
		EXPECT_NEAR(angles.x, c.expectedPitch, 2.0f);
		EXPECT_NEAR(angles.z, 0.0f, 1.0f);
		m_Environment.DestroyObject(m_pBar);
		m_Environment.DestroyObject(m_pPost);
		m_pBar = m_pPost = nullptr;
	}
	EXPECT_EQ(m_Environment.GetConstraintCount(), 4) << "joints outlive their objects until destroyed";
}

TEST_F(JointTest, FrictionSlowsTheTurnOfAJoint)
{
	// The same spin given to the bar about y, with and without friction on
	// that axis: friction stops it sooner (well before its 80-degree limit).
	float turned[2] = {};
	for (int withFriction = 0; withFriction < 2; ++withFriction)
	{
		if (!m_pBar)
			MakeBodies();
		RagdollJointParams joint = Hinge(-80.0f, 80.0f);
		joint.axes[1].torque = withFriction ? 2000.0f : 0.0f;
		ASSERT_NE(m_Environment.CreateRagdollConstraint(m_pPost, m_pBar, nullptr, joint), nullptr);
		const Vector spin(0.0f, 60.0f, 0.0f);  // degrees per second about its own y
		m_pBar->SetVelocity(nullptr, &spin);
		Run(0.5f);
		QAngle angles;
		m_pBar->GetPosition(nullptr, &angles);
		turned[withFriction] = std::fabs(angles.x);
		m_Environment.DestroyObject(m_pBar);
		m_Environment.DestroyObject(m_pPost);
		m_pBar = m_pPost = nullptr;
	}
	EXPECT_GT(turned[0], 20.0f) << "a free joint turns on";
	EXPECT_LT(turned[1], turned[0] * 0.5f);
}

TEST_F(JointTest, GroupedJointsActOnceTheGroupIsActivated)
{
	IPhysicsConstraintGroup *group = m_Environment.CreateConstraintGroup(ConstraintGroupParams{0, 15, 3.0f});
	ASSERT_NE(group, nullptr);
	ASSERT_NE(m_Environment.CreateRagdollConstraint(m_pPost, m_pBar, group, Hinge(-30.0f, 30.0f)), nullptr);
	EXPECT_TRUE(m_pBar->IsAttachedToConstraint(false));
	EXPECT_FALSE(m_pBar->IsAttachedToConstraint(true)) << "both belong to the same owner (none)";
	int owner = 0;
	m_pPost->SetGameData(&owner);
	EXPECT_TRUE(m_pBar->IsAttachedToConstraint(true));
	Run(0.3f);
	EXPECT_LT(BarOrigin().z, 90.0f) << "before activation the bar falls";

	m_pBar->SetPosition(Vector(0.0f, 0.0f, 100.0f), QAngle(0, 0, 0), true);
	group->Activate();
	Run(1.0f);
	EXPECT_NEAR(BarOrigin().z, 100.0f, 0.5f);
	EXPECT_FALSE(group->IsInErrorState());
}

TEST_F(JointTest, AJointStretchedForTheMinimumTicksPutsItsGroupInErrorUntilCleared)
{
	// A frozen bar 10 units from where the joint wants it: the joint cannot
	// pull it back, so it stays stretched by 10 (tolerance 3).
	m_pBar->EnableMotion(false);
	m_pBar->SetPosition(Vector(10.0f, 0.0f, 100.0f), QAngle(0, 0, 0), true);
	IPhysicsConstraintGroup *group = m_Environment.CreateConstraintGroup(ConstraintGroupParams{2, 15, 3.0f});
	IPhysicsConstraint *joint = m_Environment.CreateRagdollConstraint(m_pPost, m_pBar, group, Hinge(-30.0f, 30.0f));
	ASSERT_NE(joint, nullptr);
	EXPECT_NEAR(static_cast<CPhysicsRagdollConstraint *>(joint)->Stretch(), 10.0f, 1e-3f);
	group->Activate();
	for (int i = 0; i < 14; ++i)
		m_Environment.Simulate(0.015f);
	EXPECT_FALSE(group->IsInErrorState()) << "14 stretched sub-steps";
	m_Environment.Simulate(0.015f);
	EXPECT_TRUE(group->IsInErrorState()) << "the 15th";
	group->ClearErrorState();
	EXPECT_FALSE(group->IsInErrorState());
	m_Environment.Simulate(0.015f);
	EXPECT_FALSE(group->IsInErrorState()) << "the count starts again";

	// Destroying the group leaves the joint, without a group, acting.
	m_Environment.DestroyConstraintGroup(group);
	EXPECT_EQ(static_cast<CPhysicsRagdollConstraint *>(joint)->Group(), nullptr);
	EXPECT_TRUE(static_cast<CPhysicsRagdollConstraint *>(joint)->m_bInWorld);
	m_Environment.DestroyConstraint(joint);
	EXPECT_EQ(m_Environment.GetConstraintCount(), 0);
	EXPECT_FALSE(m_pBar->IsAttachedToConstraint(false));
}

TEST_F(JointTest, BadJointsAreRefused)
{
	CPhysicsEnvironment other;
	PhysObjectParams params = {};
	params.mass = 1.0f;
	IPhysicsObject *stranger = other.CreatePolyObject(&m_Post, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
	IPhysicsConstraintGroup *foreignGroup = other.CreateConstraintGroup(ConstraintGroupParams{0, 15, 3.0f});
	CSpewCapture spew;
	EXPECT_EQ(m_Environment.CreateRagdollConstraint(nullptr, m_pBar, nullptr, Hinge(-1, 1)), nullptr);
	EXPECT_EQ(m_Environment.CreateRagdollConstraint(m_pBar, m_pBar, nullptr, Hinge(-1, 1)), nullptr);
	EXPECT_EQ(m_Environment.CreateRagdollConstraint(m_pPost, stranger, nullptr, Hinge(-1, 1)), nullptr);
	EXPECT_EQ(m_Environment.CreateRagdollConstraint(m_pPost, m_pBar, foreignGroup, Hinge(-1, 1)), nullptr);
	EXPECT_EQ(m_Environment.GetConstraintCount(), 0);
	EXPECT_NE(spew.Text().find("CreateRagdollConstraint: a joint needs two different objects of this environment"),
		std::string::npos);
	EXPECT_NE(spew.Text().find("CreateRagdollConstraint: the constraint group is not in this environment"),
		std::string::npos);

	// Frames and limits that are not finite hold as identity and 0.
	RagdollJointParams broken = Hinge(std::nanf(""), INFINITY);
	broken.constraintToAttached[0][3] = std::nanf("");
	ASSERT_NE(m_Environment.CreateRagdollConstraint(m_pPost, m_pBar, nullptr, broken), nullptr);
	Run(1.0f);
	const Vector origin = BarOrigin();
	EXPECT_NEAR(origin.x, 0.0f, 0.5f);
	EXPECT_NEAR(origin.z, 100.0f, 0.5f);
	QAngle angles;
	m_pBar->GetPosition(nullptr, &angles);
	EXPECT_NEAR(angles.x, 0.0f, 2.0f) << "locked";
}

TEST_F(JointTest, GroupsAndJointsAreSavedAsRecordsAndMadeAgainBetweenRestoredObjects)
{
	IPhysicsConstraintGroup *group = m_Environment.CreateConstraintGroup(ConstraintGroupParams{2, 15, 3.0f});
	RagdollJointParams hinge = Hinge(-30.0f, 30.0f);
	hinge.axes[1].torque = 4.0f;
	hinge.useClockwiseRotations = true;
	hinge.constraint.bodyMassScale[0] = 1.0f;
	hinge.constraint.bodyMassScale[1] = 3.0f;
	IPhysicsConstraint *joint = m_Environment.CreateRagdollConstraint(m_pPost, m_pBar, group, hinge);
	ASSERT_NE(joint, nullptr);
	group->Activate();

	// Saved as a level is: objects, then groups, then joints.
	std::vector<std::vector<unsigned char>> records;
	const std::pair<const void *, int> saved[] = {{m_pPost, 1}, {m_pBar, 1}, {group, 4}, {joint, 5}};
	for (const auto &[object, kind] : saved)
	{
		const int length = m_Environment.SaveObject(object, kind, nullptr, 0);
		ASSERT_GT(length, 0) << kind;
		records.emplace_back(static_cast<size_t>(length));
		ASSERT_EQ(m_Environment.SaveObject(object, kind, records.back().data(), length), length);
	}
	EXPECT_EQ(m_Environment.SaveObject(joint, 4, records[0].data(), 32), 0) << "a joint is no group";

	CPhysicsEnvironment other;
	other.SetGravity(Vector(0.0f, 0.0f, -800.0f));
	PhysRestoreObjectParams post = {&m_Post, nullptr, "post"};
	PhysRestoreObjectParams bar = {&m_Bar, nullptr, "bar"};
	auto *postCopy = static_cast<IPhysicsObject *>(other.RestoreObject(1, records[0].data(),
		static_cast<int>(records[0].size()), post));
	auto *barCopy = static_cast<IPhysicsObject *>(other.RestoreObject(1, records[1].data(),
		static_cast<int>(records[1].size()), bar));
	ASSERT_NE(postCopy, nullptr);
	ASSERT_NE(barCopy, nullptr);
	auto *groupCopy = static_cast<CPhysicsConstraintGroup *>(
		other.RestoreObject(4, records[2].data(), static_cast<int>(records[2].size()), post));
	ASSERT_NE(groupCopy, nullptr);
	EXPECT_TRUE(groupCopy->IsActive());
	EXPECT_EQ(groupCopy->Params().additionalIterations, 2);
	EXPECT_EQ(groupCopy->Params().minErrorTicks, 15);
	EXPECT_EQ(groupCopy->Params().errorTolerance, 3.0f);
	auto *jointCopy = static_cast<CPhysicsRagdollConstraint *>(
		other.RestoreObject(5, records[3].data(), static_cast<int>(records[3].size()), post));
	ASSERT_NE(jointCopy, nullptr);
	EXPECT_EQ(jointCopy->GetReferenceObject(), postCopy);
	EXPECT_EQ(jointCopy->GetAttachedObject(), barCopy);
	EXPECT_EQ(jointCopy->Group(), groupCopy);
	EXPECT_EQ(jointCopy->Params().axes[1].maxRotation, 30.0f);
	EXPECT_EQ(jointCopy->Params().axes[1].torque, 4.0f);
	EXPECT_TRUE(jointCopy->Params().useClockwiseRotations);
	EXPECT_EQ(jointCopy->Params().constraint.bodyMassScale[0], 1.0f);
	EXPECT_EQ(jointCopy->Params().constraint.bodyMassScale[1], 3.0f);
	EXPECT_TRUE(jointCopy->m_bInWorld) << "its group was active";
	for (int i = 0; i < 60; ++i)
		other.Simulate(0.015f);
	Vector origin;
	barCopy->GetPosition(&origin, nullptr);
	EXPECT_NEAR(origin.z, 100.0f, 0.5f) << "the joint holds the restored bar";

	// After the restore, or with a short or foreign record, a joint makes
	// nothing: its objects' numbers mean nothing any more.
	other.PostRestore();
	EXPECT_EQ(other.RestoreObject(5, records[3].data(), static_cast<int>(records[3].size()), post), nullptr);
	EXPECT_EQ(other.RestoreObject(5, records[3].data(), 100, post), nullptr);
	EXPECT_EQ(other.RestoreObject(4, records[3].data(), static_cast<int>(records[3].size()), post), nullptr);
	EXPECT_EQ(other.GetConstraintCount(), 1);
}

// Two 10 kg boxes welded 40 units apart, in no gravity; the first is thrown
// along +x at 100 units/s. Weighed as they are, the pair goes on at half
// the speed; with the second side's mass scale 50 the joint treats it as
// 500 kg, so the pair nearly stops (100 / 51); a bad scale counts as 1.
TEST(JointMassScaleTest, AHeavierScaledSideTakesLessOfTheJointsPush)
{
	struct Case
	{
		float attachedScale;
		float expectedSpeed;
	} cases[] = {{1.0f, 50.0f}, {50.0f, 100.0f / 51.0f}, {-3.0f, 50.0f}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.attachedScale);
		CPhysicsEnvironment environment;
		environment.SetGravity(Vector(0.0f, 0.0f, 0.0f));
		const CPhysCollide box(Vector(-2.0f, -2.0f, -2.0f), Vector(2.0f, 2.0f, 2.0f));
		PhysObjectParams params = {};
		params.mass = 10.0f;
		params.enableCollisions = true;
		IPhysicsObject *thrown = environment.CreatePolyObject(&box, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
		IPhysicsObject *carrier = environment.CreatePolyObject(&box, 0, Vector(40, 0, 0), QAngle(0, 0, 0), &params);
		RagdollJointParams weld = {};
		SetIdentityMatrix3x4(weld.constraintToReference);
		SetIdentityMatrix3x4(weld.constraintToAttached);
		weld.constraintToReference[0][3] = 20.0f;
		weld.constraintToAttached[0][3] = -20.0f;
		weld.parentIndex = weld.childIndex = -1;
		weld.isActive = true;
		weld.constraint.bodyMassScale[0] = 1.0f;
		weld.constraint.bodyMassScale[1] = c.attachedScale;
		ASSERT_NE(environment.CreateRagdollConstraint(thrown, carrier, nullptr, weld), nullptr);
		const Vector speed(100.0f, 0.0f, 0.0f);
		thrown->SetVelocity(&speed, nullptr);
		thrown->Wake();
		carrier->Wake();
		for (int i = 0; i < 20; ++i)
			environment.Simulate(0.015f);
		Vector thrownVelocity, carrierVelocity;
		thrown->GetVelocity(&thrownVelocity, nullptr);
		carrier->GetVelocity(&carrierVelocity, nullptr);
		EXPECT_NEAR(carrierVelocity.x, c.expectedSpeed, 1.0f);
		EXPECT_NEAR(thrownVelocity.x, c.expectedSpeed, 1.0f);
	}
}
