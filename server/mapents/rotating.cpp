/*
 * Drives a brush that spins about one axis, and a conveyor that only publishes a speed. For the
 * rotator, inputs and uses end in AimAtSpeed, which picks a target and installs one of four
 * move-done steps; these change the speed through ApplySpeed, which also handles the running sound
 * and the angular velocity. Speed is signed along m_vecMoveAng, and m_bReversed decides the sign
 * of each new target. While m_bStopAtStartPos is set, the steps run every tick until the brush can
 * be set exactly on its spawn angles.
 */
#include "server/mapents/rotating.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "game_shared/sound/soundvocabulary.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/mapents/moversound.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(func_rotating, CFuncRotating);
REGISTER_ENTITY_FACTORY(func_conveyor, CFuncConveyor);

namespace
{
// Friction steps and the wait of a rotator at its target.
constexpr float kStepTime = 0.1f;
constexpr float kSettledTime = 10.0f;
// Shares of the maximum speed gained or lost per step at friction 1. With a maximum of 100,
// spinning up adds 20 every 0.1 seconds and takes five steps; spinning down removes 10 and takes
// ten.
constexpr float kSpinUpShare = 0.2f;
constexpr float kSpinDownShare = 0.1f;
// A rotator stopping at its start slows below this speed first...
constexpr float kStopAtStartSpeed = 100.0f;
// ...then turns at least this fast within 90 degrees of the start...
constexpr float kStopAtStartCreep = 20.0f;
// ...and stops when this slow and within a degree of it.
constexpr float kStopAtStartSnapSpeed = 25.0f;
constexpr float kStartDelay = 0.2f;
constexpr float kRestoredSpinUpDelay = 1.5f;
const char kSilentSound[] = "DoorSound.Null";

// The angle reduced to 0..360 through 16 bits.
float AngleMod16(float angle)
{
	// Masking also wraps negative angles: -90 becomes -16384 units, then 49152, which is 270
	// degrees. The result is a multiple of about 0.0055 degrees.
	const int units = static_cast<int>(angle * (65536.0f / 360.0f)) & 65535;
	return (360.0f / 65536.0f) * static_cast<float>(units);
}

// Zero counts as positive, so a product with this sign never loses its magnitude.
float Sign(float value)
{
	return value < 0.0f ? -1.0f : 1.0f;
}
} // namespace

BEGIN_DATADESC(CFuncRotating)
	DEFINE_FIELD(m_vecMoveAng, FIELD_VECTOR),
	DEFINE_FIELD(m_flFanFriction, FIELD_FLOAT),
	DEFINE_FIELD(m_flAttenuation, FIELD_FLOAT),
	DEFINE_FIELD(m_flVolume, FIELD_FLOAT),
	DEFINE_FIELD(m_flTargetSpeed, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_flMaxSpeed, FIELD_FLOAT, "maxspeed"),
	DEFINE_KEYFIELD(m_flBlockDamage, FIELD_FLOAT, "dmg"),
	DEFINE_KEYFIELD(m_NoiseRunning, FIELD_SOUNDNAME, "message"),
	DEFINE_FIELD(m_bReversed, FIELD_BOOLEAN),
	DEFINE_FIELD(m_angStart, FIELD_VECTOR),
	DEFINE_FIELD(m_bStopAtStartPos, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_bSolidBsp, FIELD_BOOLEAN, "solidbsp"),
	DEFINE_FUNCTION(SpinUpMove),
	DEFINE_FUNCTION(SpinDownMove),
	DEFINE_ENTITYFUNC(HurtTouch),
	DEFINE_USEFUNC(RotatingUse),
	DEFINE_FUNCTION(RotateMove),
	DEFINE_FUNCTION(ReverseMove),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetSpeed", InputSetSpeed),
	DEFINE_INPUTFUNC(FIELD_VOID, "Start", InputStart),
	DEFINE_INPUTFUNC(FIELD_VOID, "Stop", InputStop),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "Reverse", InputReverse),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartForward", InputStartForward),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartBackward", InputStartBackward),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopAtStartPos", InputStopAtStartPos),
