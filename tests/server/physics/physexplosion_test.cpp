// env_physexplosion, env_physimpact and point_push.
#include <gtest/gtest.h>

#include "engine/ivphysics.h"
#include "entitytest.h"
#include "fakepartition.h"
#include "game_shared/entity/collisionproperty.h"
#include "iotestentity.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/physics/physexplosion.h"
#include "server/player/baseplayer.h"

namespace
{
// A movable object that records the impulses it is given.
class CRecordingPhysicsObject final : public IPhysicsObject
{
public:
	bool IsAsleep() const override { return false; }
	const CPhysCollide *GetCollisionModel() const override { return nullptr; }
	float GetSphereRadius() const override { return 0.0f; }
	bool IsStatic() const override { return false; }
	bool IsMoveable() const override { return true; }
	void *GetGameData() const override { return nullptr; }
	void GetPosition(Vector *origin, QAngle *angles) const override {}
	void SetPosition(const Vector &, const QAngle &, bool) override {}
	void SetVelocity(const Vector *, const Vector *) override {}
	IPhysicsShadowController *GetShadowController() const override { return nullptr; }
	bool GetShadowPosition(Vector *, QAngle *) const override { return false; }
	bool GetContactPoint(Vector *, IPhysicsObject **) const override { return false; }
	void RecheckCollisionFilter() override {}
	void GetVelocity(Vector *, Vector *) const override {}
	// The mass of 2 enters two expectations: the crate in the point_push test (50 x 100 x 2 x 0.1
	// = 1000) and the held object (2 / 8 of the push).
	float GetMass() const override { return 2.0f; }
	// Impulses add up instead of replacing the last one, so a push applied twice shows as a
	// doubled value. Pushes at the centre and at an offset are summed apart, which lets a test
	// tell which of the two calls was made.
	void ApplyForceCenter(const Vector &impulse) override { central = central + impulse; }
	void ApplyForceOffset(const Vector &impulse, const Vector &) override { offset = offset + impulse; }
	uint16 GetGameFlags() const override { return gameFlags; }
	void SetGameFlags(uint16 flags) override { gameFlags = flags; }

	Vector central{0, 0, 0};
	Vector offset{0, 0, 0};
	uint16 gameFlags = 0;
};

// A player whose grip gives what it holds a mass of 8.
class CHoldingPlayer : public CBasePlayer
{
public:
	// The argument is ignored: whatever object is asked about weighs 8 in this player's grip,
	// against the 2 that GetMass reports.
	float HeldObjectMass(IPhysicsObject *) override { return 8.0f; }
};

class ImpulseTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// Point pushes on physics objects are scaled by the frame time, so a fixed 0.1 makes the
		// expected impulse exact.
		m_Engine.Globals().m_flFrameTime = 0.1f;
		// The list is a global that outlives the fixture, so every test takes it through unload
		// and init before making its first entity.
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		EXPECT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
	}
	void TearDown() override
	{
		// The entities hold bare pointers to recorders that this fixture owns. They are detached
		// first, so that the base teardown does not meet a physics object it might try to use or
		// release.
		for (CBaseEntity *entity : m_WithObjects)
			entity->AssignPhysicsObject(nullptr);
		// The entities go while the dirty list is still initialised; shutting the list down comes
		// after, in the reverse order of SetUp.
		EntityTest::TearDown();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}

	// A solid entity with a 2 x 2 x 2 box centred on the point.
	CBaseEntity *Body(const Vector &centre, int moveType, bool withObject)
	{
		CBaseEntity *entity = Make<CIoTestEntity>("info_target");
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		entity->SetCollisionBounds(Vector(-1, -1, -1), Vector(1, 1, 1));
		entity->SetAbsoluteOrigin(centre);
		entity->SetMoveKind(moveType);
		// 2 lets the body take damage. The tests set it to 0 where a body should be passed over by
		// a blast.
		entity->m_takedamage = 2;
		entity->m_iHealth = 100;
		entity->m_iMaxHealth = 100;
		if (withObject)
		{
			// Each recorder has its own allocation, so the pointer given to the entity stays valid
			// when the vector grows.
			m_Objects.emplace_back(std::make_unique<CRecordingPhysicsObject>());
			entity->AssignPhysicsObject(m_Objects.back().get());
			m_WithObjects.push_back(entity);
		}
		return entity;
	}

	CRecordingPhysicsObject *ObjectOf(CBaseEntity *entity)
	{
		// The cast is unchecked. It holds because the fixture's bodies and players are given no
		// other kind of object; a body made with withObject false has no recorder to read.
		return static_cast<CRecordingPhysicsObject *>(entity->PhysicsObject());
	}

	template <class T>
	T *Spawned(const char *classname, const std::vector<std::pair<const char *, const char *>> &keys)
	{
		T *entity = Make<T>(classname);
		// The keys go in before SpawnEntity, so that spawning already sees the magnitude, radius
		// and flags.
		for (const auto &key : keys)
			entity->ApplyKeyValue(key.first, key.second);
		entity->SpawnEntity();
		return entity;
	}

	CFakeSpatialPartition m_Partition;
	// Owner of the recorders. Members of this class are destroyed before those of the base
	// fixture, which is why TearDown has to clear the entities' pointers itself.
	std::vector<std::unique_ptr<CRecordingPhysicsObject>> m_Objects;
	std::vector<CBaseEntity *> m_WithObjects;
};
}  // namespace

