/*
 * Drives a push button through queued mouse and key input, and through direct calls, and checks
 * what comes out of it. Results are read in three places: the commands logged by a target panel,
 * the sounds and addresses asked of the host's services, and the default-button notices received
 * by a parent panel. Commands and notices are posted, so a frame has to run before they can be
 * counted. The command log is emptied at each count, while the service requests and the parent's
 * log keep growing through a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/buildfactory.h"
#include "panels/button.h"
#include "panels/paneltesthost.h"
#include "panels/recordingpanel.h"
#include "tier1/strtools.h"

namespace
{
// Writes down the messages it is sent, with the "button" pointer of the
// default-button messages.
struct CMessageLog : vgui::Panel
{
	using vgui::Panel::Panel;
	// The two lists grow together, one entry each per message, so the same index in both refers to
	// the same message.
	std::vector<std::string> m_Received;
	std::vector<void *> m_Buttons;
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		// Name and pointer are noted before the base class gets the message, so the log does not
		// depend on what handling does to it.
		m_Received.push_back(message->GetKeyNameText());
		m_Buttons.push_back(message->ReadPointer("button"));
		vgui::Panel::DispatchMessage(message, sender);
	}
	// Counts over the panel's whole life, since the log is never emptied, and compares names with
	// their exact case.
	int Count(const char *name)
	{
		int count = 0;
		for (const std::string &received : m_Received)
			count += received == name ? 1 : 0;
		return count;
	}
};

class ButtonTest : public PanelTestHost
{
protected:
	// The button covers x 100 to 180 and y 100 to 124. The tests rely on this: (120, 110) is over
	// it and x 400 is off it.
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pTarget = new CRecordingPanel(Root(), "target");
		m_pTarget->m_bPassInput = false;
		m_pButton = new vgui::Button(Root(), "button", "OK", m_pTarget, "ok");
		m_pButton->PlaceAndResize(100, 100, 80, 24);
		RunFrame();
	}
	// Input as the engine delivers it: cursor moves, presses and releases of
	// the mouse (code) or of keys.
	void Input(CHostVGui::InputKind kind, int first, int second = 0)
	{
		// Queued and delivered in one go, so the button has handled the input by the time this
		// returns. Buttons and keys use only the first number; a cursor move uses both.
		System().QueueInput(kind, first, second);
		System().DeliverInput();
	}
	// The height is fixed at 110, inside the button, so the two x values alone decide whether the
	// press and the release are over it. Different values make a drag.
	void Click(int pressX, int releaseX, vgui::MouseCode code = vgui::MOUSE_LEFT)
	{
		Input(CHostVGui::INPUT_CURSOR, pressX, 110);
		Input(CHostVGui::INPUT_MOUSE_PRESS, code);
		Input(CHostVGui::INPUT_CURSOR, releaseX, 110);
		Input(CHostVGui::INPUT_MOUSE_RELEASE, code);
	}
	// The commands the target received since the last call.
	int Commands()
	{
		// The command is posted rather than sent directly, so without this frame the log would
		// still lack it.
		RunFrame();
		int count = 0;
		for (const std::string &entry : m_pTarget->m_Log)
			count += entry == "Command ok" ? 1 : 0;
		// Emptied so that each call counts only what is new, which lets a loop expect one command
		// per round.
		m_pTarget->m_Log.clear();
		return count;
	}
	// This list is not cleared between steps. A test either compares the whole of it or notes its
	// size beforehand.
	const std::vector<std::string> &Requests() { return System().Services().Requests(); }

	CRecordingPanel *m_pTarget = nullptr;
	vgui::Button *m_pButton = nullptr;
};

// Mode 0 selects on the press and fires on a release over the button. Mode 1 fires on the press,
// so a release at 400 changes nothing and the button is already deselected in between. Mode 2
// fires on the release over it and is not selected meanwhile.
TEST_F(ButtonTest, EachActivationModeFiresOnlyOnItsOwnPressAndRelease)
{
	const struct
	{
		int mode;
		int releaseX;  // 120 over the button, 400 off it
		int fired;
		bool selectedBetween;
	} cases[] = {
		{0, 120, 1, true},
		{0, 400, 0, true}, // dragged off before the release: deselects, sends nothing
		{1, 400, 1, false},
		{2, 120, 1, false}, // never selected, still fires on the release over it
		{2, 400, 0, false},
	};
	for (const auto &c : cases)
	{
		m_pButton->SetActivationMode(c.mode);
		// Brings the cursor back over the button, because the case before may have left it at 400.
		Input(CHostVGui::INPUT_CURSOR, 120, 110);
		Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
		EXPECT_EQ(m_pButton->IsSelectedState(), c.selectedBetween) << c.mode;
		Input(CHostVGui::INPUT_CURSOR, c.releaseX, 110);
		Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
		EXPECT_EQ(Commands(), c.fired) << "mode " << c.mode << " release at " << c.releaseX;
		EXPECT_FALSE(m_pButton->IsSelectedState());
		// No panel may still hold the mouse after the release, even one made off the button;
		// otherwise later input would keep going to it.
		EXPECT_EQ(System().Services().GetMouseCapture(), 0) << c.mode;
	}
}

TEST_F(ButtonTest, DisabledButtonsAndUnclickableMouseButtonsDoNothing)
{
	m_pButton->SetArmedSound("ui/armed.wav");
	m_pButton->SetDepressedSound("ui/down.wav");
	m_pButton->SetEnabledState(false);
	Click(120, 120);
	EXPECT_EQ(Commands(), 0);
	EXPECT_FALSE(m_pButton->IsArmedState()) << "cursor entry does not arm a disabled button";
	EXPECT_TRUE(Requests().empty()) << "no sound";
	EXPECT_EQ(System().Services().GetMouseCapture(), 0);

	m_pButton->SetEnabledState(true);
	// The cursor was left over the button while it was disabled. Moving it away makes the next
	// click begin with a fresh entry, now that the button is enabled.
	Input(CHostVGui::INPUT_CURSOR, 400, 400);
	// The right mouse button does not count by default, so the same click gives no command here
	// and one command after it is made clickable.
	Click(120, 120, vgui::MOUSE_RIGHT);
	EXPECT_EQ(Commands(), 0);
	m_pButton->SetMouseButtonClickable(vgui::MOUSE_RIGHT, true);
	EXPECT_TRUE(m_pButton->IsMouseButtonClickable(vgui::MOUSE_RIGHT));
	Click(120, 120, vgui::MOUSE_RIGHT);
	EXPECT_EQ(Commands(), 1);
}

TEST_F(ButtonTest, EnterOrSpaceFiresWithTheMouseElsewhereAndHoldsNoCapture)
{
	// The cursor is off the button, so being armed below can only come from the key.
	Input(CHostVGui::INPUT_CURSOR, 500, 400);
	System().Services().SetFocus(m_pButton->GetEnginePanel());
	for (vgui::KeyCode key : {vgui::KEY_ENTER, vgui::KEY_SPACE})
	{
		// The key press arms and depresses the button without capturing the mouse. The key release
		// fires once and disarms it, so the second key starts from the same state.
		Input(CHostVGui::INPUT_KEY_PRESS, key);
		EXPECT_TRUE(m_pButton->IsArmedState());
		EXPECT_TRUE(m_pButton->IsDepressedState());
		EXPECT_EQ(System().Services().GetMouseCapture(), 0);
		Input(CHostVGui::INPUT_KEY_RELEASE, key);
		EXPECT_EQ(Commands(), 1) << key;
		EXPECT_FALSE(m_pButton->IsArmedState());
	}
	// Another key is the parent's, and fires nothing.
	Input(CHostVGui::INPUT_KEY_PRESS, vgui::KEY_A);
	Input(CHostVGui::INPUT_KEY_RELEASE, vgui::KEY_A);
	EXPECT_EQ(Commands(), 0);
}

// One click gives the three sounds in a fixed order: arming as the cursor enters, then the press,
// then the firing.
TEST_F(ButtonTest, SoundsPlayOnArmingPressingAndFiring)
{
	m_pButton->SetArmedSound("ui/armed.wav");
	m_pButton->SetDepressedSound("ui/down.wav");
	m_pButton->SetReleasedSound("ui/up.wav");
	Click(120, 120);
	EXPECT_EQ(Requests(), (std::vector<std::string>{"sound ui/armed.wav", "sound ui/down.wav", "sound ui/up.wav"}));
	m_pButton->SetReleasedSound(nullptr);
	// Pressing from code asks for neither the arming nor the press sound, and the release sound is
	// now null, so the list stays at the three from the click.
	m_pButton->PressButton();
	EXPECT_EQ(Requests().size(), 3u) << "a null sound is none";
}

TEST_F(ButtonTest, UrlCommandsAreOpenedOnlyWithAnAddressAndAlwaysPosted)
{
	const struct
	{
		const char *command;
		const char *opened; // null: nothing opened
	} cases[] = {
		{"url http://x", "open http://x"},
		{"URL ftp://host/a b", "open ftp://host/a b"},
		{"url x", nullptr},
		{"urlhttp://x", nullptr},
		{"open http://x", nullptr},
	};
	for (const auto &c : cases)
	{
		// Noted per case, because requests from earlier cases stay in the list.
		const size_t before = Requests().size();
		m_pButton->SetActionCommand(c.command);
		m_pButton->PressButton();
		RunFrame();
		EXPECT_EQ(m_pTarget->m_Log, std::vector<std::string>{std::string("Command ") + c.command});
		m_pTarget->m_Log.clear();
		if (c.opened)
			EXPECT_EQ(Requests().back(), c.opened);
		else
			EXPECT_EQ(Requests().size(), before) << c.command;
	}
	EXPECT_NE(m_pButton->ActionMessage(), nullptr) << "the button keeps its own message";
}

// The second identical call changes nothing and posts nothing, so the parent hears once.
TEST_F(ButtonTest, TheDefaultButtonIsAnnouncedToItsParentOncePerChange)
{
	auto *dialog = new CMessageLog(Root(), "dialog");
	auto *button = new vgui::Button(dialog, "b", "B");
	button->SetAsDefaultButton(1);
	button->SetAsDefaultButton(1);
	RunFrame();
	EXPECT_EQ(dialog->Count("DefaultButtonSet"), 1);
	// The message holds an untyped pointer, so the comparison has to use the button's address as a
	// Panel.
	EXPECT_EQ(dialog->m_Buttons.back(), static_cast<vgui::Panel *>(button));
	// The current-default message shares the one flag: already set.
	button->SetAsCurrentDefaultButton(1);
	button->SetAsCurrentDefaultButton(0);
	// Of these three calls, the first finds the flag already set, the second clears it and the
	// last sets it again, which leaves one message to count.
	button->SetAsCurrentDefaultButton(1);
	RunFrame();
	EXPECT_EQ(dialog->Count("CurrentDefaultButtonSet"), 1);
	EXPECT_EQ(dialog->Count("DefaultButtonSet"), 1);

	// Without a parent the flag is set and nothing is posted.
	auto *loose = new vgui::Button(nullptr, "loose", "L");
	loose->SetAsDefaultButton(1);
	EXPECT_TRUE(loose->IsDefaultButtonState());
	// The frame above emptied the queue, so zero here means the button without a parent posted
	// nothing.
	EXPECT_EQ(System().PendingMessageCount(), 0);
	delete loose;
}

TEST_F(ButtonTest, InformationRequests)
{
	// Hands the answered request back to the caller, who has to destroy it. The name is matched
	// whatever its case, as "getcommand" and "GetCommand" show.
	auto ask = [&](const char *name) {
		KeyValues *request = new KeyValues(name);
		EXPECT_TRUE(m_pButton->AnswerInfoRequest(request)) << name;
		return request;
	};
	KeyValues *command = ask("getcommand");
	EXPECT_STREQ(command->ReadString("command", "?"), "ok");
	command->Destroy();
	m_pButton->SetActionMessage(nullptr);
	command = ask("GetCommand");
	EXPECT_STREQ(command->ReadString("command", "?"), "") << "no action message";
	command->Destroy();
	// Any nonzero state counts as selected: 5 goes in and 1 comes back. The default of -1 in the
	// reads tells a missing answer from a zero one.
	Send(m_pButton, new KeyValues("SetState", "state", 5));
	KeyValues *state = ask("GetState");
	EXPECT_EQ(state->ReadInt("state", -1), 1);
	state->Destroy();
	KeyValues *can = ask("CanBeDefaultButton");
	EXPECT_EQ(can->ReadInt("result", -1), 1);
	can->Destroy();
}

// A record without "selected" must not gain one when written back, so a load and save leaves such
// a layout as it was. Once a record has carried it, it is written again.
TEST_F(ButtonTest, SettingsRecordsKeepSelectedOnlyWhenTheyCarriedIt)
{
	auto *dialog = new CMessageLog(Root(), "dialog");
	auto *button = new vgui::Button(dialog, "b", "B");
	KeyValues *record = new KeyValues("b", "command", "go", "default", "1");
	button->ApplyControlSettings(record);
	record->Destroy();
	KeyValues *written = new KeyValues("b");
	button->WriteControlSettings(written);
	EXPECT_STREQ(written->ReadString("command"), "go");
	EXPECT_EQ(written->ReadInt("default", -1), 1);
	EXPECT_EQ(written->LookupKey("selected"), nullptr);
	written->Destroy();
	RunFrame();
	// Loading "default" from a record announces the button to its parent just as the direct call
	// does.
	EXPECT_EQ(dialog->Count("DefaultButtonSet"), 1);

	record = new KeyValues("b", "selected", 1);
	button->ApplyControlSettings(record);
	record->Destroy();
	EXPECT_TRUE(button->IsSelectedState());
	written = new KeyValues("b");
	button->WriteControlSettings(written);
	EXPECT_EQ(written->ReadInt("selected", -1), 1);
	written->Destroy();
	// Only the end is compared, because the base classes' fields come before the button's own.
	EXPECT_TRUE(std::string(button->SettingsDescription()).ends_with("string font, string command, int default"));
}

TEST_F(ButtonTest, BordersAndColoursFollowTheState)
{
	// Made-up addresses that serve only to tell the borders apart. Nothing may draw with them, so
	// this test runs no frame.
	vgui::IBorder *normal = reinterpret_cast<vgui::IBorder *>(0x10);
	vgui::IBorder *depressed = reinterpret_cast<vgui::IBorder *>(0x20);
	vgui::IBorder *focus = reinterpret_cast<vgui::IBorder *>(0x30);
	m_pButton->SetNormalBorder(normal);
	m_pButton->SetDepressedBorder(depressed);
	m_pButton->SetKeyFocusBorder(focus);
	// The first argument wins over the last: depressed beats key focus. With neither of them, the
	// middle two leave the normal border in place.
	EXPECT_EQ(m_pButton->ChooseBorder(true, false, false, true), depressed);
	EXPECT_EQ(m_pButton->ChooseBorder(false, true, true, true), focus);
	EXPECT_EQ(m_pButton->ChooseBorder(false, true, true, false), normal);
	m_pButton->SetAsDefaultButton(1);
	EXPECT_EQ(m_pButton->ChooseBorder(false, false, false, false), focus) << "the default button";
	m_pButton->SetEnabledState(false);
	EXPECT_EQ(m_pButton->ChooseBorder(false, false, false, false), normal);
	m_pButton->SetFocusBordersEnabled(false);
	EXPECT_EQ(m_pButton->ChooseBorder(false, false, false, true), normal);
	m_pButton->SetEnabledState(true);

	// Six different colours, so each value read back names exactly one state and one of text or
	// background.
	const Color n(1, 1, 1, 1), nb(2, 2, 2, 2), a(3, 3, 3, 3), ab(4, 4, 4, 4), d(5, 5, 5, 5), db(6, 6, 6, 6);
	m_pButton->SetNormalColors(n, nb);
	m_pButton->SetArmedColors(a, ab);
	m_pButton->SetDepressedColors(d, db);
	EXPECT_EQ(m_pButton->CurrentTextColor(), n);
	m_pButton->SetArmedState(true);
	EXPECT_EQ(m_pButton->CurrentBackgroundColor(), ab);
	m_pButton->SetSelectedState(true);
	EXPECT_EQ(m_pButton->CurrentTextColor(), d) << "armed and selected is depressed";
	m_pButton->SetSelectedState(false);
	// Still armed but no longer selected: being forced is enough to give the depressed colours.
	m_pButton->SetForcedDepressed(true);
	EXPECT_EQ(m_pButton->CurrentBackgroundColor(), db);
	m_pButton->SetEnabledState(false);
	m_pButton->UpdateDepressedState();
	EXPECT_FALSE(m_pButton->IsDepressedState()) << "a disabled button is never depressed";
}

TEST_F(ButtonTest, TheFocusRectangleIsFourDashedLinesInTheFocusColour)
{
	m_pButton->ShowFocusBox(true);
	m_pButton->PlaceAndResize(0, 0, 10, 8);
	System().Services().SetFocus(m_pButton->GetEnginePanel());
	// Without a border, its lines cannot add fills to the journal next to the dashes.
	m_pButton->SetBorderObject(nullptr);
	RunFrame();
	// (3, 3)-(6, 6): the top row's dashes at x 3 and 5, then the left, bottom
	// and right edges, all in the scheme's default focus colour (black).
	std::vector<std::string> fills;
	for (const auto &record : Journal())
	{
		// Keeps only black fills of at most one pixel each way, which are the dashes, and drops
		// larger fills of the same colour.
		if (record.m_Kind == CHostVGuiSurface::RECORD_FILL && record.m_Color == Color(0, 0, 0, 255) &&
			record.m_X1 - record.m_X0 <= 1 && record.m_Y1 - record.m_Y0 <= 1)
			fills.push_back(std::to_string(record.m_X0) + "," + std::to_string(record.m_Y0));
	}
	// Each edge gives two dashes, at 3 and 5, as the end at 6 is left out. The corners belong to
	// two edges and so appear twice, eight entries in all.
	EXPECT_EQ(fills, (std::vector<std::string>{"3,3", "5,3", "3,3", "3,5", "3,5", "5,5", "5,3", "5,5"}));
}

TEST_F(ButtonTest, TheFactoryMakesAButtonNamedButton)
{
	// The lower-case name finds the class registered as "Button".
	vgui::Panel *made = CBuildFactoryHelper::CreateByName("button");
	ASSERT_NE(made, nullptr);
	EXPECT_STREQ(made->ClassNameOf(), "Button");
	char text[32];
	static_cast<vgui::Button *>(made)->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "Button");
	// The factory gives the panel no parent here, so the test has to delete it.
	delete made;
}
} // namespace
