/*
 * Gives physics props and boxes their multiplayer behaviour, and makes one kind of prop come back
 * after it breaks. At spawn a multiplayer prop settles its physics mode, removing itself if the
 * clients simulate it, then networks its mode, mass and collision box; each physics sync may then
 * switch its collision group. The respawnable prop is never deleted by breaking: its death handler
 * hides it, sends it home and schedules a think, which spawns the same entity again once the place
 * is free.
 */
#include "server/physics/propvariants.h"

#include "engine/contents.h"
#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "game_shared/physics/breakpieces.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/physics/physicsprop.h"
#include "server/physics/physicssounds.h"
#include "game_shared/physics/propdata.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(prop_physics_multiplayer, CPhysicsPropMultiplayer);
REGISTER_ENTITY_FACTORY(func_physbox_multiplayer, CPhysBoxMultiplayer);
REGISTER_ENTITY_FACTORY(prop_physics_respawnable, CPhysicsPropRespawnable);

// Non-zero lets SyncFromPhysics switch a prop's collision group as it wakes and sleeps; 0 leaves
// the group chosen at spawn.
ConVar sv_turbophysics("sv_turbophysics", "1", FCVAR_REPLICATED, "Turns on turbo physics");

// ---------------------------------------------------------------------------
// CPhysicsPropMultiplayer

#define MPPROP_OFFSET(field) static_cast<int>(offsetof(CPhysicsPropMultiplayer, field))

// The comma expression builds the base table before its address is taken, so static initialisation
// order across files doesn't matter. Two unsigned bits carry modes 0 to 3; a larger mode would
// need more bits here.
BEGIN_SEND_TABLE(DT_PhysicsPropMultiplayer)
	MakeSendPropTable("baseclass", 0, (DT_PhysicsProp_BuildSendTable(), &DT_PhysicsProp)),
	MakeSendPropInteger("m_iPhysicsMode", MPPROP_OFFSET(m_iPhysicsMode), 4, 2, SPROP_UNSIGNED),
	MakeSendPropFloat("m_fMass", MPPROP_OFFSET(m_fMass), 4, 32, SPROP_NOSCALE),
	MakeSendPropVector("m_collisionMins", MPPROP_OFFSET(m_collisionMins), 12, 32, SPROP_NOSCALE),
	MakeSendPropVector("m_collisionMaxs", MPPROP_OFFSET(m_collisionMaxs), 12, 32, SPROP_NOSCALE),
END_SEND_TABLE(DT_PhysicsPropMultiplayer)

IMPLEMENT_SERVER_CLASS_RECORD(CPhysicsPropMultiplayer, DT_PhysicsPropMultiplayer)

CServerClassRecord *CPhysicsPropMultiplayer::GetNetworkClass()
{
	return &g_CPhysicsPropMultiplayer_ServerClass;
}

