/*
 * Runs a hand grenade weapon through a cycle of pulling the pin, throwing, and then switching away
 * or removing the weapon. FirePrimary starts the cycle, and PostFrameUpdate moves it on each frame
 * using m_bPinPulled, m_fThrowTime and m_bRedraw in that order. ThrowFrom works out the launch and
 * calls EmitGrenade, which the two concrete weapons override to create their own projectile.
 * Taking out or holstering the weapon resets the cycle, so a pulled pin is forgotten without a
 * throw.
 */
#include "server/game/basezyrgrenade.h"

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/game/basegrenadeprojectile.h"
#include "server/game/zyrplayer.h"
#include "server/player/precacheregistration.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(weapon_basezyrgrenade, CBaseZYRGrenade);
REGISTER_ENTITY_FACTORY(weapon_grenade, CZYRGrenade);
REGISTER_ENTITY_FACTORY(weapon_smokegrenade, CZYRSmokeGrenade);

namespace
{
PrecacheRegistration s_GrenadePrecache(PrecacheClassByName, "weapon_grenade");
PrecacheRegistration s_SmokeGrenadePrecache(PrecacheClassByName, "weapon_smokegrenade");

// Upper limits on the launch speed before the player's own velocity is added. A level throw comes
// to 600, so the first leaves it alone and the second cuts it to 400.
const float kHandThrowSpeedCap = 750.0f;
const float kDyingTossSpeedCap = 400.0f;
// How far in front of the eyes a grenade leaves the hand.
const float kReleaseDistance = 16.0f;
// The owner's animation event of a throw.
const int kThrowAnimEvent = 2;

float Now()
{
	return gpGlobals->m_flCurTime;
}

QAngle ThrowSpin()
{
	// The first component is fixed, and the second is a random whole number from -1200 to 1200, so
	// the spin can go either way.
	return QAngle(600.0f, static_cast<float>(RandomInt(-1200, 1200)), 0.0f);
}
} // namespace

BEGIN_DATADESC(CBaseZYRGrenade)
	DEFINE_FIELD(m_bRedraw, FIELD_BOOLEAN),
END_DATADESC()

#define GRENADE_WEAPON_OFFSET(field) static_cast<int>(offsetof(CBaseZYRGrenade, field))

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

// Returns the weapon to its idle state, reporting only the fields that really change.
// m_flPinReadyTime can keep its old value, because it is read only while the pin is pulled and
// FirePrimary sets it anew.
void CBaseZYRGrenade::ResetCycle()
{
	if (m_bRedraw)
	{
		NoteNetworkVarChanged(&m_bRedraw);
		m_bRedraw = false;
	}
	if (m_bPinPulled)
	{
		NoteNetworkVarChanged(&m_bPinPulled);
		m_bPinPulled = false;
	}
	if (m_fThrowTime != 0.0f)
	{
		NoteNetworkVarChanged(&m_fThrowTime);
		m_fThrowTime = 0.0f;
	}
}

bool CBaseZYRGrenade::TakeOut()
{
	CZYRPlayer *player = ZyrOwner();
	// Refused before the reset, so a failed attempt leaves the cycle as it was.
	if (player && player->HasControlledEntity())
		return false;
	ResetCycle();
	return BaseClass::TakeOut();
}

bool CBaseZYRGrenade::Holster(CBaseCombatWeapon *switchingTo)
{
	ResetCycle();
	CBasePlayer *player = OwnerPlayer();
	// The last grenade has been thrown, so the empty weapon is dropped and removed. The base
	// holster still runs on this object afterwards, so the order relies on a removal that does not
	// delete it at once.
	if (player && player->AmmoCount(m_iPrimaryAmmoType) <= 0)
	{
		player->DropWeapon(this, nullptr, nullptr);
		UTIL_RemoveEntity(this);
	}
	return BaseClass::Holster(switchingTo);
}

bool CBaseZYRGrenade::StartReload()
{
	CZYRPlayer *player = ZyrOwner();
	if (player && player->HasControlledEntity())
		return false;
	// Nothing has been thrown since the last reset, so there is nothing to draw.
	if (!m_bRedraw)
		return true;
	const float now = Now();
	if (m_flNextPrimaryAttack <= now && m_flNextSecondaryAttack <= now)
	{
		PlayViewModelActivity(ACT_VM_DRAW);
		// Attacks and idling wait until the draw animation ends. m_bRedraw stays set here and is
		// cleared by ResetCycle.
		const float ready = now + ViewModelSequenceDuration();
		SetNextPrimaryAttack(ready);
		SetNextSecondaryAttack(ready);
		SetIdleTime(ready);
	}
	return true;
}

