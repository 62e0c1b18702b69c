// A studio model's source in memory (the Mdl records), as the model writer
// takes it: the text format (.tmdl, host/TMDL.md) is parsed into it, and
// tests build models with it in code. Indices name other entries of the same
// model (bones, animations, pose parameters; nodes are 1-based); the writer
// checks them and turns the source into the model bytes of engine/studio.h.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/studio.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

// One direction entry of an axis-driven bone: the bone's position and
// rotation (in its parent's space) when the control axis points that way.
struct MdlAxisEntry
{
	Vector position = Vector(0, 0, 0);
	QAngle angles = QAngle(0, 0, 0);
};

// One trigger of a rotation-driven bone.
struct MdlTrigger
{
	float tolerance = 90.0f;               // degrees (> 0): how far from the trigger rotation it still pulls
	QAngle trigger = QAngle(0, 0, 0);      // the control bone's rotation (in its parent's space) that fires it
	Vector position = Vector(0, 0, 0);     // the bone's position and rotation when it fires
	QAngle angles = QAngle(0, 0, 0);
};

// A bone whose matrix is computed from other bones (STUDIO_PROC_ types).
struct MdlProcedural
{
	int type = 0;                          // 0: none
	int control = 0;                       // axis- and rotation-driven: the control bone
	int axis = 0;                          // axis-driven: the control matrix's column (0, 1, 2)
	MdlAxisEntry entries[6];               // axis-driven: +x, -x, +y, -y, +z, -z
	std::vector<MdlTrigger> triggers;      // rotation-driven: at least one
	int parent = 0;                        // aim-at: the bone that places it
	int target = 0;                        // aim-at: a bone, or an attachment (STUDIO_PROC_AIMATATTACH)
	Vector aim = Vector(1, 0, 0);          // in the bone's space
	Vector up = Vector(0, 0, 1);
	Vector base = Vector(0, 0, 0);         // in the parent's space
};

struct MdlBone
{
	std::string name;
	int parent = -1;                       // a bone before this one, -1 for a root
	Vector position = Vector(0, 0, 0);     // rest position in the parent's space
	QAngle angles = QAngle(0, 0, 0);       // rest rotation, degrees (pitch, yaw, roll)
	int32 flags = BONE_USED_BY_ANYTHING;   // usage bits and BONE_ flags (the writer sets BONE_PROCEDURAL
	                                       // and BONE_FIXED_ALIGNMENT from the fields below)
	int physicsBone = 0;
	std::string surfaceProp = "default";
	int32 contents = 1;
	bool fixedAlignment = false;           // animated rotations are aligned to `alignment`
	QAngle alignment = QAngle(0, 0, 0);
	MdlProcedural procedural;
};

struct MdlBoneController
{
	int bone = 0;
	int32 type = STUDIO_ZR;                // STUDIO_X .. STUDIO_ZR
	float start = 0.0f;
	float end = 0.0f;
	int32 rest = 0;
	int inputSlot = 0;                     // 0 .. 3
};

struct MdlHitbox
{
	int bone = 0;
	int32 group = 0;
	Vector mins = Vector(0, 0, 0);
	Vector maxs = Vector(0, 0, 0);
	std::string name;                      // empty: unnamed (name offset 0)
};

struct MdlHitboxSet
{
	std::string name;
	std::vector<MdlHitbox> hitboxes;
};

struct MdlMovement
{
	int endFrame = 0;
	int32 motionFlags = 0;
	float startSpeed = 0.0f;
	float endSpeed = 0.0f;
	float endYaw = 0.0f;                   // degrees
	Vector direction = Vector(0, 0, 0);
	Vector position = Vector(0, 0, 0);     // position at the end of the piece
};

// A bone's pose at a frame of an animation (a delta animation's keys are
// the changes it adds). Frames between a channel's keys interpolate
// linearly (angles component by component); before the first key and after
// the last the nearest key holds.
struct MdlKey
{
	int bone = 0;
	int frame = 0;
	bool hasPosition = false;
	Vector position = Vector(0, 0, 0);     // in the parent's space
	bool hasRotation = false;
	QAngle angles = QAngle(0, 0, 0);       // degrees
};

// One frame of an IK rule's error data: where the foot is relative to the
// contact point.
struct MdlIKError
{
	Vector position = Vector(0, 0, 0);
	QAngle angles = QAngle(0, 0, 0);
};

struct MdlIKRule
{
	int type = IK_GROUND;                  // IK_SELF .. IK_UNLATCH
	int chain = 0;
	int bone = -1;                         // IK_SELF: the bone it is relative to, -1 the root
	int slot = 0;                          // the goal, 0 .. 11
	float height = 0.0f;
	float radius = 0.0f;
	float floor = 0.0f;
	Vector position = Vector(0, 0, 0);     // the error data when none are given
	QAngle angles = QAngle(0, 0, 0);
	float start = 0.0f;                    // cycles, -1 .. 2, rising
	float peak = 0.0f;
	float tail = 1.0f;
	float end = 1.0f;
	std::string attachment;                // IK_ATTACHMENT: the attachment's name
	int errorFirstFrame = 0;
	// One per frame from the first frame; the writer holds the last one
	// over the frames the window covers (or the rule's own position and
	// angles when none are given).
	std::vector<MdlIKError> errors;
	bool compressed = false;               // as value streams rather than records
};

struct MdlAnimation
{
	std::string name;
	float fps = 30.0f;
	int frames = 1;                        // at least 1
	int32 flags = 0;                       // STUDIO_DELTA, STUDIO_ALLZEROS
	std::vector<MdlMovement> movements;
	// The animation block its frame data lie in: 0 inside the model, else a
	// block of the model's block file (loaded on demand).
	int animBlock = 0;
	std::vector<MdlKey> keys;              // bones without keys keep their rest pose
	std::vector<MdlIKRule> ikRules;
};

