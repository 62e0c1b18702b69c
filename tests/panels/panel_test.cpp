/*
 * Checks single panels and small panel trees: defaults, ownership and deletion, lookups, layout
 * requests, hit testing and order among siblings. Each test builds its panels under the fixture's
 * root and questions them directly. Where an effect travels as a posted message or a layout, a
 * frame is run before the check. Panels that die during a test are watched through handles, as
 * their raw pointers can't be used afterwards.
 */
#include "panels/panel.h"

#include <gtest/gtest.h>

#include "panels/paneltesthost.h"
#include "panels/recordingpanel.h"
#include "spewcapture.h"

namespace
{
class PanelTest : public PanelTestHost
{
};

TEST_F(PanelTest, ANewPanelStartsWithItsDefaults)
{
	vgui::Panel *panel = new vgui::Panel(Root(), "fresh");
	// The whole flag word is compared, so a new default flag or a moved bit shows up here.
	EXPECT_EQ(panel->Flags(), 0x7dc);
	int x, y, wide, tall;
	panel->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 0);
	EXPECT_EQ(wide, 64);
	EXPECT_EQ(tall, 24);
	EXPECT_EQ(panel->CursorShape(), 2);
	EXPECT_EQ(panel->Opacity(), 255);
	EXPECT_EQ(panel->BackgroundStyle(), 0);
	EXPECT_STREQ(panel->PanelName(), "fresh");
	EXPECT_STREQ(panel->ClassNameOf(), "Panel");
	EXPECT_STREQ(panel->ModuleName(), "CLIENT");
	EXPECT_EQ(panel->ParentPanel(), Root());
	EXPECT_EQ(panel->AsPanel(), panel);
	// Index 0 gives the panel itself, and an index without an interface gives null.
	EXPECT_EQ(panel->FindInterface(0), panel);
	EXPECT_EQ(panel->FindInterface(1), nullptr);
}

TEST_F(PanelTest, AParentDeletesChildrenThatDeleteWithItAndDetachesTheOthers)
{
	vgui::Panel *parent = new vgui::Panel(Root(), "parent");
	vgui::PanelHandle owned, kept;
	owned.Assign(new vgui::Panel(parent, "owned"));
	vgui::Panel *survivor = new vgui::Panel(parent, "survivor");
	// Deleting with the parent is the default, so the survivor has to opt out.
	survivor->SetDeleteWithParent(false);
	kept.Assign(survivor);
	delete parent;
	EXPECT_FALSE(owned.IsLive());
	ASSERT_TRUE(kept.IsLive());
	// The parent detached the survivor as it died, so no stale handle is left behind. From here on
	// the test owns the panel.
	EXPECT_EQ(survivor->ParentHandle(), 0u);
	delete survivor;
	EXPECT_FALSE(kept.IsLive());
	// A handle to a deleted panel gives 0 as its engine panel, not the old value.
	EXPECT_EQ(kept.EnginePanel(), 0u);
}

TEST_F(PanelTest, QueueForDeletionQueuesOnceAndTheParentNoLongerDeletesIt)
{
	vgui::Panel *parent = new vgui::Panel(Root(), "parent");
	vgui::Panel *child = new vgui::Panel(parent, "child");
	vgui::PanelHandle handle;
	handle.Assign(child);
	child->QueueForDeletion();
	// The second call must change nothing, or the same panel would stand in the queue twice.
	child->QueueForDeletion();
	EXPECT_EQ(child->Flags() & vgui::Panel::MARKED_FOR_DELETION, vgui::Panel::MARKED_FOR_DELETION);
	// The queue now owns the child. If the parent still deleted it, the queue would be left with a
	// dead panel.
	EXPECT_FALSE(child->DeletesWithParent());
	delete parent;
	ASSERT_TRUE(handle.IsLive());
	// Works off the queue directly, without running a whole frame.
	System().RunDeletions();
	EXPECT_FALSE(handle.IsLive());
	// A second pass finds nothing left to delete.
	int live = System().LivePanelCount();
	System().RunDeletions();
	EXPECT_EQ(System().LivePanelCount(), live);
}

