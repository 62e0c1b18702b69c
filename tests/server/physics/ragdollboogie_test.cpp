// env_ragdoll_boogie: who it rides on, its pushes and their timing, the
// hand-over to a newer boogie, suppression and the arcs' schedule.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/ivphysics.h"
#include "entitytest.h"
#include "iotestentity.h"
#include "server/core/level/entitylist.h"
#include "server/physics/ragdollboogie.h"
#include "server/physics/ragdollprop.h"
#include "vstdlib/random.h"

namespace
{
// A ragdoll element's body that records the pushes it is given.
class CPushedObject final : public IPhysicsObject
{
public:
	// The mass is what a push is expected to scale with, so each element gets its own: 1 kg and 50
	// kg in Ragdoll().
	explicit CPushedObject(float mass) : m_flMass(mass) {}
	bool IsAsleep() const override { return false; }
	const CPhysCollide *GetCollisionModel() const override { return nullptr; }
	float GetSphereRadius() const override { return 0.0f; }
	bool IsStatic() const override { return false; }
	bool IsMoveable() const override { return true; }
	void *GetGameData() const override { return nullptr; }
	void GetPosition(Vector *, QAngle *) const override {}
	void SetPosition(const Vector &, const QAngle &, bool) override {}
	void SetVelocity(const Vector *, const Vector *) override {}
	IPhysicsShadowController *GetShadowController() const override { return nullptr; }
	bool GetShadowPosition(Vector *, QAngle *) const override { return false; }
	bool GetContactPoint(Vector *, IPhysicsObject **) const override { return false; }
	void RecheckCollisionFilter() override {}
	void GetVelocity(Vector *, Vector *) const override {}
	float GetMass() const override { return m_flMass; }
	// Nothing moves; the impulse is only stored. The number of entries tells how often the element
	// was pushed, the entries how hard.
	void ApplyForceCenter(const Vector &impulse) override { m_Pushes.push_back(impulse); }

	float m_flMass;
	std::vector<Vector> m_Pushes;
};

class BoogieTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// Start times in the tests are absolute and read against this clock: 10.0 is now, 12.0 is
		// two seconds ahead.
		m_Engine.Globals().m_flCurTime = 10.0f;
		// A fixed seed makes the random pushes the same on each run, so the checks on their spread
		// cannot fail by chance.
		RandomSeed(5);
	}
	void TearDown() override
	{
		for (CRagdollProp *ragdoll : m_Ragdolls)
			ragdoll->m_ragdoll.listCount = 0;   // the bodies are the test's
		// The counts must be zero by now: a ragdoll removed with its elements still listed would
		// treat bodies owned by m_Objects as its own to destroy.
		EntityTest::TearDown();
	}

	// A ragdoll of a light (1 kg) and a heavy (50 kg) element.
	CRagdollProp *Ragdoll()
	{
		// The ragdoll is not spawned from a model; its element list is filled in by hand below.
		auto *ragdoll = Make<CRagdollProp>("prop_ragdoll");
		m_Objects.push_back(std::make_unique<CPushedObject>(1.0f));
		m_Objects.push_back(std::make_unique<CPushedObject>(50.0f));
		ragdoll->m_ragdoll.listCount = 2;
		// The pair just added is at the end: for a second ragdoll the size is 4 and it gets bodies
		// 2 and 3. The raw pointers survive growth of the vector because it holds unique_ptrs, not
		// the bodies.
		ragdoll->m_ragdoll.list[0].pObject = m_Objects[m_Objects.size() - 2].get();
		ragdoll->m_ragdoll.list[1].pObject = m_Objects.back().get();
		m_Ragdolls.push_back(ragdoll);
		return ragdoll;
	}
	CPushedObject *Element(CRagdollProp *ragdoll, int index)
	{
		// The cast holds only for ragdolls made by Ragdoll(), which lists nothing but
		// CPushedObject.
		return static_cast<CPushedObject *>(ragdoll->m_ragdoll.list[index].pObject);
	}
	CRagdollBoogie *Start(CRagdollProp *ragdoll, float magnitude, float startTime, float length, int flags = 0)
	{
		// StartOn creates the entity without going through Make, so a boogie that did start has to
		// be handed to the context here. A refusal comes back as null for the test to check.
		CRagdollBoogie *boogie = CRagdollBoogie::StartOn(ragdoll, magnitude, startTime, length, flags);
		if (boogie)
			m_Context.Track(boogie);
		return boogie;
	}
	// Moves the clock only. No think runs by itself; the tests call BoogieThink directly.
	void At(float time) { m_Engine.Globals().m_flCurTime = time; }

	std::vector<std::unique_ptr<CPushedObject>> m_Objects;
	std::vector<CRagdollProp *> m_Ragdolls;
};
} // namespace

TEST_F(BoogieTest, OnlyARagdollGetsOneAndItRidesOnIt)
{
	EXPECT_EQ(Start(nullptr, 100.0f, 10.0f, 1.0f), nullptr);
	// A live entity that is no ragdoll must be refused just like null.
	auto *other = Make<CIoTestEntity>("info_target");
	EXPECT_EQ(CRagdollBoogie::StartOn(other, 100.0f, 10.0f, 1.0f, 0), nullptr);

	CRagdollProp *ragdoll = Ragdoll();
	CRagdollBoogie *boogie = Start(ragdoll, 100.0f, 10.0f, 1.0f);
	ASSERT_NE(boogie, nullptr);
	EXPECT_STREQ(boogie->GetClassname(), "env_ragdoll_boogie");
	EXPECT_EQ(boogie->MoveParentEntity(), ragdoll);
	EXPECT_EQ(boogie->FindThinkContext("ZapContext"), -1) << "no arcs without the electrical flag";
	CRagdollBoogie *electric = Start(Ragdoll(), 100.0f, 10.0f, 1.0f, SF_RAGDOLL_BOOGIE_ELECTRICAL);
	EXPECT_NE(electric->NextThinkTickOf("ZapContext"), -1);
}

