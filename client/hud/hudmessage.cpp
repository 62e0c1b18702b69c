/*
 * Collects named text messages from server user messages and the engine, and each frame works out
 * the place, colour and alpha of their characters for the g_pTextMessage overlay. The static hooks
 * find the live element and pass the reader on; AddMessage then stores a record pointer and the
 * current clock in a free slot. PaintContents frees expired slots and calls DrawMessage for the
 * others, which measures the text, lets BeginScan set the fade and calls ScanNextChar once per
 * drawn character, in order. These steps share m_Scan, so one message must be finished before the
 * next begins.
 */
#include "client/hud/hudmessage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "client/hud/hudshared.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudtextmessage.h"
#include "client/hud/hudtexture.h"
#include "client/menus/overlaytext.h"
#include "client/menus/panelsystem.h"
#include "client/view/vieweffects.h"
#include "engine/edict.h"
#include "engine/textmessage.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "game_shared/core/usermessages.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

DECLARE_HUDELEMENT(CHudMessage);

namespace
{
constexpr int kNetworkChannels = 6;
// Both the read limit and the number of bytes copied into a channel record's buffer, so raising it
// needs an engine buffer at least as large.
constexpr int kChannelTextSize = 512;
constexpr int kMaxLineCharacters = 511;
// Wide characters in the 2048-byte text buffer.
constexpr int kWideTextLength = 2048 / static_cast<int>(sizeof(wchar));



// A blend or fade value as an int within 0..255 (the float may be anything
// the times give, even far outside the int range).
int ClampedByte(float value)
{
	// The negated test also sends NaN to 0, since every comparison with NaN is false; converting
	// NaN or an out-of-range float to int is undefined.
	if (!(value > 0.0f))
		return 0;
	return value >= 255.0f ? 255 : static_cast<int>(value);
}

// The same truncation without the 0..255 clamp, held to the int range.
int TruncatedInt(float value)
{
	if (std::isnan(value))
		return 0;
	// 2147483520 is the largest float below 2^31, so anything short of it converts without
	// overflow.
	if (value >= 2147483520.0f)
		return INT_MAX;
	if (value <= -2147483520.0f)
		return INT_MIN;
	return static_cast<int>(value);
}

bool AllFinite(std::initializer_list<float> values)
{
	for (float value : values)
	{
		if (!std::isfinite(value))
			return false;
	}
	return true;
}

const char *ChannelName(int channel)
{
	// The index is not checked here and must be 0 to 5. The strings are static, so HandleHudMsg
	// may store the pointer in a record.
	static const char *const kNames[kNetworkChannels] = {"__NETMESSAGE__1", "__NETMESSAGE__2", "__NETMESSAGE__3",
		"__NETMESSAGE__4", "__NETMESSAGE__5", "__NETMESSAGE__6"};
	return kNames[channel];
}

CHudMessage *FindElement()
{
	return dynamic_cast<CHudMessage *>(gHUD.FindHudElement("CHudMessage"));
}
} // namespace

CHudMessage::CHudMessage(const char *elementName) : CHudElement(elementName), vgui::Panel(HudViewportPanel(), "HudMessage")
{
	static bool s_Registered = vgui::ChainPanelMessageMap("CHudMessage", "Panel", &CHudMessage::StaticClassName);
	(void)s_Registered;
}

vgui::PanelMessageMap *CHudMessage::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudMessage");
	return s_pMap;
}

void CHudMessage::InitElement()
{
	if (g_pUserMessageRegistry)
	{
		// The hooks are static members with no object of their own, so each looks the element up
		// when a message arrives.
		g_pUserMessageRegistry->HookMessage("HudText", &CHudMessage::HandleHudTextMessage);
		g_pUserMessageRegistry->HookMessage("GameTitle", &CHudMessage::HandleGameTitleMessage);
		g_pUserMessageRegistry->HookMessage("HudMsg", &CHudMessage::HandleHudMsgMessage);
	}
	ResetElement();
}

void CHudMessage::InitForVideoMode()
{
	m_pIconTitleHalf = gHUD.LookupIcon("title_half");
	m_pIconTitleLife = gHUD.LookupIcon("title_life");
}

void CHudMessage::ResetElement()
{
	// Null pointers are what mark the slots as free; the records are not deleted. m_Scan and the
	// icons keep their values.
	std::fill(std::begin(m_pMessages), std::end(m_pMessages), nullptr);
	std::fill(std::begin(m_flStartTime), std::end(m_flStartTime), 0.0f);
	m_flGameTitleTime = 0.0f;
	m_pGameTitle = nullptr;
	m_bHaveMessage = false;
}

