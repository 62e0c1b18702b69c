/*
 * Queues text from outside callers in three panels and draws it when the panels paint. Static
 * owner objects forward calls to their panel while one exists; the printf-style calls are
 * formatted first. The centre label holds a single text and an end time, the other two panels hold
 * lists that painting both draws and empties. A 100 ms tick sets each panel's visibility from
 * whether it still has something to show, and adding to either list also shows its panel at once.
 * Times are game time, so they follow the global clock and not the wall clock.
 */
#include "client/menus/overlaytext.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/menus/overlayowner.h"
#include "client/menus/panelsystem.h"
#include "engine/iengineclient.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "panels/controls.h"
#include "panels/label.h"
#include "panels/panel.h"
#include "tier1/convar.h"
#include "tier1/interface.h"

// Seconds, read at the moment a text is printed; a change affects the next print and not the one
// on screen.
ConVar scr_centertime("scr_centertime", "2", 0);

namespace
{
// Answers 0 before the globals exist, so callers need no check of their own.
float GameTime()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

// The pixel width of a wide text in a font (the sum of its characters').
int WideTextWidth(vgui::FontId font, const wchar *text)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	int width = 0;
	// The surface and the text are tested in the loop condition, so a missing surface or a null
	// text measures 0.
	for (; surface && text && *text; ++text)
		width += surface->GetCharacterWidth(font, *text);
	return width;
}

// Measures byte by byte, just as CMessageCharsPanel::PaintContents draws, so the width matches the
// drawn text. The cast keeps bytes above 127 from becoming negative character codes.
int NarrowTextWidth(vgui::FontId font, const char *text)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	int width = 0;
	for (; surface && text && *text; ++text)
		width += surface->GetCharacterWidth(font, static_cast<unsigned char>(*text));
	return width;
}

// Picks the named scheme, or the panel's own when no name is given, and falls back to the default
// scheme if that handle is 0. Answers font 0 when there is no scheme service or no scheme.
vgui::FontId SchemeFont(vgui::Panel *panel, const char *schemeName, const char *fontName)
{
	vgui::ISchemeManager *schemes = vgui::SchemeService();
	if (!schemes)
		return 0;
	vgui::SchemeId id = schemeName ? schemes->GetScheme(schemeName) : panel->SchemeHandle();
	if (!id)
		id = schemes->GetDefaultScheme();
	vgui::IScheme *scheme = schemes->GetIScheme(id);
	return scheme ? scheme->GetFont(fontName, false) : 0;
}

// ---------------------------------------------------------------------------
// The centre print.

class CCenterStringLabel final : public vgui::Label
{
public:
	// The label is built without a parent and then attached by engine handle. It starts hidden;
	// only the tick registered at the end reveals it, so without the core service it would stay
	// hidden.
	explicit CCenterStringLabel(vgui::EnginePanel parent) : vgui::Label(nullptr, "CCenterStringLabel", " ")
	{
		AttachToParentHandle(parent);
		Place();
		SetVisibleState(false);
		SetCursorShape(vgui::CURSOR_NONE);
		SetKeyboardInputAllowed(false);
		SetMouseInputAllowed(false);
		SetAlignment(a_center);
		SetForegroundColor(Color(255, 255, 255, 255));
		SetPaintBackgroundFlag(false);
		if (vgui::IVGuiCore *core = vgui::CoreService())
			core->AddTickSignal(GetEnginePanel(), 100);
	}

	// Hidden while the engine draws its loading image.
	virtual bool ShouldShow()
	{
		if (engine && engine->IsDrawingLoadingImage())
			return false;
		// The comparison is strict, so the end time of 0 left by ClearText hides the label at the
		// next tick.
		return m_flEndTime > GameTime();
	}
	virtual void SetTextColour(int r, int g, int b, int a) { SetForegroundColor(Color(r, g, b, a)); }
	virtual void ShowWideText(const wchar *text)
	{
		AssignWideText(text);
		// Each print restarts the time. With 2 seconds, a print at 10 lasts until 12, and another
		// at 11 replaces the text and lasts until 13. Visibility is left to the tick, so the text
		// may appear up to about 100 ms later.
		m_flEndTime = GameTime() + scr_centertime.GetFloat();
	}
	virtual void ShowText(const char *text)
	{
		AssignText(text);
		m_flEndTime = GameTime() + scr_centertime.GetFloat();
	}
	virtual void ShowColouredWideText(int r, int g, int b, int a, const wchar *text)
	{
		SetTextColour(r, g, b, a);
		ShowWideText(text);
	}
	virtual void ShowColouredText(int r, int g, int b, int a, const char *text)
	{
		SetTextColour(r, g, b, a);
		ShowText(text);
	}
	virtual void ClearText() { m_flEndTime = 0.0f; }

