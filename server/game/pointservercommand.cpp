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

namespace
{
// Whether the command between start and end (one command of the text) is
// refused, judged by its first word; a quoted word loses its quotes, as the
// console reads it.
bool CommandIsRefused(const char *start, const char *end)
{
	const char *p = start;
	while (p < end && isspace(static_cast<unsigned char>(*p)))
		++p;
	if (p < end && *p == '"')
		++p;
	char word[64];
	size_t n = 0;
	while (p + n < end && !isspace(static_cast<unsigned char>(p[n])) && p[n] != '"' && n + 1 < sizeof(word))
	{
		word[n] = p[n];
		++n;
	}
	word[n] = '\0';
	if (n == 0 || !IsRefusedCommand(word))
		return false;
	Warning("point_servercommand: \"%s\" is not allowed from a map\n", word);
	return true;
}

// Whether any command of the text is refused. The console ends a command at
// a line break and at a ';' outside quotes; a carriage return is taken as a
// line break too.
bool TextHasRefusedCommand(const char *text)
{
	bool inQuote = false;
	const char *start = text;
	for (const char *p = text;; ++p)
	{
		const char c = *p;
		if (c == '\0' || c == '\n' || c == '\r' || (!inQuote && c == ';'))
		{
			if (CommandIsRefused(start, p))
				return true;
			if (c == '\0')
				return false;
			start = p + 1;
			inQuote = false;
			continue;
		}
		if (c == '"')
			inQuote = !inQuote;
	}
}
} // namespace

bool PointServerCommandLine(const char *text, char *line, int size)
{
	if (!text || size < 2)
		return false;
	const char *p = text;
	while (*p && isspace(static_cast<unsigned char>(*p)))
		++p;
	if (!*p)
		return false;
	// The whole text is the server command: it is never cut, so a text that
	// does not fit is not run.
	const size_t length = strlen(text);
	if (length + 2 > static_cast<size_t>(size))
	{
		Warning("point_servercommand: command too long, not run\n");
		return false;
	}
	if (TextHasRefusedCommand(text))
		return false;
	memcpy(line, text, length);
	line[length] = '\n';
	line[length + 1] = '\0';
	return true;
}

void CPointServerCommand::InputCommand(inputdata_t &data)
{
	const char *text = data.value.FieldType() == FIELD_STRING ? data.value.String() : data.value.ToText();
	char line[1024];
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
