// CBaseCombatWeapon: the base class of every weapon entity, declared once for
// both libraries; each library's header (server/player/basecombatweapon.h,
// client/player/basecombatweapon.h) includes it and adds what only it has.
//
// On the server a weapon is either loose in the map (it spawns, falls until
// it rests, and waits to be touched or used by a player) or carried in a
// combat character's inventory (equipped, deployed into the hand with its
// view model, holstered and hidden, dropped again). While in a player's hand
// the player's steps run its per-frame operations: attack, empty click,
// reload and idle. On the client (C_BaseCombatWeapon) a weapon arrives as the
// copy of a server weapon; the local player's weapons are also predicted. The
// per-frame steps, the sounds, the view-model animation and the script
// accessors are one source for both (game_shared/player/
// basecombatweapon_shared.cpp).
//
// Every tuning value comes from the weapon's script record
// (game_shared/player/weaponinfo.h), found through m_hWeaponScript; a weapon whose
// script could not be read keeps the empty record (no models, clip sizes 0,
// no sounds).
//
// Networked: "DT_BaseCombatWeapon" with the owner-only tables
// "DT_LocalWeaponData" (clips sent as value + 1 so that -1 travels as 0) and
// "DT_LocalActiveWeaponData" (attack and idle times, next-think tick). The
// client stores received values as they come; the ammunition type indexes
// the owner's counts only through AmmoCount, which bounds it.
#pragma once

#include "game_shared/player/weaponinfo.h"
#include "game_shared/player/weaponscriptkey.h"
#include "sharedweaponbase.h"

class IPhysicsConstraint;

#ifdef CLIENT_DLL
// The client's compilation names its classes as the server's does.
#define CBaseEntity C_BaseEntity
#define CBaseAnimating C_BaseAnimating
#define CBaseCombatCharacter C_BaseCombatCharacter
#define CBaseCombatWeapon C_BaseCombatWeapon
#define CBasePlayer C_BasePlayer
#define CBaseViewModel C_BaseViewModel
#endif

class CBaseCombatCharacter;
class CBasePlayer;
class CBaseViewModel;
class CUserCmd;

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

// One entry of a weapon's activity table: what the base activity becomes
// while the weapon is in hand, and whether the wielder must have it.
// How a weapon's spread answers one proficiency level: the cone's scale and
// the bias of the spread.
struct WeaponProficiencyInfo_t
{
	float spreadscale;
	float bias;
};

struct acttable_t
{
	int baseAct;
	int weaponAct;
	bool required;
};

class CBaseCombatWeapon : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
#ifdef CLIENT_DLL
	C_BaseCombatWeapon();

	const char *GetDeclaredClassName() override { return "CBaseCombatWeapon"; }
	const char *GetNetworkClassName() override { return "C_BaseCombatWeapon"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_BaseCombatWeapon".
	static ReceivePropTable *GetReceiveTable();

	void SpawnEntity() override;
	void PrecacheAssets() override;
#else
	DECLARE_DATADESC();

	// Owner and locker none, ranges 65 and 1024, no script; joins the
	// weapon list.
	CBaseCombatWeapon();
	// Leaves the weapon list and frees the outputs' actions.
	~CBaseCombatWeapon() override;

	const char *GetDeclaredClassName() override { return "CBaseCombatWeapon"; }
	const char *GetNetworkClassName() override { return "CBaseCombatWeapon"; }
	CServerClassRecord *GetNetworkClass() override;
	int RecomputeTransmitState() override;
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ActivateOnLevelStart() override;
	int GetCapabilityFlags() override;
	void NextThinkTickChangedAt(const void *field) override;
	void NextThinkTickChanged() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
#endif
	// A carried weapon draws tracer kinds 1 and 4 only: from itself in a
	// multiplayer game, else from its owner.
	void EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType) override;
#ifdef CLIENT_DLL
	// Drawing and updates.
	int DrawModel(int flags);
	int DrawModelNow(int flags) override { return DrawModel(flags); }
	bool WantsToBeDrawn() override;
	int GetShadowKind() override;
	void OnDataChanged(int updateType) override;
	void NotifyTransmitState(int state) override;
	void SetDormantState(bool dormant) override;
	void UpdatePartitionEntry() override;
	// Widens the out box by the weapon's own reach: the maximum x and y rise
	// by 20 and the maximum z by 15, the minimum y falls by 20; the minimum x
	// and z stay, and the box arguments are not used.
	void ComputeBoundsFromBox(Vector &mins, Vector &maxs, const Vector &boxMins, const Vector &boxMaxs) override;
	// The recording shows the world model, visible while in hand and with
	// no model while loose.
	void GetToolRecordingState(KeyValues *message) override;
