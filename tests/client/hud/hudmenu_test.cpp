// The HUD menu ("ShowMenu"): its line layout, item choice, the message's
// parts and closing, drawing; and the title-text lookup it localises with.
#include "client/hud/hudmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudtextmessage.h"
#include "client/player/baseplayer.h"
#include "engine/edict.h"
#include "engine/textmessage.h"
#include "engine/vgui/ilocalize.h"
#include "fakeengineclient.h"
#include "game_shared/core/usermessages.h"
#include "panels/paneltesthost.h"
#include "tier1/bitbuf.h"

namespace
{
// All other fields are zero. The text is kept as a pointer, so it must outlive the record; the
// tests pass literals.
TextMessageRecord Title(int effect, const char *text)
{
	TextMessageRecord record{};
	record.effect = effect;
	record.pMessage = text;
	return record;
}

// Each character is cut to one byte, which is right for ASCII only. The length is passed because a
// menu line is a slice of a longer text without a terminator of its own.
std::string Narrow(const wchar *text, int length)
{
	std::string out;
	for (int i = 0; i < length; ++i)
		out += static_cast<char>(text[i]);
	return out;
}

// The test face: every character is half its font's height wide. Menu text
// 10 tall (5 wide), items and pulsing items 20 tall (10 wide).
class HudMenuTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		ASSERT_EQ(System().Services().LoadScheme("Default", R"("Scheme"
{
	"Colors" { "MenuColor" "200 200 200 255" "ItemColor" "255 160 0 200" "MenuBoxBg" "0 0 0 100" }
	"Fonts"
	{
		"MenuTextFont" { "1" { "tall" "10" } }
		"MenuItemFont" { "1" { "tall" "20" } }
		"MenuItemFontPulsing" { "1" { "tall" "20" "weight" "700" } }
	}
})"),
			1u);
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pGlobalsBefore = gpGlobals;
		// Closing times are computed from the real time, so the expected 101 and 106 in the tests
		// count from this 100.
		m_Globals.m_flRealTime = 100.0f;
		gpGlobals = &m_Globals;
		// A local player wearing the suit: the HUD shows the menu.
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_iHealth = 100;
		m_pPlayer->m_Local.m_bWearingSuit = true;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		m_pMenu = new CHudMenu("CHudMenu");
		m_pMenu->AttachToParent(Root());
		// One frame lets the menu take its fonts from the scheme before a test measures any lines.
		RunFrame();
	}
	void TearDown() override
	{
		m_pMenu->ResetElement();
		delete m_pMenu;
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pPlayer->ReleaseObject();
		gpGlobals = m_pGlobalsBefore;
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	// A "ShowMenu" body.
	std::vector<uint8> ShowMenu(int bits, int seconds, int more, const char *text)
	{
		// The buffer has room for the longest text the tests send and is then shrunk to the bytes
		// written, so the reader sees a message of exactly that size. Without a text not even a
		// terminator is written.
		std::vector<uint8> body(4096);
		CBitWriter writer(body.data(), static_cast<int>(body.size()));
		writer.WriteWord(bits);
		writer.WriteChar(seconds);
		writer.WriteByte(more);
		if (text)
			writer.WriteText(text);
		body.resize(static_cast<size_t>((writer.m_iCurBit + 7) / 8));
		return body;
	}
	// The body goes straight to the handler, past the message registry; the way through the
	// registry has a test of its own.
	void Send(const std::vector<uint8> &body)
	{
		CBitReader reader(body.data(), static_cast<int>(body.size()));
		m_pMenu->HandleShowMenu(reader);
	}
	std::vector<std::string> LineTexts()
	{
		// Each line reads "item:text", with item 0 for plain text. A line holds a start and a
		// length into DisplayText, so the strings are built at once, before another menu replaces
		// that text.
		std::vector<std::string> out;
		for (const CHudMenu::MenuLine &line : m_pMenu->Lines())
			out.push_back(std::to_string(line.m_nItem) + ":" +
						  Narrow(CHudMenu::DisplayText() + line.m_nStart, line.m_nLength));
		return out;
	}
	// The characters the last frame drew in a font, as text.
	std::string CharsIn(vgui::FontId font)
	{
		// The fonts tell the parts of the menu apart: plain lines, items and the chosen item each
		// use their own.
		std::string out;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR && rec.m_Font == font)
				out += static_cast<char>(rec.m_Character);
		}
		return out;
	}

	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	CEngineGlobals m_Globals{};
	CEngineGlobals *m_pGlobalsBefore = nullptr;
	CHudMenu *m_pMenu = nullptr;
	C_BasePlayer *m_pPlayer = nullptr;
};
} // namespace

