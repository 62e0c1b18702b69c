// Pushers: the move of entities of move type 7 and the bookkeeping of one
// push (see baseentity_pusher.h).
#include "server/core/entity/baseentity_pusher.h"

#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"

#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/entitydataobjects.h"
#include "game_shared/util/traces.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"

// Moves a pusher together with its children and carries along what stands on them or is in their
// way. Each tick MovePusher works out how long to move and PerformPush turns, moves or does both
// through the one shared tracker. The tracker moves the root first, gathers the entities affected,
// sweeps each by the same push and, at the first one that cannot give way, puts everything back
// and returns it as the blocker. Pushes cannot nest, since all of them use the same lists. The
// local clock advances with a successful push and is set back by a blocked one.
PushedEntityTracker g_PushedEntityTracker;
// The number of the current blocker search. A root entity carrying this number in m_nPushEnumCount
// has already been added to the moved list.
int32 g_nPushEnumCount = 0;

namespace
{
bool IsZeroAngles(const QAngle &a)
{
	return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f;
}

// A physics entity whose object takes part in the simulation: pushers pass
// through it and leave it to the physics engine.
bool IsMovablePhysicsEntity(CBaseEntity *entity)
{
	if (entity->m_MoveType != MOVETYPE_VPHYSICS)
		return false;
	IPhysicsObject *object = entity->PhysicsObject();
	return object && object->IsMoveable();
}

// An entity that can never stop a push: no radius, not solid, or volume
// contents only.
bool CannotBlock(CBaseEntity *entity)
{
	// Such an entity is still carried along, but CheckPushedEntity accepts it wherever its sweep
	// ended.
	const CCollisionProperty *collision = entity->CollisionProp();
	if (collision->BoundingRadius() == 0.0f)
		return true;
	if (collision->SolidKind() == SOLID_NONE)
		return true;
	return (collision->SolidFlagBits() & (FSOLID_NOT_SOLID | FSOLID_VOLUME_CONTENTS)) != 0;
}

bool CollisionGroupsCollide(int groupA, int groupB)
{
	// Without game rules every pair collides.
	return !g_pGameRules || g_pGameRules->CollisionGroupsCollide(groupA, groupB);
}

} // namespace

// ---------------------------------------------------------------------------
// Trace filters

CTraceFilterPushMove::CTraceFilterPushMove(CBaseEntity *entity, int collisionGroup)
	: CTraceFilterSimple(entity, collisionGroup), m_pRootParent(entity ? entity->RootOfParentChain() : nullptr)
{
}

// Used while an entity is swept: it passes through members of its own hierarchy, which would
// otherwise stop it at once, and through movable physics objects.
bool CTraceFilterPushMove::AcceptsEntity(IHandleEntity *handleEntity, int contentsMask)
{
	CBaseEntity *entity = static_cast<CBaseEntity *>(handleEntity);
	if (entity)
	{
		if (EntitiesShareRootParent(m_pRootParent, entity))
			return false;
		if (IsMovablePhysicsEntity(entity))
			return false;
	}
	return CTraceFilterSimple::AcceptsEntity(handleEntity, contentsMask);
}

CTraceFilterPushFinal::CTraceFilterPushFinal(CBaseEntity *entity, int collisionGroup)
	: CTraceFilterSimple(entity, collisionGroup)
{
}

// Used for the test at the final place. It has no hierarchy test of its own, and the pushers are
// visible again by then, so an entity left inside a pusher is found stuck.
bool CTraceFilterPushFinal::AcceptsEntity(IHandleEntity *handleEntity, int contentsMask)
{
	CBaseEntity *entity = static_cast<CBaseEntity *>(handleEntity);
	if (entity && IsMovablePhysicsEntity(entity))
		return false;
	return CTraceFilterSimple::AcceptsEntity(handleEntity, contentsMask);
}

