// The game's firearm base, compiled into both libraries; the client's fire
// flash is client/game/zyrweaponbase_view.cpp.
#include "game_shared/player/zyrfirearmbase.h"

#include <algorithm>

#include "game_shared/player/usercmd.h"
#include "sharedweapon.h"

#ifdef CLIENT_DLL
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_FirearmProps[3];
ReceivePropTable s_FirearmTable;

struct FirearmTable
{
	FirearmTable()
	{
		ReceiveProp *p = s_FirearmProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_WeaponZYRBase::GetReceiveTable());
		MakeReceivePropInteger(
			p[2], "m_iFireMode", static_cast<int>(offsetof(C_WeaponZyrBaseFirearm, m_iFireMode)), 4);
		s_FirearmTable.Setup(p + 1, 2, "DT_WeaponZyrBaseFirearm");
	}
} s_FirearmTables;

CClientClassRecord s_FirearmClass("CWeaponZyrBaseFirearm", CreateNetworkedEntityOf<C_WeaponZyrBaseFirearm>, nullptr,
	&s_FirearmTable);
CClassMapRegistration<C_WeaponZyrBaseFirearm> s_FirearmFactory("weapon_zyrbasefirearm", "C_WeaponZyrBaseFirearm");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_WeaponZyrBaseFirearm, s_FirearmClass, s_FirearmTable)

// Nothing beyond the weapon base's fields is predicted.
BEGIN_PREDICTION_DESC(C_WeaponZyrBaseFirearm)
END_PREDICTION_DESC()
#else
REGISTER_ENTITY_FACTORY(weapon_zyrbasefirearm, CWeaponZyrBaseFirearm);

BEGIN_SEND_TABLE(DT_WeaponZyrBaseFirearm)
	MakeSendPropTable("baseclass", 0, &DT_WeaponZYRBase),
	MakeSendPropInteger(
		"m_iFireMode", static_cast<int>(offsetof(CWeaponZyrBaseFirearm, m_iFireMode)), 4, 32),
END_SEND_TABLE(DT_WeaponZyrBaseFirearm)

IMPLEMENT_SERVER_CLASS_RECORD(CWeaponZyrBaseFirearm, DT_WeaponZyrBaseFirearm)
#endif

namespace
{
// Accuracy grows per second in the air and while running unaimed, falls
// per second while crouched and always.
const float kAccuracyAirborne = 3.0f;
const float kAccuracyRunning = 2.0f;
const float kAccuracyCrouched = 1.0f;
const float kAccuracyRecovery = 1.2f;
// Horizontal speed above which the owner counts as running.
const float kRunningSpeed = 5.0f;
// Attacks and idles wait this long after the weapon is lowered or raised.
const float kLowerDelay = 0.125f;
// Seconds between two fire-mode switches.
const float kFireModeDelay = 0.65f;
// Idle intervals with rounds in the clip and with an empty clip.
const float kFirearmIdleInterval = 5.0f;
const float kEmptyIdleInterval = 0.4f;
// An empty clip reloads by itself this long after the next primary attack
// time has passed.
const float kAutoReloadDelay = 0.2f;
// The trigger's released attack time lies this far before now.
const float kReleasedAttackLead = 0.1f;
} // namespace

CWeaponZyrBaseFirearm::CWeaponZyrBaseFirearm()
{
	m_flAccuracyMin = 0.0f;
	m_flAccuracyMax = 1.0f;
}

#ifndef CLIENT_DLL
CServerClassRecord *CWeaponZyrBaseFirearm::GetNetworkClass()
{
	return &g_CWeaponZyrBaseFirearm_ServerClass;
}
#endif

bool CWeaponZyrBaseFirearm::OwnerIsControlled() const
{
	const CZYRPlayer *player = ZyrOwner();
	return player && player->HasControlledEntity();
}

void CWeaponZyrBaseFirearm::SetAccuracy(float accuracy)
{
	if (m_fAccuracy != accuracy)
	{
#ifndef CLIENT_DLL
		NoteNetworkVarChanged(&m_fAccuracy);
#endif
		m_fAccuracy = accuracy;
	}
}

void CWeaponZyrBaseFirearm::SetFireMode(int mode)
{
	if (m_iFireMode != mode)
	{
#ifndef CLIENT_DLL
		NoteNetworkVarChanged(&m_iFireMode);
#endif
		m_iFireMode = mode;
	}
}

void CWeaponZyrBaseFirearm::UpdateAccuracy(CZYRPlayer *player, float dt)
{
	float accuracy = m_fAccuracy;
	if (!(player->m_fFlags & FL_ONGROUND))
		accuracy += dt * kAccuracyAirborne;
	const Vector &velocity = player->CurrentAbsVelocity();
	const float horizontalSpeed = Vector(velocity.x, velocity.y, 0.0f).Length();
	if (horizontalSpeed > kRunningSpeed && !bAimed)
		accuracy += dt * kAccuracyRunning;
	if (player->m_fFlags & FL_DUCKING)
		accuracy -= dt * kAccuracyCrouched;
	accuracy -= dt * kAccuracyRecovery;
	if (accuracy > m_flAccuracyMax)
		accuracy = m_flAccuracyMax;
	else if (accuracy < m_flAccuracyMin)
		accuracy = m_flAccuracyMin;
	SetAccuracy(accuracy);
}

