/*
 * Runs three map buttons: one that slides, one that rotates through the same press cycle, and a
 * momentary one that turns while it is being used or until it reaches a requested position. In the
 * first two, use, touch, damage and the "Press" input all lead to Respond, and the toggle state
 * then goes from bottom to top and back, carried on by move-done and think callbacks. The
 * momentary button has no such cycle: it works out a position from 0 to 1 from its current angles
 * and checks it in short timed steps. Callbacks share one think slot and one move-done slot, so
 * setting a new one replaces whatever was waiting there.
 */
#include "server/mapents/buttons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game_shared/sound/soundvocabulary.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/effects/envspark.h"
#include "server/mapents/moversound.h"
#include "server/physics/props.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(func_button, CBaseButton);
REGISTER_ENTITY_FACTORY(func_rot_button, CRotButton);
REGISTER_ENTITY_FACTORY(momentary_rot_button, CMomentaryRotButton);

namespace
{
constexpr float kUseLockedInterval = 0.5f;
constexpr float kFirstSparkDelay = 0.5f;
constexpr float kSparkInterval = 0.1f;
constexpr float kSparkRandomExtra = 1.5f;
constexpr float kDefaultButtonSpeed = 40.0f;
constexpr float kDefaultButtonWait = 1.0f;
constexpr float kDefaultButtonLip = 4.0f;
// A momentary button checks its move this often while turning.
constexpr float kMomentaryStep = 0.1f;
constexpr float kReturnThinkDelay = 0.01f;

// A momentary button's position: the value held to 0..1, NaN as 0 (an
// input's parameter or a quotient of numbers from outside may be NaN).
float PositionFraction(float value)
{
	// NaN has to be caught first, since its comparisons are all false and clamp would hand it
	// back. Infinity is held to 1 and -3 to 0.
	return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

MoverSound VoiceSound()
{
	return MoverSound{CHAN_VOICE, 1.0f, SNDLVL_NORM};
}
} // namespace

// ---------------------------------------------------------------------------
// func_button

BEGIN_DATADESC(CBaseButton)
	DEFINE_KEYFIELD(m_vecMoveDir, FIELD_VECTOR, "movedir"),
	DEFINE_FIELD(m_fStayPushed, FIELD_BOOLEAN),
	DEFINE_FIELD(m_fRotating, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bLockedSound, FIELD_CHARACTER),
	DEFINE_FIELD(m_bLockedSentence, FIELD_CHARACTER),
	DEFINE_FIELD(m_bUnlockedSound, FIELD_CHARACTER),
	DEFINE_FIELD(m_bUnlockedSentence, FIELD_CHARACTER),
	DEFINE_FIELD(m_bLocked, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_sounds, FIELD_INTEGER, "sounds"),
	DEFINE_FIELD(m_flUseLockedTime, FIELD_TIME),
	DEFINE_FIELD(m_bSolidBsp, FIELD_BOOLEAN),
	DEFINE_FIELD(m_sNoise, FIELD_SOUNDNAME),
	DEFINE_ENTITYFUNC(ButtonTouch),
	DEFINE_FUNCTION(ButtonSpark),
	DEFINE_FUNCTION(TriggerAndWait),
	DEFINE_FUNCTION(ButtonReturn),
	DEFINE_FUNCTION(ButtonBackHome),
	DEFINE_USEFUNC(ButtonUse),
	DEFINE_INPUTFUNC(FIELD_VOID, "Lock", InputLock),
	DEFINE_INPUTFUNC(FIELD_VOID, "Unlock", InputUnlock),
	DEFINE_INPUTFUNC(FIELD_VOID, "Press", InputPress),
	DEFINE_OUTPUT(m_OnDamaged, "OnDamaged"),
	DEFINE_OUTPUT(m_OnPressed, "OnPressed"),
	DEFINE_OUTPUT(m_OnUseLocked, "OnUseLocked"),
	DEFINE_OUTPUT(m_OnIn, "OnIn"),
	DEFINE_OUTPUT(m_OnOut, "OnOut"),
END_DATADESC()

string_t CBaseButton::ButtonSoundName(int number)
{
	// Number 0 means no sound and gives null; 3 gives "Buttons.snd3". The name is pooled because
	// the local buffer ends with the call.
	if (number == 0)
		return nullptr;
	char name[32];
	snprintf(name, sizeof(name), "Buttons.snd%d", number);
	return MakePooledString(name);
}

bool CBaseButton::ApplyKeyValue(const char *key, const char *value)
{
	const bool lockedSentence = !V_CompareNoCase(key, "locked_sentence");
	if (lockedSentence || !V_CompareNoCase(key, "unlocked_sentence"))
	{
		// One parser serves both sentence keys; the flag tells it which kind it has and the
		// pointer where to store the number.
		ReadLockSentenceNumber(key, value, lockedSentence, lockedSentence ? &m_bLockedSentence : &m_bUnlockedSentence);
		return true;
	}
	// Stays null for a key that is not handled here, which then goes to the base class. The parsed
	// number is cut to 8 bits, so 257 is stored as 1, and text without a number gives 0, no sound.
	uint8 *number = nullptr;
	if (!V_CompareNoCase(key, "locked_sound"))
		number = &m_bLockedSound;
	else if (!V_CompareNoCase(key, "unlocked_sound"))
		number = &m_bUnlockedSound;
	if (!number)
		return BaseClass::ApplyKeyValue(key, value);
	*number = static_cast<uint8>(atoi(value ? value : ""));
	return true;
}

void CBaseButton::PrecacheAssets()
{
	if (m_bLockedSound)
	{
		m_ls.sLockedSound = ButtonSoundName(m_bLockedSound);
		PrecacheScriptSound(m_ls.sLockedSound);
	}
	if (m_bUnlockedSound)
	{
		m_ls.sUnlockedSound = ButtonSoundName(m_bUnlockedSound);
		PrecacheScriptSound(m_ls.sUnlockedSound);
	}
	SetLockSentenceGroups(&m_ls, m_bLockedSentence, m_bUnlockedSentence);
	// m_sNoise must already be set when this runs; SpawnEntity fills it from m_sounds just before
	// the call.
	if (m_sNoise)
		PrecacheScriptSound(m_sNoise);
}

void CBaseButton::SpawnEntity()
{
	m_sNoise = ButtonSoundName(m_sounds);
	PrecacheAssets();
	if (m_spawnflags & SF_BUTTON_SPARK_IF_OFF)
	{
		// ButtonSpark keeps rescheduling itself from here on, until TriggerAndWait takes the think
		// slot for the return timer.
		SetThinkContext(static_cast<BASEPTR>(&CBaseButton::ButtonSpark), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + kFirstSparkDelay);
	}

	// "movedir" arrives as angles and is overwritten by the direction they point in: (0, 90, 0)
	// becomes about (0, 1, 0). The travel below needs the direction, so the conversion has to come
	// first and may run only once.
	AnglesToForward(QAngle(m_vecMoveDir.x, m_vecMoveDir.y, m_vecMoveDir.z), m_vecMoveDir);
	SetMoveKind(MOVETYPE_PUSH);
	CollisionProp()->SetSolidKind(SOLID_BSP);
	AssignModel(m_ModelName);

	// Zero counts as "not set" for speed, wait and lip, so a map cannot ask for a true zero: it
	// gets 40, 1 and 4 instead.
	if (m_flSpeed == 0.0f)
		m_flSpeed = kDefaultButtonSpeed;
	StoreTakeDamageMode(DAMAGE_YES);
	if (m_flWait == 0.0f)
		m_flWait = kDefaultButtonWait;
	if (m_flLip == 0.0f)
		m_flLip = kDefaultButtonLip;

	m_toggle_state = TS_AT_BOTTOM;
	m_vecPosition1 = GetLocalOrigin();
	// The bounds come from the model, so it has to be assigned before this. The travel is the
	// box's extent along the move direction, less 2 units per axis and the lip: a box 34 high that
	// moves straight down with lip 4 travels 34 - 2 - 4 = 28 units.
	const Vector size = CollisionProp()->BoxMaxs() - CollisionProp()->BoxMins() - Vector(2.0f, 2.0f, 2.0f);
	const float travel = std::fabs(m_vecMoveDir.x * size.x) + std::fabs(m_vecMoveDir.y * size.y) +
		std::fabs(m_vecMoveDir.z * size.z) - m_flLip;
	m_vecPosition2 = m_vecPosition1 + m_vecMoveDir * travel;
	// Under one unit of travel, or with the don't-move flag, both positions are the same. The
	// button still goes through its states and fires its outputs without visibly moving.
	if (travel < 1.0f || (m_spawnflags & SF_BUTTON_DONTMOVE))
		m_vecPosition2 = m_vecPosition1;

	// A wait of exactly -1 means the button does not come back on a timer.
	m_fStayPushed = m_flWait == -1.0f;
	m_fRotating = false;
	if (m_spawnflags & SF_BUTTON_LOCKED)
		m_bLocked = true;

	SetUse((m_spawnflags & SF_BUTTON_USE_ACTIVATES) ? static_cast<USEPTR>(&CBaseButton::ButtonUse) : nullptr);
	RestoreTouch();
	BuildPhysicsObject();
}

bool CBaseButton::BuildPhysicsObject()
{
	// The result is ignored, so a button without a shadow still counts as built.
	CreatePhysicsShadow(false, false);
	return true;
}

int CBaseButton::GetCapabilityFlags()
{
	int flags = BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
	// The same spawn flag makes SpawnEntity install ButtonUse on a sliding button.
	if (m_spawnflags & SF_BUTTON_USE_ACTIVATES)
		flags |= FCAP_IMPULSE_USE | FCAP_USE_IN_RADIUS;
	return flags;
}

// Touch is switched off when a press is accepted and put back here once the button rests again.
// Without the touch flag this clears the handler, so calling it is right for either kind of
// button.
void CBaseButton::RestoreTouch()
{
	SetTouch((m_spawnflags & SF_BUTTON_TOUCH_ACTIVATES) ? static_cast<ENTITYFUNCPTR>(&CBaseButton::ButtonTouch)
														 : nullptr);
}

CBaseButton::BUTTON_CODE CBaseButton::TouchResponse()
{
	if (m_toggle_state == TS_GOING_UP || m_toggle_state == TS_GOING_DOWN)
		return BUTTON_NOTHING;
	if (m_toggle_state == TS_AT_BOTTOM)
		return BUTTON_ACTIVATE;
	// A button that is not a toggle returns by itself, so touching it while it is in does nothing.
	// With a wait of -1 even a toggle button ignores touch and damage at the top.
	if (m_toggle_state == TS_AT_TOP && (m_spawnflags & SF_BUTTON_TOGGLE) && !m_fStayPushed)
		return BUTTON_RETURN;
	return BUTTON_NOTHING;
}

void CBaseButton::PlayPressSound()
{
	EmitMoverSound(this, m_sNoise, VoiceSound());
}

bool CBaseButton::HandleUseLocked(CBaseEntity *user)
{
	// Feedback is asked for on each locked use, but "OnUseLocked" fires at most once per half
	// second. The result tells whether it fired, which the momentary button uses to limit its
	// jiggle.
	PlayLocked();
	if (gpGlobals->m_flCurTime <= m_flUseLockedTime)
		return false;
	m_OnUseLocked.FireWithoutValue(user, this);
	m_flUseLockedTime = gpGlobals->m_flCurTime + kUseLockedInterval;
	return true;
}

void CBaseButton::ButtonUse(CBaseEntity *activator, CBaseEntity *, int, float)
{
	if (m_toggle_state == TS_GOING_UP || m_toggle_state == TS_GOING_DOWN)
		return;
	if (m_bLocked)
	{
		HandleUseLocked(activator);
		return;
	}
	// Kept for the whole cycle: the outputs and the master checks that follow read it back.
	m_hActivator = activator;
	// Use does not ask TouchResponse, so at the top the toggle flag alone decides and a wait of -1
	// does not hold the button in.
	if (m_toggle_state == TS_AT_BOTTOM)
		Respond(BUTTON_ACTIVATE);
	else if (m_spawnflags & SF_BUTTON_TOGGLE)
		Respond(BUTTON_RETURN);
}

void CBaseButton::ButtonTouch(CBaseEntity *other)
{
	if (!other || !other->IsPlayerClass())
		return;
	m_hActivator = other;
	const BUTTON_CODE response = TouchResponse();
	if (response == BUTTON_NOTHING)
		return;
	// Checked while the touch handler is still installed, so a refused player can try again later.
	if (!UTIL_IsMasterTriggered(m_sMaster, other) || m_bLocked)
	{
		PlayLocked();
		return;
	}
	// Contact goes on while the button moves, and without this it would keep calling the handler.
	// RestoreTouch brings it back.
	SetTouch(nullptr);
	Respond(response);
}

int CBaseButton::ApplyDamage(const CTakeDamageInfo &info)
{
	// Fires for each hit, even one that the checks below then ignore.
	m_OnDamaged.FireWithoutValue(m_hActivator.Get(), this);
	// Either the damage flag or a non-zero health makes the button react to damage.
	if (!(m_spawnflags & SF_BUTTON_DAMAGE_ACTIVATES) && m_iHealth == 0)
		return 0;
	const BUTTON_CODE response = TouchResponse();
	if (response == BUTTON_NOTHING)
		return 0;
	m_hActivator = info.AttackerEntity();
	// Damage that names no attacker does not press the button.
	if (!m_hActivator.Get() || m_bLocked)
		return 0;
	SetTouch(nullptr);
	Respond(response);
	// Every path returns 0 and no health is taken off here; a hit only serves as a press.
	return 0;
}

void CBaseButton::InputPress(inputdata_t &)
{
	if (m_toggle_state == TS_GOING_UP || m_toggle_state == TS_GOING_DOWN)
		return;
	if (m_bLocked)
	{
		// The input gives the locked feedback but, unlike a locked use, fires no "OnUseLocked".
		PlayLocked();
		return;
	}
	SetTouch(nullptr);
	// In: back out, toggle button or not.
	Respond(m_toggle_state == TS_AT_BOTTOM ? BUTTON_ACTIVATE : BUTTON_RETURN);
}

void CBaseButton::Respond(BUTTON_CODE response)
{
	// PressButton plays this sound itself and ButtonReturn does not, so a return asked for by
	// someone is voiced here. The return after the wait skips Respond and plays no press sound.
	if (response == BUTTON_RETURN)
		PlayPressSound();
	m_OnPressed.FireWithoutValue(m_hActivator.Get(), this);
	if (response == BUTTON_ACTIVATE)
		PressButton();
	else
		ButtonReturn();
}

void CBaseButton::InputLock(inputdata_t &)
{
	LockButton();
}

void CBaseButton::InputUnlock(inputdata_t &)
{
	UnlockButton();
}

void CBaseButton::PressButton()
{
	PlayPressSound();
	// Use, damage and the "Press" input arrive without a master check, so it is made here for all
	// of them.
	if (!UTIL_IsMasterTriggered(m_sMaster, m_hActivator.Get()) || m_bLocked)
	{
		PlayLocked();
		return;
	}
	PlayLockFeedback(this, &m_ls, false, true);
	m_toggle_state = TS_GOING_UP;
	// Set before the move begins, so that its end leads to TriggerAndWait. ButtonReturn does the
	// same with ButtonBackHome.
	SetMoveDone(static_cast<BASEPTR>(&CBaseButton::TriggerAndWait));
	if (m_fRotating)
		RotateTo(m_vecAngle2, m_flSpeed);
	else
		MoveLinearTo(m_vecPosition2, m_flSpeed);
}

void CBaseButton::TriggerAndWait()
{
	if (!UTIL_IsMasterTriggered(m_sMaster, m_hActivator.Get()) || m_bLocked)
		return;
	m_toggle_state = TS_AT_TOP;
	// A toggle or stay-pushed button has no return timer; touch comes back at once and
	// TouchResponse decides what it does. Any other button keeps touch off until it is home again.
	if (m_fStayPushed || (m_spawnflags & SF_BUTTON_TOGGLE))
	{
		RestoreTouch();
	}
	else
	{
		// Takes over the think slot, which also ends any sparking while the button is in.
		SetThinkContext(static_cast<BASEPTR>(&CBaseButton::ButtonReturn), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + m_flWait);
	}
	m_OnIn.FireWithoutValue(m_hActivator.Get(), this);
}

void CBaseButton::ButtonReturn()
{
	// Reached from Respond or as the think callback once the wait is over.
	m_toggle_state = TS_GOING_DOWN;
	SetMoveDone(static_cast<BASEPTR>(&CBaseButton::ButtonBackHome));
	if (m_fRotating)
		RotateTo(m_vecAngle1, m_flSpeed);
	else
		MoveLinearTo(m_vecPosition1, m_flSpeed);
}

void CBaseButton::ButtonBackHome()
{
	// Set before touch is restored, so the next touch is answered with an activation.
	m_toggle_state = TS_AT_BOTTOM;
	m_OnOut.FireWithoutValue(m_hActivator.Get(), this);
	RestoreTouch();
	if (m_spawnflags & SF_BUTTON_SPARK_IF_OFF)
	{
		// The return timer replaced the spark callback, so it has to be installed again.
		SetThinkContext(static_cast<BASEPTR>(&CBaseButton::ButtonSpark), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + kFirstSparkDelay);
	}
}

void CBaseButton::ButtonSpark()
{
	MakeSparkBurst(this, GetWorldCentre(), 1, 1, true);
	// The next burst follows after 0.1 to 1.6 seconds.
	ScheduleThink(gpGlobals->m_flCurTime + kSparkInterval + RandomFloat(0.0f, kSparkRandomExtra));
}

// ---------------------------------------------------------------------------
// func_rot_button

void CRotButton::SpawnEntity()
{
	m_sNoise = ButtonSoundName(m_sounds);
	if (m_sNoise)
		PrecacheScriptSound(m_sNoise);
	SetMoveAxisFromFlags();
	// Must follow the axis choice and precede m_vecAngle2: an axis of (0, 1, 0) becomes (0, -1, 0)
	// and the button turns the other way.
	if (m_spawnflags & SF_ROTBUTTON_BACKWARDS)
		m_vecMoveAng = m_vecMoveAng * -1.0f;
	SetMoveKind(MOVETYPE_PUSH);
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	if (m_spawnflags & SF_ROTBUTTON_NOTSOLID)
	{
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
		AddEngineFlags(EFL_CONSTRUCTED);
	}
	AssignModel(m_ModelName);
	if (m_flSpeed == 0.0f)
		m_flSpeed = kDefaultButtonSpeed;
	if (m_flWait == 0.0f)
		m_flWait = kDefaultButtonWait;
	// Unlike the sliding button, this one takes damage only when the map gives it health.
	if (m_iHealth > 0)
		StoreTakeDamageMode(DAMAGE_YES);
	m_toggle_state = TS_AT_BOTTOM;
	m_vecAngle1 = GetLocalAngles();
	// The pressed angles are the placed ones plus the axis times the distance: yaw 30 with a yaw
	// axis and distance 90 gives 120.
	const Vector turn = m_vecMoveAng * m_flMoveDistance;
	m_vecAngle2 = QAngle(m_vecAngle1.x + turn.x, m_vecAngle1.y + turn.y, m_vecAngle1.z + turn.z);
	m_fStayPushed = m_flWait == -1.0f;
	// Makes the shared PressButton and ButtonReturn turn between the two angles instead of sliding
	// between the two positions.
	m_fRotating = true;
	SetUse(static_cast<USEPTR>(&CBaseButton::ButtonUse));
	RestoreTouch();
	BuildPhysicsObject();
}

bool CRotButton::BuildPhysicsObject()
{
	return BaseClass::BuildPhysicsObject();
}

// ---------------------------------------------------------------------------
// momentary_rot_button

BEGIN_DATADESC(CMomentaryRotButton)
	DEFINE_FIELD(m_bDisabled, FIELD_BOOLEAN),
	DEFINE_OUTPUT(m_Position, "Position"),
	DEFINE_OUTPUT(m_OnUnpressed, "OnUnpressed"),
	DEFINE_OUTPUT(m_OnFullyOpen, "OnFullyOpen"),
	DEFINE_OUTPUT(m_OnFullyClosed, "OnFullyClosed"),
	DEFINE_OUTPUT(m_OnReachedPosition, "OnReachedPosition"),
	DEFINE_FIELD(m_lastUsed, FIELD_INTEGER),
	DEFINE_FIELD(m_start, FIELD_VECTOR),
	DEFINE_FIELD(m_end, FIELD_VECTOR),
	DEFINE_FIELD(m_IdealYaw, FIELD_FLOAT),
	DEFINE_FIELD(m_flTimeDelta, FIELD_FLOAT),
	DEFINE_FIELD(m_bUpdateTarget, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_direction, FIELD_INTEGER, "StartDirection"),
	DEFINE_KEYFIELD(m_returnSpeed, FIELD_FLOAT, "returnspeed"),
	DEFINE_KEYFIELD(m_flStartPosition, FIELD_FLOAT, "StartPosition"),
	DEFINE_KEYFIELD(m_bSolidBsp, FIELD_BOOLEAN, "solidbsp"),
	DEFINE_FUNCTION(UseMoveDone),
	DEFINE_FUNCTION(ReturnMoveDone),
	DEFINE_FUNCTION(SetPositionMoveDone),
	DEFINE_FUNCTION(UpdateThink),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetPosition", InputSetPosition),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetPositionImmediately", InputSetPositionImmediately),
	DEFINE_INPUTFUNC(FIELD_VOID, "_DisableUpdateTarget", InputDisableUpdateTarget),
	DEFINE_INPUTFUNC(FIELD_VOID, "_EnableUpdateTarget", InputEnableUpdateTarget),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

