// phys_spring over the host's physics: what it attaches, its points and
// length, bad keys, and the spring the engine simulates.
#include <gtest/gtest.h>

#include <cmath>

#include "host/physics/constraints.h"
#include "hostphysicsentitytest.h"
#include "server/physics/physspring.h"
#include "spewcapture.h"

namespace
{
class SpringTest : public HostPhysicsEntityTest
{
protected:
	// Takes a spring through its whole setup. The boxes it names must exist before the call, since
	// activation looks them up. The axis is a point in the world, not an offset: origin 200 with
	// axis 100 gives ends at 200 and 100.
	CPhysicsSpring *MakeSpring(const char *attach1, const char *attach2, const Vector &origin, const char *axis,
		std::initializer_list<std::pair<const char *, const char *>> keys = {})
	{
		std::vector<std::pair<const char *, const char *>> all(keys);
		// Added last, so the axis argument wins over a "springaxis" among the extra keys.
		all.emplace_back("springaxis", axis);
		auto *spring = Make<CPhysicsSpring>("phys_spring", "spring");
		spring->ApplyKeyValue("attach1", attach1);
		spring->ApplyKeyValue("attach2", attach2);
		for (const auto &[key, value] : all)
			spring->ApplyKeyValue(key, value);
		// The origin is one end of the spring, so it has to be set before the spawn and activation
		// that work out the points.
		spring->SetAbsoluteOrigin(origin);
		spring->SpawnEntity();
		spring->ActivateOnLevelStart();
		return spring;
	}
};
} // namespace

TEST_F(SpringTest, OneAttachmentTiesItToTheWorldAndNoneRemovesIt)
{
	CBaseEntity *crate = MakeBox("crate", Vector(0, 0, 100));
	CPhysicsSpring *spring = MakeSpring("crate", "", Vector(0, 0, 200), "0 0 100");
	ASSERT_NE(spring->m_pSpring, nullptr);
	// With a single attachment the world takes the start and the crate the end, although the crate
	// was named as the first one.
	EXPECT_EQ(spring->m_pSpring->GetStartObject(), g_pWorldPhysicsObject);
	EXPECT_EQ(spring->m_pSpring->GetEndObject(), crate->PhysicsObject());

	CSpewCapture spew;
	// An empty name and a name that matches nothing count the same: with neither end found, the
	// spring reports it and removes itself.
	CPhysicsSpring *lost = MakeSpring("", "missing", Vector(0, 0, 200), "0 0 100");
	EXPECT_EQ(lost->m_pSpring, nullptr);
	EXPECT_TRUE(lost->IsMarkedForDeletion());
	EXPECT_EQ(spew.DevText(), "ERROR: Can't init spring spring from \"\" to \"missing\"\n");
}

TEST_F(SpringTest, PointsSwapWhenTheEndObjectSitsByTheOriginAndLengthZeroIsTheirDistance)
{
	MakeBox("top", Vector(0, 0, 200));
	MakeBox("bottom", Vector(0, 0, 100));
	// The end object ("bottom") is next to the origin: the points swap.
	CPhysicsSpring *swapped = MakeSpring("top", "bottom", Vector(0, 0, 100), "0 0 200", {{"length", "0"}});
	// The origin at 100 lies by "bottom", the second object. Swapping puts each point at its own
	// box, and the zero length becomes 200 - 100 = 100.
	ASSERT_NE(swapped->m_pSpring, nullptr);
	EXPECT_EQ(swapped->m_start, Vector(0, 0, 200));
	EXPECT_EQ(swapped->m_end, Vector(0, 0, 100));
	EXPECT_FLOAT_EQ(swapped->m_tempLength, 100.0f);

	CPhysicsSpring *straight = MakeSpring("top", "bottom", Vector(0, 0, 200), "0 0 100", {{"length", "40"}});
	EXPECT_EQ(straight->m_start, Vector(0, 0, 200));
	EXPECT_EQ(straight->m_end, Vector(0, 0, 100));
	// A length other than zero is kept, although the points are 60 units further apart than that.
	EXPECT_FLOAT_EQ(straight->m_tempLength, 40.0f);
}

TEST_F(SpringTest, KeysThatAreNotNumbersTakeTheirDefaults)
{
	MakeBox("crate", Vector(0, 0, 100));
	auto *spring = Make<CPhysicsSpring>("phys_spring", "spring");
	spring->ApplyKeyValue("attach1", "crate");
	spring->ApplyKeyValue("springaxis", "0 0 100");
	// Written straight into the fields, so the non-finite values reach the spawn whatever the key
	// parser would have made of them.
	spring->m_tempConstant = std::nanf("");
	spring->m_tempLength = INFINITY;
	spring->m_tempDamping = -INFINITY;
	spring->SetAbsoluteOrigin(Vector(0, 0, 200));
	spring->SpawnEntity();
	spring->ActivateOnLevelStart();
	ASSERT_NE(spring->m_pSpring, nullptr);
	EXPECT_FLOAT_EQ(spring->m_tempConstant, 150.0f);
	EXPECT_FLOAT_EQ(spring->m_tempLength, 100.0f);   // the default 0: the distance
	EXPECT_FLOAT_EQ(spring->m_tempDamping, 2.0f);

	variant_t value;
	value.AssignFloat(25.0f);
	spring->ReceiveInput("SetSpringLength", nullptr, nullptr, value, 0);
	// Read from the joint itself, to show that the input changes the spring being simulated and
	// not just the entity's stored key.
	EXPECT_FLOAT_EQ(static_cast<const CSpringJoint *>(spring->m_pSpring)->Length(), 25.0f);
}

TEST_F(SpringTest, AHangingCrateSettlesWhereTheSpringHoldsItsWeight)
{
	// 10 kg under 600 in/s^2 on 300 per inch: 20 inches past the natural 50.
	CBaseEntity *crate = MakeBox("crate", Vector(0, 0, 150));
	crate->PhysicsObject()->Wake();
	MakeSpring("crate", "", Vector(0, 0, 200), "0 0 150",
		{{"constant", "300"}, {"length", "50"}, {"damping", "40"}});
	// 600 steps of 0.015 make 9 seconds, time for the damping to stop the bouncing.
	for (int i = 0; i < 600; ++i)
		m_Environment.Simulate(0.015f);
	Vector position;
	crate->PhysicsObject()->GetPosition(&position, nullptr);
	// The anchor is at 200, so the crate rests at 200 - 50 - 20 = 130, where 300 x 20 equals its
	// weight of 10 x 600.
	EXPECT_NEAR(position.z, 130.0f, 1.0f);
	EXPECT_NEAR(position.x, 0.0f, 0.1f);
}

TEST_F(SpringTest, AnOnlyStretchSpringNeverPushes)
{
	// Natural length 80 but only 50 apart: compressed, so it does nothing
	// and the crate falls as if free.
	CBaseEntity *crate = MakeBox("crate", Vector(0, 0, 150));
	crate->PhysicsObject()->Wake();
	MakeSpring("crate", "", Vector(0, 0, 200), "0 0 150",
		{{"constant", "300"}, {"length", "80"}, {"spawnflags", "1"}});
	// One step is enough to show a falling speed: gravity alone gives about 600 x 0.015 = 9 inches
	// per second.
	m_Environment.Simulate(0.015f);
	Vector velocity;
	crate->PhysicsObject()->GetVelocity(&velocity, nullptr);
	EXPECT_LT(velocity.z, 0.0f);
}