// The base spawn may already have removed the entity, so nothing below may run before that check.
void CPhysicsPropMultiplayer::SpawnEntity()
{
	BaseClass::SpawnEntity();
	if (IsMarkedForDeletion())
		return;

	IPhysicsObject *physics = PhysicsObject();
	if (m_iPhysicsMode == PHYSICS_MULTIPLAYER_AUTODETECT)
	{
		// Detection weighs the box size against the mass, and the mass comes only from a physics
		// object.
		if (!physics)
		{
			UTIL_RemoveEntity(this);
			return;
		}
		const Vector size = CollisionProp()->BoxMaxs() - CollisionProp()->BoxMins();
		m_iPhysicsMode = AutoMultiplayerPhysicsMode(size.x, size.y, size.z, physics->GetMass());
	}
	// Tested after detection and before the client-side check, so the flag also keeps a prop that
	// would otherwise be removed here.
	if (m_spawnflags & SF_PHYSPROP_FORCE_SERVER_SIDE)
		m_iPhysicsMode = PHYSICS_MULTIPLAYER_NON_SOLID;
	if (m_iPhysicsMode == PHYSICS_MULTIPLAYER_CLIENTSIDE)
	{
		// The clients make these themselves; a server never runs inside the
		// map editor here.
		UTIL_RemoveEntity(this);
		return;
	}
	NoteNetworkVarChanged(&m_iPhysicsMode);

	// A group set earlier is kept, but the debris flag overrides everything.
	if (m_CollisionGroup == COLLISION_GROUP_NONE)
		StoreCollisionGroup(COLLISION_GROUP_PUSHAWAY);
	if (m_spawnflags & SF_PHYSPROP_DEBRIS)
		StoreCollisionGroup(COLLISION_GROUP_DEBRIS);

	m_fMass = physics ? physics->GetMass() : 0.0f;
	NoteNetworkVarChanged(&m_fMass);
	// The box is measured at the origin without rotation, so it stays in model space; it must be
	// filled before the bounds kind changes, because ComputeWorldBounds reads it.
	const CPhysCollide *collide = physics ? physics->GetCollisionModel() : nullptr;
	if (collide && g_pCollisionModels && CollisionProp()->SolidKind() == SOLID_VPHYSICS &&
		m_MoveType == MOVETYPE_VPHYSICS)
	{
		g_pCollisionModels->CollisionModelBounds(collide, Vector(0, 0, 0), QAngle(0, 0, 0), &m_collisionMins,
			&m_collisionMaxs);
		NoteNetworkVarChanged(&m_collisionMins);
		NoteNetworkVarChanged(&m_collisionMaxs);
		m_usingCustomCollisionBounds = true;
		CollisionProp()->ChangeSurroundingBoundsKind(USE_GAME_CODE);
	}
}

// Returns the axis-aligned box around the turned model box: with a yaw of 90 degrees, sides of 20
// by 40 units become 40 by 20.
void CPhysicsPropMultiplayer::ComputeWorldBounds(Vector *mins, Vector *maxs)
{
	TransformBoxByMatrix3x4(EntityToWorld(), m_collisionMins, m_collisionMaxs, *mins, *maxs);
}

void CPhysicsPropMultiplayer::SyncFromPhysics(IPhysicsObject *object)
{
	BaseClass::SyncFromPhysics(object);
	if (sv_turbophysics.GetInt() == 0 || (m_spawnflags & SF_PHYSPROP_DEBRIS))
		return;
	// Awake props get the push-away group; sleeping ones become debris if non-solid, otherwise
	// they take the ordinary group. This also replaces whatever group spawning chose.
	if (m_bAwake)
		StoreCollisionGroup(COLLISION_GROUP_PUSHAWAY);
	else if (m_iPhysicsMode == PHYSICS_MULTIPLAYER_NON_SOLID)
		StoreCollisionGroup(COLLISION_GROUP_DEBRIS);
	else
		StoreCollisionGroup(COLLISION_GROUP_NONE);
}

// ---------------------------------------------------------------------------
// CPhysBoxMultiplayer

#define MPBOX_OFFSET(field) static_cast<int>(offsetof(CPhysBoxMultiplayer, field))

// One bit holds only modes 0 and 1, unlike the prop's two.
BEGIN_SEND_TABLE(DT_PhysBoxMultiplayer)
	MakeSendPropTable("baseclass", 0, (DT_PhysBox_BuildSendTable(), &DT_PhysBox)),
	MakeSendPropInteger("m_iPhysicsMode", MPBOX_OFFSET(m_iPhysicsMode), 4, 1, SPROP_UNSIGNED),
	MakeSendPropFloat("m_fMass", MPBOX_OFFSET(m_fMass), 4, 32, SPROP_NOSCALE),
END_SEND_TABLE(DT_PhysBoxMultiplayer)

IMPLEMENT_SERVER_CLASS_RECORD(CPhysBoxMultiplayer, DT_PhysBoxMultiplayer)

CServerClassRecord *CPhysBoxMultiplayer::GetNetworkClass()
{
	return &g_CPhysBoxMultiplayer_ServerClass;
}

void CPhysBoxMultiplayer::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	StoreCollisionGroup(COLLISION_GROUP_PUSHAWAY);
	if (IPhysicsObject *physics = PhysicsObject())
	{
		m_fMass = physics->GetMass();
		NoteNetworkVarChanged(&m_fMass);
	}
}

// A box without a physics object counts as asleep.
bool CPhysBoxMultiplayer::IsAsleep()
{
	IPhysicsObject *physics = PhysicsObject();
	return !physics || physics->IsAsleep();
}

