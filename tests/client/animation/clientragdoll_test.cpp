// Client ragdolls: becoming one, the stored pose a model blends out of,
// fading out, retirement, the death pose, and saved games.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "animationfixture.h"
#include "client/animation/clientragdoll.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/hlclient.h"
#include "client/physics/clientphysics.h"
#include "client/physics/deathpose.h"
#include "client/physics/ragdoll.h"
#include "client/physics/ragdolleffects.h"
#include "client/world/entityflame.h"
#include "client/world/firesmoke.h"
#include "client/world/ropekeyframe.h"
#include "clientsaveimage.h"
#include "engine/edict.h"
#include "engine/iphysicscollision.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "fakeengineclient.h"
#include "nullphysicsobject.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/save/saverestoreblockset.h"
#include "game_shared/util/bloodeffects.h"
#include "host/physics/physics.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

namespace
{
// Client globals for the test, the previous ones restored.
class RagdollGlobals
{
public:
	explicit RagdollGlobals(float frameTime) : m_pPrevious(gpGlobals)
	{
		m_Globals.m_flFrameTime = frameTime;
		gpGlobals = &m_Globals;
	}
	~RagdollGlobals() { gpGlobals = m_pPrevious; }

private:
	CEngineGlobals m_Globals{};
	CEngineGlobals *m_pPrevious;
};

bool MatricesNear(const Matrix3x4 &a, const Matrix3x4 &b, float tolerance)
{
	for (int row = 0; row < 3; ++row)
	{
		for (int column = 0; column < 4; ++column)
		{
			const float d = a[row][column] - b[row][column];
			if (d > tolerance || d < -tolerance)
				return false;
		}
	}
	return true;
}

class ClientRagdollTest : public ClientAnimationTest
{
protected:
	// The client's physics world of a level: the host's physics engine and
	// collision models, the client's own environment.
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pSavedPhysics = physics;
		m_pSavedCollision = physcollision;
		m_pSavedProps = physprops;
		physics = static_cast<IPhysics *>(CEngineHost::PhysicsFactory(VPHYSICS_INTERFACE_VERSION, nullptr));
		physcollision =
			static_cast<IPhysicsCollision *>(CEngineHost::PhysicsFactory(VPHYSICS_COLLISION_INTERFACE_VERSION, nullptr));
		physprops = static_cast<IPhysicsSurfaceProps *>(
			CEngineHost::PhysicsFactory(VPHYSICS_SURFACEPROPS_INTERFACE_VERSION, nullptr));
		PhysicsSystem()->OnLevelLoadAfterEntities();
	}
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Made)
			entity->ReleaseObject();
		m_Made.clear();
		ClientRagdollLRU().OnLevelLoadBeforeEntities();
		PhysicsSystem()->OnLevelUnloadAfterEntities();
		physics = m_pSavedPhysics;
		physcollision = m_pSavedCollision;
		physprops = m_pSavedProps;
		ClientAnimationTest::TearDown();
	}
	IPhysics *m_pSavedPhysics = nullptr;
	IPhysicsCollision *m_pSavedCollision = nullptr;
	IPhysicsSurfaceProps *m_pSavedProps = nullptr;
	// A walker walking at cycle 0.3, set up at the current time.
	C_BaseAnimating *Walker()
	{
		C_BaseAnimating *walker = Make("models/walker.mdl");
		walker->AssignSequence(walker->FindSequenceByName("walk"));
		walker->AssignCycle(0.3f);
		walker->SetAbsoluteOrigin(Vector(100.0f, 50.0f, 8.0f));
		return walker;
	}
	C_ClientRagdoll *Spawn(C_BaseAnimating *walker)
	{
		C_BaseAnimating *made = walker->SpawnClientRagdoll(true);
		if (made)
			m_Made.push_back(made);
		return static_cast<C_ClientRagdoll *>(made);
	}
	std::vector<C_BaseEntity *> m_Made;
};
} // namespace

TEST(ClientRagdollPose, BlendsOutWithinAFifthOfASecondThenIsDropped)
{
	RagdollInfo_t pose{};
	pose.m_bActive = true;
	pose.m_flSaveTime = 10.0f;
	pose.m_nNumBones = 2;
	pose.m_rgBonePos[0] = Vector(0, 0, 0);
	pose.m_rgBonePos[1] = Vector(10, 0, 0);
	pose.m_rgBoneQuaternion[0] = Quaternion(0, 0, 0, 1);
	pose.m_rgBoneQuaternion[1] = Quaternion(0, 0, 0, 1);
	struct Case
	{
		float time;
		float x0; // bone 0's x; the animation puts it at 20
		bool active;
	};
	const Case cases[] = {{10.0f, 0.0f, true}, {10.1f, 10.0f, true}, {10.2f, 20.0f, true}, {10.25f, 20.0f, false}};
	for (const Case &c : cases)
	{
		Vector positions[2] = {Vector(20, 0, 0), Vector(10, 0, 0)};
		Quaternion rotations[2] = {Quaternion(0, 0, 0, 1), Quaternion(0, 0, 0, 1)};
		BlendFromRagdollPose(pose, 2, positions, rotations, c.time);
		EXPECT_NEAR(c.x0, positions[0].x, 1e-3f) << c.time;
		EXPECT_EQ(c.active, pose.m_bActive) << c.time;
	}
	// Once dropped, the animation is left alone.
	Vector positions[2] = {Vector(20, 0, 0), Vector(10, 0, 0)};
	Quaternion rotations[2];
	BlendFromRagdollPose(pose, 2, positions, rotations, 10.0f);
	EXPECT_FLOAT_EQ(20.0f, positions[0].x);
}

