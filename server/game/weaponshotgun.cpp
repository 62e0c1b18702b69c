/*
 * Runs a pump shotgun whose shell-by-shell reload and hand-loaded special round are paced by the
 * weapon's idle time. StartReload and FireSecondary open a sequence, and IdleUpdate carries it on
 * by one step when the idle time has passed. m_fInSpecialReload holds the reload's place, while
 * m_bSpecialLoadPending and m_bSpecialChambered hold the special round's. A shot drops the reload
 * back to state 0, and a pending special load blocks both shots and reloads until its pump.
 */
#include "server/game/weaponshotgun.h"

#include "game_shared/player/firebullets.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/bullets.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "game_shared/player/zyrfirearms.h"
#include "server/game/zyrplayer.h"
#include "server/player/precacheregistration.h"

REGISTER_ENTITY_FACTORY(weapon_supa7, CWeaponShotgun);

// Two unsigned bits hold 0 to 3, enough for the reload states 0, 1 and 2; a state above 3 would
// not fit.
BEGIN_SEND_TABLE(DT_WeaponShotgun)
	MakeSendPropTable("baseclass", 0, &DT_WeaponZyrBaseFirearm),
	MakeSendPropInteger("m_fInSpecialReload", static_cast<int>(offsetof(CWeaponShotgun, m_fInSpecialReload)), 4,
		2, SPROP_UNSIGNED),
END_SEND_TABLE(DT_WeaponShotgun)

IMPLEMENT_SERVER_CLASS_RECORD(CWeaponShotgun, DT_WeaponShotgun)

namespace
{
PrecacheRegistration s_ShotgunPrecache(PrecacheClassByName, "weapon_supa7");

// Shots are at least this far apart, and nothing idles before it passes.
const float kPumpInterval = 1.2f;
const float kPumpDelay = 0.5f;
const float kBuckshotSpread = 0.0675f;
// The special round flies with the scoped Vazez's script.
const int kSpecialRoundWeaponId = 21;
// The idle step stops feeding shells here, whatever the clip size.
const int kTubeShells = 7;
const float kReloadStep = 0.5f;
const float kShellInsert = 0.45f;
const float kReloadEndIdle = 1.5f;

// The shotgun's view kick: the firearms' draw with the MX's ranges.
const ZyrFirearmTraits kShotgunKick = {.weaponId = 2};

float Now()
{
	return gpGlobals->m_flCurTime;
}

// The command seed as a shot carries it: its low 8 bits.
int ShotSeed()
{
	return GetPredictionSeed() & 0xFF;
}
} // namespace

CWeaponShotgun::CWeaponShotgun()
{
	m_fAccuracy = 0.9f;
	m_flSpreadMax = 0.7f;
	m_bFiresUnderwater = true;
	m_iFireModeCount = 1;
	m_bCanAim = false;
}

CServerClassRecord *CWeaponShotgun::GetNetworkClass()
{
	return &g_CWeaponShotgun_ServerClass;
}

void CWeaponShotgun::FirePrimary()
{
	const float now = Now();
	if (!(now > m_flLastShotTime + kPumpInterval) || m_bSpecialLoadPending)
		return;
	CZYRPlayer *player = ZyrOwner();
	if (!player || player->HasControlledEntity() || player->m_iSprint == 1)
		return;
	if (player->m_nWaterLevel == 3)
	{
		PlayEmptySound();
		SetNextPrimaryAttack(now + 0.4f);
		return;
	}
	if (m_iClip1 == 0)
	{
		PlayEmptySound();
		SetNextPrimaryAttack(now + 0.2f);
		return;
	}

	SetClip1(m_iClip1 - 1);
	player->ShowMuzzleFlash();
	player->SetAnimation(PLAYER_ANIM_ATTACK1);

	const QAngle &eye = player->GetEyeOrientation();
	const QAngle &punch = player->m_Local.m_vecPunchAngle;
	if (m_bSpecialChambered)
	{
		// With the constructor's accuracy of 0.9, the unaimed spread is 0.9 * 0.05226 + 0.0349,
		// about 0.082.
		const float spread = bAimed ? m_fAccuracy * 0.01745f + 0.00873f : m_fAccuracy * 0.05226f + 0.0349f;
		const QAngle aim(eye.x + punch.x, eye.y + punch.y, eye.z + punch.z);
		FX_FireBullets(player->EntityIndex(), player->WeaponFirePosition(), aim, kSpecialRoundWeaponId, 0,
			ShotSeed(), spread, false);
		// The special round is counted off here, when it is fired, not when it is loaded.
		--m_iSpecialRoundsLeft;
		m_bSpecialChambered = false;
		PlayViewModelActivity(ACT_VM_PRIMARYATTACK);
	}
	else
	{
		// Buckshot takes the view punch twice, the special round once: with the eye at 10 and a
		// punch of -2, buckshot leaves at 6 and a special round at 8.
		const QAngle aim(eye.x + 2.0f * punch.x, eye.y + 2.0f * punch.y, eye.z + 2.0f * punch.z);
		FX_FireBullets(player->EntityIndex(), player->WeaponFirePosition(), aim, GetWeaponId(), 0, ShotSeed(),
			kBuckshotSpread, false);
		PlayViewModelActivity(ACT_VM_SECONDARYATTACK);
	}

	if (m_iClip1 > 0)
		m_flPumpTime = now + kPumpDelay;
	SetNextPrimaryAttack(now + kPumpInterval);
	SetNextSecondaryAttack(now + kPumpInterval);
	// Set after the activity, which sets an idle time of its own. The 0.875 s after the last round
	// is shorter than the 1.2 s gate in IdleUpdate, so the gate decides there.
	SetIdleTime(now + (m_iClip1 > 0 ? 2.5f : 0.875f));
	m_fInSpecialReload = 0;
	m_flLastShotTime = now;

	player->ResetViewPunch(0.0f);
	ShowFireFlash();
	ApplyViewKick();
}

