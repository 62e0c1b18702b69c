// The panel system's smaller services: the scheme manager and its schemes
// ("VGUI_Scheme010"), the system clock ("VGUI_System010"), the input state
// ("VGUI_Input005", "VGUI_InputInternal001") and the localisation service
// ("VGUI_Localize003").
//
// Schemes. Scheme 1, "Default", exists from the start and has nothing in it
// (every colour answers its default, every font 0). LoadScheme reads a
// scheme of our own key-value form:
//   "Scheme" { "Colors" { "White" "255 255 255 255" }
//              "BaseSettings" { "Panel.FgColor" "White"  "Panel.BgColor" "0 0 0 128" }
//              "Fonts" { "DefaultVerySmall" {} }  "Borders" { "ButtonBorder" {} } }
// A colour value is four integers 0..255 or the name of a "Colors" entry;
// anything else is refused with "vgui: scheme %s: bad colour %s\n" and the
// entry skipped. A border is known by name. A font is known by name with
// its face, height and weight: "name", "tall" and "weight" in its block or
// in the block's first sub-block (tall 16 by default, held to 1..256; a
// font without a face name is drawn by its own name, so "Marlett" is the
// symbol font); font handles are the service's (CHostFonts), shared by
// every scheme, counting from 1.
// Loading a name again replaces that scheme's contents.
//
// Proportional values are given for a base screen of 640 x 480: scaled =
// value * screen tall / 480, normalised = value * 480 / screen tall, both
// truncated.
#pragma once

#include <string>
#include <vector>

#include "engine/vgui/iinput.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "engine/vgui/isystem.h"
#include "engine/vgui/keycode.h"
#include "host/core/hostapi.h"
#include "host/vgui/hostfonts.h"

class HOST_API CHostScheme final : public vgui::IScheme
{
public:
	explicit CHostScheme(const char *name) : m_Name(name) {}
	Color GetColor(const char *name, Color defaultColor) override;
	vgui::FontId GetFont(const char *name, bool proportional) override;
	const char *GetFontName(vgui::FontId font) override;
	const std::string &Name() const { return m_Name; }
	bool HasBorder(const char *name) const;

private:
	friend class CHostVGuiServices;
	struct NamedColor
	{
		std::string m_Name;
		Color m_Color;
	};
	std::string m_Name;
	std::vector<NamedColor> m_Colors;
	struct NamedFont
	{
		std::string m_Name;
		vgui::FontId m_Font;
	};
	std::vector<NamedFont> m_Fonts;
	std::vector<std::string> m_Borders;
};

