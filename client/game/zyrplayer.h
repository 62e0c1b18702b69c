// C_ZYRPlayer: the game's player in the client library (network class
// "CZYRPlayer", tables "DT_ZYRPlayer" and its owner-only
// "DT_ZYRLocalPlayerExclusive"). It receives the game's player state the
// server sends (class, rank, lives, squad, lean, the abilities and their
// energy stores, the ragdoll and mobile-armour handles) and answers what the
// game's shared movement (CZYRGameMovement, game_shared/movement) asks of
// the player it moves: its class, whether it may move, whether it sits in a
// mobile armour, the sprint and the leap's jump energy.
//
// For the local player's prediction it also follows the speed limit through
// a duck: the server lowers the limit of a ducked player to three quarters
// (before each command, from the ducked state the command starts in) and
// the limit it sends is that of the last command it ran, so each predicted
// command takes the received limit rescaled to the ducked state it starts
// in.
//
// Every frame it reproduces the visible and audible side of the abilities
// the server decides (zyrplayer_abilities.cpp): the lean (the state machine
// shared with the server, also predicted), the thermoptic distortion, the
// rank and vision sounds, the vision mode the view draws
// (g_iLocalPlayerVision), the muzzle-flash counter and the friendly player
// under the local player's crosshair. The local player updates them in each
// predicted movement step, every other player in its animation state's
// frame. Its view (zyrplayer_view.cpp) moves the eye sideways and rolls it
// with the lean. Engine main client thread only.
#pragma once

#include "client/player/baseplayer.h"
#include "game_shared/player/zyrplayer_lean.h"
#include "game_shared/player/zyrplayerspeed.h"
#include "game_shared/player/zyrplayeranimstate.h"

class Beam_t;
class C_WeaponZYRBase;
class C_ZyrMobileArmorBase;
class CUserCmd;
class IMaterial;
class IRagdoll;

class C_ZYRPlayer : public C_BasePlayer, public IZYRPlayerAnimStateHelpers
{
public:
	typedef C_BasePlayer BaseClass;

	C_ZYRPlayer();
	// Releases the animation state.
	~C_ZYRPlayer() override;

