// The host's bind table: "bind", the game UI's key lookup, keys no panel
// takes running their bindings, and commands no library knows handed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/icvar.h"
#include "engine/vgui/keycode.h"
#include "host/core/enginehost.h"
#include "host/core/hostconsole.h"
#include "host/input/inputsystem.h"
#include "spewcapture.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// File-level because a ConCommand callback takes no arguments and so has no fixture to write to.
// SetUp empties it, so each test sees only its own runs.
std::vector<std::string> g_Runs;

void RecordRun()
{
	// The callback gets the running command's words from the active host's console. The words are
	// joined with single spaces, so the recorded text keeps neither quotes nor the original
	// spacing.
	const CCommandArgs &args = CEngineHost::GetActive()->GetConsole().CurrentArgs();
	std::string run = args.Arg(0);
	for (int i = 1; i < args.ArgC(); ++i)
		run += std::string(" ") + args.Arg(i);
	g_Runs.push_back(run);
}

// All three commands share RecordRun; Arg(0) tells them apart in g_Runs. The fixture registers
// them for the length of one test.
ConCommand press_test("+testkey", RecordRun, "", FCVAR_UNLINKED);
ConCommand release_test("-testkey", RecordRun, "", FCVAR_UNLINKED);
ConCommand say_test("testsay", RecordRun, "", FCVAR_UNLINKED);

class HostKeyBindings : public testing::Test
{
protected:
	void SetUp() override
	{
		g_Runs.clear();
		for (ConCommandBase *command : {&press_test, &release_test, &say_test})
			GetCVarIF()->RegisterConCommandBase(command);
	}
	void TearDown() override
	{
		for (ConCommandBase *command : {&press_test, &release_test, &say_test})
			GetCVarIF()->UnregisterConCommandBase(command);
	}
	void Run(const char *text)
	{
		m_Host.GetConsole().AddText(text);
		m_Host.GetConsole().Execute();
	}

	CEngineHost m_Host;
};
} // namespace

TEST_F(HostKeyBindings, BindSetsAndPrintsAndTheLookupFindsTheLowestKey)
{
	CSpewCapture spew;
	// The first three binds print nothing. The last three print the usage: no key, an unknown key
	// name, and KEY_NONE, which cannot be bound.
	Run("bind KEY_SPACE +jump; bind KEY_J \"JUMP\"; bind KEY_F1 testsay hello world; bind KEY_F1; bind KEY_F2; "
		"bind; bind KEY_NOPE x; bind KEY_NONE x\n");
	EXPECT_EQ(spew.Text(), "\"KEY_F1\" = \"testsay hello world\"\n"
						   "\"KEY_F2\" is not bound\n"
						   "Usage: bind <KEY_name> [command]\n"
						   "Usage: bind <KEY_name> [command]\n"
						   "Usage: bind <KEY_name> [command]\n");
	IGameUIFuncs &ui = m_Host.GetGameUIFuncs();
	EXPECT_EQ(ui.KeyCodeForBinding("jump"), vgui::KEY_J) << "letter case ignored, the lowest code first";
	// Rebinding takes KEY_J out of the lookup, which leaves KEY_SPACE as the lowest match.
	Run("bind KEY_J \"\"\n");
	EXPECT_EQ(ui.KeyCodeForBinding("jump"), vgui::KEY_SPACE) << "\"+jump\" answers for \"jump\"";
	EXPECT_EQ(ui.KeyCodeForBinding("+jump"), vgui::KEY_SPACE);
	// 0 is the answer for no key, and a null name gets it too.
	EXPECT_EQ(ui.KeyCodeForBinding("showscores"), 0);
	EXPECT_EQ(ui.KeyCodeForBinding(""), 0);
	EXPECT_EQ(ui.KeyCodeForBinding(nullptr), 0);
}

TEST_F(HostKeyBindings, AKeyNoPanelTakesRunsItsBindingAndAPlusBindingItsReleaseHalf)
{
	// KEY_A gives two runs, press then release, KEY_B gives one, and KEY_C has no binding and adds
	// nothing. The bindings' commands are checked only after a UI frame and a second Execute.
	Run("bind KEY_A +testkey; bind KEY_B testsay one; vgui_key KEY_A; vgui_key KEY_B; vgui_key KEY_C\n");
	m_Host.GetVGui().RunFrame();
	m_Host.GetConsole().Execute();
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"+testkey", "-testkey", "testsay one"}));
}

TEST_F(HostKeyBindings, ACommandNoLibraryKnowsGoesToTheHandlerElseIsUnknown)
{
	CHostConsole &console = m_Host.GetConsole();
	std::vector<std::string> handed;
	bool take = true;
	// The handler gets the whole command with its arguments. It captures take by reference, so
	// changing the variable later changes its answer: true means handled, false lets the console
	// print the unknown-command line, which names only the first word.
	console.SetUnknownCommandHandler([&](const char *command) {
		handed.push_back(command);
		return take;
	});
	CSpewCapture spew;
	// testsay is registered, so it runs here and never reaches the handler.
	Run("jointeam 2; testsay kept local\n");
	take = false;
	Run("menuselect 1\n");
	EXPECT_EQ(handed, (std::vector<std::string>{"jointeam 2", "menuselect 1"}));
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"testsay kept local"}));
	EXPECT_EQ(spew.Text(), "Unknown command \"menuselect\"\n");
}

TEST_F(HostKeyBindings, WithoutALocalClientInTheGameTheHostsHandlerLeavesACommandUnknown)
{
	CSpewCapture spew;
	Run("jointeam 2\n");
	EXPECT_EQ(spew.Text(), "Unknown command \"jointeam\"\n");
}

// "voice_speaking" takes a player and 0 or 1; anything else prints its usage
// (without a client library a well-formed report goes nowhere).
TEST_F(HostKeyBindings, VoiceSpeakingTakesAPlayerAndAFlag)
{
	CSpewCapture spew;
	// Five reports are malformed: no arguments, no flag, flag 5, a player that is not a number,
	// and one argument too many. The sixth is well formed and prints nothing, hence five usage
	// lines.
	Run("voice_speaking; voice_speaking 2; voice_speaking 2 5; voice_speaking x 1; voice_speaking 2 1 3; "
		"voice_speaking 2 1\n");
	std::string usage;
	for (int i = 0; i < 5; ++i)
		usage += "Usage: voice_speaking <player> <0|1>\n";
	EXPECT_EQ(spew.Text(), usage);
}
