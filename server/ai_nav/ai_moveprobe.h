// The NPC's move probe: whether the NPC can get from one point to another by
// a kind of movement (walking, jumping, flying, climbing), and if not, where
// and by what it is stopped. It sweeps the NPC's own collision box through
// the world: in steps of at most 16 units for walking (stepping up and down
// as it goes), along a ballistic arc for jumps, in one sweep for flying and
// climbing. The navigator, the motor, the graph builder and NPC start-up ask
// it; every answer is carried in a move-trace record.
#pragma once

#include <memory>

#include "engine/ispatialpartition.h"
#include "game_shared/save/datadesc.h"

#include "server/ai/ai_component.h"
#include "server/ai_nav/ai_navtypes.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;
class ConVar;
struct CTraceResult;

// The status of a move test; a success when zero or above.
enum AIMoveResult_t
{
	MOVE_OK = 0,
	MOVE_CHANGED_ROUTE = 1,
	MOVE_BLOCKED_BY_ENTITY = -1,  // an entity other than the world and other than an NPC
	MOVE_BLOCKED_BY_WORLD = -2,
	MOVE_BLOCKED_BY_NPC = -3,
	MOVE_ILLEGAL = -4,  // the kind of movement is not possible here at all
};

inline bool IsMoveBlocked(int result)
{
	return result < 0;
}

// What a move test found.
struct AI_MoveTrace_t
{
	int fStatus = MOVE_OK;
	Vector vEndPosition{0.0f, 0.0f, 0.0f};           // how far the NPC gets
	Vector vHitNormal{0.0f, 0.0f, 0.0f};             // the plane that blocked a ground move; zero when not known
	CBaseEntity *pObstruction = nullptr;
	float flTotalDist = 0.0f;      // horizontal for ground moves, three-dimensional for the others
	float flDistObstructed = 0.0f; // the part of the move not achieved
	Vector vJumpVelocity{0.0f, 0.0f, 0.0f};          // launch velocity of a successful jump test
	float flStepUpDistance = 0.0f; // the sum of the rises of a ground move
};

// TestMove's flags.
#define AITM_END_AS_GIVEN 0x01         // no drop of the end to the floor, no final height check
#define AITM_DRAW_GROUND_PROBE 0x02
#define AITM_IGNORE_TRANSIENTS 0x04    // players and NPCs do not block this test
#define AITM_CHECK_EYE_LINE 0x08       // first a line from the NPC's eyes to the end

// ProbeGroundSteps' flags.
#define AITGM_NO_STAND_CHECKS 0x01
#define AITGM_START_IS_STANDABLE 0x02  // the starting spot is not tested
#define AITGM_END_AS_GIVEN 0x04        // no final height check
#define AITGM_DRAW 0x08

// One ground step's input.
struct AI_StepArgs_t
{
	Vector vecStart{0.0f, 0.0f, 0.0f};
	Vector vecStepDir{0.0f, 0.0f, 0.0f};    // horizontal unit direction
	float stepSize = 0.0f;
	float stepHeight = 0.0f;
	float stepDownMultiplier = 1.0f;
	float minStepLanding = 0.0f;  // the clearance a raised step must make good
	unsigned int collisionMask = 0;
	int standCheckMode = 0;  // 0 off, 1 a bad spot fails, 2 a bad spot is accepted
};

// One ground step's outcome.
struct AI_StepResult_t
{
	Vector endPoint{0.0f, 0.0f, 0.0f};
	Vector hitNormal{0.0f, 0.0f, 0.0f};
	bool fStartSolid = false;
	CBaseEntity *pBlocker = nullptr;
};

// How far ground traces start above the floor; 0.0625 at load, changed by
// "ai_set_move_height_epsilon".
// The solid entities that a step's swept box touches, gathered once per
// ground step so that the step's several traces need not search the
// partition again.
class CTraceListData final : public IPartitionEnumerator
{
public:
	CTraceListData() { m_EntityList.EnsureCapacity(1024); }
	// Appends the entity; a full list says so and doubles its room.
	IterationRetval_t EnumerateElement(IHandleEntity *entity) override;
	bool IsEmpty() const { return m_EntityList.Count() == 0; }
	void Reset() { m_EntityList.RemoveAll(); }

	CUtlVector<IHandleEntity *> m_EntityList;
};

extern float g_AIMoveHeightEpsilon;
extern ConVar ai_moveprobe_debug;
extern ConVar ai_moveprobe_jump_debug;

