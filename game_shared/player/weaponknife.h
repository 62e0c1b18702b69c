// CWeaponKnife ("weapon_knife", identifier 26, table "DT_WeaponKnife" with
// the firearm table only): the game's melee weapon. It keeps the firearms'
// frame step (its clip of 999 never runs dry), but attack is a swing: the
// swing plays, the other clients hear of it through the shot temp entity,
// and 0.1 s later a 50-unit trace from the eyes decides what the blade hits
// (a 16-unit box when the line misses, for a target within about 45 degrees
// of the view). 20 damage a hit, eight times that from behind a player who
// faces away (their eye directions agree above 0.8). One swing every 0.5 s;
// no swing while sprinting.
//
// Compiled into both libraries: the client's knife (C_WeaponKnife,
// receiving "DT_WeaponKnife") predicts the swing and the strike and shows
// the hit ("melee_hit" and the slash impact); the damage is the server's.
// On the client every hit, the line's too, counts only within about 45
// degrees of the view.
#pragma once

#include "game_shared/player/zyrfirearmbase.h"

#define ACT_VM_HITCENTER 186

struct CTraceResult;

#ifdef CLIENT_DLL
#define CWeaponKnife C_WeaponKnife
#endif

class CWeaponKnife : public CWeaponZyrBaseFirearm
{
public:
	typedef CWeaponZyrBaseFirearm BaseClass;

	// Clip 999, accuracy 0.8, does not fire under water.
	CWeaponKnife();

	const char *GetDeclaredClassName() override { return "CWeaponKnife"; }
#ifdef CLIENT_DLL
	const char *GetNetworkClassName() override { return "C_WeaponKnife"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_WeaponKnife".
	static ReceivePropTable *GetReceiveTable();
#else
	const char *GetNetworkClassName() override { return "CWeaponKnife"; }
	CServerClassRecord *GetNetworkClass() override;
#endif

	bool StartReload() override { return true; }
	// ACT_VM_IDLE every 5 s.
	void IdleUpdate() override;
	// The swing.
	void FirePrimary() override;
	// The blade trace, 0.1 s after the swing.
	void MeleeAttack() override;
	float GetMeleeRange() override { return 50.0f; }
	float GetMeleeDamage(int activity) override { return 20.0f; }
	int GetWeaponId() override { return 26; }
	bool CanAim() override { return false; }
#ifdef CLIENT_DLL
	bool IsShownWhenHolstered() override { return false; }
#endif
	bool ShowsAmmoCounter() override { return false; }
	bool ShowsCrosshair() override { return false; }
	bool IsFullAuto() override { return false; }
	bool AllowsAimZoom() override { return false; }
	int GetBulletCharacter() override { return ' '; }
	void DryFire() override {}

#ifdef CLIENT_DLL
	// Shows the hit: "melee_hit" when the trace hit an entity, the slash
	// impact at the trace in any case (the activity and the backstab are the
	// server's concern).
	virtual void OnMeleeHit(CTraceResult &trace, int activity, bool backstab);
#else
	// Damages what the trace hit (times 8 for a backstab) and shows the
	// slash impact at the trace.
	virtual void StrikeTarget(CTraceResult &trace, int activity, bool backstab);
#endif
};

#ifndef CLIENT_DLL
DECLARE_SEND_TABLE(DT_WeaponKnife)
#endif
