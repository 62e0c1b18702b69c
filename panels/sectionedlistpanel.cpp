/*
 * Shows data rows grouped into sections, each with a header and its own columns, in a list that
 * can scroll. Inserting or updating a row stores a copy of its data and marks sorting and layout
 * as due; DoLayout then sorts, places headers and rows, and decides whether the scroll bar is
 * needed. Headers and rows ask the list for their column widths, flags and names by section ID.
 * Item IDs index m_Items, m_ItemOrder keeps insertion order, and m_SortedItems is the display
 * order that is rebuilt from it. Mouse and keyboard selection both go through SelectItemPanel.
 */
#include "panels/sectionedlistpanel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/imagecollection.h"
#include "panels/messagemap.h"
#include "panels/scrollbar.h"
#include "tier1/keyvalues.h"

namespace vgui
{
namespace
{
constexpr int kDefaultLineSpacing = 20;
constexpr int kDefaultHeaderHeight = 20;
// kEdge is the margin around the rows, kSectionGap the space left after each shown section, and
// kWheelStep the pixels scrolled per unit of wheel delta, all before any scaling.
constexpr int kEdge = 5;
constexpr int kSectionGap = 8;
constexpr int kWheelStep = 60;

// Copies at most limit - 1 wide characters and terminates.
void CopyWide(wchar *out, const wchar *text, int limit)
{
	int i = 0;
	for (; text && text[i] && i < limit - 1; ++i)
		out[i] = text[i];
	out[i] = 0;
}

// The panel class names, declared once.
bool DeclareListClasses()
{
	static bool s_Declared = [] {
		ChainPanelMessageMap("SectionedListPanel", "Panel", &SectionedListPanel::StaticClassName);
		// Bound without parameters: the position in the message is ignored, and the next layout
		// reads the value from the bar itself.
		AddPanelMessageEntry(FindOrAddPanelMessageMap("SectionedListPanel"), "ScrollBarSliderMoved",
			&SectionedListPanel::HandleSliderMoved, 0);
		DeclarePanelAnimClass("SectionedListPanel", "Panel", &SectionedListPanel::StaticClassName);
		ChainPanelMessageMap("CSectionHeader", "Label", &CSectionHeader::StaticClassName);
		DeclarePanelAnimClass("CSectionHeader", "Label", &CSectionHeader::StaticClassName);
		ChainPanelMessageMap("CItemButton", "Label", &CItemButton::StaticClassName);
		DeclarePanelAnimClass("CItemButton", "Label", &CItemButton::StaticClassName);
		return true;
	}();
	return s_Declared;
}
} // namespace

// ---------------------------------------------------------------------------
// Section header

CSectionHeader::CSectionHeader(SectionedListPanel *list, const char *name, int sectionId)
	: Label(list, name, ""), m_iSectionId(sectionId), m_pList(list)
{
	Construct();
	SetPaintBackgroundFlag(false);
}

CSectionHeader::CSectionHeader(SectionedListPanel *list, const wchar *name, int sectionId)
	: Label(list, "SectionHeader", name), m_iSectionId(sectionId), m_pList(list)
{
	Construct();
	// Stays hidden until LayoutRows finds that the section has rows or is pinned.
	SetVisibleState(false);
}

void CSectionHeader::Construct()
{
	DeclareListClasses();
	// The label's own text takes no image slot. Slots belong to the columns, and DoLayout compares
	// their number with the column count to see whether the cells must be built.
	SetTextImageIndex(-1);
	ClearImages();
}

CSectionHeader::~CSectionHeader()
{
	DropCellImages();
}

PanelMessageMap *CSectionHeader::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("CSectionHeader");
	return s_pMap;
}

PanelAnimVarMap *CSectionHeader::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("CSectionHeader");
	return s_pMap;
}

void CSectionHeader::DropCellImages()
{
	// The label must let go of the images before the texts are deleted, or it would hold freed
	// pointers. m_CellTexts owns the texts; the label only refers to them.
	ClearImages();
	for (TextImage *text : m_CellTexts)
		delete text;
	m_CellTexts.clear();
}

void CSectionHeader::ApplyScheme(IScheme *scheme)
{
	Label::ApplyScheme(scheme);
	SetForegroundColor(SchemeColorOrWhite("SectionedListPanel.HeaderTextColor", scheme));
	m_DividerColor = SchemeColorOrWhite("SectionedListPanel.DividerColor", scheme);
	SetBackgroundColor(SchemeColor("SectionedListPanelHeader.BgColor", BackgroundColor(), scheme));
	if (scheme)
		SetLabelFont(scheme->GetFont("DefaultVerySmall", IsProportionalLayout()));
	// Font and colour are given to a cell text when it is created, so the old ones are dropped and
	// the next layout builds new ones with the scheme's values.
	DropCellImages();
}

void CSectionHeader::PaintContents()
{
	Label::PaintContents();
	ISurface *surface = SurfaceService();
	if (!surface)
		return;
	int wide, tall;
	GetExtent(wide, tall);
	surface->DrawSetColor(m_DividerColor);
	// Drawn after the label so that the line lies on top of it; in a header 20 pixels tall it
	// covers the row at y = 18.
	surface->DrawFilledRect(1, tall - 2, wide - 2, tall - 1);
}

