// Entities and their physics objects, with the contact-free stand-in as the
// physics environment: creation from models and boxes, shadows, static
// objects, following the object each physics step, velocity impulses,
// collision rules and the physics hook's step and shadow list.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/iphysicscollision.h"
#include "entitytest.h"
#include "host/core/hostservices.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "nullphysicsenvironment.h"
#include "nullphysicsobject.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "spewcapture.h"
#include "standinphysics.h"
#include "testworld.h"

namespace
{
// Brush model *1 is the box (-8, -8, -8) .. (8, 8, 8): model index 2.
const int kBrushModelIndex = 2;

// Entity under test. It overrides the shadow notification only to count the calls, so a test can
// tell exactly how many steps reached it.
class CPhysProbe : public CBaseEntity
{
public:
	// With serverOnly true the entity gets no edict, and PreparePhysicsObject then refuses to make
	// an object for it.
	explicit CPhysProbe(bool serverOnly = false) : CBaseEntity(serverOnly) {}
	void ShadowPhysicsUpdated(IPhysicsObject *object) override { ++m_nShadowUpdates; }
	int m_nShadowUpdates = 0;
};

// A physics object that reports whatever place it is given (the stand-in
// never produces a non-finite one).
class CScriptedObject final : public CNullPhysicsObject
{
public:
	bool IsAsleep() const override { return m_bAsleep; }
	// Returns the two fields unchanged, so a test can hand SyncFromPhysics a NaN or an infinity
	// directly.
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		*origin = m_vecOrigin;
		*angles = m_angAngles;
	}
	// Counts how often the entity asks for its collision rules to be read again; nothing is
	// recomputed here.
	void RecheckCollisionFilter() override { ++m_nFilterChecks; }

	Vector m_vecOrigin = Vector(0.0f, 0.0f, 0.0f);
	QAngle m_angAngles = QAngle(0.0f, 0.0f, 0.0f);
	bool m_bAsleep = false;
	int m_nFilterChecks = 0;
};

