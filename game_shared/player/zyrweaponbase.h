// CWeaponZYRBase: the base of every weapon of the game (classname
// "weapon_zyr_base", network class "CWeaponZYRBase"). It adds the aimed
// state and the accuracy value both libraries predict, the second team's
// view model, the copy of the game's script values (fields of view,
// view-model offsets, crosshair and scope), a pending melee strike, and the
// rule that weapons do nothing while their owner may not use them
// (observing, the freeze period) and no more than the base step while it
// sprints or sits in a controlled entity. It also declares the questions
// the HUD, the player and the rules ask every weapon, with the defaults
// the game's weapons override.
#pragma once

#include "sharedzyrweapon.h"

class CZYRPlayer;
class CZYRWeaponInfo;
struct CTraceResult;

class CWeaponZYRBase : public CBaseCombatWeapon
{
public:
	typedef CBaseCombatWeapon BaseClass;

	// Adds the trigger solid flag (8); spread maximum 0.85, can aim.
	CWeaponZYRBase();

	const char *GetDeclaredClassName() override { return "CWeaponZYRBase"; }
	const char *GetNetworkClassName() override { return "CWeaponZYRBase"; }
	CServerClassRecord *GetNetworkClass() override;
	// Minimum ranges 0, maximum ranges 64, then the base spawn.
	void SpawnEntity() override;
	// The base precache, then the game's script values and the second
	// team's view model.
	void PrecacheAssets() override;
	bool IsPredictedWeapon() const override { return true; }
	// A team-3 owner player gets the second team's view model.
	void ApplyViewModel() override;
	// Nothing without a game player that may use weapons; else the base
	// step, then (unless sprinting or in a controlled entity) a due melee
	// strike.
	void PostFrameUpdate() override;
	float GetFireInterval() override { return 1.0f; }
	float ComputeViewModelBob() override { return 0.0f; }

	// Questions, in slot order (the defaults; each weapon answers its own).
	virtual bool IsFirearm() { return false; }
	virtual bool IsPistol() { return false; }
	virtual int GetWeaponId() { return 0; }
	virtual bool CanAim() { return m_bCanAim; }
	virtual bool IsRegularWeapon() { return true; }
	virtual bool IsSpecialItem() { return false; }
	virtual int GetBulletCharacter() { return 'h'; }
	virtual bool ShowsAmmoCounter() { return true; }
	virtual bool IsGrenade() { return false; }
	virtual bool IsGrenadeArmed() { return false; }
	virtual void ThrowGrenade() {}
	virtual bool ShowsCrosshair() { return true; }
	// "Default.ClipEmpty_Rifle" from the weapon; false.
	virtual bool PlayEmptySound();
	// Whether the weapon may be dropped now.
	virtual bool IsFullAuto() { return true; }
	virtual bool AllowsAimZoom() { return true; }
	virtual void UpdateAimView() {}
	// The script's second-team view model (the index is not used).
	virtual const char *GetTeam2ViewModel(int viewModelIndex = 0);
	// Player animation event 4 to a game-player owner.
	virtual void TriggerOwnerAnimEvent();
	virtual void ShowFireFlash() {}
	virtual float GetSpreadBase() { return m_flSpreadBase; }
	virtual float GetSpreadMax() { return m_flSpreadMax; }
	virtual void MeleeAttack() {}
	virtual float GetMeleeRange() { return 75.0f; }
	virtual float GetMeleeDamage(int activity) { return 50.0f; }
	// A splash where the trace enters water; else the trace's impact
	// effect with bullet damage.
	virtual void CreateImpactEffect(CTraceResult &trace);

	// The owner as the game's player; none otherwise.
	CZYRPlayer *ZyrOwner() const;
	// The script record as the game's record; none while the weapon has no
	// script (the shared empty record).
	const CZYRWeaponInfo *ZyrWeaponData() const;
	float MuzzleFlashScale() const { return m_flMuzzleFlashScale; }
	// For a line from above the water into it: dispatches "watersplash"
	// where the line meets the surface and answers true (also when no
	// surface is found between them). False when the start lies in water or
	// slime, or the end does not.
	bool SplashWhereTraceEntersWater(const Vector &start, const Vector &end);

	// Marks a melee strike that resolves at the time.
	void StartMeleeStrike(float hitTime);
	bool IsMeleePending() const { return m_bMeleePending; }
	void SetAimed(bool aimed);

	int32 m_iTeam2ViewModelIndex = 0;
	float m_flMuzzleFlashScale = 0.0f;
	float m_flSpreadBase = 0.0f;
	bool m_bMeleePending = false;
	float m_flMeleeHitTime = 0.0f;
	bool m_bDrawCrosshair = false;
	bool bAimed = false;
	int32 m_iAimType = 0;
	int32 m_iScopeStyle = 0;
	float m_fVMFov = 0.0f;
	float m_fVMAimFov = 0.0f;
	float m_fAimFov = 0.0f;
	float m_fVMOffsetUp = 0.0f, m_fVMOffsetForward = 0.0f, m_fVMOffsetRight = 0.0f;
	float m_fVMAimOffsetUp = 0.0f, m_fVMAimOffsetForward = 0.0f, m_fVMAimOffsetRight = 0.0f;
	float m_fVMAngleYaw = 0.0f, m_fVMAnglePitch = 0.0f, m_fVMAngleRoll = 0.0f;
	float m_fVMAimAngleYaw = 0.0f, m_fVMAimAnglePitch = 0.0f, m_fVMAimAngleRoll = 0.0f;
	float m_flSpreadMax = 0.85f;
	float m_fAccuracy = 0.0f;
	float m_flAccuracyMin = 0.0f;
	float m_flAccuracyMax = 0.0f;
	bool m_bCanAim = true;
};

DECLARE_SEND_TABLE(DT_WeaponZYRBase)

// The melee strike's search around a trace that missed: a line twice the
// trace's length, then the lines to the eight corners of the box placed at
// its end; the first line's hit, else the corner hit nearest the start,
// replaces the trace (it stays as it was when nothing is hit).
void FindMeleeHullHit(CTraceResult &trace, const Vector &mins, const Vector &maxs, CBaseEntity *ignore);

// The weapon as one of the game's; none for anything else.
CWeaponZYRBase *ToZYRWeapon(CBaseEntity *entity);
