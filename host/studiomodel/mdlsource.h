// A studio model's source in memory (the Mdl records), as the model writer
// takes it: the text format (.tmdl, host/TMDL.md) is parsed into it, and
// tests build models with it in code. Indices name other entries of the same
// model (bones, animations, pose parameters; nodes are 1-based); the writer
// checks them and turns the source into the model bytes of engine/studio.h.
#pragma once

#include <string>
#include <vector>

#include "engine/studio.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

struct MdlBone
{
	std::string name;
	int parent = -1;                       // a bone before this one, -1 for a root
	Vector position = Vector(0, 0, 0);     // rest position in the parent's space
	QAngle angles = QAngle(0, 0, 0);       // rest rotation, degrees (pitch, yaw, roll)
	int32 flags = BONE_USED_BY_ANYTHING;   // usage bits and BONE_ flags
	int physicsBone = 0;
	std::string surfaceProp = "default";
	int32 contents = 1;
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

struct MdlAnimation
{
	std::string name;
	float fps = 30.0f;
	int frames = 1;                        // at least 1
	int32 flags = 0;                       // STUDIO_DELTA, STUDIO_ALLZEROS
	std::vector<MdlMovement> movements;
	// The animation block its frame data lie in: 0 inside the model. Other
	// blocks are never loaded by the host (the frame data read as none).
	int animBlock = 0;
};

struct MdlEvent
{
	float cycle = 0.0f;
	int32 event = 0;                       // ignored for a named event
	int32 type = 0;                        // AE_TYPE_ bits; a name adds AE_TYPE_NAMED
	std::string options;                   // at most 63 characters
	std::string name;                      // empty: numbered by `event`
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
};
