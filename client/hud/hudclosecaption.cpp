/*
 * Collects caption requests, waits for their texts to load and turns them into timed items. Server
 * messages, sentences, commentary and random picks end up as pending captions whose tokens point
 * into the loaded caption files by file index and entry. ResolveTokensFromBlock fills in token
 * texts as blocks arrive, and HandleTick, run as a tick signal, shows the finished captions in
 * queue order and ages the items. The repeat records are shared between sentences and single
 * captions. Loading other files must empty the queue, because tokens hold indices into the file
 * list.
 */
#include "client/hud/hudclosecaption.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/engineinterfaces.h"
#include "client/hud/asynccaptionresourcemanager.h"
#include "client/hud/hud.h"
#include "client/hud/hudshared.h"
#include "engine/iengineclient.h"
#include "engine/ifilesystem.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "engine/vgui/ivguicore.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/util/gametime.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

DECLARE_HUDELEMENT(CHudCloseCaption);

extern ConVar closecaption;
extern ConVar cc_linger_time;
extern ConVar cc_predisplay_time;
extern ConVar cc_captiontrace;
extern ConVar cc_subtitles;
extern ConVar english;
extern ConVar cc_sentencecaptionnorepeat;

namespace
{
bool IsCaptionSpace(wchar c)
{
	return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Appends to a terminated wide buffer of capacity characters, cut to fit.
void AppendWide(wchar *buffer, int capacity, int &length, const wchar *text, int count)
{
	// The caller carries the length from call to call, so repeated appends need no rescan. The
	// capacity includes the terminator: with capacity 5 and length 3, one more character fits and
	// the rest is dropped.
	for (int i = 0; i < count && length < capacity - 1; ++i)
		buffer[length++] = text[i];
	buffer[length] = 0;
}

float WideToFloat(const wchar *text)
{
	// A 16-bit character takes at most three bytes in UTF-8, hence three per character plus the
	// terminator. Text that isn't a number gives 0.
	char narrow[CAPTION_TAG_LENGTH * 3 + 1];
	V_WideToUtf8Bounded(text, narrow, sizeof(narrow));
	return static_cast<float>(atof(narrow));
}

bool BeginsWith(const wchar *text, const char *prefix)
{
	// A text shorter than the prefix fails at its own terminator, so nothing past its end is read.
	for (; *prefix; ++prefix, ++text)
	{
		if (*text != static_cast<wchar>(*prefix))
			return false;
	}
	return true;
}

bool WideEquals(const wchar *a, const char *b)
{
	for (; *a && *b; ++a, ++b)
	{
		if (*a != static_cast<wchar>(*b))
			return false;
	}
	// Both strings must end together, so "delay" does not match "delays". Case matters.
	return *a == 0 && *b == 0;
}

bool DeclareCloseCaptionClass()
{
	using C = CHudCloseCaption;
	vgui::ChainPanelMessageMap("CHudCloseCaption", "Panel", &C::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudCloseCaption", "Panel", &C::StaticClassName);
	const vgui::PanelAnimVarEntry entries[] = {
		{"BgAlpha", "m_flBackgroundAlpha", "float", "192", &vgui::PanelAnimVarMember<&C::m_flBackgroundAlpha>},
		{"GrowTime", "m_flGrowTime", "float", "0.25", &vgui::PanelAnimVarMember<&C::m_flGrowTime>},
		{"ItemHiddenTime", "m_flItemHiddenTime", "float", "0.2", &vgui::PanelAnimVarMember<&C::m_flItemHiddenTime>},
		{"ItemFadeInTime", "m_flItemFadeInTime", "float", "0.15", &vgui::PanelAnimVarMember<&C::m_flItemFadeInTime>},
		{"ItemFadeOutTime", "m_flItemFadeOutTime", "float", "0.3", &vgui::PanelAnimVarMember<&C::m_flItemFadeOutTime>},
		{"topoffset", "m_nTopOffset", "int", "40", &vgui::PanelAnimVarMember<&C::m_nTopOffset>},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudCloseCaption", entry);
	return true;
}

bool RepeatLess(const int &a, const int &b)
{
	return a < b;
}

// The token index orders hashes as unsigned numbers, while the repeat records cast theirs to a
// signed int. Finds and inserts on the repeat records all use the same cast, so equal hashes still
// meet.
bool HashLess(const uint32 &a, const uint32 &b)
{
	return a < b;
}

int CurrentTick()
{
	return gpGlobals ? gpGlobals->m_nTickCount : 0;
}

// A caption owns its tokens, and each token owns its name and text. A text that never arrived is
// null, which delete[] accepts.
void DeleteCaption(PendingCaption *caption)
{
	for (PendingCaptionToken *token : caption->m_Tokens)
	{
		delete[] token->m_pName;
		delete[] token->m_pText;
		delete token;
	}
	delete caption;
}
} // namespace

// ---------------------------------------------------------------------------
// Tags

const wchar *ParseCaptionTag(const wchar *at, wchar *name, int nameSize, wchar *value, int valueSize)
{
	// The caller must stand on '<'. For "<delay:1.5>" the name is "delay", the value "1.5", and
	// the result points at '>'. It can also point at the whitespace that ended a name, or at the
	// terminator of an unclosed tag. Names and values too long for their buffers are cut but still
	// skipped in full, and either buffer may be null.
	const wchar *p = at + 1;
	int n = 0;
	while (*p && *p != u':' && *p != u'>' && !IsCaptionSpace(*p))
	{
		if (name && n < nameSize - 1)
			name[n++] = *p;
		++p;
	}
	if (name && nameSize > 0)
		name[n] = 0;
	int v = 0;
	if (*p == u':')
	{
		++p;
		while (*p && *p != u'>')
		{
			if (value && v < valueSize - 1)
				value[v++] = *p;
			++p;
		}
	}
	if (value && valueSize > 0)
		value[v] = 0;
	return p;
}

// Finds the first tag of that name and copies its value if the caller gave a buffer. A tag without
// a value, such as "<sfx>", yields an empty string and still counts as found.
bool FindCaptionTag(const wchar *text, const char *tagName, wchar *value, int valueSize)
{
	wchar name[CAPTION_TAG_LENGTH + 1];
	wchar found[CAPTION_TAG_LENGTH + 1];
	for (const wchar *p = text; p && *p; ++p)
	{
		if (*p != u'<')
			continue;
		p = ParseCaptionTag(p, name, CAPTION_TAG_LENGTH + 1, found, CAPTION_TAG_LENGTH + 1);
		if (WideEquals(name, tagName))
		{
			if (value && valueSize > 0)
			{
				int length = 0;
				value[0] = 0;
				AppendWide(value, valueSize, length, found, V_WideLen(found));
			}
			return true;
		}
		// An unclosed tag leaves p on the terminator; without this break the loop's increment
		// would step past the end of the text.
		if (!*p)
			break;
	}
	return false;
}

// ---------------------------------------------------------------------------
// CaptionItem

CaptionItem::~CaptionItem()
{
	for (CaptionTextRun *run : m_Runs)
	{
		delete[] run->m_pText;
		delete run;
	}
}

float CaptionItem::ComputeAlpha(float hiddenTime, float fadeInTime, float fadeOutTime) const
{
	const float elapsed = m_flInitialLifeSpan - m_flTimeToLive;
	const float left = m_flTimeToLive;
	if (hiddenTime + fadeInTime > 0.001f && elapsed < hiddenTime + fadeInTime)
	{
		if (elapsed < hiddenTime)
			return 0.0f;
		if (fadeInTime > 0.001f)
		{
			const float a = (elapsed - hiddenTime) / fadeInTime;
			return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
		}
		return 1.0f;
	}
	if (fadeOutTime > 0.001f && left < fadeOutTime)
	{
		const float a = left / fadeOutTime;
		return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
	}
	return 1.0f;
}

// ---------------------------------------------------------------------------
// CHudCloseCaption

CHudCloseCaption::CHudCloseCaption(const char *elementName)
	: CHudElement(elementName), vgui::Panel(nullptr, "HudCloseCaption"), m_RepeatRecords(0, 0, &RepeatLess),
	  m_TokenIndex(0, 0, &HashLess)
{
	static bool s_Declared = DeclareCloseCaptionClass();
	(void)s_Declared;
	if (vgui::Panel *viewport = HudViewportPanel())
		AttachToParent(viewport);
	SetPaintBorderFlag(false);
	SetPaintBackgroundFlag(false);
	// HandleTick does the queue and item work, so captions move on even while the panel is hidden.
	if (vgui::IVGuiCore *core = vgui::CoreService())
		core->AddTickSignal(GetEnginePanel(), 0);

	vgui::ILocalize *localize = vgui::LocalizeService();
	if (localize)
		localize->AddFile("resource/closecaption_%language%.txt", "GAME", true);

	// Hooked once for the library: the hook finds whichever element exists.
	static bool s_Hooked = false;
	if (!s_Hooked && g_pUserMessageRegistry && g_pUserMessageRegistry->FindUserMessageIndex("CloseCaption") >= 0)
	{
		g_pUserMessageRegistry->HookMessage("CloseCaption", &CHudCloseCaption::MsgFunc_CloseCaption);
		s_Hooked = true;
	}

	// The token names the localisation knows now, by hash; the first name
	// of a hash wins.
	for (int index = localize ? localize->GetFirstStringIndex() : -1; index != -1;
		 index = localize->GetNextStringIndex(index))
	{
		const char *name = localize->GetNameByIndex(index);
		if (!name)
			continue;
		char lower[CAPTION_TAG_LENGTH + 1];
		// Names are cut to CAPTION_TAG_LENGTH before hashing, so longer names that agree up to
		// there share one hash. The map stores the string's index, and the name is fetched from
		// the localisation when a message arrives.
		V_CopyString(lower, name, sizeof(lower));
		const uint32 hash = CaptionTokenHash(lower);
		if (m_TokenIndex.Find(hash) == m_TokenIndex.InvalidIndex())
			m_TokenIndex.Insert(hash, index);
	}

	char language[64];
	language[0] = '\0';
	if (engine)
		engine->GetUILanguage(language, sizeof(language));
	english.SetIntValue(V_CompareNoCase(language, "english") == 0 ? 1 : 0);
	char fileName[512];
	V_FormatToBuffer(fileName, sizeof(fileName), "resource/closecaption_%s.dat", language);
	LoadCaptionFiles(fileName);
}

// The items and the pending captions are held by plain pointers, so both lists must be freed by
// hand.
CHudCloseCaption::~CHudCloseCaption()
{
	ClearPendingCaptions();
	DeleteItems();
}

vgui::PanelMessageMap *CHudCloseCaption::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudCloseCaption");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudCloseCaption::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudCloseCaption");
	return s_pMap;
}

bool CHudCloseCaption::WantsToDraw()
{
	// The second condition lets commentary show while captions are turned off.
	return CHudElement::WantsToDraw() && (closecaption.GetInt() != 0 || m_bVisibleDueToDirect);
}

// The indices follow the name table in HandleLevelStart: normal, italic, bold, bold italic.
// Changing one order means changing the other.
vgui::FontId CHudCloseCaption::CaptionFont(bool bold, bool italic) const
{
	if (bold && italic)
		return m_hFonts[3];
	if (bold)
		return m_hFonts[2];
	if (italic)
		return m_hFonts[1];
	return m_hFonts[0];
}

void CHudCloseCaption::HandleLevelStart()
{
	vgui::ISchemeManager *schemes = vgui::SchemeService();
	vgui::IScheme *scheme = schemes ? schemes->GetIScheme(SchemeHandle()) : nullptr;
	if (scheme)
	{
		const char *const names[4] = {"CloseCaption_Normal", "CloseCaption_Italic", "CloseCaption_Bold",
			"CloseCaption_BoldItalic"};
		for (int i = 0; i < 4; ++i)
			m_hFonts[i] = scheme->GetFont(names[i], false);
	}
	vgui::ISurface *surface = vgui::SurfaceService();
	m_nLineHeight = surface ? surface->GetFontTall(m_hFonts[0]) : 0;
	// Keeps the line height usable when there is no surface or the font reports almost no height.
	if (m_nLineHeight < 6)
		m_nLineHeight = 6;
	// The records hold times and ticks of the level before, which must not be compared with the
	// new level's clock.
	m_RepeatRecords.RemoveAll();
	ClearPendingCaptions();
}

// Also reached from CreateCaptionItems when captions are off, so it can run while
// ProcessPendingCaptions is walking the queue.
void CHudCloseCaption::ResetElement()
{
	DeleteItems();
	ClearPendingCaptions();
	m_bLocked = false;
}

void CHudCloseCaption::DeleteItems()
{
	for (CaptionItem *item : m_Items)
		delete item;
	m_Items.RemoveAll();
}

void CHudCloseCaption::ClearPendingCaptions()
{
	// The list holds bare pointers, so the captions are freed before the list forgets them.
	for (int i = m_PendingCaptions.Head(); i != m_PendingCaptions.InvalidIndex(); i = m_PendingCaptions.Next(i))
		DeleteCaption(m_PendingCaptions[i]);
	m_PendingCaptions.RemoveAll();
}

// ---------------------------------------------------------------------------
// Files

void CHudCloseCaption::LoadCaptionFiles(const char *relativeName)
{
	if (!relativeName)
		return;
	// Asking for the file name already in use, in any letter case, keeps the loaded files and the
	// queue.
	if (m_CurrentLanguage != UTL_INVAL_SYMBOL && V_CompareNoCase(m_CurrentLanguage.GetText(), relativeName) == 0)
		return;
	m_CurrentLanguage = CGlobalSymbol(relativeName);
	m_AsyncCaptions.Purge();
	// Blocks are requested by file index, so those cached for the old list would answer for the
	// wrong files.
	g_AsyncCaptionResourceManager.ClearBlocks();
	// Queued tokens name entries of the files that are going.
	ClearPendingCaptions();

	IFileSystem *fileSystem = g_pFullFileSystem;
	char searchPaths[512];
	searchPaths[0] = '\0';
	if (fileSystem)
		fileSystem->GetSearchPath("GAME", true, searchPaths, sizeof(searchPaths));
	// Takes the search path apart at each ';'. For "a/;b/" the first element has length 2, and the
	// copy gets 3 bytes to include the terminator.
	for (const char *element = searchPaths; fileSystem && *element;)
	{
		const char *end = strchr(element, ';');
		const int length = end ? static_cast<int>(end - element) : static_cast<int>(strlen(element));
		char prefix[512];
		V_CopyString(prefix, element, length + 1 < static_cast<int>(sizeof(prefix)) ? length + 1 : sizeof(prefix));
		element = end ? end + 1 : element + length;

		char path[512];
		// Nothing is put between the two parts, so a search path element has to bring its own
		// trailing separator.
		V_FormatToBuffer(path, sizeof(path), "%s%s", prefix, relativeName);
		V_SetPathSeparators(path, '\\');
		V_ToLower(path);
		FileHandle_t file = fileSystem->Open(path, "rb", nullptr);
		// A search path without the file is passed over, as is a file whose directory can't be
		// read. Neither takes up an index.
		if (!file)
			continue;
		CaptionFileRecord record;
		const bool read = record.Read(fileSystem, file, path);
		fileSystem->Close(file);
		if (!read)
			continue;
		record.m_FileName = CGlobalSymbol(path);
		m_AsyncCaptions.AddToTail(record);
	}
	// Handed over once the list is complete, because the file index in a token has to mean the
	// same file here and in the manager.
	g_AsyncCaptionResourceManager.SetCaptionFiles(m_AsyncCaptions);
}

// Both indices are checked against the present files, so a token whose file or entry is gone gives
// false, not a read out of range.
bool CHudCloseCaption::TokenEntry(const PendingCaptionToken *token, CaptionDirectoryEntry &entry) const
{
	if (token->m_nFileIndex < 0 || token->m_nFileIndex >= m_AsyncCaptions.Count())
		return false;
	const CaptionFileRecord &file = m_AsyncCaptions[token->m_nFileIndex];
	if (token->m_nEntry < 0 || token->m_nEntry >= file.m_Directory.Count())
		return false;
	entry = file.m_Directory[token->m_nEntry];
	return true;
}

void CHudCloseCaption::PollTokenBlock(const PendingCaptionToken *token)
{
	CaptionDirectoryEntry entry;
	if (TokenEntry(token, entry))
		g_AsyncCaptionResourceManager.PollBlock(this, token->m_nFileIndex, entry.block);
}

// One block can hold texts for several waiting captions, so the whole queue is searched. Tokens
// that already have a text are passed over, so a block delivered twice neither leaks nor replaces
// it.
void CHudCloseCaption::ResolveTokensFromBlock(int fileIndex, int blockNum, AsyncCaptionData_t *data)
{
	if (!data || !data->m_pBlockData)
		return;
	for (int i = m_PendingCaptions.Head(); i != m_PendingCaptions.InvalidIndex(); i = m_PendingCaptions.Next(i))
	{
		for (PendingCaptionToken *token : m_PendingCaptions[i]->m_Tokens)
		{
			CaptionDirectoryEntry entry;
			if (token->m_pText || token->m_nFileIndex != fileIndex || !TokenEntry(token, entry) ||
				entry.block != blockNum)
				continue;
			// The entry lies inside the block (the file's reader dropped the
			// others); one character more than the length holds ends the
			// text even when the block holds no terminator.
			int bytes = entry.length & ~1;
			// Length and offset are in bytes. An entry of 13 bytes is rounded down to 12, giving 6
			// characters in an array of 7. One that would run past the block becomes an empty
			// text, which still counts as resolved and doesn't hold up the queue.
			if (entry.offset + bytes > data->m_nBlockSize)
				bytes = 0;
			const int count = bytes / 2;
			token->m_pText = new wchar[static_cast<size_t>(count) + 1];
			// UTF-16LE on a little-endian machine.
			memcpy(token->m_pText, data->m_pBlockData + entry.offset, static_cast<size_t>(bytes));
			token->m_pText[count] = 0;
		}
	}
}

// ---------------------------------------------------------------------------
// Queueing

void CHudCloseCaption::AddTokenToCaption(PendingCaption *caption, const char *token)
{
	// A token that none of the files knows is left out without a message. A caption that ends up
	// with no tokens has nothing to wait for, and ProcessPendingCaptions discards it for its empty
	// text.
	int fileIndex = -1;
	int entry = -1;
	if (!FindCaptionToken(m_AsyncCaptions, token, fileIndex, entry))
		return;
	PendingCaptionToken *added = new PendingCaptionToken;
	const size_t length = strlen(token);
	added->m_pName = new char[length + 1];
	memcpy(added->m_pName, token, length + 1);
	added->m_nEntry = entry;
	added->m_nFileIndex = fileIndex;
	caption->m_Tokens.AddToTail(added);
}

void CHudCloseCaption::QueueCaption(const char *text, bool tokenList, float duration, bool fromPlayer, bool direct)
{
	if (!text)
		return;
	// The limit is tested before anything is allocated, so a dropped caption leaves nothing to
	// free.
	if (m_PendingCaptions.Count() >= MAX_PENDING_CAPTIONS)
	{
		DevWarning("Too many captions waiting for their texts; dropped one\n");
		return;
	}
	PendingCaption *caption = new PendingCaption;
	caption->m_Flags = static_cast<uint8>((tokenList ? PendingCaption::TOKEN_LIST : 0) |
										  (direct ? PendingCaption::DIRECT : 0) |
										  (fromPlayer ? PendingCaption::FROM_PLAYER : 0));
	if (!tokenList)
	{
		AddTokenToCaption(caption, text);
	}
	else
	{
		// The first word names the list; each further word is a token, until
		// the end or an empty word.
		const char *p = strchr(text, ' ');
		// "greet hello world" queues "hello" and "world". Two spaces in a row make an empty word
		// and end the list there.
		while (p)
		{
			++p;
			const char *end = strchr(p, ' ');
			const int length = end ? static_cast<int>(end - p) : static_cast<int>(strlen(p));
			if (length == 0)
				break;
			char word[CAPTION_WORD_LENGTH + 1];
			V_CopyString(word, p, length + 1 < static_cast<int>(sizeof(word)) ? length + 1 : sizeof(word));
			AddTokenToCaption(caption, word);
			p = end;
		}
	}
	caption->m_flDuration = duration;
	m_PendingCaptions.AddToTail(caption);
	// The caption is in the list before its blocks are polled, because ResolveTokensFromBlock
	// searches that list and nothing else.
	for (PendingCaptionToken *token : caption->m_Tokens)
		PollTokenBlock(token);
}

void CHudCloseCaption::QueueCaptionToken(const char *token, float duration, bool fromPlayer, bool direct)
{
	QueueCaption(token, false, duration, fromPlayer, direct);
}

// Queues a sentence unless its first word was accepted too recently. With an interval of 4
// seconds, a word accepted at time 10 is refused at 13 and accepted again at 15.
void CHudCloseCaption::QueueSentenceCaption(const char *sentence)
{
	if (!sentence)
		return;
	// The setting is held between 0.1 and 60 seconds. A record keeps the interval it was created
	// with, so a later change of the setting affects words not yet recorded.
	float interval = cc_sentencecaptionnorepeat.GetFloat();
	if (interval > 60.0f)
		interval = 60.0f;
	if (interval < 0.1f)
		interval = 0.1f;
	char name[CAPTION_WORD_LENGTH + 1];
	const char *space = strchr(sentence, ' ');
	const int length = space ? static_cast<int>(space - sentence) : static_cast<int>(strlen(sentence));
	V_CopyString(name, sentence, length + 1 < static_cast<int>(sizeof(name)) ? length + 1 : sizeof(name));
	if (name[0])
	{
		const uint32 hash = CaptionTextCrc(name);
		const int found = m_RepeatRecords.Find(static_cast<int>(hash));
		if (found == m_RepeatRecords.InvalidIndex())
		{
			m_RepeatRecords.Insert(static_cast<int>(hash), CaptionRepeatRecord{hash, CurrentTick(), Now(), interval});
		}
		else
		{
			CaptionRepeatRecord &record = m_RepeatRecords[found];
			// A refused sentence leaves the record's time alone, so steady repetition doesn't
			// extend the silence.
			if (record.m_flTime + record.m_flInterval > Now())
				return;
			record.m_flTime = Now();
			record.m_nTick = CurrentTick();
		}
	}
	// The duration is passed as 0 because ProcessPendingCaptions works out a list's time from its
	// token count.
	QueueCaption(sentence, true, 0.0f, false, false);
}

void CHudCloseCaption::QueueCommentaryCaption(const char *token, float duration, bool fromPlayer)
{
	m_bVisibleDueToDirect = true;
	char buffer[512];
	V_CopyString(buffer, token ? token : "", sizeof(buffer));
	if (strchr(buffer, '\\'))
	{
		// "\n" (a backslash and an 'n') becomes a line break.
		char *out = buffer;
		// Rewrites the buffer in place. The output never overtakes the input, since two characters
		// read become at most two written.
		for (const char *in = buffer; *in; ++in)
		{
			if (in[0] == '\\' && in[1] == 'n')
			{
				*out++ = '\n';
				++in;
			}
			else
				*out++ = *in;
		}
		*out = '\0';
	}
	QueueCaption(buffer, false, duration, fromPlayer, true);
}

void CHudCloseCaption::QueueRandomCaption()
{
	// Nothing to choose from without a file or entries.
	if (m_AsyncCaptions.Count() == 0 || m_PendingCaptions.Count() >= MAX_PENDING_CAPTIONS)
		return;
	// Both random bounds are inclusive, hence the count minus one. An empty directory ends the
	// attempt, and no other file is tried.
	const int fileIndex = RandomInt(0, m_AsyncCaptions.Count() - 1);
	const CaptionFileRecord &file = m_AsyncCaptions[fileIndex];
	if (file.m_Directory.Count() == 0)
		return;
	const int entry = RandomInt(0, file.m_Directory.Count() - 1);
	PendingCaption *caption = new PendingCaption;
	PendingCaptionToken *token = new PendingCaptionToken;
	char name[16];
	// The entry number in decimal serves as the token's name, which the repeat check hashes later.
	V_FormatToBuffer(name, sizeof(name), "%d", entry);
	token->m_pName = new char[strlen(name) + 1];
	memcpy(token->m_pName, name, strlen(name) + 1);
	token->m_nEntry = entry;
	token->m_nFileIndex = fileIndex;
	caption->m_Tokens.AddToTail(token);
	caption->m_flDuration = RandomFloat(1.0f, 3.0f);
	if (RandomInt(0, 1) == 0)
		caption->m_Flags |= PendingCaption::FROM_PLAYER;
	PollTokenBlock(token);
	m_PendingCaptions.AddToTail(caption);
}

// Being static, it can outlive an element: it asks the HUD for the present one each time and drops
// the message if there is none.
void CHudCloseCaption::MsgFunc_CloseCaption(CBitReader &message)
{
	if (auto *element = dynamic_cast<CHudCloseCaption *>(gHUD.FindHudElement("CHudCloseCaption")))
		element->HandleCloseCaptionMessage(message);
}

void CHudCloseCaption::HandleCloseCaptionMessage(CBitReader &message)
{
	// The message is a 32-bit hash, a 16-bit duration in tenths of a second and a byte of flags,
	// read in that order. A duration of 25 means 2.5 seconds.
	const uint32 hash = static_cast<uint32>(message.ReadLong());
	const float duration = static_cast<float>(message.ReadShort()) * 0.1f;
	const int flags = message.ReadByte();
	const int found = m_TokenIndex.Find(hash);
	if (found == m_TokenIndex.InvalidIndex())
	{
		// With flag 1 set, a hash the index doesn't know is sent back to the server as a console
		// command. Nothing is queued in either case.
		if ((flags & 1) && engine)
		{
			char command[64];
			V_FormatToBuffer(command, sizeof(command), "cc_lookup_crc %u\n", hash);
			engine->ServerCmd(command, true);
		}
		return;
	}
	const int index = m_TokenIndex[found];
	vgui::ILocalize *localize = vgui::LocalizeService();
	const char *name = localize ? localize->GetNameByIndex(index) : nullptr;
	if (!name)
	{
		Warning("MsgFunc_CloseCaption to find token name for index %i\n", index);
		return;
	}
	// Flag 4 is tested first, so it wins if 8 is set too.
	const char *variant = (flags & 4) ? "male" : ((flags & 8) ? "female" : nullptr);
	char token[512];
	V_CopyString(token, name, sizeof(token));
	if (variant)
	{
		char gendered[512];
		V_FormatToBuffer(gendered, sizeof(gendered), "%s_%s", name, variant);
		// For a token "greet" with flag 4, "greet_male" is used if the localisation has it,
		// otherwise plain "greet".
		if (localize->Find(gendered))
			V_CopyString(token, gendered, sizeof(token));
	}
	QueueCaption(token, false, duration, (flags & 2) != 0, false);
}

// ---------------------------------------------------------------------------
// From pending captions to items

void CHudCloseCaption::ProcessPendingCaptions()
{
	// Each tick asks again for the blocks of texts still missing, which also covers a block that
	// was not ready when its caption was queued.
	for (int i = m_PendingCaptions.Head(); i != m_PendingCaptions.InvalidIndex(); i = m_PendingCaptions.Next(i))
	{
		for (PendingCaptionToken *token : m_PendingCaptions[i]->m_Tokens)
		{
			if (token->m_pText)
				continue;
			CaptionDirectoryEntry entry;
			if (TokenEntry(token, entry))
				PollTokenBlock(token);
			else
			{
				// Its entry is gone: nothing to wait for.
				token->m_pText = new wchar[1];
				token->m_pText[0] = 0;
			}
		}
	}

	while (m_PendingCaptions.Head() != m_PendingCaptions.InvalidIndex())
	{
		const int head = m_PendingCaptions.Head();
		PendingCaption *caption = m_PendingCaptions[head];
		for (PendingCaptionToken *token : caption->m_Tokens)
		{
			// A null text means still loading, while an empty one means done. Stopping at the
			// first unfinished caption keeps them in the order they were queued.
			if (!token->m_pText)
				return; // later captions wait for this one
		}
		// Out of the list before it is shown: showing may reset the display,
		// which empties the list.
		m_PendingCaptions.Remove(head);
		wchar text[CAPTION_TEXT_LENGTH + 1];
		int length = 0;
		text[0] = 0;
		int running = 0;
		// Joins the token texts with single spaces. The running count includes what was cut off,
		// so the loop ends once the buffer must be full.
		for (int t = 0; t < caption->m_Tokens.Count() && running < CAPTION_TEXT_LENGTH + 1; ++t)
		{
			const wchar *tokenText = caption->m_Tokens[t]->m_pText;
			const int tokenLength = V_WideLen(tokenText);
			if (t > 0)
				AppendWide(text, CAPTION_TEXT_LENGTH + 1, length, u" ", 1);
			AppendWide(text, CAPTION_TEXT_LENGTH + 1, length, tokenText, tokenLength);
			running += tokenLength + 1;
		}
		if (text[0])
		{
			char name[CAPTION_WORD_LENGTH + 1];
			name[0] = '\0';
			for (int t = 0; t < caption->m_Tokens.Count(); ++t)
			{
				if (t > 0)
					V_AppendString(name, " ", sizeof(name));
				V_AppendString(name, caption->m_Tokens[t]->m_pName, sizeof(name));
			}
			const bool fromPlayer = (caption->m_Flags & PendingCaption::FROM_PLAYER) != 0;
			const bool direct = (caption->m_Flags & PendingCaption::DIRECT) != 0;
			// A list of two tokens lasts (2 + 1) * 0.75 = 2.25 seconds. Lists skip the repeat
			// check here because QueueSentenceCaption has already applied one.
			if (caption->m_Flags & PendingCaption::TOKEN_LIST)
				CreateCaptionItems(text, static_cast<float>(caption->m_Tokens.Count() + 1) * 0.75f, name, false,
					false);
			else
				ShowUnlessRepeated(text, name, caption->m_flDuration, fromPlayer, direct);
		}
		// Once out of the list the caption belongs to this loop, so it is freed here even if
		// showing it emptied the queue.
		DeleteCaption(caption);
	}
}

void CHudCloseCaption::ShowUnlessRepeated(const wchar *text, const char *name, float duration, bool fromPlayer,
	bool direct)
{
	wchar value[CAPTION_TAG_LENGTH + 1];
	// A "<norepeat:5>" tag asks for five seconds between showings. Without the tag the interval is
	// 0 and the limit is one showing per tick.
	const bool hasNoRepeat = FindCaptionTag(text, "norepeat", value, CAPTION_TAG_LENGTH + 1);
	const float interval = hasNoRepeat ? WideToFloat(value) : 0.0f;
	// The key is the token's name, not its text, so two tokens with the same wording don't silence
	// each other.
	const uint32 hash = CaptionTextCrc(name);
	const int found = m_RepeatRecords.Find(static_cast<int>(hash));
	const float now = Now();
	const int tick = CurrentTick();
	if (found == m_RepeatRecords.InvalidIndex())
	{
		m_RepeatRecords.Insert(static_cast<int>(hash), CaptionRepeatRecord{hash, tick, now, interval});
	}
	else
	{
		CaptionRepeatRecord &record = m_RepeatRecords[found];
		if (record.m_flInterval > 0.0f)
		{
			// With an interval of 5, a caption shown at time 20 is refused at 23 and shown again
			// at 25. The time is renewed only when it is shown.
			if (hasNoRepeat && record.m_flTime + record.m_flInterval > now)
				return;
		}
		else if (tick <= record.m_nTick)
		{
			return; // shown in this tick already
		}
		record.m_flTime = now;
		record.m_nTick = tick;
	}
	CreateCaptionItems(text, duration, name, fromPlayer, direct);
}

void CHudCloseCaption::CreateCaptionItems(const wchar *text, float duration, const char *name, bool fromPlayer,
	bool direct)
{
	// Direct captions ignore both the setting and the lock. For others, captions being off clears
	// the display and the queue as well as dropping this text.
	if (!direct)
	{
		if (closecaption.GetInt() == 0)
		{
			ResetElement();
			return;
		}
		if (m_bLocked)
			return;
	}
	bool blank = true;
	for (const wchar *c = text; *c; ++c)
	{
		if (!IsCaptionSpace(*c))
		{
			blank = false;
			break;
		}
	}
	if (blank)
		return;
	// Subtitles are for speech, so a text tagged as a sound effect is left out.
	if (cc_subtitles.GetInt() != 0 && FindCaptionTag(text, "sfx"))
		return;
	bool valid = true;
	if (BeginsWith(text, "!!!"))
		valid = false;
	// A "-->" text is hidden at trace level 0, reported in the console at level 1, and shown as an
	// invalid item from level 2 up. A "!!!" text is shown as invalid at any level.
	if (BeginsWith(text, "-->"))
	{
		valid = false;
		const int trace = cc_captiontrace.GetInt();
		if (trace < 2)
		{
			if (trace == 1)
				Msg("Missing caption for '%s'\n", name ? name : "");
			return;
		}
	}

	float life = duration + cc_linger_time.GetFloat();
	float added = 0.0f;
	// A new item must not run out before the one above it. If it would live 3 seconds and the last
	// item has 5 left, it gets 5, with 2 recorded as added time.
	if (m_Items.Count() > 0 && m_Items.Tail()->m_flTimeToLive > life)
	{
		added = m_Items.Tail()->m_flTimeToLive - life;
		life = m_Items.Tail()->m_flTimeToLive;
	}

	float delay = 0.0f;
	wchar segment[CAPTION_TEXT_LENGTH + 1];
	int length = 0;
	segment[0] = 0;
	wchar tagName[CAPTION_TAG_LENGTH + 1];
	wchar tagValue[CAPTION_TAG_LENGTH + 1];
	// Cuts the text at its delay tags. "Hello<delay:2>there" makes "Hello" with no delay and
	// "there" with 2 seconds. Other tags stay in the segment, brackets included, so MakeItem can
	// still find them.
	for (const wchar *p = text; *p;)
	{
		if (*p != u'<')
		{
			AppendWide(segment, CAPTION_TEXT_LENGTH + 1, length, p, 1);
			++p;
			continue;
		}
		const wchar *end = ParseCaptionTag(p, tagName, CAPTION_TAG_LENGTH + 1, tagValue, CAPTION_TAG_LENGTH + 1);
		if (!WideEquals(tagName, "delay"))
		{
			// The closing bracket is counted only if there is one, since an unclosed tag ends on
			// the terminator.
			AppendWide(segment, CAPTION_TEXT_LENGTH + 1, length, p, static_cast<int>(end - p) + (*end ? 1 : 0));
		}
		else
		{
			if (length > 0)
			{
				MakeItem(segment, life, added, delay, valid, fromPlayer);
				length = 0;
				segment[0] = 0;
			}
			const float value = WideToFloat(tagValue);
			// A delay replaces the one before it and is not added to it, so each counts from the
			// moment the caption is created. Negative values become 0.
			delay = value > 0.0f ? value : 0.0f;
		}
		if (!*end)
			break;
		p = end + 1;
	}
	if (length > 0)
		MakeItem(segment, life, added, delay, valid, fromPlayer);
}

void CHudCloseCaption::MakeItem(const wchar *segment, float life, float addedTime, float delay, bool valid,
	bool fromPlayer)
{
	CaptionItem *item = new CaptionItem;
	int length = 0;
	AppendWide(item->m_szText, CAPTION_TEXT_LENGTH + 1, length, segment, V_WideLen(segment));
	item->m_flTimeToLive = item->m_flInitialLifeSpan = life;
	item->m_flAddedTime = addedTime;
	// The item stays hidden for this long, and its life doesn't start to run down until then.
	item->m_flPreDisplayTime = delay + cc_predisplay_time.GetFloat();
	item->m_bValid = valid;
	item->m_bFromPlayer = fromPlayer;
	// Sound effects appear at once, dropping a delay from the text as well as the general
	// predisplay time.
	if (FindCaptionTag(item->m_szText, "sfx"))
		item->m_flPreDisplayTime = 0.0f;
	wchar value[CAPTION_TAG_LENGTH + 1];
	if (FindCaptionTag(item->m_szText, "len", value, CAPTION_TAG_LENGTH + 1))
		item->m_flTimeToLive = WideToFloat(value);
	m_Items.AddToTail(item);
}

void CHudCloseCaption::HandleTick()
{
	// Runs before the items are counted, so a commentary caption that becomes an item in this tick
	// keeps the panel visible.
	ProcessPendingCaptions();
	const int count = m_Items.Count();
	if (m_bVisibleDueToDirect)
	{
		SetVisibleState(true);
		// Commentary's override ends when no items remain; from the next tick the setting decides
		// again.
		if (count == 0)
			m_bVisibleDueToDirect = false;
	}
	else
		SetVisibleState(closecaption.GetInt() != 0);

	const float dt = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	for (CaptionItem *item : m_Items)
	{
		// An item uses up its predisplay time before its life, and the tick that finishes the
		// first takes nothing from the second.
		if (item->m_flPreDisplayTime > 0.0f)
		{
			item->m_flPreDisplayTime -= dt;
			if (item->m_flPreDisplayTime < 0.0f)
				item->m_flPreDisplayTime = 0.0f;
		}
		else
		{
			item->m_flTimeToLive -= dt;
			if (item->m_flTimeToLive < 0.0f)
				item->m_flTimeToLive = 0.0f;
		}
	}
	// Expired items leave from the top; those behind a living one wait.
	bool seenLive = false;
	for (int i = 0; i < m_Items.Count(); ++i)
	{
		CaptionItem *item = m_Items[i];
		// An item still waiting to appear is neither removed nor counted as living, so it holds
		// back none of those after it.
		if (item->m_flPreDisplayTime > 0.0f)
			continue;
		if (item->m_flTimeToLive > 0.0f)
		{
			seenLive = true;
			continue;
		}
		// With A at 2 seconds left above B at 0, B stays until A has gone, so text doesn't vanish
		// from the middle of the list.
		if (!seenLive)
		{
			delete item;
			m_Items.Remove(i);
			// Removal moves the next item into this slot, so the index steps back to look at it
			// too.
			--i;
		}
	}
}
