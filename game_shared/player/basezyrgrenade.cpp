// The hand grenades, compiled into both libraries; the throw itself (the
// projectile, the round, the switch or removal after it) is the server's.
#include "game_shared/player/basezyrgrenade.h"

#include "game_shared/player/basegrenadeprojectile.h"
#include "game_shared/player/zyrfirearms.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/gametime.h"
#include "sharedzyrfirearms.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

// Drives a hand grenade from pin to throw to redraw through three networked fields: the pin flag,
// the throw time and the redraw flag. FirePrimary sets the first, and PostFrameUpdate then moves
// the cycle on by at most one stage a call, so the order of its tests is the order of the throw.
// On the server the release goes through ThrowNow, ThrowFrom and the virtual EmitGrenade; on the
// client it only sets the redraw flag. ResetCycle returns all three fields to rest whenever the
// weapon is taken out or holstered.
#define GRENADE_WEAPON_OFFSET(field) static_cast<int>(offsetof(CBaseZYRGrenade, field))

#ifdef CLIENT_DLL
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Element 0 of each array is a placeholder that Setup skips, so an array holds one element more
// than its table: 5 here for 4 properties.
ReceiveProp s_BaseGrenadeProps[5];
ReceivePropTable s_BaseGrenadeTable;
ReceiveProp s_FragProps[2];
ReceivePropTable s_FragTable;
ReceiveProp s_SmokeProps[2];
ReceivePropTable s_SmokeTable;

struct GrenadeTables
{
	GrenadeTables()
	{
		ReceiveProp *p = s_BaseGrenadeProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_WeaponZYRBase::GetReceiveTable());
		// The flags are one byte each: they store 0 or 1.
		MakeReceivePropIntegerWithSetter<bool>(p[2], "m_bRedraw", GRENADE_WEAPON_OFFSET(m_bRedraw));
		MakeReceivePropIntegerWithSetter<bool>(p[3], "m_bPinPulled", GRENADE_WEAPON_OFFSET(m_bPinPulled));
		MakeReceivePropFloat(p[4], "m_fThrowTime", GRENADE_WEAPON_OFFSET(m_fThrowTime), 4, 0,
			ReceiveProxy_FloatToFloat);
		// The count must follow the array: p + 1 with 4 covers the base class table, the redraw,
		// the pin and the throw time.
		s_BaseGrenadeTable.Setup(p + 1, 4, "DT_BaseZYRGrenade");
		MakeReceivePropInteger(s_FragProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_FragProps[1], "baseclass", 0, 0, &s_BaseGrenadeTable);
		s_FragTable.Setup(s_FragProps + 1, 1, "DT_ZYRGrenade");
		MakeReceivePropInteger(s_SmokeProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_SmokeProps[1], "baseclass", 0, 0, &s_BaseGrenadeTable);
		s_SmokeTable.Setup(s_SmokeProps + 1, 1, "DT_ZYRSmokeGrenade");
	}
} s_GrenadeTables;

CClientClassRecord s_BaseGrenadeClass("CBaseZYRGrenade", CreateNetworkedEntityOf<C_BaseZYRGrenade>, nullptr,
	&s_BaseGrenadeTable);
CClientClassRecord s_FragClass("CZYRGrenade", CreateNetworkedEntityOf<C_ZYRGrenade>, nullptr, &s_FragTable);
CClientClassRecord s_SmokeClass("CZYRSmokeGrenade", CreateNetworkedEntityOf<C_ZYRSmokeGrenade>, nullptr,
	&s_SmokeTable);
CClassMapRegistration<C_BaseZYRGrenade> s_BaseGrenadeFactory("weapon_basezyrgrenade", "C_BaseZYRGrenade");
CClassMapRegistration<C_ZYRGrenade> s_FragFactory("weapon_grenade", "C_ZYRGrenade");
CClassMapRegistration<C_ZYRSmokeGrenade> s_SmokeFactory("weapon_smokegrenade", "C_ZYRSmokeGrenade");
CPrecacheRegistration s_FragPrecache(PrecacheWeaponClass, "weapon_grenade");
CPrecacheRegistration s_SmokePrecache(PrecacheWeaponClass, "weapon_smokegrenade");

