// Control-settings files and the HUD's element pass on the host's panel
// system: LoadLayoutFile of a 200-control .res (labels and plain panels,
// created through the factories, then their settings) into an editable
// panel, beside the bare KeyValues parse of the same text (yardstick: 100
// MB/s of key-value text; aim: the load at most 3x the parse); and
// CHud::UpdateElementVisibility over 27 elements with a local player, with
// the allocations it makes (none expected).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudelement.h"
#include "client/player/baseplayer.h"
#include "countingnew.h"
#include "fakeengineclient.h"
#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "panels/panelprogram.h"
#include "panels/controls.h"
#include "panels/editablepanel.h"
#include "tier1/keyvalues.h"

namespace
{
// The program's panel host, with the default scheme (at the first call).
PanelProgramHost &Connect()
{
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("layout");
		host.system.Services().LoadScheme("Default", R"("Scheme" { "Fonts" { "Default" { "tall" "16" } } })");
		return host;
	}();
	return s_Host;
}

// 200 sections: every other one a label, the rest plain panels, each with
// position, size, pinning and a few flags.
std::string LayoutText()
{
	std::string text = "\"resource/bench.res\"\n{\n";
	char section[512];
	for (int i = 0; i < 200; ++i)
	{
		snprintf(section, sizeof(section),
			"\t\"control%d\"\n\t{\n\t\t\"ControlName\"\t\"%s\"\n\t\t\"xpos\"\t\"%s%d\"\n\t\t\"ypos\"\t\"%d\"\n"
			"\t\t\"wide\"\t\"%d\"\n\t\t\"tall\"\t\"%d\"\n\t\t\"PinCorner\"\t\"%d\"\n\t\t\"visible\"\t\"1\"\n"
			"\t\t\"enabled\"\t\"1\"\n\t\t\"tabPosition\"\t\"%d\"\n%s\t}\n",
			i, i % 2 ? "Label" : "Panel", i % 3 ? "" : "r", i * 3 % 600, i * 2 % 460, 40 + i % 50, 12 + i % 8,
			i % 4, i % 10, i % 2 ? "\t\t\"labelText\"\t\"A label of the dialog\"\n\t\t\"textAlignment\"\t\"center\"\n" : "");
		text += section;
	}
	text += "}\n";
	return text;
}

void BM_KeyValuesParse(benchmark::State &state)
{
	Connect();
	const std::string text = LayoutText();
	for (auto _ : state)
	{
		KeyValues *record = new KeyValues("resource/bench.res");
		record->LoadFromText("resource/bench.res", text.c_str());
		benchmark::DoNotOptimize(record);
		record->Destroy();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_KeyValuesParse)->Unit(benchmark::kMicrosecond);

void BM_LoadLayoutFile(benchmark::State &state)
{
	Connect();
	const std::string text = LayoutText();
	Connect().fileSystem.AddFile("resource/bench.res", text);
	vgui::EditablePanel *dialog = new vgui::EditablePanel(nullptr, "dialog");
	dialog->AttachToParentHandle(Connect().system.GetRootPanel(2));
	dialog->PlaceAndResize(0, 0, 640, 480);
	dialog->LoadLayoutFile("resource/bench.res");
	if (dialog->ChildCount() != 200)
	{
		state.SkipWithError("the file did not make 200 controls");
		delete dialog;
		return;
	}
	for (auto _ : state)
		dialog->LoadLayoutFile("resource/bench.res");
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
	delete dialog;
	Connect().system.RunFrame();
}
BENCHMARK(BM_LoadLayoutFile)->Unit(benchmark::kMicrosecond);

class CBenchElement : public CHudElement, public vgui::Panel
{
public:
	CBenchElement(vgui::Panel *parent, int bits) : CHudElement("CHudBench"), vgui::Panel(parent, "HudBench")
	{
		SetHideFlags(bits);
	}
};

void BM_UpdateElementVisibility(benchmark::State &state)
{
	Connect();
	CFakeEngineClient fakeEngine;
	IEngineClient *engineBefore = engine;
	engine = &fakeEngine;
	C_BasePlayer *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	player->m_iHealth = 100;
	player->m_Local.m_bWearingSuit = true;
	player->m_Local.m_iHideHUD = 0x8;
	C_BaseEntity::SetLocalPlayerEntity(player);
	vgui::EditablePanel *viewport = new vgui::EditablePanel(nullptr, "viewport");
	viewport->AttachToParentHandle(Connect().system.GetRootPanel(2));
	std::vector<CBenchElement *> elements;
	for (int i = 0; i < 27; ++i)
	{
		elements.push_back(new CBenchElement(viewport, (i % 3) == 0 ? 0x8 : (i % 3 == 1 ? 0x10 : 0)));
		gHUD.AppendElement(elements.back());
	}
	long allocations = 0;
	for (auto _ : state)
	{
		{
			CCountedAllocations counted;
			gHUD.UpdateElementVisibility();
			allocations += counted.Count();
		}
		// Flip the mask so that the pass shows and hides panels every time.
		player->m_Local.m_iHideHUD ^= 0x8;
	}
	state.counters["allocations_per_pass"] =
		static_cast<double>(allocations) / static_cast<double>(state.iterations());
	for (CBenchElement *element : elements)
		delete element;
	delete viewport;
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	player->ReleaseObject();
	engine = engineBefore;
	Connect().system.RunFrame();
}
BENCHMARK(BM_UpdateElementVisibility)->Unit(benchmark::kNanosecond);
} // namespace
