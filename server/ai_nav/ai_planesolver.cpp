/*
 * Finds a direction that takes an NPC around what blocks its move. Solve first gives up on targets
 * it no longer gets closer to, then fills m_Solver with weighted arcs of yaw to avoid, taken from
 * nearby characters and from move probes fanned around the goal direction. ChooseDirection has
 * m_Solver pick a yaw from them, and one step that way must pass a move test before it is
 * returned. The last target, the last yaw and the detour flag live on between calls and keep a
 * running detour steady; a new target starts afresh. Yaws and spans are in degrees.
 */
#include "server/ai_nav/ai_planesolver.h"

#include <cmath>

#include "engine/contents.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/geometryutils.h"
#include "tier1/mathlib.h"

namespace
{
// How long a target may go without a new closest distance before IsTargetUnapproachable gives up
// on it.
constexpr float kGiveUpTime = 0.75f;

float HorizontalDistance(const Vector &a, const Vector &b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}

Vector YawDirection(float yaw)
{
	const float radians = yaw * static_cast<float>(M_PI) / 180.0f;
	return Vector(std::cos(radians), std::sin(radians), 0.0f);
}

Vector Horizontal(const Vector &v)
{
	return Vector(v.x, v.y, 0.0f);
}

void WorldBounds(CBaseEntity *entity, Vector *mins, Vector *maxs)
{
	CCollisionProperty *collision = entity->CollisionProp();
	collision->LocalBoxToWorldBox(collision->BoxMins(), collision->BoxMaxs(), mins, maxs);
}
} // namespace

// The speed taken as a distance, at least the hull width and otherwise capped at 120: for a hull
// 32 wide, speeds of 20, 80 and 300 give 32, 80 and 120.
float CAI_SteeringSolver::ProbeDistance(float speed) const
{
	const float width = AI_HullWidth(m_pNpc->GetHullType());
	if (width > speed)
		return width;
	return speed < 120.0f ? speed : 120.0f;
}

// An obstacle lasts until the next ProcessObstacles, which empties the list, so a lasting one must
// be added again before each solve.
void CAI_SteeringSolver::AddObstacle(const Vector &centre, float radius, CBaseEntity *entity, int kind)
{
	Obstacle obstacle;
	obstacle.centre = centre;
	obstacle.radius = radius;
	obstacle.kind = kind;
	obstacle.hEntity = entity;
	m_Obstacles.AddToTail(obstacle);
}

void CAI_SteeringSolver::Reset()
{
	m_bDetour = false;
	// No real target equals this, so the next Solve treats its target as new and restarts the
	// progress clock.
	m_vLastTarget = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	m_flLastYaw = 0.0f;
	m_flClosestDistance = FLT_MAX;
	m_flClosestTime = FLT_MAX;
	m_bUnsolvable = false;
}

unsigned int CAI_SteeringSolver::ProbeFlags(const AI_MoveGoal_t &goal) const
{
	return goal.navType == NAVTYPE_GROUND ? AITM_END_AS_GIVEN | AITM_IGNORE_TRANSIENTS : AITM_IGNORE_TRANSIENTS;
}

// Half the diagonal of the world box seen from above, a circle that encloses the whole footprint:
// a box of 32 by 32 gives about 22.6.
float CAI_SteeringSolver::HalfFootprintDiagonal(CBaseEntity *entity) const
{
	Vector mins, maxs;
	WorldBounds(entity, &mins, &maxs);
	const float dx = maxs.x - mins.x;
	const float dy = maxs.y - mins.y;
	return std::sqrt(dx * dx + dy * dy) * 0.5f;
}

