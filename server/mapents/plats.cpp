/*
 * Drives lifts, turning lifts and corner-following trains. Each starts a linear move after naming
 * the callback for its end, and that callback moves the state on: a lift switches between top and
 * bottom, a train passes its corner and picks the next. The move-done timer doubles as the waiting
 * timer, for a lift's return and a train's stop at a corner. Lifts without toggle mode are worked
 * by an invisible trigger that players touch. The base class owns one looping sound patch, which
 * must be destroyed when the motion ends.
 */
#include "server/mapents/plats.h"

#include <cstdlib>

#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "game_shared/sound/soundenvelope.h"
#include "server/mapents/moversound.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(func_plat, CFuncPlat);
REGISTER_ENTITY_FACTORY(func_platrot, CFuncPlatRot);
REGISTER_ENTITY_FACTORY(func_train, CFuncTrain);

namespace
{
constexpr float kSoundAttenuation = 0.8f;
constexpr float kDefaultVolume = 0.85f;
constexpr float kDefaultTriggerWidth = 10.0f;
constexpr float kDefaultTriggerLength = 80.0f;
constexpr float kDefaultPlatSpeed = 150.0f;
constexpr float kDefaultTrainSpeed = 100.0f;
constexpr float kDefaultTrainBlockDamage = 2.0f;
constexpr float kReturnDelay = 3.0f;
constexpr float kTouchHoldDelay = 1.0f;
constexpr float kTrainStartDelay = 0.1f;
constexpr float kBlockInterval = 0.5f;
constexpr float kMinimumTurnTime = 0.1f;
constexpr float kTriggerInset = 25.0f;
constexpr float kTriggerAbove = 8.0f;
constexpr float kNarrowAxis = 50.0f;
// Corners reached at once (wait 0 on coincident or teleport corners) chain
// their moves inside one call; past this many the next one waits a tick, so
// a loop of such corners cannot recurse without end.
constexpr int kMaxChainedCorners = 32;
// The number of Next calls now on the stack, for all trains together; it is back at 0 once the
// outermost returns.
int g_nChainedCorners = 0;

// An unset name, an empty one and the text "0" all count as no sound.
bool IsEmptySound(string_t name)
{
	return !name || !*name || !V_CompareNoCase(name, "0");
}
} // namespace

// ---------------------------------------------------------------------------
// CBasePlatTrain

BEGIN_DATADESC(CBasePlatTrain)
	DEFINE_KEYFIELD(m_NoiseMoving, FIELD_SOUNDNAME, "noise1"),
	DEFINE_KEYFIELD(m_NoiseArrived, FIELD_SOUNDNAME, "noise2"),
	DEFINE_SOUNDPATCH(m_pMovementSound),
	DEFINE_KEYFIELD(m_volume, FIELD_FLOAT, "volume"),
	DEFINE_FIELD(m_flTWidth, FIELD_FLOAT),
	DEFINE_FIELD(m_flTLength, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_flLip, FIELD_FLOAT, "lip"),
	DEFINE_KEYFIELD(m_flWait, FIELD_FLOAT, "wait"),
	DEFINE_KEYFIELD(m_flHeight, FIELD_FLOAT, "height"),
END_DATADESC()

CBasePlatTrain::~CBasePlatTrain()
{
	StopMovingSound();
}

void CBasePlatTrain::StopLoopedSounds()
{
	StopMovingSound();
	BaseClass::StopLoopedSounds();
}

