// The client's physics world: the level's environment, the per-frame step,
// impact sounds, the collision rules, scrape slots, buffered touches and
// splashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/splasheffects.h"
#include "client/physics/clientphysics.h"
#include "client/player/baseplayer.h"
#include "engine/ienginesound.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/entity/entitydataobjects.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/sound/soundenvelope.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "nullphysicsobject.h"
#include "testglobals.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"
#include "particletest.h"

namespace
{
// A physics object with the game data, flags, surface, velocity and place a
// test gives it.
class CTestObject final : public CNullPhysicsObject
{
public:
	explicit CTestObject(C_BaseEntity *entity = nullptr, uint16 flags = 0) : m_pEntity(entity), m_nFlags(flags) {}
	void *GetGameData() const override { return m_pEntity; }
	uint16 GetGameFlags() const override { return m_nFlags; }
	bool IsStatic() const override { return m_bStatic; }
	bool IsMoveable() const override { return !m_bStatic; }
	uint32 GetContents() const override { return 1; }
	uint16 GetGameIndex() const override { return m_nIndex; }
	const CPhysCollide *GetCollisionModel() const override { return m_pModel; }
	void GetPosition(Vector *origin, QAngle *) const override
	{
		if (origin)
			*origin = m_Origin;
	}
	void GetVelocity(Vector *velocity, Vector *) const override
	{
		if (velocity)
			*velocity = m_Velocity;
	}
	IPhysicsShadowController *GetShadowController() const override { return m_pShadow; }

	C_BaseEntity *m_pEntity;
	uint16 m_nFlags;
	uint16 m_nIndex = 0;
	bool m_bStatic = false;
	Vector m_Origin{0, 0, 0};
	Vector m_Velocity{0, 0, 0};
	const CPhysCollide *m_pModel = nullptr;
	IPhysicsShadowController *m_pShadow = nullptr;
};

// A script service that knows the names it is given (volume 0.5) and keeps
// what it was asked.
class CTestScripts final : public ISoundEmitterSystem
{
public:
	bool Connect(InterfaceFactory) override { return true; }
	bool GetParametersForSound(const char *name, SoundScriptParams &params, int) override
	{
		m_Asked.push_back(name);
		for (const std::string &known : m_Known)
		{
			if (known == name)
			{
				snprintf(params.m_szSoundName, sizeof(params.m_szSoundName), "%s.wav", name);
				params.m_flVolume = 0.5f;
				params.m_nPitchLow = 90;
				params.m_nPitchHigh = 110;
				return true;
			}
		}
		return false;
	}
	bool GetParametersForSoundEx(const char *name, int &, SoundScriptParams &params, int gender, bool) override
	{
		return GetParametersForSound(name, params, gender);
	}
	std::vector<std::string> m_Known;
	std::vector<std::string> m_Asked;
};

struct PlayedSound
{
	std::string wave;
	int entityIndex;
	int channel;
	float volume;
};

class CRecordingSound final : public IEngineSound
{
public:
	bool PrecacheSound(const char *, bool) override { return true; }
	bool IsSoundPrecached(const char *) override { return true; }
	void EmitSound(IRecipientFilter &, int entityIndex, int channel, const char *wave, float volume, int, int, int,
		const Vector *, const Vector *, CUtlVector<Vector> *, bool, float, int) override
	{
		m_Played.push_back({wave, entityIndex, channel, volume});
	}
	void StopSound(int, int, const char *) override {}
	std::vector<PlayedSound> m_Played;
};

class CTestFluid final : public IPhysicsFluidController
{
public:
	void *GetGameData() const override { return nullptr; }
	void GetSurfacePlane(Vector *normal, float *dist) const override
	{
		*normal = Vector(0, 0, 1);
		*dist = 10.0f;
	}
	float GetDensity() const override { return 1000.0f; }
	int GetContents() const override { return 0x20; }
};

class ClientPhysicsTest : public testing::Test
{
protected:
	// The blood and splash effects make particle emitters: each test's are
	// detached at its end; ripples land on an effect list of the test's own.
	CParticleTestScope m_Particles;
	CScopedEffectsList m_Effects;
	void SetUp() override
	{
		C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
		m_pSavedProps = physprops;
		m_pSavedCollision = physcollision;
		m_pSavedPhysics = physics;
		m_pSavedScripts = soundemitterbase;
		m_pSavedSound = enginesound;
		physprops = &m_Props;
		physcollision = &m_Collision;
		physics = &m_Physics;
		soundemitterbase = &m_Scripts;
		enginesound = &m_Sound;
		m_pPlayer = new C_BasePlayer;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		// Surface 0 sounds "Hard.Impact" or, against anything softer than
		// 0.5, "Soft.Impact"; surface 1 is soft; surfaces 2 to 7 each sound
		// their own impact.
		m_Props.ParseSurfaceData("test",
			"\"stone\" { \"impacthard\" \"Hard.Impact\" \"impactsoft\" \"Soft.Impact\" \"audiohardness\" \"1\" "
			"\"audiohardthreshold\" \"0.5\" \"scraperough\" \"Stone.Scrape\" }\n"
			"\"cloth\" { \"audiohardness\" \"0.1\" }\n"
			"\"s2\" { \"impacthard\" \"S2.Impact\" } \"s3\" { \"impacthard\" \"S3.Impact\" }\n"
			"\"s4\" { \"impacthard\" \"S4.Impact\" } \"s5\" { \"impacthard\" \"S5.Impact\" }\n"
			"\"s6\" { \"impacthard\" \"S6.Impact\" } \"s7\" { \"impacthard\" \"S7.Impact\" }\n");
		m_Scripts.m_Known = {"Hard.Impact", "Soft.Impact", "S2.Impact", "S3.Impact", "S4.Impact", "S5.Impact",
			"S6.Impact", "Stone.Scrape"};
		PhysicsSystem()->m_ImpactSounds.RemoveAll();
		ClientCollisionEvents().Clear();
		ClearRecordedSplashEffects();
	}

