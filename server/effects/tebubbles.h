// Bubble and light temp entities: bubbles rising in a box, a bubble trail in
// a box up to the water's height, and a short-lived dynamic light.
//
// The bubbles keep the count they are given although the table sends its
// low 8 bits (the clients read 8); the trail caps it at 255.
#pragma once

#include "server/effects/tempentity.h"

class CTEBubbles : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBubbles)
	explicit CTEBubbles(const char *name) : CBaseTempEntity(name) {}
	// Fifty bubbles rising 256 in a 256-unit box at height 24, 100 ahead.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecMins{};
	Vector m_vecMaxs{};
	float m_fHeight{};
	int32 m_nModelIndex{};
	int32 m_nCount{};
	float m_fSpeed{};
};

class CTEBubbleTrail : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBubbleTrail)
	explicit CTEBubbleTrail(const char *name) : CBaseTempEntity(name) {}
	// Twenty bubbles in the same box, water at height 0.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecMins{};
	Vector m_vecMaxs{};
	float m_flWaterZ{};
	int32 m_nModelIndex{};
	int32 m_nCount{};
	float m_fSpeed{};
};

class CTEDynamicLight : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEDynamicLight)
	explicit CTEDynamicLight(const char *name) : CBaseTempEntity(name) {}
	// A yellowish light of radius 200 for 2 seconds at height 24, 50 ahead;
	// the exponent keeps the last send's.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin{};
	float m_fRadius{};
	int32 r{}, g{}, b{};
	int32 exponent{};   // signed
	float m_fTime{};
	float m_fDecay{};
};

DECLARE_SEND_TABLE(DT_TEBubbles)
DECLARE_SEND_TABLE(DT_TEBubbleTrail)
DECLARE_SEND_TABLE(DT_TEDynamicLight)

extern CTEBubbles g_TEBubbles;
extern CTEBubbleTrail g_TEBubbleTrail;
extern CTEDynamicLight g_TEDynamicLight;

// Each fills every field of its kind and plays it back with the delay.
void TE_Bubbles(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs, float height,
	int modelIndex, int count, float speed);
void TE_BubbleTrail(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs,
	float waterHeight, int modelIndex, int count, float speed);
void TE_DynamicLight(IRecipientFilter &filter, float delay, const Vector *origin, int r, int g, int b, int exponent,
	float radius, float time, float decay);
