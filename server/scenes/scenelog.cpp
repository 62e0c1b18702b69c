/*
 * Holds the scene system's console variables and commands and prints its log lines. LogScenePrintf
 * and LogSceneText both ask ScenePrintWanted first, build the message in a stack buffer of
 * MAX_SCENE_MESSAGE + 1 bytes and hand it to PrintSceneLine, which adds the time stamp. The
 * commands bypass that gate and print straight through Msg, so they answer even when scene_print
 * is 0.
 */
#include "server/scenes/scenelog.h"

#include <cstdarg>

#include "engine/iscenefilecache.h"
#include "server/core/engineinterfaces.h"
#include "server/scenes/recentspeech.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

ConVar scene_forcecombined("scene_forcecombined", "0", 0,
	"When playing back, force use of combined .wav files even in english.");
ConVar scene_async_prefetch_spew("scene_async_prefetch_spew", "0", 0, "Display async .ani file loading info.");
ConVar scene_print("scene_print", "0", FCVAR_REPLICATED,
	"When playing back a scene, print timing and event info to console.");
ConVar scene_clientflex("scene_clientflex", "1", FCVAR_REPLICATED, "Do client side flex animation.");

namespace
{
// Longest message, without its terminator.
const int MAX_SCENE_MESSAGE = 8191;

bool ScenePrintWanted()
{
	const int level = scene_print.GetInt();
	return level != 0 && level <= 2;
}

void PrintSceneLine(const char *text)
{
	// Until gpGlobals is set, lines are stamped with time 0 and tick 0. The text is passed as an
	// argument, so a percent sign in it prints as it stands, and its line break must come from the
	// caller.
	const float time = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	const int tick = gpGlobals ? gpGlobals->m_nTickCount : 0;
	Msg("%8.3f[%d] %s:  %s", time, tick, "sv", text);
}

void SceneFlushCommand()
{
	Msg("Flushing\n");
	// Status is printed on both sides of the reload so the two can be compared; without a cache
	// just the two plain messages appear.
	if (scenefilecache)
	{
		scenefilecache->OutputStatus();
		scenefilecache->Reload();
	}
	Msg("   done\n");
	if (scenefilecache)
		scenefilecache->OutputStatus();
}

void SceneMemCommand()
{
	if (scenefilecache)
		scenefilecache->OutputStatus();
}

void ListRecentNPCSpeechCommand()
{
	// Sized for the whole ring; the returned count decides how many entries are printed.
	RecentNPCSpeechEntry entries[RecentSpeechRing::SIZE];
	const int count = CopyRecentNPCSpeech(entries);
	Msg("Recent NPC speech:\n");
	for (int i = 0; i < count; i++)
		Msg("   time: %6.3f   sound name: %s   scene: %s\n", entries[i].time, entries[i].soundName,
			entries[i].sceneName);
	Msg("Current time: %6.3f\n", gpGlobals ? gpGlobals->m_flCurTime : 0.0f);
}
} // namespace

ConCommand scene_flush("scene_flush", SceneFlushCommand, "Flush all .vcds from the cache and reload from disk.", 0);
ConCommand scene_mem("scene_mem", SceneMemCommand,
	"Spew memory usage for .vcds in the instanced scene resource manager.", 0);
ConCommand listRecentNPCSpeech("listRecentNPCSpeech", ListRecentNPCSpeechCommand,
	"Displays a list of the last 5 lines of speech from NPCs.", 0x20004);

void LogSceneText(const char *text)
{
	if (!ScenePrintWanted())
		return;
	char line[MAX_SCENE_MESSAGE + 1];
	// Copied, not formatted, so percent signs in the text stay literal. A null text becomes an
	// empty message.
	V_CopyString(line, text ? text : "", sizeof(line));
	PrintSceneLine(line);
}

void LogScenePrintf(const char *format, ...)
{
	// Tested before formatting, so a silent log skips that work; the caller's arguments are
	// evaluated all the same.
	if (!ScenePrintWanted())
		return;
	char line[MAX_SCENE_MESSAGE + 1];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(line, sizeof(line), format, args);
	va_end(args);
	PrintSceneLine(line);
}
