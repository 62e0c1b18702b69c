// C_BaseCombatWeapon: the client half of the weapon base class. A weapon
// arrives as the copy of a server weapon ("CBaseCombatWeapon"); the local
// player's weapons are also predicted: the per-frame steps (attack, empty
// click, reload, idle, view-model animation) are the shared source
// game_shared/player/basecombatweapon_shared.cpp, run for the active weapon
// after each predicted command.
//
// Every tuning value comes from the weapon's script record
// (game_shared/weaponinfo.h), read on precache from "scripts/<classname>"
// (".txt", else the enciphered ".zkx" with the "sv_weapon_script_key"
// setting); a weapon whose script could not be read keeps the empty record.
//
// Received: "DT_BaseCombatWeapon" with the owner-only tables
// "DT_LocalWeaponData" (clips arrive as value + 1, so 0 is -1: no clip) and
// "DT_LocalActiveWeaponData" (attack and idle times, next-think tick).
// Received values are stored as they come; the ammunition type indexes the
// owner's counts only through AmmoCount, which bounds it.
#pragma once

#include "client/animation/baseanimating.h"
#include "game_shared/weaponinfo.h"
#include "game_shared/weaponscriptkey.h"

class C_BaseCombatCharacter;
class C_BasePlayer;
class C_BaseViewModel;

// m_iState values.
#define WEAPON_NOT_CARRIED 0    // loose, or carried by a non-player
#define WEAPON_IS_CARRIED 1     // in a player's inventory, not in hand
#define WEAPON_IS_ACTIVE 2      // in a player's hand
#define WEAPON_IS_ON_TARGET 64  // in hand while the owner is on target

// View-model activities.
#define ACT_TRANSITION 2
#define ACT_VM_DRAW 169
#define ACT_VM_HOLSTER 170
#define ACT_VM_IDLE 171
#define ACT_VM_PRIMARYATTACK 178
#define ACT_VM_SECONDARYATTACK 179
#define ACT_VM_RELOAD 180

// Player animation events the weapon asks of its owner.
#define PLAYER_ANIM_ATTACK1 5
#define PLAYER_ANIM_RELOAD 7

// Command buttons the weapon steps read.
#define WEAPON_BUTTON_ATTACK 0x1
#define WEAPON_BUTTON_ATTACK2 0x800
#define WEAPON_BUTTON_RELOAD 0x2000

// One entry of a weapon's activity table.
struct acttable_t
{
	int baseAct;
	int weaponAct;
	bool required;
};

class C_BaseCombatWeapon : public C_BaseAnimating
{
public:
	typedef C_BaseAnimating BaseClass;
	C_BaseCombatWeapon();

	const char *GetDeclaredClassName() override { return "CBaseCombatWeapon"; }
	const char *GetNetworkClassName() override { return "C_BaseCombatWeapon"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_BaseCombatWeapon".
	static ReceivePropTable *GetReceiveTable();

	void SpawnEntity() override;
	void PrecacheAssets() override;
	// A carried weapon draws tracer kinds 1 and 4 only: from itself in a
	// multiplayer game, else from its owner.
	void EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType) override;

	// Drawing and updates.
	int DrawModel(int flags);
	int DrawModelNow(int flags) override { return DrawModel(flags); }
	bool WantsToBeDrawn() override;
	int GetShadowKind() override;
	void OnDataChanged(int updateType) override;
	void NotifyTransmitState(int state) override;
	void SetDormantState(bool dormant) override;
	void UpdatePartitionEntry() override;
	// The recording shows the world model, visible while in hand and with
	// no model while loose.
	void GetToolRecordingState(KeyValues *message) override;

	// ------------------------------------------------------------------
	// Operations the class introduces, in slot order.

