/*
 * Draws a text read-out whose rate comes from the real time between two paints, not from the
 * engine's frame time. The engine's frame time only helps the tick decide whether the panel shows
 * at all. Timing and smoothing live in one file-level record that outlives the panel, and each
 * paint with a surface stores its time there for the next one. The panel's place depends on its
 * parent's width and its font, so it is worked out again when either may have changed.
 */
#include "client/menus/fpspanel.h"

#include <cmath>
#include <cstdio>

#include "client/core/engineinterfaces.h"
#include "client/hud/hudshared.h"
#include "client/menus/overlayowner.h"
#include "client/menus/panelsystem.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "engine/iengineclient.h"
#include "engine/vgui/ipanelservice.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"

// Only the value 2 smooths; every other non-zero value prints the plain rate.
ConVar cl_showfps("cl_showfps", "0", 0, "Draw fps meter at top of screen (1 = fps, 2 = smooth fps)");
ConVar cl_showpos("cl_showpos", "0", 0, "Draw current position at top of screen");

namespace
{
// Kept across panels: the real time of the last paint (-1 before the first),
// the smoothed rate (-1 while smoothing is off), the lowest and highest rates.
struct FPSReadout
{
	float m_flLastRealTime = -1.0f;
	float m_flSmoothedRate = -1.0f;
	int m_nLowest = 0;
	int m_nHighest = 0;
};
FPSReadout s_Readout;

using CFPS = CPlainOverlayOwner<IFPSPanel, CFPSPanel, EOverlayCreate::KeepExisting>;
CFPS s_FPS;

// Font, colour and position are set on the surface before each print, so no line depends on what
// was drawn before it.
void PrintLine(vgui::ISurface *surface, vgui::FontId font, int x, int y, Color colour, const char *text)
{
	wchar wide[256];
	WidenText(text, wide, sizeof(wide));
	surface->DrawSetTextFont(font);
	surface->DrawSetTextColor(colour);
	surface->DrawSetTextPos(x, y);
	surface->DrawPrintText(wide, WideTextLength(wide));
}
} // namespace

IFPSPanel *g_pFPSPanel = &s_FPS;

CFPSPanel::CFPSPanel(vgui::EnginePanel parent) : vgui::Panel(nullptr, "CFPSPanel")
{
	// "OnScreenSizeChanged" (oldwide, oldtall) reaches HandleScreenSizeChanged through the panel's own map.
	static bool s_Declared = vgui::ChainPanelMessageMap("CFPSPanel", "Panel", &StaticClassName);
	(void)s_Declared;
	AttachToParentHandle(parent);
	SetVisibleState(false);
	SetCursorShape(vgui::CURSOR_NONE);
	SetKeyboardInputAllowed(false);
	SetMouseInputAllowed(false);
	SetForegroundColor(Color(0, 0, 0, 255));
	SetPaintBackgroundFlag(false);
	// Must follow the attachment to the parent, whose width gives the left edge. No font is loaded
	// yet, so the height is provisional until the scheme is applied.
	Place();
	if (vgui::IVGuiCore *core = vgui::CoreService())
		core->AddTickSignal(GetEnginePanel(), 250);
}

vgui::PanelMessageMap *CFPSPanel::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CFPSPanel");
	return s_pMap;
}

// With a parent 1280 wide and a font 14 tall the panel sits at x 980 and is 4 * 16 + 10 = 74 tall.
// Without a font it is 18 tall.
void CFPSPanel::Place()
{
	int parentWide = 0, parentTall = 0;
	if (vgui::IPanelService *panels = vgui::PanelService())
	{
		if (vgui::EnginePanel parent = ParentHandle())
			panels->GetSize(parent, parentWide, parentTall);
	}
	vgui::ISurface *surface = vgui::SurfaceService();
	const int fontTall = surface && m_hFont ? surface->GetFontTall(m_hFont) : 0;
	// Tall enough for its four lines (the rate, position, angles and speed):
	// one line's height would cut the position lines away.
	PlaceAndResize(parentWide - 300, 0, 300, 4 * (fontTall + 2) + 10);
}

void CFPSPanel::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	m_hFont = scheme ? scheme->GetFont("DefaultFixedOutline", false) : 0;
	Place();
}

void CFPSPanel::HandleScreenSizeChanged(int oldWide, int oldTall)
{
	vgui::Panel::HandleScreenSizeChanged(oldWide, oldTall);
	Place();
}

