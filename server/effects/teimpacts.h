// Impact and injury temp entities: metal sparks and the armour ricochet that
// shares their fields (own singletons), the energy splash, the blood sprite
// (always with the shared blood spray and drop sprites), the blood stream
// (over the point-effect base) and the break model that throws gibs.
#pragma once

#include "server/effects/teparticles.h"

class CTEMetalSparks : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEMetalSparks)
	explicit CTEMetalSparks(const char *name) : CBaseTempEntity(name) {}
	// Along the view (pitch included), at height 24, 100 ahead.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecPos{};
	Vector m_vecDir{};
};

class CTEArmorRicochet : public CTEMetalSparks
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEArmorRicochet)
	explicit CTEArmorRicochet(const char *name) : CTEMetalSparks(name) {}
};

class CTEEnergySplash : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEEnergySplash)
	explicit CTEEnergySplash(const char *name) : CBaseTempEntity(name) {}
	// As the metal sparks' test; explosive keeps the last send's.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecPos{};
	Vector m_vecDir{};
	bool m_bExplosive{};
};

class CTEBloodSprite : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBloodSprite)
	explicit CTEBloodSprite(const char *name) : CBaseTempEntity(name) {}
	// Yellowish, size 16, at height 24, 50 ahead; the direction keeps the
	// last send's.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin{};
	Vector m_vecDirection{};
	int32 m_nSprayModel{};
	int32 m_nDropModel{};
	int32 r{}, g{}, b{}, a{};
	int32 m_nSize{};
};

class CTEBloodStream : public CTEParticleSystem
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBloodStream)
	explicit CTEBloodStream(const char *name) : CTEParticleSystem(name) {}
	// Red, a random amount (50 .. 150) and then a random blood direction from
	// the engine's stream, at height 24, 50 ahead.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecDirection{};   // 11 bits per component over -10 .. 10
	int32 r{}, g{}, b{}, a{};
	int32 m_nAmount{};
};

class CTEBreakModel : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBreakModel)
	explicit CTEBreakModel(const char *name) : CBaseTempEntity(name) {}
	// Ten human gibs thrown with a random velocity (z, then y, then x from the
	// engine's stream), at height 24, 50 ahead, 25 to the right.
	void RunTest(const Vector &origin, const QAngle &angles) override;
	// The gibs model.
	void PrecacheAssets() override;

	Vector m_vecOrigin{};
	Vector m_vecSize{};
	Vector m_vecVelocity{};
	QAngle m_angRotation{};    // each angle in 13 bits over 0 .. 360
	int32 m_nRandomization{};
	int32 m_nModelIndex{};
	int32 m_nCount{};
	float m_fTime{};
	int32 m_nFlags{};
};

DECLARE_SEND_TABLE(DT_TEMetalSparks)
DECLARE_SEND_TABLE(DT_TEArmorRicochet)
DECLARE_SEND_TABLE(DT_TEEnergySplash)
DECLARE_SEND_TABLE(DT_TEBloodSprite)
DECLARE_SEND_TABLE(DT_TEBloodStream)
DECLARE_SEND_TABLE(DT_TEBreakModel)

extern CTEMetalSparks g_TEMetalSparks;
extern CTEArmorRicochet g_TEArmorRicochet;
extern CTEEnergySplash g_TEEnergySplash;
extern CTEBloodSprite g_TEBloodSprite;
extern CTEBloodStream g_TEBloodStream;
extern CTEBreakModel g_TEBreakModel;

// Each fills its singleton and plays it back with the delay; vectors left
// out are sent as the zero vector.
void TE_MetalSparks(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction);
void TE_ArmorRicochet(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction);
void TE_EnergySplash(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
	bool explosive);
void TE_BloodSprite(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction, int r,
	int g, int b, int a, int size);
void TE_BloodStream(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction, int r,
	int g, int b, int a, int amount);
void TE_BreakModel(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
	const Vector *size, const Vector *velocity, int modelIndex, int randomization, int count, float time, int flags);
