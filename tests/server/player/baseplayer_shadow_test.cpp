// The player's physics shadow on the host's physics: none under
// "sv_turbophysics", the standing and crouching shadows swapped with the
// duck, both disabled in noclip, the step climbed, a crate pushed only while
// the shadow exists, and everything released with the player.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/movement/moverecord.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "movementplayer.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "server/physics/propvariants.h"
#include "server/player/baseplayer.h"
#include "server/player/movehelperserver.h"
#include "server/player/playermove.h"
#include "testgamerules.h"
#include "testworld.h"

namespace
{
// Seconds in one step, shared by the player's movement, the shadow update and the physics step so
// all three advance together: 60 walks are 0.9 s, 30 are 0.45 s.
const float TICK = 0.015f;

// A crate that moves by physics.
class CTestCrate : public CBaseEntity
{
public:
	// The collision bounds and the physics box use the same corners, so traced movement and the
	// physics see one shape. The body gets its mass and is woken before the entity takes it over.
	void Build(const Vector &origin, float mass)
	{
		SetAbsoluteOrigin(origin);
		CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
		SetCollisionBounds(Vector(-8.0f, -8.0f, 0.0f), Vector(8.0f, 8.0f, 16.0f));
		SetMoveKind(MOVETYPE_VPHYSICS);
		IPhysicsObject *object =
			PhysCreateBoxObject(this, Vector(-8.0f, -8.0f, 0.0f), Vector(8.0f, 8.0f, 16.0f), origin, QAngle(0, 0, 0), false);
		object->SetMass(mass);
		object->Wake();
		AssignPhysicsObject(object);
	}
};

// Joins a traced world, for the player's movement, to a physics environment, for the shadow and
// crates. SetUp points the game's globals at the fixture's own members, so TearDown has to unhook
// them before those members are destroyed.
class PlayerShadowTest : public EntityTest<>
{
protected:
	PlayerShadowTest() : m_World("box -2048 -2048 -64 2048 2048 0\nbox 200 -100 40 300 100 60\n") {}

	void SetUp() override
	{
		ASSERT_EQ(m_World.Problems(), 0);
		// The variable outlives the test, so its value is kept for TearDown. Zero lets
		// SetupPhysicsShadow build the shadows.
		m_nSavedTurbo = sv_turbophysics.GetInt();
		sv_turbophysics.SetIntValue(0);
		SetGameMovement(BaseGameMovement());
		SetPlayerMove(BasePlayerMove());
		m_pSavedCollisionModels = g_pCollisionModels;
		g_pCollisionModels = &m_Collision;
		g_pSurfaceProps = &m_SurfaceProps;
		m_SurfaceProps.ParseSurfaceData("test", "\"default\" { } \"player\" { \"density\" \"1000\" }");
		m_Environment.SetGravity(Vector(0.0f, 0.0f, -600.0f));
		// The floor of the physics world (the traced world's first box).
		const CPhysCollide floor(Vector(-2048.0f, -2048.0f, -64.0f), Vector(2048.0f, 2048.0f, 0.0f));
		PhysObjectParams floorParams = PhysDefaultObjectParams;
		m_Environment.CreatePolyObjectStatic(&floor, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &floorParams);
		// The globals are set before the level-load call and before the player is made, so both
		// find this environment.
		g_pPhysicsEnvironment = &m_Environment;
		g_pShadowEntityList = &m_ShadowEntities;
		PhysicsGameSystem()->OnLevelLoadAfterEntities();
		// Comes after the level-load call, so a solver installed there does not stay to filter
		// contacts.
		m_Environment.SetCollisionSolver(nullptr);

		m_pPlayer = MakeMovementTestPlayer(m_Context, TICK);
		m_pPlayer->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
	}

	void TearDown() override
	{
		// Must run first: entities let go of their physics while the environment is still
		// reachable through its global, and the controller count below checks that they did.
		EntityTest::TearDown();
		EXPECT_EQ(m_Environment.GetPlayerControllerCount(), 0) << "the controller goes with the player";
		g_pShadowEntityList = nullptr;
		g_pPhysicsEnvironment = nullptr;
		g_pSurfaceProps = nullptr;
		// Put back rather than cleared, since another value was in place before SetUp.
		g_pCollisionModels = m_pSavedCollisionModels;
		SetPlayerMove(nullptr);
		SetGameMovement(nullptr);
		sv_turbophysics.SetIntValue(m_nSavedTurbo);
	}

	// One command walking forward (+x), then a physics step with the
	// shadow's reconciliation.
	void Walk(float forward)
	{
		CUserCmd command;
		// Incremented before use, so the first command is number 101 and no number repeats within
		// a test.
		command.command_number = ++m_nCommand;
		command.tick_count = m_nCommand;
		command.forwardmove = forward;
		IMoveHelperServer *helper = GetServerMoveHelper();
		// The helper is shared and outlives the player, so the host is set only around the
		// command.
		helper->SetHostPlayer(m_pPlayer);
		m_pPlayer->RunUserCommand(&command, helper);
		helper->SetHostPlayer(nullptr);
		// Runs after the command, which moves the player, and before the physics step, so that
		// step drives the shadow towards the newest position and velocity.
		m_pPlayer->UpdatePhysicsShadowPosition(m_pPlayer->m_vNewVPhysicsPosition, m_pPlayer->m_vNewVPhysicsVelocity, TICK);
		PhysicsStep(TICK);
		++m_Engine.Globals().m_nTickCount;
	}

