/*
 * Lets map point entities watch a named target and report its facing, distance or angular speed
 * through entity outputs. The target name is resolved to a handle at level start, or by the
 * SetTargetEntity input where there is one, and the think loop then works from that handle alone.
 * A think with a live target ends by scheduling the next one, so an early return on an empty
 * handle is what stops the loop. File-local helpers keep the disabled flag and the think schedule
 * in step for the angle and proximity sensors. Test inputs evaluate at once, outside the loop, and
 * leave the latches and timers that hold back firing untouched.
 */
#include "server/mapents/sensors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ivphysics.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapkeys.h"
#include "server/core/util/debugdraw.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(point_anglesensor, CPointAngleSensor);
REGISTER_ENTITY_FACTORY(point_proximity_sensor, CPointProximitySensor);
REGISTER_ENTITY_FACTORY(point_angularvelocitysensor, CPointAngularVelocitySensor);

// Read on each sample that CompareToThreshold takes, so the Test input draws lines too, not just
// the think loop.
ConVar g_debug_angularsensor("g_debug_angularsensor", "0", FCVAR_CHEAT);

// The tolerance has no key field here because ApplyKeyValue converts it from degrees first; only
// the resulting cosine is saved. The handles are saved as well, which lets ActivateOnLevelStart
// keep one that is already set.
BEGIN_DATADESC(CPointAngleSensor)
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_KEYFIELD(m_nLookAtName, FIELD_STRING, "lookatname"),
	DEFINE_FIELD(m_hTargetEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_hLookAtEntity, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_flDuration, FIELD_FLOAT, "duration"),
	DEFINE_FIELD(m_flDotTolerance, FIELD_FLOAT),
	DEFINE_FIELD(m_flFacingTime, FIELD_TIME),
	DEFINE_FIELD(m_bFired, FIELD_BOOLEAN),
	DEFINE_OUTPUT(m_OnFacingLookat, "OnFacingLookat"),
	DEFINE_OUTPUT(m_OnNotFacingLookat, "OnNotFacingLookat"),
	DEFINE_OUTPUT(m_TargetDir, "TargetDir"),
	DEFINE_OUTPUT(m_FacingPercentage, "FacingPercentage"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "Test", InputTest),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetTargetEntity", InputSetTargetEntity),
END_DATADESC()

