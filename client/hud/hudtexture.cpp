/*
 * Loads HUD icons from texture scripts, prepares them and draws them whole or in part.
 * ReadTextureScript fills a dictionary with records that hold only names and rectangles;
 * PrepareForDrawing must then resolve the font or the texture id and coordinates before an icon
 * can be drawn properly. Each drawing method splits on m_bRenderUsingFont, since a font icon is
 * drawn as a character and a texture icon as a rectangle. The property converter at the end lets
 * panel variables refer to icons by name.
 */
#include "client/hud/hudtexture.h"

#include <cstring>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "game_shared/player/weaponinfo.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

CHudTexture::CHudTexture()
{
	m_szShortName[0] = '\0';
	m_szTextureFile[0] = '\0';
	m_bRenderUsingFont = true;
	m_cCharacterInFont = 0;
	m_hFont = 0;
	m_TextureId = -1;
	m_TexCoords[0] = m_TexCoords[1] = m_TexCoords[2] = m_TexCoords[3] = 0.0f;
	m_Rect.left = m_Rect.right = m_Rect.top = m_Rect.bottom = 0;
}

// The copy takes over the font and texture id too, so a copy of a prepared icon draws without
// being prepared again and shares the same texture id.
CHudTexture &CHudTexture::operator=(const CHudTexture &other)
{
	if (this == &other)
		return *this;
	V_CopyString(m_szShortName, other.m_szShortName, sizeof(m_szShortName));
	V_CopyString(m_szTextureFile, other.m_szTextureFile, sizeof(m_szTextureFile));
	m_bRenderUsingFont = other.m_bRenderUsingFont;
	m_cCharacterInFont = other.m_cCharacterInFont;
	m_hFont = other.m_hFont;
	m_TextureId = other.m_TextureId;
	for (int i = 0; i < 4; ++i)
		m_TexCoords[i] = other.m_TexCoords[i];
	m_Rect = other.m_Rect;
	return *this;
}

namespace
{
// A sum of rectangle numbers (script sizes among them), held to the int range.
int ClampSum(int64 a, int64 b)
{
	// Added in 64 bits, where two int values cannot overflow: 2147483647 + 10 comes out as
	// 2147483647 instead of wrapping to a negative edge.
	const int64 sum = a + b;
	return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int>(sum);
}

vgui::IScheme *ClientScheme()
{
	vgui::ISchemeManager *schemes = vgui::SchemeService();
	return schemes ? schemes->GetIScheme(schemes->GetScheme("ClientScheme")) : nullptr;
}
} // namespace

void CHudTexture::ComputeTexCoords(int textureWide, int textureTall)
{
	// Half a texel in from each edge, so that filtering stays inside.
	if (textureWide <= 0 || textureTall <= 0)
	{
		m_TexCoords[0] = m_TexCoords[1] = m_TexCoords[2] = m_TexCoords[3] = 0.0f;
		return;
	}
	const float wide = static_cast<float>(textureWide);
	const float tall = static_cast<float>(textureTall);
	// For a rectangle from 0 to 32 in a texture 64 wide, s runs from 0.5 / 64 to 31.5 / 64.
	m_TexCoords[0] = (static_cast<float>(m_Rect.left) + 0.5f) / wide;
	m_TexCoords[1] = (static_cast<float>(m_Rect.top) + 0.5f) / tall;
	m_TexCoords[2] = (static_cast<float>(m_Rect.right) - 0.5f) / wide;
	m_TexCoords[3] = (static_cast<float>(m_Rect.bottom) - 0.5f) / tall;
}

void CHudTexture::PrepareFont()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	vgui::IScheme *scheme = ClientScheme();
	// For a font icon m_szTextureFile holds the font's name. The font must be resolved first, as
	// the measurements below use it.
	m_hFont = scheme ? scheme->GetFont(m_szTextureFile, true) : 0;
	m_Rect.left = 0;
	m_Rect.top = 0;
	// The cast keeps character codes above 127 positive where char is signed.
	m_Rect.right = surface ? surface->GetCharacterWidth(m_hFont, static_cast<unsigned char>(m_cCharacterInFont)) : 0;
	m_Rect.bottom = surface ? surface->GetFontTall(m_hFont) : 0;
}

void CHudTexture::BindTexture()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	// The file is bound before the size is asked for, because the coordinates depend on the size
	// of that very texture.
	surface->DrawSetTextureFile(m_TextureId, m_szTextureFile, false, false);
	int wide = 0, tall = 0;
	surface->DrawGetTextureSize(m_TextureId, wide, tall);
	ComputeTexCoords(wide, tall);
}

