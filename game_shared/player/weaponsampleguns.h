// The two guns that sit directly on the game weapon base instead of the
// firearm base: the pistol CWeaponZU2Pistol ("weapon_zu2pistol", identifier
// 4, table "DT_WeaponZU2Pistol") and the submachine gun CWeaponMP5
// ("weapon_mp5", identifier 1, table "DT_WeaponMP5"). They have no accuracy
// value, fire modes or melee bash: their spread is 0.01 while the owner
// stands on the ground and 0.05 otherwise. Both fire through FX_FireBullets
// like the firearms.
//
// The pistol's attack also runs the weapon base's own attack after its
// shot, with that attack's bullets, ammunition use, activity and sound: a
// pistol shot deals its damage twice (kept as the game plays it). Its
// accuracy penalty (0 to 1.5, +0.2 a shot, falling by the frame time while
// the trigger is released) only widens the cone it gives AI owners.
//
// Compiled into both libraries: the client's guns (C_WeaponZU2Pistol,
// C_WeaponMP5, receiving the weapon base's table only) predict the same
// shots with the client's bullet routine.
#pragma once

#include "game_shared/player/zyrweaponbase.h"

#ifdef CLIENT_DLL
#define CWeaponZU2Pistol C_WeaponZU2Pistol
#define CWeaponMP5 C_WeaponMP5
#endif

class CWeaponZU2Pistol : public CWeaponZYRBase
{
public:
	typedef CWeaponZYRBase BaseClass;

	// Ranges 24/24 and 1500/200, fires under water, may attack at once.
	CWeaponZU2Pistol();

	const char *GetDeclaredClassName() override { return "CWeaponZU2Pistol"; }
#ifdef CLIENT_DLL
	const char *GetNetworkClassName() override { return "C_WeaponZU2Pistol"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
#else
	const char *GetNetworkClassName() override { return "CWeaponZU2Pistol"; }
	CServerClassRecord *GetNetworkClass() override;
#endif

	bool TakeOut() override;
	bool StartReload() override;
	void FirePrimary() override;
	void PostFrameUpdate() override;
	void PreFrameUpdate() override;
	void BusyFrameUpdate() override;
	void IdleUpdate() override;
	// 0.04362 on each axis for an AI owner; else from 0.00873 to 0.05234 by
	// the accuracy penalty.
	const Vector &GetSpreadCone() override;
	float GetFireInterval() override { return 0.5f; }
	int GetMinBurstLength() override { return 1; }
	int GetMaxBurstLength() override { return 3; }
	int GetWeaponId() override { return 4; }
	int GetBulletCharacter() override { return 'h'; }

	float AccuracyPenalty() const { return m_flAccuracyPenalty; }
	int ConsecutiveShots() const { return m_nNumShotsFired; }

	// Fields, in declaration order.
	float m_flSoonestPrimaryAttack = 0.0f;
	float m_flLastAttackTime = 0.0f;
	float m_flAccuracyPenalty = 0.0f;
	int32 m_nNumShotsFired = 0;

private:
	// The penalty's fall while the trigger is released.
	void DecayAccuracyPenalty();

	Vector m_vecCone;
};

class CWeaponMP5 : public CWeaponZYRBase
{
public:
	typedef CWeaponZYRBase BaseClass;

	const char *GetDeclaredClassName() override { return "CWeaponMP5"; }
#ifdef CLIENT_DLL
	const char *GetNetworkClassName() override { return "C_WeaponMP5"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
#else
	const char *GetNetworkClassName() override { return "CWeaponMP5"; }
	CServerClassRecord *GetNetworkClass() override;
#endif

	bool TakeOut() override;
	bool StartReload() override;
	void FirePrimary() override;
	void IdleUpdate() override;
	int GetWeaponId() override { return 1; }
	int GetBulletCharacter() override { return 'h'; }
};

#ifndef CLIENT_DLL
DECLARE_SEND_TABLE(DT_WeaponZU2Pistol)
DECLARE_SEND_TABLE(DT_WeaponMP5)
#endif

// The spread of either gun's shot: 0.01 with its owner on the ground, else
// 0.05.
float SampleGunSpread(CBaseEntity *owner);
