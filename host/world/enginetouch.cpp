// Touches the engine finds when the server moves an entity: a solid that
// moved meets the triggers it overlaps (along its move, when it says where it
// came from), a trigger that moved meets the solids inside it. The spatial
// partition narrows the search to the entities filed in the other list near
// the mover; an exact test then decides each candidate, and the server hears
// of every pair through its entity interface (MarkEntitiesTouching).
#include "host/core/engineserver.h"

#include <algorithm>
#include <cmath>

#include "engine/contents.h"
#include "engine/icollideable.h"
#include "engine/ispatialpartition.h"
#include "game/iserverentity.h"
#include "game/iservergamedll.h"
#include "host/world/world.h"
#include "tier1/matrix3x4.h"

// Entities and collideables belong to the game library, which carries its
// own copies of the type information: the sanitizers' dynamic-type check
// cannot run on calls into them.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
NO_DYNAMIC_TYPE_CHECK IServerUnknown *UnknownOf(IHandleEntity *entity)
{
	return static_cast<IServerUnknown *>(entity);
}

// A world box (mins..maxs where the move starts) moving by delta.
struct MovingBox
{
	Vector m_vecMins;
	Vector m_vecMaxs;
	Vector m_vecDelta;
};

// Whether the box meets the fixed box anywhere along its move (faces that
// only touch count).
bool MovingBoxTouchesBox(const MovingBox &box, const Vector &mins, const Vector &maxs)
{
	float enter = 0.0f;
	float leave = 1.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		const float d = box.m_vecDelta[axis];
		if (d == 0.0f)
		{
			if (box.m_vecMaxs[axis] < mins[axis] || box.m_vecMins[axis] > maxs[axis])
				return false;
			continue;
		}
		// The part of the move during which the box overlaps on this axis.
		float first = (mins[axis] - box.m_vecMaxs[axis]) / d;
		float last = (maxs[axis] - box.m_vecMins[axis]) / d;
		if (first > last)
			std::swap(first, last);
		enter = std::max(enter, first);
		leave = std::min(leave, last);
		if (enter > leave)
			return false;
	}
	return true;
}

// Whether the moving box touches the trigger: a trigger with a brush model of
// the world by that model's brushes (placed where the trigger is), any other
// by its trigger bounds.
NO_DYNAMIC_TYPE_CHECK bool BoxTouchesTrigger(const CHostWorld *world, const MovingBox &box, ICollideable *trigger)
{
	if (trigger->SolidKind() == SOLID_BSP && world && world->IsFinished())
	{
		const EngineModel *model = world->GetModelByIndex(trigger->GetModelIndexForCollision());
		if (model && model->m_nBrushModel > 0)
		{
			// The transform is copied: the collideable may hand out scratch storage.
			const Matrix3x4 placement = trigger->CollisionToWorld();
			const Vector centre = (box.m_vecMins + box.m_vecMaxs) * 0.5f;
			WorldClipRay ray;
			ray.m_vecExtents = (box.m_vecMaxs - box.m_vecMins) * 0.5f;
			ray.m_bIsRay = DotProduct(ray.m_vecExtents, ray.m_vecExtents) < 1e-6f;
			if (ray.m_bIsRay)
				ray.m_vecExtents.Init();
			InverseTransformPoint3x4(centre, placement, ray.m_vecStart);
			InverseRotateVector3x4(box.m_vecDelta, placement, ray.m_vecDelta);
			WorldClipState state;
			// Every brush of a trigger's model is part of its volume, whatever its
			// contents.
			world->ClipRay(model->m_nBrushModel, ray, MASK_ALL, &placement, state);
			return state.m_bStartSolid || state.m_bHit;
		}
	}
	Vector mins, maxs;
	trigger->TriggerBoundsInWorld(&mins, &maxs);
	return MovingBoxTouchesBox(box, mins, maxs);
}
} // namespace

NO_DYNAMIC_TYPE_CHECK void CEngineServer::SolidMoved(ServerEdict *edict, ICollideable *collideable,
	const Vector *previousOrigin, bool testSurroundingBoundsOnly)
{
	if (IndexOfEdict(edict) <= 0 || edict->IsFree() || !edict->m_pUnk)
		return;
	ICollideable *solid = collideable ? collideable : edict->m_pUnk->GetCollisionObject();
	if (!solid)
		return;
	Vector sweep(0.0f, 0.0f, 0.0f);
	if (previousOrigin)
	{
		sweep = solid->CollisionOrigin() - *previousOrigin;
		// A move from nowhere sensible is no move.
		if (!IsFinite(sweep))
			sweep.Init();
	}
	FindTouches(edict, solid, false, sweep, testSurroundingBoundsOnly);
}

NO_DYNAMIC_TYPE_CHECK void CEngineServer::TriggerMoved(ServerEdict *edict, bool testSurroundingBoundsOnly)
{
	if (IndexOfEdict(edict) <= 0 || edict->IsFree() || !edict->m_pUnk)
		return;
	ICollideable *trigger = edict->m_pUnk->GetCollisionObject();
	if (!trigger)
		return;
	FindTouches(edict, trigger, true, Vector(0.0f, 0.0f, 0.0f), testSurroundingBoundsOnly);
}

