/*
 * Keeps rows of label and panel pairs in a linked list, whose indices serve as item ids, and their
 * display order in a separate array. Adding or removing a row and moving the slider only request a
 * layout; DoLayout then sizes the scroll bar, shifts the embedded panel by the scroll value and
 * places the rows inside it. Rows are held through handles that are resolved at each use, so a
 * panel deleted elsewhere reads as null. Both containers must change together, because layout
 * looks up each id of the order array in the list.
 */
#include "panels/panellistpanel.h"

#include "panels/controls.h"
#include "panels/editablepanel.h"
#include "panels/scrollbar.h"
#include "tier1/keyvalues.h"

namespace vgui
{
PanelListPanel::PanelListPanel(Panel *parent, const char *name) : Panel(parent, name)
{
	// Runs once, with the first list constructed. It registers the handler that the bar's slider
	// message reaches, which also needs the list to be an action target of the bar, as set below.
	static bool s_bRegistered = [] {
		ChainPanelMessageMap("PanelListPanel", "Panel", &PanelListPanel::StaticClassName);
		AddPanelMessageEntry(FindOrAddPanelMessageMap("PanelListPanel"), "ScrollBarSliderMoved",
			&PanelListPanel::HandleSliderMoved, 1, DATATYPE_INT, "position");
		return true;
	}();
	(void)s_bRegistered;
	PlaceAndResize(0, 0, 100, 100);
	m_pScrollBar = new ScrollBar(this, "PanelListPanelVScroll", true);
	m_pScrollBar->SetVisibleState(false);
	m_pScrollBar->AddActionTarget(this);
	m_pEmbedded = new EditablePanel(this, "PanelListEmbedded");
	m_pEmbedded->PlaceAndResize(0, 0, 20, 20);
	m_pEmbedded->SetPaintBackgroundFlag(false);
	m_pEmbedded->SetPaintBorderFlag(false);
	if (IsProportionalLayout())
		m_Spacing = SchemeService()->GetProportionalScaledValue(SchemeHandle(), 5);
}

PanelListPanel::~PanelListPanel()
{
	DeleteAllItems();
}

PanelMessageMap *PanelListPanel::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("PanelListPanel");
	return s_pMap;
}

int PanelListPanel::AddItem(Panel *label, Panel *panel)
{
	if (label)
		label->AttachToParent(m_pEmbedded);
	if (panel)
		panel->AttachToParent(m_pEmbedded);
	Item item;
	item.m_Label.Assign(label);
	item.m_Panel.Assign(panel);
	// The id stays the same while the row exists, whatever is removed around it, but a freed index
	// can be given to a later row. Either panel of the pair may be null.
	const int id = m_Items.AddToTail(item);
	m_Order.AddToTail(id);
	RequestLayout(false, false);
	return id;
}

int PanelListPanel::ItemCount()
{
	return m_Items.Count();
}

Panel *PanelListPanel::ItemLabel(int itemId)
{
	return m_Items.IsValidIndex(itemId) ? m_Items[itemId].m_Label.Resolve() : nullptr;
}

Panel *PanelListPanel::ItemPanel(int itemId)
{
	return m_Items.IsValidIndex(itemId) ? m_Items[itemId].m_Panel.Resolve() : nullptr;
}

Panel *PanelListPanel::PanelAtPosition(int position)
{
	if (position < 0 || position >= m_Order.Count())
		return nullptr;
	return ItemPanel(m_Order[position]);
}

void PanelListPanel::RemoveItem(int itemId)
{
	if (!m_Items.IsValidIndex(itemId))
		return;
	// Both panels are only queued, so they outlive this call, while the row's id stops being valid
	// at once.
	if (Panel *panel = m_Items[itemId].m_Panel.Resolve())
		panel->QueueForDeletion();
	if (Panel *label = m_Items[itemId].m_Label.Resolve())
		label->QueueForDeletion();
	m_Items.Remove(itemId);
	m_Order.FindAndRemove(itemId);
	RequestLayout(false, false);
}

void PanelListPanel::DeleteAllItems()
{
	for (int id = m_Items.Head(); id != m_Items.InvalidIndex(); id = m_Items.Next(id))
	{
		// A handle whose panel is already gone resolves to null, and deleting null does nothing.
		// The nodes stay in the list until the loop ends, so Next can still step from the current
		// id.
		delete m_Items[id].m_Panel.Resolve();
		delete m_Items[id].m_Label.Resolve();
	}
	m_Items.RemoveAll();
	m_Order.RemoveAll();
	RequestLayout(false, false);
}

