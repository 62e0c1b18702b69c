// vgui::PanelListPanel: a vertically scrolling list of rows, each an
// optional label on the left (the first column, 100 pixels wide) and any
// panel on the right; the layout editor's field list is one. The rows live
// in an embedded panel ("PanelListEmbedded") that the scroll bar
// ("PanelListPanelVScroll", range 0 to the content height) moves up and
// down; each row is as tall as its panel and rows are spaced 5 pixels
// apart (scaled in a proportional list), before each row and after the
// last. The list owns the labels and panels it holds (RemoveAllItems hands
// them back).
//
// Item ids are the item list's indices; an id not in use answers none.
#pragma once

#include "panels/panel.h"
#include "tier1/utllinkedlist.h"

namespace vgui
{
class EditablePanel;
class ScrollBar;

class PanelListPanel : public Panel
{
public:
	PanelListPanel(Panel *parent, const char *name);
	~PanelListPanel() override;

	static const char *StaticClassName() { return "PanelListPanel"; }

	// Re-parents both into the embedded panel; the new item's id.
	virtual int AddItem(Panel *label, Panel *panel);
	virtual int ItemCount();
	virtual Panel *ItemLabel(int itemId);
	virtual Panel *ItemPanel(int itemId);
	// Queues the item's panel and label for deletion.
	virtual void RemoveItem(int itemId);
	// Deletes every item's panel and label now.
	virtual void DeleteAllItems();
	// The panel at a display position (order of addition), none outside.
	virtual Panel *PanelAtPosition(int position);
	virtual void HandleSliderMoved(int position);

	// Forgets the items without deleting them (the caller owns them).
	void RemoveAllItems();
	void ScrollToTop();
	void SetFirstColumnWidth(int width) { m_FirstColumnWidth = width; }
	int FirstColumnWidth() { return m_FirstColumnWidth; }
	// Posts "PanelSelected" ("state" 0) to the previous and ("state" 1) to
	// the new selected panel.
	void SetSelectedPanel(Panel *panel);
	Panel *SelectedPanel() { return m_Selected.Resolve(); }
	int ContentHeight();
	int Spacing() const { return m_Spacing; }
	ScrollBar *VerticalScrollBar() { return m_pScrollBar; }
	EditablePanel *EmbeddedPanel() { return m_pEmbedded; }

	PanelMessageMap *ClassMessageMap() override;
	void HandleSizeChanged(int newWide, int newTall) override;
	void ApplyScheme(IScheme *scheme) override;
	void HandleMouseWheeled(int delta) override;
	void DoLayout() override;

private:
	struct Item
	{
		PanelHandle m_Panel;
		PanelHandle m_Label;
	};
	CUtlLinkedList<Item, int> m_Items;
	CUtlVector<int> m_Order;
	ScrollBar *m_pScrollBar;
	EditablePanel *m_pEmbedded;
	PanelHandle m_Selected;
	int m_FirstColumnWidth = 100;
	int m_Spacing = 5;
};

// vgui::Divider: a thin sunken line ("ButtonDepressedBorder") between
// groups of controls, 128 x 2 until its owner sizes it.
class Divider : public Panel
{
public:
	Divider(Panel *parent, const char *name);

	static const char *StaticClassName() { return "Divider"; }

	PanelMessageMap *ClassMessageMap() override;
	void ApplyScheme(IScheme *scheme) override;
};
} // namespace vgui
