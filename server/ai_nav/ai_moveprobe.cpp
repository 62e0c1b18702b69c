/*
 * Answers whether an NPC's collision box could get from one point to another by walking, jumping,
 * flying or climbing, by sweeping the box through the world while the NPC itself stays put.
 * TestMove resets the result record and hands it to the test for the navigation type. A ground
 * move has its ends dropped to the floor, then is walked in short steps, each step starting where
 * the last one ended, until one is blocked or the length is used up. A jump is a search over apex
 * heights, with the arc of each candidate swept in slices. The box sweeps all go through
 * SweepHull, which reads two pieces of shared state, the transient flag and the optional entity
 * list, so whoever sets these must clear them again.
 */
#include "server/ai_nav/ai_moveprobe.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/contents.h"
#include "engine/icvar.h"
#include "engine/ienginetrace.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_tracefilternav.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/mapents/brushes.h"
#include "server/mapents/world.h"
#include "server/physics/physicsprop.h"
#include "server/player/basecombatcharacter.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

// Sweeps along the floor run this far above it, so that a box resting on the ground does not begin
// in contact with it. It is shared by every NPC, and the console command below can change it.
float g_AIMoveHeightEpsilon = 0.0625f;

ConVar ai_moveprobe_debug("ai_moveprobe_debug", "0", 0);
ConVar ai_moveprobe_jump_debug("ai_moveprobe_jump_debug", "0", 0);
ConVar ai_moveprobe_usetracelist("ai_moveprobe_usetracelist", "0", 0);

namespace
{
const int kCapSkipNavGroundCheck = 0x80;
const int kSpawnFlagSimpleStandCheck = 16;
// The longest single ground step: a move of 40 units is probed as 16, 16 and 8.
const float kMaxGroundStep = 16.0f;
// Bounds both the retries of one step and the array of ignored blockers. A retry adds at most one
// blocker, and only the first step of a move may add them, so the array cannot overflow.
const int kMaxIgnoredBlockers = 16;

float Distance2D(const Vector &a, const Vector &b)
{
	const float dx = a.x - b.x, dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}

// The world entity, for blocks by world geometry that name no entity.
CBaseEntity *WorldBlocker()
{
	return CurrentWorldEntity();
}

// Null counts as the world, so a hit that names no entity is reported as a block by world
// geometry.
bool IsWorldEntity(CBaseEntity *entity)
{
	return !entity || entity->EntityIndex() == 0;
}

// A value outside [0, 1) is dropped, and the message then shows the value still in force.
void SetEpsilonCommand()
{
	if (!engine || engine->Cmd_Argc() < 2)
		return;
	const float value = static_cast<float>(std::atof(engine->Cmd_Argv(1)));
	if (value >= 0.0f && value < 1.0f)
		g_AIMoveHeightEpsilon = value;
	Msg("Epsilon now %f\n", static_cast<double>(g_AIMoveHeightEpsilon));
}
} // namespace

// Any client could change how every NPC walks: a cheat, like the other
// commands that change the AI's shared state.
ConCommand ai_set_move_height_epsilon("ai_set_move_height_epsilon", SetEpsilonCommand,
	"Set how high AI bumps up ground walkers when checking steps", FCVAR_CHEAT);

// ---------------------------------------------------------------------------
// Free helpers.

float MoveDistanceByNavType(int navType, const Vector &from, const Vector &to)
{
	if (navType == NAVTYPE_GROUND)
		return Distance2D(from, to);
	return from.DistanceTo(to);
}

// Returns the length and writes a unit direction, or the zero vector when the points coincide. On
// the ground height is left out of both: an offset of (30, 40, 100) gives length 50 and direction
// (0.6, 0.8, 0).
float MoveDirectionByNavType(int navType, const Vector &from, const Vector &to, Vector *direction)
{
	Vector difference = to - from;
	if (navType == NAVTYPE_GROUND)
		difference.z = 0.0f;
	const float length = difference.Length();
	*direction = length > 0.0f ? difference * (1.0f / length) : Vector(0.0f, 0.0f, 0.0f);
	return length;
}

int BlockerToMoveResult(CBaseEntity *blocker)
{
	if (blocker && blocker->AsNonPlayerCharacter())
		return MOVE_BLOCKED_BY_NPC;
	if (IsWorldEntity(blocker))
		return MOVE_BLOCKED_BY_WORLD;
	return MOVE_BLOCKED_BY_ENTITY;
}