END_DATADESC()

bool CFuncRotating::ApplyKeyValue(const char *key, const char *value)
{
	if (!V_CompareNoCase(key, "fanfriction"))
	{
		// The map gives a percentage, so "50" becomes 0.5. This key and the volume are parsed here
		// instead of in the data description because they need scaling.
		m_flFanFriction = static_cast<float>(atof(value)) * 0.01f;
		return true;
	}
	if (!V_CompareNoCase(key, "Volume"))
	{
		// The map's scale runs from 0 to 10: "7" becomes 0.7, and "15" is cut to 1.
		m_flVolume = std::clamp(static_cast<float>(atof(value)) * 0.1f, 0.0f, 1.0f);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CFuncRotating::SpawnEntity()
{
	// Zero, which is also what an absent key may leave, means full volume; the friction below
	// treats zero in the same way.
	if (m_flVolume == 0.0f)
		m_flVolume = 1.0f;
	if (m_spawnflags & SF_BRUSH_ROTATE_SMALLRADIUS)
		m_flAttenuation = 2.0f;
	else if (m_spawnflags & SF_BRUSH_ROTATE_MEDIUMRADIUS)
		m_flAttenuation = 1.25f;
	else
		m_flAttenuation = 0.8f;
	if (m_flFanFriction == 0.0f)
		m_flFanFriction = 1.0f;

	// Exactly one component becomes non-zero, which AxisComponent and AxisScale depend on. The Z
	// flag wins if both axis flags are set.
	if (m_spawnflags & SF_BRUSH_ROTATE_Z_AXIS)
		m_vecMoveAng = Vector(0.0f, 0.0f, 1.0f);
	else if (m_spawnflags & SF_BRUSH_ROTATE_X_AXIS)
		m_vecMoveAng = Vector(1.0f, 0.0f, 0.0f);
	else
		m_vecMoveAng = Vector(0.0f, 1.0f, 0.0f);
	if (m_spawnflags & SF_BRUSH_ROTATE_BACKWARDS)
		m_vecMoveAng = m_vecMoveAng * -1.0f;

	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	if (m_spawnflags & SF_ROTATING_NOT_SOLID)
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	else
		CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_PUSH);
	AssignModel(m_ModelName);

	SetUse(static_cast<USEPTR>(&CFuncRotating::RotatingUse));
	// Direction lives in the axis and in m_bReversed, so the maximum is kept positive. It also
	// must not be zero, as RetuneRunningSound divides by it.
	m_flMaxSpeed = std::fabs(m_flMaxSpeed);
	if (m_flMaxSpeed == 0.0f)
		m_flMaxSpeed = 100.0f;

	if (m_spawnflags & SF_BRUSH_ROTATE_START_ON)
	{
		// The delayed start arrives as a use; the speed is still 0 then, so RotatingUse reads it
		// as a request to turn.
		SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_CallUseToggle), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + kStartDelay);
	}
	if (m_spawnflags & SF_BRUSH_HURT)
		SetTouch(static_cast<ENTITYFUNCPTR>(&CFuncRotating::HurtTouch));

	m_flSpeed = 0.0f;
	PrecacheAssets();
	BuildPhysicsObject();
	// The angles that StopAtStartPos returns to.
	m_angStart = GetLocalAngles();
	// Switched only after the physics object has been built with the SOLID_VPHYSICS kind set
	// above.
	if (m_bSolidBsp)
		CollisionProp()->SetSolidKind(SOLID_BSP);
}

void CFuncRotating::PrecacheAssets()
{
	if (!m_NoiseRunning || !m_NoiseRunning[0])
		m_NoiseRunning = MakePooledString(kSilentSound);
	PrecacheScriptSound(m_NoiseRunning);
	const QAngle &spin = m_vecAngVelocity;
	if (spin.x != 0.0f || spin.y != 0.0f || spin.z != 0.0f)
	{
		// Carried over or restored while turning: take up the speed again.
		SetMoveDone(static_cast<BASEPTR>(&CFuncRotating::SpinUpMove));
		ScheduleMoveDone(kRestoredSpinUpDelay);
	}
}

