// Game-event definitions, firing and listening.
#pragma once

#define GAMEEVENTS_MANAGER_INTERFACE_VERSION "GAMEEVENTSMANAGER002"

// One game event being filled before it is fired: its keys and values.
class IGameEvent
{
public:
	virtual const char *GetName() const = 0;
	virtual void SetInt(const char *key, int value) = 0;
	virtual void SetBool(const char *key, bool value) = 0;
	virtual void SetString(const char *key, const char *value) = 0;
	// A key's value; the default when the event has no such key.
	virtual int GetInt(const char *key, int defaultValue = 0) const = 0;
	virtual const char *GetString(const char *key, const char *defaultValue = "") const = 0;
	virtual void SetFloat(const char *key, float value) = 0;
	virtual float GetFloat(const char *key, float defaultValue = 0.0f) const = 0;

protected:
	~IGameEvent() = default;
};

// Receives the game events it listens to.
class IGameEventListener2
{
public:
	virtual ~IGameEventListener2() = default;
	// The event stays the manager's: read it during the call only.
	virtual void FireGameEvent(IGameEvent *event) = 0;
};

class IGameEventManager
{
public:
	// Loads event definitions from a key-value file; the number loaded (0 on failure).
	virtual int LoadEventsFromFile(const char *filename) = 0;
	// A new event of a defined name, to be fired or freed; none for a name
	// without a definition.
	virtual IGameEvent *CreateEvent(const char *name) = 0;
	// Fires the event to its listeners and frees it; false (freed all the
	// same) for none.
	virtual bool FireEvent(IGameEvent *event) = 0;
	// Frees an event that is not fired.
	virtual void FreeEvent(IGameEvent *event) = 0;
	// A copy of the event (its name and values), to be fired or freed; none
	// for none.
	virtual IGameEvent *DuplicateEvent(IGameEvent *event) { return nullptr; }
	// Registers the listener for a defined event, on the server's side or the
	// client's (a client-side listener hears the events that reach the
	// client). False for an unknown event or no listener; registering the
	// same listener for the same event and side again changes nothing.
	virtual bool AddListener(IGameEventListener2 *listener, const char *name, bool serverSide) { return false; }
	// Forgets the listener for every event, on both sides.
	virtual void RemoveListener(IGameEventListener2 *listener) {}
	// Whether the listener is registered for the event (on either side).
	virtual bool FindListener(IGameEventListener2 *listener, const char *name) { return false; }
	// Hands the event to the client-side listeners of its name, in the order
	// they registered, and frees it; false (freed all the same) for none.
	virtual bool FireEventClientSide(IGameEvent *event)
	{
		FreeEvent(event);
		return false;
	}

protected:
	~IGameEventManager() = default;
};
