// CGameMovement: all player movement. One call of MovePlayer is one movement
// step for one user command: it reads and writes the movement record's
// position, velocity and angles and the player's duck, water, ladder and
// fall state, and reports touches and sounds through the move helper.
//
// The step runs the same rules on both sides of a predicted game: given the
// same record and player state it computes the same result, and it reaches
// library services only through IMoveHelper. Frame time inside a step is
// the engine's frame time scaled by the player's lagged-movement value.
//
// Move types: 0 none, 1 isometric and 2 walk (FullWalkMove), 4 fly and 5 fly
// with gravity (FlyMove), 8 noclip (FreeFlyMove), 9 ladder (FullLadderMove),
// 10 observer (SpectatorMove). Movement timers count milliseconds down.
//
// Engine server thread only; one step at a time.
#pragma once

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/movement/igamemovement.h"
#include "game_shared/movement/moverecord.h"
#include "game_shared/player/viewvectors.h"
#include "tier1/convar.h"

#ifdef CLIENT_DLL
// The client's compilation names its entity and player classes as the
// server's does (as its "sharedplayer.h" and "sharedutil.h" do).
class C_BaseEntity;
class C_BasePlayer;
#define CBaseEntity C_BaseEntity
#define CBasePlayer C_BasePlayer
#else
class CBaseEntity;
class CBasePlayer;
#endif
struct SurfaceGameProps;

// The contents masks of player movement (MASK_PLAYERSOLID,
// MASK_PLAYERSOLID_BRUSHONLY) are the engine's: engine/contents.h.
// Collision group of player movement traces.
#define COLLISION_GROUP_PLAYER_MOVEMENT 8

// Interval kinds of DuckTimingTicks.
enum
{
	GROUND_SURFACE_INTERVAL = 0,
	STUCK_INTERVAL = 1,
	LADDER_INTERVAL = 2,
};

// Blocked bits of TryPlayerMove.
#define MOVE_BLOCKED_FLOOR 1
#define MOVE_BLOCKED_WALL 2
#define MOVE_BLOCKED_TRAPPED 4

// Number of entries of the stuck offset table.
#define STUCK_OFFSET_COUNT 54

class CGameMovement : public IGameMovement
{
public:
	CGameMovement();
	~CGameMovement() override = default;

	void MovePlayer(CBasePlayer *player, CMoveRecord *record) override;
	Vector StandardHullMins(bool ducked) override;
	Vector StandardHullMaxs(bool ducked) override;
	Vector StandardViewOffset(bool ducked) override;
	virtual const char *TypeName() { return "CGameMovement"; }
	virtual Vector CurrentHullMins();
	virtual Vector CurrentHullMaxs();
	virtual void RunPlayerMove();
	virtual float ComputeViewRoll(const QAngle &angles, const Vector &velocity, float maxRoll, float rollSpeed);
	virtual void DecayPunch();
	virtual void SwimMove();
	virtual void AirMove();
	virtual bool CanAccelerate();
	virtual void Accelerate(const Vector &wishDirection, float wishSpeed, float acceleration);
	virtual void GroundMove();
	virtual void FullWalkMove();
	virtual void OnJumpImpulse() {}
	virtual int DuckTimingTicks(int kind);
	virtual bool CheckJumpButton();
	virtual void FullLadderMove();
	virtual int TryPlayerMove(const Vector *firstDestination, const CTraceResult *firstTrace);
	virtual bool LadderMove();
	virtual bool IsLadderTrace(const CTraceResult &trace);
	virtual float LadderReach() { return 2.0f; }
	virtual unsigned int LadderTraceMask() { return MASK_PLAYERSOLID; }
	virtual float ClimbSpeed() { return 200.0f; }
	virtual float LadderSideFactor() { return 1.0f; }
	virtual bool CheckWater();
	virtual void CategorizePosition();
	virtual void CheckParameters();
	virtual void ReduceTimers();
	virtual void CheckFalling();
	virtual void HandleDuck();
	virtual void ScaleSpeedWhenDucked();
	virtual void FinishUnDuck();
	virtual void FinishDuck();
	virtual bool CanUnduck();
	virtual void SetGroundEntity(CBaseEntity *ground);
	virtual unsigned int PlayerSolidMask(bool brushOnly);

	// Whether this command is one of the interval's: (command number +
	// entity index) modulo the interval ticks is 0.
	bool IsIntervalTick(int kind);
	void TraceHull(const Vector &start, const Vector &end, unsigned int mask, int collisionGroup,
		CTraceResult &trace);
	// The entity whose hull the current hull overlaps at the position; -1
	// (an invalid handle) when free.
	CBaseHandle BlockerAt(const Vector &position, int collisionGroup, CTraceResult &trace);
	int CachedPointContents(const Vector &point);
	void SanitizeVelocity();
	float ConstraintSpeedFactor();
	void TraceGroundQuadrants(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
		unsigned int mask, int collisionGroup, CTraceResult &trace);
	void SampleGroundSurface();

