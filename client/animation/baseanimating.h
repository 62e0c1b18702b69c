// C_BaseAnimating: the client's animated models. It receives what the server
// sends of a studio model ("DT_BaseAnimating": sequence, cycle, playback
// rate, pose parameters, bone controllers, skin, body, hitbox set, the
// ragdoll force, fading and the lighting origins), names the fields
// prediction copies ("C_BaseAnimating"), advances the cycle itself for the
// entities the server marks as animated on the client (the client-side
// animation list), and keeps the per-entity state bone setup, animation
// events, muzzle flashes and model drawing work on.
//
// Bone setup (baseanimating_bones.cpp) runs the shared bone setup of
// game_shared/animation on the entity's pose, so a client copy posed as its
// server entity gets the same matrices; each bone is computed at most once
// per bone-cache frame, for the bone-use masks asked during the frame, and
// kept in m_CachedBones. The library-wide bone access rights say whether
// bones of normal entities and of view models may be set up in the current
// phase (the client's entry points set them per phase; single operations
// bracket themselves with a push and a pop); setup without the right reports
// at most once a second and still computes.
//
// Bad received state is harmless: a sequence outside the model's is played
// as sequence 0 by bone setup and fires no events, a hit-box set outside the
// model's has no hit boxes, a model with more than MAXSTUDIOBONES bones gets
// no bone setup (one warning).
#pragma once

#include "game/mouthinfo.h"
#include "client/core/entity/baseentity.h"
#include "engine/studio.h"
#include "game_shared/animation/sequencetransitionqueue.h"
#include "tier1/utlvector.h"

// Studio header flag of static props: only bone 0 is set up.
#define STUDIOHDR_FLAGS_STATIC_PROP 0x10

// Render options an entity may have besides the base's: no inverse kinematics.
#define RENDER_OPTION_NO_IK 0x2

class CBoneCache;
class CFollowBoneMap;
class CIKSolverContext;
class CRagdoll;
class KeyValues;
class IPhysicsObject;
struct RagdollInfo_t;
class StudioModelHeader;
struct Quaternion;
struct BoneVisitedSet;

// An entity's window on its bone matrices: whose they are, where they are,
// and which bone-use bits may be read and written this bone-cache frame.
struct CBoneAccessor
{
	C_BaseEntity *m_pAnimating;
	Matrix3x4 *m_pBones;
	int m_ReadableBones;
	int m_WritableBones;
};

// A computed attachment: its world origin and angles.
struct AttachmentPlacement
{
	Vector m_vecOrigin;
	QAngle m_angRotation;
};

