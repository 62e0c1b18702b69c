// "prop_ragdoll" (CRagdollProp): a studio model simulated as a ragdoll, one
// physics object per collision solid of the model (an element) joined to its
// parent element. The server owns the simulation; each tick (at most once)
// it copies every element's place into the networked arrays m_ragPos and
// m_ragAngles, from which the client rebuilds the bones.
//
// A map may give a saved pose in "angleOverride": pairs of an element index
// and three angles, "0,0 90 0,1,10 0 0". An index outside the elements (a
// model that changed since the pose was saved) prints a warning and the pair
// is skipped.
//
// The ragdoll takes impact damage from collisions; after a player's launch
// (a drop with reason 3) its first collision with anything but the launcher
// does ten times the damage. It may forward damage to another entity,
// fade out and remove itself, and turns from interactive debris into
// debris when every element sleeps.
#pragma once

#include "server/animation/baseanimating.h"
#include "game_shared/physics/ragdoll.h"
#include "server/player/playerpickup.h"

// Spawn flags of "prop_ragdoll".
#define SF_RAGDOLLPROP_DEBRIS 0x0004
#define SF_RAGDOLLPROP_MOTIONDISABLED 0x4000
#define SF_RAGDOLLPROP_WAKE_ON_PICKUP 0x0040
#define SF_RAGDOLLPROP_USE_LRU_RETIREMENT 0x1000
#define SF_RAGDOLLPROP_ALLOW_DISSOLVE 0x2000

class CRagdollProp : public CBaseAnimating, public CDefaultPlayerPickupVPhysics
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	CRagdollProp();
	~CRagdollProp() override;

	const char *GetDeclaredClassName() override { return "CRagdollProp"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CRagdollProp"; }
	void SpawnEntity() override;
	// Ragdolls answer concepts from the game-wide response rules.
	IResponseSystem *GetResponseRules() override;
	void PrecacheAssets() override;
	int GetCapabilityFlags() override;
	int ApplyDamage(const CTakeDamageInfo &info) override;
	// Each element's model is forgotten by the physics save/restore, then
	// the elements go with the entity.
	void PrepareForRemoval() override;
	// The root is teleported with the entity; every other element keeps its
	// place relative to the root.
	void TeleportTo(const Vector *origin, const QAngle *angles, const Vector *velocity) override;
	// A known source classname stands in for "classname", with "ragdoll" = "1".
	void AddResponseCriteria(AI_ResponseCriteria &criteria) override;
	// Bit 0x04: the server's hit boxes, then the base shapes.
	void DrawDebugShapes() override;
	// Bit 0x01 with elements: "Mass: ..." of the elements' sum after the
	// base lines.
	int DrawDebugText() override;
	// A constraint group in error has its elements' separation repaired
	// first.
	void SyncFromPhysics(IPhysicsObject *object) override;
	// Element 0 is saved through the entity's own physics object.
	void BeforeSave(IEntitySaveUtils *utils) override;
	// Element 0 again from the entity's physics object; the restored element
	// count, parent and bone indices are checked (a saved game is outside
	// input); the collision rules again and one pose copy.
	void AfterRestore() override;
	void PhysicsCollided(int index, CGameCollisionEvent *event) override;
	int ListPhysicsObjects(IPhysicsObject **list, int capacity) override;
	CBaseEntity *GetRecentPhysicsAttacker(float window) override;
	bool IsRagdolled() override { return true; }
	void SetupBones(Matrix3x4 *boneToWorld, int boneMask) override;
	// The ray against every element's solid: the nearest hit, with the
	// element's surface and its index as the physics bone.
	bool RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	// The element hit becomes the entity's physics object, so the hit
	// pushes that element.
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;

	// IPlayerPickupVPhysics
	void NotifyPickedUp(CBasePlayer *player, int reason) override;
	void NotifyDropped(CBasePlayer *player, int reason) override;
	Vector LaunchAngularImpulse() override;

	// Builds the elements from the model and the bone transforms of the last
	// two animation samples (dt seconds apart), applies the pose override
	// and, when asked, activates them.
	void BuildRagdoll(const Vector &force, int forceBone, const Vector &forcePosition, const Matrix3x4 *previousBones,
		const Matrix3x4 *currentBones, float dt, int collisionGroup, bool activate);
	// The element's place into its networked entries; the root's is also
	// the entity's origin.
	void SyncElementNetworkData(int element);
	void RecheckElementCollisionFilters();
	void SetDamageEntity(CBaseEntity *entity);
	void SetKillerEntity(CBaseEntity *entity) { m_hKiller = entity; }
	void RememberSourceClassname(const char *classname);
	void SetUnragdollEntity(CBaseEntity *entity);
	// The activity's weighted sequence for the clients to overlay; -1 when
	// the model has none.
	void SetOverlayActivity(int activity);
	void DisableFade();
	// Fades out over fadeTime seconds (-1: 0.5) after the delay, then dies;
	// nothing while fading already.
	void BeginFade(float delay, float fadeTime);
	bool IsFading();
	// The model's "physgun_interactions" block has the key with the value.
	bool ModelInteractionIs(const char *key, const char *value);

	// Animation time now, at rest, in the model's ragdoll sequence (0 when
	// it has none).
	void StartRagdollAnimation();
	void InputStartRagdollBoogie(inputdata_t &data);

	void SetDebrisThink();
	void ClearFlagsThink();
	void FadeOutThink();

	RagdollRecord m_ragdoll;
	Vector m_ragPos[RAGDOLL_MAX_ELEMENTS];
	QAngle m_ragAngles[RAGDOLL_MAX_ELEMENTS];
	string_t m_anglesOverrideString;
	CHandle<CBaseEntity> m_hUnragdoll;
	unsigned int m_lastUpdateTickCount;
	bool m_allAsleep;
	bool m_bFirstCollisionAfterLaunch;
	CHandle<CBaseEntity> m_hDamageEntity;
	CHandle<CBaseEntity> m_hKiller;
	CHandle<CBasePlayer> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime;
	float m_flFadeOutStartTime;
	float m_flFadeTime;
	string_t m_strSourceClassName;
	bool m_bHasBeenPhysgunned;
	float m_flBlendWeight;
	int m_nOverlaySequence;
	float m_flDefaultFadeScale;
	Vector m_ragdollMins[RAGDOLL_MAX_ELEMENTS];
	Vector m_ragdollMaxs[RAGDOLL_MAX_ELEMENTS];

private:
	void ApplyPoseOverride(Matrix3x4 *bones);
	// The first collision after a launch, by the model's interactions.
	void FirstImpactAfterLaunch(CGameCollisionEvent *event);
};