bool CHudMessage::WantsToDraw()
{
	return CHudElement::WantsToDraw() && m_bHaveMessage;
}

void CHudMessage::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
}

void CHudMessage::HandleHudTextMessage(CBitReader &message)
{
	if (CHudMessage *element = FindElement())
		element->HandleHudText(message);
}

void CHudMessage::HandleGameTitleMessage(CBitReader &message)
{
	if (CHudMessage *element = FindElement())
		element->HandleGameTitle(message);
}

void CHudMessage::HandleHudMsgMessage(CBitReader &message)
{
	if (CHudMessage *element = FindElement())
		element->HandleHudMsg(message);
}

void CHudMessage::AddMessage(const char *name)
{
	if (!name)
		return;
	if (name[0] == '#')
		++name;
	for (int i = 0; i < kMaxMessages; ++i)
	{
		if (m_pMessages[i])
			continue;
		// The slot keeps a pointer, not a copy, so a later change to the record shows in a message
		// already running. A null result leaves the slot free, and the start time beside it is
		// ignored.
		m_pMessages[i] = TextMessageGet(name);
		m_flStartTime[i] = HudCurTime();
		break;
	}
	// PaintContents uses this as the last known clock when it moves start times. The flag below
	// goes up even if no slot was filled; the next paint then draws nothing and lowers it.
	m_Scan.time = HudCurTime();
	m_bHaveMessage = true;
}

void CHudMessage::HandleHudText(CBitReader &message)
{
	char name[2048];
	message.ReadText(name, sizeof(name));
	AddMessage(name);
}

void CHudMessage::HandleGameTitle(CBitReader &message)
{
	(void)message;
	// Without this record the pointer is null and the paint code skips the title, but the black
	// fade below is still requested.
	m_pGameTitle = TextMessageGet("GAMETITLE");
	if (m_pGameTitle)
	{
		m_flGameTitleTime = HudCurTime();
		m_bHaveMessage = true;
	}
	ScreenFadeRecord fade{};
	fade.duration = 2560;
	fade.holdTime = 512;
	fade.fadeFlags = FFADE_IN | FFADE_PURGE;
	fade.r = fade.g = fade.b = 0;
	fade.a = 255;
	if (vieweffects)
		vieweffects->HandleFade(fade);
	Msg("%i gametitle fade\n", gpGlobals ? gpGlobals->m_nFrameCount : 0);
}

void CHudMessage::HandleHudMsg(CBitReader &message)
{
	// The remainder keeps the index in range: a byte of 7 gives 1, the record "__NETMESSAGE__2".
	const int channel = message.ReadByte() % kNetworkChannels;
	auto *record = const_cast<TextMessageRecord *>(TextMessageGet(ChannelName(channel)));
	if (!record || !record->pMessage)
		return;
	// Reading into a copy leaves the live record untouched if the message is dropped, and fields
	// the message does not carry, such as the font name, keep their values. The reads must stay in
	// the order the sender writes.
	TextMessageRecord read = *record;
	read.x = message.ReadFloat();
	read.y = message.ReadFloat();
	read.r1 = static_cast<unsigned char>(message.ReadByte());
	read.g1 = static_cast<unsigned char>(message.ReadByte());
	read.b1 = static_cast<unsigned char>(message.ReadByte());
	read.a1 = static_cast<unsigned char>(message.ReadByte());
	read.r2 = static_cast<unsigned char>(message.ReadByte());
	read.g2 = static_cast<unsigned char>(message.ReadByte());
	read.b2 = static_cast<unsigned char>(message.ReadByte());
	read.a2 = static_cast<unsigned char>(message.ReadByte());
	read.effect = message.ReadByte();
	read.fadein = message.ReadFloat();
	read.fadeout = message.ReadFloat();
	read.holdtime = message.ReadFloat();
	read.fxtime = message.ReadFloat();
	char text[kChannelTextSize];
	message.ReadText(text, sizeof(text));
	// Positions and times that are not numbers could not be laid out or
	// timed: the message is dropped and the channel keeps what it held.
	if (!AllFinite({read.x, read.y, read.fadein, read.fadeout, read.holdtime, read.fxtime}))
		return;
	read.pName = ChannelName(channel);
	// The channel records are the engine's, each with a text buffer of 512
	// bytes for the client to fill.
	read.pMessage = record->pMessage;
	*record = read;
	memcpy(const_cast<char *>(record->pMessage), text, sizeof(text));
	AddMessage(ChannelName(channel));
}

