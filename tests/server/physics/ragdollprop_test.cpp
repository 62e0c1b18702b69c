// The ragdoll prop: its spawn group, the saved pose, the once-a-tick pose
// copy, debris after rest, a launch's first collision, fading and the pose
// text.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ailevel.h"
#include "entitytest.h"
#include "server/ai/ai_basenpc.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/playeractivities.h"
#include "host/physics/physicsconstraint.h"
#include "recordingoverlay.h"
#include "server/core/entity/responsecriteria.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "game_shared/physics/breakpieces.h"
#include "game_shared/physics/physicssaverestore.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicsprop.h"
#include "server/physics/physicssolver.h"
#include "server/physics/ragdollprop.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "tier1/strtools.h"
#include "twoboneragdollmodel.h"

namespace
{
// Remembers the decals it is asked to place.
class CDecalTarget : public CBaseEntity
{
public:
	void ApplyDecalTrace(CTraceResult *trace, const char *name) override { m_Decals.push_back(name); }
	std::vector<std::string> m_Decals;
};

// Records the damage it is dealt (amount, type bits).
class CDamageProbe : public CBaseEntity
{
public:
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Damage.emplace_back(info.GetDamage(), info.GetDamageType());
		return 1;
	}
	std::vector<std::pair<float, int>> m_Damage;
};

// The animation model's bones "root" and "hand" (10 units above it), each
// with a box solid, the hand jointed to the root.
class RagdollPropTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_pScene = std::make_unique<CTwoBoneRagdollModel>(m_Engine, m_Models,
			"ragdollconstraint { \"parent\" \"0\" \"child\" \"1\" }\n", m_pszModelKeys, m_flModelMass);
		m_pEnvironment = m_pScene->m_pEnvironment;
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_nTickCount = 667;
	}
	void TearDown() override
	{
		m_Context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		m_pScene.reset();
	}
	static Vector PlaceOf(IPhysicsObject *object)
	{
		Vector origin;
		object->GetPosition(&origin, nullptr);
		return origin;
	}
	CRagdollProp *Spawn(std::initializer_list<std::pair<const char *, const char *>> keys = {})
	{
		CRagdollProp *ragdoll = Make<CRagdollProp>("prop_ragdoll");
		ragdoll->ApplyKeyValue("model", "models/anim.mdl");
		ragdoll->ApplyKeyValue("origin", "100 0 50");
		for (const auto &key : keys)
			ragdoll->ApplyKeyValue(key.first, key.second);
		RunEntitySpawn(ragdoll);
		return ragdoll;
	}
	static int Occurrences(const std::string &text, const std::string &part)
	{
		int count = 0;
		for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
			++count;
		return count;
	}
	static std::vector<IPhysicsObject *> ElementObjects(const CRagdollProp *ragdoll)
	{
		std::vector<IPhysicsObject *> objects;
		for (int i = 0; i < ragdoll->m_ragdoll.listCount; ++i)
			objects.push_back(ragdoll->m_ragdoll.list[i].pObject);
		return objects;
	}
	static QAngle AnglesOf(IPhysicsObject *object)
	{
		QAngle angles;
		object->GetPosition(nullptr, &angles);
		return angles;
	}

	// The ragdoll's root running into the other entity at 300 units a second.
	static CGameCollisionEvent ImpactOn(CRagdollProp *ragdoll, CBaseEntity *other)
	{
		CGameCollisionEvent event{};
		event.pObjects[0] = ragdoll->PhysicsObject();
		event.pEntities[0] = ragdoll;
		event.pEntities[1] = other;
		event.preVelocity[0] = Vector(300.0f, 0.0f, 0.0f);
		return event;
	}

	// A launched ragdoll's first impact on a wall that takes decals: what
	// the wall was given.
	std::vector<std::string> SplatOnFirstImpact()
	{
		CDecalTarget *wall = Make<CDecalTarget>("func_wall");
		CRagdollProp *ragdoll = Spawn();
		ragdoll->m_takedamage = 0;
		m_Engine.SetTraceResult(0.5f, wall);
		CGameCollisionEvent event = ImpactOn(ragdoll, wall);
		ragdoll->PhysicsCollided(0, &event);
		EXPECT_TRUE(wall->m_Decals.empty()) << "only after a launch";
		ragdoll->NotifyDropped(nullptr, 3);
		ragdoll->PhysicsCollided(0, &event);
		m_Engine.SetTraceResult(1.0f, nullptr);
		return wall->m_Decals;
	}

	// The ragdoll's root stops dead on the other entity from 300 units per
	// second (the hand is the other side's object).
	static CGameCollisionEvent RootStopsOn(CRagdollProp *ragdoll, CBaseEntity *other)
	{
		CGameCollisionEvent event{};
		event.pObjects[0] = ragdoll->PhysicsObject();
		event.pObjects[1] = ragdoll->m_ragdoll.list[1].pObject;
		event.pEntities[0] = ragdoll;
		event.pEntities[1] = other;
		event.preVelocity[0] = Vector(300.0f, 0.0f, 0.0f);
		event.postVelocity[0] = Vector(0.0f, 0.0f, 0.0f);
		return event;
	}

	// The model's key text and mass (set by a fixture's constructor).
	const char *m_pszModelKeys = "";
	float m_flModelMass = 0.0f;
	CTestModels m_Models{m_Engine};
	std::unique_ptr<CTwoBoneRagdollModel> m_pScene;
	IPhysicsEnvironment *m_pEnvironment = nullptr;
};

// The model paints and bleeds on its first impact after a launch.
class RagdollSplatTest : public RagdollPropTest
{
protected:
	RagdollSplatTest() { m_pszModelKeys = "physgun_interactions { onfirstimpact paintsplat onfirstimpact bloodsplat }"; }
};

// The model weighs 100 kg, its two elements 5 kg each.
class RagdollHeavyModelTest : public RagdollPropTest
{
protected:
	RagdollHeavyModelTest() { m_flModelMass = 100.0f; }
};

// The model breaks on its first impact after a launch.
class RagdollBreakTest : public RagdollPropTest
{
protected:
	RagdollBreakTest() { m_pszModelKeys = "physgun_interactions { onfirstimpact break }"; }
};

