// The client's named effects, sparks and smoke sprites as the shared code
// asks for them. A named effect is a callback registered at load under a
// name (ClientEffectRegistration); DispatchEffect plays the first
// registration whose name matches without regard to case, and reports a
// name that none matches. Each named effect asked for is also recorded,
// whether or not a registration plays it (the newest 256 at least, at most
// 511: the oldest 256 are dropped together), for the code and tests that
// follow what was asked for; smoke goes to the temp-entity system
// (client/effects/tempentssystem.h). While prediction suppresses events (a command
// predicted again), named effects are neither played nor recorded. Engine thread only.
#pragma once

#include <string>
#include <vector>

#include "game_shared/util/effectparams.h"
#include "game_shared/util/effectsserver.h"
#include "tier1/vector.h"

class ConVar;
// "r_drawflecks" (the impact's debris flecks) and "cl_show_splashes" (the
// water-splash effects), both "1" by default.
extern ConVar r_drawflecks;
extern ConVar cl_show_splashes;

struct RecordedClientEffect
{
	std::string m_Call;     // "DispatchEffect"
	std::string m_Name;     // the effect's name
	CEffectParams m_Params; // the record it was asked with
};

typedef void (*ClientEffectCallback)(const CEffectParams &params);

// One named effect: a static object built at load, linked at the head of the
// library's effect list (the name is not copied).
class ClientEffectRegistration
{
public:
	ClientEffectRegistration(const char *effectName, ClientEffectCallback callback);
	ClientEffectRegistration(const ClientEffectRegistration &) = delete;
	ClientEffectRegistration &operator=(const ClientEffectRegistration &) = delete;

	static ClientEffectRegistration *First();

	const char *m_pEffectName;
	ClientEffectCallback m_pFunction;
	ClientEffectRegistration *m_pNext;
};

// Plays the registered client effect of that name with the record: the
// first registration from the head whose name matches without regard to
// case; none: the developer message "DispatchEffect: effect '%s' not found
// on client".
void DispatchEffect(const char *effectName, const CEffectParams &params);
// The same for the clients that can hear the record's origin, through the
// temp-entity system (ITempEntsSystem::DispatchEffect): played only when the
// local player hears it (the client's filters hold at most the local
// player) and prediction does not suppress it, then recorded for the tools.
void DispatchEffectToPAS(const char *effectName, const CEffectParams &params);
// The world's smoke sprite ("sprites/ziziv1.vmt") at the origin, sent
// through the temp-entity system to the players that can see it, the frame
// rate truncated.
void SpawnSmokeSprite(const Vector &origin, float scale, float frameRate);

// The client's effects interface ("IEffects001", also g_pClientEffects): the
// library's CEffectsServer (game_shared/util/effectsserver.h).
extern IEffects *g_pClientEffects;

// The named effects recorded, oldest first, and their clearing.
const std::vector<RecordedClientEffect> &RecordedClientEffects();
void ClearRecordedClientEffects();
