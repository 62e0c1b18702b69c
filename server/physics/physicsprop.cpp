/*
 * Spawns, moves and damages props that the physics engine simulates, and lets players carry, throw
 * and launch them. Spawning builds the physics object from the model's solid; afterwards the
 * engine reports back through SyncFromPhysics and PhysicsCollided, while damage, pickups, drops
 * and map inputs arrive through their own methods. Launch state ties these together: NotifyDropped
 * sets flags that the next collision reads and then clears, so the order of steps inside
 * PhysicsCollided matters. A prop may be frozen at spawn, by an input or by sticking in the world,
 * and EnableMotion is the shared way back to movement. A console command at the end creates a prop
 * where the player is looking.
 */
#include "server/physics/physicsprop.h"

#include <cstdio>
#include <cstring>

#include "engine/contents.h"
#include "engine/imodelinfo.h"
#include "engine/ivphysics.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/serverclass.h"
#include "game_shared/util/traces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/editorbridge.h"
#include "game_shared/util/textparsing.h"
#include "tier1/keyvalues.h"
#include "server/effects/soundent.h"
#include "server/game/gamerules.h"
#include "server/mapents/buttons.h"
#include "game_shared/physics/breakpieces.h"
#include "server/physics/physbox.h"
#include "server/physics/ragdollprop.h"
#include "server/physics/physcollisionevents.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicsimpactdamage.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/mathlib.h"

// One class serves all three prop names. SpawnEntity and OverridesPropData compare the class name
// to tell them apart, and a successful spawn leaves them all called "prop_physics".
REGISTER_ENTITY_FACTORY(prop_physics, CPhysicsProp);
REGISTER_ENTITY_FACTORY(prop_physics_override, CPhysicsProp);
REGISTER_ENTITY_FACTORY(physics_prop, CPhysicsProp);
REGISTER_ENTITY_FACTORY(point_enable_motion_fixup, CEnableMotionFixup);

// Physics game flags.
#define FVPHYSICS_DMG_SLICE 0x1
#define FVPHYSICS_NO_IMPACT_DMG 0x400
#define FVPHYSICS_NO_PLAYER_PICKUP 0x80
// Set on the physics object by NotifyDropped when the cannon launches the prop, and taken off by
// ClearFlagsThink after the first collision.
#define FVPHYSICS_WAS_THROWN 0x100
// Entity state flag of props rotor wash does not push.
#define EFL_NO_ROTORWASH_PUSH 0x200000
// Physics-object callback flag: simulated in fluids.
#define CALLBACK_DO_FLUID_SIMULATION 0x1000

#define PHYSPROP_OFFSET(field) static_cast<int>(offsetof(CPhysicsProp, field))

BEGIN_SEND_TABLE(DT_PhysicsProp)
	MakeSendPropTable("baseclass", 0, (DT_BreakableProp_BuildSendTable(), &DT_BreakableProp)),
	MakeSendPropInteger("m_bAwake", PHYSPROP_OFFSET(m_bAwake), 1, 1, SPROP_UNSIGNED),
END_SEND_TABLE(DT_PhysicsProp)

IMPLEMENT_SERVER_CLASS_RECORD(CPhysicsProp, DT_PhysicsProp)

CServerClassRecord *CPhysicsProp::GetNetworkClass()
{
	return &g_CPhysicsProp_ServerClass;
}

// Entries with a key name can be set from map data; plain fields such as the launch flags are
// run-time state that is only saved and restored. ClearFlagsThink is listed because
// PhysicsCollided may leave it pending as a think.
BEGIN_DATADESC(CPhysicsProp)
	DEFINE_FIELD(m_bAwake, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_massScale, FIELD_FLOAT, "massscale"),
	DEFINE_KEYFIELD(m_inertiaScale, FIELD_FLOAT, "inertiascale"),
	DEFINE_KEYFIELD(m_damageType, FIELD_INTEGER, "Damagetype"),
	DEFINE_KEYFIELD(m_iszOverrideScript, FIELD_STRING, "overridescript"),
	DEFINE_KEYFIELD(m_damageToEnableMotion, FIELD_INTEGER, "damagetoenablemotion"),
	DEFINE_KEYFIELD(m_flForceToEnableMotion, FIELD_FLOAT, "forcetoenablemotion"),
	DEFINE_FIELD(m_bThrownByPlayer, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bFirstCollisionAfterLaunch, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bCountedAsGib, FIELD_BOOLEAN),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnableMotion", InputEnableMotion),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisableMotion", InputDisableMotion),
	DEFINE_INPUTFUNC(FIELD_VOID, "Wake", InputWake),
	DEFINE_INPUTFUNC(FIELD_VOID, "Sleep", InputSleep),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisableFloating", InputDisableFloating),
	DEFINE_OUTPUT(m_OnAwakened, "OnAwakened"),
	DEFINE_OUTPUT(m_MotionEnabled, "OnMotionEnabled"),
	DEFINE_OUTPUT(m_OnPhysGunPickup, "OnPhysGunPickup"),
	DEFINE_OUTPUT(m_OnPhysGunOnlyPickup, "OnPhysGunOnlyPickup"),
	DEFINE_OUTPUT(m_OnPhysGunDrop, "OnPhysGunDrop"),
	DEFINE_OUTPUT(m_OnPlayerUse, "OnPlayerUse"),
	DEFINE_OUTPUT(m_OnPlayerPickup, "OnPlayerPickup"),
	DEFINE_FUNCTION(ClearFlagsThink),