// Identity alone decides; the contents mask plays no part, so a trace with this filter can hit
// nothing but the listed pushers.
bool CTraceFilterAgainstEntityList::AcceptsEntity(IHandleEntity *entity, int contentsMask)
{
	for (int i = m_EntitiesToHit.Count() - 1; i >= 0; --i)
	{
		if (m_EntitiesToHit[i] == entity)
			return true;
	}
	return false;
}

// ---------------------------------------------------------------------------
// The blocker search

CPushBlockerEnum::CPushBlockerEnum(PushedEntityTracker *tracker) : m_pTracker(tracker), m_pRootMoveParent(nullptr)
{
}

// Has to run after CollectPushers and before the enumeration, as it copies the pushers into the
// filter. The root kept is the top of the whole parent chain, which lies above the moving entity
// when that one is itself parented.
void CPushBlockerEnum::Prepare()
{
	m_PusherFilter.RemoveAll();
	for (int i = 0; i < m_pTracker->PusherCount(); ++i)
		m_PusherFilter.AddEntityToHit(m_pTracker->Pusher(i).m_pEntity);
	m_pRootMoveParent = m_pTracker->PusherCount() > 0 ? m_pTracker->Pusher(0).m_pEntity->RootOfParentChain() : nullptr;
}

// Decides whether one candidate is carried by the push, with the cheap rejections first and the
// hull trace last. It always returns ITERATION_CONTINUE, as every candidate has to be seen.
IterationRetval_t CPushBlockerEnum::EnumerateElement(IHandleEntity *handleEntity)
{
	CBaseEntity *entity = static_cast<CBaseEntity *>(handleEntity);
	if (!entity || !m_pRootMoveParent)
		return ITERATION_CONTINUE;
	// Already on the list: an entity may turn up through several pushers' boxes and again as a
	// stander.
	if (entity->m_nPushEnumCount == g_nPushEnumCount)
		return ITERATION_CONTINUE;

	const CCollisionProperty *collision = entity->CollisionProp();
	if (collision->SolidKind() == SOLID_NONE || (collision->SolidFlagBits() & FSOLID_NOT_SOLID))
		return ITERATION_CONTINUE;

	// Entities of these kinds are not carried: physics objects are left to the physics engine, and
	// other pushers move by themselves.
	switch (entity->m_MoveType)
	{
	case MOVETYPE_NONE:
	case MOVETYPE_VPHYSICS:
	case MOVETYPE_PUSH:
	case MOVETYPE_NOCLIP:
		return ITERATION_CONTINUE;
	default:
		break;
	}

	if (!CollisionGroupsCollide(entity->m_CollisionGroup, m_pRootMoveParent->m_CollisionGroup))
		return ITERATION_CONTINUE;

	CBaseEntity *root = entity->RootOfParentChain();
	// Two solid entities of one hierarchy add their root once.
	if (root == m_pRootMoveParent || root->m_nPushEnumCount == g_nPushEnumCount)
		return ITERATION_CONTINUE;

	// Standing on a pusher is enough by itself and saves the trace.
	bool standsOnPusher = false;
	CBaseEntity *ground = entity->GroundEntity();
	if (ground && m_pTracker->IsPusher(ground))
		standsOnPusher = true;

	bool overlapsPusher = false;
	if (!standsOnPusher)
	{
		const Vector &origin = entity->CurrentAbsOrigin();
		CTraceResult trace;
		// Start and end are the same point, so this asks only whether the entity's hull overlaps a
		// pusher where it is now. The pushers have already moved, so an overlap means they moved
		// into it.
		UTIL_TraceEntityHullWithFilter(entity, origin, origin, entity->GetSolidMask(), &m_PusherFilter, &trace);
		overlapsPusher = trace.m_bStartSolid;
	}

	if (standsOnPusher || overlapsPusher)
	{
		// The root is stamped and added in place of the entity found, so a whole hierarchy is
		// moved once and its children follow.
		root->m_nPushEnumCount = g_nPushEnumCount;
		m_pTracker->AddMovedEntity(root);
	}
	return ITERATION_CONTINUE;
}

