// panelscene: the one source that, beside the client library's own objects,
// makes the test client library panelscene.so (zyrhost -clientlib). It adds
// the client console commands "panelscene <file>", which loads a
// control-settings (.res) file into a full-screen editable panel under the
// engine's client root panel (kind 2), and "panelscene_var <name> <text>",
// which sets a dialog variable of every loaded scene, and
// "panelscene_anim <script> <event>", which plays an event of an animation
// script file on the last loaded scene through the shared animation
// controller (the client advances it every frame with the engine's time;
// the command gives it that scene as parent, so that the script finds the
// scene's panels by name). Its "ScenePanel"
// controls print the input that reaches them:
//   "panelscene: %s %s %d\n"   panel name, message, code (0 when none)
// and the scene's root prints each command signalled to it (a button's
// "Command", or a command a frame passes on), and every other action
// message with the name of the panel that sent it ("TextChanged" from a
// text entry named "name"):
//   "panelscene: command %s\n"
//   "panelscene: %s from %s\n"
// "panelscene_text <panel>" prints the text of the text entry or rich text
// of that name in the loaded scenes:
//   "panelscene: %s \"%s\"\n"   panel name, text (UTF-8)
// or "panelscene: no text entry named %s\n".
// Each scene is a popup that takes the mouse, so the cursor is the panels'
// while it is up. The panels go when the library shuts down.
//
// Beside the controls of the factory registry ("Label", "ImagePanel",
// "EditablePanel", "Panel", "Button", the scroll bars) a scene may name
// "Frame" (a frame whose sections are its children, or whose "file" names
// a .res file it loads with LoadLayoutFile, so that its layout editor saves
// to it; the scene shows it once the file is loaded, as a layout never
// does), "SceneHTML" (an HTML view that opens its "url" setting) and
// "ScenePanel": an editable
// panel (its sections are its children) whose "bgcolor" (four numbers
// 0..255) is its backdrop whatever the scheme says:
//   "scene.res" { "outer" { "ControlName" "ScenePanel" "xpos" "20" "wide" "200"
//                           "bgcolor" "255 0 0 255" "alpha" "128"
//                           "inner" { "ControlName" "ScenePanel" ... } } }
// A bad colour is reported ("panelscene: %s: bad %s \"%s\"\n") and left at
// its default. "SceneComboBox" is a combo box whose "items" section gives
// its choices in order ("editable" "0", a text entry's setting, makes it a
// choice list):
//   "colour" { "ControlName" "SceneComboBox" "editable" "0" "items" { "1" "Red" "2" "Green" } }
// "SceneMessageBox" is a message box with the "title" and "text" given,
// and a Cancel button when "cancel" is 1; shown like a frame, it sizes and
// centres itself on the screen:
//   "quit" { "ControlName" "SceneMessageBox" "title" "Quit" "text" "Leave?" "cancel" "1" }
// "SceneSectionedList" is a sectioned list of one section "Players" (columns
// "name" 160 and "score" 60 wide) holding "rows" rows "Player 1", ...:
//   "players" { "ControlName" "SceneSectionedList" "wide" "300" "tall" "150" "rows" "12" }
// "SceneWizard" is a wizard of two pages, "first" (a label "Step one"; it
// offers Next, not Finish) and "second" (a label "Step two", the last),
// started on the first when its file is loaded.
// At most 16 levels and 256 scene panels are made.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "engine/iengineclient.h"
#include "engine/ienginevgui.h"
#include "game_shared/core/gamesystem.h"
#include "panels/animationcontroller.h"
#include "panels/combobox.h"
#include "panels/controls.h"
#include "panels/editablepanel.h"
#include "panels/frame.h"
#include "panels/html.h"
#include "panels/label.h"
#include "panels/messagebox.h"
#include "panels/richtext.h"
#include "panels/sectionedlistpanel.h"
#include "panels/textentry.h"
#include "panels/wizardpanel.h"
#include "tier1/strtools.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

