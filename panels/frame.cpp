/*
 * Runs a popup window with a caption, sizing grips, caption buttons and a system menu. The
 * constructor registers the message handlers and builds the child controls, whose messages and
 * commands come back to methods here. Closing begins in HandleClose and ends in CompleteClose,
 * either at once or from HandleThink after a fade. HandleThink also tracks whether the focus is
 * inside and passes changes to ApplyFocusLook, which uses the colours and times read by
 * ApplyScheme. Modal frames remember the previous modal surface in m_PreviousModal and give it
 * back when they close.
 */
#include "panels/frame.h"

#include "panels/animationcontroller.h"
#include "panels/settingkey.h"

#include <cmath>
#include <cstdlib>

#include "panels/controls.h"
#include "panels/menu.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
const char *const kGripNames[Frame::GRIP_COUNT] = {"frame_topGrip", "frame_bottomGrip", "frame_leftGrip",
	"frame_rightGrip", "frame_tlGrip", "frame_trGrip", "frame_blGrip", "frame_brGrip", "frame_caption"};
// Horizontal and vertical direction of the sizing grips, at the same index as in kGripNames: {0,
// -1} goes with frame_topGrip and {1, 1} with frame_brGrip. The caption has no entry because it is
// built from another class.
const int kGripDirections[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
} // namespace

Frame::Frame(Panel *parent, const char *name, bool showTaskbarIcon) : EditablePanel(parent, name)
{
	// The initialiser of a function static runs once, so the message map is filled when the first
	// frame is built and not again for later ones.
	static bool s_Registered = [] {
		ChainPanelMessageMap("Frame", "EditablePanel", &Frame::StaticClassName);
		PanelMessageMap *map = FindOrAddPanelMessageMap("Frame");
		AddPanelMessageEntry(map, "Close", &Frame::Close, 0);
		AddPanelMessageEntry(map, "CloseModal", &Frame::CloseModal, 0);
		AddPanelMessageEntry(map, "Minimize", &Frame::Minimize, 0);
		AddPanelMessageEntry(map, "CloseFrameButtonPressed", &Frame::HandleCloseFrameButtonPressed, 0);
		AddPanelMessageEntry(map, "SetTitle", &Frame::HandleSetTitle, 1, DATATYPE_CONSTCHARPTR, "text");
		AddPanelMessageEntry(map, "FlashWindow", &Frame::FlashWindow, 0);
		AddPanelMessageEntry(map, "DialogVariables", &Frame::HandleDialogVariables, 1, DATATYPE_KEYVALUES, nullptr);
		DeclarePanelAnimClass("Frame", "EditablePanel", &Frame::StaticClassName);
		return true;
	}();
	(void)s_Registered;
	m_CaptionColor = m_InactiveCaptionColor = m_TitleColor = m_InactiveTitleColor = Color(0, 0, 0, 0);
	m_FocusedBackground = m_UnfocusedBackground = Color(0, 0, 0, 0);
	SetVisibleState(false);
	TurnIntoPopup(showTaskbarIcon, false);
	// The title is also handed to the surface when the frame has no parent panel.
	SetTitle("#Frame_Untitled", parent == nullptr);
	AttachBuildGroup(BuildGroupOf());
	SetMinimumSize(128, 66);
	// Makes Tab wrap around inside the frame instead of handing the focus on to the parent.
	FocusNavigation().SetTopLevel(true);
	// GRIP_CAPTION doubles as the number of sizing grips, so these must keep the indices below it.
	for (int i = 0; i < GRIP_CAPTION; ++i)
		m_pGrips[i] = new GripPanel(this, kGripNames[i], kGripDirections[i][0], kGripDirections[i][1]);
	m_pGrips[GRIP_CAPTION] = new CaptionGripPanel(this, kGripNames[GRIP_CAPTION]);
	m_pGrips[GRIP_CAPTION]->SetCursorShape(CURSOR_ARROW);

	m_pButtons[BUTTON_MINIMIZE] = new FrameButton(this, "frame_minimize", "0");
	m_pButtons[BUTTON_MINIMIZE]->AddActionTarget(this);
	m_pButtons[BUTTON_MINIMIZE]->SetActionMessage(new KeyValues("Minimize"));
	m_pButtons[BUTTON_MAXIMIZE] = new FrameButton(this, "frame_maximize", "1");
	m_pButtons[BUTTON_MAXIMIZE]->SetVisibleState(false);
	m_pButtons[BUTTON_MINIMIZE_TO_TRAY] = new FrameButton(this, "frame_mintosystray", "o");
	m_pButtons[BUTTON_MINIMIZE_TO_TRAY]->SetActionCommand("MinimizeToSysTray");
	m_pButtons[BUTTON_MINIMIZE_TO_TRAY]->SetVisibleState(false);
	m_pButtons[BUTTON_CLOSE] = new FrameButton(this, "frame_close", "r");
	m_pButtons[BUTTON_CLOSE]->AddActionTarget(this);
	m_pButtons[BUTTON_CLOSE]->SetActionMessage(new KeyValues("CloseFrameButtonPressed"));
	m_pSystemButton = new FrameSystemButton(this, "frame_menu");
	// Must run before CreateSystemMenu, which enables its items according to which of these
	// buttons are visible.
	if (!SurfaceService()->SupportsFeature(ISurface::FEATURE_FRAME_MINIMIZE_MAXIMIZE) || parent)
	{
		m_pButtons[BUTTON_MINIMIZE]->SetVisibleState(false);
		m_pButtons[BUTTON_MAXIMIZE]->SetVisibleState(false);
	}
	m_pSystemButton->SetMenu(CreateSystemMenu());
	UpdateGripCursors();
}