TEST_F(HudMenuTest, LinesAreItemsOrTextBlankLinesDropAndEachIsMeasuredInItsFont)
{
	// Both "\r" and "\n" end a line. The "->" marker is removed, but the digits after it remain
	// part of the text.
	m_pMenu->OpenWithText("->1. Go\r->2. Stay\n\nCancel", 0x3);
	EXPECT_EQ(LineTexts(), (std::vector<std::string>{"1:1. Go", "2:2. Stay", "0:Cancel"}));
	ASSERT_EQ(m_pMenu->Lines().Count(), 3);
	EXPECT_EQ(m_pMenu->Lines()[1].m_nWidth, 70) << "seven item characters, 10 wide";
	EXPECT_EQ(m_pMenu->Lines()[2].m_nWidth, 30) << "six text characters, 5 wide";
	EXPECT_EQ(m_pMenu->WidestLine(), 70);
	EXPECT_EQ(m_pMenu->TotalHeight(), 20 + 20 + 10);
	EXPECT_TRUE(m_pMenu->IsTakingInput());
	EXPECT_EQ(m_pMenu->ShutoffTime(), -1.0f);

	// A marker without digits keeps the number it had; a number is read
	// as "%d" does, after blanks and with its sign.
	m_pMenu->OpenWithText("->x\n-> -7 back\n->", 0x1);
	// The final "->" has nothing after its marker and drops like a blank line.
	EXPECT_EQ(LineTexts(), (std::vector<std::string>{"0:x", "-7: -7 back"}));
}

TEST_F(HudMenuTest, OnlyAValidSlotIsChosenAndTheChoiceClosesTheMenu)
{
	struct Case
	{
		int bits, item;
		const char *sent; // null: nothing happens
	} cases[] = {
		{0x0003, 3, nullptr},
		{0x0003, 0, nullptr},
		{0x0003, -1, nullptr},
		{0x0003, 2, "menuselect 2\n"},
		// Bit (item - 1) modulo 32: item 33 is slot 1's bit.
		{0x0001, 33, "menuselect 33\n"},
		// The message's 16 bits are sign-extended: 0x8000 sets bits 15 to 31.
		{static_cast<short>(0x8000), 32, "menuselect 32\n"},
	};
	// Whether an item can be chosen depends on the bits alone: the menu text lists two items, yet
	// 33 and 32 are accepted. For 33 the bit is (33 - 1) % 32 = 0, the one set in 0x0001.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.item);
		m_Engine.m_ClientCommands.clear();
		m_pMenu->OpenWithText("->1. a\n->2. b", c.bits);
		m_pMenu->ChooseItem(c.item);
		if (!c.sent)
		{
			EXPECT_TRUE(m_Engine.m_ClientCommands.empty());
			EXPECT_TRUE(m_pMenu->IsTakingInput()) << "the menu stays open";
			continue;
		}
		EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{c.sent}));
		EXPECT_EQ(m_pMenu->SelectedItem(), c.item);
		EXPECT_FALSE(m_pMenu->IsTakingInput());
		EXPECT_EQ(m_pMenu->ShutoffTime(), 101.0f) << "now plus the open-close time";
		EXPECT_TRUE(m_pMenu->WantsToDraw()) << "drawn while it closes";
		// The closing time itself already counts as closed: at exactly 101 the menu is no longer
		// drawn.
		m_Globals.m_flRealTime = 101.0f;
		EXPECT_FALSE(m_pMenu->WantsToDraw());
		EXPECT_FALSE(m_pMenu->IsDisplayed());
		// The clock goes back so that the next case also closes at 101.
		m_Globals.m_flRealTime = 100.0f;
	}
}