	const char *GetDeclaredClassName() override { return "C_ZYRPlayer"; }
	const char *GetNetworkClassName() override { return "C_ZYRPlayer"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	// The local player as the game's player; none without a local player or
	// when it is of another class.
	static C_ZYRPlayer *LocalZYRPlayer();

	// The base update, then the speed limit follows the ducked state the
	// command starts in; then the abilities: lean, thermoptic, the rank
	// sound, and for the local player the vision mode and the friendly
	// target; the time of this update is kept.
	void BeforeMovementThink() override;

	// IZYRPlayerAnimStateHelpers: the active weapon when it is of the
	// game's family; the movement always drives the main sequence's rate.
	C_WeaponZYRBase *ZYRAnim_GetActiveWeapon() override;
	bool ZYRAnim_CanMove() override { return true; }
	// The active weapon as the game's weapon; none otherwise.
	C_WeaponZYRBase *ActiveZYRWeapon() { return ZYRAnim_GetActiveWeapon(); }
	// Whether the player owns a "weapon_ghost".
	bool HasGhost();
	// The team-mate under the crosshair (entity index; valid while
	// m_bHasFriendlyTarget).
	int FriendlyTarget() const { return m_iFriendlyTarget; }

	// Events 0, 1 and 2 (the shots and the grenade throw) print "FIRE!"
	// and note the time; every event but 2 goes to the animation state.
	void DoAnimationEvent(int event);
	IZYRPlayerAnimState *AnimState() { return m_pPlayerAnimState; }

	// The per-update steps of the abilities (zyrplayer_abilities.cpp).
	// The lean: the wish is m_iLean; the local player's is tested for room
	// first (a hull 31 units sideways); then the shared state machine
	// steps and the body turns on bone controller 0.
	void UpdateLean();
	// The thermoptic: a switch plays its sound (and on, a blue light); the
	// distortion grows 0.004 x speed a second above 20 u/s and falls 1.1 a
	// second below; a cloaked player that fired within the last second
	// distorts (render effect 15), alternating v and 1 - v.
	void UpdateThermoptic();
	// A changed muzzle-flash counter shows one muzzle flash.
	void CheckMuzzleFlashCount();
	// The rank sound: "Geiger.BeepHigh" for a rise, "Geiger.BeepLow" for a
	// fall, once per change however many steps.
	void UpdateRankSound();
	// The local player: publish the vision mode, its switch sound.
	void UpdateVision();
	// The local player: the team-mate a line from the eye meets within
	// 1500 units.
	void UpdateFriendlyTarget();

	// The view (zyrplayer_view.cpp). The eye moves sideways with the lean
	// (15 units fully leaned); the view rolls with it (20 degrees). Inside a
	// mobile armour the eye is the armour's driver camera and the axes are
	// those of the player's view angles.
	Vector GetEyePoint() override;
	void EyeAxes(Vector *forward, Vector *right, Vector *up) override;
	void EyePositionAndAxes(Vector &position, Vector *forward, Vector *right, Vector *up);
	// The roll of the lean (20 degrees fully leaned), which replaces the
	// view's roll.
	float LeanViewRoll() const;
	void ComputePlayerView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov) override;
	// The local player's view: for 10 s after its death the view from its
	// ragdoll's "eyes" (kept 64 units below a box dropped from above, so it
	// never sits inside the floor), then the base view (the observer's);
	// inside a mobile armour the driver's camera at the player's view
	// angles and the armour's field of view; else the base view.
	void ComputeView(Vector &eyeOrigin, QAngle &eyeAngles, float &zNear, float &zFar, float &fov) override;
	// The death view's origin and angles from the ragdoll; false (nothing
	// written) while it is not shown.
	bool ComputeDeathView(Vector &eyeOrigin, QAngle &eyeAngles);
	// Inside a mobile armour its limits hold the command's view angles
	// first; then the base adjustment.
	void AdjustUserCommand(float sampleTime, CUserCmd *command) override;
	// The ragdoll object of the m_hRagdoll entity; none when the handle does
	// not resolve.
	IRagdoll *RagdollObject() override;
	// The mobile armour the player controls; none when the handle does not
	// resolve to one.
	C_ZyrMobileArmorBase *ControlledArmour() const;
	// How long the death view lasts, and the height of the box dropped onto
	// the ragdoll's eyes.
	static constexpr float kDeathViewDuration = 10.0f;
	static constexpr float kDeathViewDrop = 64.0f;
	// The active game weapon's field of view, 75 without one.
	float CurrentFOV() override;
	float MinimumFOV() override { return 1.0f; }

	// Drawing and animation: no client ragdoll (the server's is used); the
	// animation state runs before the base's client-side animation; the
	// angles drawn are the animation state's (zero while ragdolled); a
	// player in a mobile armour, dead or of no playing team is not drawn.
	C_BaseAnimating *SpawnClientRagdoll(bool makeCopy) override { return nullptr; }
	void RunClientSideAnimation() override;
	const QAngle &GetDrawAngles() override;
	bool WantsToBeDrawn() override;
	// The abilities' looks (client/game/zyrplayer_draw.cpp): a cloaked
	// player is drawn through the thermoptic refraction material (nothing
	// without 2.0 pixel shaders; its muzzle flash instead skips one draw and
	// leaves a blue light), plainly under the local player's thermal
	// vision; others get "dev/thermal" under thermal vision, and anyone
	// "dev/motion" under motion vision (after the refraction for a cloaked
	// player). The plain draw leaves out the player the local player
	// watches in-eye.
	int DrawModelNow(int flags) override;
	// None for a player out of the leaf system or cloaked; else dynamic.
	int GetShadowKind() override;
	// Draws the model with the material forced on it.
	int DrawWithLook(int flags, IMaterial *look);
	int DrawPlainly(int flags);
	// Another player whose weapon light is on (EF_DIMLIGHT) shows a beam
	// from its "muzzle_flash" attachment to what the light meets within 200
	// units and lights that point; once the light is off the beam goes.
	void UpdateFrameEffects() override;
	// Lets the weapon light's beam die (the beam renderer frees it).
	void ReleaseFlashlightBeam();
	// A muzzle flash also asks a cloaked player's next draw for its light.
	void TriggerMuzzleFlash() override;
	// The muzzle's light, then with a game weapon in hand its attached
	// third-person flash at the weapon's scale.
	void MuzzleFlashLight() override;
	// The first update schedules a think every frame; the network angles
	// follow the local ones.
	void OnDataChanged(int updateType) override;
	void PostDataUpdate(int updateType) override;

