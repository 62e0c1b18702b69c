/*
 * Checks the services that CHostVGuiServices gives the panels: schemes with their colours, fonts
 * and borders, localized texts, input state, the clipboard, registry integers and recorded desktop
 * requests. Most tests load a small text or file into a fresh object and read the result back
 * through ids, indices or names. Borders and sounds go through a whole CHostVGui, since they need
 * its surface. Reloading is tested for what callers may still hold from before, such as a scheme
 * id or a border pointer.
 */
#include "host/vgui/vguiservices.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

namespace
{
TEST(HostVGuiServices, SchemesReadColoursFontsAndBordersAndRefuseBadColours)
{
	CHostVGuiServices services;
	CSpewCapture spew;
	vgui::SchemeId id = services.LoadScheme("ClientScheme",
		"\"Scheme\" { \"Colors\" { \"Orange\" \"255 128 0 255\" }\n"
		"\"BaseSettings\" { \"Panel.FgColor\" \"orange\" \"Panel.BgColor\" \"0 0 0 64\" \"Bad\" \"300 0 0 0\" "
		"\"Worse\" \"1 2 3 4 5\" \"ScrollBar.Wide\" \"15\" \"Title.Font\" \"DefaultBold\" }\n"
		"\"Fonts\" { \"DefaultVerySmall\" {} \"Marlett\" {} } \"Borders\" { \"ButtonBorder\" {} } }");
	// Default gets id 1 in a later test, and the first scheme of another name gets 2. Id 0 stands
	// for no scheme.
	ASSERT_EQ(id, 2u);
	EXPECT_EQ(services.GetScheme("clientscheme"), id);
	EXPECT_EQ(services.GetScheme("nothing"), 0u);
	vgui::IScheme *scheme = services.GetIScheme(id);
	ASSERT_NE(scheme, nullptr);
	// The setting names a colour instead of giving numbers, so it is looked up among the scheme's
	// colours, whatever the case.
	EXPECT_TRUE(scheme->GetColor("Panel.FgColor", Color()) == Color(255, 128, 0, 255));
	EXPECT_TRUE(scheme->GetColor("panel.bgcolor", Color()) == Color(0, 0, 0, 64));
	// A bad colour leaves the caller with the default passed in, here 9 9 9 9.
	EXPECT_TRUE(scheme->GetColor("Bad", Color(9, 9, 9, 9)) == Color(9, 9, 9, 9));
	EXPECT_STREQ(scheme->GetResourceString("scrollbar.wide"), "15") << "plain settings are texts, no bad colours";
	EXPECT_STREQ(scheme->GetResourceString("Title.Font"), "DefaultBold");
	EXPECT_STREQ(scheme->GetResourceString("Panel.BgColor"), "0 0 0 64");
	EXPECT_STREQ(scheme->GetResourceString("Missing"), "");
	// Font ids follow the order in which the scheme lists its fonts, from 1; 0 means no such font.
	EXPECT_EQ(scheme->GetFont("Marlett", false), 2u);
	EXPECT_EQ(scheme->GetFont("Missing", false), 0u);
	EXPECT_TRUE(static_cast<CHostScheme *>(scheme)->HasBorder("buttonborder"));
	// 300 is past the 255 a channel can hold, and the other value has five numbers. A single
	// number or a word gives no warning, as it may be a plain setting.
	EXPECT_EQ(spew.Text(SPEW_WARNING),
		"vgui: scheme ClientScheme: bad colour 300 0 0 0\nvgui: scheme ClientScheme: bad colour 1 2 3 4 5\n");
	EXPECT_EQ(services.GetIScheme(0), nullptr);
	EXPECT_EQ(services.GetIScheme(3), nullptr);
	EXPECT_EQ(services.LoadScheme("Other", "\"NotAScheme\" {}"), 0u);
}

TEST(HostVGuiServices, ProportionalValuesScaleWithTheScreenHeight)
{
	CHostVGuiServices services;
	EXPECT_EQ(services.GetProportionalScaledValue(1, 100), 100);
	services.SetScreenTall(600);
	// At 600 the factor is 1.25, which makes the base height 480. 100 becomes 125, while 3 becomes
	// 3.75 and is cut to 3.
	EXPECT_EQ(services.GetProportionalScaledValue(1, 100), 125);
	EXPECT_EQ(services.GetProportionalScaledValue(1, 3), 3);
	EXPECT_EQ(services.GetProportionalNormalizedValue(1, 125), 100);
}

TEST(HostVGuiServices, InputStateAndTokens)
{
	CHostVGuiServices services;
	services.SetKeyDown(67, true);
	EXPECT_TRUE(services.IsKeyDown(67));
	EXPECT_FALSE(services.IsKeyDown(107));
	EXPECT_FALSE(services.IsKeyDown(-1));
	services.SetFocus(5);
	services.SetMouseCapture(5);
	// Forgetting a panel must drop both the focus and the capture, or input would still go to an
	// id that is gone.
	services.ForgetPanel(5);
	EXPECT_EQ(services.GetFocus(), 0u);
	EXPECT_EQ(services.GetMouseCapture(), 0u);
	services.AddToken("#Hello", u"Hi");
	// The token was added with a leading '#' and in another case; neither matters to the lookup.
	EXPECT_EQ(std::u16string(services.Find("hello")), u"Hi");
	EXPECT_EQ(services.Find("#Missing"), nullptr);
}

// The clipboard keeps one text: set with a length (a terminator ends it
// early), read from an offset into a buffer that is always terminated.
TEST(HostVGuiServices, ClipboardHoldsOneTextAndReadsBoundedFromAnOffset)
{
	CHostVGuiServices services;
	services.SetClipboardText(u"ab\r\ncd", 6);
	EXPECT_EQ(services.GetClipboardTextCount(), 6);
	wchar buffer[4];
	// A buffer of 4 takes three characters and the terminator, and the count returned leaves the
	// terminator out.
	EXPECT_EQ(services.GetClipboardText(0, buffer, 4), 3);
	EXPECT_EQ(std::u16string(buffer), u"ab\r");
	EXPECT_EQ(services.GetClipboardText(4, buffer, 4), 2);
	EXPECT_EQ(std::u16string(buffer), u"cd");
	// An offset at the end copies nothing but still terminates the buffer, so no text of the call
	// before remains in it.
	EXPECT_EQ(services.GetClipboardText(6, buffer, 4), 0);
	EXPECT_EQ(buffer[0], 0);
	EXPECT_EQ(services.GetClipboardText(-1, buffer, 4), 0);
	// The length says 4, but the terminator at index 2 ends the text, so two characters are kept.
	services.SetClipboardText(u"xy\0z", 4);
	EXPECT_EQ(services.GetClipboardTextCount(), 2);
	// A null text empties the clipboard whatever length comes with it.
	services.SetClipboardText(nullptr, 3);
	EXPECT_EQ(services.GetClipboardTextCount(), 0);
}
} // namespace

