/*
 * Sets up and tears down a panel and carries its tree, geometry and input state to the panel
 * service, addressed by the engine handle that Construct allocates. Each constructor therefore
 * runs Construct before it names or attaches the panel, and the destructor lets go of parent and
 * children while that handle still exists. Attaching copies input and proportional state down from
 * the parent, and some setters pass it on to the children. The handle classes at the end find a
 * panel again through the core service, giving null when it has gone.
 */
#include "panels/panel.h"

#include <cstring>

#include "panels/buildgroup.h"
#include "panels/controls.h"
#include "panels/tooltip.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

using namespace vgui;


// Construction and destruction.

Panel::Panel()
{
	Construct();
}

Panel::Panel(Panel *parent)
{
	Construct();
	// Virtual calls made during construction run Panel's own versions, so a derived class's
	// override of AttachToParentHandle is not reached from here.
	AttachToParentHandle(parent ? parent->GetEnginePanel() : 0);
}

Panel::Panel(Panel *parent, const char *name)
{
	Construct();
	SetPanelName(name);
	AttachToParentHandle(parent ? parent->GetEnginePanel() : 0);
}

Panel::Panel(Panel *parent, const char *name, SchemeId scheme)
{
	Construct();
	SetPanelName(name);
	AttachToParentHandle(parent ? parent->GetEnginePanel() : 0);
	m_Scheme = scheme;
}

void Panel::Construct()
{
	RegisterPanelMessages();

	m_DragFrameColor = Color(0, 0, 0, 0);
	m_DropFrameColor = Color(0, 0, 0, 0);
	m_BackdropSkipPanel = CORE_PANEL_NONE;
	m_BuildGroup = -1;
	m_Flags = 0;
	m_FgColor = Color(0, 0, 0, 0);
	m_BgColor = Color(0, 0, 0, 0);
	m_pName = nullptr;
	m_DragFont = 0;

	m_LastDoublePressTime = 0;
	m_EnginePanel = CoreService()->AllocPanel();
	PanelService()->BindClientPanel(m_EnginePanel, this);
	PanelService()->SetPos(m_EnginePanel, 0, 0);
	PanelService()->SetSize(m_EnginePanel, 64, 24);
	// Assigned outright, replacing whatever the flags picked up during the calls above. A new
	// panel starts with layout, scheme and default settings all pending.
	m_Flags = PAINT_BORDER | PAINT_BACKGROUND | PAINT_ENABLED | AUTODELETE | NEEDS_LAYOUT | NEEDS_SCHEME_UPDATE |
			  NEEDS_DEFAULT_SETTINGS | PARENT_KEY_BINDINGS;
	m_PinOffsetX = m_PinOffsetY = 0;
	m_ResizeOffsetX = m_ResizeOffsetY = 0;
	m_Cursor = CURSOR_ARROW;
	m_pBorder = nullptr;
	m_pTooltip = nullptr;
	m_BuildModeFlags = 0;
	m_KeyBindingContext = -1;
	m_BuildGroup = -1;
	m_TabPosition = 0;
	m_PinAndResize = 0;
	m_Scheme = 0;
	m_Opacity = 255.0f;
	m_BackdropStyle = 0;
	for (TextureId &texture : m_CornerTextures)
		texture = -1;
	m_pDragDrop = new DragDropState();
}

Panel::~Panel()
{
	// Marked first, so that a QueueForDeletion reached during the teardown returns at once instead
	// of deleting the panel a second time.
	m_Flags = static_cast<unsigned short>((m_Flags & ~AUTODELETE) | MARKED_FOR_DELETION);
	RemovePanelFromKeyBindingContext(m_KeyBindingContext, this);
	AttachToParentHandle(0);
	IPanelService *panels = PanelService();
	// Child 0 is fetched anew on each round because a deleted or detached child leaves the list
	// and the next one takes its index.
	while (panels->GetChildCount(m_EnginePanel) > 0)
	{
		EnginePanel child = panels->GetChild(m_EnginePanel, 0);
		if (panels->IsDeleteWithParent(child))
			panels->DeletePanel(child);
		else
			panels->SetParent(child, 0);
		// A child that neither went nor left would hold this loop forever.
		if (panels->GetChildCount(m_EnginePanel) > 0 && panels->GetChild(m_EnginePanel, 0) == child)
			panels->SetParent(child, 0);
	}
	CoreService()->FreePanel(m_EnginePanel);
	delete[] m_pName;
	m_pName = nullptr;
	m_EnginePanel = 0;
	// A drag of this panel ends with it: its records go unread, its drop
	// menu goes.
	for (KeyValues *record : m_pDragDrop->m_DragData)
		record->Destroy();
	// The menu may already have gone, for instance with the children above; its handle then
	// resolves to null and nothing is queued.
	if (Panel *menu = m_pDragDrop->m_DropMenu.Resolve())
		menu->QueueForDeletion();
	delete m_pDragDrop;
	m_pDragDrop = nullptr;
	delete m_pTooltip;
	m_pTooltip = nullptr;
	m_ActionTargets.Purge();
}

