// CZYRPlayer: the game's player (classname "player"). Every client is one.
// On top of the base player it keeps the game's life cycle: a state machine
// of eight states that takes a client from joining through team, class and
// loadout choice to playing, dying and watching; the client commands that
// drive the menus ("jointeam", "setclass", "loadout", "SetVariant",
// "joinstar", "playerready", "playerstate_reverse" ...); squads ("stars"),
// classes with their parameter record, model variants, the loadout handed
// out at activation, a rank earned from frags, lives, and the VIP role.
//
// Client commands are outside input: every argument is read with the C
// integer conversion (missing: 0) and every value is range-checked before
// it indexes anything; out-of-range values are corrected or refused as each
// operation says.
//
// A spawn never changes the state by itself: it re-runs the current state's
// enter operation. Engine server thread only.
#pragma once

#include "game_shared/player/viewvectors.h"
#include "game_shared/player/zyrplayer_lean.h"
#include "game_shared/player/zyrplayeranimstate.h"
#include "game_shared/game/zyrclassinfo.h"
#include "server/player/baseplayer.h"
#include "server/player/baseviewmodel.h"

class CWeaponZYRBase;
class CZYRPlayer;

// Player states.
enum ZyrPlayerState
{
	STATE_ACTIVE = 0,
	STATE_INTRO = 1,
	STATE_PICKINGTEAM = 2,
	STATE_PICKINGCLASS = 3,
	STATE_PICKINGLOADOUT = 4,
	STATE_PLAYDEATH = 5,
	STATE_DEAD = 6,
	STATE_OBSERVERMODE = 7,
	STATE_COUNT = 8,
};

// Life states the game's player moves through.
#define ZYR_LIFE_ALIVE 0
#define ZYR_LIFE_DYING 1
#define ZYR_LIFE_DEAD 2
#define ZYR_LIFE_RESPAWNABLE 3

// Highest squad number; 0 is no squad.
#define ZYR_STAR_COUNT 6
// Players of one team a squad holds.
#define ZYR_STAR_CAPACITY 7

// One record of the state table: its number, its name and the operations
// run on entering and leaving it and on every command in it (none: nothing).
struct CZYRPlayerStateInfo
{
	int m_iPlayerState;
	const char *m_pStateName;
	void (CZYRPlayer::*pfnEnterState)();
	void (CZYRPlayer::*pfnLeaveState)();
	void (CZYRPlayer::*pfnPreThink)();
};

// The game's view model: the predicted view model under its own names.
class CZyrViewModel : public CPredictedViewModel
{
public:
	const char *GetDeclaredClassName() override { return "CZyrViewModel"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CZyrViewModel"; }
};

class CZYRPlayer : public CBasePlayer, public IZYRPlayerAnimStateHelpers
{
public:
	typedef CBasePlayer BaseClass;

	// Enters STATE_INTRO, then: life state dead, rank 1, lives -1, the
	// starting class 1 (a bot: "bot_class" + 1) as the next class.
	CZYRPlayer();
	~CZYRPlayer() override;

	const char *GetDeclaredClassName() override { return "CZYRPlayer"; }
	// The player goes out as "CZYRPlayer" ("DT_ZYRPlayer", zyrplayer_network.cpp).
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CZYRPlayer"; }

	// The placeholder model, walking and solid, the base spawn, then the
	// current state entered again (leave, enter).
	void SpawnEntity() override;
	// The player, dead-body and gib models, then the base precache.
	void PrecacheAssets() override;
	// Squad mates, team mates outside a squad and the VIP always see this
	// player; otherwise the base decides.
	int DecideTransmit(const CCheckTransmitInfo *info) override;
	// The per-command update: in a vehicle or controlled entity only the
	// use, weapon and client-data steps; otherwise the base per-command
	// work, the current state's think, walk toggle, sprint, thermoptic,
	// lean, aim, toss, vision, the speed limit and the turn speed
	// (zyrplayer_abilities.cpp).
	void BeforeMovementThink() override;
	// The base muzzle flash, then the flash counter runs 1..5, 0.
	void ShowMuzzleFlash() override;
	// Nothing: the death states replace the base's dead think.
	void DeathThink() override {}
	// A "zyr_viewmodel".
	void MakeViewModel(int index) override;
	// One weapon per bucket 0..2 (only the ammunition of a second one);
	// nothing while observing, dead, without lives, or for a weapon that is
	// not one of the game's.
	bool TouchWeapon(CBaseCombatWeapon *weapon) override;
	// The base's leaving, then the view levelled: roll 0, forced on the
	// client, the player set down where it stands with no speed.
	void LeaveCurrentVehicle(const Vector &exitPosition = Vector(0.0f, 0.0f, 0.0f),
		const QAngle &exitAngles = QAngle(0.0f, 0.0f, 0.0f)) override;
	// Lag compensation for any player the client was sent that is within
	// 1.5 times its top speed or in the command's 45-degree view cone.
	bool WantsLagCompensationOn(CBasePlayer *other, const CUserCmd *cmd, const CEdictBitSet *transmit) override;
	// Teams 2 and 3 spawn at their team's spawn points.
	CBaseEntity *PickSpawnPoint() override;
	// The game's client commands; true when handled.
	bool ClientCommand(const char *command) override;
	// Frags stay within the current rank's threshold; the rank follows.
	void ResetFragCount() override;
	void AddFrags(int amount) override;

