// Studio models for the server's tests, benchmarks and fuzz targets: built in
// code with the model library's source records, written to model bytes and
// registered with the fake engine as precached studio models, so that
// animated entities set them with AssignModel.
//
//   CTestModels models(context.Engine());
//   models.Add("models/anim.mdl", testmodels::AnimModel());
//   animating->AssignModel("models/anim.mdl");
//
// The bytes live as long as the object.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "host/studiomodel/mdlsource.h"

class CFakeEngine;

class CTestModels
{
public:
	explicit CTestModels(CFakeEngine &engine) : m_Engine(engine) {}

	// Writes the model and registers it under the path; its model index, or 0
	// when the writer or the validator refuses it (the problem in *error).
	int Add(const char *path, const MdlModel &model, std::string *error = nullptr);

private:
	CFakeEngine &m_Engine;
	std::list<std::vector<uint8>> m_Bytes;
};

namespace testmodels
{
// A model of one bone ("root") and one still animation, to start from.
inline MdlModel OneBoneModel(const char *name)
{
	MdlModel model;
	model.name = name;
	MdlBone root;
	root.name = "root";
	model.bones.push_back(root);
	MdlAnimation still;
	still.name = "still";
	model.animations.push_back(still);
	return model;
}

// A two-bone model ("root", "hand" 10 units up) with:
// - pose parameter "aim" (-45 .. 45), bone controller slot 0 on the root (0 .. 90);
// - attachments "hand" (hand bone, (0, 0, 10), yaw 90) and "world" (hand
//   bone, (5, 0, 0), world-aligned);
// - hit-box set "default": one box on the root ("body", group 9) and one on
//   the hand ("Head", group 1); a second set "small" with one box;
// - sequences: 0 "idle" (ACT_IDLE, looping, 1 s, event AE_SV_PLAYSOUND at
//   0.95 and event 100 at 0.5), 1 "run" (ACT_RUN, looping, moves 100 units
//   forward in 1 s, the hand raised to 20 units), 2 "shoot" (ACT_RANGE_ATTACK1, not looping, 0.5 s,
//   event 101 at 1.0, fade-out 0.2), 3 "ragdoll" (ACT_DIERAGDOLL), 4 "gesture"
//   (ACT_GESTURE_RANGE_ATTACK1, not looping, 1 s; a "faceposer" block: a
//   gesture, loop start tag "hold", tag "apex" at frame 5), 5 "snap" (snap flag,
//   fade-in 0.3), 6 "slow" (looping, fade-in 0.3);
// - body parts "body" (1 model) and "head" (3 models).
MdlModel AnimModel();
// AnimModel that also jumps and climbs: sequences 7 "jump" (ACT_JUMP, 0.5 s),
// 8 "glide" (ACT_GLIDE, looping), 9 "land" (ACT_LAND, 0.5 s), 10 "climb_up"
// (ACT_CLIMB_UP, looping) and 11 "climb_down" (ACT_CLIMB_DOWN, looping).
MdlModel AgileModel();
// The anim model that marches: its walk ("walk", ACT_WALK) moves as its run
// does, with an aiming walk and run ("walk_aim", "run_aim") beside them, and
// the snapping walk takes no activity.
MdlModel MarchModel();
// AnimModel with a face: flex controllers "right_lid_raiser", "left_lid_raiser",
// "corner_depressor", "jaw_drop", "tightener" (type "default", 0 .. 1), "AA"
// (type "phoneme"), "lean" (-1 .. 1) and "still" (0 .. 0), each with its flex.
MdlModel FaceModel();
// A weapon's view model (one bone "root"): sequences 0 "idle" (ACT_VM_IDLE,
// looping, 1 s), 1 "draw" (ACT_VM_DRAW, 0.5 s), 2 "holster"
// (ACT_VM_HOLSTER, 0.3 s), 3 "reload" (ACT_VM_RELOAD, 2 s), 4 "fire"
// (ACT_VM_PRIMARYATTACK, 0.2 s), 5 "dryfire" (ACT_VM_DRYFIRE, 0.2 s).
MdlModel WeaponViewModel();
// A model read from its text file (host/TMDL.md); false with the first
// problem in error.
bool ModelFromTextFile(const std::string &path, MdlModel &model, std::string &error);
} // namespace testmodels
