// vgui::Panel's drag and drop: the source's tracking from a press, the
// start test, the drag records, the target under the cursor, the drop menu
// after a hover, and the end of a drag (dropped, or cancelled by a release
// over no target, Escape, a press elsewhere or dragging switched off).
#include "engine/vgui/keycode.h"
#include "panels/controls.h"
#include "panels/dragdrophelper.h"
#include "panels/menu.h"
#include "panels/menuitem.h"
#include "panels/panel.h"
#include "panels/tooltip.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
// At most one panel tracks a drag; the helper paints every drag.
LibraryPanelHandle s_TrackingPanel;
LibraryPanelHandle s_HelperPanel;

constexpr CursorCode kCursorNo = 13;
constexpr CursorCode kCursorHand = 14;

// Answers null before the first drag has created the helper and after ReleaseLibraryPanels, so
// callers test the result before using it.
CDragDropHelperPanel *Helper()
{
	return static_cast<CDragDropHelperPanel *>(s_HelperPanel.Resolve());
}

void DeleteDropMenu(DragDropState *state)
{
	if (Panel *menu = state->m_DropMenu.Resolve())
	{
		// Queued, not deleted now: the menu (or an item of it) may be the
		// panel whose input dispatch is running.
		menu->SetVisibleState(false);
		menu->QueueForDeletion();
	}
	// The handle is cleared at once, so the rest of the drag sees no menu even though the panel
	// itself lives on until the deletion queue runs.
	state->m_DropMenu.Assign(nullptr);
}

// The item of a menu under a screen point, none when there is none.
MenuItem *MenuItemAt(Menu *menu, int x, int y)
{
	const EnginePanel item = menu ? menu->FindPanelAt(x, y, false) : 0;
	// A panel that belongs to another module has no client panel under this module's name, so it
	// counts as no item.
	IClientPanel *client = item ? PanelService()->GetClientPanel(item, ModuleNameBuffer()) : nullptr;
	return client ? dynamic_cast<MenuItem *>(client->AsPanel()) : nullptr;
}

// Collects, parents before children, every visible panel of this module
// under the point below panel (whose screen position is x0, y0); answers
// the last one.
Panel *LastPanelContaining(EnginePanel panel, int x0, int y0, int x, int y, Panel *skip, int depth)
{
	IPanelService *panels = PanelService();
	// An invisible panel hides its whole subtree. The depth limit bounds the recursion, whatever
	// the shape of the tree.
	if (!panels->IsVisible(panel) || depth > 64)
		return nullptr;
	Panel *found = nullptr;
	int wide = 0, tall = 0;
	panels->GetSize(panel, wide, tall);
	// The left and top edges count as inside, the right and bottom do not: x0 = 100 with wide = 50
	// covers 100 to 149. The test gates this panel alone; its children are searched either way, so
	// a child lying outside its parent's bounds can still be found.
	if (x >= x0 && x < x0 + wide && y >= y0 && y < y0 + tall)
	{
		if (IClientPanel *client = panels->GetClientPanel(panel, ModuleNameBuffer()))
		{
			if (client->AsPanel() != skip)
				found = client->AsPanel();
		}
	}
	const int count = panels->GetChildCount(panel);
	for (int i = 0; i < count; ++i)
	{
		const EnginePanel child = panels->GetChild(panel, i);
		// PanelUnderCursor searches the visible popups on their own, from their own screen
		// positions.
		if (panels->IsPopup(child))
			continue;
		int cx = 0, cy = 0;
		panels->GetPos(child, cx, cy);
		// Child positions are relative, so a child at (10, 20) in a panel at (100, 50) is tested
		// from (110, 70). Each hit overwrites the last, which makes a child win over its parent
		// and a later sibling over an earlier one.
		if (Panel *inner = LastPanelContaining(child, x0 + cx, y0 + cy, x, y, skip, depth + 1))
			found = inner;
	}
	return found;
}