TEST_F(ImpulseTest, ExplosionDamageFallsWithDistanceButNeverBelowOne)
{
	// Radius 0: the search reaches magnitude x 2.5 = 250 and every entity
	// found is hit.
	CPhysExplosion *explosion = Spawned<CPhysExplosion>("env_physexplosion", {{"magnitude", "100"}});
	struct Case
	{
		// The loss is distance / 2.5. At 10 units the damage is 100 - 4 = 96, leaving 4; at 240 it
		// is 100 - 96 = 4, leaving 96. At 249 only 0.4 would remain, which is raised to 1, leaving
		// 99. 260 lies beyond the reach of 250.
		float distance;
		int healthAfter;
	} cases[] = {{10, 4}, {240, 96}, {249, 99}, {260, 100}};
	std::vector<CBaseEntity *> bodies;
	for (const Case &c : cases)
		bodies.push_back(Body(Vector(c.distance, 0, 0), MOVETYPE_VPHYSICS, true));
	// Well inside the reach, but without a physics object, so the blast leaves it alone.
	CBaseEntity *noPhysics = Body(Vector(20, 0, 0), MOVETYPE_STEP, false);
	CBaseEntity *noDamage = Body(Vector(30, 0, 0), MOVETYPE_VPHYSICS, true);
	// This one has a physics object and is in reach; the zero here is what spares it.
	noDamage->m_takedamage = 0;

	explosion->Explode(nullptr, nullptr);
	for (size_t i = 0; i < bodies.size(); ++i)
		EXPECT_EQ(bodies[i]->m_iHealth, cases[i].healthAfter) << "at " << cases[i].distance;
	EXPECT_EQ(noPhysics->m_iHealth, 100);
	EXPECT_EQ(noDamage->m_iHealth, 100);
}

TEST_F(ImpulseTest, ExplosionPushesPhysicsObjectsAwayAndDamagesThemUnlessForceOnly)
{
	// Magnitude 100 at 10 units: damage 96, a blast force of 96 x 300 (capped
	// at 30000) x "phys_pushscale" 0.1, times 0.85 .. 1.15 at random, along
	// the line from the blast. Force only leaves the health as it was.
	struct Case
	{
		const char *spawnflags;
		int healthAfter;
	} cases[] = {{"1", 100}, {"0", 4}};
	for (const Case &c : cases)
	{
		CPhysExplosion *explosion =
			Spawned<CPhysExplosion>("env_physexplosion", {{"magnitude", "100"}, {"spawnflags", c.spawnflags}});
		CBaseEntity *body = Body(Vector(10, 0, 0), MOVETYPE_VPHYSICS, true);
		explosion->Explode(nullptr, nullptr);
		EXPECT_EQ(body->m_iHealth, c.healthAfter) << c.spawnflags;
		// The blast arrives through ApplyForceOffset, so the central sum is not the one to read.
		const Vector impulse = ObjectOf(body)->offset;
		// 96 x 300 = 28800 stays under the cap. Times 0.1 that is 2880, so the random factor gives
		// 2448 to 3312; the extra 1 on each side absorbs rounding.
		EXPECT_GE(impulse.x, 96.0f * 300.0f * 0.1f * 0.85f - 1.0f) << c.spawnflags;
		EXPECT_LE(impulse.x, 96.0f * 300.0f * 0.1f * 1.15f + 1.0f) << c.spawnflags;
		EXPECT_NEAR(impulse.y, 0.0f, 1e-3f);
		EXPECT_NEAR(impulse.z, 0.0f, 1e-3f);
		body->m_takedamage = 0;  // the next case's blast passes it by
	}

	// Crush damage (a collision's) carries no push: its force was the
	// collision's own.
	CBaseEntity *body = Body(Vector(0, 0, 0), MOVETYPE_VPHYSICS, true);
	// The force of -3000 is there to be noticed: if crush damage did push, it would appear in the
	// recorder's offset.
	CTakeDamageInfo crush(body, body, Vector(0, 0, -3000), Vector(0, 0, 0), 5.0f, 0x1);
	// The call still reports 1, so a missing push does not mean that the damage was refused.
	EXPECT_EQ(body->PhysicsApplyDamage(crush), 1);
	EXPECT_EQ(ObjectOf(body)->offset, Vector(0, 0, 0));
}