void CHudTexture::PrepareForDrawing()
{
	if (m_bRenderUsingFont)
	{
		PrepareFont();
		return;
	}
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	// BindTexture works on the id stored here, so the id has to exist first.
	m_TextureId = surface->CreateNewTextureID(false);
	BindTexture();
}

// The width and height matter only to a texture icon; a character is drawn at its font's own size.
void CHudTexture::DrawStretched(int x, int y, int width, int height, Color color) const
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	if (m_bRenderUsingFont)
	{
		surface->DrawSetTextFont(m_hFont);
		surface->DrawSetTextColor(color);
		surface->DrawSetTextPos(x, y);
		surface->DrawUnicodeChar(static_cast<unsigned char>(m_cCharacterInFont));
		return;
	}
	// An icon that was never prepared has no texture and draws nothing.
	if (m_TextureId == -1)
		return;
	surface->DrawSetTexture(m_TextureId);
	surface->DrawSetColor(color);
	surface->DrawTexturedSubRect(x, y, ClampSum(x, width), ClampSum(y, height), m_TexCoords[0], m_TexCoords[1],
		m_TexCoords[2], m_TexCoords[3]);
}

// The crop is given in the icon's own pixels. A texture icon stretches the cropped part to the
// final size. A font icon ignores the horizontal crop and the final size and can lose only its top
// or its bottom.
void CHudTexture::DrawPartStretched(int x, int y, int cropX, int cropY, int cropWidth, int cropHeight, int finalWidth,
	int finalHeight, Color color) const
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	if (m_bRenderUsingFont)
	{
		const int fontTall = surface->GetFontTall(m_hFont);
		if (fontTall <= 0)
			return;
		// The share of the character's height that is cut away: a font 40 tall with a cropHeight
		// of 30 gives 0.25.
		const float frac = (static_cast<float>(fontTall) - static_cast<float>(cropHeight)) / static_cast<float>(fontTall);
		surface->DrawSetTextFont(m_hFont);
		surface->DrawSetTextColor(color);
		// The whole character is placed cropY higher, so that after its top is cut the rest begins
		// at y. This lines up when cropY + cropHeight equals the font height: with 10 + 30 = 40,
		// the top starts at y - 10 and comes down by 10. Widening before negating keeps the lowest
		// int from overflowing.
		surface->DrawSetTextPos(x, ClampSum(y, -static_cast<int64>(cropY)));
		vgui::CharRenderInfo info;
		if (!surface->DrawGetCharRenderInfo(static_cast<unsigned char>(m_cCharacterInFont), info))
			return;
		vgui::CharRenderInfo::Vertex &top = info.m_Verts[0];
		const vgui::CharRenderInfo::Vertex &bottom = info.m_Verts[1];
		if (cropY != 0)
		{
			// The top comes down towards the bottom by the cropped fraction.
			top.m_Y += frac * (bottom.m_Y - top.m_Y);
			// The texture coordinate moves by the same fraction as the vertex, so the character is
			// cut rather than squashed.
			top.m_T += frac * (bottom.m_T - top.m_T);
		}
		else if (cropHeight != fontTall)
		{
			vgui::CharRenderInfo::Vertex &end = info.m_Verts[1];
			// Here the top stays and the bottom comes up: with a fraction of 0.25, the upper three
			// quarters remain.
			end.m_Y = top.m_Y + (1.0f - frac) * (end.m_Y - top.m_Y);
			end.m_T = top.m_T + (1.0f - frac) * (end.m_T - top.m_T);
		}
		surface->DrawRenderCharFromInfo(info);
		return;
	}
	if (m_TextureId == -1)
		return;
	const float wide = static_cast<float>(Width());
	const float tall = static_cast<float>(Height());
	// Guards the divisions by width and height below.
	if (wide == 0.0f || tall == 0.0f)
		return;
	// The crop is mapped into the icon's span of coordinates: for an icon 32 wide, cropX 8 and
	// cropWidth 16 take the part from 0.25 to 0.75 of tw.
	const float tw = m_TexCoords[2] - m_TexCoords[0];
	const float th = m_TexCoords[3] - m_TexCoords[1];
	surface->DrawSetTexture(m_TextureId);
	surface->DrawSetColor(color);
	// Added as floats, so that large crop numbers cannot overflow an int.
	const float right = static_cast<float>(cropX) + static_cast<float>(cropWidth);
	const float bottom = static_cast<float>(cropY) + static_cast<float>(cropHeight);
	surface->DrawTexturedSubRect(x, y, ClampSum(x, finalWidth), ClampSum(y, finalHeight),
		m_TexCoords[0] + static_cast<float>(cropX) / wide * tw, m_TexCoords[1] + static_cast<float>(cropY) / tall * th,
		m_TexCoords[0] + right / wide * tw, m_TexCoords[1] + bottom / tall * th);
}