// What the physics save manager is told to forget, passed on to the real one.
class CForgetRecorder final : public IPhysSaveRestoreManager
{
public:
	CForgetRecorder() : m_pReal(g_pPhysSaveRestoreManager) { g_pPhysSaveRestoreManager = this; }
	~CForgetRecorder() { g_pPhysSaveRestoreManager = m_pReal; }
	CForgetRecorder(const CForgetRecorder &) = delete;
	CForgetRecorder &operator=(const CForgetRecorder &) = delete;
	void NoteBoundingBox(const Vector &mins, const Vector &maxs, const CPhysCollide *model) override
	{
		m_pReal->NoteBoundingBox(mins, maxs, model);
	}
	void AssociateModelCollide(IPhysicsObject *object, const CPhysCollide *model) override
	{
		m_pReal->AssociateModelCollide(object, model);
	}
	void AssociateModelIndex(IPhysicsObject *object, int modelIndex) override
	{
		m_pReal->AssociateModelIndex(object, modelIndex);
	}
	void ForgetModel(IPhysicsObject *object) override
	{
		m_Forgotten.push_back(object);
		m_pReal->ForgetModel(object);
	}
	void ForgetAllModels() override { m_pReal->ForgetAllModels(); }

	IPhysSaveRestoreManager *m_pReal;
	std::vector<IPhysicsObject *> m_Forgotten;
};

// The model bleeds alien blood.
class RagdollAlienSplatTest : public RagdollPropTest
{
protected:
	RagdollAlienSplatTest() { m_pszModelKeys = "physgun_interactions { onfirstimpact alienbloodsplat }"; }
};
} // namespace

TEST_F(RagdollPropTest, ASpawnedRagdollHasAnElementPerSolidAndItsFlagsGroup)
{
	CRagdollProp *plain = Spawn();
	ASSERT_EQ(plain->m_ragdoll.listCount, 2);
	EXPECT_EQ(plain->PhysicsObject(), plain->m_ragdoll.list[0].pObject);
	EXPECT_EQ(plain->m_ragdoll.list[0].parentIndex, -1);
	EXPECT_EQ(plain->m_CollisionGroup, 0);
	EXPECT_EQ(plain->m_MoveType, 6);
	EXPECT_NE(plain->GetEngineFlags() & 0x08000000, 0) << "not dissolvable without flag 8192";
	EXPECT_EQ(plain->m_nOverlaySequence, -1);
	IPhysicsObject *list[4] = {};
	EXPECT_EQ(plain->ListPhysicsObjects(list, 1), 2);
	EXPECT_EQ(list[0], plain->m_ragdoll.list[0].pObject);
	EXPECT_EQ(list[1], nullptr) << "only as far as the list has room";
	EXPECT_STREQ(plain->GetNetworkClassName(), "CRagdollProp");

	CRagdollProp *debris = Spawn({{"spawnflags", "8196"}});
	EXPECT_EQ(debris->m_CollisionGroup, 1);
	EXPECT_EQ(debris->GetEngineFlags() & 0x08000000, 0);

	// Removal destroys every element with the entity.
	const int before = m_pEnvironment->GetActiveObjectCount();
	UTIL_RemoveEntity(plain);
	gEntList.CleanupDeleteList();
	EXPECT_LT(m_pEnvironment->GetActiveObjectCount(), before);
}

TEST_F(RagdollPropTest, ASavedPoseTurnsItsElementsAndBadIndicesAreReportedAndSkipped)
{
	CRagdollProp *ragdoll = Spawn({{"angleOverride", "0,0 90 0"}});
	ASSERT_EQ(ragdoll->m_ragdoll.listCount, 2);
	EXPECT_NEAR(AnglesOf(ragdoll->m_ragdoll.list[0].pObject).y, 90.0f, 0.01f);
	EXPECT_NEAR(ragdoll->m_ragAngles[0].y, 90.0f, 0.01f);
	Vector origin;
	ragdoll->m_ragdoll.list[0].pObject->GetPosition(&origin, nullptr);
	EXPECT_NEAR((origin - Vector(100, 0, 50)).Length(), 0.0f, 0.01f);

	for (const char *pose : {"2,0 45 0", "-1,0 45 0"})
	{
		CSpewCapture spew;
		CRagdollProp *bad = Spawn({{"angleOverride", pose}});
		EXPECT_EQ(Occurrences(spew.Text(), "Bad ragdoll pose in entity"), 1) << pose;
		EXPECT_NE(spew.Text().find("model (models/anim.mdl) at (100.000000, 0.000000, 50.000000), model changed?\n"),
			std::string::npos)
			<< spew.Text();
		EXPECT_NEAR(AnglesOf(bad->m_ragdoll.list[0].pObject).y, 0.0f, 0.01f) << pose;
	}
	// A bad pair does not stop the good ones after it.
	CSpewCapture spew;
	CRagdollProp *mixed = Spawn({{"angleOverride", "7,0 10 0,0,0 30 0"}});
	EXPECT_EQ(Occurrences(spew.Text(), "Bad ragdoll pose in entity"), 1);
	EXPECT_NEAR(AnglesOf(mixed->m_ragdoll.list[0].pObject).y, 30.0f, 0.01f);
}

TEST_F(RagdollPropTest, ThePoseIsCopiedOnceATickAndRestTurnsInteractiveDebrisIntoDebris)
{
	CRagdollProp *ragdoll = Spawn();
	IPhysicsObject *hand = ragdoll->m_ragdoll.list[1].pObject;
	const Vector moved(130.0f, 0.0f, 80.0f);
	hand->SetPosition(moved, QAngle(0, 0, 0), true);
	ragdoll->m_lastUpdateTickCount = 667;
	ragdoll->SyncFromPhysics(ragdoll->PhysicsObject());
	EXPECT_NE(ragdoll->m_ragPos[1], moved) << "the tick's copy has run already";
	m_Engine.Globals().m_nTickCount = 668;
	ragdoll->SyncFromPhysics(ragdoll->PhysicsObject());
	EXPECT_EQ(ragdoll->m_ragPos[1], moved);
	EXPECT_EQ(ragdoll->m_lastUpdateTickCount, 668u);
	// The collision box takes in every element.
	EXPECT_GE(ragdoll->CollisionProp()->BoxMaxs().x + ragdoll->CurrentAbsOrigin().x, 132.0f - 0.01f);

	// Interactive debris asleep becomes debris and its debris think stops.
	ragdoll->SetCollisionGroupValue(3);
	ragdoll->SetThinkContext(static_cast<BASEPTR>(&CRagdollProp::SetDebrisThink), 15.0f, "DebrisContext");
	for (int i = 0; i < ragdoll->m_ragdoll.listCount; ++i)
		ragdoll->m_ragdoll.list[i].pObject->Sleep();
	m_Engine.Globals().m_nTickCount = 669;
	ragdoll->RememberSourceClassname("npc_walker");
	ragdoll->SyncFromPhysics(ragdoll->PhysicsObject());
	EXPECT_TRUE(ragdoll->m_allAsleep);
	EXPECT_EQ(ragdoll->m_CollisionGroup, 1);
	EXPECT_LT(ragdoll->NextThinkTimeOrNever("DebrisContext"), 0.0f);
	EXPECT_EQ(ragdoll->m_strSourceClassName, nullptr);
}

