/*
 * Turns a physics prop into a small rocket when it is punctured, damaged or triggered, and into an
 * explosion when it is hurt badly enough. The ways into venting meet in StartVenting, which fixes
 * the thrust once, hands it to a motion controller and schedules a think for the end of the fuel.
 * The physics engine then calls CThrustController::Simulate each step until StopVenting, reached
 * from that think, from the Deactivate input or from Explode, takes the controller away. m_active,
 * m_pController and m_thrustTime carry the state between these calls, and damage means something
 * different depending on m_active.
 */
#include "server/physics/physicscannister.h"

#include <algorithm>
#include <cmath>

#include "engine/ienginerandom.h"
#include "engine/ienginetrace.h"
#include "game_shared/physics/collisionutils.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/effects/explosion.h"
#include "server/effects/zizivjet.h"
#include "game_shared/physics/breakpieces.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/physicssaverestore.h"
#include "server/physics/props.h"
#include "server/player/baseplayer.h"
#include "tier1/matrix3x4.h"
#include "tier1/mathlib.h"

REGISTER_ENTITY_FACTORY(physics_cannister, CPhysicsCannister);

namespace
{
const int kDefaultHealth = 25;
// Keeps the hit that starts the venting from also setting off the explosion: damage up to and
// including 0.1 s after m_activateTime is dropped.
const float kExplosionGrace = 0.1f;          // venting: no explosion from damage this soon
const int kVentDamageBits = DMG_BLAST;       // always vents
const int kMaybeVentDamageBits = DMG_CRUSH | DMG_SLASH | DMG_CLUB; // vents one time in two
// Blast is in this set and in kVentDamageBits, so a first blast that leaves health at 0 or more
// starts the jet, and another after the grace time explodes it.
const int kExplodeDamageBits = DMG_BULLET | DMG_BURN | DMG_BLAST | DMG_BUCKSHOT; // explodes while venting
const float kFiredCollisionWindow = 0.5f;
const float kFiredExplodeSpeed = 1000.0f;
const float kJetKillDelay = 5.0f;
const int kGasChannel = CHAN_ITEM;
const float kGasAttenuation = 0.8f;
const int kGasSoundLevel = 75;
} // namespace

// The thrust and torque are saved as computed, because they are worked out when venting starts and
// not again after a load. BeginShutdownThink and ExplodeTouch are listed below so that saved think
// and touch pointers can be found again by name.
BEGIN_SIMPLE_DATADESC(CThrustController)
	DEFINE_FIELD(m_thrustVector, FIELD_VECTOR),
	DEFINE_FIELD(m_torqueVector, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_thrust, FIELD_FLOAT, "thrust"),
END_DATADESC()

BEGIN_DATADESC(CPhysicsCannister)
	DEFINE_OUTPUT(m_onActivate, "OnActivate"),
	DEFINE_FIELD(m_thrustOrigin, FIELD_VECTOR),
	DEFINE_EMBEDDED(m_thruster),
	DEFINE_CUSTOM_FIELD(m_pController, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSMOTIONCONTROLLER)),
	DEFINE_FIELD(m_active, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_thrustTime, FIELD_FLOAT, "fuel"),
	DEFINE_KEYFIELD(m_damage, FIELD_FLOAT, "expdamage"),
	DEFINE_KEYFIELD(m_damageRadius, FIELD_FLOAT, "expradius"),
	DEFINE_FIELD(m_activateTime, FIELD_TIME),
	DEFINE_KEYFIELD(m_gasSound, FIELD_SOUNDNAME, "gassound"),
	DEFINE_FIELD(m_bFired, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE),
	DEFINE_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME),
	DEFINE_FIELD(m_hLauncher, FIELD_EHANDLE),
	DEFINE_INPUTFUNC(FIELD_VOID, "Activate", InputActivate),
	DEFINE_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate),
	DEFINE_INPUTFUNC(FIELD_VOID, "Explode", InputExplode),
	DEFINE_INPUTFUNC(FIELD_VOID, "Wake", InputWake),
	DEFINE_FUNCTION(BeginShutdownThink),
	DEFINE_ENTITYFUNC(ExplodeTouch),
END_DATADESC()

// ---------------------------------------------------------------------------
// The thrust

IMotionEvent::simresult_e CThrustController::Simulate(IPhysicsMotionController *controller, IPhysicsObject *object,
	float deltaTime, Vector &linear, Vector &angular)
{
	// Both vectors are constant in the object's own space, so the push turns with the cannister as
	// it tumbles. The return value tells the engine to read them that way.
	linear = m_thrustVector;
	angular = m_torqueVector;
	return SIM_LOCAL_ACCELERATION;
}

