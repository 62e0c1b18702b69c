#include "server/game/hltvdirector.h"

namespace
{
CHLTVDirector g_HLTVDirector;
}

CHLTVDirector *HLTVDirector()
{
	return &g_HLTVDirector;
}
