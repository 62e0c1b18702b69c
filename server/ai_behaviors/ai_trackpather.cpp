#include "server/ai_behaviors/ai_trackpather.h"

#include "engine/contents.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/mapents/pathtrack.h"
#include "server/player/basecombatcharacter.h"
#include "tier0/dbg.h"
#include "tier1/geometry.h"
#include "tier1/splines.h"

#include <cfloat>
#include <cmath>
#include <functional>

ConVar g_debug_trackpather("g_debug_trackpather", "0", FCVAR_CHEAT);

BEGIN_DATADESC(CAI_TrackPather)
	DEFINE_FIELD(m_vecDesiredPosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecGoalOrientation, FIELD_VECTOR),
	DEFINE_FIELD(m_pCurrentPathTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_pDestPathTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_pLastPathTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_pTargetNearestPath, FIELD_EHANDLE),
	DEFINE_FIELD(m_strCurrentPathName, FIELD_STRING),
	DEFINE_FIELD(m_strDestPathName, FIELD_STRING),
	DEFINE_FIELD(m_strLastPathName, FIELD_STRING),
	DEFINE_FIELD(m_strTargetNearestPathName, FIELD_STRING),
	DEFINE_FIELD(m_vecLastGoalCheckPosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_flEnemyPathUpdateTime, FIELD_TIME),
	DEFINE_FIELD(m_bForcedMove, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bPatrolling, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bPatrolBreakable, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bLeading, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flTargetDistanceThreshold, FIELD_FLOAT),
	DEFINE_FIELD(m_flAvoidDistance, FIELD_FLOAT),
	DEFINE_FIELD(m_flTargetTolerance, FIELD_FLOAT),
	DEFINE_FIELD(m_vecSegmentStartPoint, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecSegmentStartSplinePoint, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_bMovingForward, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bChooseFarthestPoint, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flFarthestPathDist, FIELD_FLOAT),
	DEFINE_FIELD(m_flPathMaxSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_flTargetDistFromPath, FIELD_FLOAT),
	DEFINE_FIELD(m_flLeadDistance, FIELD_FLOAT),
	DEFINE_FIELD(m_vecTargetPathDir, FIELD_VECTOR),
	DEFINE_FIELD(m_vecTargetPathPoint, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_nPauseState, FIELD_INTEGER),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetTrack", InputSetTrack),
	DEFINE_INPUTFUNC(FIELD_STRING, "FlyToSpecificTrackViaPath", InputFlyToPathTrack),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartPatrol", InputStartPatrol),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopPatrol", InputStopPatrol),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartBreakableMovement", InputStartBreakableMovement),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopBreakableMovement", InputStopBreakableMovement),
	DEFINE_INPUTFUNC(FIELD_VOID, "ChooseFarthestPathPoint", InputChooseFarthestPathPoint),
	DEFINE_INPUTFUNC(FIELD_VOID, "ChooseNearestPathPoint", InputChooseNearestPathPoint),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "InputStartLeading", InputStartLeading),
	DEFINE_INPUTFUNC(FIELD_VOID, "InputStopLeading", InputStopLeading),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartPatrolBreakable", InputStartPatrolBreakable),
	DEFINE_INPUTFUNC(FIELD_STRING, "FlyToPathTrack", InputFlyToPathTrack),
END_DATADESC()

namespace
{
// A usable node: one that exists and is not disabled.
CPathTrack *Usable(CPathTrack *node)
{
	return CPathTrack::UsableTrack(node, true);
}

CPathTrack *AsNode(CBaseEntity *entity)
{
	return dynamic_cast<CPathTrack *>(entity);
}

CPathTrack *Step(CPathTrack *node, bool forward)
{
	return forward ? node->NextTrack() : node->PreviousTrack();
}

// Visits the usable nodes from the start in the direction, each once, until
// the visitor answers false; the walk marks are the chain's one walk.
void WalkChain(CPathTrack *start, bool forward, const std::function<bool(CPathTrack *)> &visit)
{
	CPathTrack::StartWalkMarking();
	for (CPathTrack *node = Usable(start); node && !node->WasWalked(); node = Usable(Step(node, forward)))
	{
		node->MarkWalked();
		if (!visit(node))
			break;
	}
	CPathTrack::EndWalkMarking();
}

float HorizontalDistSqr(const Vector &a, const Vector &b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return dx * dx + dy * dy;
}

Vector Unit(const Vector &v)
{
	Vector u = v;
	VectorNormalize(u);
	return u;
}

const unsigned int kBlockerMask =
	CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MOVEABLE | CONTENTS_MONSTER | CONTENTS_DEBRIS | CONTENTS_HITBOX;
const int kMaxTurnaroundSteps = 1024;
} // namespace