class HOST_API CHostVGuiServices final : public vgui::ISchemeManager,
										 public vgui::ISystem,
										 public vgui::IInput,
										 public vgui::IInputInternal,
										 public vgui::ILocalize
{
public:
	CHostVGuiServices();
	~CHostVGuiServices();
	CHostVGuiServices(const CHostVGuiServices &) = delete;
	CHostVGuiServices &operator=(const CHostVGuiServices &) = delete;

	// A scheme from our key-value text; its handle, 0 when the text is not a scheme.
	vgui::SchemeId LoadScheme(const char *name, const char *text);
	void SetScreenTall(int tall) { m_ScreenTall = tall > 0 ? tall : 480; }
	void SetTimeMillis(uint32 ms) { m_TimeMs = ms; }
	void SetFocus(vgui::EnginePanel panel) { m_Focus = panel; }
	void SetMouseCapture(vgui::EnginePanel panel) { m_Capture = panel; }
	void SetModalSubTree(vgui::EnginePanel panel, bool receiveMessages)
	{
		m_Modal = panel;
		m_bModalReceives = receiveMessages;
	}
	void SetCursorOverride(vgui::CursorCode cursor) { m_CursorOverride = cursor; }
	void SetKeyDown(vgui::KeyCode code, bool down);
	const std::vector<vgui::KeyCode> &UnhandledKeys() const { return m_UnhandledKeys; }
	// A token's text (tests and content): the token without its "#".
	void AddToken(const char *token, const wchar *text);
	// A token file of ours (UTF-8 key-value text):
	//   "lang" { "Language" "English" "Tokens" { "Name" "Text" ... } }
	// Each value of "Tokens" becomes (or replaces) a token; a token name
	// over 255 bytes or beginning with '#' is skipped with
	// "vgui: %s: bad token %s\n" (texts are
	// as long as the key-value reader keeps them). Returns the tokens
	// added, -1 (with "vgui: %s: not a token file\n") for text that is not one.
	int AddTokenFile(const char *fileName, const char *text);
	// A font's height in pixels, 0 for an unknown handle.
	int FontTall(vgui::FontId font) const;
	// The fonts behind the schemes' font handles, with their glyphs.
	CHostFonts &Fonts() { return m_Fonts; }
	// Forgets a panel that is being freed (focus, capture, modal root).
	void ForgetPanel(vgui::EnginePanel panel);

	// ISchemeManager
	vgui::SchemeId GetDefaultScheme() override { return 1; }
	vgui::SchemeId GetScheme(const char *name) override;
	vgui::IScheme *GetIScheme(vgui::SchemeId scheme) override;
	int GetProportionalScaledValue(vgui::SchemeId scheme, int value) override;
	int GetProportionalNormalizedValue(vgui::SchemeId scheme, int value) override;
	vgui::IImage *GetImage(const char *name, bool hardwareFiltered) override;
	// The surface the scheme's images draw on.
	void SetSurface(vgui::ISurface *surface) { m_pSurface = surface; }
	// ISystem
	uint32 GetTimeMillis() override { return m_TimeMs; }
	KeyValues *GetUserConfigFileData(const char *name, int id) override;
	// IInput
	vgui::EnginePanel GetFocus() override { return m_Focus; }
	vgui::EnginePanel GetMouseCapture() override { return m_Capture; }
	vgui::EnginePanel GetModalSubTree() override { return m_Modal; }
	bool ShouldModalSubTreeReceiveMessages() override { return m_bModalReceives; }
	void GetCursorPos(int &x, int &y) override
	{
		x = m_CursorX;
		y = m_CursorY;
	}
	void SetCursorPos(int x, int y) override
	{
		m_CursorX = x;
		m_CursorY = y;
	}
	vgui::CursorCode GetCursorOveride() override { return m_CursorOverride; }
	bool IsKeyDown(vgui::KeyCode code) override;
	void OnKeyCodeUnhandled(vgui::KeyCode code) override { m_UnhandledKeys.push_back(code); }
	// IInputInternal
	void InternalCursorMoved(int x, int y) override { SetCursorPos(x, y); }
	// ILocalize
	const wchar *Find(const char *token) override;
	int FindIndex(const char *token) override;
	const wchar *GetValueByIndex(int index) override;
	const char *GetNameByIndex(int index) override;
	int ConvertANSIToUnicode(const char *text, wchar *buffer, int bufferBytes) override;
	int ConvertUnicodeToANSI(const wchar *text, char *buffer, int bufferBytes) override;
	void AddString(const char *token, const wchar *text, const char *fileName) override;
	void ConstructString(wchar *buffer, int bufferBytes, int tokenIndex, KeyValues *variables) override;

private:
	std::vector<CHostScheme *> m_Schemes; // handle = index + 1
	struct NamedImage
	{
		std::string m_Name;
		vgui::IImage *m_pImage;
	};
	std::vector<NamedImage> m_Images;
	vgui::ISurface *m_pSurface = nullptr;
	CHostFonts m_Fonts;
	struct Token
	{
		std::string m_Name;
		std::u16string m_Text;
	};
	std::vector<Token> m_Tokens;
	struct UserConfig
	{
		std::string m_Name;
		int m_Id;
		KeyValues *m_pData;
	};
	std::vector<UserConfig> m_UserConfigs;
	int m_ScreenTall = 480;
	uint32 m_TimeMs = 0;
	vgui::EnginePanel m_Focus = 0, m_Capture = 0, m_Modal = 0;
	bool m_bModalReceives = false;
	int m_CursorX = 0, m_CursorY = 0;
	vgui::CursorCode m_CursorOverride = 0;
	bool m_KeysDown[vgui::KEY_COUNT] = {};
	std::vector<vgui::KeyCode> m_UnhandledKeys;
};