	void TearDown() override
	{
		PhysicsSystem()->OnLevelUnloadAfterEntities();
		PhysicsSystem()->m_ImpactSounds.RemoveAll();
		ClientCollisionEvents().Clear();
		ClearRecordedSplashEffects();
		cl_phys_timescale.Revert();
		cl_ragdoll_collide.Revert();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		delete m_pPlayer;
		physprops = m_pSavedProps;
		physcollision = m_pSavedCollision;
		physics = m_pSavedPhysics;
		soundemitterbase = m_pSavedScripts;
		enginesound = m_pSavedSound;
	}

	// A collision of the two objects at the speed, the pair's previous one
	// the interval before.
	static void Collide(IPhysicsObject *a, IPhysicsObject *b, int surfaceA, int surfaceB, float speed,
		float interval = 1.0f)
	{
		PhysCollisionEvent event = {};
		event.pObjects[0] = a;
		event.pObjects[1] = b;
		event.surfaceProps[0] = surfaceA;
		event.surfaceProps[1] = surfaceB;
		event.isCollision = 1;
		event.deltaCollisionTime = interval;
		event.collisionSpeed = speed;
		ClientCollisionEvents().OnAfterCollision(&event);
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 100, 1};
	CPhysicsSurfaceProps m_Props;
	CPhysicsCollision m_Collision;
	CPhysics m_Physics;
	CTestScripts m_Scripts;
	CRecordingSound m_Sound;
	C_BasePlayer *m_pPlayer = nullptr;
	IPhysicsSurfaceProps *m_pSavedProps = nullptr;
	IPhysicsCollision *m_pSavedCollision = nullptr;
	IPhysics *m_pSavedPhysics = nullptr;
	ISoundEmitterSystem *m_pSavedScripts = nullptr;
	IEngineSound *m_pSavedSound = nullptr;
};
} // namespace

