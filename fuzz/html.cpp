// HTML views and the host's HTML windows from bytes. The input's first line
// is a URL, the rest a page (HTML with its styles). The URL goes through
// the view's navigation check with two protocol handlers and is then
// opened (a name of the test's files, a "file://" name, or an address the
// host refuses); the page is shown in the window, laid out at a size the
// first bytes choose, painted, scrolled, hovered and clicked (a link it
// follows is opened too). Whatever the bytes: nothing crashes, a page's
// size is never negative once it shows, and nothing is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "host/vgui/htmlwindow.h"
#include "panels/html.h"
#include "panels/panelprogram.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("html");
		host.system.Services().SetFileSystem(&host.fileSystem);
		host.fileSystem.AddFile("html/page.html", "<html><body><h1>Page</h1><p>Text <a href=\"next.html\">next</a></p></body></html>");
		host.fileSystem.AddFile("html/next.html", "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>next</body></html>");
		host.fileSystem.AddFile("html/style.css", "body { background: #203040; color: white }");
		return host;
	}();
	s_pQuiet->Clear();
	const int baseline = s_Host.system.LivePanelCount();
	const std::string input(reinterpret_cast<const char *>(data), size);
	const size_t newline = input.find('\n');
	const std::string url = input.substr(0, std::min(newline, static_cast<size_t>(512)));
	const std::string page = newline == std::string::npos ? std::string() : input.substr(newline + 1);
	const int wide = size > 0 ? 40 + data[0] * 3 : 300;
	const int tall = size > 1 ? 30 + data[1] * 2 : 200;

	vgui::Panel *owner = new vgui::Panel(nullptr, "owner");
	owner->AttachToParentHandle(s_Host.system.GetRootPanel(2));
	vgui::HTML *view = new vgui::HTML(owner, "view");
	view->PlaceAndResize(5, 5, wide, tall);
	view->AddProtocolHandler("zyr", owner);
	view->AddProtocolHandler("steam", nullptr);
	view->SetNewWindowsOnly(size > 2 && (data[2] & 1));
	view->AllowNavigation(url.c_str(), size > 3 && (data[3] & 1) ? "_blank" : nullptr, false);
	view->OpenURL(url.c_str());
	s_Host.system.RunFrame();

	CHostHTMLWindow *window = s_Host.system.Surface().HTMLWindowOf(view->GetEnginePanel());
	if (!window)
		FuzzFail("html", "the view has no window");
	window->ShowPage("html/fuzz.html", page);
	int pageWide = 0, pageTall = 0;
	window->GetPageSize(pageWide, pageTall);
	if (pageWide < 0 || pageTall < 0)
		FuzzFail("html", "a shown page has a negative size");
	s_Host.system.RunFrame();
	for (int step = 0; step < 3; ++step)
	{
		const int x = static_cast<int>((step + 1) * wide / 4), y = static_cast<int>((step + 1) * tall / 4);
		window->OnMouse(0, 2, x, y);
		window->OnMouse(0, 1, x, y);
		window->OnMouse(0, 0, x, y);
	}
	view->Resize(wide / 2 + 1, tall + 17);
	KeyValues *wheel = new KeyValues("MouseWheeled", "delta", -3);
	view->DispatchMessage(wheel, 0);
	wheel->Destroy();
	s_Host.system.SetTimeMillis(s_Host.system.GetTimeMillis() + 50);
	s_Host.system.RunFrame();

	delete owner;
	CheckNothingLeftBehind(s_Host, baseline, "html");
	if (s_Host.system.Surface().HTMLWindowCount() != 0)
		FuzzFail("html", "a window outlived its view");
	return 0;
}
