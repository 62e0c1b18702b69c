// The map editor's live-edit commands (wc_create, wc_destroy,
// wc_destroy_undo, wc_air_node_edit, wc_air_edit_further,
// wc_air_edit_nearer, wc_link_edit, wc_update_entity,
// wc_update_safe_entities), the two operations they share, and the point the
// debug player aims at, where the positioning overlay shows a node would go.
#pragma once

#include "tier1/vector.h"

class CBaseEntity;
class CBasePlayer;

namespace NWCEdit
{
// Where an air node goes: along the player's view from the eye, as far as
// makes the horizontal distance the placement distance; the origin without
// a player (the eye when the view is straight up or down).
Vector AirNodePlacementPoint(CBasePlayer *player);
// Prints the entity's classname, origin and angles (developer 1); in edit
// mode, for an entity whose position may be edited, sends its angles (or,
// for a brush model, its rotation) and origin to the editor under the
// classname and origin it was recorded with. Success (green box, the entity
// recorded again) or failure (red box) shows for 5 s. True when the editor
// took it.
bool UpdateEntityPosition(CBaseEntity *entity);
} // namespace NWCEdit

// The position the debug player aims at, the point wc_create places a node
// from: while air nodes are edited the air placement point, otherwise where
// a line along its view from the eye (56755.84 units, mask 0x202400B,
// passing over the player) ends. The zero vector without a debug player.
void DebugAimedPosition(Vector &position);