TEST_F(PanelTest, AScreenSizeChangeResizesOnlyAPanelThatCoveredTheOldScreen)
{
	vgui::Panel *full = new vgui::Panel(Root(), "full");
	full->PlaceAndResize(0, 0, 640, 480);
	vgui::Panel *shifted = new vgui::Panel(Root(), "shifted");
	// One pixel off the corner is enough: its size equals the old screen's, but it doesn't cover
	// that screen.
	shifted->PlaceAndResize(1, 0, 640, 480);
	vgui::Panel *inner = new vgui::Panel(full, "inner");
	inner->PlaceAndResize(0, 0, 640, 480);
	// The new size has to be in place first, since the handlers are passed only the old one.
	System().SetScreenSize(800, 600);
	full->HandleScreenSizeChanged(640, 480);
	shifted->HandleScreenSizeChanged(640, 480);
	int wide, tall;
	full->GetExtent(wide, tall);
	EXPECT_EQ(wide, 800);
	EXPECT_EQ(tall, 600);
	shifted->GetExtent(wide, tall);
	EXPECT_EQ(wide, 640);
	EXPECT_NE(full->Flags() & vgui::Panel::NEEDS_SCHEME_UPDATE, 0);
	// The child hears of it through a posted message, one generation a frame.
	inner->GetExtent(wide, tall);
	EXPECT_EQ(wide, 640);
	RunFrame();
	inner->GetExtent(wide, tall);
	EXPECT_EQ(wide, 800);
	EXPECT_EQ(tall, 600);
}

TEST_F(PanelTest, LookupsByNameIgnoreCase)
{
	vgui::Panel *dialog = new vgui::Panel(Root(), "dialog");
	vgui::Panel *ok = new vgui::Panel(dialog, "OK");
	vgui::Panel *box = new vgui::Panel(dialog, "box");
	vgui::Panel *deep = new vgui::Panel(box, "Deep");
	EXPECT_EQ(dialog->FindChildNamed("ok", false), ok);
	// With false the search stops at direct children, and "Deep" lies one level lower, under the
	// box.
	EXPECT_EQ(dialog->FindChildNamed("deep", false), nullptr);
	EXPECT_EQ(dialog->FindChildNamed("DEEP", true), deep);
	EXPECT_EQ(ok->FindSiblingNamed("BOX"), box);
	// The search goes through all the parent's children, so a panel can find itself.
	EXPECT_EQ(ok->FindSiblingNamed("ok"), ok);
	EXPECT_EQ(dialog->FindChildNamed("missing", true), nullptr);
}

TEST_F(PanelTest, OpacityReadsTruncatedAndSmallFieldsKeepTheirBits)
{
	vgui::Panel *panel = new vgui::Panel(Root(), "p");
	// Rounding would give 128; the fraction is cut off instead.
	panel->SetOpacity(127.9f);
	EXPECT_EQ(panel->Opacity(), 127);
	panel->SetTabOrder(0x1ff);
	// The tab position keeps 8 bits, so the ninth bit of 0x1ff is lost.
	EXPECT_EQ(panel->TabPosition(), 0xff);
	// Corner and mode keep only their low bits: 0x13 gives 3 and 0x22 gives 2. Offsets are held as
	// signed 16-bit numbers, so 70000 comes back as 70000 - 65536 = 4464.
	panel->SetAutoResize(0x13, 0x22, -5, 70000, 3, -4);
	EXPECT_EQ(panel->PinCorner(), 3);
	EXPECT_EQ(panel->AutoResizeMode(), 2);
	int x, y;
	panel->PinOffset(x, y);
	EXPECT_EQ(x, -5);
	EXPECT_EQ(y, static_cast<short>(70000));
	panel->ResizeOffset(x, y);
	EXPECT_EQ(x, 3);
	EXPECT_EQ(y, -4);
}

TEST_F(PanelTest, EnabledAndProportionalChangesRequestALayoutOnlyAsTheyShould)
{
	CRecordingPanel *panel = new CRecordingPanel(Root(), "p");
	panel->m_bLogLayout = true;
	vgui::Panel *child = new vgui::Panel(panel, "c");
	// Gets the first layouts out of the way, so a pending one seen below comes from the call just
	// before it.
	RunFrame();
	panel->m_Log.clear();
	panel->SetEnabledState(true); // unchanged: nothing
	EXPECT_FALSE(panel->IsLayoutPending());
	panel->SetEnabledState(false);
	EXPECT_TRUE(panel->IsLayoutPending());
	RunFrame();
	EXPECT_EQ(panel->m_Log, std::vector<std::string>{"Layout"});
	// An unchanged proportional flag still requests a layout, but leaves the children.
	EXPECT_FALSE(child->IsLayoutPending());
	panel->SetProportionalLayout(false);
	EXPECT_TRUE(panel->IsLayoutPending());
	EXPECT_FALSE(child->IsLayoutPending());
	panel->SetProportionalLayout(true);
	// A real change, unlike the repeated one above, is passed down to a child that already exists.
	EXPECT_TRUE(child->IsProportionalLayout());
	// A new child takes its parent's proportional and input flags.
	panel->SetKeyboardInputAllowed(false);
	vgui::Panel *late = new vgui::Panel(panel, "late");
	EXPECT_TRUE(late->IsProportionalLayout());
	EXPECT_FALSE(late->IsKeyboardInputAllowed());
	// Turning the keyboard off reaches existing children too, not just those added later.
	EXPECT_FALSE(child->IsKeyboardInputAllowed());
}

