// Client ragdolls: the ragdoll object a client ragdoll entity owns
// (CRagdoll behind IRagdoll), its building from an animated model
// (BuildClientRagdoll) and the list of entities ragdolled in the current
// tick that impact effects consult.
//
// The client has no physics simulation of its own yet: a client ragdoll's
// elements are the hit boxes of the model's current hit-box set, each
// holding its bone's matrix of the pose the model had when it became a
// ragdoll. The ragdoll then lies as the model last stood; it answers its
// origin, bounds and bone matrices from those elements, saves and restores
// them, and has no physics objects or constraints (its elements answer
// none).
#pragma once

#include "game_shared/datadesc.h"
#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

#define RAGDOLL_MAX_ELEMENTS 24

class C_BaseAnimating;
class C_BaseEntity;
class IPhysicsObject;
class IPhysicsConstraint;
class IPhysicsConstraintGroup;
class StudioModelHeader;
struct CBoneAccessor;

struct RagdollElement
{
	Vector originParentSpace;          // the joint in the parent element's space
	IPhysicsObject *pObject;           // the element's rigid body (none here)
	IPhysicsConstraint *pConstraint;   // the joint to the parent (none here)
	int parentIndex;                   // -1 for the root
};

// The animated-friction settings of a model's ragdoll.
struct RagdollAnimatedFriction
{
	float flFrictionTimeIn;
	float flFrictionTimeOut;
	float flFrictionTimeHold;
	int iMinAnimatedFriction;
	int iMaxAnimatedFriction;
};

struct RagdollElementSet
{
	int listCount;                     // elements, 0 to 24
	IPhysicsConstraintGroup *pGroup;   // none here
	RagdollElement list[RAGDOLL_MAX_ELEMENTS];
	int boneIndex[RAGDOLL_MAX_ELEMENTS]; // the bone each element holds; -1 for none
	RagdollAnimatedFriction animfriction;
};

class IRagdoll
{
public:
	virtual ~IRagdoll() = default;
	// Writes each element's matrix into its bone's matrix of the accessor and
	// marks that bone in simulated (boneCount entries).
	virtual void WriteSimulatedBones(CBoneAccessor &bones, int boneCount, unsigned char *simulated) = 0;
	virtual const Vector &CurrentOrigin() = 0;
	// The bounds around the origin.
	virtual void CurrentBounds(Vector &mins, Vector &maxs) = 0;
	virtual int ElementCount() = 0;
	virtual IPhysicsObject *ElementObject(int element) = 0;
	virtual void DrawCollisionWireframe() = 0;
	virtual void PhysicsUpdate(IPhysicsObject *object) = 0;
};

class CRagdoll : public IRagdoll
{
public:
	DECLARE_DATADESC_MAP()

	CRagdoll();
	~CRagdoll() override = default;
	CRagdoll(const CRagdoll &) = delete;
	CRagdoll &operator=(const CRagdoll &) = delete;

	// Elements from the hit boxes of the entity's current hit-box set, each
	// holding its bone of bones (the pose the ragdoll starts from); false,
	// and no element, when the set has none or more than 24, or a bone is
	// not the model's.
	bool InitFromHitboxes(C_BaseAnimating *entity, StudioModelHeader *model, const Matrix3x4 *bones);

	void WriteSimulatedBones(CBoneAccessor &bones, int boneCount, unsigned char *simulated) override;
	const Vector &CurrentOrigin() override;
	void CurrentBounds(Vector &mins, Vector &maxs) override;
	int ElementCount() override { return m_ragdoll.listCount; }
	IPhysicsObject *ElementObject(int element) override;
	void DrawCollisionWireframe() override;
	void PhysicsUpdate(IPhysicsObject *object) override;

	// A hit restarts the settle count.
	void ResetSettleTimer();
	// What a restore read is held to the set: an element count outside
	// 0..24 is none, a parent that is no other element and a negative bone
	// become -1.
	void CheckRestored();
	// After a restore: the count, parents and bones checked (a bone the model
	// lacks becomes -1), the elements' boxes read again from the model's hit
	// boxes of their bones (an element whose bone has none keeps a point)
	// and the bounds recomputed.
	void Reactivate(C_BaseAnimating *entity, StudioModelHeader *model);
	// The radius from the model's render bounds (half their diagonal).
	void RebuildRadius(C_BaseAnimating *entity);
	const RagdollElementSet &Elements() const { return m_ragdoll; }
	RagdollElementSet &Elements() { return m_ragdoll; }
	const Matrix3x4 &ElementPose(int element) const { return m_ElementPoses[element]; }
	float Radius() const { return m_flRadius; }
	float LastMoved() const { return m_flLastMoved; }
	// Empties the ragdoll (no elements).
	void Clear();

	RagdollElementSet m_ragdoll;
	Vector m_vecMins;
	Vector m_vecMaxs;
	Vector m_vecOrigin;
	float m_flRadius;
	float m_flLastUpdate;
	bool m_bAllAsleep;
	Vector m_vecLastOrigin;
	float m_flLastMoved;
	// Each element's held bone matrix and its hit box in the bone's space.
	Matrix3x4 m_ElementPoses[RAGDOLL_MAX_ELEMENTS];
	Vector m_ElementMins[RAGDOLL_MAX_ELEMENTS];
	Vector m_ElementMaxs[RAGDOLL_MAX_ELEMENTS];

private:
	void ComputeBounds();
};

// The ragdoll object of an animated model: forcePosition and force are the
// killing impulse, poses A and B the model's bones 0.1 s apart and start the
// bones it lies in (B when null), dt their interval. Without element: "Bad
// ragdoll for %s\n" (the model's name) and null.
CRagdoll *BuildClientRagdoll(C_BaseAnimating *entity, StudioModelHeader *model, const Vector &force, int forceBone,
	const Matrix3x4 *poseA, const Matrix3x4 *poseB, const Matrix3x4 *start, float dt);

// The entities that became ragdolls in the engine's current tick: entries of
// other ticks are dropped before every addition and query.
void NoteRagdollCreatedThisTick(C_BaseEntity *entity);
bool WasRagdollCreatedThisTick(C_BaseEntity *entity);
