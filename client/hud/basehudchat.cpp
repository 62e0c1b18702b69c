/*
 * Holds up to six chat messages on screen, lays them out each tick and turns typed input into a
 * console command. Incoming text goes from Printf to PrintLine, which splits it with BreakPosition
 * and puts each piece on a hidden line, or on the oldest one when none is hidden. A line's visible
 * state doubles as its "in use" mark: expiring, clearing and recycling all just hide it.
 * HandleTick then hides expired lines, sorts the array, stacks the lines upwards and computes the
 * height that PaintContents draws. InitElement has to run before anything can show, so most
 * methods tolerate lines and input that are still null.
 */
#include "client/hud/basehudchat.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "client/hud/hudshared.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/hud/hudtextmessage.h"
#include "client/menus/baseviewport.h"
#include "client/player/baseplayer.h"
#include "engine/iengineclient.h"
#include "engine/igameevents.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "game_shared/util/recipientfilter.h"
#include "panels/controls.h"
#include "panels/label.h"
#include "panels/messagemap.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

// Seconds a line stays up. SetExpireTime reads it at print time, so a change affects only lines
// printed afterwards.
ConVar hud_saytext_time("hud_saytext_time", "12", 0);

namespace
{
constexpr float kPi = 3.14159265358979323846f;
// Lines printed so far; orders lines printed at the same time.
int s_nLineCounter = 0;



// Sort order for HandleTick: showing lines first, then by start time, then by print number. Layout
// walks the array from its end, so the newest showing line lands lowest.
bool LinePrintedEarlier(CBaseHudChatLine *a, CBaseHudChatLine *b)
{
	const bool aShown = a->IsVisibleState();
	const bool bShown = b->IsVisibleState();
	if (aShown != bShown)
		return aShown;
	if (a->StartTime() != b->StartTime())
		return a->StartTime() < b->StartTime();
	// Pieces of one wrapped message share a start time; with numbers 7 and 8, piece 7 stays above
	// piece 8.
	return a->Count() < b->Count();
}
} // namespace

// ---------------------------------------------------------------------------
// CBaseHudChatLine

CBaseHudChatLine::CBaseHudChatLine(vgui::Panel *parent, const char *name) : vgui::RichText(parent, name)
{
	SetPaintBackgroundFlag(true);
	SetVerticalScrollBar(false);
}

void CBaseHudChatLine::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::RichText::ApplyScheme(scheme);
	m_hFont = scheme->GetFont("Default", false);
	SetBackgroundColor(Color(0, 0, 0, 100));
	m_hFontMarlett = scheme->GetFont("Marlett", false);
	m_TextColour = scheme->GetColor("FgColor", ForegroundColor());
	SetRichFont(m_hFont);
}

void CBaseHudChatLine::SetExpireTime()
{
	// One clock reading serves both times, so the lifetime is exactly the variable's value.
	m_flStartTime = HudCurTime();
	m_flExpireTime = m_flStartTime + hud_saytext_time.GetFloat();
	m_nCount = s_nLineCounter++;
}

// HandleTick calls this for every showing line each tick. The colour is always derived from
// m_TextColour, which is left unchanged, so the effects do not accumulate.
void CBaseHudChatLine::UpdateFade()
{
	const float now = HudCurTime();
	Color colour = m_TextColour;
	// The flash is tested before the fade, so a line whose lifetime is under five seconds flashes
	// until it is hidden and never fades.
	if (now >= m_flStartTime && now < m_flStartTime + 5.0f)
	{
		// Eight flashes towards white, settling within five seconds.
		const float f = (now - m_flStartTime) * 0.2f;
		// f runs from 0 to 1 over the five seconds, the clamp cuts the negative half of each wave,
		// and 1 - f weakens later flashes. At 2.5 seconds f is 0.5, the cosine is 1 and k is 0.5,
		// so a channel of 155 becomes 205.
		const float k = std::clamp(std::cos(f * 8.0f * 2.0f * kPi), 0.0f, 1.0f) * (1.0f - f);
		colour = Color(static_cast<int>(colour.r() + k * (255 - colour.r())),
			static_cast<int>(colour.g() + k * (255 - colour.g())), static_cast<int>(colour.b() + k * (255 - colour.b())),
			255);
	}
	else if (now > m_flExpireTime - 1.0f && now <= m_flExpireTime)
	{
		// The seconds left, from 1 down to 0, scale colour and alpha alike: with 0.25 left, a
		// channel of 200 becomes 50 and alpha 63.
		const float a = m_flExpireTime - now;
		colour = Color(static_cast<int>(colour.r() * a), static_cast<int>(colour.g() * a),
			static_cast<int>(colour.b() * a), static_cast<int>(std::clamp(a * 255.0f, 0.0f, 255.0f)));
	}
	else
		colour = Color(colour.r(), colour.g(), colour.b(), 255);
	// The text is copied out before the line is emptied, because the colour change has to be
	// inserted ahead of the text it colours.
	wchar text[4096];
	CopyWideText(0, text, sizeof(text));
	SetTextFromString("");
	InsertColorChange(colour);
	InsertWideText(text);
}

