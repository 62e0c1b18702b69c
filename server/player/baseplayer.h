// CBasePlayer: the server entity of one connected client (classname
// "player"). Among what it keeps: the player's name and connection state, the client settings it keeps (update rate,
// interpolation time, weapon prediction and lag compensation), its state
// block handed to the engine, the replay delay, the list of entities attached
// to it, and the queue of user-command batches the engine hands over.
//
// Commands arrive in batches (one per packet): slot 0 of a batch is the
// newest command, slot total - 1 the oldest. The batches wait for the
// player's simulation, which runs them once per tick, oldest first, each
// through the command runner (CPlayerMove, server/player/playermove.h): the
// clock is the player's own tick base, the buttons are updated, the player
// thinks, the movement step moves it (CGameMovement) and the tick base
// advances by one per command. Lost packets are made up for by running the
// last command again and the backup copies the client repeated.
//
// Engine server thread only.
#pragma once

#include <cstddef>

#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "game/playerstate.h"
#include "game_shared/animation/studiomodelkey.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/player/playerviewparams.h"
#include "game_shared/player/usercmd.h"
#include "server/player/basecombatcharacter.h"
#include "server/player/playerinfo.h"
#include "tier1/utlvector.h"

// Longest player name kept, terminator included.
#define MAX_PLAYER_NAME_LENGTH 32
// Command slots of one batch.
#define USERCMD_BATCH_SLOTS 30

// Connection states of a player.
enum PlayerConnectedState
{
	PlayerConnected = 0,
	PlayerDisconnecting = 1,
	PlayerDisconnected = 2,
};

// One hand-over of user commands from the engine to a player.
struct CUserCmdBatch
{
	// Slot 0 the newest command, slot totalCount - 1 the oldest; slots beyond
	// the total hold default commands.
	CUserCmd commands[USERCMD_BATCH_SLOTS];
	int32 newCount = 0;      // commands the server has not seen before
	int32 totalCount = 0;    // new commands plus the backups the client repeated
	int32 droppedCount = 0;  // packets lost since the previous one
	bool paused = false;     // the server was paused when the packet arrived
};

class IMoveHelper;
class KeyValues;
class CViewVectors;
class CBaseCombatWeapon;
class CBaseViewModel;
class CEdictBitSet;
class CNavArea;
class CRecipientFilter;

// View models a player owns.
#define MAX_VIEWMODELS 2
// Engine flag: the player picks up no weapons.
#define EFL_NO_WEAPON_PICKUP 0x20000000

// "mp_allowspectators" (registered with the observer modes): 0 keeps the
// game's team selection from putting players on the spectator team.
class ConVar;
extern ConVar mp_allowspectators;

// The player flag bits, physics flags and observer modes are in
// game_shared/entity/movekinds.h (with the entity).

// The player's own data that only its client receives ("DT_Local"): the
// visible areas and open area portals, HUD hiding, the field of view, the
// duck, jump and fall state the movement keeps, the view punch, the step
// height, the sky, fog and soundscape of its view.
//
// Change notices: a standalone record's do nothing; the player's own copy
// (CBasePlayer::m_Local) reports each on the player, exactly the field that
// changed. The sky, fog and soundscape records it holds pass theirs up to it.
// Write a field through the player's StoreNetworked.
class CPlayerLocalData
{
public:
	virtual const char *GetClassName() const { return "CPlayerLocalData"; }
	virtual void NetworkStateChanged(void *field) {}
	virtual void NetworkStateChanged() {}
	virtual ~CPlayerLocalData() = default;
	// The saved fields ("CPlayerLocalData", 25 entries: the area-portal bits
	// and the motion-trigger flag are not saved).
	DECLARE_DATADESC_MAP()

	// The records as the local data holds them: their notices go to it.
	struct CLocalSky : sky3dparams_t
	{
		void NetworkStateChanged(void *field) override;
		void NetworkStateChanged() override;
	};
	struct CLocalFog : fogparams_t
	{
		void NetworkStateChanged(void *field) override;
		void NetworkStateChanged() override;
	};
	struct CLocalAudio : audioparams_t
	{
		void NetworkStateChanged(void *field) override;
		void NetworkStateChanged() override;
	};

	// The areas the engine joins to the area of the player's eye, and the
	// client's area-portal bits (24 bytes); each byte that changed is noted
	// on the player.
	void UpdateAreaBits(CBasePlayer *player, const uint8 *portalBits);

	uint8 m_chAreaBits[32] = {};
	uint8 m_chAreaPortalBits[24] = {};
	int32 m_iHideHUD = 0;         // HUD parts hidden (bit 0x2 flashlight, 0x8 observing, 0x100 crosshair)
	int32 m_iFOV = 0;             // 0: the default field of view
	float m_flFOVRate = 0.0f;     // seconds a zoom takes
	int32 m_iDefaultFOV = 0;
	Vector m_vecOverViewpoint{0.0f, 0.0f, 0.0f};
	bool m_bDucked = false;
	bool m_bDucking = false;
	bool m_bInDuckJump = false;
	float m_flDucktime = 0.0f;      // milliseconds left of a duck or unduck transition
	float m_flDuckJumpTime = 0.0f;  // milliseconds left of the eye easing after an unduck in the air
	float m_flJumpTime = 0.0f;      // milliseconds left of a jump (single player)
	int32 m_nStepside = 0;
	float m_flFallVelocity = 0.0f;
	int32 m_nOldButtons = 0;
	QAngle m_vecPunchAngle{0.0f, 0.0f, 0.0f};
	QAngle m_vecPunchAngleVel{0.0f, 0.0f, 0.0f};
	bool m_bDrawViewmodel = true;
	bool m_bWearingSuit = false;
	bool m_bPoisoned = false;
	float m_flStepSize = 0.0f;
	bool m_bAllowAutoMovement = true;
	CLocalSky m_skybox3d;
	CLocalFog m_fog;
	CLocalAudio m_audio;
	bool m_bInPhysicsMotionTrigger = false;  // no jumping while set; noted, neither saved nor sent
	// The sky camera m_skybox3d was last copied from (not saved or sent).
	CHandle<CBaseEntity> m_hLastSkyCamera;
};

// Train HUD state (m_iTrain): bit 0x80 active, 0xC0 together "new" (must be
// sent), the low 4 bits the speed class.
#define TRAIN_ACTIVE 0x80
#define TRAIN_NEW 0xC0
#define TRAIN_OFF 0x00
#define TRAIN_NEUTRAL 0x01
#define TRAIN_SLOW 0x02
#define TRAIN_MEDIUM 0x03
#define TRAIN_FAST 0x04
#define TRAIN_BACK 0x05

