/*
 * Runs a magnet that holds metal physics objects by constraining them to its own physics object.
 * Contact drives it: PhysicsCollided filters what was hit, and Hold creates the constraint and
 * records it with the entity in m_MagnettedEntities. An entry leaves singly when its constraint
 * breaks, or with all the others in DetachAll, which turning off and removal both use. That list,
 * the constraints and m_flTotalMass have to change together. With the suck flag, a contact also
 * draws in loose objects below the magnet.
 */
#include "server/physics/physmagnet.h"

#include <cstring>

#include "engine/contents.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ienginetrace.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/physics/physicsglue.h"
#include "game_shared/physics/physicssaverestore.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physconstraint.h"
#include "server/physics/physicshook.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"
#include "tier1/mathlib.h"

REGISTER_ENTITY_FACTORY(phys_magnet, CPhysMagnet);

namespace
{
// Limits are given in pounds; the constraint takes kilograms.
constexpr float kPoundsToKilograms = 0.45454544f;
constexpr float kHeldShadowCastDistance = 2048.0f;
constexpr float kShadowRestoreDelay = 2.0f;
// The most entities one pull collects, which is also the size of the array they are gathered in.
constexpr int kMaxPulled = 20;
constexpr float kPullRadius = 80.0f;
// Objects of this mass or more are left where they are by the pull; a direct touch can still
// attach them.
constexpr float kPullMassLimit = 5000.0f;
constexpr float kPullInterval = 2.0f;

CUtlVectorDataOps<magnetted_objects_t> g_MagnettedObjectsOps;

} // namespace

// Each entry saves its constraint through the physics operations and its entity as a handle, so a
// restored magnet still knows which constraint holds what.
BEGIN_SIMPLE_DATADESC(magnetted_objects_t)
	DEFINE_CUSTOM_FIELD(pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(hEntity, FIELD_EHANDLE),
END_DATADESC()

BEGIN_SEND_TABLE(DT_PhysMagnet)
	MakeSendPropTable("baseclass", 0, &DT_BaseAnimating),
END_SEND_TABLE(DT_PhysMagnet)

IMPLEMENT_SERVER_CLASS_RECORD(CPhysMagnet, DT_PhysMagnet)

CServerClassRecord *CPhysMagnet::GetNetworkClass()
{
	return &g_CPhysMagnet_ServerClass;
}

BEGIN_DATADESC(CPhysMagnet)
	DEFINE_KEYFIELD(m_massScale, FIELD_FLOAT, "massScale"),
	DEFINE_KEYFIELD(m_iszOverrideScript, FIELD_STRING, "overridescript"),
	DEFINE_KEYFIELD(m_iMaxObjectsAttached, FIELD_INTEGER, "maxobjects"),
	DEFINE_KEYFIELD(m_forceLimit, FIELD_FLOAT, "forcelimit"),
	DEFINE_KEYFIELD(m_torqueLimit, FIELD_FLOAT, "torquelimit"),
	DEFINE_CUSTOM_FIELD(m_MagnettedEntities, &g_MagnettedObjectsOps),
	DEFINE_CUSTOM_FIELD(m_pConstraintGroup, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINTGROUP)),
	DEFINE_FIELD(m_bActive, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bHasHitSomething, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flTotalMass, FIELD_FLOAT),
	DEFINE_FIELD(m_flRadius, FIELD_FLOAT),
	DEFINE_FIELD(m_flNextSuckTime, FIELD_TIME),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_OUTPUT(m_OnMagnetAttach, "OnAttach"),
	DEFINE_OUTPUT(m_OnMagnetDetach, "OnDetach"),
END_DATADESC()

// The magnet lets go of what it holds when it is removed, while what it
// holds is still in the entity list: at level shutdown the held objects are
// queued for deletion beside it, and its destructor (which still drops a
// hold left by a magnet deleted without removal) then finds nothing to
// resolve.
CPhysMagnet::~CPhysMagnet()
{
	DetachAll();
}

void CPhysMagnet::PrepareForRemoval()
{
	DetachAll();
	BaseClass::PrepareForRemoval();
}

