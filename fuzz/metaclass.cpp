// Panel meta-class definitions and viewport commands from bytes, over the
// program's panel system. The text up to the first zero byte is
// "scripts/vgui_screens.txt"; the manager (types "screen_panel", which makes
// a panel, "empty_panel", whose factory makes none, and the game's own
// in-world panels "vgui_screen_panel" and "zyr_control_panel", which make
// one when their size keys allow and may name the file itself as their
// layout) loads it, creates
// and destroys every root key's meta class with each word of the rest as a
// chain section, reads each definition's settings with the three screen
// readers, and loads the file again cut in half. The rest's lines are then
// "showpanel" and "hidepanel" commands, with their words as arguments, to a
// viewport holding four panels ("team", "class", "scores" take input,
// "specgui" does not), followed by a new map and a resize.
//
// Whatever the bytes: nothing crashes or leaks, no panel is left behind;
// the meta classes kept are exactly the first root key of each name whose
// type was installed, one of type "screen_panel" gives a panel under the
// parent (an in-world panel, when made, is under it with a positive size);
// the active panel is always shown, never also the previous one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/panelmetaclassmgr.h"
#include "client/menus/baseviewport.h"
#include "client/menus/zyrcontrolpanel.h"
#include "client/world/vguiscreenpanel.h"
#include "fakeengineclient.h"
#include "panels/panel.h"
#include "panels/panelprogram.h"
#include "panels/viewportpanel.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