END_DATADESC()

namespace
{
// Impaling: the attacker who launched or threw the prop counts for 2 s;
// below 1000 units per second along its axis it does not impale; the world
// holds it when the surface faces the axis within 45 degrees; a character
// is found along 1.5 times the velocity. The path traces (the impaler's,
// the burning prop's) meet solid, movable, window, debris, monster and
// hitbox contents.
const float kImpaleAttackerWindow = 2.0f;
const float kImpaleSpeed = 1000.0f;
const float kImpaleStickCosine = 0.707106781187f;
const float kImpaleTraceScale = 1.5f;

// The contact's surface normal as seen from this side of the event (the
// engine's points from object 0 to object 1); false without contact data.
bool SurfaceNormalFor(int index, CGameCollisionEvent *event, Vector &normal)
{
	// The result points from this object into the other one, so its dot product with the velocity
	// is positive when this object moves into the surface. With an engine normal of (1, 0, 0),
	// index 0 gets (1, 0, 0) and index 1 gets (-1, 0, 0).
	if (!event->pInternalData)
		return false;
	event->pInternalData->GetSurfaceNormal(normal);
	if (index == 1)
		normal = -normal;
	return true;
}

// Where the collision touched: the engine's contact point, else the object's
// position (an event made without contact data).
void ContactPoint(CGameCollisionEvent *event, IPhysicsObject *object, Vector &out)
{
	// The output starts at zero, so it is defined even when there is neither contact data nor an
	// object.
	out.Init();
	if (event->pInternalData)
		event->pInternalData->GetContactPoint(out);
	else if (object)
		object->GetPosition(&out, nullptr);
}
} // namespace

CPhysicsProp::~CPhysicsProp()
{
	// Tests the member and not the spawn flag, so the count only drops for a prop that SpawnEntity
	// really added.
	if (m_bCountedAsGib)
		RemoveActiveGib();
}

bool CPhysicsProp::OverridesPropData()
{
	return !strcmp(GetClassname(), "prop_physics_override");
}

void CPhysicsProp::SpawnEntity()
{
	// Counted before the base spawn, which may mark the prop for deletion and end this method
	// early; the destructor then still takes the gib off again.
	if (m_spawnflags & SF_PHYSPROP_IS_GIB)
	{
		AddActiveGib();
		m_bCountedAsGib = true;
	}
	if (!strcmp(GetClassname(), "physics_prop"))
		m_iClassname = MakePooledString("prop_physics");

	BaseClass::SpawnEntity();
	if (IsMarkedForDeletion())
		return;
	// This rename waits until the base spawn is done, because OverridesPropData answers true only
	// while the old name stands. "physics_prop" needs no such delay and is renamed before.
	if (!strcmp(GetClassname(), "prop_physics_override"))
		m_iClassname = MakePooledString("prop_physics");

	if ((m_spawnflags & SF_PHYSPROP_DEBRIS) || HasInteraction(PROPINTER_PHYSGUN_CREATE_FLARE))
		StoreCollisionGroup((m_spawnflags & SF_PHYSPROP_FORCE_TOUCH_TRIGGERS) ? 2 : COLLISION_GROUP_DEBRIS);
	if (m_spawnflags & SF_PHYSPROP_NO_ROTORWASH_PUSH)
		AddEngineFlags(EFL_NO_ROTORWASH_PUSH);

	// Comes after the class name, collision group and engine flags are settled. A failure is not
	// checked here: BuildPhysicsObject itself makes the prop non-solid and immobile, and the prop
	// stays in the level.
	BuildPhysicsObject();
	if (!m_bBlockLOSSetByPropData)
		ComputeBlocksSight();

	// This one door model is exempted from fading, whatever its keys said. The scale is assigned
	// directly, so the network change has to be noted by hand.
	if (m_ModelName && !strcmp(m_ModelName, "models/props_c17/door01_left.mdl"))
	{
		SetFadeDistances(-1.0f, 0.0f);
		m_flFadeScale = m_flDefaultFadeScale = 0.0f;
		NoteNetworkVarChanged(&m_flFadeScale);
	}
}

void CPhysicsProp::PrecacheAssets()
{
	// A prop without a model is reported with its position, so a mapper can find it, and the base
	// class precache is skipped.
	if (!m_ModelName || !m_ModelName[0])
	{
		const Vector &origin = CurrentAbsOrigin();
		Msg("%s at (%.3f, %.3f, %.3f) has no model name!\n", GetClassname(), origin.x, origin.y, origin.z);
		return;
	}
	PrecacheModelFile(m_ModelName);
	BaseClass::PrecacheAssets();
}