	// The view: in a controlled entity the entity's own view with the
	// player's current field of view; otherwise the base player's view
	// (the clip planes are left as given).
	virtual void ComputeViewFromControlledEntity(Vector &origin, QAngle &angles, float &zNear, float &zFar,
		float &fov);
	// Starts the death-camera observing while the view offset is not zero.
	virtual void MoveToIntermission();

	// IZYRPlayerAnimStateHelpers
	CWeaponZYRBase *ZYRAnim_GetActiveWeapon() override;
	bool ZYRAnim_CanMove() override { return true; }

	// ------------------------------------------------------------------
	// States.

	// Stores the state, looks its record up and runs its enter operation
	// (the old state's leave operation does not run).
	void EnterPlayerState(int state);
	// The current state's leave operation, then EnterPlayerState.
	void SwitchPlayerState(int state);
	int PlayerState() const { return m_iPlayerState; }
	const CZYRPlayerStateInfo *CurrentStateInfo() const { return m_pCurStateInfo; }
	// The record of a state number; none for an unknown number.
	static const CZYRPlayerStateInfo *StateInfo(int state);

	// ------------------------------------------------------------------
	// Selection.

	// Team request 0 (automatic), 1 (spectators), 2 or 3.
	bool HandleJoinTeam(int team);
	bool SelectClass(int classType, bool forced);
	bool SelectVariant(int variant);
	// Closes the current menu: class to loadout, loadout to waiting (ready
	// to spawn, respawnable); false without lives or in another state.
	bool ConfirmSelection();
	void JoinStar(int star);
	void GiveLoadout();
	void SetVIP(bool on);
	// Ready and respawnable: the rules activate it at round start.
	bool IsReadyToSpawn() const;
	// The rules' round start for a ready player.
	void MakeActive();
	// The rules' round restart for every player.
	void ReturnToLoadoutSelection();
	void PromoteRank();
	void DemoteRank();
	// Owns a "weapon_ghost".
	bool CarriesGhost() const;

	// ------------------------------------------------------------------
	// Objectives (zyrplayer_objectives.cpp).

	// Drops every carried game weapon of selection bucket 0 towards the
	// point 144 units ahead (the ghost makes room this way); nothing in a
	// controlled entity.
	void DropPrimaryWeapons();
	// Where a weapon the player drops goes: a point ahead along the eyes and
	// the throw velocity (used by the death drop and the ghost pickup).
	void DropAim(Vector *target, Vector *velocity);
	// Whether the receiver, holding the ghost in hand, is shown this player
	// as a living enemy within 1800 units; reports the distance to the
	// rules when so.
	bool ShownToGhostCarrier(CZYRPlayer *receiver);

	// The team the automatic choice gives: the smaller, then the lower
	// score, then a random one of 2 and 3.
	static int AutomaticTeamChoice();

	// Weapons work unless the player observes or the rules are in their
	// freeze period.
	bool MayUseWeapons();
	// An observer always moves; anyone else outside the freeze period.
	bool MayMove();
	// The entity the controlled-entity handle resolves to, or none.
	CBaseEntity *ControlledEntity() const { return m_MobileArmor.Get(); }

	// ------------------------------------------------------------------
	// Abilities (zyrplayer_abilities.cpp).

	// Enough sprint energy (45) for a leap.
	bool HasJumpEnergy() const { return m_fSprintNRG >= kJumpEnergy; }
	// Takes a leap's energy; at 0 or below the energy is 0 and the sprint
	// stops.
	void SpendJumpEnergy();
	// The speed limit from weapon, aim, class, sprint, walk and crouch.
	void UpdateMaxSpeed();
	// Drops a game weapon in hand that may be dropped now ahead of the
	// player; nothing in a controlled entity.
	void TossActiveWeapon();
	bool IsFlashlightOn() const { return (m_fEffects & 0x4) != 0; }
	// The dim light and vision mode 1 ("ZU2Player.FlashlightOn"); only
	// while alive.
	void FlashlightOn();
	// A living listener does not hear spectators; nobody hears the dead.
	bool CanHearChatFrom(CBasePlayer *talker) const override;

	static constexpr float kJumpEnergy = 45.0f;

	// ------------------------------------------------------------------
	// Lean, eye and view (zyrplayer_view.cpp).

