// The layout editor driven by bytes: an editable panel loads a scene (two
// labels, a button with a tooltip, a text entry, a nested editable panel
// with a label of its own) and enters build mode; then at most 96
// operations, each an opcode byte and its operands:
//   0 press (member, button, x, y)   1 cursor move (x, y)   2 release
//   3 a key typed to a member (member, key)   4 a modifier key down or up
//   5 a field's text (row, length, bytes)   6 a dialog command or message
//   7 a frame   8 enter build mode again   9 the rulers
// Whatever the bytes: nothing crashes, the layout written afterwards loads
// into a fresh panel, and once the panels are deleted nothing is left
// behind.
// The heap is checked for leaks every thousandth input, not by libFuzzer
// after each one (see leakcheckevery.h): the panel system's slots and the
// file system keep some of what an input allocates for the next ones, so
// libFuzzer ran most inputs twice and scanned the heap after them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/vgui/keycode.h"
#include "leakcheckevery.h"
#include "panels/buildgroup.h"
#include "panels/buildmodedialog.h"
#include "panels/editablepanel.h"
#include "panels/panelprogram.h"
#include "panels/textentry.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

namespace
{
void Fail(const char *what)
{
	fprintf(stderr, "buildmode: %s\n", what);
	abort();
}

const char kScene[] = R"("resource/scene.res"
{
	"title"		{ "ControlName" "Label" "labelText" "Title" "xpos" "20" "ypos" "10" "wide" "100" "tall" "20" }
	"ok"		{ "ControlName" "Button" "labelText" "OK" "xpos" "20" "ypos" "200" "wide" "60" "tall" "24" "tooltiptext" "Accept" }
	"name"		{ "ControlName" "TextEntry" "xpos" "20" "ypos" "60" "wide" "120" "tall" "20" }
	"inner"		{ "ControlName" "EditablePanel" "xpos" "200" "ypos" "40" "wide" "150" "tall" "100"
				  "note" { "ControlName" "Label" "labelText" "Note" "xpos" "5" "ypos" "5" "wide" "60" "tall" "20" } }
})";

const char kScheme[] = R"("Scheme"
{
	"Fonts" { "Default" { "tall" "12" } "DefaultVerySmall" { "tall" "8" } "DefaultSmall" { "tall" "10" } }
	"Borders" { "ButtonDepressedBorder" { "inset" "1 1 1 1" } }
})";

const char *const kCommands[] = {"Save", "Exit", "Apply", "DeletePanel", "RevertToSaved", "ShowHelp", "Close"};
const char *const kMessages[] = {"Undo", "Copy", "Paste", "StoreUndo", "ShowNewControlMenu", "EnableSaveButton",
	"PanelMoved", "TextKillFocus", "ApplyDataToControls"};
const vgui::KeyCode kKeys[] = {vgui::KEY_DELETE, vgui::KEY_UP, vgui::KEY_DOWN, vgui::KEY_LEFT, vgui::KEY_RIGHT,
	vgui::KEY_C, vgui::KEY_V, vgui::KEY_Z, vgui::KEY_B, vgui::KEY_ENTER, vgui::KEY_A, vgui::KEY_TAB};
const vgui::KeyCode kModifiers[] = {vgui::KEY_LSHIFT, vgui::KEY_RCONTROL, vgui::KEY_LALT};

struct BuildModeReader
{
	const uint8_t *data;
	size_t size, at;
	int Byte() { return at < size ? data[at++] : 0; }
	bool Done() const { return at >= size; }
};

