// The base panel: its textured backdrop stretched or tiled, and mouse
// events handed on to the parent only once asked.
#include "client/menus/basepanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/paneltesthost.h"

namespace
{
// A parent that notes the mouse events it is handed.
class CRecordingParent final : public vgui::Panel
{
public:
	explicit CRecordingParent(vgui::Panel *parent) : vgui::Panel(parent, "parent") {}
	// Each event is noted as text in order of arrival, so one comparison of the whole vector
	// checks the kinds, the arguments and the order together. Mouse codes are written as numbers,
	// which is why the expected strings are built with std::to_string.
	void HandleCursorMoved(int x, int y) override { m_Events.push_back("moved " + std::to_string(x) + " " + std::to_string(y)); }
	void HandleMousePressed(vgui::MouseCode code) override { m_Events.push_back("pressed " + std::to_string(code)); }
	void HandleMouseDoublePressed(vgui::MouseCode code) override { m_Events.push_back("double " + std::to_string(code)); }
	void HandleMouseReleased(vgui::MouseCode code) override { m_Events.push_back("released " + std::to_string(code)); }
	void HandleMouseWheeled(int delta) override { m_Events.push_back("wheel " + std::to_string(delta)); }
	std::vector<std::string> m_Events;
};

class BasePanelTest : public PanelTestHost
{
protected:
	// Runs a frame, then picks the texture records out of the journal in drawing order. The tiling
	// test gets nine records from one call and one from the next, so it relies on the journal not
	// carrying the earlier frame over.
	std::vector<CHostVGuiSurface::DrawRecord> Textured()
	{
		RunFrame();
		std::vector<CHostVGuiSurface::DrawRecord> found;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_TEXTURE)
				found.push_back(rec);
		}
		return found;
	}
};
} // namespace

TEST_F(BasePanelTest, ATiledBackdropCoversThePanelInTilesAndAStretchedOneInOne)
{
	System().Surface().DefineTexture("ui/tile", 30, 20);
	auto *panel = new CBasePanel(Root(), "base");
	panel->PlaceAndResize(0, 0, 70, 50);
	RunFrame(); // the scheme's colours first
	panel->SetForegroundColor(Color(1, 2, 3, 255));
	EXPECT_TRUE(panel->IsBasePanel());
	EXPECT_STREQ(panel->BasePanelName(), "CBasePanel");
	panel->SetBackdropTexture("ui/tile", true);
	// 70 x 50 in 30 x 20 tiles: three columns, three rows.
	const auto tiles = Textured();
	// 70 / 30 and 50 / 20 both round up to 3, giving 9 tiles. They come row by row: index 2 is the
	// third column, at 2 * 30 = 60, and index 3 starts the second row, at y 20.
	ASSERT_EQ(tiles.size(), 9u);
	EXPECT_EQ(tiles[2].m_FullX0, 60);
	EXPECT_EQ(tiles[3].m_FullY0, 20);
	EXPECT_EQ(tiles[0].m_Color, Color(1, 2, 3, 255)) << "in the foreground colour";

	panel->SetBackdropTexture("ui/tile", false);
	const auto one = Textured();
	ASSERT_EQ(one.size(), 1u);
	EXPECT_EQ(one[0].m_X1, 70);
	EXPECT_EQ(one[0].m_Y1, 50);
	delete panel;
}

TEST_F(BasePanelTest, MouseEventsReachTheParentOnlyWhenPassed)
{
	auto *parent = new CRecordingParent(Root());
	parent->PlaceAndResize(100, 50, 200, 200);
	auto *panel = new CBasePanel(parent, "base");
	panel->PlaceAndResize(10, 10, 50, 50);
	panel->HandleMousePressed(vgui::MOUSE_LEFT);
	// The frame gives a posted event the chance to arrive; without it an empty list would prove
	// little.
	RunFrame();
	EXPECT_TRUE(parent->m_Events.empty());

	panel->PassMouseToParent();
	// The child's (3, 4) becomes (3 + 10 + 100, 4 + 10 + 50) on the screen, and the parent at
	// (100, 50) takes its own corner off again, leaving (13, 14).
	panel->HandleCursorMoved(3, 4);
	panel->HandleMousePressed(vgui::MOUSE_LEFT);
	panel->HandleMouseDoublePressed(vgui::MOUSE_RIGHT);
	panel->HandleMouseReleased(vgui::MOUSE_LEFT);
	panel->HandleMouseWheeled(-2);
	RunFrame();
	// The move goes in screen coordinates (113, 64), which the parent takes
	// back to its own.
	EXPECT_EQ(parent->m_Events,
		(std::vector<std::string>{"moved 13 14", "pressed " + std::to_string(vgui::MOUSE_LEFT),
			"double " + std::to_string(vgui::MOUSE_RIGHT), "released " + std::to_string(vgui::MOUSE_LEFT), "wheel -2"}));
	delete parent;
}