// Splits a push at an off-centre point into a linear part and a torque, which is what makes the
// cannister spin. Direction is expected at unit length, since its length scales the result;
// StartVenting normalises it first.
void CThrustController::CalcThrust(const Vector &position, const Vector &direction, IPhysicsObject *object)
{
	const float thrust = std::isfinite(m_thrust) ? m_thrust : 0.0f;
	const Vector force = direction * (thrust * object->GetMass());
	Vector worldLinear;
	object->CalculateForceOffset(force, position, &worldLinear, &m_torqueVector);
	// CalculateForceOffset gives the linear part in world space, while Simulate reports local
	// values, so it has to be rotated into the object's space here.
	object->WorldToLocalVector(&m_thrustVector, worldLinear);
}

// ---------------------------------------------------------------------------
// The cannister

CPhysicsCannister::~CPhysicsCannister()
{
	// The controller holds a pointer to m_thruster, a member of this object, so it must go before
	// the object does. The environment may already be gone at level shutdown, hence the second
	// test.
	if (m_pController && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyMotionController(m_pController);
	m_pController = nullptr;
}

void CPhysicsCannister::SpawnEntity()
{
	PrecacheAssets();
	AssignModel(m_ModelName);
	SetBloodColor(-1);
	// Makes traces call RayTestCollision, so hits are tested against hitboxes and carry the hit
	// group that TakeTracedHit looks at.
	CollisionProp()->AddSolidFlags(FSOLID_CUSTOMRAYTEST);
	m_takedamage = 2;
	if (m_iHealth <= 0)
		m_iHealth = kDefaultHealth;
	m_flAnimTime = gpGlobals->m_flCurTime;
	m_flPlaybackRate = 0.0f;
	m_flCycle = 0.0f;
	m_bFired = false;
	m_active = false;
	// BuildPhysicsObject returns true whatever happens, so it is the PhysicsObject test that
	// catches a model without usable physics; such an entity is removed.
	if (!BuildPhysicsObject() || !PhysicsObject())
		UTIL_RemoveEntity(this);
}

void CPhysicsCannister::PrecacheAssets()
{
	if (m_ModelName && m_ModelName[0])
		PrecacheModelFile(m_ModelName);
	PrecacheBreakModels(m_ModelName);
	if (m_gasSound && m_gasSound[0])
		PrecacheScriptSound(m_gasSound);
	BaseClass::PrecacheAssets();
}

bool CPhysicsCannister::BuildPhysicsObject()
{
	CreatePhysicsFromModel(SOLID_VPHYSICS, 0, (m_spawnflags & 0x01) != 0);
	return true;
}

void CPhysicsCannister::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	if (activator && activator->IsPlayerClass())
		static_cast<CBasePlayer *>(activator)->PickUpPhysicsObject(this, true);
}

bool CPhysicsCannister::RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	Vector mins, maxs;
	CollisionProp()->CollisionSurroundingBox(false, &mins, &maxs);
	// The cheap box test rejects most rays before the costlier hitbox test.
	if (!RayHitsBox(mins, maxs, ray.m_Start, ray.m_Delta, 0.0f))
		return false;
	return RayTestHitboxes(ray, contentsMask, trace);
}

// A shot that strikes a hitbox with a non-zero group punctures the cannister. Venting starts
// before the base class handles the damage, so damage from this hit that arrives at once falls
// within the grace time.
void CPhysicsCannister::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	if (!m_active && trace && trace->m_nHitGroup != 0)
	{
		// Leans the thrust back against the shot and downwards. A shot travelling along (1, 0, 0)
		// gives (-1, 0, -5), about (-0.20, 0, -0.98) once normalised.
		Vector offset(-direction.x, -direction.y, -direction.z - 5.0f);
		VectorNormalize(offset);
		StartVenting(info.AttackerEntity(), offset);
	}
	BaseClass::TakeTracedHit(info, direction, trace);
}

int CPhysicsCannister::ApplyDamage(const CTakeDamageInfo &info)
{
	if (m_takedamage == 0)
		return 0;
	const int type = info.GetDamageType();
	if (!m_active)
	{
		// The fraction of the damage is cut off, and the test below is for less than zero: from 25
		// health, 25 damage leaves it whole at 0 and 26 explodes it.
		m_iHealth -= static_cast<int>(info.GetDamage());
		if (m_iHealth < 0)
		{
			Explode(info.AttackerEntity());
			return 1;
		}
		if ((type & kVentDamageBits) ||
			((type & kMaybeVentDamageBits) && random_stream && random_stream->RandomInt(1, 100) < 50))
			StartVenting(info.AttackerEntity(), g_vecAttackDir);
		return 1;
	}
	// While venting, health is no longer counted; the damage type alone decides.
	if (gpGlobals->m_flCurTime - m_activateTime <= kExplosionGrace)
		return 0;
	if (type & kExplodeDamageBits)
		Explode(info.AttackerEntity());
	return 0;
}