namespace
{
TEST(HostVGuiServices, TokensByIndexAndTextsBuiltFromVariables)
{
	CHostVGuiServices services;
	// Three cases in one text: a variable that is given, one that is not, and a lone percent sign.
	// The last two must come out unchanged.
	services.AddString("Greet", u"Hi %name%, %missing% %", "");
	const int index = services.FindIndex("#greet");
	ASSERT_GE(index, 0);
	EXPECT_STREQ(services.GetNameByIndex(index), "Greet");
	EXPECT_EQ(services.FindIndex("Nope"), -1);
	EXPECT_EQ(services.GetValueByIndex(-1), nullptr);

	KeyValues *variables = new KeyValues("DialogVariables");
	variables->WriteString("name", "Alice");
	wchar built[64];
	services.ConstructString(built, sizeof(built), index, variables);
	EXPECT_EQ(std::u16string(built), u"Hi Alice, %missing% %");
	wchar small[6];
	// The size is in bytes, not characters: 12 bytes are six characters, so five of the text and
	// the terminator fit. Taken as characters, 12 would run past the array.
	services.ConstructString(small, sizeof(small), index, variables);
	EXPECT_EQ(std::u16string(small), u"Hi Al");
	// KeyValues made with new are released through Destroy, not delete.
	variables->Destroy();

	char narrow[4];
	EXPECT_EQ(services.ConvertUnicodeToANSI(u"abcdef", narrow, sizeof(narrow)), 3);
	EXPECT_STREQ(narrow, "abc");
}
} // namespace

