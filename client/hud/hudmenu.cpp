/*
 * Collects a menu's text from one or more "ShowMenu" messages, splits it into measured lines and
 * paints them, then sends the chosen item back as a console command. HandleShowMenu or
 * OpenWithText fills the raw text; ShowCompleteText localises and converts it; LayOutLines stores
 * each line as an offset into the display text, which PaintContents reads. The two text buffers
 * are shared by the whole library, so the lines must be laid out again whenever the display text
 * changes. CloseMenu only starts the closing, and WantsToDraw ends the display once the time has
 * passed.
 */
#include "client/hud/hudmenu.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudtextmessage.h"
#include "client/menus/baseviewport.h"
#include "client/menus/panelsystem.h"
#include "engine/edict.h"
#include "engine/iengineclient.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/isurface.h"
#include "game_shared/core/usermessages.h"
#include "panels/animationcontroller.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/bitbuf.h"

DECLARE_HUDELEMENT(CHudMenu);

namespace
{
// The message's text buffer.
constexpr int kMessageTextSize = 2048;
// Hide bit 64: the menu stays hidden while the HUD hides "need suit" elements.
constexpr int kMenuHideBits = 64;

// The library's one menu text, raw and for display.
char s_RawText[CHudMenu::kMenuTextSize];
wchar s_DisplayText[CHudMenu::kMenuTextSize];

// Copies source after what dest (kMenuTextSize bytes) already holds, cut to
// 511 characters in all.
void AppendCut(char *dest, size_t kept, const char *source)
{
	// The kept length must not exceed kMenuTextSize - 1, or the unsigned subtraction wraps round.
	// At exactly that length there is no room, and only the terminator is written again.
	const size_t room = CHudMenu::kMenuTextSize - 1 - kept;
	const size_t length = strnlen(source, room);
	memcpy(dest + kept, source, length);
	dest[kept + length] = 0;
}

// These accessors give the animation system the address of a member. The cast is unchecked, so
// they may only be registered for the CHudMenu class.
template <float CHudMenu::*Member> void *FloatOf(vgui::Panel *panel)
{
	return &(static_cast<CHudMenu *>(panel)->*Member);
}
template <vgui::FontId CHudMenu::*Member> void *FontOf(vgui::Panel *panel)
{
	return &(static_cast<CHudMenu *>(panel)->*Member);
}
template <Color CHudMenu::*Member> void *ColourOf(vgui::Panel *panel)
{
	return &(static_cast<CHudMenu *>(panel)->*Member);
}

bool DeclareMenuClass()
{
	vgui::ChainPanelMessageMap("CHudMenu", "Panel", &CHudMenu::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudMenu", "Panel", &CHudMenu::StaticClassName);
	const vgui::PanelAnimVarEntry entries[] = {
		{"OpenCloseTime", "m_flOpenCloseTime", "float", "1", &FloatOf<&CHudMenu::m_flOpenCloseTime>},
		{"Blur", "m_flBlur", "float", "0", &FloatOf<&CHudMenu::m_flBlur>},
		// Spelled so in the layout and animation files.
		{"TextScane", "m_flTextScan", "float", "1", &FloatOf<&CHudMenu::m_flTextScan>},
		{"Alpha", "m_flAlphaOverride", "float", "255.0", &FloatOf<&CHudMenu::m_flAlphaOverride>},
		{"SelectionAlpha", "m_flSelectionAlphaOverride", "float", "255.0",
			&FloatOf<&CHudMenu::m_flSelectionAlphaOverride>},
		{"TextFont", "m_hTextFont", "vgui::HFont", "MenuTextFont", &FontOf<&CHudMenu::m_hTextFont>},
		{"ItemFont", "m_hItemFont", "vgui::HFont", "MenuItemFont", &FontOf<&CHudMenu::m_hItemFont>},
		{"ItemFontPulsing", "m_hItemFontPulsing", "vgui::HFont", "MenuItemFontPulsing",
			&FontOf<&CHudMenu::m_hItemFontPulsing>},
		{"MenuColor", "m_MenuColor", "Color", "MenuColor", &ColourOf<&CHudMenu::m_MenuColor>},
		{"MenuItemColor", "m_ItemColor", "Color", "ItemColor", &ColourOf<&CHudMenu::m_ItemColor>},
		{"MenuBoxColor", "m_BoxColor", "Color", "MenuBoxBg", &ColourOf<&CHudMenu::m_BoxColor>},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudMenu", entry);
	return true;
}

vgui::Panel *ViewportPanel()
{
	return ActiveClientMode ? ActiveClientMode->GetViewportPanel() : nullptr;
}

void PlayMenuSequence(const char *name)
{
	if (ActiveClientMode)
	{
		if (vgui::AnimationController *animator = ActiveClientMode->GetViewportAnimator())
			animator->PlaySequence(name);
	}
}

// The characters of an item line shown while the text scan runs from 0 to
// 1 (truncated); a scan outside that range shows the whole line or nothing,
// never characters beyond it.
int ScannedLength(int length, float scan)
{
	// Written as a negation so that a NaN scan also shows nothing. A line of 10 characters at scan
	// 0.35 shows 3.
	if (!(scan > 0.0f))
		return 0;
	return scan >= 1.0f ? length : static_cast<int>(length * scan);
}

float RealTime()
{
	return gpGlobals ? gpGlobals->m_flRealTime : 0.0f;
}

// The decimal number at text (leading blanks and a sign as "%d" takes
// them); false, and number untouched, without digits.
bool ReadItemNumber(const wchar *text, const wchar *end, int &number)
{
	while (text < end && (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r'))
		++text;
	bool negative = false;
	if (text < end && (*text == '-' || *text == '+'))
		negative = *text++ == '-';
	if (text >= end || *text < '0' || *text > '9')
		return false;
	long long value = 0;
	for (; text < end && *text >= '0' && *text <= '9'; ++text)
	{
		// Stops adding digits once the value is past INT_MAX, so a long long cannot overflow; the
		// remaining digits are still stepped over. The result is then clamped, so "99999999999"
		// reads as INT_MAX.
		if (value <= INT_MAX)
			value = value * 10 + (*text - '0');
	}
	value = negative ? -value : value;
	number = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
	return true;
}
} // namespace

char *ConvertReturnsToNewlines(char *text)
{
	// LayOutLines breaks lines at newlines only. A "\r\n" pair becomes two newlines, and the empty
	// line between them is dropped there. A null text is returned as it is.
	for (char *c = text; c && *c; ++c)
	{
		if (*c == '\r')
			*c = '\n';
	}
	return text;
}

CHudMenu::CHudMenu(const char *elementName) : CHudElement(elementName), vgui::Panel(ViewportPanel(), "HudMenu")
{
	static bool s_Declared = DeclareMenuClass();
	(void)s_Declared;
	SetHideFlags(kMenuHideBits);
}

CHudMenu::~CHudMenu()
{
	m_Lines.Purge();
}

vgui::PanelMessageMap *CHudMenu::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudMenu");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudMenu::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudMenu");
	return s_pMap;
}

const char *CHudMenu::RawText()
{
	return s_RawText;
}

const wchar *CHudMenu::DisplayText()
{
	return s_DisplayText;
}

void CHudMenu::HandleShowMenuMessage(CBitReader &message)
{
	if (auto *menu = dynamic_cast<CHudMenu *>(gHUD.FindHudElement("CHudMenu")))
		menu->HandleShowMenu(message);
}

void CHudMenu::InitElement()
{
	if (g_pUserMessageRegistry && g_pUserMessageRegistry->FindUserMessageIndex("ShowMenu") >= 0)
		g_pUserMessageRegistry->HookMessage("ShowMenu", &CHudMenu::HandleShowMenuMessage);
	m_bMenuTakesInput = false;
	m_bMenuDisplayed = false;
	m_bitsValidSlots = 0;
	m_Lines.RemoveAll();
	m_nMaxPixels = 0;
	m_nHeight = 0;
	ResetElement();
}

void CHudMenu::ResetElement()
{
	// Drops any text collected so far and the wait for more, so the next message starts a new
	// text. A menu already on display keeps its laid-out lines.
	s_RawText[0] = 0;
	m_fWaitingForMore = 0;
}

bool CHudMenu::WantsToDraw()
{
	if (!CHudElement::WantsToDraw() || !m_bMenuDisplayed)
		return false;
	// This query also changes state: it is where a timed or closing menu stops being displayed. A
	// negative time means no time limit.
	if (m_flShutoffTime > 0.0f && m_flShutoffTime <= RealTime())
	{
		m_bMenuDisplayed = false;
		return false;
	}
	return true;
}

void CHudMenu::HandleShowMenu(CBitReader &message)
{
	// Bit 0 stands for item 1, so 0x3FF allows items 1 to 10. The cast extends the sign, so a word
	// with bit 15 set also sets bits 16 to 31.
	const int validSlots = static_cast<short>(message.ReadWord());
	const int displayTime = message.ReadChar();
	const int moreToCome = message.ReadByte();

	// A time of 10 with the default open and close time of 1 ends the menu 11 seconds from now;
	// zero or a negative time leaves it open.
	m_flShutoffTime = displayTime > 0 ? RealTime() + displayTime + m_flOpenCloseTime : -1.0f;
	m_bitsValidSlots = validSlots;
	// No valid slots means close. The text is not read, and CloseMenu replaces the shutoff time
	// set above.
	if (validSlots == 0)
	{
		CloseMenu();
		m_fWaitingForMore = moreToCome;
		return;
	}

	char text[kMessageTextSize];
	message.ReadText(text, sizeof(text));
	// The flag still holds the previous message's value here: if that one announced more, this
	// text is appended, otherwise it starts over. The flag may therefore be updated only after
	// this line.
	AppendCut(s_RawText, m_fWaitingForMore ? strlen(s_RawText) : 0, text);

	if (!moreToCome)
		ShowCompleteText();
	m_bMenuDisplayed = true;
	m_bMenuTakesInput = true;
	m_fWaitingForMore = moreToCome;
}

void CHudMenu::OpenWithText(const char *text, int validSlots)
{
	// A menu opened from code has no time limit, and it abandons any partly received message.
	m_flShutoffTime = -1.0f;
	m_bitsValidSlots = validSlots;
	m_fWaitingForMore = 0;
	AppendCut(s_RawText, 0, text ? text : "");
	ShowCompleteText();
	m_bMenuDisplayed = true;
	m_bMenuTakesInput = true;
}

void CHudMenu::ShowCompleteText()
{
	PlayMenuSequence("MenuOpen");
	// -1 means nothing is chosen yet, so no line glows in PaintContents.
	m_nSelectedItem = -1;

	char localised[kMenuTextSize];
	const char *expanded = g_pHudTextMessage->LocaliseTextBuffered(s_RawText);
	// Copied to a local buffer because the carriage returns are replaced in place.
	AppendCut(localised, 0, expanded);
	ConvertReturnsToNewlines(localised);

	s_DisplayText[0] = 0;
	if (vgui::ILocalize *localize = vgui::LocalizeService())
		localize->ConvertANSIToUnicode(localised, s_DisplayText, sizeof(s_DisplayText));
	else
	{
		// Without the service each byte stands for itself.
		int i = 0;
		// The unsigned cast keeps bytes above 127 positive: 0xE9 becomes 233 instead of being
		// sign-extended.
		for (; localised[i] && i < kMenuTextSize - 1; ++i)
			s_DisplayText[i] = static_cast<unsigned char>(localised[i]);
		s_DisplayText[i] = 0;
	}
	LayOutLines();
}

void CHudMenu::LayOutLines()
{
	m_Lines.RemoveAll();
	m_nMaxPixels = 0;
	m_nHeight = 0;

	const wchar *text = s_DisplayText;
	const wchar *const end = text + kMenuTextSize;
	int item = 0;
	int i = 0;
	// "->1. Yes\nNo" gives the line "1. Yes" (item 1, start 2, length 6) and the line "No" (item
	// 0, start 9, length 2). Only the arrow is skipped, so the number stays in the visible text.
	// An arrow counts only at the start of a line; further along it is ordinary text.
	while (i < kMenuTextSize && text[i] != 0)
	{
		if (text[i] == '-' && i + 1 < kMenuTextSize && text[i + 1] == '>')
		{
			ReadItemNumber(text + i + 2, end, item);
			i += 2;
			continue;
		}
		const int start = i;
		while (i < kMenuTextSize - 1 && text[i] != 0 && text[i] != '\n')
			++i;
		// Empty lines are not stored, so they take no height.
		if (i > start)
		{
			MenuLine line{item, start, i - start, 0, 0};
			m_Lines.AddToTail(line);
		}
		item = 0;
		// Reached at the terminator or at the last cell of the buffer; either way there is no
		// further line.
		if (text[i] != '\n')
			break;
		++i;
	}

	vgui::ISurface *surface = vgui::SurfaceService();
	for (int l = 0; l < m_Lines.Count(); ++l)
	{
		MenuLine &line = m_Lines[l];
		// Item 0 marks plain text, so a line marked "->0" is measured and painted as text too.
		const vgui::FontId font = line.m_nItem ? m_hItemFont : m_hTextFont;
		int width = 0;
		for (int c = 0; surface && c < line.m_nLength; ++c)
			width += surface->GetCharacterWidth(font, text[line.m_nStart + c]);
		line.m_nWidth = width;
		line.m_nHeight = surface ? surface->GetFontTall(font) : 0;
		if (width > m_nMaxPixels)
			m_nMaxPixels = width;
		m_nHeight += line.m_nHeight;
	}
}

void CHudMenu::ChooseItem(int item)
{
	if (item < 1)
		return;
	// The modulo keeps the shift below 32, and the unsigned type keeps bit 31 well defined. Item
	// 10 tests bit 9.
	const unsigned bit = 1u << ((item - 1) % 32);
	if (!(static_cast<unsigned>(m_bitsValidSlots) & bit))
		return;

	char command[32];
	snprintf(command, sizeof(command), "menuselect %d\n", item);
	if (engine)
		engine->ClientCmd(command);

	// The menu stays on screen while it closes, so PaintContents can still make this line glow.
	m_nSelectedItem = item;
	PlayMenuSequence("MenuPulse");
	CloseMenu();
}

void CHudMenu::CloseMenu()
{
	// Input ends at once, but m_bMenuDisplayed stays set for m_flOpenCloseTime more seconds so
	// that the closing animation can be seen.
	m_bMenuTakesInput = false;
	m_flShutoffTime = RealTime() + m_flOpenCloseTime;
	PlayMenuSequence("MenuClose");
}

void CHudMenu::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
	int x, y;
	GetPlace(x, y);
	int width, height;
	GetHudSize(width, height);
	// Takes the full HUD width and reaches from the layout's y to the bottom: y 100 on a HUD 480
	// high gives a height of 380.
	PlaceAndResize(0, y, width, height - y);
	// The fonts may have changed.
	LayOutLines();
}

void CHudMenu::DrawTextRun(const wchar *text, int length, vgui::FontId font, int x, int y)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	// The colour is left to the caller. The position is set once, and each character drawn moves
	// it along.
	surface->DrawSetTextFont(font);
	surface->DrawSetTextPos(x, y);
	for (int i = 0; i < length; ++i)
		surface->DrawUnicodeChar(text[i]);
}

