// Bullets: the bullet volley of the entity with its hooks on the shooter and
// on what it hits, the spread of the shots, and the prediction seed. Both
// libraries build it (see bullets.h for what the client leaves out).
#include "game_shared/entity/bullets.h"

#include <cmath>

#include "game_shared/player/ammodef.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "engine/ienginerandom.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/physics/ragdoll.h"
#include "sharedcombat.h"
#include "tier0/dbg.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "game_shared/util/enginerandom.h"
#include "vstdlib/random.h"

// The two ends of the range onto which ShotSpread::Apply maps its 0..1 bias. They are replicated
// so that the client's predicted spread uses the server's values.
ConVar ai_shot_bias_min("ai_shot_bias_min", "-1.0", FCVAR_REPLICATED);
ConVar ai_shot_bias_max("ai_shot_bias_max", "1.0", FCVAR_REPLICATED);
ConVar ai_debug_shoot_positions("ai_debug_shoot_positions", "0", FCVAR_REPLICATED | FCVAR_CHEAT);

namespace
{
// The bullets counted for tracers, shared by every entity and never reset
// (it wraps round after 2^32 bullets).
uint32 s_nTracerCount = 0;

// The render mode that draws nothing.
const int RENDER_MODE_NONE = 4;
// Game materials.
const char MATERIAL_GRATE = 'G';
// Damage kinds that make blood spray.
const int DMG_SPRAYS_BLOOD = DMG_CRUSH | DMG_BULLET | DMG_SLASH | DMG_BLAST | DMG_CLUB | DMG_AIRBOAT;
#ifndef CLIENT_DLL
const int MATERIAL_GLASS = 'Y';
#endif

bool IsMultiplayerGame()
{
	// Without game rules the answer is false, so tracers then take the single-player path.
	return g_pGameRules && g_pGameRules->IsMultiplayerGame();
}

#ifndef CLIENT_DLL
// Whether a player sits in the driver's seat of the vehicle entity.
bool DrivenByPlayer(CBaseEntity *entity)
{
	IServerVehicle *vehicle = entity->GetVehicleInterface();
	if (!vehicle)
		return false;
	// An empty driver's seat gives null and counts as not driven by a player.
	CBaseCombatCharacter *driver = vehicle->PassengerInRole(VEHICLE_ROLE_DRIVER);
	return driver && driver->IsPlayerClass();
}

// Hands a copy of the damage to every trigger the ray crosses.
class CTriggerTraceEnum : public IEntityEnumerator
{
public:
	// The ray is kept by reference, so it must outlive the enumerator; the damage is copied.
	CTriggerTraceEnum(const CTraceRay &ray, const CTakeDamageInfo &info, const Vector &direction, int contentsMask)
		: m_Ray(ray), m_Info(info), m_vecDirection(direction), m_nContentsMask(contentsMask)
	{
	}

	// Every path returns true, which keeps the enumeration going: one bullet may cross several
	// triggers.
	bool VisitEntity(IHandleEntity *handleEntity) override
	{
		CBaseEntity *entity =
			handleEntity ? static_cast<CBaseEntity *>(gEntList.LookupEntity(handleEntity->GetEntityHandle())) : nullptr;
		if (!entity)
			return true;
		// Solid entities are the bullet's business, not a trigger's.
		const CCollisionProperty *collision = entity->CollisionProp();
		if (collision->SolidKind() != SOLID_NONE && !(collision->SolidFlagBits() & FSOLID_NOT_SOLID))
			return true;

		CTraceResult trace;
		// The enumeration only offers candidates; this clip against the one entity decides whether
		// the ray really touches it. A fraction of 1 means a miss.
		enginetrace->ClipRayToEntity(m_Ray, static_cast<uint32>(m_nContentsMask), handleEntity, &trace);
		if (trace.m_flFraction < 1.0f)
		{
			entity->FilteredTracedHit(m_Info, m_vecDirection, &trace);
			// Delivers what this trigger gathered at once, before the next trigger is visited and
			// before the bullet's own hit is added.
			ApplyPendingMultiDamage();
		}
		return true;
	}

private:
	const CTraceRay &m_Ray;
	CTakeDamageInfo m_Info;
	Vector m_vecDirection;
	int m_nContentsMask;
};
#endif
} // namespace

// ---------------------------------------------------------------------------
// The volley description, the spread and the seed.

