/*
 * Sends bubble volumes, bubble trails and dynamic lights to clients as temp entities. Each kind
 * has one global object that serves as the message buffer: a TE_ function overwrites its fields
 * from the arguments and calls Create, which hands the object and its send table to the engine.
 * The RunTest methods fill the same sort of object with fixed sample values placed ahead of the
 * tester and broadcast it. Field values stay in the object between sends, so a field that is not
 * written goes out with its previous value.
 */
#include "server/effects/tebubbles.h"

#include "server/effects/tempentity.h"
#include "server/player/weaponeffects.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
constexpr float kBubbleTestDistance = 100.0f;
constexpr float kLightTestDistance = 50.0f;
constexpr float kBubbleTestBox = 256.0f;
constexpr int kMaxTrailCount = 255;

// The result is the low corner of the test box, not its centre. The box then grows along the world
// axes whatever the view yaw, so it is not centred on the line of sight.
Vector BubbleTestBoxMins(const Vector &origin, const QAngle &angles)
{
	return TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kBubbleTestDistance);
}
} // namespace

// The base table is nested at offset 0, because the base part lies at the start of these singly
// derived objects. The field offsets that follow are relative to the same address.
BEGIN_SEND_TABLE(DT_TEBubbles)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_BUBBLES(TE_SEND_PROP, CTEBubbles)
END_SEND_TABLE_BUILDER(DT_TEBubbles)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBubbles)

BEGIN_SEND_TABLE(DT_TEBubbleTrail)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_BUBBLETRAIL(TE_SEND_PROP, CTEBubbleTrail)
END_SEND_TABLE_BUILDER(DT_TEBubbleTrail)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBubbleTrail)

BEGIN_SEND_TABLE(DT_TEDynamicLight)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_DYNAMICLIGHT(TE_SEND_PROP, CTEDynamicLight)
END_SEND_TABLE_BUILDER(DT_TEDynamicLight)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEDynamicLight)

void CTEBubbles::RunTest(const Vector &origin, const QAngle &angles)
{
	m_fHeight = kBubbleTestBox;
	m_nModelIndex = g_sModelIndexBubbles;
	m_nCount = 50;
	m_fSpeed = 2.0f;
	// With the origin at (0, 0, 0) and yaw 0, mins is (100, 0, 24) and maxs (356, 256, 280). Mins
	// must be set first, since maxs is derived from it.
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
	m_vecOrigin = TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kLightTestDistance);
	SendToEveryPlayer(*this);
}

void TE_Bubbles(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs, float height,
	int modelIndex, int count, float speed)
{
	CTEBubbles &bubbles = g_TEBubbles;
	// A null corner becomes the zero vector on its own, so null mins with maxs (64, 64, 64)
	// describes a box that starts at the world origin.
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
	// Only the upper end is limited: 254 stays 254, 300 becomes 255, and a negative count passes
	// through unchanged.
	trail.m_nCount = count > kMaxTrailCount - 1 ? kMaxTrailCount : count;
	trail.m_fSpeed = speed;
	trail.Create(filter, delay);
}

void TE_DynamicLight(IRecipientFilter &filter, float delay, const Vector *origin, int r, int g, int b, int exponent,
	float radius, float time, float decay)
{
	CTEDynamicLight &light = g_TEDynamicLight;
	light.m_vecOrigin = VectorOrZero(origin);
	SetDynamicLightFields(light, r, g, b, exponent, radius, time, decay);
	light.Create(filter, delay);
}
