// Beam temp entities: the abstract beam base (the look every beam kind
// shares: sprite, halo, frames, life, widths, fade, noise, speed, colour and
// flags; "DT_BaseBeam", no singleton), the beams between entities and
// points, the laser, the rings, the beam that trails behind a moving entity
// ("BeamFollow") and the spline through up to 16 points.
//
// Entity references of the beam kinds travel as (index AND 0xFFF) OR 0x1000:
// the entity in the low 12 bits, attachment 1 above. The ring's table sends
// them in 11 bits all the same (the clients read 11), so a ring around
// entity 5 arrives as 5 with the attachment bits cut off.
#pragma once

#include "server/effects/tempentity.h"

class CTEBaseBeam : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBaseBeam)

	explicit CTEBaseBeam(const char *name) : CBaseTempEntity(name) {}

	int32 m_nModelIndex{};
	int32 m_nHaloIndex{};
	int32 m_nStartFrame{};
	int32 m_nFrameRate{};
	float m_fLife{};
	float m_fWidth{};
	float m_fEndWidth{};
	int32 m_nFadeLength{};
	float m_fAmplitude{};
	int32 r{}, g{}, b{}, a{};
	int32 m_nSpeed{};
	int32 m_nFlags{};

	// The look every beam create function fills, in the callers' order.
	void SetLook(int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
		float endWidth, int fadeLength, float amplitude, int red, int green, int blue, int alpha, int speed);
	// The look every beam test sends: the smoke sprite, frame 0, life 2,
	// width 1, amplitude 1, speed 1, frame rate 10 and the colour given.
	void SetTestLook(int red, int green, int blue, int alpha);
	// The rings' test look: frame rate 2, life 10, width 2, yellow.
	void SetRingTestLook();
};

DECLARE_SEND_TABLE(DT_BaseBeam)

class CTEBeamEntPoint : public CTEBaseBeam
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBeamEntPoint)
	explicit CTEBeamEntPoint(const char *name) : CTEBaseBeam(name) {}
	// From entity 1 to the point at height 24, 50 ahead.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	int32 m_nStartEntity{};
	Vector m_vecStartPoint{};
	int32 m_nEndEntity{};
	Vector m_vecEndPoint{};
};

class CTEBeamEnts : public CTEBaseBeam
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBeamEnts)
	explicit CTEBeamEnts(const char *name) : CTEBaseBeam(name) {}
	// From entity 1 to entity 0 (plain numbers), orange.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	int32 m_nStartEntity{};
	int32 m_nEndEntity{};
};

class CTEBeamLaser : public CTEBaseBeam
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBeamLaser)
	explicit CTEBeamLaser(const char *name) : CTEBaseBeam(name) {}
	// As the beam between entities.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	int32 m_nStartEntity{};
	int32 m_nEndEntity{};
};

class CTEBeamPoints : public CTEBaseBeam
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBeamPoints)
	explicit CTEBeamPoints(const char *name) : CTEBaseBeam(name) {}
	// 50 units across the view at height 30, 75 ahead.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecStartPoint{};
	Vector m_vecEndPoint{};
};

class CTEBeamRing : public CTEBaseBeam
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBeamRing)
	explicit CTEBeamRing(const char *name) : CTEBaseBeam(name) {}
	// Between entity 1 and entity 0 (plain numbers).
	void RunTest(const Vector &origin, const QAngle &angles) override;

	int32 m_nStartEntity{};
	int32 m_nEndEntity{};
};

class CTEBeamRingPoint : public CTEBaseBeam
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBeamRingPoint)
	explicit CTEBeamRingPoint(const char *name) : CTEBaseBeam(name) {}
	// Around the tester, radius 16 growing to 256.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecCenter{};
	float m_flStartRadius{};
	float m_flEndRadius{};
};

class CTEBeamFollow : public CTEBaseBeam
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBeamFollow)

	// The followed entity starts as none (-1).
	explicit CTEBeamFollow(const char *name) : CTEBaseBeam(name), m_iEntIndex(-1) {}
	// Only sets the followed entity to 1; sends nothing.
	void RunTest(const Vector &origin, const QAngle &angles) override { m_iEntIndex = 1; }

	int32 m_iEntIndex{};   // entity in the low 12 bits, attachment in bits 12 to 15
};

// Not a beam base: the spline carries only its points.
class CTEBeamSpline : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBeamSpline)

	static constexpr int MAX_POINTS = 16;

	explicit CTEBeamSpline(const char *name) : CBaseTempEntity(name) {}
	// Six points across the view at height 24, 100 ahead.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecPoints[MAX_POINTS]{};
	int32 m_nPoints{};   // sent in 5 bits
};

DECLARE_SEND_TABLE(DT_TEBeamEntPoint)
DECLARE_SEND_TABLE(DT_TEBeamEnts)
DECLARE_SEND_TABLE(DT_TEBeamLaser)
DECLARE_SEND_TABLE(DT_TEBeamPoints)
DECLARE_SEND_TABLE(DT_TEBeamRing)
DECLARE_SEND_TABLE(DT_TEBeamRingPoint)
DECLARE_SEND_TABLE(DT_TEBeamFollow)
DECLARE_SEND_TABLE(DT_TEBeamSpline)

extern CTEBeamEntPoint g_TEBeamEntPoint;
extern CTEBeamEnts g_TEBeamEnts;
extern CTEBeamLaser g_TEBeamLaser;
extern CTEBeamPoints g_TEBeamPoints;
extern CTEBeamRing g_TEBeamRing;
extern CTEBeamRingPoint g_TEBeamRingPoint;
extern CTEBeamFollow g_TEBeamFollow;
extern CTEBeamSpline g_TEBeamSpline;

// The entity reference a beam sends for an entity index.
inline int32 BeamEntityReference(int entityIndex)
{
	return (entityIndex & 0xFFF) | 0x1000;
}

// Each fills its singleton and plays it back with the delay. The beams
// leave m_nFlags as it is, except the rings, which set it.
// An entity below 1 is sent as 0; a point left out as the zero vector.
void TE_BeamEntPoint(IRecipientFilter &filter, float delay, int startEntity, const Vector *start, int endEntity,
	const Vector *end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
	float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed);
// Both entities as references, whatever their index.
void TE_BeamEnts(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
	float amplitude, int r, int g, int b, int a, int speed);
void TE_BeamLaser(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
	float amplitude, int r, int g, int b, int a, int speed);
void TE_BeamPoints(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
	float amplitude, int r, int g, int b, int a, int speed);
// The width serves as both widths, the fade length is 0; the spread is not used.
void TE_BeamRing(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, int spread, float amplitude, int r,
	int g, int b, int a, int speed, int flags);
void TE_BeamRingPoint(IRecipientFilter &filter, float delay, const Vector *center, float startRadius,
	float endRadius, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
	int spread, float amplitude, int r, int g, int b, int a, int speed, int flags);
// The count is sent as given; at most 16 points are copied and sent (a
// longer list is cut at 16, the count then says 16), the rest are zero.
void TE_BeamSpline(IRecipientFilter &filter, float delay, int count, const Vector *points);

// Fills "BeamFollow" (entity index with attachment 1, start frame and frame
// rate 0, the fade and colour truncated to integers; amplitude, speed and
// flags keep their values) and plays it back with the delay.
void PlayBeamFollow(IRecipientFilter &filter, float delay, int entityIndex, int modelIndex, int haloIndex,
	float life, float width, float endWidth, float fadeLength, float r, float g, float b, float a);
