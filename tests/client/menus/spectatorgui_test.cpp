// The observer's commands, the spectator bar (scoreboard, round time, player
// label) and the spectator menu's commands.
#include "client/menus/spectatorgui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/hltvcamera.h"
#include "client/game/zyrgamerules.h"
#include "gamemenutest.h"
#include "panels/combobox.h"
#include "panels/label.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

namespace
{
// Records the scoreboard calls and answers ActivePanel with m_pActive.
class CSpectatorViewport final : public IViewPort
{
public:
	void RefreshVisiblePanels() override {}
	void ShowPanelObject(IViewPortPanel *, bool) override {}
	void ShowPanelByName(const char *name, bool state) override
	{
		// The verb and the panel name go into one string, such as "show scores", so a test can
		// check order and repeats with a single vector comparison.
		m_Calls.push_back(std::string(state ? "show " : "hide ") + name);
	}
	void ShowBackground(bool) override {}
	IViewPortPanel *FindPanelByName(const char *) override { return nullptr; }
	IViewPortPanel *ActivePanel() override { return m_pActive; }
	IViewPortPanel *m_pActive = nullptr;
	std::vector<std::string> m_Calls;
};

class SpectatorTest : public GameMenuTest
{
protected:
	void TearDown() override
	{
		// The variable outlives the fixture, so a 1 left by one test would let the bar of the next
		// one open the scoreboard.
		spec_scoreboard()->SetStringValue("0");
		GameMenuTest::TearDown();
	}
	static ConVar *spec_scoreboard() { return static_cast<ConVar *>(ConVar_FindCommandBase("spec_scoreboard")); }
	void Command(const std::vector<std::string> &words)
	{
		// The command takes its words from the engine fake, so they must be in place before Run
		// and are emptied after it. The first word has to name a registered command, as the
		// lookup's result is used unchecked.
		m_Engine.m_Args = words;
		static_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()))->Run();
		m_Engine.m_Args.clear();
	}
	// The local player observes in that mode.
	void Observe(int mode) { LocalPlayer(1, 0)->m_iObserverMode = mode; }
	static std::string Text(vgui::Panel *panel)
	{
		// Starts empty, so a null panel or one that is not a label gives "" just as an empty label
		// does. Longer texts are cut to the buffer.
		char text[128] = "";
		if (auto *label = dynamic_cast<vgui::Label *>(panel))
			label->CopyText(text, sizeof(text));
		return text;
	}
};
} // namespace

TEST_F(SpectatorTest, CommandsGoToTheServerWithAtMostOneQuotedArgument)
{
	struct Case
	{
		int mode;
		bool playingDemo;
		std::vector<std::string> words;
		std::vector<std::string> sent;
	};
	// The first word is the command itself: {"spec_mode", "5"} is one argument, and {"spec_mode",
	// "4", "5"} is two.
	const Case cases[] = {
		{0, false, {"spec_next"}, {}}, // not observing
		{4, false, {"spec_next"}, {"spec_next"}},
		{4, false, {"spec_prev"}, {"spec_prev"}},
		{4, false, {"spec_mode"}, {"spec_mode"}},
		{4, false, {"spec_mode", "5"}, {"spec_mode \"5\""}},
		{4, false, {"spec_mode", "4", "5"}, {}}, // two words: nothing, no relay
		{4, false, {"spec_player", "bob"}, {"spec_player \"bob\""}},
		{4, false, {"spec_player"}, {}},
		{4, false, {"spec_player", "a", "b"}, {}},
		// A name cannot close its quotes and add a command.
		{4, false, {"spec_player", "x\";quit;\""}, {"spec_player \"x;quit;\""}},
		{4, true, {"spec_next"}, {}}, // a recording plays back
	};
	for (const Case &c : cases)
	{
		Observe(c.mode);
		m_Engine.m_bPlayingDemo = c.playingDemo;
		// The fake keeps adding to this list, so without the clear a case would also see the
		// commands of the cases before it.
		m_Engine.m_ServerCommands.clear();
		Command(c.words);
		EXPECT_EQ(m_Engine.m_ServerCommands, c.sent) << c.words[0] << " with " << c.words.size() << " words";
	}
}

TEST_F(SpectatorTest, RelayPlaybackCyclesTheCameraModesAndSendsNothing)
{
	C_HLTVCamera *camera = GetBroadcastCamera();
	camera->m_iCameraManIndex = 0;
	camera->m_iMode = 3;
	Observe(3);
	// Both flags are needed here: with playback alone, as in the last case of the test above, the
	// command has no relay camera to act on.
	m_Engine.m_bHLTV = true;
	m_Engine.m_bPlayingDemo = true;
	std::vector<int> modes;
	for (int i = 0; i < 4; ++i)
	{
		Command({"spec_mode"});
		modes.push_back(camera->m_iMode);
	}
	// Four runs from mode 3 are enough to pass the wrap: 4, 5, back to 3, then 4 again.
	EXPECT_EQ(modes, (std::vector<int>{4, 5, 3, 4}));
	Command({"spec_mode", "1"});
	EXPECT_EQ(camera->m_iMode, 1) << "one argument sets the mode";
	EXPECT_TRUE(m_Engine.m_ServerCommands.empty());
	// The camera is shared, not owned by the fixture, so its mode must not stay at 1 for later
	// tests.
	camera->m_iMode = 0;
}

