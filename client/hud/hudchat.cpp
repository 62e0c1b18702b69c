/*
 * Turns the server's chat and text messages into coloured chat lines, console output or
 * centre-screen text. The static hooks installed by InitElement find the live chat element and
 * pass it the message; HandleSayText sends a player's words to ChatPrintf, while HandleTextMsg
 * builds one text from a format and four parameters and routes it by destination. ChatPrintf takes
 * a free line, or frees the oldest, and records where the sender's name ends and its colour, which
 * the line's UpdateFade later uses to rebuild the text with a falling alpha.
 */
#include "client/hud/hudchat.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/hud/hud.h"
#include "client/hud/hudshared.h"
#include "client/hud/hudtextmessage.h"
#include "client/menus/overlaytext.h"
#include "client/world/igameresources.h"
#include "engine/iengineclient.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/util/recipientfilter.h"
#include "panels/controls.h"
#include "panels/label.h"
#include "panels/messagemap.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"

DECLARE_HUDELEMENT(CHudChat);

ConVar cl_showtextmsg("cl_showtextmsg", "1", 0, "Enable/disable text messages printing on the screen.");

namespace
{
const Color kOrange(255, 178, 0, 255);
constexpr int kNameAndTextMax = 63;
// Wide characters of the 256-byte and 512-byte buffers.
constexpr int kParamLength = 256 / static_cast<int>(sizeof(wchar));
constexpr int kMessageLength = 512 / static_cast<int>(sizeof(wchar));





// The message with "%s1" .. "%s4" replaced by the parameters, cut to fit.
void ConstructMessage(wchar *out, int length, const wchar *format, const wchar *const params[4])
{
	// The length counts characters and includes the terminator. With "Bob" as the first parameter,
	// "%s1 joined" becomes "Bob joined"; "%s5" is copied as it stands. Inserted parameters are not
	// scanned again, so a "%s2" inside one stays literal.
	int n = 0;
	for (const wchar *c = format; *c && n < length - 1;)
	{
		if (c[0] == '%' && c[1] == 's' && c[2] >= '1' && c[2] <= '4')
		{
			for (const wchar *p = params[c[2] - '1']; *p && n < length - 1; ++p)
				out[n++] = *p;
			c += 3;
			continue;
		}
		out[n++] = *c++;
	}
	out[n] = 0;
}

// "\n" appended unless the text ends in a line break; "\r" becomes "\n".
void EndLine(char *text, int size)
{
	// The line break needs two free bytes, one for itself and one for the terminator; a text that
	// fills the buffer goes without it.
	const size_t length = strlen(text);
	if ((length == 0 || (text[length - 1] != '\n' && text[length - 1] != '\r')) &&
		length + 1 < static_cast<size_t>(size))
	{
		text[length] = '\n';
		text[length + 1] = '\0';
	}
	for (char *c = text; *c; ++c)
	{
		if (*c == '\r')
			*c = '\n';
	}
}
} // namespace

// ---------------------------------------------------------------------------
// CHudChatLine and CHudChatInputLine

void CHudChatLine::ApplyScheme(vgui::IScheme *scheme)
{
	// The base class runs first, so the font, the missing border and the transparent colours set
	// below are the ones that remain.
	CBaseHudChatLine::ApplyScheme(scheme);
	m_hFont = scheme->GetFont("ChatFont", false);
	SetBorderObject(nullptr);
	SetBackgroundColor(Color(0, 0, 0, 0));
	SetForegroundColor(Color(0, 0, 0, 0));
	SetRichFont(m_hFont);
}

void CHudChatLine::UpdateFade()
{
	const float now = HudCurTime();
	const float expire = m_flExpireTime;
	// Outside the last second nothing is rebuilt. With 0.4 seconds left the alpha is 0.4 * 255 =
	// 102.
	if (!(now <= expire && now > expire - 1.0f))
		return;
	const int alpha = static_cast<int>(std::clamp((expire - now) * 255.0f, 0.0f, 255.0f));
	wchar text[4096];
	// The colours are part of the rich text, so the line is copied out, emptied and inserted again
	// with the new alpha.
	CopyWideText(0, text, sizeof(text));
	SetTextFromString("");
	if (m_iNameEnd > 0)
	{
		const int length = WideTextLength(text);
		const int nameEnd = std::min({m_iNameEnd, kNameAndTextMax, length});
		wchar name[kNameAndTextMax + 1];
		std::copy(text, text + nameEnd, name);
		name[nameEnd] = 0;
		InsertColorChange(Color(m_NameColour.r(), m_NameColour.g(), m_NameColour.b(), alpha));
		InsertWideText(name);
		InsertColorChange(Color(kOrange.r(), kOrange.g(), kOrange.b(), alpha));
		InsertWideText(text + std::min(m_iNameEnd, length));
		RequestLayout();
	}
	else
	{
		InsertColorChange(Color(m_TextColour.r(), m_TextColour.g(), m_TextColour.b(), alpha));
		InsertWideText(text);
	}
}