void CPhysMagnet::PrecacheAssets()
{
	PrecacheModelFile(m_ModelName);
	BaseClass::PrecacheAssets();
}

void CPhysMagnet::SpawnEntity()
{
	// Precaching comes first because AssignModel below needs the model loaded.
	PrecacheAssets();
	SetMoveKind(MOVETYPE_NONE);
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	AssignModel(m_ModelName);
	StoreTakeDamageMode(1);

	PhysSolid solid;
	PhysParseFirstModelSolid(solid, this, GetModelNumber());
	// A scale of 0 or less leaves the model's mass alone; a scale of 2 turns 500 into 1000. The
	// override script is applied afterwards and so works on the scaled solid. Both must come
	// before the physics object is created from it.
	if (m_massScale > 0.0f)
		solid.params.mass *= m_massScale;
	PhysicsApplySolidOverride(solid, m_iszOverrideScript);
	IPhysicsObject *object =
		CreatePhysicsFromModel(CollisionProp()->SolidKind(), CollisionProp()->SolidFlagBits(), true, &solid);
	if (object)
	{
		// The two flags are independent: a magnet can be awake and yet have its motion disabled.
		if (!(m_spawnflags & SF_MAGNET_ASLEEP))
			object->Wake();
		if (m_spawnflags & SF_MAGNET_MOTIONDISABLED)
			object->EnableMotion(false);
	}
	m_bActive = true;
	m_pConstraintGroup = nullptr;
	m_flTotalMass = 0.0f;
	// Zero lets the first contact pull at once instead of waiting out an interval.
	m_flNextSuckTime = 0.0f;
}

bool CPhysMagnet::IsHolding(CBaseEntity *entity) const
{
	for (const magnetted_objects_t &held : m_MagnettedEntities)
	{
		if (held.hEntity.Get() == entity)
			return true;
	}
	return false;
}

// Asks the surface that was touched first, then the model as a whole, so an object can qualify
// even if the part hit is of another material.
bool CPhysMagnet::IsMetal(CBaseEntity *other, int surfaceProp) const
{
	if (g_pSurfaceProps)
	{
		const int material = g_pSurfaceProps->GetGameMaterial(surfaceProp);
		if (material == 'M' || material == 'P')
			return true;
	}
	auto *animating = dynamic_cast<CBaseAnimating *>(other);
	if (!animating)
		return false;
	StudioModelHeader *model = animating->StudioHeader();
	const char *surface = model ? ModelSurfacePropName(model) : nullptr;
	// Only the first five letters are compared, so a name such as "metalgrate" passes as well.
	return surface && strncmp(surface, "metal", 5) == 0;
}

// Handles a contact in stages: note the hit, pull, check for room, then attach. The early returns
// matter, since only a contact that gets through all of them fires the attach output and reaches
// the base class.
void CPhysMagnet::PhysicsCollided(int index, CGameCollisionEvent *event)
{
	if (!event || index < 0 || index > 1)
		return;
	const int otherIndex = !index;
	CBaseEntity *other = event->pEntities[otherIndex];
	if (!other || !other->CollisionProp()->IsSolid())
		return;

	// Set for any solid entity, metal or not, and even while the magnet is off.
	m_bHasHitSomething = true;
	PullNearbyObjects(other);

	// A maximum of 0 means no limit. With a maximum of 3, the fourth object is turned away here
	// until one of the others is let go.
	if (!m_bActive || (m_iMaxObjectsAttached != 0 && m_MagnettedEntities.Count() >= m_iMaxObjectsAttached))
		return;

	IPhysicsObject *otherObject = event->pObjects[otherIndex];
	// In this mode the magnet attaches nothing and clears its way instead: what can be damaged
	// takes its full health as damage, what can be moved is removed, and the rest is only
	// reported. The jeep is exempt.
	if (m_spawnflags & SF_MAGNET_COAST_HACK)
	{
		if (strcmp(other->GetClassname(), "prop_vehicle_jeep") == 0)
			return;
		if (other->m_takedamage >= 2)
		{
			CTakeDamageInfo info(this, this, static_cast<float>(other->m_iHealth), DMG_HELD_KILL);
			other->TakeDamage(info);
		}
		else if (otherObject && otherObject->IsMoveable())
			UTIL_RemoveEntity(other);
		else
			Warning("CPhysMagnet %s:%d blocking magnet\n", other->GetClassname(), other->EntityIndex());
		return;
	}

	if (!IsMetal(other, event->surfaceProps[otherIndex]))
		return;

	// Only a movable physics entity gets a constraint. Other metal skips this block but still
	// counts as an attachment for the output below.
	if (other->m_MoveType == MOVETYPE_VPHYSICS && otherObject && otherObject->IsMoveable())
	{
		// A held object keeps touching the magnet. Returning here prevents a second constraint, a
		// doubled mass and a repeated output.
		if (IsHolding(other))
			return;
		Hold(other, otherObject, event);
	}

	PullNearbyObjects(other);
	m_OnMagnetAttach.FireWithoutValue(this, this);
	BaseClass::PhysicsCollided(index, event);
}

