// CHudCommentary ("HudCommentary", HUD element "CHudCommentary"): the panel
// of the commentary node being played when close captions do not show it: a
// progress bar of the node's elapsed share, the speakers, the node's count
// ("3 \ 12", right-aligned) and the commentary icon, all in orange
// (255 170 0) at the panel's opacity. The HUD sequences "ShowCommentary" and
// "HideCommentary" fade it. It is also what ends a node: when the bar is
// full it lets go of the node, hides and sends "commentary_finishnode\n" to
// the server, once per node. A node that goes away hides it once.
// Layout variables (proportional ints unless said): bar_xpos, bar_ypos,
// bar_height, bar_width, speaker_xpos, speaker_ypos, count_xpos_from_right,
// count_ypos, icon_xpos, icon_ypos, icon_width and icon_height (the icon's
// far corner, not its size), icon_texture, use_script_bgcolor (bool: take
// the script's BackgroundColor), BackgroundColor.
#pragma once

#include "client/core/entity/ehandle.h"
#include "client/hud/hudelement.h"
#include "panels/panel.h"
#include "tier1/color.h"

class IMaterial;

class CHudCommentary : public CHudElement, public vgui::Panel
{
public:
	explicit CHudCommentary(const char *elementName);
	~CHudCommentary() override;

	const char *ElementClassName() override { return "CHudElement"; }
	static const char *StaticClassName() { return "CHudCommentary"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override;
	void InitForVideoMode() override;
	bool WantsToDraw() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override;

	// Shows a node that plays from start to end (world times); a span that
	// is not positive is ignored.
	void BeginNode(C_BaseEntity *node, const char *speakers, int nodeNumber, int nodeCount, float startTime,
		float endTime);
	// Whether the panel shows this entity (an empty or stale handle matches
	// only null).
	bool ShowsNode(C_BaseEntity *entity) const;
	// Makes the panel show no node.
	void ReleaseNode() { m_hShownNode = CHandle<C_BaseEntity>(); }

	const wchar *SpeakerText() const { return m_wszSpeakerText; }
	const wchar *CountText() const { return m_wszCountText; }
	bool DrawsOwnPanel() const { return m_bDrawOwnPanel; }
	IMaterial *IconMaterial() const { return m_IconMaterial; }

	CHandle<C_BaseEntity> m_hShownNode;
	bool m_bDrawOwnPanel = true;
	float m_flNodeStartTime = 0.0f;
	float m_flNodeEndTime = 0.0f;
	wchar m_wszSpeakerText[256] = {};
	wchar m_wszCountText[64] = {};
	IMaterial *m_IconMaterial = nullptr;
	bool m_bHideStarted = false;

	int m_iBarX = 8;
	int m_iBarY = 8;
	int m_iBarTall = 16;
	int m_iBarWide = 16;
	int m_iSpeakersX = 8;
	int m_iSpeakersY = 8;
	int m_iCountXFR = 8;
	int m_iCountY = 8;
	int m_iIconX = 8;
	int m_iIconY = 8;
	int m_iIconWide = 8;
	int m_iIconTall = 8;
	vgui::TextureId m_nIconTextureId = -1;
	bool m_bUseScriptBGColor = false;
	Color m_BackgroundColor{0, 0, 0, 0};
	Color m_BGOverrideColor{0, 0, 0, 0};
};
