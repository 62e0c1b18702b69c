// C_AnimationLayer: one animation layer record of the client: an overlay
// layer of a layered entity (received, interpolated, blended by its order
// slot) or an entry of a sequence transition queue (a sequence fading out
// after a change).
#pragma once

#include "game_shared/animation/animationlayers.h"

// One overlay layer (each field 32 bits wide).
struct C_AnimationLayer
{
	int m_nSequence;
	float m_flPrevCycle;
	float m_flWeight;
	int m_nOrder; // blending slot 0..14; 15: not blended
	float m_flPlaybackRate; // not received; 0 in every interpolated value
	float m_flCycle;
	float m_flLayerAnimtime; // not received; carried from the newer sample
	float m_flLayerFadeOuttime; // not received; carried from the newer sample

	// Weight of an older transition entry at the time (sequence transitions).
	float FadeOutWeight(float time) const;
};

// Keeps an interpolated layer within its ranges: sequence -1..2048, cycles
// -2..2, weight -5..5.
void ClampAnimationLayer(C_AnimationLayer &layer);