	void ApplyScheme(vgui::IScheme *scheme) override
	{
		// The base class goes first so that the font set below is the one that stays. If the
		// client scheme cannot be had, the label keeps what the base class gave it.
		vgui::Label::ApplyScheme(scheme);
		SetSchemeByName("ClientScheme");
		if (vgui::ISchemeManager *schemes = vgui::SchemeService())
		{
			if (vgui::IScheme *client = schemes->GetIScheme(schemes->GetScheme("ClientScheme")))
			{
				m_Font = client->GetFont("BOOT", false);
				SetLabelFont(m_Font);
			}
		}
		Place();
	}
	// Ticked by the core every 100 ms.
	void HandleTick() override { SetVisibleState(ShouldShow()); }
	void HandleScreenSizeChanged(int oldWide, int oldTall) override
	{
		vgui::Label::HandleScreenSizeChanged(oldWide, oldTall);
		Place();
	}

	float EndTime() const { return m_flEndTime; }

private:
	// The whole width, 30 % of the height, centred on 35 % of it.
	void Place()
	{
		int wide = 0, tall = 0;
		GetHudSize(wide, tall);
		const int height = static_cast<int>(tall * 0.3f);
		// On a screen 1080 high the label is 324 high and starts at 378 - 162 = 216, so it covers
		// rows 216 to 540.
		PlaceAndResize(0, static_cast<int>(tall * 0.35f - height / 2), wide, height);
	}

	vgui::FontId m_Font = 0;
	// Game time at which the text stops showing; 0 means nothing to show.
	float m_flEndTime = 0.0f;
};

// In Replace mode a second CreateLabel deletes the old label first, and its text and remaining
// time go with it.
class CCenterPrint final : public COverlayPanelOwner<ICenterPrint, CCenterStringLabel, EOverlayCreate::Replace>
{
public:
	void SetTextColour(int r, int g, int b, int a) override
	{
		if (m_pPanel)
			m_pPanel->SetTextColour(r, g, b, a);
	}
	// White is set again on each plain print, so a colour left by an earlier coloured print does
	// not carry over. SetTextColour therefore affects only the text already in the label.
	void PrintWide(const wchar *text) override { ColourPrintWide(255, 255, 255, 255, text); }
	void Print(const char *text) override { ColourPrint(255, 255, 255, 255, text); }
	void ColourPrintWide(int r, int g, int b, int a, const wchar *text) override
	{
		if (m_pPanel)
			m_pPanel->ShowColouredWideText(r, g, b, a, text);
	}
	void ColourPrint(int r, int g, int b, int a, const char *text) override
	{
		if (m_pPanel)
			m_pPanel->ShowColouredText(r, g, b, a, text);
	}
	void Clear() override
	{
		if (m_pPanel)
			m_pPanel->ClearText();
	}
	void CreateLabel(vgui::EnginePanel parent) override { MakePanel(parent); }
	void DestroyLabel() override { FreePanel(); }
};

// ---------------------------------------------------------------------------
// The message characters.

class CMessageCharsPanel final : public vgui::Panel
{
public:
	static constexpr int kMaxMessages = 1024;

