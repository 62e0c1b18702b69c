// The knife, compiled into both libraries; the damage, the trigger damage,
// the screen shake and the water splash of a miss are the server's.
#include "game_shared/player/weaponknife.h"

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/player/firebullets.h"
#include "game_shared/player/zyrfirearms.h"
#include "game_shared/util/screenfademessage.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "sharedzyrfirearms.h"

#ifdef CLIENT_DLL
namespace
{
ReceiveProp s_KnifeProps[2];
ReceivePropTable s_KnifeTable;

// Fills the table while static objects are constructed. It stands before s_KnifeClass because
// objects of one file are constructed in order, so the class record is given a table already set
// up.
struct KnifeTable
{
	KnifeTable()
	{
		MakeReceivePropInteger(s_KnifeProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_KnifeProps[1], "baseclass", 0, 0, C_WeaponZyrBaseFirearm::GetReceiveTable());
		// Starts at the second entry, so the integer at index 0 stays out and the base class's
		// table is the only property.
		s_KnifeTable.Setup(s_KnifeProps + 1, 1, "DT_WeaponKnife");
	}
} s_KnifeTables;

CClientClassRecord s_KnifeClass("CWeaponKnife", CreateNetworkedEntityOf<C_WeaponKnife>, nullptr, &s_KnifeTable);
CClassMapRegistration<C_WeaponKnife> s_KnifeFactory("weapon_knife", "C_WeaponKnife");
CPrecacheRegistration s_KnifePrecache(PrecacheWeaponClass, "weapon_knife");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_WeaponKnife, s_KnifeClass, s_KnifeTable)

BEGIN_PREDICTION_DESC(C_WeaponKnife)
END_PREDICTION_DESC()
#else
REGISTER_ENTITY_FACTORY(weapon_knife, CWeaponKnife);

BEGIN_SEND_TABLE(DT_WeaponKnife)
	MakeSendPropTable("baseclass", 0, &DT_WeaponZyrBaseFirearm),
END_SEND_TABLE(DT_WeaponKnife)

IMPLEMENT_SERVER_CLASS_RECORD(CWeaponKnife, DT_WeaponKnife)

static PrecacheRegistration s_KnifePrecache(PrecacheClassByName, "weapon_knife");
#endif

namespace
{
const int kKnifeClip = 999;
const float kKnifeAccuracy = 0.8f;
const float kReach = 50.0f;
#ifndef CLIENT_DLL
const float kBackstabFactor = 8.0f;
// Eye directions agreeing beyond this: the victim faces away.
const float kBackstabLimit = 0.8f;
#endif
// Half of the box's side. 16 * sqrt(3) is about 27.71, so the box's centre stops at 50 - 27.712 =
// 22.288 units and its farthest corner at about 50.
const float kHullHalfSize = 16.0f;
// The swept box ends this much short of the reach (its half-diagonal).
const float kHullBackOff = 27.712f;
// A box hit (on the client any hit) counts only within about 45 degrees of
// the view.
const float kFacingLimit = 0.70721f;
// Seconds from the start of a swing: the strike at 0.1, the next swing from 0.5, the idle
// animation from 1.0.
const float kSwingRepeat = 0.5f;
const float kBladeDelay = 0.1f;
const float kSwingIdle = 1.0f;
const float kIdleInterval = 5.0f;

template <class Player>
Vector EyeForward(Player *player)
{
	Vector forward;
	player->EyeAxes(&forward, nullptr, nullptr);
	return forward;
}
} // namespace

CWeaponKnife::CWeaponKnife()
{
	m_iClip1 = kKnifeClip;
	m_fAccuracy = kKnifeAccuracy;
	m_bFiresUnderwater = false;
}

#ifndef CLIENT_DLL
CServerClassRecord *CWeaponKnife::GetNetworkClass()
{
	return &g_CWeaponKnife_ServerClass;
}
#endif

void CWeaponKnife::IdleUpdate()
{
	CZYRPlayer *player = ZyrOwner();
	if ((player && player->HasControlledEntity()) || !HasIdleTimeElapsed())
		return;
	PlayViewModelActivity(ACT_VM_IDLE);
	// Each idle activity puts the next one off by 5 seconds; FirePrimary sets the same time to 1
	// second after a swing.
	SetIdleTime(Now() + kIdleInterval);
}

// Starts a swing and schedules its strike; the traces for the blade are made in MeleeAttack. A
// refused swing returns before the timers are set, so it costs the player no waiting time.
void CWeaponKnife::FirePrimary()
{
	const float now = Now();
	if (m_flNextPrimaryAttack > now || m_flNextSecondaryAttack > now)
		return;
	CZYRPlayer *player = ZyrOwner();
	if (!player || player->HasControlledEntity() || player->m_iSprint == 1)
		return;

	PlayViewModelActivity(ACT_VM_PRIMARYATTACK);
#ifdef CLIENT_DLL
	player->SetPlayerAnimation(PLAYER_ANIM_ATTACK1);
#else
	player->SetAnimation(PLAYER_ANIM_ATTACK1);
#endif
	// The miss sound goes with every swing, as nothing has been hit yet; on the server
	// StrikeTarget adds the hit sound.
	PlayWeaponSound(MELEE_MISS);

	const QAngle &eye = player->GetEyeOrientation();
	const QAngle &punch = player->m_Local.m_vecPunchAngle;
	const QAngle aim(eye.x + punch.x, eye.y + punch.y, eye.z + punch.z);
	FX_FireBullets(player->EntityIndex(), player->GetEyePoint(), aim, GetWeaponId(), 0,
		GetPredictionSeed() & 0xFF, 0.0f, false);

#ifndef CLIENT_DLL
	UTIL_ShakeScreens(player->CurrentAbsOrigin(), 400.0f, 200.0f, 0.25f, 40.0f, SHAKE_START, true);
#endif

	StartMeleeStrike(now + kBladeDelay);
	SetNextPrimaryAttack(now + kSwingRepeat);
	SetNextSecondaryAttack(now + kSwingRepeat);
	SetIdleTime(now + kSwingIdle);
}

