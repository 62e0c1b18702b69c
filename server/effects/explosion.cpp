/*
 * Turns an "Explode" input into one blast: a probe finds the surface, a temp entity draws the
 * fireball, radius damage follows, and a short think then removes the entity or leaves it ready to
 * fire again. SpawnEntity turns the magnitude into the sprite scale that InputExplode reads later,
 * so the magnitude must be in place before spawning. CreateExplosion follows that order from code,
 * passing its values as key text as a map would. A blast under water can also create spark
 * showers, which run on their own think and touch calls.
 */
#include "server/effects/explosion.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

#include "engine/contents.h"
#include "engine/ienginerandom.h"
#include "engine/ienginetrace.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/geometryutils.h"
#include "server/effects/effectsserver.h"
#include "server/effects/tempentssystem.h"
#include "server/effects/utileffects.h"
#include "server/game/gamerules.h"
#include "server/player/weaponeffects.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(env_explosion, CEnvExplosion);
REGISTER_ENTITY_FACTORY(spark_shower, CShower);

BEGIN_DATADESC(CEnvExplosion)
	DEFINE_KEYFIELD(m_iMagnitude, FIELD_INTEGER, "iMagnitude"),
	DEFINE_KEYFIELD(m_iRadiusOverride, FIELD_INTEGER, "iRadiusOverride"),
	DEFINE_FIELD(m_spriteScale, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_flDamageForce, FIELD_FLOAT, "DamageForce"),
	DEFINE_FIELD(m_iszFireballSprite, FIELD_STRING),
	DEFINE_FIELD(m_sFireballSprite, FIELD_SHORT),
	DEFINE_FIELD(m_hInflictor, FIELD_EHANDLE),
	DEFINE_FUNCTION(Smoke),
	DEFINE_INPUTFUNC(FIELD_VOID, "Explode", InputExplode),
END_DATADESC()

namespace
{
// What the downward probe stops at: solid, window, grate, movable and the two
// liquids.
constexpr unsigned int kProbeMask = MASK_SOLID_BRUSHONLY | CONTENTS_WATER | CONTENTS_SLIME;
// Time between the blast and Smoke, which decides whether the entity stays.
constexpr float kSmokeDelay = 0.3f;
// The fireball sits this far off the surface under it.
constexpr float kSurfaceOffset = 24.0f;
constexpr int kFireballFrameRate = 15;
// The material letter the client's explosion effect is given.
constexpr unsigned char kExplosionMaterial = 'C';
// Bit 27 of the damage type, added for a surface-only blast.
constexpr int kSurfaceOnlyDamageBit = 1 << 27;

constexpr float kShowerInterval = 0.1f;
// A shower at rest: its horizontal speed squared below this.
constexpr float kShowerRestSpeedSqr = 10.0f;

float RandomFloatFromEngine(float low, float high)
{
	// Without the engine's random stream the low bound comes back, so the result still lies in the
	// asked range.
	return random_stream ? random_stream->RandomFloat(low, high) : low;
}

int RandomIntFromEngine(int low, int high)
{
	return random_stream ? random_stream->RandomInt(low, high) : low;
}
} // namespace

// ---------------------------------------------------------------------------
// env_explosion.

CEnvExplosion::CEnvExplosion()
{
	m_hInflictor = nullptr;
}