Frame::~Frame()
{
	// Gives the modal state back while this panel's handle can still be compared with the modal
	// surface.
	ReleaseModal();
	delete m_pTitle;
}

PanelMessageMap *Frame::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("Frame");
	return s_pMap;
}

PanelAnimVarMap *Frame::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("Frame");
	return s_pMap;
}

void Frame::SetTitleWide(const wchar *title, bool surfaceTitle)
{
	// The title image is made on first use, so other methods test m_pTitle before using it.
	if (!m_pTitle)
		m_pTitle = new TextImage("");
	m_pTitle->AssignWideText(title);
	if (surfaceTitle)
		SurfaceService()->SetTitle(GetEnginePanel(), title ? title : u"");
	Repaint();
}

void Frame::SetTitle(const char *title, bool surfaceTitle)
{
	if (!title)
		title = "";
	if (!m_pTitle)
		m_pTitle = new TextImage("");
	m_pTitle->AssignText(title);
	if (surfaceTitle)
	{
		// The surface gets resolved text, not the token. At most 127 characters of a found string
		// are copied, leaving room for the terminator; a token that is not found, or a missing
		// localize service, leaves the surface title empty.
		wchar wide[128];
		wide[0] = 0;
		ILocalize *localize = LocalizeService();
		if (*title == '#')
		{
			if (const wchar *found = localize ? localize->Find(title) : nullptr)
			{
				int i = 0;
				for (; found[i] && i < 127; ++i)
					wide[i] = found[i];
				wide[i] = 0;
			}
		}
		else if (localize)
			localize->ConvertANSIToUnicode(title, wide, sizeof(wide));
		SurfaceService()->SetTitle(GetEnginePanel(), wide);
	}
	Repaint();
}

void Frame::BringUp()
{
	BringToFront();
	RequestFocusHere(0);
	SetVisibleState(true);
	SetEnabledState(true);
	// Showing the frame during a fade-out cancels the close: HandleThink no longer waits to
	// complete it, and with m_bPreviouslyVisible cleared it starts a new fade-in.
	if (m_bFadingOut)
	{
		m_bFadingOut = false;
		m_bPreviouslyVisible = false;
	}
	SurfaceService()->SetMinimized(GetEnginePanel(), false);
}

void Frame::BringUpMinimized()
{
	// A frame already open on screen, or a surface without minimise support, gets the ordinary
	// BringUp. Otherwise the frame is minimised before it becomes visible, and flashes to draw
	// attention.
	if ((IsVisibleState() && !IsWindowMinimized()) ||
		!SurfaceService()->SupportsFeature(ISurface::FEATURE_FRAME_MINIMIZE_MAXIMIZE))
	{
		BringUp();
		return;
	}
	SurfaceService()->MovePopupToBack(GetEnginePanel());
	SurfaceService()->SetMinimized(GetEnginePanel(), true);
	SetVisibleState(true);
	SetEnabledState(true);
	if (m_bFadingOut)
	{
		m_bFadingOut = false;
		m_bPreviouslyVisible = false;
	}
	StartFlashing();
}

void Frame::ReleaseModal()
{
	IInput *input = InputService();
	// Closing or destroying a frame that is not the modal surface must not disturb the one that
	// is.
	if (!input || input->GetAppModalSurface() != GetEnginePanel())
		return;
	input->ReleaseAppModalSurface();
	if (EnginePanel previous = m_PreviousModal.EnginePanel())
	{
		input->SetAppModalSurface(previous);
		m_PreviousModal.AssignEnginePanel(0);
	}
}