	explicit CMessageCharsPanel(vgui::EnginePanel parent) : vgui::Panel(nullptr, "CMessageCharsPanel")
	{
		AttachToParentHandle(parent);
		int wide = 0, tall = 0;
		GetHudSize(wide, tall);
		PlaceAndResize(0, 0, wide, tall);
		SetVisibleState(true);
		SetCursorShape(vgui::CURSOR_NONE);
		SetKeyboardInputAllowed(false);
		SetMouseInputAllowed(false);
		SetForegroundColor(Color(0, 0, 0, 255));
		SetPaintBackgroundFlag(false);
		// Strings the pool into the free list, which is null until now, so this must come before
		// the first AddMessage. It also hides the panel again.
		Reset();
		if (vgui::IVGuiCore *core = vgui::CoreService())
			core->AddTickSignal(GetEnginePanel(), 100);
	}
	~CMessageCharsPanel() override { Reset(); }

	// Moves a record from the free list to the front of the active list and returns the x just
	// past the text, so that calls can be chained along a line. When the pool is used up the text
	// is dropped and x comes back unchanged.
	virtual int AddMessage(float span, vgui::FontId font, int x, int y, int r, int g, int b, int a, const char *text,
		int messageId)
	{
		if (!m_pFree)
			return x;
		Record *record = m_pFree;
		m_pFree = record->next;
		record->next = m_pActive;
		m_pActive = record;
		record->x = x;
		record->y = y;
		record->colour = Color(r, g, b, a);
		record->messageId = messageId;
		// The record needs its own copy because the owner passes a buffer on its stack. Free or
		// Reset releases it.
		record->text = strdup(text ? text : "");
		record->font = font ? font : DefaultFont();
		// A span of 2.5 at time 10 ends at 12.5. A span of 0 stores 0, which counts as expired at
		// the first paint; since painting draws before it expires records, the text is still seen
		// once.
		record->endTime = span != 0.0f ? GameTime() + span : 0.0f;
		SetVisibleState(true);
		return x + NarrowTextWidth(record->font, record->text);
	}
	virtual void MeasureText(vgui::FontId font, int &wide, int &tall, const char *text)
	{
		if (!font)
			font = DefaultFont();
		wide = NarrowTextWidth(font, text);
		vgui::ISurface *surface = vgui::SurfaceService();
		tall = surface ? surface->GetFontTall(font) : 0;
	}
	virtual bool HasMessages() { return m_pActive != nullptr; }

	void ApplyScheme(vgui::IScheme *scheme) override
	{
		vgui::Panel::ApplyScheme(scheme);
		// Records already queued keep the font they were given when added. If this yields 0,
		// DefaultFont looks the font up again on demand.
		m_DefaultFont = scheme ? scheme->GetFont("Default", false) : 0;
		int wide = 0, tall = 0;
		GetHudSize(wide, tall);
		PlaceAndResize(0, 0, wide, tall);
	}
	// Ticked by the core every 100 ms.
	void HandleTick() override { SetVisibleState(HasMessages()); }
	void PaintContents() override
	{
		vgui::ISurface *surface = vgui::SurfaceService();
		if (!surface)
			return;
		// The newest record is at the head, so older texts are drawn later and cover newer ones
		// where they overlap.
		for (Record *record = m_pActive; record; record = record->next)
		{
			surface->DrawSetTextFont(record->font);
			surface->DrawSetTextColor(record->colour);
			surface->DrawSetTextPos(record->x, record->y);
			for (const char *c = record->text; c && *c; ++c)
				surface->DrawUnicodeChar(static_cast<unsigned char>(*c));
		}
		// Every record whose time is up goes, those of span 0 included.
		const float now = GameTime();
		// Holds the address of the pointer that leads to the current record, so the head needs no
		// special case. With A, B, C and B expired, A's next is set to C and link stays put to
		// examine C.
		Record **link = &m_pActive;
		while (Record *record = *link)
		{
			if (record->endTime > now)
			{
				link = &record->next;
				continue;
			}
			*link = record->next;
			// Must follow the unlinking above, because Free overwrites the record's next pointer.
			Free(record);
		}
	}