// ---------------------------------------------------------------------------
// CBaseHudChatEntry and CBaseHudChatInputLine

CBaseHudChatEntry::CBaseHudChatEntry(vgui::Panel *parent, const char *name, CBaseHudChat *chat)
	: vgui::TextEntry(parent, name), m_pChat(chat)
{
	SetCatchEnterKey(true);
	SetNonAsciiAllowed(true);
	SetLanguageIndicatorLeft(true);
}

void CBaseHudChatEntry::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::TextEntry::ApplyScheme(scheme);
	SetBorderObject(nullptr);
}

void CBaseHudChatEntry::HandleKeyCodeTyped(vgui::KeyCode code)
{
	switch (code)
	{
	case vgui::KEY_ENTER:
	case vgui::KEY_PAD_ENTER:
		if (m_pChat)
		{
			m_pChat->SendMessage();
			m_pChat->StopMessageMode();
		}
		break;
	case vgui::KEY_ESCAPE:
		if (m_pChat)
			m_pChat->StopMessageMode();
		break;
	// Tab is swallowed here and never reaches the base entry's handling.
	case vgui::KEY_TAB:
		break;
	default:
		vgui::TextEntry::HandleKeyCodeTyped(code);
		break;
	}
}

CBaseHudChatInputLine::CBaseHudChatInputLine(CBaseHudChat *parent, const char *name) : vgui::Panel(parent, name)
{
	SetMouseInputAllowed(false);
	m_pPrompt = new vgui::Label(this, "ChatInputPrompt", "Enter text:");
	m_pEntry = new CBaseHudChatEntry(this, "ChatInput", parent);
	// 127 characters and the terminator exactly fill the 128-element wide buffer in SendMessage;
	// change both together.
	m_pEntry->SetMaxChars(127);
}

void CBaseHudChatInputLine::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	const vgui::FontId font = scheme->GetFont("Trebuchet18", false);
	m_pPrompt->SetLabelFont(font);
	m_pEntry->SetEntryFont(font);
	SetPaintBackgroundFlag(false);
	m_pPrompt->SetPaintBackgroundFlag(false);
	m_pPrompt->SetAlignment(vgui::Label::a_west);
	m_pPrompt->SetTextInset(2, 0);
	m_pEntry->SetForegroundColor(ForegroundColor());
	m_pEntry->SetBackgroundColor(BackgroundColor());
}

void CBaseHudChatInputLine::DoLayout()
{
	int wide = 0, tall = 0;
	GetExtent(wide, tall);
	int promptWide = 0, promptTall = 0;
	m_pPrompt->ContentSize(promptWide, promptTall);
	m_pPrompt->PlaceAndResize(0, 0, promptWide, tall);
	m_pEntry->PlaceAndResize(promptWide + 2, 0, wide - promptWide - 2, tall);
}

// ---------------------------------------------------------------------------
// CBaseHudChat

CBaseHudChat::CBaseHudChat(const char *elementName) : CHudElement(elementName), vgui::EditablePanel(nullptr, "HudChat")
{
	// The static's initialiser runs once, when the first chat is constructed, and chains each
	// class's message map to that of its base.
	static bool s_Registered = [] {
		vgui::ChainPanelMessageMap("CBaseHudChatLine", "RichText", [] { return "CBaseHudChatLine"; });
		vgui::ChainPanelMessageMap("CBaseHudChatInputLine", "Panel", [] { return "CBaseHudChatInputLine"; });
		return vgui::ChainPanelMessageMap("CBaseHudChat", "EditablePanel", &CBaseHudChat::StaticClassName);
	}();
	(void)s_Registered;
	if (vgui::Panel *viewport = HudViewportPanel())
		AttachToParent(viewport);
	SetSchemeByName("ClientScheme");
	m_nMessageMode = 0;
	if (vgui::IVGuiCore *core = vgui::CoreService())
		core->AddTickSignal(GetEnginePanel(), 0);
	// A popup of its own, kept behind the other popups every tick.
	TurnIntoPopup();
	SetDrawOrder(-30);
	SetHideFlags(0x80);
}

