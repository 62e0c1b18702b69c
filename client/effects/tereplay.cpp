/*
 * Turns the keys of a tool record back into vectors and angles, and maps model names to indices
 * and back, so that a replay can rebuild a temp entity's fields.
 */
#include "client/effects/tereplay.h"

#include <cstdio>

#include "client/core/engineinterfaces.h"
#include "engine/imodelinfo.h"
#include "tier1/keyvalues.h"

Vector ReadTempEntityVector(KeyValues *record, const char *prefix)
{
	char key[64];
	Vector value(0.0f, 0.0f, 0.0f);
	const char *suffix[3] = {"x", "y", "z"};
	for (int axis = 0; axis < 3; ++axis)
	{
		// Prefix "origin" gives the keys originx, originy and originz.
		std::snprintf(key, sizeof(key), "%s%s", prefix, suffix[axis]);
		value[axis] = record->ReadFloat(key, 0.0f);
	}
	return value;
}

QAngle ReadTempEntityAngles(KeyValues *record, const char *prefix)
{
	const Vector value = ReadTempEntityVector(record, prefix);
	return QAngle(value.x, value.y, value.z);
}

int TempEntityModelIndex(const char *name)
{
	if (!name || !*name || !modelinfoclient)
		return 0;
	const int index = modelinfoclient->GetModelIndex(name);
	// A negative index from the engine becomes 0, the value for no model.
	return index < 0 ? 0 : index;
}

const char *TempEntityModelName(int modelIndex)
{
	if (!modelinfoclient)
		return "";
	const char *name = modelinfoclient->GetModelName(modelinfoclient->GetModel(modelIndex));
	return name ? name : "";
}