Tooltip *Panel::GetTooltip()
{
	if (!m_pTooltip)
		m_pTooltip = new Tooltip(this, nullptr);
	return m_pTooltip;
}

void Panel::QueueForDeletion()
{
	if (m_Flags & MARKED_FOR_DELETION)
		return;
	// The mark makes repeated requests do nothing. Clearing AUTODELETE makes DeletesWithParent
	// answer false, so that a parent destroyed before the queued deletion runs does not delete
	// this panel as well.
	m_Flags = static_cast<unsigned short>((m_Flags | MARKED_FOR_DELETION) & ~AUTODELETE);
	if (CoreService()->IsRunning())
		CoreService()->QueueForDeletion(m_EnginePanel);
	else
		delete this;
}

void Panel::SetDeleteWithParent(bool state)
{
	SetFlag(AUTODELETE, state);
}

// Identity.

const char *Panel::ModuleName()
{
	return ModuleNameBuffer();
}

const char *Panel::PanelName()
{
	return m_pName ? m_pName : "";
}

void Panel::SetPanelName(const char *name)
{
	// Equal text keeps the present buffer. This also covers a caller passing back the pointer
	// PanelName gave it, which would otherwise be freed before it was copied.
	if (name && m_pName && strcmp(name, m_pName) == 0)
		return;
	if (!name && !m_pName)
		return;
	delete[] m_pName;
	m_pName = name ? V_DuplicateN(name, -1) : nullptr;
}

const char *Panel::ClassNameOf()
{
	PanelMessageMap *map = ClassMessageMap();
	if (map && map->m_pClassNameFunc)
		return map->m_pClassNameFunc();
	return "Panel";
}

// Hierarchy.

void Panel::AttachToParent(Panel *parent)
{
	AttachToParentHandle(parent ? parent->GetEnginePanel() : 0);
}

void Panel::AttachToParentHandle(EnginePanel parent)
{
	IPanelService *panels = PanelService();
	panels->SetParent(m_EnginePanel, parent);
	// The parent is read back from the service, so state is inherited only from a parent the panel
	// really has. A popup keeps its own settings.
	EnginePanel now = panels->GetParent(m_EnginePanel);
	if (now && !panels->IsPopup(m_EnginePanel))
	{
		SetProportionalLayout(panels->IsProportional(now));
		bool keyboard = panels->IsKeyBoardInputEnabled(now);
		// Compared first because SetKeyboardInputAllowed walks the whole subtree; an unchanged
		// state skips that walk.
		if (keyboard != IsKeyboardInputAllowed())
			SetKeyboardInputAllowed(keyboard);
		bool mouse = panels->IsMouseInputEnabled(now);
		if (mouse != IsMouseInputAllowed())
			SetMouseInputAllowed(mouse);
	}
}

EnginePanel Panel::ParentHandle()
{
	return PanelService()->GetParent(m_EnginePanel);
}

// Null does not prove that the panel has no parent: a parent without a client object for this
// module also gives null. ParentHandle tells the two apart.
Panel *Panel::ParentPanel()
{
	EnginePanel parent = ParentHandle();
	if (!parent)
		return nullptr;
	IClientPanel *client = PanelService()->GetClientPanel(parent, ModuleName());
	return client ? client->AsPanel() : nullptr;
}

bool Panel::HasAncestor(EnginePanel panel)
{
	return panel != 0 && PanelService()->HasParent(m_EnginePanel, panel);
}

int Panel::ChildCount()
{
	return PanelService()->GetChildCount(m_EnginePanel);
}

Panel *Panel::ChildAt(int index)
{
	EnginePanel child = PanelService()->GetChild(m_EnginePanel, index);
	IClientPanel *client = child ? PanelService()->GetClientPanel(child, ModuleName()) : nullptr;
	return client ? client->AsPanel() : nullptr;
}