// Reads the model's first solid, adjusts it by the prop's keys and creates the object from the
// result. The solid must be complete before creation, while motion and game flags are set on the
// finished object. Returns false when no object could be made.
bool CPhysicsProp::BuildPhysicsObject()
{
	PhysSolid solid;
	PhysParseFirstModelSolid(solid, this, m_nModelIndex);
	// A scale of zero, the default, or below leaves the model's own value alone.
	if (m_massScale > 0.0f)
		solid.params.mass *= m_massScale;
	if (m_inertiaScale > 0.0f)
	{
		solid.params.inertia *= m_inertiaScale;
		// Scaled inertia has a floor of 0.5: a model inertia of 1.0 with a scale of 0.25 gives
		// 0.25 and is raised to 0.5. Without a scale the floor is not applied.
		if (solid.params.inertia < 0.5f)
			solid.params.inertia = 0.5f;
	}
	PhysicsTakeMassCentreOverride(this, modelinfo ? modelinfo->GetCollisionModelSet(m_nModelIndex) : nullptr, solid);
	if (m_spawnflags & SF_PHYSPROP_NO_COLLISIONS)
		solid.params.enableCollisions = false;
	// The override script is applied last, on top of the scales and the mass centre.
	PhysicsApplySolidOverride(solid, m_iszOverrideScript);

	IPhysicsObject *object =
		CreatePhysicsFromModel(SOLID_VPHYSICS, 0, (m_spawnflags & SF_PHYSPROP_START_ASLEEP) != 0, &solid);
	if (!object)
	{
		CollisionProp()->SetSolidKind(SOLID_NONE);
		SetMoveKind(MOVETYPE_NONE);
		Warning("ERROR!: Can't create physics object for %s\n", m_ModelName ? m_ModelName : "");
		return false;
	}
	// The present game flags are read first and added to, so bits already on the object survive
	// the write below.
	uint16 flags = object->GetGameFlags();
	if (m_damageType == 1)
		flags |= FVPHYSICS_DMG_SLICE;
	// A threshold for enabling motion implies that the prop starts frozen, even without the
	// motion-disabled spawn flag. ApplyDamage and PhysicsCollided lift this once a threshold is
	// met.
	if ((m_spawnflags & SF_PHYSPROP_MOTIONDISABLED) || m_damageToEnableMotion > 0 || m_flForceToEnableMotion > 0.0f)
		object->EnableMotion(false);
	if (HasInteraction(PROPINTER_PHYSGUN_LAUNCH_SPIN_Z))
		flags |= FVPHYSICS_DMG_SLICE;
	if (HasInteraction(PROPINTER_PHYSGUN_DAMAGE_NONE))
		flags |= FVPHYSICS_NO_IMPACT_DMG;
	if (m_spawnflags & SF_PHYSPROP_PREVENT_PICKUP)
		flags |= FVPHYSICS_NO_PLAYER_PICKUP;
	object->SetGameFlags(flags);
	return true;
}

void CPhysicsProp::EnableMotion()
{
	IPhysicsObject *object = PhysicsObject();
	if (object)
	{
		CBaseEntity *fixup = nullptr;
		// The scan does not stop at a match, so with several fixup children the last one in the
		// list is used.
		for (CBaseEntity *child = FirstMoveChild(); child; child = child->NextMovePeer())
			if (!strcmp(child->GetClassname(), "point_enable_motion_fixup"))
				fixup = child;
		if (fixup)
		{
			// Position and angles are copied before the fixup is detached and removed. The
			// teleport comes before motion is enabled, so the prop starts moving from the fixup's
			// place and not from inside the surface it was stuck in.
			const Vector origin = fixup->CurrentAbsOrigin();
			const QAngle angles = fixup->CurrentAbsAngles();
			fixup->AttachToParent(nullptr, -1);
			UTIL_RemoveEntity(fixup);
			TeleportTo(&origin, &angles, nullptr);
		}
		object->EnableMotion(true);
		object->Wake();
		m_MotionEnabled.FireWithoutValue(this, this);
	}
	// Runs even without a physics object; it does nothing unless Impale has pinned a character to
	// this prop.
	ReleaseAttachedRagdolls();
}

void CPhysicsProp::ReleaseAttachedRagdolls()
{
	if (!(m_spawnflags & SF_PHYSPROP_HAS_ATTACHED_RAGDOLLS))
		return;
	DetachChildRagdolls(this);
	// Clearing the flag makes later calls return at once until Impale sets it again.
	m_spawnflags &= ~SF_PHYSPROP_HAS_ATTACHED_RAGDOLLS;
}

void CPhysicsProp::InputDisableMotion(inputdata_t &data)
{
	if (IPhysicsObject *object = PhysicsObject())
		object->EnableMotion(false);
}

