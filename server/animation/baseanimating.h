// CBaseAnimating: the server entity drawn with a studio model. It owns the
// model wrapper and the playing state of one base sequence (sequence, cycle,
// playback rate, finished and looping flags, 24 pose parameters and 4 bone
// controllers), advances the cycle when its owner thinks, delivers the
// animation events the cycle passes and networks its state
// ("DT_BaseAnimating").
//
// Bones are computed on demand only (hit tests, attachments, ragdoll
// hand-off, debug drawing) and kept in one bone cache per entity that
// answers the requests of one tick (baseanimating_bones.cpp). Hit boxes,
// lighting origins and the motion queries, ragdoll hand-off and effects live
// in their own files.
//
// Every model read goes through StudioHeader(), which re-attaches the
// wrapper when the model cache moved its data; no pointer into model data
// is kept across engine calls.
#pragma once

#include <memory>

#include "engine/studio.h"
#include "game_shared/animation/boneselection.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/net/sendtable.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"

class CBoneCache;
class CIKSolverContext;
class KeyValues;
class StudioModelHeader;
struct AnimEvent;

// Bone masks: what hit boxes and attachments use, and all a ragdoll needs.
#define BONE_USED_BY_HITBOX_ATTACHMENT 0x300
#define BONE_USED_BY_RAGDOLL_ALL 0x7FF00

// m_fFlags bits of animated entities.
#define FL_NPC 0x00002000                      // non-player character
#define FL_TRANSRAGDOLL 0x20000000             // handed to a client ragdoll

// m_fBoneCacheFlags bits: never skip the animation of this entity.
#define BCF_NO_ANIMATION_SKIP 0x0001
#define BCF_SPAWNING 0x0002

// The debug-overlay bit of the selected character (npc_select).
#define OVERLAY_NPC_SELECTED_BIT 0x00001000