bool CBasePlatTrain::ApplyKeyValue(const char *key, const char *value)
{
	// Kept in the x component only, where func_platrot reads it as the angle to turn between
	// bottom and top.
	if (!V_CompareNoCase(key, "rotation"))
	{
		m_vecFinalAngle.x = static_cast<float>(atof(value));
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CBasePlatTrain::PrecacheAssets()
{
	// Replaces missing names before the precache calls, which therefore get real names.
	if (IsEmptySound(m_NoiseMoving))
		m_NoiseMoving = MakePooledString("Plat.DefaultMoving");
	if (IsEmptySound(m_NoiseArrived))
		m_NoiseArrived = MakePooledString("Plat.DefaultArrive");
	PrecacheScriptSound(m_NoiseMoving);
	PrecacheScriptSound(m_NoiseArrived);
}

void CBasePlatTrain::PlayMovingSound()
{
	// The pointer holds a single patch. A lift that reverses in mid-travel starts its sound again
	// without stopping first, and the old loop would be lost while still playing.
	StopMovingSound();
	if (IsEmptySound(m_NoiseMoving))
		return;
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	CPASAttenuationFilter filter(this, kSoundAttenuation);
	m_pMovementSound = controller.CreatePatch(filter, EntityIndex(), CHAN_STATIC, m_NoiseMoving, kSoundAttenuation);
	if (m_pMovementSound)
		controller.Play(m_pMovementSound, m_volume, 100.0f);
}

void CBasePlatTrain::StopMovingSound()
{
	if (!m_pMovementSound)
		return;
	CSoundEnvelopeController::Instance().DestroyPatch(m_pMovementSound);
	// Clearing the pointer makes repeated stops harmless; arrival, StopLoopedSounds and the
	// destructor can all come through here.
	m_pMovementSound = nullptr;
}

void CBasePlatTrain::PlayArrivalSound(int channel)
{
	if (!IsEmptySound(m_NoiseArrived))
		EmitMoverSound(this, m_NoiseArrived, MoverSound{channel, m_volume, SNDLVL_NORM});
}

// ---------------------------------------------------------------------------
// func_plat

BEGIN_DATADESC(CFuncPlat)
	DEFINE_FIELD(m_sNoise, FIELD_STRING),
	DEFINE_USEFUNC(PlatUse),
	DEFINE_FUNCTION(CallGoDown),
	DEFINE_FUNCTION(CallHitTop),
	DEFINE_FUNCTION(CallHitBottom),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "GoUp", InputGoUp),
	DEFINE_INPUTFUNC(FIELD_VOID, "GoDown", InputGoDown),
END_DATADESC()

void CFuncPlat::SetupPlat()
{
	if (m_flTLength == 0.0f)
		m_flTLength = kDefaultTriggerLength;
	if (m_flTWidth == 0.0f)
		m_flTWidth = kDefaultTriggerWidth;
	AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	CollisionProp()->SetSolidKind(SOLID_BSP);
	SetMoveKind(MOVETYPE_PUSH);
	AssignModel(m_ModelName);

	// The lift is placed in the map at its top. The bottom lies "height" below, or, with no
	// height, the model's own height less 8: a model 136 units tall goes down 128.
	m_vecPosition1 = GetLocalOrigin();
	m_vecPosition2 = m_vecPosition1;
	if (m_flHeight != 0.0f)
		m_vecPosition2.z -= m_flHeight;
	else
		m_vecPosition2.z -= CollisionProp()->BoxMaxs().z - CollisionProp()->BoxMins().z - 8.0f;

	if (m_flSpeed == 0.0f)
		m_flSpeed = kDefaultPlatSpeed;
	if (m_volume == 0.0f)
		m_volume = kDefaultVolume;
}

void CFuncPlat::SpawnEntity()
{
	SetupPlat();
	// Has to run between SetupPlat and the move to the bottom. It creates the trigger, which
	// copies the lift's origin and needs it still at the top, with both end places known.
	PrecacheAssets();
	if (m_iName && *m_iName)
	{
		// A named lift waits at the top to be used; an unnamed one starts at the bottom.
		m_toggle_state = TS_AT_TOP;
		SetUse(static_cast<USEPTR>(&CFuncPlat::PlatUse));
	}
	else
	{
		UTIL_SetEntityOrigin(this, m_vecPosition2, false);
		m_toggle_state = TS_AT_BOTTOM;
	}
	BuildPhysicsObject();
}

void CFuncPlat::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	if (!IsTogglePlat())
		CPlatTrigger::CreateFor(this);
}

bool CFuncPlat::BuildPhysicsObject()
{
	CreatePhysicsShadow(false, false);
	return true;
}

void CFuncPlat::GoUp()
{
	PlayMovingSound();
	m_toggle_state = TS_GOING_UP;
	// The state and the callback are set before the move because MoveLinearTo can finish within
	// the call when there is no distance to cover.
	SetMoveDone(static_cast<BASEPTR>(&CFuncPlat::CallHitTop));
	MoveLinearTo(m_vecPosition1, m_flSpeed);
}

void CFuncPlat::GoDown()
{
	PlayMovingSound();
	m_toggle_state = TS_GOING_DOWN;
	SetMoveDone(static_cast<BASEPTR>(&CFuncPlat::CallHitBottom));
	MoveLinearTo(m_vecPosition2, m_flSpeed);
}

