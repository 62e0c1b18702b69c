/*
 * Implements point entities that show tracers, muzzle flashes, view kicks and beams, driven by
 * timed thinks or by map inputs. SpawnEntity settles the key values, ActivateOnLevelStart resolves
 * target names, and from then on a think reschedules itself: the gun per shot and per burst, the
 * tracer per delay, the beam test every tenth of a second while a cycle runs. The muzzle flash and
 * the view punch have no think and act only on their input. The gun and the tracer need both a
 * function from SetThinkContext and a time from ScheduleThink, so clearing the function or passing
 * -1 stops them.
 */
#include "server/effects/gunfire.h"

#include <algorithm>
#include <cmath>

#include "engine/contents.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/bloodeffects.h"
#include "game_shared/util/traces.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/effects/beam.h"
#include "server/effects/effectrandom.h"
#include "server/effects/effectsserver.h"
#include "tier0/dbg.h"
#include "tier1/mathlib.h"

REGISTER_ENTITY_FACTORY(env_gunfire, CEnvGunfire);
REGISTER_ENTITY_FACTORY(env_tracer, CEnvTracer);
REGISTER_ENTITY_FACTORY(env_muzzleflash, CEnvMuzzleFlash);
REGISTER_ENTITY_FACTORY(env_viewpunch, CEnvViewPunch);
REGISTER_ENTITY_FACTORY(test_effect, CTestEffect);

namespace
{
// How far a colliding shot is traced, in units; a shot that hits nothing draws its tracer to this
// distance.
constexpr float kShotReach = 8192.0f;
constexpr float kTracerSpeed = 5000.0f;
} // namespace

// ---------------------------------------------------------------------------
// env_gunfire.

