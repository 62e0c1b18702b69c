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
// entry skipped. A border is a block of lines per side and its insets:
//   "ButtonBorder" { "inset" "0 0 1 1"  "backgroundtype" "0"
//                    "Left" { "1" { "color" "White" "offset" "0 1" } }
//                    "Right" {...} "Top" {...} "Bottom" {...} }
// (colours as above; a bad one skips its line). A font is known by name with
// its face, height, weight and slant: "name", "tall", "weight" and "italic" in its block or
// in the block's first sub-block (tall 16 by default, held to 1..256; a
// font without a face name is drawn by its own name, so "Marlett" is the
// symbol font); font handles are the service's (CHostFonts), shared by
// every scheme, counting from 1.
// Loading a name again replaces that scheme's contents.
//
// Input methods are a scripted model: the desktop offers the input languages
// English ("EN", handle 1033, current at the start), Japanese ("JP", 1041),
// Korean ("KO", 1042) and Chinese ("ZH", 2052), in that order (cycling
// wraps); SelectInputLanguage switches by name (vgui_ime <language>). The
// conversion and sentence modes, the candidate list and whether composition
// text is inverted are set by tests; nothing is offered at the start.
//
// Proportional values are given for a base screen of 640 x 480: scaled =
// value * screen tall / 480, normalised = value * 480 / screen tall, both
// truncated.
#pragma once

#include <functional>

#include <string>
#include <vector>

#include "engine/ifilesystem.h"
#include "engine/vgui/iborder.h"
#include "engine/vgui/iinput.h"
#include "engine/vgui/ipanelservice.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "engine/vgui/isystem.h"
#include "engine/vgui/keycode.h"
#include "host/core/hostapi.h"
#include "host/vgui/hostfonts.h"

class KeyValues;
class CHostJournal;
class IFileSystem;

// A scheme border: lines along each side, drawn with the panel's surface.
// Each side's lines go from the edge inwards, the first on the edge; a
// line's "offset" "a b" starts it a pixels after the side's start (left,
// top) and ends it b pixels before its end.
class HOST_API CHostBorder final : public vgui::IBorder
{
public:
	enum Side
	{
		SIDE_LEFT,
		SIDE_RIGHT,
		SIDE_TOP,
		SIDE_BOTTOM,
		SIDE_COUNT,
	};
	struct Line
	{
		Color m_Color;
		int m_Start, m_End;
	};
	CHostBorder(const char *name, vgui::ISurface *surface, vgui::IPanelService *panels)
		: m_Name(name), m_pSurface(surface), m_pPanels(panels)
	{
	}
	void Paint(vgui::EnginePanel panel) override;
	void PaintRect(int x0, int y0, int x1, int y1) override;
	void GetInset(int &left, int &top, int &right, int &bottom) override;
	int GetBackgroundType() override { return m_BackgroundType; }
	const char *GetName() override { return m_Name.c_str(); }

private:
	friend class CHostVGuiServices;
	friend class CHostScheme;
	std::string m_Name;
	vgui::ISurface *m_pSurface;
	vgui::IPanelService *m_pPanels;
	int m_Inset[4] = {0, 0, 0, 0}; // left, top, right, bottom
	int m_BackgroundType = 0;
	std::vector<Line> m_Sides[SIDE_COUNT];
	// False once a reload of its scheme no longer names it: panels that
	// still hold it draw nothing with it.
	bool m_bDefined = true;
};

