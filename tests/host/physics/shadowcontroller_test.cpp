// The host's player controller: a player's shadow driven on Bullet towards
// its target pushes light objects no faster than the push speed, stops
// against heavy or refused ones, steps up, and lets go of what is destroyed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/shadowcontroller.h"
#include "spewcapture.h"

namespace
{
PhysObjectParams Params(float mass, float inertia = 1.0f)
{
	PhysObjectParams params = {};
	params.mass = mass;
	params.inertia = inertia;
	params.enableCollisions = true;
	return params;
}

// Answers one fixed verdict and counts the questions.
class CFixedVerdict final : public IPhysicsPlayerControllerEvent
{
public:
	explicit CFixedVerdict(int verdict) : m_nVerdict(verdict) {}
	int ShouldMoveTo(IPhysicsObject *, const Vector &) override
	{
		++m_nAsked;
		return m_nVerdict;
	}
	int m_nVerdict;
	int m_nAsked = 0;
};

// A floor, a player's standing hull (85 kg, no rotation) with a controller
// (push limits 350 kg and 50), and a crate in front of it.
class PlayerControllerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_pEnvironment = std::make_unique<CPhysicsEnvironment>();
		m_pEnvironment->SetGravity(Vector(0.0f, 0.0f, -600.0f));
		const CPhysCollide floor(Vector(-1024.0f, -1024.0f, -16.0f), Vector(1024.0f, 1024.0f, 0.0f));
		PhysObjectParams floorParams = Params(1.0f);
		m_pEnvironment->CreatePolyObjectStatic(&floor, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &floorParams);
		const CPhysCollide hull(Vector(-16.0f, -16.0f, 0.0f), Vector(16.0f, 16.0f, 72.0f));
		PhysObjectParams hullParams = Params(85.0f, 1.0e24f);
		m_pShadow = m_pEnvironment->CreatePolyObject(&hull, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f),
			&hullParams);
		m_pController = m_pEnvironment->CreatePlayerController(m_pShadow);
		m_pController->SetPushMassLimit(350.0f);
		m_pController->SetPushSpeedLimit(50.0f);
	}

	IPhysicsObject *Crate(float mass, float x)
	{
		const CPhysCollide box(Vector(-8.0f, -8.0f, 0.0f), Vector(8.0f, 8.0f, 16.0f));
		PhysObjectParams params = Params(mass);
		IPhysicsObject *crate =
			m_pEnvironment->CreatePolyObject(&box, 0, Vector(x, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
		crate->Wake();
		return crate;
	}

	void Run(int ticks)
	{
		for (int i = 0; i < ticks; ++i)
			m_pEnvironment->Simulate(0.015f);
	}

	static float X(IPhysicsObject *object)
	{
		Vector origin;
		object->GetPosition(&origin, nullptr);
		return origin.x;
	}

	std::unique_ptr<CPhysicsEnvironment> m_pEnvironment;
	IPhysicsObject *m_pShadow = nullptr;
	IPhysicsPlayerController *m_pController = nullptr;
};
} // namespace

