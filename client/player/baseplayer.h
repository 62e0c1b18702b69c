// C_BasePlayer: the client side of every player entity. One instance exists
// per player the server sends; the one whose entity index is the engine's
// local-player index is the local player (C_BasePlayer::LocalPlayer). It
// keeps the player's networked state ("DT_BasePlayer"; the local data only
// for the local player), turns the networked field of view into the current
// one (a 3t^2 - 2t^3 transition over m_flFOVRate seconds) and the HUD's
// mouse-sensitivity scaling, wants prediction for the local player, and
// sends its vehicle role.
//
// Prediction errors of the local player are smoothed: each noted error is
// taken out of the view linearly over "cl_smoothtime" seconds, and a new one
// adds to what is left of the last.
#pragma once

#include "client/animation/basecombatcharacter.h"
#include "client/player/playerlocaldata.h"
#include "engine/contents.h"
#include "game_shared/player/usercmd.h"

class CViewVectors;
class IRagdoll;
struct CViewSetupRecord;
class WaterDebrisEffect;
class CFlashlightEffect;
class C_BaseViewModel;
struct SurfaceGameProps;

class C_BasePlayer : public C_BaseCombatCharacter
{
public:
	typedef C_BaseCombatCharacter BaseClass;
	C_BasePlayer();
	~C_BasePlayer() override;