TEST_F(RagdollPropTest, ALaunchSparesItsLauncherBrieflyAndMultipliesOtherImpactsByTen)
{
	CRagdollProp *ragdoll = Spawn();
	CBasePlayer *launcher = Make<CBasePlayer>("player");
	CBaseEntity *wall = Make<CBaseEntity>("info_target");
	// Damage goes on to a probe, so what the ragdoll is dealt can be read.
	CDamageProbe *probe = Make<CDamageProbe>("info_target");
	probe->m_takedamage = 2;
	ragdoll->SetDamageEntity(probe);
	EXPECT_EQ(ragdoll->m_takedamage, 2);

	CGameCollisionEvent event = RootStopsOn(ragdoll, wall);
	ragdoll->PhysicsCollided(0, &event);
	g_CollisionEvents.ApplyQueuedDamage();
	ASSERT_EQ(probe->m_Damage.size(), 1u);
	const float plain = probe->m_Damage[0].first;
	EXPECT_GT(plain, 0.0f);
	EXPECT_NE(probe->m_Damage[0].second & 0x400000, 0) << "marked as forwarded";
	probe->m_Damage.clear();

	ragdoll->NotifyDropped(launcher, 3);
	EXPECT_TRUE(ragdoll->m_bFirstCollisionAfterLaunch);
	EXPECT_NE(ragdoll->PhysicsObject()->GetGameFlags() & 0x0100, 0) << "thrown";
	event.pEntities[1] = launcher;
	ragdoll->PhysicsCollided(0, &event);
	g_CollisionEvents.ApplyQueuedDamage();
	EXPECT_TRUE(ragdoll->m_bFirstCollisionAfterLaunch) << "the launcher within 0.5 s does nothing";
	EXPECT_TRUE(probe->m_Damage.empty());

	event.pEntities[1] = wall;
	ragdoll->PhysicsCollided(0, &event);
	g_CollisionEvents.ApplyQueuedDamage();
	ASSERT_EQ(probe->m_Damage.size(), 1u);
	EXPECT_FLOAT_EQ(probe->m_Damage[0].first, plain * 10.0f);
	EXPECT_NEAR(ragdoll->NextThinkTimeOrNever(), 10.0f, 0.02f);
	ragdoll->ClearFlagsThink();
	EXPECT_FALSE(ragdoll->m_bFirstCollisionAfterLaunch);
	EXPECT_EQ(ragdoll->PhysicsObject()->GetGameFlags() & 0x0100, 0);
}

// The break takes the ragdoll's health; the impact still deals its tenfold
// damage and the launch state ends at the next think.
TEST_F(RagdollBreakTest, ABreakOnTheFirstImpactStillDealsTheImpactAndEndsTheLaunch)
{
	CRagdollProp *ragdoll = Spawn();
	ragdoll->m_iHealth = 25;
	CBaseEntity *wall = Make<CBaseEntity>("info_target");
	CDamageProbe *probe = Make<CDamageProbe>("info_target");
	probe->m_takedamage = 2;
	ragdoll->SetDamageEntity(probe);
	CGameCollisionEvent event = RootStopsOn(ragdoll, wall);
	ragdoll->PhysicsCollided(0, &event);
	g_CollisionEvents.ApplyQueuedDamage();
	ASSERT_EQ(probe->m_Damage.size(), 1u) << "no break before a launch";
	const float plain = probe->m_Damage[0].first;
	probe->m_Damage.clear();

	ragdoll->NotifyDropped(nullptr, 3);
	ragdoll->PhysicsCollided(0, &event);
	g_CollisionEvents.ApplyQueuedDamage();
	ASSERT_EQ(probe->m_Damage.size(), 2u);
	EXPECT_FLOAT_EQ(probe->m_Damage[0].first, 25.0f) << "the break";
	EXPECT_FLOAT_EQ(probe->m_Damage[1].first, plain * 10.0f) << "the impact";
	EXPECT_NEAR(ragdoll->NextThinkTimeOrNever(), m_Engine.Globals().m_flCurTime, 0.02f);
	m_Engine.Globals().m_nTickCount = 668;
	PhysicsRunDueThinks(ragdoll, THINK_RUN_ALL);
	EXPECT_FALSE(ragdoll->m_bFirstCollisionAfterLaunch);
	EXPECT_EQ(ragdoll->PhysicsObject()->GetGameFlags() & 0x0100, 0) << "no longer thrown";
}

TEST_F(RagdollPropTest, AFadeRunsOnceFromItsDelayThenRemovesTheRagdoll)
{
	CRagdollProp *ragdoll = Spawn();
	ragdoll->BeginFade(1.0f, -1.0f);
	EXPECT_FLOAT_EQ(ragdoll->m_flFadeTime, 0.5f);
	EXPECT_TRUE(ragdoll->IsFading());
	ragdoll->BeginFade(0.0f, 3.0f);
	EXPECT_FLOAT_EQ(ragdoll->m_flFadeTime, 0.5f) << "fading already";
	EXPECT_FLOAT_EQ(ragdoll->m_flFadeOutStartTime, 11.0f);

	m_Engine.Globals().m_flCurTime = 11.25f;
	ragdoll->FadeOutThink();
	EXPECT_EQ(ragdoll->m_nRenderMode, 2);
	EXPECT_EQ(ragdoll->m_clrRender.a, 127);
	m_Engine.Globals().m_flCurTime = 11.5f;
	ragdoll->FadeOutThink();
	EXPECT_TRUE(ragdoll->IsMarkedForDeletion());
}

