#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game_shared/animation/animationdata.h"
#include "studiofixture.h"
#include "tests/support/sixtybonemodel.h"

namespace
{
// A little-endian byte buffer built word by word.
std::vector<uint8> Words(std::initializer_list<int> words)
{
	std::vector<uint8> bytes;
	for (int word : words)
	{
		bytes.push_back(static_cast<uint8>(word & 0xFF));
		bytes.push_back(static_cast<uint8>((word >> 8) & 0xFF));
	}
	return bytes;
}

// Run header: stored values in the low byte, frames covered in the high one.
int RunHead(int stored, int frames)
{
	return stored | (frames << 8);
}

TEST(AnimValueStream, ThreeValuesOverFiveFramesThenTheNextRun)
{
	// [3 stored, 5 frames: 10 20 30] [1 stored, 1 frame: 90] [end]
	const std::vector<uint8> stream = Words({RunHead(3, 5), 10, 20, 30, RunHead(1, 1), 90, RunHead(0, 0), 0});
	const float expected[][2] = {{10, 20}, {20, 30}, {30, 30}, {30, 30}, {30, 90}, {90, 0}, {0, 0}, {0, 0}};
	for (int frame = 0; frame < 8; frame++)
	{
		float first = -1.0f, second = -1.0f;
		ReadAnimValuePair(frame, stream.data(), 0.5f, first, second);
		EXPECT_EQ(first, expected[frame][0] * 0.5f) << frame;
		EXPECT_EQ(second, expected[frame][1] * 0.5f) << frame;
	}
	float first = -1.0f, second = -1.0f;
	ReadAnimValuePair(-3, stream.data(), 1.0f, first, second);
	EXPECT_EQ(first, 10.0f);  // a negative frame reads frame 0
	ReadAnimValuePair(2, nullptr, 1.0f, first, second);
	EXPECT_EQ(first, 0.0f);
	EXPECT_EQ(second, 0.0f);
}

TEST(AnimPackedValues, QuaternionsAndHalfFloatPositionsDecode)
{
	struct Case
	{
		std::vector<uint8> words;
		bool savedFrame;
		Quaternion expected;
	};
	const Case cases[] = {
		{Words({32768, 32768, 16384}), false, Quaternion(0, 0, 0, 1)},
		{Words({32768, 32768, 16384 | 0x8000}), false, Quaternion(0, 0, 0, -1)},
		{Words({49152, 32768, 16384}), false, Quaternion(0.5f, 0, 0, std::sqrt(0.75f))},
		{Words({1024, 512, 512}), true, Quaternion(0, 0, 0, 1)},
		{Words({1024, 512, 512 | 0x400}), true, Quaternion(0, 0, 0, -1)},
		{Words({1024 | 0xF800, 768, 512}), true, Quaternion(0, 0.5f, 0, std::sqrt(0.75f))},  // high bits ignored
	};
	for (const Case &c : cases)
	{
		const Quaternion q = c.savedFrame ? DecodeSavedFrameQuaternion(c.words.data()) : DecodePackedQuaternion(c.words.data());
		EXPECT_EQ(q, c.expected);
	}
	// Exponent 31 with mantissa 0 reads as the largest half, not infinity.
	const std::vector<uint8> position = Words({0x7C00, 0xFC00, 0x3C00});
	EXPECT_EQ(DecodePackedPosition(position.data()), Vector(65504.0f, -65504.0f, 1.0f));
}

TEST(AnimBoneRecord, ChannelsFallBackToRestOrIdentity)
{
	StudioBone bone;
	memset(&bone, 0, sizeof(bone));
	bone.m_vecPosition = Vector(1, 2, 3);
	bone.m_qRotation = Quaternion(0, 0, 0.6f, 0.8f);
	bone.m_vecRotationScale = Vector(1, 1, 1);
	bone.m_vecPositionScale = Vector(1, 1, 1);

	// A delta record with only a (raw) position: identity rotation.
	std::vector<uint8> delta = {0, STUDIO_ANIM_DELTA | STUDIO_ANIM_RAWPOS, 0, 0};
	const std::vector<uint8> half = Words({0x3C00, 0x4000, 0});
	delta.insert(delta.end(), half.begin(), half.end());
	const StudioAnimRecord &deltaRecord = *reinterpret_cast<const StudioAnimRecord *>(delta.data());
	EXPECT_EQ(SampleBoneRotation(0, 0.0f, bone, deltaRecord), Quaternion(0, 0, 0, 1));
	EXPECT_EQ(SampleBonePosition(0, 0.0f, bone, deltaRecord), Vector(1, 2, 0));

	// No channel: the rest pose.
	const std::vector<uint8> none = {0, 0, 0, 0};
	const StudioAnimRecord &noneRecord = *reinterpret_cast<const StudioAnimRecord *>(none.data());
	EXPECT_EQ(SampleBoneRotation(3, 0.5f, bone, noneRecord), bone.m_qRotation);
	EXPECT_EQ(SampleBonePosition(3, 0.5f, bone, noneRecord), Vector(1, 2, 3));

	// Animated rotation of zero on a fixed-alignment bone: the rest rotation
	// (here none) turned to the alignment's side.
	bone.m_nFlags = BONE_FIXED_ALIGNMENT;
	bone.m_qAlignment = Quaternion(0, 0, 0, -1);
	const std::vector<uint8> zero = {0, STUDIO_ANIM_ANIMROT, 0, 0, 0, 0, 0, 0, 0, 0};
	const StudioAnimRecord &zeroRecord = *reinterpret_cast<const StudioAnimRecord *>(zero.data());
	EXPECT_EQ(SampleBoneRotation(0, 0.0f, bone, zeroRecord), Quaternion(0, 0, 0, -1));
}

// Animated rotations: the angles of a frame and the next, converted and
// blended. Many distinct angle triples, sampled twice over, give on both
// passes exactly the direct conversion.
TEST(AnimBoneRecord, AnimatedRotationsMatchTheDirectConversionOnEveryPass)
{
	StudioBone bone;
	memset(&bone, 0, sizeof(bone));
	bone.m_vecRotationScale = Vector(1e-4f, 2e-4f, 3e-4f);
	// A delta record: header, the axes' stream offsets (from the triple),
	// then one stream per axis of two runs: (a) and (b) over one frame each.
	auto record = [](int a, int b, int c) {
		std::vector<uint8> bytes = {0, STUDIO_ANIM_ANIMROT | STUDIO_ANIM_DELTA, 0, 0};
		const std::vector<uint8> rest = Words({6, 18, 30, RunHead(1, 1), a, RunHead(1, 1), a + 7, RunHead(0, 0), 0,
			RunHead(1, 1), b, RunHead(1, 1), b, RunHead(0, 0), 0, RunHead(1, 1), c, RunHead(1, 1), c - 5,
			RunHead(0, 0), 0});
		bytes.insert(bytes.end(), rest.begin(), rest.end());
		return bytes;
	};
	constexpr int kTriples = 40000;
	for (int pass = 0; pass < 2; pass++)
	{
		int wrong = 0;
		for (int i = 0; i < kTriples; i++)
		{
			const int a = (i * 7) % 30000 - 15000, b = (i * 13) % 20000 - 10000, c = i % 9000;
			const std::vector<uint8> bytes = record(a, b, c);
			const StudioAnimRecord &animated = *reinterpret_cast<const StudioAnimRecord *>(bytes.data());
			Quaternion first, second, expected;
			RadianAnglesToQuaternion(RadianAngles(a * 1e-4f, b * 2e-4f, c * 3e-4f), first);
			RadianAnglesToQuaternion(RadianAngles((a + 7) * 1e-4f, b * 2e-4f, (c - 5) * 3e-4f), second);
			QuaternionBlend(first, second, 0.25f, expected);
			const Quaternion sampled = SampleBoneRotation(0, 0.25f, bone, animated);
			wrong += memcmp(&sampled, &expected, sizeof(Quaternion)) != 0;
		}
		EXPECT_EQ(wrong, 0) << "pass " << pass;
	}
}

class AnimationSampleTest : public StudioFixture
{
protected:
	// Two bones; animation "turn" (11 frames) turns bone 1 from yaw 0 to 90
	// and moves bone 0 from x 0 to 10; "still" (1 frame) holds packed values;
	// "nothing" is a delta animation without keys.
	static MdlModel TurnModel()
	{
		MdlModel model = OneBoneModel("turn");
		MdlBone child;
		child.name = "child";
		child.parent = 0;
		child.position = Vector(0, 0, 5);
		child.flags |= BONE_HAS_SAVEFRAME_POS | BONE_HAS_SAVEFRAME_ROT;
		model.bones.push_back(child);
		MdlAnimation turn;
		turn.name = "turn";
		turn.frames = 11;
		turn.keys = {{1, 0, false, {}, true, QAngle(0, 0, 0)}, {1, 10, false, {}, true, QAngle(0, 90, 0)},
			{0, 0, true, Vector(0, 0, 0), false, {}}, {0, 10, true, Vector(10, 0, 0), false, {}}};
		MdlAnimation still;
		still.name = "still";
		still.keys = {{1, 0, true, Vector(0, 0, 7), true, QAngle(0, 30, 0)}};
		MdlAnimation nothing;
		nothing.name = "nothing";
		nothing.flags = STUDIO_DELTA;
		model.animations = {turn, still, nothing};
		model.sequences = {Sequence("turn"), Sequence("still"), Sequence("nothing")};
		model.sequences[1].animations = {1};
		model.sequences[2].animations = {2};
		return model;
	}