#else
	CBaseEntity *RespawnCopy() override;
	// A player owner's animation events go to HandleAnimEvent.
	void OnAnimEvent(AnimEvent *event) override;
#endif

	// ------------------------------------------------------------------
	// Operations the class introduces, in slot order.

#ifdef CLIENT_DLL
	C_BaseCombatWeapon *AsCombatWeapon() override { return this; }
#endif
	virtual bool IsPredictedWeapon() const { return false; }
	virtual int GetSubType() { return m_iSubType; }
	virtual void SetSubType(int subType) { m_iSubType = subType; }
	// The owner's inventory took the weapon.
	virtual void OnEquipped(CBaseCombatCharacter *owner);
#ifdef CLIENT_DLL
	virtual void DropFromOwner(const Vector &velocity) {}
#else
	// The owner lets go of it, throwing it with the velocity.
	virtual void DropFromOwner(const Vector &velocity);
#endif
	// For a player owner: in hand (2, or 64 while on target), else carried (1).
	virtual int UpdateCarriedState();
	virtual bool IsSwitchAllowed() { return true; }
	virtual bool IsSelectable() { return IsShownInSelection(); }
	virtual bool IsShownInSelection() { return true; }
	virtual bool HasUsableAmmo();
#ifdef CLIENT_DLL
	virtual void SetPickupTouch() {}
	virtual bool ShouldShowAltFireHint();
	virtual bool ShowAltFireHint() { return false; }
	virtual void SetViewModelIndex(int index) { m_nViewModelIndex = index; }
#else
	// Touch becomes DefaultTouch; dropped weapons in a game of more than one
	// client slot are removed 30 s later.
	virtual void SetPickupTouch();
	virtual void DefaultTouch(CBaseEntity *other);
	virtual bool ShouldShowAltFireHint();
	virtual bool ShowAltFireHint();
	virtual void SetViewModelIndex(int index);
#endif
	virtual bool PlayViewModelActivity(int activity) { return StartViewModelActivity(activity); }
	virtual void PlayViewModelSequence(int sequence);
	virtual void ApplyViewModel();
	virtual bool HasIdleTimeElapsed();
#ifdef CLIENT_DLL
	virtual void SetIdleTime(float time) { m_flTimeWeaponIdle = time; }
#else
	virtual void SetIdleTime(float time);
#endif
	virtual float GetIdleTime() const { return m_flTimeWeaponIdle; }
	virtual bool HasAnyAmmo();
	virtual bool HasPrimaryAmmo();
	virtual bool HasSecondaryAmmo();
	virtual bool CanHolster() { return true; }
	virtual bool DeployWithModels(const char *viewModel, const char *worldModel, int activity, const char *prefix);
	virtual bool CanDeploy() { return true; }
	virtual bool TakeOut();
	virtual bool Holster(CBaseCombatWeapon *switchingTo = nullptr);
	virtual CBaseCombatWeapon *GetSwitchBackWeapon() { return this; }
	virtual void ShowWeapon(bool visible);
	virtual bool IsWeaponShown();
	// Per-frame step (game_shared/player/basecombatweapon_shared.cpp).
	virtual bool ReloadOrSwitchAway();
	virtual void PreFrameUpdate();
	virtual void PostFrameUpdate();
	virtual void BusyFrameUpdate() {}
	virtual void HolsteredFrameUpdate() {}
	virtual void IdleUpdate();
	virtual void OnFireWithEmptyClip();
#ifdef CLIENT_DLL
	// Each user command the local player builds while this is its active
	// weapon, with the view angles of the command before it: nothing here.
	virtual void AdjustUserCommand(float sampleTime, CUserCmd *command, const QAngle &previousAngles) {}
	virtual bool IsReloadLocked() { return false; }
#else
	virtual bool FiresWholeClipAutomatically() { return false; }
#endif
	virtual void CheckReloadProgress();
	virtual void FinishReload();
#ifdef CLIENT_DLL
	virtual void CancelReload();