class CBaseAnimating : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CBaseAnimating();
	~CBaseAnimating() override;

	// ------------------------------------------------------------------
	// Overrides of CBaseEntity.
	const char *GetDeclaredClassName() override { return "CBaseAnimating"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CBaseAnimating"; }
	bool RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	bool RayTestHitboxes(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	void MarkForTransmit(CCheckTransmitInfo *info, bool always) override;
	void AssignModel(const char *modelPath) override;
	void ActivateOnLevelStart() override;
	void GetInputEffectPosition(const char *text, Vector &origin, QAngle &angles) override;
	int DrawDebugText() override;
	void AfterRestore() override;
	CBaseAnimating *AsAnimating() override { return this; }
	void TeleportTo(const Vector *origin, const QAngle *angles, const Vector *velocity) override;
	void AddResponseCriteria(AI_ResponseCriteria &criteria) override { BaseClass::AddResponseCriteria(criteria); }
	void QueryVelocity(Vector *velocity, Vector *angularVelocity) override;
	const Vector &GetSteppedOrigin() override;
	const QAngle &GetSteppedAngles() override { return GetLocalAngles(); }

	// ------------------------------------------------------------------
	// Virtual operations of the animated entity, in slot order.
	virtual float CurrentGroundSpeed() { return m_flGroundSpeed; }
	virtual float CurrentGroundAccel() { return CurrentGroundSpeed() + 50.0f; }
	virtual void AdvanceFrame();
	virtual bool IsActivityDone() { return m_bSequenceFinished; }
	virtual void AdjustRagdollForce(const Vector &force, Vector &out) { out = force; }
	virtual bool TurnIntoClientRagdoll(const Vector &force);
	virtual bool IsRagdolled() { return m_nRenderFX == kRenderFxRagdoll; }
	virtual bool CanTurnIntoRagdoll();
	virtual void BuildSkeleton(StudioModelHeader *model, Vector *positions, Quaternion *rotations, int boneMask);
	virtual void CopyBoneToWorld(int bone, Matrix3x4 &out);
	virtual void SetupBones(Matrix3x4 *boneToWorld, int boneMask);
	virtual void TraceIKTargets(float time);
	virtual void FireSequenceEvents(CBaseAnimating *handler);
	virtual void OnAnimEvent(AnimEvent *event);
	virtual bool AttachmentToWorld(int attachment, Matrix3x4 &out);
	virtual void InitBoneControllers();
	virtual Vector SequenceGroundVelocity();
	virtual void SetOnFire(float lifetime, bool charactersOnly, float size, bool byLevelDesigner);
	virtual bool IsOnFire() { return (m_fFlags & FL_ONFIRE) != 0; }
	// Clears the on-fire state flag (the flame itself is not touched).
	void PutOutFire() { RemoveEntityFlags(FL_ONFIRE); }
	virtual void AssignLightingOriginRelative(CBaseEntity *entity);
	virtual void AssignLightingOrigin(CBaseEntity *entity);

	// ------------------------------------------------------------------
	// Model.
	StudioModelHeader *StudioHeader();

	// Sequences (a missing model gives the neutral answer).
	void AssignSequence(int sequence);
	bool IsValidSequence(int sequence);
	void ResetSequence(int sequence);
	void RefreshSequenceInfo();
	int SelectWeightedSequence(int activity);
	int SelectWeightedSequence(int activity, int currentSequence);
	int HeaviestSequence(int activity);
	int FindActivityByName(const char *name);
	int FindSequenceByName(const char *label);
	int ActivityOfSequence(int sequence);
	const char *SequenceName(int sequence);
	const char *SequenceActivityName(int sequence);
	float SequenceDuration(StudioModelHeader *model, int sequence);
	float SequenceDuration(int sequence) { return SequenceDuration(StudioHeader(), sequence); }
	// The duration of the current sequence (0.1 with a developer warning
	// without a model or for a sequence outside it).
	float CurrentSequenceDuration() { return SequenceDuration(m_nSequence); }
	float SequenceCycleRate(StudioModelHeader *model, int sequence);
	float SequenceCycleRate(int sequence) { return SequenceCycleRate(StudioHeader(), sequence); }
	float LastVisibleCycle(StudioModelHeader *model, int sequence);
	int TransitionToSequence(int current, int goal, int *direction = nullptr);
	int SequenceEntryNode(int sequence);
	int SequenceExitNode(int sequence);
	KeyValues *SequenceKeyValues(int sequence);
	// The named block of a sequence's key text (as SequenceKeyValues loads
	// it: the text's first key is the root itself, so the block may be the
	// root, a key after it, or inside it); none when absent.
	static KeyValues *SequenceKeyValueBlock(KeyValues *values, const char *name);
	bool SequenceAnimDataLoaded(int sequence);
	bool HasAnimEvent(int sequence, int event);
	bool SequenceBox(int sequence, Vector &mins, Vector &maxs);
	void ReportMissingActivity(int activity);

	// Cycle and events.
	void AdvanceFrameBy(float interval);
	void AdvanceCycle(StudioModelHeader *model, float delta);
	float AnimTimeInterval();

	// Pose parameters and bone controllers.
	int FindPoseParameter(StudioModelHeader *model, const char *name);
	float AssignPoseParameter(StudioModelHeader *model, int index, float value);
	float AssignPoseParameter(int index, float value) { return AssignPoseParameter(StudioHeader(), index, value); }
	float AssignPoseParameterByName(StudioModelHeader *model, const char *name, float value);
	float AssignPoseParameterByName(const char *name, float value)
	{
		return AssignPoseParameterByName(StudioHeader(), name, value);
	}
	float PoseParameterValue(int index);
	float PoseParameterByName(const char *name);
	bool PoseParameterRange(int index, float &minimum, float &maximum);
	bool SequenceUsesPoseParameter(int sequence, int index);
	bool SequenceUsesPoseParameter(int sequence, const char *name);
	float EdgeLimitPoseParameter(int index, float value, float base);
	float SetBoneControllerValue(int slot, float value);
	float BoneControllerValue(int slot);

	// Body, skin and hit-box set.
	void SetBodyGroup(int group, int value);
	int BodyGroupValueOf(int group);
	const char *BodyGroupNameOf(int group);
	int BodyGroupIndexForName(const char *name);
	int BodyGroupModels(int group);
	int BodyGroupTotal();
	void AssignBody(int value);
	void AssignSkin(int value);
	void SetHitboxSet(int set);
	void SetHitboxSetByName(const char *name);
	int HitboxSetIndex() const { return m_nHitboxSet; }
	const char *CurrentHitboxSetName();
	int HitboxSetTotal();

	// Client-side animation and parities.
	void TurnOnClientSideAnimation();
	void ForceActivityReindex();
	void ForceEventReindex();
	void ToggleClientFrameReset();
	void TriggerMuzzleFlash();

	// Flex controllers of the model (indices not bounds-tested).
	const char *FlexControllerName(int index);
	const char *FlexControllerType(int index);
	const char *FlexDescFacsName(int index);

	// Networked stores (the change reported when the value differs).
	void StoreCycle(float cycle);
	void StorePlaybackRate(float rate);
	void StoreForceBone(int bone);
	void StoreForce(const Vector &force);
	void StoreModelWidthScale(float scale);
	void StoreFadeScale(float scale);

	// ------------------------------------------------------------------
	// Bones, attachments and IK (baseanimating_bones.cpp).
	CBoneCache *BoneCache();
	void ExpireBoneCache();
	void ExpireStaleBoneCache(float tolerance);
	bool CanSkipAnimation();
	void BonePositionAngles(int bone, Vector &origin, QAngle &angles);
	int FindBoneByName(const char *name);
	int BoneCount();
	int PhysicsBoneFor(int bone);
	bool AttachmentOriginAngles(int attachment, Vector &origin, QAngle &angles);
	bool AttachmentOriginAxes(int attachment, Vector &origin, Vector *forward = nullptr, Vector *right = nullptr,
		Vector *up = nullptr);
	bool AttachmentToEntity(int attachment, Matrix3x4 &out);
	bool AttachmentLocalOriginAngles(int attachment, Vector &origin, QAngle &angles);
	bool AttachmentLocalOriginAngles(const char *name, Vector &origin, QAngle &angles);
	int FindAttachmentByName(const char *name);
	bool AttachmentOriginAnglesByName(const char *name, Vector &origin, QAngle &angles);
	bool AttachmentOriginAxesByName(const char *name, Vector &origin, Vector *forward = nullptr,
		Vector *right = nullptr, Vector *up = nullptr);
	void EyeballTransform(Vector &origin, QAngle &angles);
	void CreateIKContext();
	void DestroyIKContext();
	CIKSolverContext *IKContext() const { return m_pIk; }
	void UpdateFloorEstimate();
	void SetIkContact(float lowest, float highest);

	// ------------------------------------------------------------------
	// Hit boxes (baseanimating_hitboxes.cpp).
	bool HitboxSurroundingBox(Vector &mins, Vector &maxs);
	bool EntitySpaceHitboxSurroundingBox(Vector &mins, Vector &maxs);
	int HitboxBone(int hitbox);
	bool FindHitbox(const char *name, int &set, int &hitbox);
	int HitboxesFacing(int *list, int capacity, const Vector &normal, float distance);
	void DrawServerHitboxes(float duration, bool oneColour);

	// ------------------------------------------------------------------
	// Lighting origins (lightingorigin.cpp).
	void SetLightingOriginRelative(const char *name);
	void SetLightingOrigin(const char *name);
	void InputSetLightingOriginRelative(inputdata_t &data);
	void InputSetLightingOrigin(inputdata_t &data);

	// ------------------------------------------------------------------
	// Motion queries, ragdoll hand-off and effects (baseanimating_motion.cpp).
	void SequenceLinearMotion(int sequence, Vector &motion);
	float SequenceMoveDistance(StudioModelHeader *model, int sequence);
	float SequenceGroundSpeed(StudioModelHeader *model, int sequence);
	float SequenceGroundSpeed(int sequence) { return SequenceGroundSpeed(StudioHeader(), sequence); }
	float SequenceMoveYaw(int sequence);
	float SequenceEntrySpeed(int sequence);
	float SequenceExitSpeed(int sequence);
	bool SequenceMovementBetween(int sequence, float fromCycle, float toCycle, Vector &deltaPosition,
		QAngle &deltaAngles);
	bool SequenceHasMovement(int sequence);
	float CycleAtDistance(float distance);
	float SpeedAhead(float interval);
	bool IntervalMovement(float interval, bool &finished, Vector &newOrigin, QAngle &newAngles);
	void SetSequenceBox();
	void CopyAnimationFrom(CBaseAnimating *source);
	bool Dissolve(const char *materialName, float startTime, bool charactersOnly, int dissolveType,
		const Vector &dissolverOrigin, int magnitude);
	// This entity (a ragdoll replacing a dissolving body) dissolves as the
	// source does: nothing unless the source is dissolving.
	void TransferDissolveEffect(CBaseEntity *source);
	void SetModelWidthScale(float scale, float changeTime);
	void UpdateModelWidthScale();
	void SetFadeDistances(float minimum, float maximum);
	void InputIgnite(inputdata_t &data);

	// ------------------------------------------------------------------
	// Fields, in declaration order.
	float m_flGroundSpeed;
	float m_flLastEventCheck;
	int32 m_nForceBone;
	Vector m_vecForce;
	int32 m_nSkin;
	int32 m_nBody;
	int32 m_nHitboxSet;
	float m_flModelWidthScale;
	float m_flPlaybackRate;
	float m_flIkContactTime;
	float m_flIkContactMinHeight;
	float m_flIkContactMaxHeight;
	float m_flIkFloorEstimate;
	float m_flIkFloorOffset;
	CIKSolverContext *m_pIk;
	int32 m_iIKCounter;
	bool m_bSequenceFinished;
	bool m_bSequenceLoops;
	float m_flDissolveStartTime;
	float m_flCycle;
	int32 m_nSequence;
	float m_flPoseParameter[MAXSTUDIOPOSEPARAM];
	float m_flEncodedController[MAXSTUDIOBONECTRLS];
	bool m_bClientSideAnimation;
	bool m_bClientSideFrameReset;
	int32 m_nNewSequenceParity;
	int32 m_nResetEventsParity;
	uint8 m_nMuzzleFlashParity;
	CHandle<CBaseEntity> m_hLightingOrigin;
	CHandle<CBaseEntity> m_hLightingOriginRelative;
	string_t m_iszLightingOriginRelative;
	string_t m_iszLightingOrigin;
	int32 m_nBoneCacheHandle;
	int16 m_fBoneCacheFlags;
	// Set by classes whose bones are their sequence's pose with the autoplay
	// sequences and the bone controllers (no overlays, no set-up of their
	// own): a bone asked for while the cache is stale is then set up with
	// its chain alone (see PendingBoneSetup).
	bool m_bSetsUpBoneChains = false;
	float m_fadeMinDist;
	float m_fadeMaxDist;
	float m_flFadeScale;
	CBaseEntityOutput m_OnIgnite;
	StudioModelHeader *m_pStudioHeader;

private:
	// The last durations computed for the entity's own model, one per
	// sequence for the last few sequences: the frame advance, the ground
	// speed and the event delivery ask for the same sequence several times a
	// tick, and an entity with layers (a player's upper-body pairs) asks for
	// each layer's sequence as well as the main one every tick. A duration
	// reads no pose parameter but those of the sequence's two blend axes, so
	// only theirs are kept and compared (index -1: the axis reads none); the
	// others, a vehicle's wheels for one, may change every tick without
	// making it stale. The entries hold for `header` alone (none while null).
	struct DurationMemo
	{
		static constexpr int kEntries = 4;
		struct Entry
		{
			int32 sequence = -1;
			int32 axisPose[2] = {-1, -1};
			float axisValue[2] = {0.0f, 0.0f};
			float duration = 0.0f;
		};
		const struct StudioHeader *header = nullptr;
		Entry entries[kEntries];
		int next = 0;
	};
	DurationMemo m_DurationMemo;

	// A bone set-up begun for single bones: the inputs of the whole set-up at
	// the moment the stale cache was first asked for a bone. The cache is
	// stamped with that moment and its bones are built from these inputs
	// chain by chain as they are asked for, all of them as soon as a caller
	// needs the whole cache: every bone the cache gives is what the whole
	// set-up at that moment would have given it, however many ticks the cache
	// stays fresh.
	struct PendingBoneSetup
	{
		bool m_bActive = false;
		int32 m_nCacheHandle = 0;
		float m_flTime = 0.0f;
		StudioModelHeader *m_pModel = nullptr;
		Vector m_vecOrigin;
		QAngle m_angAngles;
		int32 m_nSequence = 0;
		float m_flCycle = 0.0f;
		float m_flPoseParameter[MAXSTUDIOPOSEPARAM];
		float m_flEncodedController[MAXSTUDIOBONECTRLS];
		BoneVisitedSet m_Built;
	};
	std::unique_ptr<PendingBoneSetup> m_pPendingBones;

	// The sequence's pose with the autoplay sequences and the bone
	// controllers (no IK), from the inputs given.
	static void ComputePose(StudioModelHeader *model, int sequence, float cycle, const float *poseParameters,
		const float *controllers, float time, Vector *positions, Quaternion *rotations, BoneSelection bones);
	// The cache with the bone built: a fresh cache, or a stale one begun
	// anew for this bone's chain when the entity allows it.
	CBoneCache *BoneCacheWithBone(StudioModelHeader *model, int bone);
	bool CanSetUpBoneChains(StudioModelHeader *model);
	// Whether the cache is the one a pending set-up is building.
	bool IsPendingCache(const CBoneCache *cache) const;
	// Builds a bone's chain (or, for -1, every bone, which ends the pending
	// set-up) from the pending inputs into the cache.
	void BuildPendingBones(CBoneCache *cache, int bone);
	void MergeWithParentBones(CBaseAnimating *parent, CBoneCache *parentCache, const Vector *positions,
		const Quaternion *rotations, const Vector &origin, Matrix3x4 *boneToWorld);
	void DrawSkeleton(const Matrix3x4 *boneToWorld, int boneMask);
	// The end of a skeleton: the autoplay sequences (through a temporary IK
	// context when the entity has one) and the bone controllers.
	void FinishSkeleton(StudioModelHeader *model, Vector *positions, Quaternion *rotations, int boneMask);
	// The length of a sequence's velocity at a cycle (0 without a model).
	float SequenceSpeedAtCycle(int sequence, float cycle);
	// The ground speed of the current sequence at the current pose parameters.
	float ComputeGroundSpeed();
	// Bone matrices of the current hit-box set mapped from the cache; the set
	// or null (no model, no set, no hit boxes).
	const StudioHitboxSet *CurrentHitboxSet(StudioModelHeader *&model);
	bool HitboxBox(bool entitySpace, Vector &mins, Vector &maxs);
	// The debug condition of the sequence messages: "ai_sequence_debug" on
	// and the entity selected.
	bool SequenceDebugOn() const;

	friend class CBaseAnimatingOverlay;
};

// A private activity registered by name (an NPC's own activities).
int RegisterPrivateActivityName(const char *name);

// The console variable of the sequence messages.
class ConVar;
extern ConVar ai_sequence_debug;

// The send table and its server-side animation data (the cycle).
DECLARE_SEND_TABLE(DT_BaseAnimating)
DECLARE_SEND_TABLE(DT_ServerAnimationData)

// The proxy of "serveranimdata": the table only while the entity exists and
// its clients do not animate it.
const void *SendProxyServerAnimationData(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID);
// The handle proxy of animated entities: (entity index) + (serial modulo
// 1024) x 2048 for a live entity, 0x1FFFFF otherwise.
void SendProxyAnimatingHandle(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);

// An info_lighting_relative: lighting that follows the model relative to a
// landmark.
class CInfoLightingRelative : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CInfoLightingRelative"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CInfoLightingRelative"; }
	void ActivateOnLevelStart() override;
	void MarkForTransmit(CCheckTransmitInfo *info, bool always) override;
	int RecomputeTransmitState() override;

	CHandle<CBaseEntity> m_hLightingLandmark;
	string_t m_strLightingLandmark;
};
DECLARE_SEND_TABLE(DT_InfoLightingRelative)