void CSectionHeader::DoLayout()
{
	Label::DoLayout();
	const int columns = m_pList->ColumnCount(m_iSectionId);
	if (columns != ImageCount())
	{
		DropCellImages();
		for (int i = 0; i < columns; ++i)
		{
			if (m_pList->ColumnFlags(m_iSectionId, i) & SectionedListPanel::COLUMN_IMAGE_HEADER)
			{
				// The empty slot keeps image indexes equal to column indexes.
				SetImageAt(i, nullptr, 0);
				continue;
			}
			TextImage *text = new TextImage("");
			text->SetFontHandle(LabelFont());
			text->SetImageColor(ForegroundColor());
			m_CellTexts.push_back(text);
			SetImageAt(i, text, 0);
		}
	}
	// Twice, so that the second pass sees the sizes the first one set.
	for (int pass = 0; pass < 2; ++pass)
	{
		int x = 0;
		for (int i = 0; i < columns; ++i)
		{
			const int width = m_pList->ColumnWidth(m_iSectionId, i);
			const int flags = m_pList->ColumnFlags(m_iSectionId, i);
			IImage *image = ImageAt(i);
			if (!image)
			{
				x += width;
				continue;
			}
			int content, tall;
			image->ContentSize(content, tall);
			int extent = width;
			if (!(flags & SectionedListPanel::COLUMN_RIGHT) && i < columns - 1)
			{
				// A header text may run over the later columns that show nothing.
				for (int j = i + 1; j < columns; ++j)
				{
					// With widths 100, 50 and 50 and text in the first and last columns only, the
					// first header gets 150 pixels. An empty slot counts as showing nothing, and
					// the first later column with content ends the run.
					IImage *later = ImageAt(j);
					int laterWide = 0;
					if (later)
						later->ContentSize(laterWide, tall);
					if (later && laterWide != 0)
						break;
					extent += m_pList->ColumnWidth(m_iSectionId, j);
				}
			}
			// A negative column width asks for the width of the content.
			if (extent < 0)
				extent = content;
			if (flags & SectionedListPanel::COLUMN_RIGHT)
				SetImageBounds(i, x + extent - content, x + content - 2);
			else
				SetImageBounds(i, x, x + extent - 2);
			x += width;
			if (!(flags & SectionedListPanel::COLUMN_IMAGE_HEADER))
			{
				// The cast relies on slots of columns without COLUMN_IMAGE_HEADER holding nothing
				// but the TextImages created above.
				auto *text = static_cast<TextImage *>(image);
				text->AssignWideText(m_pList->ColumnHeaderText(m_iSectionId, i));
				text->SizeToContent();
			}
		}
	}
}

// ---------------------------------------------------------------------------
// Row

CItemButton::CItemButton(SectionedListPanel *list, int itemId) : Label(list, nullptr, "< item >"), m_pList(list), m_iItemId(itemId)
{
	DeclareListClasses();
	SetPaintBackgroundFlag(false);
	SetTextImageIndex(-1);
	ClearImages();
}

CItemButton::~CItemButton()
{
	ClearCells();
	if (m_pData)
		m_pData->Destroy();
}

PanelMessageMap *CItemButton::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("CItemButton");
	return s_pMap;
}

PanelAnimVarMap *CItemButton::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("CItemButton");
	return s_pMap;
}

void CItemButton::ClearCells()
{
	ClearImages();
	for (TextImage *text : m_CellTexts)
		delete text;
	m_CellTexts.clear();
}

// The cells go even when the new section has as many columns as the old one: DoLayout rebuilds
// them only when the count differs, and the column flags may not match.
void CItemButton::SetSectionId(int id)
{
	if (id == m_iSectionId)
		return;
	m_iSectionId = id;
	ClearCells();
	RequestLayout(false, false);
}

// The row keeps a duplicate and destroys it itself, so the caller still owns the record passed in.
// Null leaves the row without data, which DoLayout shows as a placeholder.
void CItemButton::SetData(KeyValues *data)
{
	if (m_pData)
		m_pData->Destroy();
	m_pData = data ? data->Duplicate() : nullptr;
}

// Only a selected row paints a background. The layout is needed as well as the repaint because
// DoLayout is where the cell texts get their colour.
void CItemButton::SetSelected(bool state)
{
	if (m_bSelected == state)
		return;
	m_bSelected = state;
	SetPaintBackgroundFlag(state);
	RequestLayout(false, false);
	Repaint();
}

void CItemButton::ApplyScheme(IScheme *scheme)
{
	Label::ApplyScheme(scheme);
	m_BrightTextColor = SchemeColorOrWhite("SectionedListPanel.BrightTextColor", scheme);
	m_SelectedTextColor = SchemeColorOrWhite("SectionedListPanel.SelectedTextColor", scheme);
	m_OutOfFocusSelectedTextColor = SchemeColorOrWhite("SectionedListPanel.OutOfFocusSelectedTextColor", scheme);
	m_SelectedBgColor = SchemeColorOrWhite("SectionedListPanel.SelectedBgColor", scheme);
	m_TextColor = SchemeColorOrWhite("SectionedListPanel.TextColor", scheme);
	m_BgColor = SchemeColor("SectionedListPanel.BgColor", BackgroundColor(), scheme);
	m_OutOfFocusSelectedBgColor = SchemeColorOrWhite("SectionedListPanel.OutOfFocusSelectedBgColor", scheme);
	// The cell texts took their font when they were created; the next layout makes new ones with
	// the new font.
	ClearCells();
}