void CHudChatInputLine::ApplyScheme(vgui::IScheme *scheme)
{
	CBaseHudChatInputLine::ApplyScheme(scheme);
	const vgui::FontId font = scheme->GetFont("ChatFont", false);
	m_pPrompt->SetLabelFont(font);
	m_pEntry->SetEntryFont(font);
	// Falls back from the chat's own typing colour to the general panel colour, and to opaque
	// white when the scheme has neither.
	m_pEntry->SetForegroundColor(
		scheme->GetColor("Chat.TypingText", scheme->GetColor("Panel.FgColor", Color(255, 255, 255, 255))));
}

// ---------------------------------------------------------------------------
// CHudChat

CHudChat::CHudChat(const char *elementName) : CBaseHudChat(elementName)
{
	static bool s_Registered = [] {
		vgui::ChainPanelMessageMap("CHudChatLine", "CBaseHudChatLine", [] { return "CHudChatLine"; });
		vgui::ChainPanelMessageMap("CHudChatInputLine", "CBaseHudChatInputLine", [] { return "CHudChatInputLine"; });
		return vgui::ChainPanelMessageMap("CHudChat", "CBaseHudChat", &CHudChat::StaticClassName);
	}();
	(void)s_Registered;
}

vgui::PanelMessageMap *CHudChat::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudChat");
	return s_pMap;
}

void CHudChat::InitElement()
{
	CBaseHudChat::InitElement();
	// Without the registry the element still works for direct ChatPrintf calls, but receives no
	// server messages.
	if (g_pUserMessageRegistry)
	{
		g_pUserMessageRegistry->HookMessage("SayText", &CHudChat::HandleSayTextMessage);
		g_pUserMessageRegistry->HookMessage("TextMsg", &CHudChat::HandleTextMsgMessage);
	}
}

void CHudChat::CreateChatInputLine()
{
	MakeChatInputLine<CHudChatInputLine>();
}

void CHudChat::CreateChatLines()
{
	MakeChatLines<CHudChatLine>();
}

int CHudChat::ChatInputOffset()
{
	// A missing or hidden input line takes no offset.
	return m_pChatInput && m_pChatInput->IsVisibleState() ? CBaseHudChat::ChatInputOffset() : 0;
}

void CHudChat::ApplyScheme(vgui::IScheme *scheme)
{
	CBaseHudChat::ApplyScheme(scheme);
	SetBackgroundColor(Color(0, 0, 0, 0));
	SetForegroundColor(Color(0, 0, 0, 0));
}

Color CHudChat::SenderColour(int playerIndex)
{
	if (playerIndex == 0)
		return Color(153, 255, 153, 255);
	IGameResources *resources = GetGameResources();
	if (resources && resources->IsPlayerConnected(playerIndex))
	{
		const int team = resources->PlayerTeamOf(playerIndex);
		if (team == TEAM_VODADI || team == TEAM_DIZ)
			return resources->TeamColourOf(team);
	}
	return kOrange;
}

void CHudChat::ChatPrintf(int playerIndex, const char *format, ...)
{
	char text[4096];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	size_t length = strlen(text);
	// One trailing line break is dropped here, and leading breaks and the control bytes 1 and 2
	// are skipped below. A message with nothing left returns before a line is taken, so it expires
	// no older text and plays no sound.
	if (length > 0 && text[length - 1] == '\n')
		text[--length] = '\0';
	const char *message = text;
	while (*message == 1 || *message == 2 || *message == '\n')
		++message;
	if (!*message)
		return;

	CBaseHudChatLine *line = FindFreeChatLine();
	// When all lines are busy the oldest is expired and the search repeated; if that frees none,
	// the message is not shown.
	if (!line)
	{
		ExpireOldestLine();
		line = FindFreeChatLine();
	}
	if (!line)
		return;
	line->SetTextFromString("");

	char sender[32] = "";
	if (playerIndex == 0)
		snprintf(sender, sizeof(sender), "Console");
	else
	{
		EnginePlayerInfo info{};
		if (engine && engine->GetPlayerInfo(playerIndex, &info))
			snprintf(sender, sizeof(sender), "%s", info.m_szName);
	}
	// nameEnd is the offset just past the first occurrence of the sender's name. For "(TEAM) Bob:
	// hi" from Bob it is 7 + 3 = 10, so "(TEAM) Bob" takes the sender's colour and ": hi" turns
	// orange. A name that isn't found leaves it 0, and the whole message is orange.
	int nameEnd = 0;
	if (const char *found = strstr(message, sender))
		nameEnd = static_cast<int>(found - message) + static_cast<int>(strlen(sender));

	const Color colour = SenderColour(playerIndex);
	line->SetExpireTime();
	char head[kNameAndTextMax + 1];
	const int headLength = std::min(nameEnd, kNameAndTextMax);
	memcpy(head, message, static_cast<size_t>(headLength));
	head[headLength] = '\0';
	line->InsertColorChange(colour);
	line->InsertText(head);

	wchar rest[4096];
	WidenText(message + nameEnd, rest, sizeof(rest));
	line->InsertColorChange(kOrange);
	line->InsertWideText(rest);

	line->SetVisibleState(true);
	// UpdateFade needs both the name's end and its colour to split the text in the same two parts
	// while fading.
	line->SetNameEnd(nameEnd);
	if (auto *chatLine = dynamic_cast<CHudChatLine *>(line))
		chatLine->SetNameColour(colour);

	// The filter limits the sound to the local player.
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, -1, "HudChat.Message");
}

