// The track pather: an NPC base for NPCs that travel along chains of
// "path_track" nodes instead of the navigation graph. It keeps the node it is
// approaching (current), the node it heads for (destination) and the last
// node it reached, and turns them into a desired position for the deriving
// class's own movement code.
//
// Modes: following (the destination becomes the chain node that best suits
// the target position, at most once a second and only after the target moved
// the distance threshold: the nearest or the farthest node outside the avoid
// radius from which the target is in view), patrolling (the destination only
// changes at the chain's ends), leading (the desired position stays the lead
// distance ahead of, or behind when negative, the target's nearest point on
// the chain) and forced moves ("SetTrack", "FlyToPathTrack"), during which
// target-driven choices wait unless the movement is breakable.
//
// Every walk over a chain marks the nodes it visits and stops at a node
// already visited or disabled, so closed loops end every walk. Node handles
// survive a save through the nodes' target names, refreshed just before the
// save and looked up again after the restore.
//
// Bad names: "%s: Could not find path_track '%s'!\n" (the NPC's classname and
// the name) and "%s: Specified entity '%s' must be a path_track!\n" change
// nothing. A chain with alternate links used for leading warns "%s:
// Alternative paths in path_track not allowed when using the leading
// behavior!\n" at every nearest-point search that passes one; a patrol
// turnaround that loops stops after 1024 steps with "WARNING: Looping path
// for %s\n".
#pragma once

#include "server/ai/ai_basenpc.h"
#include "tier1/convar.h"

class CPathTrack;

class CAI_TrackPather : public CAI_BaseNPC
{
public:
	typedef CAI_BaseNPC BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_TrackPather"; }
	void BeforeSave(IEntitySaveUtils *utils) override;
	void AfterRestore() override;

	// ---- Virtual operations a deriving class supplies.
	// The position to track; false without one (the default).
	virtual bool TargetPosition(Vector *position) { return false; }
	virtual CBaseEntity *TargetEntity() { return nullptr; }
	virtual void InputFlyToPathTrack(inputdata_t &data);
	// The entity a small box swept from one point to the other hits first
	// (the NPC ignored), or none for a clear sweep.
	virtual CBaseEntity *BlockerBetween(const Vector &from, const Vector &to);
	// The patrol turnaround rule (see TurnAround); false by default.
	virtual bool ContinuesPastDestination() { return false; }

	// For the deriving class's spawn.
	void InitPathing(float tolerance, float distanceThreshold, float avoidDistance);
	// The per-update step for the owner's think.
	void StepPathing();

	// ---- Chains.
	CPathTrack *NextNodeInDirection(CPathTrack *node);
	CPathTrack *PreviousNodeInDirection(CPathTrack *node);
	CPathTrack *DirectionalNode(CPathTrack *node);
	Vector PathDirectionAt(CPathTrack *node);
	bool IsOnSamePath(CPathTrack *start, CPathTrack *node);
	float PathDistance(CPathTrack *from, CPathTrack *to, bool forward);
	bool IsForwardShorter(CPathTrack *from, CPathTrack *to);
	float SegmentProgress(Vector *point);
	void BeginSegmentTo(CPathTrack *node);
	bool HasClearViewOfTargetFrom(CPathTrack *node);
	CPathTrack *BestNodeForPosition(CPathTrack *start, const Vector &position, float avoidRadius, bool visible,
		bool farthest);
	CPathTrack *NearestPointOnPath(CPathTrack *start, const Vector &target, Vector *point, Vector *direction,
		float *signedDistance);
	CPathTrack *PointAlongPath(const Vector &start, CPathTrack *node, float distance, Vector *point);

	// ---- Choosing and advancing.
	void ChooseLeadPoint();
	void AdvanceWhileLeading();
	void ChooseDestination();
	void AdvanceAlongPath();
	void TurnAround();

	// ---- Moving to another chain.
	void SetTrackByName(const char *name);
	void SetTrackToEntity(CBaseEntity *entity);
	void SetTrackTo(CPathTrack *node);
	void FlyViaPathByName(const char *name);
	void FlyViaPathTo(CPathTrack *node);