void Frame::CloseModal()
{
	IInput *input = InputService();
	input->ReleaseAppModalSurface();
	if (EnginePanel previous = m_PreviousModal.EnginePanel())
	{
		input->SetAppModalSurface(previous);
		m_PreviousModal.AssignEnginePanel(0);
	}
	// Close is posted after the previous modal surface is back in place and m_PreviousModal is
	// cleared, so the saved handle is not used a second time.
	PostMessageToPanel(this, new KeyValues("Close"));
}

void Frame::CentreOnScreen()
{
	int x, y, wide, tall;
	SurfaceService()->GetWorkspaceBounds(x, y, wide, tall);
	MoveTo((wide - Width()) / 2, (tall - Height()) / 2);
}

void Frame::SetSizable(bool state)
{
	m_bSizable = state;
	UpdateGripCursors();
}

void Frame::ShowMinimizeButton(bool state)
{
	m_pButtons[BUTTON_MINIMIZE]->SetVisibleState(state);
}

void Frame::ShowMaximizeButton(bool state)
{
	m_pButtons[BUTTON_MAXIMIZE]->SetVisibleState(state);
}

void Frame::ShowMinimizeToTrayButton(bool state)
{
	m_pButtons[BUTTON_MINIMIZE_TO_TRAY]->SetVisibleState(state);
}

void Frame::ShowCloseButton(bool state)
{
	m_pButtons[BUTTON_CLOSE]->SetVisibleState(state);
}

bool Frame::IsWindowMinimized()
{
	return SurfaceService()->IsMinimized(GetEnginePanel());
}

void Frame::StartFlashing()
{
	m_bFlashing = true;
	FlashWindow();
}

void Frame::StopFlashing()
{
	SurfaceService()->FlashWindow(GetEnginePanel(), false);
	// The clearing of this flag is what ends the chain: the FlashWindow message still pending
	// finds it false and posts no successor.
	m_bFlashing = false;
}

void Frame::FlashWindow()
{
	if (!m_bFlashing)
		return;
	SurfaceService()->FlashWindow(GetEnginePanel(), true);
	// Keeps the flashing going by posting itself the same message again, 1.8 seconds later.
	PostMessageToPanel(this, new KeyValues("FlashWindow"), 1.8f);
}

void Frame::ShowMenuButton(bool state)
{
	m_pSystemButton->SetVisibleState(state);
}

// Builds the menu on the first call and returns the same one afterwards. Item states are taken
// from the buttons' visibility at that moment, so showing or hiding a button later does not change
// them.
Menu *Frame::CreateSystemMenu()
{
	if (m_pSystemMenu)
		return m_pSystemMenu;
	m_pSystemMenu = new Menu(this, nullptr);
	m_pSystemMenu->SetVisibleState(false);
	m_pSystemMenu->AddActionTarget(this);
	m_pSystemMenu->AddNamedCommandItem("Minimize", "#SysMenu_Minimize", "Minimize", this);
	m_pSystemMenu->AddNamedCommandItem("Maximize", "#SysMenu_Maximize", "Maximize", this);
	m_pSystemMenu->AddNamedCommandItem("Close", "#SysMenu_Close", "Close", this);
	const struct
	{
		const char *item;
		int button;
	} matches[] = {{"Minimize", BUTTON_MINIMIZE}, {"Maximize", BUTTON_MAXIMIZE}, {"Close", BUTTON_CLOSE}};
	for (const auto &match : matches)
	{
		if (Panel *item = m_pSystemMenu->FindChildNamed(match.item, false))
			item->SetEnabledState(m_pButtons[match.button]->IsVisibleState());
	}
	return m_pSystemMenu;
}

void Frame::SetSystemMenu(Menu *menu)
{
	// Without this test, setting the present menu again would queue it for deletion while it stays
	// in use.
	if (menu == m_pSystemMenu)
		return;
	if (m_pSystemMenu)
		m_pSystemMenu->QueueForDeletion();
	m_pSystemMenu = menu;
	m_pSystemButton->SetMenu(menu);
}

void Frame::SetMenuButtonResponsive(bool state)
{
	m_pSystemButton->SetResponsive(state);
}

// Applies one state to the menu button and three caption buttons together, replacing what the
// separate Show methods set before. The tray button keeps its own state.
void Frame::ShowCaptionBar(bool state)
{
	m_bCaptionVisible = state;
	m_pSystemButton->SetVisibleState(state);
	m_pButtons[BUTTON_MINIMIZE]->SetVisibleState(state);
	m_pButtons[BUTTON_MAXIMIZE]->SetVisibleState(state);
	m_pButtons[BUTTON_CLOSE]->SetVisibleState(state);
}

void Frame::UseSmallCaption(bool state)
{
	// Layout, painting and ClientArea read this flag directly; the fonts that depend on it change
	// when ApplyScheme next runs.
	m_bSmallCaption = state;
	RequestLayout(false, false);
}