// Finds the launch velocity of an arc from start to end. minHeight is read as the lowest apex
// wanted and written back as the apex used. With gravity 600, a level distance of 200, a top speed
// of 200 and minHeight 0, the apex is 75, the flight lasts 0.5 s up and 0.5 s down, and the launch
// is 200 forward and 300 up. Gravity and maxHorizontalSpeed are divisors and must be above 0.
Vector ComputeJumpLaunch(Vector *velocity, const Vector &start, const Vector &end, float gravity, float *minHeight,
	float maxHorizontalSpeed, Vector *apex)
{
	Vector horizontal(end.x - start.x, end.y - start.y, 0.0f);
	const float distance = horizontal.Length();
	const float rise = end.z - start.z;
	if (distance > 0.0f)
		horizontal = horizontal * (1.0f / distance);

	// Half the flight time at full horizontal speed, which gives the lowest apex for a level jump.
	// Asking for a higher apex lengthens the flight and so lowers the horizontal speed: 300
	// instead of 75 in the example gives 2 s and a speed of 100.
	const float t = distance / maxHorizontalSpeed / 2.0f;
	float height = 0.5f * gravity * t * t;
	if (height < *minHeight)
		height = *minHeight;
	// An apex below the landing point could never reach it. This also keeps height - rise from
	// going negative before the square root below.
	if (height < rise)
		height = rise;
	*minHeight = height;

	const float timeUp = std::sqrt(2.0f * height / gravity);
	const float timeDown = std::sqrt(2.0f * std::fabs(height - rise) / gravity);
	const float total = timeUp + timeDown;
	const float speed = total > 0.0f ? distance / total : 0.0f;
	*velocity = horizontal * speed;
	velocity->z = std::sqrt(2.0f * gravity * height);
	if (apex)
	{
		*apex = start + Vector(velocity->x, velocity->y, 0.0f) * timeUp;
		apex->z = start.z + height;
	}
	return *velocity;
}

// ---------------------------------------------------------------------------
// The NPC's jump limits.

bool CAI_BaseNPC::JumpWithinLimits(const Vector &start, const Vector &apex, const Vector &end)
{
	return AI_JumpWithinLimits(start, apex, end, 80.0f, 192.0f, 250.0f);
}

// The landing height and the straight-line distance get 0.1 of slack against rounding, while the
// apex may go a quarter above maxUp: with 80 the arc may peak at 100, though the landing may lie
// only about 80 up.
bool AI_JumpWithinLimits(const Vector &start, const Vector &apex, const Vector &end, float maxUp, float maxDown,
	float maxDistance)
{
	if (end.z - start.z > maxUp + 0.1f)
		return false;
	if (start.z - end.z > maxDown + 0.1f)
		return false;
	if (apex.z - start.z > maxUp * 1.25f)
		return false;
	return start.DistanceTo(end) <= maxDistance + 0.1f;
}

// ---------------------------------------------------------------------------
// Traces.

const Vector &CAI_MoveProbe::OwnMins()
{
	return GetOuter()->CollisionProp()->BoxMins();
}

const Vector &CAI_MoveProbe::OwnMaxs()
{
	return GetOuter()->CollisionProp()->BoxMaxs();
}

// Grows the list instead of dropping the entity, since an entity missing from the list would not
// be seen by the sweeps that use it.
IterationRetval_t CTraceListData::EnumerateElement(IHandleEntity *entity)
{
	if (m_EntityList.Count() >= m_EntityList.NumAllocated())
	{
		DevMsg("CTraceListData: Max entity count along ray exceeded!\n");
		m_EntityList.EnsureCapacity(m_EntityList.NumAllocated() * 2);
	}
	m_EntityList.AddToTail(entity);
	return ITERATION_CONTINUE;
}

CAI_MoveProbe::CAI_MoveProbe(CAI_BaseNPC *outer) : CAI_Component(outer)
{
}

CAI_MoveProbe::~CAI_MoveProbe() = default;

// Collects the entities near one step once, so that the step's several sweeps can test this list
// instead of querying the world each time. The gathered region must cover every sweep of
// ProbeOneStep; a sweep made longer there needs a larger box here. Without the console variable or
// the partition the list stays empty.
void CAI_MoveProbe::PrepareTraceList(const AI_StepArgs_t &args)
{
	if (!(ai_moveprobe_usetracelist.GetInt() != 0) || !partition)
		return;
	Vector mins = OwnMins();
	Vector maxs = OwnMaxs();
	const float rise = g_AIMoveHeightEpsilon + args.stepHeight;
	// Widened sideways because the landing check may sweep up to minStepLanding past the end of
	// the step.
	mins.x -= args.minStepLanding;
	mins.y -= args.minStepLanding;
	maxs.x += args.minStepLanding;
	maxs.y += args.minStepLanding;
	maxs.z += rise;
	mins.z -= rise;
	// The stand check starts from the floor found, which may already be a step down, and reaches
	// further below it.
	if (args.standCheckMode != 0)
		mins.z -= args.stepHeight;
	CTraceRay ray;
	ray.InitBox(args.vecStart, args.vecStart + args.vecStepDir * args.stepSize, mins, maxs);
	if (!m_pTraceListData)
		m_pTraceListData = std::make_unique<CTraceListData>();
	m_pTraceListData->Reset();
	partition->EnumerateElementsAlongRay(PARTITION_ENGINE_SOLID_EDICTS, ray, false, m_pTraceListData.get());
}

void CAI_MoveProbe::SweepHull(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	unsigned int mask, CTraceResult *trace)
{
	CAI_BaseNPC *npc = GetOuter();
	CTraceFilterNav filter(npc, m_bIgnoreTransientEntities, npc, npc->m_CollisionGroup);
	// An empty list is treated as no list, so the sweep falls back to the full world trace.
	if (m_pTraceListData && !m_pTraceListData->IsEmpty() && enginetrace)
	{
		CTraceRay ray;
		ray.InitBox(start, end, mins, maxs);
		enginetrace->TraceRayAgainstEntityList(ray, m_pTraceListData->m_EntityList.Base(),
			m_pTraceListData->m_EntityList.Count(), mask, &filter, trace);
	}
	else
	{
		UTIL_TraceHullFilter(start, end, mins, maxs, mask, &filter, trace);
	}
	if (r_visualizetraces.GetInt() != 0)
		DebugDrawRaisedLine(trace->m_vecStart, trace->m_vecEnd, 255, 255, 0, true, -1.0f);
}

