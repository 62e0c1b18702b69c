// The HUD's menu messages through their hooks: "ShowMenu" (valid-slot bits,
// display time, more-to-come, text: truncated, long, in parts) reaches the
// HUD menu, "VGUIMenu" (panel name, show flag, key/value pairs) the client
// mode's hook against a viewport with one menu ("team"). After each
// message the menu chooses an item from the input and draws a frame.
//
// Whatever the input: the menu keeps at most 511 raw characters, every
// laid-out line lies inside the 512-character display text and is not
// empty, nothing reads or draws outside them; the "team" menu gets at most
// 255 keys, each key and value at most 254 characters.
//
// Input: byte 0 bit 0 picks the message ("ShowMenu" 0, "VGUIMenu" 1), byte 1
// the item chosen afterwards (as a signed byte), then the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudmenu.h"
#include "client/menus/baseviewport.h"
#include "engine/edict.h"
#include "fakeengineclient.h"
#include "game_shared/core/usermessages.h"
#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "panels/controls.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"
#include "tier1/keyvalues.h"

namespace
{
struct HudMessageHost
{
	CHostVGui system;
	CMemoryFileSystem fileSystem;
	CFakeEngineClient engine;
	CEngineGlobals globals{};
};
HudMessageHost *s_pHost = nullptr;

void *Factory(const char *name, int32 *)
{
	if (name && strcmp(name, FILESYSTEM_INTERFACE_VERSION) == 0)
		return static_cast<IFileSystem *>(&s_pHost->fileSystem);
	return s_pHost->system.FindInterface(name);
}

// The "team" menu the "VGUIMenu" hook fills; it checks what it gets.
class CCheckedMenu final : public vgui::Panel, public IViewPortPanel
{
public:
	CCheckedMenu() : vgui::Panel(nullptr, "team") {}
	const char *ViewportPanelName() override { return "team"; }
	void ApplyPanelData(KeyValues *data) override
	{
		int count = 0;
		for (KeyValues *key = data->FirstChild(); key; key = key->NextSibling())
		{
			if (++count > 255 || strlen(key->GetKeyNameText()) > 254 || strlen(key->ReadString()) > 254)
				abort();
		}
	}
	void ResetContents() override {}
	void UpdateContents() override {}
	bool WantsUpdates() override { return false; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool show) override { SetVisibleState(show); }
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }
};

class CFuzzMode final : public ClientModeShared
{
public:
	explicit CFuzzMode(CBaseViewport *viewport) { m_pViewport = viewport; }
};

CHudMenu *s_pMenu = nullptr;

void Start()
{
	s_pHost = new HudMessageHost;
	InterfaceFactory factories[] = {&Factory};
	if (!vgui::ConnectControlsLibrary("CLIENT", factories, 1))
		abort();
	s_pHost->system.Services().LoadScheme("Default", R"("Scheme"
{
	"Colors" { "MenuColor" "200 200 200 255" "ItemColor" "255 160 0 200" "MenuBoxBg" "0 0 0 100" }
	"Fonts"
	{
		"MenuTextFont" { "1" { "tall" "10" } }
		"MenuItemFont" { "1" { "tall" "20" } }
		"MenuItemFontPulsing" { "1" { "tall" "20" } }
	}
})");
	engine = &s_pHost->engine;
	gpGlobals = &s_pHost->globals;

	auto *viewport = new CBaseViewport;
	viewport->AttachToParentHandle(s_pHost->system.GetRootPanel(2));
	viewport->AddNewPanel(new CCheckedMenu);
	ActiveClientMode = new CFuzzMode(viewport);
	g_pUserMessageRegistry->HookMessage("VGUIMenu", &ClientModeShared::HandleVGuiMenuMessage);

	s_pMenu = new CHudMenu("CHudMenu");
	s_pMenu->AttachToParentHandle(s_pHost->system.GetRootPanel(2));
	gHUD.AppendElement(s_pMenu);
	s_pMenu->InitElement();
}

void CheckMenu()
{
	if (strlen(CHudMenu::RawText()) > CHudMenu::kMenuTextSize - 1)
		abort();
	const wchar *display = CHudMenu::DisplayText();
	for (const CHudMenu::MenuLine &line : s_pMenu->Lines())
	{
		if (line.m_nStart < 0 || line.m_nLength < 1 || line.m_nStart + line.m_nLength > CHudMenu::kMenuTextSize - 1)
			abort();
		for (int i = 0; i < line.m_nLength; ++i)
		{
			if (display[line.m_nStart + i] == 0 || display[line.m_nStart + i] == '\n')
				abort();
		}
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool s_bStarted = (Start(), true);
	(void)s_bStarted;
	if (size < 2)
		return 0;
	const char *name = (data[0] & 1) ? "VGUIMenu" : "ShowMenu";
	const int item = static_cast<int8_t>(data[1]);
	CBitReader message(data + 2, static_cast<int32>(size - 2));

	CSpewCapture quiet;
	s_pHost->globals.m_flRealTime += 0.25f;
	if (!g_pUserMessageRegistry->DispatchUserMessage(g_pUserMessageRegistry->FindUserMessageIndex(name), message))
		abort();
	CheckMenu();
	s_pMenu->ChooseItem(item);
	s_pMenu->m_flBlur = static_cast<float>(data[1] & 7) / 2.0f;
	s_pHost->system.RunFrame();
	CheckMenu();
	return 0;
}