void Frame::LoadSettingsAndFocus(const char *fileName, const char *pathId)
{
	LoadLayoutFile(fileName, pathId, nullptr);
	// Looked up after the load, because the layout can change the tab positions that DefaultPanel
	// searches.
	if (Panel *first = FocusNavigation().DefaultPanel())
		first->RequestFocusHere(0);
}

void Frame::ShowModal()
{
	CentreOnScreen();
	RequestLayout(false, false);
	BringUp();
	IInput *input = InputService();
	// The present modal surface must be saved before the next call replaces it, or ReleaseModal
	// and CloseModal would have nothing to restore.
	m_PreviousModal.AssignEnginePanel(input->GetAppModalSurface());
	input->SetAppModalSurface(GetEnginePanel());
}

void Frame::Minimize()
{
	SurfaceService()->SetMinimized(GetEnginePanel(), true);
}

void Frame::HandleDialogVariables(KeyValues *variables)
{
	if (!m_pTitle)
		return;
	const int token = m_pTitle->UnlocalizedTextIndex();
	ILocalize *localize = LocalizeService();
	// An index of -1 means that the title has no localised entry to fill in, so it stays as it is.
	if (token == -1 || !localize)
		return;
	wchar text[1024];
	localize->ConstructString(text, sizeof(text), token, variables);
	SetTitleWide(text, true);
}

void Frame::HandleCommand(const char *command)
{
	// The empty string stands in for null in the comparisons; the base class still receives the
	// original pointer.
	const char *text = command ? command : "";
	if (V_CompareNoCase(text, "Close") == 0)
		Close();
	else if (V_CompareNoCase(text, "CloseModal") == 0)
		CloseModal();
	else if (V_CompareNoCase(text, "Minimize") == 0)
		Minimize();
	else if (V_CompareNoCase(text, "MinimizeToSysTray") == 0)
		HandleMinimizedToTray();
	else
		EditablePanel::HandleCommand(command);
}

void Frame::HandleClose()
{
	// Modal state is given up before the fade starts, so other windows need not wait for it to
	// end.
	ReleaseModal();
	EditablePanel::HandleClose();
	if (m_flTransitionEffectTime <= 0.0f)
	{
		CompleteClose();
		return;
	}
	// Fades out; the think that sees it gone completes the close.
	SharedAnimationController()->AnimateVariable(this, "alpha", 0.0f, 0.0f, m_flTransitionEffectTime, 0);
	m_bFadingOut = true;
	SurfaceService()->MovePopupToBack(GetEnginePanel());
}

// Hides the frame, resets the fade flags so that the next showing can fade in again, and calls
// HandleCloseFinished before any deletion is queued.
void Frame::CompleteClose()
{
	SetVisibleState(false);
	m_bPreviouslyVisible = false;
	m_bFadingOut = false;
	HandleCloseFinished();
	if (m_bDeleteOnClose)
		QueueForDeletion();
}

void Frame::HandleThink()
{
	EditablePanel::HandleThink();
	if (IsVisibleState() && m_flTransitionEffectTime > 0.0f)
	{
		if (m_bFadingOut)
		{
			// The fade is taken as finished once the opacity is below 1, so it need not reach
			// exactly 0.
			if (Opacity() < 1)
				CompleteClose();
		}
		else if (!m_bPreviouslyVisible)
		{
			// Set on the first think after the frame appears, so the fade from 0 to 255 starts
			// once per showing.
			m_bPreviouslyVisible = true;
			SetOpacity(0.0f);
			SharedAnimationController()->AnimateVariable(this, "alpha", 255.0f, 0.0f, m_flTransitionEffectTime, 0);
		}
	}
	IInput *input = InputService();
	const EnginePanel focus = input->GetFocus();
	const EnginePanel modal = input->GetAppModalSurface();
	const bool inside = focus && (focus == GetEnginePanel() || PanelService()->HasParent(focus, GetEnginePanel()));
	// Focus on a descendant counts as focus on the frame, but not while some other surface is
	// modal.
	const bool focused = inside && (!modal || modal == GetEnginePanel());
	if (focused == m_bHasFocus)
	{
		m_bFocusChangePending = false;
		return;
	}
	// A change of focus must be seen by two thinks in a row before it is applied. If the focus
	// leaves for one think and is back at the next, the pending flag is cleared and the look never
	// flickers.
	if (!m_bFocusChangePending)
	{
		m_bFocusChangePending = true;
		return;
	}
	m_bFocusChangePending = false;
	m_bHasFocus = focused;
	ApplyFocusLook(focused);
}

