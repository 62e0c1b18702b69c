// Sound playback (server side, "IEngineSoundServer003"): the wave precache
// table, wave durations, and sounds started and stopped on entities for the
// clients of a recipient filter.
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
	// Asks the engine to load the wave ahead of its use.
	virtual void PrefetchSound(const char *wave) {}
	// The length of the wave in seconds; 0 when it is unknown.
	virtual float GetSoundDuration(const char *wave) { return 0.0f; }
	// How loud (0 to 1) a sound of the level is at the distance.
	virtual float GetDistGainFromSoundLevel(int soundLevel, float distance) { return 0.0f; }

	// Starts (or, by its flags, changes or stops) a wave on an entity's
	// channel for the recipients. origin: where it plays (none: from the
	// entity); direction is never given here; origins, when given, receive
	// the points the sound plays from; soundTime: when it plays (0: now);
	// speaker: the entity a microphone replays it from (-1: none).
	virtual void EmitSound(IRecipientFilter &filter, int entityIndex, int channel, const char *wave, float volume,
		int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction,
		CUtlVector<Vector> *origins, bool updatePositions, float soundTime, int speakerEntity)
	{
	}
	// Plays a sentence of the engine's sentence table to the recipients from
	// an entity (speaker: none or the entity that speaks); the sound's
	// origins are appended to origins when given. Body: an engine without
	// sentences plays nothing.
	virtual void EmitSentenceByIndex(IRecipientFilter &filter, int entityIndex, int channel, int sentenceIndex,
		float volume, int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction,
		CUtlVector<Vector> *origins, bool updatePositions, float soundTime, int speakerEntity)
	{
	}
	// Stops the wave on the entity's channel, for every client.
	virtual void StopSound(int entityIndex, int channel, const char *wave) {}
	// A wave that plays without position for the local client (its
	// soundscape's ambient loops): flags 0 starts it, 1 changes its volume,
	// 4 stops it; soundTime 0 is now.
	virtual void EmitAmbientSound(const char *wave, float volume, int pitch, int flags, float soundTime) {}
	// Sets the room's sound processing preset (0: none) of the filter's
	// players.
	virtual void SetRoomType(IRecipientFilter &filter, int roomType) {}
	// Sets the sound processing preset (0: none) of the filter's players.
	virtual void SetPlayerDSP(IRecipientFilter &filter, int dspType, bool fastReset) {}
	// Stops every playing sound (clearBuffers: their mixing buffers too).
	virtual void StopAllSounds(bool clearBuffers) {}
	// Precaches the waves of every sentence of a group of the sentence file.
	virtual void PrecacheSentenceGroup(const char *groupName) {}
	// Where the listener hears from: the main view of each frame.
	virtual void SetListener(const Vector &origin, const QAngle &angles) {}

protected:
	~IEngineSound() = default;
};
