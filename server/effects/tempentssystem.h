// The temp-entity system: the one entry through which the server sends temp
// entities, one operation per kind (in the system's slot order), reached
// through g_pTempEnts. Every operation first applies the prediction rule
// (IPredictionSystem::ShouldSuppress: the player whose client already
// predicted the effect leaves the filter, unless the filter keeps it, and
// nothing is sent when nobody remains), then hands its arguments unchanged
// to the kind's create function, which fills the kind's singleton and plays
// it back with the delay. The filter is the caller's and stays changed.
//
// The Gauss explosion and the key-value trigger send nothing on the server.
#pragma once

#include "game_shared/util/tempentssystem.h"

// The one system (linked into the prediction systems by the temp entities'
// registration list), and the pointer every sender uses (it points at the
// system from load on; tests may point it at a recorder of their own).
extern CTempEntsSystem g_TempEntsSystem;
extern ITempEntsSystem *g_pTempEnts;
