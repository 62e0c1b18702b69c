// The game's hand grenades as weapons: CBaseZYRGrenade
// ("weapon_basezyrgrenade") with its pin-and-throw cycle, and the
// fragmentation grenade CZYRGrenade ("weapon_grenade", identifier 3) and the
// smoke grenade CZYRSmokeGrenade ("weapon_smokegrenade", identifier 22),
// which differ only in the projectile they throw.
//
// The cycle: attack pulls the pin (ACT_VM_PULLPIN); once the pin animation
// is over and attack is up the throw plays (ACT_VM_THROW) and the grenade
// leaves the hand on the next frame, taking one round; the weapon then waits
// to be redrawn, or is switched away from (discarded when the last round was
// thrown). Deploying or holstering clears the pin, the throw and the redraw.
//
// Pitch p (down positive, in degrees) becomes the throw pitch
// p' = -10 + p x 100/90 below 90, else -10 - (360 - p) x 80/90; the speed is
// (90 - p') x 6, at most 750 (400 for the toss of a dying player).
#pragma once

#include "game_shared/player/zyrweaponbase.h"

// View-model activities of the grenades.
#define ACT_VM_THROW 176
#define ACT_VM_PULLPIN 177

class CBaseZYRGrenade : public CWeaponZYRBase
{
public:
	typedef CWeaponZYRBase BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBaseZYRGrenade"; }
	const char *GetNetworkClassName() override { return "CBaseZYRGrenade"; }
	CServerClassRecord *GetNetworkClass() override;

	// Refused in a controlled entity; else clears the cycle and deploys.
	bool TakeOut() override;
	// Clears the cycle; a grenade without rounds left is dropped and removed.
	bool Holster(CBaseCombatWeapon *switchingTo = nullptr) override;
	void PostFrameUpdate() override;
	// The redraw after a throw.
	bool StartReload() override;
	// Pulls the pin.
	void FirePrimary() override;
	void FireSecondary() override {}
	bool AllowsAutoSwitchFrom() const override { return !m_bPinPulled; }
	int GetAICapabilities() override { return 0x2000; }
	bool CanAim() override { return false; }
	bool ShowsCrosshair() override { return false; }
	bool AllowsAimZoom() override { return false; }
	bool IsGrenade() override { return true; }
	bool IsGrenadeArmed() override { return m_bPinPulled; }
	// The toss of a dying player: at most 400 units/s from the eyes, then
	// the weapon is dropped and removed; no round is taken.
	void ThrowGrenade() override;

	// Introduced, in this order.
	// The normal throw.
	virtual void ThrowNow();
	// Makes the projectile; nothing in the base.
	virtual void EmitGrenade(const Vector &origin, const QAngle &angles, const Vector &velocity,
		const QAngle &angularImpulse, CBaseCombatCharacter *thrower)
	{
	}

	// The throw's velocity direction and speed for the owner's eye angles,
	// with the speed cap.
	static void ComputeThrow(const QAngle &eyeAngles, float speedCap, Vector *forward, float *speed);

	bool m_bRedraw = false;
	bool m_bPinPulled = false;
	float m_fThrowTime = 0.0f;
	float m_flPinReadyTime = 0.0f;

private:
	void ResetCycle();
	void ThrowFrom(const Vector &eye, float speedCap);
};

DECLARE_SEND_TABLE(DT_BaseZYRGrenade)

class CZYRGrenade : public CBaseZYRGrenade
{
public:
	typedef CBaseZYRGrenade BaseClass;

	const char *GetDeclaredClassName() override { return "CZYRGrenade"; }
	const char *GetNetworkClassName() override { return "CZYRGrenade"; }
	CServerClassRecord *GetNetworkClass() override;
	int GetWeaponId() override { return 3; }
	bool IsFullAuto() override { return false; }
	void EmitGrenade(const Vector &origin, const QAngle &angles, const Vector &velocity, const QAngle &angularImpulse,
		CBaseCombatCharacter *thrower) override;
};

class CZYRSmokeGrenade : public CBaseZYRGrenade
{
public:
	typedef CBaseZYRGrenade BaseClass;

	const char *GetDeclaredClassName() override { return "CZYRSmokeGrenade"; }
	const char *GetNetworkClassName() override { return "CZYRSmokeGrenade"; }
	CServerClassRecord *GetNetworkClass() override;
	int GetWeaponId() override { return 22; }
	bool IsFullAuto() override { return false; }
	void EmitGrenade(const Vector &origin, const QAngle &angles, const Vector &velocity, const QAngle &angularImpulse,
		CBaseCombatCharacter *thrower) override;
};
