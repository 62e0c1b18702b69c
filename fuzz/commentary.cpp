// Commentary files: the input is a map's "maps/<map>_commentary.txt" (any
// classnames, "connections" blocks, nested blocks, thousands of entities,
// "precommands" and "postcommands"). Commentary is switched on, the player
// aims at the first node and presses use a few times while the level runs,
// then commentary is switched off. Whatever the text nothing crashes or
// hangs, the nodes are numbered 1 .. n in file order with n as their
// maximum, no host command reaches the client, and switching off removes
// every entity the file made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "levelclock.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/player/usercmd.h"
#include "server/core/level/entitylist.h"
#include "server/mapents/commentarysystem.h"
#include "server/mapents/pointcommentarynode.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
void CheckNumbering()
{
	const CUtlVector<CHandle<CBaseEntity>> &spawned = CommentarySystem().SpawnedEntities();
	int expected = 0;
	for (int i = 0; i < spawned.Count(); ++i)
	{
		if (auto *node = dynamic_cast<CPointCommentaryNode *>(spawned[i].Get()))
		{
			if (node->m_iNodeNumber != ++expected || node->m_iNodeNumberMax != CommentarySystem().NodeCount())
				abort();
		}
	}
	if (expected != CommentarySystem().NodeCount())
		abort();
}

void CheckCommands(const CFakeEngine &engine)
{
	for (const auto &[client, text] : engine.ClientCommands())
	{
		size_t start = text.find_first_not_of(" \t\r");
		if (start == std::string::npos)
			continue;
		for (const char *refused : {"quit", "exec", "bind", "screenshot"})
		{
			const size_t length = strlen(refused);
			const char next = text.size() > start + length ? text[start + length] : '\0';
			if (strncasecmp(text.c_str() + start, refused, length) == 0 &&
				(next == '\0' || next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '"'))
				abort();
		}
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 65536)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CGameSystemRegistryTestScope registry;
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		StartLevelClock(engine, "fuzz_commentary");
		CMemoryFileSystem files;
		files.AddFile("maps/fuzz_commentary_commentary.txt", std::string(reinterpret_cast<const char *>(data), size));
		IFileSystem *savedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &files;
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");

		CCommentarySystem &system = CommentarySystem();
		system.OnLevelLoadBeforeEntities();
		system.ChangeCommentaryMode(true);
		CheckNumbering();

		CBaseEntity *first = nullptr;
		for (int i = 0; i < system.SpawnedEntities().Count() && !first; ++i)
			first = dynamic_cast<CPointCommentaryNode *>(system.SpawnedEntities()[i].Get());
		engine.SetTraceResult(first ? 0.5f : 1.0f, first);
		for (int step = 0; step < 6; ++step)
		{
			CUserCmd command;
			command.buttons = (step & 1) ? 0 : IN_USE | IN_FORWARD;
			GameSystems_BeforePlayerCommand(player, &command);
			system.BeforePlayerCommand();
			RunLevelTicks(engine, 20);
			CheckCommands(engine);
		}

		system.ChangeCommentaryMode(false);
		gEntList.CleanupDeleteList();
		if (system.SpawnedEntities().Count() != 0 || IsCommentaryModeActive())
			abort();
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		{
			if (dynamic_cast<CPointCommentaryNode *>(entity))
				abort();
		}
		context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		if (!context.Leftovers().empty())
			abort();
		g_pFullFileSystem = savedFiles;
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