void CMomentaryRotButton::SpawnEntity()
{
	SetMoveAxisFromFlags();
	// Must be on before the position output is set further down.
	m_bUpdateTarget = true;
	// Map keys may give infinities: a speed, distance or return speed that is
	// no finite number counts as 0 (the default speed, no travel, no return),
	// as a key without a number does.
	for (float *number : {&m_flSpeed, &m_flMoveDistance, &m_returnSpeed})
	{
		if (!std::isfinite(*number))
			*number = 0.0f;
	}
	if (m_flSpeed == 0.0f)
		m_flSpeed = 100.0f;
	if (m_flStartPosition < 0.0f || m_flStartPosition > 1.0f)
	{
		Warning("WARNING: Momentary door (%s) start position not between 0 and 1.  Clamping.\n", GetDebugLabel(this));
		m_flStartPosition = std::clamp(m_flStartPosition, 0.0f, 1.0f);
	}
	// The direction is multiplied by the speed, so it has to be exactly 1 or -1; a 0 from the map
	// would never turn the button.
	if (m_direction != 1 && m_direction != -1)
		m_direction = 1;
	// Flipping both the distance and the axis keeps the same end angles but makes the distance
	// positive, as the division in CurrentPosition expects.
	if (m_flMoveDistance < 0.0f)
	{
		m_flMoveDistance = -m_flMoveDistance;
		m_vecMoveAng = m_vecMoveAng * -1.0f;
	}
	const QAngle angles = GetLocalAngles();
	const Vector travel = m_vecMoveAng * m_flMoveDistance;
	// The placed angles are where the start position lies, so the travel is split around them.
	// With yaw 100, distance 90 and start position 0.25, 22.5 degrees lie before and 67.5 after:
	// m_start is at yaw 77.5 and m_end at 167.5.
	const Vector before = travel * m_flStartPosition;
	const Vector after = travel * (1.0f - m_flStartPosition);
	m_start = QAngle(angles.x - before.x, angles.y - before.y, angles.z - before.z);
	m_end = QAngle(angles.x + after.x, angles.y + after.y, angles.z + after.z);
	m_IdealYaw = m_flStartPosition;
	// The first use flips m_direction, so it is set to point towards the end the button already
	// rests at. From position 0 the first press then turns it forward.
	if (m_flStartPosition == 0.0f)
		m_direction = -1;
	else if (m_flStartPosition == 1.0f)
		m_direction = 1;
	if (m_spawnflags & SF_BUTTON_LOCKED)
		m_bLocked = true;
	if (m_spawnflags & SF_BUTTON_USE_ACTIVATES)
	{
		m_sNoise = ButtonSoundName(m_sounds);
		if (m_sNoise)
			PrecacheScriptSound(m_sNoise);
		m_lastUsed = 0;
		if (m_bUpdateTarget && m_Position.Get() != 0.0f)
			m_Position.Set(0.0f, this, this);
	}
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	if (m_spawnflags & SF_ROTBUTTON_NOTSOLID)
	{
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
		AddEngineFlags(EFL_CONSTRUCTED);
	}
	SetMoveKind(MOVETYPE_PUSH);
	AssignModel(m_ModelName);
	BuildPhysicsObject();
	// Done after the physics object is built, which therefore still sees the VPHYSICS solid type.
	if (m_bSolidBsp)
		CollisionProp()->SetSolidKind(SOLID_BSP);
	m_bDisabled = false;
}

