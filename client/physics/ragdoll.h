// Client ragdolls: the ragdoll object a client ragdoll entity owns
// (CRagdoll behind IRagdoll), its building from an animated model
// (BuildClientRagdoll) and the list of entities ragdolled in the current
// tick that impact effects consult.
//
// A client ragdoll is up to 24 physics objects in the client's environment,
// one per "solid" block of the model's collision data, joined by the
// "ragdollconstraint" blocks' joints (the ragdoll module shared with the
// server builds them). Each frame it answers its origin (element 0's),
// bounds and bone matrices from the objects and decides when a ragdoll that
// has stopped moving goes to sleep: less than 1 unit of movement on every
// axis per update for "ragdoll_sleepaftertime" seconds (3.5).
//
// Saved games hold each element's bone, parent and joint offset, and the
// physics state of its object and joint (through the "Physics" block, which
// knows each element by its model); a restore takes the objects and joints
// back as they were saved and activates them again with the model's
// collision data.
#pragma once

#include "game_shared/save/datadesc.h"
#include "game_shared/physics/ragdoll.h"
#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

class C_BaseAnimating;
class C_BaseEntity;
class ConVar;
class StudioModelHeader;
struct CBoneAccessor;

extern ConVar ragdoll_sleepaftertime;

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
	// Destroys the elements' joints, objects and joint group.
	~CRagdoll() override;
	CRagdoll(const CRagdoll &) = delete;
	CRagdoll &operator=(const CRagdoll &) = delete;

	// Builds the elements in the client's environment from the model's
	// collision data, with the killing force on the force bone and the move
	// between the previous and current bones (dt apart) as velocity, and
	// wakes them; false, and no element, without collision data, with more
	// than 24 solids or without an environment. The entity moves by its
	// element 0 from here on.
	bool InitFromBones(C_BaseAnimating *entity, StudioModelHeader *model, const Vector &force, int forceBone,
		const Matrix3x4 *currentBones, const Matrix3x4 *previousBones, float dt);

	void WriteSimulatedBones(CBoneAccessor &bones, int boneCount, unsigned char *simulated) override;
	const Vector &CurrentOrigin() override;
	void CurrentBounds(Vector &mins, Vector &maxs) override;
	int ElementCount() override { return m_ragdoll.listCount; }
	IPhysicsObject *ElementObject(int element) override;
	void DrawCollisionWireframe() override;
	// At most once per client time: whether all sleep, the bounds, joint
	// repair, and the settle check that puts a still ragdoll to sleep.
	void PhysicsUpdate(IPhysicsObject *object) override;

	// A hit restarts the settle count.
	void ResetSettleTimer();
	// Each element's world pose from its object.
	void CapturePoses();
	// What a restore read is held to the set: an element count outside
	// 0..24 is none, a parent that is no other element and a negative bone
	// become -1.
	void CheckRestored();
	// After a restore: the restored objects and joints activated again with
	// the model's collision data. Without collision data, or when an
	// element's object did not come back, whatever came back is destroyed and
	// the ragdoll has no elements.
	void Reactivate(C_BaseAnimating *entity, StudioModelHeader *model);
	// The radius from the model's render bounds (half their diagonal).
	void RebuildRadius(C_BaseAnimating *entity);
	const RagdollRecord &Elements() const { return m_ragdoll; }
	RagdollRecord &Elements() { return m_ragdoll; }
	const Matrix3x4 &ElementPose(int element) const { return m_ElementPoses[element]; }
	float Radius() const { return m_flRadius; }
	float LastMoved() const { return m_flLastMoved; }
	bool AllAsleep() const { return m_bAllAsleep; }
	// Destroys the elements and empties the ragdoll.
	void Clear();

	RagdollRecord m_ragdoll;
	Vector m_vecMins;
	Vector m_vecMaxs;
	Vector m_vecOrigin;
	float m_flRadius;
	float m_flLastUpdate;
	bool m_bAllAsleep;
	Vector m_vecLastOrigin;
	float m_flLastMoved;
	// Each element's world pose as last captured.
	Matrix3x4 m_ElementPoses[RAGDOLL_MAX_ELEMENTS];
};

// The ragdoll object of an animated model: force on the force bone is the
// killing impulse, poses A and B the model's bones dt apart (A the earlier)
// and start the bones its elements start in (B when null). Without element:
// "Bad ragdoll for %s\n" (the model's name) and null.
CRagdoll *BuildClientRagdoll(C_BaseAnimating *entity, StudioModelHeader *model, const Vector &force, int forceBone,
	const Matrix3x4 *poseA, const Matrix3x4 *poseB, const Matrix3x4 *start, float dt);

// The entities that became ragdolls in the engine's current tick: entries of
// other ticks are dropped before every addition and query.
void NoteRagdollCreatedThisTick(C_BaseEntity *entity);
bool WasRagdollCreatedThisTick(C_BaseEntity *entity);