void CAI_MoveProbe::SweepOwnHull(const Vector &start, const Vector &end, unsigned int mask, CTraceResult *trace)
{
	SweepHull(start, end, OwnMins(), OwnMaxs(), mask, trace);
}

// Tells whether a func_brush is set not to count for this NPC's class. The inverted setting turns
// the match round: the brush then counts only for the named class and is ignored for the others. A
// brush with no class named is never ignored.
bool CAI_MoveProbe::IsIgnoredBrush(CBaseEntity *entity) const
{
	if (!entity || std::strcmp(entity->GetClassname(), "func_brush") != 0)
		return false;
	CFuncBrush *brush = dynamic_cast<CFuncBrush *>(entity);
	if (!brush || !brush->m_iszExcludedClass || !GetOuter())
		return false;
	const bool matches = std::strcmp(brush->m_iszExcludedClass, GetOuter()->GetClassname()) == 0;
	return brush->m_bInvertExclusion ? !matches : matches;
}

// Sweeps the bottom face of the box from raise above the position down to drop below it; drop is
// negative for a downward search. Returns false, with the floor set to the position itself, when
// nothing is found.
bool CAI_MoveProbe::FindFloorBelow(const Vector &position, unsigned int mask, float raise, float drop, Vector *floor)
{
	CAI_BaseNPC *npc = GetOuter();
	const Vector mins = OwnMins();
	// The box is flattened to its bottom, so a low ceiling over the position does not get in the
	// way of the search.
	const Vector maxs(OwnMaxs().x, OwnMaxs().y, mins.z);
	const float epsilon = g_AIMoveHeightEpsilon;
	const Vector end(position.x, position.y, position.z + drop);

	CTraceResult trace;
	SweepHull(Vector(position.x, position.y, position.z + epsilon + raise), end, mins, maxs, mask, &trace);
	bool occupiedAtHome = false;
	if (trace.m_bStartSolid)
	{
		CBaseEntity *solid = trace.m_pEnt;
		// Where the NPC itself stands, a physics object or another NPC may overlap the raised
		// start. The search is then repeated without the raise, and if that fails too the present
		// position is accepted as floor, so that the NPC can still plan a move out of the overlap.
		if (solid && (solid->m_MoveType == MOVETYPE_VPHYSICS || solid->AsNonPlayerCharacter()) &&
			position.DistanceTo(npc->GetLocalOrigin()) <= 0.1f)
		{
			occupiedAtHome = true;
			SweepHull(Vector(position.x, position.y, position.z + epsilon), end, mins, maxs, mask, &trace);
		}
	}
	if (trace.m_flFraction >= 1.0f || trace.m_bAllSolid || (occupiedAtHome && trace.m_bStartSolid))
	{
		*floor = position;
		return occupiedAtHome;
	}
	*floor = trace.m_vecEnd;
	return true;
}

bool CAI_MoveProbe::IsStandPositionValid(const Vector &position, unsigned int mask)
{
	CAI_BaseNPC *npc = GetOuter();
	if (npc->CapabilityBits() & kCapSkipNavGroundCheck)
		return true;

	Vector boxMins = OwnMins();
	Vector boxMaxs = OwnMaxs();
	// An entity with an empty collision box is tested with the box of its hull type instead, as a
	// single point says little about footing.
	if (boxMins == Vector(0.0f, 0.0f, 0.0f) && boxMaxs == Vector(0.0f, 0.0f, 0.0f))
	{
		boxMins = AI_HullMins(npc->GetHullType());
		boxMaxs = AI_HullMaxs(npc->GetHullType());
	}
	// The middle half of the footprint, flat at the box's bottom.
	const Vector mins(boxMins.x + (boxMaxs.x - boxMins.x) * 0.25f, boxMins.y + (boxMaxs.y - boxMins.y) * 0.25f,
		boxMins.z);
	// For a box from -16 to 16 this and mins above give -8 to 8, so the outer edges of the feet
	// may hang over a ledge.
	const Vector maxs(boxMins.x + (boxMaxs.x - boxMins.x) * 0.75f, boxMins.y + (boxMaxs.y - boxMins.y) * 0.75f,
		boxMins.z);
	const Vector start(position.x, position.y, position.z + 0.1f);
	// Ground further below than one scaled step counts as no ground.
	const Vector end(position.x, position.y, position.z - npc->StepHeightScale() * npc->MaxStepUp());

	// Whether the sweep of the part of the box lands on ground the NPC may
	// stand on.
	auto landsOn = [&](const Vector &partMins, const Vector &partMaxs) {
		CTraceResult trace;
		SweepHull(start, end, partMins, partMaxs, mask, &trace);
		return trace.m_flFraction < 1.0f && npc->MayStandOn(trace.m_pEnt);
	};

	// With this spawn flag one sweep of the whole middle area is enough, so support at a single
	// edge passes.
	if (npc->m_spawnflags & kSpawnFlagSimpleStandCheck)
		return landsOn(mins, maxs);

	const Vector centre((mins.x + maxs.x) * 0.5f, (mins.y + maxs.y) * 0.5f, mins.z);
	// Quadrants around the centre in diagonal pairs: (-x, -y) with (+x, +y),
	// else (-x, +y) with (+x, -y).
	if (landsOn(mins, Vector(centre.x, centre.y, mins.z)))
		return landsOn(Vector(centre.x, centre.y, mins.z), maxs);
	// Reached only when the first quadrant has no footing, so the other diagonal must hold
	// entirely. Two or three sweeps decide the answer, and support under one side of the box is
	// not enough.
	if (!landsOn(Vector(mins.x, centre.y, mins.z), Vector(centre.x, maxs.y, mins.z)))
		return false;
	return landsOn(Vector(centre.x, mins.y, mins.z), Vector(maxs.x, centre.y, mins.z));
}

