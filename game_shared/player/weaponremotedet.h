// The detpack: the weapon CWeaponRemoteDet ("weapon_remotedet", identifier
// 23, "DT_WeaponRemoteDet" with the game weapon table only) and the charge
// it places, CDetPack ("grenade_detapack", sent as "CBaseGrenadeProjectile").
//
// The weapon is a state machine driven by attack and by timed transitions
// in its frame step (d: the duration of the view-model sequence just
// started):
//   0 holding --attack--> 1 arming --d--> 3 placing (the charge leaves the
//   eyes with the owner's velocity) --d+0.5--> 4 remote ready --attack-->
//   5 detonating --d-0.35--> 6 spent (the charge's think becomes its
//   detonation) --d+0.125--> the remote is dropped and removed.
// Holstering while arming goes back to 0; while placing or detonating it is
// refused. The remote is not dropped by a dying player, so a charge whose
// remote is gone stays where it is, inert: it never detonates by itself.
//
// Compiled into both libraries: the client's remote (C_WeaponRemoteDet,
// receiving "DT_WeaponRemoteDet", the weapon base's table) runs the same
// state machine from its own input and timers for the first-person
// animations and the world model; the charge, its detonation and the
// remote's removal are the server's.
#pragma once

#include "game_shared/player/basegrenadeprojectile.h"
#include "game_shared/player/zyrweaponbase.h"

#ifdef CLIENT_DLL
#define CWeaponRemoteDet C_WeaponRemoteDet
#endif

#define ACT_VM_DRAW_DEPLOYED 495
#define ACT_VM_IDLE_DEPLOYED 509
#define ACT_VM_PRIMARYATTACK_DEPLOYED 546

// States of the remote detonator.
enum RemoteDetState
{
	REMOTEDET_HOLDING = 0,
	REMOTEDET_ARMING = 1,
	REMOTEDET_PLACING = 3,
	REMOTEDET_READY = 4,
	REMOTEDET_DETONATING = 5,
	REMOTEDET_SPENT = 6,
};

#ifndef CLIENT_DLL
class CDetPack : public CBaseGrenadeProjectile
{
public:
	typedef CBaseGrenadeProjectile BaseClass;

	const char *GetDeclaredClassName() override { return "CDetPack"; }
	// The charge's model, the projectile spawn, then a 0.25-unit box.
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// Removed outside the world, halved in water; never detonates.
	void DangerSoundThink() override;

	// A charge without a fuse (300 damage over 350 units, full gravity);
	// none when it cannot be made.
	static CDetPack *Create(const Vector &origin, const QAngle &angles, const Vector &velocity,
		const QAngle &angularImpulse, CBaseCombatCharacter *thrower);
};
#endif

class CWeaponRemoteDet : public CWeaponZYRBase
{
public:
	typedef CWeaponZYRBase BaseClass;

	const char *GetDeclaredClassName() override { return "CWeaponRemoteDet"; }
#ifdef CLIENT_DLL
	const char *GetNetworkClassName() override { return "C_WeaponRemoteDet"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_WeaponRemoteDet".
	static ReceivePropTable *GetReceiveTable();
	bool IsShownWhenHolstered() override { return false; }
#else
	const char *GetNetworkClassName() override { return "CWeaponRemoteDet"; }
	CServerClassRecord *GetNetworkClass() override;
#endif

	// The weapon's preparation, then the remote's model (its index as the
	// server precached it, on the client).
	void PrecacheAssets() override;
	// Back to the charge in hand while arming; refused while placing or
	// detonating.
	bool Holster(CWeaponZYRBase::BaseClass *switchingTo = nullptr) override;
	// The game weapon's step, then the timed transitions.
	void PostFrameUpdate() override;
	void IdleUpdate() override;
	// Arms in state 0, detonates in state 4; nothing otherwise.
	void FirePrimary() override;
	void FireSecondary() override {}
	int GetDeployActivity() override;
	// The remote in states 3 to 6, else the charge.
	const char *GetWorldModel() const override;
	int GetWeaponId() override { return 23; }
	bool CanAim() override { return false; }
	bool IsFullAuto() override { return false; }
	bool IsSpecialItem() override { return false; }
	bool ShowsCrosshair() override { return false; }
	bool AllowsAimZoom() override { return false; }
	bool IsRegularWeapon() override { return false; }
	int GetBulletCharacter() override { return ' '; }

	void ArmDetPack();
	void PlaceDetPack();
	void TriggerDetonation();

	int32 m_iDetState = REMOTEDET_HOLDING;
	float m_flDetStateTime = 0.0f;
	int32 m_iRemoteModelIndex = 0;
#ifndef CLIENT_DLL
	CDetPack *DetPack() const { return dynamic_cast<CDetPack *>(m_hDetPack.Get()); }

	CHandle<CBaseEntity> m_hDetPack;
#endif

private:
	void RunTimedTransition();
	// Sets both next-attack times and the state time to the time.
	void HoldUntil(float time);
};

#ifndef CLIENT_DLL
DECLARE_SEND_TABLE(DT_WeaponRemoteDet)
#endif
