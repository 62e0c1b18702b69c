/*
 * Shows who is using voice chat, in two independent panels. The first polls the voice status in
 * HandleThink and keeps the talking players in a list ordered by when they began; PaintContents
 * walks that list and draws a row for each connected one, growing upwards. The second keeps no
 * list and asks the voice status directly whether the local player speaks. Both share the helpers
 * that create the transmit texture on first paint and draw it.
 */
#include "client/hud/hudvoicestatus.h"

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/zhudnumericdisplay.h"
#include "client/scenes/voicestatus.h"
#include "client/world/igameresources.h"
#include "engine/edict.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/strtools.h"

DECLARE_HUDELEMENT(CHudVoiceStatus);
DECLARE_HUDELEMENT(CHudVoiceSelfStatus);

namespace
{
// The transmit texture, bound on first use.
void EnsureTransmitTexture(vgui::TextureId &texture)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	// A missing surface leaves the id at 0, so the next paint tries again; once an id is set the
	// texture is not created a second time.
	if (texture || !surface)
		return;
	texture = surface->CreateNewTextureID(false);
	surface->DrawSetTextureFile(texture, "vgui/hud/voice_transmit", true, false);
}

void DrawTransmit(vgui::TextureId texture, int x0, int y0, int x1, int y1)
{
	// The surface is used without a null test here, so a caller must have tested it first, as both
	// PaintContents methods do.
	vgui::ISurface *surface = vgui::SurfaceService();
	surface->DrawSetColor(255, 255, 255, 255);
	surface->DrawSetTexture(texture);
	surface->DrawTexturedRect(x0, y0, x1, y1);
}
} // namespace

CHudVoiceStatus::CHudVoiceStatus(const char *elementName)
	: CHudElement(elementName), vgui::Panel(zhud::ViewportPanel(), "HudVoiceStatus")
{
	using C = CHudVoiceStatus;
	// The initializer of the static runs in the first construction only, so the variables are
	// added to the class map once, however many elements are built.
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CHudVoiceStatus", "Panel", &C::StaticClassName);
		vgui::DeclarePanelAnimClass("CHudVoiceStatus", "Panel", &C::StaticClassName);
		const vgui::PanelAnimVarEntry entries[] = {
			{"Default", "m_NameFont", "vgui::HFont", "Default", ZHUD_MEMBER_ACCESSOR(C, m_NameFont)},
			{"item_tall", "item_tall", "proportional_float", "32", ZHUD_MEMBER_ACCESSOR(C, item_tall)},
			{"item_wide", "item_wide", "proportional_float", "100", ZHUD_MEMBER_ACCESSOR(C, item_wide)},
			{"item_spacing", "item_spacing", "proportional_float", "2", ZHUD_MEMBER_ACCESSOR(C, item_spacing)},
			{"icon_ypos", "icon_ypos", "proportional_float", "0", ZHUD_MEMBER_ACCESSOR(C, icon_ypos)},
			{"icon_xpos", "icon_xpos", "proportional_float", "0", ZHUD_MEMBER_ACCESSOR(C, icon_xpos)},
			{"icon_tall", "icon_tall", "proportional_float", "32", ZHUD_MEMBER_ACCESSOR(C, icon_tall)},
			{"icon_wide", "icon_wide", "proportional_float", "32", ZHUD_MEMBER_ACCESSOR(C, icon_wide)},
			{"text_ypos", "text_ypos", "proportional_float", "4", ZHUD_MEMBER_ACCESSOR(C, text_ypos)},
			{"text_xpos", "text_xpos", "proportional_float", "32", ZHUD_MEMBER_ACCESSOR(C, text_xpos)},
		};
		for (const vgui::PanelAnimVarEntry &entry : entries)
			vgui::AddPanelAnimVar("CHudVoiceStatus", entry);
		return true;
	}();
	(void)s_Declared;
}

vgui::PanelMessageMap *CHudVoiceStatus::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudVoiceStatus");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudVoiceStatus::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudVoiceStatus");
	return s_pMap;
}

void CHudVoiceStatus::InitForVideoMode()
{
	m_pPlayerIcon = gHUD.LookupIcon("voice_player");
}

void CHudVoiceStatus::HandleThink()
{
	// Client indices start at 1. Players who begin in the same think join in index order, and
	// Remove shifts later entries down, so the order of the rest holds. Without a voice status,
	// each index in range counts as silent and is dropped from the list.
	CVoiceStatus *voice = GetVoiceStatus();
	const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	for (int i = 1; i <= maxClients; ++i)
	{
		const int at = m_SpeakingList.Find(i);
		if (voice && voice->IsPlayerSpeaking(i))
		{
			if (at < 0)
				m_SpeakingList.AddToTail(i);
		}
		else if (at >= 0)
		{
			m_SpeakingList.Remove(at);
		}
	}
}

