/*
 * Runs a thrown grenade through the engine's callbacks: touch handlers for contact, think handlers
 * for the fuse and the warnings to AI, and a use handler that sets it off. The think handlers pass
 * control on by replacing themselves, so TumbleThink and PreDetonate both end by installing
 * Detonate. Explode and Smoke are the two endings here, and each finishes by scheduling the
 * entity's removal. Damage, radius and thrower are networked, so their setters report a change
 * before storing it. The blast reads all three.
 */
#include "server/player/basegrenade.h"

#include "engine/ienginetrace.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/effects/soundent.h"
#include "server/effects/teparticles.h"
#include "server/effects/tesprites.h"
#include "server/effects/utileffects.h"
#include "server/game/gamerules.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "server/player/weaponeffects.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(grenade, CBaseGrenade);

// The handlers are listed beside the fields because a save records a think, touch or use function
// by name; one left out could not be restored on load.
BEGIN_DATADESC(CBaseGrenade)
	DEFINE_FIELD(m_bHasWarnedAI, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bIsLive, FIELD_BOOLEAN),
	DEFINE_FIELD(m_DmgRadius, FIELD_FLOAT),
	DEFINE_FIELD(m_flDetonateTime, FIELD_TIME),
	DEFINE_FIELD(m_flWarnAITime, FIELD_TIME),
	DEFINE_FIELD(m_flDamage, FIELD_FLOAT),
	DEFINE_FIELD(m_iszBounceSound, FIELD_STRING),
	DEFINE_FIELD(m_hThrower, FIELD_EHANDLE),
	DEFINE_FUNCTION(Smoke),
	DEFINE_ENTITYFUNC(BounceTouch),
	DEFINE_ENTITYFUNC(SlideTouch),
	DEFINE_ENTITYFUNC(ExplodeTouch),
	DEFINE_USEFUNC(DetonateUse),
	DEFINE_FUNCTION(DangerSoundThink),
	DEFINE_FUNCTION(PreDetonate),
	DEFINE_FUNCTION(Detonate),
	DEFINE_FUNCTION(TumbleThink),
END_DATADESC()

#define GRENADE_OFFSET(field) static_cast<int>(offsetof(CBaseGrenade, field))

BEGIN_SEND_TABLE(DT_BaseGrenade)
	MakeSendPropTable("baseclass", 0, (DT_BaseCombatCharacter_BuildSendTable(), &DT_BaseCombatCharacter)),
	MakeSendPropFloat("m_flDamage", GRENADE_OFFSET(m_flDamage), 4, 10, SPROP_ROUNDDOWN, 0.0f, 256.0f),
	MakeSendPropFloat("m_DmgRadius", GRENADE_OFFSET(m_DmgRadius), 4, 10, SPROP_ROUNDDOWN, 0.0f, 1024.0f),
	MakeSendPropInteger("m_bIsLive", GRENADE_OFFSET(m_bIsLive), 1, 1, SPROP_UNSIGNED),
	MakeSendPropEntityHandle("m_hThrower", GRENADE_OFFSET(m_hThrower)),
	MakeSendPropVector("m_vecVelocity", GRENADE_OFFSET(m_vecVelocity), 12, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_fFlags", GRENADE_OFFSET(m_fFlags), 4, 9, SPROP_UNSIGNED, SendProxyCropFlagsToPlayerFlagBitsLength),
END_SEND_TABLE(DT_BaseGrenade)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseGrenade, DT_BaseGrenade)

namespace
{
// The capabilities a grenade adds: it can be used, and picked up in a
// continuous use.
const int kGrenadeCapabilities = 0x210;
// Solid flags that make a bounce against the other entity do nothing:
// volume contents and trigger.
const int kBounceIgnoredSolidFlags = 0x28;

} // namespace

