// Constraint entities: phys_hinge, phys_ballsocket, phys_slideconstraint,
// phys_constraint (a weld), phys_pulleyconstraint, phys_lengthconstraint and
// phys_ragdollconstraint join two physics objects (or one and the world) at
// level start through the physics engine's constraints; info_constraint_anchor
// names a point on its parent that constraints attach to, and
// phys_constraintsystem gathers constraints into one engine group.
//
// A constraint entity finds its objects ("attach1" for side 0, "attach2"
// for side 1; an empty name is the world, an anchor of that name wins over
// an entity), builds its engine constraint, turns it on and off ("TurnOn",
// "TurnOff"), breaks ("Break", or the engine's report through
// CPhysConstraintEvents as "ConstraintBroken": off, "breaksound", "OnBreak",
// removed) and moves its partner when one of its objects is teleported.
// Break limits are given in pounds and handed to the engine in kilograms.
// Non-finite "forcelimit" and "torquelimit" values are taken as 0 (no limit).
#pragma once

#include "engine/ivphysics.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

#define SF_CONSTRAINT_DISABLE_COLLISION 0x0001
#define SF_SLIDE_LIMIT_ENDS 0x0002
#define SF_PULLEY_RIGID 0x0002
#define SF_LENGTH_RIGID 0x0002
#define SF_RAGDOLL_FREEMOVEMENT 0x0002
#define SF_CONSTRAINT_START_INACTIVE 0x0004
#define SF_CONSTRAINT_ASSUME_WORLD_GEOMETRY 0x0008

// What a constraint joins, found before it is built.
struct ConstraintSetupInfo
{
	IPhysicsObject *pObjects[2];
	Vector anchorPosition[2];   // each side's anchor in its object's space (zero without an anchor)
	float massScale[2];
	bool isSwapped;             // "attach1" was moved to side 1, the world to side 0
};

class CPhysConstraint : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	CPhysConstraint();
	~CPhysConstraint() override;
	const char *GetDeclaredClassName() override { return "CPhysConstraint"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ActivateOnLevelStart() override;
	void OnSystemEvent(CBaseEntity *watched, int eventType, void *params) override;

	// Switches the constraint off (the objects are free again).
	virtual void Disengage();
	// The engine constraint of this kind between the info's objects.
	virtual IPhysicsConstraint *BuildEngineConstraint(IPhysicsConstraintGroup *group,
		const ConstraintSetupInfo &info) = 0;

	bool EstablishConstraint();
	void ResolveAttachments(ConstraintSetupInfo &info);
	void FillBreakParams(ConstraintBreakParams &params, const ConstraintSetupInfo &info);
	IPhysicsConstraintGroup *FindConstraintGroup();
	void HandleBreak();

	void InputBreak(inputdata_t &data);
	void InputOnBreak(inputdata_t &data);
	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);

	IPhysicsConstraint *m_pConstraint = nullptr;
	string_t m_nameAttach1 = nullptr;
	string_t m_nameAttach2 = nullptr;
	string_t m_breakSound = nullptr;
	string_t m_nameSystem = nullptr;
	float m_forceLimit = 0.0f;
	float m_torqueLimit = 0.0f;
	int m_teleportTick = -1;
	CBaseEntityOutput m_OnBreak;

protected:
	// Watches the entities of both objects for teleports.
	void RegisterForTeleports(IPhysicsObject *object0, IPhysicsObject *object1);
	// Breaks and keeps to the world: the objects' collisions are switched
	// off while the constraint holds (spawn flag 0x01).
	void DisableCollisions(IPhysicsObject *object0, IPhysicsObject *object1);
};

class CPhysHinge : public CPhysConstraint
{
public:
	typedef CPhysConstraint BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysHinge"; }
	void SpawnEntity() override;
	void Disengage() override;
	void DrawDebugShapes() override;
	IPhysicsConstraint *BuildEngineConstraint(IPhysicsConstraintGroup *group, const ConstraintSetupInfo &info) override;
	void InputSetVelocity(inputdata_t &data);

	HingeParams m_hinge = {};
	float m_hingeFriction = 0.0f;
	float m_systemLoadScale = 0.0f;
};

// Adds no fields to the base's description.
class CPhysBallSocket : public CPhysConstraint
{
public:
	typedef CPhysConstraint BaseClass;