// Impacts sound only above 70 units/s and 0.1 s after the pair's previous
// collision; the volume is (speed / 320)^2, full at 320; the entry plays at
// the script volume times its own on the static channel of entity 0.
TEST_F(ClientPhysicsTest, ImpactVolumeFollowsTheSquaredSpeed)
{
	const struct
	{
		float speed;
		float interval;
		bool sounds;
		float volume;
	} cases[] = {
		{320.0f, 1.0f, true, 1.0f},
		{640.0f, 1.0f, true, 1.0f},
		{160.0f, 1.0f, true, 0.25f},
		{70.0f, 1.0f, false, 0.0f},
		{320.0f, 0.05f, false, 0.0f},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.speed);
		C_BaseEntity entity;
		CTestObject object(&entity);
		CTestObject world;
		world.m_bStatic = true;
		m_Sound.m_Played.clear();
		Collide(&object, &world, 2, 3, c.speed, c.interval);
		// The static side never sounds.
		ASSERT_EQ(PhysicsSystem()->m_ImpactSounds.Count(), c.sounds ? 1 : 0);
		PhysicsSystem()->PhysicsSimulate();
		EXPECT_EQ(PhysicsSystem()->m_ImpactSounds.Count(), 0);
		if (!c.sounds)
		{
			EXPECT_TRUE(m_Sound.m_Played.empty());
			continue;
		}
		ASSERT_EQ(m_Sound.m_Played.size(), 1u);
		EXPECT_EQ(m_Sound.m_Played[0].wave, "S2.Impact.wav");
		EXPECT_EQ(m_Sound.m_Played[0].entityIndex, 0);
		EXPECT_EQ(m_Sound.m_Played[0].channel, 6);
		EXPECT_FLOAT_EQ(m_Sound.m_Played[0].volume, 0.5f * c.volume);
	}
}

// Within a frame impacts merge by surface; once more than four entries
// exist everything goes into the last one: six surfaces give five entries.
// A louder impact takes the entry over; volumes add.
TEST_F(ClientPhysicsTest, SixSurfacesMakeFiveEntriesAndTheLoudestOwnsTheMerge)
{
	C_BaseEntity entities[7];
	for (int surface = 2; surface <= 7; ++surface)
	{
		CTestObject object(&entities[surface - 1]);
		object.m_Origin = Vector(static_cast<float>(surface), 0, 0);
		PhysicsSystem()->QueueImpactSound(&entities[surface - 1], &object, surface, 0, 0.1f, 100.0f);
	}
	CUtlVector<ImpactSoundEntry> &queue = PhysicsSystem()->m_ImpactSounds;
	ASSERT_EQ(queue.Count(), 5);
	EXPECT_EQ(queue[4].surfaceProps, 6);
	EXPECT_FLOAT_EQ(queue[4].volume, 0.2f);

	CTestObject loud(&entities[0]);
	loud.m_Origin = Vector(0, 0, 50);
	PhysicsSystem()->QueueImpactSound(&entities[0], &loud, 2, 1, 0.7f, 400.0f);
	EXPECT_EQ(queue.Count(), 5);
	EXPECT_FLOAT_EQ(queue[4].volume, 0.9f);
	EXPECT_EQ(queue[4].pEntity, &entities[0]);
	EXPECT_EQ(queue[4].origin, Vector(0, 0, 50));
	EXPECT_EQ(queue[4].surfacePropsHit, 1);
	EXPECT_FLOAT_EQ(queue[4].impactSpeed, 400.0001f);
}

// The soft sound is chosen against a softer surface; an entry whose sound has
// no script is skipped while the other entries of the frame still play.
TEST_F(ClientPhysicsTest, AMissingScriptSkipsOnlyItsEntry)
{
	C_BaseEntity entity;
	CTestObject object(&entity);
	PhysicsSystem()->QueueImpactSound(&entity, &object, 0, 1, 0.5f, 100.0f);
	PhysicsSystem()->QueueImpactSound(&entity, &object, 7, 0, 0.5f, 100.0f);  // "S7.Impact" has no script
	PhysicsSystem()->QueueImpactSound(&entity, &object, 0 + 3, 0, 0.5f, 100.0f);
	PhysicsSystem()->PlayImpactSounds();
	ASSERT_EQ(m_Sound.m_Played.size(), 2u);
	EXPECT_EQ(m_Sound.m_Played[0].wave, "S3.Impact.wav");
	EXPECT_EQ(m_Sound.m_Played[1].wave, "Soft.Impact.wav");
	EXPECT_EQ(PhysicsSystem()->m_ImpactSounds.Count(), 0);
}