namespace
{
void OfferStander(CBaseEntity *stander, void *blockerEnum)
{
	if (stander)
		static_cast<CPushBlockerEnum *>(blockerEnum)->EnumerateElement(stander);
}
} // namespace

// ---------------------------------------------------------------------------
// The tracker

PushedEntityTracker::PushedEntityTracker()
	: m_Pushers(8, 8), m_Moved(32, 32), m_BlockerEnum(this), m_nBlocker(-1), m_bUnblockable(false),
	  m_bPushing(false), m_vecRootOrigin(0.0f, 0.0f, 0.0f), m_angRootAngles(0.0f, 0.0f, 0.0f), m_flRootLocalTime(0.0f)
{
	m_Rotation.m_angMove.Init();
	SetIdentityMatrix3x4(m_Rotation.m_StartLocalToWorld);
	SetIdentityMatrix3x4(m_Rotation.m_EndLocalToWorld);
}

// Called once per PerformPush, before the clock or the pose changes. A turn followed by a move
// therefore shares one saved starting pose, which StoreMovedEntities hands on later.
void PushedEntityTracker::BeginPush(CBaseEntity *root)
{
	m_Moved.RemoveAll();
	m_Pushers.RemoveAll();
	m_nBlocker = -1;
	m_vecRootOrigin = root->m_vecOrigin;
	m_angRootAngles = root->m_angRotation;
	m_flRootLocalTime = root->m_flLocalTime;
}

bool PushedEntityTracker::IsPusher(const CBaseEntity *entity) const
{
	for (int i = 0; i < m_Pushers.Count(); ++i)
	{
		if (m_Pushers[i].m_pEntity == entity)
			return true;
	}
	return false;
}

void PushedEntityTracker::AddMovedEntity(CBaseEntity *entity)
{
	// The reference is good only until the list grows again, so the record is filled in at once.
	PhysicsPushedRecord &record = m_Moved[m_Moved.AddToTail()];
	record.m_pEntity = entity;
	// The place to return to if the push is blocked; it must be read before the entity is swept.
	record.m_vecStartAbsOrigin = entity->CurrentAbsOrigin();
	UTIL_ClearTrace(record.m_Trace);
	record.m_bBlocked = false;
	record.m_bPusherIsGround = false;
}

// Must run before the root moves, because the origins recorded here are the previous places
// FinishPush gives to the trigger checks.
void PushedEntityTracker::CollectPushers(CBaseEntity *root)
{
	m_Pushers.RemoveAll();
	m_Hierarchy.RemoveAll();
	CollectHierarchy(root, m_Hierarchy);
	m_Pushers.EnsureCapacity(m_Hierarchy.Count());
	for (int i = 0; i < m_Hierarchy.Count(); ++i)
	{
		PhysicsPusherRecord &record = m_Pushers[m_Pushers.AddToTail()];
		record.m_pEntity = m_Hierarchy[i];
		record.m_vecStartAbsOrigin = m_Hierarchy[i]->CurrentAbsOrigin();
	}
}

