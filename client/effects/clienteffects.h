// The client's named effects, sparks and smoke sprites as the shared code
// asks for them. No effect is registered on the client yet, so each named
// effect and sparks call is recorded (the newest 256) for the code and tests
// that follow what was asked for; smoke goes to the temp-entity system
// (client/effects/tempents.h). While prediction suppresses events (a command
// predicted again), named effects and sparks are neither played nor
// recorded. Engine thread only.
#pragma once

#include <string>
#include <vector>

#include "game_shared/util/effectparams.h"
#include "tier1/vector.h"

struct RecordedClientEffect
{
	std::string m_Call;     // "DispatchEffect", "DispatchEffectToPAS" or "EmitSparks"
	std::string m_Name;     // DispatchEffect: the effect's name
	CEffectParams m_Params; // the record; sparks: origin, magnitude, radius = trail length,
							// normal = direction
};

// Plays the registered client effect of that name with the record.
void DispatchEffect(const char *effectName, const CEffectParams &params);
// The same for the clients that can hear the record's origin.
void DispatchEffectToPAS(const char *effectName, const CEffectParams &params);
// The world's smoke sprite ("sprites/ziziv1.vmt") at the origin, sent
// through the temp-entity system to the players that can see it, the frame
// rate truncated.
void SpawnSmokeSprite(const Vector &origin, float scale, float frameRate);

class CEffectsClient
{
public:
	// Sparks at the origin (direction null: none).
	static void EmitSparks(const Vector &origin, int magnitude, int trailLength, const Vector *direction);
};

const std::vector<RecordedClientEffect> &RecordedClientEffects();
void ClearRecordedClientEffects();
