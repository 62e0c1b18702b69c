// The drawing surface ("VGUI_Surface030"): the embedded root panel, the
// drawing calls a panel makes between BeginPaint and EndPaint (coordinates
// in that panel's space, with the current alpha multiplier applied), popups,
// cursors, repaint requests and the scheme-and-layout pass.
#pragma once

#include "engine/vgui/ihtml.h"
#include "engine/vgui/vguitypes.h"
#include "tier1/color.h"

#define VGUI_SURFACE_INTERFACE_VERSION "VGUI_Surface030"

namespace vgui
{
// One printed character as two corner vertices (top left, bottom right) in
// screen pixels, with the glyph's texture coordinates (0..1 down the glyph's
// cell); a caller may move them to draw part of the glyph.
// A corner of a textured polygon: panel pixels and texture coordinates
// (0..1 across the texture).
struct SurfaceVertex
{
	float m_X, m_Y;
	float m_S, m_T;
};

struct CharRenderInfo
{
	struct Vertex
	{
		float m_X, m_Y;
		float m_S, m_T;
	};
	FontId m_Font;
	wchar m_Character;
	Color m_Color;
	Vertex m_Verts[2];
	// Whether the character was placed (a font or character without a glyph is not).
	bool m_bValid;
};

class ISurface
{
public:
	// Other interfaces the surface object offers ("MatSystemSurface005"); null otherwise.
	virtual void *QueryInterface(const char *name) = 0;

	virtual EnginePanel GetEmbeddedPanel() = 0;
	virtual void GetScreenSize(int &wide, int &tall) = 0;

	virtual void BeginPaint(EnginePanel panel, bool paintInsideInsets) = 0;
	virtual void EndPaint(EnginePanel panel) = 0;
	virtual void DrawSetColor(int r, int g, int b, int a) = 0;
	virtual void DrawSetColor(Color color) = 0;
	virtual void DrawFilledRect(int x0, int y0, int x1, int y1) = 0;
	virtual void DrawOutlinedRect(int x0, int y0, int x1, int y1) = 0;
	virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
	virtual void DrawSetTexture(TextureId id) = 0;
	virtual void DrawGetTextureSize(TextureId id, int &wide, int &tall) = 0;
	virtual void DrawTexturedRect(int x0, int y0, int x1, int y1) = 0;
	// A texture id by name, created on first use (size 0 when nothing by that name is known).
	virtual TextureId TextureByName(const char *name) = 0;
	// The id already bound to a texture file, -1 when none is.
	virtual TextureId DrawGetTextureId(const char *file) = 0;
	// A new id bound to nothing yet.
	virtual TextureId CreateNewTextureID(bool procedural) = 0;
	// Frees an id: its file binding goes, and a later new id may be this
	// one. An id not in use is ignored.
	virtual void DestroyTextureID(TextureId id) = 0;
	// Binds a texture file to an id (a rebinding replaces the file).
	virtual void DrawSetTextureFile(TextureId id, const char *file, bool hardwareFilter, bool forceReload) = 0;
	// The file bound to an id, into a terminated buffer; false when the id has none.
	virtual bool DrawGetTextureFile(TextureId id, char *file, int fileSize) = 0;
	// Text: fonts come from the schemes; widths in pixels. A character's
	// advance is a + b + c (a and c may be negative).
	virtual int GetFontTall(FontId font) = 0;
	virtual void GetCharABCwide(FontId font, int character, int &a, int &b, int &c) = 0;
	virtual int GetCharacterWidth(FontId font, int character) = 0;
	virtual void DrawSetTextFont(FontId font) = 0;
	virtual void DrawSetTextColor(Color color) = 0;
	virtual void DrawSetTextColor(int r, int g, int b, int a) = 0;
	virtual void DrawSetTextPos(int x, int y) = 0;
	virtual void DrawGetTextPos(int &x, int &y) = 0;
	// Prints at the text position and advances it.
	virtual void DrawPrintText(const wchar *text, int length) = 0;
	virtual void DrawUnicodeChar(wchar character) = 0;
	// Draws the text queued so far before anything that follows.
	virtual void DrawFlushText() = 0;
	virtual void DrawPolyLine(int *x, int *y, int count) = 0;
	// A rectangle of the current texture's sub-rectangle (s0, t0)..(s1, t1),
	// coordinates 0..1 across the texture, stretched over (x0, y0)..(x1, y1).
	virtual void DrawTexturedSubRect(int x0, int y0, int x1, int y1, float s0, float t0, float s1, float t1) = 0;
	// A convex polygon of the current texture in the draw colour, its
	// corners in order (3 to 8; a fan from the first). Fewer or more
	// corners, or corners that are no numbers, draw nothing.
	virtual void DrawTexturedPolygon(int count, const SurfaceVertex *vertices) = 0;
	// The render record of a character of the text font at the text
	// position (the text colour, in screen pixels); advances the text
	// position as printing it would. False when it has no glyph.
	virtual bool DrawGetCharRenderInfo(wchar character, CharRenderInfo &info) = 0;
	// Draws a character from its (possibly moved) render record.
	virtual void DrawRenderCharFromInfo(const CharRenderInfo &info) = 0;
	virtual float GetAlphaMultiplier() = 0;
	virtual void SetAlphaMultiplier(float alpha) = 0;