void PushedEntityTracker::FindBlockers(const Vector *move)
{
	// Every push starts its own moved list: a push that follows another in
	// the same frame (a pusher that turns and moves) finds its entities anew,
	// each from where the first push left it.
	m_Moved.RemoveAll();
	// Counted as unsigned so that running past the largest int wraps instead of overflowing.
	g_nPushEnumCount = static_cast<int32>(static_cast<uint32>(g_nPushEnumCount) + 1u);
	if (g_nPushEnumCount == 0)
		g_nPushEnumCount = 1;  // entities start with stamp 0
	// Without a spatial partition nothing is found, so the push cannot be blocked and carries
	// nobody.
	if (!partition)
		return;

	m_BlockerEnum.Prepare();
	for (int i = m_Pushers.Count() - 1; i >= 0; --i)
	{
		CBaseEntity *pusher = m_Pushers[i].m_pEntity;
		const CCollisionProperty *collision = pusher->CollisionProp();
		if (collision->SolidKind() == SOLID_NONE ||
			(collision->SolidFlagBits() & (FSOLID_NOT_SOLID | FSOLID_VOLUME_CONTENTS)))
			continue;

		Vector mins, maxs;
		// The root has already moved, so this is the box at the new place.
		collision->LocalBoxToWorldBox(collision->BoxMins(), collision->BoxMaxs(), &mins, &maxs);
		if (move)
		{
			// Back over the move: what the pusher swept through this frame.
			for (int axis = 0; axis < 3; ++axis)
			{
				// With a move of +4 on an axis the lower side goes down by 4; with -4 the upper
				// side goes up by 4. Either way the box covers both the old and the new place.
				if ((*move)[axis] >= 0.0f)
					mins[axis] -= (*move)[axis];
				else
					maxs[axis] -= (*move)[axis];
			}
		}
		partition->EnumerateElementsInBox(PARTITION_ENGINE_NON_STATIC_EDICTS, mins, maxs, false, &m_BlockerEnum);
		// What stands on the pusher is carried even when its box does not
		// reach the pusher's: the ground test of a player's movement finds
		// ground up to 2 units below her feet and leaves her resting there,
		// above the box searched.
		ForEachGroundLink(pusher, OfferStander, &m_BlockerEnum);
	}
}

// Every hide has to be followed by an unhide over the same pusher list, or the pushers would stay
// missing from partition queries. Pushers without a partition handle are skipped both times.
void PushedEntityTracker::HidePushers(bool hide)
{
	if (!partition)
		return;
	for (int i = 0; i < m_Pushers.Count(); ++i)
	{
		SpatialPartitionHandle_t handle = m_Pushers[i].m_pEntity->CollisionProp()->GetPartitionHandle();
		if (handle == PARTITION_INVALID_HANDLE)
			continue;
		if (hide)
			partition->HideElement(handle);
		else
			partition->UnhideElement(handle);
	}
}

bool PushedEntityTracker::IsPushedPositionValid(CBaseEntity *entity)
{
	CTraceFilterPushFinal filter(entity, entity->m_CollisionGroup);
	const Vector &origin = entity->CurrentAbsOrigin();
	CTraceResult trace;
	UTIL_TraceEntityHullWithFilter(entity, origin, origin, entity->GetSolidMask(), &filter, &trace);
	return !trace.m_bStartSolid;
}

