/*
 * Keeps a registry of named panels, tracks which one holds the input, and drives the HUD
 * animations and the relayout from its think step. StartViewport fills the registry, and showing
 * or hiding by name ends in ShowPanelObject, which together with HandleThink maintains the active
 * panel and the one remembered behind it. A change of screen size deletes the panels and makes new
 * ones, so a panel pointer must not be kept across it. The console commands reach the viewport
 * through g_pViewPort, set by the constructor and cleared by the destructor.
 */
#include "client/menus/baseviewport.h"

#include <cstring>

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/menus/clientscoreboard.h"
#include "client/menus/navprogress.h"
#include "client/menus/spectatorgui.h"
#include "client/menus/panelsystem.h"
#include "client/menus/teammenu.h"
#include "client/menus/textwindow.h"
#include "engine/iengineclient.h"
#include "engine/ienginevgui.h"
#include "engine/vgui/ischeme.h"
#include "engine/icvar.h"
#include "panels/animationcontroller.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/frame.h"
#include "panels/keybindings.h"
#include "panels/messagemap.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

IViewPort *g_pViewPort = nullptr;

namespace
{
constexpr int kClientRootPanel = 2;
constexpr int kBackgroundDrawOrder = -20;
constexpr const char *kAnimationScript = "scripts/HudAnimations.txt";

ConVar hud_autoreloadscript(
	"hud_autoreloadscript", "0", 0, "Automatically reloads the animation script each time one is ran");
ConVar cl_leveloverviewmarker("cl_leveloverviewmarker", "0", FCVAR_CHEAT);
// Registered so that the server's replicated value exists on the client.
ConVar mp_allowspectators(
	"mp_allowspectators", "1.0", FCVAR_REPLICATED, "toggles whether the server allows spectator mode or not");

// "showpanel <name>" and "hidepanel <name>": exactly one argument.
void ShowOrHidePanelCommand(bool state)
{
	// Cmd_Argc counts the command word too: "showpanel scores" gives 2, and Cmd_Argv(1) is
	// "scores".
	if (!g_pViewPort || !engine || engine->Cmd_Argc() != 2)
		return;
	g_pViewPort->ShowPanelByName(engine->Cmd_Argv(1), state);
}
void CC_ShowPanel()
{
	ShowOrHidePanelCommand(true);
}
void CC_HidePanel()
{
	ShowOrHidePanelCommand(false);
}
ConCommand showpanel("showpanel", CC_ShowPanel, "Shows a viewport panel <name>", 0);
ConCommand hidepanel("hidepanel", CC_HidePanel, "Hides a viewport panel <name>", 0);

vgui::EnginePanel ClientRootPanel()
{
	// Zero means there is no root panel yet; HandleThink then skips its size check.
	return enginevgui ? static_cast<vgui::EnginePanel>(enginevgui->GetPanel(kClientRootPanel)) : 0;
}

bool WatchingDemoOutsideBroadcast()
{
	return engine && engine->IsPlayingDemo() && !engine->IsHLTV();
}
} // namespace

// ---------------------------------------------------------------------------
// Background

class CBaseViewport::CBackGroundPanel final : public vgui::Frame
{
public:
	CBackGroundPanel();
	void ApplyScheme(vgui::IScheme *scheme) override;
	void DoLayout() override;
	// Left empty so that a press which does arrive starts none of the frame's own mouse handling.
	void HandleMousePressed(vgui::MouseCode code) override {}
	// Reporting no panel at any point keeps this full-screen frame out of the hit test, where it
	// would otherwise cover everything behind it.
	vgui::EnginePanel FindPanelAt(int x, int y, bool includePopups) override { return 0; }
};

CBaseViewport::CBackGroundPanel::CBackGroundPanel() : vgui::Frame(nullptr, "ViewPortBackGround")
{
	SetSchemeByName("ClientScheme");
	ShowCaptionBar(false);
	SetSizable(false);
	SetMovable(false);
	SetProportionalLayout(true);
}

void CBaseViewport::CBackGroundPanel::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Frame::ApplyScheme(scheme);
	// The fallback has alpha 0, so a scheme without "ViewportBG" gives an invisible background
	// rather than a black screen.
	SetBackgroundColor(SchemeColor("ViewportBG", Color(0, 0, 0, 0), scheme));
}

