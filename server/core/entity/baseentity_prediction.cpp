// The prediction seed of the user command being run.
#include "server/core/entity/baseentity.h"

namespace
{
int g_nPredictionSeed = -1;
}

int CBaseEntity::PredictionSeed()
{
	return g_nPredictionSeed;
}

void CBaseEntity::SetPredictionSeed(int seed)
{
	g_nPredictionSeed = seed;
}
