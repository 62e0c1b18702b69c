#include "server/scenes/choreoevent.h"

#include <cstdarg>

#include "tier0/dbg.h"
#include "tier1/strtools.h"

void CChoreoScene::Print(const char *format, ...)
{
	char text[1024];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	Msg("%s", text);
}
