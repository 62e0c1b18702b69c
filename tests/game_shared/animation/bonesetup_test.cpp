#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game_shared/animation/animationdata.h"
#include "game_shared/animation/bonesetup.h"
#include "studiofixture.h"
#include "tests/support/sixtybonemodel.h"

namespace
{
class BlendCoordinateTest : public StudioFixture
{
protected:
	// Pose parameters: "wide" -1 .. 1, "keyed" 0 .. 30, "flat" 5 .. 5.
	// Sequences: "none" (no axis), "half" (2 columns over wide -0.5 .. 0.5),
	// "five" (5 columns over wide -1 .. 1), "keys" (3 columns at keys 0, 10,
	// 30 of keyed), "flat" (2 columns over flat).
	BlendCoordinateTest()
	{
		MdlModel model = OneBoneModel("grids");
		model.poseParameters = {{"wide", 0, -1, 1, 0}, {"keyed", 0, 0, 30, 0}, {"flat", 0, 5, 5, 0}};
		auto grid = [](const char *label, int columns, int pose, float start, float end) {
			MdlSequence sequence = Sequence(label);
			sequence.groupSize[0] = columns;
			sequence.animations.assign(static_cast<size_t>(columns), 0);
			sequence.paramIndex[0] = pose;
			sequence.paramStart[0] = start;
			sequence.paramEnd[0] = end;
			return sequence;
		};
		model.sequences = {Sequence("none"), grid("half", 2, 0, -0.5f, 0.5f), grid("five", 5, 0, -1, 1),
			grid("keys", 3, 1, 0, 30), grid("flat", 2, 2, 5, 5)};
		model.sequences[3].poseKeys = {0, 10, 30, 0};
		m_pModel = &AddAndWrap("models/grids.mdl", model);
	}

	void Coordinate(int sequence, float value, float &s, int &i)
	{
		float pose[3] = {value, value, value};
		SequenceBlendCoordinate(m_pModel, pose, m_pModel->SequenceDescAt(sequence), sequence, 0, s, i);
	}

	StudioModelHeader *m_pModel = nullptr;
};

TEST_F(BlendCoordinateTest, AxesPlaceThePoseBetweenColumns)
{
	struct Case
	{
		const char *what;
		int sequence;
		float value;
		float s;
		int i;
	};
	const Case cases[] = {
		{"no pose parameter", 0, 0.7f, 0.0f, 0},
		{"middle of a narrower axis", 1, 0.5f, 0.5f, 0},
		{"below the axis", 1, 0.1f, 0.0f, 0},
		{"above the axis", 1, 0.9f, 1.0f, 0},
		{"five columns", 2, 0.6f, 0.4f, 2},
		{"the last column", 2, 1.0f, 1.0f, 3},
		{"keys: between the second and third", 3, 0.5f, 0.25f, 1},
		{"keys: before the first", 3, 0.0f, 0.0f, 0},
		{"no width counts as 0", 4, 0.5f, 0.0f, 0},
	};
	for (const Case &c : cases)
	{
		float s = -1.0f;
		int i = -1;
		Coordinate(c.sequence, c.value, s, i);
		EXPECT_NEAR(s, c.s, 1e-5f) << c.what;
		EXPECT_EQ(i, c.i) << c.what;
	}
}
} // namespace

