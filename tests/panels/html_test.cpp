// The HTML view over the host's HTML windows: pages come from the test's
// in-memory files; the view is 300 x 200 at (10, 10).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/core/journal.h"
#include "host/vgui/htmlwindow.h"
#include "panels/html.h"
#include "panels/paneltesthost.h"
#include "panels/scrollbar.h"
#include "spewcapture.h"

namespace
{
using namespace vgui;

// Writes down the custom URLs sent to it.
class CURLLog : public Panel
{
public:
	CURLLog(Panel *parent) : Panel(parent, "log")
	{
		static bool s_bRegistered = [] {
			ChainPanelMessageMap("URLLog", "Panel", &StaticClassName);
			AddPanelMessageEntry(FindOrAddPanelMessageMap("URLLog"), "CustomURL", &CURLLog::HandleCustomURL, 1,
				DATATYPE_KEYVALUES, nullptr);
			return true;
		}();
		(void)s_bRegistered;
	}
	static const char *StaticClassName() { return "URLLog"; }
	PanelMessageMap *ClassMessageMap() override { return FindOrAddPanelMessageMap("URLLog"); }
	void HandleCustomURL(KeyValues *message)
	{
		m_URLs.push_back(std::string(message->ReadString("protocol")) + " " + message->ReadString("url"));
	}
	std::vector<std::string> m_URLs;
};

class HTMLTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pView = new HTML(Root(), "view");
		m_pView->PlaceAndResize(10, 10, 300, 200);
		RunFrame();
	}
	CHostHTMLWindow *Window() { return m_System.Surface().HTMLWindowOf(m_pView->GetEnginePanel()); }
	HTML *m_pView = nullptr;
};

TEST_F(HTMLTest, AProtocolHandlerTakesItsURLsAndTooLongANameIsRefused)
{
	CURLLog *log = new CURLLog(Root());
	EXPECT_TRUE(m_pView->AddProtocolHandler("zyr", log));
	EXPECT_FALSE(m_pView->AllowNavigation("zyr://join/1", nullptr, false));
	EXPECT_FALSE(m_pView->AllowNavigation("ZYR://join/2", nullptr, false));
	EXPECT_FALSE(m_pView->AllowNavigation("zyr:", nullptr, false));
	EXPECT_TRUE(m_pView->AllowNavigation("page.html", nullptr, false));
	RunFrame();
	EXPECT_EQ(log->m_URLs, (std::vector<std::string>{"zyr join/1", "zyr join/2", "zyr "}));

	// A name of 32 characters would not fit its 32 bytes with its
	// terminator: refused, never cut.
	CSpewCapture spew;
	EXPECT_FALSE(m_pView->AddProtocolHandler(std::string(32, 'p').c_str(), log));
	EXPECT_TRUE(spew.Contains("is too long"));
	EXPECT_TRUE(m_pView->AddProtocolHandler(std::string(31, 'q').c_str(), log));
	EXPECT_FALSE(m_pView->AllowNavigation((std::string(31, 'q') + "://x").c_str(), nullptr, false));

	// A handler whose panel is gone still blocks its URLs.
	delete log;
	EXPECT_FALSE(m_pView->AllowNavigation("zyr://join/3", nullptr, false));
	RunFrame();
}

TEST_F(HTMLTest, WithNewWindowsOnlyOnlyBlankTargetsAreFollowed)
{
	m_pView->SetNewWindowsOnly(true);
	EXPECT_TRUE(m_pView->AllowNavigation("a.html", "_blank", false));
	EXPECT_TRUE(m_pView->AllowNavigation("a.html", "_NEW", false));
	EXPECT_FALSE(m_pView->AllowNavigation("a.html", "_self", false));
	EXPECT_FALSE(m_pView->AllowNavigation("a.html", nullptr, false));
}

TEST_F(HTMLTest, APageTallerThanTheViewShowsOnlyTheVerticalBar)
{
	m_FileSystem.AddFile("html/tall.html", "<html><body><div style=\"height:2000px\">tall</div></body></html>");
	m_FileSystem.AddFile("html/big.html",
		"<html><body><div style=\"height:2000px; width:1000px\">big</div></body></html>");
	m_pView->OpenURL("html/tall.html");
	RunFrame();
	ScrollBar *vertical = m_pView->VerticalScrollBar();
	ScrollBar *horizontal = m_pView->HorizontalScrollBar();
	EXPECT_TRUE(vertical->IsVisibleState());
	EXPECT_FALSE(horizontal->IsVisibleState());
	EXPECT_EQ(vertical->Height(), 200 - 2);
	EXPECT_EQ(m_pView->RightReserve(), vertical->Width() + 1);

	m_pView->OpenURL("html/big.html");
	RunFrame();
	const int bar = vertical->Width();
	EXPECT_TRUE(vertical->IsVisibleState());
	EXPECT_TRUE(horizontal->IsVisibleState());
	// The bars stop short of each other's corner.
	EXPECT_EQ(vertical->Height(), 200 - bar - 2);
	EXPECT_EQ(horizontal->Width(), 300 - bar - 1);
	EXPECT_EQ(m_pView->BottomReserve(), bar + 2);
}