	// ---- For the deriving class's steering and pacing.
	void EnableLeading(bool leading);
	bool IsLeadingNow() const { return m_bLeading && !m_bForcedMove; }
	void SetLeadDistance(float distance) { m_flLeadDistance = distance; }
	float GetLeadDistance() const { return m_flLeadDistance; }
	void SetFarthestPathDist(float distance) { m_flFarthestPathDist = distance; }
	void SetChooseFarthestPoint(bool farthest) { m_bChooseFarthestPoint = farthest; }
	void SetDesiredPosition(const Vector &position) { m_vecDesiredPosition = position; }
	const Vector &GetDesiredPosition() const { return m_vecDesiredPosition; }
	void CurrentPathDirection(Vector *direction);
	float PathRadiusHere();
	void SplineTangent(float t, Vector *tangent);
	void ApproachDirection(Vector *direction);
	float SignedPathDistanceTo(CPathTrack *start, CPathTrack *node, const Vector &point, bool forward);
	float DistanceToDestination();
	// The signed distance along the chain to the point nearest the target
	// (ChooseLeadPoint's), the way the shorter walk goes; 0 without a
	// current node or a nearest node.
	float DistanceToTargetAlongPath();
	// The point the distance ahead of the NPC along the chain in the travel
	// direction (not past the desired position at the destination), moved
	// the offset to the right of the chain's direction there. A walk that
	// runs out of nodes stops at the last one, with the last segment's
	// direction.
	void PointAheadOnPath(float distance, float sideways, Vector *out);
	void RetargetNearestNode();
	float EnemySpeedAlongPath();
	float EnemySpeedAcrossPath();

	CPathTrack *CurrentNode() const;
	CPathTrack *DestinationNode() const;
	CPathTrack *LastNode() const;

	// ---- Map inputs.
	void InputSetTrack(inputdata_t &data);
	void InputStartPatrol(inputdata_t &data) { m_bPatrolling = true; }
	void InputStopPatrol(inputdata_t &data) { m_bPatrolling = false; }
	void InputStartBreakableMovement(inputdata_t &data) { m_bPatrolBreakable = true; }
	void InputStopBreakableMovement(inputdata_t &data) { m_bPatrolBreakable = false; }
	void InputChooseFarthestPathPoint(inputdata_t &data) { m_bChooseFarthestPoint = true; }
	void InputChooseNearestPathPoint(inputdata_t &data) { m_bChooseFarthestPoint = false; }
	void InputStartLeading(inputdata_t &data);
	void InputStopLeading(inputdata_t &data) { m_bLeading = false; }
	void InputStartPatrolBreakable(inputdata_t &data)
	{
		m_bPatrolBreakable = true;
		m_bPatrolling = true;
	}

	Vector m_vecDesiredPosition;
	Vector m_vecGoalOrientation;
	CHandle<CBaseEntity> m_pCurrentPathTarget;
	CHandle<CBaseEntity> m_pDestPathTarget;
	CHandle<CBaseEntity> m_pLastPathTarget;
	CHandle<CBaseEntity> m_pTargetNearestPath;
	string_t m_strCurrentPathName = nullptr;
	string_t m_strDestPathName = nullptr;
	string_t m_strLastPathName = nullptr;
	string_t m_strTargetNearestPathName = nullptr;
	Vector m_vecLastGoalCheckPosition;
	float m_flEnemyPathUpdateTime = 0.0f;
	bool m_bForcedMove = false;
	bool m_bPatrolling = false;
	bool m_bPatrolBreakable = false;
	bool m_bLeading = false;
	float m_flTargetDistanceThreshold = 0.0f;
	float m_flAvoidDistance = 0.0f;
	float m_flTargetTolerance = 0.0f;
	Vector m_vecSegmentStartPoint;
	Vector m_vecSegmentStartSplinePoint;
	bool m_bMovingForward = true;
	bool m_bChooseFarthestPoint = true;
	float m_flFarthestPathDist = 1e10f;
	float m_flPathMaxSpeed = 0.0f;
	float m_flTargetDistFromPath = 0.0f;
	float m_flLeadDistance = 0.0f;
	Vector m_vecTargetPathDir;
	Vector m_vecTargetPathPoint;
	int32 m_nPauseState = 0;

private:
	bool CurrentReached(Vector *point);
	void NotePass(CPathTrack *node);
	void DrawDebug(const Vector &point, const Vector &nodeOrigin);
	void TurnAroundOnce(bool *moved);
};

// "OffsetToRight": the point moved the distance to the right of the
// direction (along (dy, -dx, 0)).
void OffsetToRight(const Vector &point, const Vector &direction, float distance, Vector *out);
// "StepTowards": the target when it lies within the distance, else the start
// moved the distance toward it.
void StepTowards(const Vector &from, float distance, const Vector &to, Vector *out);

// "g_debug_trackpather" (default "0", cheat): 2 draws the segment and the
// nodes in use, 3 the chain ahead.
extern ConVar g_debug_trackpather;