namespace
{
float YawOfQuaternion(const Quaternion &q)
{
	QAngle angles;
	QuaternionToAngles(q, angles);
	return angles.y;
}

// An animation that turns bone 1 from yaw `from` (frame 0) to `to` (its last frame).
MdlAnimation TurnAnimation(const char *name, int frames, float from, float to, int32 flags = 0)
{
	MdlAnimation animation;
	animation.name = name;
	animation.frames = frames;
	animation.flags = flags;
	animation.keys = {{1, 0, false, {}, true, QAngle(0, from, 0)}, {1, frames - 1, false, {}, true, QAngle(0, to, 0)}};
	return animation;
}

class PoseTest : public StudioFixture
{
protected:
	// Bones root, child, tail (the tail weighed 0 by "turn"). Pose
	// parameters "a" and "b" 0 .. 1. Sequences:
	//   0 turn       looping, yaw 0 .. 100 over 11 frames
	//   1 once       the same, not looping
	//   2 grid       2 x 2 over a, b: yaw 10, 20, 30, 40 (cell (0, 0), (1, 0), (0, 1), (1, 1))
	//   3 nod        delta: yaw +60
	//   4 layered    still at yaw 0, with "turn" layered 0.2 / 0.4 / 0.6 / 0.8 (spline)
	//   5 empty      a 2 x 1 grid whose first cell holds no motion
	//   6 world      blends in world space: yaw 50
	//   7 aim        autoplay delta: yaw +20
	//   8 unblended  "layered" with its layer flagged not to blend
	PoseTest()
	{
		MdlModel model = OneBoneModel("poses");
		for (const char *name : {"child", "tail"})
		{
			MdlBone bone;
			bone.name = name;
			bone.parent = static_cast<int>(model.bones.size()) - 1;
			bone.position = Vector(0, 0, 4);
			model.bones.push_back(bone);
		}
		model.poseParameters = {{"a", 0, 0, 1, 0}, {"b", 0, 0, 1, 0}};
		model.animations = {TurnAnimation("turn", 11, 0, 100), TurnAnimation("g00", 1, 10, 10),
			TurnAnimation("g10", 1, 20, 20), TurnAnimation("g01", 1, 30, 30), TurnAnimation("g11", 1, 40, 40),
			TurnAnimation("nod", 1, 60, 60, STUDIO_DELTA), TurnAnimation("still", 1, 0, 0),
			TurnAnimation("world", 1, 50, 50), TurnAnimation("aim", 1, 20, 20, STUDIO_DELTA)};
		model.animations[0].keys.push_back({2, 0, false, {}, true, QAngle(0, 45, 0)});
		MdlAnimation empty;
		empty.name = "empty";
		empty.flags = STUDIO_ALLZEROS;
		model.animations.push_back(empty);

		MdlSequence turn = Sequence("turn", "", 0, STUDIO_LOOPING);
		turn.animations = {0};
		turn.boneWeights = {1, 1, 0};
		MdlSequence once = turn;
		once.label = "once";
		once.flags = 0;
		MdlSequence grid = Sequence("grid");
		grid.groupSize[0] = grid.groupSize[1] = 2;
		grid.animations = {1, 2, 3, 4};
		grid.paramIndex[0] = 0;
		grid.paramIndex[1] = 1;
		grid.paramEnd[0] = grid.paramEnd[1] = 1.0f;
		MdlSequence nod = Sequence("nod", "", 0, STUDIO_DELTA);
		nod.animations = {5};
		MdlSequence layered = Sequence("layered");
		layered.animations = {6};
		layered.layers = {{0, -1, STUDIO_AL_SPLINE, 0.2f, 0.4f, 0.6f, 0.8f}};
		MdlSequence emptyCorner = Sequence("empty");
		emptyCorner.groupSize[0] = 2;
		emptyCorner.animations = {9, 1};
		emptyCorner.paramIndex[0] = 0;
		emptyCorner.paramEnd[0] = 1.0f;
		MdlSequence world = Sequence("world", "", 0, STUDIO_WORLD);
		world.animations = {7};
		MdlSequence aim = Sequence("aim", "", 0, STUDIO_DELTA | STUDIO_AUTOPLAY);
		aim.animations = {8};
		MdlSequence unblended = layered;
		unblended.label = "unblended";
		unblended.layers[0].flags = STUDIO_AL_NOBLEND;
		model.sequences = {turn, once, grid, nod, layered, emptyCorner, world, aim, unblended};
		MdlBoneController controller;
		controller.bone = 1;
		controller.type = STUDIO_ZR;
		controller.start = -30.0f;
		controller.end = 30.0f;
		model.boneControllers = {controller};
		m_pModel = &AddAndWrap("models/poses.mdl", model);
		Rest();
	}

	void Rest() { InitRestPose(m_pModel, m_Positions, m_Rotations); }
	void Compute(int sequence, float cycle, float weight = 1.0f)
	{
		ComputeSequencePose(m_pModel, nullptr, m_Positions, m_Rotations, sequence, cycle, m_Pose, BONE_USED_BY_ANYTHING,
			weight, 0.0f);
	}

