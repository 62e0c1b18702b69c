/*
 * Keeps a tree of UI panels in a table of records and runs it one frame at a time. Panels are
 * named by slot number plus one, and 0 means no panel. Work that has to outlast a call (posted
 * messages, deletions, tick signals, the hovered panel) holds a core handle instead, whose serial
 * shows whether the slot has been freed since. RunFrame takes queued input, due messages and ticks
 * to the client panels, then has schemes applied, thinks, paints and finally deletes. Client code
 * may call back into the tree at nearly every step, so lists are copied or swapped out before they
 * are walked and handles are resolved again afterwards.
 */
#include "host/vgui/vguisystem.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/ifilesystem.h"
#include "game/iclientpanel.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"

using vgui::EnginePanel;

// The services get their surface and panel service before the first panel exists. The two sinks
// only queue what they are given, so internally raised input waits for DeliverInput like the rest.
// The root has to come before the panels of each kind, which are parented to it.
CHostVGui::CHostVGui() : m_Surface(*this)
{
	m_Services.SetSurface(&m_Surface);
	m_Services.SetPanelService(this);
	m_Services.SetInternalButtonSink([this](vgui::MouseCode code, bool pressed) {
		QueueInput(pressed ? INPUT_MOUSE_PRESS : INPUT_MOUSE_RELEASE, code);
	});
	m_Services.SetInternalCursorSink([this](int x, int y) { QueueInput(INPUT_CURSOR, x, y); });
	m_Root = AllocPanel();
	SetSize(m_Root, 640, 480);
	for (int kind = 0; kind < ROOT_KIND_COUNT; ++kind)
	{
		m_Kinds[kind] = AllocPanel();
		SetParent(m_Kinds[kind], m_Root);
		SetSize(m_Kinds[kind], 640, 480);
	}
}

CHostVGui::~CHostVGui()
{
	// Messages still waiting belong to the queue, which took them over in PostMessage.
	for (PostedMessage &posted : m_Messages)
		posted.m_pMessage->Destroy();
	m_Messages.clear();
}

// Each object is cast to the exact interface before it becomes a void pointer. The bases of one
// object can lie at different addresses, so a caller casting back to the interface would otherwise
// get a wrong pointer. An unknown or null name gives null.
void *CHostVGui::FindInterface(const char *name)
{
	if (!name)
		return nullptr;
	struct Entry
	{
		const char *name;
		void *object;
	};
	const Entry entries[] = {
		{VGUI_CORE_INTERFACE_VERSION, static_cast<vgui::IVGuiCore *>(this)},
		{VGUI_PANEL_INTERFACE_VERSION, static_cast<vgui::IPanelService *>(this)},
		{VGUI_SURFACE_INTERFACE_VERSION, static_cast<vgui::ISurface *>(&m_Surface)},
		{VGUI_SCHEME_INTERFACE_VERSION, static_cast<vgui::ISchemeManager *>(&m_Services)},
		{VGUI_SYSTEM_INTERFACE_VERSION, static_cast<vgui::ISystem *>(&m_Services)},
		{VGUI_INPUT_INTERFACE_VERSION, static_cast<vgui::IInput *>(&m_Services)},
		{VGUI_INPUTINTERNAL_INTERFACE_VERSION, static_cast<vgui::IInputInternal *>(&m_Services)},
		{VGUI_LOCALIZE_INTERFACE_VERSION, static_cast<vgui::ILocalize *>(&m_Services)},
	};
	for (const Entry &entry : entries)
	{
		if (strcmp(entry.name, name) == 0)
			return entry.object;
	}
	return nullptr;
}

EnginePanel CHostVGui::GetRootPanel(int kind) const
{
	if (kind < 0 || kind >= ROOT_KIND_COUNT)
		return 0;
	return m_Kinds[kind];
}

// The surface and the services learn the new size first, because SetSize calls a bound client at
// once and that client may ask for it.
void CHostVGui::SetScreenSize(int wide, int tall)
{
	m_Surface.SetScreenSize(wide, tall);
	m_Services.SetScreenTall(tall);
	SetSize(m_Root, wide, tall);
	for (EnginePanel kind : m_Kinds)
		SetSize(kind, wide, tall);
}

// The core.

bool CHostVGui::Start(InterfaceFactory *factories, int count)
{
	m_bRunning = true;
	return true;
}

// Rejects 0, numbers past the table and freed slots. A slot that has been reused passes, so a
// number kept for long may name a newer panel; only core handles can tell. The pointer leads into
// the table, so look it up again after client code has run.
CHostVGui::PanelRecord *CHostVGui::Find(EnginePanel panel)
{
	if (panel == 0 || panel > m_Panels.size())
		return nullptr;
	PanelRecord &rec = m_Panels[panel - 1];
	return rec.m_bUsed ? &rec : nullptr;
}

// Takes the most recently freed slot first and grows the table only when none is free. The new
// panel has no parent and no client.
EnginePanel CHostVGui::AllocPanel()
{
	int slot;
	if (!m_FreeSlots.empty())
	{
		slot = m_FreeSlots.back();
		m_FreeSlots.pop_back();
	}
	else
	{
		// Core handles keep the slot in their low 16 bits.
		if (m_Panels.size() >= 0xffff)
			Error("vgui: out of panel handles\n");
		slot = static_cast<int>(m_Panels.size());
		m_Panels.emplace_back();
	}
	ForgetPlacement();
	PanelRecord &rec = m_Panels[slot];
	// The serial outlives the reset of the record. FreePanel has advanced it, and starting over
	// would let a core handle of the slot's former panel match the new one.
	uint16 serial = rec.m_Serial;
	rec = PanelRecord();
	rec.m_Serial = serial;
	rec.m_bUsed = true;
	return static_cast<EnginePanel>(slot + 1);
}