	virtual bool ShouldPaintChildPanel(EnginePanel child) = 0;
	virtual void Invalidate(EnginePanel panel) = 0;
	virtual void FinishPaintTraverse(EnginePanel panel) = 0;

	virtual void CreatePopup(EnginePanel panel, bool minimised, bool showTaskbarIcon, bool secondFlag,
		bool mouseInput, bool keyboardInput) = 0;
	virtual void MovePopupToFront(EnginePanel panel) = 0;
	// The popups in draw order: the last one is the front.
	virtual int GetPopupCount() = 0;
	virtual EnginePanel GetPopup(int index) = 0;
	virtual void SetCursor(CursorCode cursor) = 0;
	// Whether the panels show the cursor (a menu is up), and whether the game
	// holds it at the window centre (it then reads the mouse from it).
	virtual bool IsCursorVisible() { return false; }
	virtual bool IsCursorLocked() { return false; }
	// Frees the cursor the game holds at the window centre (typing into a
	// panel while playing): the cursor is no longer locked.
	virtual void UnlockCursor() = 0;
	virtual void CalculateMouseVisible() = 0;
	// Applies pending schemes and runs pending layouts over the tree at once.
	virtual void SolveTraverse(EnginePanel panel, bool forceApplySchemeSettings) = 0;
	// Plays a sound file by name (controls' clicks).
	virtual void PlaySound(const char *fileName) = 0;

	// Popup windows: title, minimised state, task-bar flashing, draw order.
	virtual void SetTitle(EnginePanel panel, const wchar *title) = 0;
	virtual void SetMinimized(EnginePanel panel, bool state) = 0;
	virtual bool IsMinimized(EnginePanel panel) = 0;
	virtual void FlashWindow(EnginePanel panel, bool state) = 0;
	virtual void MovePopupToBack(EnginePanel panel) = 0;
	// Shows or hides a popup's window.
	virtual void SetPanelVisible(EnginePanel panel, bool state) = 0;
	// The desktop's work area (the screen less task bars).
	virtual void GetWorkspaceBounds(int &x, int &y, int &wide, int &tall) = 0;
	// The screen size proportional layouts are designed for.
	virtual void GetProportionalBase(int &wide, int &tall) = 0;
	// Optional features: 3 the Escape key closes modal windows, 5 windows
	// minimise and maximise, 7 the surface draws HTML windows itself.
	enum
	{
		FEATURE_ESCAPE_KEY = 3,
		FEATURE_FRAME_MINIMIZE_MAXIMIZE = 5,
		FEATURE_DIRECT_HTML = 7,
	};
	virtual bool SupportsFeature(int feature) = 0;
	// HTML windows (ihtml.h): made for a view panel, drawn into their page
	// image when painted, deleted with the view.
	virtual IHTMLWindow *CreateHTMLWindow(IHTMLEvents *events, EnginePanel panel) = 0;
	virtual void PaintHTMLWindow(IHTMLWindow *window) = 0;
	virtual void DeleteHTMLWindow(IHTMLWindow *window) = 0;

protected:
	~ISurface() = default;
};
} // namespace vgui
