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
#include <cstring>
#include <cstdio>
#include <initializer_list>

#include "engine/icvar.h"
#include "engine/iengineserver.h"
#include "engine/ienginevgui.h"
#include "engine/ifilesystem.h"
#include "engine/igameevents.h"
#include "engine/isoundemittersystem.h"
#include "engine/iuploadgamestats.h"
#include "game/iservergamedll.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/interface.h"

namespace
{
IEngineServer *g_pEngine = nullptr;
IEngineVGui *g_pVGui = nullptr;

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
		for (const char *name : {"VEngineServerStringTable001", "StaticPropMgrServer002", "VEngineRandom001",
				 "IEngineSoundServer003", "SpatialPartition001", "VModelInfoServer001", "EngineTraceServer003"})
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
	bool LoadLevel(const char *, const char *, const char *, const char *, bool, bool) override { return false; }
	void ActivateLevel(ServerEdict *, int, int) override {}
	void RunFrame(bool) override {}
	void BeforeClientUpdate(bool) override {}
	void UnloadLevel() override {}
	void EndGame() override { Msg("fakeserver: EndGame\n"); }

	void ShutdownLibrary() override
	{
		Msg("fakeserver: ShutdownLibrary\n");
		ConVar_RegisterAll(nullptr);
		g_pEngine = nullptr;
		g_pVGui = nullptr;
		g_pCVar = nullptr;
	}

	float GetTickLength() override
	{
		int rate = CommandLine_Tier0()->ParmValue("-tickrate", 0);
		return rate > 10 ? 1.0f / static_cast<float>(rate) : 0.015f;
	}

	CServerClassRecord *GetServerClassList() override { return nullptr; }
	const char *GetGameTitle() override { return "Fake"; }
	void CreateStringTables() override {}
	CSaveRestoreBuffer *InitSaveData(int) override { return nullptr; }
	void WriteSaveFields(CSaveRestoreBuffer *, const char *, void *, DataDescMap *, FieldDesc *, int) override {}
	void ReadSaveFields(CSaveRestoreBuffer *, const char *, void *, DataDescMap *, FieldDesc *, int) override {}
	void WriteGlobalState(CSaveRestoreBuffer *) override {}
	void ReadGlobalState(CSaveRestoreBuffer *) override {}
	void PrepareSave(CSaveRestoreBuffer *) override {}
	void SaveBlocks(CSaveRestoreBuffer *) override {}
	void GetSaveTitle(char *buffer, int size) override
	{
		if (size > 0)
			buffer[0] = '\0';
	}
	void WriteBlockHeaders(CSaveRestoreBuffer *) override {}
	void ReadBlockHeaders(CSaveRestoreBuffer *) override {}
	void RestoreBlocks(CSaveRestoreBuffer *, bool) override {}
	bool IsRestoringGame() override { return false; }
	int BuildTransitionEntityList(CSaveRestoreBuffer *, int) override { return 0; }
	void CollectAdjacentLevels() override {}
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
