// The pump shotgun, compiled into both libraries; the client's fire flash is
// with the other client weapon looks (client/game/zyrweaponbase_view.cpp).
#include "game_shared/player/weaponshotgun.h"

#include "game_shared/entity/bullets.h"
#include "game_shared/player/firebullets.h"
#include "game_shared/player/zyrfirearms.h"
#include "game_shared/util/gametime.h"
#include "game_shared/game/zyrweaponalias.h"
#include "sharedzyrfirearms.h"

#ifdef CLIENT_DLL
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Slot 0 is a filler entry and is never handed to the table: Setup below gets p + 1 and a count of
// 2, the base class table and the reload state.
ReceiveProp s_ShotgunProps[3];
ReceivePropTable s_ShotgunTable;

struct ShotgunTable
{
	ShotgunTable()
	{
		ReceiveProp *p = s_ShotgunProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_WeaponZyrBaseFirearm::GetReceiveTable());
		MakeReceivePropInteger(p[2], "m_fInSpecialReload",
			static_cast<int>(offsetof(C_WeaponShotgun, m_fInSpecialReload)), 4);
		s_ShotgunTable.Setup(p + 1, 2, "DT_WeaponShotgun");
	}
} s_ShotgunTables;

// The record carries the server's class name, "CWeaponShotgun", while it creates a
// C_WeaponShotgun. The string is a literal, so the header's renaming macro does not touch it.
CClientClassRecord s_ShotgunClass("CWeaponShotgun", CreateNetworkedEntityOf<C_WeaponShotgun>, nullptr,
	&s_ShotgunTable);
CClassMapRegistration<C_WeaponShotgun> s_ShotgunFactory("weapon_supa7", "C_WeaponShotgun");
// PrecacheWeaponClass creates the weapon through the class map, so this entry depends on the
// classname registered just above.
CPrecacheRegistration s_ShotgunPrecache(PrecacheWeaponClass, "weapon_supa7");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_WeaponShotgun, s_ShotgunClass, s_ShotgunTable)

BEGIN_PREDICTION_DESC(C_WeaponShotgun)
END_PREDICTION_DESC()
#else
REGISTER_ENTITY_FACTORY(weapon_supa7, CWeaponShotgun);

// The reload state travels as 2 unsigned bits, room for 0 to 3. States 0, 1 and 2 are in use; a
// value above 3 would need more bits.
BEGIN_SEND_TABLE(DT_WeaponShotgun)
	MakeSendPropTable("baseclass", 0, &DT_WeaponZyrBaseFirearm),
	MakeSendPropInteger("m_fInSpecialReload", static_cast<int>(offsetof(CWeaponShotgun, m_fInSpecialReload)), 4,
		2, SPROP_UNSIGNED),
END_SEND_TABLE(DT_WeaponShotgun)

IMPLEMENT_SERVER_CLASS_RECORD(CWeaponShotgun, DT_WeaponShotgun)

static PrecacheRegistration s_ShotgunPrecache(PrecacheClassByName, "weapon_supa7");
#endif

namespace
{
// Shots are at least this far apart, and nothing idles before it passes.
const float kPumpInterval = 1.2f;
const float kPumpDelay = 0.5f;
const float kBuckshotSpread = 0.0675f;
const float kReloadStep = 0.5f;
// How long state 2 lasts: the shell counts as loaded only once this has passed on the idle clock.
const float kShellInsert = 0.45f;
const float kReloadEndIdle = 1.5f;

// The shotgun's view kick: the firearms' draw with the MX's ranges.
const ZyrFirearmTraits kShotgunKick = {.weaponId = 2};
} // namespace

CWeaponShotgun::CWeaponShotgun()
{
	// Only a starting value: the inherited frame step keeps moving it. At rest on the ground it
	// falls by 1.2 per second down to 0, which narrows a slug's spread from 0.0819 to 0.0349.
	m_fAccuracy = 0.9f;
	m_flSpreadMax = 0.7f;
	m_bFiresUnderwater = true;
	m_iFireModeCount = 1;
	m_bCanAim = false;
}

#ifndef CLIENT_DLL
CServerClassRecord *CWeaponShotgun::GetNetworkClass()
{
	return &g_CWeaponShotgun_ServerClass;
}
#endif