	// An observer (observer mode not 0) always moves; anyone else outside
	// the rules' freeze period.
	bool MayMove();
	// No weapons while observing; in the freeze period none either, and the
	// next command built loses its attack button.
	bool MayUseWeapons();
	// Enough sprint energy for a leap (as much as the server asks).
	bool HasJumpEnergy() const { return m_fSprintNRG >= kJumpEnergy; }
	// A leap takes its energy; at 0 or below the energy is 0 and the
	// sprint stops (as on the server, so that prediction agrees).
	void SpendJumpEnergy();
	// The mobile-armour handle resolves to an entity.
	bool HasControlledEntity() const;

	// Rescales m_flMaxspeed from the ducked state it was made for to the
	// current one (see the file's comment); nothing when they agree.
	void FollowDuckInSpeedLimit();

	static constexpr float kJumpEnergy = 45.0f;

	// Received (DT_ZYRPlayer). The eye angles are interpolated between
	// updates with the simulation time.
	QAngle m_angEyeAngles{0.0f, 0.0f, 0.0f};
	CInterpolatedVar<QAngle> m_iv_angEyeAngles{"C_ZYRPlayer::m_iv_angEyeAngles"};
	int32 m_iThrowGrenadeCounter = 0;
	CBaseHandle m_hRagdoll;
	int32 m_iClassType = 0;
	int32 m_iLives = -1;
	int32 m_iRank = 1;
	int32 m_iStar = 0;
	int32 m_iLean = 0;
	int32 m_iThermoptic = 0;
	int32 m_iNMFlash = 0;
	int32 m_iVision = 0;
	bool m_bIsVIP = false;
	CBaseHandle m_MobileArmor;
	// Received by the owner only (DT_ZYRLocalPlayerExclusive).
	int32 m_iShotsFired = 0;
	float m_fSprintNRG = 0.0f;
	float m_fThermopticNRG = 0.0f;
	int32 m_iReinforceTimer = 0;
	int32 m_iSprint = 0;
	float m_fTurnSpeed = 1.0f;

	// Whether the current m_flMaxspeed is a ducked player's limit; kept
	// with each predicted command (not networked).
	bool m_bSpeedLimitDucked = false;

	// Client-side state of the abilities.
	float m_flThermopticDistortion = 0.0f;
	int32 m_iOldThermoptic = 0;
	// The lean (state, progress of the transition, its end), predicted.
	ZYRLeanState m_Lean;
	int32 m_iOldRank = 1;
	int32 m_iFriendlyTarget = 0;
	bool m_bHasFriendlyTarget = false;
	IZYRPlayerAnimState *m_pPlayerAnimState = nullptr;
	int32 m_iOldNMFlash = 0;
	float m_flLastFireTime = 0.0f;
	int32 m_iOldVision = 0;
	bool m_bDrawnAsTeammate = false;
	// The beam of another player's weapon light (the beam renderer's).
	Beam_t *m_pFlashlightBeam = nullptr;
	bool m_bDeathView = false;
	float m_flDeathViewStart = 0.0f;
	float m_flLastPreThink = 0.0f;
	bool m_bMuzzleFlashLightPending = false;
	// The model variant (0..2) the class menu's "SetVariant" last chose;
	// the server keeps its own.
	int32 m_iVariant = 0;

	// Bullets (game_shared/player/zyrplayer_bullets.cpp, shared with the
	// server): one bullet from origin along the angles, offset by x and y
	// times the spread, through up to eleven surfaces by the penetration
	// power, with its tracer, impacts, splashes and blood when doEffects is
	// set. The client deals no damage (the damage sizes the blood).
	void TraceBullet(Vector origin, const QAngle &angles, float spread, int damage, int ammoType, float penetration,
		C_BaseEntity *attacker, bool doEffects, float x, float y, bool tracer);
};

// The game's player an entity is; none for any other entity.
C_ZYRPlayer *ToZYRPlayer(C_BaseEntity *entity);