#ifdef CLIENT_DLL
// The client's description starts as one bullet over 8192 units with a
// tracer every fourth bullet.
BulletVolleyInfo::BulletVolleyInfo()
	: m_iShots(1), m_vecSrc(0.0f, 0.0f, 0.0f), m_vecDirShooting(0.0f, 0.0f, 0.0f), m_vecSpread(0.0f, 0.0f, 0.0f),
	  m_flDistance(8192.0f), m_iAmmoType(-1), m_iTracerFreq(4), m_iDamage(0), m_iPlayerDamage(0), m_nFlags(0),
	  m_flDamageForceScale(1.0f), m_pAttacker(nullptr), m_pAdditionalIgnoreEnt(nullptr)
{
}
#else
// The server's description starts with no bullets, no range and no tracers, so a caller must set
// at least the shots, the distance and the ammo type; type -1 ends the volley on its first bullet.
BulletVolleyInfo::BulletVolleyInfo()
	: m_iShots(0), m_vecSrc(0.0f, 0.0f, 0.0f), m_vecDirShooting(0.0f, 0.0f, 0.0f), m_vecSpread(0.0f, 0.0f, 0.0f),
	  m_flDistance(0.0f), m_iAmmoType(-1), m_iTracerFreq(0), m_iDamage(0), m_iPlayerDamage(0), m_nFlags(0),
	  m_flDamageForceScale(1.0f), m_pAttacker(nullptr), m_pAdditionalIgnoreEnt(nullptr)
{
}
#endif

ShotSpread::ShotSpread(const Vector &direction)
	: m_vecDirShooting(direction), m_vecResult(0.0f, 0.0f, 0.0f)
{
	// The side axes are worked out once here and reused by each Apply, so one ShotSpread serves a
	// whole volley around the same direction.
	DirectionToRightUp(direction, m_vecRight, m_vecUp);
}

Vector ShotSpread::Apply(const Vector &spread, float bias)
{
	if (bias < 0.0f)
		bias = 0.0f;
	else if (bias > 1.0f)
		bias = 1.0f;
	const float biasMin = ai_shot_bias_min.GetFloat();
	const float biasMax = ai_shot_bias_max.GetFloat();
	// With the limits -1 and 1, bias 1 gives 1, bias 0.5 gives 0 and bias 0 gives -1. The sign
	// picks centre or rim, the size how strongly.
	const float shotBias = biasMin + (biasMax - biasMin) * bias;
	float flatness = std::fabs(shotBias) * 0.5f;
	// Above 1 (or not a number, from bias settings far outside -2..2) the draws
	// below would almost never fall inside the circle: the server would hang.
	if (!(flatness <= 1.0f))
		flatness = 1.0f;

	float x, y;
	do
	{
		// Four draws are made on each try, in this order. A client that predicts the shot from the
		// same seed must make the same draws to get the same direction.
		const float r1 = EngineRandomFloat(-1.0f, 1.0f);
		const float r2 = EngineRandomFloat(-1.0f, 1.0f);
		const float r3 = EngineRandomFloat(-1.0f, 1.0f);
		const float r4 = EngineRandomFloat(-1.0f, 1.0f);
		// A weighted mean of two draws: at flatness 0.5 both count equally and the results crowd
		// around zero; at flatness 0 only the second counts and the result is even.
		x = r1 * flatness + r2 * (1.0f - flatness);
		y = r3 * flatness + r4 * (1.0f - flatness);
		if (shotBias < 0.0f)
		{
			// Turns the crowding outwards while keeping the sign: 0.2 becomes 0.8 and -0.2 becomes
			// -0.8.
			x = x >= 0.0f ? 1.0f - x : -1.0f - x;
			y = y >= 0.0f ? 1.0f - y : -1.0f - y;
		}
	} while (x * x + y * y > 1.0f);

	// The result is not normalised. With a unit direction, x = 0.5 and a spread of 0.1, the shot
	// drifts 0.05 units sideways for each unit forward, about 410 units over a range of 8192.
	m_vecResult = m_vecDirShooting + m_vecRight * (x * spread.x) + m_vecUp * (y * spread.y);
	return m_vecResult;
}

#ifndef CLIENT_DLL
// The client sets its seed with prediction (client/core/entity).
void SetPredictionSeedFromCommand(const CUserCmd *command)
{
	// No command sets the seed to -1, which a player's volley masks to 255.
	CBaseEntity::SetPredictionSeed(command ? command->random_seed : -1);
}
#endif

int GetPredictionSeed()
{
	return CBaseEntity::PredictionSeed();
}

int GetBulletTracerCount()
{
	return static_cast<int>(s_nTracerCount);
}