void CWeaponShotgun::FirePrimary()
{
	const float now = Now();
	// The pump interval is measured from the last shot, because the inherited frame step moves the
	// next primary attack time to 0.1 s before now whenever the trigger is up. That time alone
	// would let quick clicks beat the 1.2 s.
	if (!(now > m_flLastShotFired + kPumpInterval) || m_bLoadingSlug)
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

	// The round is taken before anything else, so the clip tests further down see what is left:
	// firing the last round gives an idle delay of 0.875 s, any earlier one 2.5 s.
	SetClip1(m_iClip1 - 1);
#ifdef CLIENT_DLL
	player->TriggerMuzzleFlash();
	player->SetPlayerAnimation(PLAYER_ANIM_ATTACK1);
#else
	player->ShowMuzzleFlash();
	player->SetAnimation(PLAYER_ANIM_ATTACK1);
#endif

	// Shots leave from the eyes (shifted by the lean), where the player's
	// weapons fire from.
	const Vector source = player->GetEyePoint();
	const QAngle &eye = player->GetEyeOrientation();
	const QAngle &punch = player->m_Local.m_vecPunchAngle;
	if (m_bSlugLoaded)
	{
		// At accuracy 0.9 the unaimed spread is 0.9 * 0.05226 + 0.0349 = 0.0819.
		const float spread = bAimed ? m_fAccuracy * 0.01745f + 0.00873f : m_fAccuracy * 0.05226f + 0.0349f;
		const QAngle aim(eye.x + punch.x, eye.y + punch.y, eye.z + punch.z);
		// The slug flies with the M41L's script.
		FX_FireBullets(player->EntityIndex(), source, aim, ZYR_WEAPON_M41L, 0, ShotSeed(), spread, false);
		// A slug is counted when it is fired, not when it is loaded. FireSecondary refuses while
		// one is loaded, so the same slug cannot be loaded twice.
		--m_iSlugsLeft;
		m_bSlugLoaded = false;
		PlayViewModelActivity(ACT_VM_PRIMARYATTACK);
	}
	else
	{
		// Buckshot follows the punch twice over, a slug once: a punch pitch of -2 moves the
		// buckshot by -4 degrees.
		const QAngle aim(eye.x + 2.0f * punch.x, eye.y + 2.0f * punch.y, eye.z + 2.0f * punch.z);
		FX_FireBullets(player->EntityIndex(), source, aim, GetWeaponId(), 0, ShotSeed(), kBuckshotSpread, false);
		PlayViewModelActivity(ACT_VM_SECONDARYATTACK);
	}

	if (m_iClip1 > 0)
		m_flPumpTime = now + kPumpDelay;
	SetNextPrimaryAttack(now + kPumpInterval);
	SetNextSecondaryAttack(now + kPumpInterval);
	SetIdleTime(now + (m_iClip1 > 0 ? 2.5f : 0.875f));
	// A shot breaks off a running reload. A shell still in state 2 has not been counted yet, so
	// neither clip nor reserve changes for it.
	m_fInSpecialReload = 0;
	m_flLastShotFired = now;

	// The aim was worked out from the old punch above, so the reset and the new kick must stay
	// behind the bullets.
	player->ResetViewPunch(0.0f);
	ShowFireFlash();
	ApplyViewKick();
}

// Only starts the loading; IdleUpdate does the rest. Started at 10.0, the slug goes in at 10.5 at
// the earliest, the pump follows at 11.0 and the secondary attack opens at 11.5. The clip needs a
// free place, since the slug adds a round.
void CWeaponShotgun::FireSecondary()
{
	const float now = Now();
	if (m_iSlugsLeft <= 0 || m_flNextPrimaryAttack > now || m_flNextSecondaryAttack > now ||
		m_fInSpecialReload != 0 || m_iClip1 >= GetClipSize() || m_bLoadingSlug || m_bSlugLoaded)
		return;
	CZYRPlayer *player = ZyrOwner();
	if (player && player->m_iSprint == 1)
		return;
	SetAimed(false);
	m_bLoadingSlug = true;
	PlayViewModelActivity(ACT_SHOTGUN_RELOAD_START);
	SetIdleTime(now + 0.5f);
	SetNextPrimaryAttack(now + 1.5f);
	SetNextSecondaryAttack(now + 1.5f);
}