float CHudMessage::TitleBrightness(float fadeIn, float fadeOut, float hold, float local)
{
	const float fadeTime = fadeIn + hold;
	if (local < 0.0f)
		return 0.0f;
	// local is at least 0 here, so fadeIn is above 0 and the division is never by zero. With
	// fadeIn 2 and local 0.5 the result is 1 - 1.5 / 2 = 0.25.
	if (local < fadeIn)
		return 1.0f - (fadeIn - local) / fadeIn;
	// Past the end of the fade-out this goes below 0, which ClampedByte later turns into alpha 0.
	if (local > fadeTime)
		return fadeOut > 0.0f ? 1.0f - (local - fadeTime) / fadeOut : 0.0f;
	return 1.0f;
}

// A line of size w in a block of size t along a screen side of size
// screen: -1 centres the line, another negative fraction puts the block's
// far edge there, a positive one its near edge; then held inside the screen.
static int PlaceOnScreen(float fraction, int w, int t, int screen)
{
	// The wider type keeps the sums with t and w from overflowing when TruncatedInt returns a
	// limit of int. On a screen 1280 wide, 0.25 gives 320, and -0.25 with a block of 300 gives 960
	// - 300 = 660.
	long long result;
	if (fraction == -1.0f)
		result = (screen - w) / 2;
	else if (fraction < 0.0f)
		result = static_cast<long long>(TruncatedInt((1.0f + fraction) * screen)) - t;
	else
		result = TruncatedInt(fraction * screen);
	if (result + w > screen)
		result = screen - w;
	else if (result < 0)
		result = 0;
	return static_cast<int>(result);
}

int CHudMessage::ComputeX(float x, int w, int t)
{
	int screenWidth = 0, screenHeight = 0;
	GetHudSize(screenWidth, screenHeight);
	// Each line has its own width w but shares the block width t, so with a negative fraction
	// other than -1 the lines start at the same x unless the screen edge moves one.
	return PlaceOnScreen(x, w, t, screenWidth);
}

int CHudMessage::ComputeY(float y, int h)
{
	int screenWidth = 0, screenHeight = 0;
	GetHudSize(screenWidth, screenHeight);
	return PlaceOnScreen(y, h, h, screenHeight);
}

int CHudMessage::CharWidth(wchar character)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	return surface ? surface->GetCharacterWidth(m_Scan.font, character) : 0;
}

int CHudMessage::FontTall()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	return surface ? surface->GetFontTall(m_Scan.font) : 0;
}

void CHudMessage::UseSchemeFont(const char *fontName)
{
	vgui::ISchemeManager *schemes = vgui::SchemeService();
	vgui::IScheme *scheme = schemes ? schemes->GetIScheme(schemes->GetDefaultScheme()) : nullptr;
	if (!scheme)
		return;
	const vgui::FontId font = scheme->GetFont(fontName, false);
	// The overlay and m_Scan must hold the same font, or the measured widths would not match the
	// characters drawn.
	g_pTextMessage->SetFont(font);
	m_Scan.font = font;
}

void CHudMessage::BeginScan(const TextMessageRecord *record, float time)
{
	// fadeBlend runs from 0, fully visible, to 255, gone. For effects 0 and 1 with fadein 0.5 and
	// time 0.125 it is 0.375 * 2 * 255, cut to 191, which DrawMessage turns into alpha 64.
	switch (record->effect)
	{
	case 0:
	case 1:
		m_Scan.fadeTime = record->fadein + record->holdtime;
		// A fade-in of no length has faded in already.
		if (time < record->fadein && record->fadein > 0.0f)
			m_Scan.fadeBlend = ClampedByte((record->fadein - time) * (1.0f / record->fadein) * 255.0f);
		else if (time <= m_Scan.fadeTime)
			m_Scan.fadeBlend = 0;
		else if (record->fadeout > 0.0f)
			m_Scan.fadeBlend = ClampedByte((time - m_Scan.fadeTime) / record->fadeout * 255.0f);
		else
			m_Scan.fadeBlend = 255;
		m_Scan.charTime = 0.0f;
		break;
	case 2:
		// Effect 2 takes fadein as the delay per character, so the hold starts after the last one.
		// m_Scan.length must be set before this call.
		m_Scan.fadeTime = record->fadein * m_Scan.length + record->holdtime;
		if (time > m_Scan.fadeTime && record->fadeout > 0.0f)
			m_Scan.fadeBlend = ClampedByte((time - m_Scan.fadeTime) / record->fadeout * 255.0f);
		else
			m_Scan.fadeBlend = 0;
		break;
	}
	m_Scan.font = gHUD.CenterPrintFont();
	if (record->pVGuiSchemeFontName && record->pVGuiSchemeFontName[0])
		UseSchemeFont(record->pVGuiSchemeFontName);
}