// The panel under the cursor for a drag: the visible popups from the top
// down (the helper never), then the screen's tree.
Panel *PanelUnderCursor(int x, int y)
{
	ISurface *surface = SurfaceService();
	IPanelService *panels = PanelService();
	Panel *helper = Helper();
	const EnginePanel root = surface->GetEmbeddedPanel();
	for (int i = surface->GetPopupCount() - 1; i >= 0; --i)
	{
		const EnginePanel popup = surface->GetPopup(i);
		// The root is passed over here because it is searched last; otherwise it could win over a
		// popup lower in the list.
		if (popup == root || (helper && popup == helper->GetEnginePanel()) || !panels->IsVisible(popup))
			continue;
		int px = 0, py = 0;
		panels->GetAbsPos(popup, px, py);
		if (Panel *found = LastPanelContaining(popup, px, py, x, y, helper, 0))
			return found;
	}
	return root ? LastPanelContaining(root, 0, 0, x, y, helper, 0) : nullptr;
}
} // namespace

// Rewrites the raw panel pointer in each record from its handle, entry i of one list matching
// entry i of the other. A dragged panel that has been deleted becomes null in its record instead
// of a dangling pointer, so this has to run before records go to a handler.
void DragDropState::RefreshRecordPanels()
{
	for (int i = 0; i < m_DragData.Count(); ++i)
	{
		Panel *panel = i < m_RecordPanels.Count() ? m_RecordPanels[i].Resolve() : nullptr;
		m_DragData[i]->WritePointer("panel", panel);
	}
}

// Draws in screen coordinates around the cursor, with each side capped at 80: a 200 by 30 panel
// gives an 80 by 30 frame starting 40 left of and 15 above the cursor. With two or more dragged
// panels the count is written inside, as in "[ 3 ]".
void Panel::PaintDragFrame()
{
	int wide = 0, tall = 0;
	GetExtent(wide, tall);
	wide = wide < 80 ? wide : 80;
	tall = tall < 80 ? tall : 80;
	int x = 0, y = 0;
	InputService()->GetCursorPos(x, y);
	x -= wide / 2;
	y -= tall / 2;
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(m_DragFrameColor);
	surface->DrawOutlinedRect(x, y, x + wide, y + tall);
	const int count = m_pDragDrop->m_DraggedPanels.Count();
	if (count >= 2)
	{
		char text[64];
		V_FormatToBuffer(text, sizeof(text), "[ %i ]", count);
		wchar wide16[64];
		int length = 0;
		for (; text[length] && length < 63; ++length)
			wide16[length] = static_cast<wchar>(text[length]);
		wide16[length] = 0;
		surface->DrawSetTextColor(m_DragFrameColor);
		surface->DrawSetTextFont(m_DragFont);
		surface->DrawSetTextPos(x + 5, y + 2);
		surface->DrawPrintText(wide16, length);
	}
}

void Panel::PaintDropFrame(CUtlVector<KeyValues *> &records, CUtlVector<Panel *> &draggedPanels)
{
	(void)records;
	if (draggedPanels.Count() == 0)
		return;
	int x = 0, y = 0, wide = 0, tall = 0;
	PanelService()->GetAbsPos(GetEnginePanel(), x, y);
	GetExtent(wide, tall);
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(m_DropFrameColor);
	surface->DrawOutlinedRect(x, y, x + wide, y + tall);
	// A second outline one pixel further in makes the frame two pixels thick.
	surface->DrawOutlinedRect(x + 1, y + 1, x + wide - 1, y + tall - 1);
}

Panel *Panel::DragTrackingPanel()
{
	return s_TrackingPanel.Resolve();
}

void Panel::ReleaseLibraryPanels()
{
	s_TrackingPanel.Assign(nullptr);
	delete Helper();
	s_HelperPanel.Assign(nullptr);
	Tooltip::ReleaseSharedPanel();
}

