// The NPC base class's own table of activity names, apart from the activity
// registry: "ACT_INVALID" (-1) and the shared activities (0 .. 1112) with
// their numbers, never a private activity. Names compare ignoring case.
//
// The table exists while a level is loaded: the AI's game system creates it
// empty before the level's entities spawn and deletes it after they are
// gone (CAI_SystemHook); the NPC class set-up fills it when the world
// precaches (CAI_BaseNPC::InitDefaultSchedules). Without a table names give
// "!!INVALID!!", numbers -1, and adding does nothing.
#pragma once

#include "game_shared/util/stringiddictionary.h"

// The table, or null between levels.
extern StringIdDictionary *g_pNpcActivityNames;

// Adds "ACT_INVALID" with -1, then the shared activity list in order.
void RegisterDefaultNpcActivityNames();
// Adds the name with the number (no look for an existing entry).
void AddNpcActivityName(const char *name, int number);
// The table's copy of the name of the first entry (in order of addition)
// with the number; null when none has it.
const char *ActivityNameForIndex(int number);
// The number stored with the name, -1 when it is not in the table.
int ActivityIndexForName(const char *name);
