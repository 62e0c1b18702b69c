/*
 * Two trigger volumes push physics objects through motion controllers, on a shared base that
 * builds the trigger body, filters touchers and switches the body's collisions. Touch events
 * attach a toucher's physics object to the controller or detach it, and the physics simulation
 * then calls Simulate for each attached object to get a force or acceleration. For wind, a timed
 * think computes speed and yaw and copies them into the callback object that Simulate reads; the
 * motion trigger is its own callback and reads its fields directly. Controllers come from
 * BuildPhysicsObject, get their handler again after a restore, and must be destroyed before the
 * entity goes.
 */
#include "server/mapents/triggers/vphysicstriggers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game_shared/entity/movekinds.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/util/textparsing.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/mapents/triggers/basetrigger.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/physicssaverestore.h"
#include "server/physics/ragdollboogie.h"
#include "server/player/baseplayer.h"
#include "tier1/angles.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(trigger_wind, CTriggerWind);
REGISTER_ENTITY_FACTORY(trigger_vphysics_motion, CTriggerVPhysicsMotion);

namespace
{
constexpr float kWindThinkInterval = 0.1f;
// Both the largest change per think and the tolerance for having arrived. At ten thinks a second,
// speed moves at most 50 units and yaw 50 degrees per second.
constexpr int kWindStep = 5;
constexpr float kWindSway = 30.0f;
constexpr float kWindLift = 1.1f;
constexpr float kWindForceScale = 3.0f;
const char kWindThinkContext[] = "WindThinkContext";
// Beyond this many degrees an angle's grid units leave the int range.
constexpr int kWholeTurnsLimit = 11000000;

// A value drawn around its base within its noise (both from map keys), held
// to the int range.
int NoisyValue(int base, int noise)
{
	// INT_MIN has no positive counterpart in an int, so negating it would overflow; INT_MAX is the
	// nearest spread that can be negated.
	const int spread = noise == INT_MIN ? INT_MAX : noise;
	// The sum is made in 64 bits because a large base plus a large draw can pass the int range
	// before the clamp below brings it back.
	const int64_t value = static_cast<int64_t>(base) + RandomInt(-spread, spread);
	return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// How far apart two values are, without overflow.
int64_t Distance(int a, int b)
{
	// Widening comes before the subtraction: INT_MAX minus INT_MIN, for instance, does not fit an
	// int.
	return std::llabs(static_cast<int64_t>(a) - static_cast<int64_t>(b));
}

// An angle in whole degrees brought into 0..360 on the 16-bit angle grid.
// Angles far beyond a turn (from map keys) are first brought within one,
// so that the grid conversion stays inside the int range.
int QuantiseAngle(int degrees)
{
	// At the limit, 11000000 * 182.04 is about 2.0 billion, just under INT_MAX. The remainder
	// keeps its sign, so -725 becomes -5, which the mask below also handles.
	if (degrees > kWholeTurnsLimit || degrees < -kWholeTurnsLimit)
		degrees %= 360;
	// The mask wraps negative angles and whole turns: -90 gives -16384 units, masked to 49152,
	// which converts back to 270; 360 gives 65536, masked to 0.
	const int units = static_cast<int>(static_cast<float>(degrees) * 182.04445f) & 0xFFFF;
	return static_cast<int>(static_cast<float>(units) * 0.0054931640625f);
}

// The same number for an object as long as it stays: its entity's index.
int SwayIdentity(IPhysicsObject *object)
{
	// Assumes the game data of an object under a wind controller is its entity. An object without
	// one falls back to its game index.
	CBaseEntity *entity = static_cast<CBaseEntity *>(object->GetGameData());
	const int index = entity ? entity->EntityIndex() : static_cast<int>(object->GetGameIndex());
	// Made non-negative because Simulate takes a remainder by 15, which would otherwise be
	// negative and push the rate below 5.
	return index < 0 ? -index : index;
}

// A ragdolled animated entity: the twitch of its boogies is held while it
// is inside a motion trigger.
bool IsAnimatedRagdoll(CBaseEntity *entity)
{
	CBaseAnimating *animating = dynamic_cast<CBaseAnimating *>(entity);
	return animating && animating->IsRagdolled();
}
} // namespace

// ---------------------------------------------------------------------------
// CBaseVPhysicsTrigger

BEGIN_DATADESC(CBaseVPhysicsTrigger)
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_KEYFIELD(m_iFilterName, FIELD_STRING, "filtername"),
	DEFINE_FIELD(m_hFilter, FIELD_EHANDLE),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
END_DATADESC()

CBaseVPhysicsTrigger::CBaseVPhysicsTrigger()
{
	m_hFilter = nullptr;
}

// Sets up the solid type and model before the physics body is made. The entity is marked not
// solid, so it detects objects rather than blocking them.
void CBaseVPhysicsTrigger::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_NONE);
	AssignModel(m_ModelName ? m_ModelName : "");
	// Read once at spawn; changing the convar later does not show or hide triggers that already
	// exist.
	if (showtriggers.GetInt() == 0)
		AddEffectFlags(EF_NODRAW);
	// A virtual call: the derived triggers create their motion controllers in their own versions,
	// so these run during the base spawn.
	BuildPhysicsObject();
}

