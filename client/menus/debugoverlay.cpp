/*
 * A core tick, not the paint, decides whether this panel shows: it scans the engine's text slots
 * and sets the visibility, and painting then walks the same slots to draw them. Expired items are
 * cleared at the end of a paint, so the panel hides at a later tick, once a scan finds nothing.
 * The panel keeps no texts itself, only its font.
 */
#include "client/menus/debugoverlay.h"

#include "client/core/engineinterfaces.h"
#include "client/hud/hudshared.h"
#include "client/menus/overlayowner.h"
#include "client/menus/panelsystem.h"
#include "engine/idebugoverlay.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/clamptoint.h"

namespace
{
// A fixed pixel step, whatever the font's height: an item at y 100 with line offset 2 is drawn at
// 126.
constexpr int kLineHeight = 13;

// Owns the one overlay panel; destroying detaches and deletes it.
using CDebugOverlayPanel = CPlainOverlayOwner<IDebugOverlayPanel, CDebugOverlay, EOverlayCreate::KeepExisting>;

CDebugOverlayPanel s_DebugOverlayPanel;
} // namespace

IDebugOverlayPanel *g_pDebugOverlayPanel = &s_DebugOverlayPanel;

// The base gets a null parent because the parent is an engine handle, not a Panel object; it is
// attached by handle in the body. The panel starts hidden and waits for a tick to show it.
CDebugOverlay::CDebugOverlay(vgui::EnginePanel parent) : vgui::Panel(nullptr, "CDebugOverlay")
{
	static bool s_Declared = (vgui::ChainPanelMessageMap("CDebugOverlay", "Panel", &StaticClassName), true);
	(void)s_Declared;
	AttachToParentHandle(parent);
	int wide = 0, tall = 0;
	GetHudSize(wide, tall);
	PlaceAndResize(0, 0, wide, tall);
	SetVisibleState(false);
	SetCursorShape(vgui::CURSOR_NONE);
	SetKeyboardInputAllowed(false);
	SetMouseInputAllowed(false);
	SetForegroundColor(Color(0, 0, 0, 0));
	SetPaintBackgroundFlag(false);
	// The client's scheme file, kept by the scheme manager as "Client".
	vgui::ISchemeManager *schemes = vgui::SchemeService();
	// Without a scheme manager the handle is 0 and the panel's scheme is left as it was.
	if (const vgui::SchemeId scheme = schemes ? schemes->LoadSchemeFromFile("resource/ClientScheme.res", "Client") : 0)
		SetSchemeHandle(scheme);
	if (vgui::IVGuiCore *core = vgui::CoreService())
		core->AddTickSignal(GetEnginePanel(), 250);
}

vgui::PanelMessageMap *CDebugOverlay::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CDebugOverlay");
	return s_pMap;
}

bool CDebugOverlay::HasOverlayText()
{
	if (!debugoverlay)
		return false;
	DebugOverlayTextItem item;
	const int slots = debugoverlay->TextItemSlots();
	for (int i = 0; i < slots; ++i)
	{
		if (debugoverlay->GetTextItem(i, item))
			return true;
	}
	return false;
}

void CDebugOverlay::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	m_hFont = scheme ? scheme->GetFont("DebugOverlay", false) : 0;
	int wide = 0, tall = 0;
	GetHudSize(wide, tall);
	PlaceAndResize(0, 0, wide, tall);
}

void CDebugOverlay::HandleTick()
{
	SetVisibleState(HasOverlayText());
}

void CDebugOverlay::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!debugoverlay || !surface)
		return;
	DebugOverlayTextItem item;
	const int slots = debugoverlay->TextItemSlots();
	for (int i = 0; i < slots; ++i)
	{
		float x = 0.0f, y = 0.0f;
		// A slot that yields no item or no screen position is skipped rather than ending the loop,
		// since later slots may still be filled.
		if (!debugoverlay->GetTextItem(i, item) || !debugoverlay->TextItemScreenPosition(item, x, y))
			continue;
		wchar text[512];
		WidenText(item.m_pText ? item.m_pText : "", text, sizeof(text));
		surface->DrawSetTextFont(m_hFont);
		surface->DrawSetTextColor(item.r, item.g, item.b, item.a);
		// A line offset far off the screen is held to the int range.
		surface->DrawSetTextPos(static_cast<int>(x),
			ClampToInt(static_cast<double>(y) + static_cast<double>(item.m_nLineOffset) * kLineHeight));
		surface->DrawPrintText(text, WideTextLength(text));
	}
	// Runs after the loop, so an item whose time has just ended is still drawn in this paint.
	debugoverlay->ClearDeadTextItems();
}
