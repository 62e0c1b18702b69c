// The engine's panel system: the core ("VGUI_ivgui007") and the panel
// service ("VGUI_Panel009") over one table of panels, with the drawing
// surface, scheme manager, system, input and localisation services it owns
// (vguisurface.h, vguiservices.h).
//
// Handles: a panel's engine handle is its slot index + 1; its core handle is
// (serial << 16) | slot index, and the slot's serial moves on when the panel
// is freed, so a deleted panel's core handle resolves to 0. The embedded
// root panel (the screen) and the engine's root panels of kinds 0..6 (kind 2
// the client's root, 3 the tool parent, 6 the overlay parent) are made when
// the system is built; the kind panels hang under the root and fill it.
//
// Tree: children in z order (a stable sort on z, equal z in the order
// added); a parent that would make a loop is refused with a warning. The
// clip rectangle of a panel is its own screen rectangle intersected with
// each ancestor's rectangle less that ancestor's insets; a popup is clipped
// by the embedded root only, and its position is in screen coordinates (its
// parent's position does not move it).
//
// Geometry: positions are held within -2^24..2^24 and sizes within
// 0..2^24 (layout files may give any int); absolute positions within 2^30.
//
// Frame (RunFrame, once per engine frame after the client's HUD update):
// the input queued since the last frame, the posted messages that are due
// on the virtual clock (posted before this frame's delivery started), the
// focus ticks, the scheme pass, FrameThink over the tree (layouts see the
// fonts the schemes gave), PaintTree from the
// embedded root with popups last, then the panels queued for deletion. A
// message whose target is gone by then is freed unread.
//
// Input (QueueInput; the console's vgui_* commands) becomes messages sent at
// once: a cursor move sets the cursor and, when the panel under it changed
// (popups first, front to back), "CursorExited" to the old and
// "CursorEntered" to the new one, then "CursorMoved" ("xpos", "ypos") to the
// panel holding the mouse capture or else the one under the cursor; mouse
// buttons ("MousePressed", "MouseDoublePressed", "MouseReleased", "code") and
// the wheel ("MouseWheeled", "delta") go to the same panel, and a press moves
// the key focus to the pressed panel when it takes keyboard input ("KillFocus"
// to the old, "SetFocus" to the new). A key press sets the key down and sends
// "KeyCodePressed" then "KeyCodeTyped" ("code") to the key focus, a release
// "KeyCodeReleased"; without a focus the key is reported as not handled and
// handed, pressed or released, to the unhandled-key handler (the engine's
// key bindings) when one is set. The
// focus ticks: "KeyFocusTicked" to the key focus, "MouseFocusTicked" to the
// panel under the cursor.
//
// Input contexts: each queued input remembers the context active when it
// came, and is delivered in it: the context's cursor, key focus, mouse
// capture, panel under the cursor and mouse buttons are its own, and the
// panel under its cursor is looked for under its root panel alone (the
// cursor in that panel's coordinates; nothing without a root). The default
// context's (-1) are those of the screen. A move of the internal cursor
// (InternalCursorMoved) is queued as a cursor move too.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/vgui/ipanelservice.h"
#include "engine/vgui/ivguicore.h"
#include "host/core/hostapi.h"
#include "host/vgui/vguiservices.h"
#include "host/vgui/vguisurface.h"

class HOST_API CHostVGui final : public vgui::IVGuiCore, public vgui::IPanelService
{
public:
	static constexpr int ROOT_KIND_COUNT = 7;

	CHostVGui();
	~CHostVGui();
	CHostVGui(const CHostVGui &) = delete;
	CHostVGui &operator=(const CHostVGui &) = delete;

	// The panel system's interfaces by version name (the eight services, the
	// internal input); null for any other name.
	void *FindInterface(const char *name);
	// The root panel of a kind, 0 for a kind outside 0..6.
	vgui::EnginePanel GetRootPanel(int kind) const;
	// The virtual clock in milliseconds (the system service's time).
	void SetTimeMillis(uint32 ms) { m_Services.SetTimeMillis(ms); }
	uint32 GetTimeMillis() { return m_Services.GetTimeMillis(); }
	void SetScreenSize(int wide, int tall);
	void RunFrame() override;