#ifndef CLIENT_DLL
// ---------------------------------------------------------------------------
// Triggers along a ray.

void TraceDamageToTriggers(const CTakeDamageInfo &info, const Vector &start, const Vector &end,
	const Vector &direction)
{
	CTraceRay ray;
	ray.InitLine(start, end);
	// The enumerator refers to the local ray, which is fine because the enumeration ends before
	// this function returns.
	CTriggerTraceEnum enumerator(ray, info, direction, MASK_SHOT);
	enginetrace->EnumerateEntities(ray, true, &enumerator);
}

// ---------------------------------------------------------------------------
// Services the volley uses.

void SpawnBloodAtPoint(const Vector &point, const Vector &direction, int bloodKind, float damage)
{
	UTIL_BloodDrips(point, direction, bloodKind, ClampToInt(damage));
}

void ForceHolderToDropObject(CBaseEntity *entity)
{
	IPhysicsObject *object = entity ? entity->PhysicsObject() : nullptr;
	// Does nothing for a null entity, one without a physics object, or one whose object is not
	// flagged as held by a player.
	if (!object || !(object->GetGameFlags() & FVPHYSICS_PLAYER_HELD))
		return;
	CBasePlayer *host = UTIL_SinglePlayerHost();
	// The drop goes through an installed service; without a host or without the service the object
	// stays held.
	if (host && g_EntityCoreServices.m_pfnPlayerDropCarriedObject)
		g_EntityCoreServices.m_pfnPlayerDropCarriedObject(host, entity);
}

void PlayerEyeAxes(CBasePlayer *player, Vector *forward, Vector *right, Vector *up)
{
	AnglesToVectors(player->pl.v_angle, forward, right, up);
}
#endif

// ---------------------------------------------------------------------------
// The volley.