void CBaseZYRGrenade::FirePrimary()
{
	// Blocks a second pull while the pin is out or a thrown grenade has not yet been followed by a
	// reset.
	if (m_bRedraw || m_bPinPulled)
		return;
	CBaseCombatCharacter *owner = OwnerCharacter();
	CZYRPlayer *player = ZyrOwner();
	if (!owner || (player && player->HasControlledEntity()) || owner->AmmoCount(m_iPrimaryAmmoType) < 1)
		return;
	PlayViewModelActivity(ACT_VM_PULLPIN);
	NoteNetworkVarChanged(&m_bPinPulled);
	m_bPinPulled = true;
	const float ready = Now() + ViewModelSequenceDuration();
	SetIdleTime(ready);
	// The earliest moment of release: PostFrameUpdate will not throw before the pin animation has
	// finished.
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
		// The grenade stays in the hand while the attack button is held, however long that is. A
		// quick tap still has to wait for the pin animation to end.
		if (!(m_flPinReadyTime < now) || (player->m_nButtons & WEAPON_BUTTON_ATTACK))
			return;
		NoteNetworkVarChanged(&m_bPinPulled);
		m_bPinPulled = false;
		PlayViewModelActivity(ACT_VM_THROW);
		SetIdleTime(now + ViewModelSequenceDuration());
		player->DoAnimationEvent(kThrowAnimEvent);
		NoteNetworkVarChanged(&m_fThrowTime);
		// Only marks the throw. The test further down needs a time strictly before now, so the
		// projectile leaves in a later frame, after the throw animation has begun.
		m_fThrowTime = now;
		m_flPinReadyTime = 0.0f;
		return;
	}

	if (m_fThrowTime > 0.0f && m_fThrowTime < now)
	{
		NoteNetworkVarChanged(&m_fThrowTime);
		// Cleared before throwing so that the next frame does not throw again.
		m_fThrowTime = 0.0f;
		ThrowNow();
		player->RemoveAmmo(1, m_iPrimaryAmmoType);
		return;
	}

	// No throw is pending or finished, so the base class handles ordinary input, including the
	// attack that starts a cycle.
	if (!m_bRedraw)
	{
		BaseClass::PostFrameUpdate();
		return;
	}

	// The idle time was set to the end of the throw animation, so the weapon is not put away
	// before that has played.
	if (m_flTimeWeaponIdle < now)
	{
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
}

void CBaseZYRGrenade::ComputeThrow(const QAngle &eyeAngles, float speedCap, Vector *forward, float *speed)
{
	QAngle angles = eyeAngles;
	const float pitch = angles.x;
	// Tilts the throw above the line of sight and derives the speed from the tilted pitch, where
	// positive means down. Looking level, 0 becomes -10 and the speed is 100 * 6 = 600. Looking
	// down at 45 gives 40 and 300. Looking up at 315 gives -50 and 840, which a cap of 750 cuts.
	// Both branches meet at -10 for 0 and 360.
	if (pitch < 90.0f)
		angles.x = -10.0f + pitch * (100.0f / 90.0f);
	else
		angles.x = -10.0f - (360.0f - pitch) * (80.0f / 90.0f);
	float value = (90.0f - angles.x) * 6.0f;
	if (value > speedCap)
		value = speedCap;
	*speed = value;
	// Uses the tilted angles, so the grenade flies along the raised direction and not exactly
	// where the eyes point.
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
	// The player's movement is added after the cap, so a running throw can go faster than the cap.
	const Vector velocity = forward * speed + player->CurrentAbsVelocity();
	EmitGrenade(start, QAngle(0, 0, 0), velocity, ThrowSpin(), player);
	if (!m_bRedraw)
	{
		NoteNetworkVarChanged(&m_bRedraw);
		m_bRedraw = true;
	}
	// Drops any pending throw time, so that a grenade released by another path is not followed by
	// a second one.
	if (m_fThrowTime != 0.0f)
	{
		NoteNetworkVarChanged(&m_fThrowTime);
		m_fThrowTime = 0.0f;
	}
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
	// Throws at once, without the pin or button checks, from the origin plus the eye offset and
	// with the lower speed cap. The weapon is removed afterwards, whatever ammunition is left.
	ThrowFrom(player->CurrentAbsOrigin() + player->GetEyeOffset(), kDyingTossSpeedCap);
	player->DropWeapon(this, nullptr, nullptr);
	UTIL_RemoveEntity(this);
}
