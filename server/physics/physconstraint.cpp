/*
 * Turns map-placed constraint entities into physics engine constraints between two bodies, or
 * between one body and the world. Anchors record themselves and constraint systems create their
 * groups at spawn; on level activation EstablishConstraint resolves both ends, has the subclass's
 * BuildEngineConstraint create the joint, and stores the entity as the joint's game data. Break
 * reports travel back through that game data to HandleBreak, which releases the bodies, plays a
 * sound, fires the output and removes the entity. Builders rely on ResolveAttachments having put
 * the world, when it takes part, at index 0.
 */
#include "server/physics/physconstraint.h"

#include <cmath>

#include "game_shared/entity/movekinds.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/geometryutils.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/physicssaverestore.h"
#include "server/physics/physicssolver.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "tier1/utlvector.h"

// These map class names choose which BuildEngineConstraint override runs. The plain
// phys_constraint is the rigid CPhysFixed joint, not the shared base class.
REGISTER_ENTITY_FACTORY(phys_hinge, CPhysHinge);
REGISTER_ENTITY_FACTORY(phys_ballsocket, CPhysBallSocket);
REGISTER_ENTITY_FACTORY(phys_slideconstraint, CPhysSlideConstraint);
REGISTER_ENTITY_FACTORY(phys_constraint, CPhysFixed);
REGISTER_ENTITY_FACTORY(phys_pulleyconstraint, CPhysPulley);
REGISTER_ENTITY_FACTORY(phys_lengthconstraint, CPhysLength);
REGISTER_ENTITY_FACTORY(phys_ragdollconstraint, CRagdollConstraint);
REGISTER_ENTITY_FACTORY(info_constraint_anchor, CConstraintAnchor);
REGISTER_ENTITY_FACTORY(phys_constraintsystem, CPhysConstraintSystem);

namespace
{
// Pounds to kilograms.
const float kPoundsToKilograms = 1.0f / 2.2f;
// Directions within this of a world axis are snapped onto it.
const float kAxisSnap = 0.01f;
// The debug overlays a constraint draws its shape for (pivot, bbox, abs box).
const int kConstraintOverlays = 0x2C;
// HandleBreak uses this to choose who receives the sound, while the level below goes into the
// sound parameters themselves.
const float kBreakSoundAttenuation = 1.25f;
const int kBreakSoundLevel = 66;

// An anchor: a named point in its parent's space.
struct ConstraintAnchor
{
	// Used unchanged as a point in the parent's physics object space when the pulley places its
	// rope ends.
	Vector localOrigin;
	// A handle, so an anchor whose parent has since been deleted yields null and
	// ResolveAttachments falls back to a lookup by name.
	CHandle<CBaseEntity> parent;
	string_t name;
	// Ends up in the engine's bodyMassScale for the side this anchor resolves, unless the other
	// side turns out to be the world, which resets both scales to 1.
	float massScale;
};

// Keeps anchors after their entities are gone: CConstraintAnchor copies itself in here and is then
// removed. The entries are not entities, so they have to be purged explicitly when the level
// unloads or they would be found by the next level's constraints.
class CAnchorList : public CAutoGameSystem
{
public:
	CAnchorList() : CAutoGameSystem("CAnchorList") {}
	void OnLevelUnloadAfterEntities() override { m_List.Purge(); }
	void AddToList(const ConstraintAnchor &anchor) { m_List.AddToTail(anchor); }
	// The newest anchor of the name (case-insensitive).
	const ConstraintAnchor *Find(const char *name) const
	{
		// An unset attachment name arrives here as null or empty and must match nothing, so that
		// side can later default to the world.
		if (!name || !name[0])
			return nullptr;
		// Walks from the tail because AddToList appends: if two anchors named "hook" were added,
		// the second one wins.
		for (int i = m_List.Count() - 1; i >= 0; --i)
		{
			if (m_List[i].name && !V_CompareNoCase(m_List[i].name, name))
				return &m_List[i];
		}
		return nullptr;
	}

private:
	CUtlVector<ConstraintAnchor> m_List;
};
CAnchorList g_AnchorList;

// World point into the object's own space. The joint parameters hold such local points so that
// they stay attached as the body moves.
Vector ObjectPoint(IPhysicsObject *object, const Vector &world)
{
	Vector local;
	InverseTransformPoint3x4(world, PhysicsObjectToWorld(object), local);
	return local;
}

// Inverse of ObjectPoint, used to measure rope length and to draw the joint where the bodies are
// now.
Vector WorldPoint(IPhysicsObject *object, const Vector &local)
{
	Vector world;
	TransformPoint3x4(local, PhysicsObjectToWorld(object), world);
	return world;
}

// Rotation only: a direction must not pick up the object's position, which ObjectPoint would
// subtract.
Vector ObjectDirection(IPhysicsObject *object, const Vector &world)
{
	Vector local;
	InverseRotateVector3x4(world, PhysicsObjectToWorld(object), local);
	return local;
}

// Relies on the physics object's game data being its entity; gives null for a missing object.
CBaseEntity *EntityOfObject(IPhysicsObject *object)
{
	return object ? static_cast<CBaseEntity *>(object->GetGameData()) : nullptr;
}

// A null object is not the world, even when no world physics object exists and both pointers are
// null.
bool IsWorld(IPhysicsObject *object)
{
	return object && object == g_pWorldPhysicsObject;
}

// The load of the objects a velocity input drives: inertia (or mass) of
// each movable one, averaged; 1 when none moves.
float SystemLoad(IPhysicsConstraint *constraint, bool useInertia)
{
	float load = 1.0f;
	int count = 0;
	for (IPhysicsObject *object : {constraint->GetReferenceObject(), constraint->GetAttachedObject()})
	{
		// The world and other immovable bodies are left out, so a door hinged to the world is
		// judged by its own load alone.
		if (!object || !object->IsMoveable())
			continue;
		const float part = useInertia ? object->GetInertia().Length() : object->GetMass();
		// The first movable body replaces the default of 1 instead of adding to it. Masses 10 and
		// 30 give (10 + 30) / 2 = 20; a single mass of 10 gives 10.
		load = count == 0 ? part : load + part;
		++count;
		// A sleeping body would not respond to the motor that the caller is about to set.
		object->Wake();
	}
	return count > 0 ? load / static_cast<float>(count) : load;
}
} // namespace