	C_BaseCombatWeapon *AsCombatWeapon() override { return this; }
	virtual bool IsPredictedWeapon() const { return false; }
	virtual int GetSubType() { return m_iSubType; }
	virtual void SetSubType(int subType) { m_iSubType = subType; }
	virtual void OnEquipped(C_BaseCombatCharacter *owner);
	virtual void DropFromOwner(const Vector &velocity) {}
	// For a player owner: in hand (2, or 64 while on target), else carried (1).
	virtual int UpdateCarriedState();
	virtual bool IsSwitchAllowed() { return true; }
	virtual bool IsSelectable() { return IsShownInSelection(); }
	virtual bool IsShownInSelection() { return true; }
	virtual bool HasUsableAmmo();
	virtual void SetPickupTouch() {}
	virtual bool ShouldShowAltFireHint();
	virtual bool ShowAltFireHint() { return false; }
	virtual void SetViewModelIndex(int index) { m_nViewModelIndex = index; }
	virtual bool PlayViewModelActivity(int activity) { return StartViewModelActivity(activity); }
	virtual void PlayViewModelSequence(int sequence);
	virtual void ApplyViewModel();
	virtual bool HasIdleTimeElapsed();
	virtual void SetIdleTime(float time) { m_flTimeWeaponIdle = time; }
	virtual float GetIdleTime() const { return m_flTimeWeaponIdle; }
	virtual bool HasAnyAmmo();
	virtual bool HasPrimaryAmmo();
	virtual bool HasSecondaryAmmo();
	virtual bool CanHolster() { return true; }
	virtual bool DeployWithModels(const char *viewModel, const char *worldModel, int activity, const char *prefix);
	virtual bool CanDeploy() { return true; }
	virtual bool TakeOut();
	virtual bool Holster(C_BaseCombatWeapon *switchingTo = nullptr);
	virtual C_BaseCombatWeapon *GetSwitchBackWeapon() { return this; }
	virtual void ShowWeapon(bool visible);
	virtual bool IsWeaponShown();
	// Per-frame step (the shared source).
	virtual bool ReloadOrSwitchAway();
	virtual void PreFrameUpdate();
	virtual void PostFrameUpdate();
	virtual void BusyFrameUpdate() {}
	virtual void HolsteredFrameUpdate() {}
	virtual void IdleUpdate();
	virtual void OnFireWithEmptyClip();
	virtual void AdjustUserCommand(float frameTime, void *command, void *player) {}
	virtual bool IsReloadLocked() { return false; }
	virtual void CheckReloadProgress();
	virtual void FinishReload();
	virtual void CancelReload();
	virtual bool StartReload();
	virtual void FirePrimary();
	virtual void FireSecondary() {}
	virtual int GetPrimaryFireActivity() { return ACT_VM_PRIMARYATTACK; }
	virtual int GetSecondaryFireActivity() { return ACT_VM_SECONDARYATTACK; }
	virtual int GetDeployActivity() { return ACT_VM_DRAW; }
	virtual float GetDefaultAnimationRate() { return 1.0f; }
	virtual int GetBulletKind() { return 0; }
	virtual void GetSpreadConeFor(Vector &cone, int proficiency) { cone = GetSpreadCone(); }
	virtual const Vector &GetSpreadCone();
	virtual float GetSpreadBiasForProficiency(int proficiency) { return 1.0f; }
	virtual float GetFireInterval() { return 0.0f; }
	virtual int GetMinBurstLength() { return 1; }
	virtual int GetMaxBurstLength() { return 1; }
	virtual float GetMinRestInterval() { return 0.3f; }
	virtual float GetMaxRestInterval() { return 0.6f; }
	virtual int GetRandomBurstLength();
	virtual void PlayWeaponSound(int soundType, float soundTime = 0.0f);
	virtual void StopWeaponSoundType(int soundType);
	virtual float GetAutoAimMaxDeflection() { return 0.99f; }
	virtual bool ShouldSkipFireEffects() { return false; }
	virtual bool IsUsableByAI() { return false; }
	virtual float GetRangeModifier(float distance, float base) { return 0.0f; }
	virtual void SelectViewModelActivity(int activity, float wantedDuration);
	virtual void ApplyViewKick() {}
	virtual const char *GetDeathNoticeName() { return "GetDeathNoticeName not implemented on client yet"; }
	virtual void OnPickedUpBy(C_BaseCombatCharacter *newOwner) {}
	virtual void UpdateAimState() {}
	virtual void ApplyViewModelOffset(C_BaseViewModel *viewModel, Vector &origin, QAngle &angles) {}
	virtual void ApplyViewModelBob(C_BaseViewModel *viewModel, Vector &origin, QAngle &angles) {}
	virtual float ComputeViewModelBob() { return 0.0f; }
	virtual const char *GetControlPanelClassName() { return "vgui_screen"; }
	virtual bool ShouldShowControlPanels() { return true; }
	virtual bool CanBePickedUpByAI() { return true; }
	// Script accessors.
	virtual const char *GetViewModel(int viewModelIndex = 0) const;
	virtual const char *GetWorldModel() const;
	virtual const char *GetAnimPrefix() const;
	virtual int GetClipSize() const;
	virtual int GetClip2Size() const;
	virtual int GetDefaultClip() const;
	virtual int GetDefaultClip2() const;
	virtual int GetWeight() const;
	virtual bool AllowsAutoSwitchTo() const;
	virtual bool AllowsAutoSwitchFrom() const;
	virtual int GetItemFlags() const;
	virtual int GetBucket() const;
	virtual int GetBucketPosition() const;
	virtual const char *GetWeaponScriptName();
	virtual const char *GetPrintName() const;
	virtual const char *GetShootSound(int soundType) const;
	virtual int GetRumbleEffect() const;
	virtual bool UsesPrimaryClip() const { return GetClipSize() != -1; }
	virtual bool UsesSecondaryClip() const { return GetClip2Size() != -1; }
	virtual bool IsMeleeWeapon() const { return false; }
	// The cipher key of enciphered weapon scripts: the "sv_weapon_script_key"
	// setting (one variable with the server's in a listen host).
	virtual const char *GetWeaponScriptKey();
	virtual int GetPrimaryAmmoType() const { return m_iPrimaryAmmoType; }
	virtual int GetSecondaryAmmoType() const { return m_iSecondaryAmmoType; }
	virtual int TranslateActivity(int activity, bool *required = nullptr);
	virtual const acttable_t *GetActivityTable() { return nullptr; }
	virtual int GetActivityTableCount() { return 0; }
	// False: the view model handles its events itself.
	virtual bool HandleViewModelAnimEvent(C_BaseViewModel *viewModel, const Vector &origin, const QAngle &angles,
		int event, const char *options)
	{
		return false;
	}
	virtual bool IsCarriedByLocalPlayer();
	virtual bool IsActiveForLocalPlayer();
	virtual bool ShouldNotifyPickup() { return !m_bJustRestored; }
	virtual void OnViewModelDrawn(C_BaseViewModel *viewModel) {}
	// The HUD pass: the crosshair, when the client mode allows it.
	virtual void DrawHud();
	// The crosshair element takes the script's crosshair for the local
	// player's view (its auto-aim form while on target, its zoomed forms
	// below a field of view of 90), or the "arrow" icon on an in-world
	// screen; a missing icon clears it.
	virtual void DrawCrosshair();
	virtual void AdjustMouseInput(float &x, float &y) {}
	// Once a frame after the HUD's element pass, for the local player's
	// active weapon.
	virtual void OnHudInput() {}
	virtual int HandleKeyInput(int down, int keyNumber, const char *binding) { return 1; }
	virtual bool ShouldDrawViewModelEffects() { return true; }
	virtual void AdjustViewModelBoneControllers(C_BaseViewModel *viewModel, float *controllers) {}
	virtual int GetWorldModelIndex() { return m_iWorldModelIndex; }