bool CFuncRotating::BuildPhysicsObject()
{
	if (!(CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID))
		CreatePhysicsShadow(false, false);
	return true;
}

float CFuncRotating::AxisComponent(const QAngle &angles) const
{
	if (m_vecMoveAng.x != 0.0f)
		return angles.x;
	if (m_vecMoveAng.y != 0.0f)
		return angles.y;
	return angles.z;
}

float CFuncRotating::AxisScale() const
{
	if (m_vecMoveAng.x != 0.0f)
		return m_vecMoveAng.x;
	if (m_vecMoveAng.y != 0.0f)
		return m_vecMoveAng.y;
	return m_vecMoveAng.z;
}

void CFuncRotating::ScheduleNextStep()
{
	// Stopping at the start needs a look every tick: at 100 degrees a second, a step of 0.1
	// seconds covers 10 degrees and could pass right over the one-degree window.
	ScheduleMoveDone(m_bStopAtStartPos ? gpGlobals->m_flIntervalPerTick : kStepTime);
}

// Only the size of the argument matters, as the sign is taken from m_bReversed. With acceleration
// enabled, a sign change must first slow to zero through ReverseMove: turning at 60 with a target
// of -60 takes that path. Without it the target applies at once, and RotateMove merely keeps the
// brush going.
void CFuncRotating::AimAtSpeed(float speed)
{
	float target = std::fabs(speed);
	if (m_bReversed)
		target = -target;
	m_flTargetSpeed = target;

	if (m_spawnflags & SF_BRUSH_ACCDCC)
	{
		if ((m_flSpeed > 0.0f && target < 0.0f) || (m_flSpeed < 0.0f && target > 0.0f))
			SetMoveDone(static_cast<BASEPTR>(&CFuncRotating::ReverseMove));
		else if (std::fabs(m_flSpeed) < std::fabs(target))
			SetMoveDone(static_cast<BASEPTR>(&CFuncRotating::SpinUpMove));
		else if (std::fabs(m_flSpeed) > std::fabs(target))
			SetMoveDone(static_cast<BASEPTR>(&CFuncRotating::SpinDownMove));
		else
			SetMoveDone(static_cast<BASEPTR>(&CFuncRotating::RotateMove));
	}
	else
	{
		ApplySpeed(target);
		SetMoveDone(static_cast<BASEPTR>(&CFuncRotating::RotateMove));
	}
	ScheduleNextStep();
}