bool CAI_SteeringSolver::Solve(const AI_MoveGoal_t &goal, float clearDistance, Vector *direction)
{
	// IsTargetUnapproachable compares with the target of the previous solve, so it has to run
	// before m_vLastTarget is updated at the end.
	if (goal.speed == 0.0f || IsTargetUnapproachable(goal))
		return false;

	// With almost no clear way ahead the fan opens to 340 degrees, five arcs of 68; otherwise it
	// covers 270, five arcs of 54.
	const float arc = clearDistance < 1.0f ? 340.0f : 270.0f;
	float probe = ProbeDistance(goal.speed);
	// At a final goal or a transition, what lies beyond the end of the move must not push the NPC
	// away.
	if ((goal.flags & (AILMG_TARGET_IS_GOAL | AILMG_TARGET_IS_TRANSITION)) && goal.maxDist < probe)
		probe = goal.maxDist;

	GenerateSuggestions(goal, goal.directTrace, clearDistance, probe, arc, 5);
	bool solved = false;
	if (ChooseDirection(goal, goal.directTrace, arc, clearDistance >= 1.0f, direction))
	{
		const Vector centre = m_pNpc->GetWorldCentre();
		if (m_pNpc->m_debugOverlays & OVERLAY_NPC_STEERING_REGULATIONS)
		{
			DebugDraw::Line(centre, centre + goal.dir * 20.0f, 255, 255, 255, true, 0.1f);
			DebugDraw::Line(centre, centre + *direction * 20.0f, 255, 255, 0, true, 0.1f);
		}
		const Vector origin = m_pNpc->CurrentAbsOrigin();
		const float step = m_pNpc->GetMotor()->GetMoveInterval() * goal.speed;
		// The chosen yaw is a balance of weights and does not prove that the way is open, so the
		// distance of one move interval is tested for real.
		solved = m_pNpc->GetMoveProbe()->TestMove(goal.navType, origin, origin + *direction * step, MASK_NPCSOLID,
			m_pNpc->NavigationTargetEntity(), 100.0f, goal.navType == NAVTYPE_GROUND ? AITM_END_AS_GIVEN : 0, nullptr);
	}
	// A failed solve clears the detour flag, so the next call is not held to the old yaw.
	m_bDetour = solved;
	m_vLastTarget = goal.target;
	return solved;
}

// Watches the horizontal distance to the target, where only a new minimum counts as progress. With
// a best of 200 at time 10.0, a distance of 210 at 10.5 is tolerated and at 10.8 gives up. The
// verdict then stands until the target changes or Reset is called.
bool CAI_SteeringSolver::IsTargetUnapproachable(const AI_MoveGoal_t &goal)
{
	const float distance = HorizontalDistance(m_pNpc->CurrentAbsOrigin(), goal.target);
	const float now = Now();
	if (goal.target != m_vLastTarget)
	{
		m_flClosestDistance = distance;
		m_flClosestTime = now;
		m_bUnsolvable = false;
		return false;
	}
	if (m_bUnsolvable)
		return true;
	if (distance < m_flClosestDistance)
	{
		m_flClosestDistance = distance;
		m_flClosestTime = now;
		return false;
	}
	if (now - m_flClosestTime > kGiveUpTime)
	{
		m_bUnsolvable = true;
		return true;
	}
	return false;
}