namespace
{
TEST(HostVGuiServices, TokenFilesAddValidTokensAndReportTheRest)
{
	// Key names of their own: the key-value symbol table keeps the first
	// spelling of a name for the whole program.
	CHostVGuiServices services;
	CSpewCapture spew;
	const std::string longName(300, 'n');
	const std::string file = "\"lang\" { \"Tokens\" { \"TokOk\" \"OK\" \"" + longName +
							 "\" \"text\" \"TokHi\" \"H\xc3\xa9\" } }";
	// Of three tokens two are added; the name of 300 characters is refused without stopping the
	// one after it. The two bytes c3 a9 are UTF-8 for the single character U+00E9.
	EXPECT_EQ(services.AddTokenFile("t.txt", file.c_str()), 2);
	EXPECT_EQ(spew.Text(), "vgui: t.txt: bad token " + longName + "\n");
	EXPECT_EQ(std::u16string(services.Find("#tokok")), u"OK");
	EXPECT_EQ(std::u16string(services.Find("TokHi")), u"H\u00e9");
	EXPECT_EQ(services.Find(longName.c_str()), nullptr);
	spew.Clear();
	// -1 means that the text is no token file at all, which differs from a count of 0 added
	// tokens.
	EXPECT_EQ(services.AddTokenFile("x.txt", "\"Scheme\" { }"), -1);
	EXPECT_EQ(spew.Text(), "vgui: x.txt: not a token file\n");
	// The replaced token counts as added and the one with '#' does not, hence 1.
	EXPECT_EQ(services.AddTokenFile("t.txt", "\"lang\" { \"Tokens\" { \"TOKOK\" \"Fine\" \"#TokHash\" \"x\" } }"), 1);
	EXPECT_EQ(spew.Text(), "vgui: x.txt: not a token file\nvgui: t.txt: bad token #TokHash\n")
		<< "lookups drop one '#': such a name could never be found";
	EXPECT_EQ(std::u16string(services.Find("TokOk")), u"Fine") << "a token file replaces a token's text";
}

TEST(HostVGuiServices, BordersDrawTheirLinesAndOutliveAReloadThatDropsThem)
{
	CHostVGui system;
	CHostVGuiServices &services = system.Services();
	CSpewCapture spew;
	const char *const kScheme = R"("Scheme" { "Colors" { "Light" "200 200 200 255" } "Borders" {
		"Box" { "inset" "1 2 3 4" "backgroundtype" "2"
			"Left" { "1" { "color" "Light" "offset" "1 2" } "2" { "color" "1 2 3 255" } }
			"Right" { "1" { "color" "Nothing" } }
			"Bottom" { "1" { "color" "Light" } } } } })";
	const vgui::SchemeId id = services.LoadScheme("S", kScheme);
	// The border is found whatever the case, but keeps the spelling of the scheme as its name.
	vgui::IBorder *border = services.GetIScheme(id)->GetBorder("box");
	ASSERT_NE(border, nullptr);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "vgui: scheme S: bad colour Nothing\n") << "the bad line is skipped";
	EXPECT_STREQ(border->GetName(), "Box");
	EXPECT_EQ(border->GetBackgroundType(), 2);
	int inset[4];
	border->GetInset(inset[0], inset[1], inset[2], inset[3]);
	EXPECT_EQ(std::vector<int>(inset, inset + 4), (std::vector<int>{1, 2, 3, 4}));

	const vgui::EnginePanel panel = system.AllocPanel();
	system.SetParent(panel, system.GetRootPanel(2));
	system.SetSize(panel, 20, 10);
	// Drawing counts just between BeginPaint and EndPaint. EndFrame is left out, so no cursor
	// record joins the three fills of the border.
	system.Surface().BeginFrame();
	system.Surface().BeginPaint(panel, false);
	border->Paint(panel);
	system.Surface().EndPaint(panel);
	// On the 20 x 10 panel the offset 1 2 makes the first left line run from y 1 to 10 - 2 = 8.
	// The right side has no line because its colour was refused.
	EXPECT_EQ(system.Surface().FormatJournal(), "3 draw records\n"
												"fill 0 1 1 8 200 200 200 255\n" // the edge, 1 in from the top, 2 from the bottom
												"fill 1 0 2 10 1 2 3 255\n"      // the second line, one further in
												"fill 0 9 20 10 200 200 200 255\n");

	// A reload without it: the scheme no longer answers it, and a panel still
	// holding it draws nothing with it.
	ASSERT_EQ(services.LoadScheme("S", R"("Scheme" { "Borders" { "Other" {} } })"), id);
	// The scheme keeps its id over a reload, but its borders are those of the new text.
	EXPECT_EQ(services.GetIScheme(id)->GetBorder("Box"), nullptr);
	system.Surface().BeginFrame();
	system.Surface().BeginPaint(panel, false);
	border->Paint(panel);
	system.Surface().EndPaint(panel);
	EXPECT_EQ(system.Surface().FormatJournal(), "0 draw records\n");
	// Named again, the same object comes back.
	ASSERT_EQ(services.LoadScheme("S", kScheme), id);
	// The border object is kept by name even while the scheme lacks it, so a pointer held by a
	// panel stays valid and draws again.
	EXPECT_EQ(services.GetIScheme(id)->GetBorder("Box"), border);
}