// Searches depth first: a child's whole subtree comes before its next sibling. With children A
// (holding "ok") and then "ok", a recursive search returns the one inside A, a plain one the
// direct child. An empty name matches the first unnamed child, since PanelName answers "" for it.
Panel *Panel::FindChildNamed(const char *name, bool recurse)
{
	if (!name)
		return nullptr;
	int count = ChildCount();
	for (int i = 0; i < count; ++i)
	{
		Panel *child = ChildAt(i);
		if (!child)
			continue;
		if (V_CompareNoCase(child->PanelName(), name) == 0)
			return child;
		if (recurse)
		{
			if (Panel *found = child->FindChildNamed(name, true))
				return found;
		}
	}
	return nullptr;
}

// The search covers all of the parent's children, so it can return this panel itself.
Panel *Panel::FindSiblingNamed(const char *name)
{
	Panel *parent = ParentPanel();
	return parent ? parent->FindChildNamed(name, false) : nullptr;
}

// Geometry.

void Panel::MoveTo(int x, int y)
{
	PanelService()->SetPos(m_EnginePanel, x, y);
}

void Panel::GetPlace(int &x, int &y)
{
	PanelService()->GetPos(m_EnginePanel, x, y);
}

void Panel::Resize(int wide, int tall)
{
	PanelService()->SetSize(m_EnginePanel, wide, tall);
}

void Panel::GetExtent(int &wide, int &tall)
{
	PanelService()->GetSize(m_EnginePanel, wide, tall);
}

void Panel::PlaceAndResize(int x, int y, int wide, int tall)
{
	MoveTo(x, y);
	Resize(wide, tall);
}

void Panel::GetPlacement(int &x, int &y, int &wide, int &tall)
{
	GetPlace(x, y);
	GetExtent(wide, tall);
}

int Panel::Width()
{
	int wide, tall;
	GetExtent(wide, tall);
	return wide;
}

int Panel::Height()
{
	int wide, tall;
	GetExtent(wide, tall);
	return tall;
}

void Panel::SetWidth(int wide)
{
	Resize(wide, Height());
}

void Panel::SetHeight(int tall)
{
	Resize(Width(), tall);
}

void Panel::SetMinimumSize(int wide, int tall)
{
	PanelService()->SetMinimumSize(m_EnginePanel, wide, tall);
}

void Panel::GetMinimumSize(int &wide, int &tall)
{
	PanelService()->GetMinimumSize(m_EnginePanel, wide, tall);
}

void Panel::SetDrawOrder(int z)
{
	PanelService()->SetZPos(m_EnginePanel, z);
}

// Adds the panel's absolute position: with the panel at (100, 50), local (5, 5) becomes (105, 55).
// ScreenToLocal undoes it.
void Panel::LocalToScreen(int &x, int &y)
{
	int ax, ay;
	PanelService()->GetAbsPos(m_EnginePanel, ax, ay);
	x += ax;
	y += ay;
}

void Panel::ScreenToLocal(int &x, int &y)
{
	int ax, ay;
	PanelService()->GetAbsPos(m_EnginePanel, ax, ay);
	x -= ax;
	y -= ay;
}

void Panel::ParentLocalToScreen(int &x, int &y)
{
	int ax, ay;
	PanelService()->GetAbsPos(ParentHandle(), ax, ay);
	x += ax;
	y += ay;
}

bool Panel::ContainsScreenPoint(int x, int y)
{
	int x0, y0, x1, y1;
	PanelService()->GetClipRect(m_EnginePanel, x0, y0, x1, y1);
	// The right and bottom edges are excluded: a clip rectangle of 0, 0, 64, 24 holds (63, 23) but
	// not (64, 23). Parts of the panel that are clipped away do not count as hit.
	return x0 <= x && x < x1 && y0 <= y && y < y1;
}

void Panel::GetInsetMargins(int &left, int &top, int &right, int &bottom)
{
	PanelService()->GetInset(m_EnginePanel, left, top, right, bottom);
}

void Panel::GetClipBounds(int &x0, int &y0, int &x1, int &y1)
{
	PanelService()->GetClipRect(m_EnginePanel, x0, y0, x1, y1);
}

// State.

void Panel::SetVisibleState(bool state)
{
	PanelService()->SetVisible(m_EnginePanel, state);
}

bool Panel::IsVisibleState()
{
	return PanelService()->IsVisible(m_EnginePanel);
}