// All changes of speed pass through here so that sound and angular velocity stay in step with
// m_flSpeed. The old speed is kept for the sound transitions at the end and for holding or
// steering a stop at the start.
void CFuncRotating::ApplySpeed(float speed)
{
	const float previous = m_flSpeed;
	m_flSpeed = std::clamp(speed, -m_flMaxSpeed, m_flMaxSpeed);

	if (m_bStopAtStartPos && speed < kStopAtStartSpeed)
	{
		// Folded to the signed shortest way from the start, so 350 degrees becomes -10.
		float offset = AngleMod16(AxisComponent(GetLocalAngles()) - AxisComponent(m_angStart));
		if (offset > 180.0f)
			offset -= 360.0f;
		if (speed <= kStopAtStartSnapSpeed && std::fabs(offset) < 1.0f)
		{
			// Cleared first: without friction the aim applies speed 0 at once,
			// which would come back here.
			m_bStopAtStartPos = false;
			AimAtSpeed(0.0f);
			// Snapping removes the remainder of less than a degree, so repeated stops do not
			// drift.
			AssignLocalAngles(m_angStart);
			m_flSpeed = 0.0f;
		}
		else if (std::fabs(offset) > 90.0f)
		{
			// Still too far round: the requested slowdown is refused and the old speed held until
			// the brush comes within 90 degrees.
			m_flSpeed = previous;
		}
		else
		{
			// The speed follows the remaining angle in the old direction: 60 degrees away gives 60
			// a second, while 10 degrees away gives the minimum of 20, so the brush does not stall
			// short of the start.
			m_flSpeed = std::max(std::fabs(offset), kStopAtStartCreep) * (previous > 0.0f ? 1.0f : -1.0f);
		}
	}

	if (previous != 0.0f && m_flSpeed == 0.0f)
	{
		StopSound(EntityIndex(), CHAN_STATIC, m_NoiseRunning);
	}
	else if (previous == 0.0f && m_flSpeed != 0.0f)
	{
		// Begins almost silent and at low pitch; the retune right after sets the real values. The
		// sound level falls as attenuation rises: 0.8 gives 75, 1.25 gives 66 and 2 gives 60.
		MoverSound start{CHAN_STATIC, 0.01f,
			m_flAttenuation != 0.0f ? static_cast<int>(50.0f + 20.0f / m_flAttenuation) : 0, 30};
		start.attenuation = m_flAttenuation;
		start.reliable = true;
		start.atAbsOrigin = true;
		EmitMoverSound(this, m_NoiseRunning, start);
		RetuneRunningSound();
	}
	else
	{
		RetuneRunningSound();
	}

	AssignAngularVelocity(QAngle(m_vecMoveAng.x * m_flSpeed, m_vecMoveAng.y * m_flSpeed, m_vecMoveAng.z * m_flSpeed));
}

void CFuncRotating::RetuneRunningSound()
{
	// Volume and pitch follow the share of the maximum speed. At half speed and full volume this
	// gives volume 0.5 and pitch 65.
	const float fraction = std::fabs(m_flSpeed) / m_flMaxSpeed;
	const float volume = std::clamp(fraction * m_flVolume, 0.0f, 1.0f);
	int pitch = static_cast<int>(std::clamp(30.0f + fraction * 70.0f, 0.0f, 255.0f));
	// Pitch 100 would read as "unchanged" to the sound system.
	if (pitch == 100)
		pitch = 99;
	MoverSound retune{CHAN_STATIC, volume,
		m_flAttenuation != 0.0f ? static_cast<int>(50.0f + 20.0f / m_flAttenuation) : 0, pitch,
		SND_CHANGE_VOL | SND_CHANGE_PITCH};
	// The change flags alter the sound already playing on the channel instead of starting another.
	retune.attenuation = m_flAttenuation;
	retune.reliable = true;
	retune.atAbsOrigin = true;
	EmitMoverSound(this, m_NoiseRunning, retune);
}

void CFuncRotating::SpinUpMove()
{
	const float next = std::fabs(m_flSpeed) + m_flMaxSpeed * m_flFanFriction * kSpinUpShare;
	if (std::fabs(m_flTargetSpeed) <= next)
	{
		ApplySpeed(m_flTargetSpeed);
		// Read after ApplySpeed, which may just have finished the stop. While one is pending, the
		// step must stay installed and not settle into RotateMove.
		if (!m_bStopAtStartPos)
		{
			SetMoveDone(static_cast<BASEPTR>(&CFuncRotating::RotateMove));
			RotateMove();
			return;
		}
	}
	else
	{
		ApplySpeed(next * Sign(m_flTargetSpeed));
	}
	ScheduleNextStep();
}

// Takes one friction step towards the given speed without passing it. True means the speed was
// reached and the caller may move on to its next phase.
bool CFuncRotating::DecelerateStep(float speed)
{
	const float next = std::max(std::fabs(m_flSpeed) - m_flMaxSpeed * m_flFanFriction * kSpinDownShare, 0.0f);
	if (std::fabs(speed) < next)
	{
		ApplySpeed(next * Sign(m_flSpeed));
		return false;
	}
	// Remembered beforehand because ApplySpeed can clear the flag and install its own move through
	// AimAtSpeed. Returning false then keeps the caller from replacing that move.
	const bool stopping = m_bStopAtStartPos;
	ApplySpeed(speed);
	return !stopping;
}