// The parentless popups the editor opened (its message boxes) go.
void DeleteLoosePopups(PanelProgramHost &host)
{
	for (bool found = true; found;)
	{
		found = false;
		for (vgui::EnginePanel popup : host.system.Popups())
		{
			if (host.system.GetParent(popup) == 0 && host.system.ClientOf(popup))
			{
				host.system.DeletePanel(popup);
				found = true;
				break;
			}
		}
	}
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
	TurnOffPerInputChecks(argc, argv);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("buildmode");
		host.system.Services().LoadScheme("Default", kScheme);
		host.fileSystem.AddFile("resource/scene.res", kScene);
		return host;
	}();
	s_pQuiet->Clear();
	const int baseline = s_Host.system.LivePanelCount();
	s_Host.fileSystem.AddFile("resource/scene.res", kScene);

	vgui::EditablePanel *scene = new vgui::EditablePanel(nullptr, "scene");
	scene->AttachToParentHandle(s_Host.system.GetRootPanel(2));
	scene->PlaceAndResize(0, 0, 640, 480);
	scene->LoadLayoutFile("resource/scene.res");
	vgui::BuildGroup *group = scene->BuildGroupOf();
	vgui::PanelHandle handle;
	handle.Assign(scene);
	s_Host.system.RunFrame();
	scene->EnterBuildMode();
	s_Host.system.RunFrame();

	vgui::IInput *input = &s_Host.system.Services();
	BuildModeReader reader{data, size, 0};
	for (int op = 0; op < 96 && !reader.Done() && handle.Resolve(); ++op)
	{
		const int count = group->MemberCount();
		switch (reader.Byte() % 10)
		{
		case 0:
		{
			vgui::Panel *member = group->MemberAt(count ? reader.Byte() % count : 0);
			const int button = reader.Byte() % 2;
			const int x = reader.Byte() * 3, y = reader.Byte() * 2;
			s_Host.system.Services().SetCursorPos(x, y);
			s_Host.system.Services().SetMouseDown(button, true);
			if (member)
			{
				KeyValues *press = new KeyValues("MousePressed", "code", button);
				member->DispatchMessage(press, 0);
				press->Destroy();
			}
			break;
		}
		case 1:
		{
			const int x = reader.Byte() * 3 - 100, y = reader.Byte() * 2 - 50;
			s_Host.system.Services().SetCursorPos(x, y);
			if (vgui::EnginePanel capture = input->GetMouseCapture())
			{
				KeyValues *move = new KeyValues("CursorMoved", "xpos", x, "ypos", y);
				s_Host.system.SendMessage(capture, move, 0);
				move->Destroy();
			}
			break;
		}
		case 2:
			s_Host.system.Services().SetMouseDown(0, false);
			s_Host.system.Services().SetMouseDown(1, false);
			if (vgui::EnginePanel capture = input->GetMouseCapture())
			{
				KeyValues *release = new KeyValues("MouseReleased", "code", 0);
				s_Host.system.SendMessage(capture, release, 0);
				release->Destroy();
			}
			break;
		case 3:
		{
			vgui::Panel *member = group->MemberAt(count ? reader.Byte() % count : 0);
			const vgui::KeyCode key = kKeys[reader.Byte() % (sizeof(kKeys) / sizeof(kKeys[0]))];
			if (member)
			{
				KeyValues *typed = new KeyValues("KeyCodeTyped", "code", key);
				member->DispatchMessage(typed, 0);
				typed->Destroy();
				KeyValues *character = new KeyValues("KeyTyped", "unichar", 'a' + key % 26);
				member->DispatchMessage(character, 0);
				character->Destroy();
			}
			break;
		}
		case 4:
		{
			const int which = reader.Byte();
			s_Host.system.Services().SetKeyDown(kModifiers[which % 3], (which & 4) != 0);
			break;
		}
		case 5:
		{
			vgui::BuildModeDialog *dialog = static_cast<vgui::BuildModeDialog *>(group->EditorDialog());
			const int row = reader.Byte();
			const int length = reader.Byte() % 48;
			std::string text;
			for (int i = 0; i < length; ++i)
				text += static_cast<char>(reader.Byte() | 1);
			if (dialog && dialog->FieldCount() > 0)
			{
				vgui::Panel *editor = dialog->FieldEditor(row % dialog->FieldCount());
				if (vgui::TextEntry *entry = dynamic_cast<vgui::TextEntry *>(editor))
					entry->AssignText(text.c_str());
			}
			break;
		}
		case 6:
		{
			vgui::Panel *dialog = group->EditorDialog();
			const int which = reader.Byte();
			if (!dialog)
				break;
			if (which & 1)
				dialog->HandleCommand(kCommands[(which >> 1) % (sizeof(kCommands) / sizeof(kCommands[0]))]);
			else
				dialog->PostMessageToPanel(dialog,
					new KeyValues(kMessages[(which >> 1) % (sizeof(kMessages) / sizeof(kMessages[0]))]));
			break;
		}
		case 7:
			s_Host.system.SetTimeMillis(s_Host.system.GetTimeMillis() + 16);
			s_Host.system.RunFrame();
			break;
		case 8:
			scene->EnterBuildMode();
			break;
		case 9:
			group->ToggleRulers();
			break;
		}
	}
	for (vgui::KeyCode key : kModifiers)
		s_Host.system.Services().SetKeyDown(key, false);
	s_Host.system.Services().SetMouseDown(0, false);
	s_Host.system.Services().SetMouseDown(1, false);
	input->SetMouseCapture(0);
	input->ReleaseAppModalSurface();
	s_Host.system.RunFrame();
	if (!handle.Resolve())
		Fail("the scene was deleted by its own editor");

	KeyValues *layout = new KeyValues("layout");
	group->WriteLayout(layout);
	vgui::EditablePanel *again = new vgui::EditablePanel(nullptr, "again");
	again->AttachToParentHandle(s_Host.system.GetRootPanel(2));
	again->LoadLayoutFile("layout", nullptr, layout);
	s_Host.system.RunFrame();
	layout->Destroy();

	delete again;
	delete scene;
	DeleteLoosePopups(s_Host);
	CheckNothingLeftBehind(s_Host, baseline, "buildmode");
	CheckLeaksEvery("fuzz_buildmode");
	return 0;
}