void OffsetToRight(const Vector &point, const Vector &direction, float distance, Vector *out)
{
	*out = point + Vector(direction.y, -direction.x, 0.0f) * distance;
}

void StepTowards(const Vector &from, float distance, const Vector &to, Vector *out)
{
	const Vector delta = to - from;
	if (DotProduct(delta, delta) <= distance * distance)
	{
		*out = to;
		return;
	}
	*out = from + Unit(delta) * distance;
}

// ---------------------------------------------------------------------------
// Set-up, saving and the overridable defaults.

void CAI_TrackPather::InitPathing(float tolerance, float distanceThreshold, float avoidDistance)
{
	m_flTargetTolerance = tolerance;
	m_flTargetDistanceThreshold = distanceThreshold;
	m_flAvoidDistance = avoidDistance;
	m_pCurrentPathTarget = nullptr;
	m_pDestPathTarget = nullptr;
	m_pLastPathTarget = nullptr;
	m_pTargetNearestPath = nullptr;
	m_bLeading = false;
	m_bForcedMove = false;
	m_bPatrolling = false;
	m_bPatrolBreakable = false;
	m_flEnemyPathUpdateTime = Now();
	m_flLeadDistance = 0.0f;
	m_bMovingForward = true;
	m_vecDesiredPosition = m_vecSegmentStartSplinePoint = m_vecSegmentStartPoint = CurrentAbsOrigin();
	m_flPathMaxSpeed = 0.0f;
	m_nPauseState = 0;
	m_bChooseFarthestPoint = true;
	m_flFarthestPathDist = 1e10f;
}

CPathTrack *CAI_TrackPather::CurrentNode() const
{
	return AsNode(m_pCurrentPathTarget.Get());
}

CPathTrack *CAI_TrackPather::DestinationNode() const
{
	return AsNode(m_pDestPathTarget.Get());
}

CPathTrack *CAI_TrackPather::LastNode() const
{
	return AsNode(m_pLastPathTarget.Get());
}

void CAI_TrackPather::BeforeSave(IEntitySaveUtils *utils)
{
	BaseClass::BeforeSave(utils);
	const CHandle<CBaseEntity> *handles[] = {
		&m_pCurrentPathTarget, &m_pDestPathTarget, &m_pLastPathTarget, &m_pTargetNearestPath};
	string_t *names[] = {&m_strCurrentPathName, &m_strDestPathName, &m_strLastPathName, &m_strTargetNearestPathName};
	for (int i = 0; i < 4; ++i)
	{
		CBaseEntity *node = handles[i]->Get();
		*names[i] = node ? node->m_iName : nullptr;
	}
}

void CAI_TrackPather::AfterRestore()
{
	BaseClass::AfterRestore();
	CHandle<CBaseEntity> *handles[] = {
		&m_pCurrentPathTarget, &m_pDestPathTarget, &m_pLastPathTarget, &m_pTargetNearestPath};
	const string_t names[] = {m_strCurrentPathName, m_strDestPathName, m_strLastPathName, m_strTargetNearestPathName};
	for (int i = 0; i < 4; ++i)
		*handles[i] = names[i] ? gEntList.FindEntityNamed(nullptr, names[i]) : nullptr;
}

void CAI_TrackPather::InputFlyToPathTrack(inputdata_t &data)
{
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	FlyViaPathByName(name && name[0] ? name : nullptr);
}

CBaseEntity *CAI_TrackPather::BlockerBetween(const Vector &from, const Vector &to)
{
	CTraceResult trace;
	UTIL_TraceHullIgnore(from, to, Vector(-4.0f, -4.0f, -4.0f), Vector(4.0f, 4.0f, 4.0f), kBlockerMask, this, 0,
		&trace);
	return trace.m_flFraction == 1.0f ? nullptr : trace.m_pEnt;
}

// ---------------------------------------------------------------------------
// Chains.

CPathTrack *CAI_TrackPather::NextNodeInDirection(CPathTrack *node)
{
	return node ? Usable(Step(node, m_bMovingForward)) : nullptr;
}