void CHudChat::HandleSayTextMessage(CBitReader &message)
{
	// The element is looked up for each message, so none is kept here that could go stale; without
	// one the message is dropped.
	if (auto *chat = dynamic_cast<CHudChat *>(gHUD.FindHudElement("CHudChat")))
		chat->HandleSayText(message);
}

void CHudChat::HandleTextMsgMessage(CBitReader &message)
{
	if (auto *chat = dynamic_cast<CHudChat *>(gHUD.FindHudElement("CHudChat")))
		chat->HandleTextMsg(message);
}

void CHudChat::HandleSayText(CBitReader &message)
{
	// The reads must keep this order: sender, text, then the byte that chooses between chat window
	// and plain print.
	const int sender = message.ReadByte();
	char text[256];
	message.ReadText(text, sizeof(text));
	const bool chat = message.ReadByte() != 0;
	// The text is shown as it came: never used as a format. The console
	// gets the raw text either way.
	if (chat)
		ChatPrintf(sender, "%s", text);
	else
	{
		const char *title = g_pHudTextMessage ? g_pHudTextMessage->LookupTitleText(text) : text;
		Printf("%s", title);
	}
	Msg("%s", text);
}

void CHudChat::HandleTextMsg(CBitReader &message)
{
	int destination = message.ReadByte();
	wchar strings[5][kParamLength];
	vgui::ILocalize *localize = vgui::LocalizeService();
	// All five strings are read before cl_showtextmsg is tested: the first is the format, the
	// others its parameters.
	for (int i = 0; i < 5; ++i)
	{
		char text[2048];
		message.ReadText(text, sizeof(text));
		// The lookup also gets the destination's address, so a title can redirect the message away
		// from the byte that was sent.
		const char *title = g_pHudTextMessage ? g_pHudTextMessage->LookupTitleText(text, &destination) : text;
		const wchar *token = localize ? localize->Find(title) : nullptr;
		if (token)
		{
			int n = 0;
			// Stops at 127 characters to leave room for the terminator in a 128-character slot.
			for (; token[n] && n < 127; ++n)
				strings[i][n] = token[n];
			strings[i][n] = 0;
			continue;
		}
		char plain[2048];
		snprintf(plain, sizeof(plain), "%s", title);
		const size_t length = strlen(plain);
		// A line break ending a parameter would split the finished sentence, so it is cut; the
		// format keeps its own.
		if (i > 0 && length > 0 && (plain[length - 1] == '\n' || plain[length - 1] == '\r'))
			plain[length - 1] = '\0';
		WidenText(plain, strings[i], sizeof(strings[i]));
	}
	if (!cl_showtextmsg.GetInt())
		return;

	const wchar *params[4] = {strings[1], strings[2], strings[3], strings[4]};
	wchar wide[kMessageLength];
	ConstructMessage(wide, kMessageLength, strings[0], params);
	switch (destination)
	{
	case 1:
	{
		char text[2048];
		// The text carries a leading byte 1, so the conversion starts one byte in and has one byte
		// less to fill.
		text[0] = 1;
		NarrowText(wide, text + 1, sizeof(text) - 1);
		EndLine(text, sizeof(text));
		Msg("%s", text);
		break;
	}
	case 2:
	case 3:
	{
		char text[2048];
		NarrowText(wide, text, sizeof(text));
		EndLine(text, sizeof(text));
		if (destination == 2)
			Msg("%s", text);
		else
			Printf("%s", text);
		break;
	}
	case 4:
		for (wchar *c = wide; *c; ++c)
		{
			if (*c == '\r')
				*c = '\n';
		}
		g_pCenterPrint->PrintWide(wide);
		break;
	// A destination outside 1 to 4 shows nothing.
	default:
		break;
	}
}