// ---------------------------------------------------------------------------
// Move tests.

bool CAI_MoveProbe::TestMove(int navType, const Vector &start, const Vector &end, unsigned int mask,
	CBaseEntity *target, float standCheckPercent, unsigned int flags, AI_MoveTrace_t *result)
{
	// The caller may pass null when only the yes or no matters. The record is reset here because
	// the tests below mostly write just the fields that a block changes.
	AI_MoveTrace_t scratch;
	AI_MoveTrace_t &trace = result ? *result : scratch;
	trace.flTotalDist = MoveDistanceByNavType(navType, start, end);
	trace.flDistObstructed = 0.0f;
	trace.pObstruction = nullptr;
	trace.vHitNormal = Vector(0.0f, 0.0f, 0.0f);
	trace.fStatus = MOVE_OK;
	trace.vEndPosition = start;

	CAI_BaseNPC *npc = GetOuter();
	switch (navType)
	{
	case NAVTYPE_GROUND:
	{
		unsigned int groundFlags = 0;
		if (flags & AITM_END_AS_GIVEN)
			groundFlags |= AITGM_END_AS_GIVEN;
		if (flags & AITM_DRAW_GROUND_PROBE)
			groundFlags |= AITGM_DRAW;
		if (ai_moveprobe_debug.GetInt() != 0 && (npc->m_debugOverlays & OVERLAY_NPC_SELECTED_BIT))
			groundFlags |= AITGM_DRAW;
		// Must be set before the eye-line filter and the sweeps read it. It is cleared at the end
		// of this case whatever the outcome, or later tests of this probe would ignore transient
		// entities too.
		if (flags & AITM_IGNORE_TRANSIENTS)
			m_bIgnoreTransientEntities = true;
		bool clear = true;
		if (flags & AITM_CHECK_EYE_LINE)
		{
			CTraceFilterNav filter(npc, m_bIgnoreTransientEntities, npc, npc->m_CollisionGroup);
			CTraceResult eyeTrace;
			UTIL_TraceLineFilter(npc->GetEyePoint(), end, mask, &filter, &eyeTrace);
			// A blocked view from the eyes to the end fails the move before any step is probed,
			// with the whole flat distance counted as obstructed.
			if (eyeTrace.m_flFraction <= 0.99f)
			{
				trace.pObstruction = WorldBlocker();
				trace.fStatus = MOVE_BLOCKED_BY_WORLD;
				trace.flDistObstructed = Distance2D(start, end);
				clear = false;
			}
		}
		if (clear)
			TestGroundMove(start, end, mask, target, groundFlags, standCheckPercent, &trace);
		m_bIgnoreTransientEntities = false;
		break;
	}
	case NAVTYPE_JUMP:
		TestJumpMove(start, end, mask, target, &trace);
		break;
	case NAVTYPE_FLY:
		TestFlyMove(start, end, mask, target, &trace);
		break;
	case NAVTYPE_CLIMB:
		TestClimbMove(start, end, target, &trace);
		break;
	default:
		trace.fStatus = MOVE_ILLEGAL;
		trace.flDistObstructed = trace.flTotalDist;
		break;
	}
	return !IsMoveBlocked(trace.fStatus);
}

// Drops both ends to the floor, walks between them, then forgives a collision with the target. No
// floor under the start fails the move at once, while no floor under the end only leaves the end
// as given.
bool CAI_MoveProbe::TestGroundMove(const Vector &start, const Vector &end, unsigned int mask, CBaseEntity *target,
	unsigned int groundFlags, float standCheckPercent, AI_MoveTrace_t *result)
{
	CAI_BaseNPC *npc = GetOuter();
	result->flTotalDist = Distance2D(start, end);
	const float raise = npc->StepHeightScale() * npc->MaxStepUp();

	Vector from;
	if (!FindFloorBelow(start, mask, raise, -720.0f, &from))
	{
		result->flDistObstructed = result->flTotalDist;
		result->pObstruction = WorldBlocker();
		result->vHitNormal = Vector(0.0f, 0.0f, 0.0f);
		result->fStatus = MOVE_BLOCKED_BY_WORLD;
		result->vEndPosition = start;
		return false;
	}
	Vector to = end;
	if (!(groundFlags & AITGM_END_AS_GIVEN))
	{
		Vector floor;
		if (FindFloorBelow(end, mask, raise, -720.0f, &floor))
			to = floor;
	}

	ProbeGroundSteps(from, to, mask, standCheckPercent, groundFlags, result);

	// Bumping into the thing the NPC is heading for, or the vehicle it drives, counts as arriving.
	// vEndPosition is left alone, so it still tells where the box stopped.
	if (target)
	{
		CBaseEntity *vehicle = nullptr;
		if (CBaseCombatCharacter *character = target->AsCombatCharacter())
		{
			if (character->IsDrivingVehicle())
				vehicle = character->VehicleEntity();
		}
		if (result->pObstruction && (result->pObstruction == target || result->pObstruction == vehicle))
		{
			result->flDistObstructed = 0.0f;
			result->pObstruction = nullptr;
			result->vHitNormal = Vector(0.0f, 0.0f, 0.0f);
			result->fStatus = MOVE_OK;
		}
	}
	return !IsMoveBlocked(result->fStatus);
}

