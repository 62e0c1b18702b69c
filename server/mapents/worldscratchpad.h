// The server's entities drawn into a debug scratch pad
// (game_shared/util/scratchpad3d.h): each entity's world-space collision box with
// an optional label, and the world geometry as the engine draws it.
#pragma once

#include "tier1/vector.h"

class CBaseEntity;
class IScratchPad3D;

// What ScratchPadDrawEntities and ScratchPadDrawEntity draw.
#define SPDRAWWORLD_DRAW_WORLD 0x0001          // the world geometry (the engine draws it)
#define SPDRAWWORLD_DRAW_PLAYERS 0x0002        // players, in orange
#define SPDRAWWORLD_DRAW_ENTITIES 0x0004       // every other entity, in blue
#define SPDRAWWORLD_DRAW_ENTITY_CLASSNAMES 0x0008 // the label names the class
#define SPDRAWWORLD_DRAW_EDICT_INDICES 0x0010  // the label gives the edict index

// Sets the fill mode to outlines, then draws what the flags ask for.
void ScratchPadDrawEntities(IScratchPad3D *pad, int flags);
// The entity's world-space collision box in the colour, and at its centre a
// label of "edict: %d" (0x10) and "class: %s" (0x8), joined by ", ", in white;
// with neither flag only the box.
void ScratchPadDrawEntity(IScratchPad3D *pad, int flags, CBaseEntity *entity, const Vector &colour);
