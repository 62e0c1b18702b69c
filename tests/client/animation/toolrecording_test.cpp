// What an animated entity hands the tools framework when it is recorded.
#include <gtest/gtest.h>

#include <cstring>

#include "animationfixture.h"
#include "client/core/entity/toolrecordingstate.h"
#include "game_shared/animation/studiomodelheader.h"
#include "tier1/keyvalues.h"

TEST_F(ClientAnimationTest, ARecordedWalkerHandsItsStateAndTheLocalTransformsOfItsBones)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("walk"));
	walker->AssignCycle(0.4f);
	walker->m_nSkin = 3;
	walker->SetAbsoluteOrigin(Vector(10.0f, 20.0f, 30.0f));
	walker->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));

	KeyValues *message = new KeyValues("entity_state");
	walker->GetToolRecordingState(message);
	auto *base = static_cast<BaseEntityRecordingState *>(message->ReadPointer("baseentity"));
	auto *animating = static_cast<BaseAnimatingRecordingState *>(message->ReadPointer("baseanimating"));
	ASSERT_NE(base, nullptr);
	ASSERT_NE(animating, nullptr);
	EXPECT_STREQ(base->m_pModelName, "models/walker.mdl");
	EXPECT_EQ(base->m_vecRenderOrigin, Vector(10.0f, 20.0f, 30.0f));
	EXPECT_EQ(base->m_nOwner, 0);
	EXPECT_EQ(animating->m_nSkin, 3);
	EXPECT_EQ(animating->m_nSequence, walker->GetSequence());
	EXPECT_EQ(message->ReadInt("viewmodel", -1), 0);
	ASSERT_NE(animating->m_pBoneList, nullptr);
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
		ConcatMatrix3x4(parent >= 0 ? world[parent] : root, local, world[i]);
		const Matrix3x4 *cached = walker->CachedBone(i);
		ASSERT_NE(cached, nullptr);
		for (int row = 0; row < 3; ++row)
			for (int column = 0; column < 4; ++column)
				EXPECT_NEAR(world[i][row][column], (*cached)[row][column], 2e-3f) << "bone " << i;
	}

	walker->ClearToolRecordingState(message);
	EXPECT_EQ(animating->m_pBoneList, nullptr) << "the bone record is freed";
	message->Destroy();
}