// Moves one entity by the push and returns whether the push may go on; false makes the entity the
// blocker. The sweep starts from the recorded place and not from wherever the entity is now. Needs
// at least one collected pusher.
bool PushedEntityTracker::CheckPushedEntity(PhysicsPushedRecord &record, const Vector &push, bool rotating)
{
	CBaseEntity *entity = record.m_pEntity;
	CBaseEntity *firstPusher = m_Pushers[0].m_pEntity;
	const Vector origin = record.m_vecStartAbsOrigin;
	const Vector pushed = origin + push;

	// The pushers are out of the way while the entity is swept: it goes
	// wherever the rest of the world lets it.
	HidePushers(true);
	CTraceFilterPushMove filter(entity, entity->m_CollisionGroup);
	UTIL_TraceEntityHullWithFilter(entity, origin, pushed, entity->GetSolidMask(), &filter, &record.m_Trace);
	HidePushers(false);

	CBaseEntity *ground = entity->GroundEntity();
	record.m_bPusherIsGround = ground && ground->RootOfParentChain() == firstPusher;

	bool passesThrough = false;
	// An unblockable pusher takes players and AI characters the full distance whatever the sweep
	// hit; getting them out of a wall is tried further down.
	if (m_bUnblockable && (entity->IsPlayerClass() || entity->IsNonPlayerCharacter()))
	{
		entity->SetAbsoluteOrigin(pushed);
		passesThrough = true;
	}
	else
	{
		// A sweep stopped at its very start leaves the entity where it is.
		if (record.m_Trace.m_flFraction != 0.0f)
			entity->SetAbsoluteOrigin(record.m_Trace.m_vecEnd);
		if (CannotBlock(entity))
			return true;
		// A straight push that went its full length keeps the entity's position relative to the
		// pusher, so an overlap found now is only warned about and does not block. After a turn, a
		// free sweep proves less, so the check below decides.
		if (!rotating && record.m_Trace.m_flFraction == 1.0f)
		{
			if (!IsPushedPositionValid(entity))
			{
				Warning("Interpenetrating entities! (%s and %s)\n", entity->GetClassname(),
					firstPusher->GetClassname());
			}
			return true;
		}
	}

	// For an entity whose sweep was cut short this is the real question: if it no longer touches
	// the pusher or anything else, the push still succeeds.
	bool valid = IsPushedPositionValid(entity);
	record.m_bBlocked = !valid;
	if (valid)
		return true;
	if (!passesThrough)
		return false;

	// A player or AI character that an unblockable pusher has pushed into
	// something: try half a unit either way along the pusher's first two axes.
	const Matrix3x4 &frame = firstPusher->EntityToWorld();
	// Up to four places are tried, each measured from here and not from the last try: +0.5 and
	// -0.5 along the first axis, then the same along the second.
	const Vector stuckAt = entity->CurrentAbsOrigin();
	for (int axis = 0; axis < 2; ++axis)
	{
		Vector direction;
		Matrix3x4ColumnToVector(frame, axis, direction);
		for (int sign = 0; sign < 2; ++sign)
		{
			entity->SetAbsoluteOrigin(stuckAt + direction * (sign == 0 ? 0.5f : -0.5f));
			if (IsPushedPositionValid(entity))
			{
				record.m_bBlocked = false;
				return true;
			}
		}
	}

	// No try fitted, so the entity is left at the full push and the pusher carries on.
	entity->SetAbsoluteOrigin(pushed);
	DevMsg(1, "Ignoring player blocking train!\n");
	return true;
}

// Covers the whole list, including the blocker and entities not yet reached, which are simply set
// to where they already are. Origins are all that needs undoing, since angles change only in
// FinishPush.
void PushedEntityTracker::RestoreMovedEntities()
{
	for (int i = m_Moved.Count() - 1; i >= 0; --i)
		m_Moved[i].m_pEntity->SetAbsoluteOrigin(m_Moved[i].m_vecStartAbsOrigin);
}

// Runs only after a push that nothing blocked. Touches, impacts and turning wait until here, so
// that a push that is undone does not set off triggers for the moved entities.
void PushedEntityTracker::FinishPush(bool rotating)
{
	const float frameTime = FrameTime();
	for (int i = m_Pushers.Count() - 1; i >= 0; --i)
	{
		CBaseEntity *pusher = m_Pushers[i].m_pEntity;
		pusher->TouchTriggersHere(&m_Pushers[i].m_vecStartAbsOrigin);
		pusher->MoveShadowToCurrent(frameTime);
	}

	for (int i = m_Moved.Count() - 1; i >= 0; --i)
	{
		PhysicsPushedRecord &record = m_Moved[i];
		CBaseEntity *entity = record.m_pEntity;
		entity->TouchTriggersHere(&record.m_vecStartAbsOrigin);
		entity->MoveShadowToCurrent(frameTime);

		if (record.m_bPusherIsGround)
		{
			if (CAI_BaseNPC *npc = ToNPC(entity))
				npc->NoteCarriedByGround();
		}

		if (record.m_Trace.m_pEnt)
			entity->NoteImpact(record.m_Trace.m_pEnt, record.m_Trace);

		if (rotating)
		{
			if (CBasePlayer *player = ToBasePlayer(entity))
			{
				// The view turns with the pusher: the player's movement adds
				// the change to the view angles of its next command.
				CPlayerState *state = player->GetPlayerState();
				state->fixangle = FIXANGLE_RELATIVE;
				// Added and not assigned, so the turns of several pushes add up until the change
				// is consumed.
				state->anglechange.x += m_Rotation.m_angMove.x;
				state->anglechange.y += m_Rotation.m_angMove.y;
				state->anglechange.z += m_Rotation.m_angMove.z;
				QAngle angularVelocity = entity->m_vecAngVelocity;
				angularVelocity.y = m_Rotation.m_angMove.y;
				entity->AssignAngularVelocity(angularVelocity);
			}
			else
			{
				// Other entities take only the yaw, so a pusher that pitches or rolls does not tip
				// them over.
				QAngle angles = entity->CurrentAbsAngles();
				angles.y += m_Rotation.m_angMove.y;
				entity->SetAbsoluteAngles(angles);
			}
		}
	}
}

