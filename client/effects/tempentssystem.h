// The client's temp-entity system: client code shared with the server
// (weapons, bullets, impacts, the entity framework's decals, bubbles and
// smoke) plays temp entities locally through it, one operation per kind in
// the system's slot order. Each operation plays the kind's receiver with its
// arguments in place of the received fields, unless prediction suppresses
// effects (a command predicted again) or the filter addresses nobody; the
// delay is ignored. TriggerTempEntity replays a tool's "TempEntity" record
// (client/effects/tempentreplay.h) with effect sounds off and the tools'
// recording switched off meanwhile, so that it records nothing itself.
// The operations are defined beside their receivers. Engine thread only.
#pragma once

#include "game_shared/util/tempentssystem.h"

// The one system, and the pointer client code plays through.
extern C_TempEntsSystem g_TempEntsSystem;
extern ITempEntsSystem *g_pTempEntsSystem;
