// Bone followers: hidden "phys_bone_follower" entities whose shadow physics
// objects are the collision solids of an animated entity's bones, moved to
// their bones every frame. Collisions, traces, touches, uses and damage that
// reach a follower go on to its owner, so the owner itself is hit.
//
// CBoneFollowerSet is the record an owner keeps of its followers, one entry
// per bone that a "bone_followers" block of its model's key text names.
// "vcollide_wireframe" (cheat) sends followers to clients so that their
// solids can be drawn.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/baseentity.h"
#include "server/core/net/sendtable.h"
#include "tier1/utlvector.h"

class CBaseEntity;
struct PhysSolid;

class CBoneFollower : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBoneFollower"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CBoneFollower"; }
	int RecomputeTransmitState() override;
	int GetCapabilityFlags() override;
	// The ray against the follower's solid: a hit names the owner, with the
	// follower's hit group and physics bone.
	bool RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	void SyncFromPhysics(IPhysicsObject *object) override;
	void PhysicsCollided(int index, CGameCollisionEvent *event) override;
	void ShadowPhysicsCollided(int index, CGameCollisionEvent *event) override;
	void PhysicsFrictionEvent(IPhysicsObject *object, float energy, int surface, int otherSurface) override;
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	void HandleTouch(CBaseEntity *other) override;
	// With the box bits (0x04 or 0x20): the hit boxes of the model's first
	// set whose bone's physics bone is the follower's solid, yellow, at the
	// follower's place; with 0x20 the base drawing too.
	void DrawDebugShapes() override;

	// Takes the owner's model and the solid's shadow object at the place;
	// false when the object cannot be made.
	bool InitFollower(CBaseEntity *owner, const char *modelName, PhysSolid &solid, const Vector &position,
		const QAngle &angles);

	int m_modelIndex = 0;
	int m_solidIndex = 0;
	int m_physicsBone = 0;
	int m_hitGroup = 0;

private:
	// Runs the owner's reaction with the object standing in for the owner's own.
	template <class Reaction> void AsOwner(IPhysicsObject *object, Reaction reaction);
};

DECLARE_SEND_TABLE(DT_BoneFollower)

struct BoneFollowerEntry
{
	int boneIndex = -1;                // the model bone the follower takes its transform from
	CHandle<CBaseEntity> hFollower;    // empty: no follower made
};

class CBoneFollowerSet
{
public:
	// A follower for each of count bones of the owner's model, by name.
	void InitFollowers(CBaseEntity *owner, int count, const char *const *boneNames);
	// One more follower; false when the owner's model has no such bone
	// ("ERROR: Tried to create bone follower on invalid bone %s\n") or the
	// bone has no collision solid.
	bool AddFollower(CBaseEntity *owner, const char *boneName);
	// Moves every follower that exists to its bone.
	void UpdateFollowers();
	// Removes the followers that exist and forgets every entry.
	void DestroyFollowers();
	// The entry, or null for an index outside the entries.
	BoneFollowerEntry *GetFollower(int index);
	int GetNumBoneFollowers() const { return m_iNumBones; }

private:
	bool CreateFollower(BoneFollowerEntry &entry, const char *boneName);

	CHandle<CBaseEntity> m_hOuter;
	int m_iNumBones = 0;
	CUtlVector<BoneFollowerEntry> m_physBones;
};