// Cuts the name in place. With characters 10 wide and room for 45, "Abcdefgh" overflows at index 4
// (sum 50): index 4 becomes the end, 3 and 2 become dots, and the result is "Ab.." with 4
// returned.
int CHudVoiceStatus::FitName(vgui::FontId font, wchar *name, int room)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	int sum = 0;
	for (int i = 0; name[i]; ++i)
	{
		sum += surface ? surface->GetCharacterWidth(font, name[i]) : 0;
		if (sum <= room)
			continue;
		// An overflow at index 3 or lower leaves the name whole, and its full length is returned.
		if (i <= 3)
			break;
		name[i] = 0;
		name[i - 1] = u'.';
		name[i - 2] = u'.';
		return i;
	}
	return V_WideLen(name);
}

void CHudVoiceStatus::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	EnsureTransmitTexture(m_TransmitTexture);
	int x = 0, y = 0, w = 0, h = 0;
	GetPlacement(x, y, w, h);
	// The first row sits on the panel's bottom edge: a height of 200 and an item_tall of 32 give
	// 168.
	int rowY = static_cast<int>(static_cast<float>(h) - item_tall);
	int fontTall = 0;
	if (m_SpeakingList.Count() > 0)
	{
		surface->DrawSetTextFont(m_NameFont);
		surface->DrawSetTextColor(255, 255, 255, 255);
		fontTall = surface->GetFontTall(m_NameFont);
	}
	IGameResources *resources = GetGameResources();
	for (int n = 0; n < m_SpeakingList.Count(); ++n)
	{
		const int player = m_SpeakingList[n];
		// A skipped player takes up no row, because rowY moves only at the end of the loop body.
		if (!resources || !resources->IsPlayerConnected(player))
			continue;
		const Color &team = resources->TeamColourOf(resources->PlayerTeamOf(player));
		// The team colour goes to the bar alone, at alpha 64; the name on it is drawn in white.
		const Color colour(team.r(), team.g(), team.b(), 64);
		wchar name[64];
		const char *utf8 = resources->PlayerNameOf(player);
		V_Utf8ToWideBounded(utf8 ? utf8 : "", name, sizeof(name));

		surface->DrawSetColor(colour);
		DrawBoxTextureCorners(0, rowY, static_cast<int>(item_wide * 1.5f), static_cast<int>(item_tall), colour, 1.0f,
			false);
		DrawTransmit(m_TransmitTexture, static_cast<int>(icon_xpos), static_cast<int>(static_cast<float>(rowY) + icon_ypos),
			static_cast<int>(icon_xpos + icon_wide), static_cast<int>(static_cast<float>(rowY) + icon_ypos + icon_tall));
		// Centres the text on the bar: item_tall 32, rowY 168 and a font 12 tall give 16 + 168 - 6
		// = 178.
		const int textY = static_cast<int>(item_tall * 0.5f + static_cast<float>(rowY) - static_cast<float>(fontTall / 2));
		// The room ends at item_wide although the bar is drawn 1.5 times as wide: 100 - 32 leaves
		// 68 for the name.
		FitName(m_NameFont, name, static_cast<int>(item_wide - text_xpos));
		surface->DrawSetTextFont(m_NameFont);
		surface->DrawSetTextColor(255, 255, 255, 255);
		surface->DrawSetTextPos(static_cast<int>(text_xpos), textY);
		zhud::DrawWideText(name);
		// Moves up by one bar and one gap: 168 - (32 + 2) = 134.
		rowY = static_cast<int>(static_cast<float>(rowY) - (item_tall + item_spacing));
	}
}

CHudVoiceSelfStatus::CHudVoiceSelfStatus(const char *elementName)
	: CHudElement(elementName), vgui::Panel(zhud::ViewportPanel(), "HudVoiceSelfStatus")
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CHudVoiceSelfStatus", "Panel", &CHudVoiceSelfStatus::StaticClassName);
		vgui::DeclarePanelAnimClass("CHudVoiceSelfStatus", "Panel", &CHudVoiceSelfStatus::StaticClassName);
		return true;
	}();
	(void)s_Declared;
}

vgui::PanelMessageMap *CHudVoiceSelfStatus::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudVoiceSelfStatus");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudVoiceSelfStatus::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudVoiceSelfStatus");
	return s_pMap;
}

bool CHudVoiceSelfStatus::WantsToDraw()
{
	CVoiceStatus *voice = GetVoiceStatus();
	// The base test is not called, so the element's hide flags play no part in this answer.
	return voice && voice->IsLocalPlayerSpeaking();
}

void CHudVoiceSelfStatus::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetBackgroundColor(Color(0, 0, 0, 0));
}

void CHudVoiceSelfStatus::PaintContents()
{
	if (!vgui::SurfaceService())
		return;
	int w = 0, h = 0;
	GetExtent(w, h);
	// The box starts half a width left of the panel and still ends at its right edge: w = 32 gives
	// x = -16 and a width of 48. The left corners therefore lie outside the panel.
	DrawBoxTextureCorners(-(w / 2), 0, w + w / 2, h, Color(200, 200, 200, 40), 1.0f, false);
	EnsureTransmitTexture(m_TransmitTexture);
	DrawTransmit(m_TransmitTexture, 0, 0, w, h);
}
