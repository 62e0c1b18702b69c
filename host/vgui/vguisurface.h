// The drawing surface ("VGUI_Surface030", which also answers
// "MatSystemSurface005"): every draw is a typed record of the frame's
// journal, and DrawJournal rasterises the journal, in call order, into a
// frame's pixels (surfaceraster.cpp).
//
// A record holds screen coordinates, clipped to the clip rectangle of the
// panel being painted (its own rectangle less its insets when it paints
// inside them); a record clipped to nothing is dropped. Its alpha is the
// draw colour's alpha times the alpha multiplier, truncated. Kinds and
// their printed form (vgui_drawlist, host/JOURNAL.md):
//   fill x0 y0 x1 y1 r g b a
//   outline x0 y0 x1 y1 r g b a
//   line x0 y0 x1 y1 r g b a           (the segment clipped to the rectangle)
//   texture <name> x0 y0 x1 y1 r g b a (a textured rectangle, by texture name;
//                                       a sub-rectangle adds s0 t0 s1 t1)
//   char x0 y0 x1 y1 r g b a <c>       (one printed character's cell, clipped;
//                                       the text colour; c in UTF-8)
//   polygon <name> x0 y0 x1 y1 r g b a (x y s t)...  (a textured convex
//                                       polygon: its clipped bounds, then
//                                       its corners in screen pixels)
//   cursor x y <code>                  (the frame's last record)
// Fonts are the schemes' (CHostVGuiServices); a character's a/b/c widths
// and its ink come from the same glyph (hostfonts.h), so layout and picture
// agree. A char record's cell is b wide and the font's height tall.
// Textures are known by name; a texture's size is the one DefineTexture
// gave it, else the one the texture source answers, else 0 x 0.
//
// Rasterising (DrawJournal, into RGBA8888 rows): every colour blends over
// what is there (source over, alpha from the record's colour):
// - fill: the rectangle; outline: its one-pixel border inside it;
// - line: the clipped segment's pixels from its first to its last end;
// - texture: the texture source's pixels (of the sub-rectangle s0 t0 s1 t1
//   when given), stretched nearest-pixel over the rectangle as drawn before
//   clipping, times the colour; nothing when the source has no such texture;
// - char: the glyph's coverage times the text colour's alpha, within the
//   record's (clipped) cell; a character drawn from a render record whose
//   vertices were moved shows the rows between them (the record's cell is
//   then the band, its glyph mapping the whole cell's);
// - polygon: each pixel whose centre lies inside takes the nearest texel
//   of its texture coordinates, interpolated over a fan of triangles from
//   the first corner, times the colour, within the clipped bounds;
// - cursor: not drawn (the host has no visible pointer).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/imatsystemsurface.h"
#include "engine/vgui/isurface.h"
#include "host/core/hostapi.h"
#include "host/vgui/hostfonts.h"

class CHostVGui;
class CHostHTMLWindow;

class HOST_API CHostVGuiSurface final : public vgui::ISurface, public IMatSystemSurface
{
public:
	enum RecordKind
	{
		RECORD_FILL,
		RECORD_OUTLINE,
		RECORD_LINE,
		RECORD_TEXTURE,
		RECORD_CURSOR,
		RECORD_CHAR,
		RECORD_POLYGON,
	};
	struct DrawRecord
	{
		RecordKind m_Kind;
		int m_X0, m_Y0, m_X1, m_Y1;
		Color m_Color;
		std::string m_Texture;
		// The rectangle as drawn, before clipping (a texture's mapping, a
		// char's cell), and a char's font and character.
		int m_FullX0 = 0, m_FullY0 = 0, m_FullX1 = 0, m_FullY1 = 0;
		vgui::FontId m_Font = 0;
		int m_Character = 0;
		// A texture's sub-rectangle (0..1 across it); the whole by default.
		float m_S0 = 0.0f, m_T0 = 0.0f, m_S1 = 1.0f, m_T1 = 1.0f;
		// A textured polygon's corners in screen pixels (the record's
		// rectangle is their clipped bounds).
		std::vector<vgui::SurfaceVertex> m_Polygon = {};
	};
	// Where textures' pixels come from: RGBA8888 rows of a texture by name
	// (null when there is none), with its size.
	using TextureSource = std::function<const uint8 *(const std::string &name, int &wide, int &tall)>;

	explicit CHostVGuiSurface(CHostVGui &system) : m_System(system) {}
	~CHostVGuiSurface();

