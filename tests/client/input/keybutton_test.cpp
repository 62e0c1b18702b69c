// The action buttons: presses and releases by key, the fraction of a frame a
// button was down, and the button bits of a user command.
#include "client/input/keybutton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/calljournal.h"
#include "client/hud/hud.h"
#include "client/menus/iviewport.h"
#include "client/scenes/voicestatus.h"
#include "game_shared/player/usercmd.h"
#include "inputfixture.h"
#include "spewcapture.h"

namespace
{
// Drives the client's action buttons through console commands such as "+forward 65", then reads
// them back through the input system. A command changes the button's two key slots and its state
// bits; ConsumeKeyState turns those bits into a fraction of the frame, and ComputeButtonBits
// gathers the buttons into a command's bit mask. Both reads can use up the press and release
// edges, so the order of reads within a test matters. The buttons, the HUD and the viewport
// pointer are globals, which is why tests release keys and put values back.
class KeyButtonTest : public InputTest
{
};

// One starting state of a button and the share of the frame it must count as down.
struct FractionCase
{
	int state;
	float fraction;
};
} // namespace

TEST_F(KeyButtonTest, TheFractionOfTheFrameFollowsTheButtonsHistoryAndKeepsOnlyTheHeldBit)
{
	// An edge moves the result away from plain 0 or 1. Held with no edge is the whole frame, a
	// press still held is half, a press and release ending up is a quarter, and both edges ending
	// down is three quarters.
	const FractionCase cases[] = {
		{KEY_HELD, 1.0f},
		{0, 0.0f},
		{KEY_PRESSED | KEY_HELD, 0.5f},
		{KEY_PRESSED, 0.0f},
		{KEY_RELEASED | KEY_HELD, 0.0f},
		{KEY_RELEASED, 0.0f},
		{KEY_PRESSED | KEY_RELEASED | KEY_HELD, 0.75f},
		{KEY_PRESSED | KEY_RELEASED, 0.25f},
	};
	for (const FractionCase &c : cases)
	{
		// The two zeros are empty key slots; the state follows them. Each case needs a fresh
		// button because the read below rewrites the state.
		KeyButton button{{0, 0}, c.state};
		EXPECT_EQ(input->ConsumeKeyState(&button), c.fraction) << "state " << c.state;
		EXPECT_EQ(button.state, c.state & KEY_HELD) << "state " << c.state;
	}
}

TEST_F(KeyButtonTest, ATapInOneFrameGivesAQuarterThenNothingAndAHeldKeyAHalfThenAll)
{
	// No read comes between the two commands, so both edges are still set: the first read gives
	// 0.25 and clears them, the second finds nothing.
	Command("+forward 65");
	Command("-forward 65");
	EXPECT_EQ(input->ConsumeKeyState(&in_forward), 0.25f);
	EXPECT_EQ(input->ConsumeKeyState(&in_forward), 0.0f);

	// Pressed and held gives 0.5; that read drops the press edge, leaving only the held bit, which
	// gives 1.0.
	Command("+forward 65");
	EXPECT_EQ(input->ConsumeKeyState(&in_forward), 0.5f);
	EXPECT_EQ(input->ConsumeKeyState(&in_forward), 1.0f);
	Command("-forward 65");
	EXPECT_EQ(input->ConsumeKeyState(&in_forward), 0.0f);
}

TEST_F(KeyButtonTest, AButtonStaysHeldWhileEitherOfItsTwoKeysHoldsIt)
{
	// Key 65 takes the first slot and 66 the second. The repeat of 65 must not take another, or a
	// single release would no longer free it.
	Command("+forward 65");
	Command("+forward 66");
	Command("+forward 65"); // a repeating key
	EXPECT_EQ(in_forward.down[0], 65);
	EXPECT_EQ(in_forward.down[1], 66);
	Command("-forward 67"); // a key that did not press it
	Command("-forward 65");
	// Key 67 matches no slot and 65 frees only its own, so 66 still holds the button.
	EXPECT_EQ(in_forward.state & KEY_HELD, KEY_HELD);
	Command("-forward 66");
	// The mask leaves out the press edge, which no read has cleared yet.
	EXPECT_EQ(in_forward.state & (KEY_HELD | KEY_RELEASED), KEY_RELEASED);

	// A release typed at the console frees the button whatever held it.
	Command("+back 65");
	Command("+back 66");
	// With no key number both slots are emptied and the state becomes exactly KEY_RELEASED, so the
	// pending press edge goes too.
	Command("-back");
	EXPECT_EQ(in_back.down[0], 0);
	EXPECT_EQ(in_back.down[1], 0);
	EXPECT_EQ(in_back.state, KEY_RELEASED);
}