bool CMomentaryRotButton::BuildPhysicsObject()
{
	return BaseClass::BuildPhysicsObject();
}

int CMomentaryRotButton::GetCapabilityFlags()
{
	// Skips the button base class and adds continuous use: held use must reach ReceiveUse again
	// and again, because that is what keeps the button turning.
	int flags = CBaseEntity::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
	if (m_spawnflags & SF_BUTTON_USE_ACTIVATES)
		flags |= FCAP_IMPULSE_USE | FCAP_CONTINUOUS_USE | FCAP_USE_IN_RADIUS;
	return flags;
}

float CMomentaryRotButton::CurrentPosition(const QAngle &angles)
{
	// Without travel every angle is position 0; so is every angle when
	// "AddOutput" made the travel endless.
	if (m_flMoveDistance == 0.0f || !std::isfinite(m_flMoveDistance))
		return 0.0f;
	// The sign undoes a reversed axis, so the position grows from m_start to m_end either way: -45
	// degrees on a negative axis with distance 90 gives -45 * -1 / 90 = 0.5. Overshoot past either
	// end is held to 0 or 1.
	const float sign = (m_vecMoveAng.x < 0.0f || m_vecMoveAng.y < 0.0f || m_vecMoveAng.z < 0.0f) ? -1.0f : 1.0f;
	return PositionFraction(AxisComponentDelta(m_spawnflags, angles, m_start) * sign / m_flMoveDistance);
}

