// CHud: the one HUD manager. It creates the registered HUD elements at
// start-up (in the registration list's order: descending depth), keeps them
// in one list, forwards the client's start-up, level, video-mode, reset and
// frame events to them, decides whether an element is hidden, finds
// elements by name, and holds the values the HUD, the input code and the
// local player share (button bits, mouse sensitivities, three scheme
// colours, the centre-print font).
//
// Icons (hudtexture.h): the dictionary of named icons, read from the
// texture scripts at start-up (the first definition of a name wins) and
// re-read into the existing icons on a HUD layout reload (the last wins
// then); records live in the HUD's texture pool until the HUD is destroyed.
//
// Hide state: the mask is "hidehud" when not 0, else the local player's
// m_iHideHUD. Not in a game, no local player or mask bit 0x4 hides every
// element; bit 0x10 of an element hides it while the player's health is 0
// or less, 0x20 while the player wears no suit; any other shared bit hides.
#pragma once

#include "client/hud/hudtexture.h"
#include "tier1/color.h"
#include "tier1/utlvector.h"

class CBitReader;
class CHudElement;

namespace vgui
{
class IScheme;
}

enum
{
	HUD_HIDE_ALL = 0x4,
	HUD_HIDE_WHEN_DEAD = 0x10,
	HUD_HIDE_WITHOUT_SUIT = 0x20,
};

class CHud
{
public:
	CHud() = default;
	// Returns every icon record to the texture pool.
	~CHud();
	CHud(const CHud &) = delete;
	CHud &operator=(const CHud &) = delete;

	void InitHud();
	void ShutdownHud();
	void LevelStarted();
	void LevelEnded();
	void InitForVideoMode();
	// Every element's reset; the mouse sensitivity and its factor become 0.
	void ResetElements();
	void HandleRestore() { ResetElements(); }
	// Once a frame, with whether the client's window is active: clears
	// button bits 20 and 21.
	void FrameUpdate(bool active);
	bool IsHudHidden(int hideBits);
	void AppendElement(CHudElement *element);
	void DropElement(CHudElement *element);
	// The first element of that name (letter case ignored); null with the
	// developer warning "Could not find Hud Element: %s\n".
	CHudElement *FindHudElement(const char *name);
	void ApplyHudScheme(vgui::IScheme *scheme);
	// The HUD think's element pass: each element's active flag from
	// WantsToDraw, its panel shown or hidden to match, and its input hook
	// while it draws. Allocates nothing.
	void UpdateElementVisibility();
	// A bar of the colour over (x, y, width, height): the part up to the
	// fraction (clamped to 0..1) in the dark colour (red, green and blue
	// halved, alpha kept), the rest in the colour. Kinds: 0 horizontal, 1
	// vertical, 2 horizontal with the two colours swapped; others draw
	// nothing.
	void DrawProgressBar(int x, int y, int width, int height, float fraction, Color color, int kind);
	// The same with two icons of the full icon's size: the empty icon up to
	// the fraction, the full icon after it. Kinds 0 horizontal and 1
	// vertical; nothing for other kinds or without the full icon.
	void DrawIconProgressBar(int x, int y, CHudTexture *full, CHudTexture *empty, float fraction, Color color,
		int kind);
	static void HandleResetHudMessage(CBitReader &message);

	// The icon of that name, letter case ignored; null for none.
	CHudTexture *LookupIcon(const char *name);
	// The icon of the record's name, or a prepared copy of the record
	// added under it.
	CHudTexture *AddNamedIcon(const CHudTexture &record);
	// The same keyed by the record's source ("<font>_c<code>" or
	// "<file>_<left>_<top>_<right>_<bottom>"), so equal cut-outs share one icon.
	CHudTexture *AddSharedIcon(const CHudTexture &record);
	// Reads both texture scripts, "scripts/hud_textures" first, into the
	// icons unless they were read already (InitHud's last step).
	void LoadIconScripts();
	// Re-reads both texture scripts into the icons that exist (only once
	// the HUD has read them).
	void ReloadIconScripts();
	int IconCount() const { return m_Icons.Count(); }

	int ElementCount() const { return m_HudList.Count(); }
	CHudElement *ElementAt(int index) { return m_HudList[index]; }
	// The centre-print font ("CenterPrintText" of "ClientScheme", proportional).
	unsigned int CenterPrintFont() const { return m_CenterPrintFont; }

	int m_iKeyBits = 0;
	float m_flMouseSensitivity = 0.0f;
	float m_flMouseSensitivityFactor = 0.0f;
	float m_flFOVSensitivityAdjust = 1.0f;
	Color m_clrNormal = Color(255, 208, 64, 255);
	Color m_clrCaution = Color(255, 48, 0, 255);
	Color m_clrYellowish = Color(255, 160, 0, 255);

private:
	CUtlVector<CHudElement *> m_HudList;
	CHudTexture *AddIconUnder(const char *key, const CHudTexture &record);

	bool m_bHudTexturesLoaded = false;
	CHudTextureDict m_Icons;
	unsigned int m_CenterPrintFont = 0;
};

extern CHud gHUD;