// Counters of time-based damage kinds.
#define CDMG_TIMEBASED 8

// One auto-aim request: the scale and maximum distance in; the direction
// and angles out, with the target and how it was found.
struct AutoAimRecord
{
	float m_flScale = 0.0f;
	float m_flMaxDistance = 0.0f;
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	QAngle m_angAngles{0.0f, 0.0f, 0.0f};
	int m_iEntityIndex = -1;
	bool m_bOnTarget = false;
	// The search's findings: the target's aim point and handle, whether the
	// search found it (not the view resting on it) and whether the view hit
	// it directly.
	Vector m_vecAimPoint{0.0f, 0.0f, 0.0f};
	CHandle<CBaseEntity> m_hTarget;
	bool m_bFoundBySearch = false;
	bool m_bHitDirectly = false;
};

class CBasePlayer : public CBaseCombatCharacter
{
public:
	typedef CBaseCombatCharacter BaseClass;
	DECLARE_DATADESC();

	// Fix-angle mode absolute, weapon prediction on, lag compensation off,
	// replay delay -1, a default last command.
	CBasePlayer();
	~CBasePlayer() override;

	bool IsPlayerClass() const override { return true; }
	// Players are relationship class 1 (NPCs' class records for "player").
	int GetRelationshipClass() override { return 1; }
	// The player goes out as "CBasePlayer" ("DT_BasePlayer").
	const char *GetDeclaredClassName() override { return "CBasePlayer"; }
	const char *GetNetworkClassName() override { return "CBasePlayer"; }
	CServerClassRecord *GetNetworkClass() override;
	// A fake client's player (a bot): entity flag 0x100.
	bool IsFakeClientPlayer() const { return (m_fFlags & FL_FAKECLIENT) != 0; }
	// Whether a program, not a person, drives the player (a bot).
	virtual bool IsComputerControlled() const { return (m_fFlags & FL_FAKECLIENT) != 0; }
	bool IsConnectedClient() override { return true; }
	// Whether this player receives the chat lines of the talker.
	virtual bool CanHearChatFrom(CBasePlayer *talker) const { return true; }
	// A player keeps its client's edict.
	int GetRequiredEdictSlot() override { return EntityIndex(); }
	// A player never crosses a level transition as a moveable entity: the
	// engine carries it over itself.
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION; }
	// The networked fields the base writes report their change to the
	// player's client: the addressed form notes exactly that field (the
	// pending full update while notices are held back), the other marks the
	// whole player changed.
	void HealthChangedAt(const void *field) override { NoteNetworkVarChanged(field); }
	void HealthChanged() override { MarkEdictChanged(); }
	void LifeStateChangedAt(const void *field) override { NoteNetworkVarChanged(field); }
	void LifeStateChanged() override { MarkEdictChanged(); }
	void GroundEntityChangedAt(const void *field) override { NoteNetworkVarChanged(field); }
	void GroundEntityChanged() override { MarkEdictChanged(); }
	void BaseVelocityChangedAt(const void *field) override { NoteNetworkVarChanged(field); }
	void BaseVelocityChanged() override { MarkEdictChanged(); }
	void NextThinkTickChangedAt(const void *field) override { NoteNetworkVarChanged(field); }
	void NextThinkTickChanged() override { MarkEdictChanged(); }
	void AmmoCountsChangedAt(int ammoType) override;
	void AmmoCountsChanged() override { MarkEdictChanged(); }
	// Writes a networked field of the player (its local data included): a
	// new value is noted as the change of exactly that field.
	template <class T>
	void StoreNetworked(T &field, const T &value)
	{
		if (field == value)
			return;
		NoteNetworkVarChanged(&field);
		field = value;
	}
	template <class T>
	void StoreNetworkedHandle(CHandle<T> &field, T *entity)
	{
		CHandle<T> wanted;
		wanted = entity;
		if (field == wanted)
			return;
		NoteNetworkVarChanged(&field);
		field = wanted;
	}
	// At most once per tick: the queued batches run (lost packets made up
	// for first), the tick base having been corrected for the queued ticks;
	// the queue is emptied and the engine's clock restored.
	void PhysicsSimulate() override;
	// Sum of new and dropped counts over the queued batches.
	int CountQueuedTicks() const;
	// Keeps the tick base within reach of the server's tick count for the
	// ticks about to run (ticks below 0: nothing).
	void AdjustTickBase(int ticks);
	void SetTickBaseFromTime(float time);
	// Runs one command: view angles, the frozen and start-of-game rules,
	// then the command runner.
	void RunUserCommand(CUserCmd *command, IMoveHelper *moveHelper);
	// The broadcast relay's command: a still command at its eye angles.
	void RunRelayCommand();

	// The button state update of one command.
	void LatchButtons(int buttons);
	// The think run before the movement and after it (the weapons, use and
	// post-movement state come with the player's think code).
	// Before the movement: the water step, the HUD and observer upkeep,
	// train control, the jump and duck hooks, the fall speed.
	virtual void BeforeMovementThink();
	// After the movement: the hull, the use entity, landing sounds for AI,
	// the animation choice, the player's AI sound, the simulated entities.
	virtual void PostThink();
	// The body animation of a kind (PLAYER_ANIM).
	virtual void SetAnimation(int animation);
	// Player hulls: the rules' observer hull while observing, else the
	// ducked hull while flagged ducking, else the standing hull.
	virtual Vector HullMins();
	virtual Vector HullMaxs();
	// The view roll for angles and velocity.
	virtual float ComputeViewRoll(const QAngle &angles, const Vector &velocity, float maxRoll, float rollSpeed);
	// Footsteps: the countdown and choice of surface and volume per step, and
	// the sound of one step.
	virtual void UpdateStepSound(const SurfaceGameProps *surface, const Vector &origin, const Vector &velocity);
	virtual void PlayStepSound(const Vector &origin, const SurfaceGameProps *surface, float volume, bool forced);
	void AddViewPunch(const QAngle &angles);
	void ResetViewPunch(float tolerance = 0.0f);
	// Sets or clears bits of the networked hidden-HUD word, noting a change.
	void SetHiddenHudBits(int bits, bool hidden);
	virtual void ResetObserverMode();
	int GetObserverModeValue() const { return m_iObserverMode; }
	CBaseEntity *GetSpectatedTarget() const { return m_hObserverTarget.Get(); }
	// The set-up every spawn shares: walking, 100 health, the step height,
	// the idle sequence, the hull.
	virtual void SpawnShared();
	// The model every player is drawn with ("models/player.mdl", precached
	// with every level).
	static constexpr const char *kModelPath = "models/player.mdl";
	// The default field of view: the player's own when set, else the game
	// rules' (90 without rules).
	int DefaultFieldOfView() const;
	// The game rules' hull and eye vectors, or null without rules: the
	// shared player code and the movement read the rules through here.
	static const CViewVectors *GameViewVectors();

	// Queues a batch: commands[totalCount - 1] down to commands[0] are copied
	// into its slots with the counts and the paused flag; the paused flag
	// also becomes the player's game-paused flag. While paused the engine
	// does not advance ticks, so the player simulates at once. The engine's
	// intake keeps the counts within 0 .. USERCMD_BATCH_SLOTS.
	virtual void ProcessUsercmds(CUserCmd *commands, int newCount, int totalCount, int droppedCount, bool paused);
	// The replay delay in ticks while the replay's end lies ahead; afterwards
	// the replay stops (when a delay was set) and the answer is 0.
	virtual int ReplayDelayTicks();
	// The entity index the replay shows.
	virtual int ReplayEntity() { return m_iReplayEntity; }
	// Starts a replay of the last `delay` seconds for `duration` seconds,
	// watched from entity `entityIndex`: only while the server's
	// "sv_maxreplay" exists and is above 0 (else false and nothing changes).
	bool StartReplay(float delay, float duration, int entityIndex);
	// Delay 0, end -1, entity 0.
	void StopReplay();

	// Lets go of every attached entity, last first, and empties the list.
	void ReleaseAttachedEntities();

	// Carrying physics objects. This player carries nothing: it may carry
	// no object, a pickup request does nothing, holds no mass and lets go of
	// (or drops) nothing.
	static bool CanCarryObject(CBaseEntity *entity, float massLimit, float sizeLimit) { return false; }
	virtual void PickUpPhysicsObject(CBaseEntity *entity, bool limitMassAndSize) {}
	virtual void ReleaseHeldObject(CBaseEntity *entity) {}
	virtual float HeldObjectMass(IPhysicsObject *object) { return 0.0f; }
	virtual void DropCarriedPhysicsObjects() {}
	// Called when the player lands on a physics object a player holds (its
	// physics game flag 0x4); this player does nothing about it.
	virtual void StandOnPhysicsObject(CBaseEntity *ground) {}

	// ------------------------------------------------------------------
	// The physics shadow (baseplayer_shadow.cpp): two shadow objects of the
	// rules' standing and crouching hulls ("player_stand", "player_crouch")
	// and the physics engine's player controller, which drives the active
	// one towards where the movement put the player; nothing while
	// "sv_turbophysics" is on.

	// Collision states: the standing shadow, the crouching one, neither.
	enum
	{
		kShadowStanding = 0,
		kShadowCrouching = 1,
		kShadowNoCollision = 2,
	};
	// Makes the shadows and the controller again (after releasing them).
	virtual void SetupPhysicsShadow();
	// Places the state's shadow at the origin with the player's velocity
	// and hands it the controller and the entity; the other is disabled.
	void SetCollisionState(int state);
	int GetCollisionState() const { return m_nCollisionState; }
	// The controller and both shadows go before the entity's own release.
	void ReleasePhysicsObject() override;
	// Touching a movable physics object that is not the ground marks
	// touched physics.
	void HandleTouch(CBaseEntity *other) override;
	// After a command (the post-think): the shadow's new target, its
	// collision state, the step climbed.
	void UpdatePhysicsShadowAfterMove();
	// After a physics step: the player's place reconciled with its shadow's.
	void ShadowPhysicsUpdated(IPhysicsObject *object) override;
	// The stress-damage step on the shadow, at an eighth of the impact-energy
	// scale (a player is crushed only by far more than an NPC).
	void SyncFromPhysics(IPhysicsObject *object) override;
	// The controller's new target, carried by a ground object more than
	// twice as heavy as the player's shadow.
	void UpdatePhysicsShadowPosition(const Vector &position, const Vector &velocity, float seconds);
	// The controller's target becomes the origin, standing still.
	void SyncShadowToOrigin();
	// The movable physics object of a ground entity that moves by physics.
	IPhysicsObject *GroundPhysicsObject();
	virtual bool RidesPhysicsObject() { return false; }
	IPhysicsPlayerController *GetPhysicsController() const { return m_pPhysicsController; }
	// Which way the player last drove a vehicle (0 neutral, 1 forward, 2
	// reverse): a stick moved a little the other way keeps that way. Reset
	// on entering a vehicle and at level start.
	int DriveDirection() const { return m_nDriveDirection; }
	void AssignDriveDirection(int direction) { m_nDriveDirection = direction; }
	IPhysicsObject *StandingShadow() const { return m_pShadowStand; }
	IPhysicsObject *CrouchingShadow() const { return m_pShadowCrouch; }

	Vector m_oldOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vNewVPhysicsPosition{0.0f, 0.0f, 0.0f};
	Vector m_vNewVPhysicsVelocity{0.0f, 0.0f, 0.0f};
	// The single-player game is about to end (a game-ending ally died): a
	// level change's touch holds the player instead of changing the level.
	bool m_bSinglePlayerGameEnding = false;

	// The player's name (at most MAX_PLAYER_NAME_LENGTH - 1 characters).
	const char *GetPlayerName() const { return m_szNetname; }
	void SetPlayerName(const char *name);

	// Connection state (networked).
	int GetConnectionState() const { return m_iConnected; }
	void SetConnectionState(int state);

	CPlayerState *GetPlayerState() { return &pl; }

	// The player's own clock: its tick base times the tick interval, in seconds.
	float TimeBase() const;

	// The queued batches, oldest first, and the last command taken.
	int QueuedBatchCount() const { return m_UserCmdBatches.Count(); }
	const CUserCmdBatch &QueuedBatch(int index) const { return m_UserCmdBatches[index]; }
	const CUserCmd &LastUserCmd() const { return m_LastCmd; }
	bool IsGamePaused() const { return m_bGamePaused; }

	// ------------------------------------------------------------------
	// Weapons and items (baseplayer_weapons.cpp; selection and the weapon
	// steps around movement in game_shared/player/baseplayer_weapons_shared.cpp).

	// Makes the view model of the index (0 or 1) when it has none: placed
	// at the player, owned by it, following it.
	virtual void MakeViewModel(int index);
	// The same with a view model of that class.
	void MakeViewModelOfClass(int index, const char *classname);
	CBaseViewModel *ViewModel(int index) const;
	// The player's view models go with it.
	void PrepareForRemoval() override;
	// Gives the player a new entity of the class (none when it already
	// carries that class and subtype, or the class cannot be made).
	CBaseEntity *GiveNamedItem(const char *classname, int subType = 0);
	// Whether the player takes the touched weapon (or only its ammunition).
	virtual bool TouchWeapon(CBaseCombatWeapon *weapon);
	virtual bool WeaponUseAllowed(CBaseCombatWeapon *weapon) { return true; }
	// Whether another player is moved back in time for this player's command:
	// not a team-mate without friendly fire, not one the client was not sent
	// (when the set is given), and only one close enough to have run into
	// the shot or lying within 45 degrees of the command's view direction.
	virtual bool WantsLagCompensationOn(CBasePlayer *other, const CUserCmd *cmd, const CEdictBitSet *transmit);
	bool EquipWeapon(CBaseCombatWeapon *weapon) override;
	void DropWeapon(CBaseCombatWeapon *weapon, const Vector *target = nullptr, const Vector *velocity = nullptr) override;
	bool RemoveInventoryItem(CBaseCombatWeapon *weapon) override;
	bool SwitchToWeapon(CBaseCombatWeapon *weapon, int viewModelIndex = 0) override;
	// Holsters and removes every weapon and ammunition count; with the flag
	// the suit comes off too.
	void StripAllItems(bool removeSuit);
	// Drops every weapon whose primary ammunition is of the type.
	void RemoveWeaponsOfAmmoType(int ammoType);
	bool CarriesAnyWeapon() const;
	bool HasAmmoOfType(int ammoType) const;
	void PutOnSuit() { StoreNetworked(m_Local.m_bWearingSuit, true); }
	void TakeOffSuit() { StoreNetworked(m_Local.m_bWearingSuit, false); }
	bool IsSuitEquipped() const { return m_Local.m_bWearingSuit; }
	// Selection by name and the weapon steps around the movement.
	void SelectWeaponByName(const char *classname, int subType = 0);
	virtual bool ShouldSelectWeapon(CBaseCombatWeapon *weapon);
	void SetUseEntity(CBaseCombatWeapon *lastWeapon);
	// Switches back to the last weapon (when it is still there and the
	// active one can be holstered).
	void ClearUseEntity();
	// The command's weapon selection: the weapon entity of the edict index.
	void SelectCommandWeapon(int entityIndex, int subType);
	// Before movement: the active weapon's pre-frame step, the others'
	// holstered step (not while the next attack lies ahead).
	void WeaponsPreFrame();
	// After movement: busy step while the next attack lies ahead, else the
	// post-frame step.
	void WeaponsPostFrame();
	// Acts on m_nImpulse after the weapons' step; the base only consumes it.
	virtual void HandleImpulse() { m_nImpulse = 0; }
	// True without a vehicle; else whether the player's seat uses the
	// player's own weapons.
	virtual bool UsesStandardWeaponsInVehicle();
	// Vehicles: the seat's interface and entity (none outside a vehicle).
	IServerVehicle *VehicleInterface() override;
	CBaseEntity *VehicleEntity() override;
	bool HasVehicle() const { return m_hVehicle.Get() != nullptr; }
	// Takes the seat of the role: refused when it is taken or the active
	// weapon cannot be put away for a seat without weapons. The player is
	// placed at the seat's start point, parented to the vehicle, and made
	// the seat's passenger.
	virtual bool EnterVehicle(IServerVehicle *vehicle, int role);
	// Leaves the vehicle at the exit position and angles; at the zero
	// position the vehicle chooses the exit point (the player stays where
	// it sat when it finds none).
	virtual void LeaveCurrentVehicle(const Vector &exitPosition = Vector(0.0f, 0.0f, 0.0f),
		const QAngle &exitAngles = QAngle(0.0f, 0.0f, 0.0f));
	virtual void OnVehicleEntered() {}
	virtual void OnVehicleLeft(const Vector &exitPosition) {}
	// The vehicle refused to let the player out (nothing for every player
	// class here).
	virtual void RefuseExitHook() {}
	// Auto-aim (none in multiplayer): the forward vector of the eye angles
	// and the punch.
	Vector AutoAimDirection(float scale);
	// The same within a maximum distance ("autoaim_max_dist" above).
	Vector AutoAimDirectionWithRange(float scale, float maxDistance);
	// The aim direction of the record's scale and distance: the view with
	// the punch, deflected towards the target the search finds (at most 25
	// degrees of pitch and 12 of yaw, of which 0.9 is kept).
	void ComputeAutoAim(AutoAimRecord &record);
	// The deflection of the view towards the best aim target seen from the
	// source (none without auto-aim or when the view already rests on a
	// target); the record carries the target out.
	QAngle AutoAimSearch(const Vector &source, AutoAimRecord &record);
	void ResetAutoAim();
	// Auto-aim only where a single client may connect, and not at skill 3.
	bool UsesAutoAim();
	// The movement constraint the movement code applies (entity, centre,
	// radius, width, speed factor); clearing it keeps width and speed factor.
	void SetMovementConstraint(CBaseEntity *entity, const Vector &centre, float radius, float width, float speedFactor);
	void ClearMovementConstraint();
	// The player's response criteria: health, its fraction, weapon,
	// activity and speed, then its contexts under "player".
	void AddPlayerCriteria(AI_ResponseCriteria &criteria);
	// Length of the command's movement input.
	float MoveInputLength() const;
	// Set while a cheat gives every item: refused pickups remove the weapon.
	static bool s_bGivingAllItems;

	CPlayerState pl;
	// The triggerable soundscapes whose triggers the player is in, most
	// recent first.
	CUtlVector<CHandle<CBaseEntity>> m_hTriggerSoundscapeList;
	// The player's facts and bot controls for server plug-ins.
	CPlayerInfo m_PlayerInfo{this};
	IPlayerInfo *GetPlayerInfo() { return &m_PlayerInfo; }
	IBotController *GetBotController() { return &m_PlayerInfo; }
	// The last command taken, set by a bot's controller.
	void SetLastUserCmd(const CUserCmd &command) { m_LastCmd = command; }

	// The player's own clock in ticks (advanced by the commands it runs).
	int32 m_nTickBase = 0;

	// The local data as the player holds it: its notices are the player's.
	class NetworkVar_m_Local : public CPlayerLocalData
	{
	public:
		void NetworkStateChanged(void *field) override;
		void NetworkStateChanged() override;
	};
	NetworkVar_m_Local m_Local;
	int32 m_nButtons = 0;
	int32 m_afButtonLast = 0;
	int32 m_afButtonPressed = 0;
	int32 m_afButtonReleased = 0;
	int32 m_nImpulse = 0;
	float m_flMaxspeed = 0.0f;
	int32 m_afPhysicsFlags = 0;

	// Movement state.
	float m_flWaterJumpTime = 0.0f;       // milliseconds
	Vector m_vecWaterJumpVel{0.0f, 0.0f, 0.0f};
	float m_flSwimSoundTime = 0.0f;       // milliseconds
	Vector m_vecLadderNormal{0.0f, 0.0f, 0.0f};
	int32 m_StuckLast = 0;
	float m_flLaggedMovementValue = 1.0f;
	CUserCmd *m_pCurrentCommand = nullptr;
	int32 m_nGroundSurfaceProp = 0;
	const SurfaceGameProps *m_pGroundSurface = nullptr;
	float m_flSurfaceFriction = 1.0f;
	char m_chGroundMaterial = 0;
	char m_chLastGroundMaterial = 0;
	float m_flStepSoundTime = 0.0f;       // milliseconds
	bool m_bTouchedPhysObject = false;

	// Movement constraint.
	CHandle<CBaseEntity> m_hConstraintEntity;
	Vector m_vecConstraintCenter{0.0f, 0.0f, 0.0f};
	float m_flConstraintRadius = 0.0f;
	float m_flConstraintWidth = 0.0f;
	float m_flConstraintSpeedFactor = 0.0f;

	// Observing.
	int32 m_iObserverMode = OBS_MODE_NONE;
	int32 m_iObserverLastMode = OBS_MODE_ROAMING;
	CHandle<CBaseEntity> m_hObserverTarget;
	bool m_bForcedObserverMode = false;
	// The entity the client views from; none: the player itself.
	CHandle<CBaseEntity> m_hViewEntity;

	// Weapons.
	CHandle<CBaseViewModel> m_hViewModel[MAX_VIEWMODELS];
	CHandle<CBaseCombatWeapon> m_hLastWeapon;
	bool m_fOnTarget = false;
	QAngle m_vecAutoAim{0.0f, 0.0f, 0.0f};

	// Client settings (from the client's console variables).
	int32 m_nUpdateRate = 0;
	float m_fLerpTime = 0.0f;
	bool m_bLagCompensation = false;
	bool m_bPredictWeapons = true;

