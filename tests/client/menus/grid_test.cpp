// The grid: dimensions and their refusals, edges from widths and spacing,
// layout, the cell under a point and the row lines.
#include "client/menus/grid.h"

#include <gtest/gtest.h>

#include "panels/paneltesthost.h"

namespace
{
// Drives a 300 by 200 grid through its setters and checks the refusals, the computed edges and the
// drawn row lines. Each test sets the dimensions before filling cells or sizing rows and columns,
// because those calls are checked against the counts. Placement and drawing are read after a frame
// has run.
class GridTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pGrid = new vgui::CGrid(Root(), "grid");
		m_pGrid->PlaceAndResize(0, 0, 300, 200);
	}
	void TearDown() override
	{
		delete m_pGrid;
		PanelTestHost::TearDown();
	}
	vgui::CGrid *m_pGrid = nullptr;
};
} // namespace

TEST_F(GridTest, DimensionsRefuseBadCountsAndOutOfRangeCells)
{
	EXPECT_FALSE(m_pGrid->SetDimensions(-1, 2));
	// The product, 10,000,000,000, does not fit in a 32-bit int.
	EXPECT_FALSE(m_pGrid->SetDimensions(100000, 100000)) << "far past a screenful";
	EXPECT_EQ(m_pGrid->ColumnCount(), 0);
	ASSERT_TRUE(m_pGrid->SetDimensions(3, 2));
	auto *cell = new vgui::Panel(nullptr, "cell");
	// With 3 columns and 2 rows the valid indices are 0 to 2 and 0 to 1, column first.
	EXPECT_FALSE(m_pGrid->SetEntry(3, 0, cell));
	EXPECT_FALSE(m_pGrid->SetEntry(0, 2, cell));
	EXPECT_FALSE(m_pGrid->SetEntry(-1, 0, cell));
	EXPECT_FALSE(m_pGrid->SetColumnWidth(3, 10));
	EXPECT_FALSE(m_pGrid->SetRowHeight(-1, 10));
	EXPECT_FALSE(m_pGrid->SetRowUnderline(2, true, 0, 1, 1, 1, 1));
	EXPECT_TRUE(m_pGrid->SetEntry(2, 1, cell));
	EXPECT_EQ(cell->ParentPanel(), m_pGrid);
	// A new panel in the cell detaches the old one.
	auto *next = new vgui::Panel(nullptr, "next");
	EXPECT_TRUE(m_pGrid->SetEntry(2, 1, next));
	EXPECT_EQ(cell->ParentPanel(), nullptr);
	// The detached cell has no parent left to free it, so the test does.
	delete cell;
}

TEST_F(GridTest, EdgesFollowWidthsAndSpacingAndLayoutPlacesTheCells)
{
	ASSERT_TRUE(m_pGrid->SetDimensions(2, 2));
	m_pGrid->SetSpacing(5, 3);
	m_pGrid->SetColumnWidth(0, 40);
	m_pGrid->SetColumnWidth(1, 60);
	auto *a = new vgui::Panel(nullptr, "a");
	auto *b = new vgui::Panel(nullptr, "b");
	a->Resize(10, 25);
	b->Resize(10, 12);
	m_pGrid->SetEntry(0, 0, a);
	m_pGrid->SetEntry(1, 1, b);
	// Row heights come from the cells, 25 and 12, so the panels must be sized and entered first.
	m_pGrid->AutoSetRowHeights();
	EXPECT_EQ(m_pGrid->GetColumnLeft(0), 5);
	EXPECT_EQ(m_pGrid->GetColumnLeft(1), 5 + 40 + 5);
	EXPECT_EQ(m_pGrid->GetRowTop(1), 3 + 25 + 3);
	EXPECT_EQ(m_pGrid->GetRowHeight(1), 12);
	RunFrame();
	int x, y, wide, tall;
	b->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(x, 50);
	EXPECT_EQ(y, 31);
	EXPECT_EQ(wide, 60);
	EXPECT_EQ(tall, 12);

	int column = 0, row = 0;
	// Column 1 spans 50 to 110 and row 1 spans 31 to 43. The point (2, 2) below lies in the
	// spacing before the first cell, hence -1 for both.
	m_pGrid->GetCellAtPoint(55, 35, column, row);
	EXPECT_EQ(column, 1);
	EXPECT_EQ(row, 1);
	m_pGrid->GetCellAtPoint(2, 2, column, row);
	EXPECT_EQ(column, -1);
	EXPECT_EQ(row, -1);

	vgui::CGrid other(nullptr, "other");
	ASSERT_TRUE(other.SetDimensions(2, 1));
	// Row counts may differ, here 1 against 2, but the column counts must match.
	EXPECT_TRUE(other.CopyColumnWidths(m_pGrid));
	EXPECT_EQ(other.GetColumnWidth(1), 60);
	vgui::CGrid three(nullptr, "three");
	ASSERT_TRUE(three.SetDimensions(3, 1));
	EXPECT_FALSE(three.CopyColumnWidths(m_pGrid));
}

TEST_F(GridTest, AVisibleRowLineIsAOnePixelStripAboveTheRowsBottom)
{
	ASSERT_TRUE(m_pGrid->SetDimensions(1, 2));
	m_pGrid->SetSpacing(0, 2);
	m_pGrid->SetRowHeight(0, 20);
	m_pGrid->SetRowHeight(1, 20);
	m_pGrid->SetRowUnderline(0, true, 4, 10, 20, 30, 255);
	// Hiding keeps nothing but the flag; the row stays without a line.
	m_pGrid->SetRowUnderline(1, false, 9, 1, 1, 1, 1);
	RunFrame();
	int strips = 0;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		if (rec.m_Kind != CHostVGuiSurface::RECORD_FILL || rec.m_Color != Color(10, 20, 30, 255))
			continue;
		++strips;
		// y = top 2 + height 20 + spacing 2 = 24; the strip is 24 - 4 - 1 .. 24 - 4.
		EXPECT_EQ(rec.m_Y0, 19);
		EXPECT_EQ(rec.m_Y1, 20);
		// No column width is set, so the strip spans the grid's own width.
		EXPECT_EQ(rec.m_X1, 300);
	}
	// Without this count the test would pass when no strip was drawn at all.
	EXPECT_EQ(strips, 1);
}
