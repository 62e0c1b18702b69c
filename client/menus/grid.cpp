/*
 * Keeps column widths and row heights apart from the panels and turns them into edges whenever a
 * size or the spacing changes. Such a change, or a new cell panel, only marks the layout as
 * needed; the next paint then places the panels before drawing the row lines, so many changes cost
 * one pass. The dimensions come first, because the cell, column and row setters refuse indexes
 * outside them. Cells point to panels that the grid parents to itself but does not delete through
 * its cells.
 */
#include "client/menus/grid.h"

#include <algorithm>
#include <new>

#include "engine/vgui/isurface.h"
#include "panels/controls.h"
#include "panels/messagemap.h"

namespace vgui
{
namespace
{
constexpr size_t kMaxCells = 65536;
} // namespace

CGrid::CGrid(Panel *parent, const char *name) : Panel(parent, name)
{
	static bool s_Declared = (ChainPanelMessageMap("CGrid", "Panel", &StaticClassName), true);
	(void)s_Declared;
}

CGrid::~CGrid()
{
	Clear();
}

PanelMessageMap *CGrid::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("CGrid");
	return s_pMap;
}

// Only forgets the cell panels: it neither detaches nor deletes them. The spacing is kept for the
// next dimensions.
void CGrid::Clear()
{
	m_Cells.clear();
	m_ColumnWidths.clear();
	m_ColumnLefts.clear();
	m_RowHeights.clear();
	m_RowTops.clear();
	m_nColumns = m_nRows = 0;
}

// Whatever the result, the old cells are gone. Zero columns or rows is accepted and gives a grid
// without cells.
bool CGrid::SetDimensions(int columns, int rows)
{
	Clear();
	if (columns < 0 || rows < 0)
		return false;
	const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
	// A grid is a screenful of panels: a count far past that is refused as
	// an allocation that fails, before the allocator is asked.
	if (cells > kMaxCells)
		return false;
	try
	{
		m_Cells.resize(cells);
		m_ColumnWidths.assign(static_cast<size_t>(columns), 0);
		m_ColumnLefts.assign(static_cast<size_t>(columns), 0);
		m_RowHeights.assign(static_cast<size_t>(rows), 0);
		m_RowTops.assign(static_cast<size_t>(rows), 0);
	}
	catch (const std::bad_alloc &)
	{
		// A later vector can fail after earlier ones have grown, so all are emptied. The counts
		// are set only after every allocation succeeds and so never exceed the stored arrays.
		Clear();
		return false;
	}
	m_nColumns = columns;
	m_nRows = rows;
	return true;
}

bool CGrid::SetEntry(int column, int row, Panel *panel)
{
	if (!IsCell(column, row))
		return false;
	Cell &cell = CellAt(column, row);
	// Setting the same panel again does not detach it first. A null panel empties the cell.
	if (cell.panel && cell.panel != panel)
		cell.panel->AttachToParent(nullptr);
	cell.panel = panel;
	if (panel)
		panel->AttachToParent(this);
	m_bLayoutNeeded = true;
	return true;
}

Panel *CGrid::GetEntry(int column, int row)
{
	return IsCell(column, row) ? CellAt(column, row).panel : nullptr;
}

void CGrid::CalcColumnLefts()
{
	// With spacing 4 and widths 100, 50 and 80 the left edges are 4, 108 and 162.
	int left = m_nHorizontalSpacing;
	for (int column = 0; column < m_nColumns; ++column)
	{
		m_ColumnLefts[static_cast<size_t>(column)] = left;
		left += m_ColumnWidths[static_cast<size_t>(column)] + m_nHorizontalSpacing;
	}
}

void CGrid::CalcRowTops()
{
	int top = m_nVerticalSpacing;
	for (int row = 0; row < m_nRows; ++row)
	{
		m_RowTops[static_cast<size_t>(row)] = top;
		top += m_RowHeights[static_cast<size_t>(row)] + m_nVerticalSpacing;
	}
}

bool CGrid::SetColumnWidth(int column, int width)
{
	if (column < 0 || column >= m_nColumns)
		return false;
	m_ColumnWidths[static_cast<size_t>(column)] = width;
	// A new width moves every column to its right, so all edges are worked out again.
	CalcColumnLefts();
	m_bLayoutNeeded = true;
	return true;
}

bool CGrid::SetRowHeight(int row, int height)
{
	if (row < 0 || row >= m_nRows)
		return false;
	m_RowHeights[static_cast<size_t>(row)] = height;
	CalcRowTops();
	m_bLayoutNeeded = true;
	return true;
}

int CGrid::GetColumnWidth(int column)
{
	return column >= 0 && column < m_nColumns ? m_ColumnWidths[static_cast<size_t>(column)] : 0;
}

int CGrid::GetRowHeight(int row)
{
	return row >= 0 && row < m_nRows ? m_RowHeights[static_cast<size_t>(row)] : 0;
}

