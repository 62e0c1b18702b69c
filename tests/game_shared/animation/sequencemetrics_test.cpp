/*
 * Checks the measurements taken from sequences and their animations: controller and pose values
 * scaled to 0 .. 1, durations and frames, movement along a cycle, blend weights, and bones and
 * attachments by name. The models are built in memory with round numbers so that the expected
 * results can be worked out by hand. Pose parameters are the link between the parts: encoding
 * turns a value into a fraction of its range, and such fractions then select and weigh the
 * animations of a sequence.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game_shared/animation/sequencemetrics.h"
#include "studiofixture.h"
#include "vstdlib/random.h"

namespace
{
class SequenceMetricsTest : public StudioFixture
{
};

TEST_F(SequenceMetricsTest, BoneControllersWrapTurnsIntoTheirRange)
{
	MdlModel model = OneBoneModel("turner");
	// Each row gives the bone, the kind of motion, the start and end of its range, the rest value
	// and the input slot. The cases below choose by slot.
	model.boneControllers = {{0, STUDIO_ZR, -30.0f, 30.0f, 0, 0}, {0, STUDIO_XR, 0.0f, 360.0f, 0, 1},
		{0, STUDIO_X, 0.0f, 10.0f, 0, 2}, {0, STUDIO_YR, 30.0f, -30.0f, 0, 3}};
	StudioModelHeader &wrapper = AddAndWrap("models/turner.mdl", model);
	struct Case
	{
		int slot;
		float value;
		float set;
		float normalised;
	};
	// In slot 0, 350 turns into -10, and (-10 + 30) / 60 = 1/3. In slot 1, -90 turns into 270, and
	// 270 / 360 = 0.75. Wrapping comes before clamping, or 350 would end up at 30.
	const Case cases[] = {
		{0, 350.0f, -10.0f, 1.0f / 3.0f},
		{0, 10.0f, 10.0f, 2.0f / 3.0f},
		{0, 90.0f, 30.0f, 1.0f},   // clamped
		{1, -90.0f, 270.0f, 0.75f},
		{1, 450.0f, 90.0f, 0.25f},
		{2, 12.0f, 10.0f, 1.0f},   // moves do not wrap
		{3, 10.0f, 10.0f, 2.0f / 3.0f},  // a reversed turn
	};
	for (const Case &c : cases)
	{
		// Starts outside 0 .. 1, so a call that failed to write the result would be noticed.
		float normalised = -1.0f;
		EXPECT_NEAR(EncodeBoneController(&wrapper, c.slot, c.value, normalised), c.set, 1e-4f) << c.slot << " " << c.value;
		EXPECT_NEAR(normalised, c.normalised, 1e-6f) << c.slot << " " << c.value;
	}
	EXPECT_FLOAT_EQ(DecodeBoneController(&wrapper, 1, 0.25f), 90.0f);

	float normalised = 5.0f;
	// Both failures hand the value back unchanged but treat the output differently: an unknown
	// slot sets it to 0, a null model does not touch it.
	EXPECT_EQ(EncodeBoneController(&wrapper, 7, 33.0f, normalised), 33.0f);  // no such slot
	EXPECT_EQ(normalised, 0.0f);
	EXPECT_EQ(DecodeBoneController(&wrapper, 7, 0.5f), 0.0f);
	normalised = 5.0f;
	EXPECT_EQ(EncodeBoneController(nullptr, 0, 33.0f, normalised), 33.0f);
	EXPECT_EQ(normalised, 5.0f);
	EXPECT_EQ(BoneControllerForInput(&wrapper, 3)->m_nType, STUDIO_YR);
}

TEST_F(SequenceMetricsTest, PoseParametersWrapWithTheirLoopRange)
{
	MdlModel model = OneBoneModel("posed");
	// The last number is the loop range: yaw wraps over 360 degrees, while lean has 0 and is
	// clamped instead.
	model.poseParameters = {{"yaw", 0, -180.0f, 180.0f, 360.0f}, {"lean", 0, -45.0f, 45.0f, 0.0f}};
	StudioModelHeader &wrapper = AddAndWrap("models/posed.mdl", model);
	struct Case
	{
		int pose;
		float value;
		float set;
		float normalised;
	};
	// 270 wraps to -90, and (-90 + 180) / 360 = 0.25. Lean -9 stays inside its range: (-9 + 45) /
	// 90 = 0.4.
	const Case cases[] = {
		{0, 270.0f, -90.0f, 0.25f},
		{0, -540.0f, -180.0f, 0.0f},
		{0, 0.0f, 0.0f, 0.5f},
		{1, 90.0f, 45.0f, 1.0f},
		{1, -9.0f, -9.0f, 0.4f},
	};
	for (const Case &c : cases)
	{
		float normalised = -1.0f;
		EXPECT_NEAR(EncodePoseParameter(&wrapper, c.pose, c.value, normalised), c.set, 1e-4f) << c.value;
		EXPECT_NEAR(normalised, c.normalised, 1e-6f) << c.value;
	}
	// The inverse of encoding: -45 + 0.25 x 90 = -22.5.
	EXPECT_FLOAT_EQ(DecodePoseParameter(&wrapper, 1, 0.25f), -22.5f);
	float untouched = 7.0f;
	// Unlike a bad controller slot, a bad pose index answers 0 rather than the value passed in,
	// and leaves the output alone.
	EXPECT_EQ(EncodePoseParameter(&wrapper, 2, 1.0f, untouched), 0.0f);
	EXPECT_EQ(EncodePoseParameter(&wrapper, -1, 1.0f, untouched), 0.0f);
	EXPECT_EQ(untouched, 7.0f);
	EXPECT_EQ(DecodePoseParameter(&wrapper, 2, 1.0f), 0.0f);
}

// One sequence over one 31-frame animation at 30 frames a second with one
// movement piece ending at the last frame (100 units along x, yaw 90).
class SequenceMotionTest : public SequenceMetricsTest
{
protected:
	SequenceMotionTest()
	{
		MdlModel model = OneBoneModel("mover");
		model.animations[0].frames = 31;
		model.animations[0].fps = 30.0f;
		MdlMovement piece;
		// Frames count from 0, so 30 is the last of 31. Equal start and end speeds make the
		// distance grow evenly with the cycle.
		piece.endFrame = 30;
		piece.startSpeed = piece.endSpeed = 100.0f;
		piece.endYaw = 90.0f;
		piece.direction = Vector(1, 0, 0);
		piece.position = Vector(100, 0, 0);
		model.animations[0].movements.push_back(piece);
		model.sequences = {Sequence("walk", "ACT_WALK", 1, STUDIO_LOOPING)};
		model.sequences[0].keyValues = "{ stride 2 }";
		m_pModel = &AddAndWrap("models/mover.mdl", model);
	}

	StudioModelHeader *m_pModel = nullptr;
	float m_Pose[4] = {};
};

TEST_F(SequenceMotionTest, ThirtyOneFramesAtThirtyAFrameRunOneCycleASecond)
{
	// 31 frames have 30 steps between them, and 30 steps at 30 a second take one second.
	EXPECT_FLOAT_EQ(SequenceCyclesPerSecond(m_pModel, 0, m_Pose), 1.0f);
	EXPECT_FLOAT_EQ(SequenceDuration(m_pModel, 0, m_Pose), 1.0f);
	EXPECT_EQ(SequenceMaxFrame(m_pModel, 0, m_Pose), 30);
	EXPECT_FLOAT_EQ(SequenceFramesPerSecond(m_pModel, 0, m_Pose), 30.0f);
	EXPECT_STREQ(SequenceKeyValueText(m_pModel, 0), "{ stride 2 }");
	EXPECT_TRUE(SequenceAnimationsLoaded(m_pModel, 0));
	// The model has one sequence, so -1 and 1 are the numbers just outside on either side.
	for (int bad : {-1, 1})
	{
		EXPECT_EQ(SequenceDuration(m_pModel, bad, m_Pose), 0.0f);
		EXPECT_EQ(SequenceKeyValueText(m_pModel, bad), nullptr);
		EXPECT_FALSE(SequenceAnimationsLoaded(m_pModel, bad));
	}
	EXPECT_EQ(SequenceCyclesPerSecond(nullptr, 0, m_Pose), 0.0f);
}

TEST_F(SequenceMotionTest, PositionsFollowTheMovementPiecesAndRepeatPerLoop)
{
	const StudioAnimDesc &animation = m_pModel->AnimationDescAt(0);
	Vector position;
	QAngle angles;
	ASSERT_TRUE(AnimationPositionAtCycle(animation, 0.5f, position, angles));
	EXPECT_NEAR(position.x, 50.0f, 1e-3f);
	EXPECT_NEAR(angles.y, 45.0f, 1e-3f);
	// Cycle 1.5 adds a full loop of 100 units and 90 degrees to the half loop of 50 units and 45
	// degrees. The yaw of the finished loop does not bend the path, which stays on x.
	ASSERT_TRUE(AnimationPositionAtCycle(animation, 1.5f, position, angles));
	EXPECT_NEAR(position.x, 150.0f, 1e-3f);  // a whole loop plus the half
	EXPECT_NEAR(angles.y, 135.0f, 1e-3f);
	// Cycles before 0 run the movement backwards from the origin.
	ASSERT_TRUE(AnimationPositionAtCycle(animation, -0.25f, position, angles));
	EXPECT_NEAR(position.x, -25.0f, 1e-3f);

	Vector delta;
	QAngle turn;
	ASSERT_TRUE(AnimationMovement(animation, 0.5f, 1.0f, delta, turn));
	// 50 units along x, seen from the yaw at the start (45 degrees).
	EXPECT_NEAR(delta.x, 50.0f * std::cos(M_PI / 4), 1e-3f);
	EXPECT_NEAR(delta.y, -50.0f * std::sin(M_PI / 4), 1e-3f);
	EXPECT_NEAR(turn.y, 45.0f, 1e-3f);

	Vector velocity;
	ASSERT_TRUE(AnimationVelocityAtCycle(animation, 0.5f, velocity));
	EXPECT_NEAR(velocity.x, 100.0f, 1e-3f);  // 30 fps * 100 / 30 frames

	EXPECT_EQ(AnimationCycleAtDistance(animation, 0.0f), 0.0f);
	EXPECT_NEAR(AnimationCycleAtDistance(animation, 50.0f), 0.5f, 1e-4f);
	// A distance beyond the 100 units of the animation stops at cycle 1 and does not go on into
	// another loop.
	EXPECT_EQ(AnimationCycleAtDistance(animation, 500.0f), 1.0f);

	Vector motion;
	QAngle motionAngles;
	// The sequence versions blend their animations by pose; with a single animation they must
	// agree with the results above.
	ASSERT_TRUE(SequenceMovement(m_pModel, 0, 0.0f, 1.0f, m_Pose, motion, motionAngles));
	EXPECT_NEAR(motion.x, 100.0f, 1e-3f);
	ASSERT_TRUE(SequenceVelocity(m_pModel, 0, 0.25f, m_Pose, velocity));
	EXPECT_NEAR(velocity.x, 100.0f, 1e-3f);
	EXPECT_NEAR(SequenceCycleAtDistance(m_pModel, 0, 25.0f, m_Pose), 0.25f, 1e-4f);
}

TEST_F(SequenceMetricsTest, AnimationsWithoutMovementMoveOnlyWhenTheRootIsWeighted)
{
	MdlModel model = OneBoneModel("still");
	MdlAnimation delta;
	delta.name = "delta";
	delta.flags = STUDIO_DELTA;
	model.animations.push_back(delta);
	model.sequences = {Sequence("stand"), Sequence("nod"), Sequence("unrooted")};
	model.sequences[1].animations = {1};
	model.sequences[2].boneWeights = {0.0f};
	StudioModelHeader &wrapper = AddAndWrap("models/still.mdl", model);
	float pose[1] = {};
	Vector motion;
	QAngle angles;
	// No movement pieces still counts as success with zero motion. It fails when nothing can drive
	// the root: the second sequence has a delta animation alone, and the third gives the root bone
	// weight 0.
	EXPECT_TRUE(SequenceMovement(&wrapper, 0, 0.0f, 1.0f, pose, motion, angles));
	EXPECT_EQ(motion, Vector(0, 0, 0));
	EXPECT_FALSE(SequenceMovement(&wrapper, 1, 0.0f, 1.0f, pose, motion, angles));
	EXPECT_FALSE(SequenceMovement(&wrapper, 2, 0.0f, 1.0f, pose, motion, angles));
	Vector position;
	// The animation itself reports false for the same lack of pieces that the sequence accepts.
	EXPECT_FALSE(AnimationPositionAtCycle(wrapper.AnimationDescAt(0), 0.5f, position, angles));
}

TEST_F(SequenceMetricsTest, BlendWeightsSplitBetweenTheFourCellsAroundThePose)
{
	MdlModel model = OneBoneModel("blender");
	model.animations.clear();
	for (const char *name : {"a", "b", "c", "d", "e", "f"})
	{
		MdlAnimation animation;
		animation.name = name;
		animation.frames = 11;
		model.animations.push_back(animation);
	}
	// Animation b gets more frames than the others so that the blend weights show in the frame
	// count.
	model.animations[1].frames = 21;
	model.poseParameters = {{"x", 0, -1.0f, 1.0f, 0.0f}, {"y", 0, 0.0f, 1.0f, 0.0f}};
	MdlSequence grid = Sequence("grid");
	grid.groupSize[0] = 3;
	grid.groupSize[1] = 2;
	// The list runs along x first: a, b, c for y at its start, then d, e, f for y at its end.
	grid.animations = {0, 1, 2, 3, 4, 5};
	grid.paramIndex[0] = 0;
	grid.paramStart[0] = -1.0f;
	grid.paramEnd[0] = 1.0f;
	grid.paramIndex[1] = 1;
	grid.paramStart[1] = 0.0f;
	grid.paramEnd[1] = 1.0f;
	model.sequences = {grid};
	StudioModelHeader &wrapper = AddAndWrap("models/blender.mdl", model);

	// x at 0.25 (normalised): column 0, half way to column 1; y at 0.25.
	const float pose[2] = {0.25f, 0.25f};
	const StudioAnimDesc *animations[4];
	float weights[4];
	// Three columns have two steps, so x is 0.25 x 2 = 0.5 of the way from column 0 to column 1.
	// Two rows have one step, so y is 0.25 of the way. Hence a = 0.5 x 0.75 = 0.375 and d = 0.5 x
	// 0.25 = 0.125, with b and e the same, and the four add up to 1.
	SequenceBlendWeights(&wrapper, 0, pose, animations, weights);
	const char *names[4] = {"a", "b", "d", "e"};
	const float expected[4] = {0.375f, 0.375f, 0.125f, 0.125f};
	for (int k = 0; k < 4; k++)
	{
		EXPECT_STREQ(animations[k]->Name(), names[k]) << k;
		EXPECT_FLOAT_EQ(weights[k], expected[k]) << k;
	}
	// Frames weigh in: 0.375 * 21 + 0.625 * 11 = 14.75, less 1.
	EXPECT_EQ(SequenceMaxFrame(&wrapper, 0, pose), 13);

	// There is no sequence 1. The arrays still hold the previous results, so zeros and null
	// pointers prove that the call cleared them; callers have to expect null animations here.
	SequenceBlendWeights(&wrapper, 1, pose, animations, weights);
	for (int k = 0; k < 4; k++)
	{
		EXPECT_EQ(weights[k], 0.0f);
		EXPECT_EQ(animations[k], nullptr);
	}
}

TEST_F(SequenceMetricsTest, BonesAndAttachmentsAreFoundByName)
{
	MdlModel model = OneBoneModel("named");
	model.bones[0].name = "Pelvis";
	for (const char *name : {"spine", "Head", "arm_L", "arm_R", "zz_tail"})
	{
		MdlBone bone;
		bone.name = name;
		bone.parent = 0;
		bone.position = Vector(0, 0, 10);
		model.bones.push_back(bone);
	}
	model.attachments = {{"eyes", 0, 2, Vector(0, 0, 0), QAngle(0, 0, 0)},
		{"hand_left", 0, 3, Vector(0, 0, 0), QAngle(0, 0, 0)}, {"hand_right", 0, 4, Vector(0, 0, 0), QAngle(0, 0, 0)}};
	model.surfaceProp = "metal";
	model.mass = 12.5f;
	StudioModelHeader &wrapper = AddAndWrap("models/named.mdl", model);

	for (int bone = 0; bone < 6; bone++)
		EXPECT_EQ(StudioBoneIndexByName(&wrapper, model.bones[static_cast<size_t>(bone)].name.c_str()), bone);
	// Bone and attachment names ignore case, unlike the search by text further down.
	EXPECT_EQ(StudioBoneIndexByName(&wrapper, "HEAD"), 2);
	EXPECT_EQ(StudioBoneIndexByName(&wrapper, "neck"), -1);
	EXPECT_EQ(StudioBoneIndexByName(nullptr, "head"), -1);

	EXPECT_EQ(FindAttachmentByName(&wrapper, "EYES"), 0);
	EXPECT_EQ(FindAttachmentByName(&wrapper, "muzzle"), -1);
	RandomSeed(5);
	for (int i = 0; i < 20; i++)
	{
		// The text matches part of a name, so hand_left and hand_right both qualify and either
		// index may come back.
		const int found = FindRandomAttachmentByText(&wrapper, "hand");
		EXPECT_TRUE(found == 1 || found == 2) << found;
	}
	EXPECT_EQ(FindRandomAttachmentByText(&wrapper, "Hand"), -1);  // case counts here
	EXPECT_STREQ(ModelSurfacePropName(&wrapper), "metal");
	EXPECT_EQ(ModelMass(&wrapper), 12.5f);

	// Head sits 10 units above the pelvis: seen from the pelvis, head is at z 10.
	Matrix3x4 between;
	BoneRestTransformBetween(&wrapper, 2, 0, between);
	EXPECT_NEAR(between[2][3], 10.0f, 1e-4f);
}

TEST_F(SequenceMetricsTest, VelocityBetweenMatricesDividesByTheTime)
{
	Matrix3x4 first, second;
	AnglesOriginToMatrix3x4(QAngle(0, 0, 0), Vector(0, 0, 0), first);
	AnglesOriginToMatrix3x4(QAngle(0, 90, 0), Vector(10, 0, 0), second);
	Vector linear, angular;
	BoneVelocityBetweenMatrices(linear, angular, first, second, 2.0f);
	EXPECT_NEAR(linear.x, 5.0f, 1e-4f);
	// Yaw is a turn about z, so the 90 degrees show up in angular.z, in degrees a second: 90 / 2 =
	// 45.
	EXPECT_NEAR(angular.z, 45.0f, 1e-3f);
	BoneVelocityBetweenMatrices(linear, angular, first, second, 0.0f);  // no time: divided by 1
	EXPECT_NEAR(linear.x, 10.0f, 1e-4f);

	Vector position, rotation;
	// The angles passed in turn the matrix's origin, and the rotation comes out as a vector along
	// the turning axis in degrees, so yaw lands in z again.
	MatrixToPositionAndRotationVector(QAngle(0, 90, 0), position, rotation, second);
	EXPECT_NEAR(position.y, 10.0f, 1e-4f);  // (10, 0, 0) turned 90 degrees
	EXPECT_NEAR(rotation.z, 90.0f, 1e-3f);
}
} // namespace
