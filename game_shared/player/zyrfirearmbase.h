// CWeaponZyrBaseFirearm: the base of every gun of the game (classname
// "weapon_zyrbasefirearm", network class "CWeaponZyrBaseFirearm"). It turns
// the weapon base's frame step into the game's gun handling: an accuracy
// value that grows while the owner moves or is in the air and recovers over
// time, a weapon lowered while sprinting, a semi-automatic trigger that may
// fire again at once after a release, fire modes switched with the
// secondary button, a magazine reload that throws away the rounds left in
// the old magazine, a dry-fire click, and an empty idle that reloads on its
// second turn. Each gun supplies its own primary attack.
//
// Every operation below does nothing (or answers false) while the owner
// sits in a controlled entity.
//
// Compiled into both libraries: the client (C_WeaponZyrBaseFirearm,
// receiving "DT_WeaponZyrBaseFirearm") predicts the same steps for the local
// player's gun and adds the per-shot fire flash with the first-person
// muzzle flash.
#pragma once

#include "game_shared/player/zyrweaponbase.h"

#ifdef CLIENT_DLL
#define CWeaponZyrBaseFirearm C_WeaponZyrBaseFirearm
#endif

// View-model activities of the firearms.
#define ACT_VM_DRYFIRE 181
#define ACT_VM_IDLE_TO_LOWERED 198
#define ACT_VM_LOWERED_TO_IDLE 200
#define ACT_VM_CHANGEMODE 206

// The constants of a gun's fire flash: the roll added to the first-person
// flash per shot (degrees), its base scale plus a draw between two equal
// bounds (scaleDraw), its lifetime and the dynamic light's (seconds). The
// server keeps them with a gun's traits and never reads them.
struct ZyrFireFlash
{
	float rollStep = 90.0f;
	float scale = 0.45f;
	float scaleDraw = -0.02f;
	float flashLife = 0.08f;
	float lightLife = 0.05f;
};
#define ACT_VM_IDLE_EMPTY 499

class CWeaponZyrBaseFirearm : public CWeaponZYRBase
{
public:
	typedef CWeaponZYRBase BaseClass;

	// One fire mode; accuracy bounds 0 and 1.0.
	CWeaponZyrBaseFirearm();

	const char *GetDeclaredClassName() override { return "CWeaponZyrBaseFirearm"; }
#ifdef CLIENT_DLL
	const char *GetNetworkClassName() override { return "C_WeaponZyrBaseFirearm"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_WeaponZyrBaseFirearm".
	static ReceivePropTable *GetReceiveTable();
#else
	const char *GetNetworkClassName() override { return "CWeaponZyrBaseFirearm"; }
	CServerClassRecord *GetNetworkClass() override;
#endif

	// Refused in a controlled entity; clears the owner's shot counter and
	// the aimed state (and on the client the aim transition), then the base
	// deploy.
	bool TakeOut() override;
	// Never switches away from an empty gun; reloads an empty clip once
	// 0.2 s have passed since the next primary attack time.
	bool ReloadOrSwitchAway() override;
	// Accuracy, sprint lowering, trigger release and dry fire, then the
	// game weapon's step.
	void PostFrameUpdate() override;
	// Idles every 5 s with rounds; with an empty clip every 0.4 s, the
	// second empty idle starting a reload.
	void IdleUpdate() override;
	// Fills the clips from the owner's reserve; the rounds left in the old
	// magazine are lost.
	void FinishReload() override;
	// Refused without reserve rounds, while sprinting or in a controlled
	// entity; else the default whole-clip reload.
	bool StartReload() override;
	// Each gun fires its own shot.
	void FirePrimary() override {}
	// Switches to the next fire mode.
	void FireSecondary() override;
	bool IsFirearm() override { return true; }
	// A gun cannot be dropped while it reloads.
	bool IsFullAuto() override { return !m_bReloading; }
#ifdef CLIENT_DLL
	// The base's dynamic light; a new first-person flash on the game's view
	// model turned a quarter further round each shot; the last shot's time.
	void ShowFireFlash() override;
	// The fire flash with a gun's own constants (the last shot's time is
	// the caller's).
	void ShowFirearmFlash(const ZyrFireFlash &flash);
	// The roll of the last first-person flash (degrees, 0 to 360).
	float m_flMuzzleFlashRoll = 0.0f;
#else
	void ShowFireFlash() override {}
#endif

	// Operations the class introduces, in slot order.
	// The empty sound and ACT_VM_DRYFIRE; the next primary attack waits
	// for the sequence to end.
	virtual void DryFire();
#ifdef CLIENT_DLL
	// Ejects a shell of type 2 at the weapon's attachment 2.
	virtual void FirearmHook();
#else
	virtual void FirearmHook() {}
#endif

	bool IsLowered() const { return m_iLowered != 0; }
	bool IsReloading() const { return m_bReloading; }
	bool IsEmptyIdleArmed() const { return m_bEmptyIdleArmed; }
	void SetFireMode(int mode);

	// Fields, in declaration order.
	bool m_bEmptyIdleArmed = false;
	int32 m_iFireMode = 0;
	int32 m_iFireModeCount = 1;
	float m_flAccuracyTime = 0.0f;
	int32 m_iSprinting = 0;
	int32 m_iLowered = 0;
	bool m_bReloading = false;

protected:
	// The game weapon's step (what this class's step ends with).
	void GameWeaponFrameUpdate() { BaseClass::PostFrameUpdate(); }
	// Steps the networked accuracy by dt seconds of the owner's movement.
	void UpdateAccuracy(CZYRPlayer *player, float dt);
	// The owner is the game's player sitting in a controlled entity.
	bool OwnerIsControlled() const;
	void SetAccuracy(float accuracy);
};

#ifndef CLIENT_DLL
DECLARE_SEND_TABLE(DT_WeaponZyrBaseFirearm)
#endif
