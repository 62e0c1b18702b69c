#include "client/hud/hudchat.h"

#include <cstdarg>
#include <cstdio>

#include "tier0/dbg.h"

DECLARE_HUDELEMENT(CHudChat);

void CHudChat::Printf(const char *format, ...)
{
	char line[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(line, sizeof(line), format, args);
	va_end(args);
	Msg("%s", line);
}

void CHudChat::LevelInit(const char *mapName)
{
	m_nMessageMode = 0;
	m_bInputVisible = false;
}

void CHudChat::LevelShutdown()
{
	m_nMessageMode = 0;
	m_bInputVisible = false;
}
