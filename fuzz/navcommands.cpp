// Navigation commands with any arguments, from the server's owner, on a
// generated mesh: each input line is "command arguments...", its first byte
// (when the word names no navigation command) picking one of them; before
// each command the listen-server host looks down at a point the line
// chooses, and after it the mesh runs one frame (the clock moves 2 ms a
// reading, so generation and analysis advance in short slices). Nothing may
// crash, hang or overrun; every area in the list is found by its id; ending
// mid-generation frees everything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fuzzlines.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "memoryfilesystem.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/util/entityutils.h"
#include "server/nav/navarea.h"
#include "server/nav/navconvars.h"
#include "server/nav/navmesh.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

namespace
{
// A floor 400 units square with a block 30 high, a wall with a doorway and a
// shelf the player can crouch under.
const char kMap[] = "box -212.5 -212.5 -64 212.5 212.5 0\n"
					"box 50 50 0 100 100 30\n"
					"box -100 -200 0 -90 -20 120\n"
					"box -100 20 0 -90 200 120\n"
					"box 100 -150 50 150 -100 60\n";
const size_t kMaxNavLines = 24;

double g_Clock = 1000.0;
double SteppingClock()
{
	g_Clock += 0.002;
	return g_Clock;
}

std::vector<std::string> NavCommandNames()
{
	std::vector<std::string> names;
	for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
	{
		if (dynamic_cast<ConCommand *>(entry) && strncmp(entry->GetCommandName(), "nav_", 4) == 0)
			names.push_back(entry->GetCommandName());
	}
	return names;
}

void RunCommand(CFakeEngine &engine, const std::vector<std::string> &words)
{
	ConCommand *command = static_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()));
	engine.SetCommand(words);
	command->Run();
	engine.SetCommand({});
}

// The map's generated mesh file, made once.
const std::string &GeneratedFile(CMemoryFileSystem &files, CFakeEngine &engine, CEntityTestContext &context)
{
	static std::string s_File;
	if (!s_File.empty())
		return s_File;
	CBaseEntity *start = context.Make("info_player_start");
	start->SetAbsoluteOrigin(Vector(0, 0, 1));
	nav_restart_after_analysis.SetIntValue(0);
	RunCommand(engine, {"nav_generate"});
	for (int i = 0; i < 100000 && g_pNavMesh->IsGenerating(); ++i)
		g_pNavMesh->Update();
	nav_restart_after_analysis.SetIntValue(1);
	if (g_NavAreaList.Count() == 0 || !g_pNavMesh->Save())
		abort();
	s_File = files.FileContents("maps/fuzz.nav", "");
	UTIL_RemoveEntity(start);
	return s_File;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	Plat_SetClock(SteppingClock);
	static const std::vector<std::string> s_Commands = NavCommandNames();
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		engine.Globals().m_pszMapName = "fuzz";
		engine.Globals().m_flCurTime = 10.0f;
		engine.Globals().m_nMaxClients = 2;
		CTestWorld world(kMap);
		if (world.Problems() != 0 || !g_DirtySpatialPartitionEntityList.InitSystem())
			abort();
		CMemoryFileSystem files;
		IFileSystem *savedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &files;
		files.AddFile("NavPlace.db", "Bridge\nBridgeEast\nBunker\n");
		files.AddFile("maps/fuzz.bsp", "a map of 19 bytes.\n", "GAME");
		files.AddFile("maps/other.bsp", "another map\n", "GAME");
		CUserMessages registry;
		CUserMessages *savedRegistry = g_pUserMessageRegistry;
		g_pUserMessageRegistry = &registry;
		RegisterUserMessages();
		CNavMesh *savedMesh = g_pNavMesh;
		g_pNavMesh = new CNavMesh;

		const std::string &file = GeneratedFile(files, engine, context);
		files.AddFile("maps/fuzz.nav", file, "MOD");
		if (g_pNavMesh->Load() != NAV_OK)
			abort();
		context.ReserveEdict(1);
		CBasePlayer *host = context.Make<CBasePlayer>("player");

		std::string word, rest;
		for (const std::string &line : FuzzLines(data, size, kMaxNavLines))
		{
			if (line.empty())
				continue;
			SplitFirstWord(line, word, rest);
			std::vector<std::string> words{word};
			if (strncmp(word.c_str(), "nav_", 4) != 0 || !dynamic_cast<ConCommand *>(ConVar_FindCommandBase(word.c_str())))
				words[0] = s_Commands[static_cast<uint8_t>(line[0]) % s_Commands.size()];
			AppendWords(words, rest, 3);
			// The host looks down at a point of the floor the line picks.
			const uint8_t pick = static_cast<uint8_t>(line[line.size() / 2]);
			const Vector point(-200.0f + (pick & 15) * 25.0f, -200.0f + (pick >> 4) * 25.0f, 0.0f);
			host->SetAbsoluteOrigin(point + Vector(0, 0, 64));
			host->SetAbsoluteAngles(QAngle(pick & 1 ? 90.0f : 60.0f, static_cast<float>(pick) * 1.4f, 0));
			RunCommand(engine, words);
			g_pNavMesh->Update();
			engine.Globals().m_flCurTime += 0.1f;
			for (CNavArea *area : g_NavAreaList)
			{
				if (g_pNavMesh->GetNavAreaByID(area->GetID()) != area)
					abort();
			}
		}

		nav_edit.SetIntValue(0);
		nav_quicksave.SetIntValue(0);
		delete g_pNavMesh;
		g_pNavMesh = savedMesh;
		context.RemoveEntities();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		g_pUserMessageRegistry = savedRegistry;
		g_pFullFileSystem = savedFiles;
		engine.Globals().m_pszMapName = nullptr;
		if (!context.Leftovers().empty())
			abort();
	}
	Plat_SetClock(nullptr);
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