namespace
{
constexpr int kMaxDepth = 16;
constexpr int kMaxPanels = 256;
int s_PanelCount = 0;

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

// A panel that makes scene panels by name, one level below itself.
class CSceneMaker : public vgui::EditablePanel
{
public:
	CSceneMaker(vgui::Panel *parent, const char *name, int depth) : vgui::EditablePanel(parent, name), m_Depth(depth) {}
	vgui::Panel *MakeControlByClassName(const char *className) override;
	// The root prints the commands signalled to it: the "Command" of a
	// button, or any other action signal (it carries "panel").
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		if (m_Depth == 0 && message)
		{
			const char *name = message->GetKeyNameText();
			if (strcmp(name, "Command") == 0)
				Msg("panelscene: command %s\n", message->ReadString("command", ""));
			else if (message->LookupKey("panel"))
			{
				vgui::IClientPanel *from = vgui::PanelService()->GetClientPanel(sender, vgui::ModuleNameBuffer());
				// A frame passes its commands on as messages of their own name.
				if (from && dynamic_cast<vgui::Frame *>(from->AsPanel()))
					Msg("panelscene: command %s\n", name);
				else
					Msg("panelscene: %s from %s\n", name, from ? from->PanelName() : "");
			}
		}
		vgui::EditablePanel::DispatchMessage(message, sender);
	}

protected:
	int m_Depth;
};

class CScenePanel : public CSceneMaker
{
public:
	CScenePanel(int depth) : CSceneMaker(nullptr, nullptr, depth) { Register(); }

	static const char *StaticClassName() { return "ScenePanel"; }
	vgui::PanelMessageMap *ClassMessageMap() override { return vgui::FindOrAddPanelMessageMap("ScenePanel"); }

	void ApplyControlSettings(KeyValues *record) override
	{
		if (KeyValues *color = record ? record->LookupKey("bgcolor") : nullptr)
		{
			if (!ParseColor(color->ReadString(), m_SceneColor))
				Warning("panelscene: %s: bad %s \"%s\"\n", record->GetKeyNameText(), "bgcolor", color->ReadString());
		}
		vgui::EditablePanel::ApplyControlSettings(record);
		SetBackgroundColor(m_SceneColor);
	}
	void ApplyScheme(vgui::IScheme *scheme) override
	{
		vgui::EditablePanel::ApplyScheme(scheme);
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
		vgui::EditablePanel::HandleMouseWheeled(delta);
	}
	void HandleKeyCodePressed(vgui::KeyCode code) override
	{
		Print("KeyCodePressed", code);
		vgui::EditablePanel::HandleKeyCodePressed(code);
	}
	void HandleKeyCodeTyped(vgui::KeyCode code) override
	{
		Print("KeyCodeTyped", code);
		vgui::EditablePanel::HandleKeyCodeTyped(code);
	}
	void HandleKeyCodeReleased(vgui::KeyCode code) override
	{
		Print("KeyCodeReleased", code);
		vgui::EditablePanel::HandleKeyCodeReleased(code);
	}
	void HandleSetFocus() override
	{
		Print("SetFocus", 0);
		vgui::EditablePanel::HandleSetFocus();
	}
	void HandleKillFocus() override
	{
		Print("KillFocus", 0);
		vgui::EditablePanel::HandleKillFocus();
	}

	Color m_SceneColor = Color(0, 0, 0, 0);

private:
	void Print(const char *message, int code) { Msg("panelscene: %s %s %d\n", PanelName(), message, code); }
	static void Register()
	{
		static bool s_bDone = vgui::ChainPanelMessageMap("ScenePanel", "EditablePanel", &StaticClassName);
		(void)s_bDone;
	}
};

// A choice list whose choices come from its settings' "items" section.
class CSceneComboBox : public vgui::ComboBox
{
public:
	CSceneComboBox() : vgui::ComboBox(nullptr, nullptr, 5, false) {}
	void ApplyControlSettings(KeyValues *record) override
	{
		vgui::ComboBox::ApplyControlSettings(record);
		KeyValues *items = record ? record->LookupKey("items") : nullptr;
		for (KeyValues *item = items ? items->FirstValueChild() : nullptr; item; item = item->NextValueSibling())
			AddItem(item->ReadString(), nullptr);
	}
};