bool CBaseVPhysicsTrigger::BuildPhysicsObject()
{
	// A moveable trigger gets a shadow body, which can follow the entity; otherwise a static body
	// is enough.
	IPhysicsObject *object = (m_spawnflags & SF_VPHYSICS_MOTION_MOVEABLE) ? CreatePhysicsShadow(false, false)
																		   : CreateStaticPhysicsObject();
	if (object)
	{
		object->BecomeTrigger();
		// The body must match the flag from the start, because InputEnable and InputDisable return
		// early when the flag already has the wanted value.
		if (m_bDisabled)
			object->EnableCollisions(false);
	}
	return true;
}

// Turns the filter's name into a handle at level start rather than at spawn, when the named entity
// may not exist yet. Without a name the handle stays as it was.
void CBaseVPhysicsTrigger::ActivateOnLevelStart()
{
	if (m_iFilterName && *m_iFilterName)
		m_hFilter = FindTriggerFilter(m_iFilterName);
	BaseClass::ActivateOnLevelStart();
}

// Gate for the touch handlers of both triggers. An entity must move by VPhysics or be a player
// before the spawn flags and the filter are even asked.
bool CBaseVPhysicsTrigger::AdmitsToucher(CBaseEntity *other)
{
	if (!other || (other->m_MoveType != MOVETYPE_VPHYSICS && !other->IsPlayerClass()))
		return false;
	return TriggerAdmitsEntity(this, m_spawnflags, m_hFilter.Get(), other);
}

void CBaseVPhysicsTrigger::InputEnable(inputdata_t &)
{
	if (!m_bDisabled)
		return;
	m_bDisabled = false;
	if (IPhysicsObject *object = PhysicsObject())
		object->EnableCollisions(true);
}

void CBaseVPhysicsTrigger::InputDisable(inputdata_t &)
{
	if (m_bDisabled)
		return;
	m_bDisabled = true;
	if (IPhysicsObject *object = PhysicsObject())
		object->EnableCollisions(false);
}

void CBaseVPhysicsTrigger::InputToggle(inputdata_t &)
{
	m_bDisabled = !m_bDisabled;
	if (IPhysicsObject *object = PhysicsObject())
		object->EnableCollisions(!m_bDisabled);
}