void CWeaponShotgun::FireSecondary()
{
	const float now = Now();
	// A chambered special round must be fired before another is loaded, and the clip needs a free
	// place because IdleUpdate adds the round to it.
	if (m_iSpecialRoundsLeft <= 0 || m_flNextPrimaryAttack > now || m_flNextSecondaryAttack > now ||
		m_fInSpecialReload != 0 || m_iClip1 >= GetClipSize() || m_bSpecialLoadPending || m_bSpecialChambered)
		return;
	CZYRPlayer *player = ZyrOwner();
	if (player && player->m_iSprint == 1)
		return;
	SetAimed(false);
	m_bSpecialLoadPending = true;
	PlayViewModelActivity(ACT_SHOTGUN_RELOAD_START);
	SetIdleTime(now + 0.5f);
	SetNextPrimaryAttack(now + 1.5f);
	SetNextSecondaryAttack(now + 1.5f);
}

bool CWeaponShotgun::StartReload()
{
	CZYRPlayer *player = ZyrOwner();
	if (!player || player->m_iSprint == 1)
		return false;
	const float now = Now();
	if (player->AmmoCount(m_iPrimaryAmmoType) <= 0 || m_iClip1 == GetClipSize() || m_flNextPrimaryAttack > now)
		return true;
	if (m_bSpecialLoadPending)
		return false;
	SetAimed(false);

	// Started at 0 s, state 1 waits until 0.5 s and state 2 until 0.95 s, then the shell moves
	// from the reserve to the clip. That last step leaves the idle time alone, so the next idle
	// step can begin another shell at once.
	switch (m_fInSpecialReload)
	{
	case 0:
		player->SetAnimation(PLAYER_ANIM_RELOAD);
		TriggerOwnerAnimEvent();
		PlayViewModelActivity(ACT_SHOTGUN_RELOAD_START);
		m_fInSpecialReload = 1;
		player->SetNextAttackTime(now + kReloadStep);
		SetNextPrimaryAttack(now + kReloadStep);
		SetNextSecondaryAttack(now + kReloadStep);
		SetIdleTime(now + kReloadStep);
		if (m_iClip1 == 0)
			m_bPumpAfterReload = true;
		break;
	case 1:
		if (m_flTimeWeaponIdle > now)
			break;
		m_fInSpecialReload = 2;
		PlayViewModelActivity(ACT_VM_RELOAD);
		PlayWeaponSound(SPECIAL1);
		SetIdleTime(now + kShellInsert);
		break;
	default:
		SetClip1(m_iClip1 + 1);
		player->RemoveAmmo(1, m_iPrimaryAmmoType);
		m_fInSpecialReload = 1;
		break;
	}
	return true;
}

void CWeaponShotgun::IdleUpdate()
{
	const float now = Now();
	if (!(now > m_flLastShotTime + kPumpInterval))
		return;
	// Reached only past the 1.2 s gate, so a pump time set 0.5 s after a shot is cleared at about
	// 1.2 s, not at 0.5 s.
	if (m_flPumpTime != 0.0f && m_flPumpTime < now)
		m_flPumpTime = 0.0f;
	if (m_flTimeWeaponIdle > now)
		return;

	// The activity first: starting it sets an idle time of its own, which
	// the shotgun's replaces.
	if (m_bSpecialLoadPending)
	{
		// After a secondary attack at 0 s the insert comes at 0.5 s and the pump at 1.0 s.
		// m_bSpecialChambered stays set after the pump, so the next shot is the special round; the
		// attack times set by FireSecondary run out at 1.5 s.
		if (m_bSpecialChambered)
		{
			PlayViewModelActivity(ACT_SHOTGUN_PUMP);
			PlayWeaponSound(SPECIAL2);
			m_bSpecialLoadPending = false;
			SetIdleTime(now + 0.85f);
		}
		else
		{
			PlayViewModelActivity(ACT_VM_RELOAD);
			PlayWeaponSound(SPECIAL1);
			m_bSpecialChambered = true;
			SetClip1(m_iClip1 + 1);
			SetIdleTime(now + 0.5f);
		}
		return;
	}

	if (m_fInSpecialReload == 0)
	{
		PlayViewModelActivity(ACT_VM_IDLE);
		return;
	}
	CBaseCombatCharacter *owner = OwnerCharacter();
	if (m_iClip1 < kTubeShells && owner && owner->AmmoCount(m_iPrimaryAmmoType) > 0)
	{
		StartReload();
		return;
	}
	if (m_bPumpAfterReload)
	{
		PlayViewModelActivity(ACT_SHOTGUN_PUMP);
		PlayWeaponSound(SPECIAL2);
		m_bPumpAfterReload = false;
	}
	else
	{
		PlayViewModelActivity(ACT_SHOTGUN_RELOAD_FINISH);
	}
	m_fInSpecialReload = 0;
	SetIdleTime(now + kReloadEndIdle);
}

void CWeaponShotgun::ApplyViewKick()
{
	CZYRPlayer *player = ZyrOwner();
	if (!player)
		return;
	player->AddViewPunch(DrawZyrFirearmViewKick(*this, kShotgunKick));
}
