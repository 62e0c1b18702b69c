// CBaseCombatWeapon: the server base class of every weapon entity. A weapon
// is either loose in the map (it spawns, falls until it rests, and waits to
// be touched or used by a player) or carried in a combat character's
// inventory (equipped, deployed into the hand with its view model, holstered
// and hidden, dropped again). While in a player's hand the player's steps
// run its per-frame operations: attack, empty click, reload and idle
// (basecombatweapon_frame.cpp).
//
// Every tuning value comes from the weapon's script record
// (game_shared/weaponinfo.h), found through m_hWeaponScript; a weapon whose
// script could not be read keeps the empty record (no models, clip sizes 0,
// no sounds).
//
// Networked: "DT_BaseCombatWeapon" with the owner-only tables
// "DT_LocalWeaponData" (clips sent as value + 1 so that -1 travels as 0) and
// "DT_LocalActiveWeaponData" (attack and idle times, next-think tick).
#pragma once

#include "game_shared/weaponinfo.h"
#include "game_shared/weaponscriptkey.h"
#include "server/animation/baseanimating.h"
#include "server/core/io/entityoutput.h"

class CBaseCombatCharacter;
class CBasePlayer;
class CBaseViewModel;

// m_iState values.
#define WEAPON_NOT_CARRIED 0    // loose, or carried by a non-player
#define WEAPON_IS_CARRIED 1     // in a player's inventory, not in hand
#define WEAPON_IS_ACTIVE 2      // in a player's hand
#define WEAPON_IS_ON_TARGET 64  // in hand while the owner is on target

// Spawn flags of weapons.
#define SF_WEAPON_START_CONSTRAINED 0x1
#define SF_WEAPON_NO_PLAYER_PICKUP 0x2
#define SF_WEAPON_NO_RESPAWN 0x40000000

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

// The collision group of weapons.
#define COLLISION_GROUP_WEAPON 11

