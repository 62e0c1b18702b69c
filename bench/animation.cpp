// Panel animation on the host's panel system: one AdvanceTo step of 250
// running animations of built-in variables (xpos, ypos, wide, tall,
// fgcolor, bgcolor, position, size), of 250 of a declared variable
// ("alpha": a KeyValues record per read and write), and of all 500, in µs
// per step with the allocations each step makes; the parse of a 2,000-line
// animation script beside the bare key-value text parse of a file of the
// same events and lines; and CHud::LookupIcon over 500 icons.
// Aims: ≤ 50 µs a step of 500, 0 allocations for built-in variables, the
// script parse ≥ 50 MB/s (the key-value parse's yardstick is 100 MB/s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "allocationcounter.h"
#include "client/hud/hud.h"
#include "countingnew.h"
#include "panels/animationcontroller.h"
#include "panels/panelprogram.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{
PanelProgramHost &Connect()
{
	return ConnectPanelProgram("animation");
}

const char *const kBuiltIn[] = {"xpos", "ypos", "wide", "tall", "fgcolor", "bgcolor", "position", "size"};

// A scene of 250 panels "p0" ... under a root, a controller, and one event
// "Run" that animates each panel's variable (built-in ones in turn, or
// "alpha") for a very long time. With both, 500 lines on the 250 panels.
struct Scene
{
	vgui::Panel *root = nullptr;
	vgui::AnimationController *controller = nullptr;

	Scene(bool builtIn, bool declared)
	{
		root = new vgui::Panel(nullptr, "root");
		root->AttachToParentHandle(Connect().system.GetRootPanel(2));
		root->PlaceAndResize(0, 0, 640, 480);
		std::string script = "event Run {\n";
		char line[128];
		for (int i = 0; i < 250; ++i)
		{
			char name[16];
			snprintf(name, sizeof(name), "p%d", i);
			new vgui::Panel(root, name);
			if (builtIn)
			{
				const char *variable = kBuiltIn[i % 8];
				snprintf(line, sizeof(line), "animate %s %s \"%s\" Linear 0 100000\n", name, variable,
					i % 8 < 4 || i % 8 >= 6 ? "300 200" : "10 20 30 40");
				script += line;
			}
			if (declared)
			{
				snprintf(line, sizeof(line), "animate %s alpha 0 Linear 0 100000\n", name);
				script += line;
			}
		}
		script += "}\n";
		controller = new vgui::AnimationController(root);
		controller->RefreshReferenceSize();
		controller->ParseScriptText(script.c_str(), static_cast<int>(script.size()));
		controller->AdvanceTo(0.0f);
		controller->PlaySequence("Run");
		controller->AdvanceTo(0.0f); // the start values are read
	}
	~Scene()
	{
		delete root;
		Connect().system.RunFrame();
	}
};