void CBaseViewport::CBackGroundPanel::DoLayout()
{
	int width = 0;
	int height = 0;
	GetHudSize(width, height);
	// The size is set before the base layout, so that the frame arranges itself for the current
	// HUD size and not the previous one.
	PlaceAndResize(0, 0, width, height);
	vgui::Frame::DoLayout();
}

// ---------------------------------------------------------------------------
// Viewport

CBaseViewport::CBaseViewport() : vgui::EditablePanel(nullptr, "CBaseViewport")
{
	// Runs once, at the first construction, and links the class to its base for messages, key
	// bindings and animation variables; the three map getters below look the class up under the
	// same name.
	static bool s_Registered = [] {
		vgui::ChainPanelMessageMap("CBaseViewport", "EditablePanel", &CBaseViewport::StaticClassName);
		vgui::DeclareKeyBindingClass("CBaseViewport", "EditablePanel", &CBaseViewport::StaticClassName);
		return vgui::DeclarePanelAnimClass("CBaseViewport", "EditablePanel", &CBaseViewport::StaticClassName);
	}();
	(void)s_Registered;
	g_pViewPort = this;
	SetKeyboardInputAllowed(false);
	SetMouseInputAllowed(false);

	// The client's scheme file, kept by the scheme manager as "ClientScheme"
	// (the host's own stays when the file cannot be read).
	vgui::ISchemeManager *schemes = vgui::SchemeService();
	if (const vgui::SchemeId scheme =
			schemes ? schemes->LoadSchemeFromFile("resource/ClientScheme.res", "ClientScheme") : 0)
		SetSchemeHandle(scheme);
	else
		SetSchemeByName("ClientScheme");
	SetProportionalLayout(true);

	m_pAnimController = new vgui::AnimationController(this);
	m_pAnimController->SetSchemeHandle(SchemeHandle());
	m_pAnimController->SetProportionalLayout(true);
	m_pAnimController->UseScriptFile(GetEnginePanel(), kAnimationScript, false);
}

CBaseViewport::~CBaseViewport()
{
	// The event manager outlives the viewport: it must not call a deleted
	// listener on the next "game_newmap".
	if (m_pGameEvents)
		m_pGameEvents->RemoveListener(this);
	m_bStarted = false;
	// The background goes with the viewport, attached to a parent or not:
	// its class is this library's, and a deletion queued for a later frame
	// would never run once the client has shut down.
	delete m_pBackground;
	// Cleared at once, so that a call to ShowBackground during the deletions below would find null
	// and not a deleted frame.
	m_pBackground = nullptr;
	for (IViewPortPanel *panel : m_Panels)
		delete panel;
	m_Panels.Purge();
	m_pActivePanel = m_pPreviousPanel = nullptr;
	// Cleared only if it still points here, so that a viewport constructed later keeps its place.
	if (g_pViewPort == this)
		g_pViewPort = nullptr;
}

vgui::PanelMessageMap *CBaseViewport::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CBaseViewport");
	return s_pMap;
}

vgui::PanelAnimVarMap *CBaseViewport::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CBaseViewport");
	return s_pMap;
}

vgui::KeyBindingClassMap *CBaseViewport::ClassKeyBindingMap()
{
	static vgui::KeyBindingClassMap *s_pMap = vgui::FindOrAddPanelKeyBindingMap("CBaseViewport");
	return s_pMap;
}

// Makes a new, unregistered panel, which belongs to the caller until AddNewPanel accepts it. Names
// must match exactly, case included. "team" is answered here but is not among the standard panels,
// so it has to be made and registered separately.
IViewPortPanel *CBaseViewport::MakeViewportPanel(const char *name)
{
	if (!name)
		return nullptr;
	if (strcmp(name, "scores") == 0)
		return new CClientScoreBoardDialog(this);
	if (strcmp(name, "info") == 0)
		return new CTextWindow(this);
	if (strcmp(name, "team") == 0)
		return new CTeamMenu(this);
	if (strcmp(name, "specgui") == 0)
		return new CSpectatorGUI(this);
	if (strcmp(name, "specmenu") == 0)
		return new CSpectatorMenu(this);
	if (strcmp(name, "nav_progress") == 0)
		return new CNavProgress(this);
	return nullptr;
}