private:
	char m_szNetname[MAX_PLAYER_NAME_LENGTH];
	int32 m_iConnected = PlayerConnected;

	float m_fReplayDelay = -1.0f;
	float m_fReplayEnd = -1.0f;
	int32 m_iReplayEntity = 0;

	CUtlVector<CHandle<CBaseEntity>> m_AttachedEntities;

	IPhysicsPlayerController *m_pPhysicsController = nullptr;
	IPhysicsObject *m_pShadowStand = nullptr;
	IPhysicsObject *m_pShadowCrouch = nullptr;
	int32 m_nDriveDirection = 0;
	int32 m_nCollisionState = kShadowStanding;
	// Releases the controller and shadows only (the destructor's part).
	void ReleasePhysicsShadow();

	CUtlVector<CUserCmdBatch> m_UserCmdBatches;
	CUserCmd m_LastCmd;
	bool m_bGamePaused = false;

public:
	// ------------------------------------------------------------------
	// Think before and after the movement (baseplayer_think.cpp).

	// Air, drowning and its recovery, the underwater sound and wading.
	void WaterStep();
	// Train control: the on-train flag, the train's use by forward and back,
	// the HUD state.
	void UpdateTrainState();
	virtual void SendTrainStatus();
	// The speed class (TRAIN_NEUTRAL .. TRAIN_BACK) of a train's speed.
	static int TrainSpeedClass(float speed, float maximum);
	virtual void SetUnderwaterSound(bool on);
	virtual bool CanBreatheUnderwater() { return false; }
	virtual void JumpHook() {}
	virtual void HandleDuckAnimation();
	// The navigation area under the player: the team counts move to a new
	// area, whose place name (when it has one) becomes the last place.
	void UpdateNavigationPlace();
	// The player's AI-audible sound in its reserved slot.
	void UpdatePlayerSound();
	// Stops using the use entity; whether there was one.
	bool StopUsingEntity();
	// The use button (shared code): presses, holds and releases reach what
	// the player aims at, or within reach around it.
	void UseButtonHandling();
	CBaseEntity *FindUseTarget();
	// For the use search (server/player/playerpointentities.cpp): whether the
	// entity is a non-player character allied to the player, and the
	// character a 1024-unit line along the view meets in such an ally's
	// place (the ally when it meets none).
	bool IsAllyCharacter(CBaseEntity *entity);
	CBaseEntity *RecheckAllyUseTarget(CBaseEntity *ally, const Vector &forward);
	// Whether the entity has a use capability (0xF0) and all required bits.
	bool IsUsableEntity(CBaseEntity *entity, int requiredCaps);
	// The speed scale of the player's movement (a map's "player_speedmod"
	// sets it between commands): noted, so the client has it that tick.
	void SetLaggedMovement(float value) { StoreNetworked(m_flLaggedMovementValue, value); }
	// Stores the armour, with its change notice when it differs.
	void SetArmorValue(int value);
	// Change notices of m_ArmorValue: each reports the field changed.
	virtual void ArmorChangedAt(const void *field) { NoteNetworkVarChanged(field); }
	virtual void ArmorChanged() { NoteNetworkVarChanged(&m_ArmorValue); }
	// Adds armour, at most up to the cap when one is given (cap below 0: none).
	void AddArmor(int amount, int cap = -1);
	void ShowCrosshair(bool show);
	void ShowViewModel(bool show) { StoreNetworked(m_Local.m_bDrawViewmodel, show); }
	void ForceOrigin(const Vector &origin);
	// Whether the player is locked in place (m_iPlayerLocked).
	bool IsLockedInPlace() const { return m_iPlayerLocked != 0; }
	// The rules' game-over flag.
	static bool IsGameOver();
	// Copies at most 31 characters into m_szAnimExtension.
	void StoreAnimationPrefix(const char *extension);

	// The list of entities the player simulates: add (once), drop
	// (game_shared/player/baseplayer_shared.cpp, one source with the
	// client's), run all after the player's think.
	void AddOwnedSimulation(CBaseEntity *entity);
	void DropSimulatedEntity(CBaseEntity *entity);
	// Every listed entity stops being player-simulated; the list is emptied.
	void ClearOwnedSimulations();
	void SimulateOwnedEntities();
	int SimulatedEntityCount() const { return m_SimulatedByThisPlayer.Count(); }

	int32 m_iTrain = 0;
	float m_AirFinished = 0.0f;
	float m_PainFinished = 0.0f;
	int32 m_nDrownDmgRate = 2;
	int32 m_idrowndmg = 0;
	int32 m_idrownrestored = 0;
	int32 m_bitsDamageType = 0;
	uint8 m_rgbTimeBasedDamage[CDMG_TIMEBASED] = {};
	float m_fLastPlayerTalkTime = 0.0f;   // server time of the last chat line accepted
	bool m_bAutoKickDisabled = false;     // "mp_disable_autokick": the rules' auto-kick spares the player
	bool m_bPlayerUnderwater = false;
	char m_szLastPlaceName[18] = {};
	// The navigation area the player last stood in (the mesh forgets it here
	// when it frees the area).
	CNavArea *m_lastNavArea = nullptr;
	Vector m_vecSmoothedVelocity{0.0f, 0.0f, 0.0f};
	CHandle<CBaseEntity> m_hUseEntity;
	CHandle<CBaseEntity> m_hVehicle;  // the vehicle the player sits in
	int32 m_iTargetVolume = 0;
	// Saved with the player and kept for the code that reads them: item
	// slots, the swim, duck and flash times, the eye height of the last
	// frame, and the crouch and crate hint counts.
	int32 m_rgItems[5] = {};
	float m_flSwimTime = 0.0f;
	float m_flDuckTime = 0.0f;
	float m_flFlashTime = 0.0f;
	float m_flOldPlayerZ = 0.0f;
	float m_flOldPlayerViewOffsetZ = 0.0f;
	int32 m_nNumCrouches = 0;
	int32 m_nNumCrateHudHints = 0;
	int32 m_iPlayerLocked = 0;
	int32 m_ArmorValue = 0;
	char m_szAnimExtension[32] = {};
	bool m_bForceOrigin = false;
	Vector m_vecForcedOrigin{0.0f, 0.0f, 0.0f};
	// The activity the player's animation shows.
	int32 m_Activity = 0;

	// ------------------------------------------------------------------
	// Lifecycle: connection, spawn and spawn points (baseplayer_spawn.cpp).

	// The spawn sequence every (re)spawn runs.
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// The sounds of the player's falls, deaths, damage, drowning and water
	// (its precache, and every level's: a join then precaches none late).
	static void PrecachePlayerSounds();
	// The spawn point of the base: cooperative, deathmatch, then the start
	// spot; the world entity when the level has none.
	virtual CBaseEntity *PickSpawnPoint();
	// After the entity's own restore: a save without a landmark puts the
	// player at a spawn point; the view loses its roll; a ducked player
	// stuck in solid is freed upwards and keeps the ducked hull.
	int RestoreState(IRestore &restore) override;
	// The animation's after-restore, then the stored view entity again.
	void AfterRestore() override;
	// The animated entity's activation, then the server's list of aim
	// targets is built anew.
	void ActivateOnLevelStart() override;
	void ChangeTeam(int team) override;
	// The HUD state pushed to the player's client each think.
	virtual void UpdateClientData();
	virtual void ForceClientUpdate();
	virtual void OnHudInitialised() {}
	virtual void MarkConnected() { SetConnectionState(PlayerConnected); }
	virtual int SpawnArmorValue() { return 0; }
	bool IsConnected() const { return m_iConnected != PlayerDisconnected; }
	bool IsDisconnecting() const { return m_iConnected == PlayerDisconnecting; }
	void LockInPlace();
	void UnlockFromPlace();
	// The engine's network id of the player's client, at most 63 characters.
	const char *NetworkIdText();
	int UserId() const;

	virtual void ResetFragCount();
	virtual void AddFrags(int amount);
	void ResetDeathCount();
	void AddDeaths(int amount);
	int FragCount() const { return m_iFrags; }
	int DeathCount() const { return m_iDeaths; }
	// Adds to the frag count; a negative amount that negatives are not
	// allowed for lowers it at most to 0 (and leaves a negative count alone).
	void AddPoints(int amount, bool allowNegative);
	// Adds to the score of the player's team, if any.
	void AddPointsToTeam(int amount);

	// The spawn point chosen last, shared by all players (none: start over).
	static CBaseEntity *LastSpawnPoint();
	static void ForgetLastSpawnPoint();
	// Asks every player's next client update to reset its HUD.
	static void RequestHudReset();

	// ------------------------------------------------------------------
	// View and observing (baseplayer_view.cpp).

	// Sets the field of view for a requester; refused without one, or while
	// another live zoom owner holds it (unless that is a yielding zoom).
	bool SetFieldOfView(CBaseEntity *requester, int fov, float rate);
	int CurrentFOV() const;
	// How far the area portals' fade distances reach for this view: 1 at
	// the default field of view (or a default below 0.001), else the
	// current field of view over the default (a zoom sees further).
	float GetFOVDistanceFactor() const;
	// The player's own default field of view; 0 takes the game rules' (90
	// without rules).
	void StoreDefaultFieldOfView(int fov);
	// Sets (or clears) bits of m_afPhysicsFlags.
	void SetPhysicsFlag(int bits, bool set);
	// Shown or hidden: hiding sets the no-draw effect.
	void SetDrawn(bool visible);
	void ForceViewAngles(const QAngle &angles);
	// Views from the entity (none: from the player itself); the engine is
	// told which edict the client sees from.
	void AssignViewEntity(CBaseEntity *entity);
	// false freezes the player's controls (FL_FROZEN: its commands move
	// nothing), true gives them back.
	void SetControlEnabled(bool enabled);
	CBaseEntity *ViewEntity() const { return m_hViewEntity.Get(); }
	// Unless the client views from another entity, adds what the player's
	// eyes see to the client's visible set.
	void SetupVisibility(CBaseEntity *viewEntity, uint8 *visibleSet, int size);
	// The eye angles are the view angles (pl.v_angle), turned into world
	// space by the move parent's transform when the player has one; the
	// local eye angles are the view angles as they are.
	const QAngle &GetEyeOrientation() override;
	const QAngle &GetLocalEyeOrientation() override { return pl.v_angle; }
	// In a vehicle the eye is the seat's view position; else the entity's
	// (origin plus view offset).
	Vector GetEyePoint() override;
	// The axes of the eye angles, or of the seat's view angles in a vehicle
	// (each output may be null).
	virtual void EyeAxes(Vector *forward, Vector *right, Vector *up);
	// The eye position with the axes (the seat's view in a vehicle).
	virtual void EyePositionAndAxes(Vector *position, Vector *forward, Vector *right, Vector *up);
	// The seat's view position and angles; false outside a vehicle.
	bool SeatEyePlacement(Vector &origin, QAngle &angles);
	// A player fires from its eye position.
	Vector WeaponFirePosition() override { return GetEyePoint(); }
	// A player's body faces where it looks.
	QAngle GetBodyAngles() override { return GetEyeOrientation(); }
	// The vehicle's smoothed velocity while seated, else the player's own
	// (kept by the post-movement think).
	Vector GetSmoothVelocity() override;
	// The active weapon's tracer and impact effect; the entity's own without
	// a weapon.
	const char *GetTracerEffectName() override;
	void PlayImpactEffect(CTraceResult &trace, int damageType) override;
	// The active weapon draws the player's tracers (the player's own
	// without one).
	void EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType) override;
	// A muzzle flash on both view models, then the character's own.
	void ShowMuzzleFlash() override;
	// The view the player sees: from the eye position (smoothed over stairs)
	// along the eye angles with the movement's roll and the view punch, with
	// the current field of view.
	virtual void ComputeView(Vector &origin, QAngle &angles, float &fov);
	// Adds the movement's view roll ("sv_rollangle" at "sv_rollspeed"
	// sideways) for the player's absolute angles and velocity; none in
	// noclip.
	void ApplyViewRoll(QAngle &angles);
	// While the player stands on the world (or anything that does not move)
	// and its height changed with the eye offset unchanged, the eye follows
	// the body at 150 units a second, never more than 18 units behind
	// ("smoothstairs" 0 turns it off); otherwise the heights are noted.
	void SmoothStairView(Vector &eyeOrigin);
	virtual bool StartObserving(int mode);
	virtual void StopObserving();
	virtual bool SetObserverModeTo(int mode);
	// "VGUIMenu" to this player: the panel's name, shown or hidden, and its
	// key values (none: no keys).
	virtual void ShowViewportPanel(const char *name, bool show, KeyValues *data = nullptr);
	// The reliable "VGUIMenu" message to the filter's players: the panel's
	// name, shown or hidden, the number of keys and each key's name and value.
	static void SendViewportPanel(CRecipientFilter &filter, const char *name, bool show, KeyValues *data);
	// A client's console command that no console command claimed (its
	// words through the engine); true when handled: the spectator commands
	// "spec_mode", "spec_next", "spec_prev", "spec_player" and "spec_goto".
	virtual bool ClientCommand(const char *command);
	// Other players of the observer's team (any team for a spectator) that
	// are drawn, alive or dead for at most 3 s.
	virtual bool IsWatchableTarget(CBaseEntity *entity);
	// The next watchable player by client index from the current target (or
	// this player), wrapping between 1 and the maximum clients; none after
	// a full cycle.
	virtual CBaseEntity *NextSpectatedTarget(bool reverse);
	// Watches a watchable target: the field of view reset (the target's in
	// first person), free roaming placed 64 units behind its eyes.
	virtual bool SetSpectatedTarget(CBaseEntity *target);
	// Keeps an observer's mode and target valid (every pre-think in the
	// modes above 2): a forced mode returns to the last one when a target
	// is watchable again; a chase without a target is forced to free
	// roaming (fixed with "mp_forcecamera").
	virtual void CheckObserverSettings();
	// Sets the mode and marks it forced; the last mode stays the one before
	// the first forced mode.
	virtual void ForceObserverModeTo(int mode);
	// A spectator's use button while the broadcast director runs: takes the
	// broadcast camera on a press, or gives it back when already holding it.
	virtual void ObserverUseButton(bool pressed);
	// Always to the player's own client; never while hidden or observing
	// more than 0.5 s after its death; otherwise the entity's decision.
	int DecideTransmit(const CCheckTransmitInfo *info) override;
	// A player is decided afresh for every client (its edict asks for the
	// full check), so the decision above is the one the transmit pass uses.
	int RecomputeTransmitState() override;
	// Places the player at the origin, still, looking along the angles.
	virtual void JumpToPosition(const Vector &origin, const QAngle &angles);

	bool m_fInitHUD = false;
	bool m_fGameHUDInitialized = false;
	int32 m_iClientBattery = -1;
	int32 m_bitsHUDDamage = -1;
	float m_DmgTake = 0.0f;
	float m_DmgSave = 0.0f;
	float m_flNextDecalTime = 0.0f;
	float m_flTimeStepSound = 0.0f;
	float m_flgeigerDelay = 0.0f;
	float m_flgeigerRange = 1000.0f;
	int32 m_igeigerRangePrev = 1000;
	int32 m_iUpdateTime = 5;
	bool m_fWeapon = false;
	int32 m_lastx = 0;
	int32 m_lasty = 0;
	Vector m_vecAdditionalPVSOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecCameraPVSOrigin{0.0f, 0.0f, 0.0f};
	CHandle<CBaseEntity> m_hZoomOwner;
	char m_szNetworkIDString[64] = {};
	// When the player last scored a kill (the multiplayer rules' death
	// handling).
	float m_flLastKillTime = 0.0f;

	// ------------------------------------------------------------------
	// Damage, death and respawn (baseplayer_damage.cpp).

	// Whether the life state is dead (2).
	bool IsDeadState() const { return m_lifeState == 2; }
	// A traced hit: the rules may refuse a player attacker; hit groups 1 to
	// 7 scale the damage by their "sk_player_*" variable; blood, decals and
	// the hit gathered into the frame's multi-damage.
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;
	// God mode, buddha, the rules' consent and armour absorption, then the
	// combat character's damage, with the player's feedback: damage origin
	// and amounts for the HUD, the screen and sound effect, suit warnings,
	// the view kick and the explosion's deafening.
	int ApplyDamage(const CTakeDamageInfo &info) override;
	// The alive step of the combat character, then "player_hurt".
	int TakeDamageWhileAlive(const CTakeDamageInfo &info) override;
	// Clears the damage kinds healed (time-based kinds stay).
	int GainHealth(float amount, int damageKind) override;
	// The rules told, weapons holstered, the body falling and not solid, the
	// dead view, the death time; then the combat character's death.
	void HandleKilled(const CTakeDamageInfo &info) override;
	// The death sound, level angles and DeathThink every 0.1 s.
	void HandleDying(const CTakeDamageInfo &info) override;
	// Runs while dead: slows the body, drops the items, waits for the death
	// animation (at most 60 frames), then for the buttons to be let go and
	// the rules to allow a respawn, observes after 3 s in multiplayer and
	// respawns on a button (or by "mp_forcerespawn" after 5 s).
	virtual void DeathThink();
	virtual void PlayDeathSound();
	virtual void DropItemsOnDeath();
	// Suicide: only alive and at most once per 5 s.
	virtual void KillSelf();
	virtual void PlayDamageEffect(float damage, int damageType);
	// Blast damage near the player (or of 30 and more) muffles its hearing.
	virtual void OnExplosionDamage(const CTakeDamageInfo &info);
	// Suit speech (only with the suit and outside multiplayer): a sentence
	// ("!NAME") or, with the group flag, a sentence group queued for the
	// suit play-out; a no-repeat time keeps the same one from being queued
	// again before it passes. No name empties the queue.
	void QueueSuitSentence(const char *name, bool group, float noRepeatSeconds);
	// The suit's play-out (the Geiger counter first), one queued entry at a
	// time, 3.5 s apart; the game's pre-think runs it.
	void UpdateSuitSpeech();
	// Whether the play-out has anything to do now: the suit is worn and the
	// Geiger counter or a queued entry is due. Inline, so that the pre-think
	// of every command decides without a call.
	bool SuitSpeechDue(float now) const
	{
		return m_Local.m_bWearingSuit && (now >= m_flgeigerDelay || SuitEntryDue(now));
	}
	bool SuitEntryDue(float now) const { return m_flSuitUpdate > 0.0f && m_flSuitUpdate <= now; }
	// Sends "Geiger" when the counter's value changed (every 0.25 s).
	void UpdateGeigerCounter();
	// A radiation source this far away: the Geiger counter keeps the nearest.
	void NoteRadiationSource(float range)
	{
		if (range < m_flgeigerRange)
			m_flgeigerRange = range;
	}
	// Counts down the time-based damage kinds every 2 s and gives back
	// poison and drowning damage; the game's pre-think runs it.
	void CheckTimeBasedDamage();
	// Whether the count-down is due: a time-based kind is set and 2 s have
	// passed since the last one.
	bool TimeBasedDamageDue(float now) const
	{
		return (m_bitsDamageType & DMG_TIMEBASED) != 0 && now - m_tbdPrev >= 2.0f;
	}
	// "SetHealth": up heals, down hurts the player by itself (armour aside).
	void InputSetHealth(inputdata_t &data);
	// "SetHUDVisibility": true shows the HUD (clears bit 0x4 of m_iHideHUD),
	// anything else hides it.
	void InputSetHUDVisibility(inputdata_t &data);
	void SetHealthTo(int health);

	int32 m_lastDamageAmount = 0;
	Vector m_DmgOrigin{0.0f, 0.0f, 0.0f};
	float m_tbdPrev = 0.0f;
	int32 m_nPoisonDmg = 0;
	int32 m_nPoisonRestored = 0;
	float m_flDeathTime = 0.0f;
	float m_iRespawnFrames = 0.0f;
	float m_flSuitUpdate = 0.0f;
	int32 m_rgSuitPlayList[4] = {};
	int32 m_iSuitPlayNext = 0;
	int32 m_rgiSuitNoRepeat[32] = {};
	float m_rgflSuitNoRepeatTime[32] = {};
	float m_fNextSuicideTime = 0.0f;
	bool m_bDuckToggled = false;