void CBaseEntity::FireBulletVolley(const BulletVolleyInfo &info)
{
	// For each bullet: choose a direction, trace it, let triggers see it, settle damage and
	// effects at the hit, then draw the tracer. Hit damage is gathered in the shared
	// g_MultiDamage, and what is still pending goes out after the last bullet.
	CAmmoDef *ammo = AmmoDefinitions();
	const int damageType = ammo->DamageTypeOf(info.m_iAmmoType);
	const int ammoFlags = ammo->FlagsOf(info.m_iAmmoType);
	int playerDamage = info.m_iPlayerDamage;
	// A volley that names no player damage takes the ammo type's value, but only if the type asks
	// for it. If it is still 0, players take the same damage as anything else.
	if (playerDamage == 0 && (ammoFlags & AMMO_INTERPRET_PLRDAMAGE_AS_DAMAGE_TO_PLAYER))
		playerDamage = ammo->PlayerDamageOf(info.m_iAmmoType);
	CBaseEntity *attacker = info.m_pAttacker ? info.m_pAttacker : this;

	// What an earlier attack gathered goes first (the client only clears it).
	ApplyPendingMultiDamage();
	ResetMultiDamage();
	g_MultiDamage.SetDamageType(damageType | DMG_NEVERGIB);

	// One filter serves all traces of the volley, so no bullet hits the shooter or the extra
	// ignored entity.
	CTraceFilterSkipTwoEntities filter(this, info.m_pAdditionalIgnoreEnt, COLLISION_GROUP_NONE);

#ifdef CLIENT_DLL
	// Whether the volley starts under water (asked only of entities that
	// want it): such bullets show their impacts as usual.
	const bool startedInWater =
		SpareQueryH() && enginetrace && (enginetrace->GetPointContents(info.m_vecSrc) & (CONTENTS_WATER | CONTENTS_SLIME));
#endif

	// A player's spread follows its command's seed, which its client knows.
	const bool isPlayer = IsPlayerClass();
	// Only the low eight bits count, and each bullet adds one: a command seed of 0x1234 gives 52
	// for the first bullet and 54 for the third.
	int seed = isPlayer ? (GetPredictionSeed() & 0xFF) : 0;
	ShotSpread spread(info.m_vecDirShooting);

	for (int shot = 0; shot < info.m_iShots; shot++)
	{
		// Seeding again for each bullet keeps random draws made while handling one hit, such as
		// blood or splashes, from shifting the next bullet's spread.
		if (isPlayer)
			RandomSeed(seed);

		Vector direction;
		// The flag needs at least two bullets; a single shot is always spread.
		if (shot == 0 && info.m_iShots >= 2 && (info.m_nFlags & VOLLEY_FIRST_SHOT_ACCURATE))
			direction = info.m_vecDirShooting;
		else
			direction = spread.Apply(info.m_vecSpread, 1.0f);
		const Vector end = info.m_vecSrc + direction * info.m_flDistance;

		CTraceResult tr;
		// In a player's volley of several bullets, the second, fourth and so on sweep a box 6
		// units wide instead of a line, so they catch targets that a line would narrowly miss.
		if (isPlayer && info.m_iShots >= 2 && (shot & 1))
		{
			const Vector hullMins(-3.0f, -3.0f, -3.0f);
			const Vector hullMaxs(3.0f, 3.0f, 3.0f);
			UTIL_TraceHullFilter(info.m_vecSrc, end, hullMins, hullMaxs, MASK_SHOT, &filter, &tr);
		}
		else
		{
			UTIL_TraceLineFilter(info.m_vecSrc, end, MASK_SHOT, &filter, &tr);
		}

		// Taken from the trace, not from the chosen direction, because the spread leaves that one
		// unnormalised.
		Vector bulletDir = tr.m_vecEnd - tr.m_vecStart;
		VectorNormalize(bulletDir);

#ifndef CLIENT_DLL
		if (ai_debug_shoot_positions.GetInt() != 0)
			DebugDraw::Line(info.m_vecSrc, end, 255, 255, 255, false, 0.1f);

		// The triggers along the bullet see the attack.
		CTakeDamageInfo triggerInfo(attacker, attacker, static_cast<float>(info.m_iDamage), damageType);
		ComputeAmmoDamageForce(&triggerInfo, info.m_iAmmoType, bulletDir, tr.m_vecEnd, 1.0f);
		triggerInfo.SetDamageForce(triggerInfo.GetDamageForce() * info.m_flDamageForceScale);
		triggerInfo.SetAmmoType(info.m_iAmmoType);
		TraceDamageToTriggers(triggerInfo, tr.m_vecStart, tr.m_vecEnd, bulletDir);
#endif

		// The type is the same for all bullets, so this ends the volley on its first one, before
		// any hit damage is gathered.
		if (info.m_iAmmoType == -1)
		{
			DevMsg("ERROR: Undefined ammo type!\n");
			return;
		}

		// Starts at the bullet's end; HandleWaterShotImpact moves it to the surface if the bullet
		// entered water, so the tracer stops there.
		Vector tracerEnd = tr.m_vecEnd;
		CBaseEntity *hit = tr.m_pEnt;

		if (tr.m_flFraction != 1.0f)
		{
#ifdef CLIENT_DLL
			bool crossedWater = startedInWater;
			// A volley that began under water counts as crossed without searching for a surface,
			// so it makes no splash.
			if (!crossedWater && enginetrace &&
				(enginetrace->GetPointContents(tr.m_vecEnd) & (CONTENTS_WATER | CONTENTS_SLIME)))
				crossedWater = HandleWaterShotImpact(info, end, &filter, tracerEnd);

			float actualDamage = static_cast<float>(info.m_iDamage);
			if (playerDamage != 0 && hit && hit->IsPlayerClass())
				actualDamage = static_cast<float>(playerDamage);
#else
			RecordShotStatistics(tr);
			CSoundEnt::InsertSound(SOUND_BULLET_IMPACT, tr.m_vecEnd, 200, 0.5f, this,
				(info.m_nFlags & VOLLEY_SOUND_ON_CHANNEL_6) ? 6 : 0, nullptr);

			bool crossedWater = false;
			// The surface is looked for only when the bullet ended in water or slime.
			if (enginetrace->GetPointContents(tr.m_vecEnd) & (CONTENTS_WATER | CONTENTS_SLIME))
				crossedWater = HandleWaterShotImpact(info, end, &filter, tracerEnd);

			float actualDamage = static_cast<float>(info.m_iDamage);
			// The player damage also applies to a vehicle with a player at the wheel, not just to
			// the player's own body.
			if (playerDamage != 0 && hit && (hit->IsPlayerClass() || DrivenByPlayer(hit)))
				actualDamage = static_cast<float>(playerDamage);
#endif

			int actualType = damageType;
			if (actualDamage == 0.0f)
			{
				// Zero damage means the game rules decide by attacker, target and ammo type. The
				// damage type then stays as the ammo gives it, with neither gib flag added.
				actualDamage = g_pGameRules ? g_pGameRules->AmmoTypeDamage(attacker, hit, info.m_iAmmoType) : 0.0f;
			}
			else
			{
				// The limit itself does not gib: 16 adds DMG_NEVERGIB, 17 adds DMG_ALWAYSGIB.
				actualType = damageType | (actualDamage > 16.0f ? DMG_ALWAYSGIB : DMG_NEVERGIB);
			}

			if (!crossedWater || !(info.m_nFlags & VOLLEY_NO_DAMAGE_ACROSS_WATER))
			{
				if (hit)
				{
					// The firing entity and the attacker are passed separately, since the
					// description may credit the shot to someone else.
					CTakeDamageInfo hitInfo(this, attacker, actualDamage, actualType);
					ComputeAmmoDamageForce(&hitInfo, info.m_iAmmoType, bulletDir, tr.m_vecEnd, 1.0f);
					hitInfo.SetDamageForce(hitInfo.GetDamageForce() * info.m_flDamageForceScale);
					hitInfo.SetAmmoType(info.m_iAmmoType);
					hit->FilteredTracedHit(hitInfo, bulletDir, &tr);
				}

#ifdef CLIENT_DLL
				if (startedInWater || !crossedWater || (info.m_nFlags & VOLLEY_IMPACT_ACROSS_WATER))
#else
				if (!crossedWater || (info.m_nFlags & VOLLEY_IMPACT_ACROSS_WATER))
#endif
				{
					PlayImpactEffect(tr, damageType);
				}
				else
				{
					// The surface effect is left out for a bullet that went into water, but its
					// path is still sent so that ragdolls along it can react.
					CEffectParams data;
					data.m_vOrigin = tr.m_vecEnd;
					data.m_vStart = tr.m_vecStart;
					data.m_nDamageType = damageType;
#ifdef CLIENT_DLL
					DispatchEffect("RagdollImpact", data);
#else
					DispatchEffectToClients("RagdollImpact", data);
#endif
				}

#ifndef CLIENT_DLL
				if (ammoFlags & AMMO_FORCE_DROP_IF_CARRIED)
					ForceHolderToDropObject(hit);
#endif
			}
		}

#ifdef CLIENT_DLL
		// Breakable glass is the server's: the client's bullets stop at it.
		const bool hitGlass = false;
#else
		// Both the surface material and the class must match; glass that is not a func_breakable
		// stops the bullet like any wall.
		const bool hitGlass = hit && g_pSurfaceProps &&
			g_pSurfaceProps->GetGameMaterial(tr.m_Surface.m_nSurfaceProps) == MATERIAL_GLASS &&
			V_Compare(hit->GetClassname(), "func_breakable") == 0;
#endif

		if (info.m_iTracerFreq != 0)
		{
			// The counter is shared, so a frequency of 4 marks counts 0, 4, 8 across all shooters,
			// not per weapon. It is widened to 64 bits because the lowest 32-bit value divided by
			// -1 would overflow.
			const int64 count = static_cast<int64>(static_cast<int32>(s_nTracerCount++));
			if (count % info.m_iTracerFreq == 0 && !hitGlass)
			{
				Vector tracerStart;
				ComputeTracerStart(info.m_vecSrc, tracerStart);
				// A copy, because tr must keep the real end point for the glass step below.
				CTraceResult tracer = tr;
				tracer.m_vecEnd = tracerEnd;
				EmitTracer(tracerStart, tracer, ammo->TracerKindOf(info.m_iAmmoType));
			}
		}

#ifndef CLIENT_DLL
		if (hitGlass)
			ContinueShotThroughGlass(info, tr, bulletDir, &filter);
#endif

		seed++;
	}

	// Hits only gather damage, so without this call the last target's share would wait for some
	// later attack.
	ApplyPendingMultiDamage();
}

