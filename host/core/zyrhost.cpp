// zyrhost: runs the game libraries inside the engine host.
//
//   zyrhost [-game <dir>] [-searchpath <dir>] [-dedicated | -client] [-tickrate <n>] [-serverlib <path>]
//           [-clientlib <path>] [-shaderlib <path>] [-ticks <n>] [-size <w>x<h>] [-render] [-screenshot <file>.png] [-testfont]
//           [-makedevshots]
//           [+command args ...]
//
// Loads the server library (the build's own unless -serverlib names one) and
// starts it; a listen host (the default) then loads and starts the client
// library too (the build's own unless -clientlib names one) and the
// material system's shader library (-shaderlib, or visionfx_shaders.so
// beside the client library when it is there), a dedicated
// host (-dedicated) loads none. With -client the listen host's own client
// connects as client 1 at each level and receives snapshots over the
// loopback. -searchpath adds a content directory after the game's. Then it
// starts a game and
// runs frames: each frame runs the console
// commands that are due (at first the "+" commands of the command line, such
// as "+map <name>", which loads maps/<name>.tmap and starts a level on it)
// and, while a level runs, one server tick, then (once the client library
// has started) the panel system's frame. With -client the commands after
// "+map" wait until the local client is in the game (after the level's
// first tick, when its player has spawned and its HUD was reset), and the
// server library's commands typed at the console run as the local client's. "wait [frames]" lets frames (and
// ticks) pass before the commands after it run; once every command has run,
// -ticks more ticks run (at least one when a screenshot waits for its
// frame). "quit" ends the frames at once, after the frame of a screenshot
// asked for before it. Then the game ends,
// the client library (first) and the server library shut down and are
// unloaded. Console output goes to stdout. The client's frames are drawn on
// a -size screen (640x480 by default; 16 to 8192 each way); their pixels are
// made with -render, for frames a "screenshot" awaits, and with -screenshot,
// which writes the last frame as a PNG file into the run's write directory
// at the end. The panels are drawn over each such frame, their text in
// FreeType's DejaVu faces, or with -testfont in a made-up face of fixed
// metrics (so a picture does not depend on FreeType). The host hands its
// whole command line to the libraries: with -makedevshots the server's
// developer screenshot cameras take their shots ("devshots_screenshot",
// screenshots/<map>_<name>.png) and move on through mapcycle.txt
// ("devshots_nextmap", which quits after the last map).
// Exit status 0 when every step succeeded.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "host/core/enginehost.h"
#include "host/render/materialsystem.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier0/allocationcount.h"