// Removes the panel from the tree, the popups, the services, the input contexts and the surface
// without calling its client. Children are not freed with it; they stay in use with no parent.
// Messages, deletions and tick signals need no cleaning here, since they hold core handles that
// the new serial makes stale.
void CHostVGui::FreePanel(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	if (!rec)
		return;
	ForgetPlacement();
	Detach(panel, *rec);
	// Orphan the children that are left.
	for (EnginePanel child : rec->m_Children)
	{
		if (PanelRecord *childRec = Find(child))
			childRec->m_Parent = 0;
	}
	rec->m_Children.clear();
	m_Popups.erase(std::remove(m_Popups.begin(), m_Popups.end(), panel), m_Popups.end());
	m_Services.ForgetPanel(panel);
	auto forget = [panel](ContextState &context) {
		for (vgui::EnginePanel *held : {&context.m_Root, &context.m_Focus, &context.m_Capture, &context.m_MouseOver})
		{
			if (*held == panel)
				*held = 0;
		}
	};
	// The default context lives outside m_Contexts, so it is cleared on its own.
	forget(m_DefaultContext);
	for (ContextState &context : m_Contexts)
		forget(context);
	m_Surface.ForgetWindow(panel);
	rec->m_bUsed = false;
	rec->m_pClient = nullptr;
	rec->m_Serial = static_cast<uint16>(rec->m_Serial + 1 == 0 ? 1 : rec->m_Serial + 1);
	m_FreeSlots.push_back(static_cast<int>(panel - 1));
}

// Packs the serial into the high 16 bits and the slot into the low 16. Panel 6 with serial 3 has
// slot 5 and gives 0x30005.
vgui::CorePanel CHostVGui::CoreHandleOf(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	if (!rec)
		return vgui::CORE_PANEL_NONE;
	return (static_cast<uint32>(rec->m_Serial) << 16) | (panel - 1);
}

// The reverse of CoreHandleOf: 0x30005 gives slot 5, hence panel 6, as long as that slot is in use
// with serial 3. Once the panel is freed the serial is 4 and the answer is 0, even if another
// panel has taken the slot.
EnginePanel CHostVGui::PanelOfCoreHandle(vgui::CorePanel handle)
{
	if (handle == vgui::CORE_PANEL_NONE)
		return 0;
	uint32 slot = handle & 0xffff;
	if (slot >= m_Panels.size())
		return 0;
	const PanelRecord &rec = m_Panels[slot];
	if (!rec.m_bUsed || rec.m_Serial != (handle >> 16))
		return 0;
	return slot + 1;
}

// The panel lives on until RunDeletions at the end of a frame, so a panel may queue itself from
// its own handler. Queueing it twice has no further effect.
void CHostVGui::QueueForDeletion(EnginePanel panel)
{
	vgui::CorePanel handle = CoreHandleOf(panel);
	if (handle == vgui::CORE_PANEL_NONE)
		return;
	if (std::find(m_DeleteQueue.begin(), m_DeleteQueue.end(), handle) == m_DeleteQueue.end())
		m_DeleteQueue.push_back(handle);
}

// Takes ownership of the message, even when the target is gone and it is destroyed at once.
// DeliverDueMessages destroys it otherwise, so the caller must not use it after this call.
void CHostVGui::PostMessage(EnginePanel target, KeyValues *message, EnginePanel sender, float delay)
{
	if (!message)
		return;
	vgui::CorePanel handle = CoreHandleOf(target);
	if (handle == vgui::CORE_PANEL_NONE)
	{
		message->Destroy();
		return;
	}
	// Written as a negated test so that a NaN delay also becomes 0.
	if (!(delay > 0.0f))
		delay = 0.0f;
	// The cap makes at most 86,400,000 ms, well below 2^31. The signed time comparison in
	// DeliverDueMessages depends on that.
	if (delay > 86400.0f)
		delay = 86400.0f;
	uint32 due = GetTimeMillis() + static_cast<uint32>(delay * 1000.0f);
	// The running order number keeps messages with the same due time in the order they were
	// posted.
	m_Messages.push_back({handle, message, sender, due, m_NextMessageOrder++});
}

