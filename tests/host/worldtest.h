// Helpers of the world, trace and partition tests: rays, a world read from
// map text, and a fake server entity (handle entity, unknown and collideable
// in one) whose solid kind, box, placement and custom tests a test sets.
#pragma once

#include <functional>
#include <string>

#include "engine/icollideable.h"
#include "engine/ienginetrace.h"
#include "game/iserverentity.h"
#include "host/world/tmap.h"
#include "host/world/world.h"
#include "tier1/matrix3x4.h"

inline CTraceRay LineRay(const Vector &start, const Vector &end)
{
	CTraceRay ray;
	ray.m_Start = start;
	ray.m_Delta = end - start;
	ray.m_StartOffset.Init();
	ray.m_Extents.Init();
	ray.m_IsRay = 1;
	ray.m_IsSwept = ray.m_Delta.x != 0.0f || ray.m_Delta.y != 0.0f || ray.m_Delta.z != 0.0f;
	ray.m_Pad[0] = ray.m_Pad[1] = 0;
	return ray;
}

// A box (mins..maxs about the start point) swept from start to end.
inline CTraceRay BoxRay(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs)
{
	CTraceRay ray;
	const Vector centre = (mins + maxs) * 0.5f;
	ray.m_Start = start + centre;
	ray.m_Delta = end - start;
	ray.m_StartOffset = -centre;
	ray.m_Extents = (maxs - mins) * 0.5f;
	ray.m_IsRay = 0;
	ray.m_IsSwept = ray.m_Delta.x != 0.0f || ray.m_Delta.y != 0.0f || ray.m_Delta.z != 0.0f;
	ray.m_Pad[0] = ray.m_Pad[1] = 0;
	return ray;
}

// Loads map text (without its "tmap 1" line) into the world; returns the
// number of problems.
inline int LoadMapText(CHostWorld &world, const std::string &body, const char *name = "test")
{
	const std::string text = "tmap 1\n" + body;
	return CTmapLoader::Load(text.data(), text.size(), "test.tmap", name, world);
}

class CFakeEntity final : public IServerUnknown, public ICollideable
{
public:
	CFakeEntity(SolidType_t solid, const Vector &mins, const Vector &maxs) : m_Solid(solid), m_vecMins(mins), m_vecMaxs(maxs)
	{
		Place(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f));
	}

	void Place(const Vector &origin, const QAngle &angles)
	{
		m_vecOrigin = origin;
		m_Angles = angles;
		AnglesOriginToMatrix3x4(angles, origin, m_ToWorld);
	}
	// The world box around the entity's placed box.
	void WorldBounds(Vector &mins, Vector &maxs) const { TransformBoxByMatrix3x4(m_ToWorld, m_vecMins, m_vecMaxs, mins, maxs); }
	CBaseEntity *AsEntity() { return reinterpret_cast<CBaseEntity *>(this); }
	IHandleEntity *AsHandle() { return static_cast<IServerUnknown *>(this); }

	SolidType_t m_Solid;
	int m_nSolidFlags = 0;
	int m_nModelIndex = 0;
	Vector m_vecMins;
	Vector m_vecMaxs;
	Vector m_vecOrigin;
	QAngle m_Angles;
	Matrix3x4 m_ToWorld;
	// Custom tests (unset: answer false, "not made").
	std::function<bool(const CTraceRay &, unsigned int, CTraceResult &)> m_TestRay;
	std::function<bool(const CTraceRay &, unsigned int, CTraceResult &)> m_TestHitboxes;

	// IHandleEntity / IServerUnknown
	void SetEntityHandle(const CBaseHandle &handle) override { m_Handle = handle; }
	const CBaseHandle &GetEntityHandle() const override { return m_Handle; }
	ICollideable *GetCollisionObject() override { return this; }
	IServerNetworkable *GetNetworkObject() override { return nullptr; }
	CBaseEntity *GetEntityObject() override { return AsEntity(); }

	// ICollideable
	IHandleEntity *GetOwnerHandle() override { return AsHandle(); }
	const Vector &BoxMins() const override { return m_vecMins; }
	const Vector &BoxMaxs() const override { return m_vecMaxs; }
	void TriggerBoundsInWorld(Vector *mins, Vector *maxs) override { WorldBounds(*mins, *maxs); }
	bool TestRay(const CTraceRay &ray, unsigned int mask, CTraceResult &trace) override
	{
		return m_TestRay ? m_TestRay(ray, mask, trace) : false;
	}
	bool TestRayAgainstHitboxes(const CTraceRay &ray, unsigned int mask, CTraceResult &trace) override
	{
		return m_TestHitboxes ? m_TestHitboxes(ray, mask, trace) : false;
	}
	int GetModelIndexForCollision() override { return m_nModelIndex; }
	const EngineModel *GetModelForCollision() override { return nullptr; }
	const Vector &CollisionOrigin() const override { return m_vecOrigin; }
	const QAngle &CollisionAngles() const override { return m_Angles; }
	const Matrix3x4 &CollisionToWorld() const override { return m_ToWorld; }
	SolidType_t SolidKind() const override { return m_Solid; }
	int SolidFlagBits() const override { return m_nSolidFlags; }
	IClientUnknown *ClientSideObject() override { return nullptr; }
	int CollisionGroupOf() const override { return 0; }
	void SurroundingBoundsInWorld(Vector *mins, Vector *maxs) override { WorldBounds(*mins, *maxs); }
	bool TouchesTriggers(int) const override { return true; }
	const Matrix3x4 *RootParentToWorld() const override { return nullptr; }

private:
	CBaseHandle m_Handle;
};
