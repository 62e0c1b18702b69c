// A fake server library for the host's tests, built as a shared library like
// the real one (its own copy of the foundation library, CreateInterface as
// the only export). It answers "ServerGameDLL005" and records what the host
// does to it as console lines starting with "fakeserver: ", which the tests
// read from the spew (or from zyrhost's output).
//
// InitLibrary connects the interfaces the real start-up connects, in its
// order and with its required/optional rules (printing "missing <name>" and
// failing on a required one), registers its console entries, requires
// "sv_cheats", loads the three game-event files and starts the statistics
// upload. It carries the command "fake_args" (prints the words it is given,
// read through the engine), and the variables "fake_value" and "developer".
//
// Levels: LoadLevel (which answers true) prints its arguments, asks the
// engine for the saved state of a saved game or transition and, on a
// transition, for the crossing entities; CreateStringTables creates
// "FakeTable" (4 entries) with "motd" and its user data; the level counts its
// RunFrame calls and the BeforeClientUpdate calls that follow one, and
// UnloadLevel prints both. The variable "fake_global" is the one global
// state, "fake_connection" ("<map> <landmark>") the level connection
// CollectAdjacentLevels lists; with "fake_oneway" 1 every level load asks the
// engine to drop the levels left behind, and "fake_loadcommand" is a server
// command every level load runs at once.
//
// Saved games, in a buffer laid out as the server's: SaveBlocks writes the
// symbol of "fake_frames" (16 bits) and the frame count, WriteBlockHeaders the
// header area (the magic 0x48445221, then the bodies' size and 0; a restore
// expects the bodies right behind it), and
// WriteGlobalState the symbol of "fake_globals" and the global state. The
// readers check what they find where the engine put them, print it and take
// the values back.
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "engine/icvar.h"
#include "engine/iengineserver.h"
#include "engine/ienginevgui.h"
#include "engine/ifilesystem.h"
#include "engine/igameevents.h"
#include "engine/inetworkstringtable.h"
#include "engine/isoundemittersystem.h"
#include "engine/iuploadgamestats.h"
#include "game/iservergamedll.h"
#include "game/saverestoretypes.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/interface.h"

