#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/buildfactory.h"
#include "panels/paneltesthost.h"
#include "panels/recordingpanel.h"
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
		m_pEntry->CopyWideText(text, sizeof(text));
		return text;
	}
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
		RunFrame();
		std::vector<std::string> out;
		out.swap(m_pParent->m_Actions);
		return out;
	}
	size_t WarningSounds()
	{
		size_t count = 0;
		for (const std::string &request : System().Services().Requests())
			count += request == "sound Resource\\warning.wav" ? 1 : 0;
		return count;
	}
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
	EXPECT_TRUE(m_pParent->m_Log.empty());
	Type(u"e");
	EXPECT_EQ(m_pParent->m_Log, std::vector<std::string>{"FocusNext"});
}

TEST_F(TextEntryTest, UndoRestoresTheSnapshotBeforeTheLastEditOnce)
{
	Type(u"abc");
	Key(vgui::KEY_Z, 2);
	EXPECT_EQ(Text(), "ab");
	EXPECT_EQ(m_pEntry->CursorPosition(), 2);
	Key(vgui::KEY_Z, 2);
	EXPECT_EQ(Text(), "ab") << "one snapshot: a second undo restores the same state";
}

TEST_F(TextEntryTest, ControlASelectsTheWholeTextOrNothingWhenEmpty)
{
	Key(vgui::KEY_A, 2);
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
	Actions();
	m_pEntry->AssignWideText(u"one\r\ntwo\rthree");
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
	EXPECT_EQ(Breaks(), (std::vector<int>{18, TextEntry::kLineBreakSentinel}));
	m_pEntry->AssignText("aaaaaaaaaaaaaaa bbbbbbb");
	m_pEntry->RecalculateLineBreaks();
	EXPECT_EQ(Breaks(), (std::vector<int>{16, TextEntry::kLineBreakSentinel}));
	m_pEntry->AssignText("ab\ncd\n\nx");
	m_pEntry->RecalculateLineBreaks();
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
