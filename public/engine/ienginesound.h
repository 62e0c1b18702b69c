// Sound playback (server side).
#pragma once

#define ENGINE_SOUND_SERVER_INTERFACE_VERSION "IEngineSoundServer003"
#define ENGINE_SOUND_CLIENT_INTERFACE_VERSION "IEngineSoundClient003"

#include "tier1/utlvector.h"
#include "tier1/vector.h"

class IRecipientFilter;

class IEngineSound
{
public:
	// Operations are added as the game code comes to need them.

	// Wave precache table: adds the wave when new; false when the table is full.
	virtual bool PrecacheSound(const char *wave, bool preload) = 0;
	// Whether the wave is in the precache table.
	virtual bool IsSoundPrecached(const char *wave) = 0;
	// Plays a sentence of the engine's sentence table to the recipients from
	// an entity (speaker: none or the entity that speaks); the sound's
	// origins are appended to origins when given. Body: an engine without
	// sentences plays nothing.
	virtual void EmitSentenceByIndex(IRecipientFilter &filter, int entityIndex, int channel, int sentenceIndex,
		float volume, int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction,
		CUtlVector<Vector> *origins, bool updatePositions, float soundTime, int speakerEntity)
	{
	}

protected:
	~IEngineSound() = default;
};
