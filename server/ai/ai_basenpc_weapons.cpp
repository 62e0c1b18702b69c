// NPC weapons and attacks: giving, picking up and searching for weapons,
// feeding the weapon's burst pacing into the shot regulator, the attack
// conditions of each think, the innate attacks' ranges, and whether a shot
// from a position is clear of friends and players.
#include <cmath>

#include "engine/contents.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_nav/ai_hull.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "server/player/basecombatweapon.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// Off by default. Tallies grow only while it is on, so an NPC's accuracy covers just the shots
// fired during that time.
ConVar ai_shot_stats("ai_shot_stats", "0", 0);
// Registered for the console and configuration files; nothing reads it.
ConVar ai_shot_stats_term("ai_shot_stats_term", "1000", 0);

namespace
{
float LengthSquared(const Vector &v)
{
	return DotProduct(v, v);
}

// Every bullet volley of an NPC counts as a shot, and as a hit when its
// trace met the NPC's enemy (while "ai_shot_stats" is on).
void RecordNpcShot(CBaseEntity *entity, const CTraceResult &trace)
{
	if (ai_shot_stats.GetInt() == 0)
		return;
	CAI_BaseNPC *npc = ToNPC(entity);
	if (!npc)
		return;
	// Counted before the division below, so the divisor is at least 1: a third hit on the fourth
	// shot gives 3 / 4 = 0.75.
	++npc->m_nShots;
	if (trace.m_pEnt && trace.m_pEnt == npc->GetEnemy())
		++npc->m_nHits;
	npc->m_flCurrentAccuracy = static_cast<float>(npc->m_nHits) / static_cast<float>(npc->m_nShots);
}

struct CInstallShotStatistics
{
	// Static initialisation of this module installs the hook, so no other code has to call
	// anything to register it.
	CInstallShotStatistics() { g_EntityCoreServices.m_pfnNpcRecordShot = RecordNpcShot; }
} s_InstallShotStatistics;

// The weapon counts as armed unless a holster or draw is changing it.
bool IsArmed(CAI_BaseNPC *npc)
{
	// Callers rely on true meaning that ActiveWeapon() is not null; they use the weapon without a
	// further check.
	return npc->ActiveWeapon() && npc->m_iDesiredWeaponState != 4 && npc->m_iDesiredWeaponState != 5;
}
} // namespace

// ---------------------------------------------------------------------------
// Weapons.

bool CAI_BaseNPC::CanHolsterWeapon()
{
	return SelectWeightedSequence(ACT_DISARM) != -1;
}

void CAI_BaseNPC::GiveWeaponByName(const char *classname)
{
	// Created before the current weapon is dropped, so a failed creation leaves the NPC with what
	// it already holds.
	CBaseCombatWeapon *weapon = CreateWeapon(classname);
	if (!weapon)
	{
		Warning("Couldn't create weapon %s to give NPC %s.\n", classname ? classname : "", m_iName ? m_iName : "");
		return;
	}
	if (CBaseCombatWeapon *current = ActiveWeapon())
		DropWeapon(current, nullptr, nullptr);
	if (m_iName && m_iName[0])
	{
		char name[256];
		V_FormatToBuffer(name, sizeof(name), "%s_weapon", m_iName);
		// An NPC named "guard" gets a weapon named "guard_weapon". The name must be pooled because
		// the buffer is gone once this block ends. Unnamed NPCs leave the weapon's name alone.
		weapon->m_iName = MakePooledString(name);
	}
	EquipWeapon(weapon);
	OnWeaponGiven(weapon);
}

void CAI_BaseNPC::PickUpWeapon(CBaseCombatWeapon *weapon)
{
	weapon->OnPickedUpBy(this);
	EquipWeapon(weapon);
	// SearchForWeapon returns true for as long as a weapon is pending, so without this reset no
	// new search would start.
	m_iszPendingWeapon = nullptr;
}

bool CAI_BaseNPC::ShouldSearchForWeapon()
{
	if (m_flNextWeaponSearchTime > Now())
		return false;
	if (!(CapabilityBits() & bits_CAP_USE_WEAPONS))
		return false;
	if (ActiveWeapon() && m_NPCState == NPC_STATE_COMBAT)
		return false;
	if (IsCurrentSchedule(SCHED_NEW_WEAPON))
		return false;
	// Reached with a weapon only outside combat; an armed NPC then goes on looking only if it
	// passes the ally test.
	if (ActiveWeapon() && !IsPlayerAllyOf(nullptr))
		return false;
	return !m_bInAScript;
}