// Returns the blocker, or null when the push went through. On a block the root and all carried
// entities are back where they started, and FinishPush is not run.
CBaseEntity *PushedEntityTracker::PushLinear(CBaseEntity *root, float moveTime)
{
	AssertMsg(!m_bPushing, "a push started inside another push");
	m_bPushing = true;
	m_bUnblockable = (root->m_fFlags & FL_UNBLOCKABLE_BY_PLAYER) != 0;
	m_nBlocker = -1;
	CollectPushers(root);

	const Vector savedOrigin = root->m_vecOrigin;
	// The root moves before the search, because overlap and validity are tested against its new
	// place.
	root->AssignLocalOrigin(root->m_vecOrigin + root->m_vecVelocity * moveTime);
	// The carried entities need the world move, while the line above moves the root in its
	// parent's space. At 200 units per second for 0.015 seconds the push is 3 units.
	const Vector move = root->CurrentAbsVelocity() * moveTime;

	FindBlockers(&move);

	for (int i = m_Moved.Count() - 1; i >= 0; --i)
	{
		if (!CheckPushedEntity(m_Moved[i], move, false))
		{
			// One blocker is enough to undo the push, so the remaining entities are not tried.
			m_nBlocker = i;
			break;
		}
	}

	if (m_nBlocker < 0)
	{
		FinishPush(false);
		m_bPushing = false;
		return nullptr;
	}

	PhysicsPushedRecord &blocking = m_Moved[m_nBlocker];
	if (blocking.m_Trace.m_pEnt)
		blocking.m_pEntity->NoteImpact(blocking.m_Trace.m_pEnt, blocking.m_Trace);
	root->AssignLocalOrigin(savedOrigin);
	RestoreMovedEntities();
	m_bPushing = false;
	return blocking.m_pEntity;
}