	// Only backdates the end time; the next paint draws the record once more and then recycles it.
	// The untimed draw calls all use id 0, so passing 0 ends those as well.
	void RemoveMessagesWithId(int messageId)
	{
		for (Record *record = m_pActive; record; record = record->next)
		{
			if (record->messageId == messageId)
				record->endTime = GameTime() - 1000.0f;
		}
	}
	// Every record back to the free list in order; hidden.
	void Reset()
	{
		for (Record &record : m_Pool)
		{
			// Free records hold null, which free ignores. Clearing the pointer matters because
			// Reset can run again, at the latest in the destructor.
			free(record.text);
			record.text = nullptr;
		}
		m_pActive = nullptr;
		m_pFree = nullptr;
		// Counts down so that the free list begins at the first element of the pool.
		for (int i = kMaxMessages - 1; i >= 0; --i)
		{
			m_Pool[i].next = m_pFree;
			m_pFree = &m_Pool[i];
		}
		SetVisibleState(false);
	}

private:
	// A record is on either the active or the free list, and next serves both. Its text is owned
	// and is set only while it is active.
	struct Record
	{
		Record *next = nullptr;
		int x = 0, y = 0;
		Color colour;
		char *text = nullptr;
		vgui::FontId font = 0;
		float endTime = 0.0f;
		int messageId = 0;
	};

	// Looks the font up on first need and tries again on later calls for as long as the result is
	// 0.
	vgui::FontId DefaultFont()
	{
		if (!m_DefaultFont)
			m_DefaultFont = SchemeFont(this, nullptr, "Default");
		return m_DefaultFont;
	}
	void Free(Record *record)
	{
		free(record->text);
		record->text = nullptr;
		record->next = m_pFree;
		m_pFree = record;
	}

	vgui::FontId m_DefaultFont = 0;
	Record m_Pool[kMaxMessages];
	Record *m_pActive = nullptr;
	Record *m_pFree = nullptr;
};

class CMessageChars final : public CPlainOverlayOwner<IMessageChars, CMessageCharsPanel, EOverlayCreate::Replace>
{
public:
	int DrawText(int x, int y, const char *format, ...) override
	{
		va_list args;
		va_start(args, format);
		const int result = AddFormatted(0.0f, 0, x, y, 192, 192, 192, 255, 0, format, args);
		va_end(args);
		return result;
	}
	int DrawColouredTextInFont(vgui::FontId font, int x, int y, int r, int g, int b, int a, const char *format,
		...) override
	{
		va_list args;
		va_start(args, format);
		const int result = AddFormatted(0.0f, font, x, y, r, g, b, a, 0, format, args);
		va_end(args);
		return result;
	}
	int DrawTextInFont(vgui::FontId font, int x, int y, const char *format, ...) override
	{
		va_list args;
		va_start(args, format);
		const int result = AddFormatted(0.0f, font, x, y, 192, 192, 192, 255, 0, format, args);
		va_end(args);
		return result;
	}
	int DrawTextForTime(float span, vgui::FontId font, int x, int y, int r, int g, int b, int a, int messageId,
		const char *format, ...) override
	{
		va_list args;
		va_start(args, format);
		const int result = AddFormatted(span, font, x, y, r, g, b, a, messageId, format, args);
		va_end(args);
		return result;
	}
	void RemoveMessagesWithId(int messageId) override
	{
		if (m_pPanel)
			m_pPanel->RemoveMessagesWithId(messageId);
	}
	void MeasureString(vgui::FontId font, int &wide, int &tall, const char *format, ...) override
	{
		// Set first so the caller gets defined sizes even without a panel.
		wide = tall = 0;
		if (!m_pPanel)
			return;
		char text[1024];
		va_list args;
		va_start(args, format);
		vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		m_pPanel->MeasureText(font, wide, tall, text);
	}
	void RemoveAllMessages() override
	{
		if (m_pPanel)
			m_pPanel->Reset();
	}

private:
	// Shared end of the draw calls. It uses up args, and the caller that started the list also
	// ends it. Text beyond 1023 bytes is cut.
	int AddFormatted(float span, vgui::FontId font, int x, int y, int r, int g, int b, int a, int messageId,
		const char *format, va_list args)
	{
		if (!m_pPanel)
			return x;
		char text[1024];
		vsnprintf(text, sizeof(text), format, args);
		return m_pPanel->AddMessage(span, font, x, y, r, g, b, a, text, messageId);
	}
};

// ---------------------------------------------------------------------------
// The text messages.

