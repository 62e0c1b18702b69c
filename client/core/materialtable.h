// Helpers over the "Materials" string table, which numbers the materials the
// server precached, used by save/restore, effects and world entities.
#pragma once

// The table's index of the name; 0 for a null name, a name not in the table
// or no table.
int MaterialIndexForName(const char *name);
// The table's name at an index; null for any index off the table (negative,
// at or past its count, among them the value that stands for no material)
// and without a table.
const char *MaterialNameForIndex(int index);