// Takes the pointer by reference so that the owner's member is cleared too; a second call then has
// no controller to destroy, and wind's touch handlers see null and return.
void CBaseVPhysicsTrigger::ReleaseController(IPhysicsMotionController *&controller)
{
	if (controller && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyMotionController(controller);
	controller = nullptr;
	if (IPhysicsObject *object = PhysicsObject())
		object->RemoveTrigger();
}

// The body that caused the touch event now being handled for this trigger, or null outside such an
// event. A ragdoll has several bodies, so this can differ from the entity's main physics object.
IPhysicsObject *CBaseVPhysicsTrigger::TriggerEventObject()
{
	TriggerEvent event;
	if (PhysicsCurrentTriggerEvent(&event, this))
		return event.pObject;
	return nullptr;
}

// ---------------------------------------------------------------------------
// trigger_wind

BEGIN_SIMPLE_DATADESC(CPhysicsWind)
	DEFINE_FIELD(m_nWindYaw, FIELD_INTEGER),
	DEFINE_FIELD(m_flWindSpeed, FIELD_FLOAT),
END_DATADESC()

BEGIN_DATADESC(CTriggerWind)
	DEFINE_FIELD(m_nSpeedCurrent, FIELD_INTEGER),
	DEFINE_FIELD(m_nSpeedTarget, FIELD_INTEGER),
	DEFINE_FIELD(m_nDirBase, FIELD_INTEGER),
	DEFINE_FIELD(m_nDirCurrent, FIELD_INTEGER),
	DEFINE_FIELD(m_nDirTarget, FIELD_INTEGER),
	DEFINE_FIELD(m_bSwitch, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nSpeedBase, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_nSpeedNoise, FIELD_INTEGER, "SpeedNoise"),
	DEFINE_KEYFIELD(m_nDirNoise, FIELD_INTEGER, "DirectionNoise"),
	DEFINE_KEYFIELD(m_nHoldBase, FIELD_INTEGER, "HoldTime"),
	DEFINE_KEYFIELD(m_nHoldNoise, FIELD_INTEGER, "HoldNoise"),
	DEFINE_CUSTOM_FIELD(m_pWindController, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSMOTIONCONTROLLER)),
	DEFINE_EMBEDDED(m_WindCallback),
	DEFINE_FUNCTION(WindThink),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetSpeed", InputSetSpeed),
END_DATADESC()

