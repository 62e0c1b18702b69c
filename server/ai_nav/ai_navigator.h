// The NPC's navigator: owns the NPC's path (ai_path.h), accepts navigation
// goals (a position, the target entity, the enemy, a chain of path corners),
// asks the pathfinder for routes and rebuilds them when the goal moves,
// walks the route each think through the local navigator and the motor
// (walking, flying, jumping, climbing), keeps a short stopping path so that
// a halted NPC comes to rest along its way, and reports arrival and failure
// to the NPC's task system.
#pragma once

#include <cfloat>

#include "game_shared/save/datadesc.h"
#include "server/ai/ai_component.h"
#include "server/ai_nav/ai_movesink.h"
#include "server/ai_nav/ai_navtypes.h"
#include "server/core/entity/ehandle.h"
#include "tier1/vector.h"

class CAI_LocalNavigator;
class CAI_Motor;
class CAI_MoveProbe;
class CAI_Network;
class CAI_Path;
class CAI_WaypointList;
class CBaseEntity;
class ConVar;
class ISave;
class IRestore;
struct AI_Waypoint_t;

extern ConVar ai_debug_nav;

// Writes "[Nav] " and the text as the NPC's debug line while "ai_debug_nav"
// is on.
void AI_NavDebugLine(CAI_BaseNPC *npc, const char *format, ...) __attribute__((format(printf, 2, 3)));

// No destination: all three components FLT_MAX.
extern const Vector AIN_NO_DEST;
// A fixed non-null value no entity has: a goal with it (or none) leaves the
// path's target alone.
#define AIN_DEF_TARGET (reinterpret_cast<CBaseEntity *>(0x350))
#define AIN_DEF_ACTIVITY (-1)
#define AIN_DEF_TOLERANCE (-1.0f)
#define AIN_HULL_TOLERANCE (-2.0f)

// Goal flags (kept in the path's m_goalFlags).
#define GOALFLAG_FACE_DEST 0x1
#define GOALFLAG_FOLLOW_TARGET 0x2
#define GOALFLAG_DIRECT_PATHCORNERS 0x4

// Goal-setting flags (SetGoal's second argument).
#define SETGOAL_CLEAR_STATE 0x1
#define SETGOAL_CLEAR_TARGET 0x2
#define SETGOAL_DISCARD_ON_FAIL 0x4
#define SETGOAL_NO_TASK_SIGNAL 0x8

struct AI_NavigationGoal_t
{
	// The usual construction: no destination.
	AI_NavigationGoal_t(GoalType_t goalType = GOALTYPE_NONE, int activity = AIN_DEF_ACTIVITY,
		float goalTolerance = AIN_DEF_TOLERANCE, unsigned int goalFlags = 0, CBaseEntity *goalTarget = AIN_DEF_TARGET)
		: type(goalType), dest(AIN_NO_DEST), activity(activity), tolerance(goalTolerance), flags(goalFlags),
		  pTarget(goalTarget)
	{
	}
	// A location goal.
	AI_NavigationGoal_t(const Vector &destination, int activity = AIN_DEF_ACTIVITY,
		float goalTolerance = AIN_DEF_TOLERANCE, unsigned int goalFlags = 0, CBaseEntity *goalTarget = AIN_DEF_TARGET)
		: type(GOALTYPE_LOCATION), dest(destination), activity(activity), tolerance(goalTolerance), flags(goalFlags),
		  pTarget(goalTarget)
	{
	}

	GoalType_t type;
	Vector dest;
	int destNode = -1;
	int activity;
	int arrivalActivity = -1;
	int arrivalSequence = -1;
	float tolerance;
	float maxInitialSimplificationDist = -1.0f;
	unsigned int flags;
	CBaseEntity *pTarget;
};