// Called when the focus state changes and again after a scheme is applied, so it must give the
// same result when repeated with the same state.
void Frame::ApplyFocusLook(bool focused)
{
	for (FrameButton *button : m_pButtons)
	{
		button->SetInactiveLook(!focused);
		button->RequestLayout(false, false);
	}
	m_pSystemButton->SetEnabledState(focused);
	m_pSystemButton->RequestLayout(false, false);
	if (m_pTitle)
		m_pTitle->SetImageColor(focused ? m_TitleColor : m_InactiveTitleColor);
	const Color background = focused ? m_FocusedBackground : m_UnfocusedBackground;
	if (m_flFocusTransitionEffectTime == 0.0f)
		SetBackgroundColor(background);
	else
		SharedAnimationController()->AnimateVariable(this, "BgColor", background, 0.0f, m_flTransitionEffectTime, 0);
	// Once the user has come to the frame, there is no more need to draw attention to it.
	if (focused && m_bFlashing)
		StopFlashing();
}

void Frame::HandleMousePressed(MouseCode code)
{
	if (!IsLayoutEditing())
	{
		const EnginePanel focus = InputService()->GetFocus();
		// Focus is requested only when it lies outside the frame, so a click on the background
		// does not take it from a child that already has it.
		if (!focus || (focus != GetEnginePanel() && !PanelService()->HasParent(focus, GetEnginePanel())))
			RequestFocusHere(0);
	}
	EditablePanel::HandleMousePressed(code);
}

void Frame::HandleKeyCodeTyped(KeyCode code)
{
	IInput *input = InputService();
	const bool alt = input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT);
	const bool shift = input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT);
	const bool ctrl = input->IsKeyDown(KEY_LCONTROL) || input->IsKeyDown(KEY_RCONTROL);
	if (ctrl && shift && alt && code == KEY_B)
	{
		EnterBuildMode();
		return;
	}
	if (ctrl && shift && alt && code == KEY_R)
	{
		// Every scheme is read again and reapplied down the whole tree.
		if (EnginePanel root = SurfaceService()->GetEmbeddedPanel())
		{
			// The reload comes first, since panels that reapplied their scheme earlier would pick
			// up the old values.
			SchemeService()->ReloadSchemes();
			ReapplySchemesBelow(root);
		}
		return;
	}
	if (alt && code == KEY_F4)
	{
		PostMessageToPanel(this, new KeyValues("CloseFrameButtonPressed"));
		return;
	}
	if (code == KEY_ENTER)
	{
		// Enter presses the group's current default button if it is visible and enabled. The key
		// is used up here even when there is no such button.
		const EnginePanel button = FocusNavigation().CurrentDefaultButton();
		IPanelService *panels = PanelService();
		if (button && panels->IsVisible(button) && panels->IsEnabled(button))
			PostMessageToHandle(button, new KeyValues("Hotkey"));
		return;
	}
	// Escape closes the frame only while it is the modal surface; otherwise the key goes on to the
	// general handling below.
	if (code == KEY_ESCAPE && SurfaceService()->SupportsFeature(ISurface::FEATURE_ESCAPE_KEY) &&
		input->GetAppModalSurface() == GetEnginePanel())
	{
		CloseModal();
		return;
	}
	if (m_bPassKeysToParent)
		EditablePanel::HandleKeyCodeTyped(code);
	else
		input->OnKeyCodeUnhandled(code);
}

void Frame::ReapplySchemesBelow(EnginePanel panel)
{
	// The engine's own panels (the root and its kinds) are not this
	// module's: the request goes to the topmost panels of ours below them.
	IPanelService *panels = PanelService();
	if (IClientPanel *client = panels->GetClientPanel(panel, ModuleName()))
	{
		client->AsPanel()->RequestLayout(false, true);
		return;
	}
	for (int i = 0; i < panels->GetChildCount(panel); ++i)
		ReapplySchemesBelow(panels->GetChild(panel, i));
}

void Frame::HandleKeyTyped(wchar character)
{
	if (Panel *target = FocusNavigation().FindHotkeyTarget(character))
		PostMessageToPanel(target, new KeyValues("Hotkey"));
}

// Ratio of the screen height to the proportional base height: 1080 over a base of 480 gives 2.25.
// Frames without proportional layout, and a base height of 0, use 1.
float Frame::CaptionScale()
{
	if (!IsProportionalLayout())
		return 1.0f;
	int screenWide, screenTall, baseWide, baseTall;
	SurfaceService()->GetScreenSize(screenWide, screenTall);
	SurfaceService()->GetProportionalBase(baseWide, baseTall);
	return baseTall > 0 ? static_cast<float>(screenTall) / static_cast<float>(baseTall) : 1.0f;
}

