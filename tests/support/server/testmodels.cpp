/*
 * Builds studio models in code or from a text file and hands their bytes to the fake engine. The
 * builders fill an MdlModel, most of them by starting from AnimModel or OneBoneModel and
 * appending; Add then writes, validates and registers the result. Sequences refer to animations by
 * index and tests refer to sequences by index, so the order of the push_back calls is part of each
 * model's contract.
 */
#include "testmodels.h"

#include "fakeengine.h"
#include "host/studiomodel/studiomodel.h"

#include <fstream>
#include <iterator>

// Nothing is stored or registered until both the writer and the validator accept the model, so a
// refusal leaves the engine as it was. On success *error is not touched.
int CTestModels::Add(const char *path, const MdlModel &model, std::string *error)
{
	std::vector<uint8> bytes;
	std::string problem;
	if (!WriteStudioModel(model, bytes, &problem))
	{
		if (error)
			*error = problem;
		return 0;
	}
	const StudioModelReport report = ValidateStudioModel(bytes.data(), bytes.size());
	if (!report.IsValid())
	{
		if (error)
			*error = FormatStudioModelReport(report);
		return 0;
	}
	// The engine is given a raw pointer into these bytes, so they are moved into their final place
	// first. A std::list never moves its elements, which keeps earlier headers valid as more
	// models are added.
	m_Bytes.push_back(std::move(bytes));
	const int index = m_Engine.AddModel(path, 3, model.boxMin, model.boxMax);
	m_Engine.SetStudioHeader(index, m_Bytes.back().data());
	return index;
}