void CHudMenu::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!m_bMenuDisplayed || !surface)
		return;

	int screenWidth, screenHeight;
	GetHudSize(screenWidth, screenHeight);
	const int x = 20;
	const int boxHeight = m_nHeight + 20;
	// Centres the box with a margin of 10 around the text. On a screen 480 high, lines totalling
	// 100 give a box of 120; the text starts at 180 and the box runs from 170 to 290.
	int y = static_cast<int>((screenHeight - boxHeight) * 0.5f);

	const float alphaScale = m_flSelectionAlphaOverride / 255.0f;
	DrawBoxTextureCorners(10, y - 10, m_nMaxPixels + 20, boxHeight, m_BoxColor, alphaScale, false);

	// Only the alpha is scaled, so 255 in m_flSelectionAlphaOverride leaves the scheme's colours
	// as they are.
	auto scaled = [](Color colour, float scale) {
		return Color(colour.r(), colour.g(), colour.b(), static_cast<int>(colour.a() * scale));
	};
	const Color itemColour = scaled(m_ItemColor, alphaScale);
	const Color menuColour = scaled(m_MenuColor, alphaScale);

	for (int l = 0; l < m_Lines.Count(); ++l)
	{
		const MenuLine &line = m_Lines[l];
		const bool isItem = line.m_nItem != 0;
		const Color colour = isItem ? itemColour : menuColour;
		surface->DrawSetTextColor(colour);
		// Only item lines are revealed by the text scan; plain text shows in full from the start.
		const int length = isItem ? ScannedLength(line.m_nLength, m_flTextScan) : line.m_nLength;
		const wchar *run = s_DisplayText + line.m_nStart;
		const vgui::FontId font = isItem ? m_hItemFont : m_hTextFont;
		DrawTextRun(run, length, font, x, y);

		if (isItem && m_nSelectedItem >= 0 && line.m_nItem == m_nSelectedItem)
		{
			// The glow: one full pass per whole unit of blur, then the rest
			// as a faded pass.
			for (float f = m_flBlur; f > 0.0f; f -= 1.0f)
			{
				// A blur of 2.3 draws two passes at full colour and a third at about 0.3 of its
				// alpha. The next line sets its own colour, so the fading does not carry over.
				if (f < 1.0f)
					surface->DrawSetTextColor(scaled(colour, f));
				DrawTextRun(run, length, m_hItemFontPulsing, x, y);
				// A blur too large to count down by one would never end.
				if (f - 1.0f == f)
					break;
			}
		}
		y += line.m_nHeight;
	}
}