CPathTrack *CAI_TrackPather::PreviousNodeInDirection(CPathTrack *node)
{
	return node ? Usable(Step(node, !m_bMovingForward)) : nullptr;
}

CPathTrack *CAI_TrackPather::DirectionalNode(CPathTrack *node)
{
	if (!node || m_bMovingForward || !node->PreviousTrack())
		return node;
	return node->PreviousTrack();
}

Vector CAI_TrackPather::PathDirectionAt(CPathTrack *node)
{
	if (CPathTrack *previous = node->PreviousTrack())
		return Unit(node->CurrentAbsOrigin() - previous->CurrentAbsOrigin());
	if (CPathTrack *next = node->NextTrack())
		return Unit(next->CurrentAbsOrigin() - node->CurrentAbsOrigin());
	return Vector(1.0f, 0.0f, 0.0f);
}

bool CAI_TrackPather::IsOnSamePath(CPathTrack *start, CPathTrack *node)
{
	if (start == node)
		return true;
	if (!start)
		return false;
	bool met = false;
	for (bool forward : {false, true})
	{
		WalkChain(start, forward, [&](CPathTrack *visited) {
			met = met || visited == node;
			return !met;
		});
	}
	return met;
}

float CAI_TrackPather::PathDistance(CPathTrack *from, CPathTrack *to, bool forward)
{
	float total = 0.0f;
	bool met = false;
	CPathTrack *previous = nullptr;
	WalkChain(from, forward, [&](CPathTrack *node) {
		if (previous)
			total += (node->CurrentAbsOrigin() - previous->CurrentAbsOrigin()).Length();
		previous = node;
		met = node == to;
		return !met;
	});
	return met ? total : FLT_MAX;
}

bool CAI_TrackPather::IsForwardShorter(CPathTrack *from, CPathTrack *to)
{
	return PathDistance(from, to, false) >= PathDistance(from, to, true);
}

float CAI_TrackPather::SegmentProgress(Vector *point)
{
	CPathTrack *current = CurrentNode();
	if (!current)
	{
		*point = CurrentAbsOrigin();
		return 0.0f;
	}
	float t = 0.0f;
	ClosestPointOnLine(CurrentAbsOrigin(), m_vecSegmentStartPoint, current->CurrentAbsOrigin(), *point, &t);
	return t;
}

void CAI_TrackPather::BeginSegmentTo(CPathTrack *node)
{
	m_vecSegmentStartPoint = CurrentAbsOrigin();
	m_vecSegmentStartSplinePoint = m_vecSegmentStartPoint - CurrentAbsVelocity() * 2.0f;
	m_pCurrentPathTarget = node;
	if (node)
		m_vecDesiredPosition = node->CurrentAbsOrigin();
}

bool CAI_TrackPather::HasClearViewOfTargetFrom(CPathTrack *node)
{
	CBaseEntity *target = TargetEntity();
	Vector position;
	if (!target || !TargetPosition(&position))
		return true;
	CBaseEntity *blocker = BlockerBetween(node->CurrentAbsOrigin(), position);
	if (!blocker || blocker == target)
		return true;
	CBaseCombatCharacter *character = target->AsCombatCharacter();
	return character && character->IsDrivingVehicle() && blocker == character->VehicleEntity();
}

CPathTrack *CAI_TrackPather::BestNodeForPosition(CPathTrack *start, const Vector &position, float avoidRadius,
	bool visible, bool farthest)
{
	if (!start)
		start = DestinationNode();
	if (!Usable(start))
		return nullptr;
	CBaseEntity *target = TargetEntity();
	CBaseEntity *vehicle = nullptr;
	if (CBaseCombatCharacter *character = target ? target->AsCombatCharacter() : nullptr)
		vehicle = character->IsDrivingVehicle() ? character->VehicleEntity() : nullptr;

	float best = farthest ? 0.0f : 999999999.0f;
	const float reach = m_flFarthestPathDist - 2.0f * m_flTargetDistanceThreshold;
	const float limit = reach * reach;
	CPathTrack *answer = nullptr;
	for (bool forward : {false, true})
	{
		WalkChain(start, forward, [&](CPathTrack *node) {
			const Vector origin = node->CurrentAbsOrigin();
			const Vector delta = origin - position;
			const float d = DotProduct(delta, delta);
			if (!farthest && !(d < best))
				return true;
			if (farthest && !(d > best) && best <= limit)
				return true;
			if (avoidRadius != 0.0f && HorizontalDistSqr(origin, position) <= avoidRadius * avoidRadius)
				return true;
			if (visible)
			{
				CBaseEntity *blocker = BlockerBetween(origin, position);
				if (blocker && !((blocker == target || (vehicle && blocker == vehicle)) && !m_bForcedMove))
					return true;
			}
			answer = node;
			best = d;
			return true;
		});
	}
	return answer;
}

