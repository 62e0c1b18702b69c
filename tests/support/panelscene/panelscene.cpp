// panelscene: the one source that, beside the client library's own objects,
// makes the test client library panelscene.so (zyrhost -clientlib). It adds
// the client console command "panelscene <file>", which builds plain panels
// from a scene file under the engine's client root panel (kind 2), and each
// of its panels prints the input that reaches it:
//   "panelscene: %s %s %d\n"   panel name, message, code (0 when none)
// The panels go when the library shuts down.
//
// A scene file is key-value text read through the file system: its root key
// holds the top panels, and a panel's key holds its settings and its
// children (every key with keys below it is a child panel, named by its key):
//   "Scene" { "outer" { "xpos" "20" "ypos" "20" "wide" "200" "tall" "100"
//                       "bgcolor" "255 0 0 255" "alpha" "128" "visible" "1"
//                       "inner" { ... } } }
// Positions lie within -10000..10000, sizes within 0..10000, the alpha within
// 0..255, colours are four numbers 0..255; a bad value is reported
// ("panelscene: %s: bad %s \"%s\"\n") and left at its default. At most 16
// levels and 256 panels are made.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "engine/iengineclient.h"
#include "engine/ienginevgui.h"
#include "game_shared/gamesystem.h"
#include "panels/panel.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

namespace
{
constexpr int kMaxDepth = 16;
constexpr int kMaxPanels = 256;

class CScenePanel : public vgui::Panel
{
public:
	CScenePanel(vgui::Panel *parent, const char *name) : vgui::Panel(parent, name) { Register(); }

	static const char *StaticClassName() { return "ScenePanel"; }
	vgui::PanelMessageMap *ClassMessageMap() override { return vgui::FindOrAddPanelMessageMap("ScenePanel"); }

	void ApplyScheme(vgui::IScheme *scheme) override
	{
		vgui::Panel::ApplyScheme(scheme);
		// The scene's colour wins over the scheme's.
		SetBackgroundColor(m_SceneColor);
	}

	void HandleCursorEntered() override { Print("CursorEntered", 0); }
	void HandleCursorExited() override { Print("CursorExited", 0); }
	void HandleMousePressed(vgui::MouseCode code) override { Print("MousePressed", code); }
	void HandleMouseDoublePressed(vgui::MouseCode code) override { Print("MouseDoublePressed", code); }
	void HandleMouseTriplePressed(vgui::MouseCode code) override { Print("MouseTriplePressed", code); }
	void HandleMouseReleased(vgui::MouseCode code) override { Print("MouseReleased", code); }
	void HandleMouseWheeled(int delta) override
	{
		Print("MouseWheeled", delta);
		vgui::Panel::HandleMouseWheeled(delta);
	}
	void HandleKeyCodePressed(vgui::KeyCode code) override
	{
		Print("KeyCodePressed", code);
		vgui::Panel::HandleKeyCodePressed(code);
	}
	void HandleKeyCodeTyped(vgui::KeyCode code) override
	{
		Print("KeyCodeTyped", code);
		vgui::Panel::HandleKeyCodeTyped(code);
	}
	void HandleKeyCodeReleased(vgui::KeyCode code) override
	{
		Print("KeyCodeReleased", code);
		vgui::Panel::HandleKeyCodeReleased(code);
	}
	void HandleSetFocus() override
	{
		Print("SetFocus", 0);
		vgui::Panel::HandleSetFocus();
	}
	void HandleKillFocus() override
	{
		Print("KillFocus", 0);
		vgui::Panel::HandleKillFocus();
	}