// An environment that is always inside its simulation.
void ExpectPhysicsNear(const Vector &actual, const Vector &expected, float tolerance = 1e-4f)
{
	// Compares each axis on its own, so a failure names the component that is off. It is meant for
	// results that pass through trigonometry or a simulated step, where exact equality is too
	// strict.
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
	EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Fixture that points the physics globals at its own members for the length of one test. Entities
// reach the physics only through those globals, so they must be set before an entity makes an
// object and stay set until the last entity is gone.
class PhysicsBindingTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// The world text must have been read without problems, or brush model *1 would not be
		// there for the tests that use it.
		ASSERT_EQ(m_World.Problems(), 0);
		m_ModelInfo.SetWorld(&m_World.World());
		m_ModelInfo.SetPhysicsCollision(&m_Collision);
		// modelinfo and g_pCollisionModels are saved and put back in TearDown; the other physics
		// globals are simply set to null there.
		m_pSavedModelInfo = modelinfo;
		modelinfo = &m_ModelInfo;
		m_pSavedCollisionModels = g_pCollisionModels;
		g_pPhysicsEngine = &m_Physics;
		g_pCollisionModels = &m_Collision;
		g_pSurfaceProps = &m_SurfaceProps;
		m_SurfaceProps.ParseSurfaceData("test", "\"default\" { } \"flesh\" { \"density\" \"1000\" }");
		m_pEnvironment = &m_Environment;
		m_pEnvironment->SetGravity(Vector(0.0f, 0.0f, -800.0f));
		g_pPhysicsEnvironment = m_pEnvironment;
		g_pShadowEntityList = &m_ShadowEntities;
		// Ends the paused state of level loading. Without this call PhysicsStep would not advance
		// the environment.
		PhysicsGameSystem()->OnLevelLoadAfterEntities();
	}

	void TearDown() override
	{
		// Runs first, while the physics globals are still in place, because removing the entities
		// destroys their objects through them. Only after that do the counts below have to be
		// zero.
		EntityTest::TearDown();
		EXPECT_EQ(m_pEnvironment->GetObjectCount(), 0) << "removing an entity destroys its physics object";
		EXPECT_EQ(m_Collision.GetBoxCount(), 0) << "box collision models are given back";
		EXPECT_EQ(PhysicsShadowEntityCount(), 0);
		g_pShadowEntityList = nullptr;
		g_pPhysicsEnvironment = nullptr;
		g_pPhysicsEngine = nullptr;
		g_pSurfaceProps = nullptr;
		g_pCollisionModels = m_pSavedCollisionModels;
		modelinfo = m_pSavedModelInfo;
	}

	// The class name given here, phys_probe, is the text the warning tests expect for an entity
	// without a name of its own. The place is set before any physics object exists, so an object
	// made later starts from it.
	CPhysProbe *Make(const Vector &origin = Vector(0.0f, 0.0f, 0.0f), const QAngle &angles = QAngle(0.0f, 0.0f, 0.0f),
		bool serverOnly = false)
	{
		CPhysProbe *entity = m_Context.Finish(new CPhysProbe(serverOnly), "phys_probe");
		entity->SetAbsoluteOrigin(origin);
		entity->SetAbsoluteAngles(angles);
		return entity;
	}

	// Sets the model name and the matching index together. The solid kind is left alone, so tests
	// that depend on it, such as those for SOLID_BSP, set it themselves.
	CPhysProbe *MakeBrush(const Vector &origin, const QAngle &angles = QAngle(0.0f, 0.0f, 0.0f))
	{
		CPhysProbe *entity = Make(origin, angles);
		entity->m_ModelName = MakePooledString("*1");
		entity->StoreModelIndex(kBrushModelIndex);
		return entity;
	}

	// The bounds are relative to the origin. With SOLID_BBOX the box stays aligned to the world
	// axes whatever the entity's angles are; SOLID_OBB makes it turn with the entity.
	CPhysProbe *MakeBox(const Vector &origin, const Vector &mins, const Vector &maxs, int solidType = SOLID_BBOX)
	{
		CPhysProbe *entity = Make(origin);
		entity->CollisionProp()->SetSolidKind(static_cast<SolidType_t>(solidType));
		entity->SetCollisionBounds(mins, maxs);
		return entity;
	}

	void ModelBounds(IPhysicsObject *object, Vector &mins, Vector &maxs)
	{
		// Asked at zero origin and angles, so the result is in the model's own space and does not
		// depend on where the object stands.
		m_Collision.CollisionModelBounds(object->GetCollisionModel(), Vector(0.0f, 0.0f, 0.0f),
			QAngle(0.0f, 0.0f, 0.0f), &mins, &maxs);
	}

	// A floor slab whose top is at z = 0, followed by brush model *1, a cube 16 units wide centred
	// on its own origin.
	CTestWorld m_World{"box -512 -512 -64 512 512 0\nmodel *1\nbox -8 -8 -8 8 8 8\nworld\n"};
	CHostModelInfo m_ModelInfo;
	CPhysics m_Physics;
	CPhysicsCollision m_Collision;
	CPhysicsSurfaceProps m_SurfaceProps;
	// Contact-free, so motion is exact.
	CStandInPhysicsEnvironment m_Environment;
	// Keeps hold of the fixture's environment while a test swaps g_pPhysicsEnvironment for null or
	// another one, and serves to restore it.
	CStandInPhysicsEnvironment *m_pEnvironment = nullptr;
	// Backing store for g_pShadowEntityList. It holds handles and not pointers, which is how the
	// hook can notice an entry whose entity has been removed.
	CUtlLinkedList<CHandle<CBaseEntity>> m_ShadowEntities;
	IModelInfoServer *m_pSavedModelInfo = nullptr;
	IPhysicsCollision *m_pSavedCollisionModels = nullptr;
};
} // namespace