	static Vector PositionOf(IPhysicsObject *object)
	{
		Vector origin;
		object->GetPosition(&origin, nullptr);
		return origin;
	}

	CTestWorld m_World;
	CTestGameRules m_Rules;
	CPhysicsCollision m_Collision;
	CPhysicsSurfaceProps m_SurfaceProps;
	// Declared after the collision and surface members, so it is destroyed before them.
	CPhysicsEnvironment m_Environment;
	CUtlLinkedList<CHandle<CBaseEntity>> m_ShadowEntities;
	IPhysicsCollision *m_pSavedCollisionModels = nullptr;
	CBasePlayer *m_pPlayer = nullptr;
	int m_nSavedTurbo = 1;
	int m_nCommand = 100;
};
} // namespace

TEST_F(PlayerShadowTest, ACrateWalkedIntoIsPushedOnlyWhileThePlayerHasAShadow)
{
	for (int turbo : {1, 0})
	{
		SCOPED_TRACE(turbo);
		// Set before SetupPhysicsShadow, whose result depends on it. The rest of the round is the
		// same for both values.
		sv_turbophysics.SetIntValue(turbo);
		m_pPlayer->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
		m_pPlayer->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
		m_pPlayer->SetupPhysicsShadow();
		CTestCrate *crate = m_Context.Finish(new CTestCrate(), "test_crate");
		crate->Build(Vector(60.0f, 0.0f, 0.0f), 20.0f);
		// Counted once the shadows and the crate exist, so the equal count at the end shows that
		// 60 commands neither add nor lose a body.
		const int objects = m_Environment.GetObjectCount();
		if (turbo)
		{
			EXPECT_EQ(m_pPlayer->PhysicsObject(), nullptr);
			EXPECT_EQ(m_pPlayer->GetPhysicsController(), nullptr);
		}
		else
		{
			ASSERT_NE(m_pPlayer->PhysicsObject(), nullptr);
			EXPECT_EQ(m_pPlayer->PhysicsObject(), m_pPlayer->StandingShadow());
			EXPECT_STREQ(m_pPlayer->StandingShadow()->GetName(), "player_stand");
			EXPECT_STREQ(m_pPlayer->CrouchingShadow()->GetName(), "player_crouch");
			// Masking with 0x11 demands both bits and leaves any other flag free.
			EXPECT_EQ(m_pPlayer->StandingShadow()->GetCallbackFlags() & 0x11, 0x11);
			EXPECT_EQ(m_pPlayer->GetPhysicsController()->GetPushMassLimit(), 350.0f);
			EXPECT_EQ(m_pPlayer->GetPhysicsController()->GetPushSpeedLimit(), 50.0f);
		}
		for (int i = 0; i < 60; ++i)
		{
			Walk(400.0f);
		}
		// Read from the physics body and taken relative to the crate's starting x of 60.
		const float moved = PositionOf(crate->PhysicsObject()).x - 60.0f;
		if (turbo)
			EXPECT_NEAR(moved, 0.0f, 0.5f) << "nothing pushes the crate";
		else
			EXPECT_GT(moved, 5.0f) << "the shadow pushes it";
		EXPECT_EQ(m_Environment.GetObjectCount(), objects);
		// Both bodies go before the next round, so its player and crate start without leftovers in
		// the physics world.
		crate->ReleasePhysicsObject();
		m_pPlayer->ReleasePhysicsObject();
	}
}