	// ------------------------------------------------------------------
	// Non-virtual.

	C_BaseCombatCharacter *OwnerCharacter() const;
	// The owner when it is a player.
	C_BasePlayer *OwnerPlayer() const;
	// The owner's team number, -1 without an owner.
	int OwnerTeam() const;
	const FileWeaponInfo_t &WeaponScriptData() const { return *WeaponInfoFromHandle(m_hWeaponScript); }
	WEAPON_FILE_INFO_HANDLE WeaponScriptHandle() const { return m_hWeaponScript; }
	bool HasPrimaryAmmoType() const { return m_iPrimaryAmmoType >= 0; }
	void SetNextPrimaryAttack(float time) { m_flNextPrimaryAttack = time; }
	void SetNextSecondaryAttack(float time) { m_flNextSecondaryAttack = time; }
	float NextPrimaryAttack() const { return m_flNextPrimaryAttack; }
	float NextSecondaryAttack() const { return m_flNextSecondaryAttack; }
	void SetClip1(int rounds) { m_iClip1 = rounds; }
	void SetClip2(int rounds) { m_iClip2 = rounds; }
	void SetState(int state) { m_iState = state; }
	// The length of the owner's view model's current sequence (0 without one).
	float ViewModelSequenceDuration();
	bool ViewModelSequenceFinished();
	bool StartViewModelActivity(int activity);
	void ContinueActivityTransition();
	bool BeginDefaultReload(int clipSize, int clip2Size, int activity);
	// The owner's view model that shows this weapon, or none.
	C_BaseViewModel *OwnerViewModel() const;

