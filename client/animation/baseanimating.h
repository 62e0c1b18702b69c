// C_BaseAnimating: the client's animated models. It receives what the server
// sends of a studio model ("DT_BaseAnimating": sequence, cycle, playback
// rate, pose parameters, bone controllers, skin, body, hitbox set, the
// ragdoll force, fading and the lighting origins) and names the fields
// prediction copies ("C_BaseAnimating"). It also holds the
// library-wide bone access rights: whether bones of normal entities and of
// view models may be set up in the current phase (the client's entry points
// set them per phase; single operations such as entity release bracket
// themselves with a push and a pop), and the bone-cache frame counter that
// decides when cached bones are stale. Client-side animation of the
// entities that animate themselves stands in until animation is built: the
// pass is recorded in the call journal.
#pragma once

#include "client/core/entity/baseentity.h"

// Pose parameters and bone controllers a model may have.
#define MAXSTUDIOPOSEPARAM 24
#define MAXSTUDIOBONECTRLS 4

class CIKSolverContext;
struct Quaternion;
class StudioModelHeader;

class C_BaseAnimating : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	C_BaseAnimating();

	const char *GetDeclaredClassName() override { return "C_BaseAnimating"; }
	const char *GetNetworkClassName() override { return "C_BaseAnimating"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// The receive table "DT_BaseAnimating".
	static ReceivePropTable *GetReceiveTable();
	// The create function of the "CBaseAnimating" record.
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	// Empties the saved rights and sets both flags.
	static void SetBoneAccessRights(bool allowNormal, bool allowViewModels);
	// Saves the current pair and sets the new one.
	static void PushBoneAccessRights(bool allowNormal, bool allowViewModels);
	// Restores the last saved pair; nothing when none is saved.
	static void PopBoneAccessRights();
	static bool IsBoneAccessAllowed(bool viewModel);

	// Hooks of the layered and flexing subclasses: event firing, layer
	// blending during bone setup, one event's handling, the ragdoll test.
	virtual void FireSequenceEvents(StudioModelHeader *model) {}
	virtual void AccumulateLayers(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
		const float *poseParameters, float currentTime, int boneMask)
	{
	}
	virtual void OnAnimEvent(const Vector &origin, const QAngle &angles, int event, const char *options) {}
	virtual bool IsRagdolled() { return false; }
	// The inverse-kinematics context bone setup uses (none until it is made).
	CIKSolverContext *m_pIk = nullptr;

	// Networked state (the receive table writes it).
	int m_nSkin = 0;
	int m_nBody = 0;
	int m_nHitboxSet = 0;
	float m_flPlaybackRate = 1.0f;
	bool m_bClientSideFrameReset = false;
	float m_fadeMinDist = 0.0f;
	float m_fadeMaxDist = 0.0f;
	float m_flFadeScale = 0.0f;
	Vector m_vecForce{0.0f, 0.0f, 0.0f};
	int m_nForceBone = 0;
	float m_flModelWidthScale = 1.0f;
	float m_flPoseParameter[MAXSTUDIOPOSEPARAM] = {};
	int m_nPrevSequence = -1;
	float m_flEncodedController[MAXSTUDIOBONECTRLS] = {};
	bool m_bClientSideAnimation = false;
	int m_nNewSequenceParity = 0;
	int m_nResetEventsParity = 0;
	int m_nSequence = -1;
	float m_flCycle = 0.0f;
	CBaseHandle m_hLightingOrigin;
	CBaseHandle m_hLightingOriginRelative;
	unsigned char m_nMuzzleFlashParity = 0;
};

// The bone-cache frame: advanced once a frame (and by prediction), which
// makes every cached bone setup stale.
void AdvanceBoneCacheFrame();
int GetBoneCacheFrame();

// Client-side animation of every entity on the client-side animation list.
void UpdateClientSideAnimations();