TEST(HostVGuiServices, SchemeFontsTakeTheirFaceNameOrTheirOwnName)
{
	CHostVGuiServices services;
	// The test face draws framed bit patterns, so the symbols can be compared just with the real
	// faces.
	services.Fonts().SetTestFace(false);
	const vgui::SchemeId id = services.LoadScheme("S", R"("Scheme" { "Fonts" {
		"Marlett" { "tall" "14" }
		"Symbols" { "1" { "name" "Marlett" "tall" "14" } }
		"Text" { "1" { "name" "DejaVu Sans" "tall" "14" } } } })");
	vgui::IScheme *scheme = services.GetIScheme(id);
	CHostFonts &fonts = services.Fonts();
	const CHostGlyph *arrow = fonts.Glyph(scheme->GetFont("Text", false), 0x25BC);
	ASSERT_NE(arrow, nullptr);
	// "u" is the down arrow in the symbol font, by its key or by its face name.
	EXPECT_EQ(fonts.Glyph(scheme->GetFont("Marlett", false), 'u')->m_Coverage, arrow->m_Coverage);
	EXPECT_EQ(fonts.Glyph(scheme->GetFont("Symbols", false), 'u')->m_Coverage, arrow->m_Coverage);
	EXPECT_NE(fonts.Glyph(scheme->GetFont("Text", false), 'u')->m_Coverage, arrow->m_Coverage);
	EXPECT_EQ(services.FontTall(scheme->GetFont("Text", false)), 14);
}
} // namespace


#include "host/core/journal.h"

namespace
{
TEST(HostVGuiServices, SoundsAndDesktopRequestsAreRecordedAndJournaledNeverCarriedOut)
{
	CHostVGui system;
	CHostJournal journal;
	int tick = 3;
	journal.SetClock(&tick);
	// This sound comes before the journal is set, so it is kept in the request list but has no
	// journal entry. That is why the first entry below is the ShellExecute call.
	system.Surface().PlaySound("ui/click.wav");
	system.Services().SetJournal(&journal);
	vgui::ISystem *desktop = static_cast<vgui::ISystem *>(system.FindInterface(VGUI_SYSTEM_INTERFACE_VERSION));
	desktop->ShellExecute("open", "http://example.invalid/;rm -rf x");
	system.Surface().PlaySound(nullptr);
	EXPECT_EQ(system.Services().Requests(),
		(std::vector<std::string>{"sound ui/click.wav", "open http://example.invalid/;rm -rf x", "sound "}));
	const auto entries = journal.OfKind("vgui");
	ASSERT_EQ(entries.size(), 2u) << "journaled once a journal is set";
	EXPECT_EQ(entries[0]->m_Fields,
		(std::vector<CHostJournal::Fields::value_type>{{"op", "open"}, {"file", "http://example.invalid/;rm -rf x"}}));
	// The journal reads the tick through the pointer given to SetClock, so tick must live as long
	// as the journal is in use.
	EXPECT_EQ(entries[0]->m_nTick, 3);
}
} // namespace

#include "host/core/hostfilesystem.h"
#include "hosttest.h"

namespace
{
TEST(HostVGuiServices, ItalicFontsTakeTheSlantedFaces)
{
	CHostVGuiServices services;
	services.Fonts().SetTestFace(false);
	const vgui::SchemeId id = services.LoadScheme("S", R"("Scheme" { "Fonts" {
		"Upright" { "1" { "name" "DejaVu Sans" "tall" "16" } }
		"Slanted" { "1" { "name" "DejaVu Sans" "tall" "16" "italic" "1" } }
		"Bold" { "1" { "name" "DejaVu Sans" "tall" "16" "weight" "700" } }
		"BoldSlanted" { "1" { "name" "DejaVu Sans" "tall" "16" "weight" "700" "italic" "1" } } } })");
	vgui::IScheme *scheme = services.GetIScheme(id);
	CHostFonts &fonts = services.Fonts();
	// The lambda returns a copy of the coverage, so making the second glyph cannot change the
	// first result.
	auto coverage = [&](const char *font) { return fonts.Glyph(scheme->GetFont(font, false), 'l')->m_Coverage; };
	// The pairs differ in one property at a time: slant at normal weight, slant at bold weight,
	// then weight among the slanted.
	EXPECT_NE(coverage("Upright"), coverage("Slanted"));
	EXPECT_NE(coverage("Bold"), coverage("BoldSlanted"));
	EXPECT_NE(coverage("Slanted"), coverage("BoldSlanted"));
}