DECLARE_SEND_TABLE(DT_Ragdoll)

// "prop_ragdoll_attached": a ragdoll hanging from one physics object of
// another entity (its move parent and owner) through a ragdoll joint, until
// something asks it to let go; it then drops free at its next pose copy, as
// debris, with its elements' damping back as it was.
class CRagdollPropAttached : public CRagdollProp
{
public:
	typedef CRagdollProp BaseClass;
	DECLARE_DATADESC();

	CRagdollPropAttached();
	~CRagdollPropAttached() override;

	const char *GetDeclaredClassName() override { return "CRagdollPropAttached"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CRagdollPropAttached"; }
	void SyncFromPhysics(IPhysicsObject *object) override;

	// Builds the ragdoll from the two poses (dt seconds apart) and hangs its
	// carrying element (the root, or the physics bone of parentBone when it
	// is 1 or more) from the object at the point given in the object's own
	// frame.
	void AttachToPhysicsObject(IPhysicsObject *attachTo, const Vector &force, int forceBone,
		const Matrix3x4 *previousBones, const Matrix3x4 *currentBones, float dt, int collisionGroup,
		CBaseEntity *parent, int boneAttach, const Vector &originAttached, int parentBone,
		const Vector &worldOrigin);
	void RequestDetach() { m_bShouldDetach = true; }
	bool ShouldDetach() const { return m_bShouldDetach; }
	IPhysicsConstraint *AttachConstraint() const { return m_pAttachConstraint; }
	void DetachFromParent();

	int m_boneIndexAttached;
	int m_ragdollAttachedObjectIndex;
	Vector m_attachmentPointBoneSpace;
	Vector m_attachmentPointRagdollSpace;
	bool m_bShouldDetach;
	IPhysicsConstraint *m_pAttachConstraint;
};

DECLARE_SEND_TABLE(DT_Ragdoll_Attached)

bool IsRagdollProp(CBaseEntity *entity);
// A ragdoll prop in the entity's current pose, moving on with its velocity
// (the current pose is the previous one moved by a tenth of a second of
// it), with the damage's push: at the force bone, or for an AI character run
// over by a vehicle (damage bit 0x10) at every element whose hit box lies
// below the damage position, each by its share of the model's mass. A
// dissolving entity hands its dissolve over; otherwise the ragdoll may join
// the retirement list.
CRagdollProp *CreateRagdollFromEntity(CBaseAnimating *entity, int forceBone, const CTakeDamageInfo &info,
	int collisionGroup, bool useRetirement);
// A ragdoll of another model (a prop's submodel) that starts in the
// owner's pose, where their bones share names.
CRagdollProp *CreateRagdollForSubmodel(CBaseAnimating *owner, const char *modelName, const Vector &origin,
	const QAngle &angles, int collisionGroup);
// The entity as a ragdoll hanging from the physics object of the parent
// (see CRagdollPropAttached::AttachToPhysicsObject); none when the entity's
// model has no collision set.
CRagdollPropAttached *CreateAttachedRagdoll(CBaseAnimating *entity, const Vector &force, int forceBone,
	int collisionGroup, IPhysicsObject *attachTo, CBaseEntity *parent, int boneAttach, const Vector &worldOrigin,
	int parentBone, const Vector &originAttached);
// Marks the entity to let go at its next pose copy when it is an attached
// ragdoll.
void MarkAttachedRagdollForDetach(CBaseEntity *entity);
// Marks every attached ragdoll below the parent in the move hierarchy, the
// last found first.
void DetachChildRagdolls(CBaseEntity *parent);
// The ragdoll prop's pose as "angleOverride" text ("%d,%.2f %.2f %.2f" per
// element, joined by commas), cut to the buffer.
void GetRagdollPoseText(char *text, int size, CBaseEntity *entity);