#else
	virtual void CancelReload() { m_bInReload = false; }
#endif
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
	// One entry per proficiency level, from "Poor" to "Perfect".
	virtual const WeaponProficiencyInfo_t *GetProficiencyTable();
	virtual float GetAutoAimMaxDeflection() { return 0.99f; }
	virtual bool ShouldSkipFireEffects() { return false; }
	virtual bool IsUsableByAI() { return false; }
	virtual float GetRangeModifier(float distance, float base) { return 0.0f; }
	virtual void SelectViewModelActivity(int activity, float wantedDuration);
	virtual void ApplyViewKick() {}
#ifdef CLIENT_DLL
	virtual const char *GetDeathNoticeName() { return "GetDeathNoticeName not implemented on client yet"; }
	virtual void OnPickedUpBy(C_BaseCombatCharacter *newOwner) {}
	virtual void UpdateAimState() {}
	virtual void ApplyViewModelOffset(C_BaseViewModel *viewModel, Vector &origin, QAngle &angles) {}
	virtual void ApplyViewModelBob(C_BaseViewModel *viewModel, Vector &origin, QAngle &angles) {}
#else
	virtual const char *GetDeathNoticeName();
	// A new owner picked the weapon up (touch or use).
	virtual void OnPickedUpBy(CBaseCombatCharacter *newOwner);
#endif
	virtual float ComputeViewModelBob() { return 0.0f; }
	// The name of the in-world control panel with this index: the base
	// weapon has none, so the name is left as it is.
	virtual void GetControlPanelInfo(int panelIndex, const char *&panelName) {}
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
	// The HUD icons of the script record ("weapon_s", "weapon", "ammo",
	// "ammo2", "crosshair", "autoaim", "zoom", "zoom_autoaim"); none until the
	// client's HUD has loaded them (the server never does).
	virtual CHudTexture *GetIconSelected() const;
	virtual CHudTexture *GetIcon() const;
	virtual CHudTexture *GetAmmoIcon() const;
	virtual CHudTexture *GetAmmo2Icon() const;
	virtual CHudTexture *GetCrosshairIcon() const;
	virtual CHudTexture *GetAutoAimIcon() const;
	virtual CHudTexture *GetZoomedCrosshairIcon() const;
	virtual CHudTexture *GetZoomedAutoAimIcon() const;
	virtual int TranslateActivity(int activity, bool *required = nullptr);
	virtual const acttable_t *GetActivityTable() { return nullptr; }
	virtual int GetActivityTableCount() { return 0; }
#ifdef CLIENT_DLL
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
#else
	virtual void InitFallToGround();
	virtual void FallThink();
	virtual void Materialize();
	virtual void AttemptRespawn();
	virtual void ScheduleMaterialize();
	virtual void ScheduleRespawnThink();
	virtual void AttemptToMaterialize();
	virtual void DestroyItem();
	virtual int GetAICapabilities() { return 0; }
	// The condition a non-player owner gets for this weapon: no primary
	// rounds, too close, too far, not facing, else able to attack.
	virtual int GetAIConditions(float facingDot, float distance);
	virtual int GetAIConditionsSecondary(float facingDot, float distance) { return 0; }
	virtual int GetAIMeleeConditions(float facingDot, float distance) { return 0; }
	virtual int GetAIMeleeConditionsSecondary(float facingDot, float distance) { return 0; }
	virtual bool IsRemoveable() { return m_bRemoveable; }
	// Advances the weapon's own animation for its operator and fires its
	// events (and those of a player operator's view model).
	virtual void HandleAIAnimEvent(CBaseCombatCharacter *operatorCharacter);
	// Event 14 of types 0x400 and 1 drops the weapon for AI owners; any
	// other event is reported at developer level 2.
	virtual void HandleAnimEvent(AnimEvent *event, CBaseCombatCharacter *operatorCharacter);
	virtual void OnAIWeaponDropped(CBaseCombatCharacter *operatorCharacter, bool flag) {}

	// Whether a non-player owner standing at the position has a clear line
	// of fire to the target: a clear line, the owner's enemy (or the
	// vehicle it sits in) or a hated character answers true; a friend in the
	// way (COND_WEAPON_BLOCKED_BY_FRIEND) or anything else
	// (COND_WEAPON_SIGHT_OCCLUDED, the entity becoming the owner's enemy
	// occluder) answers false, the conditions set only with the flag.
	bool FireForAI(const Vector &ownerPosition, const Vector &target, bool setConditions);