bool CAI_MoveProbe::ProbeGroundSteps(const Vector &start, const Vector &end, unsigned int mask,
	float standCheckPercent, unsigned int groundFlags, AI_MoveTrace_t *result)
{
	AI_MoveTrace_t scratch;
	AI_MoveTrace_t &trace = result ? *result : scratch;
	CAI_BaseNPC *npc = GetOuter();
	trace.fStatus = MOVE_OK;
	trace.vEndPosition = start;
	trace.flStepUpDistance = 0.0f;

	Vector direction(end.x - start.x, end.y - start.y, 0.0f);
	const float total = direction.Length();
	// With the ends directly above one another there is no direction to walk, and the division
	// below would be by zero.
	if (total <= 0.0f)
		return true;
	direction = direction * (1.0f / total);
	const bool draw = (groundFlags & AITGM_DRAW) != 0;

	// Mode 0 skips the stand check and mode 1 fails a step that ends on poor footing. Mode 2 is
	// for a start that already has poor footing: the result is not held against the step, since
	// otherwise an NPC perched on an edge could never walk off it.
	int standMode = 0;
	float standDistance = 0.0f;
	if (!(groundFlags & AITGM_NO_STAND_CHECKS) && standCheckPercent >= 0.001f)
	{
		if (standCheckPercent > 100.0f)
			standCheckPercent = 100.0f;
		if ((groundFlags & AITGM_START_IS_STANDABLE) || IsStandPositionValid(start, mask))
		{
			standMode = 1;
		}
		else
		{
			standMode = 2;
			if (draw)
				DebugDraw::Cross(start, 8.0f, 128, 0, 0, true, 2.0f);
		}
		standDistance = standCheckPercent >= 100.0f ? total : standCheckPercent * 0.01f * total;
	}

	AI_StepArgs_t args;
	args.vecStart = start;
	args.vecStepDir = direction;
	args.stepHeight = npc->MaxStepUp();
	args.stepDownMultiplier = npc->StepHeightScale();
	// The depth a raised surface must offer before the box may step onto it: a hull 32 wide needs
	// about 10.7 units.
	args.minStepLanding = AI_HullWidth(npc->GetHullType()) * 0.3333333f;
	args.collisionMask = mask;
	args.standCheckMode = standMode;

	const Vector &origin = npc->GetLocalOrigin();
	// True when the move starts where the NPC stands, within about 0.3 units in the plane and half
	// a step in height. Only then may blockers that already overlap the box be ignored.
	bool atHome = Distance2D(start, origin) * Distance2D(start, origin) < 0.1f &&
		std::fabs(start.z - origin.z) < args.stepHeight * 0.5f;

	CBaseEntity *ignored[kMaxIgnoredBlockers];
	int numIgnored = 0;
	AI_StepResult_t step;
	bool blocked = false;
	float walked = 0.0f;
	for (;;)
	{
		args.stepSize = total - walked < kMaxGroundStep ? total - walked : kMaxGroundStep;
		if (args.stepSize < 0.001f)
			break;
		// The test uses the start of the step: with a move of 200 and 25 percent the limit is 50,
		// so the steps starting at 0, 16, 32 and 48 are checked and the one at 64 is not.
		if (walked - standDistance > 0.001f)
			args.standCheckMode = 0;

		PrepareTraceList(args);
		bool clear = false;
		// Each pass may mark one overlapping blocker as ignored and then probes the same step
		// again, so the box can get out of several entities at once.
		for (int attempt = 0; attempt < kMaxIgnoredBlockers; ++attempt)
		{
			clear = ProbeOneStep(args, &step);
			if (clear || !atHome || !step.fStartSolid || !step.pBlocker)
				break;
			CBaseEntity *blocker = step.pBlocker;
			const bool physics = blocker->m_MoveType == MOVETYPE_VPHYSICS;
			if (!physics && !blocker->AsNonPlayerCharacter())
				break;
			// Overlaps are forgiven only at the very start of the move; further on, an overlap is
			// a real block.
			if (args.vecStart != start)
			{
				atHome = false;
				break;
			}
			if (physics)
			{
				Vector toEnd = end - start;
				Vector toBlocker = blocker->GetWorldCentre() - npc->GetWorldCentre();
				VectorNormalize(toEnd);
				VectorNormalize(toBlocker);
				// A physics object is ignored only when it lies behind the direction of travel.
				// One ahead would have to be walked through, so it stays a blocker. An overlapping
				// NPC is ignored on either side.
				if (DotProduct(toEnd, toBlocker) >= 0.0f)
					break;
			}
			if (draw)
			{
				DebugDraw::EntityBox(blocker, 255, 0, 0, 0, 0.5f);
				DebugDraw::EntityBox(npc, 0, 0, 255, 0, 0.5f);
			}
			ignored[numIgnored++] = blocker;
			blocker->m_flNavIgnoreUntilTime = FLT_MAX;
		}
		// The list covers this step alone; kept any longer, it would hide entities from sweeps
		// made elsewhere.
		if (m_pTraceListData)
			m_pTraceListData->Reset();

		if (draw)
		{
			const bool standable = IsStandPositionValid(step.endPoint, mask);
			DebugDraw::Box(step.endPoint, OwnMins(), OwnMaxs(), standable ? 0 : 255, standable ? 255 : 0, 0, 0, 0.1f);
			DebugDraw::Cross(step.endPoint, 4.0f, standable ? 0 : 255, standable ? 255 : 0, 0, true, 0.1f);
		}

		if (!clear)
		{
			// ProbeOneStep may report a partial advance, which counts as walked. A move of 40
			// stopped 6 units into its second step has walked 22, leaving 18 obstructed.
			walked += Distance2D(args.vecStart, step.endPoint);
			blocked = true;
			break;
		}
		const float rise = step.endPoint.z - args.vecStart.z;
		if (rise > 0.0f)
			trace.flStepUpDistance += rise;
		args.vecStart = step.endPoint;
		walked += args.stepSize;
	}

	// The marks would otherwise never run out. The loop above is left only by break, so each
	// marked blocker passes through here.
	for (int i = 0; i < numIgnored; ++i)
		ignored[i]->m_flNavIgnoreUntilTime = 0.0f;

	trace.vEndPosition = step.endPoint;
	if (blocked)
	{
		if (draw)
			DebugDraw::Box(trace.vEndPosition, OwnMins(), OwnMaxs(), 255, 0, 0, 0, 0.5f);
		trace.pObstruction = step.pBlocker;
		trace.vHitNormal = step.hitNormal;
		trace.fStatus = BlockerToMoveResult(step.pBlocker);
		trace.flDistObstructed = total - walked;
		return false;
	}

	// The walk follows the floor and can arrive under or over the goal, for example below a
	// balcony. A height gap above the larger of half the hull height and one step (36 for a hull
	// 72 high with steps of 18) therefore fails the move.
	if (!(groundFlags & AITGM_END_AS_GIVEN))
	{
		const float halfHeight = AI_HullHeight(npc->GetHullType()) * 0.5f;
		const float tolerance = halfHeight > npc->MaxStepUp() + 0.1f ? halfHeight : npc->MaxStepUp() + 0.1f;
		if (std::fabs(trace.vEndPosition.z - end.z) > tolerance)
		{
			trace.pObstruction = WorldBlocker();
			trace.vHitNormal = Vector(0.0f, 0.0f, 0.0f);
			trace.fStatus = MOVE_BLOCKED_BY_WORLD;
			trace.flDistObstructed = Distance2D(trace.vEndPosition, end);
			return false;
		}
	}
	return true;
}

