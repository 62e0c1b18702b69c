// Console commands that drive and inspect entities through their data
// descriptions: "ent_fire" (queue an input, with completion of entity and
// input names) and "ent_dump" (list an entity's key values).
#pragma once

#include "tier1/convar.h"

class CBaseEntity;

// Services of the client-connection, player and game-rules code that these
// commands call. That code installs them when it starts; a service that is
// not installed answers none (or does nothing).
struct EntityCommandServices
{
	// The entity of the client that issued the command being run; none for
	// the server console.
	CBaseEntity *(*m_pfnCommandIssuer)();
};
extern EntityCommandServices g_EntityCommandServices;

// Completion of "ent_fire": entity names while the typed text has no blank
// after the command, else the handler inputs of the first entity of the
// typed name. Returns the number of completions written (at most 64, each
// cut to 63 characters).
int CompleteEntFire(const char *partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);
