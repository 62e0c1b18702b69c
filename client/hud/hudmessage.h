// CHudMessage ("HudMessage"): titled text messages. Named titles from the
// engine's title table ("HudText", the engine's HUD text), free text with
// position, colours, effect and timing ("HudMsg", into the records of the
// six network channels "__NETMESSAGE__1" .. "__NETMESSAGE__6") and the game
// title ("GameTitle", two HUD icons over a black screen fade). Up to 16
// messages run at once; each fades in, holds and fades out (effects 0 and 1)
// or is written out character by character (effect 2). The element decides
// the position, colour and alpha of every character and hands them to the
// text-message overlay (g_pTextMessage), which draws them.
//
// Values from the server are checked before use: a "HudMsg" with a position
// or time that is not finite is dropped, a fade-in or effect time of 0 or
// less acts at once, and a position far outside the screen is held to it
// before it becomes pixels.
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"

class CBitReader;
class CHudTexture;
struct TextMessageRecord;

class CHudMessage : public CHudElement, public vgui::Panel
{
public:
	static constexpr int kMaxMessages = 16;

	explicit CHudMessage(const char *elementName);

	const char *ElementClassName() override { return "CHudMessage"; }
	static const char *StaticClassName() { return "CHudMessage"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	void InitElement() override;
	void InitForVideoMode() override;
	void ResetElement() override;
	bool WantsToDraw() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override;

	// The title record of that name (a leading "#" dropped) into the first
	// free slot; dropped when all 16 are in use or no record exists.
	void AddMessage(const char *name);
	void HandleHudText(CBitReader &message);
	void HandleGameTitle(CBitReader &message);
	void HandleHudMsg(CBitReader &message);

	// Pixel positions of a line of width w in a block of width t (x), and of
	// a block of height h (y), on the client area.
	int ComputeX(float x, int w, int t);
	int ComputeY(float y, int h);
	static float TitleBrightness(float fadeIn, float fadeOut, float hold, float local);

	const TextMessageRecord *SlotRecord(int slot) const { return m_pMessages[slot]; }
	float SlotStartTime(int slot) const { return m_flStartTime[slot]; }
	float GameTitleTime() const { return m_flGameTitleTime; }
	bool HasMessage() const { return m_bHaveMessage; }

private:
	struct ScanState
	{
		const TextMessageRecord *pMessage = nullptr;
		float time = 0.0f;
		int x = 0, y = 0;
		int totalWidth = 0, totalHeight = 0;
		int width = 0;
		int lines = 0;
		int lineLength = 0;
		int length = 0;
		int r = 0, g = 0, b = 0;
		int charIndex = 0;
		int fadeBlend = 0;
		float charTime = 0.0f;
		float fadeTime = 0.0f;
		const char *fontName = "";
		vgui::FontId font = 0;
	};

	static void HandleHudTextMessage(CBitReader &message);
	static void HandleGameTitleMessage(CBitReader &message);
	static void HandleHudMsgMessage(CBitReader &message);

	void DrawMessage(const TextMessageRecord *record, float time);
	void BeginScan(const TextMessageRecord *record, float time);
	void ScanNextChar();
	void UseSchemeFont(const char *fontName);
	int CharWidth(wchar character);
	int FontTall();

	const TextMessageRecord *m_pMessages[kMaxMessages] = {};
	float m_flStartTime[kMaxMessages] = {};
	ScanState m_Scan;
	float m_flGameTitleTime = 0.0f;
	const TextMessageRecord *m_pGameTitle = nullptr;
	bool m_bHaveMessage = false;
	CHudTexture *m_pIconTitleLife = nullptr;
	CHudTexture *m_pIconTitleHalf = nullptr;
};

// The client library's entry for the engine's HUD text: a name is added as a
// message; null resets the element.
void ShowHudMessageText(const char *name);