void CPhysicsProp::InputWake(inputdata_t &data)
{
	if (IPhysicsObject *object = PhysicsObject())
		object->Wake();
}

void CPhysicsProp::InputSleep(inputdata_t &data)
{
	if (IPhysicsObject *object = PhysicsObject())
		object->Sleep();
}

void CPhysicsProp::InputDisableFloating(inputdata_t &data)
{
	// Only the fluid bit is cleared; the other callback flags are written back as they were.
	if (IPhysicsObject *object = PhysicsObject())
		object->SetCallbackFlags(object->GetCallbackFlags() & ~CALLBACK_DO_FLUID_SIMULATION);
}

int CPhysicsProp::GetCapabilityFlags()
{
	int flags = BaseClass::GetCapabilityFlags() | FCAP_WCEDIT_POSITION;
	// With the pickup output enabled the prop is usable whatever its mass or size, since the carry
	// test is skipped. Otherwise it must pass CanCarryObject with the limits 35 and 128.
	if (m_spawnflags & SF_PHYSPROP_ENABLE_PICKUP_OUTPUT)
		flags |= FCAP_IMPULSE_USE;
	else if (CBasePlayer::CanCarryObject(this, 35.0f, 128.0f))
	{
		flags |= FCAP_IMPULSE_USE;
		if (zu2_episodic.GetInt() != 0 && HasInteraction(PROPINTER_PHYSGUN_CREATE_FLARE))
			flags |= FCAP_USE_IN_RADIUS;
	}
	if (m_spawnflags & SF_PHYSPROP_RADIUS_PICKUP)
		flags |= FCAP_USE_IN_RADIUS;
	return flags;
}

void CPhysicsProp::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	CBasePlayer *player = dynamic_cast<CBasePlayer *>(activator);
	// Only players can use the prop; for any other activator, or none, no output fires.
	if (!player)
		return;
	if (m_spawnflags & SF_PHYSPROP_ENABLE_PICKUP_OUTPUT)
		m_OnPlayerUse.FireWithoutValue(this, this);
	player->PickUpPhysicsObject(this, true);
}

void CPhysicsProp::SyncFromPhysics(IPhysicsObject *object)
{
	BaseClass::SyncFromPhysics(object);
	m_bAwake = !object->IsAsleep();
	MarkEdictChanged();
	// The start-asleep spawn flag doubles as a latch: the first update that finds the prop awake
	// fires the output and clears the flag, so later wake-ups stay silent.
	if ((m_spawnflags & SF_PHYSPROP_START_ASLEEP) && m_bAwake)
	{
		m_OnAwakened.FireWithoutValue(this, this);
		m_spawnflags &= ~SF_PHYSPROP_START_ASLEEP;
	}
	// A thrown prop that has come to rest no longer counts as thrown.
	if (m_bThrownByPlayer && !m_bAwake)
		m_bThrownByPlayer = false;
}

int CPhysicsProp::ApplyDamage(const CTakeDamageInfo &info)
{
	const int result = BaseClass::ApplyDamage(info);
	// The base class may have destroyed the prop, in which case nothing below may act on it.
	if (IsMarkedForDeletion())
		return result;

	IPhysicsObject *object = PhysicsObject();
	if (IsOnFire() && object && (info.GetDamageType() & DMG_BURN) && (info.GetDamageType() & DMG_DIRECT))
	{
		// The fire is heard where the burning prop is heading.
		const bool episodic = zu2_episodic.GetInt() != 0;
		Vector velocity;
		object->GetVelocity(&velocity, nullptr);
		CTraceResult trace;
		// The trace covers one second of travel at the present velocity, so a prop moving at 300
		// units per second is heard up to 300 units ahead, or at the first thing in its way.
		UTIL_TraceLineIgnore(GetWorldCentre(), GetWorldCentre() + velocity, MASK_SHOT, this,
			COLLISION_GROUP_NONE, &trace);
		CSoundEnt::InsertSound(8, trace.m_vecEnd, episodic && m_iHealth < 1 ? 120 : 256, 1.0f, this, 2);
	}
	// Compares the force of this single hit; hits do not add up. Zero means no threshold, and the
	// field is zeroed after use so that it triggers once.
	if (m_flForceToEnableMotion != 0.0f && info.GetDamageForce().Length() >= m_flForceToEnableMotion)
	{
		EnableMotion();
		m_flForceToEnableMotion = 0.0f;
	}
	// Compares the health that is left, not the damage dealt. With a threshold of 50, a prop of
	// 100 health that takes 60 is left with 40 and starts to move.
	if (m_damageToEnableMotion > 0 && m_iHealth < m_damageToEnableMotion)
	{
		m_damageToEnableMotion = 0;
		if (object)
		{
			EnableMotion();
			// The object was frozen when the hit arrived, so the damage is applied to it again now
			// that it can move.
			PhysicsApplyDamage(info);
		}
	}
	return result;
}

