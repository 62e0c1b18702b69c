// The collision property every server entity embeds: how the entity is solid
// (solid type and flags), its collision box in collision space and the
// radius around it, the kind of its surrounding box, and the engine's view of
// all that through ICollideable.
//
// This is the core the entity and the entity list read: the fields, the
// ICollideable slots, the box and solid setters with their change reports,
// and the point conversions. Spatial-partition upkeep, the surrounding-box
// kinds beyond the collision box, and physics-model boxes are left to the
// full collision code.
#pragma once

#include "engine/icollideable.h"
#include "server/core/datadesc.h"
#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

class CBaseEntity;
struct SendPropTable;

class CCollisionProperty : public ICollideable
{
public:
	CCollisionProperty();
	~CCollisionProperty();
	CCollisionProperty(const CCollisionProperty &) = delete;
	CCollisionProperty &operator=(const CCollisionProperty &) = delete;

	// Stores the outer entity and clears the box, radius, bloat, solid
	// flags, solid type, surround kind and the given and cached surrounding
	// boxes (reporting each networked field that was not zero).
	void Attach(CBaseEntity *outer);

	// ICollideable
	IHandleEntity *GetOwnerHandle() override;
	const Vector &BoxMins() const override { return m_vecMins; }
	const Vector &BoxMaxs() const override { return m_vecMaxs; }
	void TriggerBoundsInWorld(Vector *mins, Vector *maxs) override;
	bool TestRay(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	bool TestRayAgainstHitboxes(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	int GetModelIndexForCollision() override;
	const EngineModel *GetModelForCollision() override;
	const Vector &CollisionOrigin() const override;
	const QAngle &CollisionAngles() const override;
	const Matrix3x4 &CollisionToWorld() const override;
	SolidType_t SolidKind() const override { return static_cast<SolidType_t>(m_nSolidType); }
	int SolidFlagBits() const override { return m_usSolidFlags; }
	IClientUnknown *ClientSideObject() override { return nullptr; }
	int CollisionGroupOf() const override;
	void SurroundingBoundsInWorld(Vector *mins, Vector *maxs) override;
	bool TouchesTriggers(int triggerSolidFlags) const override;
	const Matrix3x4 *RootParentToWorld() const override;

	// Own operations.
	virtual const char *GetDeclaredClassName() { return "CCollisionProperty"; }
	// A networked field (given by address) is about to change. Nothing here;
	// the entity's embedded property forwards it to the entity.
	virtual void NetworkFieldChanged(const void *field) {}
	virtual void NetworkChanged() {}
	virtual DataDescMap *GetDataDescription() { return &m_DataMap; }

	DECLARE_DATADESC_MAP()

	// Setters (each reports a networked change before storing).
	void SetSolidKind(SolidType_t type);
	void SetSolidFlagBits(int flags);
	void AddSolidFlags(int flags) { SetSolidFlagBits(m_usSolidFlags | flags); }
	void RemoveSolidFlags(int flags) { SetSolidFlagBits(m_usSolidFlags & ~flags); }
	// Nothing when both equal the current box; else stores them and the radius
	// |maxs - mins| / 2, and marks the surrounding box stale.
	void SetCollisionBox(const Vector &mins, const Vector &maxs);
	void ChangeSurroundingBoundsKind(SurroundingBoundsType_t kind, const Vector *mins = nullptr,
		const Vector *maxs = nullptr);
	void SetTriggerBloat(bool enable, float bloat);

	// Queries.
	bool IsSolid() const { return m_nSolidType != SOLID_NONE && !(m_usSolidFlags & FSOLID_NOT_SOLID); }
	// The box turns with the entity: flag 0x40 clear and a solid type other
	// than none and axis-aligned box.
	bool BoundsInEntitySpace() const;
	float BoundingRadius() const { return m_flRadius; }
	float BoundingRadius2D() const;

	// Conversions between world space and collision space (entity space when
	// the box turns with the entity, else the world shifted to the origin).
	void CollisionToWorldPoint(const Vector &point, Vector *out) const;
	void WorldToCollisionPoint(const Vector &point, Vector *out) const;
	void WorldToCollisionDirection(const Vector &direction, Vector *out) const;
	// The box centre in collision space and in world space (scratch-ring
	// results: valid until 128 further uses).
	const Vector &BoxCentre() const;
	const Vector &WorldCentre() const;
	// Whether the world point lies in the box, bounds included.
	bool ContainsPoint(const Vector &worldPoint) const;

	// The box the surrounding box is computed from (the collision box taken
	// to world space); surrounding-box kinds are those of the full collision
	// code.
	void CollisionBoxInWorld(Vector *mins, Vector *maxs) const;

	CBaseEntity *m_pOuter;
	Vector m_vecMins;
	Vector m_vecMaxs;
	float m_flRadius;
	uint16 m_usSolidFlags;
	int16 m_PartitionHandle;          // -1 while the entity has none
	uint8 m_nSurroundType;
	uint8 m_nSolidType;
	uint8 m_triggerBloat;
	Vector m_vecSpecifiedSurroundingMins;
	Vector m_vecSpecifiedSurroundingMaxs;
	Vector m_vecSurroundingMins;
	Vector m_vecSurroundingMaxs;
};

// The network table of the collision property ("DT_CollisionProperty").
extern SendPropTable DT_CollisionProperty;
void DT_CollisionProperty_BuildSendTable();