	StudioModelHeader *m_pModel = nullptr;
	float m_Pose[2] = {0.0f, 0.0f};
	Vector m_Positions[MAXSTUDIOBONES];
	Quaternion m_Rotations[MAXSTUDIOBONES];
};

TEST_F(PoseTest, CyclesWrapForLoopingSequencesAndStopShortForOthers)
{
	struct Case
	{
		int sequence;
		float cycle;
		float yaw;
	};
	const Case cases[] = {{0, 1.25f, 25.0f}, {0, -0.25f, 75.0f}, {1, 1.25f, 99.99f}, {1, -3.0f, 0.0f}};
	for (const Case &c : cases)
	{
		Rest();
		Compute(c.sequence, c.cycle);
		EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), c.yaw, 0.02f) << c.sequence << " at " << c.cycle;
		EXPECT_NEAR(YawOfQuaternion(m_Rotations[2]), 0.0f, 1e-4f);  // weighed 0: keeps its base
	}
}

TEST_F(PoseTest, WeightsOutsideZeroToOneAreClampedAndDeltasScaleTheirRotation)
{
	Compute(0, 0.5f, 1.7f);
	Quaternion full = m_Rotations[1];
	Rest();
	Compute(0, 0.5f, 1.0f);
	EXPECT_EQ(m_Rotations[1], full);
	Rest();
	Compute(0, 0.5f, NAN);  // not a number: nothing mixed
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 0.0f, 1e-4f);

	Rest();
	Compute(3, 0.0f, 0.5f);  // half the delta's 60 degrees
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 30.0f, 0.02f);
}

TEST_F(PoseTest, PoseCoordinatesOnGridLinesSampleOneCell)
{
	Vector cellPositions[MAXSTUDIOBONES];
	Quaternion cellRotations[MAXSTUDIOBONES];
	InitRestPose(m_pModel, cellPositions, cellRotations);
	const StudioSequenceDesc &grid = m_pModel->SequenceDescAt(2);
	SampleAnimation(m_pModel, cellPositions, cellRotations, grid, 2, grid.AnimIndex(0, 1), 0.0f, BONE_USED_BY_ANYTHING);

	m_Pose[0] = 0.0005f;
	m_Pose[1] = 0.9995f;
	ASSERT_TRUE(SampleSequenceBlend(m_pModel, m_Positions, m_Rotations, grid, 2, 0.0f, m_Pose, BONE_USED_BY_ANYTHING, 0.0f));
	EXPECT_EQ(m_Rotations[1], cellRotations[1]);  // exactly cell (0, 1), no blend
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 30.0f, 0.01f);

	// Between all four: the bilinear middle.
	m_Pose[0] = m_Pose[1] = 0.5f;
	SampleSequenceBlend(m_pModel, m_Positions, m_Rotations, grid, 2, 0.0f, m_Pose, BONE_USED_BY_ANYTHING, 0.0f);
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 25.0f, 0.05f);

	// An empty corner samples nothing; half way it scales the other cell.
	m_Pose[0] = 0.0f;
	EXPECT_FALSE(SampleSequenceBlend(m_pModel, m_Positions, m_Rotations, m_pModel->SequenceDescAt(5), 5, 0.0f, m_Pose,
		BONE_USED_BY_ANYTHING, 0.0f));
	m_Pose[0] = 0.5f;
	EXPECT_TRUE(SampleSequenceBlend(m_pModel, m_Positions, m_Rotations, m_pModel->SequenceDescAt(5), 5, 0.0f, m_Pose,
		BONE_USED_BY_ANYTHING, 0.0f));
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 5.0f, 0.05f);
}

TEST_F(PoseTest, ALayerRampsInByItsWindow)
{
	// Cycle 0.3 lies half way up the ramp 0.2 .. 0.4 (the spline keeps 0.5);
	// the layer plays at (0.3 - 0.2) / 0.6 of its cycle: yaw 100 / 6, mixed half.
	Compute(4, 0.3f);
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 100.0f / 12.0f, 0.05f);
	Rest();
	Compute(4, 0.7f);  // half way down: layer cycle 5 / 6
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 500.0f / 12.0f, 0.05f);
	Rest();
	Compute(4, 0.9f);  // past its end
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 0.0f, 1e-3f);
}

TEST_F(PoseTest, AtWeightZeroTheSequenceLeavesThePoseAndOnlyALayerThatDoesNotBlendPlays)
{
	// "layered" would turn the child from the base's yaw 10 to 0; at weight
	// 0 the pose stays, bit for bit, its layer weighed by that 0 too.
	AnglesToQuaternion(QAngle(0.0f, 10.0f, 0.0f), m_Rotations[1]);
	Vector positions[3];
	Quaternion rotations[3];
	std::memcpy(positions, m_Positions, sizeof(positions));
	std::memcpy(rotations, m_Rotations, sizeof(rotations));
	Compute(4, 0.3f, 0.0f);
	EXPECT_EQ(std::memcmp(m_Positions, positions, sizeof(positions)), 0);
	EXPECT_EQ(std::memcmp(m_Rotations, rotations, sizeof(rotations)), 0);
	// A layer that does not blend plays at its ramp's weight whatever the
	// sequence's (half way up: yaw 100 / 6, mixed half).
	Rest();
	Compute(8, 0.3f, 0.0f);
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 100.0f / 12.0f, 0.05f);
}

