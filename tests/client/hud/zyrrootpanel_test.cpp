// The game root panel: made under the engine's client panel, full screen,
// painting nothing; its handle answers 0 before it is made and after it is
// destroyed, and destroying twice is harmless.
#include "client/hud/zyrrootpanel.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/core/engineinterfaces.h"
#include "hud/drawntexts.h"
#include "panels/paneltesthost.h"

namespace
{
class ZyrRootPanelTest : public PanelTestHost
{
};

TEST_F(ZyrRootPanelTest, TheRootHangsUnderTheClientPanelAndItsHandleLivesFromCreateToDestroy)
{
	CClientPanelVGui engineVGui(System());
	IEngineVGui *before = enginevgui;
	enginevgui = &engineVGui;
	EXPECT_EQ(ZyrRootPanelHandle(), 0u);
	RunFrame();
	const std::vector<CHostVGuiSurface::DrawRecord> without = Journal();
	CreateZyrRootPanel();
	C_ZYRRootPanel *root = ZyrRootPanel();
	ASSERT_NE(root, nullptr);
	EXPECT_NE(ZyrRootPanelHandle(), 0u);
	EXPECT_EQ(static_cast<uintp>(root->ParentHandle()), System().GetRootPanel(2));
	EXPECT_STREQ(root->PanelName(), "ZYR Root Panel");
	int x, y, wide, tall;
	root->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 0);
	EXPECT_EQ(wide, 640);
	EXPECT_EQ(tall, 480);
	EXPECT_EQ(System().TickSignalCount(), 1) << "ticked every frame";
	RunFrame();
	EXPECT_EQ(Journal().size(), without.size()) << "the root paints nothing";
	DestroyZyrRootPanel();
	EXPECT_EQ(ZyrRootPanelHandle(), 0u);
	EXPECT_EQ(ZyrRootPanel(), nullptr);
	DestroyZyrRootPanel();
	enginevgui = before;
}
} // namespace