namespace
{
IEngineServer *g_pEngine = nullptr;
IEngineVGui *g_pVGui = nullptr;
INetworkStringTableContainer *g_pStringTables = nullptr;
CEngineGlobals *g_pGlobals = nullptr;

// The level's state.
int g_nFrames = 0;
int g_nUpdates = 0;
bool g_bFrameRan = false;

const char kFramesName[] = "fake_frames";
const char kGlobalsName[] = "fake_globals";
const int32 kHeaderMagic = 0x48445221;
const uint16 kFramesSlot = 7;
const uint16 kGlobalsSlot = 3;

class CFakeAccessor final : public IConCommandBaseAccessor
{
public:
	bool RegisterCommandBase(ConCommandBase *entry) override
	{
		entry->AddFlags(FCVAR_GAMEDLL);
		entry->SetNext(nullptr);
		if (g_pCVar)
			g_pCVar->RegisterConCommandBase(entry);
		return true;
	}
};
CFakeAccessor g_Accessor;

// One console line: the words as the engine hands them over. (No standard
// library templates here: their shared statics would keep the library from
// unloading.)
void FakeArgs()
{
	char line[4096];
	int used = snprintf(line, sizeof(line), "fakeserver: argc=%d", g_pEngine->Cmd_Argc());
	for (int i = 0; i < g_pEngine->Cmd_Argc() && used < static_cast<int>(sizeof(line)); ++i)
		used += snprintf(line + used, sizeof(line) - used, " [%s]", g_pEngine->Cmd_Argv(i));
	if (used < static_cast<int>(sizeof(line)))
		snprintf(line + used, sizeof(line) - used, " args=[%s]\n", g_pEngine->Cmd_Args());
	Msg("%s", line);
}

ConCommand fake_args("fake_args", FakeArgs, "Prints the words it is given");
ConVar fake_value("fake_value", "default", 0, "A variable of the fake server");
ConVar fake_global("fake_global", "0", 0, "The fake server's global state");
ConVar fake_connection("fake_connection", "", 0, "The level connection the fake lists: <map> <landmark>");
ConVar fake_oneway("fake_oneway", "0", 0, "Level loads ask the engine to drop the levels left behind");
ConVar fake_loadcommand("fake_loadcommand", "", 0, "A server command level loads run at once");

void Put(CSaveRestoreBuffer *save, const void *data, int size)
{
	if (save->m_nUsedSize + size > save->m_nBufferSize)
		return;
	memcpy(save->m_pCurrentData, data, static_cast<size_t>(size));
	save->m_pCurrentData += size;
	save->m_nUsedSize += size;
}

bool Take(CSaveRestoreBuffer *save, void *data, int size)
{
	if (save->m_nUsedSize + size > save->m_nBufferSize)
		return false;
	memcpy(data, save->m_pCurrentData, static_cast<size_t>(size));
	save->m_pCurrentData += size;
	save->m_nUsedSize += size;
	return true;
}

// A named value: the name's symbol slot, then the value.
void PutNamed(CSaveRestoreBuffer *save, uint16 slot, const char *name, int32 value)
{
	save->m_pSymbols[slot] = name;
	Put(save, &slot, 2);
	Put(save, &value, 4);
}

// The value when the slot read holds the expected name, else -1.
int32 TakeNamed(CSaveRestoreBuffer *save, const char *name)
{
	uint16 slot = 0;
	int32 value = -1;
	if (!Take(save, &slot, 2) || !Take(save, &value, 4) || slot >= save->m_nSymbolCount || !save->m_pSymbols[slot] ||
		strcmp(save->m_pSymbols[slot], name) != 0)
		return -1;
	return value;
}
ConVar developer("developer", "0", 0, "Set developer message level");

void *Need(InterfaceFactory factory, const char *name, bool &ok)
{
	if (!ok)
		return nullptr;
	void *object = factory(name, nullptr);
	if (!object)
	{
		Msg("fakeserver: missing %s\n", name);
		ok = false;
	}
	return object;
}

class CFakeServerGameDLL final : public IServerGameDLL
{
public:
	bool InitLibrary(InterfaceFactory engineFactory, InterfaceFactory physicsFactory,
		InterfaceFactory fileSystemFactory, CEngineGlobals *globals) override
	{
		Msg("fakeserver: InitLibrary\n");
		bool ok = true;
		g_pEngine = static_cast<IEngineServer *>(Need(engineFactory, "VEngineServer021", ok));
		Need(engineFactory, "VoiceServer001", ok);
		g_pCVar = static_cast<ICvar *>(Need(engineFactory, "VEngineCvar003", ok));
		g_pStringTables =
			static_cast<INetworkStringTableContainer *>(Need(engineFactory, "VEngineServerStringTable001", ok));
		for (const char *name : {"StaticPropMgrServer002", "VEngineRandom001", "IEngineSoundServer003",
				 "SpatialPartition001", "VModelInfoServer001", "EngineTraceServer003"})
			Need(engineFactory, name, ok);
		Need(fileSystemFactory, "VFileSystem017", ok);
		IGameEventManager *events = static_cast<IGameEventManager *>(Need(engineFactory, "GAMEEVENTSMANAGER002", ok));
		Need(engineFactory, "VDataCache003", ok);
		ISoundEmitterSystem *emitter = static_cast<ISoundEmitterSystem *>(Need(engineFactory, "VSoundEmitter002", ok));
		IUploadGameStats *stats = static_cast<IUploadGameStats *>(Need(engineFactory, "ServerUploadGameStats001", ok));
		for (const char *name : {"MDLCache004", "ISERVERPLUGINHELPERS001", "SceneFileCache001"})
			Need(engineFactory, name, ok);
		if (!ok)
			return false;
		if (g_pEngine->IsDedicatedServer())
			Msg("fakeserver: dedicated\n");
		else
		{
			g_pVGui = static_cast<IEngineVGui *>(Need(engineFactory, "VEngineVGui001", ok));
			if (!ok)
				return false;
			if (!engineFactory("VSERVERENGINETOOLS001", nullptr))
				Msg("fakeserver: no engine tools\n");
		}
		if (!emitter->Connect(engineFactory))
			return false;
		if (!globals)
			return false;
		g_pGlobals = globals;
		Msg("fakeserver: %d events from resource/gameevents.res\n", events->LoadEventsFromFile("resource/gameevents.res"));
		ConVar_RegisterAll(&g_Accessor);
		if (!g_pCVar->FindVar("sv_cheats"))
		{
			Msg("fakeserver: missing sv_cheats\n");
			return false;
		}
		Msg("fakeserver: %d events from resource/ModEvents.res\n", events->LoadEventsFromFile("resource/ModEvents.res"));
		Msg("fakeserver: %d events from resource/hltvevents.res\n", events->LoadEventsFromFile("resource/hltvevents.res"));
		if (!engineFactory("VDebugOverlay003", nullptr))
			Msg("fakeserver: no debug overlay\n");
		stats->InitConnection();
		Msg("fakeserver: InitLibrary ok\n");
		return true;
	}

