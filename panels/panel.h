// vgui::Panel: the client-side partner of one engine panel handle and the
// base class of every panel, control, HUD element and menu.
//
// The engine's panel system keeps the real tree: position, size, z
// position, visibility, enabled state, parent, children, popup state,
// insets, clip rectangle and input flags live in the panel service and are
// reached through it. The object keeps its name, colours, flags, border,
// scheme, opacity, backdrop and the action-signal targets, and answers the
// engine through vgui::IClientPanel (its first 27 operations).
//
// Lifetime: a panel deletes its children that delete with their parent
// (flag 0x0040, on by default) and detaches the others; QueueForDeletion
// leaves the deletion to the panel system's end of frame. Other panels are
// referred to through core panel handles (vgui::PanelHandle), which resolve
// to none once the panel is gone.
//
// Messages (messagemap.h): DispatchMessage routes a KeyValues message
// through the class maps, then the static table ("RequestFocus"). Input
// arrives as messages and rises to the parent when a panel does not use it.
// Painting: PaintTree paints the backdrop, contents, children, border and
// overlay, multiplying the drawing alpha by opacity / 255 down the tree.
#pragma once

#include "engine/vgui/iborder.h"
#include "engine/vgui/keycode.h"
#include "engine/vgui/vguitypes.h"
#include "game/iclientpanel.h"
#include "panels/animvars.h"
#include "panels/keybindings.h"
#include "panels/messagemap.h"
#include "tier1/color.h"
#include "tier1/utlvector.h"

class KeyValues;

namespace vgui
{
class IScheme;
class BuildGroup;
class Tooltip;
class Menu;
struct DragDropState;

class Panel : public IClientPanel
{
public:
	// Panel flag word.
	enum
	{
		MARKED_FOR_DELETION = 0x0001,
		NEEDS_REPAINT = 0x0002,
		PAINT_BORDER = 0x0004,
		PAINT_BACKGROUND = 0x0008,
		PAINT_ENABLED = 0x0010,
		POST_CHILD_PAINT = 0x0020,
		AUTODELETE = 0x0040,
		NEEDS_LAYOUT = 0x0080,
		NEEDS_SCHEME_UPDATE = 0x0100,
		NEEDS_DEFAULT_SETTINGS = 0x0200,
		PARENT_KEY_BINDINGS = 0x0400,
		IN_PERFORM_LAYOUT = 0x0800,
		IS_PROPORTIONAL = 0x1000,
		TRIPLE_PRESS_ALLOWED = 0x2000,
		DRAG_STARTS_ON_EXIT = 0x4000,
	};
	// Build-mode flag word.
	enum
	{
		BUILDMODE_DELETABLE = 0x02,
		BUILDMODE_X_FROM_RIGHT = 0x04,
		BUILDMODE_X_FROM_CENTER = 0x08,
		BUILDMODE_Y_FROM_BOTTOM = 0x10,
		BUILDMODE_Y_FROM_CENTER = 0x20,
	};

	Panel();
	explicit Panel(Panel *parent);
	Panel(Panel *parent, const char *name);
	Panel(Panel *parent, const char *name, SchemeId scheme);
	virtual ~Panel();
	Panel(const Panel &) = delete;
	Panel &operator=(const Panel &) = delete;

	// IClientPanel, in its order.
	EnginePanel GetEnginePanel() override { return m_EnginePanel; }
	void FrameThink() override;
	void ApplySchemeIfPending() override;
	void PaintTree(bool repaint, bool allowForce) override;
	void Repaint() override;
	EnginePanel FindPanelAt(int x, int y, bool includePopups) override;
	void GetInsetMargins(int &left, int &top, int &right, int &bottom) override;
	void GetClipBounds(int &x0, int &y0, int &x1, int &y1) override;
	void HandleChildAdded(EnginePanel child) override {}
	void HandleSizeChanged(int newWide, int newTall) override;
	void HandleFocusChanged(EnginePanel lost) override {}
	bool AnswerInfoRequest(KeyValues *request) override;
	void RequestFocusHere(int direction) override;
	bool FocusPreviousSibling(EnginePanel panel) override;
	bool FocusNextSibling(EnginePanel panel) override;
	void DispatchMessage(KeyValues *message, EnginePanel sender) override;
	EnginePanel FocusedChild() override { return 0; }
	int TabPosition() override { return m_TabPosition; }
	const char *PanelName() override;
	const char *ClassNameOf() override;
	SchemeId SchemeHandle() override;
	bool IsProportionalLayout() override { return (m_Flags & IS_PROPORTIONAL) != 0; }
	bool DeletesWithParent() override { return (m_Flags & AUTODELETE) != 0; }
	void DeleteSelf() override { delete this; }
	void *FindInterface(int interfaceId) override { return interfaceId == 0 ? this : nullptr; }
	Panel *AsPanel() override { return this; }
	const char *ModuleName() override;