// What a flyer moving by its own physics asks of the route's progress.
struct AI_ProgressFlyPathParams_t
{
	unsigned int collisionMask = 0;
	float strictPointTolerance = 0.0f;  // a path corner or kept waypoint counts as reached within this
	float blockedTolerance = 0.0f;      // how much of the fly test to the next waypoint may be obstructed
	float waypointTolerance = 100.0f;   // any other intermediate waypoint counts as reached within this
	float goalTolerance = 12.0f;        // the goal (or the path's own tolerance, when larger)
	int blockHandling = 0;  // AINPP_BLOCK_*
	CBaseEntity *pTarget = nullptr;
	bool bTrySimplify = false;
};
#define AINPP_BLOCK_NONE 0
#define AINPP_BLOCK_AVOID 1        // an obstruction asks for a local detour
#define AINPP_BLOCK_IGNORE_NPCS 2  // a fly test blocked only by an NPC counts as clear

// ProgressFlyPath's answers.
#define AINPP_NO_CHANGE 0
#define AINPP_ADVANCED 1
#define AINPP_COMPLETE 2

// A countdown that fires at its next time and then waits its interval.
struct AI_NavTimer_t
{
	float next = -1.0f;
	float interval = 0.0f;
	void Reset() { next = -1.0f; }
};

class CAI_Navigator : public CAI_Component, public CAI_DefMovementSink
{
public:
	explicit CAI_Navigator(CAI_BaseNPC *outer);
	~CAI_Navigator() override;
	CAI_Navigator(const CAI_Navigator &) = delete;
	CAI_Navigator &operator=(const CAI_Navigator &) = delete;
	const char *GetComponentClassName() override { return "CAI_Navigator"; }

	virtual void Init(CAI_Network *network);
	CAI_Network *GetNetwork() const { return m_pNetwork; }

	// ---- Goals (each answers whether a route now exists).
	virtual bool SetGoal(const AI_NavigationGoal_t &goal, unsigned int flags = 0);
	virtual bool SetGoalTarget(CBaseEntity *target, const Vector &offset);
	// Shortens the route where the NPC can reach a point further along in
	// a straight line (ai_navigator_simplify.cpp); whether it did.
	virtual bool SimplifyPath(bool firstForPath = false, float maxDist = -1.0f);
	virtual void OnScheduleChange();
	bool UpdateGoalPos(const Vector &position);
	bool RefindPathToGoal(bool signalTaskStatus = true, bool dontIgnoreBadLinks = false);
	bool SetDirectGoal(const Vector &position, Navigation_t navType = NAVTYPE_GROUND);
	bool SetVectorGoal(const Vector &direction, float distance, float minDistance = 0.0f, bool slide = false);
	bool SetVectorGoalFromTarget(const Vector &position, float minDistance = 0.0f, bool slide = false);
	bool SetRandomGoal(const Vector &from, float minPathLength, const Vector &heading = Vector(0.0f, 0.0f, 0.0f));
	bool SetRandomGoal(float minPathLength, const Vector &heading = Vector(0.0f, 0.0f, 0.0f));
	bool SetWanderGoal(float minDistance, float maxDistance);
	bool SetRadialGoal(const Vector &destination, const Vector &center, float radius, float arc, float stepDist,
		bool clockwise, bool fly = false);
	bool FindVectorGoal(Vector *result, const Vector &direction, float distance, float minDistance, bool slide);
	// The route for the current goal (ai_navigator.cpp's route building).
	bool FindPath(bool signalTaskStatus, bool dontIgnoreBadLinks);

	// ---- Clearing and notices.
	bool ClearGoal();
	void ClearNavigation();
	void ResetCalculations();
	virtual void OnClearNavigation() {}
	virtual void OnNewGoal();
	virtual void OnNavComplete();
	bool OnNavFailed(bool movementFailure = false);
	void OnNavFailedWithTask(int failureCode, bool movementFailure);
	bool TeleportAlongPath();

	// ---- Moving along the route.
	virtual bool Move(float interval = 0.1f);
	virtual int MoveGroundOrFly();
	virtual int MoveClimb();
	virtual int MoveJump();
	virtual int MoveExecute(const AI_MoveGoal_t &moveGoal);
	virtual void FillMoveGoal(AI_MoveGoal_t *moveGoal);
	virtual bool CheckArrival(int *result);
	bool PrepareGroundOrFlyStep();
	bool AdvancePath();
	bool MarkStaleLinks();
	// Stops: immediately, or along the stopping path when there is one.
	bool StopMoving(bool immediate = true);
	void DrawDebugRoute();