// Counts focus in a child panel of the row as the row's own.
bool CItemButton::HoldsFocus()
{
	const EnginePanel focus = InputService()->GetFocus();
	return focus && (focus == GetEnginePanel() || PanelService()->HasParent(focus, GetEnginePanel()));
}

// Custom colours come first and give way only on a selected row with focus. Otherwise a selected
// row uses its normal colours while a cell is being edited, so that the editor stands out from the
// selection.
Color CItemButton::CellTextColor(int flags)
{
	const bool focused = HoldsFocus();
	if (m_bCustomColors)
		return m_bSelected && focused ? m_SelectedTextColor : ForegroundColor();
	if (!m_bSelected || m_pList->IsEditingCell())
		return (flags & SectionedListPanel::COLUMN_BRIGHT) ? m_BrightTextColor : m_TextColor;
	return focused ? m_SelectedTextColor : m_OutOfFocusSelectedTextColor;
}

void CItemButton::PaintBackdrop()
{
	ISurface *surface = SurfaceService();
	if (!surface)
		return;
	Color color = m_BgColor;
	if (m_bSelected && !m_pList->IsEditingCell())
		color = HoldsFocus() ? m_SelectedBgColor : m_OutOfFocusSelectedBgColor;
	int wide, tall;
	GetExtent(wide, tall);
	surface->DrawSetColor(color);
	surface->DrawFilledRect(0, 0, wide, tall);
}

void CItemButton::DoLayout()
{
	const int columns = m_pList->ColumnCount(m_iSectionId);
	// The column count is also 0 when no section has the row's ID, as with the -1 that recycled
	// rows carry.
	if (!m_pData || columns == 0)
	{
		AssignText("< unset >");
		Label::DoLayout();
		return;
	}
	if (columns != ImageCount())
	{
		ClearCells();
		for (int i = 0; i < columns; ++i)
		{
			if (m_pList->ColumnFlags(m_iSectionId, i) & SectionedListPanel::COLUMN_IMAGE)
			{
				SetImageAt(i, nullptr, 0);
				continue;
			}
			TextImage *text = new TextImage("");
			text->SetFontHandle(LabelFont());
			m_CellTexts.push_back(text);
			SetImageAt(i, text, 0);
		}
	}
	int x = 0;
	for (int i = 0; i < columns; ++i)
	{
		const char *key = m_pList->ColumnName(m_iSectionId, i);
		const int flags = m_pList->ColumnFlags(m_iSectionId, i);
		int width = m_pList->ColumnWidth(m_iSectionId, i);
		IImage *image = nullptr;
		if (flags & SectionedListPanel::COLUMN_IMAGE)
		{
			ImageCollection *images = m_pList->Images();
			const int index = m_pData->ReadInt(key, 0);
			// ReadInt returns 0 for a missing key, so only indexes from 1 upwards name an image.
			if (images && index >= 1 && images->IsValidIndex(index))
			{
				image = images->ImageAt(index);
				SetImageAt(i, image, 0);
			}
		}
		else
		{
			auto *text = static_cast<TextImage *>(ImageAt(i));
			if (text)
			{
				text->AssignWideText(m_pData->ReadWideString(key, u""));
				text->SizeToContent();
				text->SetImageColor(CellTextColor(flags));
				image = text;
			}
		}
		int content = 0;
		if (image)
		{
			int tall;
			image->ContentSize(content, tall);
		}
		if (width < 0)
			width = content;
		// Text in the first column is inset whatever its alignment flags say: at x = 0 with width
		// 100 it gets 6..92, where a plain later column would get the width less 2. A
		// right-aligned cell with content 20 gets 80..98.
		if (i == 0 && !(flags & SectionedListPanel::COLUMN_IMAGE))
			SetImageBounds(i, x + 6, x + width - 8);
		else if (flags & SectionedListPanel::COLUMN_CENTER)
			SetImageBounds(i, x + content / 2, x + width - content / 2 - 2);
		else if (flags & SectionedListPanel::COLUMN_RIGHT)
			SetImageBounds(i, x + width - content, x + width - 2);
		else
			SetImageBounds(i, x, x + width - 2);
		x += width;
	}
	Label::DoLayout();
}

void CItemButton::HandleSetFocus()
{
	// The cell colours follow the focus.
	RequestLayout(false, false);
	Repaint();
}

void CItemButton::HandleKillFocus()
{
	RequestLayout(false, false);
	Repaint();
}

// Messages go to the list's action targets, not the row's. The click is signalled before the
// selection changes, and buttons other than left and right still select the row.
void CItemButton::HandleMousePressed(MouseCode code)
{
	if (code == MOUSE_LEFT)
		m_pList->SignalActionTargets(new KeyValues("ItemLeftClick", "itemID", m_iItemId));
	else if (code == MOUSE_RIGHT)
	{
		KeyValues *message = new KeyValues("ItemContextMenu", "itemID", m_iItemId);
		message->WritePointer("SubPanel", this);
		m_pList->SignalActionTargets(message);
	}
	m_pList->SelectItemPanel(this);
}