// Works like PushLinear, except that each entity gets a push of its own, since points farther from
// the axis travel farther.
CBaseEntity *PushedEntityTracker::PushRotate(CBaseEntity *root, float moveTime)
{
	AssertMsg(!m_bPushing, "a push started inside another push");
	m_bPushing = true;
	m_bUnblockable = (root->m_fFlags & FL_UNBLOCKABLE_BY_PLAYER) != 0;
	m_nBlocker = -1;
	CollectPushers(root);

	const QAngle savedAngles = root->m_angRotation;
	const QAngle &angularVelocity = root->m_vecAngVelocity;
	m_Rotation.m_angMove = QAngle(angularVelocity.x * moveTime, angularVelocity.y * moveTime,
		angularVelocity.z * moveTime);
	// The transform is copied before and after the turn; the two together carry any point from its
	// old place to its new one.
	CopyMatrix3x4(root->EntityToWorld(), m_Rotation.m_StartLocalToWorld);
	root->AssignLocalAngles(QAngle(savedAngles.x + m_Rotation.m_angMove.x, savedAngles.y + m_Rotation.m_angMove.y,
		savedAngles.z + m_Rotation.m_angMove.z));
	CopyMatrix3x4(root->EntityToWorld(), m_Rotation.m_EndLocalToWorld);

	// No move is passed, so only the boxes at the turned pose are searched.
	FindBlockers(nullptr);

	// A physics-model pusher pushes each entity from the corner of its box
	// that leads in the direction the last one was pushed.
	const bool fromCorner = root->CollisionProp()->SolidKind() == SOLID_VPHYSICS;
	// Starts at zero, so the first entity uses the lower corner on every axis.
	Vector lastPush(0.0f, 0.0f, 0.0f);
	for (int i = m_Moved.Count() - 1; i >= 0; --i)
	{
		CBaseEntity *entity = m_Moved[i].m_pEntity;
		CCollisionProperty *collision = entity->CollisionProp();
		Vector start = collision->CollisionOrigin();
		if (fromCorner)
		{
			Vector mins, maxs;
			collision->LocalBoxToWorldBox(collision->BoxMins(), collision->BoxMaxs(), &mins, &maxs);
			for (int axis = 0; axis < 3; ++axis)
				start[axis] = lastPush[axis] < 0.0f ? maxs[axis] : mins[axis];
		}
		Vector local, moved;
		// The point is expressed in the pusher's old frame and read back in the new one. For a
		// pusher at the origin turning 90 degrees of yaw, (10, 0, 0) goes to (0, 10, 0), so the
		// push is (-10, 10, 0): a straight line, not an arc.
		InverseTransformPoint3x4(start, m_Rotation.m_StartLocalToWorld, local);
		TransformPoint3x4(local, m_Rotation.m_EndLocalToWorld, moved);
		const Vector push = moved - start;
		lastPush = push;

		if (!CheckPushedEntity(m_Moved[i], push, true))
		{
			m_nBlocker = i;
			break;
		}
	}

	if (m_nBlocker < 0)
	{
		FinishPush(true);
		m_bPushing = false;
		return nullptr;
	}

	PhysicsPushedRecord &blocking = m_Moved[m_nBlocker];
	if (blocking.m_Trace.m_pEnt)
		blocking.m_pEntity->NoteImpact(blocking.m_Trace.m_pEnt, blocking.m_Trace);
	root->AssignLocalAngles(savedAngles);
	RestoreMovedEntities();
	m_bPushing = false;
	return blocking.m_pEntity;
}

void PushedEntityTracker::StoreMovedEntities(physicspushlist_t &list)
{
	list.localMoveTime = m_flRootLocalTime;
	list.localOrigin = m_vecRootOrigin;
	list.localAngles = m_angRootAngles;
	int count = m_Moved.Count();
	// The list has a fixed size; entities beyond it are left out, though they have been moved
	// already.
	if (count > MAX_PHYSICSPUSHLIST_ENTITIES)
		count = MAX_PHYSICSPUSHLIST_ENTITIES;
	list.pushedCount = count;
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity *entity = m_Moved[i].m_pEntity;
		list.pushedEnts[i] = entity;
		// The distance actually travelled, which is less than the push when the sweep was cut
		// short.
		list.pushVec[i] = entity ? entity->CurrentAbsOrigin() - m_Moved[i].m_vecStartAbsOrigin : Vector(0.0f, 0.0f, 0.0f);
	}
}

// ---------------------------------------------------------------------------
// The pusher's move

void CBaseEntity::MovePusher()
{
	// Thinks run first, as they may change the velocity or the done time read below.
	if (!PhysicsRunDueThinks(this, THINK_RUN_ALL))
		return;

	m_flVPhysicsUpdateLocalTime = m_flLocalTime;
	// Limits the move to what is left before the done time: with 0.01 left and a frame of 0.015
	// only 0.01 is moved, so the pusher does not overshoot. A negative done time gives -1, and
	// PerformPush then moves nothing.
	float moveTime = m_flMoveDoneTime >= 0.0f ? m_flMoveDoneTime - m_flLocalTime : -1.0f;
	const float frameTime = FrameTime();
	if (moveTime > frameTime)
		moveTime = frameTime;
	PerformPush(moveTime);
}