	virtual PanelMessageMap *ClassMessageMap();
	virtual PanelAnimVarMap *ClassAnimationMap();
	virtual void SetVisibleState(bool state);
	virtual bool IsVisibleState();
	virtual void PostMessageToPanel(Panel *target, KeyValues *message, float delaySeconds = 0.0f);
	virtual void PostMessageToHandle(EnginePanel target, KeyValues *message, float delaySeconds = 0.0f);
	virtual void HandleMoved() {}
	virtual Panel *ParentPanel();
	virtual EnginePanel ParentHandle();
	virtual void AttachToParentHandle(EnginePanel parent);
	virtual void AttachToParent(Panel *parent);
	virtual bool HasAncestor(EnginePanel panel);
	virtual void SetDeleteWithParent(bool state);
	virtual void AddActionTargetHandle(EnginePanel target);
	virtual void AddActionTarget(Panel *target);
	virtual void RemoveActionTarget(Panel *target);
	virtual void SignalActionTargets(KeyValues *message);
	virtual bool AskChildForInfo(const char *childName, KeyValues *request);
	virtual void SendMessageToChild(const char *childName, KeyValues *message);
	virtual bool ApplyInfoValues(KeyValues *record);
	virtual void SetEnabledState(bool state);
	virtual bool IsEnabledState();
	virtual bool IsPopupPanel();
	virtual void BringToFront();
	virtual void SetBackgroundColor(Color color) { m_BgColor = color; }
	virtual void SetForegroundColor(Color color) { m_FgColor = color; }
	virtual Color BackgroundColor() { return m_BgColor; }
	virtual Color ForegroundColor() { return m_FgColor; }
	virtual void SetCursorShape(CursorCode cursor) { m_Cursor = cursor; }
	virtual CursorCode CursorShape() { return m_Cursor; }
	virtual bool HasKeyFocus();
	virtual void RequestLayout(bool layoutNow = false, bool reapplyScheme = false);
	virtual void SetTabOrder(int position) { m_TabPosition = static_cast<unsigned char>(position); }
	virtual void SetBorderObject(IBorder *border);
	virtual IBorder *BorderObject() { return m_pBorder; }
	// The panel's tooltip, made on first need (owned by the panel).
	Tooltip *GetTooltip();
	// Whether the panel has one already (none is made).
	bool HasTooltip() const { return m_pTooltip != nullptr; }
	virtual void SetPaintBorderFlag(bool state) { SetFlag(PAINT_BORDER, state); }
	virtual void SetPaintBackgroundFlag(bool state) { SetFlag(PAINT_BACKGROUND, state); }
	virtual void SetPaintFlag(bool state) { SetFlag(PAINT_ENABLED, state); }
	virtual void SetPostChildPaintFlag(bool state) { SetFlag(POST_CHILD_PAINT, state); }
	virtual void SetBackgroundStyle(int style);
	virtual void PaintAreaSize(int &wide, int &tall);
	// Stores the group's handle (-1 for none) and joins it as a member.
	virtual void AttachBuildGroup(BuildGroup *group);
	// True while the build group (or, when it is not editing, the
	// parent's) is in layout editing; false without a live group.
	virtual bool IsLayoutEditing();
	virtual bool HasNoCursor() { return m_Cursor == 0; }
	virtual bool IsMouseInside();
	virtual void QueueForDeletion();
	virtual bool IsLayoutPending() { return (m_Flags & NEEDS_LAYOUT) != 0; }
	virtual Panel *FindHotkeyTarget(wchar character) { return nullptr; }
	virtual bool IsOpaque();
	virtual void SetSchemeHandle(SchemeId scheme) { m_Scheme = scheme; }
	virtual void SetSchemeByName(const char *name);
	virtual Color SchemeColor(const char *name, Color defaultColor, IScheme *scheme);
	virtual Color SchemeColorOrWhite(const char *name, IScheme *scheme);
	virtual void ApplyScheme(IScheme *scheme);
	virtual void ApplyControlSettings(KeyValues *record);
	virtual void WriteControlSettings(KeyValues *record);
	virtual const char *SettingsDescription();
	virtual void ApplyUserConfig(KeyValues *record) {}
	virtual void WriteUserConfig(KeyValues *record) {}
	virtual bool HasUserConfig() { return false; }
	virtual void HandleCommand(const char *command);
	// Resets the tooltip's delay.
	virtual void HandleMouseCaptureLost();
	virtual void HandleSetFocus() { Repaint(); }
	virtual void HandleKillFocus() { Repaint(); }
	virtual void HandleDelete() { delete this; }
	virtual void HandleThink() {}
	virtual void HandleTick() {}
	virtual void HandleCursorMoved(int x, int y) {}
	virtual void HandleCursorEntered() {}
	virtual void HandleCursorExited() {}
	virtual void HandleMousePressed(MouseCode code) {}
	virtual void HandleMouseDoublePressed(MouseCode code) {}
	virtual void HandleMouseReleased(MouseCode code) {}
	virtual void HandleMouseWheeled(int delta);
	virtual void SetTriplePressAllowed(bool state) { SetFlag(TRIPLE_PRESS_ALLOWED, state); }
	virtual bool IsTriplePressAllowed() { return (m_Flags & TRIPLE_PRESS_ALLOWED) != 0; }
	virtual void HandleMouseTriplePressed(MouseCode code) {}
	// Key bindings (keybindings.h): the class's map (the base answers
	// "Panel"'s), the panel's context, and the lookup a typed key runs
	// first: a binding of the class chain bound to the key and modifiers
	// runs its handler; a passive one, or none, passes the key on to the
	// parent's bindings while chain-to-parent is set.
	virtual KeyBindingClassMap *ClassKeyBindingMap();
	virtual void SetKeyBindingContext(int handle);
	virtual int KeyBindingContext() { return m_KeyBindingContext; }
	virtual bool HasKeyBindingContext() { return m_KeyBindingContext != -1; }
	virtual bool DispatchKeyBinding(KeyCode code, int modifiers);
	// Appends the key to the bound keys of the map that declares the
	// binding (nothing when no map of the chain does); a key already taken
	// is not checked.
	virtual void BindKey(const char *bindingName, int code, int modifiers);
	virtual void KeyBindingsHook() {}
	virtual const char *KeyBindingsFileName();
	virtual const char *KeyBindingsPathId();