TEST_F(RagdollPropTest, ThePoseTextListsEveryElementAndIsCutToItsBuffer)
{
	CRagdollProp *ragdoll = Spawn({{"angleOverride", "0,10 20 30"}});
	char text[256];
	GetRagdollPoseText(text, sizeof(text), ragdoll);
	EXPECT_STREQ(text, "0,10.00 20.00 30.00,1,0.00 0.00 0.00");
	char small[8];
	GetRagdollPoseText(small, sizeof(small), ragdoll);
	EXPECT_STREQ(small, "0,10.00");
	char untouched[4] = "abc";
	GetRagdollPoseText(untouched, sizeof(untouched), Make<CBaseEntity>("info_target"));
	EXPECT_STREQ(untouched, "abc");
	EXPECT_TRUE(IsRagdollProp(ragdoll));
}

TEST_F(RagdollPropTest, ARagdollFromAnEntityStartsInItsPoseWithItsVelocity)
{
	struct Case
	{
		Vector velocity;
	} cases[] = {{Vector(0.0f, 0.0f, 0.0f)}, {Vector(100.0f, 0.0f, 0.0f)}, {Vector(0.0f, -50.0f, 30.0f)}};
	for (const Case &c : cases)
	{
		CBaseAnimating *body = Make<CBaseAnimating>("prop_dynamic");
		body->AssignModel("models/anim.mdl");
		body->SetAbsoluteOrigin(Vector(-40.0f, 20.0f, 64.0f));
		body->SetAbsoluteVelocity(c.velocity);
		CBaseEntity *inflictor = Make<CBaseEntity>("info_target");
		CTakeDamageInfo info(inflictor, inflictor, 1.0f, DMG_GENERIC);
		CRagdollProp *ragdoll = CreateRagdollFromEntity(body, -1, info, 3, false);
		ASSERT_NE(ragdoll, nullptr);
		m_Context.Track(ragdoll);
		ASSERT_EQ(ragdoll->m_ragdoll.listCount, 2);
		EXPECT_EQ(ragdoll->OwnerEntity(), body);
		EXPECT_EQ(ragdoll->m_hKiller.Get(), inflictor);
		EXPECT_STREQ(ragdoll->m_strSourceClassName, "prop_dynamic");
		EXPECT_EQ(ragdoll->m_CollisionGroup, 3);
		EXPECT_EQ(ragdoll->m_spawnflags & 0x1000, 0) << "not asked to retire";
		// The current pose is a tenth of a second on: the elements move at
		// the body's velocity from where its bones are.
		for (int i = 0; i < 2; ++i)
		{
			Vector velocity;
			ragdoll->m_ragdoll.list[i].pObject->GetVelocity(&velocity, nullptr);
			EXPECT_NEAR((velocity - c.velocity).Length(), 0.0f, 0.05f) << i;
		}
		Vector root;
		ragdoll->m_ragdoll.list[0].pObject->GetPosition(&root, nullptr);
		EXPECT_NEAR((root - (Vector(-40.0f, 20.0f, 64.0f) + c.velocity * 0.1f)).Length(), 0.0f, 0.01f);
	}
}

TEST_F(RagdollPropTest, ARayFindsTheNearestElementAndATracedHitPushesIt)
{
	CRagdollProp *ragdoll = Spawn();
	// The hand's box (4 units) is 10 units above the root at (100, 0, 50).
	CTraceRay ray;
	ray.InitLine(Vector(0.0f, 0.0f, 60.0f), Vector(200.0f, 0.0f, 60.0f));
	CTraceResult trace;
	ASSERT_TRUE(ragdoll->RayTestCollision(ray, 0xFFFFFFFF, trace));
	EXPECT_EQ(trace.m_nPhysicsBone, 1);
	EXPECT_NEAR(trace.m_flFraction, 98.0f / 200.0f, 0.01f);
	ray.InitLine(Vector(0.0f, 0.0f, 80.0f), Vector(200.0f, 0.0f, 80.0f));
	EXPECT_FALSE(ragdoll->RayTestCollision(ray, 0xFFFFFFFF, trace));

	trace.m_nPhysicsBone = 1;
	CTakeDamageInfo info(ragdoll, ragdoll, Vector(100.0f, 0.0f, 0.0f), Vector(100.0f, 0.0f, 60.0f), 1.0f, 0x2);
	ragdoll->TakeTracedHit(info, Vector(1.0f, 0.0f, 0.0f), &trace);
	EXPECT_EQ(ragdoll->PhysicsObject(), ragdoll->m_ragdoll.list[1].pObject) << "the hand is pushed, not the root";
	trace.m_nPhysicsBone = 2;
	ragdoll->TakeTracedHit(info, Vector(1.0f, 0.0f, 0.0f), &trace);
	EXPECT_EQ(ragdoll->PhysicsObject(), ragdoll->m_ragdoll.list[1].pObject) << "no element 2";
}

TEST_F(RagdollPropTest, ARestoreRebuildsTheRootAndDropsCountsAndIndicesOutOfRange)
{
	// What a saved game hands back is checked before the pose copy walks it.
	struct Case
	{
		int listCount;
		int parent1;
		int bone1;
		int keptCount;
		int keptParent1;
		int keptBone1;
	} cases[] = {
		{2, 0, 1, 2, 0, 1},      // as saved
		{99, 0, 1, 24, 0, 1},    // more elements than a ragdoll has
		{-3, 0, 1, 0, 0, 1},     // fewer than none: nothing is walked
		{2, 5, 1, 2, -1, 1},     // a parent past the elements
		{2, 1, 1, 2, -1, 1},     // its own parent
		{2, -7, 77, 2, -1, -1},  // a parent below the root, a bone the model lacks
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.listCount);
		CRagdollProp *ragdoll = Spawn();
		ASSERT_EQ(ragdoll->m_ragdoll.listCount, 2);
		IPhysicsObject *root = ragdoll->m_ragdoll.list[0].pObject;
		ragdoll->m_ragdoll.list[0].pObject = nullptr;
		ragdoll->m_ragdoll.list[0].parentIndex = 4;
		ragdoll->m_ragdoll.listCount = c.listCount;
		ragdoll->m_ragdoll.list[1].parentIndex = c.parent1;
		ragdoll->m_ragdoll.boneIndex[1] = c.bone1;
		CSpewCapture spew;
		ragdoll->m_lastUpdateTickCount = 0;
		ragdoll->AfterRestore();
		EXPECT_EQ(ragdoll->m_ragdoll.listCount, c.keptCount);
		EXPECT_EQ(ragdoll->m_ragdoll.list[0].pObject, root);
		EXPECT_EQ(ragdoll->m_ragdoll.list[0].parentIndex, -1);
		if (c.keptCount > 0)
		{
			EXPECT_EQ(ragdoll->m_ragdoll.list[1].parentIndex, c.keptParent1);
			EXPECT_EQ(ragdoll->m_ragdoll.boneIndex[1], c.keptBone1);
			// The pose copy ran with the element's place.
			Vector origin;
			root->GetPosition(&origin, nullptr);
			EXPECT_EQ(ragdoll->m_ragPos[0], origin);
		}
		// Removal still destroys what was made (the count back in range).
		ragdoll->m_ragdoll.listCount = 2;
		UTIL_RemoveEntity(ragdoll);
		gEntList.CleanupDeleteList();
	}
}