vgui::PanelMessageMap *CBaseHudChat::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CBaseHudChat");
	return s_pMap;
}

// The lines are made here and not in the constructor, because a virtual call from a base
// constructor would not reach a derived class's CreateChatInputLine or CreateChatLines.
void CBaseHudChat::InitElement()
{
	CreateChatInputLine();
	CreateChatLines();
	if (gameeventmanager)
		gameeventmanager->AddListener(this, "hltv_chat", false);
}

void CBaseHudChat::CreateChatInputLine()
{
	MakeChatInputLine<CBaseHudChatInputLine>();
}

void CBaseHudChat::CreateChatLines()
{
	MakeChatLines<CBaseHudChatLine>();
}

void CBaseHudChat::ResetElement()
{
	m_iVisibleHeight = 0;
	Clear();
}

// ChatPrintf does nothing in the base, so the text shows only where a derived class overrides it.
// The event's text is passed as an argument, so percent signs in it are not expanded.
void CBaseHudChat::FireGameEvent(IGameEvent *event)
{
	if (!event || strcmp(event->GetName(), "hltv_chat") != 0)
		return;
	if (C_BasePlayer *player = C_BasePlayer::LocalPlayer())
		ChatPrintf(player->EntityIndex(), "(RerediZO) %s", event->GetString("text", ""));
}

void CBaseHudChat::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::EditablePanel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
	SetKeyboardInputAllowed(false);
	SetMouseInputAllowed(false);
	m_iVisibleHeight = 0;
	// m_iLineHeight is 0 until a tick has measured the font; HandleTick repeats this placement
	// with the real height.
	if (m_pChatInput)
		m_pChatInput->PlaceAndResize(1, Height() - m_iLineHeight - 1, Width() - 2, m_iLineHeight);
	// Automatic background painting is off, but PaintContents fills its box with this colour.
	SetBackgroundColor(Color(0, 0, 0, 100));
}

void CBaseHudChat::Clear()
{
	StopMessageMode();
	for (CBaseHudChatLine *line : m_ChatLines)
	{
		if (line && line->IsVisibleState())
			line->SetVisibleState(false);
	}
}

// Leaves m_nMessageMode and the typed text as they are; the mode is reset by the level calls or
// through SetMessageMode.
void CBaseHudChat::StopMessageMode()
{
	SetKeyboardInputAllowed(false);
	m_bInputVisible = false;
	if (m_pChatInput)
		m_pChatInput->SetVisibleState(false);
}

vgui::TextEntry *CBaseHudChat::InputEntry()
{
	return m_pChatInput ? m_pChatInput->Entry() : nullptr;
}

void CBaseHudChat::ClearInput()
{
	if (vgui::TextEntry *entry = InputEntry())
		entry->AssignText("");
}

std::string CBaseHudChat::InputText()
{
	char text[256] = "";
	if (vgui::TextEntry *entry = InputEntry())
		entry->CopyText(text, sizeof(text));
	return text;
}

void CBaseHudChat::SetPrompt(const char *prompt)
{
	m_Prompt = prompt ? prompt : "";
	if (m_pChatInput)
		m_pChatInput->Prompt()->AssignText(m_Prompt.c_str());
}

void CBaseHudChat::ShowInput()
{
	m_bInputVisible = true;
	if (!m_pChatInput)
		return;
	// The prompt may have changed since the last layout, and its width decides where the entry
	// starts.
	m_pChatInput->RequestLayout();
	SetKeyboardInputAllowed(true);
	m_pChatInput->SetVisibleState(true);
	m_pChatInput->Entry()->RequestFocusHere(0);
}

void CBaseHudChat::LevelInit(const char *mapName)
{
	(void)mapName;
	m_nMessageMode = 0;
	Clear();
}

void CBaseHudChat::LevelShutdown()
{
	m_nMessageMode = 0;
	Clear();
}