// The steps run in a fixed order: enabling motion, first-hit interactions, impaling, damage to the
// prop, then clearing the launch flags. The flags go last because the earlier steps read them.
// Index is this prop's slot in the event, and the other party has the opposite slot.
void CPhysicsProp::PhysicsCollided(int index, CGameCollisionEvent *event)
{
	BaseClass::PhysicsCollided(index, event);
	const int other = !index;
	CBaseEntity *otherEntity = event->pEntities[other];
	IPhysicsObject *otherObject = event->pObjects[other];

	if (m_flForceToEnableMotion != 0.0f && otherObject &&
		!(otherEntity && otherEntity->IsPlayerClass() && (m_spawnflags & SF_PHYSPROP_PREVENT_PLAYER_TOUCH_ENABLE)))
	{
		const float otherMass = otherObject->GetMass();
		// Mass times collision speed is the measure: a 50 kg object at 200 units per second gives
		// 10000, which frees a prop with a threshold of 8000.
		if (otherMass * event->collisionSpeed >= m_flForceToEnableMotion)
		{
			IPhysicsObject *object = PhysicsObject();
			if (object)
			{
				Vector contact;
				ContactPoint(event, object, contact);
				Vector centre;
				otherObject->GetPosition(&centre, nullptr);
				Vector worldAngular;
				// Angular velocity is turned from degrees to radians so that its cross product
				// with the lever arm is a linear speed. The torque goes back to degrees when it is
				// queued.
				otherObject->LocalToWorldVector(&worldAngular,
					event->preAngularVelocity[other] * (3.14159265f / 180.0f));
				Vector spin;
				VectorCrossProduct(worldAngular, contact - centre, spin);
				const Vector impulse = (event->preVelocity[other] + spin) * otherMass;
				// The impulse at the contact point as a centre impulse and a
				// turn about the prop's own centre.
				Vector ownCentre;
				object->GetPosition(&ownCentre, nullptr);
				Vector torque;
				VectorCrossProduct(contact - ownCentre, impulse, torque);
				PhysicsQueueImpulse(object, impulse, torque * (180.0f / 3.14159265f));
			}
			EnableMotion();
			m_flForceToEnableMotion = 0.0f;
		}
	}

	if (m_bFirstCollisionAfterLaunch)
		HandleFirstCollisionInteractions(index, event);
	// Breaking on first impact can delete the prop, and so the rest is skipped; the same test
	// follows the impaling.
	if (IsMarkedForDeletion())
		return;
	if (GetRecentPhysicsAttacker(kImpaleAttackerWindow))
		Impale(index, event);
	if (IsMarkedForDeletion())
		return;

	if (!(m_spawnflags & SF_PHYSPROP_DONT_TAKE_PHYSICS_DAMAGE))
	{
		int damageType = 0;
		float damage = CalculateDefaultPhysicsDamage(index, event, m_impactEnergyScale, true, damageType,
			m_iszPhysicsDamageTableName);
		if (damage > 0.0f)
		{
			// A launched prop hurts itself ten times as much on its first hit, so 5 becomes 50,
			// unless it also still counts as thrown by a player.
			if (m_bFirstCollisionAfterLaunch && !m_bThrownByPlayer)
				damage *= 10.0f;
			// Without an entity on the other side, the world (index 0) is named as the inflictor
			// and attacker.
			CBaseEntity *hitBy = otherEntity ? otherEntity : UTIL_EntityAtIndex(0);
			Vector force = event->preVelocity[index] * (PhysicsObject() ? PhysicsObject()->GetMass() : 0.0f);
			// A prop that was at rest has no momentum of its own, so the force is taken from the
			// object that struck it.
			if (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f && otherObject)
				force = event->preVelocity[other] * otherObject->GetMass();
			Vector position;
			ContactPoint(event, PhysicsObject(), position);
			CTakeDamageInfo info(hitBy, hitBy, force, position, damage, damageType);
			// The damage is queued instead of being dealt inside the collision callback.
			PhysicsQueueCollisionDamage(this, info, event, index);
		}
	}

	if (m_bThrownByPlayer || m_bFirstCollisionAfterLaunch)
	{
		if (otherEntity && otherEntity->IsNonPlayerCharacter())
			m_bThrownByPlayer = false;
		if (m_bFirstCollisionAfterLaunch)
		{
			m_bFirstCollisionAfterLaunch = false;
			// The object's thrown flag is not cleared here but in a think due now, so it still
			// stands while this collision is being handled.
			SetThinkContext(static_cast<BASEPTR>(&CPhysicsProp::ClearFlagsThink), Now(), "PROP_CLEARFLAGS");
		}
	}
}

void CPhysicsProp::ClearFlagsThink()
{
	if (IPhysicsObject *object = PhysicsObject())
		object->SetGameFlags(object->GetGameFlags() & ~FVPHYSICS_WAS_THROWN);
	SetThinkContext(nullptr, 0.0f, "PROP_CLEARFLAGS");
}