void Frame::ScaleFrameButton(Button *button)
{
	const float scale = CaptionScale();
	const int side = static_cast<int>(static_cast<float>(FrameButton::ButtonSide(this)) * scale);
	button->Resize(side, side);
	// The insets round up while the side is cut down to a whole number; at scale 2.25 they become
	// 5 and 3.
	button->SetTextInset(static_cast<int>(std::ceil(2.0f * scale)), static_cast<int>(std::ceil(scale)));
}

void Frame::DoLayout()
{
	EditablePanel::DoLayout();
	int wide, tall;
	GetExtent(wide, tall);
	const int d = EdgeGripThickness(), c = CornerGripSize(), b = CaptionSizeValueC(), h = CaptionSizeValueD();
	m_pGrips[GRIP_TOP]->PlaceAndResize(c, 0, wide - 2 * c, d);
	m_pGrips[GRIP_LEFT]->PlaceAndResize(0, c, d, tall - 2 * c);
	m_pGrips[GRIP_TOP_LEFT]->PlaceAndResize(0, 0, c, c);
	m_pGrips[GRIP_TOP_RIGHT]->PlaceAndResize(wide - c, 0, c, c);
	m_pGrips[GRIP_BOTTOM_LEFT]->PlaceAndResize(0, tall - c, c, c);
	// The bottom and right grips stop where the bottom-right one begins, which has its own size b.
	// With wide 400, c 8 and b 18, the bottom grip starts at 8, is 374 wide and ends at 382.
	m_pGrips[GRIP_BOTTOM]->PlaceAndResize(c, tall - d, wide - c - b, d);
	m_pGrips[GRIP_RIGHT]->PlaceAndResize(wide - d, c, d, tall - c - b);
	m_pGrips[GRIP_BOTTOM_RIGHT]->PlaceAndResize(wide - b, tall - b, b, b);
	m_pGrips[GRIP_CAPTION]->Resize(wide - 10, h);
	const int order[] = {GRIP_TOP, GRIP_BOTTOM, GRIP_LEFT, GRIP_RIGHT, GRIP_TOP_LEFT, GRIP_TOP_RIGHT,
		GRIP_BOTTOM_LEFT, GRIP_BOTTOM_RIGHT};
	for (int grip : order)
		m_pGrips[grip]->BringToFront();
	// Raised after the grips, so that these controls lie in front where they overlap.
	m_pButtons[BUTTON_MAXIMIZE]->BringToFront();
	m_pSystemButton->BringToFront();
	m_pButtons[BUTTON_MINIMIZE]->BringToFront();
	m_pButtons[BUTTON_MINIMIZE_TO_TRAY]->BringToFront();
	m_pSystemButton->PlaceAndResize(7, 8, h - 5, h - 5);

	const float scale = CaptionScale();
	const int step = static_cast<int>(20.0f * scale);
	const int top = static_cast<int>((m_bSmallCaption ? 3.0f : 8.0f) * scale);
	const int side = static_cast<int>(5.0f * scale);
	// Buttons are placed from the right edge inwards, and hidden ones take up no slot. At scale 1
	// in a frame 400 wide, the first visible button goes to x 375 and the next to 355.
	int offset = step;
	for (int button : {BUTTON_CLOSE, BUTTON_MINIMIZE_TO_TRAY, BUTTON_MAXIMIZE, BUTTON_MINIMIZE})
	{
		if (!m_pButtons[button]->IsVisibleState())
			continue;
		m_pButtons[button]->MoveTo(wide - offset - side, top);
		offset += step;
		ScaleFrameButton(m_pButtons[button]);
	}
}

void Frame::UpdateGripCursors()
{
	// Cursors are in the same order as kGripDirections, so opposite corners share a diagonal. A
	// frame that cannot be sized shows the arrow on these grips and leaves the bottom-right one
	// unpainted.
	static const CursorCode kSizing[8] = {CURSOR_SIZENS, CURSOR_SIZENS, CURSOR_SIZEWE, CURSOR_SIZEWE,
		CURSOR_SIZENWSE, CURSOR_SIZENESW, CURSOR_SIZENESW, CURSOR_SIZENWSE};
	for (int i = 0; i < GRIP_CAPTION; ++i)
		m_pGrips[i]->SetCursorShape(m_bSizable ? kSizing[i] : CURSOR_ARROW);
	m_pGrips[GRIP_BOTTOM_RIGHT]->SetPaintFlag(m_bSizable);
	m_pGrips[GRIP_BOTTOM_RIGHT]->SetPaintBackgroundFlag(m_bSizable);
}