// Joins the object to the magnet and records it. Nothing is recorded if the constraint cannot be
// made, so each entry added here has one to destroy later.
void CPhysMagnet::Hold(CBaseEntity *other, IPhysicsObject *otherObject, CGameCollisionEvent *event)
{
	IPhysicsObject *own = PhysicsObject();
	if (!own || !g_pPhysicsEnvironment)
		return;
	other->StoreShadowCastDistance(kHeldShadowCastDistance);

	ConstraintBreakParams limits = {};
	limits.strength = 1.0f;
	// A limit of 1000 pounds is passed on as about 454.5 kilograms.
	limits.forceLimit = m_forceLimit * kPoundsToKilograms;
	limits.torqueLimit = m_torqueLimit * kPoundsToKilograms;
	limits.bodyMassScale[0] = 1.0f;
	limits.bodyMassScale[1] = 1.0f;
	limits.isActive = true;

	IPhysicsConstraint *constraint;
	if (m_spawnflags & SF_MAGNET_ALLOWROTATION)
	{
		// The magnet's origin stands in when the event carries no contact point.
		Vector contact = CurrentAbsOrigin();
		if (event->pInternalData)
			event->pInternalData->GetContactPoint(contact);
		BallSocketParams ball = {};
		// The same world point is expressed in the space of each object, so the joint sits at the
		// contact and the object can swing around it.
		own->WorldToLocal(&ball.constraintPosition[0], contact);
		otherObject->WorldToLocal(&ball.constraintPosition[1], contact);
		ball.constraint = limits;
		constraint = g_pPhysicsEnvironment->CreateBallsocketConstraint(own, otherObject, m_pConstraintGroup, ball);
	}
	else
	{
		FixedParams fixed = {};
		Matrix3x4 worldToMagnet;
		InvertRigidMatrix3x4(PhysicsObjectToWorld(own), worldToMagnet);
		// Gives the object's placement as seen from the magnet, so it is held exactly as it was on
		// contact. With no rotation, a magnet at height 100 and an object at height 60 give an
		// offset of -40 along z.
		ConcatMatrix3x4(worldToMagnet, PhysicsObjectToWorld(otherObject), fixed.attachedRefXform);
		fixed.constraint = limits;
		constraint = g_pPhysicsEnvironment->CreateFixedConstraint(own, otherObject, m_pConstraintGroup, fixed);
	}
	if (!constraint)
		return;
	constraint->SetGameData(this);

	magnetted_objects_t held;
	held.pConstraint = constraint;
	held.hEntity = other;
	m_MagnettedEntities.AddToTail(held);
	// Counted only once the entry exists. ConstraintBroken subtracts the mass the object has at
	// that later time.
	m_flTotalMass += otherObject->GetMass();
}