namespace
{
// The host's entity pair hash as the level's while it lives.
class CPairHashScope
{
public:
	explicit CPairHashScope(IPhysics &physics)
		: m_Physics(physics), m_pHash(physics.CreateObjectPairHash()),
		  m_pSaved(std::exchange(g_pEntityPairHash, m_pHash))
	{
	}
	~CPairHashScope()
	{
		g_pEntityPairHash = m_pSaved;
		m_Physics.DestroyObjectPairHash(m_pHash);
	}
	CPairHashScope(const CPairHashScope &) = delete;
	CPairHashScope &operator=(const CPairHashScope &) = delete;

private:
	IPhysics &m_Physics;
	IPhysicsObjectPairHash *m_pHash;
	IPhysicsObjectPairHash *m_pSaved;
};

float DampingOf(IPhysicsObject *object)
{
	float speed = -1.0f;
	object->GetDamping(&speed, nullptr);
	return speed;
}
} // namespace

TEST_F(RagdollPropTest, AnAttachedRagdollHangsFromItsParentUntilAskedThenDropsAsDebrisAtTheNextPoseCopy)
{
	// A 10 kg box entity 100 units up, turned to yaw 90, that the body hangs
	// from at its hand.
	CPairHashScope pairs(m_pScene->m_Physics);
	CBaseEntity *hook = Make<CBaseEntity>("info_target");
	hook->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 100.0f));
	hook->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	const CPhysCollide *box = m_pScene->m_Collision.BBoxToCollide(Vector(-4, -4, -4), Vector(4, 4, 4));
	PhysObjectParams params = {};
	params.mass = 10.0f;
	params.pGameData = hook;
	IPhysicsObject *hookObject = m_pEnvironment->CreatePolyObject(box, 0, Vector(0.0f, 0.0f, 100.0f),
		QAngle(0.0f, 90.0f, 0.0f), &params);
	hook->AssignPhysicsObject(hookObject);

	CBaseAnimating *body = Make<CBaseAnimating>("prop_dynamic");
	body->AssignModel("models/anim.mdl");
	body->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 86.0f));
	const int constraintsBefore = static_cast<CPhysicsEnvironment *>(m_pEnvironment)->GetConstraintCount();
	// Parent bone 1 (the hand, physics bone 1) carries it; the world point
	// is the hand's place, the point on the hook its bottom.
	CRagdollPropAttached *ragdoll = CreateAttachedRagdoll(body, Vector(0.0f, 0.0f, 0.0f), -1, 0, hookObject, hook,
		1, Vector(0.0f, 0.0f, 96.0f), 1, Vector(0.0f, 0.0f, -4.0f));
	ASSERT_NE(ragdoll, nullptr);
	m_Context.Track(ragdoll);
	ASSERT_EQ(ragdoll->m_ragdoll.listCount, 2);
	EXPECT_STREQ(ragdoll->GetNetworkClassName(), "CRagdollPropAttached");
	EXPECT_EQ(ragdoll->MoveParentEntity(), hook);
	EXPECT_EQ(ragdoll->OwnerEntity(), hook);
	EXPECT_NE(ragdoll->AttachConstraint(), nullptr);
	EXPECT_EQ(static_cast<CPhysicsEnvironment *>(m_pEnvironment)->GetConstraintCount(), constraintsBefore + 2)
		<< "its own joint and the one to the hook";
	EXPECT_EQ(ragdoll->m_boneIndexAttached, 1);
	EXPECT_EQ(ragdoll->m_ragdollAttachedObjectIndex, 1) << "the hand's element carries it";
	EXPECT_EQ(ragdoll->m_attachmentPointBoneSpace, Vector(0.0f, 0.0f, -4.0f));
	EXPECT_NEAR(ragdoll->m_attachmentPointRagdollSpace.Length(), 0.0f, 0.01f) << "the world point is the hand's";
	EXPECT_TRUE(PhysEntityPairCollisionsDisabled(hook, ragdoll));
	float before[2];
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_FALSE(ragdoll->m_ragdoll.list[i].pObject->IsAsleep()) << "woken on activation";
		before[i] = DampingOf(ragdoll->m_ragdoll.list[i].pObject) / 50.0f;
	}

	// Nothing lets go until asked; the request acts at the next pose copy.
	ragdoll->SyncFromPhysics(nullptr);
	EXPECT_EQ(ragdoll->MoveParentEntity(), hook);
	DetachChildRagdolls(hook);
	EXPECT_TRUE(ragdoll->ShouldDetach());
	EXPECT_EQ(ragdoll->MoveParentEntity(), hook);
	++m_Engine.Globals().m_nTickCount;
	ragdoll->SyncFromPhysics(nullptr);
	EXPECT_FALSE(ragdoll->ShouldDetach());
	EXPECT_EQ(ragdoll->MoveParentEntity(), nullptr);
	EXPECT_EQ(ragdoll->OwnerEntity(), nullptr);
	EXPECT_EQ(ragdoll->AttachConstraint(), nullptr);
	EXPECT_EQ(static_cast<CPhysicsEnvironment *>(m_pEnvironment)->GetConstraintCount(), constraintsBefore + 1);
	EXPECT_EQ(ragdoll->m_CollisionGroup, 1);
	EXPECT_EQ(ragdoll->m_MoveType, 6);
	EXPECT_EQ(ragdoll->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID, 0);
	for (int i = 0; i < 2; ++i)
		EXPECT_FLOAT_EQ(DampingOf(ragdoll->m_ragdoll.list[i].pObject), before[i]) << "damping back as it was";

	// Detaching is final; an entity that is no attached ragdoll ignores it.
	MarkAttachedRagdollForDetach(body);
	MarkAttachedRagdollForDetach(nullptr);
	hook->ReleasePhysicsObject();
	m_pScene->m_Collision.DestroyCollide(const_cast<CPhysCollide *>(box));
}

