// Drag and drop on the host's panel system: a source at (100, 100) sized
// 60 x 40 and a target at (300, 100) sized 80 x 60 under the root. The mouse
// is pressed on the source, moved, and released, as the engine delivers it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vgui/keycode.h"
#include "panels/menu.h"
#include "panels/menuitem.h"
#include "panels/paneltesthost.h"
#include "panels/textentry.h"
#include "tier1/keyvalues.h"

namespace
{
using namespace vgui;

// A panel that writes down the drag-and-drop calls it gets, with the
// records' "command" and whether their "panel" resolves.
class CDragPanel : public Panel
{
public:
	// Drag and drop permissions are left to the test, since source and target use the same class.
	CDragPanel(Panel *parent, const char *name) : Panel(parent, name) {}
	void HandleDragCancelled(CUtlVector<KeyValues *> &records) override { Log("Cancelled", records); }
	void HandleDropped(CUtlVector<KeyValues *> &records) override { Log("Dropped", records); }
	void HandleDropContext(CUtlVector<KeyValues *> &records) override { Log("DropContext", records); }
	// Entering and leaving are logged without their records, because the tests look only at when
	// they happen.
	void HandleDropTargetEntered(CUtlVector<KeyValues *> &records) override { m_Log.push_back("Entered"); }
	void HandleDropTargetExited(CUtlVector<KeyValues *> &records) override { m_Log.push_back("Exited"); }
	bool FillDropMenu(Menu *menu, CUtlVector<KeyValues *> &records) override
	{
		// The item is added even when the menu is then refused, so the return value alone decides
		// whether a menu appears.
		menu->AddTextCommandItem("Copy here", "copy", this);
		return m_bOfferMenu;
	}
	// These panels join the source in the drag, each with a record of its own.
	void CollectDraggedPanels(CUtlVector<Panel *> &panels) override { panels.AddVectorToTail(m_Extra); }
	// Labels the record with the panel's name. A plain Panel adds no such label, and its record is
	// logged as "?".
	void FillDragData(KeyValues *record) override { record->WriteString("what", PanelName()); }

	// Builds one entry per call, with a bracket for each record, such as "Dropped [source default
	// panel] at 10,20".
	void Log(const char *what, CUtlVector<KeyValues *> &records)
	{
		std::string entry = what;
		for (KeyValues *record : records)
		{
			// Null once the dragged panel has been deleted, which is logged as "none".
			Panel *panel = static_cast<Panel *>(record->ReadPointer("panel"));
			entry += std::string(" [") + record->ReadString("what", "?") + " " + record->ReadString("command", "") +
					 (panel ? " panel" : " none") + "]";
		}
		// Only a drop carries coordinates, and those of the first record stand for all.
		if (records.Count() > 0 && records[0]->LookupKey("x"))
			entry += " at " + std::to_string(records[0]->ReadInt("x")) + "," + std::to_string(records[0]->ReadInt("y"));
		m_Log.push_back(entry);
	}

