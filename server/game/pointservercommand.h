// point_servercommand (CPointServerCommand): its "Command" input runs the
// input's text (a string as given, any other value in its text form) as a
// server command.
//
// point_clientcommand (CPointClientCommand): its "Command" input runs the
// text, with "\n" added, as a client command on one client: the single
// player in a one-slot game, else the input's activator when that is a
// player; nothing without one, for an empty text, or for a client whose
// edict is free. Running the text on that client is the entity's job: it
// is not cut or filtered.
//
// Map text is outside input, so one input runs one command: the text is cut
// at the first ';' or line break, and "quit", "exit", "exec",
// "rcon_password" and protected variables are refused with a warning. Not
// networked.
#pragma once

#include "server/core/entity/pointentity.h"

class CPointServerCommand : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointServerCommand"; }

	void InputCommand(inputdata_t &data);
};

class CPointClientCommand : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointClientCommand"; }

	void InputCommand(inputdata_t &data);
};

// The server command an input text makes: the first command of the text
// with "\n" added, into the buffer; false (and a warning) when there is
// none or it is refused.
bool PointServerCommandLine(const char *text, char *line, int size);