// The throw time an armed throw waits.
const float kArmedThrowDelay = 0.1f;
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_BaseZYRGrenade, s_BaseGrenadeClass, s_BaseGrenadeTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_ZYRGrenade, s_FragClass, s_FragTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_ZYRSmokeGrenade, s_SmokeClass, s_SmokeTable)

BEGIN_PREDICTION_DESC(C_BaseZYRGrenade)
	DEFINE_PRED_FIELD(m_bRedraw, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
END_PREDICTION_DESC()
BEGIN_PREDICTION_DESC(C_ZYRGrenade)
END_PREDICTION_DESC()
BEGIN_PREDICTION_DESC(C_ZYRSmokeGrenade)
END_PREDICTION_DESC()
#else
REGISTER_ENTITY_FACTORY(weapon_basezyrgrenade, CBaseZYRGrenade);
REGISTER_ENTITY_FACTORY(weapon_grenade, CZYRGrenade);
REGISTER_ENTITY_FACTORY(weapon_smokegrenade, CZYRSmokeGrenade);

static PrecacheRegistration s_GrenadePrecache(PrecacheClassByName, "weapon_grenade");
static PrecacheRegistration s_SmokeGrenadePrecache(PrecacheClassByName, "weapon_smokegrenade");

// Only the redraw flag is described here; the pin, the throw time and the pin-ready time are not.
BEGIN_DATADESC(CBaseZYRGrenade)
	DEFINE_FIELD(m_bRedraw, FIELD_BOOLEAN),
END_DATADESC()

BEGIN_SEND_TABLE(DT_BaseZYRGrenade)
	MakeSendPropTable("baseclass", 0, &DT_WeaponZYRBase),
	MakeSendPropBool("m_bRedraw", GRENADE_WEAPON_OFFSET(m_bRedraw), 1),
	MakeSendPropBool("m_bPinPulled", GRENADE_WEAPON_OFFSET(m_bPinPulled), 1),
	MakeSendPropFloat("m_fThrowTime", GRENADE_WEAPON_OFFSET(m_fThrowTime), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_BaseZYRGrenade)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseZYRGrenade, DT_BaseZYRGrenade)

BEGIN_SEND_TABLE(DT_ZYRGrenade)
	MakeSendPropTable("baseclass", 0, &DT_BaseZYRGrenade),
END_SEND_TABLE(DT_ZYRGrenade)

IMPLEMENT_SERVER_CLASS_RECORD(CZYRGrenade, DT_ZYRGrenade)

BEGIN_SEND_TABLE(DT_ZYRSmokeGrenade)
	MakeSendPropTable("baseclass", 0, &DT_BaseZYRGrenade),
END_SEND_TABLE(DT_ZYRSmokeGrenade)

IMPLEMENT_SERVER_CLASS_RECORD(CZYRSmokeGrenade, DT_ZYRSmokeGrenade)
#endif

namespace
{
#ifndef CLIENT_DLL
// The cap takes effect from a throw pitch of -35, since (90 + 35) x 6 = 750, which is a view about
// 28 degrees above level.
const float kHandThrowSpeedCap = 750.0f;
// Reached already at a view 30 degrees below level: the throw pitch is 23.3 and (90 - 23.3) x 6 =
// 400. Anything higher is capped.
const float kDyingTossSpeedCap = 400.0f;
// How far in front of the eyes a grenade leaves the hand.
const float kReleaseDistance = 16.0f;
#endif
// The owner's animation event of a throw.
const int kThrowAnimEvent = 2;

#ifndef CLIENT_DLL
QAngle ThrowSpin()
{
	return QAngle(600.0f, static_cast<float>(RandomInt(-1200, 1200)), 0.0f);
}
#endif
} // namespace

#ifndef CLIENT_DLL
CServerClassRecord *CBaseZYRGrenade::GetNetworkClass()
{
	return &g_CBaseZYRGrenade_ServerClass;
}

CServerClassRecord *CZYRGrenade::GetNetworkClass()
{
	return &g_CZYRGrenade_ServerClass;
}

CServerClassRecord *CZYRSmokeGrenade::GetNetworkClass()
{
	return &g_CZYRSmokeGrenade_ServerClass;
}

void CZYRGrenade::EmitGrenade(const Vector &origin, const QAngle &angles, const Vector &velocity,
	const QAngle &angularImpulse, CBaseCombatCharacter *thrower)
{
	CGrenadeProjectile::Create(origin, angles, velocity, angularImpulse, thrower);
}