class CTextMessagePanel final : public vgui::Panel
{
public:
	// Position and font changes count towards this limit too, not only characters.
	static constexpr int kMaxEntries = 2048;

	explicit CTextMessagePanel(vgui::EnginePanel parent) : vgui::Panel(nullptr, "CTextMessagePanel")
	{
		m_CurrentFont = m_DefaultFont = gHUD.CenterPrintFont();
		AttachToParentHandle(parent);
		int wide = 0, tall = 0;
		GetHudSize(wide, tall);
		PlaceAndResize(0, 0, wide, tall);
		SetVisibleState(false);
		SetCursorShape(vgui::CURSOR_NONE);
		SetKeyboardInputAllowed(false);
		SetMouseInputAllowed(false);
		SetForegroundColor(Color(0, 0, 0, 255));
		SetPaintBackgroundFlag(false);
		if (vgui::IVGuiCore *core = vgui::CoreService())
			core->AddTickSignal(GetEnginePanel(), 100);
	}

	virtual void SetPosition(int x, int y)
	{
		Entry entry{};
		// Positions are stored in 16 bits, so they must lie between -32768 and 32767.
		entry.x = static_cast<int16>(x);
		entry.y = static_cast<int16>(y);
		entry.kind = KIND_POSITION;
		Append(entry);
	}
	virtual void AddCharacter(int r, int g, int b, int a, wchar character)
	{
		Entry entry{};
		entry.character = character;
		entry.kind = KIND_CHARACTER;
		// Colour parts are kept as bytes, so callers must pass 0 to 255.
		entry.r = static_cast<uint8>(r);
		entry.g = static_cast<uint8>(g);
		entry.b = static_cast<uint8>(b);
		entry.a = static_cast<uint8>(a);
		Append(entry);
	}
	virtual void MeasureText(int &wide, int &tall, const wchar *text)
	{
		wide = WideTextWidth(m_CurrentFont, text);
		vgui::ISurface *surface = vgui::SurfaceService();
		tall = surface && m_CurrentFont ? surface->GetFontTall(m_CurrentFont) : 0;
	}
	// Changes the font at once for MeasureText and FontInfo, and also queues the change so that
	// painting switches at the same point in the sequence.
	virtual void SetFont(vgui::FontId font)
	{
		m_CurrentFont = font;
		Entry entry{};
		entry.font = font;
		entry.kind = KIND_FONT;
		Append(entry);
	}
	virtual void SetDefaultFont() { SetFont(m_DefaultFont); }
	virtual bool HasEntries() { return !m_Entries.empty(); }
	virtual int FontInfo(int *table, vgui::FontId font)
	{
		if (!font)
			font = m_CurrentFont;
		vgui::ISurface *surface = vgui::SurfaceService();
		if (!font || !surface)
			return 0;
		if (table)
		{
			// The caller's table needs room for 1024 ints. Character 65, for example, fills
			// elements 260 to 263, the last being its full advance.
			for (int i = 0; i < 256; ++i)
			{
				int a = 0, b = 0, c = 0;
				surface->GetCharABCwide(font, i, a, b, c);
				table[i * 4 + 0] = a;
				table[i * 4 + 1] = b;
				table[i * 4 + 2] = c;
				table[i * 4 + 3] = a + b + c;
			}
		}
		return surface->GetFontTall(font);
	}
	int EntryCount() const { return static_cast<int>(m_Entries.size()); }

