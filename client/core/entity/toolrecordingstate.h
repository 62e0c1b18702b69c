// What an entity hands the tools framework when it is recorded: records that
// GetToolRecordingState stores by pointer in the "entity_state" message
// under the name of the class level that filled them ("baseentity",
// "baseanimating", "baseflex"; the player adds "camera"). Each class fills one library-wide record; the message
// holds it until ClearToolRecordingState.
#pragma once

#include "tier1/quaternion.h"
#include "tier1/vector.h"

struct BaseEntityRecordingState
{
	float m_flTime;
	const char *m_pModelName;
	int m_nOwner;          // the owner's entity index, 0 for none
	int m_fEffects;
	bool m_bVisible;       // the entity wants to be drawn
	Vector m_vecRenderOrigin;
	QAngle m_vecRenderAngles;
};

// The local transform of every bone (relative to its parent, roots to the
// entity's draw placement); bones no use asks for are the identity.
struct ToolsBoneRecord
{
	int m_nBoneCount;
	Vector *m_pBonePos;
	Quaternion *m_pBoneRot;
};

struct BaseAnimatingRecordingState
{
	int m_nSkin;
	int m_nBody;
	int m_nSequence;
	ToolsBoneRecord *m_pBoneList; // none without a model
};

struct BaseFlexRecordingState
{
	int m_nFlexCount;       // the weights a recording carries
	float *m_pFlexWeights;  // the library's controller weights
	Vector m_vecViewTarget;
};

// The view a recorded player sees.
struct CameraRecordingState
{
	float m_flFOV;
	float m_flZNear;
	float m_flZFar;
	Vector m_vecEyePosition;
	QAngle m_vecEyeAngles;
};