CPathTrack *CAI_TrackPather::NearestPointOnPath(CPathTrack *start, const Vector &target, Vector *point,
	Vector *direction, float *signedDistance)
{
	if (!start)
		start = DestinationNode();
	if (!Usable(start))
		return nullptr;
	float bestHorizontal = 1e9f;
	float bestFull = 1e9f;
	CPathTrack *answer = nullptr;
	Vector bestPoint = target;
	Vector bestDirection(1.0f, 0.0f, 0.0f);
	for (bool forward : {false, true})
	{
		WalkChain(start, forward, [&](CPathTrack *node) {
			CPathTrack *neighbour = Usable(Step(node, forward));
			if (!neighbour)
				return false;
			if (node->m_paltpath.Get())
				Warning("%s: Alternative paths in path_track not allowed when using the leading behavior!\n",
					GetEntityName());
			Vector closest;
			ClosestPointOnSegment(target, node->CurrentAbsOrigin(), neighbour->CurrentAbsOrigin(), closest, nullptr);
			const float h = HorizontalDistSqr(closest, target);
			const float dz = closest.z - target.z;
			if (h > bestHorizontal || (h == bestHorizontal && !(h + dz * dz < bestFull)))
				return true;
			answer = forward ? neighbour : node;
			bestHorizontal = h;
			bestFull = h + dz * dz;
			bestPoint = closest;
			bestDirection = forward ? neighbour->CurrentAbsOrigin() - node->CurrentAbsOrigin()
									: node->CurrentAbsOrigin() - neighbour->CurrentAbsOrigin();
			return true;
		});
	}
	VectorNormalize(bestDirection);
	*point = bestPoint;
	*direction = bestDirection;
	// Signed horizontal distance of the target from the line, positive on
	// the right (along (dy, -dx, 0)).
	const Vector right(bestDirection.y, -bestDirection.x, 0.0f);
	const float rightLength = std::sqrt(right.x * right.x + right.y * right.y);
	const Vector offset = target - bestPoint;
	*signedDistance = rightLength > 0.0f ? (offset.x * right.x + offset.y * right.y) / rightLength : 0.0f;
	return answer;
}

CPathTrack *CAI_TrackPather::PointAlongPath(const Vector &start, CPathTrack *node, float distance, Vector *point)
{
	if (distance <= 0.0f && node && node->PreviousTrack())
		node = node->PreviousTrack();
	*point = start;
	float remaining = std::fabs(distance);
	if (!Usable(node))
		return nullptr;
	// Each node once: a looping chain still ends.
	for (int steps = 0; Usable(node) && steps < kMaxPathSteps; ++steps)
	{
		CPathTrack *next = distance > 0.0f ? node->NextTrack() : node->PreviousTrack();
		const float e = (node->CurrentAbsOrigin() - *point).Length();
		if (e > remaining)
		{
			StepTowards(*point, remaining, node->CurrentAbsOrigin(), point);
			return distance > 0.0f ? node : node->NextTrack();
		}
		*point = node->CurrentAbsOrigin();
		remaining -= e;
		if (!Usable(next))
			return distance > 0.0f ? node : node->NextTrack();
		node = next;
	}
	return node;
}

// ---------------------------------------------------------------------------
// Choosing and advancing.

void CAI_TrackPather::ChooseLeadPoint()
{
	Vector targetPosition;
	if (!TargetPosition(&targetPosition))
		return;
	Vector point, direction;
	float distance = 0.0f;
	CPathTrack *nearest = NearestPointOnPath(CurrentNode(), targetPosition, &point, &direction, &distance);
	if (!Usable(nearest))
		return;
	m_pTargetNearestPath = nearest;
	m_vecTargetPathPoint = point;
	m_vecTargetPathDir = direction;
	m_flTargetDistFromPath = distance;
	Vector lead;
	CPathTrack *node = PointAlongPath(point, nearest, m_flLeadDistance, &lead);
	m_vecDesiredPosition = lead;
	if (node == DestinationNode())
		return;
	CPathTrack *current = CurrentNode();
	CPathTrack *directional = DirectionalNode(node);
	if (current && current != directional)
	{
		const bool forward = IsForwardShorter(current, directional);
		if (forward != m_bMovingForward)
		{
			m_bMovingForward = forward;
			m_vecSegmentStartPoint = current->CurrentAbsOrigin();
			m_pCurrentPathTarget = NextNodeInDirection(current);
		}
	}
	m_pDestPathTarget = node;
}