void Frame::PaintBackdrop()
{
	EditablePanel::PaintBackdrop();
	if (!m_bCaptionVisible)
		return;
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(m_bHasFocus ? m_CaptionColor : m_InactiveCaptionColor);
	const int inset = m_bSmallCaption ? 3 : 5;
	const int bottom = m_bSmallCaption ? 14 : 28;
	surface->DrawFilledRect(inset, inset, Width() - inset, bottom);
	if (m_pTitle)
	{
		// Position and size are set at each paint, so the title follows the frame's width and the
		// small caption setting without a separate update.
		m_pTitle->SetPosition(m_TitleInsetX, m_bSmallCaption ? 2 : 9);
		m_pTitle->SetImageSize(Width() - 72, surface->GetFontTall(m_pTitle->FontHandle()));
		m_pTitle->PaintImage();
	}
}

void Frame::ClientArea(int &x, int &y, int &wide, int &tall)
{
	x = m_ClientInsetX;
	GetExtent(wide, tall);
	if (m_bCaptionVisible)
	{
		const int fontTall = m_pTitle ? SurfaceService()->GetFontTall(m_pTitle->FontHandle()) : 0;
		const int border = m_bSmallCaption ? 0 : 7;
		const int insetY = m_bSmallCaption ? 0 : m_ClientInsetY;
		// With a normal caption, an inset of 5 and a font 16 tall, y is 5 + 16 + 7 + 1 = 29, and a
		// frame 300 tall keeps 300 - 34 = 266.
		y = insetY + fontTall + border + 1;
		tall -= y + insetY;
	}
	if (m_bSmallCaption)
		tall -= 5;
	wide -= x + m_ClientInsetX;
}

void Frame::HandleScreenSizeChanged(int oldWide, int oldTall)
{
	EditablePanel::HandleScreenSizeChanged(oldWide, oldTall);
	if (IsProportionalLayout())
		return;
	int screenWide, screenTall;
	SurfaceService()->GetScreenSize(screenWide, screenTall);
	int x, y, wide, tall;
	GetPlacement(x, y, wide, tall);
	// The right and bottom edges are pulled in first and the result is then held at 0 or above, so
	// a frame larger than the screen keeps its top-left corner in view. At x 600, an 800 wide
	// frame on a 1280 wide screen moves to 480.
	if (x + wide > screenWide)
		x = screenWide - wide;
	if (y + tall > screenTall)
		y = screenTall - tall;
	MoveTo(x < 0 ? 0 : x, y < 0 ? 0 : y);
}

void Frame::ApplyScheme(IScheme *scheme)
{
	EditablePanel::ApplyScheme(scheme);
	m_TitleColor = SchemeColorOrWhite("FrameTitleBar.TextColor", scheme);
	m_CaptionColor = SchemeColorOrWhite("FrameTitleBar.BgColor", scheme);
	m_InactiveTitleColor = SchemeColorOrWhite("FrameTitleBar.DisabledTextColor", scheme);
	m_InactiveCaptionColor = SchemeColorOrWhite("FrameTitleBar.DisabledBgColor", scheme);
	if (!scheme)
		return;
	const char *fontName = scheme->GetResourceString(m_bSmallCaption ? "FrameTitleBar.SmallFont" : "FrameTitleBar.Font");
	// A scheme that names no title font gets the one called Default.
	FontId titleFont = scheme->GetFont(fontName && *fontName ? fontName : "Default", IsProportionalLayout());
	if (m_pTitle)
	{
		m_pTitle->SetFontHandle(titleFont);
		m_pTitle->SizeToContent();
	}
	const FontId glyphs = scheme->GetFont(m_bSmallCaption ? "MarlettSmall" : "Marlett", IsProportionalLayout());
	for (FrameButton *button : m_pButtons)
		button->SetLabelFont(glyphs);
	m_FocusedBackground = SchemeColor("Frame.BgColor", BackgroundColor(), scheme);
	// Falls back to the focused colour just read, so the order of these two lines matters; a
	// scheme without the second colour shows no change of background.
	m_UnfocusedBackground = SchemeColor("Frame.OutOfFocusBgColor", m_FocusedBackground, scheme);
	const char *insetX = scheme->GetResourceString("Frame.ClientInsetX");
	// A missing or empty inset keeps the present value, unlike the transition times below, which
	// drop to 0 when missing. A transition time of 0 makes HandleClose finish at once.
	if (insetX && *insetX)
		m_ClientInsetX = atoi(insetX);
	const char *insetY = scheme->GetResourceString("Frame.ClientInsetY");
	if (insetY && *insetY)
		m_ClientInsetY = atoi(insetY);
	const char *titleInset = scheme->GetResourceString("Frame.TitleTextInsetX");
	if (titleInset && *titleInset)
		m_TitleInsetX = atoi(titleInset);
	const char *transition = scheme->GetResourceString("Frame.TransitionEffectTime");
	m_flTransitionEffectTime = transition ? static_cast<float>(atof(transition)) : 0.0f;
	const char *focusTransition = scheme->GetResourceString("Frame.FocusTransitionEffectTime");
	m_flFocusTransitionEffectTime = focusTransition ? static_cast<float>(atof(focusTransition)) : 0.0f;
	SetBackgroundColor(m_FocusedBackground);
	SetBorderObject(scheme->GetBorder("FrameBorder"));
	// Comes last because it needs the colours and times read above, and puts the unfocused look
	// back if the frame does not have the focus.
	ApplyFocusLook(m_bHasFocus);
}