BEGIN_DATADESC(CPointProximitySensor)
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_FIELD(m_hTargetEntity, FIELD_EHANDLE),
	DEFINE_OUTPUT(m_Distance, "Distance"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetTargetEntity", InputSetTargetEntity),
END_DATADESC()

BEGIN_DATADESC(CPointAngularVelocitySensor)
	DEFINE_FIELD(m_hTargetEntity, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_flThreshold, FIELD_FLOAT, "threshold"),
	DEFINE_FIELD(m_nLastCompareResult, FIELD_INTEGER),
	DEFINE_FIELD(m_flFireTime, FIELD_TIME),
	DEFINE_FIELD(m_flFireInterval, FIELD_FLOAT),
	DEFINE_FIELD(m_flLastAngVelocity, FIELD_FLOAT),
	DEFINE_FIELD(m_lastOrientation, FIELD_VECTOR),
	DEFINE_INPUTFUNC(FIELD_VOID, "Test", InputTest),
	DEFINE_OUTPUT(m_OnLessThan, "OnLessThan"),
	DEFINE_OUTPUT(m_OnLessThanOrEqualTo, "OnLessThanOrEqualTo"),
	DEFINE_OUTPUT(m_OnGreaterThan, "OnGreaterThan"),
	DEFINE_OUTPUT(m_OnGreaterThanOrEqualTo, "OnGreaterThanOrEqualTo"),
	DEFINE_OUTPUT(m_OnEqualTo, "OnEqualTo"),
	DEFINE_OUTPUT(m_AngularVelocity, "AngularVelocity"),
	DEFINE_KEYFIELD(m_vecAxis, FIELD_VECTOR, "axis"),
	DEFINE_KEYFIELD(m_bUseHelper, FIELD_BOOLEAN, "usehelper"),
END_DATADESC()

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// How long a changed comparison must stand before it fires.
constexpr float kAngularFireInterval = 0.2f;
// A physics object whose angles move less than this share of its reported
// angular speed is held in place (it claims to turn but does not).
constexpr float kHeldTurnRatio = 0.01f;
// The debug lines' length.
constexpr float kDebugLineLength = 64.0f;
// Think time that cancels the pending think when given to ScheduleThink.
constexpr float kNever = -1.0f;

// A null or empty name gives no entity without searching the list.
CBaseEntity *FirstNamed(const char *name)
{
	return name && name[0] ? gEntList.FindEntityNamed(nullptr, name) : nullptr;
}

// "SetTargetEntity": a non-empty string names the target; anything else
// clears it. The new target (or none).
CBaseEntity *TakeTargetName(CBaseEntity *sensor, const inputdata_t &data)
{
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	if (!name || !name[0])
	{
		sensor->m_target = nullptr;
		return nullptr;
	}
	// The name is kept even when the search below finds nothing, which lets SetSensorTarget tell a
	// cleared target from one that was not found.
	sensor->m_target = MakePooledString(name);
	return gEntList.FindEntityNamed(nullptr, sensor->m_target, nullptr, data.pActivator, data.pCaller);
}

// The inputs the angle and proximity sensors share.
void EnableSensor(CBaseEntity *sensor, bool &disabled, const CHandle<CBaseEntity> &target)
{
	// The flag is cleared even without a target, so a later SetTargetEntity can start the thinking
	// by itself.
	disabled = false;
	if (target.Get())
		sensor->ScheduleThink(Now());
}

void DisableSensor(CBaseEntity *sensor, bool &disabled)
{
	disabled = true;
	sensor->ScheduleThink(kNever);
}

void ToggleSensor(CBaseEntity *sensor, bool &disabled, const CHandle<CBaseEntity> &target)
{
	if (disabled)
		EnableSensor(sensor, disabled, target);
	else
		DisableSensor(sensor, disabled);
}

// There are three outcomes. A cleared name stops the thinking. A found target starts it unless the
// sensor is disabled, in which case the handle waits for Enable. A name that matches nothing
// leaves the schedule alone, and any think still pending ends on the empty handle.
void SetSensorTarget(CBaseEntity *sensor, bool disabled, CHandle<CBaseEntity> &target, const inputdata_t &data)
{
	target = TakeTargetName(sensor, data);
	if (!sensor->m_target)
		sensor->ScheduleThink(kNever);
	else if (!disabled && target.Get())
		sensor->ScheduleThink(Now());
}

// Forward is red, right is green and up is blue.
void DrawAxes(const Vector &origin, const QAngle &angles)
{
	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	DebugDraw::Line(origin, origin + forward * kDebugLineLength, 255, 0, 0, false, 0.0f);
	DebugDraw::Line(origin, origin + right * kDebugLineLength, 0, 255, 0, false, 0.0f);
	DebugDraw::Line(origin, origin + up * kDebugLineLength, 0, 0, 255, false, 0.0f);
}
} // namespace

// ---------------------------------------------------------------------------
// point_anglesensor

