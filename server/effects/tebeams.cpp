#include "server/effects/tebeams.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#define BEAM_OFFSET(field) static_cast<int>(offsetof(CTEBaseBeam, field))

BEGIN_SEND_TABLE(DT_BaseBeam)
	MakeSendPropInteger("m_nModelIndex", BEAM_OFFSET(m_nModelIndex), 4, 11, 0),
	MakeSendPropInteger("m_nHaloIndex", BEAM_OFFSET(m_nHaloIndex), 4, 11, 0),
	MakeSendPropInteger("m_nStartFrame", BEAM_OFFSET(m_nStartFrame), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nFrameRate", BEAM_OFFSET(m_nFrameRate), 4, 8, SPROP_UNSIGNED),
	MakeSendPropFloat("m_fLife", BEAM_OFFSET(m_fLife), 4, 8, 0, 0.0f, 25.6f),
	MakeSendPropFloat("m_fWidth", BEAM_OFFSET(m_fWidth), 4, 10, 0, 0.0f, 128.0f),
	MakeSendPropFloat("m_fEndWidth", BEAM_OFFSET(m_fEndWidth), 4, 10, 0, 0.0f, 128.0f),
	MakeSendPropInteger("m_nFadeLength", BEAM_OFFSET(m_nFadeLength), 4, 8, SPROP_UNSIGNED),
	MakeSendPropFloat("m_fAmplitude", BEAM_OFFSET(m_fAmplitude), 4, 8, 0, 0.0f, 64.0f),
	MakeSendPropInteger("m_nSpeed", BEAM_OFFSET(m_nSpeed), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("r", BEAM_OFFSET(r), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("g", BEAM_OFFSET(g), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("b", BEAM_OFFSET(b), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("a", BEAM_OFFSET(a), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nFlags", BEAM_OFFSET(m_nFlags), 4, 32, SPROP_UNSIGNED),
END_SEND_TABLE(DT_BaseBeam)

IMPLEMENT_TEMP_ENTITY_CLASS(CTEBaseBeam, DT_BaseBeam)

DECLARE_SEND_TABLE(DT_TEBeamFollow)
BEGIN_SEND_TABLE(DT_TEBeamFollow)
	MakeSendPropTable("baseclass", 0, &DT_BaseBeam),
	MakeSendPropInteger("m_iEntIndex", static_cast<int>(offsetof(CTEBeamFollow, m_iEntIndex)), 4, 24, SPROP_UNSIGNED),
END_SEND_TABLE(DT_TEBeamFollow)

IMPLEMENT_TEMP_ENTITY_CLASS(CTEBeamFollow, DT_TEBeamFollow)

CTEBeamFollow g_TEBeamFollow("BeamFollow");

void PlayBeamFollow(IRecipientFilter &filter, float delay, int entityIndex, int modelIndex, int haloIndex,
	float life, float width, float endWidth, float fadeLength, float r, float g, float b, float a)
{
	CTEBeamFollow &beam = g_TEBeamFollow;
	beam.m_iEntIndex = (entityIndex & 0xFFF) | 0x1000;
	beam.m_nModelIndex = modelIndex;
	beam.m_nHaloIndex = haloIndex;
	beam.m_nStartFrame = 0;
	beam.m_nFrameRate = 0;
	beam.m_fLife = life;
	beam.m_fWidth = width;
	beam.m_fEndWidth = endWidth;
	beam.m_nFadeLength = static_cast<int32>(fadeLength);
	beam.r = static_cast<int32>(r);
	beam.g = static_cast<int32>(g);
	beam.b = static_cast<int32>(b);
	beam.a = static_cast<int32>(a);
	beam.Create(filter, delay);
}