	// Drag and drop (paneldragdrop.cpp). A press of the left button on a
	// source starts tracking; once the cursor passes the start test the
	// source's drag data (one "DragDrop" record per dragged panel, with
	// "panel" and what FillDragData adds) travels with the cursor; the
	// accepting panel under it is framed, and releasing hands it the data
	// with "command" ("default", or the drop menu's choice), "screenx",
	// "screeny", "x" and "y". A record's "panel" is good only during the
	// call that hands the record over.
	virtual void SetDragAllowed(bool state);
	virtual bool IsDragAllowed();
	virtual void HandleDragCancelled(CUtlVector<KeyValues *> &records) {}
	virtual void SetDragChainBlocked(bool state);
	virtual bool IsDragChainBlocked();
	// The hover delay (seconds, 0 never) before the drop menu opens.
	virtual void SetDropAllowed(bool state, float hoverDelay = 0.0f);
	virtual bool IsDropAllowed();
	// Fills the drop menu; true when a menu is offered.
	virtual bool FillDropMenu(Menu *menu, CUtlVector<KeyValues *> &records) { return false; }
	virtual void HandleDropContext(CUtlVector<KeyValues *> &records) {}
	virtual void HandleDragOver(CUtlVector<KeyValues *> &records) {}
	virtual DragDropState *DragDropStateOf() { return m_pDragDrop; }
	// Panels dragged beside the source (null entries count as none).
	virtual void CollectDraggedPanels(CUtlVector<Panel *> &panels) {}
	virtual void FillDragData(KeyValues *record) {}
	virtual bool AcceptsDrop(CUtlVector<KeyValues *> &records) { return true; }
	virtual void PaintDragFrame();
	virtual void PaintDropFrame(CUtlVector<KeyValues *> &records, CUtlVector<Panel *> &draggedPanels);
	virtual void HandleDropped(CUtlVector<KeyValues *> &records) {}
	virtual void HandleDropTargetEntered(CUtlVector<KeyValues *> &records) {}
	virtual void HandleDropTargetExited(CUtlVector<KeyValues *> &records) {}
	virtual Panel *FindDropTarget(CUtlVector<KeyValues *> &records);
	virtual Panel *FindDragSource();
	virtual bool IsDragTrackingHere();
	virtual bool ShouldStartDrag(int startX, int startY, int x, int y);
	virtual void HandleKeyCodePressed(KeyCode code);
	virtual void HandleKeyCodeTyped(KeyCode code);
	virtual void HandleKeyTyped(wchar character);
	virtual void HandleKeyCodeReleased(KeyCode code);
	virtual void HandleKeyFocusTicked();
	virtual void HandleMouseFocusTicked();
	virtual void PaintBackdrop();
	virtual void PaintContents() {}
	virtual void PaintBorderEdge();
	virtual void PaintBuildModeFrame();
	virtual void PaintOverChildren() {}
	virtual void DoLayout() {}
	virtual PanelStaticMessageTable *StaticMessageTable();
	virtual void SetProportionalLayout(bool state);
	virtual void SetMouseInputAllowed(bool state);
	virtual void SetKeyboardInputAllowed(bool state);
	virtual bool IsMouseInputAllowed();
	virtual bool IsKeyboardInputAllowed();
	virtual void DrawBoxTexture(int x, int y, int wide, int tall, Color color, float alphaScale);
	virtual void DrawBoxTextureCorners(int x, int y, int wide, int tall, Color color, float alphaScale, bool hollow);
	virtual void DrawHollowBoxTexture(int x, int y, int wide, int tall, Color color, float alphaScale);
	virtual void FillRectExceptPanel(Color color, int x, int y, int wide, int tall, Panel *skip);
	virtual void BeginDragTracking();
	virtual void UpdateDragTracking();
	virtual void FinishDrag(bool mouseReleased, MouseCode code, bool aborted);
	virtual void DragHandleMousePress();
	virtual void CollectDragData(CUtlVector<KeyValues *> &list);
	virtual void StartDrag();
	virtual int BackgroundStyle() { return m_BackdropStyle; }
	virtual void BoxTextureSize(int &wide, int &tall);
	virtual void SetBackdropSkipPanel(Panel *panel);
	virtual void HandleRequestFocus(EnginePanel subFocus, EnginePanel defaultPanel);
	virtual void HandleScreenSizeChanged(int oldWide, int oldTall);
	virtual void DispatchCursorMoved(int x, int y);
	virtual void DispatchCursorEntered();
	virtual void DispatchCursorExited();
	virtual void DispatchMousePressed(MouseCode code);
	virtual void DispatchMouseDoublePressed(MouseCode code);
	virtual void DispatchMouseTriplePressed(MouseCode code);
	virtual void DispatchMouseReleased(MouseCode code);
	virtual void DispatchMouseWheeled(int delta);
	virtual void DispatchKeyCodePressed(KeyCode code);
	virtual void DispatchKeyCodeTyped(KeyCode code);
	virtual void DispatchKeyTyped(wchar character);
	virtual void DispatchKeyCodeReleased(KeyCode code);
	virtual void DispatchKeyFocusTicked();
	virtual void DispatchMouseFocusTicked();
	virtual void HandleInvalidate() { RequestLayout(false, false); }
	virtual void HandleMove();

