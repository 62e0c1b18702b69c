// Sound calls the entity core makes straight to the engine's sound service.
#pragma once

#include "game_shared/sound/soundvocabulary.h"
#include "tier1/vector.h"

class IRecipientFilter;

// Plays the sentence of that index to the recipients from the entity (no
// speaker entity); the sound's origins are gathered into a list that is
// freed afterwards. Nothing without the sound service.
void EngineEmitSentence(IRecipientFilter &filter, int entityIndex, int channel, int sentenceIndex, float volume,
	int soundLevel, int flags, int pitch, const Vector *origin = nullptr, const Vector *direction = nullptr,
	bool updatePositions = true, float soundTime = 0.0f);