bool CEnvExplosion::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "fireballsprite"))
	{
		// An empty value leaves the name null. PrecacheAssets then keeps the sprite index at -1
		// and InputExplode uses the shared fireball model.
		m_iszFireballSprite = value && *value ? MakePooledString(value) : nullptr;
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CEnvExplosion::PrecacheAssets()
{
	if (m_iszFireballSprite && *m_iszFireballSprite)
		m_sFireballSprite = static_cast<int16>(PrecacheModelFile(m_iszFireballSprite));
}

void CEnvExplosion::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	AddEffectFlags(EF_NODRAW);
	SetMoveKind(MOVETYPE_NONE);

	// The scale is kept in tenths: magnitude 100 gives (100 - 50) * 0.6 = 30, drawn as 3.0.
	// Magnitude 60 gives 6, raised to 10, and 200 gives 90, cut to 50, unless the no-clamp flags
	// widen the limits to 1 and 200.
	float scale = (static_cast<float>(m_iMagnitude) - 50.0f) * 0.6f;
	const float lowest = (m_spawnflags & SF_ENVEXPLOSION_NOCLAMPMIN) ? 1.0f : 10.0f;
	const float highest = (m_spawnflags & SF_ENVEXPLOSION_NOCLAMPMAX) ? 200.0f : 50.0f;
	if (scale < lowest)
		scale = lowest;
	if (scale > highest)
		scale = highest;
	m_spriteScale = static_cast<int32>(scale);
}

void CEnvExplosion::InputExplode(inputdata_t &)
{
	m_ModelName = nullptr;
	RefreshTransmitState();
	CollisionProp()->SetSolidKind(SOLID_NONE);

	const Vector origin = CurrentAbsOrigin();
	CTraceResult trace;
	// The probe starts 8 units above the origin, so that a blast placed right on a floor still
	// finds it, and reaches 32 units below. On a hit the fireball moves 24 units off the plane:
	// over a flat floor at height 0 it sits at height 24. With no hit it stays at the origin.
	UTIL_TraceLineIgnore(origin + Vector(0, 0, 8), origin + Vector(0, 0, -32), kProbeMask, this,
		COLLISION_GROUP_NONE, &trace);
	Vector spot = origin;
	if (trace.m_flFraction != 1.0f)
		spot = trace.m_vecEnd + trace.m_Plane.normal * kSurfaceOffset;

	if (!(m_spawnflags & SF_ENVEXPLOSION_NODECAL))
		UTIL_ApplyDecalAtTrace(trace, "Scorch");

	// The temp entity numbers its flag bits differently from the spawn flags, so they are
	// translated one by one: no sound is 0x0040 in the spawn flags but 0x04 here.
	int flags = 0;
	if (m_spawnflags & SF_ENVEXPLOSION_NOFIREBALL)
		flags |= 0x40;
	if (m_spawnflags & SF_ENVEXPLOSION_NOSOUND)
		flags |= 0x04;
	if (m_spawnflags & SF_ENVEXPLOSION_RND_ORIENT)
		flags |= 0x20;
	// Render mode 4 sets 0x10, mode 5 sets neither bit and the other modes set 0x01.
	// CreateExplosion stores mode 5 for this reason.
	if (m_nRenderMode == 4)
		flags |= 0x10;
	else if (m_nRenderMode != 5)
		flags |= 0x01;
	if (m_spawnflags & SF_ENVEXPLOSION_NOPARTICLES)
		flags |= 0x08;
	if (m_spawnflags & SF_ENVEXPLOSION_NODLIGHTS)
		flags |= 0x02;
	if (m_spawnflags & SF_ENVEXPLOSION_NOFIREBALLSMOKE)
		flags |= 0x80;

	// A magnitude near the int limits gives a radius clamped to them.
	const int radius =
		m_iRadiusOverride > 0 ? m_iRadiusOverride : ExplosionWholeNumber(static_cast<float>(m_iMagnitude) * 2.5f);

	CPASFilter filter(spot);
	const float scale =
		(m_spawnflags & SF_ENVEXPLOSION_NOFIREBALL) ? 0.0f : static_cast<float>(m_spriteScale) * 0.1f;
	// Index 0 and the initial -1 both mean that no sprite of its own was loaded.
	const int sprite = m_sFireballSprite >= 1 ? m_sFireballSprite : g_sModelIndexFireball;
	if (g_pTempEnts)
	{
		g_pTempEnts->Explosion(filter, 0.0f, &spot, sprite, scale, kFireballFrameRate, flags, radius, m_iMagnitude,
			nullptr, kExplosionMaterial);
	}

	if (!(m_spawnflags & SF_ENVEXPLOSION_NODAMAGE))
	{
		// The owner, where there is one, counts as the attacker. The inflictor is a handle, so if
		// that entity is gone by now the explosion stands in for it.
		CBaseEntity *attacker = OwnerEntity() ? OwnerEntity() : this;
		CBaseEntity *inflictor = m_hInflictor.Get() ? m_hInflictor.Get() : this;
		int damageType = DMG_BLAST;
		if (m_spawnflags & SF_ENVEXPLOSION_SURFACEONLY)
			damageType |= kSurfaceOnlyDamageBit;
		CTakeDamageInfo info(inflictor, attacker, static_cast<float>(m_iMagnitude), damageType);
		if (m_flDamageForce != 0.0f)
		{
			info.SetDamagePosition(origin);
			info.SetDamageForce(Vector(m_flDamageForce, 0, 0));
		}
		// Damage spreads from the entity's origin, not from the lifted fireball spot. Without an
		// override, magnitude 100 reaches 100 * 2.5 = 250 units.
		ApplyRadiusDamage(info, origin, static_cast<float>(radius), 0, nullptr);
	}

	// Firing again before the delay is over sets the think anew, so the 0.3 s count from the
	// latest blast.
	SetThinkContext(static_cast<BASEPTR>(&CEnvExplosion::Smoke), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kSmokeDelay);

	// Sparks fly only from a blast under water.
	const int contents = enginetrace ? enginetrace->GetPointContents(origin) : 0;
	if ((contents & CONTENTS_WATER) && !(m_spawnflags & SF_ENVEXPLOSION_NOSPARKS))
	{
		// The showers take their direction from the surface normal, which CShower::SpawnEntity
		// reads back from the angles. The count runs from 0 to 3, so a blast under water may throw
		// none.
		QAngle angles;
		DirectionToAngles(trace.m_Plane.normal, angles);
		const int count = RandomIntFromEngine(0, 3);
		for (int i = 0; i < count; ++i)
			CBaseEntity::CreateSpawned("spark_shower", spot, angles, nullptr);
	}
}