bool CBaseEntity::HandleWaterShotImpact(const BulletVolleyInfo &info, const Vector &bulletEnd, ITraceFilter *filter,
	Vector &tracerEnd)
{
	CTraceResult waterTrace;
	// Repeats the bullet's path with a mask that also stops at water, to find where it entered.
	UTIL_TraceLineFilter(info.m_vecSrc, bulletEnd, MASK_SHOT_WATER, filter, &waterTrace);

	// The trace ends on the surface itself, so the contents are sampled 0.1 lower: an end at
	// height 64 is tested at 63.9. If there is no liquid there, the trace stopped on something
	// else.
	const Vector belowSurface = waterTrace.m_vecEnd - Vector(0.0f, 0.0f, 0.1f);
	if (!(enginetrace->GetPointContents(belowSurface) & (CONTENTS_WATER | CONTENTS_SLIME)))
		return false;

	// Only the splash depends on this; the crossing is still reported and the tracer still
	// shortened.
	if (WantsWaterImpacts())
	{
		CAmmoDef *ammo = AmmoDefinitions();
		CEffectParams data;
		data.m_vOrigin = waterTrace.m_vecEnd;
		data.m_vNormal = waterTrace.m_Plane.normal;
		data.m_flScale = EngineRandomFloat(static_cast<float>(ammo->MinSplashSizeOf(info.m_iAmmoType)),
			static_cast<float>(ammo->MaxSplashSizeOf(info.m_iAmmoType)));
		// Flag 1 tells the splash effect that the liquid is slime.
		if (waterTrace.m_nContents & CONTENTS_SLIME)
			data.m_fFlags |= 1;
#ifdef CLIENT_DLL
		DispatchEffect("gunshotsplash", data);
#else
		DispatchEffectToClients("gunshotsplash", data);
#endif
	}

	tracerEnd = waterTrace.m_vecEnd;
	return true;
}

