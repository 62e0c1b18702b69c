// The game's bullet effects on the client: the named effects "Impact",
// "EjectBrass_9mm" and "EjectBrass_12Gauge" (registered at load), and the
// grouping of a volley's impact sounds, so that one volley does not repeat
// the same sound at one spot.
//
// While a volley is traced (StartGroupingImpactSounds to
// EndGroupingImpactSounds) every bullet-impact sound goes through
// ImpactSoundGroup: a sound whose name (case ignored) already played closer
// than 300 units in this volley stays silent; any other plays at its
// position to the local player and joins the group. Engine thread only.
#pragma once

#include "tier1/vector.h"

class CEffectParams;

// Installs the grouping as the route of bullet-impact sounds, with an
// empty group.
void StartGroupingImpactSounds();
// Plays the sound at the position unless the group already holds it within
// 300 units; a played sound joins the group.
void ImpactSoundGroup(const char *soundName, const Vector &position);
// Empties the group and removes the route.
void EndGroupingImpactSounds();

// The effects' callbacks, as registered.
void ImpactCallback(const CEffectParams &data);
void EjectBrass9mmCallback(const CEffectParams &data);
void EjectBrass12GaugeCallback(const CEffectParams &data);
