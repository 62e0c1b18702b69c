#include "server/game/pointservercommand.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/icvar.h"
#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(point_servercommand, CPointServerCommand);
REGISTER_ENTITY_FACTORY(point_clientcommand, CPointClientCommand);

BEGIN_DATADESC(CPointServerCommand)
	DEFINE_INPUTFUNC(FIELD_STRING, "Command", InputCommand),
END_DATADESC()

BEGIN_DATADESC(CPointClientCommand)
	DEFINE_INPUTFUNC(FIELD_STRING, "Command", InputCommand),
END_DATADESC()

namespace
{
// Commands map text may not run: they end the server, run files of
// commands, or set the remote-control password.
const char *const kRefusedCommands[] = {"quit", "exit", "exec", "rcon_password"};

bool IsRefusedCommand(const char *word)
{
	for (const char *refused : kRefusedCommands)
	{
		if (!V_CompareNoCase(word, refused))
			return true;
	}
	ConCommandBase *entry = g_pCVar ? g_pCVar->FindCommandBase(word) : nullptr;
	return entry && entry->HasFlags(FCVAR_PROTECTED);
}
} // namespace

bool PointServerCommandLine(const char *text, char *line, int size)
{
	if (!text || size < 2)
		return false;
	// One command: up to the first separator.
	const size_t length = strcspn(text, ";\r\n");
	if (length == 0 || length + 2 > static_cast<size_t>(size))
	{
		if (length != 0)
			Warning("point_servercommand: command too long, not run\n");
		return false;
	}
	memcpy(line, text, length);
	line[length] = '\0';

	// The command word (a quoted one loses its quotes, as the console reads it).
	const char *p = line;
	while (*p && isspace(static_cast<unsigned char>(*p)))
		++p;
	if (*p == '"')
		++p;
	char word[64];
	size_t n = 0;
	while (p[n] && !isspace(static_cast<unsigned char>(p[n])) && p[n] != '"' && n + 1 < sizeof(word))
	{
		word[n] = p[n];
		++n;
	}
	word[n] = '\0';
	if (n == 0)
		return false;
	if (IsRefusedCommand(word))
	{
		Warning("point_servercommand: \"%s\" is not allowed from a map\n", word);
		return false;
	}
	line[length] = '\n';
	line[length + 1] = '\0';
	return true;
}

void CPointServerCommand::InputCommand(inputdata_t &data)
{
	const char *text = data.value.FieldType() == FIELD_STRING ? data.value.String() : data.value.ToText();
	char line[512];
	if (engine && PointServerCommandLine(text, line, sizeof(line)))
		engine->ServerCommand(line);
}

void CPointClientCommand::InputCommand(inputdata_t &data)
{
	const char *text = data.value.FieldType() == FIELD_STRING ? data.value.String() : data.value.ToText();
	if (!engine || !text || !*text)
		return;
	CBaseEntity *client = UTIL_SinglePlayerHost();
	if (!client && gpGlobals && gpGlobals->m_nMaxClients != 1 && data.pActivator && data.pActivator->IsPlayerClass())
		client = data.pActivator;
	ServerEdict *edict = client ? client->GetEdict() : nullptr;
	if (!edict || edict->IsFree())
		return;
	// A text cut short would run another command: a long one is refused.
	char line[1024];
	const size_t length = strlen(text);
	if (length + 2 > sizeof(line))
	{
		Warning("point_clientcommand: command too long, not run\n");
		return;
	}
	memcpy(line, text, length);
	line[length] = '\n';
	line[length + 1] = '\0';
	engine->ClientCommand(edict, line);
}
