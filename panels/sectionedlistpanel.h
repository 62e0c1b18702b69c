// vgui::SectionedListPanel: rows grouped into sections, each section with a
// header row and its own columns. Every row (vgui::CItemButton) keeps its own
// copy of a KeyValues record; a text cell shows the record's value under its
// column's name, an image cell (column flag 0x02) the collection image whose
// index the record holds there. Rows are kept sorted per section by the
// section's comparison function (rows it ranks equal keep the order they
// were added in; a section without one lists rows in that order). A section
// without rows shows no header unless pinned. Rows whose section matches no
// section are not shown and not counted.
//
// Item IDs are positions in the list of live rows and are reused once a row
// is dropped or every row recycled; recycled row panels wait hidden for
// reuse. Invalid IDs and unknown sections do nothing and answer false, null,
// 0 or -1.
//
// Layout: rows and headers are stacked from y 5, 5 pixels in from either
// side; each header is H tall (its font's height + 7, 20 without a font),
// each row the line spacing (20 unless "linespacing" says otherwise), and
// 8 pixels follow each shown section. MeasureContent answers the height the
// whole content needs; the owner (the scoreboard) grows to it.
//
// When the content is taller than the list, a vertical scroll bar appears
// at the right and rows scroll under it (the wheel moves 60 pixels a notch).
// Up and down select the neighbouring row, page up and down move by a
// list's height of rows (a header counts as two), each bringing the row into
// view. A panel may be laid over one cell while it is edited; keys and the
// wheel then go to the list's parent.
#pragma once

#include <vector>

#include "panels/label.h"

class KeyValues;

namespace vgui
{
class ImageCollection;
class ScrollBar;
class SectionedListPanel;
class TextImage;

// A section's header row: one text image per column, drawn with a one-pixel
// divider line under it.
class CSectionHeader : public Label
{
public:
	CSectionHeader(SectionedListPanel *list, const char *name, int sectionId);
	CSectionHeader(SectionedListPanel *list, const wchar *name, int sectionId);
	~CSectionHeader() override;
	static const char *StaticClassName() { return "CSectionHeader"; }
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void PaintContents() override;
	void DoLayout() override;
	void SetDividerColor(Color color) { m_DividerColor = color; }
	int SectionId() const { return m_iSectionId; }

private:
	void Construct();
	void DropCellImages();
	int m_iSectionId;
	Color m_DividerColor;
	SectionedListPanel *m_pList;
	std::vector<TextImage *> m_CellTexts;
};

// One row: its record, colours and the text images of its cells.
class CItemButton : public Label
{
public:
	CItemButton(SectionedListPanel *list, int itemId);
	~CItemButton() override;
	static const char *StaticClassName() { return "CItemButton"; }
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void PaintBackdrop() override;
	void DoLayout() override;
	void HandleSetFocus() override;
	void HandleKillFocus() override;
	void HandleMousePressed(MouseCode code) override;
	void HandleMouseDoublePressed(MouseCode code) override;
	virtual void SetCustomColorFlag(bool state) { m_bCustomColors = state; }

	int ItemId() const { return m_iItemId; }
	void SetItemId(int id) { m_iItemId = id; }
	int SectionId() const { return m_iSectionId; }
	// A changed section empties the cells (their columns differ).
	void SetSectionId(int id);
	KeyValues *Data() { return m_pData; }
	// Keeps a copy of the record (the old one is destroyed).
	void SetData(KeyValues *data);
	bool IsSelected() const { return m_bSelected; }
	void SetSelected(bool state);
	// Empties the image slots and deletes the cells' text images.
	void ClearCells();
	// The colour a text cell of these flags is drawn in.
	Color CellTextColor(int flags);
	// x and width of a column's cell inside the row; false when the column
	// shows nothing (only cells with an image advance x).
	bool CellBounds(int column, int &x, int &wide);

private:
	// The row has the key focus or the focus lies inside it.
	bool HoldsFocus();
	SectionedListPanel *m_pList;
	int m_iItemId;
	int m_iSectionId = -1;
	KeyValues *m_pData = nullptr;
	Color m_TextColor;
	Color m_BgColor;
	Color m_BrightTextColor;
	Color m_SelectedTextColor;
	Color m_OutOfFocusSelectedTextColor;
	Color m_SelectedBgColor;
	Color m_OutOfFocusSelectedBgColor;
	std::vector<TextImage *> m_CellTexts;
	bool m_bSelected = false;
	bool m_bCustomColors = false;
};

class SectionedListPanel : public Panel
{
public:
	// True when item a must come before item b.
	typedef bool (*SortFunc)(SectionedListPanel *list, int itemA, int itemB);

	// Column flag bits.
	enum
	{
		COLUMN_IMAGE_HEADER = 0x01, // the header cell shows no text
		COLUMN_IMAGE = 0x02, // cells index the image collection
		COLUMN_BRIGHT = 0x04,
		COLUMN_CENTER = 0x08,
		COLUMN_RIGHT = 0x10,
	};

	SectionedListPanel(Panel *parent, const char *name);
	~SectionedListPanel() override;
	static const char *StaticClassName() { return "SectionedListPanel"; }
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;