	std::vector<std::string> m_Log;
	// Holds plain pointers, so it must not be read for a new drag after one of its panels is
	// deleted.
	CUtlVector<Panel *> m_Extra;
	bool m_bOfferMenu = true;
};

class DragDropTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		// The drag count is written in "DefaultVerySmall".
		m_System.Services().LoadScheme("Default", R"("Scheme" { "Fonts" { "DefaultVerySmall" { "tall" "8" } } })");
		m_pSource = new CDragPanel(Root(), "source");
		m_pSource->PlaceAndResize(100, 100, 60, 40);
		m_pSource->SetDragAllowed(true);
		m_pTarget = new CDragPanel(Root(), "target");
		m_pTarget->PlaceAndResize(300, 100, 80, 60);
		// The hover delay is in seconds: 0.5 is the 500 ms that the menu tests count out.
		m_pTarget->SetDropAllowed(true, 0.5f);
		RunFrame();
	}
	// Cursor and button state are set before the message goes out, so a handler that asks for them
	// sees the same press.
	void Press(int x, int y)
	{
		SetCursor(x, y);
		SetMouseDown(MOUSE_LEFT, true);
		Send(m_pSource, new KeyValues("MousePressed", "code", 0));
	}
	// The message goes to the source wherever the cursor is, so the drop target has to be found
	// from the position.
	void Move(int x, int y)
	{
		SetCursor(x, y);
		Send(m_pSource, new KeyValues("CursorMoved", "xpos", x, "ypos", y));
	}
	// The release is sent to the root, not the source, and must still end the drag. The button is
	// already up when the message arrives.
	void Release()
	{
		SetMouseDown(MOUSE_LEFT, false);
		Send(Root(), new KeyValues("MouseReleased", "code", 0));
	}
	bool Dragging() { return m_pSource->DragDropStateOf()->m_bDragging; }

	CDragPanel *m_pSource = nullptr;
	CDragPanel *m_pTarget = nullptr;
};

TEST_F(DragDropTest, ADragStartsPastEightPixelsAndAReleaseOverNothingCancelsIt)
{
	Press(110, 110);
	EXPECT_EQ(Panel::DragTrackingPanel(), m_pSource);
	// This is exactly 8 pixels on both axes and not enough, so the axes are not added up. The next
	// move is 9 pixels down and starts the drag.
	Move(118, 102);
	EXPECT_FALSE(Dragging());
	Move(110, 119);
	EXPECT_TRUE(Dragging());
	Move(200, 300);
	Release();
	EXPECT_FALSE(Dragging());
	EXPECT_EQ(Panel::DragTrackingPanel(), nullptr);
	// "default" is the command of a drag for which no menu item was chosen.
	EXPECT_EQ(m_pSource->m_Log, std::vector<std::string>{"Cancelled [source default panel]"});
	EXPECT_TRUE(m_pTarget->m_Log.empty());

	// A press and release that never moved far ends without a call.
	m_pSource->m_Log.clear();
	Press(110, 110);
	Move(115, 115);
	Release();
	EXPECT_TRUE(m_pSource->m_Log.empty());
	EXPECT_EQ(Panel::DragTrackingPanel(), nullptr);
}

TEST_F(DragDropTest, WithTheExitFlagOnlyLeavingTheSourceStartsADrag)
{
	m_pSource->SetDragStartsOnExit(true);
	Press(101, 101);
	// The source reaches to (160, 140), and a point on that edge doesn't count as outside. The
	// cursor has already moved 59 pixels, so the usual distance would have started a drag; one
	// pixel more leaves the source.
	Move(160, 140);
	EXPECT_FALSE(Dragging());
	Move(161, 140);
	EXPECT_TRUE(Dragging());
	Release();
}

TEST_F(DragDropTest, APressOnABlockedChildStartsNoDragOfItsParent)
{
	Panel *grip = new Panel(m_pSource, "grip");
	grip->SetDragChainBlocked(true);
	Panel *plain = new Panel(m_pSource, "plain");
	EXPECT_EQ(plain->FindDragSource(), m_pSource);
	// The block stops the search at the grip, before it gets to the parent that allows dragging.
	EXPECT_EQ(grip->FindDragSource(), nullptr);
	SetCursor(110, 110);
	SetMouseDown(MOUSE_LEFT, true);
	Send(grip, new KeyValues("MousePressed", "code", 0));
	// Nothing is tracked yet, so the tracking seen after the next press is due to the plain child.
	EXPECT_EQ(Panel::DragTrackingPanel(), nullptr);
	Send(plain, new KeyValues("MousePressed", "code", 0));
	EXPECT_EQ(Panel::DragTrackingPanel(), m_pSource);
	EXPECT_TRUE(plain->IsDragTrackingHere());
	EXPECT_FALSE(grip->IsDragTrackingHere()) << "the block also hides the tracking parent";
	Release();
}

