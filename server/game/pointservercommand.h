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
// Map text is outside input: a text any of whose commands (split as the
// console splits them, at line breaks and at ';' outside quotes) is "quit",
// "exit", "exec", "rcon_password" or a protected variable is refused whole,
// with a warning. Not networked.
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

// The server command an input text makes: the whole text with "\n" added,
// into the buffer; false for a blank text, and false with a warning when it
// does not fit or one of its commands is refused.
bool PointServerCommandLine(const char *text, char *line, int size);