void CPhysicsCannister::PhysicsCollided(int index, CGameCollisionEvent *event)
{
	if (m_bFired && m_active)
	{
		// index is this entity's slot, 0 or 1, in the event's pair, so its negation is the other
		// slot.
		const int other = !index;
		if (event->pEntities[other] == this ||
			gpGlobals->m_flCurTime - m_flLastCollisionTime < kFiredCollisionWindow)
			return;
		// Slow collisions restart the 0.5 s window too, so a fast one right after a slow one is
		// passed over.
		m_flLastCollisionTime = gpGlobals->m_flCurTime;
		if (event->collisionSpeed > kFiredExplodeSpeed)
		{
			Explode(m_hLauncher.Get());
			return;
		}
	}
	BaseClass::PhysicsCollided(index, event);
}

CBaseEntity *CPhysicsCannister::GetRecentPhysicsAttacker(float window)
{
	// At time 12 with a window of 5, a pick-up or drop at 7 or later still counts.
	if (gpGlobals->m_flCurTime - window <= m_flLastPhysicsInfluenceTime)
		return m_hPhysicsAttacker.Get();
	return nullptr;
}

void CPhysicsCannister::AfterRestore()
{
	BaseClass::AfterRestore();
	// The restored controller has to be pointed at this object's m_thruster again, or it would
	// have no handler to ask for the thrust.
	if (m_pController)
		m_pController->SetEventHandler(&m_thruster);
}

void CPhysicsCannister::NotifyPickedUp(CBasePlayer *player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = gpGlobals->m_flCurTime;
}

void CPhysicsCannister::NotifyDropped(CBasePlayer *player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = gpGlobals->m_flCurTime;
}