TEST(ClientRagdollFade, SixHundredAUnitsASecondTakesAlphaToZeroInAboutPointFourThreeSeconds)
{
	RagdollGlobals globals(1.0f / 60.0f);
	C_ClientRagdoll *ragdoll = new C_ClientRagdoll;
	ragdoll->m_clrRender = 0xFF102030u;
	ragdoll->m_bFadingOut = true;
	int frames = 0;
	while (!ragdoll->m_bReleaseRagdoll && frames < 1000)
	{
		ragdoll->RunClientThink();
		++frames;
	}
	EXPECT_NEAR(0.43f, frames / 60.0f, 0.02f);
	EXPECT_EQ(0u, ragdoll->m_clrRender >> 24);
	EXPECT_EQ(0x102030u, ragdoll->m_clrRender & 0xFFFFFFu);
	EXPECT_EQ(4, ragdoll->m_nRenderMode);
	EXPECT_EQ(-2, ragdoll->m_iFrictionAnimState) << "a ragdoll without friction settings never animates them";
	ragdoll->RunClientThink(); // released
}

TEST(ClientRagdollFriction, RisesHoldsAndFallsBetweenTheModelsLimits)
{
	RagdollGlobals globals(0.1f);
	C_ClientRagdoll *ragdoll = new C_ClientRagdoll;
	RagdollAnimatedFriction &settings = ragdoll->m_pRagdoll->Elements().animfriction;
	settings = {1.0f, 1.0f, 0.5f, 10, 50};
	// The root has no joint; the second element's joint takes the friction
	// as its motor's torque, holding still.
	struct CMotorJoint : IPhysicsConstraint
	{
		IPhysicsObject *GetReferenceObject() const override { return nullptr; }
		IPhysicsObject *GetAttachedObject() const override { return nullptr; }
		void SetAngularMotor(float rotSpeed, float maxTorque) override
		{
			speed = rotSpeed;
			torque = maxTorque;
			++calls;
		}
		float speed = -1.0f;
		float torque = -1.0f;
		int calls = 0;
	} joint;
	RagdollRecord &elements = ragdoll->m_pRagdoll->Elements();
	elements.listCount = 2;
	elements.list[0].pConstraint = nullptr;
	elements.list[1].pConstraint = &joint;
	struct Step
	{
		float now;
		int state;
		int friction;
	};
	// Rising over 1 s from 10 to 50, held 0.5 s, falling over 1 s.
	const Step steps[] = {{0.0f, 0, 10}, {0.5f, 0, 30}, {1.0f, 1, 50}, {1.6f, 2, 50}, {2.1f, 2, 30}, {2.6f, -2, 10}};
	for (const Step &step : steps)
	{
		gpGlobals->m_flCurTime = step.now;
		ragdoll->RunClientThink();
		EXPECT_EQ(step.state, ragdoll->m_iFrictionAnimState) << step.now;
		EXPECT_EQ(step.friction, ragdoll->m_iCurrentFriction) << step.now;
		EXPECT_EQ(static_cast<float>(step.friction), joint.torque) << step.now;
		EXPECT_EQ(0.0f, joint.speed) << step.now;
	}
	// Once the friction has fallen, the motors are left alone.
	gpGlobals->m_flCurTime = 3.0f;
	ragdoll->RunClientThink();
	EXPECT_EQ(6, joint.calls);
	elements.listCount = 0;
	ragdoll->ReleaseObject();
}