TEST_F(ImpulseTest, DamagePushesByItsKindAndAHeldObjectByItsHeldMass)
{
	// The single player holds objects flagged 4 as if they weighed 8 (the
	// recording object weighs 2): a quarter of the push.
	m_Engine.Globals().m_nMaxClients = 1;
	m_Context.ReserveEdict(1);
	Make<CHoldingPlayer>("player");
	struct Case
	{
		// Types 0 and 0x1 give no push, while 0x2 and 0x40 pass on the whole force of 100. With
		// game flag 0x4 the object counts as held, and 100 x 2 / 8 = 25.
		int damageType;
		uint16 gameFlags;
		float pushed;
	} cases[] = {{0, 0, 0.0f}, {0x1, 0, 0.0f}, {0x2, 0, 100.0f}, {0x40, 0, 100.0f}, {0x2, 0x4, 25.0f}};
	for (const Case &c : cases)
	{
		// A new body for each case, because the recorder sums its impulses and an earlier push
		// would carry over.
		CBaseEntity *body = Body(Vector(0, 0, 0), MOVETYPE_VPHYSICS, true);
		ObjectOf(body)->gameFlags = c.gameFlags;
		CTakeDamageInfo info(body, body, Vector(100, 0, 0), Vector(0, 0, 0), 5.0f, c.damageType);
		EXPECT_EQ(body->PhysicsApplyDamage(info), 1);
		EXPECT_EQ(ObjectOf(body)->offset, Vector(c.pushed, 0, 0)) << c.damageType << " " << c.gameFlags;
	}
}

TEST_F(ImpulseTest, ExplosionPushesPlayersFullAtThreeQuartersOfTheRadiusAndNotAtTheRadius)
{
	CPhysExplosion *explosion = Spawned<CPhysExplosion>("env_physexplosion",
		{{"magnitude", "100"}, {"radius", "200"}, {"spawnflags", "2"}});
	struct Case
	{
		// Full speed holds up to 150, three quarters of 200, then falls in a straight line to 0 at
		// 200. At 175 the share is (200 - 175) / (200 - 150) = 0.5, so 100 of the full 200.
		float distance;
		float speed;
	} cases[] = {{200, 0}, {175, 100}, {150, 200}, {50, 200}};
	for (int i = 0; i < 4; ++i)
	{
		m_Context.ReserveEdict(i + 1);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->m_fFlags |= FL_CLIENT;
		player->CollisionProp()->SetSolidKind(SOLID_BBOX);
		player->SetCollisionBounds(Vector(-1, -1, -1), Vector(1, 1, 1));
		// The players stand 1000 units apart on y, far more than the radius of 200, so each blast
		// reaches just the player of its own case.
		player->SetAbsoluteOrigin(Vector(0, 1000.0f * (i + 1), 0));
		player->SetMoveKind(MOVETYPE_WALK);
		player->m_takedamage = 2;
		m_Objects.emplace_back(std::make_unique<CRecordingPhysicsObject>());
		player->AssignPhysicsObject(m_Objects.back().get());
		m_WithObjects.push_back(player);
		// The blast sits on the +x side of the player, so the push runs towards -x and the
		// expected speed is negated.
		explosion->SetAbsoluteOrigin(Vector(cases[i].distance, 1000.0f * (i + 1), 0));
		explosion->Explode(nullptr, nullptr);
		EXPECT_NEAR(player->m_vecBaseVelocity.x, -cases[i].speed, 0.01f) << "at " << cases[i].distance;
		// The flag is expected even at the edge of the radius, where the added speed is 0.
		EXPECT_TRUE(player->m_fFlags & FL_BASEVELOCITY);
	}
}

