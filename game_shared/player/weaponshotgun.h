// CWeaponShotgun ("weapon_supa7", identifier 2, table "DT_WeaponShotgun"):
// the game's pump shotgun. It keeps the firearm base's frame step but fires,
// reloads and idles its own way:
//   - buckshot at a fixed spread of 0.0675, one shot per 1.2 s, a pump
//     0.5 s after a shot that leaves rounds in the tube;
//   - a shell-by-shell reload: state 1 waits for the next shell, state 2
//     inserts it; the idle step keeps it going until the tube holds the
//     script's clip size or the owner has no more;
//   - up to three slugs, loaded by hand with the secondary attack (insert,
//     then pump, two idle steps; the slug comes from nowhere: the owner's
//     reserve is not touched) and fired with the "weapon_m41l" script and
//     the accuracy spread.
// The shotgun is never aimed; its accuracy and the shot counter stay as
// they are.
//
// Compiled into both libraries: the client's shotgun (C_WeaponShotgun,
// receiving "DT_WeaponShotgun" with the reload state) predicts the same
// steps, and its fire flash is a short light with two first-person muzzle
// flashes.
#pragma once

#include "game_shared/player/zyrfirearmbase.h"

#define ACT_SHOTGUN_RELOAD_START 247
#define ACT_SHOTGUN_RELOAD_FINISH 248
#define ACT_SHOTGUN_PUMP 249

#ifdef CLIENT_DLL
#define CWeaponShotgun C_WeaponShotgun
#endif

class CWeaponShotgun : public CWeaponZyrBaseFirearm
{
public:
	typedef CWeaponZyrBaseFirearm BaseClass;

	// Accuracy 0.9, speed factor 0.7, fires under water, cannot aim.
	CWeaponShotgun();

	const char *GetDeclaredClassName() override { return "CWeaponShotgun"; }
#ifdef CLIENT_DLL
	const char *GetNetworkClassName() override { return "C_WeaponShotgun"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_WeaponShotgun".
	static ReceivePropTable *GetReceiveTable();
	// The firearm base's light, for 0.03 s, and two first-person muzzle
	// flashes (client/game/zyrweaponbase_view.cpp).
	void ShowFireFlash() override;
#else
	const char *GetNetworkClassName() override { return "CWeaponShotgun"; }
	CServerClassRecord *GetNetworkClass() override;
	void ShowFireFlash() override {}
#endif

	void FirePrimary() override;
	// Loads a slug by hand.
	void FireSecondary() override;
	// One step of the shell-by-shell reload; whether it goes on.
	bool StartReload() override;
	void IdleUpdate() override;
	void ApplyViewKick() override;
	int GetWeaponId() override { return 2; }
	// "l", or "m" while a slug is loaded.
	int GetBulletCharacter() override { return m_bSlugLoaded ? 'm' : 'l'; }

	// Fields, in declaration order.
	float m_flPumpTime = 0.0f;
	float m_flLastShotFired = 0.0f;
	int32 m_fInSpecialReload = 0;
	bool m_bNeedsPump = false;
	int32 m_iSlugsLeft = 3;
	bool m_bLoadingSlug = false;
	bool m_bSlugLoaded = false;
};

#ifndef CLIENT_DLL
DECLARE_SEND_TABLE(DT_WeaponShotgun)
#endif