int CGrid::GetColumnLeft(int column)
{
	return column >= 0 && column < m_nColumns ? m_ColumnLefts[static_cast<size_t>(column)] : 0;
}

int CGrid::GetRowTop(int row)
{
	return row >= 0 && row < m_nRows ? m_RowTops[static_cast<size_t>(row)] : 0;
}

bool CGrid::CopyColumnWidths(CGrid *other)
{
	if (!other || other->m_nColumns != m_nColumns)
		return false;
	m_ColumnWidths = other->m_ColumnWidths;
	// The edges are not copied, because this grid's own spacing may differ from the other's.
	CalcColumnLefts();
	m_bLayoutNeeded = true;
	return true;
}

// Reads the panels' present heights, so they must be set beforehand. Layout later stretches each
// panel to its row's height, so calling this again keeps the row as tall until the panels are
// resized. A row without panels becomes 0 high.
void CGrid::AutoSetRowHeights()
{
	for (int row = 0; row < m_nRows; ++row)
	{
		int tallest = 0;
		for (int column = 0; column < m_nColumns; ++column)
		{
			if (Panel *panel = CellAt(column, row).panel)
				tallest = std::max(tallest, panel->Height());
		}
		m_RowHeights[static_cast<size_t>(row)] = tallest;
	}
	CalcRowTops();
	m_bLayoutNeeded = true;
}

void CGrid::SetSpacing(int horizontal, int vertical)
{
	m_nHorizontalSpacing = horizontal;
	m_nVerticalSpacing = vertical;
	CalcColumnLefts();
	CalcRowTops();
	m_bLayoutNeeded = true;
}

// Tests where the panels actually are, not the column and row edges, so gaps and empty cells give
// -1, -1. The right and bottom bounds are exclusive: a panel at x 10 and 20 wide covers 10 to 29.
void CGrid::GetCellAtPoint(int x, int y, int &column, int &row)
{
	for (int c = 0; c < m_nColumns; ++c)
	{
		for (int r = 0; r < m_nRows; ++r)
		{
			Panel *panel = CellAt(c, r).panel;
			if (!panel)
				continue;
			int px = 0, py = 0, wide = 0, tall = 0;
			panel->GetPlacement(px, py, wide, tall);
			if (x >= px && x < px + wide && y >= py && y < py + tall)
			{
				column = c;
				row = r;
				return;
			}
		}
	}
	column = row = -1;
}

// The line is kept in the row's first cell, so a grid without columns has no place for it. Hiding
// keeps the old offset and colour. No layout is requested, as the paint reads the line directly.
bool CGrid::SetRowUnderline(int row, bool visible, int offset, int r, int g, int b, int a)
{
	if (row < 0 || row >= m_nRows || m_nColumns == 0)
		return false;
	RowLine &line = CellAt(0, row).line;
	line.visible = visible;
	if (visible)
	{
		line.offset = offset;
		line.colour[0] = static_cast<unsigned short>(r);
		line.colour[1] = static_cast<unsigned short>(g);
		line.colour[2] = static_cast<unsigned short>(b);
		line.colour[3] = static_cast<unsigned short>(a);
	}
	return true;
}

void CGrid::DoLayout()
{
	for (int row = 0; row < m_nRows; ++row)
	{
		for (int column = 0; column < m_nColumns; ++column)
		{
			if (Panel *panel = CellAt(column, row).panel)
				panel->PlaceAndResize(m_ColumnLefts[static_cast<size_t>(column)], m_RowTops[static_cast<size_t>(row)],
					m_ColumnWidths[static_cast<size_t>(column)], m_RowHeights[static_cast<size_t>(row)]);
		}
	}
	m_bLayoutNeeded = false;
}

void CGrid::PaintContents()
{
	// Done before the surface check, so the panels are placed even when nothing can be drawn.
	if (m_bLayoutNeeded)
		DoLayout();
	ISurface *surface = SurfaceService();
	// With rows but no columns there is no first cell to read a line from.
	if (!surface || m_nColumns == 0)
		return;
	for (int row = 0; row < m_nRows; ++row)
	{
		const RowLine &line = CellAt(0, row).line;
		if (!line.visible)
			continue;
		// For a row at 4, 20 high, with vertical spacing 4, y is 28, the next row's top. Offset 0
		// fills 27 to 28, the last pixel of the gap, and offset 2 fills 25 to 26.
		const int y = m_RowTops[static_cast<size_t>(row)] + m_RowHeights[static_cast<size_t>(row)] + m_nVerticalSpacing;
		surface->DrawSetColor(line.colour[0], line.colour[1], line.colour[2], line.colour[3]);
		surface->DrawFilledRect(0, y - line.offset - 1, Width(), y - line.offset);
	}
}
} // namespace vgui