TEST_F(ImpulseTest, PointPushFallsOffFromAQuarterOfTheRadius)
{
	CPointPush *push = Spawned<CPointPush>("point_push", {{"magnitude", "50"}, {"radius", "100"}});
	struct Case
	{
		// Full strength lasts to 25, a quarter of 100, then falls in a straight line to 0 at 100.
		// At 62.5 the share is (100 - 62.5) / (100 - 25) = 0.5, which gives 25.
		float distance;
		float speed;
	} cases[] = {{10, 50}, {25, 50}, {62.5f, 25}, {100, 0}};
	for (const Case &c : cases)
	{
		CBaseEntity *walker = Body(Vector(c.distance, 0, 0), MOVETYPE_WALK, false);
		push->PushEntity(walker);
		EXPECT_NEAR(walker->m_vecBaseVelocity.x, c.speed, 0.01f) << "at " << c.distance;
		EXPECT_NEAR(walker->m_vecBaseVelocity.z, 0.0f, 0.01f);
	}

	// A stepping entity is pushed level; a physics object by a force scaled
	// by 100, its mass and the frame time.
	CBaseEntity *stepper = Body(Vector(10, 0, 10), MOVETYPE_STEP, false);
	// The stepper is 10 units above the push as well as 10 beside it, so a push along the straight
	// line would have lifted it.
	push->PushEntity(stepper);
	EXPECT_FLOAT_EQ(stepper->m_vecBaseVelocity.z, 0.0f);
	EXPECT_GT(stepper->m_vecBaseVelocity.x, 0.0f);
	CBaseEntity *crate = Body(Vector(0, 10, 0), MOVETYPE_VPHYSICS, true);
	push->PushEntity(crate);
	// At 10 units the crate is inside the full-strength quarter, so nothing is lost to distance:
	// 50 x 100 x 2 x 0.1 = 1000, applied at the centre.
	EXPECT_NEAR(ObjectOf(crate)->central.y, 50.0f * 100.0f * 2.0f * 0.1f, 0.01f);
}

TEST_F(ImpulseTest, PointPushWithRadiusZeroIsFullStrength)
{
	CPointPush *push = Spawned<CPointPush>("point_push", {{"magnitude", "40"}, {"radius", "0"}});
	// With a radius of 0 there is no span to fall off over, so the walker gets the whole 40 at 10
	// units.
	CBaseEntity *walker = Body(Vector(10, 0, 0), MOVETYPE_WALK, false);
	push->PushEntity(walker);
	EXPECT_NEAR(walker->m_vecBaseVelocity.x, 40.0f, 0.01f);
}

TEST_F(ImpulseTest, PointPushThinkSkipsParentedAndNonSolidEntities)
{
	CPointPush *push = Spawned<CPointPush>("point_push", {{"magnitude", "50"}, {"radius", "100"}, {"enabled", "1"}});
	CBaseEntity *free = Body(Vector(10, 0, 0), MOVETYPE_WALK, false);
	CBaseEntity *notSolid = Body(Vector(0, 10, 0), MOVETYPE_WALK, false);
	// The solid kind stays a box; this flag alone is what makes the push skip the entity.
	notSolid->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	// About 707 units away, outside the radius of 100, so the parent itself plays no part in the
	// result.
	CBaseEntity *parent = Body(Vector(500, 500, 0), MOVETYPE_NONE, false);
	CBaseEntity *child = Body(Vector(0, -10, 0), MOVETYPE_WALK, false);
	child->AttachToParent(parent, 0);
	push->ActivateOnLevelStart();
	// Called directly, so the test does not depend on when the think would come due.
	push->PushThink();
	EXPECT_GT(free->m_vecBaseVelocity.x, 0.0f);
	// The flag is checked instead of the speed: it shows that no push was applied at all, not
	// merely one of zero.
	EXPECT_FALSE(notSolid->m_fFlags & FL_BASEVELOCITY);
	EXPECT_FALSE(child->m_fFlags & FL_BASEVELOCITY);

	inputdata_t data{};
	push->InputDisable(data);
	EXPECT_FALSE(push->m_bEnabled);
}