// One entry of a weapon's activity table: what the base activity becomes
// while the weapon is in hand, and whether the wielder must have it.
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
	// A carried weapon draws tracer kinds 1 and 4 only: from itself in a
	// multiplayer game, else from its owner.
	void EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType) override;
	CBaseEntity *RespawnCopy() override;
	// A player owner's animation events go to HandleAnimEvent.
	void OnAnimEvent(AnimEvent *event) override;

	// ------------------------------------------------------------------
	// Operations the class introduces, in slot order.

	virtual bool IsPredictedWeapon() const { return false; }
	virtual int GetSubType() { return m_iSubType; }
	virtual void SetSubType(int subType) { m_iSubType = subType; }
	// The owner's inventory took the weapon.
	virtual void OnEquipped(CBaseCombatCharacter *owner);
	// The owner lets go of it, throwing it with the velocity.
	virtual void DropFromOwner(const Vector &velocity);
	// For a player owner: in hand (2, or 64 while on target), else carried (1).
	virtual int UpdateCarriedState();
	virtual bool IsSwitchAllowed() { return true; }
	virtual bool IsSelectable() { return IsShownInSelection(); }
	virtual bool IsShownInSelection() { return true; }
	virtual bool HasUsableAmmo();
	// Touch becomes DefaultTouch; dropped weapons in a game of more than one
	// client slot are removed 30 s later.
	virtual void SetPickupTouch();
	virtual void DefaultTouch(CBaseEntity *other);
	virtual bool ShouldShowAltFireHint();
	virtual bool ShowAltFireHint();
	virtual void SetViewModelIndex(int index);
	virtual bool PlayViewModelActivity(int activity) { return StartViewModelActivity(activity); }
	virtual void PlayViewModelSequence(int sequence);
	virtual void ApplyViewModel();
	virtual bool HasIdleTimeElapsed();
	virtual void SetIdleTime(float time);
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
	// Per-frame step (basecombatweapon_frame.cpp).
	virtual bool ReloadOrSwitchAway();
	virtual void PreFrameUpdate();
	virtual void PostFrameUpdate();
	virtual void BusyFrameUpdate() {}
	virtual void HolsteredFrameUpdate() {}
	virtual void IdleUpdate();
	virtual void OnFireWithEmptyClip();
	virtual bool FiresWholeClipAutomatically() { return false; }
	virtual void CheckReloadProgress();
	virtual void FinishReload();
	virtual void CancelReload() { m_bInReload = false; }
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
	virtual const char *GetDeathNoticeName();
	// A new owner picked the weapon up (touch or use).
	virtual void OnPickedUpBy(CBaseCombatCharacter *newOwner);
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
	// The cipher key of enciphered weapon scripts: the server's setting.
	virtual const char *GetWeaponScriptKey();
	virtual int GetPrimaryAmmoType() const { return m_iPrimaryAmmoType; }
	virtual int GetSecondaryAmmoType() const { return m_iSecondaryAmmoType; }
	virtual int TranslateActivity(int activity, bool *required = nullptr);
	virtual const acttable_t *GetActivityTable() { return nullptr; }
	virtual int GetActivityTableCount() { return 0; }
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

	// ------------------------------------------------------------------
	// Non-virtual.

	CBaseCombatCharacter *OwnerCharacter() const;
	// The owner when it is a player.
	CBasePlayer *OwnerPlayer() const;
	const FileWeaponInfo_t &WeaponScriptData() const { return *WeaponInfoFromHandle(m_hWeaponScript); }
	void SetWeaponScriptHandle(WEAPON_FILE_INFO_HANDLE handle) { m_hWeaponScript = handle; }
	WEAPON_FILE_INFO_HANDLE WeaponScriptHandle() const { return m_hWeaponScript; }
	void SetNextPrimaryAttack(float time);
	void SetNextSecondaryAttack(float time);
	float NextPrimaryAttack() const { return m_flNextPrimaryAttack; }
	float NextSecondaryAttack() const { return m_flNextSecondaryAttack; }
	void LockFor(float seconds, CBaseCombatCharacter *locker);
	bool IsLockedAgainst(CBaseCombatCharacter *character) const;
	float ViewModelSequenceDuration();
	bool ViewModelSequenceFinished();
	bool StartViewModelActivity(int activity);
	// Plays the ideal activity again once a transition sequence finished.
	void ContinueActivityTransition();
	bool BeginDefaultReload(int clipSize, int clip2Size, int activity);
	void ApplyWeaponManagerAmmoModifier();
	void InputHideWeapon(inputdata_t &data);
	// The owner's view model that shows this weapon, or none.
	CBaseViewModel *OwnerViewModel() const;
	void SetClip1(int rounds);
	void SetClip2(int rounds);
	void SetState(int state);

	// Fields, in declaration order.
	CHandle<CBaseCombatCharacter> m_hOwner;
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
	CHandle<CBaseCombatCharacter> m_hLocker;
	WEAPON_FILE_INFO_HANDLE m_hWeaponScript = WEAPON_INFO_INVALID;
	// The fixed constraint of a weapon that starts constrained: the physics
	// stand-in makes none, so this stays none.
	void *m_pConstraint = nullptr;
	int32 m_iHudHintCount = 0;
	bool m_bHudHintDisplayed = false;
	float m_flHudHintPollTime = 0.0f;
	CBaseEntityOutput m_OnPlayerUse;
	CBaseEntityOutput m_OnPlayerPickup;
	CBaseEntityOutput m_OnNPCPickup;
};

DECLARE_SEND_TABLE(DT_BaseCombatWeapon)
DECLARE_SEND_TABLE(DT_LocalWeaponData)
DECLARE_SEND_TABLE(DT_LocalActiveWeaponData)

// The entity as a weapon (none when it is not one).
CBaseCombatWeapon *ToBaseCombatWeapon(CBaseEntity *entity);

// The weapon list: every weapon entity from construction to destruction.
void WeaponList_Add(CBaseCombatWeapon *weapon);
void WeaponList_Remove(CBaseCombatWeapon *weapon);
// Stores every weapon without owner whose absolute origin lies inside the
// box, up to the capacity; the count stored.
int CollectLooseWeaponsInBox(CBaseCombatWeapon **list, int capacity, const Vector &mins, const Vector &maxs);