	enum InputKind
	{
		INPUT_CURSOR,       // x, y
		INPUT_MOUSE_PRESS,  // mouse code
		INPUT_MOUSE_DOUBLE, // mouse code
		INPUT_MOUSE_RELEASE,// mouse code
		INPUT_WHEEL,        // delta
		INPUT_KEY_PRESS,    // key code
		INPUT_KEY_RELEASE,  // key code
		INPUT_KEY_TYPED,    // one UTF-16 unit
	};
	void QueueInput(InputKind kind, int first, int second = 0);
	void DeliverInput();
	// Keys no panel took (key code, pressed); null for none.
	void SetUnhandledKeyHandler(std::function<void(int code, bool down)> handler)
	{
		m_UnhandledKeyHandler = std::move(handler);
	}
	// The panel under a screen point: popups first (front to back), then the
	// tree under the embedded root; 0 for none.
	vgui::EnginePanel PanelAt(int x, int y);
	// The first panel of the tree (depth first, popups included) whose client
	// object has this name, one on the screen before a hidden one; 0 for none.
	vgui::EnginePanel FindNamedPanel(const char *name);
	// Forgets every client object (the client library is going): their
	// panels are freed without calling them, the pending messages and input
	// dropped.
	void ReleaseClientPanels();
	// Messages delivered now (for tests of a single step); the others as RunFrame.
	void DeliverDueMessages();
	void ThinkTree();
	void PaintFromRoot();
	void RunDeletions();
	int LivePanelCount() const;
	int PendingMessageCount() const { return static_cast<int>(m_Messages.size()); }
	// "vgui: %d panels\n", then one line per panel under the root.
	std::string Dump();

	CHostVGuiSurface &Surface() { return m_Surface; }
	CHostVGuiServices &Services() { return m_Services; }

	// IVGuiCore
	bool Start(InterfaceFactory *factories, int count) override;
	bool IsRunning() override { return m_bRunning; }
	vgui::EnginePanel AllocPanel() override;
	void FreePanel(vgui::EnginePanel panel) override;
	vgui::CorePanel CoreHandleOf(vgui::EnginePanel panel) override;
	vgui::EnginePanel PanelOfCoreHandle(vgui::CorePanel handle) override;
	void QueueForDeletion(vgui::EnginePanel panel) override;
	void PostMessage(vgui::EnginePanel target, KeyValues *message, vgui::EnginePanel sender, float delay) override;
	void DebugPrint(const char *format, ...) override __attribute__((format(printf, 2, 3)));
	void AddTickSignal(vgui::EnginePanel panel, int intervalMs) override;
	int TickSignalCount() const { return static_cast<int>(m_TickSignals.size()); }
	// The interval in milliseconds of the panel's tick signal, -1 when the
	// panel has none.
	int TickSignalIntervalOf(vgui::EnginePanel panel);
	vgui::InputContext CreateInputContext() override;
	void DestroyInputContext(vgui::InputContext context) override;
	void AssociatePanelWithInputContext(vgui::InputContext context, vgui::EnginePanel root) override;
	void ActivateInputContext(vgui::InputContext context) override;
	vgui::InputContext ActiveInputContext() const { return m_ActiveContext; }
	int InputContextCount() const;
	// A game library's last panel call: counted; the core keeps serving the
	// other library (the client and the server share it).
	void Shutdown() override { ++m_nShutdownCalls; }
	int ShutdownCallCount() const { return m_nShutdownCalls; }