void Panel::SetDragAllowed(bool state)
{
	// FinishDrag returns early once dragging is disallowed, so it has to run before the flag is
	// cleared; otherwise the tracking state and the records would stay behind.
	if (m_pDragDrop->m_bDragAllowed && !state)
		FinishDrag(false, -1, false);
	m_pDragDrop->m_bDragAllowed = state;
}

bool Panel::IsDragAllowed()
{
	return m_pDragDrop->m_bDragAllowed;
}

void Panel::SetDragChainBlocked(bool state)
{
	m_pDragDrop->m_bChainBlocked = state;
}

bool Panel::IsDragChainBlocked()
{
	return m_pDragDrop->m_bChainBlocked;
}

// The delay is in seconds and belongs to the target, not to the source. A delay of 0 means that
// hovering here opens no drop menu.
void Panel::SetDropAllowed(bool state, float hoverDelay)
{
	m_pDragDrop->m_bDropAllowed = state;
	m_pDragDrop->m_flHoverDelay = hoverDelay;
}

bool Panel::IsDropAllowed()
{
	return m_pDragDrop->m_bDropAllowed;
}

Panel *Panel::FindDropTarget(CUtlVector<KeyValues *> &records)
{
	// Bounded by the tree's depth, walked without recursion.
	for (Panel *panel = this; panel; panel = panel->ParentPanel())
	{
		if (panel->IsDropAllowed() && panel->AcceptsDrop(records))
			return panel;
	}
	return nullptr;
}

// Climbs to the nearest panel that allows dragging. The block is tested first, so a blocked panel
// is not a source even if it allows dragging itself, and it also hides its ancestors from its
// children.
Panel *Panel::FindDragSource()
{
	if (IsDragChainBlocked())
		return nullptr;
	if (IsDragAllowed())
		return this;
	Panel *parent = ParentPanel();
	return parent ? parent->FindDragSource() : nullptr;
}

bool Panel::IsDragTrackingHere()
{
	Panel *tracking = s_TrackingPanel.Resolve();
	if (!tracking)
		return false;
	for (Panel *panel = this; panel; panel = panel->ParentPanel())
	{
		// The match comes before the block test: a blocked panel still reports its own tracking,
		// and only the ancestors above it are cut off.
		if (panel == tracking)
			return true;
		if (panel->IsDragChainBlocked())
			return false;
	}
	return false;
}

// Decides between two start rules: leaving the panel's bounds, where the press position plays no
// part, or moving further than the tolerance on either axis. With a tolerance of 8 and a press at
// x = 100, x = 108 does not start a drag and x = 109 does.
bool Panel::ShouldStartDrag(int startX, int startY, int x, int y)
{
	if (DragStartsOnExit())
	{
		int ax = 0, ay = 0, wide = 0, tall = 0;
		PanelService()->GetAbsPos(GetEnginePanel(), ax, ay);
		GetExtent(wide, tall);
		const int lx = x - ax, ly = y - ay;
		return lx < 0 || lx > wide || ly < 0 || ly > tall;
	}
	const int tolerance = m_pDragDrop->m_StartTolerance;
	const int dx = x > startX ? x - startX : startX - x;
	const int dy = y > startY ? y - startY : startY - y;
	return dx > tolerance || dy > tolerance;
}

void Panel::DragHandleMousePress()
{
	if (Panel *tracking = s_TrackingPanel.Resolve())
	{
		// A press on the tracking panel or on something below it leaves the running tracking
		// alone.
		const bool inside = tracking == this || HasAncestor(tracking->GetEnginePanel());
		if (!inside)
		{
			const bool wasDragging = tracking->m_pDragDrop->m_bDragging;
			// A press elsewhere ends the old tracking. If a real drag was under way, the press is
			// used up by ending it; if not, the press goes on and may start tracking a new source.
			tracking->FinishDrag(true, -1, false);
			if (wasDragging)
				return;
		}
		else
			return;
	}
	Panel *source = FindDragSource();
	if (source && source->IsDragAllowed() && !source->m_pDragDrop->m_bTracking)
		source->BeginDragTracking();
}