float GrenadeBouncePlaybackRate(float speed)
{
	// A speed of 150 gives 0.75, 300 gives 1.5 and is cut to 1, and 80 gives 0.4 and becomes 0,
	// which stops the animation of a nearly resting grenade.
	float rate = speed * 0.005f;
	if (rate > 1.0f)
		rate = 1.0f;
	else if (rate < 0.5f)
		rate = 0.0f;
	return rate;
}

CBaseGrenade::CBaseGrenade()
{
	StoreSimulatedEveryTick(true);
}

CServerClassRecord *CBaseGrenade::GetNetworkClass()
{
	return &g_CBaseGrenade_ServerClass;
}

void CBaseGrenade::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	// Explode emits the sound under this same name, so the two strings must stay equal.
	PrecacheScriptSound("BaseGrenade.Explode");
}

int CBaseGrenade::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() | kGrenadeCapabilities;
}

void CBaseGrenade::HandleKilled(const CTakeDamageInfo &)
{
	Detonate();
}

void CBaseGrenade::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	// A player's toggle use would pick the grenade up; players of this game
	// pick nothing up that way.
	if (useType == USE_TOGGLE && ToBasePlayer(activator))
		return;
	BaseClass::ReceiveUse(activator, caller, useType, value);
}

void CBaseGrenade::SetDamageAmount(float amount)
{
	// An unchanged value causes no network update. Clients receive the damage in 10 bits over 0 to
	// 256, in steps of 0.25, while the blast uses the full float.
	if (m_flDamage != amount)
	{
		NoteNetworkVarChanged(&m_flDamage);
		m_flDamage = amount;
	}
}

void CBaseGrenade::SetDamageRadius(float radius)
{
	if (m_DmgRadius != radius)
	{
		NoteNetworkVarChanged(&m_DmgRadius);
		m_DmgRadius = radius;
	}
}

void CBaseGrenade::SetThrower(CBaseEntity *thrower)
{
	// A handle whose entity is gone reads as null, so clearing the thrower after it has left the
	// game stores and sends nothing.
	if (m_hThrower.Get() != thrower)
	{
		NoteNetworkVarChanged(&m_hThrower);
		m_hThrower = thrower;
	}
}

// True means the grenade has been handed over for removal, so a caller must return at once and not
// schedule another think.
bool CBaseGrenade::RemovedOutsideWorld()
{
	if (InsideWorldBounds())
		return false;
	UTIL_RemoveEntity(this);
	return true;
}

void CBaseGrenade::Explode(CTraceResult *trace, int damageType)
{
	m_ModelName = nullptr;
	RefreshTransmitState();
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	// Damage is switched off before the radius damage below, so the blast cannot kill this grenade
	// and come back in through HandleKilled.
	StoreTakeDamageMode(0);

	// A fraction of 1 means the trace met nothing and has no surface to use. After a hit the
	// grenade is moved 0.6 units off the surface, so that the blast does not start inside it.
	const bool hitSomething = trace->m_flFraction != 1.0f;
	if (hitSomething)
		SetAbsoluteOrigin(trace->m_vecEnd + trace->m_Plane.normal * 0.6f);

	// Read after the move above, so the effect, the AI sound and the damage all share the
	// corrected point.
	const Vector origin = CurrentAbsOrigin();
	const bool inWater = (enginetrace->GetPointContents(origin) & GRENADE_WATER_CONTENTS) != 0;
	CPASFilter filter(origin);
	const int sprite = inWater ? g_sModelIndexWExplosion : g_sModelIndexFireball;
	const int radius = static_cast<int>(m_DmgRadius);
	const int magnitude = static_cast<int>(m_flDamage);
	if (hitSomething)
	{
		const int material =
			g_pSurfaceProps ? g_pSurfaceProps->GetGameMaterial(trace->m_Surface.m_nSurfaceProps) : 0;
		TE_Explosion(filter, -1.0f, &origin, sprite, m_DmgRadius * 0.03f, 25, 0, radius, magnitude,
			&trace->m_Plane.normal, static_cast<unsigned char>(material));
	}
	else
	{
		TE_Explosion(filter, -1.0f, &origin, sprite, m_DmgRadius * 0.03f, 25, 0, radius, magnitude, nullptr,
			GRENADE_AIR_MATERIAL);
	}

	CSoundEnt::InsertSound(SOUND_COMBAT, origin, 1024, 3.0f);

	CBaseCombatCharacter *thrower = ThrowerCharacter();
	Vector force;
	BlastForce(force);
	// The reported position is where the thrower stands, not where the blast is; without a thrower
	// it is the map's origin.
	const Vector reported = thrower ? thrower->CurrentAbsOrigin() : Vector(0, 0, 0);
	CTakeDamageInfo info(this, thrower, force, origin, m_flDamage, damageType, 0, &reported);
	ApplyRadiusDamage(info, origin, m_DmgRadius, 0, nullptr);

	UTIL_ApplyDecalAtTrace(*trace, "Scorch");
	EmitSound("BaseGrenade.Explode");

	// Explode can run inside a touch callback, so the entity is not deleted here. It is hidden,
	// stopped and cut off from touches until its next think removes it.
	SetThinkContext(&CBaseEntity::SUB_Remove, 0.0f, nullptr);
	ScheduleThink(Now());
	SetTouch(nullptr);
	AddEffectFlags(EF_NODRAW);
	SetAbsoluteVelocity(Vector(0, 0, 0));
}

