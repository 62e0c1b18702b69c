// Animation scripts from bytes: the text is parsed by an animation
// controller over a small scene (a root with the panels "Bar", "Other" and
// "Box", "Box" inside "Other"), then every event it defined is played and
// the controller advanced for 50 frames of 1/30 s; "Other" (and "Box" with
// it) is deleted halfway through the first event, so later frames step
// animations of deleted panels. Whatever the bytes: nothing crashes or
// hangs, a second parse of the same text defines as many events with as
// many commands, finishing leaves no pending command or running animation,
// and no panel or message is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzzcheck.h"
#include "panels/animationcontroller.h"
#include "panels/panelprogram.h"
#include "spewcapture.h"

namespace
{

int CommandCount(const vgui::AnimationController &controller)
{
	int count = 0;
	for (int i = 0; i < controller.EventCount(); ++i)
		count += controller.EventAt(i).m_Commands.Count();
	return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("hudanimations");
		host.system.Services().LoadScheme("Default", R"("Scheme" { "BaseSettings" { "Brand" "0 255 0 128" } })");
		return host;
	}();
	s_pQuiet->Clear();
	const int baseline = s_Host.system.LivePanelCount();
	const std::string text(reinterpret_cast<const char *>(data), size);

	vgui::Panel *root = new vgui::Panel(nullptr, "root");
	root->AttachToParentHandle(s_Host.system.GetRootPanel(2));
	root->PlaceAndResize(0, 0, 640, 480);
	vgui::Panel *bar = new vgui::Panel(root, "Bar");
	bar->PlaceAndResize(10, 10, 100, 20);
	vgui::Panel *other = new vgui::Panel(root, "Other");
	other->PlaceAndResize(100, 200, 50, 40);
	new vgui::Panel(other, "Box");
	vgui::PanelHandle otherHandle;
	otherHandle.Assign(other);

	vgui::AnimationController *controller = new vgui::AnimationController(root);
	controller->RefreshReferenceSize();
	controller->ParseScriptText(text.data(), static_cast<int>(text.size()));
	{
		vgui::AnimationController again(root);
		again.RefreshReferenceSize();
		again.ParseScriptText(text.data(), static_cast<int>(text.size()));
		if (again.EventCount() != controller->EventCount() || CommandCount(again) != CommandCount(*controller))
			FuzzFail("hudanimations", "a second parse read the text differently");
	}

	float time = 0.0f;
	for (int e = 0; e < controller->EventCount(); ++e)
	{
		const char *name = vgui::AnimationController::Symbols().GetString(controller->EventAt(e).m_Name);
		controller->PlaySequence(name);
		for (int frame = 0; frame < 50; ++frame)
		{
			if (e == 0 && frame == 25 && otherHandle.Resolve())
				delete otherHandle.Resolve();
			time += 1.0f / 30.0f;
			controller->AdvanceTo(time);
		}
		s_Host.system.RunFrame();
	}
	controller->FinishAllAnimations();
	if (controller->PendingCommandCount() != 0 || controller->RunningAnimationCount() != 0)
		FuzzFail("hudanimations", "finishing left commands or animations");

	delete root;
	CheckNothingLeftBehind(s_Host, baseline, "hudanimations");
	return 0;
}