	// Steps the lean towards m_iLean and turns the body on bone controller 0.
	void UpdateLean();
	// In a controlled entity its view position; otherwise the eye position
	// moved sideways (x and y only) by the lean.
	Vector GetEyePoint() override;
	// In a controlled entity the axes of the view angles, else of the eye
	// angles.
	void EyeAxes(Vector *forward, Vector *right, Vector *up) override;
	// As above, without the lean shift.
	void EyePositionAndAxes(Vector *position, Vector *forward, Vector *right, Vector *up) override;
	// The base view from the leaning eye, its roll replaced by the lean roll.
	void ComputeView(Vector &origin, QAngle &angles, float &fov) override;
	const ZYRLeanState &LeanState() const { return m_Lean; }
	// Sits in a controlled entity (the mobile armour).
	bool HasControlledEntity() const { return m_MobileArmor.Get() != nullptr; }
	// Climbs into the mobile armour: hidden, still, flying in collision
	// group 10, parented at the armour's driver attachment. Refused for no
	// entity, while carrying the ghost, or when the weapon in hand will not
	// holster (zyrplayer_controlled.cpp).
	virtual bool EnterControlledEntity(CBaseEntity *entity);
	// Climbs out at the armour's exit point, walking and shown again, the
	// weapon in hand taken out again; nothing outside an armour.
	virtual void LeaveControlledEntity();
	// Event 2 (grenade throw) advances the throw counter (0..7); any other
	// goes to the animation state and to the clients (TE_PlayerAnimEvent).
	void DoAnimationEvent(int event);

	// ------------------------------------------------------------------
	// Damage, death and ragdoll (zyrplayer_damage.cpp).

	// A traced hit: friendly-fire feedback to a team-mate shooter, then the
	// hit scaled by hit group (and for the VIP) joins the multi-damage.
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;
	// Gathers the damage force, scales the damage by the class, then the
	// base player's damage.
	int ApplyDamage(const CTakeDamageInfo &info) override;
	// Damage never pushes the player's physics.
	int PhysicsApplyDamage(const CTakeDamageInfo &info) override { return 1; }
	// The base death, a life less, the dead-body model, gore, the VIP's
	// death, the ragdoll, STATE_PLAYDEATH and the fade to black.
	void HandleKilled(const CTakeDamageInfo &info) override;
	// The ragdoll goes at once, then the base.
	void PrepareForRemoval() override;
	// Armed grenades are thrown, regular weapons dropped ahead, the rest
	// removed with the suit.
	void DropItemsOnDeath() override;
	// The base step after the move, then this command's damage force is
	// forgotten.
	void PostThink() override;
	// The base's shadow, with the game's push callback on its controller.
	void SetupPhysicsShadow() override;
	// Touching a movable physics object (physics movement and solid) that
	// is not the ground clears the touched-physics flag; nothing else
	// happens on touch.
	void HandleTouch(CBaseEntity *other) override;
	// Replaces any ragdoll with a "zyr_ragdoll" carrying the body's origin,
	// velocity, model, force bone and this command's damage force.
	void CreateRagdoll();
	// The dim light and any vision mode go off ("ZU2Player.FlashlightOff"
	// while alive).
	void FlashlightOff();

	// Sum of this command's damage forces, a sixteenth of each.
	Vector m_vecAccumulatedDamageForce{0.0f, 0.0f, 0.0f};

	// ------------------------------------------------------------------
	// Bullets (zyrplayer_bullets.cpp).

	// Traces one bullet of this player's shot from origin along the angles
	// offset by spread * (x right, y up), through up to 11 surfaces while
	// its power lasts, and deals each object hit its share of damage (see
	// the file). No attacker: this player. The tracer flag is the client's.
	void TraceBullet(Vector origin, const QAngle &angles, float spread, int damage, int ammoType, float penetration,
		CBaseEntity *attacker, bool doEffects, float x, float y, bool tracer);

	int ClassType() const { return m_iClassType; }
	const CZYRClassParams *ClassParams() const { return m_pClassParams; }

	// ------------------------------------------------------------------
	// Fields (networked ones report their changes through the setters).

	void SetPlayerStateValue(int state);
	void SetClassTypeValue(int classType);
	void SetRankValue(int rank);
	void SetStarValue(int star);
	void SetLivesValue(int lives);
	void SetVIPValue(bool on);
	void SetLifeStateValue(int lifeState);

