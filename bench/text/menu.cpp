// Laying out a 200-item menu on the host's panel system: one layout pass
// (rows, separators, the scroll bar's window and the menu's size) and one
// with the width recomputed from every item's content, as arming an item
// does. The menu does not fit the 480-pixel screen, so the scroll bar shows
// 20 rows. Aim: ≤ 0.2 ms a layout (the frame is 16.7 ms).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "panels/menu.h"
#include "panels/menuitem.h"
#include "panels/panelprogram.h"
#include "panels/scrollbar.h"

namespace
{
PanelProgramHost &Connect()
{
	static bool s_Schemed = false;
	PanelProgramHost &host = ConnectPanelProgram("menu");
	if (!s_Schemed)
	{
		s_Schemed = true;
		host.system.Services().LoadScheme("Default", R"("Scheme"
{
	"BaseSettings" { "Menu.TextColor" "200 200 200 255" "Menu.BgColor" "40 40 40 255" "Menu.TextInset" "6" }
	"Fonts" { "Default" { "1" { "tall" "16" } } "Marlett" { "1" { "tall" "14" } } }
})");
	}
	return host;
}

// A shown menu of 200 items (every tenth checkable, a separator after every
// twentieth) under a full-screen root, its scheme applied.
struct MenuScene
{
	vgui::Panel *root = nullptr;
	vgui::Menu *menu = nullptr;

	MenuScene()
	{
		PanelProgramHost &host = Connect();
		root = new vgui::Panel(nullptr, "root");
		root->AttachToParentHandle(host.system.GetRootPanel(2));
		root->PlaceAndResize(0, 0, 640, 480);
		menu = new vgui::Menu(root, "menu");
		for (int i = 0; i < 200; ++i)
		{
			char text[32];
			snprintf(text, sizeof(text), "Menu item number %d", i);
			if (i % 10 == 0)
				menu->AddCheckableTextItem(text, root);
			else
				menu->AddTextItem(text, root);
			if (i % 20 == 19)
				menu->AddSeparator();
		}
		menu->SetVisibleState(true);
		host.system.RunFrame();
	}
	~MenuScene()
	{
		delete root;
		Connect().system.RunFrame();
	}
	// The answer: 20 rows of 22 pixels and the separator after the 20th in
	// the 460 pixels the work area leaves, and the scroll bar beside them.
	bool LaidOutRight()
	{
		const bool right = menu->ShownRowCount() == 20 && menu->Height() == 20 * 22 + 3 &&
						   menu->ScrollBarOf()->IsVisibleState();
		if (!right)
			fprintf(stderr, "menu: %d rows, %d pixels tall\n", menu->ShownRowCount(), menu->Height());
		return right;
	}
};

void BM_MenuLayout200(benchmark::State &state)
{
	MenuScene scene;
	scene.menu->RequestLayout(true, false);
	if (!scene.LaidOutRight())
	{
		state.SkipWithError("the menu was not laid out as expected");
		return;
	}
	for (auto _ : state)
		scene.menu->RequestLayout(true, false);
}
BENCHMARK(BM_MenuLayout200)->Unit(benchmark::kMicrosecond);

void BM_MenuRecalculateWidthAndLayout200(benchmark::State &state)
{
	MenuScene scene;
	scene.menu->RecalculateWidthAndLayout();
	if (!scene.LaidOutRight())
	{
		state.SkipWithError("the menu was not laid out as expected");
		return;
	}
	for (auto _ : state)
		scene.menu->RecalculateWidthAndLayout();
}
BENCHMARK(BM_MenuRecalculateWidthAndLayout200)->Unit(benchmark::kMicrosecond);
} // namespace