void CItemButton::HandleMouseDoublePressed(MouseCode code)
{
	// A double press of another button counts as one more ordinary press.
	if (code != MOUSE_LEFT)
	{
		HandleMousePressed(code);
		return;
	}
	m_pList->SignalActionTargets(new KeyValues("ItemDoubleLeftClick", "itemID", m_iItemId));
	// Enter goes through the list's own key handler, so a double click has the same effect as the
	// key typed there, including being passed to the list's parent while a cell is edited.
	m_pList->HandleKeyCodeTyped(KEY_ENTER);
	m_pList->SelectItemPanel(this);
}

// Adds up the widths of the cells before the wanted one; x is measured from the row's left edge.
// On false, as for a column without an image or a row whose cells are not built yet, both outputs
// keep their old values.
bool CItemButton::CellBounds(int column, int &x, int &wide)
{
	int at = 0;
	for (int i = 0; i < ImageCount(); ++i)
	{
		IImage *image = ImageAt(i);
		if (!image)
			continue;
		int width = m_pList->ColumnWidth(m_iSectionId, i);
		if (width < 0)
		{
			int tall;
			image->ContentSize(width, tall);
		}
		if (i == column)
		{
			x = at;
			wide = width;
			return true;
		}
		at += width;
	}
	return false;
}

// ---------------------------------------------------------------------------
// List

SectionedListPanel::SectionedListPanel(Panel *parent, const char *name) : Panel(parent, name)
{
	DeclareListClasses();
	m_pScrollBar = new ScrollBar(this, "SectionedScrollBar", true);
	m_pScrollBar->SetVisibleState(false);
	m_pScrollBar->AddActionTarget(this);
}

SectionedListPanel::~SectionedListPanel()
{
	// Rows and headers are children and go with the panel tree; the free
	// rows too.
}

PanelMessageMap *SectionedListPanel::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("SectionedListPanel");
	return s_pMap;
}

PanelAnimVarMap *SectionedListPanel::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("SectionedListPanel");
	return s_pMap;
}

// With duplicate IDs the section inserted first is found. Use the pointer at once, as adding or
// clearing sections can invalidate it.
SectionedListPanel::Section *SectionedListPanel::FindSection(int sectionId)
{
	for (Section &section : m_Sections)
	{
		if (section.m_Id == sectionId)
			return &section;
	}
	return nullptr;
}

void SectionedListPanel::AddSection(int sectionId, CSectionHeader *header, SortFunc sort)
{
	header->PrepareForUse();
	m_Sections.push_back(Section{sectionId, false, header, {}, sort});
}

void SectionedListPanel::InsertSection(int sectionId, const char *name, SortFunc sort)
{
	AddSection(sectionId, new CSectionHeader(this, name, sectionId), sort);
}

void SectionedListPanel::InsertSectionWide(int sectionId, const wchar *name, SortFunc sort)
{
	AddSection(sectionId, new CSectionHeader(this, name, sectionId), sort);
}

// Headers are hidden at once because their deletion is only queued. The rows stay in m_Items with
// their section IDs; they drop out of the sorted list because no section carries those IDs any
// more.
void SectionedListPanel::ClearSections()
{
	for (Section &section : m_Sections)
	{
		section.m_pHeader->SetVisibleState(false);
		section.m_pHeader->QueueForDeletion();
	}
	m_Sections.clear();
	m_SortedItems.clear();
	RequestLayout(false, false);
	SortItems();
}

// The position counts sections in insertion order and is not a section ID.
void SectionedListPanel::SetSectionColor(int position, Color color)
{
	if (position < 0 || position >= SectionCount())
		return;
	m_Sections[position].m_pHeader->SetDividerColor(color);
	m_Sections[position].m_pHeader->SetForegroundColor(color);
}

void SectionedListPanel::SetSectionPinned(int position, bool pinned)
{
	if (position < 0 || position >= SectionCount())
		return;
	// A pinned section shows its header even without rows, from the next layout on.
	m_Sections[position].m_bAlwaysVisible = pinned;
}

CSectionHeader *SectionedListPanel::SectionHeaderAt(int position)
{
	return position >= 0 && position < SectionCount() ? m_Sections[position].m_pHeader : nullptr;
}

// The section must exist already, otherwise nothing is added. A header is cut to 63 characters. A
// name too long for its buffer is cut too, and the cut name is the key the rows' data is read by.
bool SectionedListPanel::AppendColumn(int sectionId, const char *name, const wchar *header, int flags, int width)
{
	Section *section = FindSection(sectionId);
	if (!section)
		return false;
	Column column{};
	snprintf(column.m_Name, sizeof(column.m_Name), "%s", name ? name : "");
	CopyWide(column.m_Header, header, 64);
	column.m_Flags = flags;
	column.m_Width = width;
	section->m_Columns.push_back(column);
	return true;
}

bool SectionedListPanel::AppendColumnLocalized(int sectionId, const char *name, const char *text, int flags, int width)
{
	wchar header[64];
	header[0] = 0;
	ILocalize *localize = LocalizeService();
	// A text known to the localizer gives its translation, any other is converted as it stands.
	// Without a localizer or a text the header is empty.
	const wchar *found = localize && text ? localize->Find(text) : nullptr;
	if (found)
		CopyWide(header, found, 64);
	else if (localize && text)
		localize->ConvertANSIToUnicode(text, header, sizeof(header));
	return AppendColumn(sectionId, name, header, flags, width);
}