// A frame that loads the file its "file" key names (after its own keys and
// sections), so its build group knows the file it edits and saves.
class CSceneFrame : public vgui::Frame
{
public:
	CSceneFrame() : vgui::Frame(nullptr, nullptr) {}
	void ApplyControlSettings(KeyValues *record) override
	{
		vgui::Frame::ApplyControlSettings(record);
		const char *file = record ? record->ReadString("file", "") : "";
		if (file[0])
			LoadLayoutFile(file);
	}
};

// An HTML view that opens the page its "url" setting names.
class CSceneHTML : public vgui::HTML
{
public:
	CSceneHTML() : vgui::HTML(nullptr, nullptr) {}
	void ApplyControlSettings(KeyValues *record) override
	{
		vgui::HTML::ApplyControlSettings(record);
		const char *url = record ? record->ReadString("url", "") : "";
		if (url[0])
			OpenURL(url);
	}
};

// A message box whose title, text and Cancel button come from its settings.
class CSceneMessageBox : public vgui::MessageBox
{
public:
	CSceneMessageBox() : vgui::MessageBox("", "", nullptr) {}
	void ApplyControlSettings(KeyValues *record) override
	{
		vgui::MessageBox::ApplyControlSettings(record);
		if (!record)
			return;
		MessageLabel()->AssignText(record->ReadString("text", ""));
		ShowCancelButton(record->ReadInt("cancel", 0) != 0);
	}
};

// A sectioned list filled with numbered players.
class CSceneSectionedList : public vgui::SectionedListPanel
{
public:
	CSceneSectionedList() : vgui::SectionedListPanel(nullptr, nullptr)
	{
		InsertSection(0, "players", nullptr);
		AppendColumn(0, "name", u"Players", 0, 160);
		AppendColumn(0, "score", u"Score", 0, 60);
	}
	void ApplyControlSettings(KeyValues *record) override
	{
		vgui::SectionedListPanel::ApplyControlSettings(record);
		const int rows = record ? record->ReadInt("rows", 0) : 0;
		for (int row = 1; row <= rows && row <= kMaxPanels; ++row)
		{
			KeyValues *data = new KeyValues("row");
			data->WriteString("name", ("Player " + std::to_string(row)).c_str());
			data->WriteInt("score", row * 10);
			InsertItem(0, data);
			data->Destroy();
		}
	}
};

// A wizard page showing one line; a page with a next page offers Next
// instead of Finish.
class CSceneWizardPage : public vgui::WizardSubPanel
{
public:
	CSceneWizardPage(vgui::Panel *parent, const char *name, const char *text, CSceneWizardPage *next)
		: vgui::WizardSubPanel(parent, name), m_pNext(next)
	{
		// Pinned at (20, 20): the page places its children from their pin
		// offsets whenever the wizard sizes it.
		auto *label = new vgui::Label(this, "text", text);
		label->PlaceAndResize(20, 20, 200, 24);
		label->SetAutoResize(0, 0, 20, 20, 0, 0);
	}
	vgui::WizardSubPanel *NextPage() override { return m_pNext; }
	void HandleShown() override
	{
		if (m_pNext)
			Wizard()->EnableFinishButton(false);
	}

private:
	CSceneWizardPage *m_pNext;
};

class CSceneWizard : public vgui::WizardPanel
{
public:
	CSceneWizard() : vgui::WizardPanel(nullptr, nullptr)
	{
		CSceneWizardPage *second = new CSceneWizardPage(this, "second", "Step two", nullptr);
		m_pFirst = new CSceneWizardPage(this, "first", "Step one", second);
	}
	// The first bring-up starts the wizard (which brings it up itself).
	void BringUp() override
	{
		CSceneWizardPage *first = m_pFirst;
		m_pFirst = nullptr;
		if (first)
			StartWizard(first);
		else
			vgui::WizardPanel::BringUp();
	}

private:
	CSceneWizardPage *m_pFirst;
};

