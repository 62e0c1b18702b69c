// CHudGameMessage ("HudGameMessage"): one short text from the server (user
// message "GameMessage") with the message icon in the panel's top-left
// corner, fading out over 2.5 s; a new message replaces the last. Never
// hidden by the HUD's hide state.
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"

class CBitReader;
class CHudTexture;

class CHudGameMessage : public CHudElement, public vgui::Panel
{
public:
	explicit CHudGameMessage(const char *elementName);

	const char *ElementClassName() override { return "CHudGameMessage"; }
	static const char *StaticClassName() { return "CHudGameMessage"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	void InitElement() override;
	void InitForVideoMode() override;
	void PaintContents() override;

	void HandleGameMessage(CBitReader &message);
	// The alpha the paint uses at the engine's current time.
	int CurrentAlpha() const;
	const wchar *Text() const { return m_szText; }

private:
	static void HandleGameMessageMessage(CBitReader &message);

	CHudTexture *m_pIcon = nullptr;
	wchar m_szText[256] = {};
	float m_flStartTime = 0.0f;
	float m_flDuration = 0.0f;
};