void CBaseViewport::AddStandardPanel(const char *name)
{
	IViewPortPanel *panel = MakeViewportPanel(name);
	// Registration refuses both a null panel and a taken name. Deleting null does nothing, so one
	// path serves both cases.
	if (!AddNewPanel(panel))
		delete panel;
}

// The order here is the order in which "all" and the update loops visit the panels.
void CBaseViewport::CreateStandardPanels()
{
	AddStandardPanel("scores");
	AddStandardPanel("info");
	AddStandardPanel("specgui");
	AddStandardPanel("specmenu");
	AddStandardPanel("nav_progress");
}

bool CBaseViewport::AddNewPanel(IViewPortPanel *panel)
{
	if (!panel)
	{
		DevMsg("CBaseViewport::AddNewPanel: NULL panel.\n");
		return false;
	}
	// Names must be unique because the lookup returns the first match: a second panel of the same
	// name could never be reached by it.
	if (FindPanelByName(panel->ViewportPanelName()))
	{
		DevMsg("CBaseViewport::AddNewPanel: panel with name '%s' already exists.\n", panel->ViewportPanelName());
		return false;
	}
	// From here the registry owns the panel; the destructor and DiscardAllPanels delete it.
	m_Panels.AddToTail(panel);
	panel->AttachToParentHandle(GetEnginePanel());
	return true;
}

IViewPortPanel *CBaseViewport::FindPanelByName(const char *name)
{
	if (!name)
		return nullptr;
	for (IViewPortPanel *panel : m_Panels)
	{
		if (strcmp(panel->ViewportPanelName(), name) == 0)
			return panel;
	}
	return nullptr;
}

void CBaseViewport::ShowPanelByName(const char *name, bool state)
{
	if (!name)
		return;
	// "all" and "active" are matched before the registry is searched, so a panel registered under
	// either name could not be shown or hidden by it here.
	if (strcmp(name, "all") == 0)
	{
		// Indexed: showing a panel cannot change the registry, but a panel's
		// own show step might reach the viewport.
		for (int i = 0; i < m_Panels.Count(); ++i)
			ShowPanelObject(m_Panels[i], state);
	}
	else if (strcmp(name, "active") == 0)
	{
		if (m_pActivePanel)
			ShowPanelObject(m_pActivePanel, state);
	}
	else if (IViewPortPanel *panel = FindPanelByName(name))
	{
		ShowPanelObject(panel, state);
	}
}

// Shows or hides one panel and keeps the one-deep stack of input panels. With input panels A, B
// and C: showing A and then B leaves B active and A previous, and hiding B shows A again. Showing
// C over B instead makes B the previous one and forgets A.
void CBaseViewport::ShowPanelObject(IViewPortPanel *panel, bool state)
{
	if (!panel)
		return;
	if (state)
	{
		// A panel that takes no input is shown without touching the active and previous pointers,
		// so it can stand beside a menu.
		if (panel->TakesInput())
		{
			// A recorded demo outside a broadcast view shows no menus.
			if (WatchingDemoOutsideBroadcast())
				return;
			// Showing the active panel again must not save it as its own predecessor.
			if (m_pActivePanel && m_pActivePanel != panel)
			{
				m_pPreviousPanel = m_pActivePanel;
				// Called on the panel directly: going through ShowPanelObject would hide the
				// active panel by its own rules and pop the entry just saved.
				m_pActivePanel->ShowOrHide(false);
			}
			m_pActivePanel = panel;
		}
	}
	bool lastMenuHidden = false;
	// Only hiding the active panel pops the stack; hiding another one leaves both pointers as they
	// are.
	if (!state && m_pActivePanel == panel)
	{
		m_pActivePanel = nullptr;
		if (m_pPreviousPanel)
		{
			m_pActivePanel = m_pPreviousPanel;
			m_pPreviousPanel = nullptr;
			m_pActivePanel->ShowOrHide(true);
		}
		lastMenuHidden = !m_pActivePanel;
	}
	panel->ShowOrHide(state);
	// The background stands behind the active menu. The class and loadout
	// menus leave it up when they are hidden (for the menu shown after them):
	// hidden from here with no menu to return to (the server made the player
	// active), they would leave it over every frame, its border on the
	// screen's edge pixels.
	if (lastMenuHidden)
		ShowBackground(false);
	// Brings the contents of a panel just shown up to date at once, even if it does not ask for
	// updates during think.
	RefreshVisiblePanels();
}

