// The decal temp entities: a decal on a brush entity or the world where a
// point touches it ("BSP Decal"), on an entity's hit box where a trace from
// a start point met it ("Entity Decal"), on the world ("World Decal"), and
// projected along a direction over a distance ("Projected Decal"). Decal
// indices travel in 9 bits, entity indices and hit boxes in 11.
#pragma once

#include "server/effects/tempentity.h"

class CTEBSPDecal : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBSPDecal)
	explicit CTEBSPDecal(const char *name) : CBaseTempEntity(name) {}
	// Entity 0 and decal 0 at the surface point ahead of the tester.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin;
	int32 m_nEntity;
	int32 m_nIndex;
};

class CTEDecal : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEDecal)
	explicit CTEDecal(const char *name) : CBaseTempEntity(name) {}
	// Entity 0 and decal 0 at the surface point; the start and hit box keep
	// the last send's.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin;
	Vector m_vecStart;
	int32 m_nEntity;
	int32 m_nHitbox;
	int32 m_nIndex;
};

class CTEWorldDecal : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEWorldDecal)
	explicit CTEWorldDecal(const char *name) : CBaseTempEntity(name) {}
	// Decal 0 at the surface point.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin;
	int32 m_nIndex;
};

class CTEProjectedDecal : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEProjectedDecal)
	// The distance starts at 64.
	explicit CTEProjectedDecal(const char *name) : CBaseTempEntity(name), m_flDistance(64.0f) {}
	// Distance 1024, decal 0, the tester's angles, at height 24 and 24 ahead.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin;
	int32 m_nIndex;
	float m_flDistance;
	QAngle m_angRotation;
};

extern CTEBSPDecal g_TEBSPDecal;
extern CTEDecal g_TEDecal;
extern CTEWorldDecal g_TEWorldDecal;
extern CTEProjectedDecal g_TEProjectedDecal;

// Fill every field of the kind and play it back.
void TE_BSPDecal(IRecipientFilter &filter, float delay, const Vector *position, int entityIndex, int decalIndex);
void TE_Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start, int entityIndex,
	int hitbox, int decalIndex);
void TE_WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex);
void TE_ProjectDecal(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
	float distance, int decalIndex);