TEST_F(PhysicsBindingTest, ObjectFromTheModelTakesOverTheMovement)
{
	CPhysProbe *entity = MakeBrush(Vector(100.0f, 0.0f, 50.0f), QAngle(0.0f, 90.0f, 0.0f));
	IPhysicsObject *object = entity->CreatePhysicsFromModel(SOLID_VPHYSICS, FSOLID_NOT_STANDABLE, false);
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(entity->PhysicsObject(), object);
	EXPECT_EQ(entity->m_MoveType, MOVETYPE_VPHYSICS);
	EXPECT_EQ(entity->m_MoveCollide, 0);
	EXPECT_EQ(entity->CollisionProp()->SolidKind(), SOLID_VPHYSICS);
	EXPECT_EQ(entity->CollisionProp()->SolidFlagBits(), FSOLID_NOT_STANDABLE);
	// The last argument of CreatePhysicsFromModel chooses the starting state: false leaves the
	// object awake, true, as further down, leaves it asleep.
	EXPECT_FALSE(object->IsAsleep());
	EXPECT_EQ(object->GetGameData(), entity);
	Vector origin;
	QAngle angles;
	object->GetPosition(&origin, &angles);
	EXPECT_EQ(origin, Vector(100.0f, 0.0f, 50.0f));
	EXPECT_EQ(angles, QAngle(0.0f, 90.0f, 0.0f));
	Vector mins, maxs;
	ModelBounds(object, mins, maxs);
	EXPECT_EQ(mins, Vector(-8.0f, -8.0f, -8.0f));
	EXPECT_EQ(maxs, Vector(8.0f, 8.0f, 8.0f));

	// A second object replaces the first (released first, no warning).
	CSpewCapture spew;
	IPhysicsObject *asleep = entity->CreatePhysicsFromModel(SOLID_VPHYSICS, 0, true);
	ASSERT_NE(asleep, nullptr);
	EXPECT_TRUE(asleep->IsAsleep());
	// Still one object in the environment, so the first was destroyed and not merely forgotten.
	// Its pointer must not be used from here on.
	EXPECT_EQ(m_pEnvironment->GetObjectCount(), 1);
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(PhysicsBindingTest, NoObjectWithoutModelCollisionOrSolidOrEdict)
{
	CPhysProbe *noModel = Make();
	EXPECT_EQ(noModel->CreatePhysicsFromModel(SOLID_VPHYSICS, 0, false), nullptr);
	// A failed creation must leave the move type as it was; otherwise the entity would be set to
	// physics movement with no object to move it.
	EXPECT_EQ(noModel->m_MoveType, MOVETYPE_NONE);

	CPhysProbe *notSolid = MakeBrush(Vector(0.0f, 0.0f, 0.0f));
	// Starts from a different solid kind, so that the checks below show the call really stored
	// SOLID_NONE.
	notSolid->CollisionProp()->SetSolidKind(SOLID_BBOX);
	// The solid kind and flags are stored although no object comes back: a trigger that is not
	// solid still needs its FSOLID_TRIGGER flag.
	EXPECT_EQ(notSolid->CreatePhysicsFromModel(SOLID_NONE, FSOLID_TRIGGER, false), nullptr);
	EXPECT_EQ(notSolid->CollisionProp()->SolidKind(), SOLID_NONE);
	EXPECT_EQ(notSolid->CollisionProp()->SolidFlagBits(), FSOLID_TRIGGER);

	CPhysProbe *serverOnly = Make(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), true);
	serverOnly->m_ModelName = MakePooledString("*1");
	serverOnly->StoreModelIndex(kBrushModelIndex);
	EXPECT_FALSE(serverOnly->PreparePhysicsObject());
	EXPECT_EQ(serverOnly->CreatePhysicsFromModel(SOLID_VPHYSICS, 0, false), nullptr);

	CPhysProbe *dying = MakeBrush(Vector(0.0f, 0.0f, 0.0f));
	// Marks the entity as about to be deleted without queuing it. The flag is taken off again
	// below, because the real removal only comes in TearDown.
	dying->AddEngineFlags(EFL_KILLME);
	EXPECT_FALSE(dying->PreparePhysicsObject());
	EXPECT_EQ(dying->CreateStaticPhysicsObject(), nullptr);
	dying->RemoveEngineFlags(EFL_KILLME);

	// Without an environment nothing can be made.
	g_pPhysicsEnvironment = nullptr;
	CPhysProbe *later = MakeBrush(Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(later->CreatePhysicsFromModel(SOLID_VPHYSICS, 0, false), nullptr);
	// Must be restored before the test ends, since TearDown removes the entities with this
	// environment in place.
	g_pPhysicsEnvironment = m_pEnvironment;
	EXPECT_EQ(m_pEnvironment->GetObjectCount(), 0);
}

TEST_F(PhysicsBindingTest, ShadowOfABoxIsInsetAndFollowsTheEntity)
{
	CPhysProbe *entity = MakeBox(Vector(10.0f, 20.0f, 30.0f), Vector(-16.0f, -16.0f, 0.0f), Vector(16.0f, 16.0f, 72.0f));
	entity->SetAbsoluteAngles(QAngle(0.0f, 45.0f, 0.0f));
	IPhysicsObject *shadow = entity->CreatePhysicsShadow(true, false);
	ASSERT_NE(shadow, nullptr);
	Vector mins, maxs;
	ModelBounds(shadow, mins, maxs);
	// Each face moves inward by 0.21875: -16 becomes -15.78125, 0 becomes 0.21875 and 72 becomes
	// 71.78125. The inset applies to the axis-aligned box; the oriented one below keeps its full
	// size.
	EXPECT_EQ(mins, Vector(-15.78125f, -15.78125f, 0.21875f));
	EXPECT_EQ(maxs, Vector(15.78125f, 15.78125f, 71.78125f));
	ASSERT_NE(shadow->GetShadowController(), nullptr);
	Vector target;
	QAngle targetAngles;
	shadow->GetShadowController()->GetTargetPosition(&target, &targetAngles);
	EXPECT_EQ(target, Vector(10.0f, 20.0f, 30.0f));
	// The entity itself has yaw 45, but a SOLID_BBOX box does not turn, so the shadow must not
	// turn either.
	EXPECT_EQ(targetAngles, QAngle(0.0f, 0.0f, 0.0f)) << "an axis-aligned box keeps zero angles";
	EXPECT_FALSE(shadow->IsStatic());
	EXPECT_EQ(entity->m_MoveType, MOVETYPE_NONE) << "a shadow does not take over the movement";

	// An oriented box turns with the entity.
	CPhysProbe *oriented = MakeBox(Vector(0.0f, 0.0f, 0.0f), Vector(-1.0f, -2.0f, -3.0f), Vector(1.0f, 2.0f, 3.0f),
		SOLID_OBB);
	oriented->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	IPhysicsObject *orientedShadow = oriented->CreatePhysicsShadow(false, false);
	ASSERT_NE(orientedShadow, nullptr);
	ModelBounds(orientedShadow, mins, maxs);
	EXPECT_EQ(mins, Vector(-1.0f, -2.0f, -3.0f));
	orientedShadow->GetShadowController()->GetTargetPosition(&target, &targetAngles);
	EXPECT_EQ(targetAngles, QAngle(0.0f, 90.0f, 0.0f));

	// A box smaller than twice the inset cannot be made.
	CPhysProbe *tiny = MakeBox(Vector(0.0f, 0.0f, 0.0f), Vector(-0.1f, -0.1f, -0.1f), Vector(0.1f, 0.1f, 0.1f));
	CSpewCapture spew;
	// The box is 0.2 wide while the inset takes 0.4375 off each axis. The mins would end up at
	// 0.11875 and the maxs at -0.11875, an inverted box, so the result is null and the entity
	// keeps no object.
	EXPECT_EQ(tiny->CreatePhysicsShadow(true, true), nullptr);
	EXPECT_EQ(tiny->PhysicsObject(), nullptr);
}

TEST_F(PhysicsBindingTest, MovingTheShadowToTheEntityDrivesItThereUnlessPhysicsMovesTheEntity)
{
	// A door's shadow: made where the door is, then the door turns.
	CPhysProbe *door = MakeBox(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, -1.0f, 0.0f), Vector(40.0f, 1.0f, 80.0f),
		SOLID_OBB);
	IPhysicsObject *shadow = door->CreatePhysicsShadow(false, false);
	ASSERT_NE(shadow, nullptr);
	door->SetMoveKind(MOVETYPE_PUSH, 0);
	door->SetAbsoluteAngles(QAngle(0.0f, 30.0f, 0.0f));
	door->SetAbsoluteOrigin(Vector(4.0f, 0.0f, 0.0f));
	// Sets the shadow's target to the entity's present place, to be reached in 0.1 seconds. The
	// object itself only moves when the environment is simulated.
	door->MoveShadowToCurrent(0.1f);
	Vector target;
	QAngle targetAngles;
	shadow->GetShadowController()->GetTargetPosition(&target, &targetAngles);
	EXPECT_EQ(target, Vector(4.0f, 0.0f, 0.0f));
	EXPECT_EQ(targetAngles, QAngle(0.0f, 30.0f, 0.0f));
	// One step of the same 0.1 seconds as the arrival time, so the shadow should just have reached
	// its target.
	m_pEnvironment->Simulate(0.1f);
	Vector origin;
	QAngle angles;
	shadow->GetPosition(&origin, &angles);
	ExpectPhysicsNear(origin, Vector(4.0f, 0.0f, 0.0f), 1e-3f);
	EXPECT_NEAR(angles.y, 30.0f, 1e-3f) << "reached over the step, not teleported at once";

	// An entity the physics moves keeps its object where the physics put it.
	CPhysProbe *crate = MakeBrush(Vector(0.0f, 0.0f, 0.0f));
	IPhysicsObject *object = crate->CreatePhysicsFromModel(SOLID_VPHYSICS, 0, true);
	ASSERT_NE(object, nullptr);
	// Gives the crate's object a shadow controller, so that there is a target to look at even
	// though the entity moves by physics.
	object->SetShadow(1000.0f, 1000.0f, true, true);
	crate->SetAbsoluteOrigin(Vector(50.0f, 0.0f, 0.0f));
	crate->MoveShadowToCurrent(0.1f);
	object->GetShadowController()->GetTargetPosition(&target, nullptr);
	// The entity was put at x = 50, yet the target stays at the origin: for MOVETYPE_VPHYSICS the
	// object leads and the entity follows, so the call must not push the object back.
	EXPECT_EQ(target, Vector(0.0f, 0.0f, 0.0f));
}

