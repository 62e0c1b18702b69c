// Game-event definitions, firing and listening.
#pragma once

#define GAMEEVENTS_MANAGER_INTERFACE_VERSION "GAMEEVENTSMANAGER002"

// One game event being filled in: its fields are set by name; a field the
// event's definition lacks is ignored.
class IGameEvent
{
public:
	virtual const char *GetName() const = 0;
	virtual void SetInt(const char *key, int value) = 0;
	virtual void SetString(const char *key, const char *value) = 0;
	// The field's value; the default when it is not set.
	virtual int GetInt(const char *key, int defaultValue = 0) const = 0;

protected:
	~IGameEvent() = default;
};

class IGameEventManager
{
public:
	// Loads event definitions from a key-value file; the number loaded (0 on failure).
	virtual int LoadEventsFromFile(const char *filename) = 0;
	// A new event of a defined name, or null (unknown name). It belongs to
	// the manager until FireEvent or FreeEvent gives it back.
	virtual IGameEvent *CreateEvent(const char *name) { return nullptr; }
	// Sends the event to its listeners and frees it; false for null.
	virtual bool FireEvent(IGameEvent *event) { return false; }
	virtual void FreeEvent(IGameEvent *event) {}

protected:
	~IGameEventManager() = default;
};