void CBaseViewport::ShowBackground(bool state)
{
	// There is no background before StartViewport or after a discard; the request is then dropped,
	// not remembered.
	if (m_pBackground)
		m_pBackground->SetVisibleState(state);
}

void CBaseViewport::RefreshVisiblePanels()
{
	for (int i = 0; i < m_Panels.Count(); ++i)
	{
		// WantsUpdates is not asked here, unlike in HandleThink: an explicit refresh reaches every
		// shown panel.
		if (m_Panels[i]->IsShown())
			m_Panels[i]->UpdateContents();
	}
}

// Has to run before the standard panels are made again, since AddNewPanel refuses a name that is
// still registered.
void CBaseViewport::DiscardAllPanels()
{
	for (IViewPortPanel *panel : m_Panels)
		delete panel;
	m_Panels.Purge();
	delete m_pBackground;
	m_pBackground = nullptr;
	// Both pointed at panels deleted above; HandleThink would otherwise call IsShown on a deleted
	// object.
	m_pActivePanel = m_pPreviousPanel = nullptr;
}

void CBaseViewport::MakeBackground()
{
	// Overwrites the pointer without deleting what it held, so an existing background must be
	// discarded first, as HandleScreenSizeChanged does.
	m_pBackground = new CBackGroundPanel();
	m_pBackground->SetDrawOrder(kBackgroundDrawOrder);
	m_pBackground->SetVisibleState(false);
}

void CBaseViewport::StartViewport(IGameUIFuncs *gameUIFuncs, IGameEventManager *gameEvents)
{
	m_pGameUIFuncs = gameUIFuncs;
	m_pGameEvents = gameEvents;
	MakeBackground();
	CreateStandardPanels();
	// Listening starts after the background and the panels exist, so that the event finds a filled
	// registry.
	if (m_pGameEvents)
		m_pGameEvents->AddListener(this, "game_newmap", false);
	m_bStarted = true;
}

void CBaseViewport::ReloadHudLayout(const char *schemeFile)
{
	// With null the current schemes stay and only the steps after this block run, as on a change
	// of screen size.
	if (schemeFile)
	{
		// The file is read (again) as the HUD's own scheme, "HudScheme".
		if (vgui::ISchemeManager *schemes = vgui::SchemeService())
		{
			if (const vgui::SchemeId scheme = schemes->LoadSchemeFromFile(schemeFile, "HudScheme"))
			{
				SetSchemeHandle(scheme);
				SetProportionalLayout(true);
				// The controller holds a scheme handle of its own and would stay on the old scheme
				// if only the viewport were switched.
				m_pAnimController->SetSchemeHandle(scheme);
			}
		}
	}
	m_pAnimController->UseScriptFile(GetEnginePanel(), kAnimationScript, true);
	SetProportionalLayout(true);
	LoadLayoutFile("scripts/HudLayout.res");
	gHUD.ReloadIconScripts();
	RequestLayout(false, true);
	// Comes last, when the new layout and icons are already loaded.
	gHUD.ResetElements();
}

vgui::Panel *CBaseViewport::Background()
{
	return m_pBackground;
}

vgui::SchemeId CBaseViewport::BackgroundSchemeHandle()
{
	// Zero stands for no background, here and in the parent handle below.
	return m_pBackground ? m_pBackground->SchemeHandle() : 0;
}

vgui::EnginePanel CBaseViewport::BackgroundParentHandle()
{
	return m_pBackground ? m_pBackground->ParentHandle() : 0;
}