	int32 m_iPlayerState;
	const CZYRPlayerStateInfo *m_pCurStateInfo = nullptr;
	IZYRPlayerAnimState *m_PlayerAnimState = nullptr;
	int32 m_iClassType = 0;
	CZYRClassParams *m_pClassParams = nullptr;
	int32 m_iNextClass = 0;
	int32 m_iVariant = 0;
	int32 m_iNextVariant = 0;
	int32 m_iClassBeforeVIP = 0;
	int32 m_iLoadout = 0;
	bool m_bIsVIP = false;
	int32 m_iLives = -1;
	int32 m_iRank = 1;
	int32 m_iStar = 0;
	int32 m_iReinforceTimer = 0;
	int32 m_iThrowGrenadeCounter = 0;
	QAngle m_angEyeAngles{0.0f, 0.0f, 0.0f};
	CHandle<CBaseEntity> m_hRagdoll;
	CHandle<CBaseEntity> m_MobileArmor;
	bool m_bReadyToSpawn = false;
	bool m_bDeveloper = false;
	float m_flDeathStateTime = 0.0f;
	float m_flIntroStartTime = 0.0f;
	bool m_bDeathFadePending = false;
	float m_flDeathFadeStart = 0.0f;
	// Eye height and hulls by class (index = class).
	CViewVectors m_ViewVectorsByClass[ZYR_CLASS_COUNT] = {
		ZeroViewVectors(), ZeroViewVectors(), ZeroViewVectors(), ZeroViewVectors(), ZeroViewVectors(), ZeroViewVectors()};

	// Ability state the states touch (the abilities themselves run with
	// the per-command update).
	int32 m_iSprint = 0;
	float m_fSprintNRG = 100.0f;
	int32 m_iThermoptic = 0;
	float m_fThermopticNRG = 1.0f;
	int32 m_iVision = 0;
	// The requested lean: 0 none, 1 left, 2 right (from the lean buttons).
	int32 m_iLean = 0;
	ZYRLeanState m_Lean;
	float m_fTurnSpeed = 1.0f;
	// Muzzle-flash counter 0..5 the clients' vision modes follow.
	int32 m_iNMFlash = 0;
	bool m_bWalkToggle = false;
	// Time of the previous ability update; the energy rates run by the
	// time since it.
	float m_flLastAbilityTime = 0.0f;
	// Team kills since the player connected (only the rules' scoring raises
	// it).
	int32 m_iTeamKills = 0;
	// The consecutive-shot counter the firearms keep (cleared by a trigger
	// release, a deploy and a reload).
	int32 m_iShotsFired = 0;

private:
	// Set while a state's own enter operation spawns the player.
	bool m_bSpawnKeepsState = false;

	static CViewVectors ZeroViewVectors()
	{
		const Vector zero(0, 0, 0);
		return CViewVectors(zero, zero, zero, zero, zero, zero, zero, zero, zero);
	}
	// The lean request from the lean buttons of this command, then the
	// lean's step; the aim button turns an aiming weapon's aimed state.
	void UpdateLeanAndAim();
	// The steps of the per-command update, each with the seconds since
	// the previous update.
	void UpdateWalkToggle();
	void UpdateSprint(float elapsed);
	void UpdateThermoptic(float elapsed);
	void UpdateVision();
	void SetSprintValue(int sprint);
	void SetThermopticValue(int thermoptic);
	void SetVisionValue(int vision);
	// State operations.
	void StateEnterIntro();
	void StateThinkIntro();
	void StateEnterPickingTeam();
	void StateLeaveNothing() {}
	void StateEnterPickingClass();
	void StateEnterPickingLoadout();
	void StateEnterPlayDeath();
	void StateThinkPlayDeath();
	void StateEnterDead();
	void StateThinkDead();
	void StateEnterObserverMode();
	void StateEnterActive();

	// The VIP's body and gibs, and who the rules credit with his death.
	void HandleVIPDeath(const CTakeDamageInfo &info);
	// Replaces the class record with the record of the class.
	void ChangeClass(int classType);
	// The class a bot takes from "bot_class" (1 for an out-of-range value).
	static int BotClass();
	// "bot_var" clamped to 0..2.
	static int BotVariant();
	// Whether the rules report the player too late to join this round.
	bool IsPastSpawnWindow();
	// The rules' game state (1 waiting, 2 round running, 3 round over).
	static int RulesGameState();
	static bool RulesInFreezePeriod();
	// The spawn point the rules choose for a team player, or none.
	CBaseEntity *RulesTeamSpawnPoint();
	// Hides and shows a list of viewport panels.
	void HideViewportPanels(std::initializer_list<const char *> panels);
	void PrintCentre(const char *message);
	// A client command's first argument with the C integer conversion; a
	// missing one reads 0 and writes "Bah\n" as a warning when asked.
	static int IntegerArgument(bool warnWhenMissing);

	friend struct CZYRPlayerStateTable;
};

// The entity as the game's player; none for anything else.
CZYRPlayer *ToZYRPlayer(CBaseEntity *entity);

DECLARE_SEND_TABLE(DT_ZYRPlayer)
DECLARE_SEND_TABLE(DT_ZYRLocalPlayerExclusive)
