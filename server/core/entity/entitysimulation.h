// One tick of entity simulation: every entity on the simulation and think
// list gets one step, its due think functions and the movement of its move
// type. While the game is paused only the players are stepped.
#pragma once

class CBaseEntity;

// One tick for every listed entity (simulating), or only for the players
// (paused). Copies "sv_teststepsimulation" into the step-simulation test flag
// first. Entities added to the list during the pass wait for the next tick;
// entities removed during it are freed after it.
void SimulateAllEntities(bool simulating);
// One entity's step for this tick. An entity without an edict only thinks;
// one that a player still drives (its commands arrived within the last
// second) is left to that player; otherwise, inside a model-cache lock, its
// PhysicsSimulate runs (with the owning player as the predicting player of
// every prediction system when the entity was created by that player's
// predicted command).
void SimulateOneEntity(CBaseEntity *entity);
