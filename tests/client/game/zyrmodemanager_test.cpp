// The game's client mode, its mode manager and the numbered demo recordings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrmodemanager.h"
#include "client/hud/panelmetaclassmgr.h"
#include "client/view/viewconvars.h"
#include "fakeengineclient.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
// Runs the client mode and its manager through the global pointers they use, putting fakes in for
// the engine, the file system or the active mode and restoring the old pointer afterwards. The
// demo command is looked up by name in the registration list and run directly. For level changes
// the test's rules and mode append to one shared list, which must be set before a level starts or
// ends, so that their order can be compared.
std::vector<std::string> *s_pOrder = nullptr;

class COrderRules final : public C_ZYRGameRules
{
public:
	void LevelShutdown() override { s_pOrder->push_back("rules"); }
};

class COrderMode final : public ClientModeShared
{
public:
	void OnLevelInit(const char *mapName) override { s_pOrder->push_back(std::string("init ") + mapName); }
	void OnLevelShutdown() override { s_pOrder->push_back("mode"); }
};

ConCommand *FindCommand(const char *name)
{
	// The list holds variables as well as commands; testing IsExecutable first is what makes the
	// cast to ConCommand valid. The name must match exactly, case included, and null comes back
	// when nothing matches.
	for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
	{
		if (entry->IsExecutable() && std::string(entry->GetCommandName()) == name)
			return static_cast<ConCommand *>(entry);
	}
	return nullptr;
}
} // namespace

TEST(ZYRModeManagerTest, TheGamesModeAnswers74AndItsName)
{
	const std::string saved = viewmodel_fov.GetString();
	// The variable says 90 here, so an answer of 74 can only come from the mode itself.
	viewmodel_fov.SetStringValue("90");
	ClientModeZYRNormal *mode = GetClientModeZYRNormal();
	EXPECT_EQ(mode->GetViewModelFov(), 74.0f);
	EXPECT_STREQ(mode->GetModeName(), "ClientModeZYRNormal");
	EXPECT_EQ(static_cast<IClientMode *>(mode), GetClientModeNormal());
	// The shared mode's answer is the variable's.
	COrderMode shared;
	EXPECT_EQ(shared.GetViewModelFov(), 90.0f);
	viewmodel_fov.SetStringValue(saved.c_str());
}

TEST(ZYRModeManagerTest, DemoRecordSequenceRecordsNumberedDemos)
{
	CFakeEngineClient fake;
	IEngineClient *saved = engine;
	engine = &fake;
	ConCommand *command = FindCommand("demorecseq");
	ASSERT_NE(command, nullptr);
	// The counter lives as long as the library and earlier uses in this run
	// count: the three demos are numbered on from the first.
	for (int i = 0; i < 3; ++i)
		command->Run();
	ASSERT_EQ(fake.m_ClientCommands.size(), 3u);
	// Skips the prefix and reads the number: "record zkdemo_4" gives 4, and the commands must then
	// run 4, 5, 6. atoi gives 0 for text without digits, which the next check rejects.
	const int first = atoi(fake.m_ClientCommands[0].c_str() + strlen("record zkdemo_"));
	ASSERT_GE(first, 1);
	EXPECT_EQ(fake.m_ClientCommands, (std::vector<std::string>{"record zkdemo_" + std::to_string(first),
										 "record zkdemo_" + std::to_string(first + 1),
										 "record zkdemo_" + std::to_string(first + 2)}));
	engine = saved;
}

TEST(ZYRModeManagerTest, StartUpMakesTheGamesModeActiveAndLoadsTheScreenDefinitions)
{
	CMemoryFileSystem files;
	files.AddFile("scripts/vgui_screens.txt", "\"VGUI_Screens\" { \"zyr_control_screen\" { \"type\" \"zyr_control_panel\" } }");
	IFileSystem *savedFiles = g_pFullFileSystem;
	IClientMode *savedMode = ActiveClientMode;
	g_pFullFileSystem = &files;
	ActiveClientMode = nullptr;
	ActiveModeManager->InitializeModes();
	EXPECT_EQ(ActiveClientMode, GetClientModeNormal());
	EXPECT_TRUE(PanelMetaClassManagerInstance()->HasMetaClass("zyr_control_screen"));
	// The file spells the type in lower case, so finding it this way needs a lookup that ignores
	// case.
	EXPECT_TRUE(PanelMetaClassManagerInstance()->HasPanelType("ZYR_Control_Panel"));

	// Without the file start-up goes on with a warning and no screens.
	CMemoryFileSystem empty;
	g_pFullFileSystem = &empty;
	CSpewCapture spew;
	ActiveModeManager->InitializeModes();
	EXPECT_EQ(spew.Text(), "Couldn't find metaclass definition file scripts/vgui_screens.txt\n");
	// The first start-up had loaded this screen; its absence shows that a later one drops the old
	// definitions even when the file is missing.
	EXPECT_FALSE(PanelMetaClassManagerInstance()->HasMetaClass("zyr_control_screen"));
	g_pFullFileSystem = savedFiles;
	ActiveClientMode = savedMode;
}

TEST(ZYRModeManagerTest, LevelsGoToTheActiveModeAndTheRulesEndFirst)
{
	std::vector<std::string> order;
	s_pOrder = &order;
	// Never handed to the manager: being constructed is enough for EndLevel to reach it.
	COrderRules rules;
	COrderMode mode;
	IClientMode *savedMode = ActiveClientMode;
	ActiveClientMode = &mode;
	ActiveModeManager->BeginLevel("test_room");
	ActiveModeManager->SwitchMode(false, true);
	ActiveModeManager->ActivateMouse(true);
	ActiveModeManager->EndLevel();
	EXPECT_EQ(order, (std::vector<std::string>{"init test_room", "rules", "mode"}));
	ActiveClientMode = savedMode;
	s_pOrder = nullptr;
}