// ---------------------------------------------------------------------------
// CPhysicsPropRespawnable

BEGIN_DATADESC(CPhysicsPropRespawnable)
	DEFINE_KEYFIELD(m_flRespawnTime, FIELD_FLOAT, "RespawnTime"),
	DEFINE_FUNCTION(Materialize),
END_DATADESC()

void CPhysicsPropRespawnable::SpawnEntity()
{
	// Recorded before the base spawn can move anything. Materialize runs this again, by which time
	// HandleKilled has put the prop back, so the same place is recorded.
	m_vOriginalSpawnOrigin = CurrentAbsOrigin();
	m_vOriginalSpawnAngles = CurrentAbsAngles();
	BaseClass::SpawnEntity();
	if (IsMarkedForDeletion())
		return;
	m_vOriginalMins = CollisionProp()->BoxMins();
	m_vOriginalMaxs = CollisionProp()->BoxMaxs();
	// Zero, the value of an unset key, means a minute.
	if (m_flRespawnTime == 0.0f)
		m_flRespawnTime = 60.0f;
	StoreOwnerEntity(nullptr);
}

void CPhysicsPropRespawnable::HandleKilled(const CTakeDamageInfo &info)
{
	IPhysicsObject *object = PhysicsObject();
	// A frozen prop is released and given the hit's force first, since the pieces inherit the
	// motion of this object.
	if (object && !object->IsMotionEnabled())
	{
		object->EnableMotion(true);
		PhysicsApplyDamage(info);
	}
	// False keeps the entity alive for its return. This must precede the release of the physics
	// object, which the break still uses.
	BreakApart(info.InflictorEntity(), info, false);

	PhysicsStopFrictionSound(this);
	ReleasePhysicsObject();
	RemoveAllTouchLinks(this);
	RemoveAllGroundLinks(this);
	DestroyAllAttachedDataObjects();
	AddEffectFlags(EF_NODRAW);
	// Without this the prop would come back still marked as burning or dissolving.
	if (m_fFlags & (FL_ONFIRE | FL_DISSOLVING))
	{
		if (CBaseEntity *effect = m_hEffectEntity.Get())
			UTIL_RemoveEntity(effect);
		StoreEffectEntity(nullptr);
		m_fFlags &= ~(FL_ONFIRE | FL_DISSOLVING);
	}
	TeleportTo(&m_vOriginalSpawnOrigin, &m_vOriginalSpawnAngles, nullptr);
	// Stops a pending flag-clearing think from running while the prop is hidden.
	if (FindThinkContext("PROP_CLEARFLAGS") >= 0)
	{
		SetThinkContext(nullptr, 0.0f, "PROP_CLEARFLAGS");
		ScheduleThink(-1.0f, "PROP_CLEARFLAGS");
	}
	// Uses the default think context: broken at time 100 with a delay of 60, the prop first tries
	// to return at 160.
	SetThinkContext(static_cast<BASEPTR>(&CPhysicsPropRespawnable::Materialize), 0.0f, nullptr);
	ScheduleThink(Now() + m_flRespawnTime);
}

void CPhysicsPropRespawnable::Materialize()
{
	// A hull trace of zero length tests whether the recorded box is free at the spawn point,
	// ignoring the prop itself.
	CTraceResult trace;
	UTIL_TraceHullIgnore(m_vOriginalSpawnOrigin, m_vOriginalSpawnOrigin, m_vOriginalMins, m_vOriginalMaxs,
		MASK_SOLID_BASE, this, COLLISION_GROUP_NONE, &trace);
	if (trace.m_bStartSolid || trace.m_bAllSolid || trace.m_flFraction < 1.0f)
	{
		// Something stands where the prop would appear: look again in a second.
		ScheduleThink(Now() + 1.0f);
		return;
	}
	// Drawing is restored before the transmit state is refreshed, so that the refresh sees a
	// visible entity. SpawnEntity then rebuilds the prop, so whatever it does must bear repeating
	// on one entity.
	SetEffectFlags(m_fEffects & ~EF_NODRAW);
	RefreshTransmitState();
	SpawnEntity();
}