	const char *GetDeclaredClassName() override { return "C_BasePlayer"; }
	const char *GetNetworkClassName() override { return "C_BasePlayer"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	// The library-wide local player; none until its entity is created.
	static C_BasePlayer *LocalPlayer();
	bool IsLocalPlayer() const;
	bool IsPlayerClass() const override { return true; }
	bool WantsPrediction() override { return IsLocalPlayer(); }

	// Network updates.
	void PostDataUpdate(int updateType) override;
	void OnDataChanged(int updateType) override;
	// Remembers the ammunition counts (pickup notices compare with them).
	void BeforeDataChange(int updateType) override;
	// Messages of another class go to the entity; byte 1 plays the custom
	// sound.
	void ReceiveEntityMessage(int classID, CBitReader &message) override;
	// Entity flags 0x80 (client) only, effects keep 0x10, the default field
	// of view, the player model "models/player.mdl" (when known), its
	// precaching, no think, then the spawn set-up both libraries share.
	void SpawnEntity() override;
	// After a restore: the base's, then the local player clears attack and
	// secondary attack and takes its ammunition as already counted.
	void UpdatePartitionEntry() override;
	// The player's movement traces: MASK_PLAYERSOLID.
	unsigned int GetSolidMask() override { return MASK_PLAYERSOLID; }
	// The player casts no shadow and takes no projected textures.
	int GetShadowKind() override { return 0; }
	bool AcceptsProjectedTextures(int flags) override { return false; }
	// The local player seen in first person is not drawn (but in the death
	// camera); a spectator in eye does not draw the player it watches.
	bool WantsToBeDrawn() override;
	// Whether the local player is seen from outside: the third-person camera
	// or a tool's third-person camera.
	static bool ShouldDrawLocalPlayer();
	int DrawModelNow(int flags) override;

	// The player's say in the view setup, before the client mode's camera
	// adjusts it; the base player leaves it as it is.
	virtual void AdjustViewSetup(CViewSetupRecord &view) {}

	// Adjusts each user command the input builds: a frozen player's view
	// does not turn (the first frozen command keeps its angles, later ones
	// repeat them and set the engine's view angles again).
	virtual void AdjustUserCommand(float sampleTime, CUserCmd *command);
	// Steers a command away from the push-away props around a living player
	// (PushAwayFromProps); nothing in move types none, noclip and observer or
	// while observing.
	virtual void PushAwayInCommand(CUserCmd *command);
	// Slots answering fixed values in the base player.
	virtual void SpareHookA() {}
	virtual bool SpareQueryB(int, int) { return false; }
	virtual float SpareScaleQuery() { return 1.0f; }
	virtual bool SpareQueryC() { return false; }
	virtual void SpareHookB() {}
	// The active weapon.
	virtual C_BaseCombatWeapon *ActiveWeaponQuery() { return ActiveWeapon(); }
	// The local player watching a player in eye holds that player's weapon
	// (its view model, HUD and keys follow it); any other its own.
	C_BaseCombatWeapon *ActiveWeapon() const override;
	// Whether the local player draws the view models itself (the base player
	// does not); then the view model draws through DrawViewModelOverride and
	// takes its translucency and blend from the player.
	virtual bool OverridesViewModelDrawing() { return false; }
	virtual int DrawViewModelOverride(C_BaseViewModel *viewModel, int flags) { return 0; }
	virtual bool IsTranslucentForViewModel() { return IsTranslucentModel(); }
	// Each carried weapon sets its carried state for this player.
	virtual void UpdateCarriedWeapons();
	// The surface under the player: its hull swept from the origin to 64
	// units below; none when nothing is hit.
	const SurfaceGameProps *GetGroundSurface();

	// The offset the view still carries from the noted prediction errors:
	// error x (1 - t), t = (now - time noted) / "cl_smoothtime", while t < 1;
	// zero during demo playback, with "cl_smooth" 0 or "cl_predict" 0.
	void PredictionErrorSmoothingOffset(Vector &offset);
	// The error becomes the current offset plus the delta, noted now; the
	// interpolation histories restart.
	void NotePredictionError(const Vector &delta);

	// Observing (baseplayer_observer.cpp): the mode (0 none, 1 death cam,
	// 2 fixed, 3 in eye, 4 chase, 5 roaming) and the watched entity (none
	// when roaming or when the handle does not resolve).
	// While the client watches a broadcast relay, the local player's are
	// the broadcast camera's.
	int GetObserverModeValue() const;
	C_BaseEntity *GetSpectatedTarget() const;
	// The local player, and the player the broadcast camera watches, are
	// always interpolated.
	bool WantsInterpolation() override;
	// A changed target is stored; the local player's view then starts its
	// tone mapping again from scale 1.
	void SetObserverTarget(const CBaseHandle &handle);
	// The observer views (eye origin, eye angles, field of view; each in and
	// out). The death cam turns from the player's eyes to the killer over 3
	// seconds and backs away; the chase view backs away behind its target;
	// both back away 48 units a second between 16 and 96 units and stop at
	// what a small box meets on the way. The roaming view looks from the
	// target's eyes (or the player's own), turned to the entity
	// "spec_track" names; in eye looks from the target's eyes.
	void ComputeDeathCamView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov);
	void ComputeRoamingView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov);
	void ComputeInEyeCamView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov);
	void ComputeChaseCamView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov);
	bool IsNotObserving() const { return GetObserverModeValue() == 0; }
	// The seat view of the player's vehicle (origin and angles), false
	// without a vehicle interface.
	bool SeatEyePlacement(Vector &origin, QAngle &angles);
	// Whether the player's vehicle handle resolves to an entity.
	bool HasVehicle() const { return ResolveClientHandle(m_hVehicle) != nullptr; }
	// The vehicle interface of the entity the player sits in, or none.
	IClientVehicle *VehicleInterface() const
	{
		C_BaseEntity *vehicle = ResolveClientHandle(m_hVehicle);
		return vehicle ? vehicle->GetVehicleInterface() : nullptr;
	}
	// True without a vehicle interface; else whether the player's seat
	// uses the player's own weapons.
	bool UsesStandardWeaponsInVehicle();
	// The game rules' view vectors (hulls and eye heights); none without
	// game rules.
	static const CViewVectors *GameViewVectors();
	// The view model of an index (0 or 1); in eye, the watched player's.
	C_BaseEntity *ViewModel(int index);
	// The model that shows the player's weapon: view model 0 for the local
	// player seen in first person, else the active weapon.
	virtual C_BaseEntity *GetRenderedWeaponModel();
	C_BaseEntity *GetLastWeapon() const { return ResolveClientHandle(m_hLastWeapon); }
	virtual bool ShouldRememberLastWeapon(C_BaseEntity *previous, C_BaseEntity *next) { return true; }
	// Weapon selection (baseplayer_weapons.cpp). A switch that succeeds
	// remembers the weapon left (its switch-back weapon) as the last one,
	// shows the view model of the index again and resets the auto-aim.
#ifdef CLIENT_COMBAT_WEAPON_BUILT
	bool SwitchToWeapon(C_BaseCombatWeapon *weapon, int viewModelIndex = 0) override;