bool SectionedListPanel::SetColumnHeaderText(int sectionId, const char *name, const wchar *text)
{
	Section *section = FindSection(sectionId);
	if (!section || !name)
		return false;
	for (Column &column : section->m_Columns)
	{
		if (strcasecmp(column.m_Name, name) == 0)
		{
			CopyWide(column.m_Header, text, 64);
			// Laying out the header is enough, since its layout reads the text from the column
			// again.
			section->m_pHeader->RequestLayout(false, false);
			return true;
		}
	}
	return false;
}

int SectionedListPanel::InsertItem(int sectionId, KeyValues *data)
{
	// The first freed ID is reused, else a new one is appended.
	int id = 0;
	// Dropping an item leaves a null in m_Items, so with IDs 0, 1 and 2 in use and 1 dropped, the
	// next item gets 1.
	while (id < HighestItemID() && m_Items[id])
		++id;
	CItemButton *item = nullptr;
	if (!m_FreeItems.empty())
	{
		// Rows put aside by RecycleAllItems are used before new panels are built; they were hidden
		// there and need showing again.
		item = m_FreeItems.front();
		m_FreeItems.erase(m_FreeItems.begin());
		item->SetItemId(id);
		item->SetVisibleState(true);
	}
	else
	{
		item = new CItemButton(this, id);
		item->PrepareForUse();
	}
	if (id == HighestItemID())
		m_Items.push_back(item);
	else
		m_Items[id] = item;
	m_ItemOrder.push_back(id);
	// UpdateItem finds the row by its ID, so m_Items must hold it by now.
	UpdateItem(id, sectionId, data);
	// A provisional place at the end; SortItems rebuilds the list from m_ItemOrder.
	m_SortedItems.push_back(item);
	m_bSortNeeded = true;
	return id;
}

bool SectionedListPanel::UpdateItem(int itemId, int sectionId, KeyValues *data)
{
	CItemButton *item = ItemPanel(itemId);
	if (!item)
		return false;
	RequestLayout(false, false);
	item->SetSectionId(sectionId);
	item->SetData(data);
	item->RequestLayout(false, false);
	// The new section or data may change where the row belongs.
	m_bSortNeeded = true;
	return true;
}

// The row leaves the lists and the selection before its queued deletion, so that no pointer to it
// remains there, and its null slot frees the ID. Clearing the selection here sends no
// "ItemSelected".
bool SectionedListPanel::DropItem(int itemId)
{
	CItemButton *item = ItemPanel(itemId);
	if (!item)
		return false;
	m_SortedItems.erase(std::remove(m_SortedItems.begin(), m_SortedItems.end(), item), m_SortedItems.end());
	m_ItemOrder.erase(std::remove(m_ItemOrder.begin(), m_ItemOrder.end(), itemId), m_ItemOrder.end());
	if (m_pSelected == item)
		m_pSelected = nullptr;
	m_bSortNeeded = true;
	item->QueueForDeletion();
	m_Items[itemId] = nullptr;
	RequestLayout(false, false);
	return true;
}

// Puts the rows aside, hidden and reset, so that refilling the list need not build panels again.
// IDs start from 0 afterwards, and the selection is cleared without a message. A recycled row
// keeps its old data until InsertItem gives it new data.
void SectionedListPanel::RecycleAllItems()
{
	for (CItemButton *item : m_Items)
	{
		if (!item)
			continue;
		item->SetVisibleState(false);
		item->SetSelected(false);
		item->SetCustomColorFlag(false);
		item->SetSectionId(-1);
		item->SetPaintBackgroundFlag(false);
		item->ClearCells();
		m_FreeItems.push_back(item);
	}
	m_Items.clear();
	m_ItemOrder.clear();
	m_SortedItems.clear();
	m_pSelected = nullptr;
	RequestLayout(false, false);
	m_bSortNeeded = true;
}

void SectionedListPanel::SetItemColor(int itemId, Color color)
{
	CItemButton *item = ItemPanel(itemId);
	if (!item)
		return;
	item->SetForegroundColor(color);
	// Without this flag CellTextColor would ignore the foreground colour just set.
	item->SetCustomColorFlag(true);
	item->RequestLayout(false, false);
}

// Gives null for an ID out of range and for one whose item was dropped; the other methods that
// take an item ID rely on this check.
CItemButton *SectionedListPanel::ItemPanel(int itemId)
{
	return itemId >= 0 && itemId < HighestItemID() ? m_Items[itemId] : nullptr;
}

bool SectionedListPanel::HasItemID(int itemId)
{
	return ItemPanel(itemId) != nullptr;
}

int SectionedListPanel::ColumnCount(int sectionId)
{
	Section *section = FindSection(sectionId);
	return section ? static_cast<int>(section->m_Columns.size()) : 0;
}

const char *SectionedListPanel::ColumnName(int sectionId, int column)
{
	Section *section = FindSection(sectionId);
	if (!section || column < 0 || column >= static_cast<int>(section->m_Columns.size()))
		return nullptr;
	return section->m_Columns[column].m_Name;
}

const wchar *SectionedListPanel::ColumnHeaderText(int sectionId, int column)
{
	Section *section = FindSection(sectionId);
	if (!section || column < 0 || column >= static_cast<int>(section->m_Columns.size()))
		return nullptr;
	return section->m_Columns[column].m_Header;
}