	// IPanelService
	void BindClientPanel(vgui::EnginePanel panel, vgui::IClientPanel *client) override;
	void SetPos(vgui::EnginePanel panel, int x, int y) override;
	void GetPos(vgui::EnginePanel panel, int &x, int &y) override;
	void SetSize(vgui::EnginePanel panel, int wide, int tall) override;
	void GetSize(vgui::EnginePanel panel, int &wide, int &tall) override;
	void SetMinimumSize(vgui::EnginePanel panel, int wide, int tall) override;
	void GetMinimumSize(vgui::EnginePanel panel, int &wide, int &tall) override;
	void SetZPos(vgui::EnginePanel panel, int z) override;
	int GetZPos(vgui::EnginePanel panel) override;
	void GetAbsPos(vgui::EnginePanel panel, int &x, int &y) override;
	void GetClipRect(vgui::EnginePanel panel, int &x0, int &y0, int &x1, int &y1) override;
	void SetInset(vgui::EnginePanel panel, int left, int top, int right, int bottom) override;
	void GetInset(vgui::EnginePanel panel, int &left, int &top, int &right, int &bottom) override;
	void SetVisible(vgui::EnginePanel panel, bool state) override;
	bool IsVisible(vgui::EnginePanel panel) override;
	void SetEnabled(vgui::EnginePanel panel, bool state) override;
	bool IsEnabled(vgui::EnginePanel panel) override;
	void SetMouseInputEnabled(vgui::EnginePanel panel, bool state) override;
	bool IsMouseInputEnabled(vgui::EnginePanel panel) override;
	void SetKeyBoardInputEnabled(vgui::EnginePanel panel, bool state) override;
	bool IsKeyBoardInputEnabled(vgui::EnginePanel panel) override;
	bool IsPopup(vgui::EnginePanel panel) override;
	bool IsProportional(vgui::EnginePanel panel) override;
	bool IsDeleteWithParent(vgui::EnginePanel panel) override;
	void SetParent(vgui::EnginePanel panel, vgui::EnginePanel parent) override;
	vgui::EnginePanel GetParent(vgui::EnginePanel panel) override;
	int GetChildCount(vgui::EnginePanel panel) override;
	vgui::EnginePanel GetChild(vgui::EnginePanel panel, int index) override;
	void MoveToFront(vgui::EnginePanel panel) override;
	bool HasParent(vgui::EnginePanel panel, vgui::EnginePanel ancestor) override;
	vgui::SchemeId GetScheme(vgui::EnginePanel panel) override;
	void DeletePanel(vgui::EnginePanel panel) override;
	vgui::IClientPanel *GetClientPanel(vgui::EnginePanel panel, const char *moduleName) override;
	void SendMessage(vgui::EnginePanel target, KeyValues *message, vgui::EnginePanel sender) override;
	void PaintTraverse(vgui::EnginePanel panel, bool repaint, bool allowForce) override;
	vgui::EnginePanel IsWithinTraverse(vgui::EnginePanel panel, int x, int y, bool includePopups) override;
	bool RequestFocusPrev(vgui::EnginePanel parent, vgui::EnginePanel asking) override;
	bool RequestFocusNext(vgui::EnginePanel parent, vgui::EnginePanel asking) override;

	// The surface's questions about the table.
	void MakePopup(vgui::EnginePanel panel);
	void MovePopupToFront(vgui::EnginePanel panel);
	void MovePopupToBack(vgui::EnginePanel panel);
	const std::vector<vgui::EnginePanel> &Popups() const { return m_Popups; }
	vgui::IClientPanel *ClientOf(vgui::EnginePanel panel);

private:
	struct PanelRecord
	{
		bool m_bUsed = false;
		uint16 m_Serial = 1;
		vgui::IClientPanel *m_pClient = nullptr;
		int m_X = 0, m_Y = 0, m_Wide = 0, m_Tall = 0;
		int m_MinWide = 0, m_MinTall = 0, m_Z = 0;
		int m_Inset[4] = {0, 0, 0, 0};
		bool m_bVisible = true, m_bEnabled = true, m_bPopup = false;
		bool m_bMouseInput = true, m_bKeyboardInput = true;
		vgui::EnginePanel m_Parent = 0;
		std::vector<vgui::EnginePanel> m_Children;
	};
	struct PostedMessage
	{
		vgui::CorePanel m_Target;
		KeyValues *m_pMessage;
		vgui::EnginePanel m_Sender;
		uint32 m_DueMs;
		uint32 m_Order;
	};