TEST_F(DragDropTest, ADropReachesTheTargetInItsOwnCoordinates)
{
	Press(110, 110);
	Move(310, 120);
	EXPECT_EQ(m_pSource->DragDropStateOf()->m_CurrentTarget.Resolve(), m_pTarget);
	EXPECT_EQ(m_pTarget->m_Log, std::vector<std::string>{"Entered"});
	// Dragged onto itself, the source is never a target.
	Move(120, 120);
	EXPECT_EQ(m_pSource->DragDropStateOf()->m_CurrentTarget.Resolve(), nullptr);
	EXPECT_EQ(m_pTarget->m_Log.back(), "Exited");
	Move(310, 120);
	m_pTarget->m_Log.clear();
	Release();
	// The drop is at (310, 120) on the screen and the target stands at (300, 100), which leaves
	// 10,20.
	EXPECT_EQ(m_pTarget->m_Log, std::vector<std::string>{"Dropped [source default panel] at 10,20"});
	// After a completed drop the source gets no call of its own.
	EXPECT_TRUE(m_pSource->m_Log.empty());
}

TEST_F(DragDropTest, TheDropMenuOpensOnceAfterTheHoverDelay)
{
	Press(110, 110);
	Move(310, 120);
	// One millisecond short of the delay; the single one added below completes it.
	AdvanceMs(499);
	RunFrame();
	EXPECT_EQ(m_pSource->DragDropStateOf()->m_DropMenu.Resolve(), nullptr);
	AdvanceMs(1);
	RunFrame();
	Menu *menu = static_cast<Menu *>(m_pSource->DragDropStateOf()->m_DropMenu.Resolve());
	ASSERT_NE(menu, nullptr);
	EXPECT_STREQ(menu->PanelName(), "DropContext");
	EXPECT_EQ(menu->HighlightedItem(), menu->ItemIdAtRow(0));
	// Staying longer must neither open a second menu nor send DropContext again, as the log below
	// shows.
	AdvanceMs(2000);
	RunFrame();
	// No command is set during the hover, which leaves two spaces in the entry.
	EXPECT_EQ(m_pTarget->m_Log, (std::vector<std::string>{"Entered", "DropContext [source  panel]"}));

	// Leaving and coming back closes the menu and restarts the wait.
	Move(200, 300);
	Move(320, 130);
	// Time spent over the target before leaving doesn't count: 400 ms from the new entry are too
	// few, and 100 more make up the delay.
	AdvanceMs(400);
	RunFrame();
	EXPECT_EQ(m_pSource->DragDropStateOf()->m_DropMenu.Resolve(), nullptr);
	AdvanceMs(100);
	RunFrame();
	EXPECT_NE(m_pSource->DragDropStateOf()->m_DropMenu.Resolve(), nullptr);

	// A target that offers no menu still hears of the hover.
	Move(200, 300);
	m_pTarget->m_bOfferMenu = false;
	m_pTarget->m_Log.clear();
	Move(320, 130);
	AdvanceMs(600);
	RunFrame();
	EXPECT_EQ(m_pSource->DragDropStateOf()->m_DropMenu.Resolve(), nullptr);
	// The calls are the same as with a menu; refusing it only keeps it from opening.
	EXPECT_EQ(m_pTarget->m_Log, (std::vector<std::string>{"Entered", "DropContext [source  panel]"}));
	Release();
}

TEST_F(DragDropTest, EscapeCancelsADragOverATarget)
{
	Press(110, 110);
	Move(310, 120);
	// No key message is sent. The key is merely marked as held, and the next move notices it.
	SetKeyDown(KEY_ESCAPE, true);
	Move(312, 120);
	SetKeyDown(KEY_ESCAPE, false);
	Release();
	EXPECT_EQ(m_pSource->m_Log, std::vector<std::string>{"Cancelled [source default panel]"});
	// The target gets neither an exit nor a drop when Escape ends the drag.
	EXPECT_EQ(m_pTarget->m_Log, (std::vector<std::string>{"Entered"}));
}

