// CHudTexture: one HUD icon, a rectangle of a texture file or one character
// of a scheme font, and the texture scripts that define icons.
//
// Texture script ("scripts/hud_textures.txt", "scripts/mod_textures.txt"
// on the GAME path, read through the weapon-script reader with no key):
//
//   "HudTextures"
//   {
//       "TextureData"
//       {
//           "health_icon" { "file" "hud/icons" "x" "0" "y" "0" "width" "32" "height" "16" }
//           "crosshair"   { "font" "Crosshairs" "character" "Q" }
//       }
//   }
//
// A sub-block with "font" (any value, even empty) is a font icon: the font
// name and the first character of "character" (0 when empty); any other is
// a texture icon: "file", and the rectangle x, y, x + width, y + height in
// texture pixels. Other keys are ignored; names, files and fonts past 63
// characters are cut to 63; a missing file or "TextureData" block defines
// nothing.
#pragma once

#include "engine/vgui/vguitypes.h"
#include "panels/animvars.h"
#include "tier1/color.h"
#include "tier1/utldict.h"

class CHudTexture
{
public:
	CHudTexture();
	CHudTexture(const CHudTexture &other) : CHudTexture() { *this = other; }
	// Copies every field, the two texts up to 63 characters each.
	CHudTexture &operator=(const CHudTexture &other);

	int Width() const { return m_Rect.right - m_Rect.left; }
	int Height() const { return m_Rect.bottom - m_Rect.top; }

	// Resolves the font, or binds a new texture id to the file and computes
	// the texture coordinates from the texture's size.
	void PrepareForDrawing();
	// A font icon's font from "ClientScheme" (proportional), and its
	// rectangle 0, character width, 0, font height.
	void PrepareFont();
	// Binds the texture file to the icon's texture id and computes the
	// texture coordinates from the texture's size.
	void BindTexture();
	// The texture coordinates of the rectangle in a texture of that size
	// (half a texel in from each edge).
	void ComputeTexCoords(int textureWide, int textureTall);
	void DrawAt(int x, int y, Color color) const { DrawStretched(x, y, Width(), Height(), color); }
	void DrawStretched(int x, int y, int width, int height, Color color) const;
	void DrawPart(int x, int y, int cropX, int cropY, int cropWidth, int cropHeight, Color color) const
	{
		DrawPartStretched(x, y, cropX, cropY, cropWidth, cropHeight, cropWidth, cropHeight, color);
	}
	void DrawPartStretched(int x, int y, int cropX, int cropY, int cropWidth, int cropHeight, int finalWidth,
		int finalHeight, Color color) const;

	char m_szShortName[64];
	char m_szTextureFile[64]; // the texture file, or the font name of a font icon
	bool m_bRenderUsingFont;
	char m_cCharacterInFont;
	vgui::FontId m_hFont;
	int m_TextureId; // -1 until prepared
	float m_TexCoords[4]; // s0, t0, s1, t1
	// Texture pixels; a font icon's is 0, character width, 0, font height.
	struct
	{
		int left, right, top, bottom;
	} m_Rect;
};

// Icon dictionaries: text keys without regard to case, to icon records.
using CHudTextureDict = CUtlDict<CHudTexture *>;

// Reads one texture script ("scripts/hud_textures": ".txt" is appended) into
// the dictionary, a record from the ordinary allocator per sub-block, in
// file order, duplicates kept. The key is the weapon scripts' cipher key
// (none for the HUD's).
void ReadTextureScript(CHudTextureDict &dict, const char *scriptName, const char *key);
// Deletes every record of a temporary dictionary and removes its entries.
void FreeTextureDictionary(CHudTextureDict &dict);

// The animatable-variable type "CHudTextureHandle": a CHudTexture pointer
// member, written as its icon's name ("" for none) and read by name through
// CHud::LookupIcon (an empty or missing name is none).
class CHudTextureHandleProperty final : public vgui::IPanelAnimationPropertyConverter
{
public:
	void StoreValue(vgui::Panel *panel, KeyValues *record, const vgui::PanelAnimVarEntry *entry) override;
	void LoadValue(vgui::Panel *panel, KeyValues *record, const vgui::PanelAnimVarEntry *entry) override;
	void LoadDefault(vgui::Panel *panel, const vgui::PanelAnimVarEntry *entry) override;
};
// Registers the converter for "CHudTextureHandle" (once a library run).
void RegisterHudTextureHandleProperty();