bool CAI_TrackPather::CurrentReached(Vector *point)
{
	CPathTrack *current = CurrentNode();
	if (!current)
		return false;
	const float t = SegmentProgress(point);
	const Vector delta = *point - current->CurrentAbsOrigin();
	return t >= 1.0f || DotProduct(delta, delta) <= m_flTargetTolerance * m_flTargetTolerance;
}

void CAI_TrackPather::NotePass(CPathTrack *node)
{
	if (node == LastNode())
		return;
	m_flPathMaxSpeed = node->m_flSpeed;
	node->ReceiveInput("InPass", this, this, variant_t(), 0);
	m_pLastPathTarget = node;
}

void CAI_TrackPather::AdvanceWhileLeading()
{
	CPathTrack *current = CurrentNode();
	Vector point;
	const bool reached = CurrentReached(&point);
	if (current && reached)
	{
		NotePass(current);
		CPathTrack *destination = DestinationNode();
		CPathTrack *heading = destination;
		if (!m_bMovingForward && destination && Usable(destination->PreviousTrack()))
			heading = Usable(destination->PreviousTrack());
		if (heading == current)
		{
			m_bForcedMove = false;
			TurnAround();
			heading = DirectionalNode(DestinationNode());
		}
		if (heading == current)
		{
			CPathTrack *behind = PreviousNodeInDirection(current);
			m_vecSegmentStartPoint = behind ? behind->CurrentAbsOrigin() : current->CurrentAbsOrigin();
		}
		else
		{
			CPathTrack *next = NextNodeInDirection(current);
			m_pCurrentPathTarget = next ? next : LastNode();
			if (CPathTrack *last = LastNode())
				m_vecSegmentStartPoint = last->CurrentAbsOrigin();
		}
	}
	if (CPathTrack *node = CurrentNode())
		DrawDebug(point, node->CurrentAbsOrigin());
}

void CAI_TrackPather::ChooseDestination()
{
	if (m_bForcedMove && !m_bPatrolBreakable)
		return;
	if (m_bPatrolling)
	{
		if (m_bPatrolBreakable && GetTargetEnemyConst())
			m_bPatrolling = false;
		else
			return;
	}
	Vector position;
	if (!TargetPosition(&position) || Now() < m_flEnemyPathUpdateTime)
		return;
	const Vector moved = position - m_vecLastGoalCheckPosition;
	if (DotProduct(moved, moved) < m_flTargetDistanceThreshold * m_flTargetDistanceThreshold)
		return;
	CPathTrack *best =
		BestNodeForPosition(CurrentNode(), position, m_flAvoidDistance, true, m_bChooseFarthestPoint);
	if (!Usable(best))
		return;
	if (best != DestinationNode())
	{
		CPathTrack *current = CurrentNode();
		const bool forward = IsForwardShorter(current, best);
		if (forward != m_bMovingForward)
		{
			m_bMovingForward = forward;
			if (best != current)
				BeginSegmentTo(NextNodeInDirection(current));
		}
		m_pDestPathTarget = best;
	}
	m_vecLastGoalCheckPosition = position;
	m_flEnemyPathUpdateTime = Now() + 1.0f;
}

void CAI_TrackPather::AdvanceAlongPath()
{
	CPathTrack *current = CurrentNode();
	Vector point;
	if (!current || !CurrentReached(&point))
	{
		if (current)
			DrawDebug(point, current->CurrentAbsOrigin());
		return;
	}
	if (m_bLeading)
		m_bForcedMove = false;
	NotePass(current);
	if (m_nPauseState == 1)
		return;
	if (m_nPauseState == 2 && HasClearViewOfTargetFrom(current))
	{
		m_nPauseState = 1;
		return;
	}
	if (current == DestinationNode())
	{
		m_bForcedMove = false;
		TurnAround();
	}
	if (current == DestinationNode())
	{
		m_bMovingForward = true;
	}
	else
	{
		CPathTrack *next = NextNodeInDirection(current);
		m_pCurrentPathTarget = next ? next : LastNode();
	}
	current = CurrentNode();
	if (current)
		m_vecDesiredPosition = current->CurrentAbsOrigin();
	m_vecSegmentStartSplinePoint = m_vecSegmentStartPoint;
	if (CPathTrack *last = LastNode())
		m_vecSegmentStartPoint = last->CurrentAbsOrigin();
	if (current)
		DrawDebug(point, current->CurrentAbsOrigin());
}