	void Sample(StudioModelHeader &model, int sequence, float cycle, int mask = BONE_USED_BY_ANYTHING)
	{
		SampleAnimation(&model, m_Positions, m_Rotations, model.SequenceDescAt(sequence), sequence,
			model.SequenceDescAt(sequence).AnimIndex(0, 0), cycle, mask);
	}
	void Fill()
	{
		for (int b = 0; b < MAXSTUDIOBONES; b++)
		{
			m_Positions[b] = Vector(-1, -1, -1);
			m_Rotations[b] = Quaternion(1, 0, 0, 0);
		}
	}

	Vector m_Positions[MAXSTUDIOBONES];
	Quaternion m_Rotations[MAXSTUDIOBONES];
};

float Yaw(const Quaternion &q)
{
	QAngle angles;
	QuaternionToAngles(q, angles);
	return angles.y;
}

TEST_F(AnimationSampleTest, KeyedStreamsSampleBetweenFramesAndPackedValuesHold)
{
	StudioModelHeader &model = AddAndWrap("models/turn.mdl", TurnModel());
	Fill();
	Sample(model, 0, 0.55f);  // frame 5.5
	EXPECT_NEAR(Yaw(m_Rotations[1]), 49.5f, 0.05f);
	EXPECT_NEAR(m_Positions[0].x, 5.5f, 1e-3f);
	EXPECT_EQ(m_Positions[1], Vector(0, 0, 5));  // no position keys: rest

	// A one-frame animation samples frame 0 whatever the cycle.
	for (float cycle : {0.0f, 0.7f, 0.9999f})
	{
		Fill();
		Sample(model, 1, cycle);
		EXPECT_NEAR(Yaw(m_Rotations[1]), 30.0f, 0.01f) << cycle;
		EXPECT_NEAR(m_Positions[1].z, 7.0f, 1e-3f) << cycle;
		EXPECT_EQ(m_Positions[0], Vector(0, 0, 0));  // the root's rest
	}

	// A delta animation without keys: identity and zero.
	Fill();
	Sample(model, 2, 0.5f);
	EXPECT_EQ(m_Rotations[1], Quaternion(0, 0, 0, 1));
	EXPECT_EQ(m_Positions[1], Vector(0, 0, 0));

	// Outside the mask nothing is written; a cycle that is not a number reads frame 0.
	Fill();
	Sample(model, 0, NAN, 0);
	EXPECT_EQ(m_Positions[0], Vector(-1, -1, -1));
	Sample(model, 0, NAN);
	EXPECT_NEAR(Yaw(m_Rotations[1]), 0.0f, 0.01f);

	Matrix3x4 matrix;
	SampleBoneAtFrame(&model, 0, 99, 1, matrix);  // clamped to frame 10
	Vector forward;
	Matrix3x4ColumnToVector(matrix, 0, forward);
	EXPECT_NEAR(forward.y, 1.0f, 1e-3f);
}

TEST_F(AnimationSampleTest, BlockAnimationsFallBackToTheSavedFrameWhenTheirBlockIsMissing)
{
	MdlModel source = TurnModel();
	source.animations[1].animBlock = 1;
	source.savedFrames = true;
	StudioModelHeader &loaded = AddAndWrap("models/blocked.mdl", source);
	Fill();
	Sample(loaded, 1, 0.0f);
	EXPECT_NEAR(Yaw(m_Rotations[1]), 30.0f, 0.01f);
	EXPECT_EQ(m_Models.GetStudioModels().LoadedAnimBlockCount(), 1);

	// The same model without its block file: the saved frame (bone 1 saves
	// both; its 10-bit rotation is coarser).
	std::vector<uint8> bytes;
	ASSERT_TRUE(WriteStudioModel(source, bytes));
	StudioModelHeader &missing =
		Wrap(m_Models.FindStudioHeader(m_Models.GetStudioModels().Add("models/noblock.mdl", bytes)));
	Fill();
	Sample(missing, 1, 0.0f);
	EXPECT_NEAR(Yaw(m_Rotations[1]), 30.0f, 0.5f);
	EXPECT_NEAR(m_Positions[1].z, 7.0f, 1e-2f);
	EXPECT_EQ(m_Positions[0], Vector(0, 0, 0));  // not saved: rest
}

TEST_F(AnimationSampleTest, AnIncludedModelsAnimationMovesTheBonesOfTheSameName)
{
	// The included model has only the child (and a bone of its own first).
	MdlModel included;
	included.name = "moves";
	MdlBone other;
	other.name = "other";
	MdlBone child;
	child.name = "child";
	child.position = Vector(0, 0, 5);
	included.bones = {other, child};
	MdlAnimation turn;
	turn.name = "turn_child";
	turn.frames = 11;
	turn.keys = {{1, 0, false, {}, true, QAngle(0, 0, 0)}, {1, 10, false, {}, true, QAngle(0, 90, 0)}};
	included.animations = {turn};
	included.sequences = {Sequence("turn_child")};
	AddModel("models/moves.mdl", included);

	MdlModel main = TurnModel();
	main.includeModels = {{"moves", "models/moves.mdl"}};
	StudioModelHeader &model = AddAndWrap("models/main.mdl", main);
	ASSERT_TRUE(model.HasVirtualModelReady());
	const int sequence = model.SequenceCount() - 1;
	Fill();
	Sample(model, sequence, 1.0f);
	EXPECT_NEAR(Yaw(m_Rotations[1]), 90.0f, 0.01f);
	EXPECT_EQ(m_Positions[0], Vector(-1, -1, -1));  // not a bone of the included model
}
} // namespace