void CEnvExplosion::Smoke()
{
	if (!(m_spawnflags & SF_ENVEXPLOSION_REPEATABLE))
		UTIL_RemoveEntity(this);
}

// ---------------------------------------------------------------------------
// spark_shower.

void CShower::SpawnEntity()
{
	Vector forward;
	// The forward direction must be read before the angles are cleared at the end of this method.
	AnglesToForward(GetLocalAngles(), forward);
	Vector velocity = forward * RandomFloatFromEngine(200.0f, 300.0f);
	velocity.x += RandomFloatFromEngine(-100.0f, 100.0f);
	velocity.y += RandomFloatFromEngine(-100.0f, 100.0f);
	// The extra 200 goes the way the shower already heads vertically: 250 upward becomes 450, and
	// -250 from a ceiling becomes -450.
	velocity.z += velocity.z >= 0.0f ? 200.0f : -200.0f;
	SetAbsoluteVelocity(velocity);
	SetMoveKind(MOVETYPE_FLYGRAVITY, MOVECOLLIDE_FLY_BOUNCE);
	m_flGravity = UTIL_DivideByGravity(400.0f);
	ScheduleThink(gpGlobals->m_flCurTime + kShowerInterval);
	CollisionProp()->SetSolidKind(SOLID_NONE);
	UTIL_SetEntitySize(this, Vector(0, 0, 0), Vector(0, 0, 0));
	AddEffectFlags(EF_NODRAW);
	// m_flSpeed holds the remaining life in seconds here, not a speed. RunThink counts it down and
	// HandleTouch can set it to 0.
	m_flSpeed = RandomFloatFromEngine(0.5f, 1.5f);
	AssignLocalAngles(QAngle(0, 0, 0));
}

void CShower::RunThink()
{
	// Sparks come before the life check, so a shower that HandleTouch has ended still gives one
	// last burst on its next think.
	CEffectsServer::GetInstance()->Sparks(CurrentAbsOrigin(), 1, 1, nullptr);
	m_flSpeed -= kShowerInterval;
	if (m_flSpeed > 0.0f)
		ScheduleThink(gpGlobals->m_flCurTime + kShowerInterval);
	else
		UTIL_RemoveEntity(this);
	AssignGroundEntity(nullptr);
}