void CFuncRotating::SpinDownMove()
{
	if (DecelerateStep(m_flTargetSpeed))
	{
		SetMoveDone(static_cast<BASEPTR>(&CFuncRotating::RotateMove));
		RotateMove();
		return;
	}
	ScheduleNextStep();
}

void CFuncRotating::ReverseMove()
{
	if (DecelerateStep(0.0f))
	{
		// Now at rest, the stored target is aimed at again; with the old speed gone, AimAtSpeed
		// chooses SpinUpMove in the new direction.
		AimAtSpeed(m_flTargetSpeed);
		return;
	}
	ScheduleNextStep();
}

void CFuncRotating::RotateMove()
{
	// A steady rotator has nothing to adjust, so it only wakes now and then. The per-tick schedule
	// below replaces this one while a stop at the start is pending.
	ScheduleMoveDone(kSettledTime);
	if (!m_bStopAtStartPos)
		return;
	ScheduleMoveDone(gpGlobals->m_flIntervalPerTick);
	const float step = std::fabs(AxisComponent(m_vecAngVelocity)) * gpGlobals->m_flIntervalPerTick;
	float distance = AngleMod16(AxisComponent(GetLocalAngles()) - AxisComponent(m_angStart));
	if (distance > 180.0f)
		distance = 360.0f - distance;
	// The next tick would carry the brush across its start, so it is stopped there. The flag is
	// cleared first to keep ApplySpeed out of its own stopping branch.
	if (step > distance)
	{
		m_bStopAtStartPos = false;
		AimAtSpeed(0.0f);
		AssignLocalAngles(m_angStart);
	}
}

void CFuncRotating::HurtTouch(CBaseEntity *other)
{
	if (!other || other->m_takedamage == 0)
		return;
	const QAngle &spin = m_vecAngVelocity;
	// A tenth of the turning speed: 200 degrees a second deals 20 damage and throws the victim
	// outwards at 20 units a second. Storing it replaces the map's "dmg" value, so HandleBlocked
	// uses the new figure from then on.
	m_flBlockDamage = Vector(spin.x, spin.y, spin.z).Length() * 0.1f;
	other->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
	Vector away = other->CurrentAbsOrigin() - GetWorldCentre();
	VectorNormalize(away);
	other->SetAbsoluteVelocity(away * m_flBlockDamage);
}

void CFuncRotating::HandleBlocked(CBaseEntity *blocker)
{
	if (blocker)
		blocker->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
}

void CFuncRotating::RotatingUse(CBaseEntity *, CBaseEntity *, int, float)
{
	// Any motion, in either direction, counts as running, so a use stops it.
	AimAtSpeed(m_flSpeed == 0.0f ? m_flMaxSpeed : 0.0f);
}

int CFuncRotating::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[256];
		// With the backwards flag the axis is negative; scaling by it shows the turn as it happens
		// about the axis.
		const float scale = AxisScale();
		snprintf(text, sizeof(text), "Speed cur (target): %3.2f (%3.2f)", static_cast<double>(m_flSpeed * scale),
			static_cast<double>(m_flTargetSpeed * scale));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

void CFuncRotating::InputSetSpeed(inputdata_t &data)
{
	m_bStopAtStartPos = false;
	const float value = data.value.Float();
	m_bReversed = value < 0.0f;
	// The input is a signed share of the maximum, not degrees a second. With a maximum of 100,
	// -0.5 sets the reversed state and a target of -50; sizes above 1 count as 1.
	AimAtSpeed(m_flMaxSpeed * std::min(std::fabs(value), 1.0f));
}

void CFuncRotating::InputStart(inputdata_t &)
{
	m_bStopAtStartPos = false;
	AimAtSpeed(m_flMaxSpeed);
}

void CFuncRotating::InputStop(inputdata_t &)
{
	m_bStopAtStartPos = false;
	AimAtSpeed(0.0f);
}

