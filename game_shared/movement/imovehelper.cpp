// The parts of the move helpers that both libraries do alike: the numbered
// console line and a movement sample's emission parameters.
#include "game_shared/movement/imovehelper.h"

#include <cstdarg>

#include "sharedplayer.h"
#include "tier1/strtools.h"
#ifdef CLIENT_DLL
#include "engine/iengineclient.h"
#else
#include "engine/iengineserver.h"
#endif

void IMoveHelper::PrintLine(int line, const char *format, ...)
{
	char text[8192];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	if (engine)
		engine->Con_NPrintf(line, "%s", text);
}

EmitSoundParams MoveHelperSampleParams(const Vector &origin, int channel, const char *sample, float volume,
	int soundLevel, int flags, int pitch)
{
	EmitSoundParams params;
	params.m_nChannel = channel;
	params.m_pSoundName = sample;
	params.m_flVolume = volume;
	params.m_SoundLevel = soundLevel;
	params.m_nFlags = flags;
	params.m_nPitch = pitch;
	params.m_pOrigin = &origin;
	params.m_bEmitCloseCaption = true;
	return params;
}