bool CTriggerWind::ApplyKeyValue(const char *key, const char *value)
{
	// "Speed" is read by hand because the data description lists m_nSpeedBase as a plain saved
	// field without a key. Text that is not a number gives 0.
	if (!V_CompareNoCase(key, "Speed"))
	{
		m_nSpeedBase = atoi(value);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CTriggerWind::SpawnEntity()
{
	// Makes the first WindThink draw its targets instead of stepping towards unset ones.
	m_bSwitch = true;
	// The yaw within one turn: a map's "angles" may hold any float.
	m_nDirBase = ClampToInt(std::fmod(GetLocalAngles().y, 360.0f));
	BaseClass::SpawnEntity();
	// Starting at the base values means the wind blows at once at its set speed rather than
	// building up from zero.
	m_nDirCurrent = m_nDirBase;
	m_nSpeedCurrent = m_nSpeedBase;
	const float now = gpGlobals->m_flCurTime;
	// A named context keeps this think separate from the entity's default one.
	SetThinkContext(static_cast<BASEPTR>(&CTriggerWind::WindThink), now, kWindThinkContext);
	ScheduleThink(now, kWindThinkContext);
}

bool CTriggerWind::BuildPhysicsObject()
{
	BaseClass::BuildPhysicsObject();
	// Creates the controller once. It keeps a pointer to m_WindCallback, a member of this entity,
	// so it must not outlive the entity.
	if (!m_pWindController && g_pPhysicsEnvironment)
		m_pWindController = g_pPhysicsEnvironment->CreateMotionController(&m_WindCallback);
	return true;
}

void CTriggerWind::TouchBegins(CBaseEntity *other)
{
	// Players are never blown.
	if (!AdmitsToucher(other) || other->IsPlayerClass() || !m_pWindController)
		return;
	if (IPhysicsObject *object = other->PhysicsObject())
	{
		m_pWindController->AttachObject(object, true);
		// A sleeping object is not simulated, so without this a resting object would not feel the
		// wind.
		object->Wake();
	}
}

void CTriggerWind::TouchEnds(CBaseEntity *other)
{
	if (!AdmitsToucher(other) || other->IsPlayerClass() || !m_pWindController)
		return;
	if (IPhysicsObject *object = other->PhysicsObject())
		m_pWindController->DetachObject(object);
}

void CTriggerWind::AfterRestore()
{
	BaseClass::AfterRestore();
	// The save restores the controller, but its handler is a memory address that must be set
	// afresh to this entity's callback.
	if (m_pWindController)
		m_pWindController->SetEventHandler(&m_WindCallback);
}

void CTriggerWind::PrepareForRemoval()
{
	// Goes before the base removal, while the callback inside this entity still exists.
	ReleaseController(m_pWindController);
	BaseClass::PrepareForRemoval();
}

void CTriggerWind::InputSetSpeed(inputdata_t &data)
{
	// A value of another type counts as speed 0. The think is not rescheduled, so a speed set
	// during a hold takes effect when the hold ends.
	m_nSpeedBase = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	m_bSwitch = true;
}

// Runs a cycle: draw targets, step towards them, then hold and draw again. With speed 100 and
// target 112, the thinks give 105, 110 and then 112, where the hold begins once the yaw has
// arrived too.
void CTriggerWind::WindThink()
{
	// The normal interval is set first; the end of a cycle overwrites it with the hold time.
	ScheduleThink(gpGlobals->m_flCurTime + kWindThinkInterval, kWindThinkContext);
	if (m_bSwitch)
	{
		m_bSwitch = false;
		m_nSpeedTarget = NoisyValue(m_nSpeedBase, m_nSpeedNoise);
		m_nDirTarget = QuantiseAngle(NoisyValue(m_nDirBase, m_nDirNoise));
	}
	else
	{
		bool moved = false;
		if (Distance(m_nSpeedTarget, m_nSpeedCurrent) > kWindStep)
		{
			m_nSpeedCurrent += m_nSpeedTarget > m_nSpeedCurrent ? kWindStep : -kWindStep;
			moved = true;
		}
		if (Distance(m_nDirTarget, m_nDirCurrent) > kWindStep)
		{
			m_nDirCurrent = static_cast<int>(ApproachAngleValue(static_cast<float>(m_nDirTarget),
				static_cast<float>(m_nDirCurrent), static_cast<float>(kWindStep)));
			moved = true;
		}
		if (!moved)
		{
			// Closes the last gap of up to 5 units in speed. The yaw is left where it is, up to 5
			// degrees from its target.
			m_nSpeedCurrent = m_nSpeedTarget;
			// With HoldTime 5 and HoldNoise 2, the hold lasts between 3 and 7 seconds.
			const float hold = static_cast<float>(m_nHoldBase) +
				RandomFloat(-static_cast<float>(m_nHoldNoise), static_cast<float>(m_nHoldNoise));
			ScheduleThink(gpGlobals->m_flCurTime + hold, kWindThinkContext);
			m_bSwitch = true;
		}
	}
	// Objects that came to rest inside would otherwise stay asleep and ignore a change of wind.
	if (m_nSpeedCurrent != 0 && m_pWindController)
		m_pWindController->WakeObjects();
	// Simulate sees just these two copies, so a new speed, yaw or disabled state reaches the
	// objects with the think that writes it.
	m_WindCallback.m_nWindYaw = m_nDirCurrent;
	m_WindCallback.m_flWindSpeed = m_bDisabled ? 0.0f : static_cast<float>(m_nSpeedCurrent);
}

// Shows each current value with its target in brackets, and returns the next free line so that
// further text can follow.
int CTriggerWind::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[256];
		snprintf(text, sizeof(text), "Dir: %i (%i)", m_nDirCurrent, m_nDirTarget);
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
		snprintf(text, sizeof(text), "Speed: %i (%i)", m_nSpeedCurrent, m_nSpeedTarget);
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

IMotionEvent::simresult_e CPhysicsWind::Simulate(IPhysicsMotionController *, IPhysicsObject *object, float,
	Vector &linear, Vector &angular)
{
	linear = angular = Vector(0.0f, 0.0f, 0.0f);
	if (m_flWindSpeed == 0.0f || !object)
		return SIM_NOTHING;
	// Each object sways at its own rate, between 5 and 19.
	const int rate = 5 + SwayIdentity(object) % 15;
	// The phase grows with game time, and the differing rates keep neighbouring objects from
	// swaying in step.
	const float phase = static_cast<float>(rate) * (gpGlobals->m_flCurTime + 1.0f);
	Vector direction;
	// The yaw swings up to 30 degrees to either side of the wind's yaw. Pitch is 0, so the
	// horizontal part has length 1.
	AnglesToForward(QAngle(0.0f, static_cast<float>(m_nWindYaw) + kWindSway * std::cos(phase), 0.0f), direction);
	// The lift runs from 0.1 to 2.1, so it never changes sign. At speed 100 the scale is 300,
	// giving an upward force between 30 and 630.
	direction.z = kWindLift + std::sin(phase);
	linear = direction * (kWindForceScale * m_flWindSpeed);
	// A force in world axes, not an acceleration, so heavier objects are moved less by the same
	// wind.
	return SIM_GLOBAL_FORCE;
}

// ---------------------------------------------------------------------------
// trigger_vphysics_motion

BEGIN_DATADESC(CTriggerVPhysicsMotion)
	DEFINE_CUSTOM_FIELD(m_pController, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSMOTIONCONTROLLER)),
	DEFINE_EMBEDDED(m_ParticleTrail),
	DEFINE_INPUT(m_gravityScale, FIELD_FLOAT, "SetGravityScale"),
	DEFINE_INPUT(m_addAirDensity, FIELD_FLOAT, "SetAdditionalAirDensity"),
	DEFINE_INPUT(m_linearLimit, FIELD_FLOAT, "SetVelocityLimit"),
	DEFINE_INPUT(m_linearLimitDelta, FIELD_FLOAT, "SetVelocityLimitDelta"),
	DEFINE_FIELD(m_linearLimitTime, FIELD_FLOAT),
	// A speed, not a moment: saved as a plain number (a time would be moved
	// by the restore's time shift).
	DEFINE_FIELD(m_linearLimitStart, FIELD_FLOAT),
	DEFINE_FIELD(m_linearLimitStartTime, FIELD_TIME),
	DEFINE_INPUT(m_linearScale, FIELD_FLOAT, "SetVelocityScale"),
	DEFINE_INPUT(m_angularLimit, FIELD_FLOAT, "SetAngVelocityLimit"),
	DEFINE_INPUT(m_angularScale, FIELD_FLOAT, "SetAngVelocityScale"),
	DEFINE_INPUT(m_linearForce, FIELD_FLOAT, "SetLinearForce"),
	DEFINE_INPUT(m_linearForceAngles, FIELD_VECTOR, "SetLinearForceAngles"),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetVelocityLimitTime", InputSetVelocityLimitTime),
END_DATADESC()

void CTriggerVPhysicsMotion::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	if (m_ParticleTrail.m_strMaterialName && *m_ParticleTrail.m_strMaterialName)
		PrecacheMaterialFile(m_ParticleTrail.m_strMaterialName);
}