void CFuncRotating::InputToggle(inputdata_t &)
{
	AimAtSpeed(m_flSpeed > 0.0f ? 0.0f : m_flMaxSpeed);
}

void CFuncRotating::InputReverse(inputdata_t &)
{
	m_bStopAtStartPos = false;
	m_bReversed = !m_bReversed;
	// Keeps the present speed as the new target's size. At rest it is 0, so only the direction of
	// the next start changes.
	AimAtSpeed(m_flSpeed);
}

void CFuncRotating::InputStartForward(inputdata_t &)
{
	m_bReversed = false;
	AimAtSpeed(m_flMaxSpeed);
}

void CFuncRotating::InputStartBackward(inputdata_t &)
{
	m_bStopAtStartPos = false;
	m_bReversed = true;
	AimAtSpeed(m_flMaxSpeed);
}

void CFuncRotating::InputStopAtStartPos(inputdata_t &)
{
	// Set before aiming, so that the first step is already scheduled per tick and ApplySpeed sees
	// the pending stop.
	m_bStopAtStartPos = true;
	AimAtSpeed(0.0f);
}

// ---------------------------------------------------------------------------
// func_conveyor

#define CONVEYOR_OFFSET(field) static_cast<int>(offsetof(CFuncConveyor, field))

BEGIN_SEND_TABLE(DT_FuncConveyor)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_flConveyorSpeed", CONVEYOR_OFFSET(m_flConveyorSpeed), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_FuncConveyor)

IMPLEMENT_SERVER_CLASS_RECORD(CFuncConveyor, DT_FuncConveyor)

BEGIN_DATADESC(CFuncConveyor)
	DEFINE_KEYFIELD(m_vecMoveDir, FIELD_VECTOR, "movedir"),
	DEFINE_FIELD(m_flConveyorSpeed, FIELD_FLOAT),
	DEFINE_INPUTFUNC(FIELD_VOID, "ToggleDirection", InputToggleDirection),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetSpeed", InputSetSpeed),
END_DATADESC()

CServerClassRecord *CFuncConveyor::GetNetworkClass()
{
	return &g_CFuncConveyor_ServerClass;
}

void CFuncConveyor::SpawnEntity()
{
	// The map writes the direction as angles. They are copied into a temporary, because the result
	// goes back into the same field as a unit vector.
	AnglesToForward(QAngle(m_vecMoveDir.x, m_vecMoveDir.y, m_vecMoveDir.z), m_vecMoveDir);
	BaseClass::SpawnEntity();
	if (!(m_spawnflags & SF_CONVEYOR_NOTPUSH))
		AddEntityFlags(FL_CONVEYOR);
	if (m_spawnflags & SF_CONVEYOR_NOTSOLID)
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	// A speed of 0 from the map means the default of 100, whereas the SetSpeed input can really
	// set 0.
	SetConveyorSpeed(m_flSpeed == 0.0f ? 100.0f : m_flSpeed);
}

// m_flSpeed is the server's working value and m_flConveyorSpeed the networked copy. The copy is
// marked as changed only when it differs, so repeating a speed causes no network update.
void CFuncConveyor::SetConveyorSpeed(float speed)
{
	m_flSpeed = speed;
	if (m_flConveyorSpeed != speed)
	{
		NoteNetworkVarChanged(&m_flConveyorSpeed);
		m_flConveyorSpeed = speed;
	}
}

void CFuncConveyor::ReceiveUse(CBaseEntity *, CBaseEntity *, int, float)
{
	// Negating the speed reverses the belt, and a second use restores it; a stopped belt stays
	// stopped.
	SetConveyorSpeed(-m_flSpeed);
}

void CFuncConveyor::InputToggleDirection(inputdata_t &data)
{
	ReceiveUse(data.pActivator, data.pCaller, USE_TOGGLE, 0.0f);
}

void CFuncConveyor::InputSetSpeed(inputdata_t &data)
{
	SetConveyorSpeed(data.value.Float());
}