// Any mode other than 1 is sent as "say_team". The entry is emptied even when there was nothing to
// send.
void CBaseHudChat::SendMessage()
{
	vgui::TextEntry *entry = InputEntry();
	if (!entry)
		return;
	wchar wide[128];
	entry->CopyWideText(wide, sizeof(wide));
	char text[128] = "";
	if (vgui::ILocalize *localize = vgui::LocalizeService())
		localize->ConvertUnicodeToANSI(wide, text, sizeof(text));
	if (text[0])
	{
		const size_t length = strlen(text);
		if (text[length - 1] == '\n')
			text[length - 1] = '\0';
		// The longest case fits: 8 for "say_team", 3 for the space and quotes, 127 of text and the
		// terminator make 139.
		char command[144];
		snprintf(command, sizeof(command), "%s \"%s\"", m_nMessageMode == 1 ? "say" : "say_team", text);
		if (engine)
			engine->ClientCmd(command);
	}
	const wchar empty[1] = {0};
	entry->AssignWideText(empty);
}

CBaseHudChatLine *CBaseHudChat::FindFreeChatLine()
{
	for (CBaseHudChatLine *line : m_ChatLines)
	{
		if (line && !line->IsVisibleState())
			return line;
	}
	return nullptr;
}

// Frees a slot for PrintLine when all lines show. The strict comparison means that among equal
// start times the lowest index goes.
void CBaseHudChat::ExpireOldestLine()
{
	CBaseHudChatLine *oldest = nullptr;
	for (CBaseHudChatLine *line : m_ChatLines)
	{
		if (line && line->IsVisibleState() && (!oldest || line->StartTime() < oldest->StartTime()))
			oldest = line;
	}
	if (oldest)
		oldest->SetVisibleState(false);
}

// Prints nothing in a single-player game. The format, or the title text found for it, is always
// expanded, so plain text must be passed as an argument to "%s".
void CBaseHudChat::Printf(const char *format, ...)
{
	if (!gpGlobals || gpGlobals->m_nMaxClients == 1)
		return;
	const char *translated = g_pHudTextMessage ? g_pHudTextMessage->LookupTitleText(format) : format;
	char text[4096];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), translated ? translated : "", args);
	va_end(args);
	const size_t length = strlen(text);
	if (length > 0 && text[length - 1] == '\n')
		text[length - 1] = '\0';
	PrintLine(text);
}

// Adds up character widths until they reach the limit, then returns the last space or control
// character, or failing that the index before the current one. With characters 10 wide and a limit
// of 100, "hello world" reaches it at index 9 and breaks at 5, while "abcdefghijkl" breaks at 8.
int CBaseHudChat::BreakPosition(const char *text, int width)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	const vgui::FontId font = m_ChatLines[0] ? m_ChatLines[0]->LineFont() : 0;
	if (!surface)
		return 0;
	int total = 0;
	int lastBreak = -1;
	for (int i = 0; text[i]; ++i)
	{
		const unsigned char c = static_cast<unsigned char>(text[i]);
		int a = 0, b = 0, cw = 0;
		surface->GetCharABCwide(font, c, a, b, cw);
		total += a + b + cw;
		// Recorded before the width test, so a space that itself reaches the limit becomes the
		// break.
		if (c <= 32)
			lastBreak = i;
		if (total >= width)
			return lastBreak < 0 ? std::max(i - 1, 0) : lastBreak;
	}
	return 0;
}

// Outer loop: one round per newline-separated piece, with blank ones skipped. Inner loop: one chat
// line per round, until the piece is used up.
void CBaseHudChat::PrintLine(const char *input)
{
	std::string text = input;
	size_t pos = 0;
	for (;;)
	{
		// Leading newlines and colour codes are not shown.
		while (pos < text.size() && (text[pos] == '\n' || text[pos] == 1 || text[pos] == 2))
			++pos;
		if (pos >= text.size())
			return;
		const size_t newline = text.find('\n', pos);
		std::string piece = text.substr(pos, newline == std::string::npos ? std::string::npos : newline - pos);
		// The piece, broken wherever it is wider than a line.
		const int width = m_ChatLines[0] ? m_ChatLines[0]->Width() - 10 : 0;
		for (;;)
		{
			size_t start = 0;
			while (start < piece.size() && (piece[start] == 1 || piece[start] == 2))
				++start;
			piece.erase(0, start);
			if (piece.empty())
				break;
			const int breakAt = BreakPosition(piece.c_str(), width);
			std::string shown = piece;
			// A break at 0 puts the whole rest on one line; every other round removes at least one
			// character, so the loop ends.
			if (breakAt > 0 && breakAt < static_cast<int>(piece.size()))
			{
				shown = piece.substr(0, static_cast<size_t>(breakAt));
				// Matches the characters BreakPosition breaks at: the space is dropped, while a
				// break inside a word loses nothing.
				const bool dropBreak = static_cast<unsigned char>(piece[static_cast<size_t>(breakAt)]) < 33;
				piece.erase(0, static_cast<size_t>(breakAt) + (dropBreak ? 1 : 0));
			}
			else
				piece.clear();

			CBaseHudChatLine *line = FindFreeChatLine();
			if (!line)
			{
				ExpireOldestLine();
				line = FindFreeChatLine();
			}
			// Still null when the lines have not been made; the piece is then dropped.
			if (line)
			{
				line->SetTextFromString("");
				line->InsertColorChange(line->TextColour());
				line->SetExpireTime();
				line->InsertText(shown.c_str());
				line->SetVisibleState(true);
				line->SetNameEnd(0);
				CLocalPlayerFilter filter;
				C_BaseEntity::EmitSound(filter, -1, "HudChat.Message");
			}
		}
		if (newline == std::string::npos)
			return;
		pos = newline + 1;
	}
}

