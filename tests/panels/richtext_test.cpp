/*
 * Drives a vgui::RichText through inserts, keys, mouse input and settings, and checks its text,
 * line breaks, format spans, painted characters, scroll value, clipboard and posted messages. The
 * fixture loads a scheme with a font of known widths before it builds the control, so expected
 * positions can be worked out by hand. Input is delivered at once, but posted messages need a
 * further RunFrame, and painting is read from the surface's journal. Clicked passages reach
 * CClickLog, an action target of the control, and opened addresses show up as service requests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/buildfactory.h"
#include "panels/menu.h"
#include "panels/menuitem.h"
#include "panels/paneltesthost.h"
#include "panels/recordingpanel.h"
#include "panels/richtext.h"
#include "panels/scrollbar.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

namespace
{
// Printed() tells colours apart by their red part: 255 for red, 0 for blue.
const Color kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kGreen(0, 255, 0, 255);

// Writes down the "TextClicked" texts it is sent.
struct CClickLog : vgui::Panel
{
	using vgui::Panel::Panel;
	std::vector<std::u16string> m_Clicked;
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		// Logged first and then handed on, so the base class still handles it. A message without a
		// text is logged as "?".
		if (std::string(message->GetKeyNameText()) == "TextClicked")
			m_Clicked.push_back(message->ReadWideString("text", u"?"));
		vgui::Panel::DispatchMessage(message, sender);
	}
};

// Takes a length because the texts passed in are slices of the control's buffer. Characters from
// 128 up become '?', one for one, so lengths and offsets still match.
std::string Narrow(const wchar *text, int length)
{
	std::string out;
	for (int i = 0; i < length; ++i)
		out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
	return out;
}

// A rich text at (0, 0) in a scheme whose "Default" font is 10 pixels tall:
// every character is 5 pixels wide, lines are 11 pixels apart and the text
// starts 3 pixels in.
class RichTextTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		// Loaded before the control exists, as the font and colours must be there when it applies
		// its scheme. A failure ends SetUp here, and the test body is then not run.
		ASSERT_EQ(System().Services().LoadScheme("Default", R"("Scheme"
{
	"BaseSettings"
	{
		"RichText.TextColor" "200 200 200 255"
		"RichText.BgColor" "0 0 0 255"
		"RichText.SelectedTextColor" "1 2 3 255"
		"RichText.SelectedBgColor" "250 250 0 255"
	}
	"Fonts" { "Default" { "1" { "tall" "10" } } }
})"),
			1u);
		m_pText = new vgui::RichText(Root(), "rich");
		m_pText->PlaceAndResize(0, 0, 53, 200);
		m_pText->SetVerticalScrollBar(false);
		m_pText->AddActionTarget(m_pLog = new CClickLog(Root(), "log"));
		// Kept away from the text, so that it takes none of the clicks aimed there.
		m_pLog->PlaceAndResize(600, 400, 10, 10);
		RunFrame();
	}

	std::string Text() { return Narrow(m_pText->Text().Base(), m_pText->TextLength()); }
	// The wrapped lines as texts.
	std::vector<std::string> Lines()
	{
		// Called for its effect: text still waiting is wrapped, and only then are the breaks
		// current.
		m_pText->LineCount();
		std::vector<std::string> lines;
		const CUtlVector<int> &breaks = m_pText->LineBreaks();
		int start = 0;
		for (int i = 0; i < breaks.Count(); ++i)
		{
			// breaks[i] is the start of line i + 1. The last entry is not used as a break: the
			// last line runs to the end of the text. For "ab\ncd" the first line is 0 to 2 and the
			// second 2 to 5.
			const int end = i + 1 < breaks.Count() ? breaks[i] : m_pText->TextLength();
			lines.push_back(Narrow(m_pText->Text().Base() + start, end - start));
			start = end;
		}
		return lines;
	}
	// The clickable passages of the format stream with the colour of their
	// first span (its red component).
	std::vector<std::string> Passages()
	{
		std::vector<std::string> passages;
		const CUtlVector<vgui::RichText::FormatSpan> &spans = m_pText->FormatStream();
		for (int i = 0; i < spans.Count(); ++i)
		{
			// Goes on only at the first span of a passage: a clickable span after another
			// clickable one was covered already.
			if (!spans[i].m_bClickable || (i > 0 && spans[i - 1].m_bClickable))
				continue;
			int end = i;
			while (end < spans.Count() && spans[end].m_bClickable)
				++end;
			// A passage ends where the next plain span starts, or at the end of the text if none
			// follows.
			const int last = end < spans.Count() ? spans[end].m_TextIndex : m_pText->TextLength();
			// The link colour starts with the passage or right after.
			const Color color = i + 1 < end ? spans[i + 1].m_Color : spans[i].m_Color;
			passages.push_back(Narrow(m_pText->Text().Base() + spans[i].m_TextIndex, last - spans[i].m_TextIndex) +
							   (color == kBlue ? " (link)" : " (plain)"));
		}
		return passages;
	}
	// The characters the last frame printed: "c x y r".
	std::vector<std::string> Printed()
	{
		std::vector<std::string> out;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR)
				out.push_back(rec.m_Texture + " " + std::to_string(rec.m_X0) + " " + std::to_string(rec.m_Y0) + " " +
							  std::to_string(rec.m_Color.r()));
		}
		return out;
	}
	void Input(CHostVGui::InputKind kind, int first, int second = 0)
	{
		System().QueueInput(kind, first, second);
		System().DeliverInput();
	}
	void ClickAt(int x, int y)
	{
		// The cursor goes first, since the press and release go to the panel under it.
		Input(CHostVGui::INPUT_CURSOR, x, y);
		Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
		Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
		RunFrame(); // "ClickPanel" reaches the rich text
		RunFrame(); // "TextClicked" reaches its targets
	}
	std::u16string Clipboard()
	{
		wchar buffer[256];
		System().Services().GetClipboardText(0, buffer, 256);
		return buffer;
	}

	vgui::RichText *m_pText = nullptr;
	CClickLog *m_pLog = nullptr;
};

TEST_F(RichTextTest, WordsWrapWholeAndALongWordBreaksInside)
{
	// 53 pixels hold nine characters after the 3-pixel margin.
	const struct
	{
		// A tenth character would end at 3 + 10 x 5 = 53, the full width, and no longer fits. So
		// the first text breaks after nine, and the space that did not fit opens the next line.
		// "bbbbbb" would end at character 11 and moves down whole; the 14-letter word has no place
		// to break and is cut after nine. A line feed belongs to the line it opens.
		const char *text;
		std::vector<std::string> lines;
	} cases[] = {
		{"aaaa bbbb cccc", {"aaaa bbbb", " cccc"}},
		{"aaaa bbbbbb", {"aaaa ", "bbbbbb"}},
		{"abcdefghijklmn", {"abcdefghi", "jklmn"}},
		{"ab\ncd", {"ab", "\ncd"}},
		{"short", {"short"}},
	};
	for (const auto &c : cases)
	{
		m_pText->SetTextFromString(c.text);
		EXPECT_EQ(Lines(), c.lines) << c.text;
	}
}

TEST_F(RichTextTest, AppendingWrapsFromTheLastLineAsAWholeWrapWould)
{
	// Appends of every kind, wrapping after each; then the whole text is
	// wrapped afresh: the breaks and the click pieces must be the same.
	m_pText->PlaceAndResize(0, 0, 83, 200);
	const char *const pieces[] = {"one two three ", "see www.a.example.com for more ", "x\ty\n",
		"averyveryverylongwordthatbreaks ", "http://crossing.example.com/a/b/c/d tail", "\n\nend of it all"};
	int round = 0;
	for (const char *piece : pieces)
	{
		// The indent goes 0, 10, 0 and so on, so a wrap resumed at the last line must pick up the
		// indent in force there.
		m_pText->InsertIndentChange(round++ % 2 ? 10 : 0);
		m_pText->InsertTextWithLinks(piece, kBlue, kRed);
		// Wraps after each piece; without it the text would be wrapped once at the end and the
		// comparison would show nothing.
		m_pText->LineCount();
	}
	// Copied, because the second wrap refills the control's own list.
	std::vector<int> incremental(m_pText->LineBreaks().Base(), m_pText->LineBreaks().Base() + m_pText->LineBreaks().Count());
	std::vector<int> pieceIndices;
	for (int i = 0; i < m_pText->ClickPanelCount(); ++i)
		pieceIndices.push_back(m_pText->ClickPanelAt(i)->TextIndex());
	m_pText->InvalidateLineBreaks();
	m_pText->LineCount();
	std::vector<int> whole(m_pText->LineBreaks().Base(), m_pText->LineBreaks().Base() + m_pText->LineBreaks().Count());
	EXPECT_EQ(incremental, whole);
	EXPECT_GT(whole.size(), 6u);
	for (size_t i = 0; i < pieceIndices.size(); ++i)
		EXPECT_EQ(m_pText->ClickPanelAt(static_cast<int>(i))->TextIndex(), pieceIndices[i]) << i;
}

TEST_F(RichTextTest, LinksAreFoundByTheirPrefixes)
{
	const struct
	{
		const char *text;
		std::vector<std::string> passages;
	} cases[] = {
		{"visit www.example.com today", {"www.example.com (link)"}},
		{"www.nodot here", {}},
		{"see http://x y", {"http://x (link)"}},
		{"HTTP://A.B", {"HTTP://A.B (link)"}},
		{"go ziziv://connect/1 now", {"ziziv://connect/1 (link)"}},
		{"path \\\\srv\\share end", {"\\\\srv\\share (link)"}},
		{"mailto:a@b.c and ftp://f.g", {"mailto:a@b.c (link)", "ftp://f.g (link)"}},
		{"SteamBeta://x", {"SteamBeta://x (link)"}},
	};
	for (const auto &c : cases)
	{
		m_pText->SetTextFromString("");
		m_pText->InsertTextWithLinks(c.text, kBlue, kRed);
		EXPECT_EQ(Text(), c.text);
		EXPECT_EQ(Passages(), c.passages) << c.text;
		// After the links the normal colour is back.
		EXPECT_EQ(m_pText->FormatStream().Tail().m_Color, kRed) << c.text;
		EXPECT_FALSE(m_pText->FormatStream().Tail().m_bClickable) << c.text;
	}
}

TEST_F(RichTextTest, ALongRunIsInsertedWholeInPiecesAndItsLinkClicksWhole)
{
	std::string text(1200, 'a');
	// The address is 7 + 600 = 607 characters and starts at index 1201. The two UTF-8 bytes C3 A9
	// become one character, at 1200 + 1 + 607 + 1 = 1809.
	text += " http://" + std::string(600, 'b') + " \xC3\xA9" + std::string(1000, 'c');
	m_pText->InsertTextWithLinks(text.c_str(), kBlue, kRed);
	// 1200 + 1 + 607 + 1 + one two-byte character + 1000.
	EXPECT_EQ(m_pText->TextLength(), 1200 + 1 + 607 + 1 + 1 + 1000);
	EXPECT_EQ(m_pText->Text()[1809], u'\u00e9');
	ASSERT_EQ(Passages().size(), 1u);
	EXPECT_EQ(Passages()[0].size(), 607u + 7u);
	// A passage far into the text is reported whole when clicked.
	m_pText->HandleClickPanel(1201);
	// One frame is enough here: the direct call skips the message from the piece to the control.
	RunFrame();
	ASSERT_EQ(m_pLog->m_Clicked.size(), 1u);
	EXPECT_EQ(m_pLog->m_Clicked[0], u"http://" + std::u16string(600, u'b'));
}

TEST_F(RichTextTest, AClickedAddressPostsItsTextAndOnlyWebAddressesAreOpened)
{
	const struct
	{
		const char *text;
		const char16_t *clicked;
		std::vector<std::string> opened;
	} cases[] = {
		{"go www.example.com now", u"www.example.com", {"open www.example.com"}},
		{"ziziv://connect/1", u"ziziv://connect/1", {}},
		{"\\\\host\\share", u"\\\\host\\share", {}},
		{"mailto:a@b.c", u"mailto:a@b.c", {"open mailto:a@b.c"}},
	};
	for (const auto &c : cases)
	{
		// Wide enough to keep each address on one line, so piece 0 covers the whole of it.
		m_pText->PlaceAndResize(0, 0, 400, 100);
		m_pText->SetTextFromString("");
		m_pText->InsertTextWithLinks(c.text, kBlue, kRed);
		RunFrame();
		ASSERT_GE(m_pText->ClickPanelCount(), 1) << c.text;
		vgui::ClickPanel *piece = m_pText->ClickPanelAt(0);
		int x, y, wide, tall;
		piece->GetPlacement(x, y, wide, tall);
		EXPECT_TRUE(piece->IsVisibleState());
		EXPECT_EQ(tall, 10);
		m_pLog->m_Clicked.clear();
		// Requests pile up over the rows, so only those added after this count belong to the
		// click.
		const size_t before = System().Services().Requests().size();
		ClickAt(x + wide / 2, y + 2);
		EXPECT_EQ(m_pLog->m_Clicked, std::vector<std::u16string>{c.clicked}) << c.text;
		std::vector<std::string> opened(System().Services().Requests().begin() + before,
			System().Services().Requests().end());
		EXPECT_EQ(opened, c.opened) << c.text;
	}
}

TEST_F(RichTextTest, APassageWrappedOverLinesIsClickableOnEach)
{
	// The 23-character address moves whole to the second line and fills
	// three lines; the piece begun before it moved is left empty.
	m_pText->InsertTextWithLinks("ab http://abcdefghijklmnop", kBlue, kRed);
	RunFrame();
	// Nine characters fit on a line, so the 23 split as 9, 9 and 5: 45, 45 and 25 pixels, on the
	// second to fourth lines. Piece 0 stays on the first line with no width. Every piece keeps
	// index 3, the start of the passage, which is why a click on the last one reports the whole
	// address.
	ASSERT_EQ(m_pText->ClickPanelCount(), 4);
	for (int i = 0; i < 4; ++i)
	{
		vgui::ClickPanel *piece = m_pText->ClickPanelAt(i);
		EXPECT_EQ(piece->TextIndex(), 3) << i;
		int x, y, wide, tall;
		piece->GetPlacement(x, y, wide, tall);
		EXPECT_EQ(y, 1 + 11 * i) << i;
		EXPECT_EQ(wide, i == 0 ? 0 : (i == 3 ? 25 : 45)) << i;
	}
	int x, y, wide, tall;
	m_pText->ClickPanelAt(3)->GetPlacement(x, y, wide, tall);
	ClickAt(x + 1, y + 1);
	EXPECT_EQ(m_pLog->m_Clicked, std::vector<std::u16string>{u"http://abcdefghijklmnop"});
}

TEST_F(RichTextTest, AClickActionIsPostedInsteadOfThePassage)
{
	m_pText->PlaceAndResize(0, 0, 400, 100);
	m_pText->InsertText("say ");
	// The argument is the action to post; the text shown and clicked is what is inserted before
	// InsertClickableTextEnd().
	m_pText->InsertClickableTextStart("vote yes");
	m_pText->InsertText("YES");
	m_pText->InsertClickableTextEnd();
	RunFrame();
	ASSERT_EQ(m_pText->ClickPanelCount(), 1);
	int x, y, wide, tall;
	m_pText->ClickPanelAt(0)->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(x, 3 + 4 * 5);
	EXPECT_EQ(wide, 15);
	ClickAt(x + 2, y + 2);
	EXPECT_EQ(m_pLog->m_Clicked, std::vector<std::u16string>{u"vote yes"});
	EXPECT_TRUE(System().Services().Requests().empty());
}

TEST_F(RichTextTest, OverTheMaximumTheOlderHalfGoesAndTheColoursStay)
{
	m_pText->SetMaxChars(100);
	m_pText->InsertColorChange(kRed);
	for (int i = 0; i < 60; ++i)
		m_pText->InsertCharacter(static_cast<wchar>('A' + i % 26));
	m_pText->InsertColorChange(kBlue);
	for (int i = 0; i < 41; ++i)
		m_pText->InsertCharacter('b');
	EXPECT_EQ(m_pText->TextLength(), 101) << "the limit is checked before an append";
	// The length is now 101, over 100, so the older 50 characters go first and 51 + 1 = 52 remain.
	// What was at index 50 is now at 0, and the blue span moves from 60 to 10. The red span began
	// in the part that was cut, but is kept at 0 so that the remaining letters keep their colour.
	m_pText->InsertCharacter('!');
	ASSERT_EQ(m_pText->TextLength(), 52);
	EXPECT_EQ(m_pText->Text()[0], 'A' + 50 % 26);
	EXPECT_EQ(m_pText->Text()[51], '!');
	const CUtlVector<vgui::RichText::FormatSpan> &spans = m_pText->FormatStream();
	ASSERT_EQ(spans.Count(), 2);
	EXPECT_EQ(spans[0].m_TextIndex, 0);
	EXPECT_EQ(spans[0].m_Color, kRed);
	EXPECT_EQ(spans[1].m_TextIndex, 10);
	EXPECT_EQ(spans[1].m_Color, kBlue);
}

TEST_F(RichTextTest, RunsPaintInTheirColoursAndATabAlignsToEightSpaces)
{
	m_pText->PlaceAndResize(0, 0, 400, 100);
	m_pText->InsertColorChange(kRed);
	m_pText->InsertText("ab");
	m_pText->InsertColorChange(kBlue);
	// The tab moves the pen but prints nothing, so four characters are listed for five.
	m_pText->InsertText("c\td");
	RunFrame();
	// Eight spaces are 40 pixels: the tab after "abc" (x 18) goes to 40.
	EXPECT_EQ(Printed(), (std::vector<std::string>{"a 3 1 255", "b 8 1 255", "c 13 1 0", "d 40 1 0"}));
}

TEST_F(RichTextTest, CarriageReturnsNeverEnterTheText)
{
	// Six characters go in and five stay: the carriage return is dropped, while the characters 1
	// and FFFF are kept. Wide insert, assignment and single insert follow the same rule.
	m_pText->InsertWideText(u"a\r\nb\x01\xFFFF");
	EXPECT_EQ(m_pText->TextLength(), 5);
	EXPECT_EQ(std::u16string(m_pText->Text().Base(), 5), u"a\nb\x01\xFFFF");
	m_pText->AssignWideText(u"x\r\ny");
	EXPECT_EQ(Text(), "x\ny");
	m_pText->InsertCharacter('\r');
	EXPECT_EQ(Text(), "x\ny");
}

TEST_F(RichTextTest, TheViewFollowsNewLinesOnlyFromTheBottom)
{
	// Five lines of 11 pixels fit in 55.
	m_pText->PlaceAndResize(0, 0, 200, 55);
	m_pText->SetVerticalScrollBar(true);
	vgui::ScrollBar *bar = m_pText->VerticalScrollBar();
	RunFrame();
	for (int i = 0; i < 9; ++i)
		m_pText->InsertText("line\n");
	RunFrame();
	// Nine line feeds make ten lines, the last one empty; with five shown, the bottom is 10 - 5 =
	// 5.
	EXPECT_EQ(m_pText->LineCount(), 10);
	EXPECT_EQ(bar->ScrollValue(), 5);
	EXPECT_EQ(bar->RangeWindow(), 5);
	m_pText->InsertText("more\n");
	RunFrame();
	EXPECT_EQ(bar->ScrollValue(), 6) << "at the bottom the view follows";
	// The bottom is now 11 - 5 = 6, so 2 is away from it and the next append must not move the
	// view.
	bar->SetScrollValue(2);
	m_pText->InsertText("and more\n");
	RunFrame();
	EXPECT_EQ(bar->ScrollValue(), 2) << "scrolled up it stays";
	// The first line drawn is the scroll value's.
	EXPECT_EQ(Printed().front(), "l 3 1 200");
	Send(m_pText, new KeyValues("MouseWheeled", "delta", 1));
	EXPECT_EQ(bar->ScrollValue(), 0);
}

TEST_F(RichTextTest, KeysMoveTheViewOrPassOnAndCharacterKeysAreIgnored)
{
	auto *parent = new CRecordingPanel(Root(), "parent");
	parent->m_bPassInput = false;
	parent->PlaceAndResize(0, 0, 200, 55);
	auto *text = new vgui::RichText(parent, "keys");
	text->PlaceAndResize(0, 0, 200, 55);
	RunFrame();
	for (int i = 0; i < 20; ++i)
		text->InsertText("line\n");
	RunFrame();
	vgui::ScrollBar *bar = text->VerticalScrollBar();
	ASSERT_EQ(bar->ScrollValue(), 16) << "21 lines, 5 shown, at the bottom";
	// The rows run in order, and each starts from the scroll value the last one left. A page is 6
	// lines here: 0 to 6, and 16 to 10. With Control, page down goes to the end instead. Enter,
	// Escape, Control + A and Alt + B are passed to the parent; a plain letter or Delete is used
	// up without effect.
	const struct
	{
		vgui::KeyCode code;
		vgui::KeyCode modifier;
		int value;
		bool passed;
	} cases[] = {
		{vgui::KEY_HOME, vgui::KEY_NONE, 0, false},
		{vgui::KEY_PAGEDOWN, vgui::KEY_NONE, 6, false},
		{vgui::KEY_PAGEUP, vgui::KEY_NONE, 0, false},
		{vgui::KEY_END, vgui::KEY_NONE, 16, false},
		{vgui::KEY_PAGEUP, vgui::KEY_NONE, 10, false},
		{vgui::KEY_HOME, vgui::KEY_LCONTROL, 0, false},
		{vgui::KEY_PAGEDOWN, vgui::KEY_RCONTROL, 16, false},
		{vgui::KEY_ENTER, vgui::KEY_NONE, 16, true},
		{vgui::KEY_ESCAPE, vgui::KEY_NONE, 16, true},
		{vgui::KEY_A, vgui::KEY_LCONTROL, 16, true},
		{vgui::KEY_B, vgui::KEY_LALT, 16, true},
		{vgui::KEY_A, vgui::KEY_NONE, 16, false},
		{vgui::KEY_DELETE, vgui::KEY_NONE, 16, false},
	};
	for (const auto &c : cases)
	{
		parent->m_Log.clear();
		// Held only around the Send, so it does not leak into the next row.
		if (c.modifier != vgui::KEY_NONE)
			System().Services().SetKeyDown(c.modifier, true);
		Send(text, new KeyValues("KeyCodeTyped", "code", c.code));
		if (c.modifier != vgui::KEY_NONE)
			System().Services().SetKeyDown(c.modifier, false);
		EXPECT_EQ(bar->ScrollValue(), c.value) << c.code << " " << c.modifier;
		EXPECT_EQ(parent->m_Log.size(), c.passed ? 1u : 0u) << c.code << " " << c.modifier;
	}
}

TEST_F(RichTextTest, ASelectionIsDrawnAndCopiedWithCarriageReturns)
{
	m_pText->PlaceAndResize(0, 0, 400, 100);
	m_pText->InsertText("ab\ncd");
	m_pText->SelectAllText();
	m_pText->CopySelection();
	// Five characters become six, as the line feed is copied as carriage return and line feed.
	EXPECT_EQ(System().Services().GetClipboardTextCount(), 6);
	EXPECT_EQ(Clipboard(), u"ab\r\ncd");

	// A drag from the middle of "b" to the middle of "d" selects "b\nc"
	// (the press rounds to the nearer side of a character).
	m_pText->SetTextFromString("abc def");
	RunFrame();
	// x 8 is (8 - 3) / 5 = 1, and x 29 is 5.2, rounded to 5. The end is not included, so
	// characters 1 to 4, "bc d", are selected.
	Input(CHostVGui::INPUT_CURSOR, 8, 3);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	Input(CHostVGui::INPUT_CURSOR, 29, 3);
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	int start, end;
	ASSERT_TRUE(m_pText->SelectedRange(start, end));
	EXPECT_EQ(start, 1);
	EXPECT_EQ(end, 5);
	RunFrame();
	std::vector<std::string> printed = Printed();
	ASSERT_EQ(printed.size(), 7u);
	EXPECT_EQ(printed[0], "a 3 1 200");
	EXPECT_EQ(printed[1], "b 8 1 1") << "selected text in the selection colour";
	EXPECT_EQ(printed[4], "d 23 1 1");
	EXPECT_EQ(printed[5], "e 28 1 200");
	// The selection is one fill behind its four characters, x 8 to 28, over the full line height
	// of 11, y 1 to 12.
	bool filled = false;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		filled = filled || (rec.m_Kind == CHostVGuiSurface::RECORD_FILL && rec.m_Color == Color(250, 250, 0, 255) &&
							   rec.m_X0 == 8 && rec.m_X1 == 28 && rec.m_Y0 == 1 && rec.m_Y1 == 12);
	EXPECT_TRUE(filled);

	// Control + C copies; a letter alone is ignored and keeps the selection.
	System().Services().SetKeyDown(vgui::KEY_LCONTROL, true);
	Send(m_pText, new KeyValues("KeyCodeTyped", "code", vgui::KEY_C));
	System().Services().SetKeyDown(vgui::KEY_LCONTROL, false);
	EXPECT_EQ(Clipboard(), u"bc d");
	Send(m_pText, new KeyValues("KeyCodeTyped", "code", vgui::KEY_A));
	ASSERT_TRUE(m_pText->SelectedRange(start, end));
	EXPECT_EQ(end, 5);
}

TEST_F(RichTextTest, ASecondaryPressOpensACopyMenuEnabledOnlyWithASelection)
{
	m_pText->PlaceAndResize(0, 0, 400, 100);
	m_pText->InsertText("ab\ncd");
	RunFrame();
	for (bool selected : {true, false})
	{
		if (selected)
			m_pText->SelectAllText();
		else
			m_pText->ClearSelection();
		// x 10 lies in "ab", inside the selection when there is one.
		Input(CHostVGui::INPUT_CURSOR, 10, 5);
		Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_RIGHT);
		Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_RIGHT);
		vgui::Menu *menu = m_pText->EditMenu();
		ASSERT_NE(menu, nullptr);
		EXPECT_STREQ(menu->PanelName(), "EditMenu");
		EXPECT_TRUE(menu->IsVisibleState());
		ASSERT_EQ(menu->ItemCount(), 1);
		vgui::MenuItem *item = menu->ItemAt(menu->ItemIdAtRow(0));
		EXPECT_STREQ(item->PanelName(), "C&opy");
		EXPECT_EQ(item->IsEnabledState(), selected);
		int x, y;
		menu->GetPlace(x, y);
		EXPECT_EQ(x, 10) << "at the pointer";
		int start, end;
		EXPECT_EQ(m_pText->SelectedRange(start, end), selected) << "the press on the selection keeps it";
		// Hidden by hand, so that the next round proves that its own press opens the menu.
		menu->SetVisibleState(false);
	}
	// Its item copies the selection.
	m_pText->SelectAllText();
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_RIGHT);
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_RIGHT);
	vgui::Menu *menu = m_pText->EditMenu();
	menu->ActivateItem(menu->ItemIdAtRow(0));
	RunFrame();
	EXPECT_EQ(Clipboard(), u"ab\r\ncd");
}

TEST_F(RichTextTest, AMissingTextFileIsReportedOnceAndAFoundOneIsTheText)
{
	m_FileSystem.AddFile("resource/info.txt", "from the file");
	// A missing file gives one warning and no text. "text" wins over "textfile" when both are
	// given.
	const struct
	{
		const char *settings;
		const char *text;
		const char *warning;
	} cases[] = {
		{R"("rich" { "textfile" "x" })", "", "RichText: textfile parameter 'x' not found.\n"},
		{R"("rich" { "textfile" "resource/info.txt" "maxchars" "40" })", "from the file", ""},
		{R"("rich" { "text" "given" "textfile" "resource/info.txt" })", "given", ""},
	};
	for (const auto &c : cases)
	{
		m_pText->SetTextFromString("");
		KeyValues *record = new KeyValues("rich");
		ASSERT_TRUE(record->LoadFromText("test", c.settings));
		CSpewCapture spew;
		m_pText->ApplyControlSettings(record);
		EXPECT_EQ(spew.Text(), c.warning) << c.settings;
		EXPECT_EQ(Text(), c.text) << c.settings;
		record->Destroy();
	}
	EXPECT_EQ(m_pText->MaxChars(), -1) << "maxchars reads -1 when absent";
	KeyValues *written = new KeyValues("rich");
	m_pText->WriteControlSettings(written);
	// The fallbacks 0 and "-" differ from the expected values, so these keys must really have been
	// written.
	EXPECT_EQ(written->ReadInt("maxchars", 0), -1);
	EXPECT_STREQ(written->ReadString("text", "-"), "given");
	written->Destroy();
}

TEST_F(RichTextTest, IsMadeByNameAndTakesTheSchemeColour)
{
	// The name is matched without regard to case. The panel is given no parent, so the case
	// deletes it itself.
	vgui::Panel *made = CBuildFactoryHelper::CreateByName("richtext");
	ASSERT_NE(dynamic_cast<vgui::RichText *>(made), nullptr);
	delete made;
	// The first span follows the scheme's text colour.
	m_pText->InsertText("x");
	EXPECT_EQ(m_pText->FormatStream()[0].m_Color, Color(200, 200, 200, 255));
	KeyValues *request = new KeyValues("GetText");
	EXPECT_TRUE(m_pText->AnswerInfoRequest(request));
	EXPECT_EQ(std::u16string(request->ReadWideString("text", u"")), u"x");
	request->Destroy();
}
} // namespace