// Tries one step: straight forward, then if blocked up, forward and down onto the obstacle.
// Returns true only for a full step. A blocked step can still carry an endPoint part of the way
// along, while the early failures leave it at the start.
bool CAI_MoveProbe::ProbeOneStep(const AI_StepArgs_t &args, AI_StepResult_t *result)
{
	CAI_BaseNPC *npc = GetOuter();
	const float epsilon = g_AIMoveHeightEpsilon;
	const Vector target = args.vecStart + args.vecStepDir * args.stepSize;
	result->endPoint = args.vecStart;
	result->hitNormal = Vector(0.0f, 0.0f, 0.0f);
	result->fStartSolid = false;
	result->pBlocker = nullptr;
	bool obstructed = false;

	CTraceResult first;
	SweepOwnHull(args.vecStart + Vector(0.0f, 0.0f, epsilon), target + Vector(0.0f, 0.0f, epsilon),
		args.collisionMask, &first);

	Vector forwardEnd;
	if (!first.m_bStartSolid && first.m_flFraction >= 1.0f)
	{
		forwardEnd = first.m_vecEnd;
	}
	else
	{
		Vector raisedStart;
		// An upward sweep from inside a solid would tell nothing, so the raised try begins
		// directly at full step height. Otherwise the box is swept up from where it stopped, and a
		// ceiling may limit the rise.
		if (first.m_bStartSolid)
		{
			raisedStart = args.vecStart;
			raisedStart.z = args.vecStart.z + epsilon + args.stepHeight;
		}
		else
		{
			CTraceResult up;
			SweepOwnHull(first.m_vecEnd, first.m_vecEnd + Vector(0.0f, 0.0f, args.stepHeight), args.collisionMask,
				&up);
			raisedStart = up.m_vecEnd;
		}
		const Vector raisedTarget(target.x, target.y, raisedStart.z);
		CTraceResult second;
		SweepOwnHull(raisedStart, raisedTarget, args.collisionMask, &second);

		// The low sweep stands unless the raised one proves there is room to land on the obstacle.
		const CTraceResult *kept = &first;
		if (second.m_bStartSolid || second.m_flFraction <= 0.01f)
		{
			// Both heights are blocked at the start, so the box is stuck in something. fStartSolid
			// lets ProbeGroundSteps decide whether this blocker may be ignored.
			if (first.m_bStartSolid)
			{
				result->fStartSolid = true;
				result->pBlocker = first.m_pEnt ? first.m_pEnt : WorldBlocker();
				result->hitNormal = first.m_Plane.normal;
				return false;
			}
		}
		else
		{
			const float clearance = args.minStepLanding;
			// Little of the step may be left: a box stopped 12 units into a step of 16 has only 4
			// to go. The sweep then looks the full landing depth ahead, so that the box does not
			// climb onto a ledge too shallow for it.
			if (Distance2D(raisedStart, raisedTarget) < clearance)
			{
				CTraceResult check;
				SweepOwnHull(raisedStart, raisedStart + args.vecStepDir * clearance, args.collisionMask, &check);
				if (check.m_flFraction < 1.0f || check.m_bStartSolid)
				{
					if (check.m_pEnt)
						result->pBlocker = check.m_pEnt;
					obstructed = true;
				}
				else
				{
					kept = &second;
				}
			}
			else if (Distance2D(raisedStart, second.m_vecEnd) >= clearance)
			{
				kept = &second;
			}
		}

		if (kept->m_bStartSolid || kept->m_flFraction < 1.0f)
		{
			// A blocker found by the landing check takes precedence over the one met by the kept
			// sweep.
			if (!result->pBlocker)
			{
				result->pBlocker = kept->m_pEnt ? kept->m_pEnt : WorldBlocker();
				result->hitNormal = kept->m_Plane.normal;
			}
			// No return here: the floor search below still runs, so that the caller learns how far
			// the box got.
			obstructed = true;
		}
		forwardEnd = kept->m_vecEnd;
	}

	// Down to the floor.
	CTraceResult down;
	// The depth is measured from the start of the step, not from the raised height. With the start
	// at 100, a step of 18 and a multiplier of 1, the floor must lie above about 82, or the step
	// counts as going over a ledge.
	const Vector floorTarget(forwardEnd.x, forwardEnd.y,
		args.vecStart.z - args.stepDownMultiplier * args.stepHeight - epsilon);
	SweepOwnHull(forwardEnd, floorTarget, args.collisionMask, &down);
	if (down.m_flFraction >= 1.0f)
	{
		CBaseEntity *ground = npc->GroundEntity();
		result->pBlocker = ground ? ground : WorldBlocker();
		return false;
	}
	CBaseEntity *floor = down.m_pEnt;
	// The entity the NPC already stands on is accepted without asking MayStandOn again.
	if (floor != npc->GroundEntity() && !npc->MayStandOn(floor))
	{
		result->pBlocker = floor;
		return false;
	}
	if (down.m_vecEnd.z - args.vecStart.z > args.stepHeight * 0.5f &&
		((IsWorldEntity(floor) && down.m_nHitbox > 0) || dynamic_cast<CPhysicsProp *>(floor)) &&
		std::fabs(down.m_Plane.normal.x) > 0.4f)
	{
		result->pBlocker = floor ? floor : WorldBlocker();
		return false;
	}
	if (args.standCheckMode != 0 && !IsStandPositionValid(down.m_vecEnd, args.collisionMask) &&
		args.standCheckMode == 1)
	{
		result->pBlocker = floor ? floor : WorldBlocker();
		return false;
	}
	result->endPoint = down.m_vecEnd + Vector(0.0f, 0.0f, epsilon);
	return !obstructed;
}