// The collision rules between two objects.
TEST_F(ClientPhysicsTest, CollisionRules)
{
	CCollisionEvent &rules = ClientCollisionEvents();
	C_BaseEntity a, b, pusher, attached, root;
	pusher.m_MoveType = MOVETYPE_PUSH;
	CTestObject objectA(&a), objectA2(&a), noSelf(&a, 0x8000), objectB(&b);
	CTestObject partA(&a, 0x0008), partB(&b, 0x0008);
	CTestObject pusherObject(&pusher), staticB(&b);
	staticB.m_bStatic = true;

	// No game data: always.
	EXPECT_EQ(rules.AllowCollision(&objectA, &objectB, nullptr, &b), 1);
	// One entity without a collision set collides with itself unless an
	// object refuses self-collisions.
	EXPECT_EQ(rules.AllowCollision(&objectA, &objectA2, &a, &a), 1);
	EXPECT_EQ(rules.AllowCollision(&objectA, &noSelf, &a, &a), 0);
	// Ragdoll parts of two entities meet only with "cl_ragdoll_collide" 1; a
	// part and a prop always.
	EXPECT_EQ(rules.AllowCollision(&partA, &partB, &a, &b), 0);
	EXPECT_EQ(rules.AllowCollision(&partA, &objectB, &a, &b), 1);
	cl_ragdoll_collide.SetIntValue(1);
	EXPECT_EQ(rules.AllowCollision(&partA, &partB, &a, &b), 1);
	// A scripted mover never meets what cannot move.
	EXPECT_EQ(rules.AllowCollision(&pusherObject, &staticB, &pusher, &b), 0);
	EXPECT_EQ(rules.AllowCollision(&pusherObject, &objectB, &pusher, &b), 1);
	// Two shadows never meet.
	CTestObject shadowA(&a), shadowB(&b);
	shadowA.m_pShadow = shadowB.m_pShadow = reinterpret_cast<IPhysicsShadowController *>(&rules);
	EXPECT_EQ(rules.AllowCollision(&shadowA, &shadowB, &a, &b), 0);
}

