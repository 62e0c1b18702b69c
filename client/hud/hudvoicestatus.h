// The voice read-outs.
// - CHudVoiceStatus ("HudVoiceStatus"): one bar per talking player, with the
//   transmit icon and the player's name in his team's colour, stacked up
//   from the bottom of the panel in the order they began to talk. It draws
//   whatever the HUD hides.
// - CHudVoiceSelfStatus ("HudVoiceSelfStatus"): the transmit icon while the
//   local player transmits.
// Who talks comes from the voice status; names and colours from the player
// resource.
#pragma once

#include "client/hud/hudelement.h"
#include "engine/vgui/vguitypes.h"
#include "panels/panel.h"
#include "tier1/utlvector.h"

class CHudTexture;

class CHudVoiceStatus : public CHudElement, public vgui::Panel
{
public:
	explicit CHudVoiceStatus(const char *elementName);
	const char *ElementClassName() override { return "CHudVoiceStatus"; }
	static const char *StaticClassName() { return "CHudVoiceStatus"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// Empties the speaking list.
	void InitElement() override { m_SpeakingList.RemoveAll(); }
	void InitForVideoMode() override;
	bool WantsToDraw() override { return true; }
	// Follows the voice status: new talkers join the end, those who stop
	// leave.
	void HandleThink() override;
	void PaintContents() override;

	// How many characters of a name fit in room pixels: the whole name, or
	// (when it overflows at a character above index 3) the count kept, the
	// last two of which become dots.
	static int FitName(vgui::FontId font, wchar *name, int room);

	CHudTexture *m_pPlayerIcon = nullptr;
	vgui::TextureId m_TransmitTexture = 0;
	CUtlVector<int> m_SpeakingList;

	vgui::FontId m_NameFont = 0;
	float item_tall = 0, item_wide = 0, item_spacing = 0;
	float icon_ypos = 0, icon_xpos = 0, icon_tall = 0, icon_wide = 0;
	float text_ypos = 0, text_xpos = 0;
};

class CHudVoiceSelfStatus : public CHudElement, public vgui::Panel
{
public:
	explicit CHudVoiceSelfStatus(const char *elementName);
	const char *ElementClassName() override { return "CHudVoiceSelfStatus"; }
	static const char *StaticClassName() { return "CHudVoiceSelfStatus"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitForVideoMode() override {}
	// While the local player transmits.
	bool WantsToDraw() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override;

	CHudTexture *m_pIcon = nullptr;
	vgui::TextureId m_TransmitTexture = 0;
};
