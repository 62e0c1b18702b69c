// Ragdolls the server simulates, as the client shows them: elements from the
// model's collision data, bones from the received placements, the blend
// weight, and the attached form's pin and slide back.
#include <gtest/gtest.h>

#include "../animation/animationfixture.h"
#include "client/animation/clientragdoll.h"
#include "client/core/engineinterfaces.h"
#include "client/physics/clientphysics.h"
#include "client/physics/serverragdoll.h"
#include "engine/iphysicscollision.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "game_shared/animation/studiomodelheader.h"
#include "spewcapture.h"
#include "tier1/matrix3x4.h"

namespace
{
class ServerRagdollTest : public ClientAnimationTest
{
protected:
	// The host's collision models read the models' collision text.
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pSavedCollision = physcollision;
		physcollision =
			static_cast<IPhysicsCollision *>(CEngineHost::PhysicsFactory(VPHYSICS_COLLISION_INTERFACE_VERSION, nullptr));
	}
	void TearDown() override
	{
		physcollision = m_pSavedCollision;
		ClientAnimationTest::TearDown();
	}
	template <class T>
	T *MakeRagdoll(const char *model)
	{
		CSpewCapture spew;
		T *ragdoll = Make<T>(model);  // its model change reads the collision data
		m_Spew = spew.Text();
		return ragdoll;
	}
	// Every element placed where the walker's bones stand, moved by offset.
	static void PlaceAtPose(C_ServerRagdoll *ragdoll, const Matrix3x4 *pose, const Vector &offset)
	{
		for (int i = 0; i < ragdoll->ElementCount(); ++i)
		{
			const int bone = ragdoll->ElementBone(i);
			Matrix3x4ColumnToVector(pose[bone], 3, ragdoll->m_ragPos[i]);
			ragdoll->m_ragPos[i] += offset;
			Matrix3x4ToAngles(pose[bone], ragdoll->m_ragAngles[i]);
		}
	}
	static Vector BoneOrigin(const Matrix3x4 &bone)
	{
		Vector origin;
		Matrix3x4ColumnToVector(bone, 3, origin);
		return origin;
	}
	std::string m_Spew;
	IPhysicsCollision *m_pSavedCollision = nullptr;
};
} // namespace

// The walker's collision data gives ten elements on the bones its "solid"
// blocks name; a model without collision data is reported and has none.
TEST_F(ServerRagdollTest, ElementsComeFromTheModelsCollisionData)
{
	C_ServerRagdoll *walker = MakeRagdoll<C_ServerRagdoll>("models/walker.mdl");
	EXPECT_EQ(m_Spew, "");
	ASSERT_EQ(walker->ElementCount(), 10);
	int bones[RAGDOLL_MAX_ELEMENTS];
	ListRagdollBoneIndices(bones, walker->StudioHeader(), modelinfoclient->GetCollisionModelSet(walker->GetModelNumber()));
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ(walker->ElementBone(i), bones[i]);
	EXPECT_EQ(walker->m_iv_ragPos.GetElementCount(), 10);

	C_ServerRagdoll *face = MakeRagdoll<C_ServerRagdoll>("models/face.mdl");
	EXPECT_EQ(m_Spew, "*** ERROR: C_ServerRagdoll::InitModel: models/face.mdl missing vcollide data ***\n");
	EXPECT_EQ(face->ElementCount(), 0);
	EXPECT_STREQ(face->GetNetworkClass()->m_pNetworkName, "CRagdollProp");
}

