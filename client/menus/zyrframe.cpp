/*
 * Draws the game menus' frame and controls from textures, and holds the show and hide steps that
 * derived menus share. Constructors or the "image" key obtain texture ids; each PaintContents
 * stretches them over the current size and then calls a base class, so what the base paints lands
 * on top. Loading and drawing both ask for the surface at the moment of use and do nothing without
 * it. ShowGameMenu works on key codes owned by the calling menu.
 */
#include "client/menus/zyrframe.h"

#include <cstring>

#include "client/core/engineinterfaces.h"
#include "engine/igameuifuncs.h"
#include "engine/vgui/isurface.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/keyvalues.h"

namespace vgui
{
namespace
{
// A new texture id filled from the file (filtered, not forced to reload).
TextureId LoadTexture(const char *fileName)
{
	ISurface *surface = SurfaceService();
	// Without a surface the result is 0, the value the image controls also start with.
	if (!surface)
		return 0;
	const TextureId id = surface->CreateNewTextureID(false);
	surface->DrawSetTextureFile(id, fileName, true, false);
	return id;
}

// The texture in white over (x0, y0)-(x1, y1).
void DrawTexture(TextureId texture, int x0, int y0, int x1, int y1)
{
	ISurface *surface = SurfaceService();
	if (!surface)
		return;
	// The surface keeps its draw colour between calls and tints textures with it. Black set for an
	// edge or a fill would otherwise darken the next texture.
	surface->DrawSetColor(255, 255, 255, 255);
	surface->DrawSetTexture(texture);
	surface->DrawTexturedRect(x0, y0, x1, y1);
}

// The "image" key: a non-empty value becomes the image.
template <class Control> void ApplyImageKey(Control *control, KeyValues *record)
{
	const char *image = record->ReadString("image", "");
	if (image && *image)
		control->SetImageFile(image);
}

// At most 20 characters of the names compared, letter case kept.
bool IsClassName(const char *className, const char *name)
{
	// The names passed in this file are shorter than 20 characters, so their terminators count and
	// the match is exact: "Button" does not match "ButtonRow".
	return strncmp(className, name, 20) == 0;
}
} // namespace

void CZyrFrame::LookUpMenuKeys(int &jumpKey, int &scoreKey)
{
	// Without these functions both codes stay 0, which the menus' key handlers take as no key, and
	// the next show tries again.
	if (!gameuifuncs)
		return;
	if (jumpKey == 0)
		jumpKey = gameuifuncs->KeyCodeForBinding("jump");
	if (scoreKey == 0)
		scoreKey = gameuifuncs->KeyCodeForBinding("showscores");
}

bool CZyrFrame::ShowGameMenu(IViewPort *viewport, bool show, int &jumpKey, int &scoreKey)
{
	// Done before the visibility test, so the scores are hidden even when the menu itself does not
	// change.
	if (viewport)
		viewport->ShowPanelByName("scores", false);
	// A second show of an open menu ends here with false, so a caller's steps for a fresh opening
	// run once per opening.
	if (IsVisibleState() == show)
		return false;
	if (!show)
	{
		// This branch leaves the viewport's background alone; the loadout menus turn it off when a
		// command closes them.
		SetVisibleState(false);
		SetMouseInputAllowed(false);
		return false;
	}
	BringUp();
	SetMouseInputAllowed(true);
	LookUpMenuKeys(jumpKey, scoreKey);
	if (viewport)
		viewport->ShowBackground(true);
	CentreOnScreen();
	return true;
}

void LoadGameFrameTextures(TextureId &corner, TextureId &titleBar, TextureId &body)
{
	corner = LoadTexture("vgui/zgui_corner");
	titleBar = LoadTexture("vgui/zgui_titlebar");
	body = LoadTexture("vgui/zgui_body");
}

void PaintGameFrameLook(TextureId corner, TextureId titleBar, TextureId body, int wide, int tall)
{
	// For 200 × 100 the corner takes the top left 16 × 16, the title bar x 16 to 200 beside it,
	// and the body y 16 to 100. The black lines then cover row 99 and column 199, and must come
	// last to lie over the textures.
	DrawTexture(corner, 0, 0, 16, 16);
	DrawTexture(titleBar, 16, 0, wide, 16);
	DrawTexture(body, 0, 16, wide, tall);
	if (ISurface *surface = SurfaceService())
	{
		surface->DrawSetColor(0, 0, 0, 255);
		surface->DrawFilledRect(0, tall - 1, wide, tall);
		surface->DrawFilledRect(wide - 1, 0, wide, tall);
	}
}

CZyrFrame::CZyrFrame(Panel *parent, const char *name) : Frame(parent, name, true)
{
	// The static's initialiser runs once, with the first frame built, so later frames do not
	// declare the class again.
	static bool s_Declared = [] {
		ChainPanelMessageMap("CZyrFrame", "Frame", &CZyrFrame::StaticClassName);
		DeclarePanelAnimClass("CZyrFrame", "Frame", &CZyrFrame::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetSchemeByName("ClientScheme");
	LoadGameFrameTextures(m_CornerTexture, m_TitleBarTexture, m_BodyTexture);
	SetSizable(false);
	SetMovable(false);
	// The textures span the whole frame, so no background is wanted beneath them.
	SetPaintBackgroundFlag(false);
	RequestLayout(false, false);
}

PanelMessageMap *CZyrFrame::ClassMessageMap()
{
	// Found by name on the first call and then shared by all frames; a derived menu overrides this
	// to return the map under its own name.
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("CZyrFrame");
	return s_pMap;
}

PanelAnimVarMap *CZyrFrame::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("CZyrFrame");
	return s_pMap;
}

void CZyrFrame::PaintContents()
{
	int wide, tall;
	GetExtent(wide, tall);
	PaintGameFrameLook(m_CornerTexture, m_TitleBarTexture, m_BodyTexture, wide, tall);
	// Calls Panel directly and so passes over any painting that Frame does itself.
	Panel::PaintContents();
}

Panel *CZyrFrame::MakeControlByClassName(const char *className)
{
	// A layout that asks for a plain "Button" gets the textured one too. The name must not be
	// null, since it is compared before the base sees it.
	if (IsClassName(className, "ZButton") || IsClassName(className, "Button"))
		return new CZButton(nullptr, "ZButton", "");
	if (IsClassName(className, "ZImageButton"))
		return new CZImageButton(nullptr, "ZImageButton", "");
	if (IsClassName(className, "IconPanel"))
		return new IconPanel(this, "IconPanel");
	return Frame::MakeControlByClassName(className);
}

CZButton::CZButton(Panel *parent, const char *name, const char *text) : Button(parent, name, text, nullptr, nullptr)
{
	SetPaintBackgroundFlag(false);
	// The files must stand in the order of the TEXTURE_ values, because PaintContents uses those
	// as indexes.
	static const char *const kFiles[TEXTURE_COUNT] = {"vgui/buttons/button_normal", "vgui/buttons/button_pressed",
		"vgui/buttons/button_mouseover", "vgui/buttons/button_disabled", "vgui/buttons/button_armed"};
	for (int i = 0; i < TEXTURE_COUNT; ++i)
		m_Textures[i] = LoadTexture(kFiles[i]);
}

void CZButton::PaintContents()
{
	int wide, tall;
	GetExtent(wide, tall);
	int texture;
	// Armed is tested first: being depressed matters only while armed, and being enabled only
	// while not armed.
	if (IsArmedState())
		texture = IsDepressedState() ? TEXTURE_PRESSED : TEXTURE_MOUSEOVER;
	else
		texture = IsEnabledState() ? TEXTURE_ARMED : TEXTURE_DISABLED;
	DrawTexture(m_Textures[texture], 0, 0, wide, tall);
	Button::PaintContents();
}

CZImageButton::CZImageButton(Panel *parent, const char *name, const char *text)
	: Button(parent, name, text, nullptr, nullptr)
{
	SetPaintBackgroundFlag(false);
}

void CZImageButton::ApplyControlSettings(KeyValues *record)
{
	ApplyImageKey(this, record);
	Button::ApplyControlSettings(record);
}

void CZImageButton::SetImageFile(const char *fileName)
{
	// Loads at once, so the next paint shows the new picture and the caller's text is not needed
	// afterwards.
	m_ImageTexture = LoadTexture(fileName);
}

void CZImageButton::PaintContents()
{
	ISurface *surface = SurfaceService();
	if (!surface)
		return;
	int wide, tall;
	GetExtent(wide, tall);
	surface->DrawSetColor(0, 0, 0, 255);
	// Black beneath the picture shows through wherever the picture is transparent.
	surface->DrawFilledRect(0, 0, wide, tall);
	DrawTexture(m_ImageTexture, 0, 0, wide, tall);
	// The outline vanishes while the button is held down. It is inset by 2 pixels: on a 100 × 50
	// button it runs from (2, 2) to (98, 48).
	if (IsArmedState() && !IsDepressedState())
	{
		surface->DrawSetColor(255, 255, 255, 255);
		surface->DrawOutlinedRect(2, 2, wide - 2, tall - 2);
	}
	Button::PaintContents();
}

IconPanel::IconPanel(Panel *parent, const char *name) : Panel(parent, name)
{
	static bool s_Declared = [] {
		ChainPanelMessageMap("IconPanel", "Panel", &IconPanel::StaticClassName);
		DeclarePanelAnimClass("IconPanel", "Panel", &IconPanel::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetPaintBackgroundFlag(false);
}

PanelMessageMap *IconPanel::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("IconPanel");
	return s_pMap;
}

PanelAnimVarMap *IconPanel::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("IconPanel");
	return s_pMap;
}

void IconPanel::ApplyControlSettings(KeyValues *record)
{
	ApplyImageKey(this, record);
	Panel::ApplyControlSettings(record);
}

void IconPanel::SetImageFile(const char *fileName)
{
	m_ImageTexture = LoadTexture(fileName);
}

void IconPanel::PaintContents()
{
	int wide, tall;
	GetExtent(wide, tall);
	// The picture is stretched to the panel's size; its own proportions are not kept.
	DrawTexture(m_ImageTexture, 0, 0, wide, tall);
	Panel::PaintContents();
}
} // namespace vgui
