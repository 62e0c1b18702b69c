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
//
// Compiled into both libraries: the client's grenades (C_BaseZYRGrenade,
// C_ZYRGrenade, C_ZYRSmokeGrenade, receiving the redraw, the pin and the
// throw time) predict the cycle so that the first-person animations follow
// the buttons at once; the round, the flying grenade and the switch after
// a throw are the server's.
#pragma once

#include "game_shared/player/zyrweaponbase.h"

#ifdef CLIENT_DLL
#define CBaseZYRGrenade C_BaseZYRGrenade
#define CZYRGrenade C_ZYRGrenade
#define CZYRSmokeGrenade C_ZYRSmokeGrenade
#endif

// View-model activities of the grenades.
#define ACT_VM_THROW 176
#define ACT_VM_PULLPIN 177

class CBaseZYRGrenade : public CWeaponZYRBase
{
public:
	typedef CWeaponZYRBase BaseClass;

	const char *GetDeclaredClassName() override { return "CBaseZYRGrenade"; }
#ifdef CLIENT_DLL
	const char *GetNetworkClassName() override { return "C_BaseZYRGrenade"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_BaseZYRGrenade".
	static ReceivePropTable *GetReceiveTable();
	const char *GetHolsterAttachmentName() override { return "grenade0"; }
	bool IsShownWhenHolstered() override { return false; }
#else
	DECLARE_DATADESC();
	const char *GetNetworkClassName() override { return "CBaseZYRGrenade"; }
	CServerClassRecord *GetNetworkClass() override;
#endif

	// Refused in a controlled entity; else clears the cycle and deploys.
	bool TakeOut() override;
	// Clears the cycle; on the server a grenade without rounds left is
	// dropped and removed.
	bool Holster(CWeaponZYRBase::BaseClass *switchingTo = nullptr) override;
	void PostFrameUpdate() override;
	// The redraw after a throw.
	bool StartReload() override;
	// Pulls the pin.
	void FirePrimary() override;
	void FireSecondary() override {}
	bool CanAim() override { return false; }
	bool ShowsCrosshair() override { return false; }
	bool AllowsAimZoom() override { return false; }
	bool IsGrenade() override { return true; }
	bool IsGrenadeArmed() override { return m_bPinPulled; }
#ifdef CLIENT_DLL
	// Introduced, in this order: they only move the weapon's state (the
	// flying grenade is the server's).
	// The throw time 0.1 s from now.
	virtual void ArmThrow();
	// The grenade left the hand: redraw pending, no throw time.
	virtual void ReleaseThrow();
	virtual void ReleaseDrop();
	virtual void ReleaseAlternate();
#else
	bool AllowsAutoSwitchFrom() const override { return !m_bPinPulled; }
	int GetAICapabilities() override { return 0x2000; }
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
#endif

	bool m_bRedraw = false;
	bool m_bPinPulled = false;
	float m_fThrowTime = 0.0f;
	// The time before which a pulled pin cannot be thrown (not networked).
	float m_flPinReadyTime = 0.0f;

protected:
	// Sets a networked field, noting the change (on the server) only when
	// the value differs.
	template <class T>
	void ChangeNetworked(T &field, T value)
	{
		if (field == value)
			return;
#ifndef CLIENT_DLL
		NoteNetworkVarChanged(&field);
#endif
		field = value;
	}

private:
	void ResetCycle();
#ifndef CLIENT_DLL
	void ThrowFrom(const Vector &eye, float speedCap);
#endif
};

#ifndef CLIENT_DLL
DECLARE_SEND_TABLE(DT_BaseZYRGrenade)
#endif

class CZYRGrenade : public CBaseZYRGrenade
{
public:
	typedef CBaseZYRGrenade BaseClass;

	const char *GetDeclaredClassName() override { return "CZYRGrenade"; }
#ifdef CLIENT_DLL
	const char *GetNetworkClassName() override { return "C_ZYRGrenade"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
#else
	const char *GetNetworkClassName() override { return "CZYRGrenade"; }
	CServerClassRecord *GetNetworkClass() override;
#endif
	int GetWeaponId() override { return 3; }
	bool IsFullAuto() override { return false; }
#ifndef CLIENT_DLL
	void EmitGrenade(const Vector &origin, const QAngle &angles, const Vector &velocity, const QAngle &angularImpulse,
		CBaseCombatCharacter *thrower) override;
#endif
};

class CZYRSmokeGrenade : public CBaseZYRGrenade
{
public:
	typedef CBaseZYRGrenade BaseClass;

	const char *GetDeclaredClassName() override { return "CZYRSmokeGrenade"; }
#ifdef CLIENT_DLL
	const char *GetNetworkClassName() override { return "C_ZYRSmokeGrenade"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
#else
	const char *GetNetworkClassName() override { return "CZYRSmokeGrenade"; }
	CServerClassRecord *GetNetworkClass() override;
#endif
	int GetWeaponId() override { return 22; }
	bool IsFullAuto() override { return false; }
#ifndef CLIENT_DLL
	void EmitGrenade(const Vector &origin, const QAngle &angles, const Vector &velocity, const QAngle &angularImpulse,
		CBaseCombatCharacter *thrower) override;
#endif
};
