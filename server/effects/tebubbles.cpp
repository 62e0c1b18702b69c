#include "server/effects/tebubbles.h"

#include "server/player/weaponeffects.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Heights and speeds in 17 bits over -16384 .. 16384.
SendProp WorldRange(const char *name, int offset)
{
	return MakeSendPropFloat(name, offset, 4, 17, 0, -16384.0f, 16384.0f);
}

constexpr float kTestHeight = 24.0f;
constexpr float kBubbleTestDistance = 100.0f;
constexpr float kLightTestDistance = 50.0f;
constexpr float kBubbleTestBox = 256.0f;
constexpr int kMaxTrailCount = 255;

Vector BubbleTestBoxMins(const Vector &origin, const QAngle &angles)
{
	return TempEntityTestPoint(origin, angles, kTestHeight, kBubbleTestDistance);
}
} // namespace

BEGIN_SEND_TABLE(DT_TEBubbles)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	MakeTempEntityCoord("m_vecMins", TE_FIELD(CTEBubbles, m_vecMins)),
	MakeTempEntityCoord("m_vecMaxs", TE_FIELD(CTEBubbles, m_vecMaxs)),
	MakeTempEntitySigned("m_nModelIndex", TE_FIELD(CTEBubbles, m_nModelIndex), 11),
	WorldRange("m_fHeight", TE_FIELD(CTEBubbles, m_fHeight)),
	MakeTempEntityUnsigned("m_nCount", TE_FIELD(CTEBubbles, m_nCount), 8),
	WorldRange("m_fSpeed", TE_FIELD(CTEBubbles, m_fSpeed)),
END_SEND_TABLE_BUILDER(DT_TEBubbles)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBubbles)

BEGIN_SEND_TABLE(DT_TEBubbleTrail)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	MakeTempEntityCoord("m_vecMins", TE_FIELD(CTEBubbleTrail, m_vecMins)),
	MakeTempEntityCoord("m_vecMaxs", TE_FIELD(CTEBubbleTrail, m_vecMaxs)),
	MakeTempEntitySigned("m_nModelIndex", TE_FIELD(CTEBubbleTrail, m_nModelIndex), 11),
	WorldRange("m_flWaterZ", TE_FIELD(CTEBubbleTrail, m_flWaterZ)),
	MakeTempEntityUnsigned("m_nCount", TE_FIELD(CTEBubbleTrail, m_nCount), 8),
	WorldRange("m_fSpeed", TE_FIELD(CTEBubbleTrail, m_fSpeed)),
END_SEND_TABLE_BUILDER(DT_TEBubbleTrail)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBubbleTrail)

BEGIN_SEND_TABLE(DT_TEDynamicLight)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	MakeTempEntityCoord("m_vecOrigin", TE_FIELD(CTEDynamicLight, m_vecOrigin)),
	MakeTempEntityUnsigned("r", TE_FIELD(CTEDynamicLight, r), 8),
	MakeTempEntityUnsigned("g", TE_FIELD(CTEDynamicLight, g), 8),
	MakeTempEntityUnsigned("b", TE_FIELD(CTEDynamicLight, b), 8),
	MakeTempEntitySigned("exponent", TE_FIELD(CTEDynamicLight, exponent), 8),
	MakeSendPropFloat("m_fRadius", TE_FIELD(CTEDynamicLight, m_fRadius), 4, 8, SPROP_ROUNDUP, 0.0f, 2560.0f),
	MakeSendPropFloat("m_fTime", TE_FIELD(CTEDynamicLight, m_fTime), 4, 8, SPROP_ROUNDDOWN, 0.0f, 25.6f),
	MakeSendPropFloat("m_fDecay", TE_FIELD(CTEDynamicLight, m_fDecay), 4, 8, SPROP_ROUNDDOWN, 0.0f, 2560.0f),
END_SEND_TABLE_BUILDER(DT_TEDynamicLight)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEDynamicLight)

void CTEBubbles::RunTest(const Vector &origin, const QAngle &angles)
{
	m_fHeight = kBubbleTestBox;
	m_nModelIndex = g_sModelIndexBubbles;
	m_nCount = 50;
	m_fSpeed = 2.0f;
	m_vecMins = BubbleTestBoxMins(origin, angles);
	m_vecMaxs = m_vecMins + Vector(kBubbleTestBox, kBubbleTestBox, kBubbleTestBox);
	SendToEveryPlayer(*this);
}

void CTEBubbleTrail::RunTest(const Vector &origin, const QAngle &angles)
{
	m_flWaterZ = 0.0f;
	m_nModelIndex = g_sModelIndexBubbles;
	m_nCount = 20;
	m_fSpeed = 8.0f;
	m_vecMins = BubbleTestBoxMins(origin, angles);
	m_vecMaxs = m_vecMins + Vector(kBubbleTestBox, kBubbleTestBox, kBubbleTestBox);
	SendToEveryPlayer(*this);
}

void CTEDynamicLight::RunTest(const Vector &origin, const QAngle &angles)
{
	r = 255;
	g = 255;
	b = 63;
	m_fRadius = 200.0f;
	m_fTime = 2.0f;
	m_fDecay = 0.0f;
	m_vecOrigin = TempEntityTestPoint(origin, angles, kTestHeight, kLightTestDistance);
	SendToEveryPlayer(*this);
}

void TE_Bubbles(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs, float height,
	int modelIndex, int count, float speed)
{
	CTEBubbles &bubbles = g_TEBubbles;
	bubbles.m_vecMins = VectorOrZero(mins);
	bubbles.m_vecMaxs = VectorOrZero(maxs);
	bubbles.m_fHeight = height;
	bubbles.m_nModelIndex = modelIndex;
	bubbles.m_nCount = count;
	bubbles.m_fSpeed = speed;
	bubbles.Create(filter, delay);
}

void TE_BubbleTrail(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs,
	float waterHeight, int modelIndex, int count, float speed)
{
	CTEBubbleTrail &trail = g_TEBubbleTrail;
	trail.m_vecMins = VectorOrZero(mins);
	trail.m_vecMaxs = VectorOrZero(maxs);
	trail.m_flWaterZ = waterHeight;
	trail.m_nModelIndex = modelIndex;
	trail.m_nCount = count > kMaxTrailCount - 1 ? kMaxTrailCount : count;
	trail.m_fSpeed = speed;
	trail.Create(filter, delay);
}

void TE_DynamicLight(IRecipientFilter &filter, float delay, const Vector *origin, int r, int g, int b, int exponent,
	float radius, float time, float decay)
{
	CTEDynamicLight &light = g_TEDynamicLight;
	light.m_vecOrigin = VectorOrZero(origin);
	light.r = r;
	light.g = g;
	light.b = b;
	light.exponent = exponent;
	light.m_fRadius = radius;
	light.m_fTime = time;
	light.m_fDecay = decay;
	light.Create(filter, delay);
}