void CAI_MoveProbe::TestFlyMove(const Vector &start, const Vector &end, unsigned int mask, CBaseEntity *target,
	AI_MoveTrace_t *result)
{
	CTraceResult trace;
	SweepOwnHull(start, end, mask, &trace);
	if (trace.m_flFraction >= 1.0f && !trace.m_bStartSolid)
	{
		result->vEndPosition = end;
		return;
	}
	// Touching the target keeps the status MOVE_OK, but the distance left and the stopping point
	// are still filled in.
	if (!target || trace.m_pEnt != target)
	{
		result->pObstruction = trace.m_pEnt ? trace.m_pEnt : WorldBlocker();
		result->vHitNormal = Vector(0.0f, 0.0f, 0.0f);
		result->fStatus = BlockerToMoveResult(trace.m_pEnt);
	}
	result->flDistObstructed = trace.m_vecEnd.DistanceTo(end);
	result->vEndPosition = trace.m_vecEnd;
}

void CAI_MoveProbe::TestClimbMove(const Vector &start, const Vector &end, CBaseEntity *target,
	AI_MoveTrace_t *result)
{
	CTraceResult trace;
	// The climb is swept with the fixed NPC mask; it has no mask parameter to take the caller's.
	SweepOwnHull(start, end, MASK_NPCSOLID, &trace);
	if ((trace.m_flFraction >= 1.0f && !trace.m_bStartSolid) || (target && trace.m_pEnt == target))
		return;
	result->pObstruction = trace.m_pEnt ? trace.m_pEnt : WorldBlocker();
	result->vHitNormal = Vector(0.0f, 0.0f, 0.0f);
	result->fStatus = BlockerToMoveResult(trace.m_pEnt);
	float obstructed = start.DistanceTo(end) * (1.0f - trace.m_flFraction);
	// At least 0.001, so that a blocked climb never reports a distance of zero.
	result->flDistObstructed = obstructed < 0.001f ? 0.001f : obstructed;
}