// Finds what the blade meets: a thin line first, then, if that hits nothing, a swept box that also
// catches targets a little to the side. A trace fraction below 1 means a hit.
void CWeaponKnife::MeleeAttack()
{
	SetAimed(false);
	CZYRPlayer *player = ZyrOwner();
	if (!player || player->HasControlledEntity())
		return;

	// The blade starts where the player's weapons fire from: the eyes,
	// shifted by the lean.
	const Vector start = player->GetEyePoint();
	const Vector forward = EyeForward(player);
	const Vector end = start + forward * kReach;
	const Vector mins(-kHullHalfSize, -kHullHalfSize, -kHullHalfSize);
	const Vector maxs(kHullHalfSize, kHullHalfSize, kHullHalfSize);

	CTraceResult trace;
	UTIL_TraceLineIgnore(start, end, MASK_SHOT_HULL, player, 0, &trace);
#ifdef CLIENT_DLL
	// The client shows a hit only within about 45 degrees of the view,
	// whether the line or the box found it.
	if (!(trace.m_flFraction < 1.0f))
		UTIL_TraceHullIgnore(start, end - forward * kHullBackOff, mins, maxs, MASK_SHOT_HULL, player, 0, &trace);
	if (!(trace.m_flFraction < 1.0f))
		return;
	if (trace.m_pEnt)
	{
		// Measured to the entity's origin, not the point struck: for a level view, an origin 30
		// units ahead and 60 below gives 30 / 67.1 = 0.45, under the limit.
		Vector toTarget = trace.m_pEnt->CurrentAbsOrigin() - start;
		VectorNormalize(toTarget);
		if (DotProduct(toTarget, forward) < kFacingLimit)
			return;
		FindMeleeHullHit(trace, mins, maxs, player);
	}
	OnMeleeHit(trace, ACT_VM_HITCENTER, false);
#else
	CTakeDamageInfo triggerDamage(player, player, GetMeleeDamage(ACT_VM_HITCENTER), DMG_SLASH);
	// Run along the whole line before the hit is judged, so triggers are damaged by a miss too.
	TraceDamageToTriggers(triggerDamage, start, end, Vector(0, 0, 0));

	bool hit = trace.m_flFraction < 1.0f;
	if (!hit)
	{
		UTIL_TraceHullIgnore(start, end - forward * kHullBackOff, mins, maxs, MASK_SHOT_HULL, player, 0, &trace);
		if (trace.m_flFraction < 1.0f && trace.m_pEnt)
		{
			Vector toTarget = trace.m_pEnt->CurrentAbsOrigin() - start;
			VectorNormalize(toTarget);
			if (DotProduct(toTarget, forward) >= kFacingLimit)
			{
				FindMeleeHullHit(trace, mins, maxs, player);
				// Set only past the facing test: a box hit that fails it is handled as a miss,
				// splash included.
				hit = true;
			}
		}
	}

	if (!hit)
	{
		SplashWhereTraceEntersWater(start, end);
		return;
	}

	// With both views level, 30 degrees between them gives 0.87 and counts as a backstab, 40
	// degrees gives 0.77 and does not; face to face is -1. Targets that are not players never
	// count.
	bool backstab = false;
	if (CBasePlayer *victim = ToBasePlayer(trace.m_pEnt))
		backstab = DotProduct(EyeForward(victim), forward) > kBackstabLimit;
	StrikeTarget(trace, ACT_VM_HITCENTER, backstab);
#endif
}

#ifdef CLIENT_DLL
// The activity and the backstab flag are not used: they shape the damage, which only the server
// deals.
void CWeaponKnife::OnMeleeHit(CTraceResult &trace, int, bool)
{
	HandleMeleeHit(trace);
}
#else
void CWeaponKnife::StrikeTarget(CTraceResult &trace, int activity, bool backstab)
{
	CZYRPlayer *player = ZyrOwner();
	if (trace.m_pEnt && player)
	{
		float damage = GetMeleeDamage(activity);
		if (backstab)
			damage *= kBackstabFactor;
		CTakeDamageInfo info(player, player, damage, DMG_SLASH);
		const Vector forward = EyeForward(player);
		ComputeDamageForceAlong(&info, forward, trace.m_vecEnd, 1.0f);
		trace.m_pEnt->FilteredTracedHit(info, forward, &trace);
		ApplyPendingMultiDamage();
		TraceDamageToTriggers(info, trace.m_vecStart, trace.m_vecEnd, forward);
		PlayWeaponSound(MELEE_HIT);
	}
	// Outside the test above, so the impact is made even when the trace has no entity.
	UTIL_ApplyImpactAtTrace(trace, DMG_SLASH);
}
#endif