	// Non-virtual operations.
	void SetPanelName(const char *name);
	Panel *ChildAt(int index);
	int ChildCount();
	Panel *FindChildNamed(const char *name, bool recurse = false);
	Panel *FindSiblingNamed(const char *name);
	void MoveTo(int x, int y);
	void GetPlace(int &x, int &y);
	void Resize(int wide, int tall);
	void GetExtent(int &wide, int &tall);
	void PlaceAndResize(int x, int y, int wide, int tall);
	void GetPlacement(int &x, int &y, int &wide, int &tall);
	int Width();
	int Height();
	void SetWidth(int wide);
	void SetHeight(int tall);
	void SetMinimumSize(int wide, int tall);
	void GetMinimumSize(int &wide, int &tall);
	void SetDrawOrder(int z);
	void LocalToScreen(int &x, int &y);
	void ScreenToLocal(int &x, int &y);
	void ParentLocalToScreen(int &x, int &y);
	bool ContainsScreenPoint(int x, int y);
	void TurnIntoPopup(bool showTaskbarIcon = true, bool secondFlag = false);
	void SetOpacity(float opacity) { m_Opacity = opacity; }
	int Opacity() { return static_cast<int>(m_Opacity); }
	void PrepareForUse();
	void SetLayoutDeletable(bool state);
	bool IsLayoutDeletable() { return (m_BuildModeFlags & BUILDMODE_DELETABLE) != 0; }
	bool IsXFromRight() { return (m_BuildModeFlags & BUILDMODE_X_FROM_RIGHT) != 0; }
	bool IsYFromBottom() { return (m_BuildModeFlags & BUILDMODE_Y_FROM_BOTTOM) != 0; }
	void SetAutoResize(int pinCorner, int resizeMode, int pinnedX, int pinnedY, int unpinnedX, int unpinnedY);
	int PinCorner() { return m_PinAndResize & 0x0f; }
	int AutoResizeMode() { return (m_PinAndResize >> 4) & 0x0f; }
	void PinOffset(int &x, int &y);
	void ResizeOffset(int &x, int &y);
	bool ShouldHandleInput();
	bool IsWithinMouseCapture();
	void SendToParentNow(KeyValues *message);
	void AddMessageMapEntry(const char *message, PanelMessageFunc handler, int paramCount, int firstType = 0,
		const char *firstName = nullptr, int secondType = 0, const char *secondName = nullptr);
	int Flags() const { return m_Flags; }
	// A drag starts only when the cursor leaves the source (flag 0x4000).
	void SetDragStartsOnExit(bool state) { SetFlag(DRAG_STARTS_ON_EXIT, state); }
	bool DragStartsOnExit() const { return (m_Flags & DRAG_STARTS_ON_EXIT) != 0; }
	// The panel tracking a drag (at most one), none when idle.
	static Panel *DragTrackingPanel();
	// Deletes the panels the library keeps for itself (the drag helper, the
	// shared tooltip): called as the library shuts down.
	static void ReleaseLibraryPanels();
	// Drag maintenance of a frame (Escape, release, the hover menu); run by FrameThink.
	void DragThink();

