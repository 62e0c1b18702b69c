// The host's trace service ("EngineTraceServer003", and with SetClientSide
// "EngineTraceClient003"): rays and
// swept boxes against the world's brushes (CHostWorld::ClipRay gives the exact
// rules: box expansion, bevels, the distance epsilon, the side reported,
// start-solid and all-solid) and against the entities the spatial partition
// files as solid (list PARTITION_ENGINE_SOLID_EDICTS), through a filter.
//
// A trace:
//  1. Unless the filter asks for entities only: the world's brushes whose
//     contents share a bit with the mask.
//  2. Unless the filter asks for the world only: every solid element whose
//     box the ray (shortened to the world's answer) touches, when the filter
//     accepts it (no filter accepts all), clipped as ClipRayToCollideable.
//  3. The nearest entry wins (ties: the first found, the world first). A
//     trace that starts inside anything is start-solid; its fraction left
//     solid is the largest fraction at which it has left each solid it
//     started in (1 when all-solid, 0 when not start-solid). All-solid (the
//     ray lies wholly inside one solid) gives fraction 0 and the end at the
//     start. A solid the trace starts in never stops it otherwise: a ray
//     that starts inside one solid and enters no other reads fraction 1
//     (start-solid set). Hit boxes are the exception: a line that starts
//     inside one hits it at its start (fraction 0, start-solid; see
//     hitboxtrace.h). The end position is start + fraction * delta (the
//     caller's start point, not the box centre).
//  4. Contents: of the brush hit (an entity box hit reports CONTENTS_SOLID);
//     without a hit, of the solids the trace started in. The surface: the
//     hit side's (name, surface-property index, flags); "" and 0 for boxes.
//     The hit entity: the world entity (edict 0's) for world brushes, else
//     the element's entity; null when nothing was hit or started in.
// A ray with a non-finite component answers all-solid at its start.
//
// One entity (ClipRayToCollideable), by its solid kind and flags:
//  - none: never hit;
//  - with CONTENTS_HITBOX in the mask, an entity whose hit-box test runs
//    (ICollideable::TestRayAgainstHitboxes answers true) is hit exactly as
//    that test says;
//  - a custom ray test (flag FSOLID_CUSTOMRAYTEST for lines,
//    FSOLID_CUSTOMBOXTEST for boxes) or SOLID_CUSTOM: ICollideable::TestRay;
//    false is a miss, a filled result a hit; true with nothing filled falls
//    through to the shape below (SOLID_CUSTOM: a miss);
//  - SOLID_BSP with a brush model of the world: the model's brushes placed
//    by ICollideable::CollisionToWorld, with the mask;
//  - otherwise the collision box (BoxMins..BoxMaxs) placed by
//    CollisionToWorld: axis-aligned when unturned, else an oriented box
//    clipped exactly (faces and bevels); every mask tests it.
// Entity boxes are tested whatever the mask; which entities a mask may hit
// is the filter's decision.
//
// Point contents: the world's brushes holding the point, and the brushes of
// every solid brush-model entity holding it (entity boxes add nothing).
//
// Statistics: TRACE_STAT_TRACES counts traces, sweeps and single-entity
// clips; TRACE_STAT_POINT_CONTENTS the point-contents queries;
// TRACE_STAT_ENUMERATIONS the entity enumerations.
#pragma once

#include "engine/icollideable.h"
#include "engine/ienginetrace.h"
#include "engine/ispatialpartition.h"
#include "host/core/hostapi.h"

class CSpatialPartition;
class CHostWorld;
class ServerEdict;
class IClientEntityList;

class HOST_API CTracer final : public IEngineTrace
{
public:
	CTracer();

	// What the traces see: the world (null: none), the partition with the
	// entities, the edict array (for the world entity).
	void SetWorld(const CHostWorld *world) { m_pWorld = world; }
	void SetPartition(CSpatialPartition *partition) { m_pPartition = partition; }
	void SetEdicts(ServerEdict *edicts) { m_pEdicts = edicts; }
	// The client's tracer ("EngineTraceClient003"): the elements are client
	// entities (IClientUnknown) in the client's solid list, and a hit
	// entity is the client's entity object; the client has no triggers.
	void SetClientSide(bool clientSide) { m_bClientSide = clientSide; }
	// The client's entity list ("VClientEntityList003"; none while no
	// client library runs): on the client's side the world entity a trace
	// of world geometry reports is the client entity in slot 0.
	void SetClientEntities(IClientEntityList *entities) { m_pClientEntities = entities; }
	bool IsClientSide() const { return m_bClientSide; }

	void TraceRay(const CTraceRay &ray, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace) override;
	int GetPointContents(const Vector &point, IHandleEntity **entity = nullptr) override;
	int GetPointContentsOfCollideable(ICollideable *collideable, const Vector &point) override;
	void ClipRayToEntity(const CTraceRay &ray, uint32 contentsMask, IHandleEntity *entity, CTraceResult *trace) override;
	void SweepCollideable(ICollideable *collideable, const Vector &start, const Vector &end, const QAngle &angles,
		uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace) override;
	void EnumerateEntities(const CTraceRay &ray, bool triggers, IEntityEnumerator *enumerator) override;
	int GetStatByIndex(int index, bool clear) override;
	void TraceRayAgainstEntityList(const CTraceRay &ray, IHandleEntity *const *entities, int count,
		uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace) override;

	// Clips the ray against one collideable (see above); the hit entity is
	// the collideable's owner.
	void ClipRayToCollideable(const CTraceRay &ray, uint32 contentsMask, ICollideable *collideable,
		CTraceResult *trace) override;

	// Most sides of a clipped entity box: 6 faces, 6 axial and 18 edge bevels.
	static constexpr int MAX_BOX_SIDES = 30;
	// The side normals of a box clipped, by its axes (the columns of its
	// placement).
	struct BoxSideNormals
	{
		float m_Axes[9];
		Vector m_Normals[MAX_BOX_SIDES];
		// The normals' x, y and z apart, four at a time (the rest zero).
		alignas(16) float m_Components[3][MAX_BOX_SIDES + 2];
		int m_nCount = 0;
		int m_nRealCount = 0;
		bool m_bValid = false;
	};

private:
	CBaseEntity *WorldEntity() const;
	SpatialPartitionListMask_t SolidList() const
	{
		return m_bClientSide ? PARTITION_CLIENT_SOLID_EDICTS : PARTITION_ENGINE_SOLID_EDICTS;
	}
	SpatialPartitionListMask_t TriggerList() const { return m_bClientSide ? 0 : PARTITION_ENGINE_TRIGGER_EDICTS; }
	void ClipToWorld(const CTraceRay &ray, uint32 contentsMask, CTraceResult *trace);
	// The start of every trace: counts it, refuses a ray that is not finite
	// (all solid), clips it to the world unless the filter wants entities
	// only; false when the entities need not be tested.
	bool TraceWorldPart(const CTraceRay &ray, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace);

	const CHostWorld *m_pWorld = nullptr;
	CSpatialPartition *m_pPartition = nullptr;
	ServerEdict *m_pEdicts = nullptr;
	IClientEntityList *m_pClientEntities = nullptr;
	int m_Stats[3] = {0, 0, 0};
	// Of the last turned box clipped, and of unturned boxes.
	BoxSideNormals m_TurnedBoxSides;
	BoxSideNormals m_UnturnedBoxSides;
	bool m_bClientSide = false;
};