private:
	// The sequence labelled "<prefix><animation extension>" that the
	// animation choice plays (standing and crouched aim), found by label
	// once for each model and extension; -1 when the model has no such
	// label (the choice then falls back to a fresh weighted pick by
	// activity name each time).
	struct AimSequenceLookup
	{
		StudioModelKey m_Model;
		char m_szExtension[sizeof(m_szAnimExtension)] = {};
		int m_nSequence = -1;
	};
	AimSequenceLookup m_AimSequenceLookups[2];
	int AimSequence(bool ducking);

	CUtlVector<CHandle<CBaseEntity>> m_SimulatedByThisPlayer;
	int32 m_iFrags = 0;
	int32 m_iDeaths = 0;
};

// Creates a "player" on the edict of that index (the edict is reserved for
// the next entity made); the entity, or none for an index without an edict
// or when no "player" could be made (the edict then goes back to the engine).
CBaseEntity *CreatePlayerForEdict(int edictIndex);

// The entity as a player; none for no entity or one that is not a player.
// Whether another player lies within a lag-compensation choice's reach: in
// the transmit set when one is given, and nearer than the reach or within 45
// degrees of the command's view direction (pitch and yaw).
bool PlayerWithinLagReach(CBasePlayer *self, CBasePlayer *other, const CUserCmd *cmd, const CEdictBitSet *transmit,
	float reach);