TEST_F(RagdollPropTest, AnAttachedRagdollNeedsACollisionSetAndDiesWithItsJoint)
{
	CBaseAnimating *statue = Make<CBaseAnimating>("prop_dynamic");
	statue->AssignModel("models/unknown.mdl");
	CBaseEntity *hook = Make<CBaseEntity>("info_target");
	EXPECT_EQ(CreateAttachedRagdoll(statue, Vector(0, 0, 0), -1, 0, nullptr, hook, 0, Vector(0, 0, 0), 0,
				  Vector(0, 0, 0)),
		nullptr);

	const CPhysCollide *box = m_pScene->m_Collision.BBoxToCollide(Vector(-4, -4, -4), Vector(4, 4, 4));
	PhysObjectParams params = {};
	params.mass = 10.0f;
	params.pGameData = hook;
	IPhysicsObject *hookObject =
		m_pEnvironment->CreatePolyObject(box, 0, Vector(0, 0, 100), QAngle(0, 0, 0), &params);
	CBaseAnimating *body = Make<CBaseAnimating>("prop_dynamic");
	body->AssignModel("models/anim.mdl");
	const int constraintsBefore = static_cast<CPhysicsEnvironment *>(m_pEnvironment)->GetConstraintCount();
	CRagdollPropAttached *ragdoll = CreateAttachedRagdoll(body, Vector(0, 0, 0), -1, 0, hookObject, hook, 0,
		Vector(0, 0, 0), 0, Vector(0, 0, 0));
	ASSERT_NE(ragdoll, nullptr);
	EXPECT_EQ(ragdoll->m_ragdollAttachedObjectIndex, 0) << "parent bone 0: the root carries it";
	EXPECT_EQ(static_cast<CPhysicsEnvironment *>(m_pEnvironment)->GetConstraintCount(), constraintsBefore + 2);
	UTIL_RemoveEntity(ragdoll);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(static_cast<CPhysicsEnvironment *>(m_pEnvironment)->GetConstraintCount(), constraintsBefore)
		<< "its joint goes with it";
	m_pEnvironment->DestroyObject(hookObject);
	m_pScene->m_Collision.DestroyCollide(const_cast<CPhysCollide *>(box));
}

TEST_F(RagdollPropTest, ASubmodelRagdollStartsInItsOwnersPoseAndHangsOnNothing)
{
	CBaseAnimating *owner = Make<CBaseAnimating>("prop_dynamic");
	owner->AssignModel("models/anim.mdl");
	owner->SetAbsoluteOrigin(Vector(30.0f, 0.0f, 40.0f));
	owner->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	Matrix3x4 ownerBones[2];
	owner->SetupBones(ownerBones, 0x7FF00);

	// Placed elsewhere, it takes the owner's bones by name.
	CRagdollProp *ragdoll =
		CreateRagdollForSubmodel(owner, "models/anim.mdl", Vector(-100.0f, 0.0f, 0.0f), QAngle(0, 0, 0), 1);
	ASSERT_NE(ragdoll, nullptr);
	m_Context.Track(ragdoll);
	ASSERT_EQ(ragdoll->m_ragdoll.listCount, 2);
	EXPECT_EQ(ragdoll->OwnerEntity(), owner);
	EXPECT_EQ(ragdoll->MoveParentEntity(), nullptr);
	EXPECT_EQ(ragdoll->m_CollisionGroup, 1);
	EXPECT_STREQ(ragdoll->m_ModelName, "models/anim.mdl");
	for (int i = 0; i < 2; ++i)
	{
		Vector position, expected;
		ragdoll->m_ragdoll.list[i].pObject->GetPosition(&position, nullptr);
		Matrix3x4ColumnToVector(ownerBones[i], 3, expected);
		EXPECT_NEAR((position - expected).Length(), 0.0f, 0.01f) << i;
	}
}

TEST_F(RagdollPropTest, APropWithAttachedRagdollsLetsThemGoWhenItsMotionIsEnabled)
{
	// Only a prop with flag 0x800 lets go, once: the flag is then cleared.
	for (const int flags : {0x800, 0})
	{
		CPhysicsProp *prop = Make<CPhysicsProp>("prop_physics");
		prop->m_spawnflags = flags;
		CRagdollPropAttached *hanging = Make<CRagdollPropAttached>("prop_ragdoll_attached");
		CBaseEntity *middle = Make<CBaseEntity>("info_target");
		CRagdollPropAttached *deeper = Make<CRagdollPropAttached>("prop_ragdoll_attached");
		hanging->AttachToParent(prop, -1);
		middle->AttachToParent(prop, -1);
		deeper->AttachToParent(middle, -1);
		prop->EnableMotion();
		EXPECT_EQ(hanging->ShouldDetach(), flags != 0) << flags;
		EXPECT_EQ(deeper->ShouldDetach(), flags != 0) << "the whole hierarchy below it";
		EXPECT_EQ(prop->m_spawnflags & 0x800, 0);
	}
}

