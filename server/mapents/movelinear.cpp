/*
 * Slides a brush along one direction between two end places and reports when it reaches either.
 * Spawning fixes both ends from the placed origin, travel and start fraction; after that, inputs
 * and uses all pass through MoveToward, which handles the start sound and hands the motion to the
 * toggle base. The base calls RunMoveDone on arrival, which schedules StopMoveSound as a think and
 * fires the end outputs. MoveToward and that think share m_currentSound and the think slot, so a
 * new move cancels a pending stop sound.
 */
#include "server/mapents/movelinear.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/icollideable.h"
#include "engine/ivphysics.h"
#include "game_shared/sound/soundvocabulary.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/mapents/doors.h"
#include "server/mapents/moversound.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(func_movelinear, CFuncMoveLinear);
REGISTER_ENTITY_FACTORY(momentary_door, CFuncMoveLinear);
REGISTER_ENTITY_FACTORY(func_water_analog, CFuncMoveLinear);

namespace
{
constexpr float kStopSoundDelay = 0.1f;
// A use moves the mover to its place in this long, whatever the speed.
constexpr float kUseMoveTime = 0.1f;
constexpr float kArrivedDistance = 0.001f;

// Both mover sounds go out on the body channel, and the StopSound calls name that same channel;
// change them together.
MoverSound BodySound()
{
	return MoverSound{CHAN_BODY, 1.0f, SNDLVL_NORM};
}
} // namespace

BEGIN_DATADESC(CFuncMoveLinear)
	DEFINE_KEYFIELD(m_vecMoveDir, FIELD_VECTOR, "movedir"),
	DEFINE_KEYFIELD(m_soundStart, FIELD_SOUNDNAME, "StartSound"),
	DEFINE_KEYFIELD(m_soundStop, FIELD_SOUNDNAME, "StopSound"),
	DEFINE_FIELD(m_currentSound, FIELD_SOUNDNAME),
	DEFINE_KEYFIELD(m_flBlockDamage, FIELD_FLOAT, "BlockDamage"),
	DEFINE_KEYFIELD(m_flStartPosition, FIELD_FLOAT, "StartPosition"),
	// The toggle entity saves the travel; this only names its key.
	DEFINE_FIELD_FULL(m_flMoveDistance, FIELD_FLOAT, 1, FDESC_KEY, "MoveDistance", nullptr, nullptr,
		DATADESC_SIZE(m_flMoveDistance)),
	DEFINE_FUNCTION(StopMoveSound),
	DEFINE_INPUTFUNC(FIELD_VOID, "Open", InputOpen),
	DEFINE_INPUTFUNC(FIELD_VOID, "Close", InputClose),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetPosition", InputSetPosition),
	DEFINE_OUTPUT(m_OnFullyOpen, "OnFullyOpen"),
	DEFINE_OUTPUT(m_OnFullyClosed, "OnFullyClosed"),
END_DATADESC()

bool CFuncMoveLinear::IsWater() const
{
	return !V_CompareNoCase(GetClassname(), "func_water_analog");
}

void CFuncMoveLinear::SpawnEntity()
{
	// The key holds pitch, yaw and roll, and is replaced here by a unit direction: (0, 90, 0)
	// becomes (0, 1, 0). It must happen before any distance or place is worked out.
	AnglesToForward(QAngle(m_vecMoveDir.x, m_vecMoveDir.y, m_vecMoveDir.z), m_vecMoveDir);
	SetMoveKind(MOVETYPE_PUSH);
	AssignModel(m_ModelName);
	if (m_flSpeed <= 0.0f)
		m_flSpeed = 100.0f;
	// Without a travel key the brush moves by its own extent along the direction, less 2 units per
	// axis and the lip. A box 66 units long in x, moving along x with lip 4, travels 66 - 2 - 4 =
	// 60.
	if (m_flMoveDistance <= 0.0f)
	{
		const Vector size = CollisionProp()->BoxMaxs() - CollisionProp()->BoxMins() - Vector(2.0f, 2.0f, 2.0f);
		m_flMoveDistance = std::fabs(m_vecMoveDir.x * size.x) + std::fabs(m_vecMoveDir.y * size.y) +
			std::fabs(m_vecMoveDir.z * size.z) - m_flLip;
	}
	// The mover is placed at its start fraction, so the closed place is found by backing out. With
	// x 100, direction +x, travel 60 and start 0.25, the ends are 85 and 145.
	m_vecPosition1 = CurrentAbsOrigin() - m_vecMoveDir * (m_flMoveDistance * m_flStartPosition);
	m_vecPosition2 = m_vecPosition1 + m_vecMoveDir * m_flMoveDistance;
	// The debug text reads this as the target, so before any move it shows the starting place.
	m_vecFinalDest = CurrentAbsOrigin();

	SetTouch(nullptr);
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	if (IsWater())
		CollisionProp()->AddSolidFlags(FSOLID_VOLUME_CONTENTS);
	else if (m_spawnflags & SF_MOVELINEAR_NOTSOLID)
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	// Comes last because it reads the solid flags set above: a brush flagged not solid gets no
	// shadow.
	BuildPhysicsObject();
}

