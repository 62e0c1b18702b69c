// What an animated entity hands the tools framework when it is recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "animationfixture.h"
#include "client/animation/baseflex.h"
#include "client/core/entity/toolrecordingstate.h"
#include "client/player/baseplayer.h"
#include "game_shared/animation/studiomodelheader.h"
#include "tier1/keyvalues.h"

// The recording is checked in two halves: first plain fields set just before it, then the bone
// list, whose parent-relative transforms are chained back into world matrices and compared with
// the entity's own cached bones.
TEST_F(ClientAnimationTest, ARecordedWalkerHandsItsStateAndTheLocalTransformsOfItsBones)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("walk"));
	walker->AssignCycle(0.4f);
	walker->m_nSkin = 3;
	walker->SetAbsoluteOrigin(Vector(10.0f, 20.0f, 30.0f));
	walker->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));

	// The test owns the message and must end it with Destroy, but only after
	// ClearToolRecordingState, which finds what it has to free through the message.
	KeyValues *message = new KeyValues("entity_state");
	walker->GetToolRecordingState(message);
	// The message holds bare pointers under string keys, so these casts are unchecked: each key
	// must be paired with the record type stored under it.
	auto *base = static_cast<BaseEntityRecordingState *>(message->ReadPointer("baseentity"));
	auto *animating = static_cast<BaseAnimatingRecordingState *>(message->ReadPointer("baseanimating"));
	ASSERT_NE(base, nullptr);
	ASSERT_NE(animating, nullptr);
	EXPECT_STREQ(base->m_pModelName, "models/walker.mdl");
	EXPECT_EQ(base->m_vecRenderOrigin, Vector(10.0f, 20.0f, 30.0f));
	EXPECT_EQ(base->m_nOwner, 0);
	EXPECT_EQ(animating->m_nSkin, 3);
	EXPECT_EQ(animating->m_nSequence, walker->GetSequence());
	// The fallback of -1 differs from the expected 0, so a missing key fails instead of passing as
	// "not a view model".
	EXPECT_EQ(message->ReadInt("viewmodel", -1), 0);
	ASSERT_NE(animating->m_pBoneList, nullptr);
	// Recording has to leave the bones set up for every use, since the cached matrices are read as
	// the reference below.
	EXPECT_EQ(walker->m_BoneAccess.m_ReadableBones, BONE_USED_BY_ANYTHING);

	// Chained from the draw placement, the local transforms give the bones.
	StudioModelHeader *model = walker->StudioHeader();
	const ToolsBoneRecord &bones = *animating->m_pBoneList;
	ASSERT_EQ(bones.m_nBoneCount, model->BoneCount());
	Matrix3x4 world[MAXSTUDIOBONES];
	Matrix3x4 root;
	AnglesOriginToMatrix3x4(walker->GetDrawAngles(), walker->GetDrawOrigin(), root);
	for (int i = 0; i < bones.m_nBoneCount; ++i)
	{
		Matrix3x4 local;
		QuaternionPositionToMatrix3x4(bones.m_pBoneRot[i], bones.m_pBonePos[i], local);
		const int parent = model->BoneAt(i)->m_nParent;
		// A bone without a parent hangs from the draw placement. The others read world[parent],
		// which is filled only if the parent has a lower index than its child, so the loop has to
		// run upwards from 0.
		ConcatMatrix3x4(parent >= 0 ? world[parent] : root, local, world[i]);
		const Matrix3x4 *cached = walker->CachedBone(i);
		ASSERT_NE(cached, nullptr);
		// The tolerance leaves room for rounding, as each matrix has been through a quaternion and
		// a chain of products that grows with the bone's depth.
		for (int row = 0; row < 3; ++row)
			for (int column = 0; column < 4; ++column)
				EXPECT_NEAR(world[i][row][column], (*cached)[row][column], 2e-3f) << "bone " << i;
	}

	walker->ClearToolRecordingState(message);
	// The record is read again after the clear, so clearing may free the bone list and null its
	// pointer but must leave the animating record itself readable.
	EXPECT_EQ(animating->m_pBoneList, nullptr) << "the bone record is freed";
	message->Destroy();
}