void CFuncPlat::HitTop()
{
	StopMovingSound();
	PlayArrivalSound(CHAN_WEAPON);
	m_toggle_state = TS_AT_TOP;
	// Outside toggle mode the lift goes back down by itself after 3 seconds, unless a touch on the
	// trigger changes the timer.
	if (!IsTogglePlat())
	{
		SetMoveDone(static_cast<BASEPTR>(&CFuncPlat::CallGoDown));
		ScheduleMoveDone(kReturnDelay);
	}
}

void CFuncPlat::HitBottom()
{
	StopMovingSound();
	PlayArrivalSound(CHAN_WEAPON);
	m_toggle_state = TS_AT_BOTTOM;
}

void CFuncPlat::PlatUse(CBaseEntity *, CBaseEntity *, int useType, float)
{
	if (IsTogglePlat() && !ShouldToggle(useType, m_toggle_state == TS_AT_BOTTOM))
		return;
	ToggleMove();
}

void CFuncPlat::ToggleMove()
{
	// A toggle lift in motion is in neither end state, so the request is dropped.
	if (IsTogglePlat())
	{
		if (m_toggle_state == TS_AT_TOP)
			GoDown();
		else if (m_toggle_state == TS_AT_BOTTOM)
			GoUp();
		return;
	}
	// Outside toggle mode a use works once: it takes away the use handler and can only send the
	// lift down.
	SetUse(nullptr);
	if (m_toggle_state == TS_AT_TOP)
		GoDown();
}

void CFuncPlat::InputToggle(inputdata_t &)
{
	ToggleMove();
}

void CFuncPlat::InputGoUp(inputdata_t &)
{
	// Accepted only at rest at the bottom; a moving lift ignores it.
	if (m_toggle_state == TS_AT_BOTTOM)
		GoUp();
}

void CFuncPlat::InputGoDown(inputdata_t &)
{
	if (m_toggle_state == TS_AT_TOP)
		GoDown();
}

void CFuncPlat::HandleBlocked(CBaseEntity *blocker)
{
	if (!blocker)
		return;
	DevMsg(2, "%s Blocked by %s\n", GetClassname(), blocker->GetClassname());
	blocker->TakeDamage(CTakeDamageInfo(this, this, 1.0f, DMG_CRUSH));
	// Reverses away from the blocker. The else matters: GoDown changes the state to going down,
	// and a second plain test would send the lift straight up again.
	if (m_toggle_state == TS_GOING_UP)
		GoDown();
	else if (m_toggle_state == TS_GOING_DOWN)
		GoUp();
}

// ---------------------------------------------------------------------------
// plat_trigger

CPlatTrigger *CPlatTrigger::CreateFor(CFuncPlat *plat)
{
	CPlatTrigger *trigger = new CPlatTrigger;
	trigger->FinishConstruction("plat_trigger");
	// Without a valid entity handle the trigger cannot be used, so it is destroyed and the lift
	// goes without one.
	if (!trigger->GetEntityHandle().IsValid())
	{
		trigger->DestroyAndFree();
		return nullptr;
	}
	trigger->m_hPlatform = plat;
	trigger->CollisionProp()->SetSolidKind(SOLID_BSP);
	trigger->CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
	trigger->SetMoveKind(MOVETYPE_NONE);
	trigger->AssignLocalOrigin(plat->GetLocalOrigin());

	const Vector platMins = plat->CollisionProp()->BoxMins();
	const Vector platMaxs = plat->CollisionProp()->BoxMaxs();
	Vector mins = platMins + Vector(kTriggerInset, kTriggerInset, 0.0f);
	Vector maxs = platMaxs + Vector(kTriggerInset, kTriggerInset, kTriggerAbove);
	// The box reaches from the lift's upper surface at the bottom to 8 units above it at the top.
	// With box top 8 and travel 128, maxs.z is 16 and mins.z is 16 - 136 = -120, which is 8 - 128.
	mins.z = maxs.z - (plat->m_vecPosition1.z - plat->m_vecPosition2.z + kTriggerAbove);
	for (int axis = 0; axis < 2; ++axis)
	{
		// A narrow lift gets a trigger 1 unit wide at its centre.
		if (platMaxs[axis] - platMins[axis] <= kNarrowAxis)
		{
			mins[axis] = (platMins[axis] + platMaxs[axis]) * 0.5f;
			maxs[axis] = mins[axis] + 1.0f;
		}
	}
	trigger->SetCollisionBounds(mins, maxs);
	UTIL_SetEntityOrigin(trigger, plat->GetLocalOrigin(), false);
	return trigger;
}

