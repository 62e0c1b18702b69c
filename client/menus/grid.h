// vgui::CGrid: a panel that lays child panels out in columns and rows. Cells
// are stored row by row (column + row x columns), each holding a panel and a
// row-line record (kept in the row's first cell). Column left edges start at
// the horizontal spacing and each next one is the previous edge + width +
// spacing; row top edges likewise with the vertical spacing. Layout places
// each cell's panel at its column's left edge and row's top edge with the
// column's width and row's height. A visible row line is a strip one pixel
// high across the grid, `offset` pixels above the row's bottom plus the
// vertical spacing. Out-of-range cells, columns and rows are refused.
#pragma once

#include <vector>

#include "panels/panel.h"
#include "tier1/color.h"

namespace vgui
{
class CGrid : public Panel
{
public:
	CGrid(Panel *parent, const char *name);
	~CGrid() override;

	static const char *StaticClassName() { return "CGrid"; }
	PanelMessageMap *ClassMessageMap() override;

	// Frees the old cells, makes columns x rows empty ones (row lines
	// hidden) and zeroes every width, height and edge; false (nothing kept)
	// for a negative count, more than 65,536 cells or an allocation that
	// fails.
	bool SetDimensions(int columns, int rows);
	int ColumnCount() const { return m_nColumns; }
	int RowCount() const { return m_nRows; }

	// Detaches the panel that was in the cell, keeps the new one and
	// parents it to the grid.
	bool SetEntry(int column, int row, Panel *panel);
	Panel *GetEntry(int column, int row);

	bool SetColumnWidth(int column, int width);
	bool SetRowHeight(int row, int height);
	int GetColumnWidth(int column);
	int GetRowHeight(int row);
	int GetColumnLeft(int column);
	int GetRowTop(int row);
	// Copies another grid's column widths; false when its column count
	// differs.
	bool CopyColumnWidths(CGrid *other);
	// Each row's height becomes its tallest panel's.
	void AutoSetRowHeights();
	void SetSpacing(int horizontal, int vertical);

	// The first cell whose panel contains the local point, columns in order
	// and rows within each; -1, -1 for none.
	void GetCellAtPoint(int x, int y, int &column, int &row);

	// Offset and colour are kept only when the line is made visible.
	bool SetRowUnderline(int row, bool visible, int offset, int r, int g, int b, int a);

	void DoLayout() override;
	void PaintContents() override;

private:
	struct RowLine
	{
		bool visible = false;
		unsigned short colour[4] = {};
		int offset = 0;
	};
	struct Cell
	{
		Panel *panel = nullptr;
		RowLine line;
	};
	bool IsCell(int column, int row) const { return column >= 0 && column < m_nColumns && row >= 0 && row < m_nRows; }
	Cell &CellAt(int column, int row) { return m_Cells[static_cast<size_t>(column + row * m_nColumns)]; }
	void Clear();
	void CalcColumnLefts();
	void CalcRowTops();

	int m_nColumns = 0;
	int m_nRows = 0;
	std::vector<Cell> m_Cells;
	std::vector<int> m_ColumnWidths, m_ColumnLefts;
	std::vector<int> m_RowHeights, m_RowTops;
	int m_nHorizontalSpacing = 0;
	int m_nVerticalSpacing = 0;
	bool m_bLayoutNeeded = false;
};
} // namespace vgui