bool CAI_SteeringSolver::GenerateSuggestions(const AI_MoveGoal_t &goal, const AI_MoveTrace_t &direct, float clear,
	float probe, float arc, int probes)
{
	m_Solver.ClearRegulations();
	GatherObstacles(goal, probe);
	bool found = ProcessObstacles(probe);

	// Five probes make one centre arc and two on each side.
	const int half = (probes - 1) / 2;
	const float step = arc / static_cast<float>(probes);
	const float yaw = UTIL_DirectionYaw(goal.dir);

	// With a probe of 120, a clear distance of 80 and 40 obstructed, the direct trace already
	// answers for the centre. A block by an NPC is probed again.
	if (std::fabs(probe - (clear + direct.flDistObstructed)) < 0.1f && direct.fStatus != MOVE_BLOCKED_BY_NPC)
	{
		// The direct probe covered exactly this distance: its verdict stands
		// for the centre arc.
		if (IsMoveBlocked(direct.fStatus))
		{
			found = true;
			SuggestionsFromTrace(goal, direct, probe, yaw, step);
		}
	}
	else if (ProbeArc(goal, yaw, probe, step, 0) == 1)
	{
		found = true;
	}

	for (int side = 1; side >= -1; side -= 2)
	{
		bool sideClear = false;
		for (int i = 1; i <= half; ++i)
		{
			const int index = i * side;
			if (sideClear)
			{
				// No swinging out beyond the first clear arc.
				m_Solver.AddRegulation(AI_MoveSuggestion_t(AIMST_NO_KNOWLEDGE, 1.0f,
					yaw + static_cast<float>(index) * step, step));
				continue;
			}
			if (ProbeArc(goal, yaw, probe, step, index) == 1)
				found = true;
			else
				sideClear = true;
		}
	}

	// Closes the sector behind the NPC that the fan did not cover, 90 degrees for an arc of 270.
	if (found)
		m_Solver.AddRegulation(AI_MoveSuggestion_t(AIMST_NO_KNOWLEDGE, 1.0f, yaw - 180.0f, 360.0f - arc));
	return found;
}

// Returns 1 and adds regulations if the arc is blocked, 0 if it is clear. A side arc is probed
// along its edge nearest to the goal direction: with a step of 54, arc 1 is centred at 54 and
// probed at 27, arc 2 is centred at 108 and probed at 81.
int CAI_SteeringSolver::ProbeArc(const AI_MoveGoal_t &goal, float yaw, float probe, float step, int index)
{
	const float centre = yaw + static_cast<float>(index) * step;
	float probeYaw = yaw;
	if (index > 0)
		probeYaw = centre - step * 0.5f;
	else if (index < 0)
		probeYaw = centre + step * 0.5f;
	const Vector dir = YawDirection(probeYaw);
	const Vector origin = m_pNpc->CurrentAbsOrigin();
	const float nearDist = m_pNpc->GetMotor()->GetMoveInterval() * goal.speed;
	CAI_MoveProbe *moveProbe = m_pNpc->GetMoveProbe();
	CBaseEntity *target = m_pNpc->NavigationTargetEntity();
	const unsigned int flags = ProbeFlags(goal);

	AI_MoveTrace_t trace;
	if (probe > nearDist)
	{
		if (!moveProbe->TestMove(goal.navType, origin, origin + dir * nearDist, MASK_NPCSOLID, target, 100.0f, flags,
				&trace))
		{
			// The near probe covers just one move interval, so the untested rest counts as
			// obstructed. Stopped at 5 of 20 units with a probe of 120, the trace reports 115.
			trace.flDistObstructed += probe - nearDist;
			SuggestionsFromTrace(goal, trace, probe, centre, step);
			return 1;
		}
	}
	if (moveProbe->TestMove(goal.navType, origin, origin + dir * probe, MASK_NPCSOLID, target, 0.0f, flags, &trace))
		return 0;
	SuggestionsFromTrace(goal, trace, probe, centre, step);
	return 1;
}