bool CAI_BaseNPC::SearchForWeapon()
{
	// A weapon already chosen counts as success and skips both the checks and the search timer.
	if (m_iszPendingWeapon)
		return true;
	if (!ShouldSearchForWeapon())
		return false;
	// Set before the search, so a search that finds nothing waits too. At time 10, an unarmed
	// member of the player's squad may look again at 11, any other NPC at 12.
	m_flNextWeaponSearchTime = Now() + (!ActiveWeapon() && IsInPlayerSquad() ? 1.0f : 2.0f);
	return FindUsableWeapon(Vector(540.0f, 540.0f, 100.0f)) != nullptr;
}

void CAI_BaseNPC::ApplyWeaponBurstSettings()
{
	CBaseCombatWeapon *weapon = ActiveWeapon();
	if (!weapon)
		return;
	const float interval = weapon->GetFireInterval();
	// Minimum and maximum are the same, so shots within a burst are evenly spaced; variation comes
	// from the burst length and the rest range.
	m_ShotRegulator.SetBurstInterval(interval, interval);
	m_ShotRegulator.SetBurstShotRange(static_cast<int16>(weapon->GetMinBurstLength()),
		static_cast<int16>(weapon->GetMaxBurstLength()));
	m_ShotRegulator.SetRestInterval(weapon->GetMinRestInterval(), weapon->GetMaxRestInterval());
	// Must come last: the running behaviour adjusts the values just loaded from the weapon, and
	// loading them afterwards would overwrite its changes.
	if (CAI_BehaviorBase *behavior = ActiveBehavior())
		behavior->AdjustShotRegulator();
}

void CAI_BaseNPC::ActiveWeaponChanged(CBaseCombatWeapon *oldWeapon, CBaseCombatWeapon *newWeapon)
{
	BaseClass::ActiveWeaponChanged(oldWeapon, newWeapon);
	if (newWeapon)
	{
		// The new weapon's ranges have to be loaded before the burst starts, or it would begin
		// with the pacing of the old weapon. With no new weapon the regulator is left as it was.
		ApplyWeaponBurstSettings();
		m_ShotRegulator.StartNewBurst(true);
	}
}

void CAI_BaseNPC::OnShotFired()
{
	m_flLastAttackTime = Now();
	m_ShotRegulator.NoteShotFired();
	// Once this shot makes the regulator hold fire, weapon and behaviour settings are loaded
	// afresh for what follows. The next attack time is read only after that.
	if (m_ShotRegulator.MustHoldFire())
		ApplyWeaponBurstSettings();
	m_flNextAttack = m_ShotRegulator.NextShotTime();
}

const char *CAI_BaseNPC::GetTracerEffectName()
{
	CBaseCombatWeapon *weapon = ActiveWeapon();
	return weapon ? weapon->GetTracerEffectName() : BaseClass::GetTracerEffectName();
}

void CAI_BaseNPC::EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType)
{
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
		weapon->EmitTracer(start, trace, tracerType);
	else
		BaseClass::EmitTracer(start, trace, tracerType);
}

void CAI_BaseNPC::PlayImpactEffect(CTraceResult &trace, int damageType)
{
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
		weapon->PlayImpactEffect(trace, damageType);
	else
		BaseClass::PlayImpactEffect(trace, damageType);
}

// ---------------------------------------------------------------------------
// Attack conditions.