// Does nothing if already venting, out of fuel or without physics. The offset tilts the thrust
// away from the nozzle's axis.
void CPhysicsCannister::StartVenting(CBaseEntity *activator, const Vector &thrustOffset)
{
	IPhysicsObject *object = PhysicsObject();
	if (m_active || m_thrustTime == 0.0f || !object || !g_pPhysicsEnvironment)
		return;
	m_hLauncher = activator;

	// The nozzle; without one the cannister's own place and up axis.
	Matrix3x4 nozzle = EntityToWorld();
	const int attachment = FindAttachmentByName("nozzle");
	if (attachment > 0)
		AttachmentToWorld(attachment, nozzle);
	Matrix3x4ColumnToVector(nozzle, 3, m_thrustOrigin);
	Vector axis;
	Matrix3x4ColumnToVector(nozzle, 2, axis);
	// The axis weighs five times a unit offset, so the offset bends the path slightly. With the
	// axis at (0, 0, 1), the Activate input's offset gives (0, 0.1, -5.25), about one degree off
	// straight down.
	Vector direction = axis * -5.0f + thrustOffset;
	VectorNormalize(direction);

	m_onActivate.FireWithoutValue(activator, this);

	// Must come before the controller is attached, so that the first step already finds the new
	// thrust.
	m_thruster.CalcThrust(m_thrustOrigin, direction, object);
	m_pController = g_pPhysicsEnvironment->CreateMotionController(&m_thruster);
	if (m_pController)
		m_pController->AttachObject(object, true);
	object->Wake();

	m_active = true;
	m_activateTime = gpGlobals->m_flCurTime;
	// Fuel is in seconds: started at time 100 with 12 of fuel, the jet shuts down at 112.
	SetThinkContext(static_cast<BASEPTR>(&CPhysicsCannister::BeginShutdownThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + m_thrustTime);

	QAngle jetAngles;
	// Gas leaves opposite to the push, so the jet faces against the thrust direction.
	DirectionToAngles(direction * -1.0f, jetAngles);
	m_pJet = dynamic_cast<CZizivJet *>(CBaseEntity::CreateSpawned("env_ziziv", m_thrustOrigin, jetAngles, this));
	if (m_pJet)
	{
		m_pJet->AttachToParent(this, -1);
		// Strength reaches its full 1 at a thrust of 5000; a thrust of 2500 gives 0.5, a jet speed
		// of 178 and a spread of 37.5.
		const float strength = std::clamp(m_thruster.m_thrust * 0.0002f, 0.0f, 1.0f);
		m_pJet->SetFloatField(m_pJet->m_SpreadSpeed, m_thruster.m_thrust * 15.0f * 0.001f);
		m_pJet->SetFloatField(m_pJet->m_Speed, 128.0f + 100.0f * strength);
		m_pJet->SetFloatField(m_pJet->m_StartSize, 10.0f);
		m_pJet->SetFloatField(m_pJet->m_EndSize, 25.0f);
		m_pJet->SetFloatField(m_pJet->m_Rate, 52.0f + 20.0f * static_cast<float>(static_cast<int>(strength)));
		m_pJet->SetFloatField(m_pJet->m_JetLength, 64.0f);
		m_pJet->StoreRenderColor(m_clrRender.r, m_clrRender.g, m_clrRender.b);
		m_pJet->ReceiveUse(this, this, 1, 1.0f);
	}
	if (m_gasSound && m_gasSound[0])
	{
		CPASAttenuationFilter filter(this, kGasAttenuation);
		EmitSoundParams params;
		params.m_nChannel = kGasChannel;
		params.m_pSoundName = m_gasSound;
		params.m_flVolume = 1.0f;
		params.m_SoundLevel = kGasSoundLevel;
		CBaseEntity::EmitSound(filter, EntityIndex(), params);
	}
}

void CPhysicsCannister::StopVenting()
{
	if (!m_pController)
		return;
	if (IPhysicsObject *object = PhysicsObject())
		m_pController->DetachObject(object);
	if (g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyMotionController(m_pController);
	m_pController = nullptr;
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	// Stopping spends whatever fuel is left, so a later Activate is turned away by the zero test
	// in StartVenting.
	m_thrustTime = 0.0f;
	m_active = false;
	if (m_pJet)
	{
		// Emission ends now but the jet entity lives 5 s longer, giving gas already in the air
		// time to fade. The pointer is dropped because the queued kill will remove it.
		g_EntityEventQueue.QueueInput(m_pJet, "kill", kJetKillDelay, nullptr, nullptr, 0);
		m_pJet->SetEmit(0);
		m_pJet->SetFloatField(m_pJet->m_Rate, 0.0f);
		m_pJet = nullptr;
	}
	if (m_gasSound && m_gasSound[0])
		StopSound(m_gasSound);
}

void CPhysicsCannister::BeginShutdownThink()
{
	StopVenting();
}

void CPhysicsCannister::Explode(CBaseEntity *attacker)
{
	// Set first so that damage from the explosion made below is refused by ApplyDamage and cannot
	// start a second one.
	m_takedamage = 0;
	StopVenting();
	IPhysicsObject *object = PhysicsObject();
	if (object)
	{
		Vector velocity, angularVelocity;
		// The pieces are given the cannister's motion, so it is read while the physics object
		// still exists.
		object->GetVelocity(&velocity, &angularVelocity);
		PropBreakableCreateAllAt(m_nModelIndex, object, CurrentAbsOrigin(), CurrentAbsAngles(), velocity,
			angularVelocity, 1.0f, 20.0f, 1, this);
	}
	CreateExplosion(CurrentAbsOrigin(), CurrentAbsAngles(), attacker, static_cast<int>(m_damage), 0, true, 0.0f,
		false, false);
	UTIL_RemoveEntity(this);
}

void CPhysicsCannister::FireCannister(CBaseEntity *activator)
{
	m_bFired = true;
	// Thrust and fuel must be set before StartVenting, which reads the first for the force and the
	// second for the shutdown time.
	m_thruster.m_thrust *= 4.0f;
	m_thrustTime = 10.0f;
	SetTouch(static_cast<ENTITYFUNCPTR>(&CPhysicsCannister::ExplodeTouch));
	StartVenting(activator, Vector(0.0f, 0.0f, 0.0f));
}

void CPhysicsCannister::ExplodeTouch(CBaseEntity *other)
{
	// Touching something that takes no damage, such as plain world geometry, leaves the cannister
	// flying.
	if (other && other->m_takedamage != 0)
		Explode(m_hLauncher.Get());
}

void CPhysicsCannister::InputActivate(inputdata_t &data)
{
	StartVenting(data.pActivator, Vector(0.0f, 0.1f, -0.25f));
}

void CPhysicsCannister::InputDeactivate(inputdata_t &data)
{
	StopVenting();
}

void CPhysicsCannister::InputExplode(inputdata_t &data)
{
	Explode(data.pActivator);
}

void CPhysicsCannister::InputWake(inputdata_t &data)
{
	if (IPhysicsObject *object = PhysicsObject())
		object->Wake();
}