	// Key-binding lookups over the class chain (names without regard to case).
	void SetBindingChainToParent(bool state) { SetFlag(PARENT_KEY_BINDINGS, state); }
	bool BindingChainToParent() const { return (m_Flags & PARENT_KEY_BINDINGS) != 0; }
	KeyBindingDecl *FindBindingDecl(const char *bindingName);
	KeyBindingClassMap *FindBindingClassMap(const char *bindingName);
	KeyAssignment *FindDefaultKey(const char *bindingName);
	void CollectBoundKeys(const char *bindingName, CUtlVector<KeyAssignment *> &list);
	// The declaration bound to exactly that key and those modifiers (the
	// last met, most derived map first), or null.
	KeyBindingDecl *FindBindingForKey(int code, int modifiers);
	// Reads this panel's section of a key-binding file; true when it named
	// any declared binding.
	bool ApplyKeyBindingRecord(KeyValues *section);
	void RevertKeyBindingsToDefaults();
	void RereadOwnKeyBindings();
	// A context's file: written from every named panel's bound keys; read
	// and applied to every named panel (or only to those bearing a name).
	static void SaveKeyBindings(int handle, const char *fileName, const char *pathId);
	static void ReloadKeyBindings(int handle);
	static void ReloadPanelKeyBindings(int handle, Panel *panel);
	int BuildGroupHandle() const { return m_BuildGroup; }
	int ActionTargetCount() const { return m_ActionTargets.Count(); }
	static const char *StaticClassName() { return "Panel"; }
	// Declares the class's six animatable variables (once, at load).
	static bool DeclareAnimationVars();