	void SetScreenSize(int wide, int tall)
	{
		m_ScreenWide = wide;
		m_ScreenTall = tall;
	}
	// A texture's size (the image library fills these in).
	void DefineTexture(const char *name, int wide, int tall);
	void BeginFrame();
	// Ends the frame's journal with the cursor record.
	void EndFrame();
	const std::vector<DrawRecord> &Journal() const { return m_Journal; }
	void SetTextureSource(TextureSource source) { m_TextureSource = std::move(source); }
	// Draws the frame's journal into RGBA8888 pixels (rows of width * 4
	// bytes), clipped to them.
	void DrawJournal(uint8 *rgba, int width, int height);
	// Where a panel painted for the 3-D view goes: its RGBA8888 pixels, its
	// size, the panel-to-world transform (16 floats) and its size in world
	// units (the host's core hands it to the material system).
	using Panel3DDrawer =
		std::function<void(const uint8 *rgba, int wide, int tall, const float *panelToWorld, float worldWide,
			float worldTall)>;
	void SetPanel3DDrawer(Panel3DDrawer drawer) { m_Panel3DDrawer = std::move(drawer); }
	// The largest panel side painted for the 3-D view.
	static constexpr int MAX_3D_PANEL_SIDE = 2048;
	// "%d draw records\n", then one line per record.
	std::string FormatJournal() const;
	vgui::CursorCode CurrentCursor() const { return m_Cursor; }

	// IMatSystemSurface: the panel painted on its own into pixels of its
	// size (its records leave the frame's journal), then drawn through the
	// 3-D drawer; nothing without one or for a size outside
	// 1..MAX_3D_PANEL_SIDE.
	void DrawPanelIn3DSpace(vgui::EnginePanel panel, const float *panelToWorld, int pixelsWide, int pixelsHigh,
		float worldWidth, float worldHeight) override;