void CAI_TrackPather::TurnAroundOnce(bool *moved)
{
	CPathTrack *destination = DestinationNode();
	*moved = false;
	if (!destination)
		return;
	if (ContinuesPastDestination())
	{
		bool loops = false;
		WalkChain(destination, m_bMovingForward, [&](CPathTrack *node) {
			CPathTrack *next = Step(node, m_bMovingForward);
			if (next && next->WasWalked() && Usable(next))
				loops = true;
			return !loops;
		});
		if (loops || !NextNodeInDirection(destination))
			m_bMovingForward = !m_bMovingForward;
		CPathTrack *start = destination;
		CPathTrack::StartWalkMarking();
		destination->MarkWalked();
		for (CPathTrack *next = NextNodeInDirection(destination); next && next != start && !next->WasWalked();
			 next = NextNodeInDirection(destination))
		{
			next->MarkWalked();
			destination = next;
		}
		CPathTrack::EndWalkMarking();
	}
	else
	{
		m_bMovingForward = !m_bMovingForward;
		int steps = 0;
		for (CPathTrack *next = NextNodeInDirection(destination); next; next = NextNodeInDirection(destination))
		{
			if (++steps > kMaxTurnaroundSteps)
			{
				DevMsg(1, "WARNING: Looping path for %s\n", GetDebugLabel(this));
				break;
			}
			destination = next;
		}
	}
	*moved = destination != DestinationNode();
	m_pDestPathTarget = destination;
}

void CAI_TrackPather::TurnAround()
{
	if (!m_bPatrolling)
		return;
	bool moved = false;
	TurnAroundOnce(&moved);
	// A destination that did not move: once more, so the direction turns
	// back; one that moves in neither direction stays where it is.
	if (!moved)
		TurnAroundOnce(&moved);
}

void CAI_TrackPather::StepPathing()
{
	if (!Usable(DestinationNode()) && m_target && m_target[0])
	{
		const string_t target = m_target;
		FlyViaPathByName(target);
		m_target = nullptr;
	}
	if (m_bLeading && !m_bForcedMove)
	{
		ChooseLeadPoint();
		AdvanceWhileLeading();
		return;
	}
	if (CurrentNode())
	{
		ChooseDestination();
		AdvanceAlongPath();
	}
}

// ---------------------------------------------------------------------------
// Moving to another chain.

void CAI_TrackPather::SetTrackByName(const char *name)
{
	CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name ? name : "");
	if (!entity)
	{
		DevMsg("%s: Could not find path_track '%s'!\n", GetClassname(), name ? name : "");
		return;
	}
	SetTrackToEntity(entity);
}

void CAI_TrackPather::SetTrackToEntity(CBaseEntity *entity)
{
	CPathTrack *node = AsNode(entity);
	if (!node)
	{
		DevMsg("%s: Specified entity '%s' must be a path_track!\n", entity->GetClassname(), entity->GetEntityName());
		return;
	}
	SetTrackTo(node);
}

void CAI_TrackPather::SetTrackTo(CPathTrack *node)
{
	if (IsOnSamePath(node, DestinationNode()))
		return;
	CPathTrack *nearest = BestNodeForPosition(node, GetWorldCentre(), 0.0f, false, false);
	if (!Usable(nearest))
		return;
	BeginSegmentTo(nearest);
	m_pDestPathTarget = nearest;
	m_bMovingForward = true;
	if (m_bLeading && !m_bForcedMove)
		m_bForcedMove = true;
}

void CAI_TrackPather::FlyViaPathByName(const char *name)
{
	CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name ? name : "");
	if (!entity)
	{
		DevMsg("%s: Could not find path_track '%s'!\n", GetClassname(), name ? name : "");
		return;
	}
	CPathTrack *node = AsNode(entity);
	if (!node)
	{
		DevMsg("%s: Specified entity '%s' must be a path_track!\n", GetClassname(), name ? name : "");
		return;
	}
	FlyViaPathTo(node);
}