TEST_F(PhysicsBindingTest, StaticObjectsAndParentedShadows)
{
	CPhysProbe *crate = MakeBox(Vector(5.0f, 0.0f, 0.0f), Vector(-4.0f, -4.0f, 0.0f), Vector(4.0f, 4.0f, 8.0f));
	IPhysicsObject *object = crate->CreateStaticPhysicsObject();
	ASSERT_NE(object, nullptr);
	EXPECT_TRUE(object->IsStatic());
	Vector mins, maxs;
	ModelBounds(object, mins, maxs);
	// The bounds come through exactly as given; a shadow of the same box would start at -3.78125.
	EXPECT_EQ(mins, Vector(-4.0f, -4.0f, 0.0f)) << "a static box is not inset";

	CPhysProbe *wall = MakeBrush(Vector(0.0f, 0.0f, 0.0f));
	wall->CollisionProp()->SetSolidKind(SOLID_BSP);
	IPhysicsObject *wallObject = wall->CreateStaticPhysicsObject();
	ASSERT_NE(wallObject, nullptr);
	EXPECT_TRUE(wallObject->IsStatic());

	// A brush model on a parent that is not one becomes a physics model and
	// gets a shadow that follows the hierarchy.
	CPhysProbe *carrier = MakeBox(Vector(0.0f, 0.0f, 0.0f), Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
	CPhysProbe *door = MakeBrush(Vector(0.0f, 0.0f, 100.0f));
	door->CollisionProp()->SetSolidKind(SOLID_BSP);
	// The parent has to be in place before the object is asked for, as it decides between a static
	// object and a shadow.
	door->AttachToParent(carrier, -1);
	IPhysicsObject *doorShadow = door->CreateStaticPhysicsObject();
	ASSERT_NE(doorShadow, nullptr);
	EXPECT_EQ(door->CollisionProp()->SolidKind(), SOLID_VPHYSICS);
	EXPECT_FALSE(doorShadow->IsStatic());
	EXPECT_NE(doorShadow->GetShadowController(), nullptr);

	// Nothing for an entity that is not solid.
	CPhysProbe *ghost = Make();
	EXPECT_EQ(ghost->CreateStaticPhysicsObject(), nullptr);

	// A static object already made is replaced by a shadow when the entity
	// gets a parent: the static one could not follow it.
	CPhysProbe *lamp = MakeBox(Vector(0.0f, 0.0f, 50.0f), Vector(-2.0f, -2.0f, 0.0f), Vector(2.0f, 2.0f, 4.0f));
	ASSERT_NE(lamp->CreateStaticPhysicsObject(), nullptr);
	lamp->AttachToParent(carrier, -1);
	// The object is fetched again from the entity because attaching replaced it; a pointer kept
	// from before would refer to the destroyed static one.
	ASSERT_NE(lamp->PhysicsObject(), nullptr);
	EXPECT_FALSE(lamp->PhysicsObject()->IsStatic());
	EXPECT_NE(lamp->PhysicsObject()->GetShadowController(), nullptr);
}

TEST_F(PhysicsBindingTest, OverwritingAnObjectIsReported)
{
	CPhysProbe *entity = Make();
	CScriptedObject first, second;
	entity->AssignPhysicsObject(&first);
	CSpewCapture spew;
	// Assigning over an existing object warns but still takes the new one. Callers that mean to
	// replace an object release the old one first, as CreatePhysicsFromModel does.
	entity->AssignPhysicsObject(&second);
	EXPECT_EQ(spew.Text(), "Overwriting physics object for phys_probe\n");
	EXPECT_EQ(entity->PhysicsObject(), &second);
	spew.Clear();
	// Clearing the pointer gives no warning. It is also needed here because both objects live on
	// the stack and the entity outlasts them until TearDown.
	entity->AssignPhysicsObject(nullptr);
	EXPECT_EQ(spew.Text(), "");
	EXPECT_EQ(entity->PhysicsObject(), nullptr);
}

TEST_F(PhysicsBindingTest, EachStepTheEntityFollowsItsObject)
{
	CPhysProbe *entity = MakeBrush(Vector(0.0f, 0.0f, 100.0f));
	IPhysicsObject *object = entity->CreatePhysicsFromModel(SOLID_VPHYSICS, 0, false);
	ASSERT_NE(object, nullptr);
	const Vector velocity(30.0f, 0.0f, 0.0f);
	object->SetVelocity(&velocity, nullptr);

	// Ten steps of 0.015 make 0.15 seconds. Free fall over that time is 0.5 * 800 * 0.15 * 0.15 =
	// 9 units, and the check below asks for 90 percent of it, z under 91.9. Sideways, 30 units a
	// second give about 4.5, checked as more than 4.
	for (int tick = 0; tick < 10; ++tick)
		PhysicsStep(0.015f);
	Vector position;
	QAngle angles;
	object->GetPosition(&position, &angles);
	EXPECT_LT(position.z, 100.0f - 0.5f * 800.0f * 0.15f * 0.15f * 0.9f) << "it fell";
	EXPECT_GT(position.x, 4.0f);
	// Exact equality is intended: the entity copies the object's place after the step and does not
	// work out its own.
	EXPECT_EQ(entity->CurrentAbsOrigin(), position);
	EXPECT_EQ(entity->CurrentAbsAngles(), angles);

	// An object at rest is not active: its entity is left alone.
	object->Sleep();
	entity->SetAbsoluteOrigin(Vector(1.0f, 2.0f, 3.0f));
	PhysicsStep(0.015f);
	EXPECT_EQ(entity->CurrentAbsOrigin(), Vector(1.0f, 2.0f, 3.0f));
}

TEST_F(PhysicsBindingTest, StepIntervalsAreClampedAndNothingMovesWhilePaused)
{
	CPhysProbe *entity = MakeBrush(Vector(0.0f, 0.0f, 0.0f));
	ASSERT_NE(entity->CreatePhysicsFromModel(SOLID_VPHYSICS, 0, false), nullptr);
	// Up to 0.1 the interval is used as it is. Above that it is cut to 0.1, so 0.2 and 1.0 both
	// simulate 0.1. At 1.5 or below zero the step is dropped with a message, while zero passes
	// silently and simulates nothing.
	const struct
	{
		float dt;
		double simulated;
		bool reset;
	} cases[] = {
		{0.015f, 0.015, false},
		{0.2f, 0.1, false},
		{1.0f, 0.1, false},
		{1.5f, 0.0, true},
		{-0.5f, 0.0, true},
		{0.0f, 0.0, false},
	};
	for (const auto &test : cases)
	{
		// The environment's clock keeps running across the cases, so each one measures only the
		// difference it adds.
		const double before = m_pEnvironment->GetSimulatedTime();
		CSpewCapture spew;
		PhysicsStep(test.dt);
		EXPECT_NEAR(m_pEnvironment->GetSimulatedTime() - before, test.simulated, 1e-6) << test.dt;
		EXPECT_EQ(spew.Text(), test.reset ? "Reset physics clock\n" : "") << test.dt;
	}
}

TEST_F(PhysicsBindingTest, EachLevelGetsItsOwnPausedEnvironment)
{
	// Cleared so that the environment found after the load is surely the one the hook made, not
	// the fixture's.
	g_pPhysicsEnvironment = nullptr;
	PhysicsGameSystem()->OnLevelLoadBeforeEntities();
	ASSERT_NE(g_pPhysicsEnvironment, nullptr);
	auto *level = static_cast<CPhysicsEnvironment *>(g_pPhysicsEnvironment);
	EXPECT_TRUE(PhysicsGameSystem()->IsPaused());
	Vector gravity;
	level->GetGravity(&gravity);
	EXPECT_EQ(gravity, Vector(0.0f, 0.0f, -800.0f)) << "\"sv_gravity\" or its default";
	EXPECT_FLOAT_EQ(level->GetSimulationTimestep(), 0.015f);
	ASSERT_NE(g_pWorldPhysicsObject, nullptr) << "the world's static object, from model 1";
	EXPECT_TRUE(g_pWorldPhysicsObject->IsStatic());
	EXPECT_NE(g_pShadowEntityList, nullptr);

	// A step during loading must leave the clock at exactly zero, so objects cannot fall before
	// all the entities exist.
	PhysicsStep(0.015f);
	EXPECT_EQ(level->GetSimulatedTime(), 0.0) << "paused while the entities are made";
	PhysicsGameSystem()->OnLevelLoadAfterEntities();
	PhysicsStep(0.015f);
	EXPECT_NEAR(level->GetSimulatedTime(), 0.015, 1e-6);

	PhysicsGameSystem()->OnLevelUnloadAfterEntities();
	EXPECT_EQ(g_pPhysicsEnvironment, nullptr);
	// Counts only environments made through the engine interface. The fixture's own is a plain
	// member and does not appear here.
	EXPECT_EQ(m_Physics.GetEnvironmentCount(), 0);
	EXPECT_EQ(g_pWorldPhysicsObject, nullptr);
	EXPECT_EQ(g_pShadowEntityList, nullptr);
	// The unload left both globals null. They are pointed at the fixture's members again for the
	// clean-up in TearDown.
	g_pPhysicsEnvironment = m_pEnvironment;
	g_pShadowEntityList = &m_ShadowEntities;
}

TEST_F(PhysicsBindingTest, SyncRefusesHierarchyAndNonFiniteValues)
{
	CPhysProbe *entity = Make(Vector(1.0f, 2.0f, 3.0f), QAngle(0.0f, 10.0f, 0.0f));
	entity->SetMoveKind(MOVETYPE_VPHYSICS, 0);
	CScriptedObject object;
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();

	object.m_vecOrigin = Vector(5.0f, 6.0f, 7.0f);
	object.m_angAngles = QAngle(nan, 0.0f, 0.0f);
	{
		CSpewCapture spew;
		entity->SyncFromPhysics(&object);
		EXPECT_EQ(spew.Text(), "Infinite angles from vphysics! (entity phys_probe)\n");
	}
	// Origin and angles are judged separately. Bad angles are replaced by zero, so the yaw of 10
	// is lost, while the finite origin is still taken.
	EXPECT_EQ(entity->CurrentAbsOrigin(), Vector(5.0f, 6.0f, 7.0f));
	EXPECT_EQ(entity->CurrentAbsAngles(), QAngle(0.0f, 0.0f, 0.0f));

	// Once the entity has a name, the warnings for non-finite values print it in place of the
	// class name.
	entity->m_iName = MakePooledString("named");
	object.m_vecOrigin = Vector(inf, 0.0f, 0.0f);
	object.m_angAngles = QAngle(0.0f, 30.0f, 0.0f);
	{
		CSpewCapture spew;
		entity->SyncFromPhysics(&object);
		EXPECT_EQ(spew.Text(), "Infinite origin from vphysics! (entity named)\n");
	}
	// A bad origin is handled differently from bad angles: the last good place is kept and not
	// reset to zero, which would move the entity to the middle of the map. The finite angles are
	// still applied.
	EXPECT_EQ(entity->CurrentAbsOrigin(), Vector(5.0f, 6.0f, 7.0f));
	EXPECT_EQ(entity->CurrentAbsAngles(), QAngle(0.0f, 30.0f, 0.0f));

	CPhysProbe *parent = Make();
	entity->AttachToParent(parent, -1);
	object.m_vecOrigin = Vector(50.0f, 0.0f, 0.0f);
	{
		CSpewCapture spew;
		entity->SyncFromPhysics(&object);
		// A child's place comes from its parent, so the object's place is refused outright. This
		// message prints the class name even though the entity has a name by now.
		EXPECT_EQ(spew.Text(), "Updating physics on object in hierarchy phys_probe!\n");
	}
	EXPECT_EQ(entity->CurrentAbsOrigin(), Vector(5.0f, 6.0f, 7.0f));

	// Other move types do not follow their objects.
	CPhysProbe *still = Make(Vector(9.0f, 9.0f, 9.0f));
	// This entity still has MOVETYPE_NONE, so the call returns without moving it.
	still->SyncFromPhysics(&object);
	EXPECT_EQ(still->CurrentAbsOrigin(), Vector(9.0f, 9.0f, 9.0f));
}

TEST_F(PhysicsBindingTest, SleepingInteractiveDebrisBecomesDebris)
{
	CPhysProbe *entity = Make();
	entity->SetMoveKind(MOVETYPE_VPHYSICS, 0);
	entity->SetCollisionGroupValue(COLLISION_GROUP_INTERACTIVE_DEBRIS);
	CScriptedObject object;
	entity->SyncFromPhysics(&object);
	EXPECT_EQ(entity->m_CollisionGroup, COLLISION_GROUP_INTERACTIVE_DEBRIS) << "awake";
	// The same call now changes the group, so the switch depends on the object being asleep and
	// not on a count of syncs.
	object.m_bAsleep = true;
	entity->SyncFromPhysics(&object);
	EXPECT_EQ(entity->m_CollisionGroup, COLLISION_GROUP_DEBRIS);
}

TEST_F(PhysicsBindingTest, CollisionRulesAreReReadOnAGroupChange)
{
	CPhysProbe *entity = Make();
	CScriptedObject object;
	// Sets the field directly, so the only calls the object sees are the filter checks being
	// counted.
	entity->m_pPhysicsObject = &object;
	entity->SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
	EXPECT_EQ(object.m_nFilterChecks, 1);
	entity->SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
	EXPECT_EQ(object.m_nFilterChecks, 1) << "an unchanged group changes nothing";

	CNullPhysicsEnvironment inCallback;
	// This environment counts as being inside its simulation, which is what sets off the warning
	// below.
	g_pPhysicsEnvironment = &inCallback;
	{
		CSpewCapture spew;
		entity->SetCollisionGroupValue(COLLISION_GROUP_NONE);
		EXPECT_EQ(spew.Text(), "Changing collision rules within a callback is likely to cause crashes!\n");
	}
	g_pPhysicsEnvironment = m_pEnvironment;
	EXPECT_EQ(object.m_nFilterChecks, 2) << "and still carried out";
	// The object is a local that dies with this test body, so the entity must let go of it before
	// TearDown releases physics objects.
	entity->m_pPhysicsObject = nullptr;
}

TEST_F(PhysicsBindingTest, ImpulsesGoToTheObjectOrTheEntitysVelocities)
{
	CPhysProbe *walker = Make(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 90.0f, 0.0f));
	walker->SetMoveKind(MOVETYPE_FLY, 0);
	walker->SetAbsoluteVelocity(Vector(1.0f, 0.0f, 0.0f));
	// Without a physics object the impulse is simply added to the entity's velocity: (1, 0, 0)
	// plus (0, 2, 0).
	walker->AddVelocityImpulse(Vector(0.0f, 2.0f, 0.0f));
	EXPECT_EQ(walker->CurrentAbsVelocity(), Vector(1.0f, 2.0f, 0.0f));
	walker->AddLocalVelocityImpulse(Vector(0.0f, 0.0f, 3.0f));
	EXPECT_EQ(walker->GetLocalVelocity(), Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(walker->CurrentAbsVelocity(), Vector(1.0f, 2.0f, 3.0f));
	walker->AddAngularImpulse(Vector(1.0f, 2.0f, 3.0f));
	// The impulse is given about the x, y and z axes while QAngle holds pitch, yaw and roll. Pitch
	// turns about y, yaw about z and roll about x, so (1, 2, 3) is stored as (2, 3, 1).
	EXPECT_EQ(walker->m_vecAngVelocity, QAngle(2.0f, 3.0f, 1.0f));

	CPhysProbe *crate = MakeBrush(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 90.0f, 0.0f));
	IPhysicsObject *object = crate->CreatePhysicsFromModel(SOLID_VPHYSICS, 0, true);
	ASSERT_NE(object, nullptr);
	// Sent while the object is asleep, because waking it is the side effect that a zero impulse
	// must not have.
	crate->AddVelocityImpulse(Vector(0.0f, 0.0f, 0.0f));
	EXPECT_TRUE(object->IsAsleep()) << "a zero impulse does nothing";
	crate->AddVelocityImpulse(Vector(5.0f, 0.0f, 0.0f));
	EXPECT_FALSE(object->IsAsleep());
	crate->AddLocalVelocityImpulse(Vector(1.0f, 0.0f, 0.0f));  // forward is +y at yaw 90
	crate->AddAngularImpulse(Vector(0.0f, 0.0f, 45.0f));
	Vector velocity, angular;
	object->GetVelocity(&velocity, &angular);
	// The world impulse gives (5, 0, 0), and the local (1, 0, 0) turned by yaw 90 adds (0, 1, 0).
	// The tolerance covers the rounding of that rotation.
	ExpectPhysicsNear(velocity, Vector(5.0f, 1.0f, 0.0f));
	EXPECT_EQ(angular, Vector(0.0f, 0.0f, 45.0f));
	EXPECT_EQ(crate->CurrentAbsVelocity(), Vector(0.0f, 0.0f, 0.0f)) << "the entity's own velocity is not used";
}