	virtual void InsertSectionWide(int sectionId, const wchar *name, SortFunc sort);
	virtual void InsertSection(int sectionId, const char *name, SortFunc sort);
	virtual void ClearSections();
	// By position in the order sections were added, not by ID.
	virtual void SetSectionColor(int position, Color color);
	virtual void SetSectionPinned(int position, bool pinned);
	// Name at most 31 characters, header text at most 63.
	virtual bool AppendColumn(int sectionId, const char *name, const wchar *header, int flags, int width);
	// The text is a localisation token when the localisation knows it.
	virtual bool AppendColumnLocalized(int sectionId, const char *name, const char *text, int flags, int width);
	virtual bool SetColumnHeaderText(int sectionId, const char *name, const wchar *text);
	virtual int InsertItem(int sectionId, KeyValues *data);
	virtual bool UpdateItem(int itemId, int sectionId, KeyValues *data);
	virtual bool DropItem(int itemId);
	virtual void ClearItems() { RecycleAllItems(); }
	virtual void RecycleAllItems();
	virtual void SetItemColor(int itemId, Color color);
	virtual int ColumnCount(int sectionId);
	virtual const char *ColumnName(int sectionId, int column);
	virtual const wchar *ColumnHeaderText(int sectionId, int column);
	virtual int ColumnFlags(int sectionId, int column);
	virtual int ColumnWidth(int sectionId, int column);
	virtual int SelectedItemID();
	virtual void SelectItemByID(int itemId);
	virtual KeyValues *ItemData(int itemId);
	virtual int ItemSectionID(int itemId);
	virtual void RefreshItem(int itemId);
	virtual bool HasItemID(int itemId);
	virtual int HighestItemID() { return static_cast<int>(m_Items.size()); }
	virtual int ItemCount();
	virtual int ItemIDAtRow(int row);
	// The row's bounds in the list with x and width those of the column's
	// cell; false for an invalid ID or a hidden row.
	virtual bool ItemCellBounds(int itemId, int column, int &x, int &y, int &wide, int &tall);
	// Lays the panel over the cell (the list becomes its parent) until
	// EndCellEdit.
	virtual void BeginCellEdit(int itemId, int column, Panel *editor);
	virtual void EndCellEdit();
	virtual bool IsEditingCell();
	virtual void EnableVerticalScrollBar(bool state) { m_bVerticalScrollBarEnabled = state; }
	virtual void MeasureContent(int &wide, int &tall);
	virtual void SetImageCollection(ImageCollection *images, bool deleteImages);
	virtual void ScrollItemIntoView(int itemId);
	virtual void HandleSliderMoved();

	void ApplyScheme(IScheme *scheme) override;
	void ApplyControlSettings(KeyValues *record) override;
	void DoLayout() override;
	void HandleSizeChanged(int newWide, int newTall) override;
	void SetProportionalLayout(bool state) override;
	void HandleSetFocus() override;
	void HandleMousePressed(MouseCode code) override;
	void HandleMouseWheeled(int delta) override;
	void HandleKeyCodeTyped(KeyCode code) override;

	ImageCollection *Images() { return m_pImages; }
	int LineSpacing() const { return m_iLineSpacing; }
	int ContentHeight() const { return m_iContentHeight; }
	// The header height H.
	int HeaderHeight();
	CSectionHeader *SectionHeaderAt(int position);
	int SectionCount() const { return static_cast<int>(m_Sections.size()); }
	CItemButton *ItemPanel(int itemId);
	bool IsVerticalScrollBarEnabled() const { return m_bVerticalScrollBarEnabled; }
	ScrollBar *VerticalScrollBar() { return m_pScrollBar; }
	// Selects a row panel (null clears the selection) and tells the action
	// targets "ItemSelected".
	void SelectItemPanel(CItemButton *item);

private:
	struct Column
	{
		char m_Name[32];
		wchar m_Header[64];
		int m_Flags;
		int m_Width;
	};
	struct Section
	{
		int m_Id;
		bool m_bAlwaysVisible;
		CSectionHeader *m_pHeader;
		std::vector<Column> m_Columns;
		SortFunc m_pSort;
	};

	Section *FindSection(int sectionId);
	void AddSection(int sectionId, CSectionHeader *header, SortFunc sort);
	void SortItems();
	void LayoutRows();
	// Position of the selected row in the display order; the row count when
	// none is selected.
	int SelectedRow();
	// Page up (-1) or down (1) from the selected row.
	void PageFromSelection(int direction);

	CItemButton *m_pSelected = nullptr;
	std::vector<Section> m_Sections;
	// Live rows by item ID (null for a freed ID), and the IDs in the order
	// they were added, which sorting walks.
	std::vector<CItemButton *> m_Items;
	std::vector<int> m_ItemOrder;
	std::vector<CItemButton *> m_FreeItems;
	std::vector<CItemButton *> m_SortedItems;
	int m_iContentHeight = 0;
	int m_iLineSpacing = 20;
	ImageCollection *m_pImages = nullptr;
	bool m_bDeleteImages = false;
	bool m_bSortNeeded = false;
	bool m_bVerticalScrollBarEnabled = true;
	ScrollBar *m_pScrollBar = nullptr;
	PanelHandle m_EditingPanel;
	int m_iEditingItem = 0;
	int m_iEditingColumn = 0;
};
} // namespace vgui