	// The animatable-variable steps controls and the animation controller rely on.
	PanelAnimVarEntry *FindAnimVarEntry(const char *scriptName, PanelAnimVarMap *map);
	void ResetAnimVarsToDefaults(PanelAnimVarMap *map);
	void ApplyAnimVarsFromRecord(PanelAnimVarMap *map, KeyValues *record);
	void ApplyPinSettings(KeyValues *record);

protected:
	void SetFlag(int flag, bool state)
	{
		m_Flags = static_cast<unsigned short>(state ? (m_Flags | flag) : (m_Flags & ~flag));
	}
	void UpdateCursor();

private:
	// In layout editing, offers an input event to the build group; true when it took it.
	bool LayoutEditorTakes(bool (BuildGroup::*handler)(int, Panel *), int code);
	void Construct();
	void RegisterPanelMessages();
	bool DispatchThroughMaps(KeyValues *message);
	bool DispatchThroughStaticTable(KeyValues *message);
	EnginePanel FindPanelAmong(int x, int y, bool popups, bool includePopups);
	// The message forms of handlers whose parameters are not plain integers.
	void DispatchKeyTypedCode(int unichar) { DispatchKeyTyped(static_cast<wchar>(unichar)); }
	void HandleRequestFocusMessage(int subFocus, int defaultPanel)
	{
		HandleRequestFocus(static_cast<EnginePanel>(subFocus), static_cast<EnginePanel>(defaultPanel));
	}

	DragDropState *m_pDragDrop;
	Color m_DragFrameColor;
	Color m_DropFrameColor;
	Tooltip *m_pTooltip;
	CorePanel m_BackdropSkipPanel;
	uint32 m_LastDoublePressTime;
	FontId m_DragFont;
	int m_KeyBindingContext;
	EnginePanel m_EnginePanel;
	char *m_pName;
	IBorder *m_pBorder;
	unsigned short m_Flags;
	CUtlVector<CorePanel> m_ActionTargets;
	Color m_FgColor;
	Color m_BgColor;
	int m_BuildGroup;
	short m_PinOffsetX, m_PinOffsetY;
	short m_ResizeOffsetX, m_ResizeOffsetY;
	CursorCode m_Cursor;
	unsigned short m_BuildModeFlags;
	unsigned char m_PinAndResize;
	unsigned char m_TabPosition;
	SchemeId m_Scheme;
	float m_Opacity;
	int m_BackdropStyle;
	TextureId m_CornerTextures[4];
};

// A core panel handle: resolves to the panel while it lives, none after.
class PanelHandle
{
public:
	Panel *Assign(Panel *panel);
	vgui::EnginePanel AssignEnginePanel(vgui::EnginePanel panel);
	Panel *Resolve() const;
	vgui::EnginePanel EnginePanel() const;
	bool IsLive() const { return Resolve() != nullptr; }
	// The stored core handle (CORE_PANEL_NONE when empty).
	CorePanel CoreHandle() const { return m_Handle; }

private:
	CorePanel m_Handle = CORE_PANEL_NONE;
};

// A panel handle the library keeps for itself between calls (the panel
// tracking a drag, the shared tooltip): it resolves only while the controls
// library stays connected as it was when the handle was assigned.
class LibraryPanelHandle
{
public:
	Panel *Assign(Panel *panel);
	Panel *Resolve() const;

private:
	PanelHandle m_Handle;
	int m_Generation = -1;
};

// One panel's drag-and-drop state (owned by the panel).
struct DragDropState
{
	bool m_bDragAllowed = false;
	// The left button went down on this source and is being followed.
	bool m_bTracking = false;
	// The cursor passed the start test: a drag is under way.
	bool m_bDragging = false;
	// Pixels the cursor must move, in x or in y, before a drag starts.
	int m_StartTolerance = 8;
	int m_StartX = 0, m_StartY = 0;
	int m_LastX = 0, m_LastY = 0;
	// One "DragDrop" record per dragged panel, owned until the drag ends.
	CUtlVector<KeyValues *> m_DragData;
	// The panel each record was made for; RefreshRecordPanels writes its
	// pointer (none once it is gone) into the record's "panel" before the
	// records are handed to anyone.
	CUtlVector<PanelHandle> m_RecordPanels;
	// The source first, then the panels it adds.
	CUtlVector<PanelHandle> m_DraggedPanels;
	bool m_bDropAllowed = false;
	// Seconds the cursor must rest on this target before its drop menu
	// opens; 0: never.
	float m_flHoverDelay = 0.0f;
	PanelHandle m_CurrentTarget;
	uint32 m_HoverStart = 0;
	bool m_bDropMenuShown = false;
	PanelHandle m_DropMenu;
	// The search for a drag source stops at this panel.
	bool m_bChainBlocked = false;

	void RefreshRecordPanels();
};
} // namespace vgui