DECLARE_SEND_TABLE(DT_BasePlayer)
DECLARE_SEND_TABLE(DT_LocalPlayerExclusive)
DECLARE_SEND_TABLE(DT_Local)
DECLARE_SEND_TABLE(DT_PlayerState)

// The state flags as players and grenades send them: the low 9 bits only.
void SendProxyCropFlagsToPlayerFlagBitsLength(const SendProp *prop, const void *structBase, const void *data,
	SendProxyValue *out, int element, int objectID);

inline CBasePlayer *ToBasePlayer(CBaseEntity *entity)
{
	return entity && entity->IsPlayerClass() ? static_cast<CBasePlayer *>(entity) : nullptr;
}

// The embedded records find their holder by their place in it.
inline void CBasePlayer::NetworkVar_m_Local::NetworkStateChanged(void *field)
{
	reinterpret_cast<CBasePlayer *>(reinterpret_cast<char *>(this) - offsetof(CBasePlayer, m_Local))
		->NoteNetworkVarChanged(field);
}
inline void CBasePlayer::NetworkVar_m_Local::NetworkStateChanged()
{
	reinterpret_cast<CBasePlayer *>(reinterpret_cast<char *>(this) - offsetof(CBasePlayer, m_Local))
		->MarkEdictChanged();
}
#define PLAYER_LOCAL_RECORD_NOTICES(Record, member)                                                          \
	inline void CPlayerLocalData::Record::NetworkStateChanged(void *field)                                  \
	{                                                                                                        \
		reinterpret_cast<CPlayerLocalData *>(reinterpret_cast<char *>(this) - offsetof(CPlayerLocalData, member)) \
			->NetworkStateChanged(field);                                                                    \
	}                                                                                                        \
	inline void CPlayerLocalData::Record::NetworkStateChanged()                                             \
	{                                                                                                        \
		reinterpret_cast<CPlayerLocalData *>(reinterpret_cast<char *>(this) - offsetof(CPlayerLocalData, member)) \
			->NetworkStateChanged();                                                                         \
	}
PLAYER_LOCAL_RECORD_NOTICES(CLocalSky, m_skybox3d)
PLAYER_LOCAL_RECORD_NOTICES(CLocalFog, m_fog)
PLAYER_LOCAL_RECORD_NOTICES(CLocalAudio, m_audio)
#undef PLAYER_LOCAL_RECORD_NOTICES