TEST_F(PlayerShadowTest, TheDuckSwapsTheShadowsAndNoclipDisablesBoth)
{
	m_pPlayer->SetupPhysicsShadow();
	IPhysicsObject *stand = m_pPlayer->StandingShadow();
	IPhysicsObject *crouch = m_pPlayer->CrouchingShadow();
	ASSERT_NE(stand, nullptr);
	EXPECT_TRUE(stand->IsCollisionEnabled());
	EXPECT_FALSE(crouch->IsCollisionEnabled());

	// No movement runs here: the flag alone has to make the update choose the crouching shadow.
	m_pPlayer->AddEntityFlags(FL_DUCKING);
	m_pPlayer->UpdatePhysicsShadowAfterMove();
	EXPECT_EQ(m_pPlayer->GetCollisionState(), CBasePlayer::kShadowCrouching);
	EXPECT_EQ(m_pPlayer->PhysicsObject(), crouch);
	// The controller must change bodies too, or it would go on driving the disabled one.
	EXPECT_EQ(m_pPlayer->GetPhysicsController()->GetObject(), crouch);
	EXPECT_TRUE(crouch->IsCollisionEnabled());
	EXPECT_FALSE(stand->IsCollisionEnabled());

	// The ducking flag is still set, so this also shows that noclip wins over the duck.
	m_pPlayer->SetMoveKind(MOVETYPE_NOCLIP);
	m_pPlayer->UpdatePhysicsShadowAfterMove();
	EXPECT_EQ(m_pPlayer->GetCollisionState(), CBasePlayer::kShadowNoCollision);
	EXPECT_FALSE(crouch->IsCollisionEnabled());
	EXPECT_FALSE(stand->IsCollisionEnabled());

	m_pPlayer->SetMoveKind(MOVETYPE_WALK);
	m_pPlayer->RemoveEntityFlags(FL_DUCKING);
	m_pPlayer->UpdatePhysicsShadowAfterMove();
	EXPECT_EQ(m_pPlayer->PhysicsObject(), stand);
	EXPECT_TRUE(stand->IsCollisionEnabled());

	// A player set up while ducking starts on the crouching shadow.
	m_pPlayer->AddEntityFlags(FL_DUCKING);
	// Called again without a release in between; the count of 1 below shows the controller is
	// replaced, not added.
	m_pPlayer->SetupPhysicsShadow();
	EXPECT_EQ(m_pPlayer->PhysicsObject(), m_pPlayer->CrouchingShadow());
	EXPECT_EQ(m_Environment.GetPlayerControllerCount(), 1) << "the old controller was released";
}

TEST_F(PlayerShadowTest, AStepOfSixTeleportsTheShadowAndAStepOfTwoIsTracedFirst)
{
	struct Case
	{
		const char *name;
		Vector from;
		float step;
		// Below the step it only selects the looser check: 1 against a step of 2 asks for a rise
		// under 2, not for exactly 1.
		float expectedRise;   // of the shadow
	} cases[] = {
		// Teleported to the origin (6 up), whatever lies above.
		{"six units", Vector(-300.0f, 0.0f, 0.0f), 6.0f, 6.0f},
		// Traced up: free, the whole 2 units.
		{"two units", Vector(-300.0f, 0.0f, 0.0f), 2.0f, 2.0f},
		// Under the ledge (its underside at 40; the standing hull is 72
		// high): blocked at once.
		{"two units under a ledge", Vector(250.0f, 0.0f, -33.0f), 2.0f, 1.0f},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		m_pPlayer->SetAbsoluteOrigin(c.from);
		m_pPlayer->SetupPhysicsShadow();
		// Fetched anew in each case, because the setup above replaces the shadows.
		IPhysicsObject *shadow = m_pPlayer->PhysicsObject();
		ASSERT_NE(shadow, nullptr);
		// Puts the shadow at the start, so the rise measured later comes from the update alone.
		shadow->SetPosition(c.from, QAngle(0, 0, 0), true);
		// The movement climbed the step.
		m_pPlayer->SetAbsoluteOrigin(c.from + Vector(0.0f, 0.0f, c.step));
		// Stands in for the movement's report of the climb, which the update reads.
		ServerMoveRecord()->m_flOutStepHeight = c.step;
		m_pPlayer->UpdatePhysicsShadowAfterMove();
		const float rise = PositionOf(shadow).z - c.from.z;
		if (c.expectedRise < c.step)
			EXPECT_LT(rise, c.step);
		else
			EXPECT_NEAR(rise, c.expectedRise, 1e-3f);
		// The update spends the height, so the next one does not climb the same step again.
		EXPECT_EQ(ServerMoveRecord()->m_flOutStepHeight, 0.0f);
	}
}

// A heavy crate slid into a standing player pushes its shadow; the feedback
// after each physics step carries the player along to the shadow, so the
// player ends where it was pushed, not where it stood.
TEST_F(PlayerShadowTest, APushedShadowCarriesThePlayerAlong)
{
	m_pPlayer->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
	m_pPlayer->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	m_pPlayer->SetupPhysicsShadow();
	ASSERT_NE(m_pPlayer->PhysicsObject(), nullptr);
	CTestCrate *crate = m_Context.Finish(new CTestCrate(), "test_crate");
	// Its near face starts at x = -32, and it weighs 300 against the 20 of the walking test.
	crate->Build(Vector(-40.0f, 0.0f, 0.0f), 300.0f);
	const Vector push(400.0f, 0.0f, 0.0f);
	crate->PhysicsObject()->SetVelocity(&push, nullptr);
	// With no forward input, any travel along x comes from the crate.
	for (int i = 0; i < 30; ++i)
		Walk(0.0f);
	const Vector origin = m_pPlayer->CurrentAbsOrigin();
	EXPECT_GT(origin.x, 4.0f) << "the player was pushed along +x";
	// Compares the player with its shadow, so a shadow pushed away alone would fail here even if
	// the player had moved a little.
	EXPECT_LT(origin.DistanceTo(PositionOf(m_pPlayer->PhysicsObject())), 2.0f) << "and follows its shadow";
	crate->ReleasePhysicsObject();
	m_pPlayer->ReleasePhysicsObject();
}
