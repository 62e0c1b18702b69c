// A sixty-bone character built in code with the model library's source
// records, for the bone-setup tests, benchmarks and fuzz seeds: a pelvis,
// two four-bone legs (IK chains "left_leg" and "right_leg" over thigh, calf
// and foot), a six-bone spine, neck and head with five face bones, and two
// arms of clavicle, upper arm, forearm, hand and five three-bone fingers.
//
// Sequence 0 "move" is a 2 x 2 grid over the pose parameters "move_x" and
// "move_y" of four 30-frame animations that turn every bone (and move the
// pelvis), with ground IK rules for both feet, and two layers: "breathe"
// (by cycle, ramped 0.1 .. 0.9) and "lean" (by the pose parameter "aim").
// Hit-box set 0 holds 20 boxes on the pelvis, spine, head, legs and arms.
#pragma once

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game_shared/animation/studiomodelheader.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"

namespace sixtybone
{
// Bone numbers.
enum Bone
{
	PELVIS = 0,
	L_THIGH = 1,
	L_CALF = 2,
	L_FOOT = 3,
	L_TOE = 4,
	R_THIGH = 5,
	R_CALF = 6,
	R_FOOT = 7,
	R_TOE = 8,
	SPINE = 9,   // 9 .. 14
	NECK = 15,
	HEAD = 16,
	L_CLAVICLE = 17,  // then upper arm, forearm, hand, 15 finger bones: 17 .. 35
	R_CLAVICLE = 36,  // 36 .. 54
	FACE = 55,        // 55 .. 59, children of the head
	BONE_COUNT = 60,
};

inline MdlBone MakeBone(const std::string &name, int parent, const Vector &position, const QAngle &angles = QAngle(0, 0, 0))
{
	MdlBone bone;
	bone.name = name;
	bone.parent = parent;
	bone.position = position;
	bone.angles = angles;
	bone.physicsBone = parent < 0 ? 0 : parent;
	return bone;
}

// One side's arm from the clavicle on (side 1 left, -1 right).
inline void AddArm(MdlModel &model, const char *side, float sign, int spineTop)
{
	const int clavicle = static_cast<int>(model.bones.size());
	model.bones.push_back(MakeBone(std::string(side) + "_clavicle", spineTop, Vector(0, 4 * sign, 6)));
	model.bones.push_back(MakeBone(std::string(side) + "_upperarm", clavicle, Vector(0, 6 * sign, 0)));
	model.bones.push_back(MakeBone(std::string(side) + "_forearm", clavicle + 1, Vector(0, 11 * sign, 0)));
	model.bones.push_back(MakeBone(std::string(side) + "_hand", clavicle + 2, Vector(0, 10 * sign, 0)));
	for (int finger = 0; finger < 5; finger++)
	{
		int parent = clavicle + 3;
		for (int joint = 0; joint < 3; joint++)
		{
			const int bone = static_cast<int>(model.bones.size());
			model.bones.push_back(MakeBone(std::string(side) + "_finger" + std::to_string(finger) + std::to_string(joint),
				parent, joint == 0 ? Vector(finger - 2.0f, 3 * sign, 0) : Vector(0, 1.5f * sign, 0)));
			parent = bone;
		}
	}
}

// An animation of `frames` frames turning every bone by angles that differ
// per animation (`seed`), keyed every ten frames.
inline MdlAnimation MakeAnimation(const std::string &name, int frames, int seed, const MdlModel &model)
{
	MdlAnimation animation;
	animation.name = name;
	animation.frames = frames;
	for (int bone = 0; bone < static_cast<int>(model.bones.size()); bone++)
	{
		for (int frame = 0; frame < frames; frame += 10)
		{
			MdlKey key;
			key.bone = bone;
			key.frame = frame;
			key.hasRotation = true;
			const float phase = 0.37f * static_cast<float>(bone + 3 * seed) + 0.21f * static_cast<float>(frame);
			const QAngle rest = model.bones[static_cast<size_t>(bone)].angles;
			key.angles = QAngle(rest.x + 12.0f * std::sin(phase), rest.y + 8.0f * std::cos(phase),
				rest.z + 5.0f * std::sin(2.0f * phase));
			if (bone == PELVIS)
			{
				key.hasPosition = true;
				key.position = model.bones[0].position + Vector(0.0f, 0.0f, 1.5f * std::sin(phase));
			}
			animation.keys.push_back(key);
		}
	}
	return animation;
}

inline MdlModel MakeModel()
{
	MdlModel model;
	model.name = "sixtybone";
	model.boxMin = Vector(-16, -16, 0);
	model.boxMax = Vector(16, 16, 72);
	model.bones.push_back(MakeBone("pelvis", -1, Vector(0, 0, 36)));
	for (int side = 0; side < 2; side++)
	{
		const char *name = side == 0 ? "l" : "r";
		const float sign = side == 0 ? 1.0f : -1.0f;
		const int thigh = static_cast<int>(model.bones.size());
		model.bones.push_back(MakeBone(std::string(name) + "_thigh", PELVIS, Vector(0, 4 * sign, 0), QAngle(0, 0, 180)));
		model.bones.push_back(MakeBone(std::string(name) + "_calf", thigh, Vector(0, 0, 18)));
		model.bones.push_back(MakeBone(std::string(name) + "_foot", thigh + 1, Vector(0, 0, 16)));
		model.bones.push_back(MakeBone(std::string(name) + "_toe", thigh + 2, Vector(4, 0, 0)));
	}
	for (int i = 0; i < 6; i++)
		model.bones.push_back(MakeBone("spine" + std::to_string(i), i == 0 ? PELVIS : SPINE + i - 1, Vector(0, 0, 4)));
	model.bones.push_back(MakeBone("neck", SPINE + 5, Vector(0, 0, 6)));
	model.bones.push_back(MakeBone("head", NECK, Vector(0, 0, 4)));
	AddArm(model, "l", 1.0f, SPINE + 5);
	AddArm(model, "r", -1.0f, SPINE + 5);
	for (int i = 0; i < 5; i++)
		model.bones.push_back(MakeBone("face" + std::to_string(i), HEAD, Vector(3, i - 2.0f, 4)));

	model.poseParameters = {{"move_x", 0, -1, 1, 0}, {"move_y", 0, -1, 1, 0}, {"aim", 0, -1, 1, 0}};
	model.ikChains = {{"left_leg", {L_THIGH, L_CALF, L_FOOT}, Vector(1, 0, 0)},
		{"right_leg", {R_THIGH, R_CALF, R_FOOT}, Vector(1, 0, 0)}};

	const char *cells[4] = {"move_sw", "move_se", "move_nw", "move_ne"};
	for (int c = 0; c < 4; c++)
	{
		MdlAnimation animation = MakeAnimation(cells[c], 30, c, model);
		for (int leg = 0; leg < 2; leg++)
		{
			MdlIKRule rule;
			rule.type = IK_GROUND;
			rule.chain = leg;
			rule.slot = leg;
			rule.height = 18.0f;
			rule.radius = 3.0f;
			rule.start = 0.5f * leg;
			rule.peak = rule.start + 0.05f;
			rule.tail = rule.start + 0.45f;
			rule.end = rule.start + 0.5f;
			animation.ikRules.push_back(rule);
		}
		model.animations.push_back(animation);
	}
	model.animations.push_back(MakeAnimation("breathe", 30, 7, model));
	model.animations.push_back(MakeAnimation("lean", 30, 11, model));

	MdlSequence move;
	move.label = "move";
	move.flags = STUDIO_LOOPING;
	move.groupSize[0] = move.groupSize[1] = 2;
	move.animations = {0, 1, 2, 3};
	move.paramIndex[0] = 0;
	move.paramIndex[1] = 1;
	move.paramStart[0] = move.paramStart[1] = -1.0f;
	move.paramEnd[0] = move.paramEnd[1] = 1.0f;
	MdlLayer breathe;
	breathe.sequence = 1;
	breathe.flags = STUDIO_AL_SPLINE;
	breathe.start = 0.1f;
	breathe.peak = 0.3f;
	breathe.tail = 0.7f;
	breathe.end = 0.9f;
	MdlLayer lean;
	lean.sequence = 2;
	lean.pose = 2;
	lean.flags = STUDIO_AL_POSE;
	lean.start = -1.0f;
	lean.peak = 0.0f;
	lean.tail = 0.0f;
	lean.end = 1.0f;
	move.layers = {breathe, lean};
	model.sequences.push_back(move);

	MdlSequence breatheSequence;
	breatheSequence.label = "breathe";
	breatheSequence.flags = STUDIO_LOOPING;
	breatheSequence.animations = {4};
	breatheSequence.boneWeights.assign(BONE_COUNT, 0.0f);
	for (int b = SPINE; b < FACE; b++)
		breatheSequence.boneWeights[static_cast<size_t>(b)] = 1.0f;
	model.sequences.push_back(breatheSequence);
	MdlSequence leanSequence = breatheSequence;
	leanSequence.label = "lean";
	leanSequence.animations = {5};
	model.sequences.push_back(leanSequence);

	// Twenty hit boxes.
	MdlHitboxSet set;
	set.name = "default";
	const int boxed[20] = {PELVIS, L_THIGH, L_CALF, L_FOOT, R_THIGH, R_CALF, R_FOOT, SPINE, SPINE + 2, SPINE + 4,
		NECK, HEAD, L_CLAVICLE + 1, L_CLAVICLE + 2, L_CLAVICLE + 3, R_CLAVICLE + 1, R_CLAVICLE + 2, R_CLAVICLE + 3,
		FACE, FACE + 4};
	for (int i = 0; i < 20; i++)
	{
		MdlHitbox box;
		box.bone = boxed[i];
		box.group = i % 8;
		box.mins = Vector(-3, -3, 0);
		box.maxs = Vector(3, 3, 6);
		set.hitboxes.push_back(box);
	}
	model.hitboxSets.push_back(set);
	return model;
}
// A model written, validated and wrapped (for models that include none);
// aborts when the writer or the validator refuses it.
struct Written
{
	explicit Written(const MdlModel &source)
	{
		if (!WriteStudioModel(source, bytes) || !ValidateStudioModel(bytes.data(), bytes.size()).IsValid())
			abort();
		model = std::make_unique<StudioModelHeader>(reinterpret_cast<const StudioHeader *>(bytes.data()), nullptr);
	}

	std::vector<uint8> bytes;
	std::unique_ptr<StudioModelHeader> model;
};
} // namespace sixtybone
