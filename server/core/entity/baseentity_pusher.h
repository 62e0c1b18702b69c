// Pushers: brush entities of move type 7 (doors, platforms, trains, rotating
// brushes) carry their whole hierarchy along their velocity and angular
// velocity, and push whatever stands on them or lies in their way with a
// swept trace. When something cannot be pushed the push of the frame is
// undone for every entity it moved, and the pusher learns what blocked it.
//
// One library-wide PushedEntityTracker does the bookkeeping of a push: the
// pushers (the root and its hierarchy) and the entities found in their way,
// each with where it stood when the push began. Its lists keep their memory
// from push to push. Pushes happen on the engine's server thread only, one
// at a time.
#pragma once

#include "engine/ienginetrace.h"
#include "engine/ispatialpartition.h"
#include "game_shared/util/tracefilter.h"
#include "tier1/matrix3x4.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;
class PushedEntityTracker;
struct physicspushlist_t;

// The trace of a pushed entity: passes over the pushed entity's own
// hierarchy and what it owns, and over physics entities free to move; the
// rest goes to the simple filter.
class CTraceFilterPushMove : public CTraceFilterSimple
{
public:
	CTraceFilterPushMove(CBaseEntity *entity, int collisionGroup);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;

	CBaseEntity *m_pRootParent;
};

// The test where a pushed entity ended up: passes over physics entities free
// to move; the rest goes to the simple filter.
class CTraceFilterPushFinal : public CTraceFilterSimple
{
public:
	CTraceFilterPushFinal(CBaseEntity *entity, int collisionGroup);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
};

// Accepts exactly the entities on its list, and traces entities only.
class CTraceFilterAgainstEntityList : public ITraceFilter
{
public:
	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
	int TraceKind() const override { return TRACE_KIND_ENTITIES_ONLY; }

	void AddEntityToHit(IHandleEntity *entity) { m_EntitiesToHit.AddToTail(entity); }
	void RemoveAll() { m_EntitiesToHit.RemoveAll(); }
	int Count() const { return m_EntitiesToHit.Count(); }

	CUtlVector<IHandleEntity *> m_EntitiesToHit;
};

// One pusher: an entity of the pushing hierarchy.
struct PhysicsPusherRecord
{
	CBaseEntity *m_pEntity;
	Vector m_vecStartAbsOrigin;  // its absolute origin when the push began
};

// One entity found in the pushers' way.
struct PhysicsPushedRecord
{
	CBaseEntity *m_pEntity;
	Vector m_vecStartAbsOrigin;  // its absolute origin when it was found
	CTraceResult m_Trace;        // the sweep of its check
	bool m_bBlocked;             // where it ended up is not a valid place
	bool m_bPusherIsGround;      // it stood on something of the pushing hierarchy
};

// The turn of one rotating push.
struct RotatingPushMove
{
	QAngle m_angMove;                // the angle change of the frame
	Matrix3x4 m_StartLocalToWorld;   // the root's matrix before and after it
	Matrix3x4 m_EndLocalToWorld;
};

// The blocker search's partition enumerator. It holds a filter that hits
// only the pushers and the root move parent of the first pusher, and adds to
// the tracker's moved list the root of each entity that stands on a pusher or
// overlaps one. Never stops the enumeration.
class CPushBlockerEnum : public IPartitionEnumerator
{
public:
	explicit CPushBlockerEnum(PushedEntityTracker *tracker);

	// Refills the pusher filter and takes the root of the first pusher.
	void Prepare();
	IterationRetval_t EnumerateElement(IHandleEntity *entity) override;

	PushedEntityTracker *m_pTracker;
	CTraceFilterAgainstEntityList m_PusherFilter;
	CBaseEntity *m_pRootMoveParent;
};

class PushedEntityTracker
{
public:
	PushedEntityTracker();
	PushedEntityTracker(const PushedEntityTracker &) = delete;
	PushedEntityTracker &operator=(const PushedEntityTracker &) = delete;

	// Empties both lists and keeps the root's local origin, angles and local
	// time as they are when the push begins.
	void BeginPush(CBaseEntity *root);

	// Moves the root along its local velocity for the time (its hierarchy
	// follows) and pushes what is in the way; on a block everything goes
	// back and the blocking entity is returned, else none.
	CBaseEntity *PushLinear(CBaseEntity *root, float moveTime);
	// The same with the root's local angular velocity.
	CBaseEntity *PushRotate(CBaseEntity *root, float moveTime);

	// Sweeps the record's entity by the push and decides whether it may stay
	// where it ended up; true when it does not block.
	bool CheckPushedEntity(PhysicsPushedRecord &record, const Vector &push, bool rotating);
	// Whether the entity's hull, where it stands, is clear of solids other
	// than physics entities free to move.
	bool IsPushedPositionValid(CBaseEntity *entity);
	// Fills the physics push list from the last push: the root's values at
	// its start and, for at most 32 moved entities, their handle and how far
	// they moved.
	void StoreMovedEntities(physicspushlist_t &list);

	// Reading the last push.
	int PusherCount() const { return m_Pushers.Count(); }
	const PhysicsPusherRecord &Pusher(int index) const { return m_Pushers[index]; }
	int MovedCount() const { return m_Moved.Count(); }
	const PhysicsPushedRecord &Moved(int index) const { return m_Moved[index]; }
	// The index of the moved record that blocked, -1 for none.
	int BlockerIndex() const { return m_nBlocker; }

	// Whether the entity is on the pusher list.
	bool IsPusher(const CBaseEntity *entity) const;
	// Appends the entity to the moved list with its absolute origin.
	void AddMovedEntity(CBaseEntity *entity);

private:
	// The pusher list: the root, then its hierarchy depth first.
	void CollectPushers(CBaseEntity *root);
	// Finds the entities in the pushers' way: each solid pusher's world box,
	// stretched back over the move when one is given.
	void FindBlockers(const Vector *move);
	void HidePushers(bool hide);
	// Puts every moved entity, from the last, back where it stood.
	void RestoreMovedEntities();
	// Touches, shadows, impacts and turns after a push that went through.
	void FinishPush(bool rotating);

	CUtlVector<PhysicsPusherRecord> m_Pushers;
	CUtlVector<PhysicsPushedRecord> m_Moved;
	CUtlVector<CBaseEntity *> m_Hierarchy;       // scratch of CollectPushers
	CPushBlockerEnum m_BlockerEnum;
	int m_nBlocker;
	bool m_bUnblockable;
	bool m_bPushing;  // a push is running (pushes never nest)
	Vector m_vecRootOrigin;
	QAngle m_angRootAngles;
	float m_flRootLocalTime;
	RotatingPushMove m_Rotation;
};

// The library's tracker.
extern PushedEntityTracker g_PushedEntityTracker;
// The number of the current blocker search; each search takes the next one.
extern int32 g_nPushEnumCount;