namespace testmodels
{
namespace
{
// The length is counted in steps between frames: 11 frames at 10 a second are 10 steps, or 1 s,
// and 6 frames are 0.5 s.
MdlAnimation Animation(const char *name, int frames, float fps)
{
	MdlAnimation animation;
	animation.name = name;
	animation.frames = frames;
	animation.fps = fps;
	return animation;
}

MdlHitbox Hitbox(int bone, int32 group, const Vector &mins, const Vector &maxs, const char *name)
{
	MdlHitbox hitbox;
	hitbox.bone = bone;
	hitbox.group = group;
	hitbox.mins = mins;
	hitbox.maxs = maxs;
	hitbox.name = name;
	return hitbox;
}

// The animation argument is an index into the model's animations and is not checked here. Every
// sequence gets weight 1 and the same bounding box; events and fades are left for the caller to
// set on the result.
MdlSequence Sequence(const char *label, const char *activity, int animation, int32 flags)
{
	MdlSequence sequence;
	sequence.label = label;
	sequence.activity = activity;
	sequence.activityWeight = 1;
	sequence.flags = flags;
	sequence.animations = {animation};
	sequence.bbMin = Vector(-10, -20, -5);
	sequence.bbMax = Vector(10, 20, 70);
	return sequence;
}
} // namespace

MdlModel AnimModel()
{
	MdlModel model = OneBoneModel("anim");
	// Drops the starter's own animation so that those pushed below get the indices the sequences
	// use: 0 "still", 1 "run", 2 "short".
	model.animations.clear();
	model.boxMin = Vector(-16, -16, 0);
	model.boxMax = Vector(16, 16, 72);
	MdlBone hand;
	hand.name = "hand";
	hand.parent = 0;
	hand.position = Vector(0, 0, 10);
	hand.surfaceProp = "flesh";
	model.bones.push_back(hand);

	MdlPoseParameter aim;
	aim.name = "aim";
	aim.start = -45.0f;
	aim.end = 45.0f;
	model.poseParameters.push_back(aim);
	MdlBoneController controller;
	controller.bone = 0;
	controller.type = STUDIO_ZR;
	controller.start = 0.0f;
	controller.end = 90.0f;
	controller.inputSlot = 0;
	model.boneControllers.push_back(controller);

	MdlAttachment handAttachment;
	handAttachment.name = "hand";
	handAttachment.bone = 1;
	handAttachment.origin = Vector(0, 0, 10);
	handAttachment.angles = QAngle(0, 90, 0);
	model.attachments.push_back(handAttachment);
	MdlAttachment world;
	world.name = "world";
	world.bone = 1;
	world.origin = Vector(5, 0, 0);
	world.flags = ATTACHMENT_FLAG_WORLD_ALIGN;
	model.attachments.push_back(world);

	MdlHitboxSet set;
	set.name = "default";
	// The same body box goes into both sets, so changing from "default" to "small" takes away just
	// the head box.
	const MdlHitbox body = Hitbox(0, 9, Vector(-8, -8, 0), Vector(8, 8, 10), "body");
	set.hitboxes.push_back(body);
	set.hitboxes.push_back(Hitbox(1, 1, Vector(-4, -4, 0), Vector(4, 4, 8), "Head"));
	model.hitboxSets.push_back(set);
	MdlHitboxSet small;
	small.name = "small";
	small.hitboxes.push_back(body);
	model.hitboxSets.push_back(small);

	model.animations.push_back(Animation("still", 11, 10.0f));   // 1 s
	MdlAnimation run = Animation("run", 11, 10.0f);
	MdlMovement movement;
	// Frame 10 is the last of the 11. Ten steps at 10 a second take 1 s, and 100 units a second
	// over that time gives the 100 units in position, so these values must change together.
	movement.endFrame = 10;
	movement.startSpeed = 100.0f;
	movement.endSpeed = 100.0f;
	movement.motionFlags = STUDIO_X;
	movement.direction = Vector(1, 0, 0);
	movement.position = Vector(100, 0, 0);
	run.movements.push_back(movement);
	// Only "run" moves the hand, from its rest height of 10 to 20, so its pose differs from that
	// of "still".
	MdlKey raised;
	raised.bone = 1;
	raised.hasPosition = true;
	raised.position = Vector(0, 0, 20);
	run.keys.push_back(raised);
	model.animations.push_back(run);
	model.animations.push_back(Animation("short", 6, 10.0f));   // 0.5 s

	MdlSequence idle = Sequence("idle", "ACT_IDLE", 0, STUDIO_LOOPING);
	MdlEvent sound;
	sound.cycle = 0.95f;
	sound.name = "AE_SV_PLAYSOUND";
	sound.type = AE_TYPE_SERVER;
	sound.options = "Test.Sound";
	MdlEvent numbered;
	// This event is identified by a number, the sound above by a name and the server type. They
	// are listed by rising cycle, 0.5 before 0.95.
	numbered.cycle = 0.5f;
	numbered.event = 100;
	idle.events = {numbered, sound};
	model.sequences.push_back(idle);
	model.sequences.push_back(Sequence("run", "ACT_RUN", 1, STUDIO_LOOPING));
	MdlSequence shoot = Sequence("shoot", "ACT_RANGE_ATTACK1", 2, 0);
	MdlEvent last;
	// Cycle 1.0 is the very end of the sequence, 0.5 s into the "short" animation.
	last.cycle = 1.0f;
	last.event = 101;
	shoot.events = {last};
	shoot.fadeOut = 0.2f;
	model.sequences.push_back(shoot);
	model.sequences.push_back(Sequence("ragdoll", "ACT_DIERAGDOLL", 0, 0));
	MdlSequence gesture = Sequence("gesture", "ACT_GESTURE_RANGE_ATTACK1", 0, 0);
	gesture.keyValues = "\"faceposer\" { \"type\" \"gesture\" \"startloop\" \"hold\" \"tags\" { \"apex\" \"5\" } }";
	model.sequences.push_back(gesture);
	// "snap" and "slow" share the animation, looping and the 0.3 fade-in; they differ in the snap
	// flag and the activity.
	MdlSequence snap = Sequence("snap", "ACT_WALK", 0, STUDIO_LOOPING | STUDIO_SNAP);
	snap.fadeIn = 0.3f;
	model.sequences.push_back(snap);
	MdlSequence slow = Sequence("slow", "", 0, STUDIO_LOOPING);
	slow.fadeIn = 0.3f;
	model.sequences.push_back(slow);

	MdlBodyPart bodyPart;
	bodyPart.name = "body";
	bodyPart.models.push_back({"body"});
	model.bodyParts.push_back(bodyPart);
	MdlBodyPart headPart;
	headPart.name = "head";
	headPart.models = {{"a"}, {"b"}, {"c"}};
	model.bodyParts.push_back(headPart);
	return model;
}

// The base model ends at sequence 6, so these start at 7. A sequence added to AnimModel would
// shift them all.
MdlModel AgileModel()
{
	MdlModel model = AnimModel();
	model.name = "agile";
	model.sequences.push_back(Sequence("jump", "ACT_JUMP", 2, 0));
	model.sequences.push_back(Sequence("glide", "ACT_GLIDE", 0, STUDIO_LOOPING));
	model.sequences.push_back(Sequence("land", "ACT_LAND", 2, 0));
	model.sequences.push_back(Sequence("climb_up", "ACT_CLIMB_UP", 0, STUDIO_LOOPING));
	model.sequences.push_back(Sequence("climb_down", "ACT_CLIMB_DOWN", 0, STUDIO_LOOPING));
	return model;
}

MdlModel MarchModel()
{
	MdlModel model = AnimModel();
	model.name = "march";
	for (MdlSequence &sequence : model.sequences)
	{
		// Takes ACT_WALK away from "snap", leaving the "walk" added below as its one holder. With
		// both at weight 1, a choice by activity could pick either.
		if (sequence.label == "snap")
			sequence.activity = "";
	}
	// All three play animation 1, "run", and so carry its movement of 100 units a second.
	model.sequences.push_back(Sequence("walk", "ACT_WALK", 1, STUDIO_LOOPING));
	model.sequences.push_back(Sequence("walk_aim", "ACT_WALK_AIM", 1, STUDIO_LOOPING));
	model.sequences.push_back(Sequence("run_aim", "ACT_RUN_AIM", 1, STUDIO_LOOPING));
	return model;
}

MdlModel FaceModel()
{
	MdlModel model = AnimModel();
	model.name = "face";
	const struct
	{
		const char *name, *type;
		float min, max;
	} controllers[] = {{"right_lid_raiser", "default", 0, 1}, {"left_lid_raiser", "default", 0, 1},
		{"corner_depressor", "default", 0, 1}, {"jaw_drop", "default", 0, 1}, {"tightener", "default", 0, 1},
		{"AA", "phoneme", 0, 1}, {"lean", "default", -1, 1}, {"still", "default", 0, 0}};
	// Each row adds a controller and a flex description of the same name in one pass, so the two
	// lists share their indices: "jaw_drop" is 3 in both.
	for (const auto &entry : controllers)
	{
		MdlFlexController controller;
		controller.name = entry.name;
		controller.type = entry.type;
		controller.min = entry.min;
		controller.max = entry.max;
		model.flexControllers.push_back(controller);
		model.flexDescs.push_back(entry.name);
	}
	return model;
}

MdlModel WeaponViewModel()
{
	MdlModel model = OneBoneModel("v_weapon");
	model.animations.clear();
	model.boxMin = Vector(-8, -4, -2);
	model.boxMax = Vector(8, 4, 2);
	struct Entry
	{
		const char *label, *activity;
		int frames;
		int32 flags;
	} entries[] = {
		{"idle", "ACT_VM_IDLE", 11, STUDIO_LOOPING},   // 1 s at 10 frames a second
		{"draw", "ACT_VM_DRAW", 6, 0},                 // 0.5 s
		{"holster", "ACT_VM_HOLSTER", 4, 0},           // 0.3 s
		{"reload", "ACT_VM_RELOAD", 21, 0},            // 2 s
		{"fire", "ACT_VM_PRIMARYATTACK", 3, 0},        // 0.2 s
		{"dryfire", "ACT_VM_DRYFIRE", 3, 0},           // 0.2 s
	};
	for (const Entry &entry : entries)
	{
		// The sequence goes in before its animation, so the current size is the index that
		// animation is about to get: 3 for "reload", with three already present. Swapping the two
		// pushes would make it one too high.
		model.sequences.push_back(Sequence(entry.label, entry.activity, static_cast<int>(model.animations.size()),
			entry.flags));
		model.animations.push_back(Animation(entry.label, entry.frames, 10.0f));
	}
	return model;
}

// Use the model only when this returns true. The error is written on failure alone.
bool ModelFromTextFile(const std::string &path, MdlModel &model, std::string &error)
{
	std::ifstream file(path);
	if (!file)
	{
		error = "cannot read " + path;
		return false;
	}
	// The extra parentheses around the first iterator keep this from being parsed as a function
	// declaration.
	const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	std::vector<std::string> problems;
	if (!ParseTmdl(text.data(), text.size(), path.c_str(), model, problems))
	{
		// The parser may fail without listing a problem, and front() on an empty vector is
		// undefined, hence the fixed word.
		error = problems.empty() ? "unreadable" : problems.front();
		return false;
	}
	return true;
}
} // namespace testmodels
