/*
 * Paints a panel with one bitmap image, which it either creates from layout settings or borrows
 * from a caller. m_bOwnsImage decides who deletes the image, and UseImage turns it off for good,
 * so settings applied after that change the colour but load no image. Each paint pushes the
 * panel's own colour into the image before drawing it.
 */
#include "client/menus/bitmappanel.h"

#include <cstdio>

#include "panels/messagemap.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"

CBitmapPanel::CBitmapPanel() : vgui::Panel(nullptr, "CBitmapPanel")
{
	Construct();
}

CBitmapPanel::CBitmapPanel(vgui::Panel *parent, const char *name) : vgui::Panel(parent, name)
{
	Construct();
}

void CBitmapPanel::Construct()
{
	static bool s_Declared = (vgui::ChainPanelMessageMap("CBitmapPanel", "Panel", &StaticClassName), true);
	(void)s_Declared;
	SetPaintBackgroundFlag(false);
}

CBitmapPanel::~CBitmapPanel()
{
	DropOwnedImage();
}

vgui::PanelMessageMap *CBitmapPanel::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CBitmapPanel");
	return s_pMap;
}

void CBitmapPanel::DropOwnedImage()
{
	// A borrowed image is only forgotten here, since deleting it is its owner's business.
	if (m_bOwnsImage)
		delete m_pImage;
	m_pImage = nullptr;
}

void CBitmapPanel::UseImage(BitmapImage *image)
{
	DropOwnedImage();
	m_bOwnsImage = false;
	m_pImage = image;
	if (image)
	{
		const Color colour = image->ImageColor();
		m_r = colour.r();
		m_g = colour.g();
		m_b = colour.b();
		m_a = colour.a();
	}
}

void CBitmapPanel::ApplyControlSettings(KeyValues *record)
{
	vgui::Panel::ApplyControlSettings(record);
	if (m_bOwnsImage)
		DropOwnedImage();
	if (!record)
		return;
	const char *colour = record->ReadString("color", "255 255 255 255");
	int r = 255, g = 255, b = 255, a = 255;
	// A scan that stops early has already stored some values: "10 20" leaves 10, 20, 255, 255.
	// Resetting all four avoids such a half-read colour.
	if (sscanf(colour, "%i %i %i %i", &r, &g, &b, &a) < 4)
	{
		Warning("Couldn't scan four color values from %s\n", colour);
		r = g = b = a = 255;
	}
	m_r = r;
	m_g = g;
	m_b = b;
	m_a = a;
	const char *material = record->ReadString("material", "");
	if (material[0] && m_bOwnsImage)
		m_pImage = new BitmapImage(GetEnginePanel(), material);
}

void CBitmapPanel::PaintContents()
{
	if (!m_pImage)
		return;
	m_pImage->SetImageColor(Color(m_r, m_g, m_b, m_a));
	m_pImage->DoPaint(GetEnginePanel(), 0.0f, 1.0f);
}