namespace
{
const SettingKey kTitleBarVisible("settitlebarvisible"), kTitle("title");
} // namespace

void Frame::ApplyControlSettings(KeyValues *record)
{
	// A layout never shows or hides a frame.
	if (record)
		record->WriteInt("visible", -1);
	EditablePanel::ApplyControlSettings(record);
	if (!record)
		return;
	// Only a value of 0 acts here. A missing key reads as 1 and leaves the caption as it is, so a
	// layout cannot use this key to show a hidden caption.
	if (kTitleBarVisible.ReadInt(record, 1) == 0)
		ShowCaptionBar(false);
	const char *title = kTitle.ReadString(record, "");
	if (*title)
		SetTitle(title, true);
}

void Frame::WriteControlSettings(KeyValues *record)
{
	EditablePanel::WriteControlSettings(record);
	if (!record)
		return;
	record->WriteInt("settitlebarvisible", m_bCaptionVisible ? 1 : 0);
	if (m_pTitle)
	{
		char title[256];
		// The unlocalised text is saved, so a title given as a token is written back as the token
		// and not as its translation.
		m_pTitle->CopyUnlocalizedText(title, sizeof(title));
		if (*title)
			record->WriteString("title", title);
	}
}

const char *Frame::SettingsDescription()
{
	// Static so that the returned pointer stays valid after the call; the next call writes over
	// the same buffer.
	static char s_Description[512];
	V_FormatToBuffer(s_Description, sizeof(s_Description), "%s, string title", EditablePanel::SettingsDescription());
	return s_Description;
}

void Frame::ApplyUserConfig(KeyValues *record)
{
	int wx, wy, ww, wt;
	SurfaceService()->GetWorkspaceBounds(wx, wy, ww, wt);
	int x, y, wide, tall;
	GetPlacement(x, y, wide, tall);
	bool noSettings = false;
	if (m_bMovable && record)
	{
		// A record without xpos means that no position was saved, and the frame is then centred at
		// the end.
		noSettings = record->LookupKey("xpos") == nullptr;
		x = record->ReadInt("xpos", x);
		y = record->ReadInt("ypos", y);
	}
	if (m_bSizable && record)
	{
		wide = record->ReadInt("wide", wide);
		tall = record->ReadInt("tall", tall);
		if (wide > ww)
			wide = ww;
		if (tall > wt)
			tall = wt;
	}
	// A true answer cancels the centring, and the frame is placed from the values held here.
	if (noSettings && FrameQueryA(x, y, wide, tall))
		noSettings = false;
	int minWide, minTall;
	GetMinimumSize(minWide, minTall);
	// The minimum is applied after the workspace limit, so it wins when the workspace is smaller
	// than the minimum size.
	if (wide < minWide)
		wide = minWide;
	if (tall < minTall)
		tall = minTall;
	if (x + wide > ww)
		x = wx + ww - wide;
	if (y + tall > wt)
		y = wy + wt - tall;
	// Left and top are checked last, so a frame too big for the workspace overhangs at the right
	// or bottom and its caption stays within reach.
	if (x < wx)
		x = wx;
	if (y < wy)
		y = wy;
	PlaceAndResize(x, y, wide, tall);
	// Must follow the placement, because centring works from the frame's current width and height.
	if (noSettings)
		CentreOnScreen();
	EditablePanel::ApplyUserConfig(record);
}

void Frame::WriteUserConfig(KeyValues *record)
{
	if (!record)
		return;
	int x, y, wide, tall;
	GetPlacement(x, y, wide, tall);
	// Position and size are saved under the same conditions and keys that ApplyUserConfig reads,
	// so a fixed frame leaves no xpos behind and a frame of fixed size no wide or tall.
	if (m_bMovable)
	{
		record->WriteInt("xpos", x);
		record->WriteInt("ypos", y);
	}
	if (m_bSizable)
	{
		record->WriteInt("wide", wide);
		record->WriteInt("tall", tall);
	}
	EditablePanel::WriteUserConfig(record);
}
} // namespace vgui