TEST_F(DragDropTest, ThreeDraggedPanelsPaintTheirCountAndADeletedOneGivesNone)
{
	Panel *second = new Panel(Root(), "second");
	Panel *third = new Panel(Root(), "third");
	m_pSource->m_Extra.AddToTail(second);
	m_pSource->m_Extra.AddToTail(third);
	Press(110, 110);
	Move(200, 300);
	RunFrame();
	// The journal records text one character at a time, so the characters are joined before the
	// count is looked for.
	std::string printed;
	for (const CHostVGuiSurface::DrawRecord &record : Journal())
	{
		if (record.m_Kind == CHostVGuiSurface::RECORD_CHAR)
			printed += static_cast<char>(record.m_Character);
	}
	EXPECT_NE(printed.find("[ 3 ]"), std::string::npos) << printed;

	// The record of a panel deleted during the drag carries no pointer to
	// it (ASan would report the use of one).
	delete second;
	Move(310, 120);
	Release();
	// Stops the test before the second entry is read, in case the drop was never logged.
	ASSERT_EQ(m_pTarget->m_Log.size(), 2u);
	// The deleted panel keeps its place in the list, but with no pointer. The source and the third
	// panel still resolve.
	EXPECT_EQ(m_pTarget->m_Log[1], "Dropped [source default panel] [? default none] [? default panel] at 10,20");
}

TEST_F(DragDropTest, ATextEntrysSelectionIsAppendedToAnotherThroughTheDropMenu)
{
	TextEntry *from = new TextEntry(Root(), "from");
	from->PlaceAndResize(20, 300, 200, 24);
	from->AssignText("world");
	from->SetDragAllowed(true);
	TextEntry *to = new TextEntry(Root(), "to");
	to->PlaceAndResize(300, 300, 200, 24);
	to->AssignText("hello ");
	to->SetDropAllowed(true, 0.5f);
	RunFrame();
	from->SelectAllText(false);

	SetCursor(25, 310);
	SetMouseDown(MOUSE_LEFT, true);
	Send(from, new KeyValues("MousePressed", "code", 0));
	// The press inside the selection kept it: the drag carries its text.
	Send(from, new KeyValues("CursorMoved", "xpos", 320, "ypos", 310));
	SetCursor(320, 310);
	// Sent again because the first move went out while the cursor was still reported at (25, 310).
	Send(from, new KeyValues("CursorMoved", "xpos", 320, "ypos", 310));
	ASSERT_EQ(from->DragDropStateOf()->m_CurrentTarget.Resolve(), to);
	AdvanceMs(500);
	RunFrame();
	// One frame opens the menu, and another gives its items the size and place that are read
	// below.
	RunFrame();
	Menu *menu = static_cast<Menu *>(from->DragDropStateOf()->m_DropMenu.Resolve());
	ASSERT_NE(menu, nullptr);
	// Row 1 is the second item, the one that appends. Row 0 is highlighted from the start and
	// would not show that a choice was made.
	MenuItem *append = menu->ItemAt(menu->ItemIdAtRow(1));
	ASSERT_NE(append, nullptr);
	int x = 0, y = 0, wide = 0, tall = 0;
	append->GetExtent(wide, tall);
	// Turns the item's own origin, the zeros set above, into screen coordinates. Adding half its
	// size gives its centre.
	append->LocalToScreen(x, y);
	SetCursor(x + wide / 2, y + tall / 2);
	Send(from, new KeyValues("CursorMoved", "xpos", x + wide / 2, "ypos", y + tall / 2));
	SetMouseDown(MOUSE_LEFT, false);
	// Letting go over the item picks its command, and the drop then uses that command.
	Send(append, new KeyValues("MouseReleased", "code", 0));
	char text[64];
	to->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "hello world");
}
} // namespace