void CAI_BaseNPC::GatherAttackConditions(CBaseEntity *enemy, float distance)
{
	Vector toEnemy = enemy->CurrentAbsOrigin() - CurrentAbsOrigin();
	// Facing is judged on the ground plane alone, so an enemy on a ledge straight ahead still
	// gives a dot near 1.
	toEnemy.z = 0.0f;
	VectorNormalize(toEnemy);
	const float dot = DotProduct(toEnemy, BodyFacing2D());

	// Has to precede CanShootFrom, which sets conditions of its own when its last argument is
	// true.
	ClearAttackConditions();
	Vector target = enemy->GetEyePoint();
	bool line = CanShootFrom(CurrentAbsOrigin(), target, true);
	if (line)
	{
		SetConditionBit(COND_WEAPON_HAS_LOS);
	}
	else
	{
		// The eye point failed, so its conditions are dropped before the body aim point is tried.
		// A clear second line permits ranged attacks below but does not set COND_WEAPON_HAS_LOS.
		ClearAttackConditions();
		target = enemy->GetAimPointBody(CurrentAbsOrigin(), true);
		line = CanShootFrom(CurrentAbsOrigin(), target, true);
	}

	const bool armed = IsArmed(this);
	const int capabilities = CapabilityBits();
	CBaseCombatWeapon *weapon = ActiveWeapon();

	int condition = COND_NONE;
	// The weapon is asked only when armed. An NPC with both capabilities falls back to its innate
	// attack while its weapon is being holstered or drawn.
	if ((capabilities & bits_CAP_WEAPON_RANGE_ATTACK1) && armed)
	{
		condition = weapon->GetAIConditions(dot, distance);
		if (condition == COND_NOT_FACING_ATTACK && PointInAimCone(target))
			DevWarning("Warning: COND_NOT_FACING_ATTACK set but FInAimCone is true\n");
		// A blocked line withdraws only the permission to attack; answers such as too far or not
		// facing are still reported.
		if (condition == COND_CAN_RANGE_ATTACK1 && !line)
			condition = COND_NONE;
	}
	else if (capabilities & bits_CAP_INNATE_RANGE_ATTACK1)
	{
		condition = RangeAttack1Condition(dot, distance);
		if (condition == COND_CAN_RANGE_ATTACK1 && !line)
			condition = COND_NONE;
	}
	if (condition != COND_NONE)
		SetConditionBit(condition);

	condition = COND_NONE;
	// Unlike the primary attack, this also needs the weapon itself to offer a secondary one;
	// otherwise the innate attack gets its turn.
	if ((capabilities & bits_CAP_WEAPON_RANGE_ATTACK2) && armed &&
		(weapon->GetAICapabilities() & bits_CAP_WEAPON_RANGE_ATTACK2))
		condition = weapon->GetAIConditionsSecondary(dot, distance);
	else if (capabilities & bits_CAP_INNATE_RANGE_ATTACK2)
		condition = RangeAttack2Condition(dot, distance);
	if (condition == COND_CAN_RANGE_ATTACK2 && !line)
		condition = COND_NONE;
	if (condition != COND_NONE)
		SetConditionBit(condition);

	// Melee answers are not checked against the line of fire, so a blocked shot does not prevent a
	// melee attack.
	condition = COND_NONE;
	if ((capabilities & bits_CAP_WEAPON_MELEE_ATTACK1) && armed)
		condition = weapon->GetAIMeleeConditions(dot, distance);
	else if (capabilities & bits_CAP_INNATE_MELEE_ATTACK1)
		condition = MeleeAttack1Condition(dot, distance);
	if (condition != COND_NONE)
		SetConditionBit(condition);

	condition = COND_NONE;
	if ((capabilities & bits_CAP_WEAPON_MELEE_ATTACK2) && armed)
		condition = weapon->GetAIMeleeConditionsSecondary(dot, distance);
	else if (capabilities & bits_CAP_INNATE_MELEE_ATTACK2)
		condition = MeleeAttack2Condition(dot, distance);
	if (condition != COND_NONE)
		SetConditionBit(condition);

	// One possible attack outweighs the complaints of the others. At distance 50 the innate ranged
	// attack reports too close, but if melee is possible that report is cleared, so the NPC is not
	// told to back off.
	if (HasConditionBit(COND_CAN_RANGE_ATTACK1) || HasConditionBit(COND_CAN_RANGE_ATTACK2) ||
		HasConditionBit(COND_CAN_MELEE_ATTACK1) || HasConditionBit(COND_CAN_MELEE_ATTACK2))
	{
		ClearConditionBit(COND_TOO_CLOSE_TO_ATTACK);
		ClearConditionBit(COND_TOO_FAR_TO_ATTACK);
		ClearConditionBit(COND_WEAPON_BLOCKED_BY_FRIEND);
	}
}

int CAI_BaseNPC::RangeAttack1Condition(float dot, float distance)
{
	// Distance is judged before facing: at 800 units with a dot of 0.2 the answer is too far, not
	// wrong facing. Both limits are inclusive, and a dot of 0.5 allows 60 degrees to either side.
	if (distance < 64.0f)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (distance > 784.0f)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.5f)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_RANGE_ATTACK1;
}

int CAI_BaseNPC::RangeAttack2Condition(float dot, float distance)
{
	if (distance < 64.0f)
		return COND_TOO_CLOSE_TO_ATTACK;
	// Shorter reach than the first attack: at 600 units only the first is possible, and
	// GatherAttackConditions then clears the too-far report made here.
	if (distance > 512.0f)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.5f)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_RANGE_ATTACK2;
}

