/*
 * Shows a commentary node's progress and texts, and ends the node from within its own painting.
 * BeginNode stores the time span and texts and decides from the caption settings whether anything
 * is drawn. Each PaintContents then compares the clock with that span, finishes or hides the node
 * as needed, and draws last. The panel must therefore keep being painted while it holds a node,
 * even if it shows nothing. The node handle and m_bHideStarted carry the state between these
 * calls.
 */
#include "client/hud/hudcommentary.h"

#include <algorithm>
#include <string>

#include "client/core/clientmode.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudshared.h"
#include "client/hud/zhudnumericdisplay.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "game_shared/util/gametime.h"
#include "panels/animationcontroller.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

DECLARE_HUDELEMENT(CHudCommentary);

namespace
{
// Without a client mode or an animator the sequence is skipped, and opacity stays as it was.
void PlayHudSequence(const char *name)
{
	if (vgui::AnimationController *animator = ActiveClientMode ? ActiveClientMode->GetViewportAnimator() : nullptr)
		animator->PlaySequence(name);
}

int WideLength(const wchar *text)
{
	return static_cast<int>(std::char_traits<wchar>::length(text));
}

bool DeclareCommentaryClass()
{
	using H = CHudCommentary;
	vgui::ChainPanelMessageMap("CHudCommentary", "Panel", &H::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudCommentary", "Panel", &H::StaticClassName);
	// Each entry gives the script name, member name, type, default and accessor. Two entries share
	// the script name "BackgroundColor"; ApplyScheme uses the member of the second,
	// m_BGOverrideColor.
	const vgui::PanelAnimVarEntry entries[] = {
		{"bar_xpos", "m_iBarX", "proportional_int", "8", ZHUD_MEMBER_ACCESSOR(H, m_iBarX)},
		{"bar_ypos", "m_iBarY", "proportional_int", "8", ZHUD_MEMBER_ACCESSOR(H, m_iBarY)},
		{"bar_height", "m_iBarTall", "proportional_int", "16", ZHUD_MEMBER_ACCESSOR(H, m_iBarTall)},
		{"bar_width", "m_iBarWide", "proportional_int", "16", ZHUD_MEMBER_ACCESSOR(H, m_iBarWide)},
		{"speaker_xpos", "m_iSpeakersX", "proportional_int", "8", ZHUD_MEMBER_ACCESSOR(H, m_iSpeakersX)},
		{"speaker_ypos", "m_iSpeakersY", "proportional_int", "8", ZHUD_MEMBER_ACCESSOR(H, m_iSpeakersY)},
		{"count_xpos_from_right", "m_iCountXFR", "proportional_int", "8", ZHUD_MEMBER_ACCESSOR(H, m_iCountXFR)},
		{"count_ypos", "m_iCountY", "proportional_int", "8", ZHUD_MEMBER_ACCESSOR(H, m_iCountY)},
		{"icon_xpos", "m_iIconX", "proportional_int", "8", ZHUD_MEMBER_ACCESSOR(H, m_iIconX)},
		{"icon_ypos", "m_iIconY", "proportional_int", "8", ZHUD_MEMBER_ACCESSOR(H, m_iIconY)},
		{"icon_width", "m_iIconWide", "proportional_int", "8", ZHUD_MEMBER_ACCESSOR(H, m_iIconWide)},
		{"icon_height", "m_iIconTall", "proportional_int", "8", ZHUD_MEMBER_ACCESSOR(H, m_iIconTall)},
		{"icon_texture", "m_nIconTextureId", "textureid", "vgui/hud/icon_commentary",
			ZHUD_MEMBER_ACCESSOR(H, m_nIconTextureId)},
		{"use_script_bgcolor", "m_bUseScriptBGColor", "bool", "0", ZHUD_MEMBER_ACCESSOR(H, m_bUseScriptBGColor)},
		{"BackgroundColor", "m_BackgroundColor", "Color", "0 0 0 0", ZHUD_MEMBER_ACCESSOR(H, m_BackgroundColor)},
		{"BackgroundColor", "m_BGOverrideColor", "Color", "Panel.BgColor", ZHUD_MEMBER_ACCESSOR(H, m_BGOverrideColor)},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudCommentary", entry);
	return true;
}
} // namespace

CHudCommentary::CHudCommentary(const char *elementName)
	: CHudElement(elementName), vgui::Panel(nullptr, "HudCommentary")
{
	// The static's initialiser registers the class once, however many panels are built.
	static bool s_Declared = DeclareCommentaryClass();
	(void)s_Declared;
	if (vgui::Panel *viewport = HudViewportPanel())
		AttachToParent(viewport);
	SetPaintBorderFlag(false);
	SetHideFlags(0x10);
}

CHudCommentary::~CHudCommentary()
{
	// Gives back the reference that InitElement took.
	if (m_IconMaterial)
		m_IconMaterial->DecrementReferenceCount();
}

vgui::PanelMessageMap *CHudCommentary::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudCommentary");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudCommentary::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudCommentary");
	return s_pMap;
}

void CHudCommentary::InitElement()
{
	// A second call must not take another reference, as the destructor releases just one. If the
	// material was not found, a later call tries again.
	if (m_IconMaterial || !g_pActiveMaterialSystem)
		return;
	m_IconMaterial = g_pActiveMaterialSystem->FindMaterial("vgui/icon_commentary", "VGUI textures", true, nullptr);
	if (m_IconMaterial)
		m_IconMaterial->IncrementReferenceCount();
}

void CHudCommentary::InitForVideoMode()
{
	// Zero opacity and no node together make WantsToDraw false.
	SetOpacity(0.0f);
	ReleaseNode();
}