class HOST_API CHostScheme final : public vgui::IScheme
{
public:
	explicit CHostScheme(const char *name) : m_Name(name) {}
	~CHostScheme();
	CHostScheme(const CHostScheme &) = delete;
	CHostScheme &operator=(const CHostScheme &) = delete;
	Color GetColor(const char *name, Color defaultColor) override;
	vgui::FontId GetFont(const char *name, bool proportional) override;
	const char *GetFontName(vgui::FontId font) override;
	vgui::IBorder *GetBorder(const char *name) override;
	const char *GetResourceString(const char *name) override;
	const std::string &Name() const { return m_Name; }
	bool HasBorder(const char *name) const;
	bool HasNamedColor(const char *name) const;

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
	// Every "BaseSettings" value as text, by name.
	std::vector<std::pair<std::string, std::string>> m_Strings;
	// Kept for the scheme's life, also when a reload drops one: panels may
	// still hold it.
	std::vector<CHostBorder *> m_Borders;
	CHostBorder *FindBorder(const char *name) const;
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
	// The file system scheme and token files are read through (none: they
	// read nothing); "%language%" in a file AddFile names becomes "english".
	void SetFileSystem(IFileSystem *fileSystem) { m_pFileSystem = fileSystem; }
	IFileSystem *FileSystem() { return m_pFileSystem; }
	// A scheme read from a file through the file system, remembered for
	// ReloadSchemes; 0 when the file cannot be read or is not a scheme.
	vgui::SchemeId LoadSchemeFile(const char *name, const char *fileName);
	// A token file read through the file system, remembered for
	// ReloadLocalizationFiles; the tokens added, -1 when it cannot be read.
	int LoadTokenFile(const char *fileName);
	// Registry integers (a scripted model: "vgui_registry <key> [value]");
	// every key is absent at the start.
	void SetRegistryInteger(const char *key, int value);
	void RemoveRegistryInteger(const char *key);
	void SetScreenTall(int tall) { m_ScreenTall = tall > 0 ? tall : 480; }
	void SetTimeMillis(uint32 ms) { m_TimeMs = ms; }
	void SetFocus(vgui::EnginePanel panel) { m_Focus = panel; }
	void SetMouseOver(vgui::EnginePanel panel) { m_MouseOver = panel; }
	// What the panels asked of the desktop and the speakers, in order
	// ("sound <file>", "open <file>"): nothing is played or run. Each is also
	// journaled (kind "vgui": "op", "file") when a journal is set.
	void RecordRequest(const char *operation, const char *file);
	const std::vector<std::string> &Requests() const { return m_Requests; }
	void ClearRequests() { m_Requests.clear(); }
	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }
	CHostJournal *Journal() { return m_pJournal; }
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
	vgui::SchemeId LoadSchemeFromFile(const char *fileName, const char *name) override
	{
		return LoadSchemeFile(name, fileName);
	}
	vgui::IScheme *GetIScheme(vgui::SchemeId scheme) override;
	int GetProportionalScaledValue(vgui::SchemeId scheme, int value) override;
	int GetProportionalNormalizedValue(vgui::SchemeId scheme, int value) override;
	vgui::IImage *GetImage(const char *name, bool hardwareFiltered) override;
	void ReloadSchemes() override;
	// The surface the scheme's images and borders draw on, and the panel
	// service that sizes the panels borders are drawn on.
	void SetSurface(vgui::ISurface *surface) { m_pSurface = surface; }
	void SetPanelService(vgui::IPanelService *panels) { m_pPanels = panels; }
	// ISystem
	uint32 GetTimeMillis() override { return m_TimeMs; }
	KeyValues *GetUserConfigFileData(const char *name, int id) override;
	// Recorded, never run.
	void ShellExecute(const char *operation, const char *file) override { RecordRequest(operation, file); }
	void SetClipboardText(const wchar *text, int textChars) override;
	int GetClipboardTextCount() override { return static_cast<int>(m_Clipboard.size()); }
	int GetClipboardText(int offset, wchar *buffer, int bufferChars) override;
	bool GetRegistryInteger(const char *key, int &value) override;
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
	void SetMouseCapture(vgui::EnginePanel panel) override { m_Capture = panel; }
	vgui::EnginePanel GetMouseOver() override { return m_MouseOver; }
	bool IsMouseDown(vgui::MouseCode code) override { return code >= 0 && code < 8 && m_MouseDown[code]; }
	void SetMouseDown(vgui::MouseCode code, bool down)
	{
		if (code >= 0 && code < 8)
			m_MouseDown[code] = down;
	}
	void SetAppModalSurface(vgui::EnginePanel panel) override { m_AppModal = panel; }
	vgui::EnginePanel GetAppModalSurface() override { return m_AppModal; }
	void ReleaseAppModalSurface() override { m_AppModal = 0; }
	int GetCurrentInputLanguage() override;
	int GetEnglishInputLanguage() override { return kEnglishLanguage; }
	void SetInputLanguage(int handle) override;
	void CycleInputLanguage(bool forward) override;
	void GetInputLanguageShortCode(wchar *buffer, int bufferChars) override;
	int GetInputLanguages(vgui::InputMethodItem *items, int maxItems) override;
	int GetConversionModes(vgui::InputMethodItem *items, int maxItems) override;
	int GetSentenceModes(vgui::InputMethodItem *items, int maxItems) override;
	void SetConversionMode(int handle) override { m_ConversionMode = handle; }
	void SetSentenceMode(int handle) override { m_SentenceMode = handle; }
	int GetCandidateListCount() override { return static_cast<int>(m_Candidates.size()); }
	void GetCandidate(int index, wchar *buffer, int bufferChars) override;
	int GetCandidateListSelectedItem() override { return m_CandidateSelected; }
	int GetCandidateListPageSize() override { return m_CandidatePageSize; }
	int GetCandidateListPageStart() override { return m_CandidatePageStart; }
	void SetCandidateListPageStart(int start) override { m_CandidatePageStart = start; }
	bool CandidateListStartsAtOne() override { return m_bCandidatesFromOne; }
	bool ShouldInvertCompositionString() override { return m_bInvertComposition; }
	void SetCandidateWindowPos(int x, int y) override
	{
		m_CandidateWindowX = x;
		m_CandidateWindowY = y;
	}
	// The scripted model's controls.
	static constexpr int kEnglishLanguage = 1033;
	// Switches to a language by its name or short code, without regard to
	// case; false for a language the model lacks.
	bool SelectInputLanguage(const char *name);
	struct ModeEntry
	{
		std::u16string m_Name;
		int m_Handle;
	};
	void SetConversionModes(std::vector<ModeEntry> modes, int active)
	{
		m_ConversionModes = std::move(modes);
		m_ConversionMode = active;
	}
	void SetSentenceModes(std::vector<ModeEntry> modes, int active)
	{
		m_SentenceModes = std::move(modes);
		m_SentenceMode = active;
	}
	int ConversionMode() const { return m_ConversionMode; }
	int SentenceMode() const { return m_SentenceMode; }
	// A candidate list (empty for none), its selected index and page size
	// (the page starts at 0).
	void SetCandidates(std::vector<std::u16string> candidates, int selected, int pageSize, bool fromOne)
	{
		m_Candidates = std::move(candidates);
		m_CandidateSelected = selected;
		m_CandidatePageSize = pageSize;
		m_CandidatePageStart = 0;
		m_bCandidatesFromOne = fromOne;
	}
	void SetInvertComposition(bool state) { m_bInvertComposition = state; }
	void CandidateWindowPos(int &x, int &y) const
	{
		x = m_CandidateWindowX;
		y = m_CandidateWindowY;
	}
	// IInputInternal: the cursor is set at once and, like a button, goes to
	// the panel system's input queue (delivered with the next frame's input).
	void InternalCursorMoved(int x, int y) override
	{
		SetCursorPos(x, y);
		if (m_InternalCursorSink)
			m_InternalCursorSink(x, y);
	}
	void InternalMousePressed(vgui::MouseCode code) override
	{
		if (m_InternalButtonSink)
			m_InternalButtonSink(code, true);
	}
	void InternalMouseReleased(vgui::MouseCode code) override
	{
		if (m_InternalButtonSink)
			m_InternalButtonSink(code, false);
	}
	void SetInternalButtonSink(std::function<void(vgui::MouseCode, bool)> sink) { m_InternalButtonSink = std::move(sink); }
	void SetInternalCursorSink(std::function<void(int, int)> sink) { m_InternalCursorSink = std::move(sink); }
	// ILocalize
	const wchar *Find(const char *token) override;
	int FindIndex(const char *token) override;
	const wchar *GetValueByIndex(int index) override;
	const char *GetNameByIndex(int index) override;
	int ConvertANSIToUnicode(const char *text, wchar *buffer, int bufferBytes) override;
	int ConvertUnicodeToANSI(const wchar *text, char *buffer, int bufferBytes) override;
	void AddString(const char *token, const wchar *text, const char *fileName) override;
	void ConstructString(wchar *buffer, int bufferBytes, int tokenIndex, KeyValues *variables) override;
	bool AddFile(const char *fileName, const char *pathID = nullptr, bool includeFallback = false) override;
	int GetFirstStringIndex() override { return m_Tokens.empty() ? -1 : 0; }
	int GetNextStringIndex(int index) override
	{
		return index >= 0 && index + 1 < static_cast<int>(m_Tokens.size()) ? index + 1 : -1;
	}
	bool ReloadLocalizationFiles(IFileSystem *fileSystem) override;

