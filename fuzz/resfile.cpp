// Control-settings (.res) files from bytes: the text is loaded into an
// editable panel (with a code-made child "a") through LoadLayoutFile, which
// finds or creates a control per section through the control factories
// (labels, image panels, buttons, scroll bars, text entries, menus, menu
// items, menu buttons, combo boxes, message boxes, dividers, nested editable
// panels with sections of their own); the dialog variable "name" is set, two frames run (scheme, layout,
// painting into the journal, the journal drawn into a 160 x 120 frame, the
// top left of the 640 x 480 screen, with a 2 x 2 "vgui/logo" texture; what
// lies past it is clipped away), every child writes its settings back and
// takes them again, the same file is loaded a second time, and the panel
// is deleted. Whatever the bytes: nothing crashes, the second load leaves
// as many children as the first, and no panel, message or deletion is
// left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "panels/panelprogram.h"
#include "panels/controls.h"
#include "panels/editablepanel.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

namespace
{

const char kScheme[] = R"("Scheme"
{
	"BaseSettings" { "Label.TextColor" "200 200 200 255" "Label.DisabledFgColor1" "10 10 10 255" }
	"Fonts" { "Default" { "tall" "12" } "DefaultVerySmall" { "tall" "8" } }
	"Borders" { "Frame" { "inset" "1 1 1 1" "Left" { "1" { "color" "1 2 3 255" } } "Top" { "1" { "color" "4 5 6 255" } } } }
})";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("resfile");
		host.system.Services().LoadScheme("Default", kScheme);
		host.system.Surface().DefineTexture("vgui/logo", 16, 16);
		host.system.Surface().SetTextureSource([](const std::string &name, int &wide, int &tall) -> const uint8 * {
			static const uint8 s_Logo[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};
			if (name != "vgui/logo")
				return nullptr;
			wide = tall = 2;
			return s_Logo;
		});
		return host;
	}();
	static std::vector<uint8> s_Frame(160 * 120 * 4);
	auto drawFrame = [] {
		s_Host.system.RunFrame();
		s_Host.system.Surface().DrawJournal(s_Frame.data(), 160, 120);
	};
	s_pQuiet->Clear();
	const int baseline = s_Host.system.LivePanelCount();
	s_Host.fileSystem.AddFile("resource/fuzz.res", std::string(reinterpret_cast<const char *>(data), size));

	vgui::EditablePanel *dialog = new vgui::EditablePanel(nullptr, "dialog");
	dialog->AttachToParentHandle(s_Host.system.GetRootPanel(2));
	dialog->PlaceAndResize(0, 0, 640, 480);
	new vgui::Panel(dialog, "a");
	vgui::PanelHandle handle;
	handle.Assign(dialog);

	dialog->LoadLayoutFile("resource/fuzz.res");
	const int children = dialog->ChildCount();
	dialog->PutDialogVariableString("name", "Alice");
	drawFrame();
	dialog->Resize(800, 600);
	drawFrame();
	for (int i = 0; handle.Resolve() && i < dialog->ChildCount(); ++i)
	{
		vgui::Panel *child = dialog->ChildAt(i);
		KeyValues *settings = new KeyValues(child->PanelName());
		child->WriteControlSettings(settings);
		child->ApplyControlSettings(settings);
		settings->Destroy();
	}
	if (!handle.Resolve())
		FuzzFail("resfile", "the dialog was deleted by its own layout");
	dialog->LoadLayoutFile("resource/fuzz.res");
	if (dialog->ChildCount() != children)
		FuzzFail("resfile", "a second load changed the number of children");
	s_Host.system.RunFrame();

	delete dialog;
	CheckNothingLeftBehind(s_Host, baseline, "resfile");
	return 0;
}