// A recorded face hands its controller weights before the flex rules, with
// the blink as it stands (not added to the controller), and its view target;
// a recorded player adds who it is and the camera it sees through.
TEST_F(ClientAnimationTest, ARecordedFaceHandsItsControllerWeightsAndARecordedPlayerItsCamera)
{
	C_BaseFlex *face = Make<C_BaseFlex>("models/face.mdl");
	StudioModelHeader *model = face->StudioHeader();
	ASSERT_NE(model, nullptr);
	ASSERT_GT(model->FlexControllerCount(), 0);
	// The weight is a fraction of the controller's range: 1 means its maximum, so a range of 0 to
	// 1 is recorded as 0.95 once the decay is applied.
	face->SetFlexWeight(0, 1.0f);
	face->m_viewtarget = Vector(1.0f, 2.0f, 3.0f);
	// Half-way through a 0.2 s blink: a quarter turn's half, cos 0.7071,
	// 2 x sqrt(cos) = 1.682, over 1 so 2 - 1.682.
	face->m_flBlinkTime = Now() + 0.1f;

	KeyValues *message = new KeyValues("entity_state");
	face->GetToolRecordingState(message);
	auto *flex = static_cast<BaseFlexRecordingState *>(message->ReadPointer("baseflex"));
	ASSERT_NE(flex, nullptr);
	EXPECT_EQ(flex->m_nFlexCount, 64);
	// This compares addresses, not values. The record points at the shared array instead of
	// holding a copy, which is why the checks below may read g_GlobalFlexWeights directly, and why
	// they must come before another face overwrites it.
	EXPECT_EQ(flex->m_pFlexWeights, g_GlobalFlexWeights);
	EXPECT_EQ(flex->m_vecViewTarget, Vector(1.0f, 2.0f, 3.0f));
	// A face adds its own record to the one an animated entity hands over, and does not replace
	// it.
	EXPECT_NE(message->ReadPointer("baseanimating"), nullptr);
	const StudioFlexController *first = model->FlexControllerAt(0);
	// This stops the test before a controller with no place in the shared array could index it
	// with a negative number.
	ASSERT_GE(first->m_nGlobalIndex, 0);
	// The controllers decay by 5 % before they are taken.
	EXPECT_NEAR(g_GlobalFlexWeights[first->m_nGlobalIndex],
		first->m_flMin + 0.95f * (first->m_flMax - first->m_flMin), 1e-5f);
	// With cos 0.7071 the expected weight is about 0.318. The lookup relies on registering a name
	// that is already known giving back its existing index.
	EXPECT_NEAR(g_GlobalFlexWeights[RegisterGlobalFlexController("blink")],
		2.0f - 2.0f * std::sqrt(std::cos(0.25f * 3.14159265f)), 1e-4f);
	face->ClearToolRecordingState(message);
	message->Destroy();

	C_BasePlayer *player = Make<C_BasePlayer>("models/player.mdl");
	message = new KeyValues("entity_state");
	player->GetToolRecordingState(message);
	// Both fallbacks are chosen to differ from the expected value, 0 against 1 here and -1 against
	// 0 on the next line, so an absent key cannot pass.
	EXPECT_EQ(message->ReadInt("baseplayer", 0), 1);
	EXPECT_EQ(message->ReadInt("localplayer", -1), 0);
	EXPECT_NE(message->ReadPointer("baseflex"), nullptr);
	auto *camera = static_cast<CameraRecordingState *>(message->ReadPointer("camera"));
	ASSERT_NE(camera, nullptr);
	EXPECT_EQ(camera->m_flFOV, player->CurrentFOV());
	player->ClearToolRecordingState(message);
	message->Destroy();
}

namespace
{
// A face whose model has a "mouth" attachment at a known place.
class CMouthedFace : public C_BaseFlex
{
public:
	// The number 4 ties the two overrides together: this one hands it out for "mouth" and
	// GetAttachmentPlacement recognises it. Change both or neither; other names and numbers still
	// go to the model.
	int FindAttachment(const char *name) override
	{
		return strcmp(name, "mouth") == 0 ? 4 : C_BaseFlex::FindAttachment(name);
	}
	bool GetAttachmentPlacement(int number, Vector &origin, QAngle &angles) override
	{
		if (number != 4)
			return C_BaseFlex::GetAttachmentPlacement(number, origin, angles);
		// The test puts the entity at the same x and y with z at 0, so only the height of 70 tells
		// the mouth's origin from the entity's.
		origin = Vector(5.0f, 6.0f, 70.0f);
		angles = QAngle(0.0f, 45.0f, 0.0f);
		return true;
	}
};
} // namespace

TEST_F(ClientAnimationTest, AVoiceComesFromTheMouthAndOtherSoundsFromTheEntity)
{
	CMouthedFace *face = Make<CMouthedFace>("models/face.mdl");
	face->SetDormantState(false);
	face->SetAbsoluteOrigin(Vector(5.0f, 6.0f, 0.0f));
	Vector origin;
	QAngle angles;
	// The last argument selects the case: 2 is the voice here, and 1 in the second call is another
	// sound.
	ASSERT_TRUE(face->GetSoundPlacement(&origin, &angles, nullptr, nullptr, 2));
	EXPECT_EQ(origin, Vector(5.0f, 6.0f, 70.0f));
	EXPECT_EQ(angles, QAngle(0.0f, 45.0f, 0.0f));
	// The origin still holds the mouth's position from the first call, so the z of 0 expected next
	// shows that this call wrote it anew.
	ASSERT_TRUE(face->GetSoundPlacement(&origin, &angles, nullptr, nullptr, 1));
	EXPECT_EQ(origin, Vector(5.0f, 6.0f, 0.0f));
}