TEST_F(KeyButtonTest, AThirdKeyIsDroppedWithADeveloperMessage)
{
	Command("+jump 65");
	Command("+jump 66");
	// The capture starts after the two accepted presses, so the text can only come from the third.
	// Keys 65, 66 and 67 print as their characters A, B and C.
	CSpewCapture spew;
	Command("+jump 67");
	EXPECT_EQ(spew.DevText(), "Three keys down for a button 'A' 'B' 'C'!\n");
	Command("-jump 66");
	Command("-jump 65");
	EXPECT_EQ(in_jump.state & KEY_HELD, 0); // key 67 never held it
}

TEST_F(KeyButtonTest, EachGameButtonSetsItsBitInTheNextCommand)
{
	// "score" and "showscores" share one bit. The last three buttons work as buttons but put no
	// bit in the command.
	const struct
	{
		const char *command;
		int bit;
	} cases[] = {{"aim", 0x800000}, {"leanl", 0x1000000}, {"leanr", 0x2000000}, {"sprint", 0x4000000},
		{"thermoptic", 0x8000000}, {"vision", 0x10000000}, {"toss", 0x20000000}, {"melee", 0x40000000},
		{"attack", 0x1}, {"jump", 0x2}, {"duck", 0x4}, {"forward", 0x8}, {"back", 0x10}, {"use", 0x20},
		{"left", 0x80}, {"right", 0x100}, {"moveleft", 0x200}, {"moveright", 0x400}, {"attack2", 0x800},
		{"reload", 0x2000}, {"alt1", 0x4000}, {"alt2", 0x8000}, {"score", 0x10000}, {"showscores", 0x10000},
		{"speed", 0x20000}, {"walk", 0x40000}, {"zoom", 0x80000}, {"strafe", 0}, {"klook", 0}, {"graph", 0}};
	for (const auto &c : cases)
	{
		Command(std::string("+") + c.command + " 70");
		// The argument 1 uses up the press edge. Without that, the release below would still
		// report the bit once, as a tap does.
		EXPECT_EQ(input->ComputeButtonBits(1), c.bit) << c.command;
		Command(std::string("-") + c.command + " 70");
		EXPECT_EQ(input->ComputeButtonBits(1), 0) << c.command;
	}
}

TEST_F(KeyButtonTest, APressBetweenTwoCommandsReachesOnlyTheNextOne)
{
	Command("+attack 70");
	Command("-attack 70");
	EXPECT_EQ(input->ComputeButtonBits(0), 0x1); // a sample keeps the state
	EXPECT_EQ(input->ComputeButtonBits(1), 0x1);
	EXPECT_EQ(input->ComputeButtonBits(1), 0);
}

TEST_F(KeyButtonTest, AButtonMarkedForClearingGoesUpAndItsKeyDoesNothingUntilReleased)
{
	Command("+attack 70");
	EXPECT_EQ(input->ComputeButtonBits(1), 0x1);
	// The key is still down here, so its slot stays taken although the button's bit goes away.
	input->MarkButtonsForClearing(0x1);
	EXPECT_EQ(input->ComputeButtonBits(1), 0);
	EXPECT_EQ(input->ComputeButtonBits(1), 0);
	Command("+attack 70"); // the same key again: a repeat
	EXPECT_EQ(input->ComputeButtonBits(1), 0);
	// The release empties the slot, so the next press counts as a new one.
	Command("-attack 70");
	Command("+attack 70");
	EXPECT_EQ(input->ComputeButtonBits(1), 0x1);
}

TEST_F(KeyButtonTest, TheHudsKeyBitsJoinOnlyBitsTwentyAndTwentyOne)
{
	// 0x300001 is bits 20, 21 and 0. Bit 0 is the attack bit, and it must not come in from the
	// HUD.
	gHUD.m_iKeyBits = 0x300001;
	EXPECT_EQ(input->ComputeButtonBits(1), 0x300000);
	gHUD.m_iKeyBits = 0;
}