void CWeaponZyrBaseFirearm::PostFrameUpdate()
{
	CZYRPlayer *player = ZyrOwner();
	if (!player)
	{
		GameWeaponFrameUpdate();
		return;
	}
	const float now = gpGlobals->m_flCurTime;

	m_iSprinting = player->m_iSprint == 1 ? 1 : 0;
	UpdateAccuracy(player, now - m_flAccuracyTime);
	m_flAccuracyTime = now;

	// Sprinting holds the weapon lowered: no attack, no reload.
	if (m_iSprinting)
	{
		if (!m_iLowered)
		{
			m_iLowered = 1;
			PlayViewModelActivity(ACT_VM_LOWERED_TO_IDLE);
		}
		SetIdleTime(now + kLowerDelay);
		return;
	}
	// The first step after a sprint raises the weapon and blocks attacks.
	if (m_iLowered)
	{
		m_iLowered = 0;
		PlayViewModelActivity(ACT_VM_IDLE_TO_LOWERED);
		SetIdleTime(now + kLowerDelay);
		SetNextPrimaryAttack(now + kLowerDelay);
		SetNextSecondaryAttack(now + kLowerDelay);
		return;
	}

	if (player->m_afButtonReleased & IN_ATTACK)
		player->m_iShotsFired = 0;
	else if (!(player->m_nButtons & IN_ATTACK))
		SetNextPrimaryAttack(now - kReleasedAttackLead);
	else if (m_flNextPrimaryAttack < now && m_iClip1 <= 0)
		DryFire();
	GameWeaponFrameUpdate();
}

bool CWeaponZyrBaseFirearm::TakeOut()
{
	CZYRPlayer *player = ZyrOwner();
	if (player && player->HasControlledEntity())
		return false;
	if (player)
		player->m_iShotsFired = 0;
	SetAimed(false);
#ifdef CLIENT_DLL
	m_iAimState = ZYR_AIM_LOWERED;
	m_flAimTransitionEnd = 0.0f;
#endif
	return BaseClass::TakeOut();
}

bool CWeaponZyrBaseFirearm::ReloadOrSwitchAway()
{
	if (OwnerIsControlled())
		return false;
	m_bFireOnEmpty = false;
	const float now = gpGlobals->m_flCurTime;
	// The game never switches away from an empty gun by itself.
	if (!HasAnyAmmo() && m_flNextPrimaryAttack < now && m_flNextSecondaryAttack < now)
		return false;
	if (UsesPrimaryClip() && m_iClip1 == 0 && now - kAutoReloadDelay > m_flNextPrimaryAttack)
		return StartReload();
	return false;
}

void CWeaponZyrBaseFirearm::IdleUpdate()
{
	if (OwnerIsControlled() || !HasIdleTimeElapsed() || m_iLowered)
		return;
	const float now = gpGlobals->m_flCurTime;
	// The activity first: starting it sets its own idle time, which the
	// firearm's interval replaces.
	if (m_iClip1 > 0)
	{
		PlayViewModelActivity(ACT_VM_IDLE);
		SetIdleTime(now + kFirearmIdleInterval);
		return;
	}
	PlayViewModelActivity(ACT_VM_IDLE_EMPTY);
	SetIdleTime(now + kEmptyIdleInterval);
	if (m_bEmptyIdleArmed)
		StartReload();
	else
		m_bEmptyIdleArmed = true;
}

bool CWeaponZyrBaseFirearm::StartReload()
{
	CZYRPlayer *player = ZyrOwner();
	if (!player || player->HasControlledEntity() || player->m_iSprint == 1 ||
		player->AmmoCount(m_iPrimaryAmmoType) <= 0)
		return false;
	if (!BeginDefaultReload(GetClipSize(), GetClip2Size(), ACT_VM_RELOAD))
		return false;
#ifdef CLIENT_DLL
	player->SetPlayerAnimation(PLAYER_ANIM_RELOAD);
#else
	player->SetAnimation(PLAYER_ANIM_RELOAD);
	SetAimed(false);
	TriggerOwnerAnimEvent();
#endif
	player->m_iShotsFired = 0;
	m_bEmptyIdleArmed = false;
	m_bReloading = true;
	return true;
}

void CWeaponZyrBaseFirearm::FinishReload()
{
	CBaseCombatCharacter *owner = OwnerCharacter();
	if (owner)
	{
		// A fresh magazine: the rounds left in the old one are gone.
		if (UsesPrimaryClip())
		{
			const int rounds = std::min(GetClipSize(), owner->AmmoCount(m_iPrimaryAmmoType));
			SetClip1(rounds);
			owner->RemoveAmmo(rounds, m_iPrimaryAmmoType);
		}
		if (UsesSecondaryClip())
		{
			const int rounds = std::min(GetClip2Size(), owner->AmmoCount(m_iSecondaryAmmoType));
			SetClip2(rounds);
			owner->RemoveAmmo(rounds, m_iSecondaryAmmoType);
		}
	}
	m_bReloading = false;
	if (owner && m_bReloadsSingly)
		m_bInReload = false;
}

void CWeaponZyrBaseFirearm::FireSecondary()
{
	if (OwnerIsControlled())
		return;
	const float now = gpGlobals->m_flCurTime;
	if (m_iFireModeCount < 2 || m_flNextSecondaryAttack > now || m_iSprinting)
		return;
	SetFireMode((m_iFireMode + 1) % m_iFireModeCount);
	PlayViewModelActivity(ACT_VM_CHANGEMODE);
	SetNextPrimaryAttack(now + kFireModeDelay);
	SetNextSecondaryAttack(now + kFireModeDelay);
}

void CWeaponZyrBaseFirearm::DryFire()
{
	if (OwnerIsControlled())
		return;
	PlayWeaponSound(EMPTY);
	PlayViewModelActivity(ACT_VM_DRYFIRE);
	SetNextPrimaryAttack(gpGlobals->m_flCurTime + CurrentSequenceDuration());
}