void CBaseHudChat::HandleTick()
{
	const float now = HudCurTime();
	const bool present = engine && (engine->IsInGame() || engine->IsConnected());
	for (CBaseHudChatLine *line : m_ChatLines)
	{
		// Without a connection every line is hidden at once, whatever time it has left.
		if (line && line->IsVisibleState() && (!present || now >= line->ExpireTime()))
			line->SetVisibleState(false);
	}
	// MakeChatLines fills the whole array, so this one test covers the unchecked uses below.
	if (!m_ChatLines[0])
		return;
	int wide = 0, tall = 0;
	GetExtent(wide, tall);
	vgui::ISurface *surface = vgui::SurfaceService();
	if (m_ChatLines[0]->LineFont() && surface)
	{
		m_iLineHeight = surface->GetFontTall(m_ChatLines[0]->LineFont()) + 2;
		if (m_pChatInput)
			m_pChatInput->PlaceAndResize(1, tall - m_iLineHeight - 1, wide - 2, m_iLineHeight);
	}
	// A stable insertion sort of the few lines in place (std::stable_sort
	// takes a buffer from the heap every frame).
	for (int i = 1; i < kChatLines; ++i)
	{
		CBaseHudChatLine *line = m_ChatLines[i];
		int j = i;
		for (; j > 0 && LinePrintedEarlier(line, m_ChatLines[j - 1]); --j)
			m_ChatLines[j] = m_ChatLines[j - 1];
		m_ChatLines[j] = line;
	}

	// Example with tall 200, line height 18 and the base offset: bottom is 181 and y 163. A newest
	// message of two rows moves to 145 and ends at 181, just above the input, and leaves y at 127
	// for the next older one.
	const int bottom = tall - m_iLineHeight - 1;
	int y = bottom - ChatInputOffset();
	for (int i = kChatLines - 1; i >= 0; --i)
	{
		CBaseHudChatLine *line = m_ChatLines[i];
		if (!line->IsVisibleState())
		{
			line->Resize(wide, m_iLineHeight);
			continue;
		}
		// Rewrites the text first, so the rows are counted on what will be drawn.
		line->UpdateFade();
		const int lines = line->LineCount();
		line->Resize(wide, lines * m_iLineHeight);
		line->MoveTo(0, y + (1 - lines) * m_iLineHeight);
		y -= lines * m_iLineHeight;
	}
	// In the example 181 - 127 + 2 gives 56, so the box starts at 144, one pixel above the top
	// line. The height is 0 only if no line took space and ChatInputOffset returned 0; with the
	// base offset the input's strip alone counts.
	m_iVisibleHeight = y == bottom ? 0 : bottom - y + 2;
	if (surface && IsPopupPanel())
		surface->MovePopupToBack(GetEnginePanel());
}

// Draws the box behind lines and input from the height the last tick computed. The rectangle calls
// take corner coordinates, not a width and height.
void CBaseHudChat::PaintContents()
{
	if (m_iVisibleHeight == 0)
		return;
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	const int wide = Width(), tall = Height();
	surface->DrawSetColor(BackgroundColor());
	surface->DrawFilledRect(0, tall - m_iVisibleHeight, wide, tall);
	surface->DrawSetColor(ForegroundColor());
	surface->DrawOutlinedRect(0, tall - m_iVisibleHeight, wide, tall);
}