namespace
{
void Fail(const char *what, const char *name)
{
	fprintf(stderr, "metaclass: %s (%s)\n", what, name);
	abort();
}

class CPlainFactory final : public IPanelFactory
{
public:
	explicit CPlainFactory(bool makes) : m_bMakes(makes) {}
	vgui::Panel *CreatePanel(const char *name, KeyValues *, void *, vgui::Panel *parent) override
	{
		return m_bMakes ? new vgui::Panel(parent, name) : nullptr;
	}
	bool m_bMakes;
};

class CFuzzViewport final : public CBaseViewport
{
public:
	IViewPortPanel *MakeViewportPanel(const char *name) override
	{
		auto *panel = new CTestViewportPanel(name, strcmp(name, "specgui") != 0);
		panel->m_bWantsUpdates = true;
		return panel;
	}
	void CreateStandardPanels() override
	{
		for (const char *name : {"team", "class", "scores", "specgui", "team"})
			AddStandardPanel(name);
	}
};

std::vector<std::string> Words(const std::string &line)
{
	std::istringstream in(line);
	std::vector<std::string> words;
	for (std::string word; in >> word;)
		words.push_back(word);
	return words;
}

void CheckViewport(CBaseViewport &viewport)
{
	IViewPortPanel *active = viewport.ActivePanel();
	if (active && !active->IsShown())
		Fail("the active panel is hidden", active->ViewportPanelName());
	if (active && active == viewport.PreviousPanel())
		Fail("the active panel is also the previous one", active->ViewportPanelName());
}

void LoadAndCreate(CPanelMetaClassMgrImp &manager, const std::string &text, const std::vector<std::string> &chains,
	vgui::Panel *parent)
{
	CMemoryFileSystem &files = PanelProgramInstance()->fileSystem;
	files.AddFile("scripts/vgui_screens.txt", text);
	manager.LoadDefinitionFile("scripts/vgui_screens.txt");
	KeyValues *tree = new KeyValues("copy");
	const bool read = tree->ReadFromFile(&files, "scripts/vgui_screens.txt");
	std::vector<std::string> defined;
	for (KeyValues *key = read ? tree->FirstChild() : nullptr; key; key = key->NextSibling())
	{
		const char *name = key->GetKeyNameText();
		// The first key of a name whose type is installed defines it.
		const char *type = key->FirstChild() ? key->ReadString("type", "") : "";
		const bool makes = V_CompareNoCase(type, "screen_panel") == 0;
		// The in-world panels make one or none by their size keys.
		const bool sized = V_CompareNoCase(type, "vgui_screen_panel") == 0 ||
						   V_CompareNoCase(type, "zyr_control_panel") == 0;
		if (!makes && !sized && V_CompareNoCase(type, "empty_panel") != 0)
			continue;
		bool seen = false;
		for (const std::string &earlier : defined)
			seen = seen || V_CompareNoCase(earlier.c_str(), name) == 0;
		if (seen)
			continue;
		defined.push_back(name);
		if (!manager.HasMetaClass(name))
			Fail("a definition of an installed type is missing", name);
		std::vector<const char *> sections = {nullptr};
		for (const std::string &chain : chains)
			sections.push_back(chain.c_str());
		for (const char *section : sections)
		{
			vgui::Panel *panel = manager.CreatePanel(name, 3, nullptr, parent, section);
			if (!sized && makes != (panel != nullptr))
				Fail("a meta class's panel does not follow its type", name);
			if (panel && panel->ParentPanel() != parent)
				Fail("a panel is not under its parent", name);
			if (panel && sized)
			{
				int x0, y0, wide, tall;
				panel->GetPlacement(x0, y0, wide, tall);
				if (wide <= 0 || tall <= 0)
					Fail("an in-world panel was made without a size", name);
			}
			manager.DestroyPanel(panel);
		}
		int r, g, b, a, x, y, w, h;
		ReadColorQuad(key, "color", r, g, b, a);
		ReadScreenCoord(key, "pos", x, y);
		ReadScreenRect(key, "rect", x, y, w, h);
	}
	if (manager.MetaClassCount() != static_cast<int>(defined.size()))
		Fail("the meta classes kept are not the file's defined ones", "");
	tree->Destroy();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	s_pQuiet->Clear();
	const std::string input(reinterpret_cast<const char *>(data), size);
	const size_t split = input.find('\0');
	const std::string text = input.substr(0, split);
	const std::string rest = split == std::string::npos ? std::string() : input.substr(split + 1);

	PanelProgramHost &host = ConnectPanelProgram("metaclass");
	static const int s_nBaseline = host.system.LivePanelCount();
	IFileSystem *fileSystemBefore = g_pFullFileSystem;
	g_pFullFileSystem = &host.fileSystem;
	IEngineClient *engineBefore = engine;
	CFakeEngineClient fakeEngine;
	engine = &fakeEngine;
	fakeEngine.m_bPlayingDemo = !rest.empty() && (rest[0] & 1);
	fakeEngine.m_bHLTV = !rest.empty() && (rest[0] & 2);

	vgui::Panel *parent = new vgui::Panel(nullptr, "parent");
	parent->AttachToParentHandle(host.system.GetRootPanel(2));
	{
		CPanelMetaClassMgrImp manager;
		CPlainFactory makes(true);
		CPlainFactory none(false);
		manager.InstallPanelType("Screen_Panel", &makes);
		manager.InstallPanelType("empty_panel", &none);
		CPanelFactory<CVGuiScreenPanel, VGuiScreenInitData_t> screens;
		CPanelFactory<CZYRControlPanel, VGuiScreenInitData_t> controls;
		manager.InstallPanelType("vgui_screen_panel", &screens);
		manager.InstallPanelType("zyr_control_panel", &controls);
		const std::vector<std::string> chains = Words(rest.substr(0, rest.find('\n')));
		LoadAndCreate(manager, text, chains, parent);
		LoadAndCreate(manager, text.substr(0, text.size() / 2), chains, parent);
	}

	{
		CFuzzViewport viewport;
		viewport.StartViewport(nullptr, nullptr);
		std::istringstream lines(rest);
		int count = 0;
		for (std::string line; std::getline(lines, line) && count < 64; ++count)
		{
			std::vector<std::string> words = Words(line);
			fakeEngine.m_Args = {count % 2 ? "hidepanel" : "showpanel"};
			fakeEngine.m_Args.insert(fakeEngine.m_Args.end(), words.begin(), words.end());
			static_cast<ConCommand *>(ConVar_FindCommandBase(fakeEngine.m_Args[0].c_str()))->Run();
			CheckViewport(viewport);
			if (count % 5 == 4)
			{
				viewport.HandleThink();
				CheckViewport(viewport);
			}
		}
		fakeEngine.m_Args.clear();
		viewport.FireGameEvent(nullptr);
		viewport.HandleScreenSizeChanged(640, 480);
		CheckViewport(viewport);
	}
	delete parent;
	ClearKeyValuesFileCache();
	CheckNothingLeftBehind(host, s_nBaseline, "metaclass");

	engine = engineBefore;
	g_pFullFileSystem = fileSystemBefore;
	return 0;
}