TEST_F(RagdollPropTest, ABreakModelsRagdollEntryBecomesARagdollPieceMovingWithTheBrokenProp)
{
	CBaseAnimating *crate = Make<CBaseAnimating>("prop_dynamic");
	crate->AssignModel("models/anim.mdl");
	BreakModelEntry entry;
	V_CopyString(entry.modelName, "models/anim.mdl", sizeof(entry.modelName));
	entry.isRagdoll = true;
	entry.collisionGroup = 1;
	entry.health = 7.9f;
	entry.fadeTime = 0.0f;
	const Vector velocity(0.0f, 50.0f, 0.0f);
	CBaseEntity *piece = CreateBreakPiece(crate, entry, Vector(0.0f, 0.0f, 30.0f), QAngle(0, 0, 0), velocity,
		Vector(0.0f, 0.0f, 0.0f), 1, BreakPieceParams{});
	ASSERT_NE(piece, nullptr);
	m_Context.Track(piece);
	auto *ragdoll = dynamic_cast<CRagdollProp *>(piece);
	ASSERT_NE(ragdoll, nullptr);
	EXPECT_EQ(ragdoll->OwnerEntity(), crate);
	EXPECT_EQ(ragdoll->m_CollisionGroup, 1);
	EXPECT_EQ(ragdoll->m_nSkin, 1);
	EXPECT_EQ(ragdoll->m_iHealth, 7);
	for (int i = 0; i < ragdoll->m_ragdoll.listCount; ++i)
	{
		Vector moving;
		ragdoll->m_ragdoll.list[i].pObject->GetVelocity(&moving, nullptr);
		EXPECT_EQ(moving, velocity) << i;
	}
}

TEST_F(RagdollPropTest, ATeleportCarriesEveryElementWithTheRoot)
{
	CRagdollProp *ragdoll = Spawn();
	ASSERT_EQ(ragdoll->m_ragdoll.listCount, 2);
	IPhysicsObject *root = ragdoll->m_ragdoll.list[0].pObject;
	IPhysicsObject *hand = ragdoll->m_ragdoll.list[1].pObject;
	EXPECT_NEAR((PlaceOf(hand) - Vector(100, 0, 60)).Length(), 0.0f, 0.01f);
	// A traced hit left the hand as the entity's object: the teleport still
	// moves the root with the entity.
	ragdoll->SwapPhysicsObject(hand);

	const Vector destination(300, 40, 80);
	const QAngle turned(90, 0, 0);
	ragdoll->TeleportTo(&destination, &turned, nullptr);
	EXPECT_EQ(ragdoll->PhysicsObject(), root);
	EXPECT_NEAR((PlaceOf(root) - destination).Length(), 0.0f, 0.01f);
	// Pitched down 90 degrees, the hand 10 units above the root now lies 10
	// units along +x of it.
	EXPECT_NEAR((PlaceOf(hand) - Vector(310, 40, 80)).Length(), 0.0f, 0.01f) << PlaceOf(hand).x;
	EXPECT_NEAR((ragdoll->m_ragPos[1] - Vector(310, 40, 80)).Length(), 0.0f, 0.01f);
	EXPECT_NEAR((ragdoll->CurrentAbsOrigin() - destination).Length(), 0.0f, 0.01f);
	EXPECT_NEAR(AnglesOf(hand).x, 90.0f, 0.05f);
}

TEST_F(RagdollPropTest, AGroupInErrorHasItsSeparationRepairedAtThePoseCopy)
{
	CRagdollProp *ragdoll = Spawn();
	auto *group = static_cast<CPhysicsConstraintGroup *>(ragdoll->m_ragdoll.pGroup);
	ASSERT_NE(group, nullptr);
	group->RestoreState(true, true, 0);
	ASSERT_TRUE(group->IsInErrorState());
	ConVar *developer = static_cast<ConVar *>(ConVar_FindCommandBase("developer"));
	developer->SetIntValue(2);
	CSpewCapture spew;
	m_Engine.Globals().m_nTickCount++;
	ragdoll->SyncFromPhysics(ragdoll->PhysicsObject());
	developer->SetIntValue(0);
	EXPECT_NE(spew.Text().find("Ragdoll separation flags: 0003"), std::string::npos) << spew.Text();
	EXPECT_FALSE(group->IsInErrorState()) << "nothing was apart: the error is cleared";
}

TEST_F(RagdollSplatTest, TheFirstImpactAfterALaunchPaintsAndBleedsBothOnTheWallHit)
{
	EXPECT_EQ(SplatOnFirstImpact(), (std::vector<std::string>{"PaintSplatBlue", "Blood"}));
	ASSERT_FALSE(m_Engine.TraceCalls().empty());
	EXPECT_EQ(m_Engine.TraceCalls().back().ray.m_Delta, Vector(450, 0, 0)) << "1.5 times the velocity";
	EXPECT_EQ(m_Engine.TraceCalls().back().mask, 0x4600400Bu);
}

TEST_F(RagdollAlienSplatTest, AlienBloodIsYellow)
{
	EXPECT_EQ(SplatOnFirstImpact(), std::vector<std::string>{"YellowBlood"});
}

// Only the break is asked of here, not what the impact does after it.
TEST_F(RagdollBreakTest, TheFirstImpactAfterALaunchDealsTheRagdollItsWholeHealth)
{
	CRagdollProp *ragdoll = Spawn();
	CBaseEntity *wall = Make<CBaseEntity>("info_target");
	CDamageProbe *probe = Make<CDamageProbe>("info_target");
	probe->m_takedamage = 2;
	ragdoll->SetDamageEntity(probe);
	ragdoll->StoreHealth(37);
	CGameCollisionEvent event = ImpactOn(ragdoll, wall);

	// Before a launch an impact breaks nothing (its own damage is queued).
	ragdoll->PhysicsCollided(0, &event);
	EXPECT_TRUE(probe->m_Damage.empty());
	g_CollisionEvents.ApplyQueuedDamage();
	probe->m_Damage.clear();

	ragdoll->NotifyDropped(nullptr, 3);
	ragdoll->PhysicsCollided(0, &event);
	ASSERT_FALSE(probe->m_Damage.empty());
	EXPECT_FLOAT_EQ(probe->m_Damage[0].first, 37.0f);
	g_CollisionEvents.ApplyQueuedDamage();
}

// What the physics save manager knows of an element's model must not outlive
// the element: a later object at the same address would be saved as it.
TEST_F(RagdollPropTest, RemovalForgetsEveryElementsModel)
{
	CRagdollProp *ragdoll = Spawn();
	const std::vector<IPhysicsObject *> elements = ElementObjects(ragdoll);
	ASSERT_EQ(elements.size(), 2u);
	CForgetRecorder recorder;
	UTIL_RemoveEntity(ragdoll);
	gEntList.CleanupDeleteList();
	for (IPhysicsObject *element : elements)
		EXPECT_NE(std::find(recorder.m_Forgotten.begin(), recorder.m_Forgotten.end(), element),
			recorder.m_Forgotten.end());
}

