// Panel input beyond the message dispatch, on the host's panel system,
// against the 60 fps frame (16.7 ms): a typed key looked up among 64 key
// bindings over three class maps (DispatchKeyBinding; within 1 us a key, no
// allocation), a drag's cursor move over 500 panels (UpdateDragTracking;
// within 50 us), a 1,000-character tooltip sized (within 1 ms), a 64 KiB
// page laid out by litehtml and painted into a 640 x 480 page image
// (within 16.7 ms), and an unchanged page painted again (within 0.5 ms).
// No peer library has these models; each case checks its answer first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "countingnew.h"
#include "engine/vgui/keycode.h"
#include "host/vgui/htmlwindow.h"
#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "panels/controls.h"
#include "panels/html.h"
#include "panels/keybindings.h"
#include "panels/panel.h"
#include "panels/panelprogram.h"
#include "panels/textentry.h"
#include "panels/tooltip.h"
#include "tier1/keyvalues.h"

namespace
{
PanelProgramHost &Connect()
{
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("panelinput");
		host.system.Services().SetFileSystem(&host.fileSystem);
		host.system.Services().LoadScheme("Default", R"("Scheme" { "Fonts" { "DefaultSmall" { "tall" "10" } } })");
		return host;
	}();
	return s_Host;
}

// Three classes, each declaring a third of 64 bindings bound to keys.
class CBindingsBase : public vgui::Panel
{
public:
	CBindingsBase() : vgui::Panel(nullptr, "bound") {}
	void Run() { ++m_Runs; }
	long m_Runs = 0;
};
class CBindingsMiddle : public CBindingsBase
{
};
class CBindingsLeaf : public CBindingsMiddle
{
public:
	vgui::KeyBindingClassMap *ClassKeyBindingMap() override
	{
		static vgui::KeyBindingClassMap *s_pMap = vgui::FindOrAddPanelKeyBindingMap("BenchLeaf");
		return s_pMap;
	}
};

const char *Leaf()
{
	return "BenchLeaf";
}

bool DeclareBindings()
{
	static std::string s_Names[64];
	const char *classes[3] = {"BenchBase", "BenchMiddle", "BenchLeaf"};
	vgui::DeclareKeyBindingClass("BenchBase", "Panel", &Leaf);
	vgui::DeclareKeyBindingClass("BenchMiddle", "BenchBase", &Leaf);
	vgui::DeclareKeyBindingClass("BenchLeaf", "BenchMiddle", &Leaf);
	for (int i = 0; i < 64; ++i)
	{
		s_Names[i] = "binding" + std::to_string(i);
		vgui::AddKeyBindingDecl(classes[i % 3], s_Names[i].c_str(), &CBindingsBase::Run, false);
		vgui::AddDefaultKeyBinding(classes[i % 3], s_Names[i].c_str(), vgui::KEY_A + i % 26, i / 26);
	}
	return true;
}