#endif
	// Stores the weapon's handle (none: an empty handle) as the last weapon.
	void SetLastWeapon(C_BaseCombatWeapon *weapon);
	// Any weapon but the active one may be selected.
	virtual bool ShouldSelectWeapon(C_BaseCombatWeapon *weapon);
	// Takes out the carried weapon of that class and subtype; nothing
	// without a name or such a weapon, while observing, when it may not be
	// selected or the active weapon cannot be holstered.
	virtual void SelectWeaponByName(const char *classname, int subType = 0);
	// Selects the last weapon again when it still exists and the active
	// weapon can be holstered.
	virtual void SwitchToLastWeapon();
	// Cancels the active weapon's reload; false without an active weapon.
	virtual bool AbortActiveWeaponReload();
	// The networked default field of view, or the game rules' when it is 0
	// (0 without game rules).
	int DefaultFOV() const;
	// No observer target, observer mode none.
	void ResetObserver();
	// The animation extension (at most 31 characters, always terminated).
	void SetAnimationExtension(const char *extension);
	// The forward vector of the absolute angles plus the view punch.
	Vector AutoAimDirection(float scale);
	void ResetAutoaim() { m_fOnTarget = false; }
	void QueueSuitSentence(const char *name, bool group, float noRepeatTime) {}
	void SetEngineViewAngles(const QAngle &angles);
	QAngle *PunchAngleField() { return &m_Local.m_vecPunchAngle; }
	virtual void SetPlayerAnimation(int animation) {}
	virtual void TeamChangedHook(int team) {}

	// The player's client ragdoll object (the animated entity's own), none
	// without one.
	virtual IRagdoll *RagdollObject();
	// The view of the player (eye origin, angles, near and far planes and
	// field of view; each in and out), asked once per rendered view: an
	// observer's view by its observer mode, else the player's own view. The
	// planes stay as given.
	virtual void ComputeView(Vector &eyeOrigin, QAngle &eyeAngles, float &zNear, float &zFar, float &fov);
	// The seat's view of the vehicle the player sits in (its field of view,
	// clip planes, the movement's roll, the punch and the screen shake).
	void VehicleView(Vector &eyeOrigin, QAngle &eyeAngles, float &zNear, float &zFar, float &fov);
	// The eye: in a vehicle the seat's view position; the local player
	// watching in chase mode sees from the main view's origin; else the
	// origin plus the view offset.
	Vector GetEyePoint() override;
	// The local player's eye angles are its player state's view angles (in
	// world space through the move parent's frame when it has one): the
	// angles of the command it runs. Other players have none on the client
	// and answer the entity's angles.
	const QAngle &GetEyeOrientation() override;
	const QAngle &GetLocalEyeOrientation() override
	{
		return IsLocalPlayer() ? pl.v_angle : BaseClass::GetLocalEyeOrientation();
	}
	// The forward, right and up vectors (each optional) of the eye: of the
	// seat's view angles in a vehicle, else of the eye angles.
	virtual void EyeAxes(Vector *forward, Vector *right, Vector *up);
	// The spawn set-up both libraries share: walking, a standing box that is
	// not stood on, friction 1, alive with 100 health, taking damage, the
	// view model drawn, the step size of "sv_stepsize", the idle sequence,
	// the hull as the collision box, no fall velocity.
	virtual void SpawnShared();
	// Both view models flash, then the player's own (third-person) flash.
	void TriggerMuzzleFlash() override;
	// The active weapon draws the player's tracers; without one the entity's
	// own.
	void EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType) override;
	// The eye position and its vectors: the seat's view in a vehicle, else
	// the origin plus the view offset and the eye angles.
	void EyePositionAndAxes(Vector *position, Vector *forward, Vector *right, Vector *up);
	// By the observer mode: 1 the death cam, 2 and 5 roaming, 3 in eye, 4
	// chase; any other mode leaves the view as given.
	virtual void ComputeObserverView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov);

	// The local player's camera: its eye (smoothed on stairs) at the
	// engine's view angles, rolled by the sideways speed and turned by the
	// view punch, shaken by the screen shakes, moved by what is left of the
	// prediction errors, with its current field of view. The pitch drift,
	// the stair smoothing and the shakes advance only outside prediction. A
	// game player adds its own say (the lean's roll).
	virtual void ComputePlayerView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov);
	// Adds the movement's view roll ("sv_rollangle" at "sv_rollspeed"
	// sideways) for the player's absolute angles and velocity; none in
	// noclip.
	void ApplyViewRoll(QAngle &angles);
	// While the player stands on the world (or anything that does not move)
	// and its height changed with the eye offset unchanged, the eye follows
	// the body at 150 units a second, never more than 18 units behind
	// ("smoothstairs" 0 turns it off); otherwise the heights are noted.
	void SmoothStairView(Vector &eyeOrigin);

	// The current field of view (the transition towards m_iFOV, or the
	// default), and the smallest one the sensitivity scaling uses: 5 in a
	// single-player game, else 75.
	virtual float CurrentFOV();
	// Tools recording: the face's state, then "baseplayer", "localplayer",
	// "playername" and the "camera" the player sees through.
	void GetToolRecordingState(KeyValues *message) override;
	virtual float MinimumFOV();
	// The current field of view over the default one: below 1 while zoomed
	// in; 1 when they are equal or the default is below 0.001.
	float FieldOfViewScale();
	// Sends "vehicleRole %i\n" to the server when the player sits in a
	// vehicle and the role is 0 or less.
	virtual void ChangeVehicleRole(int role);

	// Prediction-time think. PhysicsSimulate: at most once per engine tick;
	// the local player whose command context needs processing runs that
	// command through prediction (a frozen player's command loses its moves,
	// buttons and impulse). BeforeMovementThink: an alive player in the air
	// takes the fall velocity from its absolute velocity. PostThink: an
	// alive player on the ground has no fall velocity, and a sequence of -1
	// becomes 0.
	void PhysicsSimulate() override;
	virtual void BeforeMovementThink();
	virtual void PostThink();
	// The player's shared code (game_shared/player/baseplayer_shared.cpp):
	// the button bits of a command (last, pressed and released follow); the
	// hull of the player's state (observer, ducked or standing) from the
	// rules' view vectors; the view roll of the movement; the view punch
	// (ignored with "sv_suppress_viewpunch" or in a vehicle) and its reset
	// within a tolerance; the footsteps of a moving player (UpdateStepSound
	// paces and chooses them, PlayStepSound emits one through the move
	// helper, during prediction on a command's first prediction only).
	void LatchButtons(int buttons);
	virtual Vector HullMins();
	virtual Vector HullMaxs();
	virtual float ComputeViewRoll(const QAngle &angles, const Vector &velocity, float maxRoll, float rollSpeed);
	void AddViewPunch(const QAngle &angles);
	void ResetViewPunch(float tolerance = 0.0f);
	virtual void UpdateStepSound(const SurfaceGameProps *surface, const Vector &origin, const Vector &velocity);
	virtual void PlayStepSound(const Vector &origin, const SurfaceGameProps *surface, float volume, bool forced);
	// The list of entities the player simulates (their handles): add (once),
	// drop, run all at the end of the player's post-think.
	void AddOwnedSimulation(C_BaseEntity *entity);
	void DropSimulatedEntity(C_BaseEntity *entity);
	void SimulateOwnedEntities();
	int SimulatedEntityCount() const { return m_SimulatedByThisPlayer.Count(); }

	// The command prediction asks the player to run at its next simulation.
	struct CommandContext
	{
		bool needsprocessing = false;
		CUserCmd cmd;
		int command_number = 0;
	};
	CommandContext *GetCommandContext() { return &m_CommandContext; }

	// Local player effects (baseplayer_localeffects.cpp). The local player's
	// frame runs the water effects: while its eyes are under water it fills
	// the water ahead with drifting flecks, 32 a second paced by a timer (a
	// long frame emits every fleck that fell due in it); the surface height
	// is measured once per dive.
	void UpdateFrameEffects() override;
	void CreateWaterEffects();
	// The local player's frame keeps its flashlight lit while the effect bit
	// EF_DIMLIGHT is set (made and turned on when missing, then placed at the
	// eye along the eye's axes, 1000 units long) and deletes it once the bit
	// is clear.
	void SimulateFrame() override;
	void UpdateFlashlight();
	// Run last for each command the input builds: a dead player leaves its
	// in-world screen; attack clicks go to the screen in use (and not to the
	// weapon); a click with none clears it; in a vehicle the screen is left;
	// otherwise the screen in view (within reach) becomes the one in use,
	// the one before deactivated first, and takes the command's buttons.
	void DetermineVguiInputMode(CUserCmd *command);
	// Whether the in-world screen handle names an entity.
	bool IsUsingVGuiScreen() const;
	CFlashlightEffect *Flashlight() const { return m_pFlashlight; }
	// The server's entity message 1: the player's custom sound
	// ("sound/temp/<checksum>.wav", which the engine copies from
	// "downloads/<checksum>.dat" when missing, checking it first) from the
	// player to the local player, with "cl_customsounds" not 0 and a first
	// custom file.
	void PlayCustomSound();
	// The destructor's part: the splash emitter is released.
	void ReleaseLocalEffects();

	// The player's name from the player resource: "" (there is none yet).
	// The player's name from the player resource, by the player's entity
	// index; empty while the server has sent no player resource.
	const char *PlayerName() const;
	float TickBaseTime() const;
	bool IsDead() const { return pl.deadflag; }
	void SetLocalViewAngles(const QAngle &angles) { pl.v_angle = angles; }
	// The weapon steps of a predicted command (baseplayer_think.cpp): before
	// the movement, the active weapon's pre-frame step and the holstered
	// weapons'; after it, the view models at the eye and the active weapon's
	// post-frame step (its busy step before the next attack time). Only
	// predicted weapons run.
	void WeaponsPreFrame();
	void WeaponsPostFrame();
	// Each view model that exists places itself at the eye.
	void PlaceViewModels(const Vector &eyePosition, const QAngle &eyeAngles);
	bool IsDucked() const { return m_Local.m_bDucked; }
	bool IsDucking() const { return m_Local.m_bDucking; }
	float FallVelocity() const { return m_Local.m_flFallVelocity; }
	// Writes a networked field of the player (its local data included) in
	// code both libraries compile: the server's player notes the change for
	// its client, the client's only stores the value.
	template <class T>
	void StoreNetworked(T &field, const T &value)
	{
		field = value;
	}

	// The local data record: its notifications do nothing on the client.
	class NetworkVar_m_Local : public CPlayerLocalData
	{
	public:
		void NetworkStateChanged(void *field) override {}
		void NetworkStateChanged() override {}
	};

	int m_StuckLast = 0;
	NetworkVar_m_Local m_Local;
	CPlayerState pl;
	bool m_fOnTarget = false;
	char m_szAnimExtension[32] = {};
	int m_afButtonLast = 0;
	int m_afButtonPressed = 0;
	int m_afButtonReleased = 0;
	int m_nButtons = 0;
	CUserCmd *m_pCurrentCommand = nullptr;
	CBaseHandle m_hConstraintEntity;
	Vector m_vecConstraintCenter{0.0f, 0.0f, 0.0f};
	float m_flConstraintRadius = 0.0f;
	float m_flConstraintWidth = 0.0f;
	float m_flConstraintSpeedFactor = 0.0f;
	int m_iObserverMode = 0;
	CBaseHandle m_hObserverTarget;
	float m_flObserverChaseDistance = 0.0f;
	float m_flDeathTime = 0.0f;
	float m_flStepSoundTime = 0.0f;
	CBaseHandle m_hVehicle;
	CBaseHandle m_hUseEntity;
	float m_flMaxspeed = 0.0f;
	float m_flWaterJumpTime = 0.0f;
	int m_nImpulse = 0;
	float m_flSwimSoundTime = 0.0f;
	Vector m_vecLadderNormal{0.0f, 0.0f, 0.0f};
	QAngle m_vecOldViewAngles{0.0f, 0.0f, 0.0f};
	bool m_bWasFrozen = false;
	int m_flPhysics = 0;
	int m_nTickBase = 0;
	int m_nFinalPredictedTick = 0;
	CBaseHandle m_pCurrentVguiScreen;
	CBaseHandle m_hLastWeapon;
	CBaseHandle m_hViewModel[2];
	float m_flOldPlayerZ = 0.0f;
	float m_flOldPlayerViewOffsetZ = 0.0f;
	int m_iOldAmmo[MAX_AMMO_SLOTS] = {};
	float m_flLaggedMovementValue = 0.0f;
	Vector m_vecPredictionError{0.0f, 0.0f, 0.0f};
	float m_flPredictionErrorTime = 0.0f;
	char m_szLastPlaceName[18] = {};
	CommandContext m_CommandContext;
	// The ground surface of the movement: its surface record (none off the
	// ground or before the first sample), surface-property index, friction
	// and texture type.
	const SurfaceGameProps *m_pGroundSurface = nullptr;
	int32 m_nGroundSurfaceProp = 0;
	float m_flSurfaceFriction = 1.0f;
	char m_chGroundMaterial = 0;
	// Movement state the shared movement keeps as the server's player does:
	// the physics flags (PFLAG_*), the speed a jump out of water keeps and
	// the texture type last stood on.
	int32 m_afPhysicsFlags = 0;
	Vector m_vecWaterJumpVel{0.0f, 0.0f, 0.0f};
	char m_chLastGroundMaterial = 0;
	// Local effects: the water surface of the dive, whether to measure it
	// again, the fleck timer (interval and time to the next) and the splash
	// emitter (one reference held).
	float m_flWaterSurfaceZ = 0.0f;
	bool m_bResampleWaterSurface = true;
	float m_flWaterParticleInterval = -1.0f;
	float m_flWaterParticleTimeLeft = 0.0f;
	WaterDebrisEffect *m_pSplashEmitter = nullptr;
	// The local player's flashlight while its effect bit is on (owned).
	CFlashlightEffect *m_pFlashlight = nullptr;
	CUtlVector<CBaseHandle> m_SimulatedByThisPlayer;
	// The history of the eye offset (on the watched list, simulation kind).
	CInterpolatedVar<Vector> m_iv_vecViewOffset{"C_BasePlayer::m_iv_vecViewOffset"};
};