void CTriggerVPhysicsMotion::SpawnEntity()
{
	PrecacheAssets();
	BaseClass::SpawnEntity();
}

bool CTriggerVPhysicsMotion::BuildPhysicsObject()
{
	// The trigger itself is the event handler here, so Simulate can read its fields, including
	// those that inputs write directly.
	if (!m_pController && g_pPhysicsEnvironment)
		m_pController = g_pPhysicsEnvironment->CreateMotionController(this);
	return BaseClass::BuildPhysicsObject();
}

void CTriggerVPhysicsMotion::TouchBegins(CBaseEntity *other)
{
	if (!AdmitsToucher(other))
		return;
	if (CBasePlayer *player = dynamic_cast<CBasePlayer *>(other))
	{
		player->m_afPhysicsFlags |= PFLAG_VPHYSICS_MOTIONCONTROLLER;
		player->StoreNetworked(player->m_Local.m_bInPhysicsMotionTrigger, true);
	}
	// Attaches the body named by the touch event, so the pieces of a ragdoll come under control
	// one by one as they enter.
	if (IPhysicsObject *object = TriggerEventObject(); object && m_pController)
		m_pController->AttachObject(object, true);
	if (m_ParticleTrail.m_strMaterialName && *m_ParticleTrail.m_strMaterialName)
		CEntityParticleTrail::AttachTrail(other, m_ParticleTrail, this);
	// Paired with the decrement in TouchEnds; the two must stay balanced for the twitch to return.
	if (IsAnimatedRagdoll(other))
		CRagdollBoogie::IncrementSuppression(other);
}