bool CPointAngleSensor::ApplyKeyValue(const char *key, const char *value)
{
	if (!V_CompareNoCase(key, "tolerance"))
	{
		float degrees = 0.0f;
		if (!ReadMapKeyFloat(value, &degrees))
			ReportBadMapKeyValue(key, value);
		// Comparing cosines spares the facing test an arc cosine: 60 degrees is stored as 0.5, and
		// a larger dot product means a smaller angle. If the key is never given, the field keeps
		// its default of 0, which accepts anything up to 90 degrees off.
		m_flDotTolerance = std::cos(degrees * kDegreesToRadians);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CPointAngleSensor::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// A handle that is already set wins over the name, so a target found earlier is not replaced
	// by a fresh search.
	if (!m_hTargetEntity.Get())
		m_hTargetEntity = FirstNamed(m_target);
	if (!m_hLookAtEntity.Get() && m_nLookAtName)
	{
		m_hLookAtEntity = FirstNamed(m_nLookAtName);
		if (!m_hLookAtEntity.Get())
			DevMsg(1, "Angle sensor '%s' could not find look at entity '%s'.\n", GetDebugLabel(this),
				static_cast<const char *>(m_nLookAtName));
	}
	if (!m_bDisabled && m_hTargetEntity.Get())
		ScheduleThink(Now());
}

// Takes the dot product of two directions, so the distance between the entities plays no part. The
// limit itself counts as facing. A missing entity is never facing, even when the tolerance is wide
// enough to accept a dot product of 0.
bool CPointAngleSensor::IsFacingWithinTolerance(CBaseEntity *target, CBaseEntity *lookAt, float *dot)
{
	// Written before the early return, because DrawDebugText prints the value even when an entity
	// is missing.
	if (dot)
		*dot = 0.0f;
	if (!target || !lookAt)
		return false;

	Vector forward;
	target->GetDirectionVectors(&forward, nullptr, nullptr);
	Vector direction;
	if (m_spawnflags & SF_USE_TARGET_FACING)
	{
		lookAt->GetDirectionVectors(&direction, nullptr, nullptr);
	}
	else
	{
		// Both absolute transforms are brought up to date before the origins are read, since the
		// direction depends on their difference.
		target->RecomputeAbsoluteTransform();
		lookAt->RecomputeAbsoluteTransform();
		direction = lookAt->CurrentAbsOrigin() - target->CurrentAbsOrigin();
		VectorNormalize(direction);
	}
	const float product = DotProduct(forward, direction);
	if (dot)
		*dot = product;
	return product >= m_flDotTolerance;
}

// Sends the target's direction on each run, but OnFacingLookat only once per unbroken spell of
// facing. m_flFacingTime marks when the spell began, with 0 meaning none, and m_bFired blocks
// repeats until the target looks away. With a duration of 2, a spell that begins at 10.0 fires on
// the first think at or after 12.0; with a duration of 0 it fires in the same think.
void CPointAngleSensor::RunThink()
{
	CBaseEntity *target = m_hTargetEntity.Get();
	if (!target)
		return;

	Vector forward;
	target->GetDirectionVectors(&forward, nullptr, nullptr);
	m_TargetDir.Set(forward, this, this);

	if (CBaseEntity *lookAt = m_hLookAtEntity.Get())
	{
		float dot;
		if (!IsFacingWithinTolerance(target, lookAt, &dot))
		{
			m_bFired = false;
			m_flFacingTime = 0.0f;
		}
		else if (!m_bFired)
		{
			if (m_flFacingTime == 0.0f)
				m_flFacingTime = Now();
			if (m_flFacingTime + m_flDuration <= Now())
			{
				m_OnFacingLookat.FireWithoutValue(this, this);
				m_bFired = true;
			}
		}
		// 1 when facing exactly, 0 at the tolerance.
		const float span = 1.0f - m_flDotTolerance;
		// With a tolerance of 60 degrees the limit is 0.5, so a dot product of 0.75 gives (0.75 -
		// 0.5) / 0.5 = 0.5. A tolerance of 0 degrees leaves no span to divide by, so the result
		// becomes all or nothing. The clamp below turns values outside the tolerance into 0.
		const float percentage = span > 0.0f ? (dot - m_flDotTolerance) / span : (dot >= m_flDotTolerance ? 1.0f : 0.0f);
		m_FacingPercentage.Set(std::clamp(percentage, 0.0f, 1.0f), this, this);
	}
	ScheduleThink(Now());
}

int CPointAngleSensor::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	float dot;
	const bool facing = IsFacingWithinTolerance(m_hTargetEntity.Get(), m_hLookAtEntity.Get(), &dot);
	char text[256];
	// The clamp keeps rounding slightly past 1 from making acos return NaN. With an entity
	// missing, the dot product of 0 shows as 90 degrees.
	snprintf(text, sizeof(text), "delta ang (dot)    : %.2f (%f)",
		static_cast<double>(std::acos(std::clamp(dot, -1.0f, 1.0f)) * kRadiansToDegrees), static_cast<double>(dot));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "tolerance ang (dot): %.2f (%f)",
		static_cast<double>(std::acos(std::clamp(m_flDotTolerance, -1.0f, 1.0f)) * kRadiansToDegrees),
		static_cast<double>(m_flDotTolerance));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "facing: %s", facing ? "yes" : "no");
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	return line;
}

void CPointAngleSensor::InputEnable(inputdata_t &)
{
	EnableSensor(this, m_bDisabled, m_hTargetEntity);
}

void CPointAngleSensor::InputDisable(inputdata_t &)
{
	DisableSensor(this, m_bDisabled);
}

void CPointAngleSensor::InputToggle(inputdata_t &)
{
	ToggleSensor(this, m_bDisabled, m_hTargetEntity);
}