void CBaseEntity::ComputeTracerStart(const Vector &source, Vector &start)
{
	// The clients start a multiplayer tracer at the weapon's attachment.
	if (IsMultiplayerGame())
	{
		// A placeholder position far from any meaning: EmitTracer then sets x to 1 and passes
		// attachment 0, and the client finds the real start.
		start.Init(999.0f, 999.0f, 999.0f);
		return;
	}

	if (IsPlayerClass())
	{
		Vector forward, right;
#ifdef CLIENT_DLL
		AnglesToVectors(static_cast<C_BasePlayer *>(this)->pl.v_angle, &forward, &right, nullptr);
#else
		PlayerEyeAxes(static_cast<CBasePlayer *>(this), &forward, &right, nullptr);
#endif
		// Places the start near the gun, not between the eyes: 4 down, 2 right, 16 forward. From
		// (0, 0, 64) looking along +x this gives (16, -2, 60).
		start = source + Vector(0.0f, 0.0f, -4.0f) + right * 2.0f + forward * 16.0f;
		return;
	}

	// The fallback for anything without a weapon or without attachment 1 on it; otherwise the
	// attachment's position, column 3 of its matrix, replaces it.
	start = source;
#ifdef CLIENT_DLL
	C_BaseCombatCharacter *character = AsCombatCharacter();
#else
	CBaseCombatCharacter *character = AsCombatCharacter();
#endif
	if (!character)
		return;
#ifdef CLIENT_DLL
	C_BaseEntity *weapon = ResolveClientHandle(character->m_hActiveWeapon);
	C_BaseAnimating *animating = weapon ? weapon->AsAnimating() : nullptr;
	Matrix3x4 attachment;
	if (animating && animating->GetAttachmentMatrix(1, attachment))
		Matrix3x4ColumnToVector(attachment, 3, start);
#else
	CBaseCombatWeapon *weapon = character->ActiveWeapon();
	CBaseAnimating *animating = weapon;
	Matrix3x4 attachment;
	if (animating && animating->AttachmentToWorld(1, attachment))
	{
		Matrix3x4ColumnToVector(attachment, 3, start);
	}
#endif
}

void CBaseEntity::EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType)
{
	// Only tracer kinds 1 and 4 are drawn; kind 4 also sets the flag passed before the effect
	// name.
	if (tracerType != 1 && tracerType != 4)
		return;
	Vector from = start;
	int attachment = -1;
	if (IsMultiplayerGame())
	{
		attachment = 0;
		from.x = 1.0f;
	}
	UTIL_MakeTracer(from, trace.m_vecEnd, EntityIndex(), attachment, 0.0f, tracerType == 4, GetTracerEffectName());
}

void CBaseEntity::PlayImpactEffect(CTraceResult &trace, int damageType)
{
#ifdef CLIENT_DLL
	PlayImpactForTrace(trace, damageType, nullptr);
#else
	UTIL_ApplyImpactAtTrace(trace, damageType, nullptr);
#endif
}