void CZYRSmokeGrenade::EmitGrenade(const Vector &origin, const QAngle &angles, const Vector &velocity,
	const QAngle &angularImpulse, CBaseCombatCharacter *thrower)
{
	CSmokeGrenadeProjectile::Create(origin, angles, velocity, angularImpulse, thrower);
}
#endif

// m_flPinReadyTime keeps its old value: it is read only while the pin is pulled, and FirePrimary
// sets it together with the pin.
void CBaseZYRGrenade::ResetCycle()
{
	ChangeNetworked(m_bRedraw, false);
	ChangeNetworked(m_bPinPulled, false);
	ChangeNetworked(m_fThrowTime, 0.0f);
}

bool CBaseZYRGrenade::TakeOut()
{
	CZYRPlayer *player = ZyrOwner();
	if (player && player->HasControlledEntity())
		return false;
	ResetCycle();
	return BaseClass::TakeOut();
}

bool CBaseZYRGrenade::Holster(CWeaponZYRBase::BaseClass *switchingTo)
{
	// A pulled pin is simply forgotten here: nothing is thrown and no round is taken.
	ResetCycle();
#ifndef CLIENT_DLL
	CBasePlayer *player = OwnerPlayer();
	if (player && player->AmmoCount(m_iPrimaryAmmoType) <= 0)
	{
		player->DropWeapon(this, nullptr, nullptr);
		UTIL_RemoveEntity(this);
	}
#endif
	// Runs even after the removal was requested above, so the caller gets the base's answer in
	// either case.
	return BaseClass::Holster(switchingTo);
}

bool CBaseZYRGrenade::StartReload()
{
	CZYRPlayer *player = ZyrOwner();
	if (player && player->HasControlledEntity())
		return false;
	// True with no redraw pending, and also when an attack time is still running; in both cases
	// nothing changes.
	if (!m_bRedraw)
		return true;
	const float now = Now();
	if (m_flNextPrimaryAttack <= now && m_flNextSecondaryAttack <= now)
	{
		// Played before the duration is read, so that the duration is the draw animation's.
		// m_bRedraw stays set, and FirePrimary keeps refusing until ResetCycle clears it.
		PlayViewModelActivity(ACT_VM_DRAW);
		const float ready = now + ViewModelSequenceDuration();
		SetNextPrimaryAttack(ready);
		SetNextSecondaryAttack(ready);
		SetIdleTime(ready);
	}
	return true;
}

void CBaseZYRGrenade::FirePrimary()
{
	// A second pull is refused while the pin is out or a redraw is pending; otherwise the held
	// button would restart the pin animation and push its end back.
	if (m_bRedraw || m_bPinPulled)
		return;
	auto *owner = OwnerCharacter();
	CZYRPlayer *player = ZyrOwner();
	// The round is only checked here; the server takes it in PostFrameUpdate when the grenade
	// leaves the hand.
	if (!owner || (player && player->HasControlledEntity()) || owner->AmmoCount(m_iPrimaryAmmoType) < 1)
		return;
	PlayViewModelActivity(ACT_VM_PULLPIN);
	ChangeNetworked(m_bPinPulled, true);
	const float ready = Now() + ViewModelSequenceDuration();
	SetIdleTime(ready);
	m_flPinReadyTime = ready;
	SetNextPrimaryAttack(ready);
}