TEST_F(HudMenuTest, TheMessageOpensAppendsPartsAndClosesWithoutText)
{
	// Closing keeps the lines that were laid out, which makes it visible that the first part below
	// does not replace them.
	m_pMenu->OpenWithText("->1. Before", 0x1);
	m_pMenu->CloseMenu();
	Send(ShowMenu(0x3, 0, 1, "->1. Go\n"));
	EXPECT_TRUE(m_pMenu->IsTakingInput()) << "shown while more is to come";
	EXPECT_EQ(LineTexts(), (std::vector<std::string>{"1:1. Before"})) << "the first part alone is not laid out";
	EXPECT_EQ(m_pMenu->WaitingForMore(), 1);
	// The part with "more" 0 ends the message, and the joined text is laid out as one.
	Send(ShowMenu(0x3, 0, 0, "->2. Stay"));
	EXPECT_EQ(LineTexts(), (std::vector<std::string>{"1:1. Go", "2:2. Stay"}));
	EXPECT_EQ(m_pMenu->ShutoffTime(), -1.0f) << "no display time: open until chosen or closed";

	// Bits 0 close the menu and read no text.
	Send(ShowMenu(0, 0, 1, "ignored"));
	EXPECT_FALSE(m_pMenu->IsTakingInput());
	EXPECT_EQ(m_pMenu->ShutoffTime(), 101.0f);
	EXPECT_STREQ(CHudMenu::RawText(), "->1. Go\n->2. Stay");
	EXPECT_EQ(m_pMenu->WaitingForMore(), 1);

	// A timed menu closes on its own after its time and the open-close time.
	Send(ShowMenu(0x1, 5, 0, "->1. Timed"));
	EXPECT_STREQ(CHudMenu::RawText(), "->1. Go\n->2. Stay->1. Timed") << "the wait for more appended";
	// 100 now, plus 5 seconds of display, plus 1 to close.
	EXPECT_EQ(m_pMenu->ShutoffTime(), 106.0f);
	m_Globals.m_flRealTime = 106.0f;
	EXPECT_FALSE(m_pMenu->WantsToDraw());

	// Texts beyond the buffers are cut; the line walk stays inside them.
	const std::string longText = "->1. " + std::string(1500, 'x');
	Send(ShowMenu(0x1, 0, 0, longText.c_str()));
	// The raw text holds 511 characters and a terminator. The line is two shorter, 509, because
	// its "->" marker is removed.
	EXPECT_EQ(std::string(CHudMenu::RawText()).size(), 511u);
	ASSERT_EQ(m_pMenu->Lines().Count(), 1);
	EXPECT_EQ(m_pMenu->Lines()[0].m_nLength, 511 - 2);
}

TEST_F(HudMenuTest, TheHookReachesTheElementTheHudHolds)
{
	// The element has to be in the HUD's list and initialised before the dispatch, since the
	// message reaches it through that list.
	gHUD.AppendElement(m_pMenu);
	m_pMenu->InitElement();
	const int type = g_pUserMessageRegistry->FindUserMessageIndex("ShowMenu");
	ASSERT_GE(type, 0);
	const std::vector<uint8> body = ShowMenu(0x1, 0, 0, "->1. Hooked");
	CBitReader reader(body.data(), static_cast<int>(body.size()));
	EXPECT_TRUE(g_pUserMessageRegistry->DispatchUserMessage(type, reader));
	EXPECT_EQ(LineTexts(), (std::vector<std::string>{"1:1. Hooked"}));
}