TEST_F(HTMLTest, ThePageIsDrawnIntoTheViewAndOtherAddressesAreRefused)
{
	m_FileSystem.AddFile("html/red.html", "<html><body style=\"margin:0\"><div style=\"background:#ff0000; "
										  "width:50px; height:30px\"></div></body></html>");
	m_pView->OpenURL("html/red.html");
	RunFrame();
	EXPECT_EQ(Window()->CurrentURL(), "html/red.html");
	std::vector<uint8> pixels(640 * 480 * 4, 0);
	m_System.Surface().DrawJournal(pixels.data(), 640, 480);
	auto at = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4]; };
	// The red block at the view's corner, the white canvas beside it.
	EXPECT_EQ(at(20, 20)[0], 255);
	EXPECT_EQ(at(20, 20)[1], 0);
	EXPECT_EQ(at(100, 20)[1], 255);

	// No network here: the address is refused with a short page of its own,
	// and journaled; so are the pass-through operations, which answer 0.
	CHostJournal journal;
	m_System.Services().SetJournal(&journal);
	m_pView->OpenURL("http://example.com/");
	RunFrame();
	EXPECT_EQ(Window()->CurrentURL(), "http://example.com/");
	int wide = 0, tall = 0;
	Window()->GetPageSize(wide, tall);
	EXPECT_GT(tall, 0);
	EXPECT_EQ(m_pView->PassThroughThird("tab"), 0);
	const std::vector<const CHostJournal::Entry *> entries = journal.OfKind("vgui");
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0]->Field("op"), "html");
	EXPECT_EQ(entries[0]->Field("url"), "http://example.com/");
	EXPECT_EQ(entries[0]->Field("refused"), "1");
	EXPECT_EQ(entries[1]->Field("pass"), "3");
	EXPECT_EQ(entries[1]->Field("argument"), "tab");
	m_System.Services().SetJournal(nullptr);
}

TEST_F(HTMLTest, APageTheLayoutCannotReadIsReportedAndReplaced)
{
	// The layout library throws on these media queries.
	for (const char *page : {"<style>@media ( {}</style>", "<style>@media screen ({ body { color: red } }</style>"})
	{
		CSpewCapture spew;
		Window()->ShowPage("html/bad.html", page);
		EXPECT_TRUE(spew.Contains("HTML: the page html/bad.html cannot be read")) << page;
		EXPECT_EQ(Window()->CurrentURL(), "html/bad.html");
		int wide = 0, tall = 0;
		Window()->GetPageSize(wide, tall);
		EXPECT_GT(tall, 0) << "the replacement page shows";
		RunFrame();
	}
}

TEST_F(HTMLTest, OfflineModeOpensTheCachedPageAndRefusesOverlongPaths)
{
	m_FileSystem.AddFile("Ziziv\\cached\\offline_english.html", "<html><body>offline</body></html>");
	unsetenv("HTML_OFFLINE_DIR");
	m_pView->OpenURL("html/page.html");
	EXPECT_EQ(Window()->CurrentURL(), "html/page.html");
	m_System.Services().SetRegistryInteger("HKEY_CURRENT_USER\\Software\\Rodiv\\Ziziv\\Offline", 1);
	// Without the directory the page opens as asked.
	m_pView->OpenURL("html/other.html");
	EXPECT_EQ(Window()->CurrentURL(), "html/other.html");
	// With one that does not exist, the cached offline page replaces it.
	setenv("HTML_OFFLINE_DIR", "missing/", 1);
	m_pView->OpenURL("html/page.html");
	EXPECT_EQ(Window()->CurrentURL(), "file:///memory/Ziziv\\cached\\offline_english.html");
	// The skip flag opens the page after all.
	m_pView->OpenURL("html/page.html", true);
	EXPECT_EQ(Window()->CurrentURL(), "html/page.html");
	// A directory too long for the path's 128 bytes is refused, not cut.
	CSpewCapture spew;
	setenv("HTML_OFFLINE_DIR", std::string(200, 'd').c_str(), 1);
	m_pView->OpenURL("html/other.html");
	EXPECT_EQ(Window()->CurrentURL(), "html/page.html");
	EXPECT_TRUE(spew.Contains("offline page path too long"));
	unsetenv("HTML_OFFLINE_DIR");
}

TEST_F(HTMLTest, AClosedViewsWindowNumberAndPageTextureGoToTheNextView)
{
	// Views opened and closed again and again reuse the page textures of the
	// closed ones instead of adding a texture each.
	HTML *second = new HTML(Root(), "second");
	second->PlaceAndResize(10, 220, 100, 50);
	m_FileSystem.AddFile("html/page.html", "<html><body>page</body></html>");
	m_pView->OpenURL("html/page.html");
	RunFrame();
	const std::string first = Window()->TextureName();
	EXPECT_NE(m_System.Surface().HTMLWindowOf(second->GetEnginePanel())->TextureName(), first);
	const vgui::TextureId texture = m_System.Surface().DrawGetTextureId(first.c_str());
	ASSERT_GE(texture, 0) << "the page was painted under its window's texture";
	delete m_pView;
	m_pView = new HTML(Root(), "third");
	m_pView->PlaceAndResize(10, 10, 300, 200);
	m_pView->OpenURL("html/page.html");
	RunFrame();
	EXPECT_EQ(Window()->TextureName(), first);
	EXPECT_EQ(m_System.Surface().DrawGetTextureId(first.c_str()), texture);
	EXPECT_EQ(m_System.Surface().HTMLWindowCount(), 2);
}
} // namespace