	bool StartGame() override
	{
		Msg("fakeserver: StartGame\n");
		return true;
	}
	bool LoadLevel(const char *mapName, const char *mapEntities, const char *oldLevel, const char *landmarkName,
		bool loadGame, bool background) override
	{
		g_nFrames = g_nUpdates = 0;
		g_bFrameRan = false;
		Msg("fakeserver: LoadLevel %s old=[%s] landmark=[%s] loadGame=%d background=%d type=%d tick=%d\n", mapName,
			oldLevel, landmarkName, loadGame ? 1 : 0, background ? 1 : 0, static_cast<int>(g_pGlobals->m_eLoadType),
			g_pGlobals->m_nTickCount);
		if (strcmp(mapEntities, g_pEngine->GetMapEntitiesString()) != 0)
			Msg("fakeserver: the entity text differs from the engine's\n");
		if (loadGame)
			Msg("fakeserver: LoadGameState %d\n", g_pEngine->LoadGameState(mapName, true) ? 1 : 0);
		if (loadGame && *oldLevel)
			g_pEngine->LoadAdjacentEnts(oldLevel, landmarkName);
		if (fake_oneway.GetInt())
			g_pEngine->ClearSaveDirAfterClientLoad();
		if (*fake_loadcommand.GetString())
		{
			g_pEngine->ServerCommand(fake_loadcommand.GetString());
			g_pEngine->ServerExecute();
		}
		return true;
	}
	void ActivateLevel(ServerEdict *, int edictCount, int maxClients) override
	{
		Msg("fakeserver: ActivateLevel %d %d\n", edictCount, maxClients);
	}
	void RunFrame(bool) override
	{
		++g_nFrames;
		g_bFrameRan = true;
	}
	void BeforeClientUpdate(bool) override
	{
		if (g_bFrameRan)
			++g_nUpdates;
		g_bFrameRan = false;
	}
	void UnloadLevel() override { Msg("fakeserver: UnloadLevel frames=%d updates=%d\n", g_nFrames, g_nUpdates); }
	void EndGame() override { Msg("fakeserver: EndGame\n"); }

	void ShutdownLibrary() override
	{
		Msg("fakeserver: ShutdownLibrary\n");
		ConVar_RegisterAll(nullptr);
		g_pEngine = nullptr;
		g_pVGui = nullptr;
		g_pCVar = nullptr;
		g_pStringTables = nullptr;
		g_pGlobals = nullptr;
	}

	float GetTickLength() override
	{
		int rate = CommandLine_Tier0()->ParmValue("-tickrate", 0);
		return rate > 10 ? 1.0f / static_cast<float>(rate) : 0.015f;
	}