void CBaseZYRGrenade::PostFrameUpdate()
{
	CZYRPlayer *player = ZyrOwner();
	if (!player || player->HasControlledEntity() || !player->ViewModel(m_nViewModelIndex))
		return;
	const float now = Now();

	if (m_bPinPulled)
	{
		// The throw waits for the pin animation and for attack to be up.
		if (!(m_flPinReadyTime < now) || (player->m_nButtons & IN_ATTACK))
			return;
		ChangeNetworked(m_bPinPulled, false);
		PlayViewModelActivity(ACT_VM_THROW);
		SetIdleTime(now + ViewModelSequenceDuration());
		player->DoAnimationEvent(kThrowAnimEvent);
		// The release test below is strict, so it cannot pass at this same time. With the pin
		// ready at 12.00 and attack up, an update at 12.01 starts the throw and one at 12.02
		// releases it.
		ChangeNetworked(m_fThrowTime, now);
		m_flPinReadyTime = 0.0f;
		return;
	}

	// Zero means no throw is pending, hence the first test.
	if (m_fThrowTime > 0.0f && m_fThrowTime < now)
	{
		ChangeNetworked(m_fThrowTime, 0.0f);
#ifdef CLIENT_DLL
		ReleaseThrow();
#else
		ThrowNow();
		player->RemoveAmmo(1, m_iPrimaryAmmoType);
#endif
		return;
	}

	// The base update runs only without a pulled pin, a release in this call or a pending redraw.
	if (!m_bRedraw)
	{
		BaseClass::PostFrameUpdate();
		return;
	}

	// Waiting for the redraw: the server clears it, switching away first
	// when the idle time has passed.
#ifndef CLIENT_DLL
	if (m_flTimeWeaponIdle < now)
	{
		// The thrown round is already gone from this count: throwing one of 2 leaves 1 and
		// switches away, throwing the last leaves 0 and discards the weapon.
		if (player->AmmoCount(m_iPrimaryAmmoType) > 0)
		{
			player->SwitchToNextBestWeapon(this);
		}
		else
		{
			player->DropWeapon(this, nullptr, nullptr);
			UTIL_RemoveEntity(this);
		}
	}
#endif
}

#ifdef CLIENT_DLL
void CBaseZYRGrenade::ArmThrow()
{
	// PostFrameUpdate releases it on the first update past this time: armed at 5.0, it goes after
	// 5.1.
	ChangeNetworked(m_fThrowTime, Now() + kArmedThrowDelay);
}

void CBaseZYRGrenade::ReleaseThrow()
{
	ChangeNetworked(m_bRedraw, true);
	ChangeNetworked(m_fThrowTime, 0.0f);
}

void CBaseZYRGrenade::ReleaseDrop()
{
	ReleaseThrow();
}

void CBaseZYRGrenade::ReleaseAlternate()
{
	ReleaseThrow();
}
#else
// Level aim (0) becomes -10, so the grenade leaves 10 degrees upward at (90 + 10) x 6 = 600.
// Aiming 45 down gives 40 and a speed of 300; aiming 30 up, passed as 330, gives about -36.7 and
// 760, cut to 750 for a hand throw. The second branch counts upward pitches back from 360.
void CBaseZYRGrenade::ComputeThrow(const QAngle &eyeAngles, float speedCap, Vector *forward, float *speed)
{
	QAngle angles = eyeAngles;
	const float pitch = angles.x;
	if (pitch < 90.0f)
		angles.x = -10.0f + pitch * (100.0f / 90.0f);
	else
		angles.x = -10.0f - (360.0f - pitch) * (80.0f / 90.0f);
	float value = (90.0f - angles.x) * 6.0f;
	if (value > speedCap)
		value = speedCap;
	*speed = value;
	AnglesToVectors(angles, forward, nullptr, nullptr);
}

void CBaseZYRGrenade::ThrowFrom(const Vector &eye, float speedCap)
{
	CBasePlayer *player = OwnerPlayer();
	if (!player)
		return;
	Vector forward;
	float speed;
	ComputeThrow(player->GetEyeOrientation(), speedCap, &forward, &speed);
	const Vector start = eye + forward * kReleaseDistance;
	// The player's own velocity is added after the cap, so a grenade thrown while running forward
	// can fly faster than speedCap.
	const Vector velocity = forward * speed + player->CurrentAbsVelocity();
	EmitGrenade(start, QAngle(0, 0, 0), velocity, ThrowSpin(), player);
	// Sends PostFrameUpdate to its redraw stage and blocks FirePrimary. Without an owner the early
	// return leaves both fields as they were.
	ChangeNetworked(m_bRedraw, true);
	ChangeNetworked(m_fThrowTime, 0.0f);
}

void CBaseZYRGrenade::ThrowNow()
{
	CBasePlayer *player = OwnerPlayer();
	if (player)
		ThrowFrom(player->WeaponFirePosition(), kHandThrowSpeedCap);
}

void CBaseZYRGrenade::ThrowGrenade()
{
	CBasePlayer *player = OwnerPlayer();
	if (!player)
		return;
	// Must come before the drop, because ThrowFrom finds the player through the weapon's owner.
	ThrowFrom(player->CurrentAbsOrigin() + player->GetEyeOffset(), kDyingTossSpeedCap);
	player->DropWeapon(this, nullptr, nullptr);
	UTIL_RemoveEntity(this);
}
#endif