void CHudMessage::ScanNextChar()
{
	const TextMessageRecord *record = m_Scan.pMessage;
	int srcRed = record->r1, srcGreen = record->g1, srcBlue = record->b1;
	int destRed = 0, destGreen = 0, destBlue = 0;
	int blend = 0;
	switch (record->effect)
	{
	case 0:
	case 1:
		blend = m_Scan.fadeBlend;
		break;
	case 2:
		// Each call adds one character's delay, so charTime must start at 0 and calls must follow
		// the text: with fadein 0.1 the third character appears at 0.3 seconds.
		m_Scan.charTime += record->fadein;
		if (m_Scan.charTime > m_Scan.time)
		{
			// Not written yet: black.
			srcRed = srcGreen = srcBlue = 0;
			blend = 0;
		}
		else
		{
			const float delta = m_Scan.time - m_Scan.charTime;
			if (m_Scan.time > m_Scan.fadeTime)
				blend = m_Scan.fadeBlend;
			else if (delta > record->fxtime || record->fxtime <= 0.0f)
				blend = 0;
			else
			{
				destRed = record->r2;
				destGreen = record->g2;
				destBlue = record->b2;
				// Moves from the second colour to the first as the character ages: with fxtime 0.5
				// and delta 0.25 the blend is 255 - 128 = 127, about half of each.
				blend = 255 - ClampedByte(delta * (1.0f / record->fxtime) * 255.0f + 0.5f);
			}
		}
		break;
	}
	blend = std::clamp(blend, 0, 255);
	// The weights sum to 255 but the shift divides by 256, so a red of 255 at blend 0 comes out as
	// 254.
	m_Scan.r = (srcRed * (255 - blend) + destRed * blend) >> 8;
	m_Scan.g = (srcGreen * (255 - blend) + destGreen * blend) >> 8;
	m_Scan.b = (srcBlue * (255 - blend) + destBlue * blend) >> 8;
}

void CHudMessage::DrawMessage(const TextMessageRecord *record, float time)
{
	// The text: the record's, its last character dropped when it is a
	// control character, localised when it names a token.
	char copy[2048];
	snprintf(copy, sizeof(copy), "%s", record->pMessage ? record->pMessage : "");
	const size_t length = strlen(copy);
	// Where char is signed, bytes of 128 and up would count as below 32 without the cast and be
	// cut off.
	if (length > 0 && static_cast<unsigned char>(copy[length - 1]) < 32)
		copy[length - 1] = '\0';
	wchar text[kWideTextLength];
	text[0] = 0;
	vgui::ILocalize *localize = vgui::LocalizeService();
	const wchar *token = localize ? localize->Find(copy) : nullptr;
	if (token)
	{
		int i = 0;
		for (; token[i] && i < kWideTextLength - 1; ++i)
			text[i] = token[i];
		text[i] = 0;
	}
	else if (localize)
		localize->ConvertANSIToUnicode(copy, text, sizeof(text));
	else
	{
		int i = 0;
		for (; copy[i] && i < kWideTextLength - 1; ++i)
			text[i] = static_cast<unsigned char>(copy[i]);
		text[i] = 0;
	}

	m_Scan.time = time;
	m_Scan.pMessage = record;
	m_Scan.lines = 1;
	m_Scan.totalWidth = 0;
	m_Scan.fontName = record->pVGuiSchemeFontName ? record->pVGuiSchemeFontName : "";
	// The block's widest line, measured in the font the last message left.
	int walked = 0;
	int lineWidth = 0;
	for (const wchar *c = text; *c; ++c, ++walked)
	{
		if (*c == '\n')
		{
			++m_Scan.lines;
			m_Scan.totalWidth = std::max(m_Scan.totalWidth, lineWidth);
			lineWidth = 0;
		}
		else
			lineWidth += CharWidth(*c);
	}
	m_Scan.totalWidth = std::max(m_Scan.totalWidth, lineWidth);
	// Newlines are counted too, so in effect 2 each one puts the end of the hold off by one
	// fadein.
	m_Scan.length = walked;

	m_Scan.totalHeight = m_Scan.lines * FontTall();
	m_Scan.y = ComputeY(record->y, m_Scan.totalHeight);
	m_Scan.charTime = 0.0f;
	BeginScan(record, time);

	const wchar *line = text;
	while (*line)
	{
		wchar lineText[kMaxLineCharacters + 1];
		int count = 0;
		int width = 0;
		const wchar *c = line;
		for (; *c && *c != '\n'; ++c)
		{
			// Characters beyond the limit add no width, but the scan still runs to the newline so
			// that the next line starts in the right place.
			if (count < kMaxLineCharacters)
			{
				lineText[count++] = *c;
				width += CharWidth(*c);
			}
		}
		lineText[count] = 0;
		m_Scan.lineLength = count;
		m_Scan.width = width;
		m_Scan.x = ComputeX(record->x, width, m_Scan.totalWidth);
		g_pTextMessage->SetPosition(m_Scan.x, m_Scan.y);
		m_Scan.fadeBlend = std::min(m_Scan.fadeBlend, 255);
		for (int i = 0; i < count; ++i)
		{
			ScanNextChar();
			g_pTextMessage->AddCharacter(m_Scan.r, m_Scan.g, m_Scan.b, 255 - m_Scan.fadeBlend, lineText[i]);
		}
		m_Scan.y += FontTall();
		// Steps over the newline, or stays on the terminator and ends the loop. An empty line
		// draws nothing but has still moved y down.
		line = *c ? c + 1 : c;
	}
	// Takes a scheme font off the overlay again, so that it does not carry over to the next
	// message.
	g_pTextMessage->SetDefaultFont();
}