QAngle CMomentaryRotButton::AnglesAt(float position) const
{
	// An endless travel (set by "AddOutput" after spawning) would make the
	// axis's zero components NaN; it stays at the start instead.
	const float degrees = m_flMoveDistance * position;
	if (!std::isfinite(degrees))
		return m_start;
	// The reverse of CurrentPosition: from start yaw 77.5 with distance 90, position 0.5 lies at
	// 122.5.
	const Vector turn = m_vecMoveAng * degrees;
	return QAngle(m_start.x + turn.x, m_start.y + turn.y, m_start.z + turn.z);
}

void CMomentaryRotButton::StopTurning()
{
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
}

void CMomentaryRotButton::TurnAt(float speed)
{
	// An infinite speed (set by "AddOutput" after spawning) would make the
	// axis's zero components NaN; such a speed does not turn.
	if (!std::isfinite(speed))
		speed = 0.0f;
	AssignAngularVelocity(QAngle(m_vecMoveAng.x * speed, m_vecMoveAng.y * speed, m_vecMoveAng.z * speed));
}

void CMomentaryRotButton::PublishPosition(float position, CBaseEntity *activator)
{
	// UpdateThink calls this each tick, so an unchanged position must not fire the output again.
	// While m_bUpdateTarget is off nothing is published.
	if (m_bUpdateTarget && m_Position.Get() != position)
		m_Position.Set(position, activator, this);
}