void CBaseGrenade::ExplodeTouch(CBaseEntity *other)
{
	if (!other || !other->CollisionProp()->IsSolid())
		return;
	Vector direction = CurrentAbsVelocity();
	VectorNormalize(direction);
	const Vector origin = CurrentAbsOrigin();
	CTraceResult trace;
	// The touch itself is not used for a surface, so one is looked for along the flight path.
	// Moving along +x at x = 100, the line runs from 68 to 132.
	UTIL_TraceLineIgnore(origin - direction * 32.0f, origin + direction * 32.0f, 0x400B, this, 0, &trace);
	Explode(&trace, GRENADE_DAMAGE_BLAST);
}

void CBaseGrenade::BounceTouch(CBaseEntity *other)
{
	if (!other || (other->CollisionProp()->SolidFlagBits() & kBounceIgnoredSolidFlags) ||
		other == ThrowerCharacter())
		return;

	const Vector velocity = CurrentAbsVelocity();
	const float speed = velocity.Length();
	// A strike needs more than 100 units of speed and comes at most once a second, so a grenade
	// rattling against a target does not hurt it on every contact.
	if (other->m_takedamage && m_flNextAttack < Now() && speed > 100.0f)
	{
		if (CBaseCombatCharacter *thrower = ThrowerCharacter())
		{
			CTakeDamageInfo info(this, thrower, 1.0f, GRENADE_DAMAGE_CLUB);
			ComputeDamageForceAlong(&info, velocity, CurrentAbsOrigin(), 1.0f);
			Vector forward;
			AnglesToVectors(GetLocalAngles(), &forward, nullptr, nullptr);
			CTraceResult trace = CurrentTouchTrace();
			// The hit is gathered before it is dealt: the reset drops anything left from earlier
			// hits, and the apply call delivers this one.
			ResetMultiDamage();
			other->FilteredTracedHit(info, forward, &trace);
			ApplyPendingMultiDamage();
		}
		// Set even when there was no thrower and so no damage.
		m_flNextAttack = Now() + 1.0f;
	}

	// This copy just judges whether the grenade is coming to rest; the real velocity is untouched.
	// A velocity of (30, 0, 100) becomes (30, 0, 45), about 54 long, and triggers the warning.
	const Vector slowed(velocity.x, velocity.y, velocity.z * 0.45f);
	if (!m_bHasWarnedAI && slowed.Length() <= 60.0f)
	{
		CSoundEnt::InsertSound(SOUND_DANGER, CurrentAbsOrigin(), static_cast<int>(m_flDamage * 2.5f), 0.3f, this);
		m_bHasWarnedAI = true;
	}

	if (!(m_fFlags & FL_ONGROUND))
		PlayBounceSound();

	StorePlaybackRate(GrenadeBouncePlaybackRate(speed));
}