TEST_F(ClientRagdollTest, ACopyLiesInTheLastPoseAndASecondSpawnGivesNull)
{
	C_BaseAnimating *walker = Walker();
	Matrix3x4 pose[MAXSTUDIOBONES];
	ASSERT_TRUE(walker->SetupBones(pose, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));

	C_ClientRagdoll *ragdoll = Spawn(walker);
	ASSERT_NE(ragdoll, nullptr);
	EXPECT_EQ(walker->SpawnClientRagdoll(true), nullptr) << "the entity made its ragdoll already";
	EXPECT_TRUE(walker->m_bRagdollBuilt);
	EXPECT_TRUE(walker->GetEffectFlags() & EF_NODRAW) << "the character hides behind its ragdoll";
	EXPECT_EQ(ragdoll->SpawnClientRagdoll(true), nullptr) << "a ragdoll is not ragdolled again";
	ASSERT_TRUE(ragdoll->IsRagdolled());
	EXPECT_TRUE(ragdoll->IsClientRagdoll());
	EXPECT_FALSE(walker->IsClientRagdoll());
	EXPECT_EQ(ragdoll->GetCapabilityFlags() & FCAP_SAVE_NON_NETWORKABLE, FCAP_SAVE_NON_NETWORKABLE);
	EXPECT_TRUE(ragdoll->m_bFadeOut);
	EXPECT_EQ(ClientRagdollLRU().Count(), 1);
	EXPECT_TRUE(WasRagdollCreatedThisTick(ragdoll));
	EXPECT_EQ(ragdoll->m_nSequenceBeforeRagdoll, walker->GetSequence());
	EXPECT_EQ(ragdoll->m_flPlaybackRate, 0.0f);

	// One element per "solid" block of the walker's collision data, joined
	// by its nine "ragdollconstraint" blocks, each on its bone where the
	// walker last stood; the ragdoll moves by its first element.
	StudioModelHeader *model = walker->StudioHeader();
	const CRagdoll &object = *ragdoll->m_pRagdoll;
	int solidBones[RAGDOLL_MAX_ELEMENTS];
	ASSERT_EQ(object.Elements().listCount, 10);
	ASSERT_EQ(ListRagdollBoneIndices(solidBones, model, modelinfoclient->GetCollisionModelSet(walker->GetModelNumber())),
		10);
	int joints = 0;
	for (int i = 0; i < object.Elements().listCount; ++i)
	{
		const int bone = object.Elements().boneIndex[i];
		EXPECT_EQ(bone, solidBones[i]);
		EXPECT_TRUE(MatricesNear(object.ElementPose(i), pose[bone], 1e-3f)) << i;
		EXPECT_TRUE(object.Elements().list[i].pObject->GetGameFlags() & FVPHYSICS_PART_OF_RAGDOLL);
		joints += object.Elements().list[i].pConstraint ? 1 : 0;
	}
	EXPECT_EQ(joints, 9);
	EXPECT_EQ(ragdoll->PhysicsObject(), object.Elements().list[0].pObject);
	Vector head;
	Matrix3x4ColumnToVector(pose[object.Elements().boneIndex[0]], 3, head);
	EXPECT_NEAR((ragdoll->GetDrawOrigin() - head).Length(), 0.0f, 1e-3f) << "a ragdoll is drawn at its first element";
	EXPECT_EQ(ragdoll->GetDrawAngles(), QAngle(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(ragdoll->GetCollisionTestKind(), 2);

	// The entity list keeps the ragdoll's visibility notifier while it lives.
	const int notifiers = cl_entitylist->GetPVSNotifiers().Count();
	ASSERT_GE(notifiers, 1);
	C_BaseAnimating *second = Walker();
	C_ClientRagdoll *other = static_cast<C_ClientRagdoll *>(second->SpawnClientRagdoll(true));
	ASSERT_NE(other, nullptr);
	EXPECT_EQ(cl_entitylist->GetPVSNotifiers().Count(), notifiers + 1);
	other->ReleaseObject();
	EXPECT_EQ(cl_entitylist->GetPVSNotifiers().Count(), notifiers) << "a released ragdoll takes its notifier along";

	// A ragdoll's face shows nothing.
	float weights[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	ragdoll->BuildFlexWeights(4, weights);
	for (float weight : weights)
		EXPECT_EQ(weight, 0.0f);

	// The ragdoll's own bone setup takes its bones from the elements whatever
	// it plays: each turned as its element lies, the root where it lies and
	// every child at its joint's place in its parent's frame.
	Matrix3x4 bones[MAXSTUDIOBONES];
	ASSERT_TRUE(ragdoll->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	for (int i = 0; i < object.Elements().listCount; ++i)
	{
		const int bone = object.Elements().boneIndex[i];
		const int parent = object.Elements().list[i].parentIndex;
		const int columns = parent < 0 ? 4 : 3;
		for (int row = 0; row < 3; ++row)
			for (int column = 0; column < columns; ++column)
				EXPECT_NEAR(bones[bone][row][column], pose[bone][row][column], 1e-3f) << bone << " " << row << column;
		if (parent < 0)
			continue;
		Vector joint, placed;
		TransformPoint3x4(object.Elements().list[i].originParentSpace, bones[object.Elements().boneIndex[parent]], joint);
		Matrix3x4ColumnToVector(bones[bone], 3, placed);
		EXPECT_NEAR((placed - joint).Length(), 0.0f, 1e-3f) << bone;
	}
}

// A ragdoll that moves less than 1 unit a frame on every axis goes to sleep
// once that has lasted "ragdoll_sleepaftertime" (3.5 s); a push of more than
// 1 unit starts the count again.
TEST_F(ClientRagdollTest, ChangedCollisionRulesReachEveryElementOfTheRagdoll)
{
	C_BaseAnimating *walker = Walker();
	Matrix3x4 pose[MAXSTUDIOBONES];
	ASSERT_TRUE(walker->SetupBones(pose, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	C_ClientRagdoll *ragdoll = Spawn(walker);
	ASSERT_NE(ragdoll, nullptr);
	CRagdoll &object = *ragdoll->m_pRagdoll;
	const int elements = object.Elements().listCount;
	ASSERT_GT(elements, 1);
	IPhysicsObject *listed[32];
	ASSERT_EQ(ragdoll->ListPhysicsObjects(listed, 32), elements);
	// Through the base class the ragdoll still lists all its elements.
	C_BaseEntity *asEntity = ragdoll;
	EXPECT_EQ(asEntity->ListPhysicsObjects(listed, 32), elements);
	EXPECT_EQ(asEntity->ListPhysicsObjects(listed, 2), 2);

	std::vector<uint32> before;
	for (int i = 0; i < elements; ++i)
		before.push_back(static_cast<CPhysicsObject *>(object.Elements().list[i].pObject)->FilterGeneration());
	// Turning the ragdoll not solid changes its collision rules: each
	// element re-reads its filter once.
	ragdoll->CollisionProp()->SetSolidFlagBits(ragdoll->GetSolidFlagBits() ^ FSOLID_NOT_SOLID);
	for (int i = 0; i < elements; ++i)
	{
		EXPECT_EQ(static_cast<CPhysicsObject *>(object.Elements().list[i].pObject)->FilterGeneration(),
			before[i] + 1)
			<< i;
	}
}

TEST_F(ClientRagdollTest, AStillRagdollSleepsAfterThreeAndAHalfSeconds)
{
	C_BaseAnimating *walker = Walker();
	Matrix3x4 pose[MAXSTUDIOBONES];
	ASSERT_TRUE(walker->SetupBones(pose, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	g_pPhysicsEnvironment->SetGravity(Vector(0, 0, 0));
	CRagdoll *ragdoll =
		BuildClientRagdoll(walker, walker->StudioHeader(), Vector(0, 0, 0), -1, nullptr, pose, pose, 0.1f);
	ASSERT_NE(ragdoll, nullptr);
	auto asleep = [&] {
		for (int i = 0; i < ragdoll->ElementCount(); ++i)
		{
			if (!ragdoll->ElementObject(i)->IsAsleep())
				return false;
		}
		return true;
	};
	// Frames of 0.1 s in which the ragdoll drifts 0.5 units (too little to
	// count as moving, enough to keep the engine from resting it); the count
	// starts at the build.
	const float start = Now();
	auto runUntil = [&](float seconds) {
		while (gpGlobals->m_flCurTime < start + seconds - 1e-4f)
		{
			gpGlobals->m_flCurTime += 0.1f;
			const Vector drift(5, 0, 0), still(0, 0, 0);
			for (int i = 0; i < ragdoll->ElementCount() && !asleep(); ++i)
				ragdoll->ElementObject(i)->SetVelocity(&drift, &still);
			g_pPhysicsEnvironment->Simulate(0.1f);
			ragdoll->PhysicsUpdate(nullptr);
		}
	};
	runUntil(3.0f);
	EXPECT_FALSE(asleep());
	// A push: the root moves 5 units.
	Vector origin;
	QAngle angles;
	ragdoll->ElementObject(0)->GetPosition(&origin, &angles);
	ragdoll->ElementObject(0)->SetPosition(origin + Vector(5, 0, 0), angles, true);
	runUntil(3.6f);
	EXPECT_FALSE(asleep()) << "the push started the count again";
	runUntil(6.4f);
	EXPECT_FALSE(asleep());
	runUntil(6.7f);
	EXPECT_TRUE(asleep());
	ragdoll->PhysicsUpdate(nullptr);
	EXPECT_TRUE(ragdoll->AllAsleep());
	walker->AssignPhysicsObject(nullptr);
	delete ragdoll;
}

TEST_F(ClientRagdollTest, AModelWithoutCollisionDataIsABadRagdollAndStaysAsItWas)
{
	C_BaseAnimating *walker = Make("models/face.mdl");
	ASSERT_EQ(modelinfoclient->GetCollisionModelSet(walker->GetModelNumber()), nullptr);
	CSpewCapture spew;
	EXPECT_EQ(walker->SpawnClientRagdoll(false), walker) << "in place, the entity itself is answered";
	EXPECT_TRUE(spew.Contains("Bad ragdoll for face\n"));
	EXPECT_EQ(walker->m_pRagdoll, nullptr);
	EXPECT_FALSE(walker->IsRagdolled());
	EXPECT_EQ(walker->SpawnClientRagdoll(false), nullptr) << "built once";
	walker->ClearRagdoll();
	EXPECT_FALSE(walker->m_bRagdollBuilt);
}

TEST_F(ClientRagdollTest, TheServersRagdollEffectMakesACopyAndItsEndClearsAnInPlaceRagdoll)
{
	C_BaseAnimating *walker = Walker();
	walker->m_nRenderFX = kRenderFxRagdoll;
	walker->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	ASSERT_EQ(ClientRagdollLRU().Count(), 1);
	EXPECT_TRUE(walker->m_bRagdollBuilt);
	EXPECT_EQ(walker->m_pRagdoll, nullptr) << "the copy holds the ragdoll";
	EXPECT_TRUE(walker->GetEffectFlags() & EF_NODRAW);
	C_ClientRagdoll *copy = nullptr;
	ClientEntityIterator active;
	while (C_BaseEntity *entity = active.Next())
	{
		if ((copy = dynamic_cast<C_ClientRagdoll *>(entity)) != nullptr)
			break;
	}
	ASSERT_NE(copy, nullptr);
	m_Made.push_back(copy);

	// An entity ragdolled in place goes back to its box and sequence.
	C_BaseAnimating *other = Walker();
	const int walk = other->GetSequence();
	other->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
	other->m_nRenderFX = kRenderFxRagdoll;
	ASSERT_EQ(other->SpawnClientRagdoll(false), other);
	ASSERT_TRUE(other->IsRagdolled());
	other->SyncFromPhysics(nullptr);
	EXPECT_NE(other->GetBoxMaxs(), Vector(16, 16, 72)) << "a ragdoll's box is its elements'";
	other->m_nRenderFX = 0;
	other->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(other->m_pRagdoll, nullptr);
	EXPECT_EQ(other->GetBoxMaxs(), Vector(16, 16, 72));
	other->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(other->GetSequence(), walk);
}

TEST_F(ClientRagdollTest, AStoredPoseStartsTheAnimationAndIsDroppedAfterAFifthOfASecond)
{
	C_BaseAnimating *walker = Walker();
	Matrix3x4 stored[MAXSTUDIOBONES];
	ASSERT_TRUE(walker->SetupBones(stored, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	Matrix3x4 parent;
	AnglesOriginToMatrix3x4(walker->GetAbsoluteAngles(), walker->GetAbsoluteOrigin(), parent);
	walker->StoreRagdollInfo(walker->StudioHeader()->BoneCount(), parent, walker->m_BoneAccess);
	ASSERT_NE(walker->m_pRagdollPose, nullptr);
	EXPECT_FALSE(walker->FetchRagdollInfo(nullptr, nullptr)) << "only entities that keep their pose hand it out";

	// Another moment of the walk: at once the stored pose shows, after
	// 0.2 s the animation alone.
	walker->AssignCycle(0.8f);
	Matrix3x4 animated[MAXSTUDIOBONES];
	Matrix3x4 bones[MAXSTUDIOBONES];
	ASSERT_TRUE(walker->SetupBonesAtTimeForced(bones, Now()));
	const int count = walker->StudioHeader()->BoneCount();
	for (int i = 0; i < count; ++i)
		EXPECT_TRUE(MatricesNear(bones[i], stored[i], 1e-3f)) << i;
	EXPECT_TRUE(walker->m_pRagdollPose->m_bActive);

	gpGlobals->m_flCurTime += 0.25f;
	ASSERT_TRUE(walker->SetupBonesAtTimeForced(bones, Now()));
	EXPECT_FALSE(walker->m_pRagdollPose->m_bActive);
	delete walker->m_pRagdollPose;
	walker->m_pRagdollPose = nullptr;
	ASSERT_TRUE(walker->SetupBonesAtTimeForced(animated, Now()));
	EXPECT_EQ(memcmp(bones, animated, sizeof(Matrix3x4) * count), 0);

	// No interpolation drops an active pose.
	walker->StoreRagdollInfo(count, parent, walker->m_BoneAccess);
	walker->SetEffectFlags(walker->GetEffectFlags() | EF_NOINTERP);
	CSpewCapture spew;
	walker->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_TRUE(spew.Contains("delete ragdoll due to nointerp"));
	EXPECT_EQ(walker->m_pRagdollPose, nullptr);
}

TEST_F(ClientRagdollTest, TheDeathPoseIsSetUpAtItsFrameAndTheModelIsPutBack)
{
	C_BaseAnimating *walker = Walker();
	const int walk = walker->GetSequence();
	const int stomp = walker->FindSequenceByName("stomp");
	walker->SetEffectFlags(EF_NOSHADOW);

	// The reference: the stomp at half its cycle (death frame 3 of 6).
	C_BaseAnimating *reference = Walker();
	reference->AssignSequence(stomp);
	reference->AssignCycle(0.5f);
	Matrix3x4 expected[MAXSTUDIOBONES];
	ASSERT_TRUE(reference->SetupBonesAtTimeForced(expected, Now()));

	Matrix3x4 bones[MAXSTUDIOBONES];
	EXPECT_TRUE(SetupBonesWithDeathPose(walker, bones, Now(), stomp, 3));
	const int count = walker->StudioHeader()->BoneCount();
	for (int i = 0; i < count; ++i)
		EXPECT_TRUE(MatricesNear(bones[i], expected[i], 1e-4f)) << "a still model dies where it stands: bone " << i;
	EXPECT_EQ(walker->GetSequence(), walk);
	EXPECT_FLOAT_EQ(walker->GetCycle(), 0.3f);
	EXPECT_EQ(walker->GetEffectFlags(), EF_NOSHADOW);

	// Without a death pose the bones are the model's own.
	Matrix3x4 own[MAXSTUDIOBONES];
	ASSERT_TRUE(walker->SetupBonesAtTimeForced(own, Now()));
	EXPECT_TRUE(SetupBonesWithDeathPose(walker, bones, Now(), -1, 0));
	EXPECT_EQ(memcmp(bones, own, sizeof(Matrix3x4) * count), 0);
}

namespace
{
// Retirement over an engine whose view answers the box queries as a test
// sets them.
class ClientRagdollRetirementTest : public ClientRagdollTest
{
protected:
	void SetUp() override
	{
		ClientRagdollTest::SetUp();
		m_pSavedEngine = engine;
		engine = &m_Engine;
	}
	void TearDown() override
	{
		ClientRagdollLRU().SetLowViolence(false);
		engine = m_pSavedEngine;
		ClientRagdollTest::TearDown();
	}
	// A client ragdoll with its ragdoll object (no elements) to ask for its
	// box.
	C_ClientRagdoll *Make()
	{
		C_ClientRagdoll *ragdoll = new C_ClientRagdoll;
		EXPECT_TRUE(ragdoll->InitClientSideEntity(nullptr, 0));
		EXPECT_NE(ragdoll->m_pRagdoll, nullptr);
		m_Made.push_back(ragdoll);
		return ragdoll;
	}
	static int Retired(const std::vector<C_ClientRagdoll *> &ragdolls)
	{
		int count = 0;
		for (C_ClientRagdoll *ragdoll : ragdolls)
			count += ragdoll->m_bFadingOut ? 1 : 0;
		return count;
	}
	CFakeEngineClient m_Engine;
	IEngineClient *m_pSavedEngine = nullptr;
};
} // namespace

// Nine ragdolls over the default limit of 8: while out of sight one goes a
// frame, the oldest without an effect; when all are seen the oldest without
// an effect go at once until eight remain. A burning ragdoll is never
// retired over the limit; refreshing one moves it to the newest end.
TEST_F(ClientRagdollRetirementTest, NineRagdollsLoseTheOldestUnseenOneAFrameOrTheOldestAtOnceWhenSeen)
{
	CRagdollLRURetirement &lru = ClientRagdollLRU();
	for (const bool seen : {false, true})
	{
		SCOPED_TRACE(seen);
		lru.OnLevelLoadBeforeEntities();
		m_Engine.m_bBoxInViewCluster = seen;
		std::vector<C_ClientRagdoll *> ragdolls;
		for (int i = 0; i < 9; ++i)
		{
			ragdolls.push_back(Make());
			lru.AddOrRefreshRagdoll(ragdolls.back(), false);
		}
		lru.AddOrRefreshRagdoll(ragdolls[0], false); // now the newest, not listed twice
		ragdolls[1]->m_hEffectEntity = ragdolls[8]->GetEntityHandle(); // the oldest burns
		EXPECT_EQ(lru.Count(), 9);
		lru.RetireExcess();
		EXPECT_EQ(Retired(ragdolls), 1);
		EXPECT_FALSE(ragdolls[1]->m_bFadingOut);
		EXPECT_TRUE(ragdolls[2]->m_bFadingOut);
		EXPECT_EQ(lru.Count(), 8);
		EXPECT_EQ(lru.RagdollCount(), seen ? 9 : 2) << "the first pass stops at the one it retires";
		lru.RetireExcess();
		EXPECT_EQ(Retired(ragdolls), 1);
		ragdolls[1]->m_hEffectEntity = CBaseHandle();
	}
	// Culled by the view counts as unseen too.
	lru.OnLevelLoadBeforeEntities();
	lru.SetMaxRagdollCount(1);
	m_Engine.m_bBoxInViewCluster = true;
	m_Engine.m_bBoxCulled = true;
	C_ClientRagdoll *a = Make();
	C_ClientRagdoll *b = Make();
	lru.AddOrRefreshRagdoll(a, false);
	lru.AddOrRefreshRagdoll(b, false);
	lru.RetireExcess();
	EXPECT_TRUE(a->m_bFadingOut);
	EXPECT_EQ(lru.RagdollCount(), 1);
	// Reduced violence keeps none.
	lru.SetLowViolence(true);
	lru.RetireExcess();
	EXPECT_TRUE(b->m_bFadingOut);
	EXPECT_EQ(lru.Count(), 0);
	lru.OnLevelLoadBeforeEntities();
	EXPECT_EQ(lru.CurrentLimit(), 0);
	lru.SetLowViolence(false);
	EXPECT_EQ(lru.CurrentLimit(), 8);
}

// A third important ragdoll retires the oldest important one at once; an
// oldest entry whose ragdoll already went is freed, not left at the head.
TEST_F(ClientRagdollRetirementTest, AThirdImportantRagdollRemovesTheOldestAndAStaleHeadIsFreed)
{
	CRagdollLRURetirement &lru = ClientRagdollLRU();
	lru.OnLevelLoadBeforeEntities();
	C_ClientRagdoll *important[3] = {Make(), Make(), Make()};
	for (C_ClientRagdoll *ragdoll : important)
		lru.AddOrRefreshRagdoll(ragdoll, true);
	EXPECT_TRUE(important[0]->m_bFadingOut);
	EXPECT_FALSE(important[1]->m_bFadingOut);
	EXPECT_EQ(lru.ImportantCount(), 2);

	// The oldest goes by other means: its entry is stale.
	m_Made.erase(std::find(m_Made.begin(), m_Made.end(), important[1]));
	important[1]->ReleaseObject();
	for (int i = 0; i < 5; ++i)
		lru.AddOrRefreshRagdoll(Make(), true);
	EXPECT_EQ(lru.ImportantCount(), 2);
	EXPECT_TRUE(important[2]->m_bFadingOut);
}

// ---------------------------------------------------------------------------
// Saved games.

namespace
{
class ClientRagdollSaveTest : public ClientRagdollTest
{
protected:
	void SetUp() override
	{
		ClientRagdollTest::SetUp();
		m_pSavedEngine = engine;
		engine = &m_Engine;
		AddClientSaveRestoreBlockHandlers();
	}
	void TearDown() override
	{
		RemoveClientSaveRestoreBlockHandlers();
		RestoredEntities().RemoveAll();
		engine = m_pSavedEngine;
		ClientRagdollTest::TearDown();
	}
	// The client-only entities a restore made, after the restore hook the
	// client runs for each.
	std::vector<C_ClientRagdoll *> Restore(const ClientSaveImage &saved)
	{
		std::vector<entitytable_t> table;
		RestoreClientBlocks(saved, false, &table);
		std::vector<C_ClientRagdoll *> made;
		for (const entitytable_t &record : table)
		{
			C_BaseEntity *entity = record.hEnt.IsValid() ? cl_entitylist->GetEntityFromHandle(record.hEnt) : nullptr;
			C_ClientRagdoll *ragdoll = dynamic_cast<C_ClientRagdoll *>(entity);
			if (!ragdoll)
				continue;
			m_Made.push_back(ragdoll);
			ragdoll->UpdatePartitionEntry();
			made.push_back(ragdoll);
		}
		RestoredEntities().RemoveAll();
		return made;
	}
	CFakeEngineClient m_Engine;
	IEngineClient *m_pSavedEngine = nullptr;
};
} // namespace

TEST_F(ClientRagdollSaveTest, AClientRagdollComesBackWhereItLayAndSavesAgainTheSame)
{
	C_ClientRagdoll *ragdoll = Spawn(Walker());
	ASSERT_NE(ragdoll, nullptr);
	ragdoll->m_nSkin = 2;
	ragdoll->m_clrRender = 0x80FFFFFFu;
	ragdoll->SyncFromPhysics(nullptr); // the frame's physics step places it at its ragdoll
	const Vector origin = ragdoll->m_pRagdoll->CurrentOrigin();
	const int elements = ragdoll->m_pRagdoll->ElementCount();
	Matrix3x4 poses[RAGDOLL_MAX_ELEMENTS];
	for (int i = 0; i < elements; ++i)
		poses[i] = ragdoll->m_pRagdoll->ElementPose(i);
	// The physics state is saved, not only the pose: an element's velocity
	// comes back.
	const Vector falling(0.0f, 0.0f, -100.0f);
	ragdoll->m_pRagdoll->ElementObject(1)->SetVelocity(&falling, nullptr);

	const ClientSaveImage first = SaveClientBlocks();
	ASSERT_FALSE(first.m_bFailed);
	// A new level: the ragdoll is gone.
	for (C_BaseEntity *entity : m_Made)
		entity->ReleaseObject();
	m_Made.clear();
	ClientRagdollLRU().OnLevelLoadBeforeEntities();

	const std::vector<C_ClientRagdoll *> restored = Restore(first);
	ASSERT_EQ(restored.size(), 1u) << "the ragdoll is made again by classname (client_ragdoll)";
	C_ClientRagdoll *back = restored[0];
	EXPECT_STREQ(back->GetClassname(), "client_ragdoll");
	ASSERT_NE(back->m_pRagdoll, nullptr);
	ASSERT_EQ(back->m_pRagdoll->ElementCount(), elements);
	for (int i = 0; i < elements; ++i)
		EXPECT_TRUE(MatricesNear(back->m_pRagdoll->ElementPose(i), poses[i], 1e-4f)) << i;
	Vector velocity;
	back->m_pRagdoll->ElementObject(1)->GetVelocity(&velocity, nullptr);
	EXPECT_NEAR(velocity.z, -100.0f, 1e-3f);
	EXPECT_EQ(back->PhysicsObject(), back->m_pRagdoll->ElementObject(0));
	EXPECT_TRUE(back->IsRagdolled());
	EXPECT_EQ(back->GetAbsoluteOrigin(), origin);
	EXPECT_EQ(back->m_nSkin, 2);
	EXPECT_EQ(back->m_clrRender, 0x80FFFFFFu);
	EXPECT_TRUE(back->m_bFadeOut);
	EXPECT_EQ(ClientRagdollLRU().Count(), 1) << "it rejoins the retirement";
	EXPECT_FALSE(back->m_bReleaseRagdoll);

	// Saved again and restored again, it comes back the same, in a save of
	// the same size (the engine numbers the objects it makes again, so the
	// object records differ in those numbers).
	const ClientSaveImage second = SaveClientBlocks();
	EXPECT_EQ(second.m_Data.size(), first.m_Data.size());
	for (C_BaseEntity *entity : m_Made)
		entity->ReleaseObject();
	m_Made.clear();
	const std::vector<C_ClientRagdoll *> again = Restore(second);
	ASSERT_EQ(again.size(), 1u);
	ASSERT_NE(again[0]->m_pRagdoll, nullptr);
	ASSERT_EQ(again[0]->m_pRagdoll->ElementCount(), elements);
	for (int i = 0; i < elements; ++i)
		EXPECT_TRUE(MatricesNear(again[0]->m_pRagdoll->ElementPose(i), poses[i], 1e-4f)) << i;
	again[0]->m_pRagdoll->ElementObject(1)->GetVelocity(&velocity, nullptr);
	EXPECT_NEAR(velocity.z, -100.0f, 1e-3f);
	const ClientSaveImage third = SaveClientBlocks();
	EXPECT_EQ(third.m_Data.size(), second.m_Data.size());
	EXPECT_EQ(third.m_Symbols, second.m_Symbols);
}

// A ragdoll saved burning comes back with a flame of its saved settings.
TEST_F(ClientRagdollSaveTest, ARagdollSavedBurningComesBackWithItsFlame)
{
	C_ClientRagdoll *ragdoll = Spawn(Walker());
	ASSERT_NE(ragdoll, nullptr);
	ragdoll->AddEntityFlags(FL_ONFIRE);
	for (int k = 0; k < 10; ++k)
		ragdoll->m_flScaleEnd[k] = 1.0f + static_cast<float>(k);
	const ClientSaveImage saved = SaveClientBlocks();
	for (C_BaseEntity *entity : m_Made)
		entity->ReleaseObject();
	m_Made.clear();

	const std::vector<C_ClientRagdoll *> restored = Restore(saved);
	ASSERT_EQ(restored.size(), 1u);
	auto *flame = dynamic_cast<C_EntityFlame *>(restored[0]->GetFirstChildEntity());
	ASSERT_NE(flame, nullptr);
	m_Made.insert(m_Made.begin(), flame);
	EXPECT_EQ(flame->m_hEntAttached, restored[0]->GetEntityHandle());
	ASSERT_NE(flame->m_pHitboxFires[9], nullptr);
	EXPECT_FLOAT_EQ(flame->m_pHitboxFires[9]->m_flScaleTo, 10.0f);
	flame->AttachToParent(nullptr, -1);
}

TEST_F(ClientRagdollSaveTest, ARagdollSavedWithoutElementsReleasesItselfAtItsNextThink)
{
	C_ClientRagdoll *ragdoll = Spawn(Walker());
	ASSERT_NE(ragdoll, nullptr);
	ragdoll->m_pRagdoll->Clear();
	const ClientSaveImage saved = SaveClientBlocks();
	for (C_BaseEntity *entity : m_Made)
		entity->ReleaseObject();
	m_Made.clear();

	const std::vector<C_ClientRagdoll *> restored = Restore(saved);
	ASSERT_EQ(restored.size(), 1u);
	EXPECT_TRUE(restored[0]->m_bReleaseRagdoll);
	EXPECT_EQ(restored[0]->m_pRagdoll, nullptr);
	m_Made.clear();
	restored[0]->RunClientThink(); // releases it
}

TEST(ClientRagdollViolence, ReducedViolenceFollowsTheSettingsButSparesTheStoryMaps)
{
	const int previous = violence_hblood.GetInt();
	struct Case
	{
		const char *map;
		int blood;
		int episodic;
		bool reduced;
	};
	const Case cases[] = {{"test_room", 1, 0, false}, {"test_room", 0, 0, true}, {"D3_Breen_01", 0, 0, false},
		{"d3_breen_01", 0, 1, true}, {"ep1_citadel_02b", 0, 1, false}, {nullptr, 0, 0, true}};
	for (const Case &c : cases)
	{
		violence_hblood.SetIntValue(c.blood);
		zu2_episodic.SetIntValue(c.episodic);
		UpdateReducedViolenceForMap(c.map);
		EXPECT_EQ(ClientRagdollLRU().IsLowViolence(), c.reduced) << (c.map ? c.map : "(none)") << " " << c.episodic;
		EXPECT_EQ(ClientRagdollLRU().CurrentLimit(), c.reduced ? 0 : 8);
	}
	violence_hblood.SetIntValue(previous);
	zu2_episodic.SetIntValue(0);
	ClientRagdollLRU().SetLowViolence(false);
}

TEST_F(ClientRagdollTest, EachCablesBlockHangsARopeBetweenItsAttachments)
{
	C_BaseAnimating *walker = Walker();
	KeyValues *keys = new KeyValues("");
	ASSERT_TRUE(keys->LoadFromText("walker",
		"\"ModelKeys\" { prop_data { base Wooden.Tiny } Cables { cable_a { StartAttachment lefthand EndAttachment "
		"righthand NumSegments 4 Material cable/black Width 2 Length 120 TextureScale 2 } cable_b { StartAttachment "
		"eyes EndAttachment none Gravity 0 NumSegments 25 } } }"));
	walker->AddCableRopes(keys);
	keys->Destroy();
	ASSERT_EQ(walker->m_CableRopes.Count(), 2);
	auto *a = dynamic_cast<C_RopeKeyframe *>(ResolveClientHandle(walker->m_CableRopes[0]));
	auto *b = dynamic_cast<C_RopeKeyframe *>(ResolveClientHandle(walker->m_CableRopes[1]));
	ASSERT_TRUE(a && b);
	EXPECT_EQ(ResolveClientHandle(a->m_hStartPoint), walker);
	EXPECT_EQ(ResolveClientHandle(a->m_hEndPoint), walker);
	EXPECT_EQ(a->m_fLockedPoints, ROPE_LOCK_START_POINT | ROPE_LOCK_END_POINT);
	EXPECT_EQ(a->m_iStartAttachment, walker->FindAttachment("lefthand"));
	EXPECT_EQ(a->m_iEndAttachment, walker->FindAttachment("righthand"));
	EXPECT_NE(a->m_iStartAttachment, a->m_iEndAttachment);
	EXPECT_EQ(a->m_nSegments, 4);
	EXPECT_EQ(a->NodeCount(), 4);
	EXPECT_FLOAT_EQ(a->m_Width, 2.0f);
	EXPECT_EQ(a->m_RopeLength, 120);
	EXPECT_FLOAT_EQ(a->m_TextureScale, 2.0f);
	EXPECT_EQ(a->m_RopeFlags, ROPE_SIMULATE) << "gravity unless \"Gravity\" is 0";
	EXPECT_EQ(b->m_RopeFlags, ROPE_SIMULATE | ROPE_NO_GRAVITY);
	EXPECT_EQ(b->m_nSegments, 10);
	EXPECT_FLOAT_EQ(b->m_Width, 0.5f);
	EXPECT_FLOAT_EQ(b->m_TextureScale, 4.0f);

	// Made again from the walker's own key text (no "Cables" block): the
	// ropes go and none comes.
	walker->BuildCableRopes();
	EXPECT_EQ(walker->m_CableRopes.Count(), 0);
	EXPECT_EQ(FirstLiveRope(), nullptr);
}

TEST(ClientRagdollRestore, ARestoredElementSetIsHeldToItsBounds)
{
	struct Case
	{
		int count;
		int parent;   // of element 1
		int bone;     // of element 1
		int expectedCount;
		int expectedParent;
		int expectedBone;
	};
	const Case cases[] = {
		{2, 0, 3, 2, 0, 3},     // sound
		{25, 0, 3, 0, -1, 3},   // more elements than a ragdoll has: none
		{-4, 0, 3, 0, -1, 3},
		{2, 1, 3, 2, -1, 3},    // its own parent
		{2, 2, 3, 2, -1, 3},    // a parent beyond the count
		{2, -7, -9, 2, -1, -1}, // below "none"
	};
	for (const Case &c : cases)
	{
		CRagdoll ragdoll;
		ragdoll.Elements().listCount = c.count;
		ragdoll.Elements().list[1].parentIndex = c.parent;
		ragdoll.Elements().boneIndex[1] = c.bone;
		ragdoll.CheckRestored();
		EXPECT_EQ(ragdoll.Elements().listCount, c.expectedCount) << c.count;
		EXPECT_EQ(ragdoll.Elements().list[1].parentIndex, c.expectedParent) << c.parent;
		EXPECT_EQ(ragdoll.Elements().boneIndex[1], c.expectedBone) << c.bone;
	}
}

TEST_F(ClientRagdollTest, AServerRagdollsPoseIsTakenOnceToBlendOutOf)
{
	C_BaseAnimating *walker = Walker();
	C_BaseAnimating *ragdoll = Walker(); // the server's ragdoll of the same model, in another pose
	ragdoll->AssignSequence(ragdoll->FindSequenceByName("stomp"));
	ragdoll->AssignCycle(0.6f);
	Matrix3x4 expected[MAXSTUDIOBONES];
	ASSERT_TRUE(ragdoll->SetupBonesAtTimeForced(expected, Now()));

	walker->CopyPoseFromRagdoll(ragdoll);
	ASSERT_NE(walker->m_pRagdollPose, nullptr);
	EXPECT_EQ(walker->m_pRagdollPose->m_nNumBones, walker->StudioHeader()->BoneCount());
	Matrix3x4 bones[MAXSTUDIOBONES];
	ASSERT_TRUE(walker->SetupBonesAtTimeForced(bones, Now()));
	for (int i = 0; i < walker->StudioHeader()->BoneCount(); ++i)
		EXPECT_TRUE(MatricesNear(bones[i], expected[i], 1e-3f)) << "the walker starts in the ragdoll's pose: " << i;

	// While that pose is active another ragdoll's is not taken.
	const float saved = walker->m_pRagdollPose->m_flSaveTime;
	gpGlobals->m_flCurTime += 0.05f;
	walker->CopyPoseFromRagdoll(ragdoll);
	EXPECT_EQ(walker->m_pRagdollPose->m_flSaveTime, saved);
}

namespace
{
// The pushes a ragdoll's physics object takes.
class CPushedObject : public CNullPhysicsObject
{
public:
	void ApplyForceCenter(const Vector &impulse) override { m_vecCentre = impulse; }
	void ApplyForceOffset(const Vector &impulse, const Vector &at) override
	{
		m_vecOffset = impulse;
		m_vecAt = at;
	}
	Vector m_vecCentre{0.0f, 0.0f, 0.0f};
	Vector m_vecOffset{0.0f, 0.0f, 0.0f};
	Vector m_vecAt{0.0f, 0.0f, 0.0f};
};
} // namespace

TEST(ClientRagdollImpact, ABlastPushesTheCentreAndAShotPushesTheHitPoint)
{
	RagdollGlobals globals(0.015f);
	C_ClientRagdoll *ragdoll = new C_ClientRagdoll;
	CTraceResult trace = {};
	trace.m_vecStart = Vector(0.0f, 0.0f, 0.0f);
	trace.m_vecEnd = Vector(0.0f, 30.0f, 40.0f);
	trace.m_flFraction = 0.5f;
	ragdoll->ApplyImpactTrace(&trace, 2, nullptr); // no physics object: nothing to push, nothing breaks

	CPushedObject object;
	ragdoll->m_pPhysicsObject = &object;
	gpGlobals->m_flCurTime = 7.0f;
	ragdoll->ApplyImpactTrace(&trace, 64, nullptr);
	EXPECT_EQ(object.m_vecCentre, Vector(0.0f, 15000.0f, 20000.0f));
	ragdoll->ApplyImpactTrace(&trace, 2, nullptr);
	EXPECT_NEAR(object.m_vecOffset.y, 2400.0f, 1e-2f);
	EXPECT_NEAR(object.m_vecOffset.z, 3200.0f, 1e-2f);
	EXPECT_EQ(object.m_vecAt, Vector(0.0f, 15.0f, 20.0f));
	EXPECT_EQ(ragdoll->m_pRagdoll->LastMoved(), 7.0f) << "a hit restarts the settle count";
	ragdoll->m_pPhysicsObject = nullptr;
	ragdoll->ReleaseObject();
}