// Nudges loose physics objects beneath the magnet towards it, at most once per interval however
// many contacts arrive.
void CPhysMagnet::PullNearbyObjects(CBaseEntity *justHit)
{
	if (!(m_spawnflags & SF_MAGNET_SUCK) || !m_bActive || gpGlobals->m_flCurTime < m_flNextSuckTime)
		return;
	const Matrix3x4 &toWorld = EntityToWorld();
	Vector suckPoint, pullPoint;
	// Both points are in the magnet's own space and turn with it. The search is centred 96 units
	// below, and objects are drawn to a point 64 below, which is nearer the magnet.
	TransformPoint3x4(Vector(0, 0, -96), toWorld, suckPoint);
	TransformPoint3x4(Vector(0, 0, -64), toWorld, pullPoint);

	CBaseEntity *list[kMaxPulled];
	CFlaggedEntitiesEnum found(list, kMaxPulled, 0);
	const int count = UTIL_CollectEntitiesInSphere(suckPoint, kPullRadius, &found);
	const Vector centre = GetWorldCentre();
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity *entity = list[i];
		// The entity just hit is left out, as it is already at the magnet.
		if (!entity || entity == justHit || entity == this || entity->m_MoveType != MOVETYPE_VPHYSICS)
			continue;
		IPhysicsObject *object = entity->PhysicsObject();
		if (!object || object->GetMass() >= kPullMassLimit)
			continue;
		const Vector target = entity->GetWorldCentre();
		CTraceResult trace;
		UTIL_TraceLineIgnore(centre, target, MASK_SHOT, this, COLLISION_GROUP_NONE, &trace);
		// A fraction of 1 means nothing lies between; otherwise the first thing hit must be the
		// entity itself. Objects behind a wall or another object are not pulled.
		if (trace.m_flFraction != 1.0f && trace.m_pEnt != entity)
			continue;
		Vector direction = pullPoint - target;
		VectorNormalize(direction);
		const Vector velocity = direction * (object->GetMass() * 5.0f);
		object->AddVelocity(&velocity, nullptr);
	}
	// Set even if nothing was found, so an empty search also waits 2 seconds before the next.
	m_flNextSuckTime = gpGlobals->m_flCurTime + kPullInterval;
}

// Lets go of the one object whose constraint gave way; the rest stay held.
void CPhysMagnet::ConstraintBroken(IPhysicsConstraint *constraint)
{
	for (int i = 0; i < m_MagnettedEntities.Count(); ++i)
	{
		if (m_MagnettedEntities[i].pConstraint != constraint)
			continue;
		// The entity may be gone already, in which case its mass cannot be read and the total is
		// left as it is.
		if (CBaseEntity *entity = m_MagnettedEntities[i].hEntity.Get())
		{
			if (IPhysicsObject *object = entity->PhysicsObject())
				m_flTotalMass -= object->GetMass();
		}
		// Removing shifts the later entries, which does no harm because the loop ends at once. The
		// entry goes before the constraint is destroyed, so a later DetachAll cannot destroy it
		// again.
		m_MagnettedEntities.Remove(i);
		break;
	}
	m_OnMagnetDetach.FireWithoutValue(this, this);
	if (g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyConstraint(constraint);
}

// Releases everything without firing the detach output, which belongs to broken constraints.
// Calling it again is harmless, as the list is then empty.
void CPhysMagnet::DetachAll()
{
	for (magnetted_objects_t &held : m_MagnettedEntities)
	{
		// Undoes the longer shadow distance that Hold gave the object; an entity already deleted
		// is skipped, but its constraint is still destroyed.
		if (CBaseEntity *entity = held.hEntity.Get())
			entity->SetShadowCastDistance(0.0f, kShadowRestoreDelay);
		if (g_pPhysicsEnvironment)
			g_pPhysicsEnvironment->DestroyConstraint(held.pConstraint);
	}
	m_MagnettedEntities.Purge();
	m_flTotalMass = 0.0f;
}

void CPhysMagnet::InputTurnOn(inputdata_t &)
{
	// Picks nothing up by itself: objects attach at their next contact.
	m_bActive = true;
}

void CPhysMagnet::InputTurnOff(inputdata_t &)
{
	// Cleared along with the release, so a contact that follows does not attach the objects again.
	m_bActive = false;
	DetachAll();
}

void CPhysMagnet::InputToggle(inputdata_t &data)
{
	// Goes through the two inputs, so toggling off also drops what is held.
	if (m_bActive)
		InputTurnOff(data);
	else
		InputTurnOn(data);
}