// The program's operator new (and so every standard container's, in the
// host and the game libraries) is counted with the engine allocator's
// calls, for "host_tickstats"'s allocations a tick. A sanitizer build keeps
// the sanitizer's own operator new.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZYR_HOST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZYR_HOST_SANITIZED 1
#endif
#ifndef ZYR_HOST_SANITIZED
void *operator new(size_t size)
{
	MemAlloc_NoteNew();
	void *p = malloc(size ? size : 1);
	if (!p)
		abort();
	return p;
}
// operator new above takes its memory from malloc; GCC's optimised build
// does not see that and reports the frees as mismatched.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void *p) noexcept
{
	free(p);
}
void operator delete(void *p, size_t) noexcept
{
	free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace
{
// Most frames the command line's commands after "+map" wait for the local
// client to enter the game.
constexpr int kMaxEntryFrames = 2000;

SpewRetval_t HostSpew(const SpewInfo_t &info, const char *text)
{
	if (info.level > GetDeveloperLevel())
		return SPEW_CONTINUE;
	fputs(text, stdout);
	fflush(stdout);
	return info.type == SPEW_ERROR ? SPEW_ABORT : SPEW_CONTINUE;
}

int RunHost(ICommandLine *commandLine)
{
#ifdef ZYR_SERVER_LIBRARY
	const char *defaultLibrary = ZYR_SERVER_LIBRARY;
#else
	const char *defaultLibrary = nullptr;
#endif
	const char *library = commandLine->ParmValue("-serverlib", defaultLibrary);
	if (!library)
	{
		Warning("No server library was built; name one with -serverlib <path>\n");
		return 1;
	}
	const char *game = commandLine->ParmValue("-game", static_cast<const char *>(nullptr));
	const bool dedicated = commandLine->FindParm("-dedicated") != 0;
#ifdef ZYR_CLIENT_LIBRARY
	const char *defaultClientLibrary = ZYR_CLIENT_LIBRARY;
#else
	const char *defaultClientLibrary = nullptr;
#endif
	const char *clientLibrary = commandLine->ParmValue("-clientlib", defaultClientLibrary);
	if (!dedicated && !clientLibrary)
	{
		Warning("No client library was built; name one with -clientlib <path>, or run -dedicated\n");
		return 1;
	}

	CEngineHost host(game, dedicated);
	// -size WIDTHxHEIGHT: the screen the client's frames are drawn on.
	if (const char *size = commandLine->ParmValue("-size", static_cast<const char *>(nullptr)))
	{
		int width = 0, height = 0;
		char end = 0;
		if (sscanf(size, "%dx%d%c", &width, &height, &end) != 2 || !host.SetScreenSize(width, height))
		{
			Warning("Bad -size \"%s\": WIDTHxHEIGHT, each 16 to 8192\n", size);
			return 1;
		}
	}
	// -render: pixels for every frame; -screenshot FILE.png: the last frame
	// written at exit (it needs the pixels too).
	const char *exitScreenshot = commandLine->ParmValue("-screenshot", static_cast<const char *>(nullptr));
	host.GetFrame().SetRenderPixels(commandLine->FindParm("-render") != 0 || exitScreenshot);
	host.GetVGui().Services().Fonts().SetTestFace(commandLine->FindParm("-testfont") != 0);
	// -client: the listen host's own client connects at each level.
	host.GetLocalClient().SetEnabled(!dedicated && commandLine->FindParm("-client") != 0);
	// -editor: the engine runs in edit mode beside the map editor's stand-in.
	host.SetEditMode(commandLine->FindParm("-editor") != 0);
	if (host.GetFileSystem().GetSearchPathCount() == 0)
		return 1;
	if (const char *searchPath = commandLine->ParmValue("-searchpath", static_cast<const char *>(nullptr)))
	{
		if (!host.GetFileSystem().AddSearchPath(searchPath, "GAME"))
		{
			Warning("Cannot add the content directory %s\n", searchPath);
			return 1;
		}
	}
	if (!host.LoadServerLibrary(library) || !host.InitServerLibrary())
		return 1;
	Msg("Server library started (%s server, tick interval %g s)\n", dedicated ? "dedicated" : "listen",
		host.GetGlobals().m_flIntervalPerTick);
	if (!dedicated)
	{
		const char *shaderLibrary = commandLine->ParmValue("-shaderlib", static_cast<const char *>(nullptr));
		if (shaderLibrary && !host.GetMaterialSystem().LoadShaderLibrary(shaderLibrary))
		{
			host.ShutdownServerLibrary();
			return 1;
		}
		if (!host.LoadClientLibrary(clientLibrary) || !host.InitClientLibrary())
		{
			host.ShutdownServerLibrary();
			Msg("Server library shut down\n");
			return 1;
		}
		Msg("Client library started\n");
		// The default key bindings, before the command line's commands.
		host.GetConsole().ExecScript("config_default");
	}
	int status = 0;
	if (host.StartGame())
	{
		CHostConsole &console = host.GetConsole();
		std::string commands = CHostConsole::CommandLineCommands(commandLine);
		// A listen host's user types the commands after "+map" for the game
		// they join: they wait until the local client is in it (signed on,
		// its player spawned and its HUD reset by its first update), not
		// only until the level starts. A dedicated host runs them at once.
		std::string afterLevelStart;
		if (host.GetLocalClient().IsEnabled())
			afterLevelStart = CHostConsole::SplitAfterCommand(commands, "map");
		bool holdingForClient = !afterLevelStart.empty();
		int heldFrames = 0;
		console.AddText(commands.c_str());
		int ticksLeft = commandLine->ParmValue("-ticks", 0);
		int ticksRun = 0;
		bool screenshotFrameRun = false;
		for (;;)
		{
			console.Execute();
			// Once the commands up to "+map" have run: the rest as soon as the
			// local client is in the game, or at once when no level runs (the
			// map did not load). A client that never gets in (a loopback that
			// loses every packet) lets them run after kMaxEntryFrames.
			if (holdingForClient && !console.IsWaiting() && console.GetBufferedSize() == 0 &&
				!console.IsQuitRequested())
			{
				const bool entered = !host.IsLevelActive() || host.GetLocalClient().IsInGame();
				if (!entered && heldFrames >= kMaxEntryFrames)
					Warning("The local client is not in the game after %d frames: the command line's commands "
							"after \"map\" run now\n",
						heldFrames);
				if (entered || heldFrames >= kMaxEntryFrames)
				{
					holdingForClient = false;
					console.AddText(afterLevelStart.c_str());
					console.Execute();
				}
				else
					++heldFrames;
			}
			// A screenshot asked for by the last commands still gets its
			// frame (one, so a host without a local client cannot loop),
			// also when "quit" follows it.
			const bool screenshotDue =
				!screenshotFrameRun && host.GetFrame().PendingScreenshots() > 0 && host.IsLevelActive();
			if (console.IsQuitRequested())
			{
				if (screenshotDue)
				{
					host.RunTicks(1);
					++ticksRun;
					host.RunPanelFrame();
				}
				break;
			}
			const bool waiting = console.IsWaiting() || holdingForClient;
			if (!waiting && !screenshotDue && (ticksLeft <= 0 || !host.IsLevelActive()))
				break;
			// Only a frame run for the screenshot alone counts: frames of a
			// "wait" take the pictures asked for before it, and a picture
			// asked for after the wait still gets its own frame.
			if (screenshotDue && !waiting && ticksLeft <= 0)
				screenshotFrameRun = true;
			if (host.IsLevelActive())
			{
				host.RunTicks(1);
				++ticksRun;
			}
			host.RunPanelFrame();
			if (waiting)
				console.EndFrame();
			else
				--ticksLeft;
		}
		if (ticksRun > 0)
			Msg("Ran %d ticks\n", ticksRun);
		if (exitScreenshot && !host.GetFrame().WriteScreenshotFile(exitScreenshot))
			status = 1;
		host.EndGame();
	}
	else
		status = 1;
	if (host.IsClientLoaded())
	{
		host.ShutdownClientLibrary();
		Msg("Client library shut down\n");
	}
	host.ShutdownServerLibrary();
	Msg("Server library shut down\n");
	return status;
}
} // namespace

int main(int argc, char **argv)
{
	CommandLine_Tier0()->CreateCmdLine(argc, argv);
	SpewOutputFunc(HostSpew);
	const int status = RunHost(CommandLine_Tier0());
	SpewOutputFunc(nullptr);
	return status;
}