void PanelListPanel::RemoveAllItems()
{
	// The forgotten panels remain children of the embedded panel; the caller has to re-parent or
	// delete them.
	m_Items.RemoveAll();
	m_Order.RemoveAll();
	ScrollToTop();
	RequestLayout(false, false);
}

void PanelListPanel::ScrollToTop()
{
	m_pScrollBar->SetScrollValue(0);
}

void PanelListPanel::SetSelectedPanel(Panel *panel)
{
	// Selecting the current panel again posts nothing. Null clears the selection and notifies just
	// the previous panel, if it still exists.
	if (panel == m_Selected.Resolve())
		return;
	if (Panel *previous = m_Selected.Resolve())
		PostMessageToPanel(previous, new KeyValues("PanelSelected", "state", 0));
	if (panel)
		PostMessageToPanel(panel, new KeyValues("PanelSelected", "state", 1));
	m_Selected.Assign(panel);
}

void PanelListPanel::HandleSliderMoved(int position)
{
	(void)position;
	// The position is not needed here, since DoLayout reads the scroll value from the bar itself.
	RequestLayout(false, false);
	Repaint();
}

void PanelListPanel::HandleSizeChanged(int newWide, int newTall)
{
	Panel::HandleSizeChanged(newWide, newTall);
	RequestLayout(false, false);
}

void PanelListPanel::HandleMouseWheeled(int delta)
{
	// Each wheel step moves 24 pixels, and a positive delta scrolls up: from 100, a delta of 2
	// gives 52.
	m_pScrollBar->SetScrollValue(m_pScrollBar->ScrollValue() - 24 * delta);
}

void PanelListPanel::ApplyScheme(IScheme *scheme)
{
	Panel::ApplyScheme(scheme);
	SetBorderObject(scheme ? scheme->GetBorder("ButtonDepressedBorder") : nullptr);
	SetBackgroundColor(SchemeColor("ListPanel.BgColor", BackgroundColor(), scheme));
}

int PanelListPanel::ContentHeight()
{
	// With spacing 5 and panels 20 and 30 tall this gives 5 + 20 + 5 + 30 + 5 = 65. An empty list
	// gives 5.
	int height = 0;
	for (int id : m_Order)
	{
		if (Panel *panel = m_Items[id].m_Panel.Resolve())
			height += m_Spacing + panel->Height();
	}
	return height + m_Spacing;
}

void PanelListPanel::DoLayout()
{
	int wide = 0, tall = 0;
	GetExtent(wide, tall);
	const int content = ContentHeight();
	const int barWide = m_pScrollBar->Width();
	m_pScrollBar->SetVisibleState(true);
	m_pScrollBar->SetScrollRange(0, content);
	m_pScrollBar->SetRangeWindow(tall);
	m_pScrollBar->SetArrowStep(tall / 4);
	m_pScrollBar->PlaceAndResize(wide - barWide - 2, 0, barWide, tall - 2);

	// Read after the range and window are set, so that any adjustment they make to the value is
	// taken into account. A value of 40 puts the embedded panel at y -40, while the rows' own
	// positions inside it do not depend on scrolling.
	const int top = m_pScrollBar->ScrollValue();
	m_pEmbedded->PlaceAndResize(1, -top, wide - barWide - 2, content);

	int y = 0, total = 0;
	for (int id : m_Order)
	{
		Panel *panel = m_Items[id].m_Panel.Resolve();
		Panel *label = m_Items[id].m_Label.Resolve();
		y += m_Spacing;
		const int h = panel ? panel->Height() : 0;
		total += h;
		if (total >= top)
		{
			if (label)
				label->PlaceAndResize(0, y, m_FirstColumnWidth, h);
			// The panel fills what the first column, the gap, the bar and a 12 pixel margin leave.
			// At width 300 with a 16 pixel bar it starts at 105 and is 300 - 100 - 5 - 16 - 12 =
			// 167 wide.
			if (panel)
				panel->PlaceAndResize(m_FirstColumnWidth + m_Spacing, y,
					wide - m_FirstColumnWidth - m_Spacing - barWide - 12, h);
		}
		y += h;
	}
}

Divider::Divider(Panel *parent, const char *name) : Panel(parent, name)
{
	static bool s_bChained = ChainPanelMessageMap("Divider", "Panel", &Divider::StaticClassName);
	(void)s_bChained;
	Resize(128, 2);
}

PanelMessageMap *Divider::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("Divider");
	return s_pMap;
}

void Divider::ApplyScheme(IScheme *scheme)
{
	SetBorderObject(scheme ? scheme->GetBorder("ButtonDepressedBorder") : nullptr);
	Panel::ApplyScheme(scheme);
}
} // namespace vgui