TEST_F(PanelTest, AParentThatWouldMakeALoopIsRefused)
{
	vgui::Panel *top = new vgui::Panel(Root(), "top");
	vgui::Panel *middle = new vgui::Panel(top, "middle");
	vgui::Panel *bottom = new vgui::Panel(middle, "bottom");
	// The refusal is reported as printed text, so the capture has to be set up before the call.
	CSpewCapture spew;
	top->AttachToParent(bottom);
	EXPECT_TRUE(spew.Contains("cannot become a child of its own descendant"));
	EXPECT_EQ(top->ParentPanel(), Root());
	// A panel can't be its own parent either; the old parent stays in both cases.
	top->AttachToParent(top);
	EXPECT_EQ(top->ParentPanel(), Root());
	EXPECT_TRUE(bottom->HasAncestor(top->GetEnginePanel()));
	EXPECT_FALSE(top->HasAncestor(bottom->GetEnginePanel()));
	EXPECT_FALSE(top->HasAncestor(0));
}

TEST_F(PanelTest, FindPanelAtTakesTheLastChildUnderThePointAndPopupsFirst)
{
	vgui::Panel *area = new vgui::Panel(Root(), "area");
	area->PlaceAndResize(10, 10, 100, 100);
	vgui::Panel *first = new vgui::Panel(area, "first");
	first->PlaceAndResize(0, 0, 50, 50);
	vgui::Panel *second = new vgui::Panel(area, "second");
	second->PlaceAndResize(20, 20, 50, 50);
	vgui::Panel *popup = new vgui::Panel(area, "popup");
	popup->PlaceAndResize(0, 0, 30, 30);
	popup->TurnIntoPopup();
	// Points are on the screen and the area starts at (10, 10). (35, 35) is (25, 25) inside it,
	// where first and second overlap and the later child wins. (15, 15) is (5, 5), where second
	// doesn't reach. (105, 105) is (95, 95), where only the area itself is left.
	EXPECT_EQ(area->FindPanelAt(35, 35, false), second->GetEnginePanel());
	EXPECT_EQ(area->FindPanelAt(15, 15, false), first->GetEnginePanel());
	// With true the popup is considered and comes first; with false it is passed over, though it
	// covers the same point.
	EXPECT_EQ(area->FindPanelAt(15, 15, true), popup->GetEnginePanel());
	EXPECT_EQ(area->FindPanelAt(105, 105, false), area->GetEnginePanel());
	EXPECT_EQ(area->FindPanelAt(200, 200, false), 0u);
	second->SetMouseInputAllowed(false);
	// A panel without mouse input is skipped, and the search goes on to the sibling behind it.
	EXPECT_EQ(area->FindPanelAt(35, 35, false), first->GetEnginePanel());
	area->SetVisibleState(false);
	// A hidden panel hides its children from the search as well.
	EXPECT_EQ(area->FindPanelAt(35, 35, true), 0u);
}

TEST_F(PanelTest, BringToFrontMovesAPanelInFrontOfItsSiblings)
{
	vgui::Panel *a = new vgui::Panel(Root(), "a");
	vgui::Panel *b = new vgui::Panel(Root(), "b");
	EXPECT_EQ(Root()->ChildAt(0), a);
	// The child with the highest index is in front, so moving a forward shifts b down to index 0.
	a->BringToFront();
	EXPECT_EQ(Root()->ChildAt(0), b);
	EXPECT_EQ(Root()->ChildAt(1), a);
	b->SetDrawOrder(5);
	// The higher draw order puts b in front again, even though a was the one brought forward last.
	EXPECT_EQ(Root()->ChildAt(1), b);
}
} // namespace