void CPhysicsProp::HandleFirstCollisionInteractions(int index, CGameCollisionEvent *event)
{
	CBaseEntity *otherEntity = event->pEntities[!index];
	// Entity index 0 is the world; the sticking interaction applies to nothing else.
	if (otherEntity && otherEntity->EntityIndex() == 0 && HasInteraction(PROPINTER_PHYSGUN_WORLD_STICK))
		StickToWorld(index, event);
	if (HasInteraction(PROPINTER_PHYSGUN_FIRST_BREAK))
	{
		IPhysicsObject *object = PhysicsObject();
		Vector velocity(0.0f, 0.0f, 0.0f), position = CurrentAbsOrigin();
		if (object)
		{
			object->GetVelocity(&velocity, nullptr);
			object->GetPosition(&position, nullptr);
		}
		// Damage equal to the remaining health, dealt by the prop to itself, is meant to use up
		// all of it.
		CTakeDamageInfo info(this, this, velocity, position, static_cast<float>(m_iHealth), 0);
		TakeDamage(info);
	}
	else if (HasInteraction(PROPINTER_PHYSGUN_FIRST_PAINT) && PhysicsObject())
	{
		static const char *const kSplats[] = {"PaintSplatBlue", "PaintSplatGreen", "PaintSplatPink"};
		Vector position;
		PhysicsObject()->GetPosition(&position, nullptr);
		Vector direction = event->preVelocity[0];
		VectorNormalize(direction);
		CTraceResult trace;
		UTIL_TraceLineIgnore(position, position + direction * 64.0f, 0x46004003, this, COLLISION_GROUP_NONE, &trace);
		// The colour follows from the entity index, so one prop keeps its colour: index 100 leaves
		// remainder 1, the green splat.
		if (trace.m_flFraction < 1.0f && trace.m_pEnt)
			trace.m_pEnt->ApplyDecalTrace(&trace, kSplats[EntityIndex() % 3]);
	}
}

void CPhysicsProp::StickToWorld(int index, CGameCollisionEvent *event)
{
	Vector velocity = event->preVelocity[index];
	const float speed = velocity.Length();
	// The early return also keeps the division below away from a zero speed.
	if (speed <= 1000.0f)
		return;
	Vector normal;
	if (!SurfaceNormalFor(index, event, normal))
		return;
	Vector direction = velocity * (1.0f / speed);
	// Glancing hits do not stick. A cosine of 0.3 allows up to about 72 degrees between the path
	// and the surface normal.
	if (DotProduct(direction, normal) <= 0.3f)
		return;
	if (g_pSurfaceProps)
	{
		const int material = g_pSurfaceProps->GetGameMaterial(event->surfaceProps[!index]);
		if (material == 'G' || material == 'M' || material == 'X')
			return;
	}
	StickInWorld(direction);
}

void CPhysicsProp::StickInWorld(const Vector &direction)
{
	IPhysicsObject *object = PhysicsObject();
	if (!object)
		return;
	EmitSound("Metal.SawbladeStick");
	// The place before the move is kept for the fixup, which is created there so that EnableMotion
	// can bring the prop back out.
	Vector position;
	QAngle angles;
	object->GetPosition(&position, &angles);
	const Vector target = position + direction * 8.0f;
	TeleportTo(&target, &angles, nullptr);
	// A fixup left from an earlier sticking is removed first, since EnableMotion expects the
	// newest place.
	for (CBaseEntity *child = FirstMoveChild(); child; child = child->NextMovePeer())
		if (!strcmp(child->GetClassname(), "point_enable_motion_fixup"))
		{
			UTIL_RemoveEntity(child);
			break;
		}
	if (CBaseEntity *fixup = CBaseEntity::CreateSpawned("point_enable_motion_fixup", position, angles, this))
		fixup->AttachToParent(this, -1);
	object->EnableMotion(false);
	// Lets NotifyPickedUp free the prop although its motion is off.
	m_spawnflags |= SF_PHYSPROP_ENABLE_ON_PHYSCANNON;
	StoreCollisionGroup(COLLISION_GROUP_DEBRIS);
}

Vector CPhysicsProp::ImpaleAxis()
{
	Vector forward;
	KeyValues *values = ModelKeyValues(m_nModelIndex);
	KeyValues *block = values ? values->LookupKey("physgun_interactions") : nullptr;
	const char *text = block ? block->ReadString("impale_forward", nullptr) : nullptr;
	if (text && *text)
	{
		// Angles in the model's own frame, turned with the prop.
		Vector parsed;
		// The three numbers are pitch, yaw and roll. "0 90 0" gives a local axis of about (0, 1,
		// 0), which the prop's own angles then turn into the world.
		UTIL_ParseVector(parsed, text);
		Vector local;
		AnglesToForward(QAngle(parsed.x, parsed.y, parsed.z), local);
		RotateVectorByAngles(local, CurrentAbsAngles(), forward);
	}
	else
	{
		GetDirectionVectors(&forward, nullptr, nullptr);
	}
	// The key values belong to this method and the text points into them, so they are freed only
	// after parsing.
	if (values)
		values->Destroy();
	return forward;
}