	CServerClassRecord *GetServerClassList() override { return nullptr; }
	const char *GetGameTitle() override { return "Fake"; }
	void CreateStringTables() override
	{
		INetworkStringTable *table = g_pStringTables->CreateStringTable("FakeTable", 4);
		const char motd[] = "hello";
		const int index = table ? table->AddStringWithUserData("motd", sizeof(motd), motd) : -1;
		Msg("fakeserver: CreateStringTables %d\n", index);
	}
	CSaveRestoreBuffer *InitSaveData(int size) override
	{
		if (size < 1)
			size = 4096;
		void *memory = g_pEngine->SaveAllocMemory(sizeof(CSaveRestoreBuffer) + static_cast<size_t>(size), 1);
		auto **symbols = static_cast<const char **>(g_pEngine->SaveAllocMemory(SAVERESTORE_SYMBOL_COUNT, sizeof(char *)));
		CSaveRestoreBuffer *save = new (memory) CSaveRestoreBuffer;
		memset(static_cast<void *>(save), 0, sizeof(*save));
		save->m_pBaseData = save->m_pCurrentData = static_cast<char *>(memory) + sizeof(CSaveRestoreBuffer);
		save->m_nBufferSize = size;
		save->m_nSymbolCount = SAVERESTORE_SYMBOL_COUNT;
		save->m_pSymbols = symbols;
		save->m_GameInfo.time = g_pGlobals->m_flCurTime;
		g_pGlobals->m_pSaveData = save;
		return save;
	}
	void WriteSaveFields(CSaveRestoreBuffer *, const char *, void *, DataDescMap *, FieldDesc *, int) override {}
	void ReadSaveFields(CSaveRestoreBuffer *, const char *, void *, DataDescMap *, FieldDesc *, int) override {}
	void WriteGlobalState(CSaveRestoreBuffer *save) override
	{
		PutNamed(save, kGlobalsSlot, kGlobalsName, fake_global.GetInt());
	}
	void ReadGlobalState(CSaveRestoreBuffer *save) override
	{
		const int32 value = TakeNamed(save, kGlobalsName);
		Msg("fakeserver: ReadGlobalState %d\n", value);
		fake_global.SetIntValue(value);
	}
	void PrepareSave(CSaveRestoreBuffer *save) override
	{
		Msg("fakeserver: PrepareSave %s\n", save->m_GameInfo.szCurrentMapName);
	}
	void CollectAdjacentLevels() override
	{
		CSaveRestoreBuffer *save = g_pGlobals->m_pSaveData;
		char map[32], landmark[32];
		if (!save || sscanf(fake_connection.GetString(), "%31s %31s", map, landmark) != 2)
			return;
		levellist_t &record = save->m_GameInfo.levelConnections[0];
		strcpy(record.mapName, map);
		strcpy(record.landmarkName, landmark);
		save->m_GameInfo.levelConnectionCount = 1;
	}
	void SaveBlocks(CSaveRestoreBuffer *save) override { PutNamed(save, kFramesSlot, kFramesName, g_nFrames); }
	void GetSaveTitle(char *buffer, int size) override
	{
		if (size > 0)
			buffer[0] = '\0';
	}
	void WriteBlockHeaders(CSaveRestoreBuffer *save) override
	{
		const int32 header[3] = {kHeaderMagic, save->m_nUsedSize, 0};
		Put(save, header, sizeof(header));
	}
	void ReadBlockHeaders(CSaveRestoreBuffer *save) override
	{
		const int position = save->m_nUsedSize;
		int32 header[3] = {0, 0, 0};
		// The bodies follow the header area.
		const bool ok = Take(save, header, sizeof(header)) && header[0] == kHeaderMagic &&
						header[1] == save->m_nBufferSize - save->m_nUsedSize;
		Msg("fakeserver: ReadBlockHeaders at %d %s map=%s\n", position, ok ? "ok" : "bad",
			save->m_GameInfo.szCurrentMapName);
	}
	void RestoreBlocks(CSaveRestoreBuffer *save, bool createPlayers) override
	{
		const int position = save->m_nUsedSize;
		g_nFrames = TakeNamed(save, kFramesName);
		Msg("fakeserver: RestoreBlocks at %d frames=%d createPlayers=%d\n", position, g_nFrames, createPlayers ? 1 : 0);
	}
	bool IsRestoringGame() override { return false; }
	int BuildTransitionEntityList(CSaveRestoreBuffer *save, int levelMask) override
	{
		const int position = save->m_nUsedSize;
		const int32 frames = TakeNamed(save, kFramesName);
		const Vector &offset = save->m_GameInfo.vecLandmarkOffset;
		Msg("fakeserver: BuildTransitionEntityList mask=%d at %d frames=%d landmark=%d (%g %g %g)\n", levelMask,
			position, frames, save->m_GameInfo.fUseLandmark, offset.x, offset.y, offset.z);
		return 0;
	}
	bool DescribeUserMessage(int, char *, int, int &) override { return false; }
	SendProxyTable *GetSendProxyTable() override { return nullptr; }

	bool AfterInitLibrary() override
	{
		const bool result = g_pVGui && g_pVGui->GetPanel(5) != 0;
		Msg("fakeserver: AfterInitLibrary %d\n", result ? 1 : 0);
		return result;
	}

	void CheckDeferredAutosave() override {}
	void GetSaveTitleWithTime(char *buffer, int size, int, int) override { GetSaveTitle(buffer, size); }
};
} // namespace

REGISTER_INTERFACE_SINGLETON(CFakeServerGameDLL, IServerGameDLL, SERVER_GAMEDLL_INTERFACE_VERSION);
