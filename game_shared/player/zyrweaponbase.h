// CWeaponZYRBase: the base of every weapon of the game (classname
// "weapon_zyr_base", network class "CWeaponZYRBase"), compiled into both
// libraries. It adds the aimed state and the accuracy value both libraries
// predict, the second team's view model, the copy of the game's script
// values (fields of view, view-model offsets, crosshair and scope), a
// pending melee strike, and the rule that weapons do nothing while their
// owner may not use them (observing, the freeze period) and no more than the
// base step while it sprints or sits in a controlled entity. It also
// declares the questions the HUD, the player and the rules ask every weapon,
// with the defaults the game's weapons override.
//
// The client's compilation (C_WeaponZYRBase, receiving "DT_WeaponZYRBase")
// adds what only the client does with a weapon: the aim transition that
// drives the player's field of view and the view model's field of view,
// placement and bob (0.1 s each way; a scope, aim type 2, switches the field
// of view and hides the view model only when fully aimed), the placement of
// the world model on its owner's body while holstered, its drawing under the
// owner's thermoptic camouflage and the local player's vision modes, and the
// per-shot fire flash. A weapon is predicted while the local player owns it.
#pragma once

#include "sharedzyrweapon.h"

#ifdef CLIENT_DLL
// The client's compilation names the game's classes as the server's does.
#define CWeaponZYRBase C_WeaponZYRBase
#define CZYRPlayer C_ZYRPlayer
class C_ZYRPlayer;
class C_BaseViewModel;
#else
class CZYRPlayer;
#endif
class CZYRWeaponInfo;
struct CTraceResult;

// Aim states (m_iAimState) and aim types (the script's "AimType").
enum
{
	ZYR_AIM_LOWERED = 0,
	ZYR_AIM_RAISING = 1,
	ZYR_AIM_AIMED = 2,
	ZYR_AIM_LOWERING = 3,
};
enum
{
	ZYR_AIM_TYPE_NONE = 0,
	ZYR_AIM_TYPE_ZOOM = 1,
	ZYR_AIM_TYPE_SCOPE = 2,
};
// The player's field of view while not aiming, and the time a raise or a
// lower takes.
constexpr float ZYR_DEFAULT_FOV = 75.0f;
constexpr float ZYR_AIM_TRANSITION_TIME = 0.1f;

#ifdef CLIENT_DLL
class CWeaponZYRBase : public C_BaseCombatWeapon
{
public:
	typedef C_BaseCombatWeapon BaseClass;
#else
class CWeaponZYRBase : public CBaseCombatWeapon
{
public:
	typedef CBaseCombatWeapon BaseClass;
#endif

	// Adds the trigger solid flag (8); spread maximum 0.85, can aim (the
	// client's weapon is also eligible for prediction).
	CWeaponZYRBase();