void CPhysicsProp::Impale(int index, CGameCollisionEvent *event)
{
	IPhysicsObject *object = PhysicsObject();
	if (!object || !HasInteraction(PROPINTER_PHYSGUN_FIRST_IMPALE))
		return;
	const Vector axis = ImpaleAxis();
	const Vector &velocity = event->preVelocity[index];
	// Only the speed along the axis counts: 1500 units per second at 60 degrees to it gives 750,
	// too little. Such a weak hit also lets go of characters pinned earlier.
	if (DotProduct(velocity, axis) < kImpaleSpeed)
	{
		ReleaseAttachedRagdolls();
		return;
	}
	CBaseEntity *otherEntity = event->pEntities[!index];
	if (otherEntity && otherEntity->EntityIndex() == 0)
	{
		Vector normal;
		if (SurfaceNormalFor(index, event, normal) && DotProduct(normal, axis) >= kImpaleStickCosine)
			StickInWorld(axis);
		return;
	}
	CBaseAnimating *victim = otherEntity && otherEntity->IsNonPlayerCharacter() ? otherEntity->AsAnimating() : nullptr;
	if (!victim)
		return;

	// The bone the prop went into: the hit box along its path.
	Vector position;
	object->GetPosition(&position, nullptr);
	CTraceResult trace;
	UTIL_TraceLineIgnore(position, position + velocity * kImpaleTraceScale, MASK_SHOT, this,
		COLLISION_GROUP_NONE, &trace);
	// Bone 0 is used when the trace misses the victim or finds no hit box; the prop is then not
	// moved to a bone.
	int bone = 0;
	if (trace.m_pEnt == victim && trace.m_nHitbox >= 0)
	{
		StudioModelHeader *model = victim->StudioHeader();
		const StudioHitbox *box = model ? model->HitboxAt(trace.m_nHitbox, victim->HitboxSetIndex()) : nullptr;
		if (box)
		{
			bone = box->m_nBone;
			Vector boneOrigin;
			QAngle boneAngles;
			victim->BonePositionAngles(bone, boneOrigin, boneAngles);
			TeleportTo(&boneOrigin, nullptr, nullptr);
		}
	}
	Vector contact = position;
	if (event->pInternalData)
		event->pInternalData->GetContactPoint(contact);
	Vector contactLocal;
	object->WorldToLocal(&contactLocal, contact);
	CRagdollPropAttached *ragdoll = CreateAttachedRagdoll(victim, velocity * object->GetMass(), bone,
		COLLISION_GROUP_INTERACTIVE_DEBRIS, object, this, bone, contact, bone, contactLocal);
	// The character is removed only once its ragdoll exists, so a failure here leaves it in place.
	if (!ragdoll)
		return;
	PhysicsQueueImpulse(object, velocity * object->GetMass(), Vector(0.0f, 0.0f, 0.0f));
	UTIL_RemoveEntity(victim);
	m_spawnflags |= SF_PHYSPROP_HAS_ATTACHED_RAGDOLLS;
}

void CPhysicsProp::NotifyPickedUp(CBasePlayer *player, int reason)
{
	BaseClass::NotifyPickedUp(player, reason);
	IPhysicsObject *object = PhysicsObject();
	if (object && !object->IsMotionEnabled())
	{
		// A frozen prop without this flag stays frozen, and none of the pickup outputs fire.
		if (!(m_spawnflags & SF_PHYSPROP_ENABLE_ON_PHYSCANNON))
			return;
		EnableMotion();
		if (HasInteraction(PROPINTER_PHYSGUN_WORLD_STICK))
			StoreCollisionGroup(COLLISION_GROUP_INTERACTIVE_DEBRIS);
	}
	m_OnPhysGunPickup.FireWithoutValue(player, this);
	// The cannon fires all three pickup outputs, a player's hands fire the first and the last, and
	// any other reason only the first.
	if (reason == PICKED_UP_BY_CANNON)
	{
		m_OnPhysGunOnlyPickup.FireWithoutValue(player, this);
		m_OnPlayerPickup.FireWithoutValue(player, this);
	}
	else if (reason == PICKED_UP_BY_PLAYER)
		m_OnPlayerPickup.FireWithoutValue(player, this);
	ReleaseAttachedRagdolls();
}

void CPhysicsProp::NotifyDropped(CBasePlayer *player, int reason)
{
	BaseClass::NotifyDropped(player, reason);
	// Only a cannon launch arms the first-collision handling; a throw by hand just marks the prop
	// as thrown. The drop output fires for every reason.
	if (reason == LAUNCHED_BY_CANNON)
	{
		IPhysicsObject *object = PhysicsObject();
		if (object)
		{
			if (HasInteraction(PROPINTER_PHYSGUN_LAUNCH_SPIN_Z))
			{
				// It keeps the spin: nothing damps its turning.
				const Vector spin(0.0f, 0.0f, 5000.0f);
				object->AddVelocity(nullptr, &spin);
				const float noDamping = 0.0f;
				object->SetDamping(nullptr, &noDamping);
			}
			object->SetGameFlags(object->GetGameFlags() | FVPHYSICS_WAS_THROWN);
		}
		m_bFirstCollisionAfterLaunch = true;
	}
	else if (reason == THROWN_BY_PLAYER)
		m_bThrownByPlayer = true;
	m_OnPhysGunDrop.FireWithoutValue(player, this);
}