int CAI_BaseNPC::MeleeAttack1Condition(float dot, float distance)
{
	if (distance > 64.0f)
		return COND_TOO_FAR_TO_ATTACK;
	CBaseEntity *enemy = GetEnemy();
	// Bad facing yields no condition at all here, unlike the ranged checks. A dot of 0.7 is about
	// 45 degrees.
	if (dot < 0.7f || !enemy)
		return COND_NONE;
	// An enemy in the air cannot be struck with this attack; MeleeAttack2Condition has no such
	// rule and does not need an enemy.
	return (enemy->m_fFlags & FL_ONGROUND) ? COND_CAN_MELEE_ATTACK1 : COND_NONE;
}

int CAI_BaseNPC::MeleeAttack2Condition(float dot, float distance)
{
	if (distance > 64.0f)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.7f)
		return COND_NONE;
	return COND_CAN_MELEE_ATTACK2;
}

// ---------------------------------------------------------------------------
// Lines of fire.

bool CAI_BaseNPC::CanShootFrom(const Vector &position, const Vector &target, bool setConditions)
{
	// The weapon or the innate trace first says whether the shot reaches the target; players and
	// squad members near the line can then only turn a yes into a no. With setConditions false,
	// this method and the innate trace leave the NPC's conditions untouched.
	bool clear;
	if (IsArmed(this))
		clear = ActiveWeapon()->FireForAI(position, target, setConditions);
	else if (CapabilityBits() & bits_CAP_INNATE_RANGE_ATTACK1)
		clear = InnateWeaponCanHit(position, target, setConditions);
	else
	{
		if (setConditions)
			SetConditionBit(COND_NO_WEAPON);
		return false;
	}

	const int capabilities = CapabilityBits();
	if (!(capabilities & (bits_CAP_NO_HIT_PLAYER | bits_CAP_NO_HIT_SQUADMATES)))
		return clear;

	float cone = 0.92f;
	if (CBaseCombatWeapon *weapon = IsArmed(this) ? ActiveWeapon() : nullptr)
	{
		cone = 0.99145f;
		const Vector spread = WeaponSpreadCone(weapon);
		// The spread is taken as the sine of the half angle, so a spread of 0.2 gives a cosine of
		// about 0.98 and widens the cone. Capping at 1 keeps asin within its domain.
		if (spread.x > 0.13053f)
			cone = std::cos(std::asin(std::fmin(spread.x, 1.0f)));
	}
	// Tested even when the shot is already blocked, so that the player condition is still
	// reported.
	if ((capabilities & bits_CAP_NO_HIT_PLAYER) && PlayerInFiringCone(position, target, cone, 96.0f, true))
	{
		if (setConditions)
			SetConditionBit(COND_WEAPON_PLAYER_IN_SPREAD);
		return false;
	}
	// Squad members matter only for a shot that is otherwise clear, and a member in the way
	// refuses it without setting a condition.
	if (clear && (capabilities & bits_CAP_NO_HIT_SQUADMATES) && m_pSquad && GetEnemy())
	{
		int index;
		for (CAI_BaseNPC *member = m_pSquad->FirstMember(&index); member; member = m_pSquad->NextMember(&index))
		{
			if (member != this && member->IsAliveForAI() &&
				PointInFiringCone(member, position, target, member->CurrentAbsOrigin(), cone, 96.0f))
				return false;
		}
	}
	return clear;
}

bool CAI_BaseNPC::TestShootFrom(const Vector &position, const Vector &target)
{
	return CanShootFrom(position, target, false);
}

bool CAI_BaseNPC::InnateWeaponCanHit(const Vector &position, const Vector &target, bool setConditions)
{
	CTraceResult trace;
	// The eye offset is added here, so callers pass the position of the NPC's origin, not of its
	// eyes.
	UTIL_TraceLineIgnore(position + GetEyeOffset(), target, 0x46004003, this, COLLISION_GROUP_NONE, &trace);
	if (trace.m_flFraction == 1.0f)
		return true;
	CBaseEntity *hit = trace.m_pEnt;
	CBaseEntity *enemy = GetEnemy();
	// An enemy at the wheel is shielded by the vehicle, so hitting the vehicle, or something it
	// owns, counts as hitting the enemy.
	if (hit && enemy && enemy->AsCombatCharacter() && enemy->AsCombatCharacter()->IsDrivingVehicle())
	{
		CBaseEntity *vehicle = enemy->AsCombatCharacter()->VehicleEntity();
		if (vehicle && (hit == vehicle || hit->OwnerEntity() == vehicle))
			return true;
	}
	if (hit && hit == enemy)
		return true;
	if (CBaseCombatCharacter *character = hit ? hit->AsCombatCharacter() : nullptr)
	{
		// Another hated character in the way is a welcome hit; only characters the NPC does not
		// hate block the shot as friends.
		if (RelationTo(character) == D_HT)
			return true;
		if (setConditions)
			SetConditionBit(COND_WEAPON_BLOCKED_BY_FRIEND);
		return false;
	}
	if (setConditions)
	{
		SetConditionBit(COND_WEAPON_SIGHT_OCCLUDED);
		// What is left is no character. The blocker is remembered as the occluder and may be null
		// when the trace names no entity.
		SetEnemyOccluder(hit);
	}
	return false;
}