void CHudMessage::PaintContents()
{
	const float now = HudCurTime();
	int drawn = 0;

	if (m_flGameTitleTime > 0.0f && m_pGameTitle)
	{
		const float local = now - m_flGameTitleTime;
		// local was taken before this correction, so a start ahead of the clock gives a negative
		// local and alpha 0 for this frame; the next frame counts from the new start.
		if (m_flGameTitleTime > now)
			m_flGameTitleTime = now;
		if (local > m_pGameTitle->fadein + m_pGameTitle->holdtime + m_pGameTitle->fadeout)
			m_flGameTitleTime = 0.0f;
		else if (m_pIconTitleHalf && m_pIconTitleLife)
		{
			const float brightness = TitleBrightness(
				m_pGameTitle->fadein, m_pGameTitle->fadeout, m_pGameTitle->holdtime, local);
			const int halfWidth = m_pIconTitleHalf->Width();
			const int fullWidth = halfWidth + m_pIconTitleLife->Width();
			const int height = m_pIconTitleHalf->Height();
			// The two icons are placed as one piece of fullWidth, so centring and the screen
			// limits apply to the pair.
			const int x = ComputeX(m_pGameTitle->x, fullWidth, fullWidth);
			const int y = ComputeY(m_pGameTitle->y, height);
			const Color colour(m_pGameTitle->r1, m_pGameTitle->g1, m_pGameTitle->b1,
				ClampedByte(brightness * 255.0f));
			m_pIconTitleHalf->DrawAt(x, y, colour);
			m_pIconTitleLife->DrawAt(x + halfWidth, y, colour);
			drawn = 1;
		}
	}

	// After a level transition the start times lie ahead of the clock.
	for (int i = 0; i < kMaxMessages; ++i)
	{
		if (m_pMessages[i] && m_flStartTime[i] > now)
			m_flStartTime[i] = now + m_Scan.time - m_flStartTime[i] + 0.2f;
	}

	for (int i = 0; i < kMaxMessages; ++i)
	{
		const TextMessageRecord *record = m_pMessages[i];
		if (!record)
			continue;
		// An effect other than 0, 1 or 2 leaves this at 0, so its slot is freed once the clock is
		// past 0.
		float endTime = 0.0f;
		switch (record->effect)
		{
		case 0:
		case 1:
			endTime = m_flStartTime[i] + record->fadein + record->fadeout + record->holdtime;
			break;
		case 2:
			// With 20 bytes of text, fadein 0.05, fadeout 0.5 and holdtime 2, the message ends 3.5
			// seconds after its start.
			endTime = m_flStartTime[i] + record->fadein * static_cast<float>(strlen(record->pMessage ? record->pMessage : "")) +
					  record->fadeout + record->holdtime;
			break;
		}
		if (now <= endTime)
		{
			DrawMessage(record, now - m_flStartTime[i]);
			++drawn;
		}
		else
			m_pMessages[i] = nullptr;
	}

	// DrawMessage left a time relative to a message's start here; the shift of start times in the
	// next paint needs the clock.
	m_Scan.time = now;
	if (!drawn)
		m_bHaveMessage = false;
}

void ShowHudMessageText(const char *name)
{
	CHudMessage *element = FindElement();
	if (!element)
		return;
	if (name)
		element->AddMessage(name);
	else
		element->ResetElement();
}