void CPlatTrigger::HandleTouch(CBaseEntity *other)
{
	// The lift is held by handle, so once it is removed the cast yields null and touches do
	// nothing.
	CFuncPlat *plat = dynamic_cast<CFuncPlat *>(m_hPlatform.Get());
	if (!plat || !other || !other->IsPlayerClass() || other->m_lifeState != LIFE_ALIVE)
		return;
	if (plat->m_toggle_state == TS_AT_BOTTOM)
		plat->GoUp();
	else if (plat->m_toggle_state == TS_AT_TOP)
		plat->ScheduleMoveDone(kTouchHoldDelay);
}

// ---------------------------------------------------------------------------
// func_platrot

BEGIN_DATADESC(CFuncPlatRot)
	DEFINE_FIELD(m_end, FIELD_VECTOR),
	DEFINE_FIELD(m_start, FIELD_VECTOR),
END_DATADESC()

void CFuncPlatRot::SetupRotation()
{
	if (m_vecFinalAngle.x != 0.0f)
	{
		SetMoveAxisFromFlags();
		m_start = GetLocalAngles();
		// The base spawn has zeroed the angles, so the turn starts from zero: a rotation of 90
		// about a move axis of (0, 1, 0) ends at (0, 90, 0).
		const Vector axis = m_vecMoveAng * m_vecFinalAngle.x;
		m_end = QAngle(m_start.x + axis.x, m_start.y + axis.y, m_start.z + axis.z);
	}
	else
	{
		m_start = QAngle(0.0f, 0.0f, 0.0f);
		m_end = QAngle(0.0f, 0.0f, 0.0f);
	}
	// A named lift starts at the top and so must start at the top's angles. This has to follow the
	// base spawn, which clears them.
	if (m_iName && *m_iName)
		AssignLocalAngles(m_end);
}

void CFuncPlatRot::SpawnEntity()
{
	BaseClass::SpawnEntity();
	SetupRotation();
}

void CFuncPlatRot::RotateMove(const QAngle &destination)
{
	const QAngle &angles = GetLocalAngles();
	const QAngle delta(destination.x - angles.x, destination.y - angles.y, destination.z - angles.z);
	// The turn is fitted to the time left in the linear move, so both end together. With the end
	// at 5, local time 3 and 90 degrees to go, it turns at 45 degrees per second.
	const float doneTime = m_flMoveDoneTime > 0.0f ? m_flMoveDoneTime : -1.0f;
	const float travelTime = doneTime - m_flLocalTime;
	if (travelTime >= kMinimumTurnTime)
	{
		const float scale = 1.0f / travelTime;
		AssignAngularVelocity(QAngle(delta.x * scale, delta.y * scale, delta.z * scale));
	}
	else
	{
		// Too little time, or no move pending: the whole turn is spread over 1 second, and the
		// arrival is put off to match.
		AssignAngularVelocity(delta);
		ScheduleMoveDone(1.0f);
	}
}

void CFuncPlatRot::GoUp()
{
	BaseClass::GoUp();
	// The base call may already have arrived and run HitTop; starting a turn then would leave the
	// lift spinning at rest.
	if (m_toggle_state == TS_GOING_UP)
		RotateMove(m_end);
}

void CFuncPlatRot::GoDown()
{
	BaseClass::GoDown();
	if (m_toggle_state == TS_GOING_DOWN)
		RotateMove(m_start);
}

void CFuncPlatRot::HitTop()
{
	BaseClass::HitTop();
	// Stops the turn and sets the exact angles, so that timing errors do not add up over many
	// trips.
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	AssignLocalAngles(m_end);
}

void CFuncPlatRot::HitBottom()
{
	BaseClass::HitBottom();
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	AssignLocalAngles(m_start);
}

// ---------------------------------------------------------------------------
// func_train

BEGIN_DATADESC(CFuncTrain)
	DEFINE_FIELD(m_hCurrentTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_activated, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hEnemy, FIELD_EHANDLE),
	DEFINE_FIELD(m_iszLastTarget, FIELD_STRING),
	DEFINE_FIELD(m_flNextBlockTime, FIELD_TIME),
	DEFINE_KEYFIELD(m_flBlockDamage, FIELD_FLOAT, "dmg"),
	DEFINE_FUNCTION(Wait),
	DEFINE_FUNCTION(Next),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "Start", InputStart),
	DEFINE_INPUTFUNC(FIELD_VOID, "Stop", InputStop),