void CBaseGrenade::SlideTouch(CBaseEntity *other)
{
	// The null test keeps a missing entity from matching a missing thrower.
	if (other && other == ThrowerCharacter())
		return;
	if (!(m_fFlags & FL_ONGROUND))
		PlayBounceSound();
}

void CBaseGrenade::DangerSoundThink()
{
	if (RemovedOutsideWorld())
		return;
	const Vector velocity = CurrentAbsVelocity();
	// The warning is placed where the grenade will be in half a second and reaches as far as its
	// speed: at 400 units a second, 200 units ahead with a reach of 400.
	CSoundEnt::InsertSound(SOUND_DANGER, CurrentAbsOrigin() + velocity * 0.5f, static_cast<int>(velocity.Length()),
		0.2f, this);
	ScheduleThink(Now() + 0.2f);
	if (m_nWaterLevel != 0)
		SetAbsoluteVelocity(velocity * 0.5f);
}

void CBaseGrenade::TumbleThink()
{
	if (RemovedOutsideWorld())
		return;
	AdvanceFrame();
	ScheduleThink(Now() + 0.1f);
	// In the last second the warning moves to the expected blast point: with 0.5 s left at 200
	// units a second, 100 units ahead.
	const float left = m_flDetonateTime - Now();
	if (left < 1.0f)
		CSoundEnt::InsertSound(SOUND_DANGER, CurrentAbsOrigin() + CurrentAbsVelocity() * left, 400, 0.1f);
	// Detonate is not called from here; it takes over as the think function for the think
	// scheduled above.
	if (m_flDetonateTime <= Now())
		SetThinkContext(static_cast<BASEPTR>(&CBaseGrenade::Detonate), 0.0f, nullptr);
	// Velocity halves on every 0.1 s think under water, so 400 falls to 100 after two thinks.
	if (m_nWaterLevel != 0)
	{
		SetAbsoluteVelocity(CurrentAbsVelocity() * 0.5f);
		StorePlaybackRate(0.2f);
	}
}

void CBaseGrenade::PreDetonate()
{
	// The warning lasts 1.5 s, the same as the delay before Detonate, so change both together.
	CSoundEnt::InsertSound(SOUND_DANGER, CurrentAbsOrigin(), 400, 1.5f, this);
	SetThinkContext(static_cast<BASEPTR>(&CBaseGrenade::Detonate), 0.0f, nullptr);
	ScheduleThink(Now() + 1.5f);
}

void CBaseGrenade::DetonateUse(CBaseEntity *, CBaseEntity *, int, float)
{
	// Going through the think keeps the detonation out of the use call that asked for it.
	SetThinkContext(static_cast<BASEPTR>(&CBaseGrenade::Detonate), 0.0f, nullptr);
	ScheduleThink(Now());
}

void CBaseGrenade::Smoke()
{
	const Vector origin = CurrentAbsOrigin();
	if (enginetrace->GetPointContents(origin) & GRENADE_WATER_CONTENTS)
	{
		UTIL_BubblesInBox(origin - Vector(64, 64, 64), origin + Vector(64, 64, 64), 100);
	}
	else
	{
		// Smoke is sent to players who could see this point, whereas Explode's filter also takes
		// in those who could hear it.
		CPVSFilter filter(origin);
		TE_Smoke(filter, 0.0f, &origin, g_sModelIndexSmoke, m_DmgRadius * 0.03f, 24);
	}
	SetThinkContext(&CBaseEntity::SUB_Remove, 0.0f, nullptr);
	ScheduleThink(Now());
}
