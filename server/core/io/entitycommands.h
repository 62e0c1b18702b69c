// Developer console commands that drive and inspect entities: the debug-bit
// toggles ("ent_name", "ent_text", "ent_bbox", "ent_absbox", "ent_rbox",
// "ent_attachments", "ent_messages", "ent_pivot", "ent_autoaim"),
// "ent_remove", "ent_remove_all", "ent_setname", "find_ent", "firetarget",
// "ent_fire" (with completion of entity and input names), "ent_info",
// "ent_pause", "ent_step", "picker", "ent_show_response_criteria",
// "ent_create", "ent_dump", and the line-of-sight debug variable
// "ai_debug_los". The issuer of a command is UTIL_CommandIssuer (none for
// the server console); commands that need a player do nothing without one.
#pragma once

#include "tier1/convar.h"

class CBaseEntity;
class CBasePlayer;

// "ai_debug_los" (default "0", cheat): 1 marks every solid entity with the
// line-of-sight bit (and clears it on the others), 2 marks every entity,
// anything else clears it everywhere.
extern ConVar ai_debug_los;

// Picker mode ("picker" inverts it) and the debug player: the player of the
// client that last toggled the picker (client index 0 for the server
// console, -1 before any toggle: none).
bool IsPickerMode();
int DebugPlayerIndex();
CBasePlayer *UTIL_DebugPlayer();
// Picker off, debug player index -1 (the entity list is emptied).
void ResetPickerState();
// What the picker draws of the entity under the debug player's aim besides
// its text: its collision box and its pivot axes.
void DrawPickerBoxAndPivot(CBaseEntity *entity);

// The next entity a command's argument selects after `previous`: without a
// player none; an empty argument gives the entity under the player's aim
// and a non-zero number the entity of that index (both only without a
// previous entity); any other argument the next entity whose target name or
// classname matches it (wildcard patterns).
CBaseEntity *FindEntityForCommand(CBasePlayer *player, const char *argument, CBaseEntity *previous);
// For every entity the argument selects: when any of the bits is set, all
// are cleared, else all are set.
void ToggleEntityDebugBits(CBasePlayer *player, const char *argument, int bits);
// "firetarget": with an empty name the entity under the issuer's aim (not
// being removed) is used; else every entity of that name (FireTargetsByName).
void FireTargetsByNameOrPick(CBasePlayer *issuer, const char *name);

// Completion of "ent_fire": entity names while the typed text has no blank
// after the command, else the handler inputs of the first entity of the
// typed name. Returns the number of completions written (at most 64, each
// cut to 63 characters).
int CompleteEntFire(const char *partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);
