// CHudCloseCaption ("HudCloseCaption"): subtitles for speech and sound
// effects in a box whose captions stack upwards from the bottom of its
// panel.
//
// A caption arrives as a token: the server's "CloseCaption" message names
// the hash of its token (looked up among the localisation's token names),
// sounds, scripted sentences and the commentary node name it by text. Each
// token is looked up in the compiled caption files (closecaptionfile.h) and
// queued; the blocks holding the texts are read in the background
// (asynccaptionresourcemanager.h). Once every text of a caption is there,
// the caption is checked against repeats and split at its "delay" tags into
// items, each shown for its life; items expire from the top.
//
// Caption tags: '<', a name, optionally ':' and a value, '>': "delay"
// (seconds: what follows is a new item that appears that much later),
// "len" (seconds of life), "sfx" (no pre-display time; hidden while
// "cc_subtitles" is set), "norepeat" (seconds before the same caption shows
// again), and for the layout "cr", "clr" ("r,g,b"; empty: the previous
// colour), "playerclr" ("r,g,b:r,g,b", the local player's and the others'),
// "B" and "I". Other tags are kept in the text and not drawn. Names and
// values are cut at 255 characters, words at 511, texts at 2047.
//
// Layout and painting (hudclosecaptionpaint.cpp): each item is laid out
// once into runs of one font and colour, breaking lines at the box's width
// (inside a word that is wider than the line); the box grows and fades with
// what it holds, items fade in after "ItemHiddenTime" and out over their
// last "ItemFadeOutTime", an item taller than the box scrolls its lines,
// and "cc_showblocks" draws the state of every caption block.
#pragma once

#include "client/hud/closecaptionfile.h"
#include "client/hud/hudelement.h"
#include "panels/panel.h"
#include "tier1/color.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlmap.h"
#include "tier1/utlvector.h"

class CBitReader;
struct AsyncCaptionData_t;

// The longest caption text, word, and tag name or value, in characters
// (each buffer holds one more for its terminator).
constexpr int CAPTION_TEXT_LENGTH = 2047;
constexpr int CAPTION_WORD_LENGTH = 511;
constexpr int CAPTION_TAG_LENGTH = 255;

// One caption token waiting for its text.
struct PendingCaptionToken
{
	char *m_pName = nullptr;   // as given
	int m_nEntry = -1;         // directory entry in its file
	int m_nFileIndex = -1;
	wchar *m_pText = nullptr;  // null until taken from its block
};

// One queued caption: its tokens, fetched in order.
struct PendingCaption
{
	enum
	{
		TOKEN_LIST = 0x01,
		FROM_PLAYER = 0x02,
		DIRECT = 0x04,
	};
	float m_flDuration = 0.0f;
	uint8 m_Flags = 0;
	CUtlVector<PendingCaptionToken *> m_Tokens;
};

// When a caption (by the hash of its name) was last shown.
struct CaptionRepeatRecord
{
	uint32 m_nHash;
	int m_nTick;
	float m_flTime;
	float m_flInterval; // 0: none
};

// One laid-out piece of an item: one font, one colour, one line.
struct CaptionTextRun
{
	int m_nX = 0, m_nY = 0;
	int m_nWidth = 0, m_nHeight = 0;
	float m_flFadeStart = 0.0f;
	bool m_bBold = false, m_bItalic = false;
	wchar *m_pText = nullptr;
	vgui::FontId m_hFont = 0;
	Color m_Colour = Color(255, 255, 255, 255);
};

// One caption on screen.
struct CaptionItem
{
	CaptionItem() { m_szText[0] = 0; }
	~CaptionItem();
	CaptionItem(const CaptionItem &) = delete;
	CaptionItem &operator=(const CaptionItem &) = delete;

	// The opacity now (0 .. 1): hidden for the hidden time after it appears,
	// fading in over the fade-in time, fading out over its last fade-out time.
	float ComputeAlpha(float hiddenTime, float fadeInTime, float fadeOutTime) const;

	wchar m_szText[CAPTION_TEXT_LENGTH + 1];
	float m_flPreDisplayTime = 0.0f;
	float m_flTimeToLive = 0.0f;
	float m_flInitialLifeSpan = 0.0f;
	float m_flAddedTime = 0.0f;
	bool m_bValid = true;
	int m_nWidth = 0, m_nHeight = 0;
	bool m_bSizeComputed = false;
	bool m_bFromPlayer = false;
	CUtlVector<CaptionTextRun *> m_Runs;
};

// The working state of one item's layout.
struct CaptionLayoutCursor
{
	wchar m_szText[CAPTION_TEXT_LENGTH + 1];
	int m_nPos = 0;
	int m_nX = 0, m_nY = 0;
	int m_nRunWidth = 0;
	bool m_bBold = false, m_bItalic = false;
	Color m_Colour = Color(255, 255, 255, 255);
	bool m_bNewLine = false;
	vgui::FontId m_hFont = 0;
	// The last white space of the current run: its place in the text and the
	// run's width through it (-1: none).
	int m_nLastWhiteSpace = -1;
	int m_nLastWhiteSpaceWidth = 0;
};

// Reads the tag at a '<': its name up to ':', '>', white space or the end,
// and after a ':' its value up to '>' or the end, each cut to its buffer
// (terminated). Answers where the tag ended: its '>', the white space that
// cut its name, or the text's end.
const wchar *ParseCaptionTag(const wchar *at, wchar *name, int nameSize, wchar *value, int valueSize);
// Whether the text holds a tag of the name (case-sensitive); its value
// into the buffer when given.
bool FindCaptionTag(const wchar *text, const char *tagName, wchar *value = nullptr, int valueSize = 0);