	// ---- The movement hooks: obstructions become route decisions
	// (ai_navigator_sink.cpp).
	float YawSpeedOverride() override;
	bool OnBeforeMoveCalc(AI_MoveGoal_t &goal, float clearDistance, int *result) override;
	bool OnObstructionBeforeSteer(AI_MoveGoal_t &goal, float clearDistance, int *result) override;
	bool OnSteerFailed(AI_MoveGoal_t &goal, float clearDistance, int *result) override;
	bool OnLocalNavFailed(AI_MoveGoal_t &goal, float clearDistance, int *result) override;
	bool OnStopDistanceShort(AI_MoveGoal_t &goal, float clearDistance, int *result) override;
	bool OnMoveBlocked(int *result) override;
	bool OnMoveStalled(const AI_MoveGoal_t &goal) override;
	bool OnMoveStepFailed(const AI_MoveGoal_t &goal, const AI_MoveTrace_t &trace, int motorResult,
		int *result) override;
	// Whether the NPC waits for the NPC that blocks the trace (at most 0.25 s
	// of every 3 s for one blocker).
	bool WaitForBlockingNPC(const AI_MoveTrace_t &trace);
	bool IsBlockerMovingAway(const AI_MoveGoal_t &goal, float clearDistance);
	// A short detour round a close obstruction put in front of the route.
	bool PrependLocalAvoidance(float clearDistance, const AI_MoveTrace_t &trace);

	// ---- Route simplification (ai_navigator_simplify.cpp).
	struct SimplifyScan_t
	{
		float scanDist;
		float radius;
		float increment;
		int maxTests;
	};
	bool SkipAheadOnRoute(float maxDist);
	bool CutBackToSegment();
	bool ScanRouteForShortcut(const SimplifyScan_t &params);
	bool ScanRouteStep(const SimplifyScan_t &params, AI_Waypoint_t *waypoint, const Vector &point, float left,
		bool skipTest, bool passedDetour, int *testCount);
	bool IsPointAhead(const Vector &point);
	bool TestShortcut(bool passedDetour, const Vector &point);
	void InsertShortcutWaypoint(AI_Waypoint_t *waypoint, const Vector &point);
	// A flyer's progress along its route: the goal reached, a waypoint
	// passed (or a shortcut taken), or nothing.
	int ProgressFlyPath(const AI_ProgressFlyPathParams_t &params);
	// At most every 0.3 s: a shortcut ahead, or the next waypoint when the
	// way to it is clear.
	bool SimplifyFlyPath(const AI_ProgressFlyPathParams_t &params);
	// The point the distance ahead along the route (with sameKindOnly, not
	// past a change of movement kind or an unsimplifiable waypoint).
	bool PathPointAhead(Vector *point, float distance, bool sameKindOnly);

	// ---- The stopping path.
	void ComputeStoppingPath();
	virtual bool BuildStoppingPath(CAI_WaypointList *list);
	bool UseStoppingPath();
	void DiscardWalkingStoppingPath();
	CAI_WaypointList *StoppingPath() const { return m_pClippedWaypoints; }

	// ---- Saving the route (a climbing or jumping NPC's stopping path).
	void Save(ISave &save);
	void Restore(IRestore &restore);