namespace
{
// The sixty-bone model with two bones turned to a fixed alignment and every
// third bone left out of the hit-box mask, written into bytes the test owns
// (so that it can change them in place).
std::vector<uint8> AlignedSixtyBoneBytes()
{
	MdlModel source = sixtybone::MakeModel();
	for (size_t b = 1; b < source.bones.size(); b += 3)
		source.bones[b].flags &= ~BONE_USED_BY_HITBOX;
	for (int b : {sixtybone::HEAD, sixtybone::L_CALF})
	{
		source.bones[static_cast<size_t>(b)].fixedAlignment = true;
		source.bones[static_cast<size_t>(b)].alignment = QAngle(10.0f, -20.0f, 30.0f);
	}
	std::vector<uint8> bytes;
	EXPECT_TRUE(WriteStudioModel(source, bytes));
	EXPECT_TRUE(ValidateStudioModel(bytes.data(), bytes.size()).IsValid());
	return bytes;
}

// Samples animation `animation` of the sequence at the cycle through the
// model's decoded frames, into a pose holding a marker in every bone, and
// compares every bone the sequence weighs and the mask takes, bit for bit,
// with its record decoded on its own, and every other bone with its marker;
// the number of bones that differ.
int DifferingBones(StudioModelHeader &model, int sequence, int animation, float cycle,
	int boneMask = BONE_USED_BY_ANYTHING)
{
	Vector positions[MAXSTUDIOBONES];
	Quaternion rotations[MAXSTUDIOBONES];
	auto marker = [](int b) { return Quaternion(static_cast<float>(b), -1.0f, 2.0f, 3.0f); };
	for (int b = 0; b < MAXSTUDIOBONES; b++)
	{
		positions[b] = Vector(1e6f, static_cast<float>(b), 0.0f);
		rotations[b] = marker(b);
	}
	const StudioSequenceDesc &desc = model.SequenceDescAt(sequence);
	SampleAnimation(&model, positions, rotations, desc, sequence, animation, cycle, boneMask);
	const StudioAnimDesc &animationDesc = model.AnimationDescAt(animation);
	const float last = static_cast<float>(animationDesc.m_nFrameCount - 1);
	const float f = last * cycle > 0.0f ? last * cycle : 0.0f;  // a cycle that is not a number reads frame 0
	const int frame = static_cast<int>(f);
	const float fraction = f - static_cast<float>(frame);
	int differing = 0;
	for (const StudioAnimRecord *record = reinterpret_cast<const StudioAnimRecord *>(animationDesc.FrameData());
		 record; record = record->Next())
	{
		const int b = record->m_nBone;
		const StudioBone &bone = *model.BoneAt(b);
		Quaternion rotation = marker(b);
		Vector position(1e6f, static_cast<float>(b), 0.0f);
		if (desc.BoneWeight(b) > 0.0f && (bone.m_nFlags & boneMask))
		{
			rotation = SampleBoneRotation(frame, fraction, bone, *record);
			position = SampleBonePosition(frame, fraction, bone, *record);
		}
		differing += memcmp(&rotation, &rotations[b], sizeof(rotation)) != 0 ||
			memcmp(&position, &positions[b], sizeof(position)) != 0;
	}
	return differing;
}
} // namespace

