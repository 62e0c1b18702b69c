// The sample guns, compiled into both libraries.
#include "game_shared/player/weaponsampleguns.h"

#include <algorithm>
#include <cstdint>

#include "game_shared/entity/bullets.h"
#include "game_shared/player/firebullets.h"
#include "game_shared/player/zyrfirearmbase.h"
#include "game_shared/player/zyrfirearms.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/gametime.h"
#include "sharedweapon.h"
#include "sharedzyrfirearms.h"

#ifdef CLIENT_DLL
namespace
{
// The guns' tables hold only the weapon base's ("baseclass").
ReceiveProp s_PistolProps[2];
ReceivePropTable s_PistolTable;
ReceiveProp s_MP5Props[2];
ReceivePropTable s_MP5Table;

struct SampleGunTables
{
	SampleGunTables()
	{
		MakeReceivePropInteger(s_PistolProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_PistolProps[1], "baseclass", 0, 0, C_WeaponZYRBase::GetReceiveTable());
		// As with the MP5 below, the table skips the filler in slot 0 and holds the "baseclass"
		// entry alone.
		s_PistolTable.Setup(s_PistolProps + 1, 1, "DT_WeaponZU2Pistol");
		MakeReceivePropInteger(s_MP5Props[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_MP5Props[1], "baseclass", 0, 0, C_WeaponZYRBase::GetReceiveTable());
		s_MP5Table.Setup(s_MP5Props + 1, 1, "DT_WeaponMP5");
	}
} s_SampleGunTables;

// Both records carry the server's class names, while the factories below map the entity names to
// the client's classes.
CClientClassRecord s_PistolClass("CWeaponZU2Pistol", CreateNetworkedEntityOf<C_WeaponZU2Pistol>, nullptr,
	&s_PistolTable);
CClientClassRecord s_MP5Class("CWeaponMP5", CreateNetworkedEntityOf<C_WeaponMP5>, nullptr, &s_MP5Table);
CClassMapRegistration<C_WeaponZU2Pistol> s_PistolFactory("weapon_zu2pistol", "C_WeaponZU2Pistol");
CClassMapRegistration<C_WeaponMP5> s_MP5Factory("weapon_mp5", "C_WeaponMP5");
CPrecacheRegistration s_PistolPrecache(PrecacheWeaponClass, "weapon_zu2pistol");
CPrecacheRegistration s_MP5Precache(PrecacheWeaponClass, "weapon_mp5");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_WeaponZU2Pistol, s_PistolClass, s_PistolTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_WeaponMP5, s_MP5Class, s_MP5Table)

BEGIN_PREDICTION_DESC(C_WeaponZU2Pistol)
END_PREDICTION_DESC()
BEGIN_PREDICTION_DESC(C_WeaponMP5)
END_PREDICTION_DESC()
#else
REGISTER_ENTITY_FACTORY(weapon_zu2pistol, CWeaponZU2Pistol);
REGISTER_ENTITY_FACTORY(weapon_mp5, CWeaponMP5);

BEGIN_SEND_TABLE(DT_WeaponZU2Pistol)
	MakeSendPropTable("baseclass", 0, &DT_WeaponZYRBase),
END_SEND_TABLE(DT_WeaponZU2Pistol)

BEGIN_SEND_TABLE(DT_WeaponMP5)
	MakeSendPropTable("baseclass", 0, &DT_WeaponZYRBase),
END_SEND_TABLE(DT_WeaponMP5)

IMPLEMENT_SERVER_CLASS_RECORD(CWeaponZU2Pistol, DT_WeaponZU2Pistol)
IMPLEMENT_SERVER_CLASS_RECORD(CWeaponMP5, DT_WeaponMP5)

static PrecacheRegistration s_PistolPrecache(PrecacheClassByName, "weapon_zu2pistol");
static PrecacheRegistration s_MP5Precache(PrecacheClassByName, "weapon_mp5");
#endif

namespace
{
const float kGroundSpread = 0.01f;
const float kAirSpread = 0.05f;
// Shots further apart than this start a new run of consecutive shots.
const float kShotRunGap = 0.5f;
const float kPistolRefire = 0.1f;
const float kPenaltyPerShot = 0.2f;
const float kPenaltyMax = 1.5f;
const float kDryFireDelay = 0.2f;
const float kSampleGunIdleInterval = 5.0f;

// The owner's aim for a shot: its eye angles plus its punch angle.
QAngle ShotAim(CZYRPlayer *player)
{
	const QAngle &eye = player->GetEyeOrientation();
	const QAngle &punch = player->m_Local.m_vecPunchAngle;
	return QAngle(eye.x + punch.x, eye.y + punch.y, eye.z + punch.z);
}

// Both guns' reload: the default whole-clip reload, then the reload
// animation, (on the server) the default field of view back at once, and the
// shot counter cleared.
bool SampleGunReload(CWeaponZYRBase &gun)
{
	// With no reserve ammunition, or when the default reload declines, it returns before touching
	// the animation, the view or the shot counter.
	CBaseCombatCharacter *owner = gun.OwnerCharacter();
	if (!owner || owner->AmmoCount(gun.GetPrimaryAmmoType()) <= 0)
		return false;
	if (!gun.BeginDefaultReload(gun.GetClipSize(), gun.GetClip2Size(), ACT_VM_RELOAD))
		return false;
	CBasePlayer *player = gun.OwnerPlayer();
	if (player)
	{
#ifdef CLIENT_DLL
		player->SetPlayerAnimation(PLAYER_ANIM_RELOAD);
#else
		player->SetAnimation(PLAYER_ANIM_RELOAD);
		const int fov = player->DefaultFieldOfView();
		// The field of view is only set when it differs from the default; the zero time makes the
		// change immediate.
		if (player->CurrentFOV() != fov)
			player->SetFieldOfView(player, fov, 0.0f);
#endif
	}
	if (CZYRPlayer *zyr = gun.ZyrOwner())
		zyr->m_iShotsFired = 0;
	return true;
}

void SampleGunIdle(CWeaponZYRBase &gun)
{
	// With an empty clip the idle time is left as it is, so the idle animation can start on the
	// first call after rounds are loaded.
	if (!gun.HasIdleTimeElapsed() || gun.m_iClip1 <= 0)
		return;
	gun.PlayViewModelActivity(ACT_VM_IDLE);
	gun.SetIdleTime(Now() + kSampleGunIdleInterval);
}

// The owner's muzzle flash as the other players see it.
void ShowOwnerMuzzleFlash(CBaseCombatCharacter *owner)
{
#ifdef CLIENT_DLL
	owner->TriggerMuzzleFlash();
#else
	owner->ShowMuzzleFlash();
#endif
}
} // namespace

// A missing owner counts as airborne and gets the wider 0.05.
float SampleGunSpread(CBaseEntity *owner)
{
	return owner && (owner->m_fFlags & FL_ONGROUND) ? kGroundSpread : kAirSpread;
}

// ---------------------------------------------------------------------------
// CWeaponZU2Pistol

CWeaponZU2Pistol::CWeaponZU2Pistol()
{
	m_flSoonestPrimaryAttack = Now();
	m_fMinRange1 = 24.0f;
	m_fMinRange2 = 24.0f;
	m_fMaxRange1 = 1500.0f;
	m_fMaxRange2 = 200.0f;
	m_bFiresUnderwater = true;
}

#ifndef CLIENT_DLL
CServerClassRecord *CWeaponZU2Pistol::GetNetworkClass()
{
	return &g_CWeaponZU2Pistol_ServerClass;
}
#endif

// Clears the counter kept on the player, which both guns share; the pistol's own run of shots and
// its penalty carry over.
bool CWeaponZU2Pistol::TakeOut()
{
	if (CZYRPlayer *player = ZyrOwner())
		player->m_iShotsFired = 0;
	return BaseClass::TakeOut();
}

bool CWeaponZU2Pistol::StartReload()
{
	return SampleGunReload(*this);
}

void CWeaponZU2Pistol::FirePrimary()
{
	CZYRPlayer *player = ZyrOwner();
	const float now = Now();
	if (player)
	{
		// This shot takes its spread from the owner's footing alone; the accuracy penalty has no
		// part in it.
		FX_FireBullets(player->EntityIndex(), player->GetEyePoint(), ShotAim(player), GetWeaponId(), 0,
			ShotSeed(), SampleGunSpread(player), false);
	}
	// Has to come before m_flLastAttackTime is overwritten. The first shot of a run counts as 0:
	// shots at 10.0, 10.3 and 11.0 s give 0, 1 and 0, as the last gap of 0.7 s exceeds 0.5.
	if (now - m_flLastAttackTime > kShotRunGap)
		m_nNumShotsFired = 0;
	else
		++m_nNumShotsFired;
	if (CBaseCombatCharacter *owner = OwnerCharacter())
		ShowOwnerMuzzleFlash(owner);
	m_flLastAttackTime = now;
	// Read by DecayAccuracyPenalty and PostFrameUpdate, which both wait for this time to pass.
	m_flSoonestPrimaryAttack = now + kPistolRefire;
	if (CBasePlayer *owner = OwnerPlayer())
	{
		owner->ResetViewPunch(0.0f);
		ShowFireFlash();
	}
	// The weapon base's attack as well: its bullets, its round, its
	// activity and sound.
	CBaseCombatWeapon::FirePrimary();
	// Raised after the base attack, so a cone asked for during this shot reflects earlier shots
	// only. From zero without a pause, the eighth shot reaches the cap: 1.6 is cut to 1.5.
	m_flAccuracyPenalty = std::min(m_flAccuracyPenalty + kPenaltyPerShot, kPenaltyMax);
}

// Falls by one for each second of frame time, so a penalty of 0.6 needs 0.6 s with the trigger
// released. Nothing is taken off until the refire or dry-fire delay is over.
void CWeaponZU2Pistol::DecayAccuracyPenalty()
{
	CBasePlayer *player = OwnerPlayer();
	if (!player || (player->m_nButtons & IN_ATTACK) || m_flSoonestPrimaryAttack >= Now())
		return;
	m_flAccuracyPenalty = std::clamp(m_flAccuracyPenalty - gpGlobals->m_flFrameTime, 0.0f, kPenaltyMax);
}

void CWeaponZU2Pistol::PreFrameUpdate()
{
	DecayAccuracyPenalty();
	BaseClass::PreFrameUpdate();
}

// Only the penalty is handled here; the base class's busy step is not called.
void CWeaponZU2Pistol::BusyFrameUpdate()
{
	DecayAccuracyPenalty();
}

void CWeaponZU2Pistol::PostFrameUpdate()
{
	BaseClass::PostFrameUpdate();
	// During a reload neither the early refire nor the dry fire below may change the attack times.
	if (m_bInReload)
		return;
	CBasePlayer *player = OwnerPlayer();
	if (!player)
		return;
	const float now = Now();
	const bool held = (player->m_nButtons & IN_ATTACK) != 0;
	// Releasing the trigger cuts short whatever wait the base attack set, so quick presses are
	// limited by the 0.1 s refire delay. After a shot at 10.00 s, a release seen at 10.12 s moves
	// the next attack back to 10.02 s.
	if (!held && m_flSoonestPrimaryAttack < now)
	{
		// The next press fires at once.
		SetNextPrimaryAttack(now - 0.1f);
	}
	else if (held && m_flNextPrimaryAttack < now && m_iClip1 == 0)
	{
		PlayWeaponSound(EMPTY);
		PlayViewModelActivity(ACT_VM_DRYFIRE);
		// Two waits are set: a held trigger clicks again after the whole dry-fire sequence, while
		// letting go reopens the attack once 0.2 s have passed.
		m_flSoonestPrimaryAttack = now + kDryFireDelay;
		SetNextPrimaryAttack(now + ViewModelSequenceDuration());
	}
}

void CWeaponZU2Pistol::IdleUpdate()
{
	SampleGunIdle(*this);
}

// AI owners get a fixed cone whatever the penalty is; for other owners the penalty widens it. The
// result refers to a member that the next call overwrites, so copy it if it must last.
const Vector &CWeaponZU2Pistol::GetSpreadCone()
{
	CBaseCombatCharacter *owner = OwnerCharacter();
	if (owner && owner->IsNonPlayerCharacter())
	{
		m_vecCone = Vector(0.04362f, 0.04362f, 0.04362f);
		return m_vecCone;
	}
	// Two thirds maps the penalty's range of 0 to 1.5 onto 0 to 1. A penalty of 0.6 gives t = 0.4
	// and an axis of about 0.0262.
	const float t = std::clamp(m_flAccuracyPenalty * (2.0f / 3.0f), 0.0f, 1.0f);
	const float axis = 0.00873f + (0.05234f - 0.00873f) * t;
	m_vecCone = Vector(axis, axis, axis);
	return m_vecCone;
}

// ---------------------------------------------------------------------------
// CWeaponMP5

#ifndef CLIENT_DLL
CServerClassRecord *CWeaponMP5::GetNetworkClass()
{
	return &g_CWeaponMP5_ServerClass;
}
#endif

bool CWeaponMP5::TakeOut()
{
	if (CZYRPlayer *player = ZyrOwner())
		player->m_iShotsFired = 0;
	return BaseClass::TakeOut();
}

bool CWeaponMP5::StartReload()
{
	return SampleGunReload(*this);
}

// Does the whole attack itself without calling the base class, so the round, the animations and
// the attack times must all be handled here.
void CWeaponMP5::FirePrimary()
{
	CZYRPlayer *player = ZyrOwner();
	if (!player)
		return;
	const float now = Now();
	const float spread = SampleGunSpread(player);
	// Stops at the largest value, since going past it would overflow a signed integer.
	if (player->m_iShotsFired < INT32_MAX)
		++player->m_iShotsFired;
	PlayViewModelActivity(ACT_VM_PRIMARYATTACK);
	// Taken before the ammunition check further down, so that firing the last round is what sets
	// off the suit's sentence.
	SetClip1(m_iClip1 - 1);
#ifdef CLIENT_DLL
	player->SetPlayerAnimation(PLAYER_ANIM_ATTACK1);
#else
	player->SetAnimation(PLAYER_ANIM_ATTACK1);
#endif
	FX_FireBullets(player->EntityIndex(), player->GetEyePoint(), ShotAim(player), GetWeaponId(), 0,
		ShotSeed(), spread, false);
	ShowOwnerMuzzleFlash(player);
	const CZYRWeaponInfo *data = ZyrWeaponData();
	// Without weapon data the cycle is zero and both attacks are open again at once.
	const float cycle = data ? data->m_flCycleTime : 0.0f;
	SetNextSecondaryAttack(now + cycle);
	SetNextPrimaryAttack(now + cycle);
#ifndef CLIENT_DLL
	// The suit's "out of ammunition" sentence is the server's.
	if (m_iClip1 == 0 && player->AmmoCount(m_iPrimaryAmmoType) <= 0)
		player->QueueSuitSentence("!HEV_AMO0", false, 0.0f);
#endif
	// Each shot pushes the idle animation back by 5 s, so it does not cut into continued fire.
	SetIdleTime(now + kSampleGunIdleInterval);
}

void CWeaponMP5::IdleUpdate()
{
	SampleGunIdle(*this);
}