TEST_F(HudMenuTest, TheMenuDrawsItsLinesAndTheSelectedItemGlows)
{
	m_pMenu->OpenWithText("Pick\n->1. Go\n->2. Stay", 0x3);
	// The scan affects items only: "Pick" is drawn whole, while "1. Go" shows 2 of its 5
	// characters and "2. Stay" 3 of 7, both counts cut down.
	m_pMenu->m_flTextScan = 0.5f;
	RunFrame();
	EXPECT_EQ(CharsIn(m_pMenu->m_hTextFont), "Pick");
	EXPECT_EQ(CharsIn(m_pMenu->m_hItemFont), "1.2. ") << "half of each item typed out (2 of 5, 3 of 7)";
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR && rec.m_Font == m_pMenu->m_hItemFont)
		{
			EXPECT_EQ(rec.m_Color, Color(255, 160, 0, 200));
		}
	}

	m_pMenu->m_flTextScan = 1.0f;
	// The clock still stands at 100, before the closing time, so the chosen item is drawn, now in
	// the pulsing font.
	m_pMenu->ChooseItem(2);
	// A blur of 2.5 gives two passes at full strength and a third at the remaining 0.5.
	m_pMenu->m_flBlur = 2.5f;
	// 127.5 of 255 is one half, which turns the item colour's alpha of 200 into 100; the third
	// pass halves it again to 50.
	m_pMenu->m_flSelectionAlphaOverride = 127.5f;
	RunFrame();
	EXPECT_EQ(CharsIn(m_pMenu->m_hItemFontPulsing), "2. Stay2. Stay2. Stay") << "two full passes and a faded one";
	std::vector<int> alphas;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		// "2. Stay" has a single 'S', so this collects one alpha per pass, in the order drawn.
		if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR && rec.m_Font == m_pMenu->m_hItemFontPulsing &&
			rec.m_Character == 'S')
			alphas.push_back(rec.m_Color.a());
	}
	EXPECT_EQ(alphas, (std::vector<int>{100, 100, 50})) << "200 at half selection alpha, then half of that";
}

TEST_F(HudMenuTest, TitleNamesResolveThroughTheEnginesTable)
{
	// A negative effect names a destination: -2 sets it to 2. An effect of 0 leaves the
	// destination alone, and so does a title without text, whose name is returned unchanged.
	m_Engine.m_Titles = {{"Greet", Title(0, "Hello")}, {"Spot", Title(-2, "Over there")},
		{"Tokened", Title(0, "#Menu_Token")}, {"Empty", Title(-3, nullptr)}};
	static const wchar kToken[] = u"Localised";
	vgui::LocalizeService()->AddString("Menu_Token", kToken, nullptr);

	struct Lookup
	{
		const char *text;
		const char *answer;
		int destination;
	} lookups[] = {
		{nullptr, "", 7},
		{"plain", "plain", 7},
		{"#Missing", "#Missing", 7},
		{"#Empty", "#Empty", 7},
		{"#Greet", "Hello", 7},
		{"#Spot", "Over there", 2},
		{"#Spot2", "Over there", 2},
	};
	for (const Lookup &l : lookups)
	{
		// 7 comes from no title, so finding it afterwards shows that the lookup did not write a
		// destination.
		int destination = 7;
		EXPECT_STREQ(g_pHudTextMessage->LookupTitleText(l.text, &destination), l.answer) << (l.text ? l.text : "null");
		EXPECT_EQ(destination, l.destination) << (l.text ? l.text : "null");
	}
	EXPECT_STREQ(g_pHudTextMessage->LookupTitleText("#Spot"), "Over there") << "without a destination";

	struct Localise
	{
		const char *text;
		int size;
		const char *answer;
	} localised[] = {
		{"no names here", 64, "no names here"},
		{"#Missing name", 64, "#Missing name"},
		{"#Greet world", 64, "Hello world"},
		{"#Greet2 you", 64, "Hello2 you"},
		{"#Tokened and more", 64, "Localised and more"},
		{"say #Greet", 8, "say Hel"},
		{"#Greet#Greet", 64, "HelloHello"},
		{"# alone", 64, "# alone"},
		{"anything", 1, ""},
	};
	// A name ends at the first digit, so "#Greet2" becomes "Hello" followed by "2". A title whose
	// own text is a token, as "Tokened" is, gets looked up once more and yields "Localised". The
	// size includes the terminator: 8 leaves seven characters, "say Hel", and 1 leaves an empty
	// string.
	for (const Localise &l : localised)
	{
		char buffer[64];
		EXPECT_STREQ(g_pHudTextMessage->LocaliseText(l.text, buffer, l.size), l.answer) << l.text;
	}
	// A name longer than 255 characters is looked up by its first 255.
	std::string longName = std::string(300, 'A');
	// The title is stored under 255 letters. All 300 are still consumed from the text, so none of
	// the other 45 shows up before " end".
	m_Engine.m_Titles.push_back({std::string(255, 'A'), Title(0, "long")});
	EXPECT_STREQ(g_pHudTextMessage->LocaliseTextBuffered(("#" + longName + " end").c_str()), "long end");
}