	PanelRecord *Find(vgui::EnginePanel panel);
	// The panel's screen position before it is held to the screen's range:
	// its offset summed with its parents' up to a popup or the top. False
	// when the walk was cut short (a damaged tree).
	bool SumAbsPos(vgui::EnginePanel panel, int64 &sumX, int64 &sumY);
	// Called by everything that changes where a panel is or what clips it
	// (place, size, insets, parent, popup state, a slot taken or freed): the
	// remembered placement is no longer to be trusted.
	void ForgetPlacement() { m_Placed.m_Panel = 0; }
	void Detach(vgui::EnginePanel panel, PanelRecord &rec);
	void SortChildren(PanelRecord &parent);
	void ThinkPanel(vgui::EnginePanel panel);
	void SolvePanel(vgui::EnginePanel panel);
	// Calls visit for each panel of a list as it is now (a visit may delete
	// panels or change the list). The copies live on one scratch stack that
	// keeps its memory, so a frame's walks allocate nothing once it has grown.
	template <typename Visit>
	void ForEachOfCopy(const std::vector<vgui::EnginePanel> &list, Visit visit)
	{
		const size_t start = m_WalkScratch.size();
		m_WalkScratch.insert(m_WalkScratch.end(), list.begin(), list.end());
		const size_t end = m_WalkScratch.size();
		for (size_t i = start; i < end; ++i)
			visit(m_WalkScratch[i]);
		m_WalkScratch.resize(start);
	}
	void DumpPanel(vgui::EnginePanel panel, int depth, std::string &out);
	// Sends a new message (no parameter, or one integer parameter) at once.
	void SendNow(vgui::EnginePanel target, const char *name, const char *key = nullptr, int value = 0);
	void SendFocusTicks();
	// "Tick" to each registered panel whose interval has passed; the
	// signals of panels that are gone are dropped.
	void SendTickSignals();
	vgui::EnginePanel FindNamedBelow(vgui::EnginePanel panel, const char *name, int depth, bool shownOnly);
	struct InputEvent
	{
		InputKind m_Kind;
		int m_First, m_Second;
		vgui::InputContext m_Context;
	};
	// The input state a context keeps while another is active.
	struct ContextState
	{
		bool m_bUsed = false;
		vgui::EnginePanel m_Root = 0;
		vgui::EnginePanel m_Focus = 0, m_Capture = 0, m_MouseOver = 0;
		vgui::CorePanel m_Hovered = vgui::CORE_PANEL_NONE;
		int m_CursorX = 0, m_CursorY = 0;
		bool m_MouseDown[8] = {};
	};
	ContextState *ContextRecord(vgui::InputContext context);
	// Makes the context's input state the services' (keeping the one that
	// was active); an unknown context changes nothing.
	void SwitchInputContext(vgui::InputContext context);
	// The panel under a point of the active context.
	vgui::EnginePanel ContextPanelAt(int x, int y);
	friend class CHostVGuiSurface;

	std::vector<PanelRecord> m_Panels;
	std::vector<int> m_FreeSlots;
	std::vector<vgui::CorePanel> m_DeleteQueue; // core handles: a slot may be reused first
	std::vector<vgui::EnginePanel> m_Popups;
	std::vector<vgui::EnginePanel> m_WalkScratch;
	struct TickSignal
	{
		vgui::CorePanel m_Panel; // a core handle: the slot may be reused
		uint32 m_IntervalMs;
		uint32 m_LastMs;
		bool m_bTicked; // the first tick goes with the next frame
	};
	std::vector<TickSignal> m_TickSignals;
	std::vector<PostedMessage> m_Messages;
	uint32 m_NextMessageOrder = 0;
	std::vector<InputEvent> m_Input;
	std::vector<ContextState> m_Contexts; // by context number
	ContextState m_DefaultContext;        // the screen's, while another is active
	vgui::InputContext m_ActiveContext = vgui::DEFAULT_INPUT_CONTEXT;
	// The panel under the cursor, as a core handle (it may be deleted).
	vgui::CorePanel m_Hovered = vgui::CORE_PANEL_NONE;
	vgui::EnginePanel m_Root = 0;
	// The last panel whose clip rectangle was worked out, with its screen
	// position: a paint asks for both several times over for one panel.
	struct Placement
	{
		vgui::EnginePanel m_Panel = 0;
		int m_AbsX = 0, m_AbsY = 0;
		int m_Clip[4] = {0, 0, 0, 0};
	};
	Placement m_Placed;
	vgui::EnginePanel m_Kinds[ROOT_KIND_COUNT] = {};
	bool m_bRunning = false;
	int m_nShutdownCalls = 0;
	std::function<void(int, bool)> m_UnhandledKeyHandler;
	CHostVGuiSurface m_Surface;
	CHostVGuiServices m_Services;
};