void CBaseEntity::ApplyImpactTrace(CTraceResult *trace, int damageType, const char *customImpactName)
{
	CEffectParams data;
	data.m_vOrigin = trace->m_vecEnd;
	data.m_vStart = trace->m_vecStart;
	data.m_nSurfaceProp = trace->m_Surface.m_nSurfaceProps;
	data.m_nDamageType = damageType;
	data.m_nHitBox = trace->m_nHitbox;
#ifdef CLIENT_DLL
	// The client names the entity by handle, with -1 for none; the server branch sends an entity
	// index, with 0 for none.
	data.m_hEntity = trace->m_pEnt ? static_cast<int32>(trace->m_pEnt->GetRefEHandle().ToInt()) : -1;
	DispatchEffect(customImpactName ? customImpactName : "Impact", data);
#else
	data.m_nEntIndex = trace->m_pEnt ? trace->m_pEnt->EntityIndex() : 0;
	DispatchEffectToClients(customImpactName ? customImpactName : "Impact", data);
#endif
}

void CBaseEntity::ApplyDecalTrace(CTraceResult *trace, const char *decalName)
{
#ifdef CLIENT_DLL
	// The engine's decal list, through the temp-entity system to everyone.
	const int index = engine ? engine->DecalIndexByName(decalName) : -1;
	if (index < 0 || !g_pTempEntsSystem)
		return;
	CBroadcastRecipientFilter filter;
	g_pTempEntsSystem->Decal(filter, 0.0f, &trace->m_vecEnd, &trace->m_vecStart, trace->m_pEnt ? trace->m_pEnt->EntityIndex() : 0,
		trace->m_nHitbox, index);
#else
	// A negative index means no decal for this name, and nothing is sent.
	const int index = g_pDecalEmitterSystem->PickDecalIndex(decalName);
	if (index < 0)
		return;
	CBroadcastRecipientFilter filter;
	g_pTempEnts->Decal(filter, 0.0f, &trace->m_vecEnd, &trace->m_vecStart,
		trace->m_pEnt ? trace->m_pEnt->EntityIndex() : 0, trace->m_nHitbox, index);
#endif
}

const char *CBaseEntity::GetDamageDecalName(int damageType, char surfaceMaterial)
{
	// The order matters: an entity that is not drawn gets no decal whatever hit it, and a
	// specially rendered grate is handled before the kind of damage is looked at.
	if (m_nRenderMode == RENDER_MODE_NONE)
		return "";
	if (m_nRenderMode != 0 && surfaceMaterial == MATERIAL_GRATE)
		return "BulletProof";
	// An exact comparison, not a bit test: slash damage combined with other bits falls through to
	// the concrete decal.
	if (damageType == DMG_SLASH)
		return "VaziduvCut";
	return "Impact.Concrete";
}

void CBaseEntity::FilteredTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
#ifdef CLIENT_DLL
	// The client has no damage filters.
	TakeTracedHit(info, direction, trace);
#else
	if (DamageFilterAllows(info))
		TakeTracedHit(info, direction, trace);
#endif
}

void CBaseEntity::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	// Pulled back 4 units towards the shooter so the blood starts outside the body: a bullet
	// flying along +x that hits at x = 100 bleeds at 96.
	const Vector bloodPoint = trace->m_vecEnd - direction * 4.0f;
	// An entity that takes no damage neither gathers any nor bleeds.
	if (m_takedamage == 0)
		return;
	AddMultiDamage(info, this);
	const int bloodKind = GetBloodKind();
	if (bloodKind != DONT_BLEED)
	{
#ifdef CLIENT_DLL
		UTIL_BloodDrips(bloodPoint, direction, bloodKind, ClampToInt(info.GetDamage()));
#else
		SpawnBloodAtPoint(bloodPoint, direction, bloodKind, info.GetDamage());
#endif
		SprayBloodDecals(info.GetDamage(), direction, trace, info.GetDamageType());
	}
}