	// ISurface
	void *QueryInterface(const char *name) override;
	vgui::EnginePanel GetEmbeddedPanel() override;
	void GetScreenSize(int &wide, int &tall) override
	{
		wide = m_ScreenWide;
		tall = m_ScreenTall;
	}
	void BeginPaint(vgui::EnginePanel panel, bool paintInsideInsets) override;
	void EndPaint(vgui::EnginePanel panel) override;
	void DrawSetColor(int r, int g, int b, int a) override { m_DrawColor = Color(r, g, b, a); }
	void DrawSetColor(Color color) override { m_DrawColor = color; }
	void DrawFilledRect(int x0, int y0, int x1, int y1) override;
	void DrawOutlinedRect(int x0, int y0, int x1, int y1) override;
	void DrawLine(int x0, int y0, int x1, int y1) override;
	void DrawSetTexture(vgui::TextureId id) override { m_Texture = id; }
	void DrawGetTextureSize(vgui::TextureId id, int &wide, int &tall) override;
	void DrawTexturedRect(int x0, int y0, int x1, int y1) override;
	vgui::TextureId TextureByName(const char *name) override;
	vgui::TextureId DrawGetTextureId(const char *file) override;
	vgui::TextureId CreateNewTextureID(bool procedural) override;
	void DestroyTextureID(vgui::TextureId id) override;
	// Ids in use (made and not freed).
	int TextureIdCount() const { return static_cast<int>(m_Textures.size() - m_FreeTextureIds.size()); }
	void DrawSetTextureFile(vgui::TextureId id, const char *file, bool hardwareFilter, bool forceReload) override;
	bool DrawGetTextureFile(vgui::TextureId id, char *file, int fileSize) override;
	int GetFontTall(vgui::FontId font) override;
	void GetCharABCwide(vgui::FontId font, int character, int &a, int &b, int &c) override;
	int GetCharacterWidth(vgui::FontId font, int character) override;
	void DrawSetTextFont(vgui::FontId font) override { m_TextFont = font; }
	void DrawSetTextColor(Color color) override { m_TextColor = color; }
	void DrawSetTextColor(int r, int g, int b, int a) override { m_TextColor = Color(r, g, b, a); }
	void DrawSetTextPos(int x, int y) override
	{
		m_TextX = x;
		m_TextY = y;
	}
	void DrawGetTextPos(int &x, int &y) override
	{
		x = m_TextX;
		y = m_TextY;
	}
	void DrawPrintText(const wchar *text, int length) override;
	void DrawUnicodeChar(wchar character) override;
	void DrawFlushText() override {}
	void DrawPolyLine(int *x, int *y, int count) override;
	void DrawTexturedSubRect(int x0, int y0, int x1, int y1, float s0, float t0, float s1, float t1) override;
	void DrawTexturedPolygon(int count, const vgui::SurfaceVertex *vertices) override;
	bool DrawGetCharRenderInfo(wchar character, vgui::CharRenderInfo &info) override;
	void DrawRenderCharFromInfo(const vgui::CharRenderInfo &info) override;
	float GetAlphaMultiplier() override { return m_AlphaMultiplier; }
	void SetAlphaMultiplier(float alpha) override { m_AlphaMultiplier = alpha; }
	bool ShouldPaintChildPanel(vgui::EnginePanel child) override;
	void Invalidate(vgui::EnginePanel panel) override {}
	void FinishPaintTraverse(vgui::EnginePanel panel) override {}
	void CreatePopup(vgui::EnginePanel panel, bool minimised, bool showTaskbarIcon, bool secondFlag,
		bool mouseInput, bool keyboardInput) override;
	void MovePopupToFront(vgui::EnginePanel panel) override;
	int GetPopupCount() override;
	vgui::EnginePanel GetPopup(int index) override;
	void SetCursor(vgui::CursorCode cursor) override { m_Cursor = cursor; }
	// The host has no mouse device: the game holds the cursor at the window
	// centre only when a test (or a run) says so. The panels show the cursor
	// while a shown popup takes the mouse (a menu, a frame, a message box),
	// so that the game's mouse look leaves it where the user put it; a test
	// may also say that they show it.
	bool IsCursorVisible() override { return m_bCursorVisible || PopupTakesMouse(); }
	bool IsCursorLocked() override { return m_bCursorLocked; }
	void SetCursorVisible(bool visible) { m_bCursorVisible = visible; }
	void SetCursorLocked(bool locked) { m_bCursorLocked = locked; }
	void UnlockCursor() override { m_bCursorLocked = false; }
	void CalculateMouseVisible() override {}
	void SolveTraverse(vgui::EnginePanel panel, bool forceApplySchemeSettings) override;
	// Recorded as the services' request "sound <file>", never played.
	void PlaySound(const char *fileName) override;
	// Windows of popups: their title, minimised and flashing states are kept
	// (the host shows no windows); moving to the back puts a popup first in
	// the popup draw order.
	void SetTitle(vgui::EnginePanel panel, const wchar *title) override;
	void SetMinimized(vgui::EnginePanel panel, bool state) override;
	bool IsMinimized(vgui::EnginePanel panel) override;
	void FlashWindow(vgui::EnginePanel panel, bool state) override;
	void MovePopupToBack(vgui::EnginePanel panel) override;
	// A popup's window is the panel itself: its visibility.
	void SetPanelVisible(vgui::EnginePanel panel, bool state) override;
	// The whole screen unless SetWorkspaceBounds gave another rectangle.
	void GetWorkspaceBounds(int &x, int &y, int &wide, int &tall) override;
	void SetWorkspaceBounds(int x, int y, int wide, int tall);
	void GetProportionalBase(int &wide, int &tall) override
	{
		wide = 640;
		tall = 480;
	}
	// Features 3, 5 and 7 can be switched (3 is on at start); others are off.
	bool SupportsFeature(int feature) override;
	bool SetFeature(int feature, bool state);
	// HTML windows (htmlwindow.h), numbered from 1 for their textures.
	vgui::IHTMLWindow *CreateHTMLWindow(vgui::IHTMLEvents *events, vgui::EnginePanel panel) override;
	void PaintHTMLWindow(vgui::IHTMLWindow *window) override;
	void DeleteHTMLWindow(vgui::IHTMLWindow *window) override;
	int HTMLWindowCount() const { return static_cast<int>(m_HTMLWindows.size()); }
	// The window made for a panel, null when it has none.
	CHostHTMLWindow *HTMLWindowOf(vgui::EnginePanel panel);
	// The font the pages use for a face, height and weight: made once and
	// shared by every window.
	vgui::FontId HTMLFont(const char *face, int tall, int weight);
	// Textures whose pixels the surface keeps (RGBA8888 rows): a buffer of
	// that size to draw into (null for an empty size), found before the
	// texture source by name; released by name.
	uint8 *ProvideTexturePixels(const std::string &name, int wide, int tall);
	void ReleaseTexturePixels(const std::string &name);
	// A popup window's state: its title in UTF-8, minimised, flashing, and
	// how often a flash was asked for.
	struct WindowState
	{
		std::string m_Title;
		bool m_bMinimized = false;
		bool m_bFlashing = false;
		int m_Flashes = 0;
	};
	const WindowState *FindWindow(vgui::EnginePanel panel) const;
	// Forgets a freed panel's window.
	void ForgetWindow(vgui::EnginePanel panel);

private:
	struct Texture
	{
		std::string m_Name;
		int m_Wide, m_Tall;
		bool m_bDefined = false; // by DefineTexture
		bool m_bFree = false;    // freed by DestroyTextureID
	};
	void Add(RecordKind kind, int x0, int y0, int x1, int y1, const std::string *texture);
	// Appends a record whose name string reuses the memory of the record
	// that stood at its place in the last frame.
	DrawRecord &PushRecord(RecordKind kind, int x0, int y0, int x1, int y1, Color color, std::string_view name);
	const CHostGlyph *GlyphOf(vgui::FontId font, int character);
	// A rectangle in the painted panel's space, clipped in screen space.
	void AddClippedRect(RecordKind kind, int x0, int y0, int x1, int y1, const std::string *texture);
	Color FinalColor() const { return WithAlphaMultiplier(m_DrawColor); }
	Color WithAlphaMultiplier(Color color) const;