// A pair in the level's pair table does not collide; the level's
// environment pulls down by "sv_gravity", steps by the frame time times
// "cl_phys_timescale" (0 freezes it) and goes with the level, its collision
// sets with it.
TEST_F(ClientPhysicsTest, TheLevelsEnvironmentStepsByTheScaledFrameTime)
{
	sv_gravity.SetFloatValue(600.0f);
	PhysicsSystem()->OnLevelLoadBeforeEntities();
	PhysicsSystem()->OnLevelLoadAfterEntities();
	sv_gravity.Revert();
	ASSERT_NE(g_pPhysicsEnvironment, nullptr);
	ASSERT_NE(g_pEntityPairHash, nullptr);
	Vector gravity;
	g_pPhysicsEnvironment->GetGravity(&gravity);
	EXPECT_EQ(gravity, Vector(0, 0, -600));
	EXPECT_FLOAT_EQ(g_pPhysicsEnvironment->GetSimulationTimestep(), 0.015f);

	C_BaseEntity a, b;
	CTestObject objectA(&a), objectB(&b);
	DisableEntityCollisions(&a, nullptr);
	EXPECT_EQ(ClientCollisionEvents().AllowCollision(&objectA, &objectB, &a, &b), 1);
	DisableEntityCollisions(&a, &b);
	EXPECT_EQ(ClientCollisionEvents().AllowCollision(&objectA, &objectB, &a, &b), 0);
	EnableEntityCollisions(&b, &a);
	EXPECT_EQ(ClientCollisionEvents().AllowCollision(&objectA, &objectB, &a, &b), 1);
	g_pEntityPairHash->AddObjectPair(&objectA, &objectB);
	EXPECT_EQ(ClientCollisionEvents().AllowCollision(&objectA, &objectB, &a, &b), 0);
	g_pEntityPairHash->RemoveObjectPair(&objectA, &objectB);

	a.m_MoveType = MOVETYPE_VPHYSICS;
	PhysObjectParams params = {};
	params.mass = 10.0f;
	params.pGameData = &a;
	params.enableCollisions = true;
	const CPhysCollide box(Vector(-4, -4, -4), Vector(4, 4, 4));
	IPhysicsObject *object = g_pPhysicsEnvironment->CreatePolyObject(&box, 0, Vector(0, 0, 100), QAngle(0, 0, 0),
		&params);
	ASSERT_NE(object, nullptr);
	object->Wake();
	a.AssignPhysicsObject(object);
	gpGlobals->m_flFrameTime = 0.1f;
	// Frozen: an impact queued before still plays.
	cl_phys_timescale.SetFloatValue(0.0f);
	C_BaseEntity other;
	CTestObject sounding(&other);
	PhysicsSystem()->QueueImpactSound(&other, &sounding, 2, 0, 1.0f, 100.0f);
	PhysicsSystem()->PhysicsSimulate();
	EXPECT_EQ(m_Sound.m_Played.size(), 1u);
	Vector origin;
	object->GetPosition(&origin, nullptr);
	EXPECT_FLOAT_EQ(origin.z, 100.0f);
	cl_phys_timescale.Revert();
	PhysicsSystem()->PhysicsSimulate();
	object->GetPosition(&origin, nullptr);
	EXPECT_LT(origin.z, 100.0f);
	// The entity follows its object after the step.
	EXPECT_FLOAT_EQ(a.GetAbsoluteOrigin().z, origin.z);
	a.AssignPhysicsObject(nullptr);

	m_Physics.FindOrCreateCollisionSet(7, 4);
	PhysicsSystem()->OnLevelUnloadBeforeEntities();
	PhysicsSystem()->OnLevelUnloadAfterEntities();
	EXPECT_EQ(g_pPhysicsEnvironment, nullptr);
	EXPECT_EQ(g_pEntityPairHash, nullptr);
	EXPECT_EQ(GetClientWorldPhysicsObject(), nullptr);
	EXPECT_EQ(m_Physics.GetEnvironmentCount(), 0);
	EXPECT_EQ(m_Physics.FindCollisionSet(7), nullptr);
}

// Two ragdolls' parts pass through each other with "cl_ragdoll_collide" 0
// and land on each other with 1: two boxes dropped in a column.
TEST_F(ClientPhysicsTest, RagdollPartsPassThroughEachOtherUnlessToldToCollide)
{
	for (const int collide : {0, 1})
	{
		SCOPED_TRACE(collide);
		cl_ragdoll_collide.SetIntValue(collide);
		PhysicsSystem()->OnLevelLoadAfterEntities();
		ASSERT_NE(g_pPhysicsEnvironment, nullptr);
		const CPhysCollide ground(Vector(-256, -256, -16), Vector(256, 256, 0));
		PhysObjectParams groundParams = {};
		groundParams.mass = 1.0f;
		groundParams.enableCollisions = true;
		g_pPhysicsEnvironment->CreatePolyObjectStatic(&ground, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &groundParams);
		C_BaseEntity lower, upper;
		const CPhysCollide box(Vector(-8, -8, -8), Vector(8, 8, 8));
		auto makePart = [&](C_BaseEntity *entity, float height) {
			PhysObjectParams params = {};
			params.mass = 10.0f;
			params.damping = 0.1f;
			params.pGameData = entity;
			params.enableCollisions = true;
			IPhysicsObject *part =
				g_pPhysicsEnvironment->CreatePolyObject(&box, 0, Vector(0, 0, height), QAngle(0, 0, 0), &params);
			part->SetGameFlags(0x0008);
			part->SetContents(1);
			part->Wake();
			return part;
		};
		makePart(&lower, 8.0f);
		IPhysicsObject *top = makePart(&upper, 40.0f);
		gpGlobals->m_flFrameTime = 0.05f;
		for (int frame = 0; frame < 60; ++frame)
			PhysicsSystem()->PhysicsSimulate();
		Vector origin;
		top->GetPosition(&origin, nullptr);
		if (collide)
			EXPECT_GT(origin.z, 20.0f);
		else
			EXPECT_LT(origin.z, 12.0f);
		PhysicsSystem()->OnLevelUnloadAfterEntities();
	}
}