	void ApplyScheme(vgui::IScheme *scheme) override
	{
		vgui::Panel::ApplyScheme(scheme);
		int wide = 0, tall = 0;
		GetHudSize(wide, tall);
		PlaceAndResize(0, 0, wide, tall);
	}
	// Ticked by the core every 100 ms.
	void HandleTick() override { SetVisibleState(HasEntries()); }
	void PaintContents() override
	{
		vgui::ISurface *surface = vgui::SurfaceService();
		vgui::FontId font = m_CurrentFont;
		if (surface)
		{
			surface->DrawSetTextFont(font);
			int x = 0, y = 0;
			// Replays the entries in the order they were added, moving a pen that starts at 0, 0.
			// After position (100, 50), a character with widths 1, 8 and 1 is drawn at x 100 and
			// the next one at 110.
			for (const Entry &entry : m_Entries)
			{
				switch (entry.kind)
				{
				case KIND_POSITION:
					x = entry.x;
					y = entry.y;
					break;
				case KIND_CHARACTER:
					// Without a font a character is neither drawn nor does it move the pen.
					if (font)
					{
						int a = 0, b = 0, c = 0;
						surface->GetCharABCwide(font, entry.character, a, b, c);
						// Spaces and control characters are not drawn but still advance the pen.
						if (entry.character > 32)
						{
							surface->DrawSetTextFont(font);
							surface->DrawSetTextColor(entry.r, entry.g, entry.b, entry.a);
							surface->DrawSetTextPos(x, y);
							surface->DrawUnicodeChar(entry.character);
						}
						x += a + b + c;
					}
					break;
				case KIND_FONT:
					font = entry.font;
					break;
				}
			}
		}
		// The font in force after the last entry carries over to the next frame.
		m_CurrentFont = font;
		// The list is emptied even when there was no surface to draw on, so entries do not pile
		// up. Swapping with a temporary also gives back the memory, which clear would keep.
		std::vector<Entry>().swap(m_Entries);
		SetVisibleState(false);
	}

private:
	enum
	{
		KIND_POSITION = 1,
		KIND_CHARACTER = 2,
		KIND_FONT = 3,
	};
	// One layout serves the three kinds, and only the fields of its kind mean anything. Entries
	// are built zeroed, so the rest are 0.
	struct Entry
	{
		vgui::FontId font;
		int16 x, y;
		wchar character;
		uint8 kind;
		uint8 r, g, b, a;
	};

	// A full list takes nothing more this frame.
	void Append(const Entry &entry)
	{
		// Further entries are dropped until a paint empties the list.
		if (static_cast<int>(m_Entries.size()) >= kMaxEntries)
			return;
		m_Entries.push_back(entry);
		SetVisibleState(true);
	}

	vgui::FontId m_CurrentFont = 0;
	vgui::FontId m_DefaultFont = 0;
	std::vector<Entry> m_Entries;
};

class CTextMessage final : public CPlainOverlayOwner<ITextMessage, CTextMessagePanel, EOverlayCreate::Replace>
{
public:
	void SetPosition(int x, int y) override
	{
		if (m_pPanel)
			m_pPanel->SetPosition(x, y);
	}
	void AddCharacter(int r, int g, int b, int a, wchar character) override
	{
		if (m_pPanel)
			m_pPanel->AddCharacter(r, g, b, a, character);
	}
	void MeasureText(int &wide, int &tall, const wchar *text) override
	{
		wide = tall = 0;
		if (m_pPanel)
			m_pPanel->MeasureText(wide, tall, text);
	}
	int FontInfo(int *table, vgui::FontId *font) override
	{
		// A null pointer and a font of 0 both select the panel's current font.
		return m_pPanel ? m_pPanel->FontInfo(table, font ? *font : 0) : 0;
	}
	void SetFont(vgui::FontId font) override
	{
		if (m_pPanel)
			m_pPanel->SetFont(font);
	}
	void SetDefaultFont() override
	{
		if (m_pPanel)
			m_pPanel->SetDefaultFont();
	}
};

// These objects do not free their panel when they end; Destroy or DestroyLabel has to be called
// for that.
CTextMessage s_TextMessage;
CCenterPrint s_CenterPrint;
CMessageChars s_MessageChars;

void *CreateCenterPrint()
{
	// The cast to the interface comes before the conversion to void pointer, so the address handed
	// out is that of the ICenterPrint part, which the receiver casts back to.
	return static_cast<ICenterPrint *>(&s_CenterPrint);
}
InterfaceRegistration s_CenterPrintRegistration(CreateCenterPrint, VCENTERPRINT_INTERFACE_VERSION);
} // namespace

// These point at the owners, not the panels, so they are set even while no panel exists;
// OverlayPanel tells whether there is one.
ITextMessage *g_pTextMessage = &s_TextMessage;
ICenterPrint *g_pCenterPrint = &s_CenterPrint;
IMessageChars *g_pMessageChars = &s_MessageChars;
