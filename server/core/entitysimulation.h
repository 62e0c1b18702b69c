// One tick of entity simulation: every entity on the simulation and think
// list gets one step, its due think functions (and, with the movement code,
// the movement of its move type). While the game is paused only the players
// are stepped.
#pragma once

class CBaseEntity;

// One tick for every listed entity (simulating), or only for the players
// (paused). Entities added to the list during the pass wait for the next
// tick.
void SimulateAllEntities(bool simulating);
// One entity's step for this tick, inside a model-cache lock: its due
// thinks. The movement by move type (and the hand-over of entities driven by
// a player) is not part of this step yet: it comes with the movement code.
void SimulateOneEntity(CBaseEntity *entity);