TEST_F(PhysicsBindingTest, ShadowEntitiesAreUpdatedAfterEachStep)
{
	CPhysProbe *a = MakeBox(Vector(0.0f, 0.0f, 0.0f), Vector(-4.0f, -4.0f, 0.0f), Vector(4.0f, 4.0f, 8.0f));
	CPhysProbe *b = MakeBox(Vector(0.0f, 0.0f, 0.0f), Vector(-4.0f, -4.0f, 0.0f), Vector(4.0f, 4.0f, 8.0f));
	IPhysicsObject *shadowA = a->CreatePhysicsShadow(false, false);
	ASSERT_NE(shadowA, nullptr);
	PhysicsAddShadowEntity(a);
	// Adding the same entity twice keeps a single entry, so the count below is two and a is told
	// only once per step.
	PhysicsAddShadowEntity(a);
	PhysicsAddShadowEntity(b);  // without an object it is passed over
	EXPECT_EQ(PhysicsShadowEntityCount(), 2);
	PhysicsStep(0.015f);
	EXPECT_EQ(a->m_nShadowUpdates, 1);
	EXPECT_EQ(b->m_nShadowUpdates, 0);
	shadowA->Sleep();
	PhysicsStep(0.015f);
	EXPECT_EQ(a->m_nShadowUpdates, 1) << "an object asleep is not updated";

	// A removed entity's entry dangles until the list is next trimmed.
	b->m_pPhysicsObject = nullptr;
	// The test context must drop b before it is deleted by hand here, so that TearDown does not
	// deal with it again.
	m_Context.Forget(b);
	UTIL_RemoveEntity(b);
	// Removal only queues the entity; this call really deletes it and leaves the handle in the
	// shadow list with nothing behind it.
	gEntList.CleanupDeleteList();
	{
		CSpewCapture spew;
		// The step has to get past the stale handle without using it. It reports the entry but
		// does not take it out.
		PhysicsStep(0.015f);
		EXPECT_EQ(spew.Text(), "Dangling pointer to physics entity!!!\n");
	}
	// Releasing a's object takes it off the list, and the dangling entry too.
	a->ReleasePhysicsObject();
	EXPECT_EQ(PhysicsShadowEntityCount(), 0);
	EXPECT_EQ(m_pEnvironment->GetObjectCount(), 0);
}