class CAI_MoveProbe : public CAI_Component
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_MoveProbe(CAI_BaseNPC *outer);
	~CAI_MoveProbe() override;
	const char *GetComponentClassName() override { return "CAI_MoveProbe"; }

	// Whether the NPC gets from start to end by the kind of movement (flags:
	// AITM_*; standCheckPercent: the share of a walk whose spots must be
	// standable). The result record may be omitted.
	bool TestMove(int navType, const Vector &start, const Vector &end, unsigned int mask, CBaseEntity *target,
		float standCheckPercent, unsigned int flags, AI_MoveTrace_t *result);
	bool TestGroundMove(const Vector &start, const Vector &end, unsigned int mask, CBaseEntity *target,
		unsigned int groundFlags, float standCheckPercent, AI_MoveTrace_t *result);
	// The walk from start to end in steps of at most 16 units (flags:
	// AITGM_*); true when it is all clear.
	bool ProbeGroundSteps(const Vector &start, const Vector &end, unsigned int mask, float standCheckPercent,
		unsigned int groundFlags, AI_MoveTrace_t *result);
	// One step: forward, up and over what is in the way, down to the floor.
	bool ProbeOneStep(const AI_StepArgs_t &args, AI_StepResult_t *result);
	// With "ai_moveprobe_usetracelist" on, gathers the entities along the
	// step (the NPC's box grown by the step's clearance and heights) for the
	// step's traces.
	void PrepareTraceList(const AI_StepArgs_t &args);
	void TestJumpMove(const Vector &start, const Vector &end, unsigned int mask, CBaseEntity *target,
		AI_MoveTrace_t *result);
	void TestFlyMove(const Vector &start, const Vector &end, unsigned int mask, CBaseEntity *target,
		AI_MoveTrace_t *result);
	void TestClimbMove(const Vector &start, const Vector &end, CBaseEntity *target, AI_MoveTrace_t *result);

	// The floor under the position for the NPC's box, looked for from raise
	// above to drop (negative: below) it. A position inside a physics object
	// or an NPC at the NPC's own origin counts as a floor of its own.
	bool FindFloorBelow(const Vector &position, unsigned int mask, float raise, float drop, Vector *floor);
	// Whether the NPC can stand at the position: the middle half of its
	// footprint, swept down by a step, must land on ground it may stand on
	// (two diagonal quadrants; the whole flat box for NPCs with spawn flag
	// 16). Always true for NPCs that skip ground checks (capability 0x80).
	bool IsStandPositionValid(const Vector &position, unsigned int mask);

	// The one swept trace every test uses: the box (or the NPC's own) from
	// start to end through the navigation filter.
	void SweepHull(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs, unsigned int mask,
		CTraceResult *trace);
	void SweepOwnHull(const Vector &start, const Vector &end, unsigned int mask, CTraceResult *trace);

	// Whether traces of the NPC pass through the brush: a "func_brush" that
	// excludes the NPC's class (or, inverted, every other class).
	bool IsIgnoredBrush(CBaseEntity *entity) const;

	bool m_bIgnoreTransientEntities = false;

private:
	const Vector &OwnMins();
	const Vector &OwnMaxs();

	// Made on first use.
	std::unique_ptr<CTraceListData> m_pTraceListData;
};

// The launch velocity of a jump from start to end under the gravity with at
// most the horizontal speed; minHeight is raised to the height the arc rises
// above the start; apex (when given) is its top.
Vector ComputeJumpLaunch(Vector *velocity, const Vector &start, const Vector &end, float gravity, float *minHeight,
	float maxHorizontalSpeed, Vector *apex);
// The shared jump-limit test: the landing at most maxUp higher or maxDown
// lower, the apex at most 1.25 x maxUp above the start, the straight distance
// at most maxDistance (each with 0.1 of slack but the apex).
bool AI_JumpWithinLimits(const Vector &start, const Vector &apex, const Vector &end, float maxUp, float maxDown,
	float maxDistance);
// Horizontal distance for ground moves, three-dimensional for the others.
float MoveDistanceByNavType(int navType, const Vector &from, const Vector &to);
// The unit direction (horizontal for ground moves); returns the length.
float MoveDirectionByNavType(int navType, const Vector &from, const Vector &to, Vector *direction);
// MOVE_BLOCKED_BY_NPC for an NPC, MOVE_BLOCKED_BY_WORLD for the world (or no
// entity), else MOVE_BLOCKED_BY_ENTITY.
int BlockerToMoveResult(CBaseEntity *blocker);