int SectionedListPanel::ColumnFlags(int sectionId, int column)
{
	Section *section = FindSection(sectionId);
	if (!section || column < 0 || column >= static_cast<int>(section->m_Columns.size()))
		return 0;
	return section->m_Columns[column].m_Flags;
}

int SectionedListPanel::ColumnWidth(int sectionId, int column)
{
	Section *section = FindSection(sectionId);
	if (!section || column < 0 || column >= static_cast<int>(section->m_Columns.size()))
		return 0;
	return section->m_Columns[column].m_Width;
}

int SectionedListPanel::SelectedItemID()
{
	return m_pSelected ? m_pSelected->ItemId() : -1;
}

// Null clears the selection. Choosing the row already selected does nothing and sends no message;
// otherwise "ItemSelected" goes out, with an ID of -1 when the selection was cleared.
void SectionedListPanel::SelectItemPanel(CItemButton *item)
{
	if (item == m_pSelected)
		return;
	if (m_pSelected)
		m_pSelected->SetSelected(false);
	m_pSelected = item;
	if (item && !item->IsSelected())
	{
		item->RequestFocusHere(0);
		item->SetSelected(true);
	}
	Repaint();
	SignalActionTargets(new KeyValues("ItemSelected", "itemID", SelectedItemID()));
}

void SectionedListPanel::SelectItemByID(int itemId)
{
	if (CItemButton *item = ItemPanel(itemId))
		SelectItemPanel(item);
}

KeyValues *SectionedListPanel::ItemData(int itemId)
{
	CItemButton *item = ItemPanel(itemId);
	return item ? item->Data() : nullptr;
}

int SectionedListPanel::ItemSectionID(int itemId)
{
	CItemButton *item = ItemPanel(itemId);
	return item ? item->SectionId() : -1;
}

void SectionedListPanel::RefreshItem(int itemId)
{
	if (CItemButton *item = ItemPanel(itemId))
	{
		item->RequestLayout(false, false);
		item->Repaint();
	}
}

// Counts what is shown in sections: a row whose section ID matches no section is left out by the
// sort.
int SectionedListPanel::ItemCount()
{
	if (m_bSortNeeded)
		SortItems();
	return static_cast<int>(m_SortedItems.size());
}

int SectionedListPanel::ItemIDAtRow(int row)
{
	// ItemCount sorts when that is due, so the index used below refers to the current order.
	if (row < 0 || row >= ItemCount())
		return -1;
	return m_SortedItems[row]->ItemId();
}

// Rebuilds the display order section by section with an insertion sort. The sort function answers
// whether its first item goes before its second: rows B, A, C sorted by name give B, then A B,
// then A B C. Rows it holds equal keep their insertion order, as do the rows of a section without
// a sort function.
void SectionedListPanel::SortItems()
{
	m_SortedItems.clear();
	for (const Section &section : m_Sections)
	{
		const size_t first = m_SortedItems.size();
		for (int id : m_ItemOrder)
		{
			// Never null, because DropItem and RecycleAllItems take an ID out of m_ItemOrder when
			// its row goes.
			CItemButton *item = m_Items[id];
			if (item->SectionId() != section.m_Id)
				continue;
			size_t at = m_SortedItems.size();
			if (section.m_pSort)
			{
				// Starts at this section's first row, so rows of different sections are never
				// compared.
				for (size_t i = first; i < m_SortedItems.size(); ++i)
				{
					if (section.m_pSort(this, id, m_SortedItems[i]->ItemId()))
					{
						at = i;
						break;
					}
				}
			}
			m_SortedItems.insert(m_SortedItems.begin() + static_cast<std::ptrdiff_t>(at), item);
		}
	}
	m_bSortNeeded = false;
}

int SectionedListPanel::HeaderHeight()
{
	if (m_Sections.empty())
		return kDefaultHeaderHeight;
	// The first section's font sets the height for all headers; a font 13 pixels tall gives 20.
	const FontId font = m_Sections[0].m_pHeader->LabelFont();
	ISurface *surface = SurfaceService();
	if (!font || !surface)
		return kDefaultHeaderHeight;
	return surface->GetFontTall(font) + 7;
}

