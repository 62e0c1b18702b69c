/*
 * Passes a sentence, chosen by its index, to the engine's sound interface, or does nothing without
 * one. The list of origins starts empty and lives only for the call.
 */
#include "server/effects/enginesounds.h"

#include "engine/ienginesound.h"
#include "server/core/engineinterfaces.h"

void EngineEmitSentence(IRecipientFilter &filter, int entityIndex, int channel, int sentenceIndex, float volume,
	int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction, bool updatePositions,
	float soundTime)
{
	if (!enginesound)
		return;
	CUtlVector<Vector> origins;
	enginesound->EmitSentenceByIndex(filter, entityIndex, channel, sentenceIndex, volume, soundLevel, flags, pitch,
		origin, direction, &origins, updatePositions, soundTime, -1);
}
