// Beam temp entities: the abstract beam base (the look every beam kind
// shares: sprite, halo, frames, life, widths, fade, noise, speed, colour and
// flags; "DT_BaseBeam", no singleton) and the beam that trails behind a
// moving entity ("BeamFollow").
#pragma once

#include "server/effects/tempentity.h"

class CTEBaseBeam : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBaseBeam)

	explicit CTEBaseBeam(const char *name) : CBaseTempEntity(name) {}

	int32 m_nModelIndex;
	int32 m_nHaloIndex;
	int32 m_nStartFrame;
	int32 m_nFrameRate;
	float m_fLife;
	float m_fWidth;
	float m_fEndWidth;
	int32 m_nFadeLength;
	float m_fAmplitude;
	int32 r, g, b, a;
	int32 m_nSpeed;
	int32 m_nFlags;
};

DECLARE_SEND_TABLE(DT_BaseBeam)

class CTEBeamFollow : public CTEBaseBeam
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEBeamFollow)

	// The followed entity starts as none (-1).
	explicit CTEBeamFollow(const char *name) : CTEBaseBeam(name), m_iEntIndex(-1) {}
	// Only sets the followed entity to 1; sends nothing.
	void RunTest(const Vector &origin, const QAngle &angles) override { m_iEntIndex = 1; }

	int32 m_iEntIndex;   // entity in the low 12 bits, attachment in bits 12 to 15
};

extern CTEBeamFollow g_TEBeamFollow;

// Fills "BeamFollow" (entity index with attachment 1, start frame and frame
// rate 0, the fade and colour truncated to integers; amplitude, speed and
// flags keep their values) and plays it back with the delay.
void PlayBeamFollow(IRecipientFilter &filter, float delay, int entityIndex, int modelIndex, int haloIndex,
	float life, float width, float endWidth, float fadeLength, float r, float g, float b, float a);