void CAI_SteeringSolver::SuggestionsFromTrace(const AI_MoveGoal_t &goal, const AI_MoveTrace_t &trace, float probe,
	float centre, float span)
{
	int kind;
	switch (trace.fStatus)
	{
	case MOVE_ILLEGAL:
		kind = AIMST_AVOID_DANGER;
		break;
	case MOVE_BLOCKED_BY_ENTITY:
		kind = AIMST_AVOID_OBJECT;
		break;
	case MOVE_BLOCKED_BY_NPC:
		kind = AIMST_AVOID_NPC;
		break;
	case MOVE_BLOCKED_BY_WORLD:
		kind = AIMST_AVOID_WORLD;
		break;
	default:
		kind = AIMST_NO_KNOWLEDGE;
		break;
	}
	if (goal.pMoveTarget && goal.pMoveTarget == trace.pObstruction)
	{
		// Running into the target is wanted: no repulsion.
		m_Solver.AddRegulation(AI_MoveSuggestion_t(kind, 0.0f, centre, span, trace.pObstruction));
		return;
	}
	// The share of the probe left undone, from 0 for clear to 1 for blocked at once.
	const float blocked = probe > 0.0f ? 1.0f - (probe - trace.flDistObstructed) / probe : 1.0f;
	float weight;
	if (blocked > 0.9f)
		weight = 1.0f;
	else if (blocked < 0.1f)
		weight = 0.0f;
	else
	{
		// Rises from 0 at a tenth blocked to 1 at nine tenths, squared so that distant
		// obstructions count little: half blocked gives 0.5 squared, or 0.25.
		const float w = (blocked - 0.1f) * 1.25f;
		weight = MovingNPCWeight(trace.pObstruction, w * w);
	}
	if (weight < 0.001f)
		return;
	// A distant obstruction also covers a narrower arc: 0.3 blocked turns 54 degrees into 32.4.
	if (blocked < 0.5f)
		span = blocked * span * 2.0f;

	// Which side the obstruction falls away to: that side repels less.
	const Vector origin = m_pNpc->CurrentAbsOrigin();
	const Vector toEnd = trace.vEndPosition - origin;
	int lowerSide = 0;  // -1 before the centre, +1 after it
	if (trace.fStatus == MOVE_BLOCKED_BY_NPC && trace.pObstruction)
	{
		// The sign of the cross product tells on which side the blocker stands; the opposite side
		// is eased.
		const Vector toBlocker = trace.pObstruction->CurrentAbsOrigin() - origin;
		const float z = toEnd.x * toBlocker.y - toEnd.y * toBlocker.x;
		lowerSide = z > 0.0f ? -1 : (z < 0.0f ? 1 : 0);
	}
	else if (trace.vHitNormal != Vector(0.0f, 0.0f, 0.0f))
	{
		// For a surface the eased side is the one its normal leans to.
		const float z = toEnd.x * trace.vHitNormal.y - toEnd.y * trace.vHitNormal.x;
		lowerSide = z < 0.0f ? -1 : (z > 0.0f ? 1 : 0);
	}
	// The span is cut in three so that one side can be weaker: 54 degrees become three arcs of 18,
	// and at half blocked the eased one drops from 0.25 to 0.125.
	const float third = span / 3.0f;
	m_Solver.AddRegulation(AI_MoveSuggestion_t(kind, weight, centre, third, trace.pObstruction));
	m_Solver.AddRegulation(AI_MoveSuggestion_t(kind, lowerSide == -1 ? weight * blocked : weight, centre - third,
		third, trace.pObstruction));
	m_Solver.AddRegulation(AI_MoveSuggestion_t(kind, lowerSide == 1 ? weight * blocked : weight, centre + third,
		third, trace.pObstruction));
}

// Eases the weight of an NPC that moves our way at no less than 0.9 of our speed, since it will
// not be run into soon. u is the cosine between the two headings: within about 30 degrees the
// weight goes to 0, within about 45 it is cubed, within 90 squared, so 0.5 becomes 0.125 or 0.25.
// Full weight stays 1 in the last two cases.
float CAI_SteeringSolver::MovingNPCWeight(CBaseEntity *entity, float weight) const
{
	CAI_BaseNPC *other = ToNPC(entity);
	if (!other || !other->GetMotor())
		return weight;
	const Vector theirs = Horizontal(other->GetMotor()->GetCurVel());
	if (theirs.x == 0.0f && theirs.y == 0.0f)
		return weight;
	const Vector ours = Horizontal(m_pNpc->GetMotor()->GetCurVel());
	const float a = theirs.Length();
	const float b = ours.Length();
	if (b <= 0.0f)
		return weight;
	const float u = DotProduct(theirs, ours) / (a * b);
	if (u > 0.0f && a >= 0.9f * b)
	{
		if (u > 0.86f)
			return 0.0f;  // it moves the same way about as fast
		if (u > 0.7f)
			return weight * weight * weight;
		return weight * weight;
	}
	return weight;
}