	const char *GetDeclaredClassName() override { return "CPhysBallSocket"; }
	IPhysicsConstraint *BuildEngineConstraint(IPhysicsConstraintGroup *group, const ConstraintSetupInfo &info) override;
};

class CPhysSlideConstraint : public CPhysConstraint
{
public:
	typedef CPhysConstraint BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysSlideConstraint"; }
	IPhysicsConstraint *BuildEngineConstraint(IPhysicsConstraintGroup *group, const ConstraintSetupInfo &info) override;
	void InputSetVelocity(inputdata_t &data);

	Vector m_axisEnd = Vector(0.0f, 0.0f, 0.0f);
	float m_slideFriction = 0.0f;
	float m_systemLoadScale = 0.0f;
};

// Adds no fields to the base's description.
class CPhysFixed : public CPhysConstraint
{
public:
	typedef CPhysConstraint BaseClass;

	const char *GetDeclaredClassName() override { return "CPhysFixed"; }
	IPhysicsConstraint *BuildEngineConstraint(IPhysicsConstraintGroup *group, const ConstraintSetupInfo &info) override;
};

class CPhysPulley : public CPhysConstraint
{
public:
	typedef CPhysConstraint BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysPulley"; }
	void DrawDebugShapes() override;
	IPhysicsConstraint *BuildEngineConstraint(IPhysicsConstraintGroup *group, const ConstraintSetupInfo &info) override;

	Vector m_position2 = Vector(0.0f, 0.0f, 0.0f);
	Vector m_offset[2] = {};
	float m_addLength = 0.0f;
	float m_gearRatio = 0.0f;
};

class CPhysLength : public CPhysConstraint
{
public:
	typedef CPhysConstraint BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysLength"; }
	void DrawDebugShapes() override;
	IPhysicsConstraint *BuildEngineConstraint(IPhysicsConstraintGroup *group, const ConstraintSetupInfo &info) override;

	Vector m_offset[2] = {};
	Vector m_vecAttach = Vector(0.0f, 0.0f, 0.0f);
	float m_addLength = 0.0f;
	float m_minLength = 0.0f;
};

class CRagdollConstraint : public CPhysConstraint
{
public:
	typedef CPhysConstraint BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CRagdollConstraint"; }
	IPhysicsConstraint *BuildEngineConstraint(IPhysicsConstraintGroup *group, const ConstraintSetupInfo &info) override;

	float m_xmin = 0.0f, m_xmax = 0.0f, m_ymin = 0.0f, m_ymax = 0.0f, m_zmin = 0.0f, m_zmax = 0.0f;
	float m_xfriction = 0.0f, m_yfriction = 0.0f, m_zfriction = 0.0f;
};

class CConstraintAnchor : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CConstraintAnchor"; }
	void SpawnEntity() override;

	float m_massScale = 1.0f;
};

class CPhysConstraintSystem : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	~CPhysConstraintSystem() override;
	const char *GetDeclaredClassName() override { return "CPhysConstraintSystem"; }
	void SpawnEntity() override;

	IPhysicsConstraintGroup *m_pMachine = nullptr;
	int m_additionalIterations = 0;
};

// The handler the physics environment reports broken constraints to.
class CPhysConstraintEvents final : public IPhysicsConstraintEvent
{
public:
	void ConstraintBroken(IPhysicsConstraint *constraint) override;
};
// The handler of constraint events: a broken constraint's entity gets
// "ConstraintBroken" (CPhysConstraintEvents).
IPhysicsConstraintEvent *PhysConstraintEvents();

// The named anchors of the level (emptied when the level's entities are gone).
class IGameSystem *ConstraintAnchorList();

// A break limit in pounds as the engine takes it (kilograms); a limit that
// is not finite is none.
float ConstraintLimitToKilograms(float pounds);

// Moves the partner of a teleported entity along with it: both objects need
// an entity; the one that was not teleported (moving by physics) keeps its
// placement relative to the teleported one.
void PhysicsTeleportConstrainedPartner(CBaseEntity *teleported, IPhysicsObject *object0, IPhysicsObject *object1,
	const Vector &prevOrigin, const QAngle &prevAngles, bool physicsRotate);
