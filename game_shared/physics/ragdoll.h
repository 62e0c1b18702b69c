// The ragdoll module shared by both libraries: a ragdoll is up to 24 rigid physics objects,
// one per collision solid of a studio model, joined to their parents.
//
// This file holds the record (RagdollRecord), its building from the model's
// collision text ("solid" and "ragdollconstraint" blocks) and activation,
// the repair of joints pushed apart, which pieces of a model's
// ragdoll may collide ("collisionrules" blocks of the model's collision
// text, kept per model in the physics engine's collision sets), the
// animated-friction settings ("animatedfriction" blocks), the queries a
// ragdoll entity makes while it simulates (sleep, bone matrices, bounds),
// its destruction, and the level-wide low-violence switch.
//
// Collision text is outside input: element indices outside the set are
// ignored by the set itself, and numbers are read with the bounded parsers.
#pragma once

#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

#define RAGDOLL_MAX_ELEMENTS 24

// Game flags of physics objects: a player holds it, it belongs to a ragdoll,
// it is one of several objects of its entity.
#define FVPHYSICS_PLAYER_HELD 0x0004
#define FVPHYSICS_PART_OF_RAGDOLL 0x0008
#define FVPHYSICS_MULTIOBJECT_ENTITY 0x0010

class CBaseEntity;
class StudioModelHeader;
class IPhysicsEnvironment;
class IPhysicsConstraint;
class IPhysicsConstraintGroup;

struct RagdollElement
{
	Vector originParentSpace;          // the bone origin in the parent element's bone space
	IPhysicsObject *pObject;           // the element's rigid body
	IPhysicsConstraint *pConstraint;   // the joint to the parent; none for the root
	int parentIndex;                   // -1 for the root
};

struct RagdollAnimatedFriction
{
	float flFrictionTimeIn;            // seconds
	float flFrictionTimeOut;
	float flFrictionTimeHold;
	int iMinAnimatedFriction;
	int iMaxAnimatedFriction;
};

struct RagdollRecord
{
	int listCount;                     // elements made, 0 to 24
	IPhysicsConstraintGroup *pGroup;   // the group of the ragdoll's joints; none before creation
	RagdollElement list[RAGDOLL_MAX_ELEMENTS];
	int boneIndex[RAGDOLL_MAX_ELEMENTS];  // the bone each element follows; -1 when not found
	RagdollAnimatedFriction animfriction;
};

// What the caller gives to build a ragdoll.
struct RagdollParams
{
	void *pGameData;                    // stored on every physics object (the owning entity)
	const PhysCollideSet *pCollide;     // the model's solids and collision text
	StudioModelHeader *pStudioHdr;      // the model's header (name, bones)
	int modelIndex;                     // keys the model's collision set
	Vector forcePosition;               // the killing impulse, in world space
	Vector forceVector;
	int forceBoneIndex;                 // the element that takes the impulse directly; -1 for none
	const Matrix3x4 *pPrevBones;        // bone-to-world matrices of the last two animation samples
	const Matrix3x4 *pCurrentBones;
	float boneDt;                       // seconds between the two samples
	float jointFrictionScale;           // multiplies every joint's friction; 0 or less keeps the model's
};

// The key handler of "collisionrules" blocks: "selfcollisions" (any value)
// turns self-collisions off; "collisionpair" "i,j" then enables nothing,
// else enables the pair in the model's set.
class CRagdollCollisionRules : public IVPhysicsKeyHandler
{
public:
	explicit CRagdollCollisionRules(IPhysicsCollisionSet *set) : m_pSet(set) {}
	void ParseKeyValue(void *data, const char *key, const char *value) override;
	void SetDefaults(void *data) override {}

	IPhysicsCollisionSet *m_pSet;
	bool m_bSelfCollisions = true;
};

// The key handler of "animatedfriction" blocks.
class CRagdollAnimatedFriction : public IVPhysicsKeyHandler
{
public:
	explicit CRagdollAnimatedFriction(RagdollRecord *ragdoll) : m_pRagdoll(ragdoll) {}
	void ParseKeyValue(void *data, const char *key, const char *value) override;
	void SetDefaults(void *data) override {}

	RagdollRecord *m_pRagdoll;
};

// Builds the elements and joints, applies the killing impulse and turns the
// last animation step into velocities; false when no element was made (no
// collision data, or more than 24 solids). A joint naming an element that
// was not made, or one of 24 or more, is refused with a developer message.
bool BuildRagdollFromModel(RagdollRecord &ragdoll, const RagdollParams &params, IPhysicsEnvironment *environment);
// Walks the collision text: "solid", "ragdollconstraint", "collisionrules"
// and "animatedfriction" blocks.
void BuildRagdollElements(IPhysicsEnvironment *environment, RagdollRecord &ragdoll, const RagdollParams &params);
// Collision rules when the model has none yet, every element enabled (and
// woken when asked), the joint group activated.
void ActivateRagdollElements(RagdollRecord &ragdoll, const PhysCollideSet *collide, int modelIndex, bool forceWake);
// Adds to every element the velocity of its bone's move between the two
// samples.
void ApplyPoseChangeAsVelocity(RagdollRecord &ragdoll, const Matrix3x4 *previousBones, const Matrix3x4 *currentBones,
	float dt);
// Adds to every element i the velocity of the move the i-th change transform
// undoes (one transform per element): its rigid inverse's translation as
// linear velocity and its rotation's axis times its angle (degrees) as
// angular velocity, both from the element's frame into the world's.
void ApplyPoseChangeAsVelocity(RagdollRecord &ragdoll, const Matrix3x4 *changeTransforms);
// Moves elements that strayed from their parents back where their joints
// hold them, when something of another entity pushes them apart; prints
// "Ragdoll separation flags: %04lx (%d)\n" at developer level 2.
void FixRagdollSeparation(RagdollRecord &ragdoll, CBaseEntity *owner);
// Builds the model's collision set (once per model index: a set that exists
// is kept) from its "collisionrules" blocks or, without one, lets every pair
// collide but children with their parents.
void ApplyRagdollCollisionRules(RagdollRecord &ragdoll, const PhysCollideSet *collide, int modelIndex);
// Reads the "animatedfriction" blocks of the model's collision text.
void SetupRagdollAnimatedFriction(RagdollRecord &ragdoll, int modelIndex);
// Frees the joints, the objects and the group; the record becomes empty.
void DestroyRagdollElements(RagdollRecord &ragdoll);
// Whether every element sleeps (true for an empty ragdoll).
bool AreRagdollElementsAsleep(const RagdollRecord &ragdoll);
// Writes the element's object placement into its bone's matrix; a child is
// kept at its parent's frame offset, so the parent's matrix must be written
// first. False when the element has no bone.
bool ReadRagdollBoneMatrix(const RagdollRecord &ragdoll, Matrix3x4 *bones, int element);
// The bone indices of the model's "solid" blocks, at most 24; the count.
int ListRagdollBoneIndices(int *boneIndices, StudioModelHeader *studioModel, const PhysCollideSet *collide);
// The box around the origin and every element's collision model.
void ComputeRagdollBounds(const RagdollRecord &ragdoll, const Vector &origin, Vector &mins, Vector &maxs);

#ifndef CLIENT_DLL
// The level-wide low-violence switch, recomputed at every level load.
bool RagdollLowViolenceState();
void UpdateRagdollLowViolence(const char *mapName);
// Tests set the switch directly.
void SetRagdollLowViolenceState(bool lowViolence);
#endif