// The sampler decodes a frame once and then reads it back: on the first and
// the second pass over every cell, between frames, on a frame, at the last
// frame (whose next value lies past the streams' runs) and at a cycle that
// is not a number, it gives exactly what decoding each record gives,
// aligned bones included. Bones
// the sequence does not weigh (the spine-to-hands layer) or the mask leaves
// out (hit-box bones only) keep what the pose held, also where they share a
// group of four with bones that are sampled.
TEST(AnimationDecodedFrames, SampleExactlyAsTheRecordsDecode)
{
	std::vector<uint8> bytes = AlignedSixtyBoneBytes();
	StudioModelHeader model(reinterpret_cast<const StudioHeader *>(bytes.data()), nullptr);
	int hitboxBones = 0;
	for (int b = 0; b < model.BoneCount(); b++)
		hitboxBones += (model.BoneAt(b)->m_nFlags & BONE_USED_BY_HITBOX) != 0;
	ASSERT_GT(hitboxBones, 0);
	ASSERT_LT(hitboxBones, model.BoneCount());
	struct Case
	{
		int sequence;
		int animation;
		int boneMask;
	};
	const Case cases[] = {{0, 0, BONE_USED_BY_ANYTHING}, {0, 1, BONE_USED_BY_ANYTHING}, {0, 2, BONE_USED_BY_ANYTHING},
		{0, 3, BONE_USED_BY_ANYTHING}, {1, 4, BONE_USED_BY_ANYTHING}, {0, 1, BONE_USED_BY_HITBOX},
		{2, 5, BONE_USED_BY_HITBOX}};
	for (int pass = 0; pass < 2; pass++)
	{
		for (const Case &c : cases)
		{
			for (float cycle : {0.0f, 0.05f, 0.5f, 0.37931f, 0.98f, 1.0f, NAN})
				EXPECT_EQ(DifferingBones(model, c.sequence, c.animation, cycle, c.boneMask), 0)
					<< "pass " << pass << " sequence " << c.sequence << " animation " << c.animation << " mask "
					<< c.boneMask << " cycle " << cycle;
		}
	}
}