TEST_F(PlayerControllerTest, PushesLightObjectsAtThePushSpeedAndStopsAgainstHeavyOrRefusedOnes)
{
	struct Case
	{
		const char *name;
		float mass;
		int verdict;       // the handler's answer; -1: no handler
		bool pushed;
	} cases[] = {
		{"light", 20.0f, -1, true},
		{"at the mass limit", 350.0f, -1, true},
		{"heavier than the limit", 500.0f, -1, false},
		{"refused by the handler", 20.0f, 0, false},
		{"allowed by the handler", 20.0f, 1, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		SetUp();
		CFixedVerdict handler(c.verdict);
		if (c.verdict >= 0)
			m_pController->SetEventHandler(&handler);
		IPhysicsObject *crate = Crate(c.mass, 30.0f);
		Run(10);
		float fastest = 0.0f;
		bool touched = false;
		for (int tick = 0; tick < 80; ++tick)
		{
			// The player's target keeps running ahead at 200 a second.
			m_pController->Update(Vector(30.0f + 3.0f * static_cast<float>(tick), 0.0f, 0.0f),
				Vector(200.0f, 200.0f, 200.0f), 0.015f, true, nullptr);
			Run(1);
			Vector velocity;
			crate->GetVelocity(&velocity, nullptr);
			fastest = std::max(fastest, velocity.x);
			touched = touched || m_pController->IsInContact();
		}
		EXPECT_TRUE(touched);
		if (c.pushed)
		{
			EXPECT_GT(X(crate), 45.0f);
			EXPECT_LT(fastest, 60.0f) << "no faster than the push speed (and a little bounce)";
		}
		else
		{
			EXPECT_NEAR(X(crate), 30.0f, 1.0f);
			EXPECT_LT(X(m_pShadow), 10.0f) << "the shadow stops at the crate";
		}
		if (c.verdict >= 0)
		{
			EXPECT_GT(handler.m_nAsked, 0);
		}
		m_pController->SetEventHandler(nullptr);
	}
}

TEST_F(PlayerControllerTest, FollowsItsTargetWithinTheAxisLimitsAndReportsItsSteps)
{
	// Nothing asked: the shadow stays where it is.
	m_pController->Update(Vector(100.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f), 0.1f, true, nullptr);
	Run(10);
	EXPECT_NEAR(X(m_pShadow), 0.0f, 0.5f);

	// At most 100 a second along x: 1.5 after one tick, the target's place
	// in the end.
	m_pController->Update(Vector(30.0f, 0.0f, 0.0f), Vector(100.0f, 0.0f, 0.0f), 0.015f, true, nullptr);
	Vector position;
	m_pController->GetShadowPosition(&position, nullptr);
	Run(1);
	EXPECT_GE(m_pController->GetShadowPosition(&position, nullptr), 1);
	EXPECT_GT(position.x, 1.0f);
	EXPECT_LT(position.x, 1.55f);
	Run(40);
	EXPECT_NEAR(X(m_pShadow), 30.0f, 0.1f);

	// A target that is not finite is refused.
	m_pController->Update(Vector(NAN, 0.0f, 0.0f), Vector(100.0f, 100.0f, 100.0f), 0.015f, true, nullptr);
	Run(5);
	EXPECT_NEAR(X(m_pShadow), 30.0f, 0.1f);

	// A step climbed lifts it at once.
	Vector before;
	m_pShadow->GetPosition(&before, nullptr);
	m_pController->StepUp(2.0f);
	m_pController->GetShadowPosition(&position, nullptr);
	EXPECT_NEAR(position.z, before.z + 2.0f, 1e-3f);
	m_pController->StepUp(NAN);
	m_pController->GetShadowPosition(&position, nullptr);
	EXPECT_NEAR(position.z, before.z + 2.0f, 1e-3f);
}

TEST_F(PlayerControllerTest, CarriedByItsGroundUntilItJumps)
{
	const CPhysCollide plate(Vector(-64.0f, -64.0f, -4.0f), Vector(64.0f, 64.0f, 0.0f));
	PhysObjectParams params = Params(2000.0f);
	IPhysicsObject *ground =
		m_pEnvironment->CreatePolyObject(&plate, 0, Vector(0.0f, 0.0f, 200.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	ground->EnableGravity(false);
	const Vector drift(40.0f, 0.0f, 0.0f);
	ground->SetVelocity(&drift, nullptr);
	m_pShadow->SetPosition(Vector(0.0f, 0.0f, 200.0f), QAngle(0.0f, 0.0f, 0.0f), true);

	// Held at its target's x (0) but carried by the ground's 40 a second.
	m_pController->Update(Vector(0.0f, 0.0f, 200.0f), Vector(320.0f, 320.0f, 320.0f), 0.015f, true, ground);
	Run(1);
	Vector velocity;
	m_pController->GetShadowVelocity(&velocity);
	EXPECT_GT(velocity.x, 30.0f);
	m_pController->Jump();
	m_pShadow->SetPosition(Vector(0.0f, 0.0f, 200.0f), QAngle(0.0f, 0.0f, 0.0f), true);
	Run(1);
	m_pController->GetShadowVelocity(&velocity);
	EXPECT_LT(std::fabs(velocity.x), 5.0f);
}

TEST_F(PlayerControllerTest, MarksItsObjectAndLetsGoOfWhatIsDestroyed)
{
	EXPECT_EQ(m_pShadow->GetCallbackFlags() & CPhysicsPlayerController::CALLBACK_PLAYER_CONTROLLER, 0x2000);
	IPhysicsObject *crouch = Crate(85.0f, -100.0f);
	m_pController->SetObject(crouch);
	EXPECT_EQ(m_pShadow->GetCallbackFlags() & 0x2000, 0);
	EXPECT_EQ(crouch->GetCallbackFlags() & 0x2000, 0x2000);
	EXPECT_EQ(m_pController->GetObject(), crouch);

	m_pEnvironment->DestroyObject(crouch);
	EXPECT_EQ(m_pController->GetObject(), nullptr);
	Vector position(1.0f, 1.0f, 1.0f);
	EXPECT_EQ(m_pController->GetShadowPosition(&position, nullptr), 0);
	m_pController->Update(Vector(10.0f, 0.0f, 0.0f), Vector(100.0f, 0.0f, 0.0f), 0.1f, true, nullptr);
	Run(2);

	// Objects and controllers of another environment are refused.
	CPhysicsEnvironment other;
	CSpewCapture spew;
	EXPECT_EQ(other.CreatePlayerController(m_pShadow), nullptr);
	other.DestroyPlayerController(m_pController);
	EXPECT_EQ(m_pEnvironment->GetPlayerControllerCount(), 1);
	m_pEnvironment->DestroyPlayerController(m_pController);
	EXPECT_EQ(m_pEnvironment->GetPlayerControllerCount(), 0);
}