void BM_DispatchKeyBindingAmong64(benchmark::State &state)
{
	Connect();
	static bool s_bDeclared = DeclareBindings();
	(void)s_bDeclared;
	CBindingsLeaf *panel = new CBindingsLeaf();
	panel->AttachToParentHandle(Connect().system.GetRootPanel(2));
	// The answer first: the last binding (in the base map) runs.
	const int code = vgui::KEY_A + 63 % 26, modifiers = 63 / 26;
	if (!panel->DispatchKeyBinding(code, modifiers) || panel->m_Runs != 1)
	{
		state.SkipWithError("the bound key did not run its binding");
		delete panel;
		return;
	}
	long allocations = 0;
	for (auto _ : state)
	{
		CCountedAllocations counted;
		benchmark::DoNotOptimize(panel->DispatchKeyBinding(code, modifiers));
		allocations += counted.Count();
	}
	state.counters["allocations_per_key"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
	delete panel;
}
BENCHMARK(BM_DispatchKeyBindingAmong64)->Unit(benchmark::kNanosecond);

void BM_UpdateDragTrackingOver500Panels(benchmark::State &state)
{
	PanelProgramHost &host = Connect();
	vgui::Panel *top = new vgui::Panel(nullptr, "top");
	top->AttachToParentHandle(host.system.GetRootPanel(2));
	top->PlaceAndResize(0, 0, 640, 480);
	// 20 columns of 24 rows and 20 more in the first column's corner: 500.
	for (int i = 0; i < 499; ++i)
	{
		vgui::Panel *cell = new vgui::Panel(top, "cell");
		cell->PlaceAndResize((i % 20) * 32, (i / 20) * 19, 32, 19);
		cell->SetDropAllowed(i % 2 == 0, 0.0f);
	}
	vgui::Panel *source = top->ChildAt(1);
	source->SetDragAllowed(true);
	host.system.RunFrame();
	host.system.Services().SetCursorPos(40, 5);
	host.system.Services().SetMouseDown(vgui::MOUSE_LEFT, true);
	source->BeginDragTracking();
	host.system.Services().SetCursorPos(70, 100);
	source->UpdateDragTracking();
	// The answer first: the cell under (70, 100), the third of row 5 (the
	// 103rd), takes drops.
	if (!source->DragDropStateOf()->m_bDragging || source->DragDropStateOf()->m_CurrentTarget.Resolve() != top->ChildAt(102))
	{
		state.SkipWithError("the drag did not find its target");
		delete top;
		return;
	}
	int step = 0;
	for (auto _ : state)
	{
		++step;
		host.system.Services().SetCursorPos(70 + (step & 63), 100 + (step & 31));
		source->UpdateDragTracking();
	}
	source->FinishDrag(false, -1, true);
	host.system.Services().SetMouseDown(vgui::MOUSE_LEFT, false);
	delete top;
	host.system.RunFrame();
}
BENCHMARK(BM_UpdateDragTrackingOver500Panels)->Unit(benchmark::kMicrosecond);

void BM_SizeA1000CharacterTooltip(benchmark::State &state)
{
	PanelProgramHost &host = Connect();
	vgui::Panel *owner = new vgui::Panel(nullptr, "owner");
	owner->AttachToParentHandle(host.system.GetRootPanel(2));
	std::string text;
	while (text.size() < 1000)
		text += "a tooltip word ";
	text.resize(1000);
	vgui::Tooltip *tooltip = owner->GetTooltip();
	tooltip->SetText(text.c_str());
	tooltip->SetDelay(0);
	tooltip->ShowTooltip(owner);
	host.system.RunFrame();
	vgui::TextEntry *shared = vgui::Tooltip::SharedPanel();
	tooltip->SizeTextWindow();
	if (!shared || shared->Width() < 2 * shared->Height())
	{
		state.SkipWithError("the tooltip was not sized twice as wide as tall");
		delete owner;
		return;
	}
	for (auto _ : state)
		tooltip->SizeTextWindow();
	delete owner;
	host.system.RunFrame();
}
BENCHMARK(BM_SizeA1000CharacterTooltip)->Unit(benchmark::kMicrosecond);

// A 640 x 480 HTML view under the client root, its first frame run.
vgui::HTML *MakeView(PanelProgramHost &host)
{
	vgui::HTML *view = new vgui::HTML(nullptr, "view");
	view->AttachToParentHandle(host.system.GetRootPanel(2));
	view->PlaceAndResize(0, 0, 640, 480);
	host.system.RunFrame();
	return view;
}

// A page of 64 KiB: headings, paragraphs, a list and a table, repeated.
std::string Page64K()
{
	std::string page = "<html><head><style>h2 { color: #224488 } td { border: 1px solid gray }</style></head><body>";
	for (int i = 0; page.size() < 65536 - 200; ++i)
		page += "<h2>Section " + std::to_string(i) +
				"</h2><p>Players pick a team, a class and a loadout; the ghost is carried to the retrieval point. "
				"<a href=\"s.html\">More</a></p><ul><li>Sprint</li><li>Aim</li></ul>"
				"<table><tr><td>Score</td><td>" +
				std::to_string(i * 7) + "</td></tr></table>";
	return page + "</body></html>";
}

void BM_LayOutAndPaintA64KPage(benchmark::State &state)
{
	PanelProgramHost &host = Connect();
	vgui::HTML *view = MakeView(host);
	CHostHTMLWindow *window = host.system.Surface().HTMLWindowOf(view->GetEnginePanel());
	const std::string page = Page64K();
	window->ShowPage("bench.html", page);
	window->Paint();
	int wide = 0, tall = 0;
	window->GetPageSize(wide, tall);
	if (tall <= 480)
	{
		state.SkipWithError("the page was not laid out");
		delete view;
		return;
	}
	for (auto _ : state)
	{
		window->ShowPage("bench.html", page);
		window->Paint();
	}
	state.counters["page_bytes"] = static_cast<double>(page.size());
	delete view;
	host.system.RunFrame();
}
BENCHMARK(BM_LayOutAndPaintA64KPage)->Unit(benchmark::kMillisecond);

void BM_PaintAnUnchangedPage(benchmark::State &state)
{
	PanelProgramHost &host = Connect();
	vgui::HTML *view = MakeView(host);
	CHostHTMLWindow *window = host.system.Surface().HTMLWindowOf(view->GetEnginePanel());
	window->ShowPage("bench.html", Page64K());
	host.system.RunFrame();
	CHostVGuiSurface &surface = host.system.Surface();
	// The answer first: an unchanged page draws its image, not the page.
	surface.BeginFrame();
	view->PaintTree(true, true);
	bool image = false;
	for (const CHostVGuiSurface::DrawRecord &record : surface.Journal())
		image = image || record.m_Texture == window->TextureName();
	if (!image || view->IsPageChanged())
	{
		state.SkipWithError("the page image was not painted");
		delete view;
		return;
	}
	for (auto _ : state)
	{
		surface.BeginFrame();
		view->PaintTree(true, true);
	}
	delete view;
	host.system.RunFrame();
}
BENCHMARK(BM_PaintAnUnchangedPage)->Unit(benchmark::kMicrosecond);
} // namespace