void Panel::SetEnabledState(bool state)
{
	// An unchanged state returns here, sparing a layout and a repaint.
	if (state == PanelService()->IsEnabled(m_EnginePanel))
		return;
	PanelService()->SetEnabled(m_EnginePanel, state);
	RequestLayout(false, false);
	Repaint();
}

bool Panel::IsEnabledState()
{
	return PanelService()->IsEnabled(m_EnginePanel);
}

bool Panel::IsPopupPanel()
{
	return PanelService()->IsPopup(m_EnginePanel);
}

void Panel::TurnIntoPopup(bool showTaskbarIcon, bool secondFlag)
{
	SurfaceService()->CreatePopup(m_EnginePanel, false, showTaskbarIcon, secondFlag, true, true);
}

void Panel::BringToFront()
{
	if (IsPopupPanel())
		SurfaceService()->MovePopupToFront(m_EnginePanel);
	else
		PanelService()->MoveToFront(m_EnginePanel);
}

void Panel::SetProportionalLayout(bool state)
{
	if (state != IsProportionalLayout())
	{
		SetFlag(IS_PROPORTIONAL, state);
		int count = ChildCount();
		for (int i = 0; i < count; ++i)
		{
			// Children receive what the virtual IsProportionalLayout answers after the change, so
			// a class that overrides it decides for its subtree. They are visited only on a
			// change, while the layout request below is made either way.
			if (Panel *child = ChildAt(i))
				child->SetProportionalLayout(IsProportionalLayout());
		}
	}
	RequestLayout(false, false);
}

void Panel::PrepareForUse()
{
	SurfaceService()->SolveTraverse(m_EnginePanel, true);
}

void Panel::AttachBuildGroup(BuildGroup *group)
{
	m_BuildGroup = group ? group->Handle() : -1;
	if (group)
		group->AddMember(this);
}

bool Panel::IsLayoutEditing()
{
	BuildGroup *group = BuildGroup::FromHandle(m_BuildGroup);
	if (!group)
		return false;
	if (group->IsEditing())
		return true;
	// The walk upward ends with false at the first ancestor that has no live group, even if a
	// panel above that one is being edited.
	Panel *parent = ParentPanel();
	return parent ? parent->IsLayoutEditing() : false;
}

void Panel::SetLayoutDeletable(bool state)
{
	m_BuildModeFlags =
		static_cast<unsigned short>(state ? (m_BuildModeFlags | BUILDMODE_DELETABLE) : (m_BuildModeFlags & ~BUILDMODE_DELETABLE));
}

void Panel::SetAutoResize(int pinCorner, int resizeMode, int pinnedX, int pinnedY, int unpinnedX, int unpinnedY)
{
	// Two 4-bit values share the byte, corner low and mode high: corner 2 with mode 3 is stored as
	// 0x32, and PinCorner and AutoResizeMode take it apart again. Higher bits are dropped.
	m_PinAndResize = static_cast<unsigned char>((pinCorner & 0x0f) | ((resizeMode & 0x0f) << 4));
	m_PinOffsetX = static_cast<short>(pinnedX);
	m_PinOffsetY = static_cast<short>(pinnedY);
	m_ResizeOffsetX = static_cast<short>(unpinnedX);
	m_ResizeOffsetY = static_cast<short>(unpinnedY);
}

void Panel::PinOffset(int &x, int &y)
{
	x = m_PinOffsetX;
	y = m_PinOffsetY;
}

void Panel::ResizeOffset(int &x, int &y)
{
	x = m_ResizeOffsetX;
	y = m_ResizeOffsetY;
}

void Panel::SetMouseInputAllowed(bool state)
{
	PanelService()->SetMouseInputEnabled(m_EnginePanel, state);
	SurfaceService()->CalculateMouseVisible();
}

// Overwrites the setting of every descendant Panel too, so a child that should differ must be set
// after its parent. SetMouseInputAllowed changes this panel alone.
void Panel::SetKeyboardInputAllowed(bool state)
{
	PanelService()->SetKeyBoardInputEnabled(m_EnginePanel, state);
	int count = ChildCount();
	for (int i = 0; i < count; ++i)
	{
		if (Panel *child = ChildAt(i))
			child->SetKeyboardInputAllowed(state);
	}
}

bool Panel::IsMouseInputAllowed()
{
	return PanelService()->IsMouseInputEnabled(m_EnginePanel);
}

bool Panel::IsKeyboardInputAllowed()
{
	return PanelService()->IsKeyBoardInputEnabled(m_EnginePanel);
}