// The frames the scenes made, shown once their file is loaded.
std::vector<vgui::PanelHandle> s_NewFrames;

// Keeps a frame the scene made, to be shown once its file is loaded.
vgui::Panel *NewFrame(vgui::Frame *frame)
{
	vgui::PanelHandle handle;
	handle.Assign(frame);
	s_NewFrames.push_back(handle);
	return frame;
}

vgui::Panel *CSceneMaker::MakeControlByClassName(const char *className)
{
	// The scene's own classes, each counted against the panel limit.
	const struct
	{
		const char *name;
		vgui::Panel *(*make)();
	} kinds[] = {
		{"Frame", [] { return NewFrame(new CSceneFrame()); }},
		{"SceneMessageBox", [] { return NewFrame(new CSceneMessageBox()); }},
		{"SceneWizard", [] { return NewFrame(new CSceneWizard()); }},
		{"SceneSectionedList", [] { return static_cast<vgui::Panel *>(new CSceneSectionedList()); }},
		{"SceneHTML", [] { return static_cast<vgui::Panel *>(new CSceneHTML()); }},
		{"SceneComboBox", [] { return static_cast<vgui::Panel *>(new CSceneComboBox()); }},
	};
	for (const auto &kind : kinds)
	{
		if (className && strcmp(className, kind.name) == 0 && s_PanelCount < kMaxPanels)
		{
			++s_PanelCount;
			return kind.make();
		}
	}
	if (!className || strcmp(className, "ScenePanel") != 0)
		return vgui::EditablePanel::MakeControlByClassName(className);
	if (m_Depth + 1 >= kMaxDepth || s_PanelCount >= kMaxPanels)
	{
		Warning("panelscene: too many panels or levels; left out\n");
		return nullptr;
	}
	++s_PanelCount;
	return new CScenePanel(m_Depth + 1);
}

// The scenes loaded (their panels go with them).
std::vector<vgui::PanelHandle> s_Scenes;

void PanelSceneCommand()
{
	if (!engine || engine->Cmd_Argc() != 2)
	{
		Msg("Usage: panelscene <file>\n");
		return;
	}
	const char *fileName = engine->Cmd_Argv(1);
	const vgui::EnginePanel clientRoot = enginevgui ? static_cast<vgui::EnginePanel>(enginevgui->GetPanel(2)) : 0;
	CSceneMaker *scene = new CSceneMaker(nullptr, "scene", 0);
	scene->AttachToParentHandle(clientRoot);
	// A popup that takes the mouse, as a game's menu is: the panels then
	// show the cursor and the game's mouse look leaves it where it is put.
	scene->TurnIntoPopup(false);
	int wide = 640, tall = 480;
	if (vgui::SurfaceService())
		vgui::SurfaceService()->GetScreenSize(wide, tall);
	scene->PlaceAndResize(0, 0, wide, tall);
	scene->SetPaintBackgroundFlag(false);
	scene->LoadLayoutFile(fileName);
	for (vgui::PanelHandle &frame : s_NewFrames)
	{
		if (auto *made = static_cast<vgui::Frame *>(frame.Resolve()))
			made->BringUp();
	}
	s_NewFrames.clear();
	vgui::PanelHandle handle;
	handle.Assign(scene);
	s_Scenes.push_back(handle);
}

void PanelSceneVarCommand()
{
	if (!engine || engine->Cmd_Argc() != 3)
	{
		Msg("Usage: panelscene_var <name> <text>\n");
		return;
	}
	for (vgui::PanelHandle &handle : s_Scenes)
	{
		if (auto *scene = static_cast<vgui::EditablePanel *>(handle.Resolve()))
			scene->PutDialogVariableString(engine->Cmd_Argv(1), engine->Cmd_Argv(2));
	}
}