class C_BaseAnimating : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	C_BaseAnimating();
	~C_BaseAnimating() override;

	const char *GetDeclaredClassName() override { return "C_BaseAnimating"; }
	const char *GetNetworkClassName() override { return "C_BaseAnimating"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// The receive table "DT_BaseAnimating".
	static ReceivePropTable *GetReceiveTable();
	// The create function of the "CBaseAnimating" record.
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	// ------------------------------------------------------------------
	// The model.

	// The model's studio header (rebound when the model cache moved); null
	// without a studio model.
	StudioModelHeader *StudioHeader();
	void OnModelChanged() override;
	CMouthInfo *GetMouthInfo() override { return &m_Mouth; }
	C_BaseAnimating *AsAnimating() override { return this; }

	// ------------------------------------------------------------------
	// Sequences and the cycle.

	void AssignSequence(int sequence);
	void AssignCycle(float cycle);
	int GetSequence() const { return m_nSequence; }
	float GetCycle() const { return m_flCycle; }
	// Length in seconds at the current pose; 0.1 for a sequence outside the
	// model's (a level-2 developer warning) or without a model.
	float SequenceDuration(StudioModelHeader *model, int sequence);
	// The length of the entity's current sequence on its own model.
	float CurrentSequenceDuration() { return SequenceDuration(StudioHeader(), m_nSequence); }
	// Cycles per second at the current pose; 0 without a model.
	virtual float SequenceCycleRate(StudioModelHeader *model, int sequence);
	// Units per second of the sequence's linear motion.
	float SequenceGroundSpeed(StudioModelHeader *model, int sequence);
	// The linear velocity of the current sequence (its motion over its
	// duration), moved towards each sequence being blended out, newest
	// first, by that entry's fade weight.
	Vector SequenceLinearVelocity(StudioModelHeader *model);
	int FindSequenceByName(const char *name);
	// A sequence of the activity, picked at random by the sequences' weights
	// (the current one is kept when it plays the activity).
	int SelectWeightedSequence(int activity);
	// The activity a sequence plays; -1 for sequence -1 or without a model.
	int ActivityOfSequence(int sequence);
	// The sequence's label and activity name ("Not Found!" for -1, "No
	// model!" without a model).
	const char *SequenceName(int sequence);
	const char *SequenceActivityName(int sequence);
	// The server told the entity its sequence restarts.
	void RefreshSequenceInfo();
	// Advances the cycle by the time since the animation time (server-driven).
	virtual void AdvanceFrame();
	// The client's own advance; answers the interval used.
	virtual float AdvanceCycle(float interval);
	virtual void RunClientSideAnimation();
	virtual bool WantsClientAnimation() { return true; }
	virtual bool IsActivityDone() { return m_bSequenceDone; }
	// Hooks of classes that latch a cycle (none here: -1).
	virtual void SetCycleLatch(float cycle) {}
	virtual float GetCycleLatch() { return -1.0f; }

	// Client-side animation list.
	void AddToClientSideAnimationList();
	void RemoveFromClientSideAnimationList();
	void UpdateClientSideAnimationEntry();

	// ------------------------------------------------------------------
	// Pose parameters and bone controllers.

	int LookupPoseParameter(const char *name);
	float SetPoseParameter(int index, float value);
	float SetPoseParameter(const char *name, float value);
	float GetPoseParameter(int index);
	virtual void GetBoneControllerValues(float controllers[MAXSTUDIOBONECTRLS]);
	virtual float SetBoneControllerValue(int index, float value);
	virtual void CopyPoseParameters(StudioModelHeader *model, float *out);
	int LookupBone(const char *name);
	int HitboxSetCount();
	// The received hit-box set when it is one of the model's, else -1 (none).
	int HitboxSet();

	// ------------------------------------------------------------------
	// Bone setup and attachments (baseanimating_bones.cpp).

	// Bone-to-world matrices for the mask at the time into out (null: only
	// the cache); false without a model or sequence, or when out is shorter
	// than the model's bones.
	bool SetupBones(Matrix3x4 *out, int capacity, int mask, float time);
	bool BuildBoneTransforms(Matrix3x4 *out, int capacity, int mask, float time) override
	{
		return SetupBones(out, capacity, mask, time);
	}
	static void SetBoneAccessRights(bool allowNormal, bool allowViewModels);
	static void PushBoneAccessRights(bool allowNormal, bool allowViewModels);
	static void PopBoneAccessRights();
	static bool IsBoneAccessAllowed(bool viewModel);
	void ExpireBoneCache();
	virtual bool SetupBonesAtTime(Matrix3x4 *out, float time);
	virtual bool SetupBonesAtTimeForced(Matrix3x4 *out, float time);
	virtual bool SetupAttachmentBones();
	virtual void BuildSkeleton(StudioModelHeader *model, Vector *positions, Quaternion *rotations, float time,
		int mask);
	// Layers over the main sequence: nothing here (layered entities add theirs).
	virtual void AccumulateLayers(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
		const float *poseParameters, float time, int mask)
	{
	}
	virtual void BuildTransformations(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
		const Matrix3x4 &parentTransform, int mask, BoneVisitedSet &computed);
	virtual void ApplyRenderFxToBones(Matrix3x4 &rootBone);
	virtual void UpdateIKTargetEntities(float time);
	virtual void TraceIKTargets(float time);
	virtual void UpdateMouthPosition(StudioModelHeader *model);
	virtual bool IsViewModelEntity() { return false; }
	// View models move attachments into the view (nothing here).
	virtual void MapViewModelAttachment(int attachment, Vector &origin, QAngle &angles) {}
	// A point seen through a view model's field of view taken back into the
	// view's (view models implement it).
	virtual void UnmapViewModelPoint(Vector &point) {}
	int FindAttachment(const char *name) override;
	bool GetAttachmentMatrix(int number, Matrix3x4 &matrix) override;
	bool GetAttachmentPlacement(int number, Vector &origin, QAngle &angles) override;
	// The attachment in the entity's own space; false when its matrix is
	// not to be had (outputs untouched).
	bool AttachmentOriginAngles(int number, Vector &origin, QAngle &angles);
	int AttachmentCount() const { return m_AttachmentPlacements.Count(); }
	// A bone's matrix (and its origin and angles) from the hit-box bone
	// cache; a bone the cache does not hold gives the entity's own transform.
	void CopyBoneToWorld(int bone, Matrix3x4 &out);
	void BonePositionAngles(int bone, Vector &origin, QAngle &angles);
	// Each hit box of the current set as a debug-overlay box (alpha 0) at
	// its bone for the duration: red, or by hit group (the shared table).
	void DrawClientHitboxes(float duration, bool red);
	// The cached matrix of a bone (none outside the cache).
	const Matrix3x4 *CachedBone(int bone) const;
	// The hit-box bone cache: the bones of the hit boxes at the current time,
	// set up again when older than 0.1 s; null without a model or sequence.
	CBoneCache *GetBoneCache();
	// The box enclosing the current hitbox set's boxes at the current
	// bones, in the entity's local space; false (outputs untouched) without
	// a model, hitboxes or bones.
	bool HitboxBounds(Vector &mins, Vector &maxs);
	// The same box in world space.
	bool HitboxBoundsWorld(Vector &mins, Vector &maxs);
	// One bone matrix per bone of the hit-box bone cache (null for bones it
	// does not hold) into a table of MAXSTUDIOBONES entries; false without a
	// model or a hit-box set with hit boxes.
	bool CopyHitboxBoneMatrices(const Matrix3x4 **bones);
	// Rays against the hit boxes of the current set (swept boxes: none).
	bool RayTestHitboxes(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	bool RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	// Tools recording: the base's record, then the library-wide
	// BaseAnimatingRecordingState (skin, body, sequence and, with a model,
	// every bone's local transform) under "baseanimating" and "viewmodel";
	// the clear frees the bone record.
	void GetToolRecordingState(KeyValues *message) override;
	void ClearToolRecordingState(KeyValues *message) override;
	// The entity this one draws its bones from (bone merge); none without one.
	C_BaseAnimating *FindFollowedEntity();
	// Where the follower of a bone merge stands: with EF_BONEMERGE_FASTCULL
	// and a move parent at the parent's world centre, turned as the parent
	// is drawn; else where the bone-merge map lines the first matched bone
	// up with the parent's; else the parent's placement.
	void GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles) override;
	// The bone-merge map (null until the bone-merge effect asked for one).
	CFollowBoneMap *GetFollowBoneMap() const { return m_pBoneMergeMap; }

	// ------------------------------------------------------------------
	// Drawing (baseanimating_draw.cpp).

	// The renderable's draw: the model (after the followed entity, for a
	// bone-merged follower) through the engine's model renderer while
	// "r_drawothermodels" is not 0 (2: wireframe), then the debug boxes.
	int DrawModel(int flags);
	// The model's own draw (no motion-vision pass, no debug boxes): nothing
	// with "r_drawothermodels" 0; a follower only after its parent drew.
	int DrawMainPass(int flags);
	int DrawModelNow(int flags) override { return DrawModel(flags); }
	virtual int RenderStudioModel(int flags);
	// The model's view box (its hull box when that is all zero) widened by
	// the current sequence's box; zero without a model or sequence.
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	int GetShadowKind() override;
	// Whether the model information says the model's materials read the
	// frame buffer.
	bool ReadsFrameBuffer() override;

	// ------------------------------------------------------------------
	// Network updates.

	void BeforeDataChange(int updateType) override;
	void BeforeDataUpdate(int updateType) override;
	void PostDataUpdate(int updateType) override;
	void OnDataChanged(int updateType) override;
	void NotifyTransmitState(int state) override;
	bool InterpolateForTime(float time) override;
	void ResetHistories() override;
	void ClearState() override;
	void SimulateFrame() override;
	void UpdateFrameEffects() override;
	int SpareQueryZ(int query) override { return m_nBody; }
	// A client-side animated model animates itself; any other one unless it
	// does not move, walks, steps, flies or is tossed (the server's frames
	// animate those).
	bool AnimatesItself() override;
	int GetBodyGroupValue() override { return m_nBody; }
	int GetSkinIndex() override { return m_nSkin; }
	int GetFadeAlpha() override;

	// ------------------------------------------------------------------
	// Events and muzzle flashes (baseanimating_events.cpp).

	virtual void FireSequenceEvents(StudioModelHeader *model);
	virtual void OnAnimEvent(const Vector &origin, const QAngle &angles, int event, const char *options);
	// m_nMuzzleFlashParity = (value + 1) modulo 4.
	virtual void TriggerMuzzleFlash();
	// The muzzle flash's dynamic light ("muzzleflash_light"), keyed
	// 0x40000000 + the entity index, from the first attachment.
	virtual void MuzzleFlashLight();
	// "<type> <attachment>": a muzzle flash of the named type on the named
	// attachment; false when the attachment is not the model's.
	virtual bool ParseMuzzleFlashType(const char *options, bool firstPerson);
	// The footstep sounds "<prefix>.FootstepLeft" ... (running above 150 u/s).
	void PlayFootstep(const char *options, bool left);
	// The step sound of the surface under a foot attachment.
	void PlaySurfaceFootstep(bool left, float volume);
	// The entity's velocity from its origin's history (its absolute velocity
	// without two samples).
	Vector EstimatedVelocity();

	// ------------------------------------------------------------------
	// Ragdolls (baseanimating_ragdoll.cpp).

	// Ragdolled: a ragdoll object and the ragdoll render effect.
	bool IsRagdolled() const { return m_pRagdoll != nullptr && m_nRenderFX == kRenderFxRagdoll; }
	// Makes the model a ragdoll: with makeCopy a client-only C_ClientRagdoll
	// takes over its model, place and pose and this entity hides; without,
	// the entity itself becomes the ragdoll. Null without a model, or when a
	// ragdoll exists or was built already.
	virtual C_BaseAnimating *SpawnClientRagdoll(bool makeCopy);
	// Stores the pose the bone accessor holds (boneCount bones, each relative
	// to its parent, the roots to parentTransform) to blend out of later.
	virtual void StoreRagdollInfo(int boneCount, const Matrix3x4 &parentTransform, CBoneAccessor &bones);
	// The stored pose's positions and rotations; false unless the entity
	// keeps its ragdoll pose and one is stored.
	virtual bool FetchRagdollInfo(Vector *positions, Quaternion *rotations);
	// Takes the pose of a server ragdoll of the same model to blend out of
	// (nothing while a stored pose is active).
	void CopyPoseFromRagdoll(C_BaseAnimating *ragdoll);
	// Deletes the ragdoll object and puts the collision box back.
	void ClearRagdoll();
	// A ragdolled entity's physics object is the ragdoll's first element,
	// which the ragdoll destroys with itself: it is only forgotten here. Any
	// other entity's object is destroyed.
	void ReleasePhysicsObject() override;
	// After a physics update: a ragdolled entity follows its ragdoll; any
	// other takes the base entity's placement from the object.
	void SyncFromPhysics(IPhysicsObject *object) override;
	// The ragdoll's elements' physics objects (at most capacity); their count.
	int ListPhysicsObjects(IPhysicsObject **list, int capacity) override;
	int GetCollisionTestKind() override;
	// The base's switch, then the animation histories join or leave the
	// interpolation (RefreshAnimationHistories).
	void SetPredictionActive(bool active) override;
	const Vector &GetDrawOrigin() override;
	const QAngle &GetDrawAngles() override;
	void ReleaseObject() override;
	// The base placement with bone access for normal models; a character
	// that solves its feet on the ground sounds from the middle of its model.
	bool GetSoundPlacement(Vector *origin, QAngle *angles, float *radius, const Vector *listenerOrigin = nullptr,
		int channel = 0) override;
	// The ropes of the model's "Cables" key values (one a block), made again
	// for the current model; destroyed with the entity or its ragdoll copy's
	// making.
	void BuildCableRopes();
	void AddCableRopes(KeyValues *modelKeys);
	void DestroyCableRopes();
	// Whether the entity may be retired with the others (characters decide).
	virtual bool SpareQueryY() { return true; }
	// Whether its ragdoll is kept longer by the retirement (NPCs decide).
	virtual bool IsImportantRagdoll() { return false; }

	// Networked state (the receive table writes it) and the per-entity
	// animation state, in the order the entity keeps it.
	CRagdoll *m_pRagdoll = nullptr;
	int m_nSkin = 0;
	int m_nBody = 0;
	int m_nHitboxSet = 0;
	// The sequences being blended out after a change of m_nSequence.
	CSequenceTransitionQueue m_SequenceTransitions;
	CIKSolverContext *m_pIkState = nullptr;
	int m_iEyesAttachment = 0;
	float m_flPlaybackRate = 1.0f;
	int m_iBoneCacheFrame = -1;
	int m_iPrevFrameBoneMask = 0;
	int m_iFrameBoneMask = 0;
	CBoneAccessor m_BoneAccess = {};
	int m_iAnimListIndex = -1;
	bool m_bClientSideFrameReset = false;
	float m_fadeMinDist = 0.0f;
	float m_fadeMaxDist = 0.0f;
	float m_flFadeScale = 0.0f;
	float m_flSequenceGroundSpeed = 0.0f;
	int m_nEventCheck = 0;
	bool m_bSequenceDone = false;
	Vector m_vecForce{0.0f, 0.0f, 0.0f};
	int m_nForceBone = 0;
	CMouthInfo m_Mouth;
	float m_flModelWidthScale = 1.0f;
	float m_flPoseParameter[MAXSTUDIOPOSEPARAM] = {};
	CInterpolatedVarArray<float, MAXSTUDIOPOSEPARAM> m_iv_flPoseParameter;
	int m_nPrevSequence = -1;
	int m_nSequenceBeforeRagdoll = -1;
	CUtlVector<CBaseHandle> m_CableRopes;
	bool m_bRagdollBuilt = false;
	bool m_bKeepRagdollPose = false;
	RagdollInfo_t *m_pRagdollPose = nullptr;
	Vector m_vecBoxMinsBeforeRagdoll{0.0f, 0.0f, 0.0f};
	Vector m_vecBoxMaxsBeforeRagdoll{0.0f, 0.0f, 0.0f};
	float m_flLastEventCycle = 0.0f;
	int m_nEventsSequence = -1;
	float m_flEncodedController[MAXSTUDIOBONECTRLS] = {};
	CInterpolatedVarArray<float, MAXSTUDIOBONECTRLS> m_iv_flEncodedController;
	bool m_bClientSideAnimation = false;
	bool m_bLastFrameReset = false;
	int m_nNewSequenceParity = 0;
	int m_nResetEventsParity = 0;
	int m_nHandledNewSequenceParity = -1;
	int m_nHandledResetEventsParity = -1;
	int m_nSequence = -1;
	float m_flCycle = 0.0f;
	CInterpolatedVar<float> m_iv_flCycle;
	float m_flCycleBeforeUpdate = 0.0f;
	int m_nSequenceBeforeUpdate = -1;
	CFollowBoneMap *m_pBoneMergeMap = nullptr;
	CUtlVector<Matrix3x4> m_CachedBones;
	uint32 m_hHitboxBoneCache = 0;
	CUtlVector<AttachmentPlacement> m_AttachmentPlacements;
	CBaseHandle m_hLightingOrigin;
	CBaseHandle m_hLightingOriginRelative;
	unsigned char m_nMuzzleFlashParity = 0;
	unsigned char m_nHandledMuzzleFlashParity = 0;
	StudioModelHeader *m_pStudioHeader = nullptr;
	// Whether the "too many bones" warning was given for this entity.
	bool m_bReportedBoneCount = false;

private:
	// HitboxBounds in the space the matrix takes world points to (world
	// space for none).
	bool HitboxBoundsIn(const Matrix3x4 *worldToSpace, Vector &mins, Vector &maxs);
	void RegisterAnimationHistories();
	// The controllers, pose parameters and cycle are interpolated only while
	// the network alone moves them: not while prediction runs the entity, nor
	// for an entity prediction made, nor before its model's sequences are
	// there; otherwise they leave the interpolation.
	void RefreshAnimationHistories();
	// Wraps a looping cycle into 0..1 (keeping the sign of a negative one's
	// fraction) or clamps any other to 0..1; true when it crossed an end.
	bool WrapCycle(StudioModelHeader *model, float &cycle);
	// Opens a transition when the sequence changed or was restarted (the
	// new-sequence parity moved on), cross-fading unless the entity is not
	// interpolated.
	void NoteSequenceTransition(StudioModelHeader *model);
	// Updates the transition queue and blends the sequences fading out into
	// the pose.
	void AccumulateTransitions(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
		const float *poseParameters, float time, int boneMask);
	void ComputeAttachments(StudioModelHeader *model);
	QAngle m_angRagdollDraw{0.0f, 0.0f, 0.0f};

protected:
	// Places the entity at its ragdoll (origin, zero angles, the ragdoll's
	// bounds as its box), the ragdoll first updated when asked.
	void PlaceAtRagdoll(bool update);
};

// The bone-cache frame: advanced once a frame (and by prediction), which
// makes every cached bone setup stale.
void AdvanceBoneCacheFrame();
int GetBoneCacheFrame();

// Client-side animation of every entity on the client-side animation list.
void UpdateClientSideAnimations();
// With "vcollide_wireframe": the model's one collision solid (a model of
// several draws none) as a wireframe box at the entity's placement, and,
// when asked and the entity has a physics object, again at the object's.
void DrawSingleCollisionSolid(C_BaseEntity *entity, bool atPhysicsObject);
