// HUD texture scripts from bytes: the text is both "scripts/hud_textures.txt"
// and, with its first half cut off, "scripts/mod_textures.txt" on an
// in-memory GAME path; a HUD reads them into its icons (ReadTextureScript,
// CHud::AddNamedIcon) over a fresh panel system (a 64 x 64 "hud/icons"
// texture, the "Default" font of "ClientScheme"), every icon is drawn whole,
// stretched and cut (crops from the input's first bytes), the icon scripts
// are read again (ReloadIconScripts) and the icons drawn again, and the
// journal is drawn into a 64 x 48 frame. Whatever the bytes: nothing
// crashes, and every name the script defines is found, cut to 63
// characters, letter case ignored.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/hud/hud.h"
#include "client/hud/hudtexture.h"
#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/strtools.h"

namespace
{
struct TextureHost
{
	CHostVGui system;
	CMemoryFileSystem fileSystem;
};
TextureHost *s_pHudTextureHost = nullptr;

void *Factory(const char *name, int32 *)
{
	if (!s_pHudTextureHost)
		return nullptr;
	if (name && strcmp(name, FILESYSTEM_INTERFACE_VERSION) == 0)
		return static_cast<IFileSystem *>(&s_pHudTextureHost->fileSystem);
	return s_pHudTextureHost->system.FindInterface(name);
}

void Fail(const char *what, const char *name)
{
	fprintf(stderr, "hudtextures: %s (%s)\n", what, name);
	abort();
}

class CPainter : public vgui::Panel
{
public:
	CPainter(vgui::EnginePanel parent, std::function<void()> paint) : vgui::Panel(nullptr, "painter"), m_Paint(paint)
	{
		AttachToParentHandle(parent);
		// Away from the corner: drawing adds the panel's origin.
		PlaceAndResize(5, 7, 600, 400);
		SetPaintBackgroundFlag(false);
	}
	void PaintContents() override { m_Paint(); }
	std::function<void()> m_Paint;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	s_pQuiet->Clear();
	const std::string text(reinterpret_cast<const char *>(data), size);
	int crop[4] = {0, 0, 8, 8};
	for (size_t i = 0; i < 4 && i < size; ++i)
		crop[i] = static_cast<int8_t>(data[i]);

	TextureHost host;
	s_pHudTextureHost = &host;
	InterfaceFactory factories[] = {&Factory};
	if (!vgui::ConnectControlsLibrary("CLIENT", factories, 1))
		Fail("the controls library did not connect", "");
	IFileSystem *fileSystemBefore = g_pFullFileSystem;
	g_pFullFileSystem = &host.fileSystem;
	host.system.Surface().DefineTexture("hud/icons", 64, 64);
	host.system.Services().LoadScheme(
		"ClientScheme", R"("Scheme" { "Fonts" { "Default" { "1" { "name" "DejaVu Sans" "tall" "16" } } } })");
	static const uint8 s_Texels[4 * 4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
	host.system.Surface().SetTextureSource([](const std::string &, int &wide, int &tall) -> const uint8 * {
		wide = tall = 4;
		return s_Texels;
	});
	host.fileSystem.AddFile("scripts/hud_textures.txt", text, "GAME");
	host.fileSystem.AddFile("scripts/mod_textures.txt", text.substr(text.size() / 2), "GAME");

	{
		CHud hud;
		hud.LoadIconScripts();
		CHudTextureDict names;
		ReadTextureScript(names, "scripts/hud_textures", nullptr);
		std::vector<CHudTexture *> icons;
		for (int i = names.First(); i != CHudTextureDict::InvalidIndex(); i = names.Next(i))
		{
			const char *name = names.GetElementName(i);
			CHudTexture *icon = hud.LookupIcon(name);
			if (!icon)
				Fail("a defined name has no icon", name);
			if (strlen(name) > 63 || V_CompareNoCase(icon->m_szShortName, name) != 0)
				Fail("an icon's name is not its key cut to 63", name);
			icons.push_back(icon);
		}
		FreeTextureDictionary(names);

		auto drawAll = [&] {
			const Color white(255, 255, 255, 255);
			for (CHudTexture *icon : icons)
			{
				icon->DrawAt(1, 2, white);
				icon->DrawStretched(3, 4, 20, 10, white);
				icon->DrawPart(5, 6, crop[0], crop[1], crop[2], crop[3], white);
				icon->DrawPartStretched(7, 8, crop[0], crop[1], crop[2], crop[3], 30, 15, white);
			}
		};
		CPainter *painter = new CPainter(host.system.GetRootPanel(2), drawAll);
		host.system.RunFrame();
		hud.ReloadIconScripts();
		host.system.RunFrame();
		std::vector<uint8> frame(64 * 48 * 4);
		host.system.Surface().DrawJournal(frame.data(), 64, 48);
		delete painter;
		host.system.RunFrame();
	}

	g_pFullFileSystem = fileSystemBefore;
	InterfaceFactory none[] = {nullptr};
	vgui::ConnectControlsLibrary("CLIENT", none, 1);
	s_pHudTextureHost = nullptr;
	return 0;
}
