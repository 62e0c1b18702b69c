/*
 * Draws a panel's backdrop from a texture file and turns its mouse events into messages for the
 * parent. SetBackdropTexture records the file and the mode; PaintBackdrop draws them, or leaves
 * the work to the base panel while no texture has been chosen. The five mouse handlers go through
 * PostToParent, which does nothing until PassMouseToParent has been called.
 */
#include "client/menus/basepanel.h"

#include "engine/vgui/isurface.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

CBasePanel::CBasePanel(vgui::Panel *parent, const char *name) : vgui::Panel(parent, name)
{
	// The static's initialiser runs the chaining once, at the first construction, however many
	// panels follow.
	static bool s_Declared = (vgui::ChainPanelMessageMap("CBasePanel", "Panel", &StaticClassName), true);
	(void)s_Declared;
}

vgui::PanelMessageMap *CBasePanel::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CBasePanel");
	return s_pMap;
}

void CBasePanel::SetBackdropTexture(const char *file, bool tiled)
{
	m_bTexturedBackdrop = true;
	m_bTiled = tiled;
	V_CopyString(m_szTextureFile, file ? file : "", sizeof(m_szTextureFile));
	if (vgui::ISurface *surface = vgui::SurfaceService())
	{
		m_nTextureId = surface->CreateNewTextureID(false);
		surface->DrawSetTextureFile(m_nTextureId, m_szTextureFile, true, true);
	}
	// Zero marks the tile size as unread, so the next tiled paint asks for the new texture's size
	// instead of stepping by the old one's.
	m_nTileWide = m_nTileTall = 0;
}

void CBasePanel::PaintBackdrop()
{
	if (!m_bTexturedBackdrop)
	{
		vgui::Panel::PaintBackdrop();
		return;
	}
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	// Still -1 when no surface existed at the time the texture was chosen; the kept file name lets
	// the id be made now.
	if (m_nTextureId == -1)
	{
		m_nTextureId = surface->CreateNewTextureID(false);
		surface->DrawSetTextureFile(m_nTextureId, m_szTextureFile, true, true);
	}
	surface->DrawSetColor(ForegroundColor());
	surface->DrawSetTexture(m_nTextureId);
	const int wide = Width(), tall = Height();
	if (!m_bTiled)
	{
		surface->DrawTexturedRect(0, 0, wide, tall);
		return;
	}
	if (m_nTileWide == 0 && m_nTileTall == 0)
		surface->DrawGetTextureSize(m_nTextureId, m_nTileWide, m_nTileTall);
	// A texture of no size covers nothing.
	if (m_nTileWide <= 0 || m_nTileTall <= 0)
		return;
	// Whole tiles are drawn, so the last may overhang: 64-unit tiles on a width of 100 start at 0
	// and 64 and end at 128. A step of zero would never end, hence the test above.
	for (int y = 0; y < tall; y += m_nTileTall)
	{
		for (int x = 0; x < wide; x += m_nTileWide)
			surface->DrawTexturedRect(x, y, x + m_nTileWide, y + m_nTileTall);
	}
}

void CBasePanel::PostToParent(const char *name, const char *key, int value, const char *key2, int value2)
{
	vgui::Panel *parent = ParentPanel();
	if (!m_bPassMouseToParent || !parent)
		return;
	KeyValues *message = new KeyValues(name);
	message->WriteInt(key, value);
	if (key2)
		message->WriteInt(key2, value2);
	PostMessageToPanel(parent, message);
}

void CBasePanel::HandleCursorMoved(int x, int y)
{
	// Converts x and y in place; local coordinates would mean nothing to a parent with another
	// origin.
	LocalToScreen(x, y);
	PostToParent("CursorMoved", "xpos", x, "ypos", y);
}

void CBasePanel::HandleMousePressed(vgui::MouseCode code)
{
	PostToParent("MousePressed", "code", code);
}

void CBasePanel::HandleMouseDoublePressed(vgui::MouseCode code)
{
	PostToParent("MouseDoublePressed", "code", code);
}

void CBasePanel::HandleMouseReleased(vgui::MouseCode code)
{
	PostToParent("MouseReleased", "code", code);
}

void CBasePanel::HandleMouseWheeled(int delta)
{
	PostToParent("MouseWheeled", "delta", delta);
}