// Eight entities may scrape at once; a ninth finds no slot. A scrape is a
// looping patch at the script volume times the scrape's; a scrape slot not
// refreshed for more than 0.1 s destroys its patch and frees itself.
TEST_F(ClientPhysicsTest, EightScrapeSlotsExpireAfterATenthOfASecond)
{
	CCollisionEvent &events = ClientCollisionEvents();
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	const int patchesBefore = CSoundEnvelopeController::LivePatchCount();
	C_BaseEntity entities[9];
	for (int i = 0; i < 8; ++i)
	{
		events.UpdateScrapeSound(&entities[i], nullptr, "Stone.Scrape", -1, 1.0f);
		ASSERT_EQ(events.FindFrictionSlot(&entities[i])->pEntity, &entities[i]);
	}
	EXPECT_EQ(CSoundEnvelopeController::LivePatchCount(), patchesBefore + 8);
	ASSERT_NE(events.Slot(0).pPatch, nullptr);
	EXPECT_FLOAT_EQ(controller.GetVolume(events.Slot(0).pPatch), 0.5f);
	EXPECT_EQ(events.FindFrictionSlot(&entities[8]), nullptr);
	events.UpdateScrapeSound(&entities[8], nullptr, "Stone.Scrape", -1, 1.0f);
	// Too quiet to claim a slot: script volume 0.5 times 0.15.
	events.StopEntityFriction(&entities[0]);
	EXPECT_EQ(CSoundEnvelopeController::LivePatchCount(), patchesBefore + 7);
	events.UpdateScrapeSound(&entities[8], nullptr, "Stone.Scrape", -1, 0.15f);
	EXPECT_TRUE(events.Slot(0).IsFree());

	gpGlobals->m_flCurTime += 0.1f;
	events.UpdateFrictionSounds();
	EXPECT_FALSE(events.Slot(1).IsFree());
	gpGlobals->m_flCurTime += 0.01f;
	events.UpdateFrictionSounds();
	for (int i = 0; i < CCollisionEvent::MAX_FRICTION_SLOTS; ++i)
		EXPECT_TRUE(events.Slot(i).IsFree()) << i;
	EXPECT_EQ(CSoundEnvelopeController::LivePatchCount(), patchesBefore);
}

// Touches reported while buffering wait for the flush after the step; a
// start links both ways with the stamp the untouch check leaves alone, an
// end unlinks both.
TEST_F(ClientPhysicsTest, BufferedTouchesAreDispatchedAfterTheStep)
{
	g_DataObjectAccessSystem.InitSystem();
	CCollisionEvent &events = ClientCollisionEvents();
	C_BaseEntity a, b;
	a.CollisionProp()->SetSolidKind(SOLID_BBOX);
	b.CollisionProp()->SetSolidKind(SOLID_BBOX);
	CTestObject objectA(&a), objectB(&b), none;
	const int before = TouchLinksInUse();
	events.SetBuffering(true);
	events.OnStartTouch(&objectA, &objectB, nullptr);
	events.OnStartTouch(&objectA, &none, nullptr);
	EXPECT_EQ(events.BufferedTouchCount(), 1);
	EXPECT_EQ(TouchLinksInUse(), before);
	events.SetBuffering(false);
	events.UpdateTouchEvents();
	EXPECT_EQ(events.BufferedTouchCount(), 0);
	EXPECT_EQ(TouchLinksInUse(), before + 2);
	// Kept by the physics engine: the untouch check leaves them.
	a.SetCheckUntouch(true);
	a.CheckForUntouch();
	b.SetCheckUntouch(true);
	b.CheckForUntouch();
	EXPECT_EQ(TouchLinksInUse(), before + 2);
	events.OnEndTouch(&objectA, &objectB, nullptr);
	EXPECT_EQ(TouchLinksInUse(), before);
}