// Undoes each step of TouchBegins behind the same admission test, detaching just the body that
// left.
void CTriggerVPhysicsMotion::TouchEnds(CBaseEntity *other)
{
	if (!AdmitsToucher(other))
		return;
	if (CBasePlayer *player = dynamic_cast<CBasePlayer *>(other))
	{
		player->m_afPhysicsFlags &= ~PFLAG_VPHYSICS_MOTIONCONTROLLER;
		player->StoreNetworked(player->m_Local.m_bInPhysicsMotionTrigger, false);
	}
	if (IPhysicsObject *object = TriggerEventObject(); object && m_pController)
		m_pController->DetachObject(object);
	if (m_ParticleTrail.m_strMaterialName && *m_ParticleTrail.m_strMaterialName)
		CEntityParticleTrail::DetachTrail(other, m_ParticleTrail);
	if (IsAnimatedRagdoll(other))
		CRagdollBoogie::DecrementSuppression(other);
}

void CTriggerVPhysicsMotion::AfterRestore()
{
	BaseClass::AfterRestore();
	if (m_pController)
		m_pController->SetEventHandler(this);
}

void CTriggerVPhysicsMotion::PrepareForRemoval()
{
	ReleaseController(m_pController);
	BaseClass::PrepareForRemoval();
}

// The speed limit at this moment, blended linearly in time. From 400 to 100 over 2 seconds, after
// 0.5 seconds it is 400 - 300 * 0.25 = 325.
float CTriggerVPhysicsMotion::CurrentLinearLimit()
{
	// A zero time means no blend is running, and returning here also avoids dividing by it.
	if (m_linearLimitTime == 0.0f)
		return m_linearLimit;
	const float elapsed = gpGlobals->m_flCurTime - m_linearLimitStartTime;
	if (elapsed >= m_linearLimitTime)
	{
		m_linearLimitTime = 0.0f;
		return m_linearLimit;
	}
	return m_linearLimitStart + (m_linearLimit - m_linearLimitStart) * (elapsed / m_linearLimitTime);
}

void CTriggerVPhysicsMotion::InputSetVelocityLimitTime(inputdata_t &data)
{
	// Must come before the fields below are overwritten: it samples the old blend, so a new one
	// starts from the limit now in force without a jump.
	m_linearLimitStart = CurrentLinearLimit();
	m_linearLimitStartTime = gpGlobals->m_flCurTime;
	float values[2] = {0.0f, 0.0f};
	const char *text = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	// Text "100 2" means a limit of 100 reached over 2 seconds. A time of 0 applies the new limit
	// at once.
	UTIL_ParseFloats(values, 2, text ? text : "");
	m_linearLimit = values[0];
	m_linearLimitTime = values[1];
}