void Panel::BeginDragTracking()
{
	// The button is polled because the press handlers pass on presses of any button; only a held
	// left button starts tracking.
	if (!InputService()->IsMouseDown(MOUSE_LEFT) || !IsDragAllowed() || m_pDragDrop->m_bTracking)
		return;
	s_TrackingPanel.Assign(this);
	m_pDragDrop->m_bDragging = false;
	m_pDragDrop->m_bTracking = true;
	int x = 0, y = 0;
	InputService()->GetCursorPos(x, y);
	m_pDragDrop->m_StartX = m_pDragDrop->m_LastX = x;
	m_pDragDrop->m_StartY = m_pDragDrop->m_LastY = y;
	UpdateDragTracking();
}

void Panel::StartDrag()
{
	DragDropState *state = m_pDragDrop;
	// Records left from a drag in progress must not be doubled; FinishDrag empties the list, which
	// allows the next start.
	if (state->m_DragData.Count() > 0)
		return;
	PanelHandle self;
	self.Assign(this);
	// The source goes in first, ahead of the panels CollectDraggedPanels adds, so its record leads
	// the list.
	state->m_DraggedPanels.AddToTail(self);
	CUtlVector<Panel *> more;
	CollectDraggedPanels(more);
	for (Panel *panel : more)
	{
		PanelHandle handle;
		handle.Assign(panel);
		state->m_DraggedPanels.AddToTail(handle);
	}
	for (int i = 0; i < state->m_DraggedPanels.Count(); ++i)
	{
		// Resolved on each turn because filling one record runs panel code that may delete a panel
		// further down the list.
		Panel *panel = state->m_DraggedPanels[i].Resolve();
		if (!panel)
			continue;
		KeyValues *record = new KeyValues("DragDrop");
		record->WritePointer("panel", panel);
		panel->FillDragData(record);
		state->m_DragData.AddToTail(record);
		// Added together with the record to keep both lists in step for RefreshRecordPanels; a
		// panel skipped above is in neither.
		state->m_RecordPanels.AddToTail(state->m_DraggedPanels[i]);
	}
}

// Hands out the drag's own record pointers, not copies. The drag state keeps ownership, and the
// pointers are good only until FinishDrag destroys the records.
void Panel::CollectDragData(CUtlVector<KeyValues *> &list)
{
	list.RemoveAll();
	m_pDragDrop->RefreshRecordPanels();
	list.AddVectorToTail(m_pDragDrop->m_DragData);
}