bool CHudCommentary::WantsToDraw()
{
	// Not the HUD's hiding: the panel must still see its node end.
	return m_hShownNode.Get() != nullptr || Opacity() > 0;
}

void CHudCommentary::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	// Done after the base class, so that the script's colour replaces whatever the scheme set.
	if (m_bUseScriptBGColor)
		SetBackgroundColor(m_BGOverrideColor);
}

bool CHudCommentary::ShowsNode(C_BaseEntity *entity) const
{
	return m_hShownNode.Get() == entity;
}

void CHudCommentary::BeginNode(C_BaseEntity *node, const char *speakers, int nodeNumber, int nodeCount,
	float startTime, float endTime)
{
	// Returning before any field changes leaves a node already on show undisturbed.
	if (endTime - startTime <= 0.0f)
		return;
	m_hShownNode.Set(node);
	m_flNodeStartTime = startTime;
	m_flNodeEndTime = endTime;
	// Arms the hide sequence again, which PaintContents starts once per node that goes away.
	m_bHideStarted = false;

	m_wszSpeakerText[0] = 0;
	if (vgui::ILocalize *localize = vgui::LocalizeService())
		localize->ConvertANSIToUnicode(speakers ? speakers : "", m_wszSpeakerText, sizeof(m_wszSpeakerText));
	else
		V_Utf8ToWideBounded(speakers ? speakers : "", m_wszSpeakerText, sizeof(m_wszSpeakerText));

	// The panel draws itself if the "closecaption" variable cannot be found. Otherwise captions
	// must be off and "english" must exist and be non-zero; with captions on, it only keeps time.
	m_bDrawOwnPanel = true;
	if (ConVar *captions = g_pCVar ? g_pCVar->FindVar("closecaption") : nullptr)
	{
		ConVar *english = g_pCVar->FindVar("english");
		m_bDrawOwnPanel = captions->GetInt() == 0 && english && english->GetInt() != 0;
	}
	SetPaintBackgroundFlag(m_bDrawOwnPanel);

	char count[64];
	V_FormatToBuffer(count, sizeof(count), "%d \\ %d", nodeNumber, nodeCount);
	V_Utf8ToWideBounded(count, m_wszCountText, sizeof(m_wszCountText));

	// A node that starts within a second of now fades in. One found well under way, say started at
	// 100 with the clock at 130, appears at full opacity at once.
	if (startTime >= Now() - 1.0f && startTime <= Now() + 1.0f)
		PlayHudSequence("ShowCommentary");
	else
		SetOpacity(255.0f);
}

void CHudCommentary::PaintContents()
{
	// A node from 10 to 30 seen at 15 gives 5 / 20, a quarter. An empty span counts as finished,
	// which also avoids dividing by zero.
	const float span = m_flNodeEndTime - m_flNodeStartTime;
	float progress = span > 0.0f ? (Now() - m_flNodeStartTime) / span : 1.0f;
	progress = std::clamp(progress, 0.0f, 1.0f);

	if (!m_hShownNode.Get())
	{
		// Painting goes on during the fade, so the flag keeps the sequence from restarting on
		// every paint.
		if (!m_bHideStarted)
		{
			m_bHideStarted = true;
			PlayHudSequence("HideCommentary");
			if (CHudElement *captions = gHUD.FindHudElement("CHudCloseCaption"))
				captions->ResetElement();
		}
	}
	else if (progress >= 1.0f)
	{
		// Let go first: the command goes once per node.
		ReleaseNode();
		PlayHudSequence("HideCommentary");
		if (engine)
			engine->ServerCmd("commentary_finishnode\n", true);
	}

	vgui::ISurface *surface = vgui::SurfaceService();
	// This return comes after the node handling above, so a node still ends on time when captions
	// replace the panel.
	if (!m_bDrawOwnPanel || !surface)
		return;
	// Using the panel's opacity as alpha lets the HUD sequences fade the bar, texts and icon
	// together.
	const Color colour(255, 170, 0, Opacity());
	surface->DrawSetColor(colour);
	surface->DrawOutlinedRect(m_iBarX, m_iBarY, m_iBarX + m_iBarWide, m_iBarY + m_iBarTall);
	// The fill sits 2 inside the outline: a bar 200 wide at a quarter fills from 2 to 48.
	surface->DrawFilledRect(m_iBarX + 2, m_iBarY + 2, m_iBarX + static_cast<int>(m_iBarWide * progress) - 2,
		m_iBarY + m_iBarTall - 2);

	vgui::FontId font = 0;
	if (vgui::ISchemeManager *schemes = vgui::SchemeService())
		if (vgui::IScheme *scheme = schemes->GetIScheme(schemes->GetScheme("ClientScheme")))
			font = scheme->GetFont("Default", IsProportionalLayout());
	surface->DrawSetTextFont(font);
	surface->DrawSetTextColor(colour);
	surface->DrawSetTextPos(m_iSpeakersX, m_iSpeakersY);
	surface->DrawPrintText(m_wszSpeakerText, WideLength(m_wszSpeakerText));
	const int countWide = MeasureWideTextWidth(font, m_wszCountText);
	// Right-aligned by the measured width: a panel of 300 with a margin of 10 and text 40 wide
	// starts it at 250.
	surface->DrawSetTextPos(Width() - m_iCountXFR - countWide, m_iCountY);
	surface->DrawPrintText(m_wszCountText, WideLength(m_wszCountText));

	surface->DrawSetColor(colour);
	surface->DrawSetTexture(m_nIconTextureId);
	surface->DrawTexturedRect(m_iIconX, m_iIconY, m_iIconWide, m_iIconTall);
}
