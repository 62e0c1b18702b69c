// The collision property every entity of both libraries embeds: how the
// entity is solid (solid type and flags), its collision box in collision
// space and the radius around it, the kind of its surrounding box with the
// cached box, and the entity's element in the engine's spatial partition. The
// engine's traces and spatial queries see the entity through its ICollideable
// operations.
//
// Changes never touch the partition at once: they mark the entity stale
// (entity state flags) and queue it once on CDirtySpatialPartitionEntityList,
// which brings every queued element up to date when the partition is about
// to answer a query. The surrounding box is cached relative to the collision
// origin, so moving the entity without turning it needs no recomputation.
//
// Collision space is entity space when the box turns with the entity
// (BoundsInEntitySpace), else the world shifted to the collision origin.
//
// The server's build keeps the networked side (change reports, the send
// table, saved games) and files its element in the server's partition lists;
// the client's build (CLIENT_DLL) receives the fields, files the element in
// the client's lists and reports changes to the leaf system and shadows.
#pragma once

#include "engine/basehandle.h"
#include "engine/icollideable.h"
#include "engine/ispatialpartition.h"
#include "game_shared/save/datadesc.h"
#include "game_shared/core/gamesystem.h"
#include "sharedcollision.h"
#include "tier1/matrix3x4.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
class C_BaseEntity;
struct ReceivePropTable;
#else
class CBaseEntity;
struct SendPropTable;
#endif

class CCollisionProperty : public ICollideable
{
public:
	CCollisionProperty();
	// Gives the partition element back.
	~CCollisionProperty();
	CCollisionProperty(const CCollisionProperty &) = delete;
	CCollisionProperty &operator=(const CCollisionProperty &) = delete;

	// Stores the outer entity and clears the box, radius, bloat, solid
	// flags, solid type, surround kind and the given and cached surrounding
	// boxes (reporting each networked field that was not zero).
#ifdef CLIENT_DLL
	void Attach(C_BaseEntity *outer);
#else
	void Attach(CBaseEntity *outer);
#endif