// Looks for a low arc that clears everything and stores its launch velocity. It ends as illegal
// when the limits, the footing at the landing, the gravity or the speed rule the jump out.
void CAI_MoveProbe::TestJumpMove(const Vector &start, const Vector &end, unsigned int mask, CBaseEntity *target,
	AI_MoveTrace_t *result)
{
	CAI_BaseNPC *npc = GetOuter();
	result->vJumpVelocity = Vector(0.0f, 0.0f, 0.0f);
	const float distance = start.DistanceTo(end);
	auto illegal = [&]() {
		result->fStatus = MOVE_ILLEGAL;
		result->flDistObstructed = distance;
	};
	// A cheap check before any sweep, with the landing point standing in as the apex.
	if (!npc->JumpWithinLimits(start, end, end))
		return illegal();

	const float raise = npc->StepHeightScale() * npc->MaxStepUp();
	Vector takeOff, landing;
	FindFloorBelow(start, mask, raise, -720.0f, &takeOff);
	FindFloorBelow(end, mask, raise + npc->MaxStepUp() * 0.5f, -720.0f, &landing);
	if (!IsStandPositionValid(landing, mask) || takeOff == landing || Distance2D(takeOff, landing) == 0.0f)
		return illegal();

	ConVar *gravityVar = g_pCVar ? g_pCVar->FindVar("sv_gravity") : nullptr;
	const float gravity = (gravityVar ? gravityVar->GetFloat() : 600.0f) * npc->JumpGravityScale();
	const float maxSpeed = npc->MaxJumpSpeed();
	// A launch speed of 0 (or less) cannot cover any distance.
	if (gravity < 0.01f || !(maxSpeed > 0.0f))
		return illegal();

	const bool draw = ai_moveprobe_jump_debug.GetInt() != 0;
	const float horizontalDistance = Distance2D(takeOff, landing);
	float height = 0.0f;
	float step = 1024.0f;
	// 1024 doubles as the mark for no clear arc found, which is tested after the loop.
	float best = 1024.0f;
	Vector velocity, apex;
	ComputeJumpLaunch(&velocity, takeOff, landing, gravity, &height, maxSpeed, nullptr);
	// Called with height 0, the launch computation has written back the lowest possible apex; the
	// search never goes below it.
	const float lowest = height;
	CBaseEntity *lastHit = nullptr;
	int lastHitResult = MOVE_ILLEGAL;
	float lastHitDistance = distance;
	// A halving search. Say the lowest apex is 75 and its arc hits a wall: the next try is 75 +
	// 512 = 587. With limits that allow 100, it falls through 331, 203, 139 and 107 to 91, which
	// is swept; if clear, 91 is kept and the step of 8 ends the search.
	do
	{
		ComputeJumpLaunch(&velocity, takeOff, landing, gravity, &height, maxSpeed, &apex);
		if (!npc->JumpWithinLimits(takeOff, apex, landing))
		{
			step *= 0.5f;
			height -= step;
			continue;
		}
		const float horizontalSpeed = Vector(velocity.x, velocity.y, 0.0f).Length();
		const float flightTime = horizontalSpeed > 0.0f ? horizontalDistance / horizontalSpeed : 0.0f;
		const float dt = 0.1f * flightTime;
		Vector position = takeOff;
		Vector v = velocity;
		bool hit = false;
		// The arc is cut into ten slices. The 0.01 keeps rounding from adding an eleventh beyond
		// the landing, and the test of dt prevents an endless loop when there is no flight time.
		for (float elapsed = 0.0f; dt > 0.0f && elapsed < flightTime - 0.01f; elapsed += dt)
		{
			// Taking off half a slice of gravity gives the mean velocity over the slice, so the
			// points lie on the true parabola.
			const Vector next = position + (v - Vector(0.0f, 0.0f, gravity * dt * 0.5f)) * dt;
			CTraceResult trace;
			SweepOwnHull(position, next, mask, &trace);
			if (trace.m_bStartSolid || trace.m_flFraction < 0.99f)
			{
				if (draw)
					DebugDraw::Line(position, next, 255, 0, 0, true, 2.0f);
				lastHit = trace.m_pEnt ? trace.m_pEnt : WorldBlocker();
				lastHitResult = BlockerToMoveResult(trace.m_pEnt);
				lastHitDistance = position.DistanceTo(landing);
				step *= 0.5f;
				// A wall or a surface facing up calls for a higher arc, and a ceiling, whose
				// normal points down, for a lower one.
				if (trace.m_Plane.normal.z >= 0.0f)
					height += step;
				else
					height -= step;
				hit = true;
				break;
			}
			if (draw)
				DebugDraw::Line(position, next, 0, 255, 0, true, 2.0f);
			position = next;
			v.z -= gravity * dt;
		}
		if (!hit)
		{
			// A clear arc is remembered, then a lower one is tried.
			best = height;
			step *= 0.5f;
			height -= step;
		}
	} while (height > lowest && height <= 1024.0f && step >= 16.0f);

	if (best != 1024.0f)
	{
		ComputeJumpLaunch(&result->vJumpVelocity, takeOff, landing, gravity, &best, maxSpeed, nullptr);
		return;
	}
	// With no clear arc, the last thing hit is reported. If the limits ruled out every height
	// before a sweep, there is none and the move is illegal.
	result->pObstruction = lastHit;
	result->vHitNormal = Vector(0.0f, 0.0f, 0.0f);
	result->fStatus = lastHit ? lastHitResult : MOVE_ILLEGAL;
	result->flDistObstructed = lastHitDistance;
	(void)target;
}

BEGIN_SIMPLE_DATADESC(CAI_MoveProbe)
	DEFINE_FIELD(m_bIgnoreTransientEntities, FIELD_BOOLEAN),
END_DATADESC()