#endif

	// ------------------------------------------------------------------
	// Non-virtual.

	CBaseCombatCharacter *OwnerCharacter() const;
	// The owner when it is a player.
	CBasePlayer *OwnerPlayer() const;
#ifdef CLIENT_DLL
	// The owner's team number, -1 without an owner.
	int OwnerTeam() const;
#endif
	const FileWeaponInfo_t &WeaponScriptData() const { return *WeaponInfoFromHandle(m_hWeaponScript); }
#ifndef CLIENT_DLL
	void SetWeaponScriptHandle(WEAPON_FILE_INFO_HANDLE handle) { m_hWeaponScript = handle; }
#endif
	WEAPON_FILE_INFO_HANDLE WeaponScriptHandle() const { return m_hWeaponScript; }
#ifdef CLIENT_DLL
	bool HasPrimaryAmmoType() const { return m_iPrimaryAmmoType >= 0; }
	void SetNextPrimaryAttack(float time) { m_flNextPrimaryAttack = time; }
	void SetNextSecondaryAttack(float time) { m_flNextSecondaryAttack = time; }
#else
	void SetNextPrimaryAttack(float time);
	void SetNextSecondaryAttack(float time);
#endif
	float NextPrimaryAttack() const { return m_flNextPrimaryAttack; }
	float NextSecondaryAttack() const { return m_flNextSecondaryAttack; }
#ifdef CLIENT_DLL
	void SetClip1(int rounds) { m_iClip1 = rounds; }
	void SetClip2(int rounds) { m_iClip2 = rounds; }
	void SetState(int state) { m_iState = state; }
#else
	void SetClip1(int rounds);
	void SetClip2(int rounds);
	void SetState(int state);
	void LockFor(float seconds, CBaseCombatCharacter *locker);
	bool IsLockedAgainst(CBaseCombatCharacter *character) const;
#endif
	// The length of the owner's view model's current sequence (0 without one).
	float ViewModelSequenceDuration();
	bool ViewModelSequenceFinished();
	bool StartViewModelActivity(int activity);
	// Plays the ideal activity again once a transition sequence finished.
	void ContinueActivityTransition();
	bool BeginDefaultReload(int clipSize, int clip2Size, int activity);
#ifndef CLIENT_DLL
	void ApplyWeaponManagerAmmoModifier();
	void InputHideWeapon(inputdata_t &data);
	// The constraint of a weapon placed constrained goes (none: nothing).
	void DestroyConstraint();
	IPhysicsConstraint *Constraint() const { return m_pConstraint; }
#endif
	// The owner's view model that shows this weapon, or none.
	CBaseViewModel *OwnerViewModel() const;

	// Fields, in declaration order. The client keeps the handles as they
	// arrive (resolved through its entity list).
#ifdef CLIENT_DLL
	CBaseHandle m_hOwner;
#else
	CHandle<CBaseCombatCharacter> m_hOwner;
#endif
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
#ifdef CLIENT_DLL
	CBaseHandle m_hLocker;
#else
	CHandle<CBaseCombatCharacter> m_hLocker;
#endif
	WEAPON_FILE_INFO_HANDLE m_hWeaponScript = WEAPON_INFO_INVALID;
#ifndef CLIENT_DLL
	// The fixed constraint to the world that holds a weapon placed
	// constrained (spawn flag 1) until it is equipped.
	IPhysicsConstraint *m_pConstraint = nullptr;
#endif
	int32 m_iHudHintCount = 0;
	bool m_bHudHintDisplayed = false;
	float m_flHudHintPollTime = 0.0f;
#ifdef CLIENT_DLL
	// The carry state at the previous update, and whether the pickup was
	// already told (set for weapons of the local player after a restore).
	int32 m_iOldState = WEAPON_NOT_CARRIED;
	bool m_bJustRestored = false;
#else
	CBaseEntityOutput m_OnPlayerUse;
	CBaseEntityOutput m_OnPlayerPickup;
	CBaseEntityOutput m_OnNPCPickup;
#endif
};

// The entity as a weapon (none when it is not one).
CBaseCombatWeapon *ToBaseCombatWeapon(CBaseEntity *entity);
