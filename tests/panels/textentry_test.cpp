/*
 * Drives a text entry through the calls its input would make and checks the text, cursor, line
 * breaks, messages and painting that result. The entry's parent is also its action target and
 * keeps two logs: input passed up appears at once, while action messages need a frame, so
 * Actions() runs one and empties the list. Positions are worked out from a test font with fixed 5
 * pixel characters. Line breaks are brought up to date by a frame or by RecalculateLineBreaks(),
 * so a test calls one of them before reading breaks. Later fixtures add readers for the draw
 * journal and the edit menu.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "panels/buildfactory.h"
#include "panels/menu.h"
#include "panels/paneltesthost.h"
#include "panels/recordingpanel.h"
#include "panels/scrollbar.h"
#include "panels/textentry.h"
#include "tier1/keyvalues.h"

namespace
{
using vgui::TextEntry;

// A parent that records the input passed up to it and the action messages
// it receives ("TextChanged", ...).
class CEntryParent : public CRecordingPanel
{
public:
	using CRecordingPanel::CRecordingPanel;
	// A message that carries a "panel" key counts as an action and goes to m_Actions; input passed
	// up is logged separately by the base class. The message is dispatched either way, so
	// recording does not swallow it.
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		if (message && message->LookupKey("panel"))
			m_Actions.push_back(message->GetKeyNameText());
		CRecordingPanel::DispatchMessage(message, sender);
	}
	std::vector<std::string> m_Actions;
};

// The entry sits in a 300 x 200 parent at (0, 0), 100 x 20 pixels, with the
// test scheme's "Default" font: 10 pixels tall, every character 5 wide, so
// the text starts at x = 3 and a character n ends at 3 + 5 (n + 1).
class TextEntryTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		// Each colour differs from the others, so a paint test can tell from a fill or character
		// alone which state the entry was painted in. The font has to be known too, as the tests'
		// x positions are computed from it.
		ASSERT_EQ(System().Services().LoadScheme("Default", R"("Scheme"
{
	"BaseSettings"
	{
		"TextEntry.TextColor" "200 200 200 255"
		"TextEntry.BgColor" "20 20 20 255"
		"TextEntry.CursorColor" "255 255 0 255"
		"TextEntry.DisabledTextColor" "90 90 90 255"
		"TextEntry.DisabledBgColor" "40 40 40 255"
		"TextEntry.SelectedTextColor" "0 0 0 255"
		"TextEntry.SelectedBgColor" "100 150 200 255"
		"TextEntry.OutOfFocusSelectedBgColor" "60 60 60 255"
	}
	"Fonts" { "Default" { "1" { "tall" "10" } } "DefaultVerySmall" { "1" { "tall" "6" } } }
})"),
			1u);
		m_pParent = new CEntryParent(Root(), "parent");
		m_pParent->PlaceAndResize(0, 0, 300, 200);
		m_pParent->m_bPassInput = false;
		m_pEntry = new TextEntry(m_pParent, "entry");
		// Being the parent brings the recorder passed-on input; action messages such as
		// "TextChanged" need this registration as well.
		m_pEntry->AddActionTarget(m_pParent);
		m_pEntry->PlaceAndResize(0, 0, 100, 20);
		RunFrame();
	}

	void Focus() { System().Services().SetFocus(m_pEntry->GetEnginePanel()); }
	std::string Text(TextEntry *entry = nullptr)
	{
		char text[4096];
		(entry ? entry : m_pEntry)->CopyText(text, sizeof(text));
		return text;
	}
	std::u16string WideText()
	{
		wchar text[4096];
		// The size is given in bytes, not characters: 4096 characters of two bytes are 8192.
		m_pEntry->CopyWideText(text, sizeof(text));
		return text;
	}
	// Feeds one character per call, as a keyboard would. Limits, warning sounds and undo snapshots
	// therefore apply to each character, unlike InsertWideText(), which takes the whole text in
	// one call.
	void Type(const char16_t *text)
	{
		for (; *text; ++text)
			m_pEntry->HandleKeyTyped(*text);
	}
	// A key typed with modifiers held (1 shift, 2 control, 4 alt).
	void Key(vgui::KeyCode code, int modifiers = 0)
	{
		CHostVGuiServices &input = System().Services();
		input.SetKeyDown(vgui::KEY_LSHIFT, (modifiers & 1) != 0);
		input.SetKeyDown(vgui::KEY_LCONTROL, (modifiers & 2) != 0);
		input.SetKeyDown(vgui::KEY_LALT, (modifiers & 4) != 0);
		m_pEntry->HandleKeyCodeTyped(code);
		input.SetKeyDown(vgui::KEY_LSHIFT, false);
		input.SetKeyDown(vgui::KEY_LCONTROL, false);
		input.SetKeyDown(vgui::KEY_LALT, false);
	}
	// The actions the parent got since the last call (delivered by a frame).
	std::vector<std::string> Actions()
	{
		// The frame delivers posted messages and the swap empties the log. Tests also call this to
		// throw away what their preparation caused, such as the "TextChanged" of typed text.
		RunFrame();
		std::vector<std::string> out;
		out.swap(m_pParent->m_Actions);
		return out;
	}
	size_t WarningSounds()
	{
		// Counts all requests recorded so far and resets nothing; a test that loops over cases has
		// to compare the count before and after.
		size_t count = 0;
		for (const std::string &request : System().Services().Requests())
			count += request == "sound Resource\\warning.wav" ? 1 : 0;
		return count;
	}
	void SelectAll()
	{
		m_pEntry->SelectAllText(false);
		m_pEntry->MoveTextEnd();
		m_pEntry->SelectAllText(false);
	}
	// A break is the index of the character that begins the next line, and the list ends with
	// kLineBreakSentinel. For a line feed this is the index of the line feed itself, which thus
	// belongs to the line it starts.
	std::vector<int> Breaks() { return std::vector<int>(m_pEntry->LineBreaks().begin(), m_pEntry->LineBreaks().end()); }

	CEntryParent *m_pParent = nullptr;
	TextEntry *m_pEntry = nullptr;
};

TEST_F(TextEntryTest, TypedCharactersObeyTheLimits)
{
	struct Case
	{
		const char *what;
		int maxChars;
		bool numeric, multiline;
		const char16_t *typed;
		const char *text;
		size_t warnings;
	};
	// A maximum of -1 means no limit, whereas 0 refuses every character. Going over the limit and
	// typing a letter into a numeric entry each sound the warning once per refused character;
	// characters of an unsupported kind are dropped without a sound.
	const Case cases[] = {
		{"a sixth character past maxchars 5", 5, false, false, u"abcdef", "abcde", 1},
		{"maxchars 0 takes nothing", 0, false, false, u"a", "", 1},
		{"numeric-only takes digits and a point", -1, true, false, u"12.5", "12.5", 0},
		{"numeric-only rejects a letter", -1, true, false, u"1a", "1", 1},
		{"non-ASCII is dropped silently", -1, false, false, u"a\u00e9b", "ab", 0},
		{"tab and control characters are ignored", -1, false, false, u"a\tb\x01", "ab", 0},
		{"a line feed is dropped by a single line", -1, false, false, u"a\nb", "ab", 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// One entry serves all cases, so the text and the three settings are set anew each round;
		// a limit left over from the first case would cut the later texts.
		m_pEntry->AssignWideText(u"");
		m_pEntry->SetMaxChars(c.maxChars);
		m_pEntry->SetNumericOnly(c.numeric);
		m_pEntry->SetMultiline(c.multiline);
		const size_t before = WarningSounds();
		Type(c.typed);
		EXPECT_EQ(Text(), c.text);
		EXPECT_EQ(WarningSounds() - before, c.warnings);
	}
}

TEST_F(TextEntryTest, TheFifthCharacterAtTheLimitMovesFocusOnWithAdvanceAtLimit)
{
	m_pEntry->SetMaxChars(5);
	m_pEntry->SetAdvanceAtLimit(true);
	Type(u"abcd");
	// Four of five characters do not move the focus yet. It moves as the fifth is stored, without
	// waiting for a sixth to be refused.
	EXPECT_TRUE(m_pParent->m_Log.empty());
	Type(u"e");
	EXPECT_EQ(m_pParent->m_Log, std::vector<std::string>{"FocusNext"});
}

TEST_F(TextEntryTest, UndoRestoresTheSnapshotBeforeTheLastEditOnce)
{
	Type(u"abc");
	// The snapshot is taken before each typed character, so undo after "abc" gives "ab". It is not
	// a history: the second undo does not go on to "a".
	Key(vgui::KEY_Z, 2);
	EXPECT_EQ(Text(), "ab");
	EXPECT_EQ(m_pEntry->CursorPosition(), 2);
	Key(vgui::KEY_Z, 2);
	EXPECT_EQ(Text(), "ab") << "one snapshot: a second undo restores the same state";
}

TEST_F(TextEntryTest, ControlASelectsTheWholeTextOrNothingWhenEmpty)
{
	Key(vgui::KEY_A, 2);
	// An anchor of -1 stands for no selection. Selecting all of an empty text leaves it so,
	// instead of making an empty selection at 0.
	EXPECT_EQ(m_pEntry->SelectionAnchor(), -1);
	m_pEntry->AssignText("hello");
	Key(vgui::KEY_A, 2);
	EXPECT_EQ(m_pEntry->SelectionAnchor(), 0);
	EXPECT_EQ(m_pEntry->SelectionEnd(), 5);
	EXPECT_EQ(m_pEntry->CursorPosition(), 5);
	EXPECT_TRUE(m_pEntry->IsAllTextSelected());
}

TEST_F(TextEntryTest, AssigningTextKeepsOnlyLineFeedsAndSendsNothing)
{
	m_pEntry->SetMultiline(true);
	Type(u"x");
	// Drains the "TextChanged" of the typed x, which would otherwise be delivered later and look
	// as if the assignment had sent it.
	Actions();
	m_pEntry->AssignWideText(u"one\r\ntwo\rthree");
	// Carriage returns are removed wherever they stand, so "two\rthree" is joined to "twothree"
	// and does not become two lines. A null text, assigned below, empties the entry.
	EXPECT_EQ(WideText(), u"one\ntwothree");
	EXPECT_EQ(m_pEntry->CursorPosition(), 0);
	EXPECT_TRUE(Actions().empty()) << "no TextChanged for an assignment";
	m_pEntry->AssignWideText(nullptr);
	EXPECT_EQ(m_pEntry->TextLength(), 0);
}

TEST_F(TextEntryTest, WordWrapBreaksALongWordInsideAndMovesAShortWordWhole)
{
	m_pEntry->SetMultiline(true);
	// Usable width 98: characters from x = 3 fit while 3 + 5 (n + 1) < 98.
	m_pEntry->AssignText("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
	m_pEntry->RecalculateLineBreaks();
	// 18 characters end at 3 + 5 x 18 = 93; a nineteenth would end at 98, which is no longer below
	// 98. With no space to break at, the word itself is split at 18.
	EXPECT_EQ(Breaks(), (std::vector<int>{18, TextEntry::kLineBreakSentinel}));
	m_pEntry->AssignText("aaaaaaaaaaaaaaa bbbbbbb");
	m_pEntry->RecalculateLineBreaks();
	// The 15 letters and the space take 16 characters, and the 7 of the next word would make 23.
	// The whole word moves down, and the space stays at the end of the first line.
	EXPECT_EQ(Breaks(), (std::vector<int>{16, TextEntry::kLineBreakSentinel}));
	m_pEntry->AssignText("ab\ncd\n\nx");
	m_pEntry->RecalculateLineBreaks();
	// Line feeds stand at 2, 5 and 6 and each one begins a line. The two adjacent ones give breaks
	// 5 and 6, so an empty line still has an entry of its own.
	EXPECT_EQ(Breaks(), (std::vector<int>{2, 5, 6, TextEntry::kLineBreakSentinel}));
}

TEST_F(TextEntryTest, TheFactoryMakesAnUnnamedEntry)
{
	vgui::Panel *made = CBuildFactoryHelper::CreateByName("TextEntry");
	ASSERT_NE(made, nullptr);
	EXPECT_STREQ(made->ClassNameOf(), "TextEntry");
	EXPECT_STREQ(made->PanelName(), "");
	delete made;
}
} // namespace

namespace
{
TEST_F(TextEntryTest, HomeGoesToTheTextStartOrTheWrappedLinesStart)
{
	m_pEntry->AssignText("hello world");
	m_pEntry->MoveTextEnd();
	Key(vgui::KEY_HOME);
	EXPECT_EQ(m_pEntry->CursorPosition(), 0);

	m_pEntry->SetMultiline(true);
	m_pEntry->AssignText("aaaaaaaaaaaaaaa bbbbbbb");
	m_pEntry->RecalculateLineBreaks();
	m_pEntry->MoveTextEnd();
	Key(vgui::KEY_HOME);
	EXPECT_EQ(m_pEntry->CursorPosition(), 16) << "the start of the second wrapped line";
	Key(vgui::KEY_END);
	EXPECT_EQ(m_pEntry->CursorPosition(), 23);
}

TEST_F(TextEntryTest, EnterPassesOnOrInsertsALineFeedAndPostsTextNewLine)
{
	m_pEntry->SetMultiline(true);
	m_pEntry->SetSendNewLine(true);
	Type(u"a");
	Actions();
	// Enter goes to the parent and yet "TextNewLine" is posted, so the message does not prove that
	// a line feed was inserted. "TextChanged" is what shows that.
	Key(vgui::KEY_ENTER);
	EXPECT_EQ(Text(), "a") << "without catch enter key the key goes to the parent";
	EXPECT_EQ(m_pParent->m_Log, std::vector<std::string>{"KeyCodeTyped 64"});
	EXPECT_EQ(Actions(), std::vector<std::string>{"TextNewLine"});

	Key(vgui::KEY_ENTER, 2);
	EXPECT_EQ(WideText(), u"a\n") << "control + Enter inserts a line feed anyway";
	EXPECT_EQ(Actions(), (std::vector<std::string>{"TextChanged", "TextNewLine"}));

	m_pEntry->SetCatchEnterKey(true);
	Key(vgui::KEY_ENTER);
	EXPECT_EQ(WideText(), u"a\n\n");
	// Still the one entry from the first Enter: once the entry catches the key, the parent no
	// longer sees it.
	EXPECT_EQ(m_pParent->m_Log.size(), 1u);
}

TEST_F(TextEntryTest, EditingKeysChangeTheTextAndSendTextChangedOnce)
{
	struct Case
	{
		const char *what;
		vgui::KeyCode code;
		int modifiers;
		const char *text;
		int cursor;
	};
	// Each starts from "hello world" with "lo w" selected (3..7), cursor 7.
	const Case cases[] = {
		{"backspace deletes the selection", vgui::KEY_BACKSPACE, 0, "helorld", 3},
		{"delete deletes the selection", vgui::KEY_DELETE, 0, "helorld", 3},
		{"shift + delete cuts", vgui::KEY_DELETE, 1, "helorld", 3},
		{"control + X cuts", vgui::KEY_X, 2, "helorld", 3},
	};
	// Three steps right put the anchor at 3 and four with shift extend the selection to 7.
	// Removing "lo w" joins "hel" and "orld", with the cursor where the selection began. All four
	// characters go as one edit with one message.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		m_pEntry->AssignText("hello world");
		Actions();
		m_pEntry->MoveTextStart();
		for (int i = 0; i < 3; ++i)
			Key(vgui::KEY_RIGHT);
		Focus();
		for (int i = 0; i < 4; ++i)
			Key(vgui::KEY_RIGHT, 1);
		ASSERT_EQ(m_pEntry->SelectionAnchor(), 3);
		ASSERT_EQ(m_pEntry->SelectionEnd(), 7);
		Key(c.code, c.modifiers);
		EXPECT_EQ(Text(), c.text);
		EXPECT_EQ(m_pEntry->CursorPosition(), c.cursor);
		EXPECT_EQ(Actions(), std::vector<std::string>{"TextChanged"});
		// Focus is given up after the checks, so anything this posts is drained by the next
		// round's first Actions() call and does not mix with the messages being compared.
		System().Services().SetFocus(0);
	}
	// Backspace at the end leaves "ab", and delete at the start then leaves "b". The cursor is at
	// 0 by now, so the last backspace finds nothing to remove.
	m_pEntry->AssignText("abc");
	m_pEntry->MoveTextEnd();
	Key(vgui::KEY_BACKSPACE);
	Key(vgui::KEY_HOME);
	Key(vgui::KEY_DELETE);
	EXPECT_EQ(Text(), "b");
	Key(vgui::KEY_BACKSPACE);
	EXPECT_EQ(Text(), "b") << "nothing before the cursor";
}

TEST_F(TextEntryTest, AnEntryThatIsNotEditableChangesNothing)
{
	m_pEntry->AssignText("abc");
	m_pEntry->MoveTextEnd();
	m_pEntry->SetEditable(false);
	Type(u"x");
	Key(vgui::KEY_BACKSPACE);
	Key(vgui::KEY_DELETE);
	// The editable flag is set again before the entry is disabled, so it is the disabled state
	// alone that stops the y and makes IsEditable() answer false.
	m_pEntry->SetEditable(true);
	m_pEntry->SetEnabledState(false);
	Type(u"y");
	EXPECT_EQ(Text(), "abc");
	EXPECT_FALSE(m_pEntry->IsEditable());
}

TEST_F(TextEntryTest, ArrowsCrossWrappedLinesAndTheLineEnd)
{
	m_pEntry->SetMultiline(true);
	m_pEntry->AssignText("abc\ndef\nghi");
	m_pEntry->RecalculateLineBreaks();
	ASSERT_EQ(Breaks(), (std::vector<int>{3, 7, TextEntry::kLineBreakSentinel}));
	m_pEntry->MoveTextStart();
	Key(vgui::KEY_RIGHT);
	Key(vgui::KEY_DOWN);
	// The second line begins with its line feed at 3, so d is 4 and e is 5. Up and down go by the
	// place on screen and not by an offset from the break, which would be one off.
	EXPECT_EQ(m_pEntry->CursorPosition(), 5) << "below the b is the e";
	Key(vgui::KEY_DOWN);
	EXPECT_EQ(m_pEntry->CursorPosition(), 9);
	Key(vgui::KEY_UP);
	Key(vgui::KEY_UP);
	EXPECT_EQ(m_pEntry->CursorPosition(), 1);
	// Index 3 is both the end of the first line and the start of the second. The entry keeps the
	// cursor's line beside its position, and the next Right changes the line alone. Code that
	// derives the line from the position would lose this difference.
	Key(vgui::KEY_END);
	EXPECT_EQ(m_pEntry->CursorPosition(), 3);
	EXPECT_EQ(m_pEntry->CursorLine(), 0) << "the cursor on the break is at the end of the first line";
	Key(vgui::KEY_RIGHT);
	EXPECT_EQ(m_pEntry->CursorPosition(), 3);
	EXPECT_EQ(m_pEntry->CursorLine(), 1) << "leaving the line end starts the next line";
}

TEST_F(TextEntryTest, ControlArrowsMoveByWords)
{
	m_pEntry->AssignText("one two  three");
	m_pEntry->MoveTextStart();
	// Control + right stops at the start of the next word and skips a run of spaces at once: from
	// 4 over "two" and both spaces to 9. Control + left goes back through the same stops and stays
	// at 0.
	Key(vgui::KEY_RIGHT, 2);
	EXPECT_EQ(m_pEntry->CursorPosition(), 4);
	Key(vgui::KEY_RIGHT, 2);
	EXPECT_EQ(m_pEntry->CursorPosition(), 9);
	Key(vgui::KEY_LEFT, 2);
	EXPECT_EQ(m_pEntry->CursorPosition(), 4);
	Key(vgui::KEY_LEFT, 2);
	EXPECT_EQ(m_pEntry->CursorPosition(), 0);
	Key(vgui::KEY_LEFT, 2);
	EXPECT_EQ(m_pEntry->CursorPosition(), 0);
}

TEST_F(TextEntryTest, KeysWithoutAnActionAreIgnoredOrPassedOn)
{
	Type(u"ab");
	Actions();
	// A key code alone inserts nothing, since characters arrive through HandleKeyTyped(). A plain
	// A is therefore absorbed, neither changing the text nor reaching the parent, while F5 and Q
	// with control or alt are passed on and Tab moves the focus.
	Key(vgui::KEY_A);
	Key(vgui::KEY_TAB);
	Key(vgui::KEY_F5);
	Key(vgui::KEY_Q, 2);
	Key(vgui::KEY_Q, 4);
	EXPECT_EQ(m_pParent->m_Log,
		(std::vector<std::string>{"FocusNext", "KeyCodeTyped 96", "KeyCodeTyped 27", "KeyCodeTyped 27"}));
	EXPECT_EQ(Text(), "ab");
	EXPECT_TRUE(Actions().empty());
}

TEST_F(TextEntryTest, LosingFocusClearsTheSelectionAndPostsTextKillFocusButNotForARightClickInside)
{
	m_pEntry->AssignText("hello");
	SelectAll();
	m_pEntry->HandleKillFocus();
	EXPECT_EQ(m_pEntry->SelectionAnchor(), -1);
	EXPECT_EQ(Actions(), std::vector<std::string>{"TextKillFocus"});

	// The edit menu opened by a right click inside takes the focus: the
	// selection stays for its Copy and Cut.
	SelectAll();
	// Both conditions are set up: the right button is down and the cursor lies within the 100 x 20
	// entry. The button is released afterwards so that it does not stay pressed in the input
	// service.
	System().Services().SetCursorPos(50, 10);
	System().Services().SetMouseDown(vgui::MOUSE_RIGHT, true);
	m_pEntry->HandleKillFocus();
	System().Services().SetMouseDown(vgui::MOUSE_RIGHT, false);
	EXPECT_EQ(m_pEntry->SelectionAnchor(), 0);
	EXPECT_TRUE(Actions().empty());
}

TEST_F(TextEntryTest, FocusSelectsAllOnceOrEveryTime)
{
	m_pEntry->AssignText("abc");
	// The request is used up by the first focus. The selection has to be cleared before the next
	// one, or what is left of it would look like a new selection.
	m_pEntry->SelectAllOnNextFocus(true);
	m_pEntry->HandleSetFocus();
	EXPECT_TRUE(m_pEntry->IsAllTextSelected());
	EXPECT_EQ(m_pEntry->CursorPosition(), 3);
	m_pEntry->ClearSelection();
	m_pEntry->HandleSetFocus();
	EXPECT_EQ(m_pEntry->SelectionAnchor(), -1) << "only the next focus";
	m_pEntry->SelectAllOnEveryFocus(true);
	m_pEntry->HandleSetFocus();
	m_pEntry->ClearSelection();
	m_pEntry->HandleSetFocus();
	EXPECT_TRUE(m_pEntry->IsAllTextSelected());
}

TEST_F(TextEntryTest, SettingsAreReadAndWrittenAsFiveIntegers)
{
	KeyValues *record = new KeyValues("entry");
	record->WriteInt("textHidden", 1);
	record->WriteInt("editable", 0);
	record->WriteInt("maxchars", 12);
	record->WriteInt("NumericInputOnly", 1);
	record->WriteInt("unicode", 1);
	m_pEntry->ApplyControlSettings(record);
	record->Destroy();
	EXPECT_TRUE(m_pEntry->IsTextHidden());
	EXPECT_FALSE(m_pEntry->IsEditable());
	EXPECT_EQ(m_pEntry->MaxChars(), 12);
	EXPECT_TRUE(m_pEntry->IsNumericOnly());
	EXPECT_TRUE(m_pEntry->IsNonAsciiAllowed());

	// Makes the stored flag editable and disables the entry, so the 0 written below comes from the
	// combined state. Loading such a record again would make the entry read-only by its own flag.
	m_pEntry->SetEditable(true);
	m_pEntry->SetEnabledState(false);
	KeyValues *written = new KeyValues("entry");
	m_pEntry->WriteControlSettings(written);
	// A default of -5 is no valid setting, so a key that was not written fails the check instead
	// of passing as 0.
	EXPECT_EQ(written->ReadInt("textHidden", -5), 1);
	EXPECT_EQ(written->ReadInt("editable", -5), 0) << "a disabled entry is not editable";
	EXPECT_EQ(written->ReadInt("maxchars", -5), 12);
	EXPECT_EQ(written->ReadInt("NumericInputOnly", -5), 1);
	EXPECT_EQ(written->ReadInt("unicode", -5), 1);
	written->Destroy();
	EXPECT_NE(std::string(m_pEntry->SettingsDescription())
				  .find(", bool textHidden, bool editable, bool unicode, bool NumericInputOnly, int maxchars"),
		std::string::npos);
}

TEST_F(TextEntryTest, InfoRequestsAndMessagesReadAndSetTheText)
{
	KeyValues *setText = new KeyValues("SetText", "text", u"42abc");
	Send(m_pEntry, setText);
	KeyValues *getText = new KeyValues("GetText");
	// The answer is written into the request record itself, which the caller keeps and destroys.
	ASSERT_TRUE(m_pEntry->AnswerInfoRequest(getText));
	EXPECT_EQ(std::u16string(getText->ReadWideString("text")), u"42abc");
	getText->Destroy();
	KeyValues *getState = new KeyValues("getstate");
	ASSERT_TRUE(m_pEntry->AnswerInfoRequest(getState));
	// The state is the number at the start of the text: "42abc" gives 42. "SetState" goes the
	// other way and replaces the text by the number's digits.
	EXPECT_EQ(getState->ReadInt("state", -1), 42);
	getState->Destroy();
	Send(m_pEntry, new KeyValues("SetState", "state", -7));
	EXPECT_EQ(Text(), "-7");
}

TEST_F(TextEntryTest, RollingModeDropsWholeFirstLinesAtTheLimit)
{
	m_pEntry->SetMultiline(true);
	m_pEntry->SetRollingMode(true);
	m_pEntry->SetMaxChars(8);
	// These are 8 characters, exactly the maximum, so nothing is dropped yet.
	m_pEntry->InsertWideText(u"abc\ndef\n");
	EXPECT_EQ(WideText(), u"abc\ndef\n");
	m_pEntry->InsertWideText(u"g");
	EXPECT_EQ(WideText(), u"abc\ndef\ng") << "at the maximum one more is taken";
	m_pEntry->InsertWideText(u"h");
	// The text already held 9 characters, so the first line "abc" and its line feed go, which
	// leaves 5; the new h makes 6, and the cursor moves along with the text.
	EXPECT_EQ(WideText(), u"def\ngh") << "the first line and its line feed went";
	EXPECT_EQ(m_pEntry->CursorPosition(), 6);
	// A text without a line to drop is cut to the maximum, oldest first.
	m_pEntry->AssignWideText(u"");
	m_pEntry->InsertWideText(u"0123456789");
	// Ten digits lose just one, because rolling mode lets the text reach the maximum plus one,
	// here 9.
	EXPECT_EQ(WideText(), u"123456789");
	EXPECT_LE(m_pEntry->TextLength(), 9);
}
} // namespace

namespace
{
// The fills and characters of the last frame inside the entry.
struct Painted
{
	std::vector<CHostVGuiSurface::DrawRecord> fills;
	std::string text;
	// Filled together with the text, one colour per drawn character, so textColors[1] belongs to
	// text[1].
	std::vector<Color> textColors;
};

class TextEntryPaintTest : public TextEntryTest
{
protected:
	Painted Paint()
	{
		// A new frame is painted before the journal is read, so the result reflects edits and
		// clock changes made since the last one.
		RunFrame();
		Painted out;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_FILL)
				out.fills.push_back(rec);
			else if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR)
			{
				out.text += rec.m_Texture;
				out.textColors.push_back(rec.m_Color);
			}
		}
		return out;
	}
	static bool HasFill(const Painted &painted, int x0, int y0, int x1, int y1, Color color)
	{
		for (const CHostVGuiSurface::DrawRecord &rec : painted.fills)
		{
			if (rec.m_X0 == x0 && rec.m_Y0 == y0 && rec.m_X1 == x1 && rec.m_Y1 == y1 && rec.m_Color == color)
				return true;
		}
		return false;
	}
	// Recognises the cursor by its width of 1 pixel and its colour. Its position is not compared,
	// so the test result says whether it is shown and not where.
	static bool HasCursor(const Painted &painted)
	{
		for (const CHostVGuiSurface::DrawRecord &rec : painted.fills)
		{
			if (rec.m_X1 - rec.m_X0 == 1 && rec.m_Color == Color(255, 255, 0, 255))
				return true;
		}
		return false;
	}
};

TEST_F(TextEntryPaintTest, ADisabledEntryPaintsInTheDisabledColoursWithNoCursor)
{
	m_pEntry->AssignText("ab");
	Focus();
	Painted enabled = Paint();
	EXPECT_TRUE(HasFill(enabled, 0, 0, 100, 20, Color(20, 20, 20, 255)));
	EXPECT_EQ(enabled.text, "ab");
	EXPECT_EQ(enabled.textColors.front(), Color(200, 200, 200, 255));
	EXPECT_TRUE(HasCursor(enabled)) << "a 1-pixel bar in the cursor colour";

	// The test does not take the focus away, so it is the disabled state that hides the cursor.
	m_pEntry->SetEnabledState(false);
	Painted disabled = Paint();
	EXPECT_TRUE(HasFill(disabled, 0, 0, 100, 20, Color(40, 40, 40, 255)));
	EXPECT_EQ(disabled.textColors.front(), Color(90, 90, 90, 255));
	EXPECT_FALSE(HasCursor(disabled));
}

TEST_F(TextEntryPaintTest, TheCursorBlinksEvery400Milliseconds)
{
	Focus();
	EXPECT_TRUE(HasCursor(Paint()));
	// One millisecond more than the 400 of a half period, so the change is due in the next painted
	// frame.
	AdvanceMs(401);
	EXPECT_FALSE(HasCursor(Paint())) << "the hidden half";
	AdvanceMs(401);
	EXPECT_TRUE(HasCursor(Paint()));
	AdvanceMs(401);
	// Paints the hidden half before the typing. The character then has to restart the blink;
	// without that the cursor would stay hidden in the next frame.
	Paint();
	Type(u"x");
	EXPECT_TRUE(HasCursor(Paint())) << "an edit shows the cursor again";
}

// The clock's milliseconds are unsigned: the blink keeps its period where
// they pass the int range's end and where they wrap to 0.
TEST_F(TextEntryPaintTest, TheCursorBlinksAcrossTheClocksWraps)
{
	for (const uint32 edge : {0x80000000u, 0u})
	{
		SCOPED_TRACE(edge);
		// Unsigned subtraction puts the clock 100 ms before the edge; for the edge 0 it wraps, and
		// the clock ends at 2^32 - 100. The typed x restarts the blink there, so the 399 ms end
		// 299 ms past the edge, still within the half period, and 2 ms more pass it. Comparing the
		// times as signed numbers would break at 0x80000000.
		AdvanceMs(edge - System().GetTimeMillis() - 100);
		Focus();
		Type(u"x");
		EXPECT_TRUE(HasCursor(Paint()));
		AdvanceMs(399);
		EXPECT_TRUE(HasCursor(Paint())) << "not yet due across the edge";
		AdvanceMs(2);
		EXPECT_FALSE(HasCursor(Paint()));
		AdvanceMs(401);
		EXPECT_TRUE(HasCursor(Paint()));
	}
}

TEST_F(TextEntryPaintTest, TheSelectionIsFilledAndDrawnInTheSelectionColours)
{
	m_pEntry->AssignText("abcd");
	Focus();
	m_pEntry->MoveTextStart();
	// One step and two with shift select 1 to 3. Character 1 starts at 3 + 5 = 8, and the fills
	// run from y 5 to 16, one pixel more than the font's 10.
	Key(vgui::KEY_RIGHT);
	Key(vgui::KEY_RIGHT, 1);
	Key(vgui::KEY_RIGHT, 1);
	Painted painted = Paint();
	// "b" and "c" (x 8..18) on the focused selection colour.
	EXPECT_TRUE(HasFill(painted, 8, 5, 13, 16, Color(100, 150, 200, 255)));
	EXPECT_TRUE(HasFill(painted, 13, 5, 18, 16, Color(100, 150, 200, 255)));
	ASSERT_EQ(painted.textColors.size(), 4u);
	EXPECT_EQ(painted.textColors[1], Color(0, 0, 0, 255));
	EXPECT_EQ(painted.textColors[3], Color(200, 200, 200, 255));
	// The focus goes first and the selection is made afterwards, because losing the focus clears a
	// selection.
	System().Services().SetFocus(0);
	m_pEntry->SelectAllText(false);
	painted = Paint();
	EXPECT_TRUE(HasFill(painted, 3, 5, 8, 16, Color(60, 60, 60, 255))) << "out of focus";
}

TEST_F(TextEntryPaintTest, AnEntryWithoutHorizontalScrollingEndsWithDotsUnlessEdited)
{
	m_pEntry->SetHorizontalScrolling(false);
	m_pEntry->AssignText("abcdefghijklmnopqrstuvwxyz0123");
	// 16 letters and three dots are 19 characters and end at 3 + 95 = 98, within the 100 pixels.
	// With the focus the dots go and more letters show; for hidden text the letters are replaced
	// by asterisks before the same cut.
	EXPECT_EQ(Paint().text, "abcdefghijklmnop...");
	Focus();
	const std::string edited = Paint().text;
	EXPECT_EQ(edited.find("..."), std::string::npos);
	EXPECT_EQ(edited.substr(0, 17), "abcdefghijklmnopq");
	m_pEntry->SetTextHidden(true);
	System().Services().SetFocus(0);
	EXPECT_EQ(Paint().text, "****************...");
}

TEST_F(TextEntryPaintTest, TheLanguageIndicatorShowsOnlyForALanguageOtherThanEnglish)
{
	m_pEntry->SetNonAsciiAllowed(true);
	m_pEntry->AssignText("a");
	Focus();
	EXPECT_EQ(Paint().text, "a");
	EXPECT_EQ(m_pEntry->LanguageIndicatorWidth(), 0);
	ASSERT_TRUE(System().Services().SelectInputLanguage("Japanese"));
	// The indicator is drawn after the text and ends up in the same joined string, so "JP" here is
	// not part of the entry's content.
	EXPECT_EQ(Paint().text, "aJP");
	EXPECT_GT(m_pEntry->LanguageIndicatorWidth(), 4);

	// Control + up switches to English and back to the saved language.
	Key(vgui::KEY_UP, 2);
	EXPECT_EQ(System().Services().GetCurrentInputLanguage(), CHostVGuiServices::kEnglishLanguage);
	Key(vgui::KEY_UP, 2);
	EXPECT_EQ(System().Services().GetCurrentInputLanguage(), 1041);
	Key(vgui::KEY_PAGEUP, 2);
	EXPECT_EQ(System().Services().GetCurrentInputLanguage(), 1042) << "the next language";
}

TEST_F(TextEntryPaintTest, CompositionTextIsShownAtTheCursorUnderlinedAndDroppedOnFocusLoss)
{
	m_pEntry->SetNonAsciiAllowed(true);
	m_pEntry->AssignText("ab");
	m_pEntry->MoveTextStart();
	Key(vgui::KEY_RIGHT);
	Focus();
	Send(m_pEntry, new KeyValues("DoCompositionString", "string", u"xy"));
	Painted painted = Paint();
	// The composition is painted at cursor position 1 between a and b, while text and cursor keep
	// their values. Four characters end at 3 + 5 x 4 = 23, where the candidate window goes.
	EXPECT_EQ(painted.text, "axyb");
	EXPECT_TRUE(HasFill(painted, 8, 18, 13, 19, Color(200, 200, 200, 255))) << "underlined at height - 2";
	EXPECT_EQ(Text(), "ab") << "the composition is not part of the text";
	EXPECT_EQ(m_pEntry->CursorPosition(), 1);
	int x, y;
	System().Services().CandidateWindowPos(x, y);
	EXPECT_EQ(x, 23) << "after the last character painted";
	m_pEntry->HandleKillFocus();
	EXPECT_EQ(m_pEntry->CompositionString()[0], 0);
}

TEST_F(TextEntryTest, CopyingTwoLinesPutsCarriageReturnLineFeedBetweenThem)
{
	m_pEntry->SetMultiline(true);
	m_pEntry->AssignWideText(u"ab\ncd");
	m_pEntry->MoveTextEnd();
	Key(vgui::KEY_A, 2);
	Key(vgui::KEY_C, 2);
	wchar clip[32];
	System().Services().GetClipboardText(0, clip, 32);
	EXPECT_EQ(std::u16string(clip), u"ab\r\ncd");
	// The text has 5 characters; its line feed becomes two on the clipboard, which makes 6.
	EXPECT_EQ(System().Services().GetClipboardTextCount(), 6);

	// Pasting it back keeps the line feed only.
	m_pEntry->AssignWideText(u"");
	Key(vgui::KEY_V, 2);
	EXPECT_EQ(WideText(), u"ab\ncd");
}

TEST_F(TextEntryTest, AHiddenTextEntryCopiesNothing)
{
	// The clipboard is filled beforehand, so a copy or cut that wrote anything, even an empty
	// text, would show as a change from "kept".
	System().Services().SetClipboardText(u"kept", 4);
	m_pEntry->SetTextHidden(true);
	m_pEntry->AssignText("secret");
	Key(vgui::KEY_A, 2);
	Key(vgui::KEY_C, 2);
	Key(vgui::KEY_X, 2);
	wchar clip[32];
	System().Services().GetClipboardText(0, clip, 32);
	EXPECT_EQ(std::u16string(clip), u"kept");
}

TEST_F(TextEntryTest, PastingIntoALimitedEntryTakesAtMostTheMaximum)
{
	System().Services().SetClipboardText(u"hello world", 11);
	m_pEntry->SetMaxChars(5);
	Actions();
	// The paste asks the clipboard for no more than 5 of its 11 characters. Inserting all of them
	// would sound a warning for those past the limit.
	Send(m_pEntry, new KeyValues("DoPaste"));
	EXPECT_EQ(Text(), "hello");
	EXPECT_EQ(WarningSounds(), 0u) << "no more than the maximum was fetched";
	EXPECT_EQ(Actions(), std::vector<std::string>{"TextChanged"});

	// With advance at limit the rest goes back on the clipboard.
	m_pEntry->AssignText("");
	m_pEntry->SetMaxChars(3);
	m_pEntry->SetAdvanceAtLimit(true);
	// The entry takes 3 characters and writes the other 8 back before the focus moves on, so a
	// paste in the next entry could go on with "lo world". The original clipboard text is gone
	// after that.
	m_pEntry->PasteClipboard();
	EXPECT_EQ(Text(), "hel");
	wchar clip[32];
	System().Services().GetClipboardText(0, clip, 32);
	EXPECT_EQ(std::u16string(clip), u"lo world");
	EXPECT_NE(std::find(m_pParent->m_Log.begin(), m_pParent->m_Log.end(), "FocusNext"), m_pParent->m_Log.end());
}

TEST_F(TextEntryTest, DropsReplaceAppendOrPrependTheText)
{
	struct Case
	{
		const char *command;
		const char *text;
		bool changed;
	};
	const Case cases[] = {
		{"append", "abXY", true},
		{"prepend", "XYab", true},
		{"replace", "XY", true},
		{"default", "XY", true},
		{"", "ab", false},
		{"delete", "ab", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.command);
		m_pEntry->AssignText("ab");
		Actions();
		CUtlVector<KeyValues *> records;
		records.AddToTail(new KeyValues("drop", "text", "XY"));
		// The case with the empty command writes no "command" key at all. Such a record is still
		// accepted, since its text is not empty, but the drop changes nothing, and neither does
		// the unknown command "delete". "default" acts like "replace".
		if (*c.command)
			records[0]->WriteString("command", c.command);
		EXPECT_TRUE(m_pEntry->AcceptsDrop(records));
		m_pEntry->HandleDropped(records);
		EXPECT_EQ(Text(), c.text);
		EXPECT_EQ(Actions().size(), c.changed ? 1u : 0u);
		// The vector holds plain pointers and does not destroy the records, so the test does.
		records[0]->Destroy();
	}
	CUtlVector<KeyValues *> none;
	EXPECT_FALSE(m_pEntry->AcceptsDrop(none));
	CUtlVector<KeyValues *> empty;
	empty.AddToTail(new KeyValues("drop", "text", ""));
	EXPECT_FALSE(m_pEntry->AcceptsDrop(empty));
	empty[0]->WriteString("text", "x");
	m_pEntry->SetEnabledState(false);
	EXPECT_FALSE(m_pEntry->AcceptsDrop(empty)) << "a disabled entry takes no drop";
	empty[0]->Destroy();
}

TEST_F(TextEntryTest, TheMouseSetsTheCursorAndSelectsByDragDoubleAndTriplePress)
{
	m_pEntry->AssignText("one two three");
	Focus();
	// Character n spans 3 + 5n .. 8 + 5n; a point left of its middle is before it.
	System().Services().SetCursorPos(14, 10);
	// A press reads the position from the input service, while a move gets it as arguments.
	// Character 2 spans 13 to 18 with its middle at 15.5, so 14 puts the cursor before it, at 2.
	// The move to 36 is right of character 6's middle, 35.5, and ends at 7.
	m_pEntry->HandleMousePressed(vgui::MOUSE_LEFT);
	EXPECT_EQ(m_pEntry->CursorPosition(), 2);
	EXPECT_EQ(System().Services().GetMouseCapture(), m_pEntry->GetEnginePanel());
	m_pEntry->HandleCursorMoved(36, 10);
	m_pEntry->HandleMouseReleased(vgui::MOUSE_LEFT);
	int start, end;
	ASSERT_TRUE(m_pEntry->SelectedRange(start, end));
	EXPECT_EQ(start, 2);
	EXPECT_EQ(end, 7);
	EXPECT_EQ(System().Services().GetMouseCapture(), 0u);

	// A point at 30 lies in character 5, inside "two", which is the word the double press then
	// selects: 4 up to 7, without the space at 7.
	System().Services().SetCursorPos(30, 10);
	m_pEntry->HandleMousePressed(vgui::MOUSE_LEFT);
	m_pEntry->HandleMouseReleased(vgui::MOUSE_LEFT);
	EXPECT_FALSE(m_pEntry->SelectedRange(start, end)) << "a click leaves no selection";

	m_pEntry->HandleMouseDoublePressed(vgui::MOUSE_LEFT);
	ASSERT_TRUE(m_pEntry->SelectedRange(start, end));
	EXPECT_EQ(start, 4);
	EXPECT_EQ(end, 7) << "the word without its trailing space";
	m_pEntry->HandleMouseTriplePressed(vgui::MOUSE_LEFT);
	EXPECT_TRUE(m_pEntry->IsAllTextSelected());
}
} // namespace

namespace
{
class TextEntryMenuTest : public TextEntryTest
{
protected:
	std::vector<std::string> ItemTexts(vgui::Menu *menu)
	{
		// Goes by display row and looks up the item ID for it, since the two need not be equal.
		// The texts are the unlocalized tokens.
		std::vector<std::string> out;
		for (int row = 0; row < menu->DisplayCount(); ++row)
		{
			char text[128];
			menu->ItemTextNarrow(menu->ItemIdAtRow(row), text, sizeof(text));
			out.push_back(text);
		}
		return out;
	}
	void RightClick()
	{
		System().Services().SetCursorPos(20, 10);
		m_pEntry->HandleMousePressed(vgui::MOUSE_RIGHT);
	}
};

TEST_F(TextEntryMenuTest, TheEditMenuOffersWhatTheEntryAllows)
{
	struct Case
	{
		const char *what;
		bool hidden, editable;
		std::vector<std::string> items;
	};
	// Cut and Copy are withheld for hidden text, as they would put it on the clipboard; Cut and
	// Paste are withheld when the entry cannot be edited. With both restrictions the menu has no
	// item, but it is still opened.
	const Case cases[] = {
		{"editable", false, true, {"#TextEntry_Cut", "#TextEntry_Copy", "#TextEntry_Paste"}},
		{"read-only", false, false, {"#TextEntry_Copy"}},
		{"hidden text", true, true, {"#TextEntry_Paste"}},
		{"hidden and read-only", true, false, {}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		m_pEntry->SetTextHidden(c.hidden);
		m_pEntry->SetEditable(c.editable);
		RightClick();
		vgui::Menu *menu = m_pEntry->EditMenu();
		ASSERT_NE(menu, nullptr);
		EXPECT_STREQ(menu->PanelName(), "EditMenu");
		EXPECT_EQ(ItemTexts(menu), c.items);
		EXPECT_TRUE(menu->IsVisibleState());
	}
}

TEST_F(TextEntryMenuTest, ThePasteItemPastesIntoTheEntry)
{
	System().Services().SetClipboardText(u"pasted", 6);
	RightClick();
	vgui::Menu *menu = m_pEntry->EditMenu();
	ASSERT_EQ(ItemTexts(menu).back(), "#TextEntry_Paste");
	// Row 2 is Paste after Cut and Copy. The item's command reaches the entry as a message, so the
	// Actions() call runs a frame before the text is compared.
	menu->ActivateItem(menu->ItemIdAtRow(2));
	Actions();
	EXPECT_EQ(Text(), "pasted");
}

TEST_F(TextEntryMenuTest, NonAsciiEntriesOfferTheInputLanguagesWithTheActiveOneTicked)
{
	m_pEntry->SetNonAsciiAllowed(true);
	// Two sentence modes are supplied with 8, "None", as the active one, so row 1 of that submenu
	// is ticked. The conversion modes are left unset, hence no item for them.
	System().Services().SetSentenceModes({{u"General", 7}, {u"None", 8}}, 8);
	RightClick();
	vgui::Menu *menu = m_pEntry->EditMenu();
	EXPECT_EQ(ItemTexts(menu), (std::vector<std::string>{"#TextEntry_Cut", "#TextEntry_Copy", "#TextEntry_Paste",
								   "#TextEntry_Language", "#TextEntry_SentenceMode"}))
		<< "no conversion modes are offered";
	auto *languages = static_cast<vgui::Menu *>(menu->FindChildNamed("LanguageMenu", true));
	ASSERT_NE(languages, nullptr);
	EXPECT_EQ(ItemTexts(languages), (std::vector<std::string>{"English", "Japanese", "Korean", "Chinese"}));
	EXPECT_TRUE(languages->IsItemChecked(languages->ItemIdAtRow(0)));
	EXPECT_FALSE(languages->IsItemChecked(languages->ItemIdAtRow(1)));
	auto *sentences = static_cast<vgui::Menu *>(menu->FindChildNamed("SentenceModeMenu", true));
	ASSERT_NE(sentences, nullptr);
	EXPECT_TRUE(sentences->IsItemChecked(sentences->ItemIdAtRow(1)));

	// Choosing Korean asks the input service to switch.
	Send(m_pEntry, new KeyValues("DoLanguageChanged", "handle", 1042));
	EXPECT_EQ(System().Services().GetCurrentInputLanguage(), 1042);
	Send(m_pEntry, new KeyValues("DoSentenceModeChanged", "handle", 7));
	EXPECT_EQ(System().Services().SentenceMode(), 7);
}

TEST_F(TextEntryMenuTest, TheCandidateMenuShowsThePageOfTheSelectedCandidate)
{
	std::vector<std::u16string> candidates;
	for (int i = 0; i < 7; ++i)
		candidates.push_back(u"c" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
	// Candidate 6 with 5 to a page lies on the page starting at 5, so the rows are c5 and c6 and
	// the highlight is on row 6 - 5 = 1. The last argument chooses numbering from 1 or from 0.
	System().Services().SetCandidates(candidates, 6, 5, true);
	Send(m_pEntry, new KeyValues("DoShowIMECandidates"));
	vgui::Menu *menu = m_pEntry->CandidateMenu();
	ASSERT_NE(menu, nullptr);
	EXPECT_STREQ(menu->PanelName(), "IMECandidatesMenu");
	EXPECT_EQ(System().Services().GetCandidateListPageStart(), 5) << "the page holding candidate 6";
	EXPECT_EQ(ItemTexts(menu)[0], "1 c5");
	EXPECT_EQ(ItemTexts(menu)[1], "2 c6");
	EXPECT_EQ(menu->ShownRowCount(), 2) << "rows past the list are hidden";
	EXPECT_EQ(menu->HighlightedItem(), menu->ItemIdAtRow(1));
	EXPECT_FALSE(menu->IsKeyboardInputAllowed());

	// A new selection on the first page refreshes the rows in place.
	System().Services().SetCandidates(candidates, 1, 5, false);
	Send(m_pEntry, new KeyValues("DoUpdateIMECandidates"));
	// The update reuses the same menu object, so a pointer to it stays valid for as long as there
	// are candidates. Once the list is empty the entry gives the menu up and answers null.
	EXPECT_EQ(m_pEntry->CandidateMenu(), menu);
	EXPECT_EQ(ItemTexts(menu)[0], "0 c0") << "numbered from 0";
	EXPECT_EQ(ItemTexts(menu)[4], "4 c4");
	EXPECT_EQ(menu->HighlightedItem(), menu->ItemIdAtRow(1));

	System().Services().SetCandidates({}, 0, 5, true);
	Send(m_pEntry, new KeyValues("DoUpdateIMECandidates"));
	EXPECT_EQ(m_pEntry->CandidateMenu(), nullptr) << "no candidates: the menu goes";
	System().Services().SetCandidates(candidates, 0, 5, true);
	Send(m_pEntry, new KeyValues("DoShowIMECandidates"));
	ASSERT_NE(m_pEntry->CandidateMenu(), nullptr);
	m_pEntry->HandleKillFocus();
	EXPECT_EQ(m_pEntry->CandidateMenu(), nullptr) << "losing focus hides it";
}
} // namespace

namespace
{
TEST_F(TextEntryTest, TheScrollBarKeepsTheCursorLineInViewAndTheWheelMovesIt)
{
	m_pEntry->SetMultiline(true);
	m_pEntry->Resize(100, 40);
	m_pEntry->SetVerticalScrollBar(true);
	vgui::ScrollBar *bar = m_pEntry->VerticalScrollBar();
	ASSERT_NE(bar, nullptr);
	m_pEntry->InsertWideText(u"0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
	RunFrame();
	// 40 / (10 + 1) = 3 lines shown of 10.
	int low, high;
	bar->GetScrollRange(low, high);
	EXPECT_EQ(high, 10);
	EXPECT_EQ(bar->RangeWindow(), 3);
	EXPECT_TRUE(bar->IsEnabledState());
	EXPECT_EQ(bar->ScrollValue(), 7) << "the cursor's line is the last shown";
	m_pEntry->HandleMouseWheeled(1);
	EXPECT_EQ(bar->ScrollValue(), 4);
	Key(vgui::KEY_HOME, 2);
	EXPECT_EQ(bar->ScrollValue(), 0);

	m_pEntry->AssignText("short");
	RunFrame();
	EXPECT_FALSE(bar->IsEnabledState()) << "everything fits";
	// The bar is hidden and not destroyed, as the pointer taken earlier is still used for the last
	// check.
	m_pEntry->SetVerticalScrollBar(false);
	EXPECT_FALSE(bar->IsVisibleState());
}

TEST_F(TextEntryTest, ASingleLineEntryStartsAtTheFirstCharacterThatLetsTheCursorShow)
{
	m_pEntry->AssignText("abcdefghijklmnopqrstuvwxyz");
	m_pEntry->MoveTextEnd();
	int line = -1;
	// 3 + 5 x 19 = 98 is narrower than 100; 20 characters would not be.
	EXPECT_EQ(m_pEntry->FirstVisibleIndex(line), 26 - 19);
	EXPECT_EQ(line, 0);
	m_pEntry->MoveTextStart();
	EXPECT_EQ(m_pEntry->FirstVisibleIndex(line), 0) << "a cursor before the first visible character pulls it back";
	m_pEntry->MoveTextEnd();
	m_pEntry->Resize(0, 20);
	EXPECT_EQ(m_pEntry->FirstVisibleIndex(line), 25) << "no width: one step back from the cursor";
	m_pEntry->SetHorizontalScrolling(false);
	EXPECT_EQ(m_pEntry->FirstVisibleIndex(line), 0);
}

TEST_F(TextEntryTest, SizingToTheTextOrItsLines)
{
	m_pEntry->AssignText("abcd");
	m_pEntry->SizeToText();
	// Width is the text plus 3 pixels on either side, 26 in all. The height of several lines is
	// counted with 11 pixels each, font plus one: 3 x 11 + 3 = 36.
	EXPECT_EQ(m_pEntry->Width(), 6 + 4 * 5);
	EXPECT_EQ(m_pEntry->Height(), 10 + 4);
	m_pEntry->SetMultiline(true);
	m_pEntry->AssignText("a\nb\nc");
	// The line count comes from the breaks, so they are recalculated before the entry is sized to
	// its lines.
	m_pEntry->RecalculateLineBreaks();
	m_pEntry->SizeToLines();
	EXPECT_EQ(m_pEntry->Height(), 3 * 11 + 3);
}
} // namespace

namespace
{
// Wrapping again from a kept line must give what wrapping from scratch gives,
// whatever edits came between two layouts.
TEST_F(TextEntryTest, RewrappingFromAKeptLineMatchesAWrapFromScratch)
{
	m_pEntry->SetMultiline(true);
	const std::u16string words = u"lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
								 u"incididunt ut labore et dolore magna aliqua ut enim ad minim veniam quis nostrud";
	// Wraps a copy of the current text in a new entry that has no earlier breaks to keep. Size,
	// font and multiline mode must match m_pEntry, or the two lists would differ for that reason
	// alone. The buffer has one character more for the terminator, and its size is passed in
	// bytes.
	auto scratch = [&] {
		TextEntry fresh(m_pParent, "fresh");
		fresh.PlaceAndResize(0, 0, 100, 20);
		fresh.SetMultiline(true);
		fresh.SetEntryFont(m_pEntry->EntryFont());
		std::u16string text(static_cast<size_t>(m_pEntry->TextLength()) + 1, u'\0');
		m_pEntry->CopyWideText(text.data(), static_cast<int>(text.size() * sizeof(char16_t)));
		fresh.AssignWideText(text.c_str());
		fresh.RecalculateLineBreaks();
		return std::vector<int>(fresh.LineBreaks().begin(), fresh.LineBreaks().end());
	};
	struct Step
	{
		const char *what;
		std::function<void()> edit;
	};
	// The steps build on one another: each edits the text the last one left, and the undo needs
	// the paste just before it. Their order matters.
	const Step steps[] = {
		{"typing at the end", [&] { Type(u"xyz"); }},
		{"a paste in the middle", [&] {
			 m_pEntry->MoveTextStart();
			 for (int i = 0; i < 60; ++i)
				 m_pEntry->MoveCursorRight();
			 m_pEntry->InsertWideText(u"wordy words inserted here and more of them, a great many more words, "
									  u"long ones: extraordinarily");
		 }},
		{"undoing it", [&] { Key(vgui::KEY_Z, 2); }},
		{"typing a space that splits a word", [&] {
			 m_pEntry->MoveTextStart();
			 for (int i = 0; i < 45; ++i)
				 m_pEntry->MoveCursorRight();
			 Type(u" ");
		 }},
	};
	m_pEntry->AssignWideText(words.c_str());
	// This layout gives the entry breaks to keep. Without it the first step would wrap from
	// scratch as well and compare nothing new.
	RunFrame();
	for (const Step &step : steps)
	{
		SCOPED_TRACE(step.what);
		step.edit();
		RunFrame();
		EXPECT_EQ(Breaks(), scratch());
	}
}
} // namespace

namespace
{
TEST_F(TextEntryTest, TypingBeforeALineFeedThatBeginsALineRewrapsFromBeforeIt)
{
	// 21 pixels wide: three characters to a line.
	m_pEntry->SetMultiline(true);
	// Usable are 21 - 2 = 19 pixels: three characters end at 3 + 15 = 18, a fourth would end at
	// 23.
	m_pEntry->Resize(21, 40);
	m_pEntry->AssignWideText(u"abcd\nef");
	RunFrame();
	// The lines are "abc", "d", and the line feed with "ef". Index 4, where the x goes in, is
	// itself a break.
	ASSERT_EQ(Breaks(), (std::vector<int>{3, 4, TextEntry::kLineBreakSentinel}));
	for (int i = 0; i < 4; ++i)
		m_pEntry->MoveCursorRight();
	Type(u"x");
	RunFrame();
	// The x fits beside the d, so the line feed and its break move to 5. Rewrapping from the line
	// that began at 4 would keep that break and put the x on a line apart from the d; wrapping has
	// to resume one line earlier.
	EXPECT_EQ(Breaks(), (std::vector<int>{3, 5, TextEntry::kLineBreakSentinel}));
}
} // namespace