	// Fields, in declaration order.
	CBaseHandle m_hOwner;
	int32 m_nViewModelIndex = 0;
	float m_flNextPrimaryAttack = 0.0f;
	float m_flNextSecondaryAttack = 0.0f;
	float m_flTimeWeaponIdle = 0.0f;
	bool m_bInReload = false;
	bool m_bFireOnEmpty = false;
	int32 m_iViewModelIndex = 0;
	int32 m_iWorldModelIndex = 0;
	float m_flNextEmptySoundTime = 0.0f;
	int32 m_Activity = 0;
	int32 m_nIdealSequence = 0;
	int32 m_IdealActivity = 0;
	bool m_bRemoveable = false;
	int32 m_iPrimaryAmmoCount = 0;
	int32 m_iSecondaryAmmoCount = 0;
	int32 m_iState = WEAPON_NOT_CARRIED;
	string_t m_iszName = nullptr;
	int32 m_iPrimaryAmmoType = -1;
	int32 m_iSecondaryAmmoType = -1;
	int32 m_iClip1 = -1;
	int32 m_iClip2 = -1;
	bool m_bFiresUnderwater = false;
	bool m_bAltFiresUnderwater = false;
	float m_fMinRange1 = 65.0f;
	float m_fMinRange2 = 65.0f;
	float m_fMaxRange1 = 1024.0f;
	float m_fMaxRange2 = 1024.0f;
	bool m_bReloadsSingly = false;
	float m_fFireDuration = 0.0f;
	int32 m_iSubType = 0;
	float m_flUnlockTime = 0.0f;
	CBaseHandle m_hLocker;
	WEAPON_FILE_INFO_HANDLE m_hWeaponScript = WEAPON_INFO_INVALID;
	int32 m_iHudHintCount = 0;
	bool m_bHudHintDisplayed = false;
	float m_flHudHintPollTime = 0.0f;
	// The carry state at the previous update, and whether the pickup was
	// already told (set for weapons of the local player after a restore).
	int32 m_iOldState = WEAPON_NOT_CARRIED;
	bool m_bJustRestored = false;
};

// The entity as a weapon (none when it is not one).
C_BaseCombatWeapon *ToBaseCombatWeapon(C_BaseEntity *entity);
// The local player's active weapon, or none without a local player.
C_BaseCombatWeapon *GetLocalActiveWeapon();

// CGameWeaponManager ("game_weapon_manager"): a client-only entity the map
// may name; it carries one factor and does nothing on the client.
class CGameWeaponManager : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "CGameWeaponManager"; }
	void SpawnEntity() override {}

	float m_flAmmoMod = 1.0f;
};
