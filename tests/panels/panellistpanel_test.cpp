/*
 * Checks how a PanelListPanel lays out, scrolls and gives up its items, and what the factory
 * builds for a divider. The list tests fill a 300 by 100 list with optional label and row panel
 * pairs. Row positions are read after a forced layout, and the wheel's effect after another one.
 */
#include <gtest/gtest.h>

#include "panels/buildfactory.h"
#include "panels/editablepanel.h"
#include "panels/label.h"
#include "panels/panellistpanel.h"
#include "panels/paneltesthost.h"
#include "panels/scrollbar.h"

namespace
{
using namespace vgui;

class PanelListPanelTest : public PanelTestHost
{
protected:
	PanelListPanel *MakeList()
	{
		PanelListPanel *list = new PanelListPanel(Root(), "list");
		list->PlaceAndResize(0, 0, 300, 100);
		return list;
	}
};

TEST_F(PanelListPanelTest, RowsAreSpacedByTheirPanelsHeightsAndScrollByTheWheel)
{
	PanelListPanel *list = MakeList();
	const int heights[] = {20, 30, 40};
	Panel *rows[3];
	int ids[3];
	for (int i = 0; i < 3; ++i)
	{
		rows[i] = new Panel(nullptr, "row");
		rows[i]->Resize(10, heights[i]);
		// The middle row gets no label, so the checks below cover both kinds of row. The returned
		// id, not the row index, is what later finds or removes the item.
		ids[i] = list->AddItem(i == 1 ? nullptr : new Label(nullptr, "label", "Name"), rows[i]);
	}
	list->RequestLayout(true, false);
	EXPECT_EQ(list->ContentHeight(), 110);
	// Five pixels go before each row and after the last: 5, then 5 + 20 + 5 = 30, then 30 + 30 + 5
	// = 65, and 65 + 40 + 5 = 110 for the content.
	const int expectY[] = {5, 30, 65};
	const int barWide = list->VerticalScrollBar()->Width();
	for (int i = 0; i < 3; ++i)
	{
		int x = 0, y = 0, wide = 0, tall = 0;
		rows[i]->GetPlacement(x, y, wide, tall);
		EXPECT_EQ(y, expectY[i]) << i;
		// A row without a label still starts after the first column.
		EXPECT_EQ(x, 105) << i;
		EXPECT_EQ(wide, 300 - 100 - 5 - barWide - 12) << i;
		EXPECT_EQ(tall, heights[i]) << i;
		EXPECT_EQ(rows[i]->ParentPanel(), list->EmbeddedPanel());
	}
	EXPECT_EQ(list->ItemLabel(ids[1]), nullptr);
	EXPECT_EQ(list->PanelAtPosition(2), rows[2]);
	EXPECT_EQ(list->PanelAtPosition(3), nullptr);

	// One notch of the wheel moves the content by 24 pixels.
	list->Resize(300, 40);
	// With 110 pixels of content in a height of 40 there is room to scroll the full 24 pixels.
	list->RequestLayout(true, false);
	Send(list, new KeyValues("MouseWheeled", "delta", -1));
	list->RequestLayout(true, false);
	int x = 0, y = 0;
	list->EmbeddedPanel()->GetPlace(x, y);
	EXPECT_EQ(y, -24);

	list->RemoveItem(ids[0]);
	EXPECT_EQ(list->ItemPanel(ids[0]), nullptr);
	EXPECT_EQ(list->ItemCount(), 2);
	RunFrame();
}

TEST_F(PanelListPanelTest, RemoveAllItemsHandsThePanelsBackAndDeleteAllItemsDeletesThem)
{
	PanelListPanel *list = MakeList();
	// A handle resolves to null once its panel is deleted, so it can be asked where a raw pointer
	// would dangle.
	PanelHandle row, label;
	row.Assign(new Panel(nullptr, "row"));
	label.Assign(new Label(nullptr, "label", "Name"));
	list->AddItem(label.Resolve(), row.Resolve());
	list->RemoveAllItems();
	EXPECT_EQ(list->ItemCount(), 0);
	ASSERT_NE(row.Resolve(), nullptr);
	list->AddItem(label.Resolve(), row.Resolve());
	list->DeleteAllItems();
	EXPECT_EQ(row.Resolve(), nullptr);
	EXPECT_EQ(label.Resolve(), nullptr);
}

TEST_F(PanelListPanelTest, ADividerIsADepressedLineFromTheFactory)
{
	m_System.Services().LoadScheme("Default", R"("Scheme" { "Borders" { "ButtonDepressedBorder" { "inset" "1 1 1 1" } } })");
	Panel *divider = CBuildFactoryHelper::CreateByName("divider");
	ASSERT_NE(divider, nullptr);
	divider->AttachToParent(Root());
	EXPECT_STREQ(divider->ClassNameOf(), "Divider");
	EXPECT_EQ(divider->Width(), 128);
	EXPECT_EQ(divider->Height(), 2);
	// The border is looked up after a frame, once the divider has a parent and the scheme is
	// loaded.
	RunFrame();
	ASSERT_NE(divider->BorderObject(), nullptr);
	EXPECT_STREQ(divider->BorderObject()->GetName(), "ButtonDepressedBorder");
}
} // namespace