void CBaseEntity::SprayBloodDecals(float damage, const Vector &direction, CTraceResult *trace, int damageType)
{
	const int bloodKind = GetBloodKind();
	if (bloodKind == DONT_BLEED || bloodKind == BLOOD_COLOR_MECH || damage == 0.0f ||
		!(damageType & DMG_SPRAYS_BLOOD))
		return;

#ifndef CLIENT_DLL
	// A dead body bleeds a little less with every hit.
	if (m_lifeState != 0)
	{
		// Maximum health serves as the corpse's remaining supply: with 3 left, three more bleeding
		// hits leave decals and the fourth stops here.
		if (m_iMaxHealth < 1)
			return;
		// Called before the write, so the change is announced for the field about to be lowered.
		MaxHealthChangedAt(&m_iMaxHealth);
		m_iMaxHealth = m_iMaxHealth - 1;
	}
#endif

	float noise;
	int count;
	// More damage gives more and wider sprays: 9 makes one, 10 makes two, and 25 or more makes
	// four.
	if (damage < 10.0f)
	{
		noise = 0.1f;
		count = 1;
	}
	else if (damage < 25.0f)
	{
		noise = 0.2f;
		count = 2;
	}
	else
	{
		noise = 0.3f;
		count = 4;
	}
	const float length = (damageType & DMG_AIRBOAT) ? 384.0f : 172.0f;

	for (int i = 0; i < count; i++)
	{
		// Points back at the shooter, and the trace below subtracts it, so the spray flies on past
		// the body. For a hit at x = 100 along +x with length 172 and noise 0.1, it ends near x =
		// 272, up to about 17 units to each side.
		Vector spray = -direction;
		spray.x += EngineRandomFloat(-noise, noise);
		spray.y += EngineRandomFloat(-noise, noise);
		spray.z += EngineRandomFloat(-noise, noise);
		CTraceResult bloodTrace;
		// The bleeding entity itself is ignored, so the decal lands on what stands behind it.
		UTIL_TraceLineIgnore(trace->m_vecEnd, trace->m_vecEnd - spray * length, MASK_BLOOD_DECAL, this,
			COLLISION_GROUP_NONE, &bloodTrace);
		if (bloodTrace.m_flFraction != 1.0f)
		{
#ifdef CLIENT_DLL
			// Red blood's decal or the yellow one, when blood of the colour
			// is shown, on what the spray reached.
			if (UTIL_ShouldShowBlood(bloodKind) && bloodTrace.m_pEnt)
				bloodTrace.m_pEnt->ApplyDecalTrace(&bloodTrace, bloodKind == BLOOD_COLOR_RED ? "Blood" : "YellowBlood");
#else
			UTIL_PlaceBloodDecal(bloodTrace, bloodKind);
#endif
		}
	}
}

#ifndef CLIENT_DLL
void CBaseEntity::ContinueShotThroughGlass(const BulletVolleyInfo &info, const CTraceResult &trace,
	const Vector &direction, ITraceFilter *filter)
{
	CEffectParams data;
	data.m_vOrigin = trace.m_vecEnd;
	data.m_vNormal = trace.m_Plane.normal;
	DispatchEffectToClients("GlassImpact", data);

	// Back from just past the entry to find where the bullet leaves the glass.
	CTraceResult exitTrace;
	// Traces backwards from 16 units beyond the entry to meet the far face of the pane.
	UTIL_TraceLineFilter(trace.m_vecEnd + direction * 16.0f, trace.m_vecEnd, MASK_SHOT, filter, &exitTrace);
	// The bullet ends here if the far point is still inside something solid (a pane thicker than
	// 16 units), if it never left its start, or if the way back met no face.
	if (exitTrace.m_bStartSolid || trace.m_flFraction == 0.0f || exitTrace.m_flFraction == 1.0f)
		return;

	PlayImpactEffect(exitTrace, AmmoDefinitions()->DamageTypeOf(info.m_iAmmoType));
	data.m_vOrigin = exitTrace.m_vecEnd;
	data.m_vNormal = exitTrace.m_Plane.normal;
	DispatchEffectToClients("GlassImpact", data);

	// The rest of the flight is a new one-bullet volley from the exit point. Its spread stays
	// zero, so the bullet keeps its line.
	BulletVolleyInfo rest;
	rest.m_iShots = 1;
	rest.m_vecSrc = exitTrace.m_vecEnd;
	rest.m_vecDirShooting = direction;
	// Only the unused range is left: a pane met at fraction 0.25 of 8192 units leaves 6144.
	rest.m_flDistance = (1.0f - trace.m_flFraction) * info.m_flDistance;
	rest.m_iAmmoType = info.m_iAmmoType;
	rest.m_iTracerFreq = info.m_iTracerFreq;
	rest.m_iDamage = info.m_iDamage;
	rest.m_nFlags = info.m_nFlags;
	rest.m_pAttacker = info.m_pAttacker ? info.m_pAttacker : this;
	// Calls the volley again from inside a volley. The inner one first delivers the damage
	// gathered so far, so the outer volley's earlier hits are not lost when it resets the shared
	// record.
	FireBulletVolley(rest);
}

void CBaseEntity::RecordShotStatistics(const CTraceResult &trace)
{
	// Only non-player characters are recorded, and only once the service has been installed.
	if (IsNonPlayerCharacter() && g_EntityCoreServices.m_pfnNpcRecordShot)
		g_EntityCoreServices.m_pfnNpcRecordShot(this, trace);
}
#endif