// One step of the drag: it starts the drag once the start test passes, then finds the target under
// the cursor, sends exit, enter and over calls when the target changes, and moves the highlight in
// an open drop menu.
void Panel::UpdateDragTracking()
{
	DragDropState *state = m_pDragDrop;
	if (!state->m_bDragAllowed || !state->m_bTracking)
		return;
	int x = 0, y = 0;
	InputService()->GetCursorPos(x, y);
	state->m_LastX = x;
	state->m_LastY = y;
	if (!state->m_bDragging)
	{
		if (!ShouldStartDrag(state->m_StartX, state->m_StartY, x, y))
			return;
		state->m_bDragging = true;
		StartDrag();
	}

	CDragDropHelperPanel *helper = Helper();
	if (!helper)
	{
		helper = new CDragDropHelperPanel();
		helper->SetKeyboardInputAllowed(false);
		helper->SetMouseInputAllowed(false);
		s_HelperPanel.Assign(helper);
	}
	helper->AddSource(this);

	// The old target is kept for the comparison below, and the handle is cleared so that finding
	// nothing leaves no target.
	Panel *previous = state->m_CurrentTarget.Resolve();
	state->m_CurrentTarget.Assign(nullptr);
	ISurface *surface = SurfaceService();
	surface->SetCursor(kCursorHand);
	state->RefreshRecordPanels();
	if (Panel *under = PanelUnderCursor(x, y))
	{
		// Over a panel the cursor is refused until a target accepts. The source can be found as
		// its own target but is not stored as one, and then shows its normal cursor.
		surface->SetCursor(kCursorNo);
		Panel *target = under->FindDropTarget(state->m_DragData);
		if (target && target != this)
		{
			state->m_CurrentTarget.Assign(target);
			surface->SetCursor(kCursorHand);
		}
		else if (target == this)
			surface->SetCursor(CursorShape());
	}

	Panel *current = state->m_CurrentTarget.Resolve();
	if (current != previous)
	{
		if (previous)
			previous->HandleDropTargetExited(state->m_DragData);
		// The exit handler may delete the new target.
		current = state->m_CurrentTarget.Resolve();
		if (current)
		{
			state->RefreshRecordPanels();
			current->HandleDropTargetEntered(state->m_DragData);
			if ((current = state->m_CurrentTarget.Resolve()) != nullptr)
				current->HandleDragOver(state->m_DragData);
		}
		// A new target, or none, restarts the hover time and drops the old target's menu. The
		// clock is read after the handlers, so their running time does not count as hovering.
		state->m_HoverStart = SystemService()->GetTimeMillis();
		state->m_bDropMenuShown = false;
		DeleteDropMenu(state);
	}

	current = state->m_CurrentTarget.Resolve();
	Menu *menu = static_cast<Menu *>(state->m_DropMenu.Resolve());
	if (current && menu)
	{
		MenuItem *menuItem = MenuItemAt(menu, x, y);
		if (!menuItem)
			menu->ClearHighlight();
		else
		{
			// The highlight call takes an item id while the hit test gives an item, so the
			// displayed rows are searched for the match.
			for (int row = 0; row < menu->DisplayCount(); ++row)
			{
				const int id = menu->ItemIdAtRow(row);
				if (menu->ItemAt(id) == menuItem)
				{
					menu->HighlightAndReveal(id);
					break;
				}
			}
		}
	}
}

// Polls a running drag for what cursor moves alone do not show: Escape, the button coming up over
// a target, and the hover time that opens the drop menu.
void Panel::DragThink()
{
	DragDropState *state = m_pDragDrop;
	if (!state->m_bDragAllowed || !state->m_bTracking || !state->m_bDragging)
		return;
	IInput *input = InputService();
	if (input->IsKeyDown(KEY_ESCAPE))
	{
		UpdateDragTracking();
		FinishDrag(true, -1, true);
		return;
	}
	Panel *target = state->m_CurrentTarget.Resolve();
	if (!target)
		return;
	if (!input->IsMouseDown(MOUSE_LEFT))
	{
		// Updates once more so that the drop goes to the panel under the cursor now, not to the
		// one found at the last move.
		UpdateDragTracking();
		FinishDrag(true, -1, false);
		return;
	}
	if (state->m_bDropMenuShown)
		return;
	const float elapsed =
		static_cast<float>(SystemService()->GetTimeMillis() - state->m_HoverStart) * 0.001f;
	// With a delay of 0.5, 400 ms of hovering is too short and 600 ms opens the menu.
	const float delay = target->m_pDragDrop->m_flHoverDelay;
	if (delay == 0.0f || elapsed < delay)
		return;

	// Set before the menu is filled, so a target that offers no menu is asked once per hover and
	// not on every tick.
	state->m_bDropMenuShown = true;
	CUtlVector<KeyValues *> records;
	CollectDragData(records);
	DeleteDropMenu(state);
	Menu *menu = new Menu(target, "DropContext");
	PanelHandle targetHandle;
	targetHandle.Assign(target);
	if (target->FillDropMenu(menu, records))
	{
		state->m_DropMenu.Assign(menu);
		int x = 0, y = 0;
		input->GetCursorPos(x, y);
		menu->MoveTo(x, y);
		menu->SetVisibleState(true);
		menu->TurnIntoPopup(false, false);
		menu->BringToFront();
		if (menu->ItemCount() > 0)
		{
			const int first = menu->ItemIdAtRow(0);
			menu->SetHighlightedItem(first);
			if (MenuItem *item = menu->ItemAt(first))
				item->SetArmedState(true);
		}
	}
	else
		delete menu;
	if (Panel *live = targetHandle.Resolve())
	{
		// Filling the menu ran target code, so the record pointers are refreshed first. The call
		// is made whether or not a menu was shown.
		CollectDragData(records);
		live->HandleDropContext(records);
	}
}

