#include "server/effects/tedecals.h"

#include <cstddef>

#include "server/core/net/recipientfilter.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
constexpr float kProjectedTestHeight = 24.0f;
constexpr float kProjectedTestDistance = 24.0f;
constexpr float kProjectedTestRange = 1024.0f;

SendProp CoordVector(const char *name, int offset)
{
	return MakeSendPropVector(name, offset, 12, -1, SPROP_COORD);
}

SendProp UnsignedBits(const char *name, int offset, int bits)
{
	return MakeSendPropInteger(name, offset, 4, bits, SPROP_UNSIGNED);
}

void SendToEveryone(CBaseTempEntity &entity)
{
	CBroadcastRecipientFilter filter;
	entity.Create(filter, 0.0f);
}

// A pointer the caller left empty is sent as the zero vector.
Vector Value(const Vector *vector)
{
	return vector ? *vector : Vector(0.0f, 0.0f, 0.0f);
}
} // namespace

#define FIELD_OFFSET(className, field) static_cast<int>(offsetof(className, field))

DECLARE_SEND_TABLE(DT_TEBSPDecal)
BEGIN_SEND_TABLE(DT_TEBSPDecal)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	CoordVector("m_vecOrigin", FIELD_OFFSET(CTEBSPDecal, m_vecOrigin)),
	UnsignedBits("m_nEntity", FIELD_OFFSET(CTEBSPDecal, m_nEntity), 11),
	UnsignedBits("m_nIndex", FIELD_OFFSET(CTEBSPDecal, m_nIndex), 9),
END_SEND_TABLE(DT_TEBSPDecal)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBSPDecal, DT_TEBSPDecal)

DECLARE_SEND_TABLE(DT_TEDecal)
BEGIN_SEND_TABLE(DT_TEDecal)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	CoordVector("m_vecOrigin", FIELD_OFFSET(CTEDecal, m_vecOrigin)),
	CoordVector("m_vecStart", FIELD_OFFSET(CTEDecal, m_vecStart)),
	UnsignedBits("m_nEntity", FIELD_OFFSET(CTEDecal, m_nEntity), 11),
	UnsignedBits("m_nHitbox", FIELD_OFFSET(CTEDecal, m_nHitbox), 11),
	UnsignedBits("m_nIndex", FIELD_OFFSET(CTEDecal, m_nIndex), 9),
END_SEND_TABLE(DT_TEDecal)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEDecal, DT_TEDecal)

DECLARE_SEND_TABLE(DT_TEWorldDecal)
BEGIN_SEND_TABLE(DT_TEWorldDecal)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	CoordVector("m_vecOrigin", FIELD_OFFSET(CTEWorldDecal, m_vecOrigin)),
	UnsignedBits("m_nIndex", FIELD_OFFSET(CTEWorldDecal, m_nIndex), 9),
END_SEND_TABLE(DT_TEWorldDecal)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEWorldDecal, DT_TEWorldDecal)

DECLARE_SEND_TABLE(DT_TEProjectedDecal)
BEGIN_SEND_TABLE(DT_TEProjectedDecal)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	CoordVector("m_vecOrigin", FIELD_OFFSET(CTEProjectedDecal, m_vecOrigin)),
	MakeSendPropAngleVector("m_angRotation", FIELD_OFFSET(CTEProjectedDecal, m_angRotation), 12, 10, 0),
	MakeSendPropFloat("m_flDistance", FIELD_OFFSET(CTEProjectedDecal, m_flDistance), 4, 10, SPROP_ROUNDUP, 0.0f,
		1024.0f),
	UnsignedBits("m_nIndex", FIELD_OFFSET(CTEProjectedDecal, m_nIndex), 9),
END_SEND_TABLE(DT_TEProjectedDecal)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEProjectedDecal, DT_TEProjectedDecal)

CTEBSPDecal g_TEBSPDecal("BSP Decal");
CTEDecal g_TEDecal("Entity Decal");
CTEProjectedDecal g_TEProjectedDecal("Projected Decal");
CTEWorldDecal g_TEWorldDecal("World Decal");

void CTEBSPDecal::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nEntity = 0;
	m_nIndex = 0;
	m_vecOrigin = TempEntitySurfacePoint(origin, angles);
	SendToEveryone(*this);
}

void CTEDecal::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nEntity = 0;
	m_nIndex = 0;
	m_vecOrigin = TempEntitySurfacePoint(origin, angles);
	SendToEveryone(*this);
}

void CTEWorldDecal::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nIndex = 0;
	m_vecOrigin = TempEntitySurfacePoint(origin, angles);
	SendToEveryone(*this);
}

void CTEProjectedDecal::RunTest(const Vector &origin, const QAngle &angles)
{
	m_flDistance = kProjectedTestRange;
	m_nIndex = 0;
	m_angRotation = angles;
	m_vecOrigin = TempEntityTestPoint(origin, angles, kProjectedTestHeight, kProjectedTestDistance);
	SendToEveryone(*this);
}

void TE_BSPDecal(IRecipientFilter &filter, float delay, const Vector *position, int entityIndex, int decalIndex)
{
	g_TEBSPDecal.m_vecOrigin = Value(position);
	g_TEBSPDecal.m_nEntity = entityIndex;
	g_TEBSPDecal.m_nIndex = decalIndex;
	g_TEBSPDecal.Create(filter, delay);
}

void TE_Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start, int entityIndex,
	int hitbox, int decalIndex)
{
	g_TEDecal.m_vecOrigin = Value(position);
	g_TEDecal.m_vecStart = Value(start);
	g_TEDecal.m_nEntity = entityIndex;
	g_TEDecal.m_nHitbox = hitbox;
	g_TEDecal.m_nIndex = decalIndex;
	g_TEDecal.Create(filter, delay);
}

void TE_WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex)
{
	g_TEWorldDecal.m_vecOrigin = Value(position);
	g_TEWorldDecal.m_nIndex = decalIndex;
	g_TEWorldDecal.Create(filter, delay);
}

void TE_ProjectDecal(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
	float distance, int decalIndex)
{
	g_TEProjectedDecal.m_vecOrigin = Value(position);
	g_TEProjectedDecal.m_angRotation = angles ? *angles : QAngle(0.0f, 0.0f, 0.0f);
	g_TEProjectedDecal.m_flDistance = distance;
	g_TEProjectedDecal.m_nIndex = decalIndex;
	g_TEProjectedDecal.Create(filter, delay);
}