private:
	std::function<void(vgui::MouseCode, bool)> m_InternalButtonSink;
	std::function<void(int, int)> m_InternalCursorSink;
	// A whole file's text through a file system; false when it cannot be read.
	static bool ReadWholeFile(IFileSystem *fileSystem, const char *fileName, std::string &text);
	IFileSystem *m_pFileSystem = nullptr;
	std::vector<std::pair<std::string, std::string>> m_SchemeFiles; // scheme name, file
	std::vector<std::string> m_TokenFiles;
	std::vector<std::pair<std::string, int>> m_Registry;
	std::vector<CHostScheme *> m_Schemes; // handle = index + 1
	struct NamedImage
	{
		std::string m_Name;
		vgui::IImage *m_pImage;
	};
	std::vector<NamedImage> m_Images;
	vgui::ISurface *m_pSurface = nullptr;
	vgui::IPanelService *m_pPanels = nullptr;
	// A colour value of a scheme: four numbers or one of its named colours
	// (false, with the message, for anything else).
	static bool SchemeColor(const CHostScheme &scheme, const char *value, Color &color);
	// A border block of a scheme's "Borders" into its border object.
	void ReadBorder(CHostScheme &scheme, KeyValues *block);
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
	vgui::EnginePanel m_Focus = 0, m_Capture = 0, m_Modal = 0, m_MouseOver = 0, m_AppModal = 0;
	std::vector<std::string> m_Requests;
	std::u16string m_Clipboard;
	CHostJournal *m_pJournal = nullptr;
	bool m_bModalReceives = false;
	int m_CursorX = 0, m_CursorY = 0;
	vgui::CursorCode m_CursorOverride = 0;
	bool m_KeysDown[vgui::KEY_COUNT] = {};
	bool m_MouseDown[8] = {};
	std::vector<vgui::KeyCode> m_UnhandledKeys;
	int m_Language = kEnglishLanguage;
	std::vector<ModeEntry> m_ConversionModes, m_SentenceModes;
	int m_ConversionMode = 0, m_SentenceMode = 0;
	std::vector<std::u16string> m_Candidates;
	int m_CandidateSelected = 0, m_CandidatePageSize = 0, m_CandidatePageStart = 0;
	bool m_bCandidatesFromOne = true;
	bool m_bInvertComposition = false;
	int m_CandidateWindowX = 0, m_CandidateWindowY = 0;
};
