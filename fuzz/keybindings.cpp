// Key-binding files from bytes: the text is read through
// Panel::ReloadKeyBindings for a context holding two panels of a class
// that declares four bindings (two with default keys), a few keys are
// dispatched, the bindings are saved with Panel::SaveKeyBindings and read
// back into a second context. Whatever the bytes (unknown binding and key
// names, long names, modifiers, keys given twice): nothing crashes, the
// bindings read back are the ones saved, in the same order, and nothing is
// left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/vgui/keycode.h"
#include "fuzzcheck.h"
#include "panels/editablepanel.h"
#include "panels/keybindings.h"
#include "panels/panelprogram.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

namespace
{

class CFuzzBound : public vgui::EditablePanel
{
public:
	using vgui::EditablePanel::EditablePanel;
	static const char *StaticClassName() { return "FuzzBound"; }
	vgui::KeyBindingClassMap *ClassKeyBindingMap() override { return vgui::FindOrAddPanelKeyBindingMap("FuzzBound"); }
	void Run() { ++m_Runs; }
	int m_Runs = 0;
};

const bool s_Declared = vgui::DeclareKeyBindingClass("FuzzBound", "EditablePanel", &CFuzzBound::StaticClassName) &&
						vgui::AddKeyBindingDecl("FuzzBound", "save", &CFuzzBound::Run, false) &&
						vgui::AddKeyBindingDecl("FuzzBound", "load", &CFuzzBound::Run, false) &&
						vgui::AddKeyBindingDecl("FuzzBound", "peek", &CFuzzBound::Run, true) &&
						vgui::AddKeyBindingDecl("FuzzBound", "quit", &CFuzzBound::Run, false) &&
						vgui::AddDefaultKeyBinding("FuzzBound", "save", vgui::KEY_S, vgui::MODIFIER_CTRL) &&
						vgui::AddDefaultKeyBinding("FuzzBound", "quit", vgui::KEY_ESCAPE, 0);

// The class's bound keys as text, in order.
std::string Bound(CFuzzBound *panel)
{
	std::string out;
	for (const vgui::KeyAssignment &key : panel->ClassKeyBindingMap()->m_BoundKeys)
		out += std::string(key.m_pBindingName) + ":" + std::to_string(key.m_KeyCode) + ":" +
			   std::to_string(key.m_Modifiers) + " ";
	return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	static PanelProgramHost &s_Host = ConnectPanelProgram("keybindings");
	static const int s_Read = vgui::CreateKeyBindingFileContext("cfg/fuzz.txt", nullptr);
	static const int s_Saved = vgui::CreateKeyBindingFileContext("cfg/saved.txt", nullptr);
	if (!s_Declared)
		FuzzFail("keybindings", "the class did not declare its bindings");
	s_pQuiet->Clear();
	const int baseline = s_Host.system.LivePanelCount();
	s_Host.fileSystem.AddFile("cfg/fuzz.txt", std::string(reinterpret_cast<const char *>(data), size));

	CFuzzBound *alpha = new CFuzzBound(nullptr, "alpha");
	CFuzzBound *beta = new CFuzzBound(alpha, "beta");
	alpha->RevertKeyBindingsToDefaults();
	alpha->SetKeyBindingContext(s_Read);
	beta->SetKeyBindingContext(s_Read);
	vgui::Panel::ReloadKeyBindings(s_Read);
	for (int code = 0; code < vgui::KEY_COUNT; code += 7)
	{
		beta->DispatchKeyBinding(code, code % 8);
		alpha->DispatchKeyBinding(code, 0);
	}
	const std::string first = Bound(alpha);

	vgui::Panel::SaveKeyBindings(s_Read, "cfg/saved.txt", nullptr);
	alpha->RevertKeyBindingsToDefaults();
	alpha->SetKeyBindingContext(s_Saved);
	beta->SetKeyBindingContext(s_Saved);
	vgui::Panel::ReloadKeyBindings(s_Saved);
	if (Bound(alpha) != first)
		FuzzFail("keybindings", "the saved bindings read back differently");

	delete alpha;
	if (vgui::KeyBindingContextPanelCount(s_Read) != 0 || vgui::KeyBindingContextPanelCount(s_Saved) != 0)
		FuzzFail("keybindings", "a deleted panel stayed in a context");
	CheckNothingLeftBehind(s_Host, baseline, "keybindings");
	return 0;
}