// The removal forgets the elements' models itself, not only through the
// objects' destruction: once the level's physics are gone the destruction
// has no object left to destroy or forget, and the save manager would keep
// the models of objects that no longer exist.
TEST_F(RagdollPropTest, RemovalForgetsEachElementsModelWithoutTheLevelsPhysics)
{
	CRagdollProp *ragdoll = Spawn();
	const std::vector<IPhysicsObject *> elements = ElementObjects(ragdoll);
	ASSERT_EQ(elements.size(), 2u);
	CForgetRecorder recorder;
	g_pPhysicsEnvironment = nullptr;
	UTIL_RemoveEntity(ragdoll);
	gEntList.CleanupDeleteList();
	g_pPhysicsEnvironment = m_pEnvironment;
	EXPECT_EQ(recorder.m_Forgotten, elements);
	// The fixture's environment still holds the objects until it goes.
	for (IPhysicsObject *element : elements)
		element->SetGameData(nullptr);
}

// A ragdoll whose saved game failed to load is removed with the element
// count it read, which its restore checks never saw: the removal walks only
// the elements the record holds, and forgets the ones it has.
TEST_F(RagdollPropTest, RemovalWithARestoredCountPastTheRecordForgetsOnlyTheElementsItHolds)
{
	CRagdollProp *ragdoll = Spawn();
	ASSERT_EQ(ragdoll->m_ragdoll.listCount, 2);
	IPhysicsObject *root = ragdoll->m_ragdoll.list[0].pObject;
	CForgetRecorder recorder;
	ragdoll->m_ragdoll.listCount = RAGDOLL_MAX_ELEMENTS + 1;
	UTIL_RemoveEntity(ragdoll);
	gEntList.CleanupDeleteList();
	EXPECT_NE(std::find(recorder.m_Forgotten.begin(), recorder.m_Forgotten.end(), root), recorder.m_Forgotten.end());
	EXPECT_LE(recorder.m_Forgotten.size(), static_cast<size_t>(RAGDOLL_MAX_ELEMENTS) * 2);
}

TEST_F(RagdollPropTest, APlainModelSplatsNothing)
{
	EXPECT_TRUE(SplatOnFirstImpact().empty());
}

TEST_F(RagdollPropTest, OverlayResponsesAndTheMassLineTellTheClientAndTheDeveloper)
{
	// The model's "run" sequence is of a shared activity.
	FreeActivityRegistry();
	RegisterSharedActivities();
	CRagdollProp *ragdoll = Spawn();
	ragdoll->SetOverlayActivity(ACT_RUN);
	EXPECT_EQ(ragdoll->m_nOverlaySequence, 1);
	ragdoll->SetOverlayActivity(ACT_RUN + 1000);
	EXPECT_EQ(ragdoll->m_nOverlaySequence, -1);

	AI_ResponseCriteria plain;
	ragdoll->AddResponseCriteria(plain);
	EXPECT_STREQ(plain.GetValue(plain.FindCriterion("classname")), "prop_ragdoll");
	EXPECT_EQ(plain.FindCriterion("ragdoll"), -1);
	ragdoll->RememberSourceClassname("npc_citizen");
	AI_ResponseCriteria sourced;
	ragdoll->AddResponseCriteria(sourced);
	EXPECT_STREQ(sourced.GetValue(sourced.FindCriterion("classname")), "npc_citizen");
	EXPECT_STREQ(sourced.GetValue(sourced.FindCriterion("ragdoll")), "1");

	CRecordingOverlay overlay;
	IDebugOverlay *saved = std::exchange(debugoverlay, &overlay);
	ragdoll->m_debugOverlays = OVERLAY_TEXT_BIT;
	ragdoll->DrawDebugText();
	debugoverlay = saved;
	bool found = false;
	for (const CRecordingOverlay::Text &text : overlay.m_Texts)
		found = found || text.text.rfind("Mass: 10.00 kg / 22.00 lb (", 0) == 0;
	EXPECT_TRUE(found) << "the two 5 kg elements";
}

TEST_F(RagdollHeavyModelTest, AVehiclePushesACharactersLowElementsByTheirShareOfTheModelsMass)
{
	CAILevel level;
	CAI_BaseNPC *npc = Make<CAI_BaseNPC>("npc_test");
	npc->AssignModel("models/anim.mdl");
	npc->SetAbsoluteOrigin(Vector(0, 0, 0));
	// Run over from below 5 units: only the body's box (0 .. 10) reaches
	// under the plane; the hand's (10 .. 18) does not.
	CTakeDamageInfo info(npc, npc, Vector(1000, 0, 0), Vector(0, 0, 5), 50.0f, 0x10);
	CRagdollProp *ragdoll = CreateRagdollFromEntity(npc, 0, info, 0, false);
	ASSERT_NE(ragdoll, nullptr);
	m_Context.Track(ragdoll);
	ASSERT_EQ(ragdoll->m_ragdoll.listCount, 2);
	Vector root, hand;
	ragdoll->m_ragdoll.list[0].pObject->GetVelocity(&root, nullptr);
	ragdoll->m_ragdoll.list[1].pObject->GetVelocity(&hand, nullptr);
	// 1000 x 5 / 100 on 5 kg: 10 units per second.
	EXPECT_NEAR(root.x, 10.0f, 0.5f);
	EXPECT_NEAR(hand.Length(), 0.0f, 0.5f);
}

TEST_F(RagdollPropTest, AMapsPhysicsPropRagdollIsARagdollProp)
{
	MapEntity_ParseAllEntities(
		"{ \"classname\" \"physics_prop_ragdoll\" \"model\" \"models/anim.mdl\" \"origin\" \"100 0 50\" }\n");
	auto *ragdoll = dynamic_cast<CRagdollProp *>(gEntList.FindEntityOfClass(nullptr, "physics_prop_ragdoll"));
	ASSERT_NE(ragdoll, nullptr);
	m_Context.Track(ragdoll);
	EXPECT_EQ(ragdoll->m_ragdoll.listCount, 2);
	EXPECT_TRUE(IsRagdollProp(ragdoll));
}