END_DATADESC()

CFuncTrain::CFuncTrain()
{
	m_hCurrentTarget = nullptr;
	m_hEnemy = nullptr;
}

void CFuncTrain::SpawnEntity()
{
	PrecacheAssets();
	if (m_flSpeed == 0.0f)
		m_flSpeed = kDefaultTrainSpeed;
	if (!m_target)
		Warning("FuncTrain '%s' has no target.\n", GetDebugLabel(this));
	if (m_flBlockDamage == 0.0f)
		m_flBlockDamage = kDefaultTrainBlockDamage;
	SetMoveKind(MOVETYPE_PUSH);
	CollisionProp()->SetSolidKind(SOLID_BSP);
	AssignModel(m_ModelName);
	if (m_spawnflags & SF_TRAIN_PASSABLE)
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	m_activated = false;
	if (m_volume == 0.0f)
		m_volume = kDefaultVolume;
}

Vector CFuncTrain::OriginAtCorner(CBaseEntity *corner)
{
	const Vector centre = (CollisionProp()->BoxMins() + CollisionProp()->BoxMaxs()) * 0.5f;
	// Trains travel by the centre of their box, not their origin. For a corner at (100, 0, 0) and
	// a box from (0, 0, 0) to (64, 64, 16), the origin goes to (68, -32, -8).
	return corner->GetLocalOrigin() - centre;
}

void CFuncTrain::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// The flag is saved, so a restored train is not put back at its first corner.
	if (m_activated)
		return;
	AcquireFirstCorner();
	m_activated = true;
	CBaseEntity *corner = m_hCurrentTarget.Get();
	if (!corner)
		return;
	UTIL_SetEntityOrigin(this, OriginAtCorner(corner), false);
	if (CollisionProp()->SolidKind() == SOLID_BSP)
		CreatePhysicsShadow(false, false);
	// An unnamed train sets off by itself; a named one stands at its first corner until it is used
	// or started.
	if (!m_iName || !*m_iName)
	{
		SetMoveDone(static_cast<BASEPTR>(&CFuncTrain::Next));
		ScheduleMoveDone(kTrainStartDelay);
	}
	else
	{
		m_spawnflags |= SF_TRAIN_WAIT_RETRIGGER;
	}
}

void CFuncTrain::AcquireFirstCorner()
{
	if (m_hCurrentTarget.Get())
		return;
	CBaseEntity *corner = FindMyTarget();
	if (!corner)
	{
		Msg("Can't find target of train %s\n", GetDebugLabel(this));
		return;
	}
	// From here on m_hCurrentTarget is the corner the train is at or heading for, and m_target
	// names the one after it.
	m_target = corner->m_target;
	m_hCurrentTarget = corner;
}

void CFuncTrain::AfterRestore()
{
	BaseClass::AfterRestore();
	if (GetLocalVelocity() != Vector(0.0f, 0.0f, 0.0f))
		m_target = m_iszLastTarget;
	AcquireFirstCorner();
}

void CFuncTrain::Next()
{
	CBaseEntity *corner = FindMyTarget();
	// The end of the line: the train falls silent and schedules nothing further.
	if (!corner)
	{
		StopMovingSound();
		PlayArrivalSound(CHAN_VOICE);
		return;
	}
	// Checked before the target is advanced, so the call made a tick later picks the same corner.
	// Calls at depth 0 to 31 go ahead; the next one is put off.
	if (g_nChainedCorners >= kMaxChainedCorners)
	{
		SetMoveDone(static_cast<BASEPTR>(&CFuncTrain::Next));
		ScheduleMoveDone(gpGlobals->m_flIntervalPerTick);
		return;
	}
	// Counting in a constructor and destructor keeps the depth right on every return below.
	struct ChainDepth
	{
		ChainDepth() { ++g_nChainedCorners; }
		~ChainDepth() { --g_nChainedCorners; }
	} depth;

	m_iszLastTarget = m_target;
	m_target = corner->m_target;
	m_flWait = corner->GetActionDelay();
	// The speed comes from the corner being left, so it must be read before the handle is
	// replaced. A corner speed of 0 keeps the current one.
	if (CBaseEntity *previous = m_hCurrentTarget.Get(); previous && previous->m_flSpeed != 0.0f)
	{
		m_flSpeed = previous->m_flSpeed;
		DevMsg(2, "Train %s speed to %4.2f\n", GetDebugLabel(this), static_cast<double>(m_flSpeed));
	}
	m_hCurrentTarget = corner;
	// Remembered so that a train halted on the way can aim for this corner again.
	m_hEnemy = corner;

	if (corner->m_spawnflags & SF_CORNER_TELEPORT)
	{
		// Interpolation is off so that clients see a jump and not a fast slide; the next ordinary
		// move turns it on again.
		AddEffectFlags(EF_NOINTERP);
		UTIL_SetEntityOrigin(this, OriginAtCorner(corner), false);
		Wait();
		return;
	}
	PlayMovingSound();
	AndEffects(~EF_NOINTERP);
	SetMoveDone(static_cast<BASEPTR>(&CFuncTrain::Wait));
	MoveLinearTo(OriginAtCorner(corner), m_flSpeed);
}

