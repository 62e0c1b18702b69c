// The scene subsystem's settings and its log. Every scene message goes
// through LogScenePrintf, which prints only when "scene_print" asks for it:
// 0 nothing; 1, 2 and any negative value "%8.3f[%d] sv:  %s" (server time,
// tick count, the message, cut to 8191 characters); above 2 nothing (the
// client library uses 3 for its own messages).
#pragma once

#include "tier1/convar.h"

extern ConVar scene_forcecombined;
extern ConVar scene_async_prefetch_spew;
extern ConVar scene_print;
extern ConVar scene_clientflex;

void LogScenePrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// LogScenePrintf of a text already formatted (the scenes' print function).
void LogSceneText(const char *text);

// "scene_flush", "scene_mem" (the engine's scene file cache) and
// "listRecentNPCSpeech".
extern ConCommand scene_flush;
extern ConCommand scene_mem;
extern ConCommand listRecentNPCSpeech;
