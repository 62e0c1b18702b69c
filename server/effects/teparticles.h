// Point-effect temp entities: the shared base that places an effect at a
// world position ("DT_TEParticleSystem", no singleton; its origin travels as
// three coordinate-encoded components) and the kinds built on it: the
// explosion, the Gauss explosion (never sent by the server), the large
// funnel, the debug line, the sparks, and the dust puff of the dust map
// entities.
#pragma once

#include "server/effects/tempentity.h"

class CTEParticleSystem : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEParticleSystem)
	explicit CTEParticleSystem(const char *name) : CBaseTempEntity(name) {}

	Vector m_vecOrigin{};
};

class CTEExplosion : public CTEParticleSystem
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEExplosion)
	// The material type starts as 'C' (concrete).
	explicit CTEExplosion(const char *name) : CTEParticleSystem(name), m_chMaterialType('C') {}
	// The fireball sprite at half scale, at height 24, 50 ahead; the normal,
	// material, radius and magnitude keep the last send's.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	int32 m_nModelIndex{};
	float m_fScale{};
	int32 m_nFrameRate{};
	int32 m_nFlags{};           // explosion flag bits, passed through
	Vector m_vecNormal{};
	char m_chMaterialType{};
	int32 m_nRadius{};
	int32 m_nMagnitude{};
};

class CTEGaussExplosion : public CTEParticleSystem
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEGaussExplosion)
	explicit CTEGaussExplosion(const char *name) : CTEParticleSystem(name) {}
	// Sends nothing.
	void RunTest(const Vector &origin, const QAngle &angles) override {}

	int32 m_nType{};
	Vector m_vecDirection{};
};

class CTELargeFunnel : public CTEParticleSystem
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTELargeFunnel)
	explicit CTELargeFunnel(const char *name) : CTEParticleSystem(name) {}
	// The smoke sprite, not reversed, at height 24, 50 ahead, 25 to the right.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	int32 m_nModelIndex{};
	int32 m_nReversed{};
};

class CTEShowLine : public CTEParticleSystem
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEShowLine)
	explicit CTEShowLine(const char *name) : CTEParticleSystem(name) {}
	// A 256-unit line across the view at height 24, 100 ahead.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecEnd{};
};

class CTESparks : public CTEParticleSystem
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTESparks)
	explicit CTESparks(const char *name) : CTEParticleSystem(name) {}
	// Only the origin (height 24, 100 ahead); the rest keeps the last send's.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	int32 m_nMagnitude{};     // 4 bits
	int32 m_nTrailLength{};   // 4 bits
	Vector m_vecDir{};
};

// The dust puff of "env_dustpuff" and the effects interface.
class CTEDust : public CTEParticleSystem
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEDust)
	// Size and speed start at 1.
	explicit CTEDust(const char *name) : CTEParticleSystem(name), m_flSize(1.0f), m_flSpeed(1.0f) {}

	float m_flSize{};
	float m_flSpeed{};
	Vector m_vecDirection{};   // 4 bits per component over -1 .. 1
};

DECLARE_SEND_TABLE(DT_TEParticleSystem)
DECLARE_SEND_TABLE(DT_TEExplosion)
DECLARE_SEND_TABLE(DT_TEGaussExplosion)
DECLARE_SEND_TABLE(DT_TELargeFunnel)
DECLARE_SEND_TABLE(DT_TEShowLine)
DECLARE_SEND_TABLE(DT_TESparks)
DECLARE_SEND_TABLE(DT_TEDust)

extern CTEExplosion g_TEExplosion;
extern CTEGaussExplosion g_TEGaussExplosion;
extern CTELargeFunnel g_TELargeFunnel;
extern CTEShowLine g_TEShowLine;
extern CTESparks g_TESparks;
extern CTEDust g_TEDust;

// Each fills every field of its kind and plays it back with the delay.
// A normal left out is sent as straight up.
void TE_Explosion(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
	int frameRate, int flags, int radius, int magnitude, const Vector *normal = nullptr,
	unsigned char materialType = 'C');
void TE_GaussExplosion(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
	int type);
void TE_LargeFunnel(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, int reversed);
void TE_ShowLine(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end);
// A direction left out is sent as the zero vector.
void TE_Sparks(IRecipientFilter &filter, float delay, const Vector *position, int magnitude, int trailLength,
	const Vector *direction);
void SendDustEffect(IRecipientFilter &filter, float delay, const Vector &position, const Vector &direction,
	float size, float speed);