void CFuncTrain::Wait()
{
	// The corner may have been removed since the train set out for it: then
	// there is nothing to pass and no corner flag to read.
	CBaseEntity *corner = m_hCurrentTarget.Get();
	if (corner)
		corner->ReceiveInput("InPass", this, this, variant_t(), 0);

	if ((corner && (corner->m_spawnflags & SF_CORNER_WAITFORTRIG)) || IsWaiting())
	{
		// The train now stands until it is used, toggled or started. m_target already names the
		// following corner, so it resumes onward.
		m_spawnflags |= SF_TRAIN_WAIT_RETRIGGER;
		StopMovingSound();
		PlayArrivalSound(CHAN_VOICE);
		ScheduleMoveDone(-1.0f);
		return;
	}
	// With no wait the train goes straight on, without an arrival sound.
	if (m_flWait == 0.0f)
	{
		Next();
		return;
	}
	ScheduleMoveDone(m_flWait);
	StopMovingSound();
	PlayArrivalSound(CHAN_VOICE);
	// The timer set above ends in Next instead of in Wait, which would pass this corner a second
	// time.
	SetMoveDone(static_cast<BASEPTR>(&CFuncTrain::Next));
}

void CFuncTrain::HaltAtCorner()
{
	if (IsWaiting())
		return;
	m_spawnflags |= SF_TRAIN_WAIT_RETRIGGER;
	// Between corners m_target is already one too far ahead. Halted on the way from c2 to c3, it
	// names c4 and is set back to c3, so resuming completes the broken leg.
	if (CBaseEntity *enemy = m_hEnemy.Get())
		m_target = enemy->m_iName;
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	// A stopped train's move loop would otherwise play on.
	StopMovingSound();
	PlayArrivalSound(CHAN_VOICE);
	// Drops the pending arrival, which would otherwise run Wait for a corner the train never
	// reached.
	SetMoveDone(nullptr);
	ScheduleMoveDone(-1.0f);
}

void CFuncTrain::ResumeFromCorner()
{
	if (!IsWaiting())
		return;
	// Cleared before Next, which can reach Wait within the same call at a teleport corner and
	// would be held there again.
	m_spawnflags &= ~SF_TRAIN_WAIT_RETRIGGER;
	Next();
}

void CFuncTrain::ReceiveUse(CBaseEntity *, CBaseEntity *, int, float)
{
	// The use type and value are ignored: each use starts a waiting train or stops a running one.
	if (IsWaiting())
	{
		ResumeFromCorner();
		return;
	}
	m_spawnflags |= SF_TRAIN_WAIT_RETRIGGER;
	if (CBaseEntity *enemy = m_hEnemy.Get())
		m_target = enemy->m_iName;
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	AssignLocalVelocity(Vector(0.0f, 0.0f, 0.0f));
	StopMovingSound();
	PlayArrivalSound(CHAN_VOICE);
}

void CFuncTrain::HandleBlocked(CBaseEntity *blocker)
{
	// Blocking is reported repeatedly, so damage is limited to one hit per half second; the train
	// does not reverse as a lift does.
	if (!blocker || gpGlobals->m_flCurTime < m_flNextBlockTime)
		return;
	m_flNextBlockTime = gpGlobals->m_flCurTime + kBlockInterval;
	blocker->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
}

void CFuncTrain::InputToggle(inputdata_t &)
{
	if (IsWaiting())
		ResumeFromCorner();
	else
		HaltAtCorner();
}

void CFuncTrain::InputStart(inputdata_t &)
{
	// Has no effect on a train that is already running.
	ResumeFromCorner();
}

void CFuncTrain::InputStop(inputdata_t &)
{
	HaltAtCorner();
}