// Text past 1023 characters is cut off. The result is printed through "%s" so that percent signs
// in it are not read as a format again.
void CHostVGui::DebugPrint(const char *format, ...)
{
	char text[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	Msg("%s", text);
}

// The panel service.

vgui::IClientPanel *CHostVGui::ClientOf(EnginePanel panel)
{
	// Null means either that the panel is gone or that it has no client, as with the root panels;
	// callers treat both alike.
	PanelRecord *rec = Find(panel);
	return rec ? rec->m_pClient : nullptr;
}

void CHostVGui::BindClientPanel(EnginePanel panel, vgui::IClientPanel *client)
{
	if (PanelRecord *rec = Find(panel))
		rec->m_pClient = client;
}

namespace
{
// Positions and sizes are held within +-2^24 (sizes from 0): layout files
// may give any int, and the tree's sums must stay within the int range.
constexpr int kMaxCoordinate = 1 << 24;
int HoldCoordinate(int value, int low)
{
	return std::clamp(value, low, kMaxCoordinate);
}
} // namespace

void CHostVGui::SetPos(EnginePanel panel, int x, int y)
{
	if (PanelRecord *rec = Find(panel))
	{
		// The cached placement also depends on the ancestors, so moving any panel drops it, not
		// just moving the cached one.
		ForgetPlacement();
		rec->m_X = HoldCoordinate(x, -kMaxCoordinate);
		rec->m_Y = HoldCoordinate(y, -kMaxCoordinate);
	}
}

void CHostVGui::GetPos(EnginePanel panel, int &x, int &y)
{
	PanelRecord *rec = Find(panel);
	x = rec ? rec->m_X : 0;
	y = rec ? rec->m_Y : 0;
}

// The minimum wins over the requested size: with a minimum width of 100, asking for 40 gives 100.
// The result is then held between 0 and kMaxCoordinate.
void CHostVGui::SetSize(EnginePanel panel, int wide, int tall)
{
	PanelRecord *rec = Find(panel);
	if (!rec)
		return;
	wide = HoldCoordinate(std::max(wide, rec->m_MinWide), 0);
	tall = HoldCoordinate(std::max(tall, rec->m_MinTall), 0);
	// An unchanged size tells the client nothing, which also ends the recursion when a client sets
	// the same size again from HandleSizeChanged.
	if (wide == rec->m_Wide && tall == rec->m_Tall)
		return;
	ForgetPlacement();
	rec->m_Wide = wide;
	rec->m_Tall = tall;
	// The client is called last, when the record already holds the new size, because it may call
	// back into the tree.
	if (rec->m_pClient)
		rec->m_pClient->HandleSizeChanged(wide, tall);
}

void CHostVGui::GetSize(EnginePanel panel, int &wide, int &tall)
{
	PanelRecord *rec = Find(panel);
	wide = rec ? rec->m_Wide : 0;
	tall = rec ? rec->m_Tall : 0;
}

// Raises the current size when it falls short, by passing it through SetSize again: a panel of 50
// by 20 given a minimum of 80 by 10 becomes 80 by 20. Lowering the minimum does not shrink the
// panel.
void CHostVGui::SetMinimumSize(EnginePanel panel, int wide, int tall)
{
	PanelRecord *rec = Find(panel);
	if (!rec)
		return;
	rec->m_MinWide = wide;
	rec->m_MinTall = tall;
	if (rec->m_Wide < wide || rec->m_Tall < tall)
		SetSize(panel, rec->m_Wide, rec->m_Tall);
}

void CHostVGui::GetMinimumSize(EnginePanel panel, int &wide, int &tall)
{
	PanelRecord *rec = Find(panel);
	wide = rec ? rec->m_MinWide : 0;
	tall = rec ? rec->m_MinTall : 0;
}

// Children are ordered back to front by z, and the stable sort leaves equal ones in their present
// order. The table is indexed without a check, so a child list must hold valid panel numbers;
// FreePanel detaches a panel for that reason too.
void CHostVGui::SortChildren(PanelRecord &parent)
{
	std::stable_sort(parent.m_Children.begin(), parent.m_Children.end(),
		[this](EnginePanel a, EnginePanel b) { return m_Panels[a - 1].m_Z < m_Panels[b - 1].m_Z; });
}

int CHostVGui::GetZPos(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	return rec ? rec->m_Z : 0;
}

// The placement cache is kept, since z changes the order of siblings and not their rectangles.
void CHostVGui::SetZPos(EnginePanel panel, int z)
{
	PanelRecord *rec = Find(panel);
	if (!rec)
		return;
	rec->m_Z = z;
	if (PanelRecord *parent = Find(rec->m_Parent))
		SortChildren(*parent);
}

// Adds up the offsets from the panel to the top of its tree, or to the first popup on the way. A
// label at x 5 in a popup at x 100 gives 105, wherever the popup's parent is. Returns false if the
// walk was cut short, and then the sums are only partial. A panel that does not exist gives 0 and
// 0.
bool CHostVGui::SumAbsPos(EnginePanel panel, int64 &sumX, int64 &sumY)
{
	sumX = 0;
	sumY = 0;
	// Bounded by the table's size, so that a damaged tree cannot spin.
	size_t steps = 0;
	for (PanelRecord *rec = Find(panel); rec; rec = Find(rec->m_Parent), ++steps)
	{
		if (steps > m_Panels.size())
			return false;
		// The sums are 64 bits wide because a deep chain of offsets near 2^24 can pass the int
		// range.
		sumX += rec->m_X;
		sumY += rec->m_Y;
		// A popup's position is on the screen, whatever its parent (menus
		// place themselves in screen coordinates beside their anchors).
		if (rec->m_bPopup)
			break;
	}
	return true;
}

namespace
{
// A deep tree of far-out panels stays within 2^30 of the screen.
int HeldToScreen(int64 sum)
{
	// Stopping at 2^30 leaves room to add a panel size of up to 2^24 without overflowing an int.
	constexpr int64 kLimit = int64(1) << 30;
	return static_cast<int>(std::clamp(sum, -kLimit, kLimit));
}
} // namespace

void CHostVGui::GetAbsPos(EnginePanel panel, int &x, int &y)
{
	// GetClipRect leaves its last result in m_Placed, so asking for the position of the same panel
	// next needs no walk. Panel 0 never uses the cache.
	if (panel != 0 && panel == m_Placed.m_Panel)
	{
		x = m_Placed.m_AbsX;
		y = m_Placed.m_AbsY;
		return;
	}
	int64 sumX, sumY;
	SumAbsPos(panel, sumX, sumY);
	x = HeldToScreen(sumX);
	y = HeldToScreen(sumY);
}

// Intersects the panel's rectangle with the inner area of each ancestor. A panel at 10 and 100
// wide, in a parent at screen x 50 that is 80 wide with insets of 5, spans 60 to 160 and is cut to
// 60 to 125. The right and bottom edges are exclusive. With nothing left to show, x1 can be at or
// below x0, and y1 likewise.
void CHostVGui::GetClipRect(EnginePanel panel, int &x0, int &y0, int &x1, int &y1)
{
	x0 = y0 = x1 = y1 = 0;
	PanelRecord *rec = Find(panel);
	if (!rec)
		return;
	if (panel == m_Placed.m_Panel)
	{
		x0 = m_Placed.m_Clip[0];
		y0 = m_Placed.m_Clip[1];
		x1 = m_Placed.m_Clip[2];
		y1 = m_Placed.m_Clip[3];
		return;
	}
	int64 sumX, sumY;
	bool whole = SumAbsPos(panel, sumX, sumY);
	x0 = HeldToScreen(sumX);
	y0 = HeldToScreen(sumY);
	// Kept aside before clipping, because the loop moves x0 and y0 while GetAbsPos must return the
	// unclipped corner.
	const int absX = x0, absY = y0;
	x1 = x0 + rec->m_Wide;
	y1 = y0 + rec->m_Tall;
	size_t steps = 0;
	// Each ancestor's position is its child's sum less the child's own
	// offset, unless the child is a popup (its sum stopped there) or the
	// child's walk was cut short: then the ancestor's is summed afresh.
	PanelRecord *below = rec;
	// A popup is clipped by the screen's root and not by its parent, so a menu can reach outside
	// the window that opened it.
	EnginePanel ancestor = rec->m_bPopup ? m_Root : rec->m_Parent;
	while (PanelRecord *up = Find(ancestor))
	{
		if (++steps > m_Panels.size())
			break;
		// Subtracting one offset for each step avoids summing the whole chain again for every
		// ancestor.
		if (whole && !below->m_bPopup)
		{
			sumX -= below->m_X;
			sumY -= below->m_Y;
		}
		else
		{
			whole = SumAbsPos(ancestor, sumX, sumY);
		}
		const int ax = HeldToScreen(sumX);
		const int ay = HeldToScreen(sumY);
		x0 = std::max(x0, ax + up->m_Inset[0]);
		y0 = std::max(y0, ay + up->m_Inset[1]);
		x1 = std::min(x1, ax + up->m_Wide - up->m_Inset[2]);
		y1 = std::min(y1, ay + up->m_Tall - up->m_Inset[3]);
		below = up;
		// Past a popup the walk jumps to the root in the same way. The test against m_Root stops
		// the root from leading back to itself should it be a popup.
		ancestor = (up->m_bPopup && ancestor != m_Root) ? m_Root : up->m_Parent;
	}
	m_Placed = Placement{panel, absX, absY, {x0, y0, x1, y1}};
}

// Insets narrow what the descendants may show, not the panel's own rectangle, because GetClipRect
// applies them only from ancestors.
void CHostVGui::SetInset(EnginePanel panel, int left, int top, int right, int bottom)
{
	if (PanelRecord *rec = Find(panel))
	{
		ForgetPlacement();
		rec->m_Inset[0] = left;
		rec->m_Inset[1] = top;
		rec->m_Inset[2] = right;
		rec->m_Inset[3] = bottom;
	}
}

void CHostVGui::GetInset(EnginePanel panel, int &left, int &top, int &right, int &bottom)
{
	PanelRecord *rec = Find(panel);
	left = rec ? rec->m_Inset[0] : 0;
	top = rec ? rec->m_Inset[1] : 0;
	right = rec ? rec->m_Inset[2] : 0;
	bottom = rec ? rec->m_Inset[3] : 0;
}

void CHostVGui::SetVisible(EnginePanel panel, bool state)
{
	if (PanelRecord *rec = Find(panel))
		rec->m_bVisible = state;
}

// Tells the panel's own flag only. A panel under a hidden parent still answers true, so code that
// needs to know whether it is really shown walks up the parents, as PaintFromRoot and PanelAt do.
bool CHostVGui::IsVisible(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	return rec && rec->m_bVisible;
}

void CHostVGui::SetEnabled(EnginePanel panel, bool state)
{
	if (PanelRecord *rec = Find(panel))
		rec->m_bEnabled = state;
}

bool CHostVGui::IsEnabled(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	return rec && rec->m_bEnabled;
}

void CHostVGui::SetMouseInputEnabled(EnginePanel panel, bool state)
{
	if (PanelRecord *rec = Find(panel))
		rec->m_bMouseInput = state;
}

bool CHostVGui::IsMouseInputEnabled(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	return rec && rec->m_bMouseInput;
}

void CHostVGui::SetKeyBoardInputEnabled(EnginePanel panel, bool state)
{
	if (PanelRecord *rec = Find(panel))
		rec->m_bKeyboardInput = state;
}

bool CHostVGui::IsKeyBoardInputEnabled(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	return rec && rec->m_bKeyboardInput;
}

bool CHostVGui::IsPopup(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	return rec && rec->m_bPopup;
}

// The answer comes from the client; a panel without one is never proportional.
bool CHostVGui::IsProportional(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	return rec && rec->m_pClient && rec->m_pClient->IsProportionalLayout();
}

bool CHostVGui::IsDeleteWithParent(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	return rec && rec->m_pClient && rec->m_pClient->DeletesWithParent();
}

// The record passed in must be that of the panel. It also works for a panel that has no parent.
void CHostVGui::Detach(EnginePanel panel, PanelRecord &rec)
{
	if (PanelRecord *parent = Find(rec.m_Parent))
	{
		auto &kids = parent->m_Children;
		kids.erase(std::remove(kids.begin(), kids.end(), panel), kids.end());
	}
	ForgetPlacement();
	rec.m_Parent = 0;
}

// Parent 0 only detaches. A nonzero parent that does not exist leaves the panel where it was.
void CHostVGui::SetParent(EnginePanel panel, EnginePanel parent)
{
	PanelRecord *rec = Find(panel);
	if (!rec || rec->m_Parent == parent)
		return;
	PanelRecord *newParent = Find(parent);
	if (parent != 0 && !newParent)
		return;
	// A loop in the tree would make the recursive walks endless, so the panel itself and its
	// descendants are refused before anything changes.
	if (parent == panel || (parent != 0 && HasParent(parent, panel)))
	{
		Warning("vgui: panel %u cannot become a child of its own descendant %u\n", panel, parent);
		return;
	}
	Detach(panel, *rec);
	if (!newParent)
		return;
	ForgetPlacement();
	rec->m_Parent = parent;
	// The children are kept in z order (SetZPos sorts them): a newcomer goes
	// after every child of its z, as sorting them again would put it.
	std::vector<EnginePanel> &kids = newParent->m_Children;
	const int z = rec->m_Z;
	// With siblings of z 0, 0 and 5, a newcomer of z 0 is inserted third, just before the 5.
	kids.insert(std::upper_bound(kids.begin(), kids.end(), z,
					[this](int value, EnginePanel child) { return value < m_Panels[child - 1].m_Z; }),
		panel);
	// Called last, so that the client finds the child already in its list.
	if (newParent->m_pClient)
		newParent->m_pClient->HandleChildAdded(panel);
}

EnginePanel CHostVGui::GetParent(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	return rec ? rec->m_Parent : 0;
}

int CHostVGui::GetChildCount(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	return rec ? static_cast<int>(rec->m_Children.size()) : 0;
}

// Index 0 is the rearmost child. The order shifts with z changes and MoveToFront, so an index is
// not a lasting name.
EnginePanel CHostVGui::GetChild(EnginePanel panel, int index)
{
	PanelRecord *rec = Find(panel);
	if (!rec || index < 0 || index >= static_cast<int>(rec->m_Children.size()))
		return 0;
	return rec->m_Children[index];
}

// Changes the order among siblings only: with a and b of z 0 and c of z 5, moving a gives b, a, c.
// The order of popups is a separate list, handled by MovePopupToFront.
void CHostVGui::MoveToFront(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	PanelRecord *parent = rec ? Find(rec->m_Parent) : nullptr;
	if (!parent)
		return;
	auto &kids = parent->m_Children;
	kids.erase(std::remove(kids.begin(), kids.end(), panel), kids.end());
	// In front of the siblings of its own z position and below those of a higher one.
	auto pos = std::find_if(kids.begin(), kids.end(), [&](EnginePanel k) { return m_Panels[k - 1].m_Z > rec->m_Z; });
	kids.insert(pos, panel);
}

bool CHostVGui::HasParent(EnginePanel panel, EnginePanel ancestor)
{
	// Panels at the top have parent 0, so without this test 0 would count as an ancestor of
	// everything.
	if (ancestor == 0)
		return false;
	size_t steps = 0;
	for (PanelRecord *rec = Find(panel); rec && steps <= m_Panels.size(); ++steps)
	{
		if (rec->m_Parent == ancestor)
			return true;
		rec = Find(rec->m_Parent);
	}
	return false;
}

vgui::SchemeId CHostVGui::GetScheme(EnginePanel panel)
{
	vgui::IClientPanel *client = ClientOf(panel);
	return client ? client->SchemeHandle() : m_Services.GetDefaultScheme();
}

// A panel with a client is left to the client's DeleteSelf, and its record is not freed here. Only
// a panel without one is freed directly.
void CHostVGui::DeletePanel(EnginePanel panel)
{
	if (vgui::IClientPanel *client = ClientOf(panel))
		client->DeleteSelf();
	else
		FreePanel(panel);
}

// Hands out the client only to a caller naming the client's own module; a mismatch looks the same
// as having no client.
vgui::IClientPanel *CHostVGui::GetClientPanel(EnginePanel panel, const char *moduleName)
{
	vgui::IClientPanel *client = ClientOf(panel);
	if (!client || !moduleName || strcmp(client->ModuleName(), moduleName) != 0)
		return nullptr;
	return client;
}

// Dispatches at once and leaves the message with the caller, who must destroy it, unlike
// PostMessage, which takes it over.
void CHostVGui::SendMessage(EnginePanel target, KeyValues *message, EnginePanel sender)
{
	if (!message)
		return;
	if (vgui::IClientPanel *client = ClientOf(target))
		client->DispatchMessage(message, sender);
}

// A client paints its own subtree, so the recursion here covers only panels without one. Popups
// are skipped because PaintFromRoot paints them afterwards, on top.
void CHostVGui::PaintTraverse(EnginePanel panel, bool repaint, bool allowForce)
{
	if (vgui::IClientPanel *client = ClientOf(panel))
	{
		client->PaintTree(repaint, allowForce);
		return;
	}
	// The engine's own panels (the root panels) draw nothing: their children paint.
	PanelRecord *rec = Find(panel);
	if (!rec || !rec->m_bVisible)
		return;
	ForEachOfCopy(rec->m_Children, [&](EnginePanel child) {
		if (!IsPopup(child))
			PaintTraverse(child, repaint, allowForce);
	});
}

EnginePanel CHostVGui::IsWithinTraverse(EnginePanel panel, int x, int y, bool includePopups)
{
	if (vgui::IClientPanel *client = ClientOf(panel))
		return client->FindPanelAt(x, y, includePopups);
	// The engine's own panels (the screen and the root panels of each kind)
	// are see-through: the last child under the point, else none.
	PanelRecord *rec = Find(panel);
	if (!rec || !rec->m_bVisible || !rec->m_bMouseInput)
		return 0;
	int x0, y0, x1, y1;
	GetClipRect(panel, x0, y0, x1, y1);
	// The right and bottom edges are outside: in a panel from 0 to 640, x 639 hits and 640 misses.
	bool inside = x0 <= x && x < x1 && y0 <= y && y < y1;
	// With popups included the search goes on even outside the rectangle, since a popup child need
	// not lie within its parent.
	if (!includePopups && !inside)
		return 0;
	// A copy, because FindPanelAt runs client code that may change the list. It is walked from the
	// end, so the frontmost child is asked first.
	std::vector<EnginePanel> kids = rec->m_Children;
	for (auto it = kids.rbegin(); it != kids.rend(); ++it)
	{
		if (!includePopups && IsPopup(*it))
			continue;
		if (EnginePanel found = IsWithinTraverse(*it, x, y, includePopups))
			return found;
	}
	return 0;
}

bool CHostVGui::RequestFocusPrev(EnginePanel parent, EnginePanel asking)
{
	vgui::IClientPanel *client = ClientOf(parent);
	return client && client->FocusPreviousSibling(asking);
}

bool CHostVGui::RequestFocusNext(EnginePanel parent, EnginePanel asking)
{
	vgui::IClientPanel *client = ClientOf(parent);
	return client && client->FocusNextSibling(asking);
}

// Popups.

void CHostVGui::MakePopup(EnginePanel panel)
{
	PanelRecord *rec = Find(panel);
	if (!rec)
		return;
	// From now on the position counts from the screen and no longer from the parent, so a cached
	// placement would be wrong.
	ForgetPlacement();
	rec->m_bPopup = true;
	// A new popup starts in front of the others; calling this again for an existing one does not
	// move it.
	if (std::find(m_Popups.begin(), m_Popups.end(), panel) == m_Popups.end())
		m_Popups.push_back(panel);
}

// The list runs from back to front: PaintFromRoot paints it in order, and PanelAt searches it from
// the end.
void CHostVGui::MovePopupToFront(EnginePanel panel)
{
	auto it = std::find(m_Popups.begin(), m_Popups.end(), panel);
	if (it == m_Popups.end())
		return;
	m_Popups.erase(it);
	m_Popups.push_back(panel);
}

void CHostVGui::MovePopupToBack(EnginePanel panel)
{
	auto it = std::find(m_Popups.begin(), m_Popups.end(), panel);
	if (it == m_Popups.end())
		return;
	m_Popups.erase(it);
	m_Popups.insert(m_Popups.begin(), panel);
}

// The frame.

void CHostVGui::DeliverDueMessages()
{
	// Only what was posted before this pass is looked at: a handler that
	// posts again is answered next frame.
	std::vector<PostedMessage> due;
	std::vector<PostedMessage> later;
	uint32 now = GetTimeMillis();
	// The signed difference stays right when the millisecond clock wraps: a message due at
	// 0xfffffffe, looked at when the clock says 5, is 7 ms late and so goes to the due list.
	for (PostedMessage &posted : m_Messages)
		(static_cast<int32>(now - posted.m_DueMs) >= 0 ? due : later).push_back(posted);
	// Swapped before anything is sent, so messages posted by the handlers land in m_Messages and
	// leave the list being delivered alone.
	m_Messages.swap(later);
	std::stable_sort(due.begin(), due.end(), [](const PostedMessage &a, const PostedMessage &b) {
		return a.m_DueMs != b.m_DueMs ? static_cast<int32>(a.m_DueMs - b.m_DueMs) < 0 : a.m_Order < b.m_Order;
	});
	for (PostedMessage &posted : due)
	{
		// Resolved just before each send, since an earlier handler may have freed the target. The
		// message is destroyed either way.
		EnginePanel target = PanelOfCoreHandle(posted.m_Target);
		if (target)
			SendMessage(target, posted.m_pMessage, posted.m_Sender);
		posted.m_pMessage->Destroy();
	}
}

// The panel thinks before its visibility is tested, so a hidden panel under a shown parent still
// thinks and can show itself, while its children wait.
void CHostVGui::ThinkPanel(EnginePanel panel)
{
	vgui::IClientPanel *client = ClientOf(panel);
	// Taken before the think: afterwards the same number might already belong to a new panel in
	// the slot.
	vgui::CorePanel handle = CoreHandleOf(panel);
	if (client)
		client->FrameThink();
	// A think may delete the panel or change its children.
	if (PanelOfCoreHandle(handle) != panel || !IsVisible(panel))
		return;
	ForEachOfCopy(m_Panels[panel - 1].m_Children, [this](EnginePanel child) { ThinkPanel(child); });
}

void CHostVGui::ThinkTree()
{
	ThinkPanel(m_Root);
}

// Applies pending schemes from parent to child. A hidden panel is skipped with its whole subtree,
// so its scheme stays pending until it is shown.
void CHostVGui::SolvePanel(EnginePanel panel)
{
	if (!IsVisible(panel))
		return;
	vgui::CorePanel handle = CoreHandleOf(panel);
	if (vgui::IClientPanel *client = ClientOf(panel))
		client->ApplySchemeIfPending();
	// Applying the scheme runs client code that may have freed the panel, so the table is indexed
	// only after the handle still matches.
	if (PanelOfCoreHandle(handle) != panel)
		return;
	ForEachOfCopy(m_Panels[panel - 1].m_Children, [this](EnginePanel child) { SolvePanel(child); });
}

// Ordinary panels are painted first and popups after them in list order, which leaves the last
// popup on top.
void CHostVGui::PaintFromRoot()
{
	m_Surface.BeginFrame();
	ForEachOfCopy(m_Panels[m_Root - 1].m_Children, [this](EnginePanel child) {
		if (!IsPopup(child))
			PaintTraverse(child, true, true);
	});
	ForEachOfCopy(m_Popups, [this](EnginePanel popup) {
		// A popup inside a hidden tree stays hidden.
		bool shown = true;
		for (EnginePanel up = popup; up && shown; up = GetParent(up))
			shown = IsVisible(up);
		if (shown)
			PaintTraverse(popup, true, true);
	});
	m_Surface.EndFrame();
}

// The queue is swapped out first, so deletions requested while panels are being deleted wait for
// the next frame.
void CHostVGui::RunDeletions()
{
	std::vector<vgui::CorePanel> queue;
	queue.swap(m_DeleteQueue);
	for (vgui::CorePanel handle : queue)
	{
		// A panel deleted some other way since it was queued is gone already.
		if (EnginePanel panel = PanelOfCoreHandle(handle))
			DeletePanel(panel);
	}
}

// Messages posted without delay by an input handler arrive in the same frame, because messages
// follow input. Deletions come last, so a panel queued at any point in the frame is still there
// for the thinking and painting.
void CHostVGui::RunFrame()
{
	DeliverInput();
	DeliverDueMessages();
	SendFocusTicks();
	SendTickSignals();
	// Pending schemes first: a panel's layout (run by its think) sizes text
	// in the fonts its scheme gives it.
	m_Surface.SolveTraverse(m_Root, false);
	ThinkTree();
	PaintFromRoot();
	RunDeletions();
}

// Input.

void CHostVGui::QueueInput(InputKind kind, int first, int second)
{
	// A frame's input is bounded: a script that floods it loses the rest.
	constexpr size_t kMaxQueuedInput = 4096;
	if (m_Input.size() >= kMaxQueuedInput)
	{
		Warning("vgui: too much input in one frame; the rest is dropped\n");
		return;
	}
	// The event is stamped with the context active now, since another may be active when
	// DeliverInput gets to it.
	m_Input.push_back({kind, first, second, m_ActiveContext});
}

// The default context has a record of its own; other contexts are indexes into m_Contexts. A
// destroyed or out-of-range one gives null.
CHostVGui::ContextState *CHostVGui::ContextRecord(vgui::InputContext context)
{
	if (context == vgui::DEFAULT_INPUT_CONTEXT)
		return &m_DefaultContext;
	if (context < 0 || context >= static_cast<int>(m_Contexts.size()) ||
		!m_Contexts[static_cast<size_t>(context)].m_bUsed)
		return nullptr;
	return &m_Contexts[static_cast<size_t>(context)];
}

// The live input state sits in m_Services and m_Hovered, and a context's record is current only
// while the context is inactive. Switching saves the live state to the old record and loads the
// new one, without sending focus or cursor messages. Held keys are not part of it and are shared
// by the contexts.
void CHostVGui::SwitchInputContext(vgui::InputContext context)
{
	ContextState *next = ContextRecord(context);
	if (context == m_ActiveContext || !next)
		return;
	if (ContextState *current = ContextRecord(m_ActiveContext))
	{
		current->m_Focus = m_Services.GetFocus();
		current->m_Capture = m_Services.GetMouseCapture();
		current->m_MouseOver = m_Services.GetMouseOver();
		current->m_Hovered = m_Hovered;
		m_Services.GetCursorPos(current->m_CursorX, current->m_CursorY);
		for (int code = 0; code < 8; ++code)
			current->m_MouseDown[code] = m_Services.IsMouseDown(code);
	}
	m_ActiveContext = context;
	m_Services.SetFocus(next->m_Focus);
	m_Services.SetMouseCapture(next->m_Capture);
	m_Services.SetMouseOver(next->m_MouseOver);
	m_Hovered = next->m_Hovered;
	m_Services.SetCursorPos(next->m_CursorX, next->m_CursorY);
	for (int code = 0; code < 8; ++code)
		m_Services.SetMouseDown(code, next->m_MouseDown[code]);
}

// Takes the lowest free index, so the number of a destroyed context comes back: with 0 and 1 in
// use, destroying 0 makes 0 the next one created.
vgui::InputContext CHostVGui::CreateInputContext()
{
	size_t free = 0;
	while (free < m_Contexts.size() && m_Contexts[free].m_bUsed)
		++free;
	if (free == m_Contexts.size())
		m_Contexts.emplace_back();
	m_Contexts[free] = ContextState();
	m_Contexts[free].m_bUsed = true;
	return static_cast<vgui::InputContext>(free);
}

void CHostVGui::DestroyInputContext(vgui::InputContext context)
{
	if (context == vgui::DEFAULT_INPUT_CONTEXT || !ContextRecord(context))
		return;
	// Has to come before the reset, because switching writes the live state into the record being
	// left.
	if (m_ActiveContext == context)
		SwitchInputContext(vgui::DEFAULT_INPUT_CONTEXT);
	m_Contexts[static_cast<size_t>(context)] = ContextState();
	// Queued events name their context by index, and a new context that reused it would receive
	// them.
	m_Input.erase(std::remove_if(m_Input.begin(), m_Input.end(),
					  [context](const InputEvent &event) { return event.m_Context == context; }),
		m_Input.end());
}

// The root limits where the cursor finds panels in this context. The default context takes none,
// since it searches the popups and the whole screen.
void CHostVGui::AssociatePanelWithInputContext(vgui::InputContext context, EnginePanel root)
{
	if (context == vgui::DEFAULT_INPUT_CONTEXT)
		return;
	if (ContextState *state = ContextRecord(context))
		state->m_Root = root;
}

void CHostVGui::ActivateInputContext(vgui::InputContext context)
{
	SwitchInputContext(context);
}

int CHostVGui::InputContextCount() const
{
	return static_cast<int>(std::count_if(
		m_Contexts.begin(), m_Contexts.end(), [](const ContextState &context) { return context.m_bUsed; }));
}

EnginePanel CHostVGui::ContextPanelAt(int x, int y)
{
	if (m_ActiveContext == vgui::DEFAULT_INPUT_CONTEXT)
		return PanelAt(x, y);
	const ContextState *context = ContextRecord(m_ActiveContext);
	return context && context->m_Root ? IsWithinTraverse(context->m_Root, x, y, false) : 0;
}

// Builds, delivers and destroys a message in one go. A null key sends it without a value, and a
// target without a client costs no allocation.
void CHostVGui::SendNow(EnginePanel target, const char *name, const char *key, int value)
{
	if (!ClientOf(target))
		return;
	KeyValues *message = new KeyValues(name);
	if (key)
		message->WriteInt(key, value);
	SendMessage(target, message, 0);
	message->Destroy();
}

// Popups are asked from front to back before the tree under the root. The searches leave nested
// popups out, since each has its own turn in this loop.
EnginePanel CHostVGui::PanelAt(int x, int y)
{
	for (auto it = m_Popups.rbegin(); it != m_Popups.rend(); ++it)
	{
		bool shown = true;
		for (EnginePanel up = *it; up && shown; up = GetParent(up))
			shown = IsVisible(up);
		if (!shown)
			continue;
		if (EnginePanel found = IsWithinTraverse(*it, x, y, false))
			return found;
	}
	return IsWithinTraverse(m_Root, x, y, false);
}

void CHostVGui::DeliverInput()
{
	std::vector<InputEvent> input;
	// Input queued by the handlers goes into the emptied list and waits for the next frame.
	input.swap(m_Input);
	const vgui::InputContext active = m_ActiveContext;
	for (const InputEvent &event : input)
	{
		// Input of a context that is gone is dropped.
		if (!ContextRecord(event.m_Context))
			continue;
		SwitchInputContext(event.m_Context);
		// Hover, capture and focus are read afresh for each event, because the handlers of the one
		// before may have changed them or freed panels.
		EnginePanel hovered = PanelOfCoreHandle(m_Hovered);
		EnginePanel capture = m_Services.GetMouseCapture();
		// While a panel holds the capture it gets the mouse events, wherever the cursor is.
		EnginePanel mouseTarget = capture ? capture : hovered;
		EnginePanel focus = m_Services.GetFocus();
		switch (event.m_Kind)
		{
		case INPUT_CURSOR:
		{
			m_Services.SetCursorPos(event.m_First, event.m_Second);
			EnginePanel now = ContextPanelAt(event.m_First, event.m_Second);
			if (now != hovered)
			{
				// The new hover is stored before the two messages go out, so their handlers
				// already see it.
				m_Hovered = CoreHandleOf(now);
				m_Services.SetMouseOver(now);
				SendNow(hovered, "CursorExited");
				SendNow(now, "CursorEntered");
			}
			// Resolved again because the handlers just called may have deleted the panel under the
			// cursor.
			EnginePanel target = capture ? capture : PanelOfCoreHandle(m_Hovered);
			if (ClientOf(target))
			{
				KeyValues *message = new KeyValues("CursorMoved");
				message->WriteInt("xpos", event.m_First);
				message->WriteInt("ypos", event.m_Second);
				SendMessage(target, message, 0);
				message->Destroy();
			}
			break;
		}
		case INPUT_MOUSE_PRESS:
		case INPUT_MOUSE_DOUBLE:
			// The button state is set before the message, so a handler that asks for it finds the
			// button down.
			m_Services.SetMouseDown(event.m_First, true);
			// The pressed panel takes the key focus when it takes keys.
			if (mouseTarget != focus && ClientOf(mouseTarget) && IsKeyBoardInputEnabled(mouseTarget))
			{
				m_Services.SetFocus(mouseTarget);
				SendNow(focus, "KillFocus");
				SendNow(mouseTarget, "SetFocus");
			}
			SendNow(mouseTarget, event.m_Kind == INPUT_MOUSE_PRESS ? "MousePressed" : "MouseDoublePressed", "code",
				event.m_First);
			break;
		case INPUT_MOUSE_RELEASE:
			m_Services.SetMouseDown(event.m_First, false);
			SendNow(mouseTarget, "MouseReleased", "code", event.m_First);
			break;
		case INPUT_WHEEL:
			SendNow(mouseTarget, "MouseWheeled", "delta", event.m_First);
			break;
		case INPUT_KEY_PRESS:
			m_Services.SetKeyDown(event.m_First, true);
			// Without a client in focus the key goes to the services and the fallback handler, and
			// no panel message is sent.
			if (!ClientOf(focus))
			{
				m_Services.OnKeyCodeUnhandled(event.m_First);
				if (m_UnhandledKeyHandler)
					m_UnhandledKeyHandler(event.m_First, true);
				break;
			}
			SendNow(focus, "KeyCodePressed", "code", event.m_First);
			// The focus is asked for again: if the KeyCodePressed handler moved it, the typed key
			// goes to the new panel.
			SendNow(m_Services.GetFocus(), "KeyCodeTyped", "code", event.m_First);
			break;
		case INPUT_KEY_RELEASE:
			m_Services.SetKeyDown(event.m_First, false);
			if (!ClientOf(focus))
			{
				if (m_UnhandledKeyHandler)
					m_UnhandledKeyHandler(event.m_First, false);
				break;
			}
			SendNow(focus, "KeyCodeReleased", "code", event.m_First);
			break;
		case INPUT_KEY_TYPED:
			SendNow(focus, "KeyTyped", "unichar", event.m_First);
			break;
		}
	}
	SwitchInputContext(active);
}

// Adding a panel again changes only its interval and keeps the time of its last tick. An interval
// of 0 or less ticks on every pass.
void CHostVGui::AddTickSignal(EnginePanel panel, int intervalMs)
{
	const vgui::CorePanel handle = CoreHandleOf(panel);
	if (handle == vgui::CORE_PANEL_NONE)
		return;
	const uint32 interval = intervalMs > 0 ? static_cast<uint32>(intervalMs) : 0u;
	for (TickSignal &signal : m_TickSignals)
	{
		if (signal.m_Panel == handle)
		{
			signal.m_IntervalMs = interval;
			return;
		}
	}
	m_TickSignals.push_back({handle, interval, 0, false});
}

// Gives -1 when the panel has no signal, as 0 is a valid interval.
int CHostVGui::TickSignalIntervalOf(EnginePanel panel)
{
	const vgui::CorePanel handle = CoreHandleOf(panel);
	for (const TickSignal &signal : m_TickSignals)
	{
		if (handle != vgui::CORE_PANEL_NONE && signal.m_Panel == handle)
			return static_cast<int>(signal.m_IntervalMs);
	}
	return -1;
}

void CHostVGui::SendTickSignals()
{
	const uint32 now = GetTimeMillis();
	// By index: a tick may delete panels or register new signals.
	for (size_t i = 0; i < m_TickSignals.size(); ++i)
	{
		TickSignal &signal = m_TickSignals[i];
		// A new signal ticks at once. After that, with an interval of 100 and a last tick at 1000,
		// it is passed over at 1060 and ticks at 1100. The unsigned difference also holds when the
		// clock wraps.
		if (!PanelOfCoreHandle(signal.m_Panel) || (signal.m_bTicked && now - signal.m_LastMs < signal.m_IntervalMs))
			continue;
		// Both fields are written before the send, because a handler that adds a signal may move
		// the entries and leave the reference dangling.
		signal.m_LastMs = now;
		signal.m_bTicked = true;
		SendNow(PanelOfCoreHandle(signal.m_Panel), "Tick");
	}
	// Signals of freed panels are removed only after the loop, since removing them inside it would
	// shift the indexes.
	m_TickSignals.erase(std::remove_if(m_TickSignals.begin(), m_TickSignals.end(),
							[this](const TickSignal &signal) { return !PanelOfCoreHandle(signal.m_Panel); }),
		m_TickSignals.end());
}

void CHostVGui::SendFocusTicks()
{
	SendNow(m_Services.GetFocus(), "KeyFocusTicked");
	SendNow(PanelOfCoreHandle(m_Hovered), "MouseFocusTicked");
}

// Searches depth first, testing a panel before its children, and stops below depth 64. With
// shownOnly a hidden panel rules out its whole subtree. The name must match exactly, including
// case.
EnginePanel CHostVGui::FindNamedBelow(EnginePanel panel, const char *name, int depth, bool shownOnly)
{
	PanelRecord *rec = Find(panel);
	if (!rec || depth > 64 || (shownOnly && !rec->m_bVisible))
		return 0;
	if (rec->m_pClient && strcmp(rec->m_pClient->PanelName(), name) == 0)
		return panel;
	std::vector<EnginePanel> kids = rec->m_Children;
	for (EnginePanel child : kids)
	{
		if (EnginePanel found = FindNamedBelow(child, name, depth + 1, shownOnly))
			return found;
	}
	return 0;
}

EnginePanel CHostVGui::FindNamedPanel(const char *name)
{
	if (!name)
		return 0;
	// A panel on the screen first (it and every panel above it shown): many
	// panels share a name ("ok"), and hidden windows hold theirs too.
	for (bool shownOnly : {true, false})
	{
		if (EnginePanel found = FindNamedBelow(m_Root, name, 0, shownOnly))
			return found;
		// Popups are also tried as starting points, since one whose parents do not lead to the
		// root is missed by the search above.
		std::vector<EnginePanel> popups = m_Popups;
		for (EnginePanel popup : popups)
		{
			if (EnginePanel found = FindNamedBelow(popup, name, 0, shownOnly))
				return found;
		}
	}
	return 0;
}

// Frees the records that have a client without calling or deleting those clients. The root panels
// have none by default and so remain usable. Tick signals of the freed panels are dropped by the
// next SendTickSignals.
void CHostVGui::ReleaseClientPanels()
{
	for (size_t slot = 0; slot < m_Panels.size(); ++slot)
	{
		if (m_Panels[slot].m_bUsed && m_Panels[slot].m_pClient)
			FreePanel(static_cast<EnginePanel>(slot + 1));
	}
	for (PostedMessage &posted : m_Messages)
		posted.m_pMessage->Destroy();
	m_Messages.clear();
	m_Input.clear();
	m_DeleteQueue.clear();
	m_Hovered = vgui::CORE_PANEL_NONE;
	m_Services.SetMouseOver(0);
}

// Counts the root and the panels of each kind too, so a fresh instance reports ROOT_KIND_COUNT +
// 1.
int CHostVGui::LivePanelCount() const
{
	int count = 0;
	for (const PanelRecord &rec : m_Panels)
		count += rec.m_bUsed ? 1 : 0;
	return count;
}

void CHostVGui::DumpPanel(EnginePanel panel, int depth, std::string &out)
{
	PanelRecord *rec = Find(panel);
	if (!rec || depth > 64)
		return;
	vgui::IClientPanel *client = rec->m_pClient;
	char line[512];
	// The width argument with an empty string makes the indent, two spaces for each level: depth 2
	// starts with four.
	snprintf(line, sizeof(line), "%*s%s \"%s\" %d %d %d %d%s%s\n", depth * 2, "",
		client ? client->ClassNameOf() : "(engine)", client ? client->PanelName() : "", rec->m_X, rec->m_Y,
		rec->m_Wide, rec->m_Tall, rec->m_bVisible ? "" : " hidden", rec->m_bPopup ? " popup" : "");
	out += line;
	std::vector<EnginePanel> kids = rec->m_Children;
	for (EnginePanel child : kids)
		DumpPanel(child, depth + 1, out);
}

// The number in the heading comes from the lines of the body, so panels that cannot be reached
// from the root are left out, though LivePanelCount includes them.
std::string CHostVGui::Dump()
{
	std::string body;
	DumpPanel(m_Root, 0, body);
	int lines = static_cast<int>(std::count(body.begin(), body.end(), '\n'));
	char head[64];
	snprintf(head, sizeof(head), "vgui: %d panels\n", lines);
	return head + body;
}
