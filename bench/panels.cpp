// The panel framework's per-frame cost on the host's panel system: FrameThink
// over 1,000 panels four deep (1 + 9 + 90 + 900) and PaintTree of the same
// tree into the surface's journal, in ns per panel, with the allocations one
// PaintTree makes (none expected); and "KeyCodeTyped" dispatched through
// five class maps after the first (the handler lives in the base class's
// map), beside the same handler reached by a direct virtual call.
// No peer library has this model; the yardstick is a 60 fps frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "countingnew.h"
#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "panels/panelprogram.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "tier1/keyvalues.h"

namespace
{
// The program's panel host (connected at the first call).
PanelProgramHost &Connect()
{
	return ConnectPanelProgram("panels");
}

// A tree of 1 + 9 + 90 + 900 panels, each with a backdrop inside its parent.
vgui::Panel *BuildTree(int &count)
{
	vgui::Panel *top = new vgui::Panel(nullptr, "top");
	top->AttachToParentHandle(Connect().system.GetRootPanel(2));
	top->PlaceAndResize(0, 0, 640, 480);
	count = 1;
	for (int i = 0; i < 9; ++i)
	{
		vgui::Panel *a = new vgui::Panel(top, "a");
		a->PlaceAndResize(i * 70, 0, 70, 480);
		++count;
		for (int j = 0; j < 10; ++j)
		{
			vgui::Panel *b = new vgui::Panel(a, "b");
			b->PlaceAndResize(0, j * 48, 70, 48);
			++count;
			for (int k = 0; k < 10; ++k)
			{
				vgui::Panel *c = new vgui::Panel(b, "c");
				c->PlaceAndResize(k * 7, 0, 7, 48);
				++count;
			}
		}
	}
	return top;
}

void BM_FrameThinkAndPaintTree(benchmark::State &state)
{
	Connect();
	int count = 0;
	vgui::Panel *top = BuildTree(count);
	Connect().system.RunFrame(); // schemes and layouts settle
	CHostVGuiSurface &surface = Connect().system.Surface();
	// The answer first: every panel fills its backdrop.
	surface.BeginFrame();
	top->PaintTree(true, true);
	if (count != 1000 || static_cast<int>(surface.Journal().size()) != 1000)
	{
		state.SkipWithError("the tree did not paint 1,000 backdrops");
		delete top;
		return;
	}
	long allocations = 0;
	for (auto _ : state)
	{
		Connect().system.ThinkTree();
		surface.BeginFrame();
		{
			CCountedAllocations counted;
			top->PaintTree(true, true);
			allocations += counted.Count();
		}
	}
	state.counters["ns_per_panel"] =
		benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
														   benchmark::Counter::kInvert);
	state.counters["allocations_per_PaintTree"] =
		static_cast<double>(allocations) / static_cast<double>(state.iterations());
	delete top;
	Connect().system.RunFrame();
}
BENCHMARK(BM_FrameThinkAndPaintTree)->Unit(benchmark::kMicrosecond);

// Five classes below the base, each with a map of its own.
template <int N>
class CLevel : public CLevel<N - 1>
{
public:
	CLevel() : CLevel<N - 1>()
	{
		static bool s_bDone = Register();
		(void)s_bDone;
	}
	static const char *Name()
	{
		static char name[16];
		snprintf(name, sizeof(name), "Level%d", N);
		return name;
	}
	vgui::PanelMessageMap *ClassMessageMap() override
	{
		static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap(Name());
		return s_pMap;
	}
	void Unrelated() {}

private:
	static bool Register()
	{
		vgui::ChainPanelMessageMap(Name(), CLevel<N - 1>::Name(), &Name);
		vgui::AddPanelMessageEntry(vgui::FindOrAddPanelMessageMap(Name()), "Unrelated", &CLevel::Unrelated, 0);
		return true;
	}
};

template <>
class CLevel<0> : public vgui::Panel
{
public:
	CLevel() : vgui::Panel(nullptr, "bench") {}
	static const char *Name() { return "Panel"; }
	void HandleKeyCodeTyped(vgui::KeyCode code) override { m_Sum += code; }
	long m_Sum = 0;
};

void BM_DispatchKeyCodeTypedThroughFiveMaps(benchmark::State &state)
{
	Connect();
	CLevel<5> *panel = new CLevel<5>();
	KeyValues *message = new KeyValues("KeyCodeTyped", "code", 3);
	panel->DispatchMessage(message, 0);
	if (panel->m_Sum != 3)
	{
		state.SkipWithError("the message did not reach the handler");
		return;
	}
	for (auto _ : state)
		panel->DispatchMessage(message, 0);
	benchmark::DoNotOptimize(panel->m_Sum);
	message->Destroy();
	delete panel;
}
BENCHMARK(BM_DispatchKeyCodeTypedThroughFiveMaps);

void BM_DirectVirtualCall(benchmark::State &state)
{
	Connect();
	CLevel<5> *panel = new CLevel<5>();
	vgui::Panel *base = panel;
	for (auto _ : state)
	{
		base->DispatchKeyCodeTyped(3);
		benchmark::ClobberMemory();
	}
	benchmark::DoNotOptimize(panel->m_Sum);
	delete panel;
}
BENCHMARK(BM_DirectVirtualCall);
} // namespace