void AdvanceBench(benchmark::State &state, bool builtIn, bool declared)
{
	Connect();
	Scene scene(builtIn, declared);
	const int expected = (builtIn ? 250 : 0) + (declared ? 250 : 0);
	// The answer first: every line runs, and a step moves the values.
	scene.controller->AdvanceTo(1000.0f);
	vgui::Panel *first = scene.root->FindChildNamed("p0");
	int x, y;
	first->GetPlace(x, y);
	if (scene.controller->RunningAnimationCount() != expected ||
		(builtIn && x != 3) || (!builtIn && first->Opacity() != 252))
	{
		state.SkipWithError("the animations did not run as expected");
		return;
	}
	float time = 1000.0f;
	long allocations = 0;
	for (auto _ : state)
	{
		time += 0.001f;
		// Allocations through operator new and through the engine allocator
		// (containers); key-value records come from the key-value system's
		// pool through the engine allocator.
		CCountedAllocations counted;
		CAllocationCounter engineCounted;
		scene.controller->AdvanceTo(time);
		allocations += counted.Count() + engineCounted.Count();
	}
	state.counters["allocations_per_step"] =
		static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_AdvanceToBuiltInVariables(benchmark::State &state)
{
	AdvanceBench(state, true, false);
}
BENCHMARK(BM_AdvanceToBuiltInVariables)->Unit(benchmark::kMicrosecond);

void BM_AdvanceToDeclaredVariables(benchmark::State &state)
{
	AdvanceBench(state, false, true);
}
BENCHMARK(BM_AdvanceToDeclaredVariables)->Unit(benchmark::kMicrosecond);

void BM_AdvanceToBoth(benchmark::State &state)
{
	AdvanceBench(state, true, true);
}
BENCHMARK(BM_AdvanceToBoth)->Unit(benchmark::kMicrosecond);

// 2,000 lines: 100 events of 18 commands (two lines of braces each), and
// the same events and lines as a key-value file.
void ScriptTexts(std::string &script, std::string &keyValues)
{
	script.clear();
	keyValues = "\"Events\"\n{\n";
	for (int e = 0; e < 100; ++e)
	{
		char text[256];
		snprintf(text, sizeof(text), "event Event%d\n{\n", e);
		script += text;
		snprintf(text, sizeof(text), "\t\"Event%d\"\n\t{\n", e);
		keyValues += text;
		for (int c = 0; c < 18; ++c)
		{
			snprintf(text, sizeof(text), "\tanimate Panel%d %s \"255 %d 0 128\" Accel %d.25 0.5\n", c,
				c % 2 ? "fgcolor" : "bgcolor", c * 10, c);
			script += text;
			snprintf(text, sizeof(text), "\t\t\"animate\"\t\"Panel%d %s 255 %d 0 128 Accel %d.25 0.5\"\n", c,
				c % 2 ? "fgcolor" : "bgcolor", c * 10, c);
			keyValues += text;
		}
		script += "}\n";
		keyValues += "\t}\n";
	}
	keyValues += "}\n";
}

void BM_ParseScript(benchmark::State &state)
{
	Connect();
	std::string script, keyValues;
	ScriptTexts(script, keyValues);
	vgui::Panel *root = new vgui::Panel(nullptr, "root");
	root->AttachToParentHandle(Connect().system.GetRootPanel(2));
	vgui::AnimationController *controller = new vgui::AnimationController(root);
	controller->RefreshReferenceSize();
	if (!controller->ParseScriptText(script.c_str(), static_cast<int>(script.size())) ||
		controller->EventCount() != 100 || controller->EventAt(99).m_Commands.Count() != 18)
	{
		state.SkipWithError("the script did not parse into 100 events of 18 commands");
		delete root;
		return;
	}
	for (auto _ : state)
	{
		state.PauseTiming();
		delete controller;
		controller = new vgui::AnimationController(root);
		controller->RefreshReferenceSize();
		state.ResumeTiming();
		controller->ParseScriptText(script.c_str(), static_cast<int>(script.size()));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
	delete root;
	Connect().system.RunFrame();
}
BENCHMARK(BM_ParseScript)->Unit(benchmark::kMicrosecond);

void BM_KeyValuesParseOfTheSameLines(benchmark::State &state)
{
	std::string script, keyValues;
	ScriptTexts(script, keyValues);
	for (auto _ : state)
	{
		KeyValues *tree = new KeyValues("Events");
		tree->LoadFromText("events", keyValues.c_str());
		benchmark::DoNotOptimize(tree);
		tree->Destroy();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(keyValues.size()));
}
BENCHMARK(BM_KeyValuesParseOfTheSameLines)->Unit(benchmark::kMicrosecond);

void BM_LookupIcon(benchmark::State &state)
{
	Connect();
	CHud hud;
	std::vector<std::string> asked;
	for (int i = 0; i < 500; ++i)
	{
		CHudTexture record;
		snprintf(record.m_szShortName, sizeof(record.m_szShortName), "hud_icon_%d", i);
		snprintf(record.m_szTextureFile, sizeof(record.m_szTextureFile), "Default");
		hud.AddNamedIcon(record);
		char upper[64];
		snprintf(upper, sizeof(upper), "HUD_Icon_%d", (i * 7) % 500);
		asked.push_back(upper);
	}
	CHudTexture *icon = hud.LookupIcon("HUD_ICON_250");
	if (hud.IconCount() != 500 || !icon || std::string(icon->m_szShortName) != "hud_icon_250")
	{
		state.SkipWithError("the icons were not found by name");
		return;
	}
	size_t next = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(hud.LookupIcon(asked[next].c_str()));
		next = next + 1 == asked.size() ? 0 : next + 1;
	}
}
BENCHMARK(BM_LookupIcon);
} // namespace