// Answers for this instant: neither the duration nor the disabled flag is consulted, and the
// input's activator is passed on to the output.
void CPointAngleSensor::InputTest(inputdata_t &data)
{
	if (IsFacingWithinTolerance(m_hTargetEntity.Get(), m_hLookAtEntity.Get(), nullptr))
		m_OnFacingLookat.FireWithoutValue(data.pActivator, this);
	else
		m_OnNotFacingLookat.FireWithoutValue(data.pActivator, this);
}

void CPointAngleSensor::InputSetTargetEntity(inputdata_t &data)
{
	SetSensorTarget(this, m_bDisabled, m_hTargetEntity, data);
}

// ---------------------------------------------------------------------------
// point_proximity_sensor

void CPointProximitySensor::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (!m_hTargetEntity.Get())
		m_hTargetEntity = FirstNamed(m_target);
	if (!m_bDisabled && m_hTargetEntity.Get())
		ScheduleThink(Now());
}

void CPointProximitySensor::RunThink()
{
	CBaseEntity *target = m_hTargetEntity.Get();
	if (!target)
		return;
	const Vector offset = target->CurrentAbsOrigin() - CurrentAbsOrigin();
	float distance = offset.Length();
	if (m_spawnflags & SF_PROXIMITY_TEST_AGAINST_AXIS)
	{
		Vector direction = offset;
		VectorNormalize(direction);
		Vector forward;
		GetDirectionVectors(&forward, nullptr, nullptr);
		// Length of the offset's projection on the sensor's forward axis; fabs makes a target
		// behind count like one in front. For an offset of (30, 40, 0) and a forward of (1, 0, 0),
		// the distance is 50 and the dot product 0.6, which gives 30.
		distance = std::fabs(DotProduct(direction, forward)) * distance;
	}
	m_Distance.Set(distance, this, this);
	ScheduleThink(Now());
}

void CPointProximitySensor::InputEnable(inputdata_t &)
{
	EnableSensor(this, m_bDisabled, m_hTargetEntity);
}

void CPointProximitySensor::InputDisable(inputdata_t &)
{
	DisableSensor(this, m_bDisabled);
}

void CPointProximitySensor::InputToggle(inputdata_t &)
{
	ToggleSensor(this, m_bDisabled, m_hTargetEntity);
}

void CPointProximitySensor::InputSetTargetEntity(inputdata_t &data)
{
	SetSensorTarget(this, m_bDisabled, m_hTargetEntity, data);
}

// ---------------------------------------------------------------------------
// point_angularvelocitysensor

void CPointAngularVelocitySensor::SpawnEntity()
{
	BaseClass::SpawnEntity();
	m_flThreshold = std::fabs(m_flThreshold);
	// Lies outside the -1 to 1 that CompareToThreshold returns, so RunThink can recognise that
	// nothing has been compared yet.
	m_nLastCompareResult = -2;
	m_flFireInterval = kAngularFireInterval;
	m_lastOrientation = QAngle(0.0f, 0.0f, 0.0f);
}

// There is no disabled flag here: finding the target is enough to start the loop. The name is
// looked up again on each activation, replacing the handle held before.
void CPointAngularVelocitySensor::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	m_hTargetEntity = FirstNamed(m_target);
	if (m_hTargetEntity.Get())
		ScheduleThink(Now());
}

// Entities not moved by physics report the largest absolute component of their spin, so (10, -90,
// 0) gives 90, and "usehelper" has no effect on them. Physics entities are asked through their
// physics object, and give 0 if they have none.
float CPointAngularVelocitySensor::SampleAngularVelocity(CBaseEntity *entity)
{
	if (entity->m_MoveType != MOVETYPE_VPHYSICS)
	{
		const QAngle &spin = entity->m_vecAngVelocity;
		return std::max({std::fabs(spin.x), std::fabs(spin.y), std::fabs(spin.z)});
	}
	IPhysicsObject *object = entity->PhysicsObject();
	if (!object)
		return 0.0f;

	Vector angularVelocity;
	QAngle angles;
	object->GetVelocity(nullptr, &angularVelocity);
	object->GetPosition(nullptr, &angles);
	float dt = Now() - LastThinkSeconds();
	// A sample taken at the same time as the last think, as the Test input can do, would otherwise
	// divide by zero below.
	if (dt == 0.0f)
		dt = 0.1f;

	const Vector turned(angles.x - m_lastOrientation.x, angles.y - m_lastOrientation.y,
		angles.z - m_lastOrientation.z);
	// At a reported 100 degrees per second the angles must change by at least 1 degree per second;
	// less than that counts as held and gives 0.
	if (turned.Length() / dt < kHeldTurnRatio * angularVelocity.Length())
		return 0.0f;
	// Only samples that pass the check above move this reference, including those taken by the
	// Test input.
	m_lastOrientation = angles;

	if (!m_bUseHelper)
		return angularVelocity.Length();
	Vector worldVelocity;
	// The physics object reports its spin in its own space, while the axis is a world direction
	// from the sensor to the point m_vecAxis. The projection is signed, so turning the opposite
	// way gives a negative sample, unlike the plain length returned above.
	object->LocalToWorldVector(&worldVelocity, angularVelocity);
	Vector axis = m_vecAxis - CurrentAbsOrigin();
	VectorNormalize(axis);
	return DotProduct(worldVelocity, axis);
}