// Ends tracking and, if a drag was under way, hands the records to exactly one side: the source
// when there is no target or the drag was aborted, else the target. Tracking that never became a
// drag calls neither handler. mouseReleased only decides whether a drop menu choice is read.
void Panel::FinishDrag(bool mouseReleased, MouseCode code, bool aborted)
{
	(void)code;
	if (s_TrackingPanel.Resolve() == this || !s_TrackingPanel.Resolve())
		s_TrackingPanel.Assign(nullptr);
	DragDropState *state = m_pDragDrop;
	if (!state->m_bDragAllowed || !state->m_bTracking)
		return;
	int x = 0, y = 0;
	InputService()->GetCursorPos(x, y);
	state->m_LastX = x;
	state->m_LastY = y;
	if (CDragDropHelperPanel *helper = Helper())
		helper->RemoveSource(this);
	state->m_bTracking = false;

	bool deliver = false, cancel = false;
	Panel *target = state->m_CurrentTarget.Resolve();
	PanelHandle targetHandle;
	targetHandle.Assign(target);
	if (state->m_bDragging)
	{
		char command[256];
		// The command stays "default" unless the cursor is on a menu item whose message carries a
		// non-empty command. It must be read before the menu is deleted below.
		V_CopyString(command, "default", sizeof(command));
		Menu *menu = static_cast<Menu *>(state->m_DropMenu.Resolve());
		if (mouseReleased && target && menu)
		{
			MenuItem *menuItem = MenuItemAt(menu, x, y);
			KeyValues *message = menuItem ? menuItem->ActionMessage() : nullptr;
			const char *chosen = message ? message->ReadString("command", "") : "";
			if (chosen[0])
				V_CopyString(command, chosen, sizeof(command));
		}
		DeleteDropMenu(state);
		state->RefreshRecordPanels();
		for (KeyValues *record : state->m_DragData)
		{
			record->WriteString("command", command);
			record->WriteInt("screenx", x);
			record->WriteInt("screeny", y);
		}
		if (!target || aborted)
			cancel = true;
		else
		{
			// x and y are relative to the target, while screenx and screeny stay absolute: a
			// target at (300, 200) and a cursor at (340, 215) give x = 40 and y = 15.
			int tx = x, ty = y;
			target->ScreenToLocal(tx, ty);
			for (KeyValues *record : state->m_DragData)
			{
				record->WriteInt("x", tx);
				record->WriteInt("y", ty);
			}
			deliver = true;
		}
	}

	// The state is reset before the records are handed over: a handler may
	// delete the source or the target.
	state->m_bDragging = false;
	state->m_DraggedPanels.RemoveAll();
	state->m_CurrentTarget.Assign(nullptr);
	CUtlVector<KeyValues *> records;
	records.AddVectorToTail(state->m_DragData);
	state->m_DragData.RemoveAll();
	state->m_RecordPanels.RemoveAll();
	if (cancel)
		HandleDragCancelled(records);
	else if (deliver)
	{
		if (Panel *live = targetHandle.Resolve())
			live->HandleDropped(records);
	}
	// The records die here, after the handler returns, so a handler that needs the data later must
	// copy it.
	for (KeyValues *record : records)
		record->Destroy();
}
} // namespace vgui