class CHudCloseCaption : public CHudElement, public vgui::Panel
{
public:
	static constexpr int MAX_PENDING_CAPTIONS = 1024;
	static constexpr int MAX_COLOUR_STACK = 32;
	// Between the panel's sides and the text; twice that between the box and
	// the text's room.
	static constexpr int TEXT_INSET = 12;

	explicit CHudCloseCaption(const char *elementName);
	~CHudCloseCaption() override;

	const char *ElementClassName() override { return "CHudCloseCaption"; }
	static const char *StaticClassName() { return "CHudCloseCaption"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void HandleLevelStart() override;
	void HandleLevelEnd() override { ResetElement(); }
	// Every item and pending caption goes; captions are unlocked.
	void ResetElement() override;
	// Drawn while "closecaption" is on or a commentary caption shows.
	bool WantsToDraw() override;
	void HandleTick() override;
	void PaintContents() override;

	// Loads every copy of the relative file name that the "GAME" search
	// path holds and hands them to the block cache (nothing when the name,
	// ignoring case, is the one loaded last).
	void LoadCaptionFiles(const char *relativeName);
	const CUtlVector<CaptionFileRecord> &CaptionFiles() const { return m_AsyncCaptions; }

	// The caption of a token (case kept), from the player or not, direct
	// (shown even while "closecaption" is 0 or captions are locked) or not.
	void QueueCaptionToken(const char *token, float duration, bool fromPlayer, bool direct);
	// A sentence's name and its tokens separated by single spaces; a
	// sentence repeats at most every "cc_sentencecaptionnorepeat" seconds.
	void QueueSentenceCaption(const char *sentence);
	// A commentary caption ("\n" in it becomes a line break): shown direct,
	// and it keeps the panel visible until its items expire.
	void QueueCommentaryCaption(const char *token, float duration, bool fromPlayer);
	// Drops every caption that is not direct until the next reset.
	void LockCaptions() { m_bLocked = true; }
	// A caption text or token list (the first word its name, then tokens).
	void QueueCaption(const char *text, bool tokenList, float duration, bool fromPlayer, bool direct);
	// "cc_random": a random entry of a random file.
	void QueueRandomCaption();
	// The block is loaded: the tokens waiting for an entry in it take their texts.
	void ResolveTokensFromBlock(int fileIndex, int blockNum, AsyncCaptionData_t *data);
	void ProcessPendingCaptions();
	void ShowUnlessRepeated(const wchar *text, const char *name, float duration, bool fromPlayer, bool direct);
	void CreateCaptionItems(const wchar *text, float duration, const char *name, bool fromPlayer, bool direct);
	// The "CloseCaption" message: hash, tenths of a second, flags.
	void HandleCloseCaptionMessage(CBitReader &message);
	static void MsgFunc_CloseCaption(CBitReader &message);

	// Layout and painting.
	void LayoutCaptionItem(int availableWidth, CaptionItem *item);
	void EmitTextRun(CaptionItem *item, CaptionLayoutCursor &cursor);
	struct TextRect
	{
		int left, top, right, bottom;
	};
	void DrawCaptionItem(const TextRect &text, const TextRect &window, CaptionItem *item, int fadeLine,
		float fadeLineAlpha);
	void DrawBlockGrid();
	void ToggleShowBlocks() { m_bPaintDebugInfo = !m_bPaintDebugInfo; }

	// Read access for the console and for tests.
	int PendingCaptionCount() const { return m_PendingCaptions.Count(); }
	const CUtlVector<CaptionItem *> &Items() const { return m_Items; }
	bool AreCaptionsLocked() const { return m_bLocked; }
	bool ShowsBlocks() const { return m_bPaintDebugInfo; }
	vgui::FontId CaptionFont(bool bold, bool italic) const;
	int LineHeight() const { return m_nLineHeight; }
	int TokenIndexCount() const { return m_TokenIndex.Count(); }

	// The animatable variables.
	float m_flBackgroundAlpha = 192.0f;
	float m_flGrowTime = 0.25f;
	float m_flItemHiddenTime = 0.2f;
	float m_flItemFadeInTime = 0.15f;
	float m_flItemFadeOutTime = 0.3f;
	int m_nTopOffset = 40;

private:
	// Adds a token to the caption when a caption file has it.
	void AddTokenToCaption(PendingCaption *caption, const char *token);
	// Requests the block of a token's entry.
	void PollTokenBlock(const PendingCaptionToken *token);
	// Whether a token's file and entry exist in the current files.
	bool TokenEntry(const PendingCaptionToken *token, CaptionDirectoryEntry &entry) const;
	void ClearPendingCaptions();
	void DeleteItems();
	void MakeItem(const wchar *segment, float life, float addedTime, float delay, bool valid, bool fromPlayer);
	// Whether a caption of the name may show now (and notes that it does).
	bool PassesRepeatCheck(uint32 hash, float interval, bool hasNoRepeat);

	CUtlLinkedList<PendingCaption *, int> m_PendingCaptions;
	CUtlMap<int, CaptionRepeatRecord, int> m_RepeatRecords;
	CUtlMap<uint32, int, int> m_TokenIndex;
	CUtlVector<CaptionItem *> m_Items;
	vgui::FontId m_hFonts[4] = {};
	int m_nLineHeight = 0;
	int m_nGoalHeight = 0;
	int m_nCurrentHeight = 0;
	float m_flGoalAlpha = 1.0f;
	float m_flCurrentAlpha = 1.0f;
	float m_flGoalHeightStartTime = 0.0f;
	float m_flGoalHeightFinishTime = 0.0f;
	CUtlVector<CaptionFileRecord> m_AsyncCaptions;
	bool m_bLocked = false;
	bool m_bVisibleDueToDirect = false;
	bool m_bPaintDebugInfo = false;
	CGlobalSymbol m_CurrentLanguage;
};