	// ICollideable
	IHandleEntity *GetOwnerHandle() override;
	const Vector &BoxMins() const override { return m_vecMins; }
	const Vector &BoxMaxs() const override { return m_vecMaxs; }
	// The collision box in world space; with solid flag 0x80 grown by the
	// bloat b: x and y by b on both sides, z by b / 2 at the top only.
	void TriggerBoundsInWorld(Vector *mins, Vector *maxs) override;
	bool TestRay(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	bool TestRayAgainstHitboxes(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	int GetModelIndexForCollision() override;
	const EngineModel *GetModelForCollision() override;
	const Vector &CollisionOrigin() const override;
	// The entity's absolute angles when the box is in entity space, else zero.
	const QAngle &CollisionAngles() const override;
	// The entity's coordinate frame when the box is in entity space, else the
	// next transform of a ring of 4, set to the collision origin.
	const Matrix3x4 &CollisionToWorld() const override;
	SolidType_t SolidKind() const override { return static_cast<SolidType_t>(m_nSolidType); }
	int SolidFlagBits() const override { return m_usSolidFlags; }
	// The client's owner as its unknown face; none on the server.
	IClientUnknown *ClientSideObject() override;
	int CollisionGroupOf() const override;
	// The surrounding box in world space: recomputed when it is stale (entity
	// state flag 0x4000), else the cached box at the current origin.
	void SurroundingBoundsInWorld(Vector *mins, Vector *maxs) override;
	// False for triggers and for debris (collision group 1).
	bool TouchesTriggers(int triggerSolidFlags) const override;
	// With solid flag 0x100, the collision-to-world transform of the root of
	// the parent chain; else none.
	const Matrix3x4 *RootParentToWorld() const override;

	// Own operations.
	virtual const char *GetDeclaredClassName() { return "CCollisionProperty"; }
	// A networked field (given by address) is about to change. Nothing here;
	// the entity's embedded property forwards it to the entity.
	virtual void NetworkFieldChanged(const void *field) {}
	virtual void NetworkChanged() {}
#ifndef CLIENT_DLL
	virtual DataDescMap *GetDataDescription() { return &m_DataMap; }

	DECLARE_DATADESC_MAP()
#else
	// The entity's prediction description embeds this one ("CCollisionProperty",
	// no predicted fields of its own).
	DECLARE_PREDICTION_MAP()
#endif

	// ------------------------------------------------------------------
	// Setters (each compares first and reports a networked change before
	// storing).

	// A new solid type marks the surrounding box stale. A brush model (1)
	// under a parent whose root is no brush model becomes a physics model
	// (6). On the server a brush model without a parent also makes all its
	// descendants aligned to the root of their chain (flag 0x100), then the
	// collision rules and partition lists are refreshed, and an entity that
	// stopped being solid asks for its touches to end.
	void SetSolidKind(SolidType_t type);
	// Flags 0x40 and 0x80 stale the surrounding box; flags 0x4 and 0x8
	// refresh the collision rules and partition lists (on the client: the
	// physics objects' collision filters).
	void SetSolidFlagBits(int flags);
	void AddSolidFlags(int flags) { SetSolidFlagBits(m_usSolidFlags | flags); }
	void RemoveSolidFlags(int flags) { SetSolidFlagBits(m_usSolidFlags & ~flags); }
	// Nothing when both equal the current box; else stores them and the
	// radius |maxs - mins| / 2, and marks the surrounding box stale.
	void SetCollisionBox(const Vector &mins, const Vector &maxs);
	// Kind 3 takes the given box (relative to the collision origin) as both
	// the given and the cached surrounding box (the server also queues the
	// partition element; the client's takes the box at its next refresh);
	// other kinds stale the box.
	void ChangeSurroundingBoundsKind(SurroundingBoundsType_t kind, const Vector *mins = nullptr,
		const Vector *maxs = nullptr);
	// The bloat is kept as a byte; enable sets solid flag 0x80, else clears it.
	void SetTriggerBloat(bool enable, float bloat);

	// ------------------------------------------------------------------
	// Spatial partition.

	// Asks the partition for an element for the owner (an existing element
	// is kept).
	void CreatePartitionHandle();
	// Gives a valid element back.
	void DestroyPartitionHandle();
	SpatialPartitionHandle_t GetPartitionHandle() const { return m_Partition; }
	// Queues the entity once for a partition update (not the world). The
	// client's build also reports the renderable changed and queues its
	// shadow for an update, queued before or not.
	void MarkPartitionEntryStale();
	// The surrounding box and visibility information are stale: entity state
	// flags 0x4000 and 0x10000, and the entry is queued (the server also
	// marks the edict's flag 0x80; the client redraws the texture shadow).
	void MarkPartitionDirty();
#ifndef CLIENT_DLL
	// Puts the element into the lists its solidity asks for: 16 (every
	// non-static entity) when solid, a trigger, or kept while not solid
	// (entity state flag 0x40000); 1 when solid and flag 0x4 is clear; 2 for
	// a trigger.
	void RefreshPartitionLists();
#endif
	// Brings a stale element up to date: moves it to the surrounding box
	// grown by 1 (a point at the origin with radius 0). The server's build
	// creates a missing element first; the client's leaves an entity without
	// one alone.
	void UpdatePartitionEntry();
#ifndef CLIENT_DLL
	// A not-solid entity that is no trigger and touches something asks for
	// its touches to be checked, so that they end.
	void RequestUntouchIfNotSolid();
#endif

	// ------------------------------------------------------------------
	// Queries.

	bool IsSolid() const { return m_nSolidType != SOLID_NONE && !(m_usSolidFlags & FSOLID_NOT_SOLID); }
	// The box turns with the entity: flag 0x40 clear and a solid type other
	// than none and axis-aligned box.
	bool BoundsInEntitySpace() const;
	float BoundingRadius() const { return m_flRadius; }
	// Half the length of the box's x-y diagonal.
	float BoundingRadius2D() const;
	// Whether turning the entity, or its physics motion, stales the box.
	bool RotationStalesSurroundingBox() const;
	bool PhysicsStalesSurroundingBox() const;

	// ------------------------------------------------------------------
	// Surrounding boxes, all in world space.

	// The box of the surrounding-box kind.
	void ComputeSurroundingBox(Vector *mins, Vector *maxs);
	// With physics, the physics model's box; else the trigger bounds.
	void CollisionSurroundingBox(bool usePhysics, Vector *mins, Vector *maxs);
	// The physics object's collision-model box (or its sphere, or a point at
	// the origin), joined with the trigger bounds under flag 0x80.
	void PhysicsSurroundingBox(Vector *mins, Vector *maxs);
	// The collision box grown so that each axis spans -m..+m (m the larger
	// of its ends' sizes) when it is in entity space, at the collision origin.
	void RotationExpandedBox(Vector *mins, Vector *maxs);

	// ------------------------------------------------------------------
	// Points and boxes between world and collision space. Results returned
	// by reference come from a shared ring of 128 vectors and stay valid for
	// 128 further uses.

	void CollisionToWorldPoint(const Vector &point, Vector *out) const;
	void WorldToCollisionPoint(const Vector &point, Vector *out) const;
	void WorldToCollisionDirection(const Vector &direction, Vector *out) const;
	const Vector &BoxCentre() const;
	const Vector &WorldCentre() const;
	// mins + (maxs - mins) * fraction per axis, and back (0.5 on an axis of
	// size 0).
	void FractionToCollisionPoint(const Vector &fractions, Vector *out) const;
	void CollisionPointToFraction(const Vector &point, Vector *out) const;
	void BoxFractionToWorld(const Vector &fractions, Vector *out) const;
	void WorldToBoxFraction(const Vector &worldPoint, Vector *out) const;
	// Each axis a uniform random fraction between the two (the engine's
	// random stream), taken to world space.
	void RandomPointInBox(const Vector &minFractions, const Vector &maxFractions, Vector *out) const;
	// The world box around a box given in collision space.
	void LocalBoxToWorldBox(const Vector &mins, const Vector &maxs, Vector *worldMins, Vector *worldMaxs) const;
	// Whether the world point lies in the box, bounds included.
	bool ContainsPoint(const Vector &worldPoint) const;
	// The point of the box nearest to a world point, and the distance to it
	// (0 inside).
	void NearestPointOnBox(const Vector &worldPoint, Vector *out) const;
	float DistanceToPoint(const Vector &worldPoint) const;
	// How far the box reaches along a world direction, measured from the
	// world origin.
	float SupportDistance(const Vector &worldDirection) const;
	// The box around the hit boxes of an animated entity, in world space
	// (respectively entity space); false for an entity that is not animated
	// or has no hit boxes.
	bool HitboxSurroundingBox(Vector &mins, Vector &maxs);
	bool HitboxSurroundingBoxLocal(Vector &mins, Vector &maxs);

	// ------------------------------------------------------------------
	// Fields, in order.

#ifdef CLIENT_DLL
	C_BaseEntity *m_pOuter;
#else
	CBaseEntity *m_pOuter;
#endif
	Vector m_vecMins;
	Vector m_vecMaxs;
	float m_flRadius;
	uint16 m_usSolidFlags;
	SpatialPartitionHandle_t m_Partition;  // PARTITION_INVALID_HANDLE while the entity has none
	uint8 m_nSurroundType;
	uint8 m_nSolidType;
	uint8 m_triggerBloat;
	Vector m_vecSpecifiedSurroundingMins;
	Vector m_vecSpecifiedSurroundingMaxs;
	Vector m_vecSurroundingMins;            // the cached surrounding box, relative to the collision origin
	Vector m_vecSurroundingMaxs;

private:
	// Moves the element to the surrounding box grown by 1 on every side, or
	// to the collision origin when the radius is 0.
	void MoveElementToSurroundingBox();
};

// The entities whose partition elements are stale. It is the partition's
// query callback: before every query it updates each queued entity, except
// those computing their bones (entity state flag 0x8), which stay queued for
// the next query. The client's list waits while absolute transforms may not
// be recomputed (a network update is being applied).
class CDirtySpatialPartitionEntityList : public CAutoGameSystem, public IPartitionQueryCallback
{
public:
	CDirtySpatialPartitionEntityList();

	// Installs the query callback (always succeeds); shutdown removes it.
	bool InitSystem() override;
	void ShutdownSystem() override;
	// The level's entities are gone: forget the queue.
	void OnLevelUnloadAfterEntities() override;

	void BeforePartitionQuery() override { ProcessDirtyEntries(); }
	void ProcessDirtyEntries();

	void AppendEntity(const CBaseHandle &handle) { m_DirtyEntities.AddToTail(handle); }
	int Count() const { return m_DirtyEntities.Count(); }

private:
	CUtlVector<CBaseHandle> m_DirtyEntities;
	CUtlVector<CBaseHandle> m_DeferredEntities;
	bool m_bProcessing = false;  // a query made while updating finds the queue being worked on
};

// The library's one list.
extern CDirtySpatialPartitionEntityList g_DirtySpatialPartitionEntityList;

#ifdef CLIENT_DLL
// The receive table of the collision property ("DT_CollisionProperty"); its
// proxies go through the setters, so received changes stale the box and queue
// the partition element like local ones.
ReceivePropTable *CollisionPropertyReceiveTable();
#else
// The network table of the collision property ("DT_CollisionProperty").
extern SendPropTable DT_CollisionProperty;
void DT_CollisionProperty_BuildSendTable();
#endif
