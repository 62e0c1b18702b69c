// Game-event definitions, firing and listening.
#pragma once

#define GAMEEVENTS_MANAGER_INTERFACE_VERSION "GAMEEVENTSMANAGER002"

class IGameEventManager
{
public:
	// Loads event definitions from a key-value file; the number loaded (0 on failure).
	virtual int LoadEventsFromFile(const char *filename) = 0;

protected:
	~IGameEventManager() = default;
};