TEST_F(KeyButtonTest, TheImpulseGoesIntoTheNextCommandOnly)
{
	// A missing or unreadable number gives 0, and one too large for a 32-bit integer arrives as
	// 255.
	const struct
	{
		const char *line;
		int impulse;
	} cases[] = {{"impulse 101", 101}, {"impulse", 0}, {"impulse x", 0}, {"impulse 99999999999", 255}};
	for (const auto &c : cases)
	{
		Command(c.line);
		input->BuildCommand(10, 0.015f, true);
		EXPECT_EQ(input->GetCommandBySequence(10)->impulse, c.impulse) << c.line;
		// The second command shows that building the first one used up the impulse.
		input->BuildCommand(11, 0.015f, true);
		EXPECT_EQ(input->GetCommandBySequence(11)->impulse, 0) << c.line;
	}
}

TEST_F(KeyButtonTest, TheEngineFindsTheNamedButtonsWithoutRegardToCase)
{
	// The result is the global button itself, not a copy. A button that exists but is not known by
	// that name, and a null name, both give null.
	EXPECT_EQ(input->FindButton("IN_GRAPH"), &in_graph);
	EXPECT_EQ(input->FindButton("in_jlook"), &in_jlook);
	EXPECT_EQ(input->FindButton("in_forward"), nullptr);
	EXPECT_EQ(input->FindButton(nullptr), nullptr);
}

TEST_F(KeyButtonTest, ForceCenterViewLevelsThePitchOnlyWithoutMouseLook)
{
	m_Engine.m_ViewAngles = QAngle(30.0f, 90.0f, 0.0f);
	Command("force_centerview");
	EXPECT_EQ(m_Engine.m_ViewAngles.x, 30.0f);
	// With mouse look off the pitch goes from 30 to 0 while the yaw stays at 90.
	Set("cl_mouselook", "0");
	Command("force_centerview");
	EXPECT_EQ(m_Engine.m_ViewAngles, QAngle(0.0f, 90.0f, 0.0f));
}

namespace
{
// A viewport that records what it is asked to show and hide.
class CRecordingViewPort final : public IViewPort
{
public:
	void RefreshVisiblePanels() override {}
	void ShowPanelObject(IViewPortPanel *, bool) override {}
	void ShowPanelByName(const char *name, bool state) override
	{
		// The journal keeps the order of show and hide, while m_Names keeps which panel was meant.
		CallJournal_Record(state ? "ShowPanelByName show" : "ShowPanelByName hide");
		m_Names.push_back(name);
	}
	void ShowBackground(bool) override {}
	IViewPortPanel *FindPanelByName(const char *) override { return nullptr; }
	IViewPortPanel *ActivePanel() override { return nullptr; }
	std::vector<std::string> m_Names;
};
} // namespace

TEST_F(KeyButtonTest, TheScoreButtonShowsTheScoresPanelAndItsReleaseHidesItThenLeavesSelectMode)
{
	CRecordingViewPort viewport;
	IViewPort *previous = g_pViewPort;
	// The first press and release run without a viewport and must do so without calling one.
	g_pViewPort = nullptr;
	CallJournal_Clear();
	Command("+score 9");
	Command("-score 9");
	EXPECT_EQ(CallJournal_Count(), 0); // no viewport: only the button
	g_pViewPort = &viewport;
	CVoiceStatus *voice = GetVoiceStatus();
	// Select mode is entered before the press so that leaving it can be seen after the release.
	voice->EnterSelectMode();
	Command("+showscores 9");
	Command("-showscores 9");
	std::vector<std::string> calls;
	for (int i = 0; i < CallJournal_Count(); ++i)
		calls.push_back(CallJournal_At(i));
	EXPECT_EQ(calls, (std::vector<std::string>{"ShowPanelByName show", "ShowPanelByName hide"}));
	EXPECT_FALSE(voice->InSelectMode());
	EXPECT_EQ(viewport.m_Names, (std::vector<std::string>{"scores", "scores"}));
	DestroyVoiceStatus();
	// The viewport lives on this test's stack, so the global must stop pointing to it before the
	// test returns.
	g_pViewPort = previous;
	CallJournal_Clear();
}
