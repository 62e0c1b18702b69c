// One bullet of a shot: segments of 8000 units traced from the eye, each hit
// probed for an exit behind it, the power left after each surface charged
// to the object hit.
//
// Power starts at the script's penetration P. At a hit on a surface of
// penetration factor f (by its game-material letter), an exit probe is
// traced back from f * R (at most 12) units inside to the hit point. A probe
// that finds no exit (it starts inside the material: a brush lets it through
// to fraction 1, a hit box stops it at its start) stops the bullet with the
// power unchanged; otherwise the thickness t between the hit and the exit
// costs t / f power and the bullet goes on from the exit. Each object hit
// takes damage * R / P of the power left after it, at least a quarter of the
// damage. A player, no power left or no exit stops the bullet; so does the
// eleventh surface.
//
// A probe that starts inside the hit box of something else lying behind the
// surface (a player against the far side of a wall) is traced again passing
// over that one, so the surface's own exit is found and the next segment,
// starting there, hits what lies behind.
//
// A script "Penetration" of 0 (or less) would divide by zero: such a bullet
// does not penetrate at all, and the first object hit takes the full damage.
//
// Both libraries trace the same segments and probes, so a client predicts
// where its shots stop. The server deals the damage and shows no effects
// (every client draws its own); the client deals none and shows the
// effects: a tracer when the first 144 units in front of the muzzle are
// clear, a splash where a segment meets water or slime, the impact of each
// entry and exit, and through flesh blood behind the exit.
#include "game_shared/player/firebullets.h"

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/bloodeffects.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "sharedfirebullets.h"
#include "sharedphysics.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

namespace
{
// Water or slime at a point.
constexpr int kLiquidContents = CONTENTS_WATER | CONTENTS_SLIME;
// Surfaces that show no impact (sky, not drawn, hint, skip).
constexpr int kNoImpactSurfaceFlags = TRACE_SURF_SKY | TRACE_SURF_NODRAW | TRACE_SURF_HINT | TRACE_SURF_SKIP;
// Damage-type bits of the impact effects, and (on the server) of the
// bullet's damage.
constexpr int kImpactDamageBits = DMG_BULLET | DMG_NEVERGIB;
constexpr float kBloodTraceLengthPerDamage = 4.0f;

char MaterialLetterOf(const CTraceResult &trace)
{
	IPhysicsSurfaceProps *props = SharedSurfaceProps();
	if (!props)
		return 0;
	return static_cast<char>(props->GetGameMaterial(trace.m_Surface.m_nSurfaceProps));
}

// The impact effect of a trace, as each library plays it.
void ImpactAt(CTraceResult &trace)
{
#ifdef CLIENT_DLL
	PlayImpactForTrace(trace, kImpactDamageBits, nullptr);
#else
	UTIL_ApplyImpactAtTrace(trace, kImpactDamageBits);
#endif
}

void TraceSegment(const Vector &start, const Vector &end, unsigned int mask, CTraceFilterSimple &filter,
	CTraceResult &trace)
{
	UTIL_TraceLineFilter(start, end, mask, &filter, &trace);
	if (r_visualizetraces.GetInt() != 0)
		DebugDrawRaisedLine(trace.m_vecStart, trace.m_vecEnd, 255, 0, 0, true, -1.0f);
}

// The entry effects of a hit: a splash where the segment meets water or
// slime, else the impact unless the surface shows none.
void EntryEffects(const Vector &start, CTraceResult &trace, CTraceFilterSimple &filter)
{
	if (enginetrace && (enginetrace->GetPointContents(trace.m_vecEnd) & kLiquidContents))
	{
		CTraceResult water;
		TraceSegment(start, trace.m_vecEnd, MASK_BULLET_WATER, filter, water);
		if (water.m_bAllSolid)
			return;
		CEffectParams data;
		data.m_vOrigin = water.m_vecEnd;
		data.m_vNormal = water.m_Plane.normal;
		data.m_flScale = random_stream ? random_stream->RandomFloat(8.0f, 12.0f) : 8.0f;
		if (water.m_nContents & CONTENTS_SLIME)
			data.m_fFlags |= 1;
#ifdef CLIENT_DLL
		DispatchEffectToPAS("gunshotsplash", data);
#else
		DispatchEffectToClients("gunshotsplash", data);
#endif
	}
	else if (!(trace.m_Surface.m_nFlags & kNoImpactSurfaceFlags))
		ImpactAt(trace);
}

// A probe stopped where it started: it began inside a hit box (or lies
// wholly in a solid), which is no exit.
bool StoppedAtItsStart(const CTraceResult &probe)
{
	return probe.m_bStartSolid && probe.m_flFraction <= 0.0f;
}

// The exit probe from depth units behind the hit back to it. False when it
// finds no exit from what the segment hit; the probe holds the exit otherwise.
bool ProbeForExit(CBaseEntity *shooter, const CTraceResult &hit, const Vector &direction, float depth,
	CTraceResult &probe)
{
	// Bodies the probe may start inside at once (players crowding behind a
	// wall); beyond that it finds no exit.
	constexpr int kMaxBodiesPassedOver = 4;
	CTraceFilterSimpleList filter(0);
	filter.SetPassedEntity(shooter);
	const Vector from = hit.m_vecEnd + direction * depth;
	for (int passed = 0;; ++passed)
	{
		TraceSegment(from, hit.m_vecEnd, MASK_BULLET_SEGMENT, filter, probe);
		if (!StoppedAtItsStart(probe))
			return probe.m_flFraction < 1.0f;
		if (!probe.m_pEnt || probe.m_pEnt == hit.m_pEnt || passed == kMaxBodiesPassedOver)
			return false;
		filter.AddPassedEntity(probe.m_pEnt);
	}
}

// The exit effects: the exit hole, and through flesh blood drips and a blood
// decal on what lies behind.
void ExitEffects(CTraceResult &probe, char entryLetter, const Vector &direction, int damage,
	CTraceFilterSimple &filter)
{
	ImpactAt(probe);
	if (entryLetter != 'F')
		return;
	UTIL_BloodDrips(probe.m_vecEnd, direction, BLOOD_COLOR_RED, damage);
	CTraceResult blood;
	TraceSegment(probe.m_vecEnd, probe.m_vecEnd + direction * (kBloodTraceLengthPerDamage * static_cast<float>(damage)),
		MASK_BULLET_BLOOD, filter, blood);
	if (blood.m_flFraction < 1.0f)
	{
#ifdef CLIENT_DLL
		if (UTIL_ShouldShowBlood(BLOOD_COLOR_RED) && blood.m_pEnt)
			blood.m_pEnt->ApplyDecalTrace(&blood, "Blood");
#else
		UTIL_PlaceBloodDecal(blood, BLOOD_COLOR_RED);
#endif
	}
}

#ifdef CLIENT_DLL
// The tracer starts 144 units in front of the muzzle and is drawn only when
// those units are clear; it runs to where the segment from there stops.
void DrawTracer(CBaseEntity *shooter, CBaseEntity *attacker, const Vector &start, const Vector &end,
	const Vector &direction)
{
	constexpr float kTracerStart = 144.0f;
	constexpr float kTracerSpeed = 6500.0f;
	CTraceFilterSimple filter(shooter, 0);
	const Vector from = start + direction * kTracerStart;
	CTraceResult muzzle;
	UTIL_TraceLineFilter(start, from, MASK_BULLET_SEGMENT, &filter, &muzzle);
	if (muzzle.m_flFraction < 1.0f)
		return;
	CTraceResult rest;
	UTIL_TraceLineFilter(from, end, MASK_BULLET_SEGMENT, &filter, &rest);
	UTIL_MakeTracer(from, rest.m_vecEnd, attacker->EntityIndex(), -1, kTracerSpeed, true);
}
#endif
} // namespace