void SectionedListPanel::LayoutRows()
{
	int width = Width() - 2 * kEdge;
	const int headerHeight = HeaderHeight();
	int y = kEdge;
	const bool scrolling = m_pScrollBar->IsVisibleState();
	if (scrolling)
	{
		// Scrolling is done by placing everything higher by the scroll value.
		y -= m_pScrollBar->ScrollValue();
		width -= m_pScrollBar->Width();
	}
	Panel *editor = m_EditingPanel.Resolve();
	for (const Section &section : m_Sections)
	{
		// The rows of one section lie together in the sorted order.
		int first = -1;
		int last = -1;
		for (int i = 0; i < static_cast<int>(m_SortedItems.size()); ++i)
		{
			if (m_SortedItems[i]->SectionId() != section.m_Id)
				continue;
			if (first < 0)
				first = i;
			last = i;
		}
		// An empty section that is not pinned takes no room at all.
		if (first < 0 && !section.m_bAlwaysVisible)
		{
			section.m_pHeader->SetVisibleState(false);
			continue;
		}
		section.m_pHeader->PlaceAndResize(kEdge, y, width, headerHeight);
		section.m_pHeader->SetVisibleState(true);
		y += headerHeight;
		// A pinned section without rows has first at -1, and the test on it keeps the loop from
		// starting there.
		for (int i = first; first >= 0 && i <= last; ++i)
		{
			CItemButton *item = m_SortedItems[i];
			item->PlaceAndResize(kEdge, y, width, m_iLineSpacing);
			int cellX, cellWide;
			// The cell editor is a child of the list, not of the row, so it has to be moved along
			// with its row here.
			if (editor && item->ItemId() == m_iEditingItem && item->CellBounds(m_iEditingColumn, cellX, cellWide))
				editor->PlaceAndResize(kEdge + cellX, y, cellWide, headerHeight);
			y += m_iLineSpacing;
		}
		y += kSectionGap;
	}
	// Adding the scroll value back makes the height independent of the scroll position. A header
	// of 20 and three rows of 20 give 5 + 20 + 60 + 8 = 93; scrolled by 30, y runs from -25 to 63,
	// and 63 + 30 is 93 again.
	m_iContentHeight = scrolling ? y + m_pScrollBar->ScrollValue() : y;
}

void SectionedListPanel::DoLayout()
{
	if (m_bSortNeeded)
		SortItems();
	Panel::DoLayout();
	// This first placement yields the content height that the choice below depends on. The height
	// does not depend on the width, so showing or hiding the bar cannot reverse the choice.
	LayoutRows();
	const int tall = Height();
	if (tall >= m_iContentHeight || !m_bVerticalScrollBarEnabled)
	{
		m_pScrollBar->SetScrollValue(0);
		const bool wasShown = m_pScrollBar->IsVisibleState();
		m_pScrollBar->SetVisibleState(false);
		// Rows that were placed under a shown bar move back to full width.
		if (wasShown)
			LayoutRows();
		return;
	}
	m_pScrollBar->SetVisibleState(true);
	m_pScrollBar->BringToFront();
	const int barWide = m_pScrollBar->Width();
	m_pScrollBar->PlaceAndResize(Width() - barWide - 2, 0, barWide, tall - 2);
	// The window goes first because SetScrollRange clamps the value with it.
	m_pScrollBar->SetRangeWindow(tall);
	m_pScrollBar->SetScrollRange(0, m_iContentHeight);
	m_pScrollBar->RequestLayout(false, false);
	m_pScrollBar->Repaint();
	// The bar may have just appeared or its value been clamped, so the rows are placed again with
	// the final width and offset.
	LayoutRows();
}

void SectionedListPanel::ScrollItemIntoView(int itemId)
{
	CItemButton *item = ItemPanel(itemId);
	if (!item)
		return;
	const int value = m_pScrollBar->ScrollValue();
	int x, y;
	item->GetPlace(x, y);
	// A row's place already has the scroll value taken off; adding it back gives its position in
	// the whole content.
	y += value;
	const int tall = Height();
	if (tall < m_iContentHeight)
	{
		if (y < value)
			m_pScrollBar->SetScrollValue(y);
		else if (y > tall + value - HeaderHeight())
			m_pScrollBar->SetScrollValue(y + HeaderHeight() - tall);
	}
	else
		m_pScrollBar->SetScrollValue(0);
	Repaint();
}

void SectionedListPanel::HandleSliderMoved()
{
	RequestLayout(false, false);
	Repaint();
}

// Gives the cell in the list's coordinates, or the whole row's width when the column has no
// bounds. A hidden row gives false.
bool SectionedListPanel::ItemCellBounds(int itemId, int column, int &x, int &y, int &wide, int &tall)
{
	CItemButton *item = ItemPanel(itemId);
	if (!item || !item->IsVisibleState())
		return false;
	int rowX;
	item->GetPlace(rowX, y);
	item->GetExtent(wide, tall);
	int cellX = 0, cellWide = 0;
	if (item->CellBounds(column, cellX, cellWide))
	{
		x = rowX + cellX;
		wide = cellWide;
	}
	else
		x = rowX;
	return true;
}

void SectionedListPanel::BeginCellEdit(int itemId, int column, Panel *editor)
{
	if (!editor)
		return;
	m_EditingPanel.Assign(editor);
	m_iEditingItem = itemId;
	m_iEditingColumn = column;
	editor->AttachToParent(this);
	editor->SetVisibleState(true);
	editor->RequestFocusHere(0);
	editor->BringToFront();
	// LayoutRows puts the editor over its cell, so it gets its place only with this layout.
	RequestLayout(false, false);
}

void SectionedListPanel::EndCellEdit()
{
	Panel *editor = m_EditingPanel.Resolve();
	if (!editor)
		return;
	RefreshItem(m_iEditingItem);
	editor->SetVisibleState(false);
	// The editor is detached but not deleted; that is left to whoever supplied it.
	editor->AttachToParent(nullptr);
	m_EditingPanel.Assign(nullptr);
}

bool SectionedListPanel::IsEditingCell()
{
	return m_EditingPanel.IsLive();
}

void SectionedListPanel::HandleSetFocus()
{
	if (m_pSelected)
		m_pSelected->RequestFocusHere(0);
	else
		Repaint();
}

void SectionedListPanel::HandleMousePressed(MouseCode code)
{
	// A press on the list itself, not on a row.
	SelectItemPanel(nullptr);
}