// A model at the address of one whose frames are still held decoded (a
// model unloaded and another loaded in its place) is sampled from its own
// bytes: a changed bone scale, or a changed value of a stream, is seen by
// the next wrapper, while the same bytes share the frames.
TEST(AnimationDecodedFrames, AnotherModelAtTheSameAddressIsNotServedTheOldFrames)
{
	const std::vector<uint8> original = AlignedSixtyBoneBytes();
	const StudioHeader *header = reinterpret_cast<const StudioHeader *>(original.data());
	// Where the changes go: the pelvis's rotation scale about z (at frame 0
	// it turns about z alone), and the first value of the first rotation
	// stream of animation 0 (frame 0 of the pelvis).
	const size_t scale = reinterpret_cast<const uint8 *>(header->BoneAt(0)) - original.data() +
		offsetof(StudioBone, m_vecRotationScale) + 2 * sizeof(float);
	const StudioAnimRecord *pelvis = reinterpret_cast<const StudioAnimRecord *>(header->LocalAnimAt(0)->FrameData());
	ASSERT_EQ(pelvis->m_nBone, 0);
	ASSERT_TRUE(pelvis->m_nFlags & STUDIO_ANIM_ANIMROT);
	int16 streamOffset;
	memcpy(&streamOffset, pelvis->RotationData(), sizeof(streamOffset));
	ASSERT_GT(streamOffset, 0);
	const size_t value = pelvis->RotationData() + streamOffset + 2 - original.data();

	struct Change
	{
		const char *what;
		size_t at;
		int16 delta;
	};
	for (const Change &change : {Change{"no change", 0, 0}, Change{"bone scale", scale + 1, 1},
			 Change{"stream value", value, 900}})
	{
		std::vector<uint8> bytes = original;
		const StudioHeader *inPlace = reinterpret_cast<const StudioHeader *>(bytes.data());
		auto first = std::make_unique<StudioModelHeader>(inPlace, nullptr);
		ASSERT_EQ(DifferingBones(*first, 0, 0, 0.0f), 0);
		int16 word;
		memcpy(&word, bytes.data() + change.at, sizeof(word));
		word = static_cast<int16>(word + change.delta);
		memcpy(bytes.data() + change.at, &word, sizeof(word));
		// The first wrapper still holds the frames decoded from the old bytes.
		StudioModelHeader second(inPlace, nullptr);
		EXPECT_EQ(DifferingBones(second, 0, 0, 0.0f), 0) << change.what;
		EXPECT_EQ(second.DecodedFrames() == first->DecodedFrames(), change.delta == 0) << change.what;
	}
}