void CBaseEntity::PerformPush(float moveTime)
{
	// Kept as a handle, since the previous blocker may have been deleted since the last tick.
	const CHandle<CBaseEntity> previousBlocker = m_pBlocker;
	g_PushedEntityTracker.BeginPush(this);

	CBaseEntity *blocker = nullptr;
	if (moveTime > 0.0f)
	{
		if (IsZeroAngles(m_vecAngVelocity))
		{
			blocker = PushMoveLinear(moveTime);
		}
		else if (!IsZeroVector(m_vecVelocity))
		{
			// Turning and moving: the clock advances once for both.
			const float startTime = m_flLocalTime;
			// The turn goes first, and the move is tried only if the turn was not blocked. A
			// blocked move does not undo the turn.
			blocker = PushMoveRotate(moveTime);
			if (!blocker)
			{
				const float turnedTime = m_flLocalTime;
				m_flLocalTime = startTime;
				blocker = PushMoveLinear(moveTime);
				// From 5.0 with a step of 0.1 the turn reaches 5.1. A blocked move sets the clock
				// back to 5.0, and this restores 5.1 because the turn did take place.
				if (m_flLocalTime < turnedTime)
					m_flLocalTime = turnedTime;
			}
		}
		else
		{
			blocker = PushMoveRotate(moveTime);
		}

		m_pBlocker = blocker;
		// The begin and end calls happen only when the blocker changes, while HandleBlocked runs
		// on every blocked push.
		if (m_pBlocker != previousBlocker)
		{
			if (previousBlocker.IsValid())
				BlockEnds(previousBlocker.Get());
			if (blocker)
				BlockBegins(blocker);
		}
		// Read again through the handle, because the calls above may have removed the entity.
		if (CBaseEntity *current = m_pBlocker.Get())
			HandleBlocked(current);

		if (m_pPhysicsObject)
			m_pPhysicsObject->Wake();
	}

	if (!m_pPhysicsObject)
	{
		if (m_flMoveDoneTime > 0.0f && m_flMoveDoneTime <= m_flLocalTime)
		{
			// The done time is cleared before the callback, so that a new move scheduled by
			// RunMoveDone is not wiped out.
			ScheduleMoveDone(-1.0f);
			RunMoveDone();
		}
	}
	else if (moveTime > 0.0f && !blocker && m_Collision.SolidKind() == SOLID_VPHYSICS &&
		g_PushedEntityTracker.MovedCount() > 0)
	{
		// Leaves the starting pose and the carried entities attached to the pusher, for a push
		// that succeeded and moved something.
		physicspushlist_t *list = static_cast<physicspushlist_t *>(CreateAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST));
		if (list)
			g_PushedEntityTracker.StoreMovedEntities(*list);
	}
}

CBaseEntity *CBaseEntity::PushMoveLinear(float moveTime)
{
	// The clock advances even with no velocity, so a pusher that is only waiting still reaches its
	// done time.
	m_flLocalTime += moveTime;
	if (IsZeroVector(m_vecVelocity))
		return nullptr;
	CBaseEntity *blocker = g_PushedEntityTracker.PushLinear(this, moveTime);
	// A blocked push used no time, so the same stretch is tried again next tick and the done time
	// moves back accordingly.
	if (blocker)
		m_flLocalTime -= moveTime;
	return blocker;
}

// The turning twin of PushMoveLinear, with the same rule: the clock keeps the step unless the push
// was blocked.
CBaseEntity *CBaseEntity::PushMoveRotate(float moveTime)
{
	m_flLocalTime += moveTime;
	if (IsZeroAngles(m_vecAngVelocity))
		return nullptr;
	CBaseEntity *blocker = g_PushedEntityTracker.PushRotate(this, moveTime);
	if (blocker)
		m_flLocalTime -= moveTime;
	return blocker;
}