int CPointAngularVelocitySensor::CompareToThreshold(CBaseEntity *entity, float threshold, bool fire)
{
	if (!entity)
		return 0;
	const float sample = SampleAngularVelocity(entity);
	if (g_debug_angularsensor.GetInt() != 0)
		DrawDebugLines();
	// Sent only when the value differs from the last one sent, so a steady spin does not fire the
	// output each frame. The target is the activator here.
	if (fire && sample != m_flLastAngVelocity)
	{
		m_AngularVelocity.Set(sample, entity, this);
		m_flLastAngVelocity = sample;
	}
	if (sample > threshold)
		return 1;
	return sample == threshold ? 0 : -1;
}

// The inclusive outputs fire along with the strict ones, and equality fires both of them. A
// missing target arrives here as 0 from CompareToThreshold and is therefore reported as equal.
void CPointAngularVelocitySensor::FireCompareOutput(int result, CBaseEntity *activator)
{
	if (result == -1)
	{
		m_OnLessThan.FireWithoutValue(activator, this);
		m_OnLessThanOrEqualTo.FireWithoutValue(activator, this);
	}
	else if (result == 1)
	{
		m_OnGreaterThan.FireWithoutValue(activator, this);
		m_OnGreaterThanOrEqualTo.FireWithoutValue(activator, this);
	}
	else
	{
		m_OnEqualTo.FireWithoutValue(activator, this);
		m_OnLessThanOrEqualTo.FireWithoutValue(activator, this);
		m_OnGreaterThanOrEqualTo.FireWithoutValue(activator, this);
	}
}

void CPointAngularVelocitySensor::DrawDebugLines()
{
	const Vector &origin = CurrentAbsOrigin();
	if (CBaseEntity *target = m_hTargetEntity.Get())
		DrawAxes(origin, target->CurrentAbsAngles());
	if (m_bUseHelper)
	{
		QAngle axisAngles;
		// m_vecAxis is a point, so the helper axis runs from the sensor towards it, as in
		// SampleAngularVelocity.
		DirectionToAngles(m_vecAxis - origin, axisAngles);
		DrawAxes(origin, axisAngles);
	}
}

// Fires on a change of the comparison, not on its state, and only after a delay. If the result
// goes from -1 to 1 at 10.0 and stays there, the outputs fire on the first think at or after 10.2.
void CPointAngularVelocitySensor::RunThink()
{
	CBaseEntity *target = m_hTargetEntity.Get();
	if (!target)
		return;
	const int result = CompareToThreshold(target, m_flThreshold, true);
	if (result != m_nLastCompareResult)
	{
		if (m_nLastCompareResult == -2)
		{
			// The first sample only sets where the comparison stands.
			m_nLastCompareResult = result;
		}
		else
		{
			if (m_flFireTime == 0.0f)
				m_flFireTime = Now();
			// What fires is the result of this think, which need not be the one that started the
			// timer.
			if (m_flFireTime + m_flFireInterval <= Now())
			{
				FireCompareOutput(result, this);
				m_flFireTime = 0.0f;
				m_nLastCompareResult = result;
			}
		}
	}
	ScheduleThink(Now());
}

// Passing false keeps AngularVelocity quiet; the comparison outputs fire at once, without the
// delay and without changing the result RunThink compares against.
void CPointAngularVelocitySensor::InputTest(inputdata_t &data)
{
	FireCompareOutput(CompareToThreshold(m_hTargetEntity.Get(), m_flThreshold, false), data.pActivator);
}