// Takes one step per call, with the state kept in m_fInSpecialReload. With nothing to load, or
// before the next primary attack time, it answers true without taking a step.
bool CWeaponShotgun::StartReload()
{
	CZYRPlayer *player = ZyrOwner();
	if (!player || player->m_iSprint == 1)
		return false;
	const float now = Now();
	if (player->AmmoCount(m_iPrimaryAmmoType) <= 0 || m_iClip1 == GetClipSize() || m_flNextPrimaryAttack > now)
		return true;
	if (m_bLoadingSlug)
		return false;
	SetAimed(false);

	switch (m_fInSpecialReload)
	{
	case 0:
#ifdef CLIENT_DLL
		player->SetPlayerAnimation(PLAYER_ANIM_RELOAD);
#else
		player->SetAnimation(PLAYER_ANIM_RELOAD);
		TriggerOwnerAnimEvent();
#endif
		PlayViewModelActivity(ACT_SHOTGUN_RELOAD_START);
		m_fInSpecialReload = 1;
		player->SetNextAttackTime(now + kReloadStep);
		SetNextPrimaryAttack(now + kReloadStep);
		SetNextSecondaryAttack(now + kReloadStep);
		SetIdleTime(now + kReloadStep);
		// Remembered until the reload ends, where IdleUpdate then plays the pump instead of the
		// plain finish.
		if (m_iClip1 == 0)
			m_bNeedsPump = true;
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
		// Clip and reserve change in the same step. No idle time is set, so the next idle step can
		// begin the following shell at once.
		SetClip1(m_iClip1 + 1);
		player->RemoveAmmo(1, m_iPrimaryAmmoType);
		m_fInSpecialReload = 1;
		break;
	}
	return true;
}

// Drives both the slug loading and the shell reload: each stage sets an idle time, and the next
// stage runs once that has passed.
void CWeaponShotgun::IdleUpdate()
{
	const float now = Now();
	if (!(now > m_flLastShotFired + kPumpInterval))
		return;
	if (m_flPumpTime != 0.0f && m_flPumpTime < now)
		m_flPumpTime = 0.0f;
	if (m_flTimeWeaponIdle > now)
		return;

	// The activity first: starting it sets an idle time of its own, which
	// the shotgun's replaces.
	if (m_bLoadingSlug)
	{
		if (m_bSlugLoaded)
		{
			PlayViewModelActivity(ACT_SHOTGUN_PUMP);
			PlayWeaponSound(SPECIAL2);
			m_bLoadingSlug = false;
			SetIdleTime(now + 0.85f);
		}
		else
		{
			PlayViewModelActivity(ACT_VM_RELOAD);
			PlayWeaponSound(SPECIAL1);
			m_bSlugLoaded = true;
			SetClip1(m_iClip1 + 1);
			SetIdleTime(now + 0.5f);
		}
		return;
	}

	if (m_fInSpecialReload == 0)
	{
		// No idle time is set here, so the one that starting the activity sets stays in force.
		PlayViewModelActivity(ACT_VM_IDLE);
		return;
	}
	// The reload goes on until the tube holds the script's clip size, the
	// limit the reload itself stops at (a fixed 7 here would never end the
	// reload of a smaller tube, and stop a larger one short).
	auto *owner = OwnerCharacter();
	if (m_iClip1 < GetClipSize() && owner && owner->AmmoCount(m_iPrimaryAmmoType) > 0)
	{
		StartReload();
		return;
	}
	if (m_bNeedsPump)
	{
		PlayViewModelActivity(ACT_SHOTGUN_PUMP);
		PlayWeaponSound(SPECIAL2);
		m_bNeedsPump = false;
	}
	else
	{
		PlayViewModelActivity(ACT_SHOTGUN_RELOAD_FINISH);
	}
	m_fInSpecialReload = 0;
	SetIdleTime(now + kReloadEndIdle);
}

// The shotgun has no traits of its own as the other guns do, so it passes kShotgunKick. Client and
// server draw from the same seed and add the same punch.
void CWeaponShotgun::ApplyViewKick()
{
	CZYRPlayer *player = ZyrOwner();
	if (!player)
		return;
	player->AddViewPunch(DrawZyrFirearmViewKick(*this, kShotgunKick));
}