void CZYRPlayer::TraceBullet(Vector origin, const QAngle &angles, float spread, int damage, int ammoType,
	float penetration, CBaseEntity *attacker, bool doEffects, float x, float y, bool tracer)
{
	if (!attacker)
		attacker = this;
	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	Vector direction = forward + right * (spread * x) + up * (spread * y);
	VectorNormalize(direction);
#ifdef CLIENT_DLL
	if (tracer)
		DrawTracer(this, attacker, origin, origin + direction * BULLET_MAX_RANGE, direction);
#else
	// The server draws no tracers: each client draws its own.
	(void)tracer;
#endif

	const bool penetrates = penetration > 0.0f;
	float power = penetration;
	CTraceFilterSimple filter(this, 0);
	Vector start = origin;
	for (int segment = 0; segment < BULLET_MAX_SEGMENTS; ++segment)
	{
		CTraceResult trace;
		TraceSegment(start, start + direction * BULLET_MAX_RANGE, MASK_BULLET_SEGMENT, filter, trace);
		const char letter = MaterialLetterOf(trace);
		const float factor = BulletPenetrationFactor(letter);
		if (doEffects)
			EntryEffects(start, trace, filter);
		if (trace.m_flFraction >= 1.0f)
			break;

		// The exit probe, traced from inside back to the hit.
		bool exited = false;
		CTraceResult probe;
		if (penetrates)
		{
			float depth = factor * power;
			if (depth > BULLET_MAX_PROBE_DEPTH)
				depth = BULLET_MAX_PROBE_DEPTH;
			exited = ProbeForExit(this, trace, direction, depth, probe);
			if (exited)
			{
				const float thickness = (probe.m_vecEnd - trace.m_vecEnd).Length();
				power -= thickness / factor;
				if (doEffects)
					ExitEffects(probe, letter, direction, damage, filter);
			}
			if (power < 0.0f)
				power = 0.0f;
		}

		// Asked before the damage, which may remove what was hit.
		const bool hitPlayer = trace.m_pEnt && trace.m_pEnt->IsPlayerClass();
#ifndef CLIENT_DLL
		float dealt = penetrates ? static_cast<float>(damage) * power / penetration : static_cast<float>(damage);
		const float least = BULLET_MIN_DAMAGE_FRACTION * static_cast<float>(damage);
		if (dealt < least)
			dealt = least;

		ResetMultiDamage();
		CTakeDamageInfo info(attacker, attacker, dealt, DMG_BULLET, 0);
		ComputeAmmoDamageForce(&info, ammoType, direction, trace.m_vecEnd, 1.0f);
		if (trace.m_pEnt)
			trace.m_pEnt->FilteredTracedHit(info, direction, &trace);
		TraceDamageToTriggers(info, trace.m_vecStart, trace.m_vecEnd, direction);
		ApplyPendingMultiDamage();
#else
		// The client deals no damage: the damage only sizes the blood.
		(void)ammoType;
#endif

		if (hitPlayer || !exited || power <= 0.0f)
			break;
		start = probe.m_vecEnd;
	}
}