void CAI_TrackPather::FlyViaPathTo(CPathTrack *node)
{
	CPathTrack *from = nullptr;
	if (IsOnSamePath(node, DestinationNode()))
	{
		if (!Usable(node))
			return;
		m_pDestPathTarget = node;
		from = CurrentNode();
	}
	else
	{
		from = BestNodeForPosition(node, GetWorldCentre(), 0.0f, false, false);
		if (!Usable(from))
			return;
		BeginSegmentTo(from);
		m_pDestPathTarget = node;
	}
	m_bMovingForward = IsForwardShorter(from, node);
	m_bForcedMove = true;
}

void CAI_TrackPather::InputSetTrack(inputdata_t &data)
{
	const char *text = data.value.ToText();
	SetTrackByName(text && text[0] ? text : nullptr);
}

void CAI_TrackPather::InputStartLeading(inputdata_t &data)
{
	m_bLeading = true;
	m_bPatrolling = false;
	m_flLeadDistance = data.value.FieldType() == FIELD_INTEGER ? static_cast<float>(data.value.Int()) : 0.0f;
}

// ---------------------------------------------------------------------------
// For the deriving class.

void CAI_TrackPather::EnableLeading(bool leading)
{
	m_bLeading = leading;
	if (leading)
		m_bPatrolling = false;
}

void CAI_TrackPather::CurrentPathDirection(Vector *direction)
{
	CPathTrack *current = CurrentNode();
	*direction = current ? PathDirectionAt(current) : Vector(0.0f, 0.0f, 1.0f);
}

float CAI_TrackPather::PathRadiusHere()
{
	CPathTrack *current = CurrentNode();
	if (!IsLeadingNow() || !current)
		return 0.0f;
	CPathTrack *behind = PreviousNodeInDirection(current);
	if (!behind)
		behind = current;
	float t = 0.0f;
	Vector closest;
	ClosestPointOnLine(CurrentAbsOrigin(), behind->CurrentAbsOrigin(), current->CurrentAbsOrigin(), closest, &t);
	t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
	return behind->m_flRadius * (1.0f - t) + t * current->m_flRadius;
}

void CAI_TrackPather::SplineTangent(float t, Vector *tangent)
{
	CPathTrack *current = CurrentNode();
	if (!current)
	{
		*tangent = Vector(0.0f, 0.0f, 0.0f);
		return;
	}
	CPathTrack *ahead = NextNodeInDirection(current);
	if (!ahead)
		ahead = current;
	t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
	CatmullRomTangent(m_vecSegmentStartSplinePoint, m_vecSegmentStartPoint, current->CurrentAbsOrigin(),
		ahead->CurrentAbsOrigin(), t, *tangent);
	VectorNormalize(*tangent);
}

void CAI_TrackPather::ApproachDirection(Vector *direction)
{
	*direction = Vector(0.0f, 0.0f, 0.0f);
	CPathTrack *current = CurrentNode();
	CPathTrack *ahead = current ? NextNodeInDirection(current) : nullptr;
	if (m_nPauseState != 0 || !ahead || ahead == current || current == DestinationNode())
		return;
	const Vector v = Unit(ahead->CurrentAbsOrigin() - current->CurrentAbsOrigin());
	float dot = DotProduct(Unit(current->CurrentAbsOrigin() - m_vecSegmentStartPoint), v);
	dot = dot < 0.0f ? 0.0f : (dot > 1.0f ? 1.0f : dot);
	*direction = v * dot;
}

float CAI_TrackPather::SignedPathDistanceTo(CPathTrack *start, CPathTrack *node, const Vector &point, bool forward)
{
	Vector position;
	SegmentProgress(&position);
	float total = 0.0f;
	WalkChain(start, forward, [&](CPathTrack *visited) {
		if (visited == node)
		{
			const Vector rest = point - position;
			const float length = std::sqrt(rest.x * rest.x + rest.y * rest.y);
			const Vector along = PathDirectionAt(node);
			total += (rest.x * along.x + rest.y * along.y) >= 0.0f ? length : -length;
			return false;
		}
		const float step = std::sqrt(HorizontalDistSqr(visited->CurrentAbsOrigin(), position));
		total += forward ? step : -step;
		position = visited->CurrentAbsOrigin();
		return true;
	});
	return total;
}

float CAI_TrackPather::DistanceToDestination()
{
	return SignedPathDistanceTo(CurrentNode(), DestinationNode(), m_vecDesiredPosition, m_bMovingForward);
}

