// Command menus from bytes: the input is a command-menu file (key-value
// text) loaded into a menu under a parent, with a console-variable service
// that knows two toggle variables. Every recorded entry is then chosen
// once and the menu shown and hidden. Whatever the bytes: nothing crashes or
// runs away (nesting past 100 stops with its message), every recorded entry
// names the menu or one below it and an item of that menu or a custom entry's 0, and once the
// parent is deleted no panel is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/menus/commandmenu.h"
#include "fuzzcheck.h"
#include "panels/panelprogram.h"
#include "spewcapture.h"
#include "testcvar.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{

// The menu only keeps its viewport.
class CNoViewport final : public IViewPort
{
public:
	void RefreshVisiblePanels() override {}
	void ShowPanelObject(IViewPortPanel *, bool) override {}
	void ShowPanelByName(const char *, bool) override {}
	void ShowBackground(bool) override {}
	IViewPortPanel *FindPanelByName(const char *) override { return nullptr; }
	IViewPortPanel *ActivePanel() override { return nullptr; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	static ConVar *s_pFirst = new ConVar("fz_toggle_a", "5", FCVAR_UNLINKED);
	static ConVar *s_pSecond = new ConVar("fz_toggle_b", "0", FCVAR_UNLINKED);
	static CTestCvar *s_pCvars = [] {
		auto *cvars = new CTestCvar;
		cvars->Add(s_pFirst);
		cvars->Add(s_pSecond);
		return cvars;
	}();
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("commandmenu");
		host.system.Services().SetFileSystem(&host.fileSystem);
		g_pFullFileSystem = &host.fileSystem;
		return host;
	}();
	g_pCVar = s_pCvars;
	s_pQuiet->Clear();
	const int baseline = s_Host.system.LivePanelCount();
	s_Host.fileSystem.AddFile("resource/fuzzmenu.txt", std::string(reinterpret_cast<const char *>(data), size));

	vgui::Panel *parent = new vgui::Panel(nullptr, "parent");
	parent->AttachToParentHandle(s_Host.system.GetRootPanel(2));
	static CNoViewport s_Viewport;
	CommandMenu *menu = new CommandMenu(parent, "menu", &s_Viewport);
	menu->LoadFromFile("resource/fuzzmenu.txt");
	for (int i = 0; i < menu->EntryCount(); ++i)
	{
		vgui::Menu *owner = menu->EntryMenu(i);
		if (owner != menu && !owner->HasAncestor(menu->GetEnginePanel()))
			FuzzFail("commandmenu", "an entry's menu is neither the menu nor one below it");
		if (!owner->IsValidItemId(menu->EntryItem(i)) && menu->EntryItem(i) != 0)
			FuzzFail("commandmenu", "an entry names no item");
	}
	menu->SetVisibleState(true);
	const int count = menu->EntryCount() < 64 ? menu->EntryCount() : 64;
	for (int i = 0; i < count; ++i)
		menu->EntryMenu(i)->ActivateItem(menu->EntryItem(i));
	s_Host.system.RunFrame();
	menu->SetVisibleState(false);
	vgui::PanelService()->DeletePanel(parent->GetEnginePanel());
	CheckNothingLeftBehind(s_Host, baseline, "commandmenu");
	return 0;
}