	CHostVGui &m_System;
	std::vector<DrawRecord> m_Journal;
	Panel3DDrawer m_Panel3DDrawer;
	// The name strings of the last frame's records, by position, kept for
	// the next frame's records (a steady frame then allocates nothing).
	std::vector<std::string> m_SpareNames;
	// The corner lists of the last frame's polygons, kept for the next
	// frame's polygons in any order (each holds its storage).
	std::vector<std::vector<vgui::SurfaceVertex>> m_SparePolygons;
	std::vector<Texture> m_Textures; // id = index
	// Freed ids, the next new id taken from the back.
	std::vector<vgui::TextureId> m_FreeTextureIds;
	// A new id bound to the name ("" for none): a freed one when there is one.
	vgui::TextureId NewTextureId(const char *name);
	// The ids bound to each file name, lowest first (panels made again and
	// again bind new ids to the same few files).
	std::unordered_map<std::string, std::vector<vgui::TextureId>> m_IdsByName;
	void BindName(vgui::TextureId id, const std::string &name);
	void UnbindName(vgui::TextureId id, const std::string &name);
	TextureSource m_TextureSource;
	int m_ScreenWide = 640, m_ScreenTall = 480;
	// The panel being painted: its drawing origin and clip, in screen space.
	vgui::EnginePanel m_PaintPanel = 0;
	int m_OriginX = 0, m_OriginY = 0;
	int m_Clip[4] = {0, 0, 0, 0};
	Color m_DrawColor;
	vgui::TextureId m_Texture = -1;
	float m_AlphaMultiplier = 1.0f;
	// Whether a popup that is shown (with every panel above it) takes the
	// mouse.
	bool PopupTakesMouse();
	vgui::CursorCode m_Cursor = vgui::CURSOR_ARROW;
	bool m_bCursorVisible = false;
	bool m_bCursorLocked = false;
	vgui::FontId m_TextFont = 0;
	Color m_TextColor;
	int m_TextX = 0, m_TextY = 0;
	std::vector<std::pair<vgui::EnginePanel, WindowState>> m_Windows;
	WindowState &WindowOf(vgui::EnginePanel panel);
	bool m_bWorkspaceSet = false;
	int m_Workspace[4] = {0, 0, 0, 0};
	bool m_Features[8] = {false, false, false, true, false, false, false, false};
	std::vector<CHostHTMLWindow *> m_HTMLWindows;
	int m_NextHTMLWindow = 1;
	std::unordered_map<std::string, vgui::FontId> m_HTMLFonts;
	struct Pixels
	{
		int m_Wide = 0, m_Tall = 0;
		std::vector<uint8> m_Data;
	};
	std::unordered_map<std::string, Pixels> m_TexturePixels;
	// The pixels kept for a texture name, null when there are none.
	const uint8 *KeptPixels(const std::string &name, int &wide, int &tall) const;
};

// Whether a texture record shows its whole texture (no sub-rectangle given).
inline bool IsWholeTexture(const CHostVGuiSurface::DrawRecord &rec)
{
	return rec.m_S0 == 0.0f && rec.m_T0 == 0.0f && rec.m_S1 == 1.0f && rec.m_T1 == 1.0f;
}
