/*
 * Links registration objects into one list as they are constructed, then walks it on demand to run
 * their functions.
 */
#include "server/player/precacheregistration.h"

#include "server/core/util/entityutils.h"

namespace
{
// Initialised as a constant, so it is ready before static registrations in other source files are
// constructed.
PrecacheRegistration *g_pPrecacheRegistrations = nullptr;
}

PrecacheRegistration::PrecacheRegistration(PrecacheFn function, const char *argument)
	: m_pfnFunction(function), m_pArgument(argument), m_pNext(g_pPrecacheRegistrations)
{
	g_pPrecacheRegistrations = this;
}

void RunPrecacheRegistrations()
{
	for (PrecacheRegistration *registration = g_pPrecacheRegistrations; registration;
		 registration = registration->m_pNext)
	{
		if (registration->m_pfnFunction)
			registration->m_pfnFunction(registration->m_pArgument);
	}
}

void PrecacheClassByName(const char *classname)
{
	UTIL_PrecacheOther(classname);
}