	// ---- Queries and path access.
	Navigation_t GetNavType() const { return m_navType; }
	void SetNavType(Navigation_t navType) { m_navType = navType; }
	GoalType_t GetGoalType() const;
	bool IsGoalActive() const;
	bool HasActiveRoute() const;
	CAI_Path *GetPath() const { return m_pPath; }
	const Vector &GetGoalPos() const;
	const Vector &GoalPositionWithoutOffset() const;
	float GoalTolerance() const;
	void StoreGoalTolerance(float tolerance);
	int GoalFlags() const;
	bool CurrentWaypointIsGoal() const;
	Vector CurrentWaypointPos() const;
	CBaseEntity *NavTargetEntity();
	CBaseEntity *PathTargetEntity() const;
	CBaseEntity *GoalEntity() const;
	void StoreGoalEntity(CBaseEntity *entity);
	int GetMovementActivity() const;
	void StoreMoveActivity(int activity);
	int GetArrivalActivity() const;
	void StoreArrivalActivity(int activity);
	void StoreArrivalSequence(int sequence);
	void StoreGoalDirection(const Vector &direction);
	void StoreGoalDirectionTarget(CBaseEntity *target);
	// The route's goal direction becomes the angles' forward direction: the
	// way the NPC faces when it arrives.
	void SetArrivalDirection(const QAngle &angles);
	void StoreGoalSpeed(float speed);
	void StoreGoalStoppingDistance(float distance);
	void PrependWaypoint(const Vector &position, Navigation_t navType, int flags);
	int MovementSequence();
	int ArrivalSequence(int currentSequence);
	float ArrivalSpeed();
	float RemainingDistance();
	float RemainingTime();
	float DistanceToCurrentWaypoint();
	float DistanceToGoalViaWaypoint();
	bool NodePosition(int nodeId, Vector *position);
	// Whether the NPC's hull fits at the position (a short upward sweep of
	// its hull does not start in solid).
	bool CanFitAtPosition(const Vector &pos, unsigned int mask, int collisionGroup = 0);
	// Whether it fits at the node (and, at ground and climb nodes, can
	// stand there), at the node's position or one step above it.
	bool CanFitAtNode(int nodeId, unsigned int mask);
	// Whether the NPC reaches no node of the graph.
	bool NoReachableNodes() const { return false; }

	virtual bool MayCutCorner(AI_Waypoint_t *waypoint) { return true; }
	virtual bool FindPathToPos();

	DECLARE_DATADESC_MAP()

	// ---- Fields, in the order the navigator keeps them.
	Navigation_t m_navType = NAVTYPE_GROUND;
	bool m_fNavComplete = false;
	bool m_bLastNavFailed = false;
	CAI_Motor *m_pMotor = nullptr;
	CAI_MoveProbe *m_pMoveProbe = nullptr;
	CAI_LocalNavigator *m_pLocalNavigator = nullptr;
	CAI_Network *m_pNetwork = nullptr;
	CAI_Path *m_pPath = nullptr;
	CAI_WaypointList *m_pClippedWaypoints = nullptr;
	float m_flTimeClipped = -1.0f;
	int m_PreviousMoveActivity = 0;
	int m_PreviousArrivalActivity = 0;
	bool m_bValidateActivitySpeed = true;
	bool m_bCalledStartMove = false;
	bool m_bNotOnNetwork = false;
	float m_flNextSimplifyTime = 0.0f;
	bool m_bForcedSimplify = false;
	float m_flLastSuccessfulSimplifyTime = -1.0f;
	float m_flTimeLastAvoidanceTriangulate = -1.0f;
	float m_timePathRebuildMax = 0.0f;
	float m_timePathRebuildDelay = 0.0f;
	float m_timePathRebuildFail = 0.0f;
	float m_timePathRebuildNext = 0.0f;
	bool m_fRememberStaleNodes = true;
	bool m_bNoPathcornerPathfinds = false;
	bool m_bLocalSucceedOnWithinTolerance = false;
	bool m_fPeerMoveWait = false;
	CHandle<CBaseEntity> m_hPeerWaitingOn;
	AI_NavTimer_t m_PeerWaitMoveTimer{-1.0f, 0.25f};
	AI_NavTimer_t m_PeerWaitClearTimer{-1.0f, 3.0f};
	AI_NavTimer_t m_NextSidestepTimer{-1.0f, 5.0f};
	CHandle<CBaseEntity> m_hBigStepGroundEnt;
	CHandle<CBaseEntity> m_hLastBlockingEnt;
	Vector m_vPosBeginFailedSteer{FLT_MAX, FLT_MAX, FLT_MAX};
	float m_timeBeginFailedSteer = FLT_MAX;
	int m_nNavFailCounter = 0;
	float m_flLastNavFailTime = -1.0f;

private:
	bool ApplyGoal(const AI_NavigationGoal_t &goal, unsigned int flags);
	bool FindPathForGoalType();
	bool BuildPathCornerRoute(CBaseEntity *corner);
	// The corner's target; without one, a hint's target node's hint.
	CBaseEntity *NextPathCorner(CBaseEntity *corner);
	void PrintGoal(const char *header, const AI_NavigationGoal_t &goal, bool success);
};
