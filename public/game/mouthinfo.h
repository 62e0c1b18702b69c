// CMouthInfo: an entity's mouth, which the engine's sound system opens from
// the envelope of the voices the entity speaks with, and which faces and
// the "mouth" pose parameter follow. The engine fills the voice sources of
// each speaking entity (reached through IClientEntity::GetMouthInfo) every
// client frame; the entity's face reads them when it sets up its weights.
#pragma once

#include "tier0/platform.h"

// One voice the mouth follows: how far into it, and the sound source.
struct CVoiceSource
{
	float m_flElapsed;
	int32 m_nSource;
};

class CMouthInfo
{
public:
	static constexpr int MAX_VOICE_SOURCES = 4;
	// Mouth-open values at and above this are fully open.
	static constexpr int FULLY_OPEN = 64;

	CMouthInfo() { Clear(); }
	virtual ~CMouthInfo() { m_nVoiceSources = 0; }
	void Clear()
	{
		m_nMouthOpen = 0;
		m_nSndCount = 0;
		m_nSndAverage = 0;
		for (CVoiceSource &source : m_VoiceSources)
			source = CVoiceSource{0.0f, 0};
		m_nVoiceSources = 0;
		m_bNeedsEnvelope = 0;
	}

	uint8 m_nMouthOpen;
	// The sound system's envelope accumulators.
	uint8 m_nSndCount;
	int32 m_nSndAverage;
	CVoiceSource m_VoiceSources[MAX_VOICE_SOURCES];
	int16 m_nVoiceSources;
	// Non-zero when the model has a "mouth" pose parameter that follows the
	// voice envelope.
	int16 m_bNeedsEnvelope;
};
