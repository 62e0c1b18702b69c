// CWeaponShotgun ("weapon_supa7", identifier 2, table "DT_WeaponShotgun"):
// the game's pump shotgun. It keeps the firearm base's frame step but fires,
// reloads and idles its own way:
//   - buckshot at a fixed spread of 0.0675, one shot per 1.2 s, a pump
//     0.5 s after a shot that leaves rounds in the tube;
//   - a shell-by-shell reload: state 1 waits for the next shell, state 2
//     inserts it; the idle step keeps it going until 7 shells are in (not
//     the script's clip size) or the owner has no more;
//   - up to three special rounds, loaded by hand with the secondary attack
//     (insert, then pump, two idle steps; the round comes from nowhere: the
//     owner's reserve is not touched) and fired with the "weapon_m41l"
//     script and the accuracy spread.
// The shotgun is never aimed; its accuracy and the shot counter stay as
// they are.
#pragma once

#include "game_shared/player/zyrfirearmbase.h"

#define ACT_SHOTGUN_RELOAD_START 247
#define ACT_SHOTGUN_RELOAD_FINISH 248
#define ACT_SHOTGUN_PUMP 249

class CWeaponShotgun : public CWeaponZyrBaseFirearm
{
public:
	typedef CWeaponZyrBaseFirearm BaseClass;

	// Accuracy 0.9, speed factor 0.7, fires under water, cannot aim.
	CWeaponShotgun();

	const char *GetDeclaredClassName() override { return "CWeaponShotgun"; }
	const char *GetNetworkClassName() override { return "CWeaponShotgun"; }
	CServerClassRecord *GetNetworkClass() override;

	void FirePrimary() override;
	// Loads a special round by hand.
	void FireSecondary() override;
	// One step of the shell-by-shell reload; whether it goes on.
	bool StartReload() override;
	void IdleUpdate() override;
	void ApplyViewKick() override;
	int GetWeaponId() override { return 2; }
	// "l", or "m" while a special round is chambered.
	int GetBulletCharacter() override { return m_bSpecialChambered ? 'm' : 'l'; }
	void ShowFireFlash() override {}

	int SpecialRoundsLeft() const { return m_iSpecialRoundsLeft; }
	bool IsSpecialLoadPending() const { return m_bSpecialLoadPending; }
	bool IsSpecialChambered() const { return m_bSpecialChambered; }
	float PumpTime() const { return m_flPumpTime; }

	// Fields, in declaration order.
	int32 m_fInSpecialReload = 0;
	float m_flPumpTime = 0.0f;
	float m_flLastShotTime = 0.0f;
	bool m_bPumpAfterReload = false;
	int32 m_iSpecialRoundsLeft = 3;
	bool m_bSpecialLoadPending = false;
	bool m_bSpecialChambered = false;
};

DECLARE_SEND_TABLE(DT_WeaponShotgun)