IMotionEvent::simresult_e CTriggerVPhysicsMotion::Simulate(IPhysicsMotionController *, IPhysicsObject *object,
	float deltaTime, Vector &linear, Vector &angular)
{
	linear = angular = Vector(0.0f, 0.0f, 0.0f);
	if (m_bDisabled || !object)
		return SIM_NOTHING;
	// Ordinary gravity still acts, so just the difference is added. With scale 0.25 and sv_gravity
	// 600, this adds 450 upwards; scale 0 cancels gravity.
	if (m_gravityScale != 1.0f)
		linear.z -= (m_gravityScale - 1.0f) * sv_gravity.GetFloat();
	if (m_linearForce != 0.0f)
	{
		Vector direction;
		AnglesToForward(QAngle(m_linearForceAngles.x, m_linearForceAngles.y, 0.0f), direction);
		// Added to an acceleration, so despite the field's name its effect does not depend on the
		// object's mass.
		linear = linear + direction * m_linearForce;
	}
	const float limit = CurrentLinearLimit();
	// With drag, limits and scales all neutral, the gravity and push already in linear are the
	// whole answer.
	if (m_addAirDensity == 0.0f && limit == 0.0f && m_linearScale == 1.0f && m_angularLimit == 0.0f &&
		m_angularScale == 1.0f)
		return SIM_GLOBAL_ACCELERATION;
	// A step of no time can change no speed.
	if (deltaTime <= 0.0f)
		return SIM_GLOBAL_ACCELERATION;

	Vector velocity, angularVelocity;
	object->GetVelocity(&velocity, &angularVelocity);
	// Includes the acceleration added above, so the limit, drag and scale below act on the speed
	// the object is about to have.
	velocity = velocity + linear * deltaTime;
	const float speed = velocity.Length();
	const Vector direction = speed > 0.0f ? velocity * (1.0f / speed) : Vector(0.0f, 0.0f, 0.0f);
	const float angularSpeed = angularVelocity.Length();
	const Vector axis = angularSpeed > 0.0f ? angularVelocity * (1.0f / angularSpeed) : Vector(0.0f, 0.0f, 0.0f);

	float speedScale = 0.0f;
	float angularScale = 0.0f;
	if (m_addAirDensity != 0.0f)
	{
		// Held at -1, the loss of the whole speed in one step, so strong drag can stop an object
		// but not reverse it. Dividing by deltaTime then turns this fraction into a rate.
		const float linearDrag =
			std::max(-0.5f * m_addAirDensity * object->CalculateLinearDrag(direction) * deltaTime, -1.0f);
		speedScale = linearDrag / deltaTime;
		const float angularDrag =
			std::max(-0.5f * m_addAirDensity * object->CalculateAngularDrag(axis) * deltaTime, -1.0f);
		angularScale = angularDrag / deltaTime;
	}
	// Against the final limit, towards the blended one: during a blend an
	// object between the two is brought to the blended limit.
	if (limit != 0.0f && speed > m_linearLimit)
	{
		float delta = (limit - speed) / deltaTime;
		// m_linearLimitDelta caps the speed lost per step. At speed 360, limit 300 and a step of
		// 0.015 s, delta is -4000; a cap of 30 raises it to -2000, so 30 units go in this step.
		if (m_linearLimitDelta != 0.0f)
			delta = std::max(delta, -m_linearLimitDelta / deltaTime);
		linear = linear + direction * delta;
	}
	if (m_angularLimit != 0.0f && angularSpeed > m_angularLimit)
		angular = angular + axis * ((m_angularLimit - angularSpeed) / deltaTime);
	// Combines the scale with the drag rate. Without drag, scale 0.5 gives -0.5, so an object at
	// speed 200 is slowed by 100 per second, not halved in each step.
	if (m_linearScale != 1.0f)
		speedScale = m_linearScale * (speedScale + 1.0f) - 1.0f;
	if (m_angularScale != 1.0f)
		angularScale = m_angularScale * (angularScale + 1.0f) - 1.0f;
	linear = linear + velocity * speedScale;
	angular = angular + angularVelocity * angularScale;
	return SIM_GLOBAL_ACCELERATION;
}