void CAI_SteeringSolver::GatherObstacles(const AI_MoveGoal_t &goal, float probe)
{
	const float ownRadius = HalfFootprintDiagonal(m_pNpc);
	Vector ownMins, ownMaxs;
	WorldBounds(m_pNpc, &ownMins, &ownMaxs);
	const Vector origin = m_pNpc->CurrentAbsOrigin();
	CBaseEntity *pathTarget = goal.pPath ? goal.pPath->m_target.Get() : nullptr;

	auto consider = [&](CBaseEntity *other) {
		Vector mins, maxs;
		WorldBounds(other, &mins, &maxs);
		// Boxes more than 12 units above or below our own cannot be bumped into and are skipped.
		if (!(mins.z < ownMaxs.z + 12.0f && maxs.z > ownMins.z - 12.0f))
			return;
		const float radius = HalfFootprintDiagonal(other);
		// Compares the gap between the two footprint circles with the probe distance.
		if (probe + ownRadius > HorizontalDistance(origin, other->CurrentAbsOrigin()) - radius)
			AddObstacle(other->GetWorldCentre(), radius, other, AIMST_AVOID_NPC);
	};

	CAI_BaseNPC **npcs = g_AI_Manager.AccessAIs();
	for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
	{
		CAI_BaseNPC *other = npcs[i];
		// The entity that the path leads to must not repel the NPC from it.
		if (other == m_pNpc || other->m_lifeState != 0 || other == pathTarget)
			continue;
		consider(other);
	}
	if (CBaseEntity *player = UTIL_PlayerAtIndex(1))
		consider(player);
}

bool CAI_SteeringSolver::ProcessObstacles(float probe)
{
	const float ownRadius = HalfFootprintDiagonal(m_pNpc);
	const Vector centre = m_pNpc->GetWorldCentre();
	const float hullHeight = AI_HullHeight(m_pNpc->GetHullType());
	bool added = false;
	for (int i = 0; i < m_Obstacles.Count(); ++i)
	{
		const Obstacle &obstacle = m_Obstacles[i];
		CBaseEntity *entity = obstacle.hEntity.Get();
		float tolerance = hullHeight;
		if (entity)
		{
			// Half the sum of both heights is the distance between centres at which the two just
			// stop overlapping vertically.
			const CCollisionProperty *collision = entity->CollisionProp();
			tolerance = (hullHeight + (collision->BoxMaxs().z - collision->BoxMins().z)) * 0.5f;
		}
		if (std::fabs(obstacle.centre.z - centre.z) > tolerance)
			continue;
		const Vector delta = Horizontal(obstacle.centre - centre);
		const float distSqr = delta.x * delta.x + delta.y * delta.y;
		const float reach = ownRadius + obstacle.radius;
		// Centres that coincide give no direction to avoid and would divide by zero.
		if (!(distSqr > 0.001f && distSqr < (probe + reach) * (probe + reach)))
			continue;
		const float dist = std::sqrt(distSqr);
		const Vector dir = delta / dist;
		float span, weight;
		if (reach * reach < distSqr)
		{
			// The angle between the two tangents to the obstacle, widened by our own radius: a
			// reach of 45 at a distance of 90 gives 60 degrees. With a probe of 120 the weight is
			// 1 - 45 / 120, or 0.625.
			span = 2.0f * std::asin(reach / dist) * 180.0f / static_cast<float>(M_PI);
			weight = 1.0f - (dist - reach) / probe;
			// Very close obstacles widen further, up to one and a half times the span at weight 1.
			if (weight > 0.75f)
				span += (weight - 0.75f) * span * 0.5f * 4.0f;
		}
		else
		{
			// The circles overlap, where asin has no answer. Blocking 210 degrees leaves the 150
			// that lead away.
			span = 210.0f;
			weight = 1.0f;
		}
		if (entity)
			weight = MovingNPCWeight(entity, weight);
		m_Solver.AddRegulation(AI_MoveSuggestion_t(obstacle.kind, weight, UTIL_DirectionYaw(dir), span));
		added = true;
	}
	m_Obstacles.RemoveAll();
	return added;
}