	Color m_SceneColor = Color(0, 0, 0, 0);

private:
	void Print(const char *message, int code) { Msg("panelscene: %s %s %d\n", PanelName(), message, code); }
	static void Register()
	{
		static bool s_bDone = vgui::ChainPanelMessageMap("ScenePanel", "Panel", &StaticClassName);
		(void)s_bDone;
	}
};

// The top panels of every scene built (their children go with them).
std::vector<vgui::Panel *> s_ScenePanels;
int s_PanelCount = 0;

bool ParseNumber(const char *text, int low, int high, int &out)
{
	if (!text || !*text)
		return false;
	errno = 0;
	char *end = nullptr;
	const long value = strtol(text, &end, 10);
	if (errno != 0 || *end != '\0' || value < low || value > high)
		return false;
	out = static_cast<int>(value);
	return true;
}

bool ParseColor(const char *text, Color &out)
{
	int c[4];
	int used = 0;
	if (sscanf(text, "%d %d %d %d%n", &c[0], &c[1], &c[2], &c[3], &used) != 4 || text[used] != '\0')
		return false;
	for (int v : c)
	{
		if (v < 0 || v > 255)
			return false;
	}
	out = Color(c[0], c[1], c[2], c[3]);
	return true;
}

void Bad(const char *panel, KeyValues *key)
{
	Warning("panelscene: %s: bad %s \"%s\"\n", panel, key->GetKeyNameText(), key->ReadString());
}

CScenePanel *BuildPanel(KeyValues *settings, vgui::Panel *parent, vgui::EnginePanel parentHandle, int depth)
{
	const char *name = settings->GetKeyNameText();
	if (depth >= kMaxDepth || s_PanelCount >= kMaxPanels)
	{
		Warning("panelscene: %s: too many panels or levels; left out\n", name);
		return nullptr;
	}
	++s_PanelCount;
	CScenePanel *panel = new CScenePanel(parent, name);
	if (!parent)
		panel->AttachToParentHandle(parentHandle);
	panel->SetPaintBackgroundFlag(true);
	// The variables take their defaults first, so the scene's "alpha" stays.
	panel->ApplySchemeIfPending();
	int x = 0, y = 0, wide = 64, tall = 24;
	for (KeyValues *key = settings->FirstChild(); key; key = key->NextSibling())
	{
		if (key->FirstChild())
		{
			BuildPanel(key, panel, 0, depth + 1);
			continue;
		}
		const char *keyName = key->GetKeyNameText();
		const char *value = key->ReadString();
		int number;
		if (strcmp(keyName, "xpos") == 0 || strcmp(keyName, "ypos") == 0)
		{
			if (!ParseNumber(value, -10000, 10000, number))
				Bad(name, key);
			else
				(keyName[0] == 'x' ? x : y) = number;
		}
		else if (strcmp(keyName, "wide") == 0 || strcmp(keyName, "tall") == 0)
		{
			if (!ParseNumber(value, 0, 10000, number))
				Bad(name, key);
			else
				(keyName[0] == 'w' ? wide : tall) = number;
		}
		else if (strcmp(keyName, "alpha") == 0)
		{
			if (!ParseNumber(value, 0, 255, number))
				Bad(name, key);
			else
				panel->SetOpacity(static_cast<float>(number));
		}
		else if (strcmp(keyName, "visible") == 0)
		{
			if (!ParseNumber(value, 0, 1, number))
				Bad(name, key);
			else
				panel->SetVisibleState(number != 0);
		}
		else if (strcmp(keyName, "bgcolor") == 0)
		{
			if (!ParseColor(value, panel->m_SceneColor))
				Bad(name, key);
		}
		else
			Warning("panelscene: %s: unknown key %s\n", name, keyName);
	}
	panel->PlaceAndResize(x, y, wide, tall);
	panel->SetBackgroundColor(panel->m_SceneColor);
	return panel;
}

void PanelSceneCommand()
{
	if (!engine || engine->Cmd_Argc() != 2)
	{
		Msg("Usage: panelscene <file>\n");
		return;
	}
	const char *fileName = engine->Cmd_Argv(1);
	KeyValues *scene = new KeyValues("Scene");
	if (!scene->ReadFromFile(g_pFullFileSystem, fileName))
	{
		Warning("panelscene: cannot read %s\n", fileName);
		scene->Destroy();
		return;
	}
	const vgui::EnginePanel clientRoot = enginevgui ? static_cast<vgui::EnginePanel>(enginevgui->GetPanel(2)) : 0;
	for (KeyValues *top = scene->FirstChild(); top; top = top->NextSibling())
	{
		if (!top->FirstChild())
		{
			Warning("panelscene: %s: not a panel\n", top->GetKeyNameText());
			continue;
		}
		if (CScenePanel *panel = BuildPanel(top, nullptr, clientRoot, 0))
			s_ScenePanels.push_back(panel);
	}
	scene->Destroy();
}

ConCommand panelscene_command("panelscene", PanelSceneCommand, "Build plain panels from a scene file: panelscene <file>",
	FCVAR_CLIENTDLL);

// Deletes the scenes' panels when the library shuts down.
class CPanelSceneSystem final : public CAutoGameSystem
{
public:
	CPanelSceneSystem() : CAutoGameSystem("CPanelSceneSystem") {}
	void ShutdownSystem() override
	{
		for (vgui::Panel *panel : s_ScenePanels)
			delete panel;
		s_ScenePanels.clear();
		s_PanelCount = 0;
	}
};
CPanelSceneSystem s_PanelSceneSystem;
} // namespace