int CBaseViewport::ScaledViewportValue()
{
	int width = 0;
	int height = 0;
	if (vgui::ISurface *surface = vgui::SurfaceService())
		surface->GetScreenSize(width, height);
	// A height of 1080 gives 4.5, returned as 4; 768 gives 3.2, returned as 3. Without a surface
	// the height stays 0 and so does the result.
	return static_cast<int>(static_cast<float>(height) * (2.0f / 480.0f));
}

void CBaseViewport::AttachToParentHandle(vgui::EnginePanel parent)
{
	vgui::EditablePanel::AttachToParentHandle(parent);
	if (m_pBackground)
		m_pBackground->AttachToParentHandle(parent);
	// The panels get the viewport's own parent. AddNewPanel puts a panel under the viewport; this
	// call moves it beside the viewport.
	for (IViewPortPanel *panel : m_Panels)
		panel->AttachToParentHandle(parent);
	m_bAttachedToParent = parent != 0;
	if (m_pAnimController)
		m_pAnimController->SetProportionalLayout(true);
}

// Settles which menu is active, advances the animations, updates the panels that ask for it, and
// then follows the size of the client's root panel.
void CBaseViewport::HandleThink()
{
	// A menu that closed itself gives the input back to the one before it.
	if (m_pActivePanel && !m_pActivePanel->IsShown())
	{
		if (m_pPreviousPanel)
		{
			// Made active before the call below, so that ShowPanelObject finds the panel already
			// active and neither saves nor hides another one.
			m_pActivePanel = m_pPreviousPanel;
			m_pPreviousPanel = nullptr;
			ShowPanelObject(m_pActivePanel, true);
		}
		else
		{
			m_pActivePanel = nullptr;
		}
	}

	// Read on every think, so a change of the console variable takes effect without a restart.
	m_pAnimController->SetReloadOnPlay(hud_autoreloadscript.GetInt() != 0);
	m_pAnimController->AdvanceTo(gpGlobals ? gpGlobals->m_flCurTime : 0.0f);

	for (int i = 0; i < m_Panels.Count(); ++i)
	{
		IViewPortPanel *panel = m_Panels[i];
		// Panels that do not want updates are left to RefreshVisiblePanels.
		if (panel->WantsUpdates() && panel->IsShown())
			panel->UpdateContents();
	}

	const vgui::EnginePanel root = ClientRootPanel();
	if (root && vgui::PanelService())
	{
		int width = 0;
		int height = 0;
		vgui::PanelService()->GetSize(root, width, height);
		// The stored size starts at -1 by -1, so the first think that finds the root panel counts
		// as a change and lays the viewport out.
		if (width != m_nRootWidth || height != m_nRootHeight)
		{
			m_nRootWidth = width;
			m_nRootHeight = height;
			if (ActiveClientMode)
				ActiveClientMode->LayoutViewport();
		}
	}
	vgui::EditablePanel::HandleThink();
}

void CBaseViewport::PaintContents()
{
	const int size = cl_leveloverviewmarker.GetInt();
	vgui::ISurface *surface = vgui::SurfaceService();
	if (size <= 0 || !surface)
		return;
	// Draws the right and lower edges of a square in the top left corner: a value of 100 gives
	// lines from (100, 0) and from (0, 100), meeting at (100, 100).
	surface->DrawSetColor(255, 0, 0, 255);
	surface->DrawLine(size, 0, size, size);
	surface->DrawLine(0, size, size, size);
}

void CBaseViewport::HandleScreenSizeChanged(int oldWide, int oldTall)
{
	vgui::EditablePanel::HandleScreenSizeChanged(oldWide, oldTall);
	ReloadHudLayout(nullptr);
	// The panels are replaced, not resized: a menu open at this moment is gone, and no panel is
	// active afterwards.
	DiscardAllPanels();
	// The new background's drawing order (-20) keeps it behind its
	// siblings.
	MakeBackground();
	CreateStandardPanels();
}

void CBaseViewport::FireGameEvent(IGameEvent *event)
{
	if (!event || strcmp(event->GetName(), "game_newmap") != 0)
		return;
	ShowPanelByName("all", false);
	// "specgui" is itself one of the panels hidden by "all", so it has to be shown after that
	// call.
	if (engine && engine->IsHLTV())
		ShowPanelByName("specgui", true);
}