// The element bones take the received placements; the other bones follow
// their parents with the pose's local transforms. The blend weight follows
// the server's by 5 a second.
TEST_F(ServerRagdollTest, ElementBonesTakeTheReceivedPlacements)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("walk"));
	Matrix3x4 pose[MAXSTUDIOBONES];
	ASSERT_TRUE(walker->SetupBones(pose, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));

	C_ServerRagdoll *ragdoll = MakeRagdoll<C_ServerRagdoll>("models/walker.mdl");
	ragdoll->AssignSequence(walker->GetSequence());
	ASSERT_EQ(ragdoll->ElementCount(), 10);
	PlaceAtPose(ragdoll, pose, Vector(0, 0, 100));
	Matrix3x4 bones[MAXSTUDIOBONES];
	ASSERT_TRUE(ragdoll->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	StudioModelHeader *model = ragdoll->StudioHeader();
	for (int i = 0; i < ragdoll->ElementCount(); ++i)
	{
		const int bone = ragdoll->ElementBone(i);
		EXPECT_NEAR((BoneOrigin(bones[bone]) - (BoneOrigin(pose[bone]) + Vector(0, 0, 100))).Length(), 0.0f, 1e-3f)
			<< bone;
	}
	// A bone that is no element's hangs off its parent as the pose has it.
	for (int bone = 0; bone < model->BoneCount(); ++bone)
	{
		bool element = false;
		for (int i = 0; i < ragdoll->ElementCount(); ++i)
			element |= ragdoll->ElementBone(i) == bone;
		const int parent = model->BoneAt(bone)->m_nParent;
		if (element || parent < 0)
			continue;
		Matrix3x4 toParent, local, expected;
		InvertRigidMatrix3x4(pose[parent], toParent);
		ConcatMatrix3x4(toParent, pose[bone], local);
		ConcatMatrix3x4(bones[parent], local, expected);
		EXPECT_NEAR((BoneOrigin(bones[bone]) - BoneOrigin(expected)).Length(), 0.0f, 1e-2f) << bone;
	}

	ragdoll->m_flBlendWeight = 1.0f;
	gpGlobals->m_flFrameTime = 0.1f;
	ragdoll->UpdateFrameEffects();
	EXPECT_FLOAT_EQ(ragdoll->CurrentBlendWeight(), 0.5f);
	ragdoll->UpdateFrameEffects();
	ragdoll->UpdateFrameEffects();
	EXPECT_FLOAT_EQ(ragdoll->CurrentBlendWeight(), 1.0f);

	// Blended in, an overlay sequence that weights the element bones takes
	// them back from the placements: they follow the animation.
	ragdoll->m_nOverlaySequence = walker->GetSequence();
	ragdoll->ExpireBoneCache();
	ASSERT_TRUE(ragdoll->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	const int root = ragdoll->ElementBone(0);
	ASSERT_NE(model->SequenceDescAt(walker->GetSequence()).BoneWeight(root), 0.0f);
	EXPECT_NEAR((BoneOrigin(bones[root]) - BoneOrigin(pose[root])).Length(), 0.0f, 1e-2f);
}

// Pinned, the ragdoll's attached element meets the point on the parent's
// bone; an element or bone index out of range leaves the attachment out;
// once detached the ragdoll slides back to its own pose within 0.2 s.
TEST_F(ServerRagdollTest, AnAttachedRagdollIsPinnedAndSlidesBackWhenDetached)
{
	C_BaseAnimating *parent = Make("models/walker.mdl");
	parent->AssignSequence(parent->FindSequenceByName("walk"));
	parent->SetAbsoluteOrigin(Vector(0, 0, 0));
	Matrix3x4 pose[MAXSTUDIOBONES];
	ASSERT_TRUE(parent->SetupBones(pose, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));

	C_ServerRagdollAttached *ragdoll = MakeRagdoll<C_ServerRagdollAttached>("models/walker.mdl");
	ragdoll->AssignSequence(parent->GetSequence());
	ASSERT_EQ(ragdoll->ElementCount(), 10);
	EXPECT_STREQ(ragdoll->GetNetworkClass()->m_pNetworkName, "CRagdollPropAttached");
	PlaceAtPose(ragdoll, pose, Vector(0, 0, 0));
	ragdoll->AttachToParent(parent, 0);
	ragdoll->OnDataChanged(DATA_UPDATE_CREATED);
	const int element = 2;
	const int attachedBone = ragdoll->ElementBone(element);
	ragdoll->m_ragdollAttachedObjectIndex = element;
	ragdoll->m_boneIndexAttached = attachedBone;
	// The parent's point is 30 units above where the ragdoll's element holds it.
	ragdoll->m_attachmentPointBoneSpace = Vector(0, 0, 0);
	ragdoll->m_attachmentPointRagdollSpace = Vector(0, 0, 0);
	ragdoll->m_ragPos[element] -= Vector(0, 0, 30);
	Matrix3x4 bones[MAXSTUDIOBONES];
	ASSERT_TRUE(ragdoll->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	EXPECT_NEAR((BoneOrigin(bones[attachedBone]) - BoneOrigin(pose[attachedBone])).Length(), 0.0f, 1e-2f);
	EXPECT_NEAR(ragdoll->m_vecOffset.z, 30.0f, 1e-2f);

	// Out of range: no pin, no shift, and nothing read outside the arrays.
	for (const auto &indices : {std::pair<int, int>{24, attachedBone}, std::pair<int, int>{-1, attachedBone},
			 std::pair<int, int>{element, 4000}, std::pair<int, int>{element, -7}})
	{
		ragdoll->m_ragdollAttachedObjectIndex = indices.first;
		ragdoll->m_boneIndexAttached = indices.second;
		EXPECT_FALSE(ragdoll->AttachmentInRange(parent));
	}

	// Detached: the last offset fades out over 0.2 s.
	ragdoll->m_ragdollAttachedObjectIndex = element;
	ragdoll->m_boneIndexAttached = attachedBone;
	ragdoll->AttachToParent(nullptr, 0);
	ragdoll->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	const float detached = Now();
	const struct
	{
		float after;
		float shift;
	} cases[] = {{0.0f, 30.0f}, {0.1f, 15.0f}, {0.2f, 0.0f}, {0.5f, 0.0f}};
	for (const auto &c : cases)
	{
		gpGlobals->m_flCurTime = detached + c.after;
		ragdoll->ExpireBoneCache();
		ASSERT_TRUE(ragdoll->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
		EXPECT_NEAR(BoneOrigin(bones[attachedBone]).z - ragdoll->m_ragPos[element].z, c.shift, 1e-2f) << c.after;
	}
}

// A server ragdoll that goes hands its pose to the entity its m_hUnragdoll
// names when that entity has the same model; another model takes nothing.
TEST_F(ServerRagdollTest, AGoingRagdollHandsItsPoseToTheEntityThatGetsUp)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("walk"));
	C_BaseAnimating *face = Make("models/face.mdl");
	for (C_BaseAnimating *target : {face, walker})
	{
		C_ServerRagdoll *ragdoll = MakeRagdoll<C_ServerRagdoll>("models/walker.mdl");
		ragdoll->AssignSequence(walker->GetSequence());
		ragdoll->m_hUnragdoll = target->GetEntityHandle();
		std::erase(m_Entities, ragdoll);
		ragdoll->ReleaseObject();
	}
	EXPECT_EQ(face->m_pRagdollPose, nullptr);
	ASSERT_NE(walker->m_pRagdollPose, nullptr);
	EXPECT_EQ(walker->m_pRagdollPose->m_nNumBones, walker->StudioHeader()->BoneCount());
}

// The draw bounds are the collision box in the entity's space: as they are
// for a box that turns with the entity, turned into its space for a
// world-aligned one.
TEST_F(ServerRagdollTest, DrawBoundsAreTheCollisionBoxInTheEntitysSpace)
{
	C_ServerRagdoll *ragdoll = MakeRagdoll<C_ServerRagdoll>("models/walker.mdl");
	ragdoll->SetAbsoluteOrigin(Vector(100, 0, 0));
	ragdoll->SetAbsoluteAngles(QAngle(0, 90, 0));
	ragdoll->SetCollisionBounds(Vector(-10, -20, 0), Vector(10, 20, 5));
	const struct
	{
		SolidType_t solid;
		Vector mins, maxs;
	} cases[] = {
		{SOLID_VPHYSICS, Vector(-10, -20, 0), Vector(10, 20, 5)},
		{SOLID_BBOX, Vector(-20, -10, 0), Vector(20, 10, 5)},
	};
	for (const auto &c : cases)
	{
		ragdoll->CollisionProp()->SetSolidKind(c.solid);
		Vector mins, maxs;
		ragdoll->GetDrawBounds(mins, maxs);
		for (int axis = 0; axis < 3; ++axis)
		{
			EXPECT_NEAR(mins[axis], c.mins[axis], 1e-3f) << c.solid << " " << axis;
			EXPECT_NEAR(maxs[axis], c.maxs[axis], 1e-3f) << c.solid << " " << axis;
		}
	}
}
