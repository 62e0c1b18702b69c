// The start of a player benchmark's level: the world entity in edict 0 and
// spawned players in their client slots.
#pragma once

class CBasePlayer;
class CFakeEngine;

// A solid world entity (a brush model's solid) in the engine's edict 0.
void CreateBenchWorldEntity(CFakeEngine &engine);
// A spawned "player" in the client slot (1 .. max clients); stops the
// program when none can be made.
CBasePlayer *CreateBenchPlayer(int slot);