	const char *GetDeclaredClassName() override { return "CWeaponZYRBase"; }
#ifdef CLIENT_DLL
	const char *GetNetworkClassName() override { return "C_WeaponZYRBase"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_WeaponZYRBase".
	static ReceivePropTable *GetReceiveTable();

	// While the local player owns the weapon.
	bool WantsPrediction() override;
	// A predicted weapon whose owner is no longer the local player stops
	// being predicted.
	void OnDataChanged(int updateType) override;
	// Without a world model never; the local player's own weapons never by
	// this path; other players' weapons while in hand or, when shown
	// holstered, always; never while the owner sits in a controlled entity.
	bool WantsToBeDrawn() override;
	// The holstered placement, then the thermoptic and vision looks.
	int RenderStudioModel(int flags) override;
	// The aim transition (once per view-model placement), then the aim view.
	void UpdateAimState() override;
	// The view model's field of view, offsets and angles for the aim state
	// (or the developer's "v_vm*" settings while "v_vmtweak" is on).
	void ApplyViewModelOffset(C_BaseViewModel *viewModel, Vector &origin, QAngle &angles) override;
	// The bob, halved while aimed.
	void ApplyViewModelBob(C_BaseViewModel *viewModel, Vector &origin, QAngle &angles) override;
	// Steps the library's shared bob values; answers 0.
	float ComputeViewModelBob() override;
#else
	const char *GetNetworkClassName() override { return "CWeaponZYRBase"; }
	CServerClassRecord *GetNetworkClass() override;
#endif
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
#ifndef CLIENT_DLL
	float ComputeViewModelBob() override { return 0.0f; }
#endif

	// Questions, in slot order (the defaults; each weapon answers its own).
#ifdef CLIENT_DLL
	// The owner's attachment a holstered weapon hangs at.
	virtual const char *GetHolsterAttachmentName() { return "primary"; }
	// In hand: bone-merged into the owner's hand; else at the holster
	// attachment. Nothing (and placement 0) without a game-player owner
	// that is drawn and not in a controlled entity.
	virtual void UpdateHolsteredPlacement();
	virtual bool IsShownWhenHolstered() { return true; }
#endif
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
#ifdef CLIENT_DLL
	// The player's field of view for the aim state (75 unless aiming) and
	// whether the owner draws its view model (not while a scope is fully
	// aimed).
	virtual void UpdateAimView();
#else
	virtual void UpdateAimView() {}
#endif
	// The script's second-team view model (the index is not used).
	virtual const char *GetTeam2ViewModel(int viewModelIndex = 0);
#ifdef CLIENT_DLL
	// A dynamic light at the view model's muzzle and its muzzle effect.
	virtual void ShowFireFlash();
	virtual float GetLastShotTime() { return m_flLastShotTime; }
#else
	// Player animation event 4 to a game-player owner.
	virtual void TriggerOwnerAnimEvent();
	virtual void ShowFireFlash() {}
	virtual float GetSpreadBase() { return m_flSpreadBase; }
#endif
	virtual float GetSpreadMax() { return m_flSpreadMax; }
	virtual void MeleeAttack() {}
	virtual float GetMeleeRange() { return 75.0f; }
	virtual float GetMeleeDamage(int activity) { return 50.0f; }
	// A splash where the trace enters water; else the trace's impact
	// effect with bullet damage.
	virtual void CreateImpactEffect(CTraceResult &trace);
#ifdef CLIENT_DLL
	// "melee_hit" when the trace hit an entity; the trace's impact effect
	// with slash damage in any case.
	virtual void HandleMeleeHit(CTraceResult &trace);
#endif

	// The owner as the game's player; none otherwise.
	CZYRPlayer *ZyrOwner() const;
	// The script record as the game's record; none while the weapon has no
	// script (the shared empty record).
	const CZYRWeaponInfo *ZyrWeaponData() const;
	float GetTPMuzzleFlashScale() const { return m_flTPMuzzleFlashScale; }
	// For a line from above the water into it: answers true and (on the
	// server) dispatches "watersplash" where the line meets the surface (also
	// true when no surface is found between them). False when the start lies
	// in water or slime, or the end does not.
	bool SplashWhereTraceEntersWater(const Vector &start, const Vector &end);

	// Marks a melee strike that resolves at the time.
	void StartMeleeStrike(float hitTime);
	bool IsMeleePending() const { return m_bMeleePending; }
	void SetAimed(bool aimed);

	int32 m_iTeam2ViewModelIndex = 0;
	float m_flTPMuzzleFlashScale = 0.0f;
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
#ifdef CLIENT_DLL
	// Client only: the view model's field of view of the last placement (the
	// view renderer reads it from the active weapon), the last shot's time,
	// the aim transition (state, remaining fraction 1..0, end time), the
	// player's field of view it asks for, and the holstered placement (0 none,
	// 1 bone-merged into the hand, 2 at the holster attachment).
	float m_flViewModelFov = 0.0f;
	float m_flLastShotTime = 0.0f;
	int32 m_iAimState = ZYR_AIM_LOWERED;
	float m_flAimFraction = 0.0f;
	float m_flAimTransitionEnd = 0.0f;
	float m_flCurrentFov = ZYR_DEFAULT_FOV;
	int32 m_iHolsterPlacement = 0;

protected:
	// The fire flash's dynamic light at the view model's muzzle
	// (attachment 1), for the time given (0.05 s unless told).
	void ShowFireFlashLight(C_BaseViewModel *viewModel, float life = 0.05f);
#endif
};

#ifndef CLIENT_DLL
DECLARE_SEND_TABLE(DT_WeaponZYRBase)
#endif

// The melee strike's search around a trace that missed: a line twice the
// trace's length, then the lines to the eight corners of the box placed at
// its end; the first line's hit, else the corner hit nearest the start,
// replaces the trace (it stays as it was when nothing is hit). With
// "r_visualizetraces" on, each of the lines is drawn.
#ifdef CLIENT_DLL
void FindMeleeHullHit(CTraceResult &trace, const Vector &mins, const Vector &maxs, C_BaseEntity *ignore);
#else
void FindMeleeHullHit(CTraceResult &trace, const Vector &mins, const Vector &maxs, CBaseEntity *ignore);
#endif

// The weapon as one of the game's; none for anything else.
#ifdef CLIENT_DLL
C_WeaponZYRBase *ToZYRWeapon(C_BaseEntity *entity);
#else
CWeaponZYRBase *ToZYRWeapon(CBaseEntity *entity);
#endif