void SectionedListPanel::HandleMouseWheeled(int delta)
{
	if (IsEditingCell())
	{
		// While a cell is edited the list does not scroll and leaves the wheel to its parent.
		SendToParentNow(new KeyValues("MouseWheeled", "delta", delta));
		return;
	}
	m_pScrollBar->SetScrollValue(m_pScrollBar->ScrollValue() - delta * kWheelStep);
}

// Returns the row count when nothing is selected, so callers must check the result before using it
// as an index.
int SectionedListPanel::SelectedRow()
{
	const int count = ItemCount();
	for (int row = 0; row < count; ++row)
	{
		if (m_SortedItems[row] == m_pSelected)
			return row;
	}
	return count;
}

void SectionedListPanel::PageFromSelection(int direction)
{
	const int count = ItemCount();
	int row = SelectedRow();
	// Nothing selected: nothing to page from.
	if (row >= count)
		return;
	// The number of rows that fit is estimated by the header height: a list 200 pixels tall with
	// headers of 20 moves by 10.
	const int rows = Height() / HeaderHeight();
	int moved = 0;
	bool ranPastStart = false;
	while (moved < rows)
	{
		const int next = row + direction;
		if (next < 0 || next >= count)
		{
			ranPastStart = next < 0;
			break;
		}
		// A header between two sections takes a row's room too.
		moved += m_SortedItems[next]->SectionId() != m_SortedItems[row]->SectionId() ? 2 : 1;
		row = next;
	}
	SelectItemPanel(m_SortedItems[row]);
	// Scrolling to 0 instead of to the row also brings the first section's header into view.
	if (ranPastStart)
		m_pScrollBar->SetScrollValue(0);
	else
		ScrollItemIntoView(m_SortedItems[row]->ItemId());
}

void SectionedListPanel::HandleKeyCodeTyped(KeyCode code)
{
	if (IsEditingCell())
	{
		SendToParentNow(new KeyValues("KeyCodeTyped", "code", code));
		return;
	}
	switch (code)
	{
	case KEY_UP:
	{
		const int row = SelectedRow();
		// With nothing selected SelectedRow gives the row count, so Up picks the last row, while
		// Down finds no next row and does nothing.
		if (row > 0 && ItemCount() > 0)
		{
			SelectItemPanel(m_SortedItems[row - 1]);
			ScrollItemIntoView(m_SortedItems[row - 1]->ItemId());
		}
		break;
	}
	case KEY_DOWN:
	{
		const int row = SelectedRow();
		if (row + 1 < ItemCount())
		{
			SelectItemPanel(m_SortedItems[row + 1]);
			ScrollItemIntoView(m_SortedItems[row + 1]->ItemId());
		}
		break;
	}
	case KEY_PAGEUP:
		PageFromSelection(-1);
		break;
	case KEY_PAGEDOWN:
		PageFromSelection(1);
		break;
	case KEY_LEFT:
	// Swallowed here, so these two do not reach the base panel.
	case KEY_RIGHT:
		break;
	default:
		Panel::HandleKeyCodeTyped(code);
		break;
	}
}

void SectionedListPanel::MeasureContent(int &wide, int &tall)
{
	// A pending layout would leave the height out of date, so sorting and placing are done now;
	// the scroll bar is left for DoLayout.
	if (IsLayoutPending())
	{
		if (m_bSortNeeded)
			SortItems();
		LayoutRows();
	}
	wide = Width();
	tall = m_iContentHeight;
}

void SectionedListPanel::SetImageCollection(ImageCollection *images, bool deleteImages)
{
	// The list never deletes a collection it is given: the flag is kept
	// only for whoever asks.
	m_pImages = images;
	m_bDeleteImages = deleteImages;
}

void SectionedListPanel::ApplyScheme(IScheme *scheme)
{
	Panel::ApplyScheme(scheme);
	SetBackgroundColor(SchemeColor("SectionedListPanel.BgColor", BackgroundColor(), scheme));
	if (scheme)
		SetBorderObject(scheme->GetBorder("ButtonDepressedBorder"));
}

void SectionedListPanel::ApplyControlSettings(KeyValues *record)
{
	Panel::ApplyControlSettings(record);
	int spacing = record ? record->ReadInt("linespacing", 0) : 0;
	// A missing or zero setting gives the default, unscaled; only a given value is scaled to the
	// screen.
	if (spacing == 0)
		spacing = kDefaultLineSpacing;
	else if (IsProportionalLayout())
	{
		if (ISchemeManager *schemes = SchemeService())
			spacing = schemes->GetProportionalScaledValue(SchemeHandle(), spacing);
	}
	m_iLineSpacing = spacing;
}

void SectionedListPanel::HandleSizeChanged(int newWide, int newTall)
{
	Panel::HandleSizeChanged(newWide, newTall);
	// A resized list starts again from the top.
	m_pScrollBar->SetScrollValue(0);
	RequestLayout(false, false);
	Repaint();
}

void SectionedListPanel::SetProportionalLayout(bool state)
{
	Panel::SetProportionalLayout(state);
	for (Section &section : m_Sections)
		section.m_pHeader->SetProportionalLayout(state);
	for (CItemButton *item : m_Items)
	{
		if (item)
			item->SetProportionalLayout(state);
	}
}
} // namespace vgui