void CFuncMoveLinear::PrecacheAssets()
{
	if (m_soundStart)
		PrecacheScriptSound(m_soundStart);
	if (m_soundStop)
		PrecacheScriptSound(m_soundStop);
	m_currentSound = nullptr;
}

bool CFuncMoveLinear::BuildPhysicsObject()
{
	if (IsWater())
	{
		CollisionProp()->AddSolidFlags(FSOLID_VOLUME_CONTENTS);
		m_pFluidController = CreateWaterVolume(this, CreatePhysicsShadow(false, false));
	}
	else if (!(CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID))
	{
		CreatePhysicsShadow(false, false);
	}
	return true;
}

bool CFuncMoveLinear::WantsPhysicsSaved()
{
	return !IsWater();
}

Vector CFuncMoveLinear::PositionAt(float fraction) const
{
	return m_vecPosition1 + (m_vecPosition2 - m_vecPosition1) * fraction;
}

void CFuncMoveLinear::MoveToward(const Vector &destination, float speed)
{
	// Also catches a use that asks for the place the mover is already at, where the speed works
	// out as 0.
	if (speed == 0.0f)
		return;
	if (m_soundStart)
	{
		// A new order during a move leaves the running start sound alone instead of restarting it.
		if (m_soundStart == m_currentSound)
		{
			if (m_soundStop)
				StopSound(EntityIndex(), CHAN_BODY, m_soundStop);
		}
		else
		{
			m_currentSound = m_soundStart;
			EmitMoverSound(this, m_soundStart, BodySound());
		}
	}
	MoveLinearTo(destination, speed);
	// Bodies asleep in the water would not notice that the volume has moved.
	if (m_pFluidController)
		m_pFluidController->WakeAllSleepingObjects();
	// Drops the StopMoveSound think of an earlier arrival, which would otherwise cut into this
	// move's sound.
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
}

void CFuncMoveLinear::MoveToFraction(float fraction)
{
	const Vector destination = PositionAt(fraction);
	if ((destination - GetLocalOrigin()).Length() > kArrivedDistance)
		MoveToward(destination, m_flSpeed);
}

void CFuncMoveLinear::RunMoveDone()
{
	SetThinkContext(static_cast<BASEPTR>(&CFuncMoveLinear::StopMoveSound), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kStopSoundDelay);
	BaseClass::RunMoveDone();
	const Vector &origin = CurrentAbsOrigin();
	// The compare is exact, so a stop between the ends fires nothing.
	if (origin == m_vecPosition2)
		m_OnFullyOpen.FireWithoutValue(this, this);
	else if (origin == m_vecPosition1)
		m_OnFullyClosed.FireWithoutValue(this, this);
}

void CFuncMoveLinear::StopMoveSound()
{
	if (m_soundStart && m_currentSound == m_soundStart)
		StopSound(EntityIndex(), CHAN_BODY, m_soundStart);
	if (m_soundStop && m_currentSound != m_soundStop)
	{
		m_currentSound = m_soundStop;
		EmitMoverSound(this, m_soundStop, BodySound());
	}
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
}

void CFuncMoveLinear::InputOpen(inputdata_t &)
{
	if (GetLocalOrigin() != m_vecPosition2)
		MoveToward(m_vecPosition2, m_flSpeed);
}

void CFuncMoveLinear::InputClose(inputdata_t &)
{
	if (GetLocalOrigin() != m_vecPosition1)
		MoveToward(m_vecPosition1, m_flSpeed);
}

void CFuncMoveLinear::InputSetPosition(inputdata_t &data)
{
	MoveToFraction(data.value.Float());
}

void CFuncMoveLinear::ReceiveUse(CBaseEntity *, CBaseEntity *, int useType, float value)
{
	if (useType != USE_SET)
		return;
	const Vector destination = PositionAt(std::min(value, 1.0f));
	const float distance = (destination - GetLocalOrigin()).Length();
	// The speed is chosen to cover the distance in the fixed time: 30 units in 0.1 s gives 300
	// units per second.
	MoveToward(destination, distance / kUseMoveTime);
}

void CFuncMoveLinear::HandleBlocked(CBaseEntity *blocker)
{
	if (m_flBlockDamage != 0.0f && blocker)
		blocker->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
}

int CFuncMoveLinear::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	const float travel = (m_vecPosition2 - m_vecPosition1).Length();
	// With both ends at one point the fractions read 0 instead of dividing by zero.
	const float scale = travel > 0.0f ? 1.0f / travel : 0.0f;
	char text[256];
	snprintf(text, sizeof(text), "Current Pos: %3.3f",
		static_cast<double>((GetLocalOrigin() - m_vecPosition1).Length() * scale));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "Target Pos: %3.3f", static_cast<double>((m_vecFinalDest - m_vecPosition1).Length() * scale));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	return line;
}