bool CAI_SteeringSolver::ChooseDirection(const AI_MoveGoal_t &goal, const AI_MoveTrace_t &direct, float arc,
	bool clearAhead, Vector *direction)
{
	if (m_Solver.NumRegulations() == 0)
	{
		// goal.dir serves on the ground, while flight heads for the target in all three
		// dimensions.
		if (goal.navType == NAVTYPE_FLY)
		{
			*direction = goal.target - m_pNpc->CurrentAbsOrigin();
			VectorNormalize(*direction);
		}
		else
		{
			*direction = goal.dir;
		}
		return true;
	}
	// A detour is running if the last solve succeeded for exactly this target.
	const bool continuing = m_bDetour && goal.target == m_vLastTarget;
	if (m_pNpc->m_debugOverlays & OVERLAY_NPC_STEERING_REGULATIONS)
		CAI_DirectionSolver::DrawSuggestions(m_Solver.Regulations(), m_Solver.NumRegulations(),
			m_pNpc->GetWorldCentre());

	AI_MoveSuggestion_t suggestions[2];
	int count = 0;
	suggestions[count++] = AI_MoveSuggestion_t(AIMST_MOVE, 1.0f, UTIL_DirectionYaw(goal.dir), arc, nullptr,
		direct.fStatus == MOVE_BLOCKED_BY_NPC ? AIMS_FAVOR_LEFT : 0);
	// Speaks against the half circle opposite the last yaw, so that a running detour does not
	// swing to and fro.
	if (clearAhead && continuing)
		suggestions[count++] =
			AI_MoveSuggestion_t(AIMST_OSCILLATION_DETERRANCE, 1.0f, m_flLastYaw - 180.0f, 180.0f);
	float yaw;
	if (!m_Solver.Solve(suggestions, count, &yaw))
		return false;

	*direction = YawDirection(yaw);
	if (goal.navType == NAVTYPE_FLY)
		LiftFlyDirection(goal.target, direction);
	if (continuing)
	{
		// The turn is brought into 0 to 360: from 350 to 5 gives 15, which passes, while from 10
		// to 200 gives 190 and is refused. Solve then drops the detour flag, so the next call may
		// turn back.
		float turn = std::fmod(yaw - m_flLastYaw, 360.0f);
		if (turn < 0.0f)
			turn += 360.0f;
		if (turn > 165.0f && turn < 195.0f)
			return false;  // no reversal of a running detour
	}
	m_flLastYaw = yaw;
	m_vLastDirection = *direction;

	Vector velocity = m_pNpc->GetSmoothVelocity();
	if (velocity == Vector(0.0f, 0.0f, 0.0f))
		return true;
	VectorNormalize(velocity);
	// Mixing in the current velocity softens the change of heading.
	if (!continuing)
		*direction = *direction * 0.8f + velocity * 0.2f;
	else
		*direction = *direction * 0.8f + m_vLastDirection * 0.1f + velocity * 0.1f;
	return true;
}

void CAI_SteeringSolver::LiftFlyDirection(const Vector &target, Vector *direction) const
{
	Vector u = target - m_pNpc->CurrentAbsOrigin();
	VectorNormalize(u);
	const float g = std::sqrt(u.x * u.x + u.y * u.y);
	direction->x *= g;
	direction->y *= g;
	float m;
	if (u.z >= -0.1f * g)
		m = 1.0f;
	else if (u.z <= -g || std::fabs(u.z) < 0.001f)
		m = 0.0f;
	else
		m = (g / -u.z - 1.0f) * 0.1f;
	direction->z = u.z + 5.0f * m;
	VectorNormalize(*direction);
}