BEGIN_DATADESC(CEnvGunfire)
	DEFINE_KEYFIELD(m_iMinBurstSize, FIELD_INTEGER, "minburstsize"),
	DEFINE_KEYFIELD(m_iMaxBurstSize, FIELD_INTEGER, "maxburstsize"),
	DEFINE_KEYFIELD(m_flMinBurstDelay, FIELD_TIME, "minburstdelay"),
	DEFINE_KEYFIELD(m_flMaxBurstDelay, FIELD_TIME, "maxburstdelay"),
	DEFINE_KEYFIELD(m_flRateOfFire, FIELD_FLOAT, "rateoffire"),
	DEFINE_KEYFIELD(m_iszShootSound, FIELD_SOUNDNAME, "shootsound"),
	DEFINE_KEYFIELD(m_iszTracerType, FIELD_STRING, "tracertype"),
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "startdisabled"),
	DEFINE_KEYFIELD(m_iSpread, FIELD_INTEGER, "spread"),
	DEFINE_KEYFIELD(m_flBias, FIELD_FLOAT, "bias"),
	DEFINE_KEYFIELD(m_bCollide, FIELD_BOOLEAN, "collisions"),
	DEFINE_FIELD(m_iShotsRemaining, FIELD_INTEGER),
	DEFINE_FIELD(m_vecSpread, FIELD_VECTOR),
	DEFINE_FIELD(m_vecTargetPosition, FIELD_VECTOR),
	DEFINE_FIELD(m_flTargetDist, FIELD_FLOAT),
	DEFINE_FIELD(m_hTarget, FIELD_EHANDLE),
	DEFINE_FUNCTION(ShootThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

float CEnvGunfire::SpreadSine(int degrees)
{
	// The values are sines of half the angle, since the key gives the full width of the cone: 10
	// degrees gives sin(5) = 0.08716.
	switch (degrees)
	{
	case 1:
		return 0.00873f;
	case 5:
		return 0.04362f;
	case 10:
		return 0.08716f;
	case 15:
		return 0.13053f;
	default:
		return 0.0f;
	}
}

void CEnvGunfire::PrecacheAssets()
{
	if (m_iszShootSound && *m_iszShootSound)
		PrecacheScriptSound(m_iszShootSound);
}

// Turns the rate of fire into the interval that ShootThink adds to the clock: 10 shots a second
// becomes 0.1. The key's field is overwritten, so this must run once per key value; a second run
// would turn 0.1 back into 10.
void CEnvGunfire::SpawnEntity()
{
	PrecacheAssets();
	m_iShotsRemaining = 0;
	// Seconds a shot; a rate that gives no finite time fires no further shot.
	const float seconds = 1.0f / m_flRateOfFire;
	// A rate of 0 or less, or one so small that its inverse overflows to infinity, becomes -1,
	// which ShootThink reads as no further shot.
	m_flRateOfFire = m_flRateOfFire > 0.0f && std::isfinite(seconds) ? seconds : -1.0f;
	const float s = SpreadSine(m_iSpread);
	m_vecSpread.Init(s, s, s);
	if (!m_bDisabled)
		StartShooting();
}

void CEnvGunfire::ActivateOnLevelStart()
{
	// The name is resolved once into a handle. The handle yields null after the target is deleted,
	// which is how ShootThink learns of the loss; an entity given the same name later is not
	// picked up.
	m_hTarget = m_target && *m_target ? gEntList.FindEntityNamed(nullptr, m_target) : nullptr;
	BaseClass::ActivateOnLevelStart();
}

// Begins a burst: draws a new shot count, sets the think function again and makes it due at once.
// ShootThink also relies on this to revive a think it has just cleared.
void CEnvGunfire::StartShooting()
{
	m_iShotsRemaining = EffectRandomInt(m_iMinBurstSize, m_iMaxBurstSize);
	SetThinkContext(static_cast<BASEPTR>(&CEnvGunfire::ShootThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CEnvGunfire::ShootThink()
{
	const float now = gpGlobals->m_flCurTime;
	CBaseEntity *target = m_hTarget.Get();
	// Without a target the gun stops after this shot, which goes to the last
	// position seen (unless it ends a burst: the next burst starts it again).
	if (!target)
		SetThinkContext(nullptr, 0.0f, nullptr);
	// Scheduled before the shot is made, so that the end of a burst below can replace this time
	// with the longer pause. With an interval of -1 a burst of one shot still leads to the next
	// burst that way.
	ScheduleThink(m_flRateOfFire >= 0.0f ? now + m_flRateOfFire : -1.0f);

	const Vector origin = CurrentAbsOrigin();
	if (target)
	{
		const Vector centre = target->GetWorldCentre();
		// Position and distance are remembered so that a shot without a target still has somewhere
		// to go; they are refreshed only when the target's centre has changed.
		if (!(centre == m_vecTargetPosition))
		{
			m_vecTargetPosition = centre;
			m_flTargetDist = (centre - origin).Length();
		}
	}

	Vector direction = m_vecTargetPosition - origin;
	VectorNormalize(direction);
	ShotSpread spread(direction);
	// The bias key is free input, so it is held to 0..1 before it shapes the spread.
	direction = spread.Apply(m_vecSpread, std::clamp(m_flBias, 0.0f, 1.0f));

	Vector end;
	if (m_bCollide)
	{
		CTraceResult trace;
		// The gun itself is ignored, or a trace starting at its own origin could hit it.
		UTIL_TraceLineIgnore(origin, origin + direction * kShotReach, MASK_SHOT_GRATE, this, COLLISION_GROUP_NONE, &trace);
		// A fraction of 1 means the trace ran its full length without a hit, so there is no
		// surface to mark.
		if (trace.m_flFraction != 1.0f)
			PlayImpactEffect(trace, DMG_BULLET);
		end = trace.m_vecEnd;
	}
	else
	{
		// Without collisions nothing is traced: the tracer covers the target's distance along the
		// spread direction, passing through whatever is in between.
		end = origin + direction * m_flTargetDist;
	}
	UTIL_MakeTracer(origin, end, 0, -1, kTracerSpeed, true,
		m_iszTracerType && *m_iszTracerType ? m_iszTracerType : nullptr);
	if (m_iszShootSound && *m_iszShootSound)
		EmitSound(m_iszShootSound);

	// Counted after firing, so a count of 3 fires three shots and a count of 0 still fires one,
	// dropping to -1 and ending the burst.
	if (--m_iShotsRemaining <= 0)
	{
		// The order matters: StartShooting schedules a think for now, and the next line moves it
		// past the pause. Swapped, the bursts would run together.
		StartShooting();
		ScheduleThink(now + EffectRandomFloat(m_flMinBurstDelay, m_flMaxBurstDelay));
	}
}

// Enabling a gun that is already firing drops the rest of its burst and starts a new one at once.
void CEnvGunfire::InputEnable(inputdata_t &)
{
	m_bDisabled = false;
	StartShooting();
}

// The shots left in the burst are not kept for later, as StartShooting draws a new count.
void CEnvGunfire::InputDisable(inputdata_t &)
{
	m_bDisabled = true;
	SetThinkContext(nullptr, 0.0f, nullptr);
}

// ---------------------------------------------------------------------------
// env_tracer.

BEGIN_DATADESC(CEnvTracer)
	DEFINE_KEYFIELD(m_flDelay, FIELD_FLOAT, "delay"),
	DEFINE_FIELD(m_vecEnd, FIELD_POSITION_VECTOR),
	DEFINE_FUNCTION(TracerThink),
END_DATADESC()

void CEnvTracer::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	// A zero delay would make TracerThink due again at the very time it runs.
	if (m_flDelay == 0.0f)
		m_flDelay = 1.0f;
}

void CEnvTracer::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Without a target the think function is never set, so the entity stays idle after the
	// message.
	CBaseEntity *target = m_target && *m_target ? gEntList.FindEntityNamed(nullptr, m_target) : nullptr;
	if (!target)
	{
		Msg("env_tracer: unknown entity \"%s\"\n", m_target ? m_target : "");
		return;
	}
	// The end point is taken once here, so the tracers keep going to this spot if the target
	// moves, while their start follows this entity's current origin.
	m_vecEnd = target->CurrentAbsOrigin();
	SetThinkContext(static_cast<BASEPTR>(&CEnvTracer::TracerThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + m_flDelay);
}

void CEnvTracer::TracerThink()
{
	UTIL_MakeTracer(CurrentAbsOrigin(), m_vecEnd, 0, -1, 0.0f, false);
	ScheduleThink(gpGlobals->m_flCurTime + m_flDelay);
}

// ---------------------------------------------------------------------------
// env_muzzleflash.

BEGIN_DATADESC(CEnvMuzzleFlash)
	DEFINE_KEYFIELD(m_flScale, FIELD_FLOAT, "scale"),
	DEFINE_KEYFIELD(m_iszParentAttachment, FIELD_STRING, "parentattachment"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Fire", InputFire),
END_DATADESC()

void CEnvMuzzleFlash::SpawnEntity()
{
	// Attaching needs a name, a parent that is an animating entity and an attachment index above
	// 0. If one is missing the entity stays as placed, and the flash appears there.
	if (!m_iszParentAttachment || !*m_iszParentAttachment)
		return;
	CBaseEntity *parent = MoveParentEntity();
	CBaseAnimating *animated = parent ? parent->AsAnimating() : nullptr;
	if (!animated)
		return;
	const int attachment = animated->FindAttachmentByName(m_iszParentAttachment);
	if (attachment <= 0)
		return;
	AttachToParent(animated, attachment);
	// Zero local offsets put the entity exactly on the attachment, so the absolute origin and
	// angles read by InputFire are the attachment's own.
	AssignLocalOrigin(Vector(0.0f, 0.0f, 0.0f));
	AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
}

void CEnvMuzzleFlash::InputFire(inputdata_t &)
{
	CEffectsServer::GetInstance()->MuzzleFlash(CurrentAbsOrigin(), CurrentAbsAngles(), m_flScale, 1);
}

// ---------------------------------------------------------------------------
// env_viewpunch.

BEGIN_DATADESC(CEnvViewPunch)
	DEFINE_KEYFIELD(m_angViewPunch, FIELD_VECTOR, "punchangle"),
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius"),
	DEFINE_INPUTFUNC(FIELD_VOID, "ViewPunch", InputViewPunch),
END_DATADESC()

void CEnvViewPunch::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	// The flag works by clearing the radius, so a map that sets a radius of 0 without the flag
	// makes the same call.
	if (m_spawnflags & SF_VIEWPUNCH_EVERYONE)
		m_flRadius = 0.0f;
}

void CEnvViewPunch::InputViewPunch(inputdata_t &)
{
	UTIL_ViewPunchPlayers(CurrentAbsOrigin(), m_angViewPunch, m_flRadius, (m_spawnflags & SF_VIEWPUNCH_IN_AIR) != 0);
}

// ---------------------------------------------------------------------------
// test_effect.

void CTestEffect::PrecacheAssets()
{
	PrecacheModelFile("sprites/lgtning.vmt");
}

// Starts a cycle. Used again during one, it moves the end to 3 seconds from now and keeps the
// beams already made.
void CTestEffect::ReceiveUse(CBaseEntity *, CBaseEntity *, int, float)
{
	m_flStartTime = gpGlobals->m_flCurTime;
	ScheduleThink(m_flStartTime + 0.1f);
}

// Empties the slots and resets the count, so the next cycle fills the array from 0. A handle may
// be null here if its beam was removed elsewhere.
void CTestEffect::RemoveBeams()
{
	for (int i = 0; i < m_iBeam; ++i)
	{
		if (CBaseEntity *beam = m_pBeam[i].Get())
			UTIL_RemoveEntity(beam);
		m_pBeam[i] = nullptr;
	}
	m_iBeam = 0;
}

// Adds at most one beam per think, then either ends the cycle or brightens the beams it has. At a
// tenth of a second apart, the 24 slots fill in about 2.4 of the 3 seconds.
void CTestEffect::RunThink()
{
	const float now = gpGlobals->m_flCurTime;
	if (m_iBeam < kMaxBeams)
	{
		CBeam *beam = CBeam::BeamCreate("sprites/lgtning.vmt", 10.0f);
		if (beam)
		{
			const Vector origin = CurrentAbsOrigin();
			CTraceResult trace;
			UTIL_TraceLineIgnore(origin, origin + EffectRandomVector() * 128.0f, MASK_SOLID_BRUSHONLY, this,
				COLLISION_GROUP_NONE, &trace);
			beam->PointsInit(origin, trace.m_vecEnd);
			beam->SetColor(255, 180, 100);
			beam->SetWidth(10.0f);
			beam->SetScrollRate(12);
			// Time and handle share one index, and the count grows only for a beam that was made;
			// a failed creation is tried again on the next think.
			m_flBeamTime[m_iBeam] = now;
			m_pBeam[m_iBeam++] = beam;
		}
	}
	if (now >= m_flStartTime + kCycleSeconds)
	{
		RemoveBeams();
		m_flStartTime = now;
		ScheduleThink(-1.0f);
		return;
	}
	for (int i = 0; i < m_iBeam; ++i)
	{
		CBeam *beam = static_cast<CBeam *>(m_pBeam[i].Get());
		// Each beam brightens from its own creation to the common end, so all near 255 together.
		// One made 1 second into the cycle has a span of 2; at 2 seconds it is at 255 * 1 / 2,
		// stored as 127.
		const float span = m_flStartTime + kCycleSeconds - m_flBeamTime[i];
		if (beam && span > 0.0f)
			beam->SetBrightness(static_cast<int>(255.0f * (now - m_flBeamTime[i]) / span));
	}
	ScheduleThink(now + 0.1f);
}