bool CAI_BaseNPC::PlayerInFiringCone(const Vector &shooter, const Vector &target, float coneCosine, float distance,
	bool skipHated)
{
	const int clients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	for (int i = 1; i <= clients; ++i)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(i);
		if (!player || (skipHated && RelationTo(player) == D_HT))
			continue;
		// No character is passed, so players are judged by the cone alone, without the hull-width
		// test that squad members also get.
		if (PointInFiringCone(nullptr, shooter, target, player->GetWorldCentre(), coneCosine, distance))
			return true;
	}
	return false;
}

bool CAI_BaseNPC::PointInFiringCone(CBaseCombatCharacter *character, const Vector &shooter, const Vector &target,
	const Vector &position, float coneCosine, float distance)
{
	// Distance from the position to the line of fire (infinite line).
	const Vector line = target - shooter;
	const float lineLength = line.Length();
	const Vector toPosition = position - shooter;
	if (lineLength > 0.0f)
	{
		const Vector unit = line * (1.0f / lineLength);
		const Vector along = unit * DotProduct(toPosition, unit);
		// With shooter (0,0,0), target (100,0,0) and position (50,120,0), the part along the line
		// is (50,0,0). The remaining 120 units exceed a limit of 96, so the position is out of the
		// way.
		if ((toPosition - along).Length() >= distance)
			return false;
	}
	else if (toPosition.Length() >= distance)
	{
		return false;
	}
	// Anything at least as far from the shooter as the target is not in the way. A line of zero
	// length therefore always ends here, which keeps it from the direction tests below.
	if (toPosition.Length() >= lineLength)
		return false;

	Vector fire = line, toward = toPosition;
	VectorNormalize(fire);
	VectorNormalize(toward);
	const float dot = fire.x * toward.x + fire.y * toward.y;
	if (dot > coneCosine)
		return true;
	// Close to the shooter, a body can overlap the line while its origin lies outside a narrow
	// cone, so its width is considered too. Positions behind the shooter are excluded.
	if (dot > 0.0f && character)
	{
		// The distance from the position to the segment.
		float t = lineLength > 0.0f ? DotProduct(toPosition, line) / (lineLength * lineLength) : 0.0f;
		t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
		const Vector closest = shooter + line * t;
		// 1.414 turns the hull's width into the diagonal of its square base. For target (100,0,0)
		// and position (20,10,0), t is 0.2 and the gap 10; a hull 32 wide allows about 45, so it
		// is in the way.
		return (position - closest).Length() < 1.414f * AI_HullWidth(character->HullType());
	}
	return false;
}

bool CAI_BaseNPC::SightBlockedBetween(const Vector &from, const Vector &to)
{
	CBaseEntity *enemy = GetEnemy();
	CBaseEntity *passOver = nullptr;
	// Compares squared distance, so the start must lie within about 0.3 units of the enemy's eyes.
	// The line is then the enemy's own view, and its body, or its vehicle if it has one, must not
	// block it.
	if (enemy && LengthSquared(from - enemy->GetEyePoint()) < 0.1f)
	{
		passOver = enemy;
		if (CBaseCombatCharacter *character = enemy->AsCombatCharacter())
		{
			if (CBaseEntity *vehicle = character->VehicleEntity())
				passOver = vehicle;
		}
	}
	CTraceFilterLOS filter(this, COLLISION_GROUP_NONE, passOver);
	CTraceResult trace;
	AI_TraceLOS(from, to, this, &trace, &filter);
	if (trace.m_flFraction == 1.0f)
		return false;
	// With this setting on, a blocker of the NPC's own class does not count as blocking; the
	// comparison returns 0 for equal names, ignoring case.
	if (zu2_episodic.GetInt() != 0 && trace.m_pEnt && !V_CompareNoCaseCrt(trace.m_pEnt->GetClassname(), GetClassname()))
		return false;
	return true;
}