TEST_F(PoseTest, WorldSpaceBlendsControllersAndAutoplayTurnTheBone)
{
	Compute(6, 0.0f);
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 50.0f, 0.02f);
	EXPECT_NEAR(m_Positions[1].z, 4.0f, 1e-4f);

	Rest();
	const float controllers[4] = {0.75f, 0, 0, 0};
	ApplyBoneControllers(m_pModel, m_Positions, m_Rotations, controllers, BONE_USED_BY_ANYTHING);
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 15.0f, 1e-3f);

	Rest();
	RunAutoplaySequences(m_pModel, nullptr, m_Positions, m_Rotations, m_Pose, BONE_USED_BY_ANYTHING, 3.0f);
	EXPECT_NEAR(YawOfQuaternion(m_Rotations[1]), 20.0f, 0.02f);
}

TEST_F(BlendCoordinateTest, AxesAndKeysOfNoWidthGiveZero)
{
	MdlModel model = OneBoneModel("widths");
	model.poseParameters = {{"p", 0, 0, 10, 0}};
	MdlSequence axis = Sequence("axis");
	axis.groupSize[0] = 2;
	axis.animations = {0, 0};
	axis.paramIndex[0] = 0;
	axis.paramStart[0] = axis.paramEnd[0] = 5.0f;
	MdlSequence keys = axis;
	keys.label = "keys";
	keys.poseKeys = {4, 4, 0};
	model.sequences = {axis, keys};
	StudioModelHeader &widths = AddAndWrap("models/widths.mdl", model);
	for (int sequence = 0; sequence < 2; sequence++)
	{
		for (float value : {0.0f, 0.5f, 0.9f})
		{
			float s = -1.0f;
			int i = -1;
			SequenceBlendCoordinate(&widths, &value, widths.SequenceDescAt(sequence), sequence, 0, s, i);
			EXPECT_EQ(s, 0.0f) << sequence << " at " << value;
			EXPECT_EQ(i, 0);
		}
	}
}
} // namespace

namespace
{
// The sixty-bone model with two bones of fixed alignment and the hit-box
// bit cleared on bones 1, 4, 8, 13, 19, 26, 34 and 43, so that the hit-box
// mask takes runs of 1, 2, 3, ... 8 and then 16 neighbouring bones; its
// third sequence ("lean", bones 9 to 54) made a delta.
MdlModel RunsModel()
{
	MdlModel source = sixtybone::MakeModel();
	for (int b : {1, 4, 8, 13, 19, 26, 34, 43})
		source.bones[static_cast<size_t>(b)].flags &= ~BONE_USED_BY_HITBOX;
	for (int b : {static_cast<int>(sixtybone::HEAD), 30})
	{
		source.bones[static_cast<size_t>(b)].fixedAlignment = true;
		source.bones[static_cast<size_t>(b)].alignment = QAngle(10.0f, -20.0f, 30.0f);
	}
	source.sequences[2].flags |= STUDIO_DELTA;
	return source;
}

struct Poses
{
	Vector positions[MAXSTUDIOBONES];
	Quaternion rotations[MAXSTUDIOBONES];
};

// Unit rotations spread over the sphere (some pairs more than half a turn
// apart, so that aligning matters) and positions, from a seed.
Poses MakePoses(uint32 seed)
{
	Poses poses;
	for (int b = 0; b < MAXSTUDIOBONES; b++)
	{
		const float a = 0.37f * static_cast<float>(b) + 1.3f * static_cast<float>(seed);
		Quaternion q(std::sin(a), std::cos(1.7f * a), std::sin(2.3f * a + 1.0f), std::cos(0.6f * a));
		QuaternionNormalize(q);
		poses.rotations[b] = q;
		poses.positions[b] = Vector(std::sin(3.1f * a) * 10.0f, static_cast<float>(b), std::cos(a));
	}
	return poses;
}

bool SameBits(const Quaternion &a, const Quaternion &b)
{
	return memcmp(&a, &b, sizeof(a)) == 0;
}
bool SameBits(const Vector &a, const Vector &b)
{
	return memcmp(&a, &b, sizeof(a)) == 0;
}
} // namespace