void PanelSceneAnimCommand()
{
	if (!engine || engine->Cmd_Argc() != 3)
	{
		Msg("Usage: panelscene_anim <script> <event>\n");
		return;
	}
	vgui::Panel *scene = nullptr;
	for (vgui::PanelHandle &handle : s_Scenes)
	{
		if (vgui::Panel *live = handle.Resolve())
			scene = live;
	}
	if (!scene)
	{
		Msg("panelscene: no scene to animate\n");
		return;
	}
	vgui::AnimationController *controller = vgui::SharedAnimationController();
	// The scene's deletion leaves the shared controller in place.
	controller->SetDeleteWithParent(false);
	controller->AttachToParent(scene);
	controller->UseScriptFile(scene->GetEnginePanel(), engine->Cmd_Argv(1), false);
	if (!controller->PlaySequence(engine->Cmd_Argv(2)))
		Msg("panelscene: no event %s in %s\n", engine->Cmd_Argv(2), engine->Cmd_Argv(1));
}

void PanelSceneTextCommand()
{
	if (!engine || engine->Cmd_Argc() != 2)
	{
		Msg("Usage: panelscene_text <panel>\n");
		return;
	}
	const char *name = engine->Cmd_Argv(1);
	vgui::Panel *found = nullptr;
	for (vgui::PanelHandle &handle : s_Scenes)
	{
		vgui::Panel *scene = handle.Resolve();
		if (!found && scene)
			found = scene->FindChildNamed(name, true);
	}
	std::vector<char> text;
	if (vgui::TextEntry *entry = dynamic_cast<vgui::TextEntry *>(found))
	{
		text.assign(static_cast<size_t>(entry->TextLength()) * 3 + 1, '\0');
		entry->CopyText(text.data(), static_cast<int>(text.size()));
	}
	else if (vgui::RichText *rich = dynamic_cast<vgui::RichText *>(found))
	{
		std::vector<wchar> wide(static_cast<size_t>(rich->TextLength()) + 1, 0);
		rich->CopyWideText(0, wide.data(), static_cast<int>(wide.size() * sizeof(wchar)));
		text.assign(wide.size() * 3 + 1, '\0');
		V_WideToUtf8Bounded(wide.data(), text.data(), static_cast<int>(text.size()));
	}
	else
	{
		Msg("panelscene: no text entry named %s\n", name);
		return;
	}
	// Long texts leave in pieces: the spew formats into a fixed buffer.
	Msg("panelscene: %s \"", name);
	const std::string whole(text.data());
	for (size_t at = 0; at < whole.size(); at += 512)
		Msg("%s", whole.substr(at, 512).c_str());
	Msg("\"\n");
}

ConCommand panelscene_text_command("panelscene_text", PanelSceneTextCommand,
	"Print the text of a text entry or rich text of the loaded scenes: panelscene_text <panel>", FCVAR_CLIENTDLL);

ConCommand panelscene_anim_command("panelscene_anim", PanelSceneAnimCommand,
	"Play an event of an animation script on the last loaded scene: panelscene_anim <script> <event>",
	FCVAR_CLIENTDLL);

ConCommand panelscene_var_command("panelscene_var", PanelSceneVarCommand,
	"Set a dialog variable of every loaded scene: panelscene_var <name> <text>", FCVAR_CLIENTDLL);

ConCommand panelscene_command("panelscene", PanelSceneCommand, "Load a control-settings file into a full-screen panel: panelscene <file>",
	FCVAR_CLIENTDLL);

// Deletes the scenes' panels when the library shuts down.
class CPanelSceneSystem final : public CAutoGameSystem
{
public:
	CPanelSceneSystem() : CAutoGameSystem("CPanelSceneSystem") {}
	void ShutdownSystem() override
	{
		for (vgui::PanelHandle &handle : s_Scenes)
			delete handle.Resolve();
		s_Scenes.clear();
		s_PanelCount = 0;
	}
};
CPanelSceneSystem s_PanelSceneSystem;
} // namespace