void Panel::HandleScreenSizeChanged(int oldWide, int oldTall)
{
	int count = ChildCount();
	for (int i = 0; i < count; ++i)
	{
		EnginePanel child = PanelService()->GetChild(m_EnginePanel, i);
		// Each child gets a message of its own, sent by handle, so children without a Panel object
		// in this module are addressed too.
		PostMessageToHandle(child, new KeyValues("OnScreenSizeChanged", "oldwide", oldWide, "oldtall", oldTall));
	}
	int x, y, wide, tall, screenWide, screenTall;
	GetPlacement(x, y, wide, tall);
	SurfaceService()->GetScreenSize(screenWide, screenTall);
	// Only a panel that covered the old screen exactly follows the new size. With an old screen of
	// 640 by 480, one at (0, 0) of 640 by 480 is resized, while one of 640 by 440 keeps its place.
	if (x == 0 && y == 0 && wide == oldWide && tall == oldTall)
		PlaceAndResize(0, 0, screenWide, screenTall);
	m_Flags |= NEEDS_SCHEME_UPDATE;
	RequestLayout(false, false);
}

// Finding the panel under a point.

EnginePanel Panel::FindPanelAmong(int x, int y, bool popups, bool includePopups)
{
	IPanelService *panels = PanelService();
	// Runs from the last child to the first, so where siblings overlap the later one in child
	// order is found.
	for (int i = ChildCount() - 1; i >= 0; --i)
	{
		EnginePanel child = panels->GetChild(m_EnginePanel, i);
		if (panels->IsPopup(child) != popups)
			continue;
		if (EnginePanel found = panels->IsWithinTraverse(child, x, y, includePopups))
			return found;
	}
	return 0;
}

EnginePanel Panel::FindPanelAt(int x, int y, bool includePopups)
{
	if (!IsVisibleState() || !IsMouseInputAllowed())
		return 0;
	if (includePopups)
	{
		// Popups are tried first, then ordinary children, and both before this panel's own bounds,
		// because a popup may lie outside the panel it belongs to. Without popups, a point outside
		// the clip rectangle ends the search at once.
		if (EnginePanel found = FindPanelAmong(x, y, true, true))
			return found;
		if (EnginePanel found = FindPanelAmong(x, y, false, true))
			return found;
		return ContainsScreenPoint(x, y) ? m_EnginePanel : 0;
	}
	if (!ContainsScreenPoint(x, y))
		return 0;
	if (EnginePanel found = FindPanelAmong(x, y, false, false))
		return found;
	return m_EnginePanel;
}

// Panel handles.

Panel *PanelHandle::Assign(Panel *panel)
{
	m_Handle = panel ? CoreService()->CoreHandleOf(panel->GetEnginePanel()) : CORE_PANEL_NONE;
	return panel;
}

vgui::EnginePanel PanelHandle::AssignEnginePanel(vgui::EnginePanel panel)
{
	m_Handle = panel ? CoreService()->CoreHandleOf(panel) : CORE_PANEL_NONE;
	return panel;
}

// Gives null for an empty handle, for a panel that has gone, and for one that has no Panel object
// in this module. Resolve again after anything that could delete the panel rather than keeping the
// pointer.
Panel *PanelHandle::Resolve() const
{
	if (m_Handle == CORE_PANEL_NONE)
		return nullptr;
	vgui::EnginePanel panel = CoreService()->PanelOfCoreHandle(m_Handle);
	if (!panel)
		return nullptr;
	IClientPanel *client = PanelService()->GetClientPanel(panel, ModuleNameBuffer());
	return client ? client->AsPanel() : nullptr;
}

Panel *LibraryPanelHandle::Assign(Panel *panel)
{
	m_Generation = ControlsLibraryGeneration();
	return m_Handle.Assign(panel);
}

Panel *LibraryPanelHandle::Resolve() const
{
	// The generation is compared first, so a core handle from an earlier connection is never
	// looked up in a later one. Before the first Assign the generation is -1.
	return m_Generation == ControlsLibraryGeneration() && CoreService() ? m_Handle.Resolve() : nullptr;
}

// Unlike Resolve, this needs no client object, so it can give a nonzero handle where Resolve gives
// null.
vgui::EnginePanel PanelHandle::EnginePanel() const
{
	return m_Handle == CORE_PANEL_NONE ? 0 : CoreService()->PanelOfCoreHandle(m_Handle);
}