NO_DYNAMIC_TYPE_CHECK void CEngineServer::FindTouches(ServerEdict *mover, ICollideable *collideable,
	bool moverIsTrigger, const Vector &sweep, bool testSurroundingBoundsOnly)
{
	if (!m_pPartition || !m_pServerGameEnts)
		return;
	// Where the mover's trigger box starts and ends.
	Vector endMins, endMaxs;
	collideable->TriggerBoundsInWorld(&endMins, &endMaxs);
	if (!IsFinite(endMins) || !IsFinite(endMaxs))
		return;
	MovingBox box;
	box.m_vecMins = endMins - sweep;
	box.m_vecMaxs = endMaxs - sweep;
	box.m_vecDelta = sweep;
	Vector queryMins, queryMaxs;
	for (int axis = 0; axis < 3; ++axis)
	{
		queryMins[axis] = std::min(box.m_vecMins[axis], endMins[axis]);
		queryMaxs[axis] = std::max(box.m_vecMaxs[axis], endMaxs[axis]);
	}

	// Each check (they may nest through touch functions) collects into a list
	// of its own, kept with its memory for the next check at that depth.
	const int depth = m_nTouchDepth;
	while (static_cast<int>(m_TouchCandidates.size()) <= depth)
		m_TouchCandidates.emplace_back().reserve(kTouchCandidateRoom);
	m_TouchCandidates[static_cast<size_t>(depth)].clear();

	// The partition hands over what it found only once its search is over.
	class CTouchEnum final : public IPartitionEnumerator
	{
	public:
		CTouchEnum(CEngineServer *engine, ServerEdict *mover, ICollideable *collideable, bool moverIsTrigger,
			const MovingBox &box, bool surroundingOnly, std::vector<TouchCandidate> &found)
			: m_pEngine(engine), m_pMover(mover), m_pCollideable(collideable), m_bMoverIsTrigger(moverIsTrigger),
			  m_Box(box), m_bSurroundingOnly(surroundingOnly), m_Found(found)
		{
		}

		NO_DYNAMIC_TYPE_CHECK IterationRetval_t EnumerateElement(IHandleEntity *element) override
		{
			IServerUnknown *unknown = element ? UnknownOf(element) : nullptr;
			if (!unknown || unknown == m_pMover->m_pUnk)
				return ITERATION_CONTINUE;
			// Only entities of the edicts: the handle's entry is the edict index.
			const CBaseHandle &handle = unknown->GetEntityHandle();
			if (!handle.IsValid())
				return ITERATION_CONTINUE;
			ServerEdict *edict = m_pEngine->PEntityOfEntIndex(handle.GetEntryIndex());
			if (!edict || edict == m_pEngine->m_pEdicts || edict->IsFree() || edict->m_pUnk != unknown)
				return ITERATION_CONTINUE;
			ICollideable *other = unknown->GetCollisionObject();
			if (!other)
				return ITERATION_CONTINUE;

			ICollideable *trigger = m_bMoverIsTrigger ? m_pCollideable : other;
			ICollideable *solid = m_bMoverIsTrigger ? other : m_pCollideable;
			if (!solid->TouchesTriggers(trigger->SolidFlagBits()))
				return ITERATION_CONTINUE;
			if (!m_bSurroundingOnly)
			{
				// The solid's box along its move (a trigger's move is not swept).
				MovingBox box = m_Box;
				if (m_bMoverIsTrigger)
				{
					solid->TriggerBoundsInWorld(&box.m_vecMins, &box.m_vecMaxs);
					box.m_vecDelta.Init();
					if (!IsFinite(box.m_vecMins) || !IsFinite(box.m_vecMaxs))
						return ITERATION_CONTINUE;
				}
				if (!BoxTouchesTrigger(m_pEngine->m_pWorld, box, trigger))
					return ITERATION_CONTINUE;
			}
			m_Found.push_back(TouchCandidate{edict, unknown, edict->m_NetworkSerialNumber});
			return ITERATION_CONTINUE;
		}

	private:
		CEngineServer *m_pEngine;
		ServerEdict *m_pMover;
		ICollideable *m_pCollideable;
		bool m_bMoverIsTrigger;
		const MovingBox &m_Box;
		bool m_bSurroundingOnly;
		std::vector<TouchCandidate> &m_Found;
	};

	CTouchEnum enumerator(this, mover, collideable, moverIsTrigger, box, testSurroundingBoundsOnly,
		m_TouchCandidates[static_cast<size_t>(depth)]);
	m_pPartition->EnumerateElementsInBox(
		moverIsTrigger ? PARTITION_ENGINE_SOLID_EDICTS : PARTITION_ENGINE_TRIGGER_EDICTS, queryMins, queryMaxs, false,
		&enumerator);

	// Touch functions run from here on: they may move, remove or release
	// entities, so every pair is checked again just before it is told, and the
	// list is read by index (a nested check may grow the lists).
	IServerUnknown *moverUnknown = mover->m_pUnk;
	const int32 moverSerial = mover->m_NetworkSerialNumber;
	++m_nTouchDepth;
	for (size_t i = 0; i < m_TouchCandidates[static_cast<size_t>(depth)].size(); ++i)
	{
		if (mover->IsFree() || mover->m_pUnk != moverUnknown || mover->m_NetworkSerialNumber != moverSerial)
			break;
		const TouchCandidate candidate = m_TouchCandidates[static_cast<size_t>(depth)][i];
		ServerEdict *other = candidate.m_pEdict;
		if (other->IsFree() || other->m_pUnk != candidate.m_pUnknown || other->m_NetworkSerialNumber != candidate.m_nSerial)
			continue;
		m_pServerGameEnts->MarkEntitiesTouching(mover, other);
	}
	--m_nTouchDepth;
	m_TouchCandidates[static_cast<size_t>(depth)].clear();
}
