#include "server/game/eventlog.h"

namespace
{
CZYREventLog g_ZYREventLog;
}

CZYREventLog *GameEventLog()
{
	return &g_ZYREventLog;
}