void CMomentaryRotButton::ReceiveUse(CBaseEntity *activator, CBaseEntity *, int, float)
{
	// Tested before the lock, so a disabled button gives no locked feedback either.
	if (m_bDisabled)
		return;
	if (m_bLocked)
	{
		// Without travel there is nothing to jiggle.
		if (HandleUseLocked(activator) && (m_spawnflags & SF_BUTTON_JIGGLE_ON_USE_LOCKED) && m_flMoveDistance != 0.0f)
		{
			auto queue = [this](const char *input, float value, float delay) {
				variant_t parameter;
				parameter.AssignFloat(value);
				g_EntityEventQueue.AddForEntity(this, input, parameter, delay, this, this, 0);
			};
			// Position output is off for the whole jiggle, so whatever follows the button does not
			// shake with it. The first move waits 0.01 seconds to come after this event.
			g_EntityEventQueue.QueueInput(this, "_DisableUpdateTarget", 0.0f, this, this, 0);
			// Dividing by the distance turns degrees into a position: with distance 90, 2 / 90 is
			// about 0.022, a swing of 2 degrees. The button then goes back to 0, out by 1 degree
			// and back again.
			queue("SetPosition", 2.0f / m_flMoveDistance, 0.01f);
			queue("SetPosition", 0.0f, 0.1f);
			queue("SetPosition", 1.0f / m_flMoveDistance, 0.2f);
			queue("SetPosition", 0.0f, 0.3f);
			g_EntityEventQueue.QueueInput(this, "_EnableUpdateTarget", 0.5f, this, this, 0);
		}
		return;
	}
	bool playSound = false;
	// Zero only for the first use of a press, since UseMoveDone clears it after release. Each new
	// press therefore turns the other way, while the repeated uses of a held press keep the
	// direction.
	if (m_lastUsed == 0)
	{
		m_direction = -m_direction;
		playSound = true;
		m_OnPressed.FireWithoutValue(m_hActivator.Get(), this);
	}
	m_lastUsed = 1;
	DriveFromUse(CurrentPosition(), playSound);
	SetThinkContext(static_cast<BASEPTR>(&CMomentaryRotButton::UpdateThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CMomentaryRotButton::DriveFromUse(float position, bool playSound)
{
	// Each held use pushes the callback another 0.1 seconds ahead. When the uses stop it comes
	// due, and UseMoveDone treats that as the release.
	ScheduleMoveDone(kMomentaryStep);
	// Position 1 counts as closed and 0 as open. The angles are set to the exact end because a
	// timed turn can run past it.
	if (m_direction > 0 && position >= 1.0f)
	{
		StopTurning();
		AssignLocalAngles(m_end);
		m_OnFullyClosed.FireWithoutValue(this, this);
		return;
	}
	if (m_direction < 0 && position <= 0.0f)
	{
		StopTurning();
		AssignLocalAngles(m_start);
		m_OnFullyOpen.FireWithoutValue(this, this);
		return;
	}
	if (playSound)
		PlayPressSound();
	TurnAt(static_cast<float>(m_direction) * m_flSpeed);
	SetMoveDone(static_cast<BASEPTR>(&CMomentaryRotButton::UseMoveDone));
}

void CMomentaryRotButton::UseMoveDone()
{
	StopTurning();
	// Published once more here because the per-tick updates may be about to stop.
	PublishPosition(CurrentPosition(), this);
	m_OnUnpressed.FireWithoutValue(m_hActivator.Get(), this);
	m_lastUsed = 0;
	// With the door flag or without a return speed the button stays where it was left, so its
	// callbacks are cleared.
	if ((m_spawnflags & SF_MOMENTARY_DOOR) || m_returnSpeed <= 0.0f)
	{
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
		ScheduleMoveDone(-1.0f);
		return;
	}
	SetMoveDone(static_cast<BASEPTR>(&CMomentaryRotButton::ReturnMoveDone));
	// The next press flips this to 1, so a press during or after the return turns the button
	// forward.
	m_direction = -1;
	ScheduleMoveDone(kMomentaryStep);
}

void CMomentaryRotButton::ReturnMoveDone()
{
	// A step can carry the button past the start, but the position is then held to 0 and the test
	// still succeeds; the exact start angles are set next.
	if (CurrentPosition() <= 0.0f)
	{
		StopTurning();
		AssignLocalAngles(m_start);
		PublishPosition(0.0f, nullptr);
		ScheduleMoveDone(-1.0f);
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
		return;
	}
	TurnAt(-m_returnSpeed);
	// Calls itself in 0.1 second steps until the start is reached, while UpdateThink publishes the
	// position in between.
	ScheduleMoveDone(kMomentaryStep);
	SetThinkContext(static_cast<BASEPTR>(&CMomentaryRotButton::UpdateThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kReturnThinkDelay);
}

void CMomentaryRotButton::UpdateThink()
{
	PublishPosition(CurrentPosition(), nullptr);
	// Keeps running tick by tick until a finished move or LockButton clears the think callback.
	ScheduleThink(gpGlobals->m_flCurTime + gpGlobals->m_flIntervalPerTick);
}

void CMomentaryRotButton::InputSetPosition(inputdata_t &data)
{
	// m_IdealYaw holds a position from 0 to 1, not an angle.
	m_IdealYaw = PositionFraction(data.value.Float());
	const float current = CurrentPosition();
	float speed;
	if (current < m_IdealYaw)
	{
		speed = m_flSpeed;
		m_direction = 1;
	}
	else if (current > m_IdealYaw)
	{
		speed = -m_flSpeed;
		m_direction = -1;
	}
	else
	{
		// Already at the requested position, so no output is fired and no new move is started.
		StopTurning();
		return;
	}
	TurnAt(speed);
	SetMoveDone(static_cast<BASEPTR>(&CMomentaryRotButton::SetPositionMoveDone));
	SetThinkContext(static_cast<BASEPTR>(&CMomentaryRotButton::UpdateThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
	const float turn = std::fabs(AxisComponentDelta(m_spawnflags, AnglesAt(m_IdealYaw), GetLocalAngles()));
	// A short turn gets exactly the time it needs: 5 degrees at speed 100 take 0.05 seconds. A 90
	// degree turn would take 0.9, so it is checked in steps of 0.1 instead.
	m_flTimeDelta = std::min(turn / m_flSpeed, kMomentaryStep);
	ScheduleMoveDone(m_flTimeDelta);
}

void CMomentaryRotButton::SetPositionMoveDone()
{
	const float position = CurrentPosition();
	// Compared by direction, because a step can pass the target without ever matching it exactly.
	const bool arrived = m_direction > 0 ? position >= m_IdealYaw : position <= m_IdealYaw;
	if (!arrived)
	{
		ScheduleMoveDone(m_flTimeDelta);
		return;
	}
	StopTurning();
	// Removes what the last step overshot, so the angles agree with the position published below.
	AssignLocalAngles(AnglesAt(m_IdealYaw));
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	ScheduleMoveDone(-1.0f);
	PublishPosition(m_IdealYaw, this);
	// An exact comparison works here because m_IdealYaw is the requested value held to 0..1, not
	// one measured from the angles.
	if (m_IdealYaw == 1.0f)
		m_OnFullyClosed.FireWithoutValue(this, this);
	else if (m_IdealYaw == 0.0f)
		m_OnFullyOpen.FireWithoutValue(this, this);
	m_OnReachedPosition.FireWithoutValue(this, this);
}

void CMomentaryRotButton::InputSetPositionImmediately(inputdata_t &data)
{
	m_IdealYaw = PositionFraction(data.value.Float());
	// Jumps there without a turn, and fires no output itself.
	AssignLocalAngles(AnglesAt(m_IdealYaw));
}

void CMomentaryRotButton::InputDisableUpdateTarget(inputdata_t &)
{
	m_bUpdateTarget = false;
}

void CMomentaryRotButton::InputEnableUpdateTarget(inputdata_t &)
{
	m_bUpdateTarget = true;
}

void CMomentaryRotButton::InputEnable(inputdata_t &)
{
	EnableButton();
}

void CMomentaryRotButton::InputDisable(inputdata_t &)
{
	DisableButton();
}

void CMomentaryRotButton::LockButton()
{
	m_bLocked = true;
	// Stops wherever the button stands; with both timers cleared, neither a return nor a position
	// update goes on.
	StopTurning();
	ScheduleMoveDone(-1.0f);
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
}

void CMomentaryRotButton::UnlockButton()
{
	m_bLocked = false;
	// Unlocking leads into the return to the start, at m_returnSpeed, rather than resuming the
	// interrupted turn.
	SetMoveDone(static_cast<BASEPTR>(&CMomentaryRotButton::ReturnMoveDone));
	ScheduleMoveDone(kMomentaryStep);
}

int CMomentaryRotButton::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	char text[256];
	const QAngle &angles = GetLocalAngles();
	const QAngle &spin = m_vecAngVelocity;
	snprintf(text, sizeof(text), "QAngle: %.2f %.2f %.2f", static_cast<double>(angles.x), static_cast<double>(angles.y),
		static_cast<double>(angles.z));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "AVelocity: %.2f %.2f %.2f", static_cast<double>(spin.x), static_cast<double>(spin.y),
		static_cast<double>(spin.z));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	// Target and current position are both shown on the 0 to 1 scale, so they can be compared
	// directly.
	snprintf(text, sizeof(text), "Target Pos:   %3.3f", static_cast<double>(m_IdealYaw));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "Current Pos:   %3.3f", static_cast<double>(CurrentPosition()));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "Direction: %s", m_direction == 1 ? "Forward" : "Backward");
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	return line;
}