float CAI_TrackPather::DistanceToTargetAlongPath()
{
	CPathTrack *current = CurrentNode();
	CPathTrack *nearest = AsNode(m_pTargetNearestPath.Get());
	if (!current || !nearest)
		return 0.0f;
	// The nearest node is the forward end of the target's segment: moving
	// backward, the segment is entered from its other end.
	CPathTrack *target = nearest;
	if (!m_bMovingForward && nearest->PreviousTrack())
		target = nearest->PreviousTrack();
	const bool forward = IsForwardShorter(current, target);
	if (forward != m_bMovingForward)
	{
		if (CPathTrack *next = Step(current, forward))
			current = next;
		if (CPathTrack *next = Step(target, forward))
			target = next;
	}
	return SignedPathDistanceTo(current, target, m_vecTargetPathPoint, forward);
}

void CAI_TrackPather::PointAheadOnPath(float distance, float sideways, Vector *out)
{
	Vector point;
	SegmentProgress(&point);
	CPathTrack *current = CurrentNode();
	if (!current)
	{
		*out = point;
		return;
	}
	Vector direction = Unit(current->CurrentAbsOrigin() - m_vecSegmentStartPoint);
	if (distance > 0.0f)
	{
		CPathTrack *last = DirectionalNode(DestinationNode());
		float remaining = distance;
		WalkChain(current, m_bMovingForward, [&](CPathTrack *node) {
			direction = PathDirectionAt(node);
			const Vector stop = node == last ? m_vecDesiredPosition : node->CurrentAbsOrigin();
			const float length = (stop - point).Length();
			if (length > remaining || node == last)
			{
				StepTowards(point, remaining, stop, &point);
				return false;
			}
			point = stop;
			remaining -= length;
			return true;
		});
	}
	OffsetToRight(point, direction, sideways, out);
}

void CAI_TrackPather::RetargetNearestNode()
{
	CPathTrack *nearest = BestNodeForPosition(DestinationNode(), GetWorldCentre(), 0.0f, false, false);
	m_pDestPathTarget = nullptr;
	SetTrackTo(nearest);
}

float CAI_TrackPather::EnemySpeedAlongPath()
{
	CBaseEntity *enemy = GetEnemy();
	if (!enemy || !IsLeadingNow())
		return 0.0f;
	return DotProduct(enemy->GetSmoothVelocity(), m_vecTargetPathDir);
}

float CAI_TrackPather::EnemySpeedAcrossPath()
{
	CBaseEntity *enemy = GetEnemy();
	if (!enemy || !IsLeadingNow())
		return 0.0f;
	return DotProduct(enemy->GetSmoothVelocity(), Vector(m_vecTargetPathDir.y, -m_vecTargetPathDir.x, 0.0f));
}

void CAI_TrackPather::DrawDebug(const Vector &point, const Vector &nodeOrigin)
{
	const int mode = g_debug_trackpather.GetInt();
	if (mode == 2)
	{
		DebugDraw::Line(m_vecSegmentStartPoint, nodeOrigin, 0, 0, 255, true, 0.1f);
		DebugDraw::Cross(point, 16.0f, 255, 0, 0, true, 0.1f);
		if (CPathTrack *current = CurrentNode())
			DebugDraw::Cross(current->CurrentAbsOrigin(), 16.0f, 0, 255, 0, true, 0.1f);
		DebugDraw::Cross(m_vecDesiredPosition, 16.0f, 0, 0, 255, true, 0.1f);
		if (CPathTrack *destination = DestinationNode())
			DebugDraw::Cross(destination->CurrentAbsOrigin(), 16.0f, 255, 255, 255, true, 0.1f);
		if (CBaseEntity *nearest = m_pTargetNearestPath.Get())
			DebugDraw::Cross(nearest->CurrentAbsOrigin(), 24.0f, 255, 0, 255, true, 0.1f);
	}
	else if (mode == 3)
	{
		CPathTrack *current = CurrentNode();
		const Vector half(2.0f, 2.0f, 2.0f);
		WalkChain(current, true, [&](CPathTrack *node) {
			DebugDraw::Box(node->CurrentAbsOrigin(), -half, half, 0, 255, 0, 8, 0.1f);
			CPathTrack *next = Usable(node->NextTrack());
			if (!next || next == current)
				return false;
			DebugDraw::Line(node->CurrentAbsOrigin(), next->CurrentAbsOrigin(), 0, 255, 0, true, 0.1f);
			return true;
		});
	}
}