// The position read-out is enough on its own, whatever the frame time; the rate also needs a frame
// time above 0.
bool CFPSPanel::ShouldDraw()
{
	const float frameTime = gpGlobals ? gpGlobals->m_flAbsoluteFrameTime : 0.0f;
	return (cl_showfps.GetInt() != 0 && frameTime > 0.0f) || cl_showpos.GetInt() != 0;
}

void CFPSPanel::HandleTick()
{
	SetVisibleState(ShouldDraw());
}

// The thresholds are inclusive: a rate of 55 is yellow at support level 90 but green at 80, where
// green starts at 30.
Color CFPSPanel::RateColour(int rate, int supportLevel)
{
	int green = 20, yellow = 15;
	if (supportLevel >= 90)
		green = 60, yellow = 50;
	else if (supportLevel >= 80)
		green = 30, yellow = 25;
	if (rate >= green)
		return Color(0, 255, 0, 255);
	if (rate >= yellow)
		return Color(255, 255, 0, 255);
	return Color(255, 0, 0, 255);
}

// Restores the -1 marks, so the next paint prints no rate and the next smoothed rate starts
// afresh.
void CFPSPanel::ResetReadout()
{
	s_Readout = FPSReadout();
}

void CFPSPanel::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	const float now = gpGlobals ? gpGlobals->m_flRealTime : 0.0f;
	const float frameTime = now - s_Readout.m_flLastRealTime;
	const char *level = engine ? engine->GetLevelName() : "";
	const int support = engine ? engine->GetDXSupportLevel() : 0;
	int lines = 0;
	char text[256];
	// The test for a positive time guards the division below, and the test for -1 rejects the
	// first paint, whose difference is taken from the mark and not from a real time.
	if (cl_showfps.GetInt() != 0 && frameTime > 0.0f && s_Readout.m_flLastRealTime != -1.0f)
	{
		const float rate = 1.0f / frameTime;
		const int whole = ClampToInt(rate);
		if (cl_showfps.GetInt() == 2)
		{
			// A negative rate marks a new start. The first frame seeds the average and both
			// extremes; otherwise the lowest would start from 0 and never rise.
			if (s_Readout.m_flSmoothedRate < 0.0f)
			{
				s_Readout.m_flSmoothedRate = rate;
				s_Readout.m_nLowest = s_Readout.m_nHighest = whole;
			}
			else
				s_Readout.m_flSmoothedRate = 0.9f * s_Readout.m_flSmoothedRate + 0.1f * rate;
			// The extremes follow single frames, not the average: after a steady 60, one frame at
			// 30 moves the average only to 57 but the lowest to 30.
			if (whole < s_Readout.m_nLowest)
				s_Readout.m_nLowest = whole;
			if (whole > s_Readout.m_nHighest)
				s_Readout.m_nHighest = whole;
			const int smoothed = ClampToInt(s_Readout.m_flSmoothedRate);
			snprintf(text, sizeof(text), "%3i fps (%3i, %3i) on %s", smoothed, s_Readout.m_nLowest,
				s_Readout.m_nHighest, level);
			PrintLine(surface, m_hFont, 2, 2, RateColour(smoothed, support), text);
		}
		else
		{
			// Ends the smoothing, so a later switch to 2 seeds the average and extremes again.
			s_Readout.m_flSmoothedRate = -1.0f;
			snprintf(text, sizeof(text), "%3i fps on %s", whole, level);
			PrintLine(surface, m_hFont, 2, 2, RateColour(whole, support), text);
		}
		lines = 1;
	}
	// Stored before the return below and even when no rate was printed, so that the next paint has
	// a previous time to measure from.
	s_Readout.m_flLastRealTime = now;

	if (cl_showpos.GetInt() == 0)
		return;
	// The position lines move up when no rate was drawn: with a font 14 tall they start at y 18,
	// 34 and 50 below a rate, and at 2, 18 and 34 without one.
	const int step = surface->GetFontTall(m_hFont) + 2;
	const Color white(255, 255, 255, 255);
	const Vector &origin = PrimaryViewOrigin();
	const QAngle &angles = PrimaryViewAngles();
	snprintf(text, sizeof(text), "pos:  %.2f %.2f %.2f", origin.x, origin.y, origin.z);
	PrintLine(surface, m_hFont, 2, lines * step + 2, white, text);
	snprintf(text, sizeof(text), "ang:  %.2f %.2f %.2f", angles.x, angles.y, angles.z);
	PrintLine(surface, m_hFont, 2, (lines + 1) * step + 2, white, text);
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	snprintf(text, sizeof(text), "vel:  %.2f", local ? local->m_vecVelocity.Length() : 0.0f);
	PrintLine(surface, m_hFont, 2, (lines + 2) * step + 2, white, text);
}
