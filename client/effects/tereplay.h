// Reading back the keys of a "TempEntity" tool record: a vector written as
// three float keys "<prefix>x", "<prefix>y", "<prefix>z" (0 for a missing
// key), and a model written by name.
#pragma once

#include "tier1/vector.h"

class KeyValues;

Vector ReadTempEntityVector(KeyValues *record, const char *prefix);
QAngle ReadTempEntityAngles(KeyValues *record, const char *prefix);
// The model index of a name; 0 (none) for an empty or unknown name.
int TempEntityModelIndex(const char *name);
// The name of a model index; "" for none.
const char *TempEntityModelName(int modelIndex);