void CShower::HandleTouch(CBaseEntity *)
{
	// A touch keeps 60% of the velocity, or 10% when on the ground. Rest is judged after slowing:
	// a horizontal speed of 5 drops to 3, whose square 9 is below 10, so the life ends.
	Vector velocity = CurrentAbsVelocity() * ((m_fFlags & FL_ONGROUND) ? 0.1f : 0.6f);
	if (velocity.x * velocity.x + velocity.y * velocity.y < kShowerRestSpeedSqr)
		m_flSpeed = 0.0f;
	SetAbsoluteVelocity(velocity);
}

// ---------------------------------------------------------------------------
// Explosions made by code.

void CreateExplosion(const Vector &centre, const QAngle &angles, CBaseEntity *owner, int magnitude, int radius,
	int spawnflags, float force, CBaseEntity *inflictor)
{
	auto *explosion =
		dynamic_cast<CEnvExplosion *>(CBaseEntity::CreateSpawned("env_explosion", centre, angles, owner));
	if (!explosion)
		return;
	char text[128];
	// The keys must be set before SpawnEntity below, which derives the sprite scale from the
	// magnitude. A negative radius is passed on too, but InputExplode ignores overrides that are
	// not above 0 and uses the magnitude.
	snprintf(text, sizeof(text), "%3d", magnitude);
	explosion->ApplyKeyValue("iMagnitude", text);
	explosion->OrSpawnFlags(spawnflags);
	if (radius != 0)
	{
		snprintf(text, sizeof(text), "%d", radius);
		explosion->ApplyKeyValue("iRadiusOverride", text);
	}
	if (force != 0.0f)
	{
		// Three decimals are kept, so a force of 0.0004 arrives as "0.000" and gives no push.
		snprintf(text, sizeof(text), "%.3f", static_cast<double>(force));
		explosion->ApplyKeyValue("DamageForce", text);
	}
	explosion->StoreRenderMode(5);
	explosion->AssignOwner(owner);
	explosion->SpawnEntity();
	// InputExplode reads the inflictor while it runs, so it is set before the input is sent.
	explosion->m_hInflictor = inflictor;
	explosion->ReceiveInput("Explode", nullptr, nullptr, variant_t(), 0);
}

void CreateExplosion(const Vector &centre, const QAngle &angles, CBaseEntity *owner, int magnitude, int radius,
	bool doDamage, float force, bool surfaceOnly, bool silent)
{
	// A silent, surface-only blast that does damage ends up with 0x0428 + 0x2000 + 0x0040 =
	// 0x2468.
	int spawnflags = SF_ENVEXPLOSION_NODLIGHTS | SF_ENVEXPLOSION_NOSPARKS | SF_ENVEXPLOSION_NOSMOKE;
	if (!doDamage)
		spawnflags |= SF_ENVEXPLOSION_NODAMAGE;
	if (surfaceOnly)
		spawnflags |= SF_ENVEXPLOSION_SURFACEONLY;
	if (silent)
		spawnflags |= SF_ENVEXPLOSION_NOSOUND;
	CreateExplosion(centre, angles, owner, magnitude, radius, spawnflags, force, nullptr);
}

int ExplosionWholeNumber(float value)
{
	// Converting a NaN or an out-of-range float to int is undefined in C++, so those cases are
	// settled before the cast. A magnitude of 1000000000 times 2.5 is clamped to 2147483520, while
	// 7.5 is cut to 7.
	if (std::isnan(value))
		return 0;
	// The largest float below 2^31 and the smallest one at -2^31.
	if (value >= 2147483520.0f)
		return 2147483520;
	// The lowest int is written as a subtraction because 2147483648 on its own does not fit an int
	// literal.
	if (value <= -2147483648.0f)
		return -2147483647 - 1;
	return static_cast<int>(value);
}