TEST_F(SpectatorTest, BarShowsTheRoundTimeInWholeSecondsWithTwoDigits)
{
	// The bar is never handed the rules, yet shows their time. Declared first, they are also
	// destroyed last.
	C_ZYRGameRules rules;
	CSpectatorViewport viewport;
	CSpectatorGUI bar(&viewport);
	EXPECT_EQ(g_pSpectatorBar, &bar);
	// The label the layout file would make, for a bar built without one.
	if (!bar.FindChildNamed("timerlabel"))
		new vgui::Label(&bar, "timerlabel", "");
	// The fraction is cut, not rounded: 125.9 becomes 125 seconds, 2 * 60 + 5, and 59.99 stays
	// below a minute. A negative time shows as zero.
	const struct
	{
		float left;
		const char *shown;
	} cases[] = {{125.9f, "2:05\n"}, {0.0f, "0:00\n"}, {59.99f, "0:59\n"}, {-3.0f, "0:00\n"}};
	for (const auto &c : cases)
	{
		rules.m_fRoundTimeLeft = c.left;
		bar.UpdateScoresAndTimer();
		EXPECT_EQ(Text(bar.FindChildNamed("timerlabel")), c.shown) << c.left;
	}
}

TEST_F(SpectatorTest, BarOpensTheScoreboardOnlyWhenNoOtherPanelIsActiveAndClosesOnlyItsOwn)
{
	CSpectatorViewport viewport;
	CSpectatorViewport team;
	{
		// The inner block ends the bar's life before the test does, so the global pointer can be
		// checked after its destructor.
		CSpectatorGUI bar(&viewport);
		EXPECT_FALSE(bar.IsShown());
		EXPECT_FALSE(bar.WantsUpdates());
		bar.ShowOrHide(true);
		EXPECT_TRUE(bar.WantsUpdates());

		spec_scoreboard()->SetStringValue("1");
		viewport.m_pActive = &bar; // any active input panel
		bar.HandleThink();
		EXPECT_TRUE(viewport.m_Calls.empty()) << "waits while another panel is active";
		viewport.m_pActive = nullptr;
		bar.HandleThink();
		// The second think must add no second "show scores": the bar remembers that it has opened
		// the scoreboard.
		bar.HandleThink();
		EXPECT_EQ(viewport.m_Calls, (std::vector<std::string>{"show scores"}));

		bar.ShowOrHide(false);
		EXPECT_EQ(viewport.m_Calls.back(), "hide scores");

		// Opened by someone else: hiding the bar leaves it.
		spec_scoreboard()->SetStringValue("0");
		viewport.m_Calls.clear();
		bar.ShowOrHide(true);
		EXPECT_FALSE(bar.ScoreboardShown());
		bar.ShowOrHide(false);
		EXPECT_TRUE(viewport.m_Calls.empty());
	}
	EXPECT_EQ(g_pSpectatorBar, nullptr);
}

TEST_F(SpectatorTest, PlayerLabelOnlyForTheModesThatFollowAPlayerAndEmptyWithoutATarget)
{
	CSpectatorViewport viewport;
	CSpectatorGUI bar(&viewport);
	for (int mode = 0; mode <= 6; ++mode)
		EXPECT_EQ(bar.ShowsPlayerLabel(mode), mode == 3 || mode == 4) << mode;
	Observe(4);
	// Text left from before proves that the update empties the label, rather than the label never
	// having been filled.
	bar.PlayerLabel()->AssignText("stale");
	bar.UpdateContents();
	EXPECT_TRUE(bar.PlayerLabel()->IsVisibleState());
	EXPECT_EQ(Text(bar.PlayerLabel()), "") << "no target";
}

TEST_F(SpectatorTest, MenuArrowsRunTheCommandsAndTheSettingsComboKeepsItsTitle)
{
	CSpectatorViewport viewport;
	CSpectatorMenu menu(&viewport);
	EXPECT_STREQ(menu.ViewportPanelName(), "specmenu");
	EXPECT_FALSE(menu.IsShown());
	menu.ShowOrHide(true);
	EXPECT_FALSE(menu.IsShown()) << "the menu keeps its own visibility";

	// The two spellings differ in case on purpose, as command names match without regard to it.
	// "close" must add nothing to the client commands.
	menu.HandleCommand("SpecNext");
	menu.HandleCommand("specprev");
	menu.HandleCommand("close");
	EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{"spec_next", "spec_prev"}));

	menu.SettingsCombo()->AssignText("Show Scores");
	KeyValues *changed = new KeyValues("TextChanged");
	// The cast settles the address as that of the vgui::Panel base, which need not equal the
	// combo's own address once the type is lost.
	changed->WritePointer("panel", static_cast<vgui::Panel *>(menu.SettingsCombo()));
	menu.HandleTextChanged(changed);
	// The handler does not take ownership of the message, so the caller frees it.
	changed->Destroy();
	char text[64];
	menu.SettingsCombo()->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "#Spec_Options");
}