	// Walking.
	// The wished direction and speed of the forward and side moves along the
	// flat view axes, the speed at most the record's maximum speed.
	float FlatWish(Vector &wishDirection);
	void AccelerateInAir(const Vector &wishDirection, float wishSpeed, float acceleration);
	void ApplyGroundFriction();
	void GravityFirstHalf();
	void GravitySecondHalf();
	static int ClipAgainstPlane(const Vector &in, const Vector &normal, Vector &out, float overbounce);
	void StairStepMove(const Vector &destination, const CTraceResult &trace);
	void SnapToGround();

	// Jumping, in three parts a game's jump can rearrange: the checks that
	// may refuse the jump and leaving the ground (false: no jump); the
	// launch at a vertical speed (set while ducking, else added), answering
	// the vertical speed before it; and the gravity half, the reported jump
	// velocity and step height, the single-player duck-jump timer and the
	// held jump button.
	bool LeaveGroundForJump();
	float LaunchJump(float speed);
	float GroundJumpFactor() const;
	void FinishJump(float startVerticalSpeed);

	// Ducking.
	void SetDuckEyeHeight(float fraction);
	void UpdateDuckJumpEyes();
	void StartAirUnduck();
	bool CanAirUnduck(CTraceResult &trace);
	void CompleteAirUnduck(const CTraceResult &trace);

	// Water, noclip, observers and flying.
	void TryStartWaterJump();
	void ContinueWaterJump();
	void PlayWaterSound();
	void FreeFlyMove(float factor, float acceleration);
	void SpectatorMove();
	void FlyMove();
	void ApplyFullGravity();
	void PushHull(const Vector &displacement, CTraceResult &trace);
	void ResolveFlyCollision(const CTraceResult &trace, const Vector &displacement);

	// Stuck handling.
	int ResolveStuck();
	void StuckOffsetFor(CBasePlayer *player, Vector &offset);
	void ResetStuckIndex(CBasePlayer *player);
	void LiftOutOfSolid(bool upward);
	static const Vector &StuckOffset(int index);

	CMoveRecord *m_pRecord;
	CBasePlayer *m_pPlayer;
	int m_nOldWaterLevel;
	int m_nOnLadder;
	Vector m_vecForward;
	Vector m_vecRight;
	Vector m_vecUp;
	int m_CachedContents;
	Vector m_CachedPoint;
	bool m_bSpeedCropped;
	// Engine time of the last full stuck check per entity index; column 0
	// for the server library, column 1 for the client library.
	float m_flStuckCheckTime[33][2];

private:
	// The frame time of the step under way.
	float FrameTime() const;
	// The rules' view vectors (the base table without rules); the hull
	// shifts of the duck come from these whatever the per-player sizes are.
	static const CViewVectors &RulesViewVectors();
	Vector HullDifference();
	// Where the origin goes when the standing hull replaces the ducked one:
	// the feet stay on the ground, the head stays in the air.
	Vector StandingOrigin();
	Vector FootDifference();
};

// The movement object in use: the library's (the game's, once it installs
// one at load) unless SetGameMovement replaced it; SetGameMovement(nullptr)
// goes back to the library's. BaseGameMovement is the plain base object.
CGameMovement *GameMovement();
void SetGameMovement(CGameMovement *movement);
void InstallLibraryGameMovement(CGameMovement *movement);
CGameMovement *BaseGameMovement();

// Console variables of the movement, and the world movement settings
// ("sv_gravity", "sv_stopspeed", "sv_friction", "sv_bounce", "sv_stepsize",
// "sv_maxvelocity") registered with it.
extern ConVar sv_gravity;
extern ConVar sv_stopspeed;
extern ConVar sv_friction;
extern ConVar sv_bounce;
extern ConVar sv_stepsize;
extern ConVar sv_maxvelocity;
extern ConVar sv_noclipaccelerate;
extern ConVar sv_noclipspeed;
extern ConVar sv_specaccelerate;
extern ConVar sv_specspeed;
extern ConVar sv_specnoclip;
extern ConVar sv_maxspeed;
extern ConVar sv_accelerate;
extern ConVar sv_airaccelerate;
extern ConVar sv_wateraccelerate;
extern ConVar sv_waterfriction;
extern ConVar sv_footsteps;
extern ConVar sv_rollspeed;
extern ConVar sv_rollangle;

// The movement's debugging log: the formatted message (at most 1023
// characters) appended through the engine's file system (mode "a+t") to the
// named file, or to "hllog.txt" without a name. Nothing without a file
// system or when the file cannot be opened.
void AppendMovementLog(const char *fileName, const char *format, ...) __attribute__((format(printf, 2, 3)));
