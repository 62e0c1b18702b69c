// The server's game-event log: a game system that turns game events about
// players into the server's log lines. CZYREventLog is the game's own log
// object over the generic CEventLog. Listening to the engine's game events
// and the log lines come with the game's event log code; start-up adds the
// object's game-system side as one of the five fixed systems.
#pragma once

#include "game_shared/gamesystem.h"

class CEventLog : public CBaseGameSystem
{
};

class CZYREventLog : public CEventLog
{
};

// The library's one event log object.
CZYREventLog *GameEventLog();