void ReadTextureScript(CHudTextureDict &dict, const char *scriptName, const char *key)
{
	KeyValues *tree = ReadWeaponScriptFile(g_pFullFileSystem, scriptName, key);
	if (!tree)
		return;
	if (KeyValues *data = tree->LookupKey("TextureData"))
	{
		for (KeyValues *block = data->FirstChild(); block; block = block->NextSibling())
		{
			// The dictionary keeps this pointer, so the record lives until someone deletes it, as
			// FreeTextureDictionary does.
			CHudTexture *texture = new CHudTexture();
			V_CopyString(texture->m_szShortName, block->GetKeyNameText(), sizeof(texture->m_szShortName));
			if (KeyValues *font = block->LookupKey("font"))
			{
				texture->m_bRenderUsingFont = true;
				texture->m_cCharacterInFont = block->ReadString("character", "")[0];
				V_CopyString(texture->m_szTextureFile, font->ReadString(), sizeof(texture->m_szTextureFile));
			}
			else
			{
				texture->m_bRenderUsingFont = false;
				V_CopyString(texture->m_szTextureFile, block->ReadString("file", ""), sizeof(texture->m_szTextureFile));
				texture->m_Rect.left = block->ReadInt("x", 0);
				texture->m_Rect.top = block->ReadInt("y", 0);
				// Held to the int range: the sum of two script numbers.
				texture->m_Rect.right = ClampSum(texture->m_Rect.left, block->ReadInt("width", 0));
				texture->m_Rect.bottom = ClampSum(texture->m_Rect.top, block->ReadInt("height", 0));
			}
			dict.Insert(texture->m_szShortName, texture);
		}
	}
	// The records hold their own copies of the texts, so the tree can go once they are filled.
	tree->Destroy();
}

void FreeTextureDictionary(CHudTextureDict &dict)
{
	// The records are deleted first, while the entries can still be walked; until RemoveAll the
	// entries hold pointers that must not be used.
	for (int i = dict.First(); i != CHudTextureDict::InvalidIndex(); i = dict.Next(i))
		delete dict[i];
	dict.RemoveAll();
}

// The "CHudTextureHandle" converter.

namespace
{
// Answers a reference to the panel's own pointer member, so the loaders can assign through it.
// Panel and entry must not be null, which the callers check.
CHudTexture *&TextureMember(vgui::Panel *panel, const vgui::PanelAnimVarEntry *entry)
{
	return *static_cast<CHudTexture **>(entry->m_pAccessor(panel));
}

CHudTexture *IconByName(const char *name)
{
	return name && *name ? gHUD.LookupIcon(name) : nullptr;
}
} // namespace

void CHudTextureHandleProperty::StoreValue(vgui::Panel *panel, KeyValues *record, const vgui::PanelAnimVarEntry *entry)
{
	if (!panel || !record || !entry)
		return;
	CHudTexture *texture = TextureMember(panel, entry);
	record->WriteString(entry->m_pScriptName, texture ? texture->m_szShortName : "");
}

void CHudTextureHandleProperty::LoadValue(vgui::Panel *panel, KeyValues *record, const vgui::PanelAnimVarEntry *entry)
{
	if (!panel || !record || !entry)
		return;
	// A missing or empty name sets the member to null instead of keeping the earlier icon.
	TextureMember(panel, entry) = IconByName(record->ReadString(entry->m_pScriptName, ""));
}

void CHudTextureHandleProperty::LoadDefault(vgui::Panel *panel, const vgui::PanelAnimVarEntry *entry)
{
	if (!panel || !entry)
		return;
	TextureMember(panel, entry) = IconByName(entry->m_pDefaultValue);
}

void RegisterHudTextureHandleProperty()
{
	// Static because the registration is given its address, which must stay valid after this
	// function returns.
	static CHudTextureHandleProperty s_Converter;
	static bool s_Registered = false;
	if (s_Registered)
		return;
	s_Registered = true;
	vgui::RegisterPropertyConverter("CHudTextureHandle", &s_Converter);
}
