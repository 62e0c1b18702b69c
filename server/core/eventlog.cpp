/*
 * Holds the single game event log and hands out its address.
 */
#include "server/core/eventlog.h"

namespace
{
CZYREventLog g_ZYREventLog;
}

CZYREventLog *GameEventLog()
{
	return &g_ZYREventLog;
}
