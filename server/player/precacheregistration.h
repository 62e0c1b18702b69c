// Precache registrations: functions that entity classes register at load
// (static PrecacheRegistration objects, newest first) for the world to run
// whenever it precaches a level.
#pragma once

class PrecacheRegistration
{
public:
	typedef void (*PrecacheFn)(const char *argument);

	// Stores both and links the registration at the head of the list.
	PrecacheRegistration(PrecacheFn function, const char *argument);
	PrecacheRegistration(const PrecacheRegistration &) = delete;
	PrecacheRegistration &operator=(const PrecacheRegistration &) = delete;

	PrecacheFn m_pfnFunction;
	const char *m_pArgument;
	PrecacheRegistration *m_pNext;
};

// Every registration's function with its argument, head to tail.
void RunPrecacheRegistrations();
// The usual function: precaches an entity class through a throw-away
// instance (UTIL_PrecacheOther without a model).
void PrecacheClassByName(const char *classname);