TEST_F(BoogieTest, EachElementIsPushedInProportionToItsOwnMass)
{
	CRagdollProp *ragdoll = Ragdoll();
	// Length 0 gives the boogie no end and the clock stands still, so each of the 20 direct calls
	// pushes every element once.
	CRagdollBoogie *boogie = Start(ragdoll, 100.0f, 10.0f, 0.0f);
	for (int i = 0; i < 20; ++i)
		boogie->BoogieThink();
	for (int index = 0; index < 2; ++index)
	{
		CPushedObject *element = Element(ragdoll, index);
		ASSERT_EQ(element->m_Pushes.size(), 20u);
		float largest = 0.0f;
		for (const Vector &push : element->m_Pushes)
		{
			for (int axis = 0; axis < 3; ++axis)
			{
				// The bound holds per axis: 100 x 1 = 100 for the light element, 100 x 50 = 5000
				// for the heavy one.
				EXPECT_LE(std::fabs(push[axis]), 100.0f * element->m_flMass);
				largest = std::fmax(largest, std::fabs(push[axis]));
			}
		}
		// One of the 60 axis values must pass half the bound, 50 or 2500. Heavy pushes that
		// ignored the mass would stay at 100 or less and fail here.
		EXPECT_GT(largest, 50.0f * element->m_flMass) << "the pushes spread over the whole range";
	}
	// The next think is due 0.1 to 0.2 seconds after 10.0; the 0.015 on either side allows for
	// rounding to a tick.
	const float next = boogie->NextThinkTimeOrNever();
	EXPECT_GE(next, 10.1f - 0.015f);
	EXPECT_LE(next, 10.2f + 0.015f);
}

TEST_F(BoogieTest, ALaterStartWaitsButNoLengthIgnoresTheStartTime)
{
	CRagdollProp *waiting = Ragdoll();
	CRagdollBoogie *later = Start(waiting, 100.0f, 12.0f, 1.0f);
	later->BoogieThink();
	EXPECT_TRUE(Element(waiting, 0)->m_Pushes.empty());
	At(12.0f);
	later->BoogieThink();
	EXPECT_EQ(Element(waiting, 0)->m_Pushes.size(), 1u);
	// The end is start plus length, 12.0 + 1.0 = 13.0, and reaching it exactly is enough.
	At(13.0f);
	later->BoogieThink();
	EXPECT_TRUE(later->IsMarkedForDeletion()) << "its second is up";

	CRagdollProp *endless = Ragdoll();
	At(10.0f);
	// Same start time of 12.0, but with length 0 the push already comes at 10.0.
	CRagdollBoogie *forever = Start(endless, 100.0f, 12.0f, 0.0f);
	forever->BoogieThink();
	EXPECT_EQ(Element(endless, 0)->m_Pushes.size(), 1u);
}

TEST_F(BoogieTest, ANewerBoogieReplacesTheOldAndInheritsItsSuppression)
{
	CRagdollProp *ragdoll = Ragdoll();
	CRagdollBoogie *first = Start(ragdoll, 100.0f, 10.0f, 1.0f);
	// Suppression is requested on the ragdoll, not on a boogie, so a holder need not know that the
	// boogie was replaced meanwhile.
	CRagdollBoogie::IncrementSuppression(ragdoll);
	EXPECT_EQ(first->SuppressionCount(), 1);
	CRagdollBoogie *second = Start(ragdoll, 100.0f, 10.0f, 1.0f);
	EXPECT_TRUE(first->IsMarkedForDeletion());
	EXPECT_EQ(second->SuppressionCount(), 1);
	second->BoogieThink();
	EXPECT_TRUE(Element(ragdoll, 0)->m_Pushes.empty()) << "suppressed: no push";

	// Its time runs out while suppressed: it stays until the holder lets go.
	At(11.5f);
	// 11.5 is past the end at 10.0 + 1.0 = 11.0, so without the suppression this think would
	// delete it.
	second->BoogieThink();
	EXPECT_FALSE(second->IsMarkedForDeletion());
	// No think runs between this call and the checks: releasing the last hold does the deletion
	// itself.
	CRagdollBoogie::DecrementSuppression(ragdoll);
	EXPECT_TRUE(second->IsMarkedForDeletion());
	EXPECT_EQ(second->SuppressionCount(), 0);
}

TEST_F(BoogieTest, AForceThatIsNotFinitePushesNothing)
{
	CRagdollProp *ragdoll = Ragdoll();
	// A boogie is still created for such a force, so it is the think that must refuse. It has
	// started and has no end, which leaves the force as the only reason not to push.
	CRagdollBoogie *boogie = Start(ragdoll, std::nanf(""), 10.0f, 0.0f);
	boogie->BoogieThink();
	CRagdollBoogie *infinite = Start(Ragdoll(), INFINITY, 10.0f, 0.0f);
	infinite->BoogieThink();
	EXPECT_TRUE(Element(ragdoll, 0)->m_Pushes.empty());
	// m_Ragdolls.back() is the ragdoll made inline for the infinite boogie.
	EXPECT_TRUE(Element(m_Ragdolls.back(), 1)->m_Pushes.empty());
}