// Attached-to-reference: side 1's placement in side 0's space.
void ComputeRelativeTransform(IPhysicsObject *reference, IPhysicsObject *attached, Matrix3x4 &out)
{
	Matrix3x4 worldToReference;
	InvertRigidMatrix3x4(PhysicsObjectToWorld(reference), worldToReference);
	ConcatMatrix3x4(worldToReference, PhysicsObjectToWorld(attached), out);
}

// The list type is private to this file's unnamed namespace, so other code reaches it through its
// game system interface.
IGameSystem *ConstraintAnchorList()
{
	return &g_AnchorList;
}

// Converts the mapper's break limits: 220 pounds becomes about 100. An infinite or NaN limit
// becomes 0, so it never reaches the engine.
float ConstraintLimitToKilograms(float pounds)
{
	return std::isfinite(pounds) ? pounds * kPoundsToKilograms : 0.0f;
}

// ---------------------------------------------------------------------------
// Data descriptions

BEGIN_DATADESC(CPhysConstraint)
	DEFINE_CUSTOM_FIELD(m_pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_KEYFIELD(m_nameAttach1, FIELD_STRING, "attach1"),
	DEFINE_KEYFIELD(m_nameAttach2, FIELD_STRING, "attach2"),
	DEFINE_KEYFIELD(m_breakSound, FIELD_SOUNDNAME, "breaksound"),
	DEFINE_KEYFIELD(m_nameSystem, FIELD_STRING, "constraintsystem"),
	DEFINE_KEYFIELD(m_forceLimit, FIELD_FLOAT, "forcelimit"),
	DEFINE_KEYFIELD(m_torqueLimit, FIELD_FLOAT, "torquelimit"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Break", InputBreak),
	DEFINE_INPUTFUNC(FIELD_VOID, "ConstraintBroken", InputOnBreak),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_OUTPUT(m_OnBreak, "OnBreak"),
END_DATADESC()

BEGIN_DATADESC(CPhysHinge)
	DEFINE_FIELD(m_hinge.worldPosition, FIELD_POSITION_VECTOR),
	DEFINE_KEYFIELD(m_hinge.worldAxisDirection, FIELD_VECTOR, "hingeaxis"),
	DEFINE_KEYFIELD(m_hingeFriction, FIELD_FLOAT, "hingefriction"),
	DEFINE_KEYFIELD(m_systemLoadScale, FIELD_FLOAT, "systemloadscale"),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetAngularVelocity", InputSetVelocity),
END_DATADESC()

BEGIN_DATADESC(CPhysSlideConstraint)
	DEFINE_KEYFIELD(m_axisEnd, FIELD_POSITION_VECTOR, "slideaxis"),
	DEFINE_KEYFIELD(m_slideFriction, FIELD_FLOAT, "slidefriction"),
	DEFINE_KEYFIELD(m_systemLoadScale, FIELD_FLOAT, "systemloadscale"),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetVelocity", InputSetVelocity),
END_DATADESC()

BEGIN_DATADESC(CPhysPulley)
	DEFINE_KEYFIELD(m_position2, FIELD_POSITION_VECTOR, "position2"),
	DEFINE_ARRAY(m_offset, FIELD_VECTOR, 2),
	DEFINE_KEYFIELD(m_addLength, FIELD_FLOAT, "addlength"),
	DEFINE_KEYFIELD(m_gearRatio, FIELD_FLOAT, "gearratio"),
END_DATADESC()

BEGIN_DATADESC(CPhysLength)
	DEFINE_ARRAY(m_offset, FIELD_VECTOR, 2),
	DEFINE_KEYFIELD(m_vecAttach, FIELD_POSITION_VECTOR, "attachpoint"),
	DEFINE_KEYFIELD(m_addLength, FIELD_FLOAT, "addlength"),
	DEFINE_KEYFIELD(m_minLength, FIELD_FLOAT, "minlength"),
END_DATADESC()

BEGIN_DATADESC(CRagdollConstraint)
	DEFINE_KEYFIELD(m_xmin, FIELD_FLOAT, "xmin"),
	DEFINE_KEYFIELD(m_xmax, FIELD_FLOAT, "xmax"),
	DEFINE_KEYFIELD(m_ymin, FIELD_FLOAT, "ymin"),
	DEFINE_KEYFIELD(m_ymax, FIELD_FLOAT, "ymax"),
	DEFINE_KEYFIELD(m_zmin, FIELD_FLOAT, "zmin"),
	DEFINE_KEYFIELD(m_zmax, FIELD_FLOAT, "zmax"),
	DEFINE_KEYFIELD(m_xfriction, FIELD_FLOAT, "xfriction"),
	DEFINE_KEYFIELD(m_yfriction, FIELD_FLOAT, "yfriction"),
	DEFINE_KEYFIELD(m_zfriction, FIELD_FLOAT, "zfriction"),
END_DATADESC()

BEGIN_DATADESC(CConstraintAnchor)
	DEFINE_KEYFIELD(m_massScale, FIELD_FLOAT, "massScale"),
END_DATADESC()

BEGIN_DATADESC(CPhysConstraintSystem)
	DEFINE_CUSTOM_FIELD(m_pMachine, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINTGROUP)),
	DEFINE_KEYFIELD(m_additionalIterations, FIELD_INTEGER, "additionaliterations"),
END_DATADESC()

// ---------------------------------------------------------------------------
// CPhysConstraint

CPhysConstraint::CPhysConstraint() = default;

// Disengage has to come first because it reads the two bodies from the engine constraint. The
// constraint is destroyed only while the environment still exists.
CPhysConstraint::~CPhysConstraint()
{
	Disengage();
	if (m_pConstraint && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyConstraint(m_pConstraint);
	m_pConstraint = nullptr;
}

void CPhysConstraint::SpawnEntity()
{
	BaseClass::SpawnEntity();
	PrecacheAssets();
}

// The sound is optional; HandleBreak makes the same test before playing it.
void CPhysConstraint::PrecacheAssets()
{
	if (m_breakSound && m_breakSound[0])
		PrecacheScriptSound(m_breakSound);
}

// The joint is built here rather than at spawn because its ends may be entities or anchors that
// spawn after it. A constraint that can't be built has no further use and is removed.
void CPhysConstraint::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (!EstablishConstraint())
		UTIL_RemoveEntity(this);
}

// Asks to be told when either body's entity teleports; the notice arrives in OnSystemEvent. An
// object without an entity is skipped.
void CPhysConstraint::RegisterForTeleports(IPhysicsObject *object0, IPhysicsObject *object1)
{
	if (!g_pNotify)
		return;
	for (IPhysicsObject *object : {object0, object1})
	{
		CBaseEntity *entity = EntityOfObject(object);
		if (entity)
			g_pNotify->AddEntity(this, entity);
	}
}

// Acts only if the mapper set the spawnflag, and tolerates null objects because the restore path
// passes on whatever the engine constraint returns. Disengage reverses it under the same flag.
void CPhysConstraint::DisableCollisions(IPhysicsObject *object0, IPhysicsObject *object1)
{
	if ((m_spawnflags & SF_CONSTRAINT_DISABLE_COLLISION) && object0 && object1)
		PhysDisableObjectPairCollisions(object0, object1);
}

// Returns false when no joint exists afterwards, which makes the caller remove the entity. The
// checks run before anything is created, so a refused constraint leaves no engine object behind.
bool CPhysConstraint::EstablishConstraint()
{
	ConstraintSetupInfo info = {};
	info.massScale[0] = info.massScale[1] = 1.0f;
	if (m_pConstraint)
	{
		// A restored game: the engine constraint came back with it.
		IPhysicsObject *reference = m_pConstraint->GetReferenceObject();
		// The joint itself must not be built again, but the teleport registrations and the
		// disabled collision pair are set up anew.
		IPhysicsObject *attached = m_pConstraint->GetAttachedObject();
		if (reference && attached)
			RegisterForTeleports(reference, attached);
		DisableCollisions(reference, attached);
		return true;
	}
	ResolveAttachments(info);
	// ResolveAttachments leaves either both objects set or both null, so this test is enough to
	// make the dereferences below valid.
	if (!info.pObjects[0] && !info.pObjects[1])
		return false;
	const char *attach2 = m_nameAttach2 && m_nameAttach2[0] ? static_cast<const char *>(m_nameAttach2) : "world";
	const char *attach1 = m_nameAttach1 ? static_cast<const char *>(m_nameAttach1) : "";
	// With neither body able to move, the joint would have nothing to act on.
	if (info.pObjects[0]->IsStatic() && info.pObjects[1]->IsStatic())
	{
		Warning("Constraint (%s) attached to two static objects (%s and %s)!!!\n", GetEntityName(), attach1, attach2);
		return false;
	}
	// Shadow controllers drive their bodies towards game-set targets, so a joint between two of
	// them would compete with both.
	if (info.pObjects[0]->GetShadowController() && info.pObjects[1]->GetShadowController())
	{
		Warning("Constraint (%s) attached to two shadow objects (%s and %s)!!!\n", GetEntityName(), attach1, attach2);
		return false;
	}
	// Null when no system is named or found; the constraint is then created outside any group.
	IPhysicsConstraintGroup *group = FindConstraintGroup();
	m_pConstraint = BuildEngineConstraint(group, info);
	if (!m_pConstraint)
		return false;
	// This link is how CPhysConstraintEvents finds the entity when the engine reports a break.
	m_pConstraint->SetGameData(this);
	// The group is activated only once the new constraint belongs to it.
	if (group)
		group->Activate();
	DisableCollisions(info.pObjects[0], info.pObjects[1]);
	return true;
}

// Finds the body for each side, then fills an unnamed side with the world. Afterwards both objects
// are set or both are null, and the world, if used as the default, is always side 0.
void CPhysConstraint::ResolveAttachments(ConstraintSetupInfo &info)
{
	const string_t names[2] = {m_nameAttach1, m_nameAttach2};
	for (int side = 0; side < 2; ++side)
	{
		// An anchor takes precedence over an entity of the same name, and brings its own offset
		// and mass scale. Without a live anchor parent the side uses the object's origin and scale
		// 1.
		const ConstraintAnchor *anchor = g_AnchorList.Find(names[side]);
		CBaseEntity *parent = anchor ? anchor->parent.Get() : nullptr;
		if (parent)
		{
			info.anchorPosition[side] = anchor->localOrigin;
			info.pObjects[side] = parent->PhysicsObject();
			info.massScale[side] = anchor->massScale;
		}
		else
		{
			info.anchorPosition[side] = Vector(0.0f, 0.0f, 0.0f);
			info.pObjects[side] = names[side] && names[side][0] ? PhysicsFindNamedObject(names[side]) : nullptr;
			info.massScale[side] = 1.0f;
		}
	}
	const bool named1 = m_nameAttach1 && m_nameAttach1[0];
	const bool named2 = m_nameAttach2 && m_nameAttach2[0];
	bool bogus = false;
	// Only with two resolved bodies is there a partner to carry along on a teleport, so the world
	// cases below don't register.
	if (info.pObjects[0] && info.pObjects[1])
		RegisterForTeleports(info.pObjects[0], info.pObjects[1]);
	else if (info.pObjects[1])
	{
		// An empty name means the world, but a name that resolved to nothing is an error. With
		// attach2 "crate" found, an empty attach1 pins the crate to the world, whereas attach1
		// "dor" matching nothing rejects the constraint.
		if (named1)
			bogus = true;
		else
		{
			info.pObjects[0] = g_pWorldPhysicsObject;
			info.massScale[0] = info.massScale[1] = 1.0f;
		}
	}
	else if (info.pObjects[0])
	{
		if (named2)
			bogus = true;
		else
		{
			// Moves the only body to side 1 so that the world is the reference, as the builders
			// expect. isSwapped records that attach1 now sits at index 1; CPhysLength needs it to
			// pair its world points correctly.
			info.pObjects[1] = info.pObjects[0];
			info.pObjects[0] = g_pWorldPhysicsObject;
			info.massScale[0] = info.massScale[1] = 1.0f;
			info.isSwapped = true;
		}
	}
	if (bogus)
	{
		Warning("Bogus constraint %s (attaches %s to %s)\n", GetClassname(), named1 ? m_nameAttach1 : "",
			named2 ? m_nameAttach2 : "");
		// Clearing both makes EstablishConstraint fail instead of quietly joining the found body
		// to the world.
		info.pObjects[0] = info.pObjects[1] = nullptr;
	}
	// Without a world object (no level physics) the world side stays empty.
	if (!info.pObjects[0] || !info.pObjects[1])
		info.pObjects[0] = info.pObjects[1] = nullptr;
}

// Fills the part common to the breakable joints. Builders that need other values, such as the ball
// socket's torque limit, must overwrite them after this call.
void CPhysConstraint::FillBreakParams(ConstraintBreakParams &params, const ConstraintSetupInfo &info)
{
	params.strength = 1.0f;
	params.forceLimit = ConstraintLimitToKilograms(m_forceLimit);
	params.torqueLimit = ConstraintLimitToKilograms(m_torqueLimit);
	params.bodyMassScale[0] = info.massScale[0];
	params.bodyMassScale[1] = info.massScale[1];
	params.isActive = !(m_spawnflags & SF_CONSTRAINT_START_INACTIVE);
}

// Depends on the system having created its group at spawn, before constraints look for it during
// activation. A name that belongs to another kind of entity fails the cast and counts as no group.
// The system keeps ownership of the returned group.
IPhysicsConstraintGroup *CPhysConstraint::FindConstraintGroup()
{
	if (!m_nameSystem || !m_nameSystem[0])
		return nullptr;
	auto *system = dynamic_cast<CPhysConstraintSystem *>(gEntList.FindEntityNamed(nullptr, m_nameSystem));
	return system ? system->m_pMachine : nullptr;
}

// Stops the joint acting and undoes its side effects on the bodies, but keeps m_pConstraint so
// that HandleBreak can still read the bodies and InputTurnOn can activate it again.
void CPhysConstraint::Disengage()
{
	if (!m_pConstraint)
		return;
	m_pConstraint->Deactivate();
	IPhysicsObject *reference = m_pConstraint->GetReferenceObject();
	IPhysicsObject *attached = m_pConstraint->GetAttachedObject();
	// Clears the bit that CPhysFixed sets on a body fixed to the world. It is cleared on both
	// sides whatever the joint type.
	for (IPhysicsObject *object : {reference, attached})
	{
		if (object)
			object->SetGameFlags(object->GetGameFlags() & ~0x0002);
	}
	if ((m_spawnflags & SF_CONSTRAINT_DISABLE_COLLISION) && reference && attached)
		PhysEnableObjectPairCollisions(reference, attached);
}

// Common end for a break by input and a break by load. The order matters: the bodies are released
// first, the sound and output are sent while the entity is still usable, and removal comes last.
void CPhysConstraint::HandleBreak()
{
	Disengage();
	if (m_breakSound && m_breakSound[0])
	{
		// The sound comes from between the two objects (one that is missing
		// or the world takes the other's place).
		Vector positions[2];
		bool have[2] = {false, false};
		IPhysicsObject *objects[2] = {m_pConstraint ? m_pConstraint->GetReferenceObject() : nullptr,
			m_pConstraint ? m_pConstraint->GetAttachedObject() : nullptr};
		// The world is skipped because its position says nothing about where the joint was;
		// averaging it in would pull the sound towards the map origin.
		for (int i = 0; i < 2; ++i)
		{
			if (objects[i] && !IsWorld(objects[i]))
			{
				objects[i]->GetPosition(&positions[i], nullptr);
				have[i] = true;
			}
		}
		// Used as it stands if neither side offers a position. Otherwise bodies at x = 0 and x =
		// 100 put the sound at x = 50, and a body held by the world puts it at that body.
		Vector origin = CurrentAbsOrigin();
		if (have[0] && have[1])
			origin = (positions[0] + positions[1]) * 0.5f;
		else if (have[0] || have[1])
			origin = have[0] ? positions[0] : positions[1];
		CPASAttenuationFilter filter(this, kBreakSoundAttenuation);
		EmitSoundParams params;
		params.m_nChannel = CHAN_STATIC;
		params.m_pSoundName = m_breakSound;
		params.m_flVolume = 1.0f;
		params.m_SoundLevel = kBreakSoundLevel;
		params.m_nPitch = 100;
		params.m_pOrigin = &origin;
		params.m_bEmitCloseCaption = true;
		CBaseEntity::EmitSound(filter, EntityIndex(), params);
	}
	m_OnBreak.FireWithoutValue(this, this);
	UTIL_RemoveEntity(this);
}

void CPhysConstraint::InputBreak(inputdata_t &data)
{
	if (m_pConstraint)
		m_pConstraint->Deactivate();
	HandleBreak();
}

// Reached by input name from CPhysConstraintEvents when the engine breaks the joint, and equally
// open to map logic.
void CPhysConstraint::InputOnBreak(inputdata_t &data)
{
	HandleBreak();
}

void CPhysConstraint::InputTurnOn(inputdata_t &data)
{
	if (!m_pConstraint)
		return;
	// Sleeping bodies are woken below so that they begin to obey the joint at once instead of at
	// their next disturbance.
	m_pConstraint->Activate();
	for (IPhysicsObject *object : {m_pConstraint->GetReferenceObject(), m_pConstraint->GetAttachedObject()})
	{
		if (object)
			object->Wake();
	}
}

void CPhysConstraint::InputTurnOff(inputdata_t &data)
{
	Disengage();
}

// Keeps a jointed pair together when one of them teleports. Event type 0 is the one handled here,
// and its params are read as TeleportEventParams_t.
void CPhysConstraint::OnSystemEvent(CBaseEntity *watched, int eventType, void *params)
{
	if (eventType != 0 || !params || !m_pConstraint || !gpGlobals)
		return;
	// Both bodies are watched, so moving the partner can report a teleport back to this
	// constraint. Recording the tick before the move stops that echo from shifting the first body
	// again; it also means one correction per tick.
	if (m_teleportTick == gpGlobals->m_nTickCount)
		return;
	m_teleportTick = gpGlobals->m_nTickCount;
	const auto *teleport = static_cast<const TeleportEventParams_t *>(params);
	PhysicsTeleportConstrainedPartner(watched, m_pConstraint->GetReferenceObject(), m_pConstraint->GetAttachedObject(),
		teleport->prevOrigin, teleport->prevAngles, teleport->physicsRotate);
}

// Applies the teleported entity's displacement to its partner, so their relative placement is
// kept. Does nothing if either object lacks an entity, or if the partner is not moved by physics.
void PhysicsTeleportConstrainedPartner(CBaseEntity *teleported, IPhysicsObject *object0, IPhysicsObject *object1,
	const Vector &prevOrigin, const QAngle &prevAngles, bool physicsRotate)
{
	CBaseEntity *entity0 = EntityOfObject(object0);
	CBaseEntity *entity1 = EntityOfObject(object1);
	if (!entity0 || !entity1)
		return;
	CBaseEntity *fixup = nullptr;
	if (teleported == entity0)
		fixup = entity1;
	else if (teleported == entity1)
		fixup = entity0;
	else
	{
		Msg("Bogus teleport notification!!\n");
		return;
	}
	if (fixup->m_MoveType != MOVETYPE_VPHYSICS)
		return;
	Matrix3x4 start, startInverse, current, relative, fixupNow, result;
	// Without physicsRotate the current angles stand in for the old ones, so rotation cancels out
	// in the product below and the partner is only translated.
	AnglesOriginToMatrix3x4(physicsRotate ? prevAngles : teleported->CurrentAbsAngles(), prevOrigin, start);
	InvertRigidMatrix3x4(start, startInverse);
	current = teleported->EntityToWorld();
	// Current times inverse start is the world-space movement. A teleport from (0,0,0) to
	// (100,0,0) without turning takes a partner at (10,0,0) to (110,0,0); with a turn, the partner
	// swings around the teleported entity.
	ConcatMatrix3x4(current, startInverse, relative);
	fixupNow = fixup->EntityToWorld();
	ConcatMatrix3x4(relative, fixupNow, result);
	Vector origin;
	QAngle angles;
	Matrix3x4ColumnToVector(result, 3, origin);
	Matrix3x4ToAngles(result, angles);
	// The null velocity argument passes no new velocity along with the new position.
	fixup->TeleportTo(&origin, &angles, nullptr);
}

// ---------------------------------------------------------------------------
// The builders

void CPhysHinge::SpawnEntity()
{
	// The "hingeaxis" key holds a second point on the axis, and is replaced here by a unit
	// direction. With the hinge at (0,0,64) and the key at (0,0,128) the axis becomes (0,0,1).
	// Running this twice would treat the direction as a point.
	m_hinge.worldPosition = GetLocalOrigin();
	Vector axis = m_hinge.worldAxisDirection - m_hinge.worldPosition;
	VectorNormalize(axis);
	UTIL_SnapDirectionToAxis(axis, kAxisSnap);
	m_hinge.worldAxisDirection = axis;
	m_hinge.minRotation = m_hinge.maxRotation = 0.0f;
	m_hinge.angularVelocity = m_hinge.torque = 0.0f;
	if (m_spawnflags & SF_CONSTRAINT_ASSUME_WORLD_GEOMETRY)
	{
		const bool named1 = m_nameAttach1 && m_nameAttach1[0];
		const bool named2 = m_nameAttach2 && m_nameAttach2[0];
		MassCentreOverride override = {};
		override.point = m_hinge.worldPosition;
		override.axis = m_hinge.worldAxisDirection;
		override.kind = MassCentreOverride::AXIS;
		// The mass centre override concerns a single body hinged to the world. With two named
		// bodies the flag is dropped, which also keeps the later build from trying BecomeHinged.
		if (named1 && named2)
			m_spawnflags &= ~SF_CONSTRAINT_ASSUME_WORLD_GEOMETRY;
		else
		{
			// The override is filed under the name of whichever end is given.
			override.entityName = named1 ? m_nameAttach1 : m_nameAttach2;
			PhysicsSetMassCentreOverride(override);
		}
	}
}

IPhysicsConstraint *CPhysHinge::BuildEngineConstraint(IPhysicsConstraintGroup *group, const ConstraintSetupInfo &info)
{
	// Happens when the axis point coincides with the hinge position. Returning null makes
	// EstablishConstraint fail and the entity is removed.
	if (m_hinge.worldAxisDirection == Vector(0.0f, 0.0f, 0.0f))
	{
		DevMsg("ERROR: Hinge with bad data!!!\n");
		return nullptr;
	}
	// Works on a copy, so the saved m_hinge keeps just the position and axis.
	HingeParams hinge = m_hinge;
	FillBreakParams(hinge.constraint, info);
	hinge.constraint.strength = 1.0f;
	hinge.minRotation = hinge.maxRotation = 0.0f;
	hinge.angularVelocity = 0.0f;
	// With a target velocity of 0, this torque only resists turning, which is what makes it
	// friction. A friction of 2 gives 2000; a non-finite value gives none.
	hinge.torque = std::isfinite(m_hingeFriction) ? m_hingeFriction * 1000.0f : 0.0f;
	bool hinged = false;
	if ((m_spawnflags & SF_CONSTRAINT_ASSUME_WORLD_GEOMETRY) && IsWorld(info.pObjects[0]))
	{
		// BecomeHinged takes an axis index, so the hinge has to lie along one of the body's own
		// axes. Snapping first absorbs small rounding from the rotation, and the exact comparison
		// with 1 below depends on it.
		Vector local = ObjectDirection(info.pObjects[1], hinge.worldAxisDirection);
		UTIL_SnapDirectionToAxis(local, kAxisSnap);
		for (int axis = 0; axis < 3 && !hinged; ++axis)
		{
			if (std::fabs(local[axis]) == 1.0f)
			{
				info.pObjects[1]->BecomeHinged(axis);
				hinged = true;
			}
		}
	}
	// From here on the flag means that BecomeHinged was really called, which is what Disengage
	// relies on before it calls RemoveHinged.
	if (!hinged)
		m_spawnflags &= ~SF_CONSTRAINT_ASSUME_WORLD_GEOMETRY;
	return g_pPhysicsEnvironment->CreateHingeConstraint(info.pObjects[0], info.pObjects[1], group, hinge);
}

// The hinged state is undone first, while the attached body can still be read from the constraint;
// the base class then deactivates the joint.
void CPhysHinge::Disengage()
{
	if ((m_spawnflags & SF_CONSTRAINT_ASSUME_WORLD_GEOMETRY) && m_pConstraint &&
		m_pConstraint->GetAttachedObject())
		m_pConstraint->GetAttachedObject()->RemoveHinged();
	BaseClass::Disengage();
}

// Needs a built joint and a positive tick length, since the torque is divided by the tick.
void CPhysHinge::InputSetVelocity(inputdata_t &data)
{
	if (!m_pConstraint || !gpGlobals || gpGlobals->m_flIntervalPerTick <= 0.0f)
		return;
	const float speed = data.ValueAsFloat();
	const float load = SystemLoad(m_pConstraint, true);
	const float scale = m_systemLoadScale != 0.0f ? m_systemLoadScale : 1.0f;
	// Torque large enough to reach the speed within about one tick: speed 90, load 2, scale 1 and
	// a 0.01 s tick give 90 * 2 / 0.01 = 18000. The scale is squared, so a scale of 2 gives four
	// times the torque. A scale of 0 was replaced by 1 above.
	m_pConstraint->SetAngularMotor(speed, speed * scale * scale * load / gpGlobals->m_flIntervalPerTick);
}

void CPhysHinge::DrawDebugShapes()
{
	// The axis is a unit vector, so the line is 48 units long from the pivot.
	if (m_debugOverlays & kConstraintOverlays)
		DebugDraw::Line(m_hinge.worldPosition, m_hinge.worldPosition + m_hinge.worldAxisDirection * 48.0f, 0, 255, 0,
			false, 0.0f);
	BaseClass::DrawDebugShapes();
}

IPhysicsConstraint *CPhysBallSocket::BuildEngineConstraint(IPhysicsConstraintGroup *group,
	const ConstraintSetupInfo &info)
{
	BallSocketParams ball = {};
	const Vector origin = CurrentAbsOrigin();
	// The same world point expressed in each body's space; the joint then keeps the two local
	// points together.
	ball.constraintPosition[0] = ObjectPoint(info.pObjects[0], origin);
	ball.constraintPosition[1] = ObjectPoint(info.pObjects[1], origin);
	FillBreakParams(ball.constraint, info);
	ball.constraint.strength = 1.0f;
	// A ball socket leaves rotation free, so the mapper's torque limit is discarded. This must
	// follow FillBreakParams, which would set it again.
	ball.constraint.torqueLimit = 0.0f;
	return g_pPhysicsEnvironment->CreateBallsocketConstraint(info.pObjects[0], info.pObjects[1], group, ball);
}

IPhysicsConstraint *CPhysSlideConstraint::BuildEngineConstraint(IPhysicsConstraintGroup *group,
	const ConstraintSetupInfo &info)
{
	SlidingParams slide = {};
	const Vector origin = CurrentAbsOrigin();
	// As with the hinge, the key is a point in the world, not a direction. It is kept as a point
	// because the end limits below need it.
	Vector axis = m_axisEnd - origin;
	VectorNormalize(axis);
	UTIL_SnapDirectionToAxis(axis, kAxisSnap);
	// Captures the bodies' present placement, so the joint starts from where they stand.
	ComputeRelativeTransform(info.pObjects[0], info.pObjects[1], slide.attachedRefXform);
	// The engine wants the axis in the reference body's space, so it turns with that body.
	slide.slideAxisRef = ObjectDirection(info.pObjects[0], axis);
	slide.friction = m_slideFriction;
	FillBreakParams(slide.constraint, info);
	slide.constraint.strength = 1.0f;
	if (m_spawnflags & SF_SLIDE_LIMIT_ENDS)
	{
		// Both ends and the body are projected onto the axis, and the limits are expressed
		// relative to the body's present position. Ends at 0 and 100 with the body at 30 give -30
		// to 70.
		float lower = DotProduct(axis, origin);
		float upper = DotProduct(axis, m_axisEnd);
		if (upper < lower)
			std::swap(lower, upper);
		Vector position;
		info.pObjects[1]->GetPosition(&position, nullptr);
		const float current = DotProduct(axis, position);
		// Widens the range to include a body that starts outside it: at 120 on a 0 to 100 track
		// the limits become -120 to 0, so it is not forced inwards at once.
		lower = std::min(lower, current);
		upper = std::max(upper, current);
		slide.limitMin = lower - current;
		slide.limitMax = upper - current;
	}
	return g_pPhysicsEnvironment->CreateSlidingConstraint(info.pObjects[0], info.pObjects[1], group, slide);
}

void CPhysSlideConstraint::InputSetVelocity(inputdata_t &data)
{
	if (!m_pConstraint || !gpGlobals || gpGlobals->m_flIntervalPerTick <= 0.0f)
		return;
	const float speed = data.ValueAsFloat();
	const float load = SystemLoad(m_pConstraint, false);
	const float scale = m_systemLoadScale != 0.0f ? m_systemLoadScale : 1.0f;
	// Same scheme as the hinge motor, but with mass instead of inertia and the scale applied once:
	// speed 100, load 20 and a 0.01 s tick give a force of 200000.
	m_pConstraint->SetLinearMotor(speed, speed * load * scale / gpGlobals->m_flIntervalPerTick);
}

IPhysicsConstraint *CPhysFixed::BuildEngineConstraint(IPhysicsConstraintGroup *group, const ConstraintSetupInfo &info)
{
	FixedParams fixed = {};
	ComputeRelativeTransform(info.pObjects[0], info.pObjects[1], fixed.attachedRefXform);
	FillBreakParams(fixed.constraint, info);
	fixed.constraint.strength = 1.0f;
	// Marks a body that is held rigidly by the world. Disengage clears the bit again, so the mark
	// lasts no longer than the hold.
	if (IsWorld(info.pObjects[0]))
		info.pObjects[1]->SetGameFlags(info.pObjects[1]->GetGameFlags() | 0x0002);
	return g_pPhysicsEnvironment->CreateFixedConstraint(info.pObjects[0], info.pObjects[1], group, fixed);
}

IPhysicsConstraint *CPhysPulley::BuildEngineConstraint(IPhysicsConstraintGroup *group, const ConstraintSetupInfo &info)
{
	PulleyParams pulley = {};
	pulley.pulleyPosition[0] = CurrentAbsOrigin();
	pulley.pulleyPosition[1] = m_position2;
	for (int side = 0; side < 2; ++side)
	{
		// Already in object space: an anchor's offset, or zero for the object's origin. The copy
		// in m_offset is saved and lets DrawDebugShapes find the rope ends later.
		pulley.objectPosition[side] = info.anchorPosition[side];
		m_offset[side] = info.anchorPosition[side];
	}
	const Vector world0 = WorldPoint(info.pObjects[0], pulley.objectPosition[0]);
	const Vector world1 = WorldPoint(info.pObjects[1], pulley.objectPosition[1]);
	// The rope length is taken from the present layout, so the joint starts taut unless
	// m_addLength gives slack. Runs of 50 and 30 with ratio 2 and 10 added give 50 + 2 * 30 + 10 =
	// 120.
	pulley.totalLength = (world0 - pulley.pulleyPosition[0]).Length() +
						 m_gearRatio * (world1 - pulley.pulleyPosition[1]).Length() + m_addLength;
	pulley.gearRatio = m_gearRatio != 0.0f ? m_gearRatio : 1.0f;
	FillBreakParams(pulley.constraint, info);
	pulley.constraint.strength = 1.0f;
	pulley.isRigid = (m_spawnflags & SF_PULLEY_RIGID) != 0;
	return g_pPhysicsEnvironment->CreatePulleyConstraint(info.pObjects[0], info.pObjects[1], group, pulley);
}

void CPhysPulley::DrawDebugShapes()
{
	if ((m_debugOverlays & kConstraintOverlays) && m_pConstraint && m_pConstraint->GetReferenceObject() &&
		m_pConstraint->GetAttachedObject())
	{
		// Follows the rope: first body, first pulley, second pulley, second body.
		const Vector origin = CurrentAbsOrigin();
		const Vector point0 = WorldPoint(m_pConstraint->GetReferenceObject(), m_offset[0]);
		const Vector point1 = WorldPoint(m_pConstraint->GetAttachedObject(), m_offset[1]);
		DebugDraw::Line(point0, origin, 0, 255, 0, false, 0.0f);
		DebugDraw::Line(origin, m_position2, 0, 255, 0, false, 0.0f);
		DebugDraw::Line(m_position2, point1, 0, 255, 0, false, 0.0f);
	}
	BaseClass::DrawDebugShapes();
}

IPhysicsConstraint *CPhysLength::BuildEngineConstraint(IPhysicsConstraintGroup *group, const ConstraintSetupInfo &info)
{
	LengthParams length = {};
	Vector world[2] = {CurrentAbsOrigin(), m_vecAttach};
	// The entity's origin belongs to attach1 and the attach point to attach2. If
	// ResolveAttachments moved attach1's body to index 1, the points must follow it, or each would
	// be tied to the wrong body.
	if (info.isSwapped)
		std::swap(world[0], world[1]);
	for (int side = 0; side < 2; ++side)
	{
		length.objectPosition[side] = ObjectPoint(info.pObjects[side], world[side]);
		m_offset[side] = length.objectPosition[side];
	}
	// Points 100 apart with 20 added allow 120. The rigid flag sets the minimum to 120 as well, so
	// the distance can neither grow nor shrink.
	length.totalLength = (world[0] - world[1]).Length() + m_addLength;
	length.minLength = (m_spawnflags & SF_LENGTH_RIGID) ? length.totalLength : m_minLength;
	FillBreakParams(length.constraint, info);
	length.constraint.strength = 1.0f;
	return g_pPhysicsEnvironment->CreateLengthConstraint(info.pObjects[0], info.pObjects[1], group, length);
}

void CPhysLength::DrawDebugShapes()
{
	if ((m_debugOverlays & kConstraintOverlays) && m_pConstraint && m_pConstraint->GetReferenceObject() &&
		m_pConstraint->GetAttachedObject())
		DebugDraw::Line(WorldPoint(m_pConstraint->GetReferenceObject(), m_offset[0]),
			WorldPoint(m_pConstraint->GetAttachedObject(), m_offset[1]), 0, 255, 0, false, 0.0f);
	BaseClass::DrawDebugShapes();
}

IPhysicsConstraint *CRagdollConstraint::BuildEngineConstraint(IPhysicsConstraintGroup *group,
	const ConstraintSetupInfo &info)
{
	// Break limits are not handed on: this joint never breaks from load.
	RagdollJointParams joint = {};
	// FillBreakParams is bypassed here, so anchor mass scales do not reach this joint either.
	joint.constraint.strength = 1.0f;
	joint.constraint.bodyMassScale[0] = joint.constraint.bodyMassScale[1] = 1.0f;
	joint.constraint.isActive = true;
	Matrix3x4 referenceInverse, attachedInverse;
	InvertRigidMatrix3x4(PhysicsObjectToWorld(info.pObjects[0]), referenceInverse);
	InvertRigidMatrix3x4(PhysicsObjectToWorld(info.pObjects[1]), attachedInverse);
	// The entity's own placement is the joint frame, so its angles decide which way the x, y and z
	// limits point. The frame is stored once in each body's space.
	ConcatMatrix3x4(referenceInverse, EntityToWorld(), joint.constraintToReference);
	ConcatMatrix3x4(attachedInverse, EntityToWorld(), joint.constraintToAttached);
	joint.parentIndex = joint.childIndex = -1;
	const float limits[3][3] = {
		{m_xmin, m_xmax, m_xfriction}, {m_ymin, m_ymax, m_yfriction}, {m_zmin, m_zmax, m_zfriction}};
	for (int axis = 0; axis < 3; ++axis)
	{
		joint.axes[axis].minRotation = limits[axis][0];
		joint.axes[axis].maxRotation = limits[axis][1];
		joint.axes[axis].angularVelocity = 0.0f;
		// With target velocity 0 the torque acts as friction about that axis.
		joint.axes[axis].torque = limits[axis][2];
	}
	// The free movement flag restricts the joint to its rotation limits, without holding the
	// bodies' positions together.
	joint.onlyAngularLimits = (m_spawnflags & SF_RAGDOLL_FREEMOVEMENT) != 0;
	// The start-inactive flag goes into the joint's own field, while the nested constraint block
	// above stays active.
	joint.isActive = !(m_spawnflags & SF_CONSTRAINT_START_INACTIVE);
	joint.useClockwiseRotations = false;
	return g_pPhysicsEnvironment->CreateRagdollConstraint(info.pObjects[0], info.pObjects[1], group, joint);
}

// ---------------------------------------------------------------------------
// Anchors, systems and the break handler

void CConstraintAnchor::SpawnEntity()
{
	// The offset is only meaningful relative to a parent. Without one, nothing is listed and the
	// entity stays as it is.
	CBaseEntity *parent = MoveParentEntity();
	if (!parent)
		return;
	ConstraintAnchor anchor;
	anchor.localOrigin = GetLocalOrigin();
	anchor.parent = parent;
	anchor.name = m_iName;
	anchor.massScale = m_massScale;
	// The list entry holds all that constraints need, so the entity itself can go.
	g_AnchorList.AddToList(anchor);
	UTIL_RemoveEntity(this);
}

// The system owns its group; constraints only borrow it through FindConstraintGroup.
CPhysConstraintSystem::~CPhysConstraintSystem()
{
	if (m_pMachine && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyConstraintGroup(m_pMachine);
	m_pMachine = nullptr;
}

void CPhysConstraintSystem::SpawnEntity()
{
	// A group that is already present, for example from a saved game, is kept rather than
	// replaced, which would leak it.
	if (!g_pPhysicsEnvironment || m_pMachine)
		return;
	const ConstraintGroupParams params = {m_additionalIterations, 15, 3.0f};
	m_pMachine = g_pPhysicsEnvironment->CreateConstraintGroup(params);
}

// Called by the engine when a joint gives way. The entity comes from the game data set in
// EstablishConstraint; a constraint without one is ignored.
void CPhysConstraintEvents::ConstraintBroken(IPhysicsConstraint *constraint)
{
	CBaseEntity *entity = constraint ? static_cast<CBaseEntity *>(constraint->GetGameData()) : nullptr;
	if (!entity)
		return;
	// Entities that implement the interface are told directly, with the constraint that broke. The
	// others get the input below, which leads a CPhysConstraint to InputOnBreak and HandleBreak.
	if (auto *handler = dynamic_cast<IPhysicsConstraintEvent *>(entity))
	{
		handler->ConstraintBroken(constraint);
		return;
	}
	variant_t empty;
	entity->ReceiveInput("ConstraintBroken", nullptr, nullptr, empty, 0);
}

// A function-local static is built on the first call, so the handler is ready whenever it is asked
// for, regardless of the order of global construction.
IPhysicsConstraintEvent *PhysConstraintEvents()
{
	static CPhysConstraintEvents s_ConstraintEvents;
	return &s_ConstraintEvents;
}