int CPhysicsProp::DrawDebugText()
{
	// The line number continues from the base class and advances only for rows that are drawn, so
	// optional rows leave no gaps. It is returned for further text.
	int line = BaseClass::DrawDebugText();
	IPhysicsObject *object = PhysicsObject();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT) || !object)
		return line;
	char text[256];
	snprintf(text, sizeof(text), "Mass: %.2f kg / %.2f lb (%s)", object->GetMass(), object->GetMass() * 2.2f,
		MassDescription(object->GetMass()));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	ObjectStressResult stress;
	const float total = CalculateObjectStress(object, this, &stress);
	snprintf(text, sizeof(text), "Stress: %.2f (%.2f / %.2f)", total, stress.receivedStress, stress.exertedStress);
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	if (!object->IsMotionEnabled())
		DrawOverlayText(line++, "Motion Disabled", 0.0f, 255, 255, 255, 255);
	if (m_iszBasePropData)
	{
		snprintf(text, sizeof(text), "Base PropData: %s", m_iszBasePropData);
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	if (m_iNumBreakableChunks)
	{
		snprintf(text, sizeof(text), "Breakable Chunks: %d (Max Size %d)", m_iNumBreakableChunks,
			m_iMaxBreakableSize);
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	snprintf(text, sizeof(text), "Skin: %d", m_nSkin);
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "Health: %d, collision group %d", m_iHealth, m_CollisionGroup);
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	return line;
}

// ---------------------------------------------------------------------------
// "prop_physics_create"

bool SafeModelArgument(const char *name)
{
	// Any ".." is refused, even inside a name such as "a..b", while a subfolder path such as
	// "props/crate" passes.
	return name[0] && name[0] != '/' && !strchr(name, '\\') && !strstr(name, "..");
}

namespace
{
void PropPhysicsCreateCommand()
{
	if (!engine || engine->Cmd_Argc() != 2)
		return;
	const char *argument = engine->Cmd_Argv(1);
	if (!SafeModelArgument(argument))
	{
		Msg("prop_physics_create: bad model name \"%s\"\n", argument);
		return;
	}
	CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(1));
	if (!player)
		return;
	char path[512];
	snprintf(path, sizeof(path), "models/%s.mdl", argument);
	const int modelIndex = modelinfo ? modelinfo->GetModelIndex(path) : -1;
	// Index 0 and -1 both count as no model. A model without collision data is refused too, since
	// no physics object could be built from it.
	const StudioHeader *header = modelIndex > 0 ? modelinfo->GetStudiomodel(modelinfo->GetModel(modelIndex)) : nullptr;
	if (!header || !modelinfo->GetCollisionModelSet(modelIndex))
		return;

	Vector forward;
	AnglesToForward(player->GetEyeOrientation(), forward);
	const Vector start = player->GetEyePoint();
	const Vector end = start + forward * 56755.84f;
	CTraceResult trace;
	// Sweeping the model's own hull instead of a line finds a place where the whole prop fits. The
	// end point is then moved one unit off the surface.
	UTIL_TraceHullIgnore(start, end, header->m_vecHullMin, header->m_vecHullMax, 0x202400B, player, COLLISION_GROUP_NONE, &trace);
	if (trace.m_flFraction >= 1.0f || trace.m_bAllSolid)
		return;
	const Vector at = trace.m_vecEnd + trace.m_Plane.normal;

	CBaseEntity *prop = CreateEntityByName("physics_prop");
	if (!prop)
		return;
	// The settings are passed as text keys, as a map would give them, and must all be applied
	// before the spawn reads them.
	char text[128];
	snprintf(text, sizeof(text), "%.10f %.10f %.10f", at.x, at.y, at.z);
	prop->ApplyKeyValue("origin", text);
	prop->ApplyKeyValue("angles", "0 0 0");
	prop->ApplyKeyValue("model", path);
	prop->ApplyKeyValue("fademindist", "-1");
	prop->ApplyKeyValue("fademaxdist", "0");
	prop->ApplyKeyValue("fadescale", "1");
	prop->ApplyKeyValue("inertiaScale", "1.0");
	prop->ApplyKeyValue("physdamagescale", "0.1");
	RunEntitySpawn(prop);
	if (!prop->IsMarkedForDeletion())
		prop->ActivateOnLevelStart();
}

ConCommand prop_physics_create("prop_physics_create", PropPhysicsCreateCommand,
	"Creates a physics prop with a specific .mdl aimed away from where the player is looking.\n\tArguments: {.mdl "
	"name}",
	FCVAR_CHEAT);
} // namespace
