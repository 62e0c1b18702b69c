#include "host/vgui/vguiservices.h"

#include <gtest/gtest.h>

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
		"\"Worse\" \"1 2 3 4 5\" }\n"
		"\"Fonts\" { \"DefaultVerySmall\" {} \"Marlett\" {} } \"Borders\" { \"ButtonBorder\" {} } }");
	ASSERT_EQ(id, 2u);
	EXPECT_EQ(services.GetScheme("clientscheme"), id);
	EXPECT_EQ(services.GetScheme("nothing"), 0u);
	vgui::IScheme *scheme = services.GetIScheme(id);
	ASSERT_NE(scheme, nullptr);
	EXPECT_TRUE(scheme->GetColor("Panel.FgColor", Color()) == Color(255, 128, 0, 255));
	EXPECT_TRUE(scheme->GetColor("panel.bgcolor", Color()) == Color(0, 0, 0, 64));
	EXPECT_TRUE(scheme->GetColor("Bad", Color(9, 9, 9, 9)) == Color(9, 9, 9, 9));
	EXPECT_EQ(scheme->GetFont("Marlett", false), 2u);
	EXPECT_EQ(scheme->GetFont("Missing", false), 0u);
	EXPECT_TRUE(static_cast<CHostScheme *>(scheme)->HasBorder("buttonborder"));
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
	services.ForgetPanel(5);
	EXPECT_EQ(services.GetFocus(), 0u);
	EXPECT_EQ(services.GetMouseCapture(), 0u);
	services.AddToken("#Hello", u"Hi");
	EXPECT_EQ(std::u16string(services.Find("hello")), u"Hi");
	EXPECT_EQ(services.Find("#Missing"), nullptr);
}
} // namespace

namespace
{
TEST(HostVGuiServices, TokensByIndexAndTextsBuiltFromVariables)
{
	CHostVGuiServices services;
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
	services.ConstructString(small, sizeof(small), index, variables);
	EXPECT_EQ(std::u16string(small), u"Hi Al");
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
	EXPECT_EQ(services.AddTokenFile("t.txt", file.c_str()), 2);
	EXPECT_EQ(spew.Text(), "vgui: t.txt: bad token " + longName + "\n");
	EXPECT_EQ(std::u16string(services.Find("#tokok")), u"OK");
	EXPECT_EQ(std::u16string(services.Find("TokHi")), u"H\u00e9");
	EXPECT_EQ(services.Find(longName.c_str()), nullptr);
	spew.Clear();
	EXPECT_EQ(services.AddTokenFile("x.txt", "\"Scheme\" { }"), -1);
	EXPECT_EQ(spew.Text(), "vgui: x.txt: not a token file\n");
	EXPECT_EQ(services.AddTokenFile("t.txt", "\"lang\" { \"Tokens\" { \"TOKOK\" \"Fine\" \"#TokHash\" \"x\" } }"), 1);
	EXPECT_EQ(spew.Text(), "vgui: x.txt: not a token file\nvgui: t.txt: bad token #TokHash\n")
		<< "lookups drop one '#': such a name could never be found";
	EXPECT_EQ(std::u16string(services.Find("TokOk")), u"Fine") << "a token file replaces a token's text";
}
} // namespace