// Blends and mixes run straight over runs of neighbouring bones: whatever
// the runs' lengths, each bone the sequence weighs and the mask takes gets
// the bits of the one-lane blend, slerp or delta mix (raw, not aligned, for
// bones of fixed alignment), and every other bone keeps its own.
TEST(PoseMixRuns, EveryTakenBoneGetsTheOneLaneResultAndTheOthersKeepTheirs)
{
	sixtybone::Written written{RunsModel()};
	StudioModelHeader &model = *written.model;
	const Poses second = MakePoses(7);
	const int bones = model.BoneCount();
	auto taken = [&](const StudioSequenceDesc &desc, int b, int mask) {
		return desc.BoneWeight(b) > 0.0f && (model.BoneAt(b)->m_nFlags & mask);
	};
	auto aligned = [&](int b) { return !(model.BoneAt(b)->m_nFlags & BONE_FIXED_ALIGNMENT); };
	for (int sequence : {0, 1})
	{
		const StudioSequenceDesc &desc = model.SequenceDescAt(sequence);
		for (int mask : {BONE_USED_BY_ANYTHING, BONE_USED_BY_HITBOX})
		{
			for (float s : {0.3f, 1.0f})
			{
				Poses blended = MakePoses(3);
				const Poses before = blended;
				BlendPoses(&model, blended.rotations, blended.positions, desc, sequence, second.rotations,
					second.positions, s, mask);
				Poses mixed = MakePoses(3);
				MixPoseIntoBase(&model, mixed.rotations, mixed.positions, desc, sequence, second.rotations,
					second.positions, s, mask);
				for (int b = 0; b < bones; b++)
				{
					Quaternion blendRotation = before.rotations[b], mixRotation = before.rotations[b];
					Vector blendPosition = before.positions[b], mixPosition = before.positions[b];
					if (taken(desc, b, mask))
					{
						if (s >= 1.0f)
						{
							blendRotation = second.rotations[b];
							blendPosition = second.positions[b];
						}
						else
						{
							(aligned(b) ? QuaternionBlend : QuaternionBlendRaw)(second.rotations[b],
								before.rotations[b], 1.0f - s, blendRotation);
							blendPosition = before.positions[b] * (1.0f - s) + second.positions[b] * s;
						}
						const float w = s * desc.BoneWeight(b);
						(aligned(b) ? QuaternionSlerp : QuaternionSlerpRaw)(second.rotations[b], before.rotations[b],
							1.0f - w, mixRotation);
						mixPosition = second.positions[b] * w + before.positions[b] * (1.0f - w);
					}
					EXPECT_TRUE(SameBits(blended.rotations[b], blendRotation) &&
						SameBits(blended.positions[b], blendPosition))
						<< "blend: sequence " << sequence << " mask " << mask << " s " << s << " bone " << b;
					EXPECT_TRUE(SameBits(mixed.rotations[b], mixRotation) && SameBits(mixed.positions[b], mixPosition))
						<< "mix: sequence " << sequence << " mask " << mask << " s " << s << " bone " << b;
				}
			}
		}
	}

	// The delta sequence adds its rotation and position scaled by the weight.
	const StudioSequenceDesc &delta = model.SequenceDescAt(2);
	ASSERT_TRUE(delta.m_nFlags & STUDIO_DELTA);
	Poses mixed = MakePoses(3);
	const Poses before = mixed;
	MixPoseIntoBase(&model, mixed.rotations, mixed.positions, delta, 2, second.rotations, second.positions, 0.6f,
		BONE_USED_BY_HITBOX);
	for (int b = 0; b < bones; b++)
	{
		Quaternion rotation = before.rotations[b];
		Vector position = before.positions[b];
		if (taken(delta, b, BONE_USED_BY_HITBOX))
		{
			const float w = 0.6f * delta.BoneWeight(b);
			QuaternionScaleMultiply(w, second.rotations[b], before.rotations[b], rotation);
			position = before.positions[b] + second.positions[b] * w;
		}
		EXPECT_TRUE(SameBits(mixed.rotations[b], rotation) && SameBits(mixed.positions[b], position))
			<< "delta bone " << b;
	}
}
