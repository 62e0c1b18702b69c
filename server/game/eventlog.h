// The server's game-event log: a game system that listens to the game
// events about players and writes the server's log lines for them, the
// record administrators and log parsers read. CZYREventLog is the game's own
// log object over the generic CEventLog; start-up adds it as one of the five
// fixed game systems, and its start registers it with the engine's
// game-event manager.
//
// Lines (each ends in a line feed; names, network ids, team names, reasons
// and weapons are escaped for the quotes they stand in: a double quote or a
// backslash gets a backslash before it, control characters become "\n",
// "\r", "\t" or "\xNN", so no text can forge a line):
//   "name<userid><networkid><>" connected, address "address"
//   "name<userid><networkid><team>" disconnected (reason "reason")
//   "name<userid><networkid><team>" joined team "team"
//   "name<userid><networkid><team>" committed suicide with "weapon"
//   "name<userid><networkid><team>" killed "name<userid><networkid><team>" with "weapon"
//   "name<userid><networkid><>" entered the game
//   "oldname<userid><networkid><team>" changed name to "newname"
// A team change because of a disconnect writes nothing; an event about a
// user id no player holds writes nothing and says so at developer level.
#pragma once

#include "engine/igameevents.h"
#include "game_shared/core/gamesystem.h"

class CEventLog : public IGameEventListener2, public CBaseGameSystem
{
public:
	CEventLog() = default;
	CEventLog(const CEventLog &) = delete;
	CEventLog &operator=(const CEventLog &) = delete;

	// Prints the event's line.
	void FireGameEvent(IGameEvent *event) override;
	// By the prefix of the event's name: "server_" is taken without a line,
	// "player_", "team_" and "game_" go to their printers, anything else to
	// PrintOtherEvent. Whether the event was taken.
	virtual bool PrintEvent(IGameEvent *event);
	virtual bool PrintGameEvent(IGameEvent *event) { return false; }
	virtual bool PrintPlayerEvent(IGameEvent *event);
	virtual bool PrintTeamEvent(IGameEvent *event) { return false; }
	virtual bool PrintOtherEvent(IGameEvent *event) { return false; }

	// Listens to "player_changename", "player_activate", "player_death",
	// "player_team", "player_disconnect" and "player_connect" on the server's
	// side; true.
	bool InitSystem() override;
	// Stops listening to every event.
	void ShutdownSystem() override;
};

class CZYREventLog : public CEventLog
{
};

// The library's one event log object.
CZYREventLog *GameEventLog();