struct MdlEvent
{
	float cycle = 0.0f;
	int32 event = 0;                       // ignored for a named event
	int32 type = 0;                        // AE_TYPE_ bits; a name adds AE_TYPE_NAMED
	std::string options;                   // at most 63 characters
	std::string name;                      // empty: numbered by `event`
};

// A sequence mixed into another (STUDIO_AL_ flags).
struct MdlLayer
{
	int sequence = 0;
	int pose = -1;                         // STUDIO_AL_POSE: the pose parameter that places it
	int32 flags = 0;
	float start = 0.0f;
	float peak = 0.0f;
	float tail = 0.0f;
	float end = 0.0f;
};

struct MdlIKLock
{
	int chain = 0;
	float positionWeight = 1.0f;
	float localRotationWeight = 0.0f;
	int32 flags = 0;
};

struct MdlIKChain
{
	std::string name;
	int bones[3] = {0, 0, 0};              // thigh, knee (the thigh's child), foot (the knee's child)
	Vector kneeDirection = Vector(0, 0, 0); // in the thigh's space; zero for none
};

struct MdlSequence
{
	std::string label;
	std::string activity;                  // "" for none
	int32 activityWeight = 0;
	int32 flags = 0;                       // STUDIO_LOOPING, STUDIO_AUTOPLAY, ...
	std::vector<MdlEvent> events; // in cycle order as given
	Vector bbMin = Vector(0, 0, 0);
	Vector bbMax = Vector(0, 0, 0);
	// Blend grid: groupSize[0] x groupSize[1] animation numbers, cell (i, j)
	// at animations[i + j * groupSize[0]]. Empty: the 1 x 1 grid of animation 0.
	int groupSize[2] = {1, 1};
	std::vector<int> animations;
	int paramIndex[2] = {-1, -1};          // pose parameter of each axis, -1 for none
	float paramStart[2] = {0.0f, 0.0f};
	float paramEnd[2] = {0.0f, 0.0f};
	std::vector<float> poseKeys;           // empty for none, else 2 * groupSize[0] values
	float fadeIn = 0.2f;
	float fadeOut = 0.2f;
	int entryNode = 0;                     // 1-based node number, 0 for none
	int exitNode = 0;
	int32 nodeFlags = 0;                   // non-zero: reversible
	std::string keyValues;                 // "" for none
	std::vector<float> boneWeights;        // empty: 1 for every bone
	std::vector<MdlLayer> layers;
	std::vector<MdlIKLock> ikLocks;
};

struct MdlPoseParameter
{
	std::string name;
	int32 flags = 0;
	float start = 0.0f;
	float end = 1.0f;
	float loop = 0.0f;
};

struct MdlAttachment
{
	std::string name;
	int32 flags = 0;                       // ATTACHMENT_FLAG_WORLD_ALIGN
	int bone = 0;
	Vector origin = Vector(0, 0, 0);       // in the bone's space
	QAngle angles = QAngle(0, 0, 0);
};

struct MdlSubModel
{
	std::string name;                      // at most 63 characters
};

struct MdlBodyPart
{
	std::string name;
	std::vector<MdlSubModel> models; // at least 1; the base is the
	                                          // product of the earlier parts' counts
};

struct MdlFlexController
{
	std::string type = "default";
	std::string name;
	int globalIndex = -1;                  // -1: its own position in the list
	float min = 0.0f;
	float max = 1.0f;
};

struct MdlFlexOp
{
	int32 op = STUDIO_CONST;
	int32 index = 0;                       // the operand of the fetch ops
	float value = 0.0f;                    // the operand of STUDIO_CONST
};

struct MdlFlexRule
{
	int flex = 0;
	std::vector<MdlFlexOp> ops;
};

struct MdlIncludeModel
{
	std::string label;
	std::string path;                      // "models/<name>.mdl"
};

struct MdlModel
{
	std::string name;                      // at most 63 characters
	Vector eyePosition = Vector(0, 0, 0);
	Vector boxMin = Vector(0, 0, 0);       // hull and view box
	Vector boxMax = Vector(0, 0, 0);
	int32 flags = 0;
	std::string surfaceProp = "default";
	float mass = 0.0f;
	int32 contents = 1;
	std::vector<MdlBone> bones;   // at most MAXSTUDIOBONES
	std::vector<MdlBoneController> boneControllers;
	std::vector<MdlHitboxSet> hitboxSets;
	std::vector<MdlAnimation> animations;
	std::vector<MdlSequence> sequences;
	std::vector<MdlPoseParameter> poseParameters;
	std::vector<MdlAttachment> attachments;
	std::vector<MdlBodyPart> bodyParts;
	std::vector<std::string> nodes;        // node n (1-based) is nodes[n - 1]
	std::vector<std::string> flexDescs;    // facial-action names
	std::vector<MdlFlexController> flexControllers;
	std::vector<MdlFlexRule> flexRules;
	std::vector<MdlIncludeModel> includeModels;
	std::vector<MdlIKChain> ikChains;      // at most MAXSTUDIOIKCHAINS
	std::vector<MdlIKLock> ikAutoplayLocks;
	// A saved frame (each animation's first frame) for every animation held
	// in a block, for the bones flagged BONE_HAS_SAVEFRAME_POS/ROT.
	bool savedFrames = false;
	std::string animBlockFile;             // "": "models/<name>.ani"
	std::string keyValues;                 // the model's key text ("prop_data" ...); "" for none
	// Collision data, kept beside the model bytes (the engine reads it apart
	// from the model): box parts and the collision text that describes them.
	std::vector<std::pair<Vector, Vector>> collisionBoxes;
	std::string collisionText;
};