TEST(HostVGuiServices, TokenFilesByNameTakeTheLanguageAndIndicesRunFirstToLast)
{
	CTempDir dir;
	ASSERT_TRUE(WriteTextFile(dir / "game/resource/captions_english.txt",
		"\"lang\" { \"Tokens\" { \"One\" \"1\" \"Two\" \"2\" } }"));
	ASSERT_TRUE(WriteTextFile(dir / "mod/resource/other.txt", "\"lang\" { \"Tokens\" { \"Three\" \"3\" } }"));
	CHostFileSystem files;
	ASSERT_TRUE(files.AddSearchPath((dir / "game").c_str(), "GAME"));
	ASSERT_TRUE(files.AddSearchPath((dir / "mod").c_str(), "MOD"));
	CHostVGuiServices services;
	EXPECT_FALSE(services.AddFile("resource/captions_%language%.txt", "GAME")) << "no file system yet";
	EXPECT_EQ(services.GetFirstStringIndex(), -1);
	services.SetFileSystem(&files);
	// The placeholder becomes english here, which names the file written above.
	EXPECT_TRUE(services.AddFile("resource/captions_%language%.txt", "GAME"));
	EXPECT_FALSE(services.AddFile("resource/other.txt", "GAME")) << "not in that path";
	// The third argument lets the search go on past the path that was named; without it the same
	// file was not found.
	EXPECT_TRUE(services.AddFile("resource/other.txt", "GAME", true)) << "the other paths answer";
	EXPECT_FALSE(services.AddFile("resource/missing.txt", nullptr, true));
	std::vector<std::string> names;
	// Indices are walked until -1, which is also the first index while there are no tokens. The
	// order is that of loading: the two tokens of the first file, then the third.
	for (int index = services.GetFirstStringIndex(); index != -1; index = services.GetNextStringIndex(index))
		names.push_back(services.GetNameByIndex(index));
	EXPECT_EQ(names, (std::vector<std::string>{"One", "Two", "Three"}));
	EXPECT_EQ(services.GetNextStringIndex(99), -1);
}
} // namespace

namespace
{
TEST(HostVGuiServices, SchemeAndTokenFilesAreReadAgainOnRequest)
{
	CMemoryFileSystem files;
	CHostVGuiServices services;
	services.SetFileSystem(&files);
	files.AddFile("resource/scheme.res", R"("Scheme" { "BaseSettings" { "Panel.BgColor" "1 2 3 255" } })");
	files.AddFile("resource/tokens.txt", R"("lang" { "Tokens" { "Greeting" "Hello" } })");
	const vgui::SchemeId id = services.LoadSchemeFile("Default", "resource/scheme.res");
	ASSERT_EQ(id, 1u);
	EXPECT_EQ(services.LoadTokenFile("resource/tokens.txt"), 1);
	EXPECT_EQ(services.LoadSchemeFile("Other", "resource/missing.res"), 0u);
	EXPECT_EQ(services.LoadTokenFile("resource/missing.txt"), -1);

	// Adding a file under a name already in use replaces its contents, which stands for an edit on
	// disk between load and reload.
	files.AddFile("resource/scheme.res", R"("Scheme" { "BaseSettings" { "Panel.BgColor" "4 5 6 255" } })");
	files.AddFile("resource/tokens.txt", R"("lang" { "Tokens" { "Greeting" "Good day" "Farewell" "Bye" } })");
	services.ReloadSchemes();
	EXPECT_TRUE(services.GetIScheme(id)->GetColor("Panel.BgColor", Color()) == Color(4, 5, 6, 255));
	// The reload succeeds although one token file asked for earlier was missing, and it brings in
	// both the changed text and the token that is new.
	EXPECT_TRUE(services.ReloadLocalizationFiles(&files));
	EXPECT_EQ(std::u16string(services.Find("#Greeting")), u"Good day");
	EXPECT_EQ(std::u16string(services.Find("Farewell")), u"Bye");
}

TEST(HostVGuiServices, RegistryIntegersAreAbsentUntilSet)
{
	CHostVGuiServices services;
	int value = -1;
	const char *key = "HKEY_CURRENT_USER\\Software\\Rodiv\\Ziziv\\Offline";
	EXPECT_FALSE(services.GetRegistryInteger(key, value));
	services.SetRegistryInteger(key, 1);
	// The key is found in lower case too, and a failed lookup is told apart from a stored value by
	// the returned bool.
	ASSERT_TRUE(services.GetRegistryInteger("hkey_current_user\\software\\rodiv\\ziziv\\offline", value));
	EXPECT_EQ(value, 1);
	services.RemoveRegistryInteger(key);
	EXPECT_FALSE(services.GetRegistryInteger(key, value));
}
} // namespace