// A ragdoll part entering water: nothing at 20 units/s; at 100 one ripple at
// the centre of its footprint and four near the corners; at 200 five
// splashes, all at the centre. Other objects never splash.
TEST_F(ClientPhysicsTest, ARagdollPartSplashesByItsSpeed)
{
	const struct
	{
		float speed;
		uint16 flags;
		int ripples;
		int splashes;
	} cases[] = {
		{20.0f, 0x0008, 0, 0},
		{100.0f, 0x0008, 5, 0},
		{200.0f, 0x0008, 0, 5},
		{200.0f, 0x0000, 0, 0},
	};
	const CPhysCollide box(Vector(-10, -20, -5), Vector(10, 20, 5));
	CTestFluid fluid;
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.speed);
		RandomSeed(3);
		ClearRecordedSplashEffects();
		ClientCollisionEvents().Clear();
		C_BaseEntity entity;
		entity.SetAbsoluteOrigin(Vector(100, 50, 10));
		CTestObject part(&entity, c.flags);
		part.m_pModel = &box;
		part.m_Velocity = Vector(0, 0, -c.speed);
		ClientCollisionEvents().OnFluidStartTouch(&part, &fluid);
		int ripples = 0, splashes = 0;
		for (const RecordedSplashEffect &effect : RecordedSplashEffects())
		{
			if (std::string(effect.m_pCall) == "FX_WaterRipple")
				++ripples;
			if (std::string(effect.m_pCall) == "FX_GunshotSplash")
			{
				++splashes;
				EXPECT_NEAR(effect.m_vecOrigin.x, 100.0f, 1e-3f);
				EXPECT_NEAR(effect.m_vecOrigin.y, 50.0f, 1e-3f);
				EXPECT_NEAR(effect.m_vecOrigin.z, 10.0f, 1e-3f);
			}
		}
		EXPECT_EQ(ripples, c.ripples);
		EXPECT_EQ(splashes, c.splashes);
		if (c.ripples)
		{
			const RecordedSplashEffect &centre = RecordedSplashEffects()[0];
			EXPECT_NEAR(centre.m_vecOrigin.x, 100.0f, 1e-3f);
			EXPECT_NEAR(centre.m_vecOrigin.y, 50.0f, 1e-3f);
			EXPECT_FLOAT_EQ(centre.m_flScale, 1.5f);
			for (size_t i = 1; i < RecordedSplashEffects().size(); ++i)
			{
				// Within 32 units (on x and y) of a corner 10 by 20 out.
				const Vector &point = RecordedSplashEffects()[i].m_vecOrigin;
				EXPECT_LE(std::fabs(point.x - 100.0f), 42.0f);
				EXPECT_LE(std::fabs(point.y - 50.0f), 52.0f);
				EXPECT_FLOAT_EQ(point.z, 10.0f);
			}
		}
	}
}

// A second entry of the same entity 0.3 s after the first makes no splash;
// 1 s after it splashes; past 2 s the contact is forgotten, so 3 s after the
// first a new first contact is recorded.
TEST_F(ClientPhysicsTest, FluidContactsThrottleSplashesForTwoSeconds)
{
	CTestFluid fluid;
	const CPhysCollide box(Vector(-4, -4, -4), Vector(4, 4, 4));
	C_BaseEntity entity;
	CTestObject part(&entity, 0x0008);
	part.m_pModel = &box;
	part.m_Velocity = Vector(0, 0, -200);
	CCollisionEvent &events = ClientCollisionEvents();
	auto splashesAfter = [&](float seconds) {
		gpGlobals->m_flCurTime = 10.0f + seconds;
		events.UpdateFluidEvents();
		ClearRecordedSplashEffects();
		events.OnFluidStartTouch(&part, &fluid);
		return RecordedSplashEffects().size();
	};
	EXPECT_EQ(splashesAfter(0.0f), 5u);
	EXPECT_EQ(splashesAfter(0.3f), 0u);
	EXPECT_EQ(splashesAfter(1.0f), 5u);
	EXPECT_EQ(splashesAfter(3.0f), 5u);
	EXPECT_EQ(events.FluidContactCount(), 1);
	EXPECT_EQ(splashesAfter(3.3f), 0u);
}
