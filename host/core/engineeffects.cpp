// What the server sends its clients besides entity state: sentences and
// ambient sounds, light styles, static decals and temp entities. The host
// has no client to play them: they are noted in the journal (host/core/journal.h).
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

#include "engine/ifilesystem.h"
#include "engine/irecipientfilter.h"
#include "game/sendtable.h"
#include "host/core/engineserver.h"
#include "host/core/journal.h"
#include "host/net/tempentcodec.h"
#include "host/sound/wavefile.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// For functions that make virtual calls on objects another library may have created, such as the
// recipient filter below: the vptr check relies on type information that need not match across
// libraries.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

// Reads the whole file into memory and hands it to m_Sentences, which answers the sentence and
// group lookups below. Only the first call with a name does anything.
void CEngineServer::PrecacheSentenceFile(const char *fileName)
{
	if (m_Sentences.IsLoaded() || !fileName)
		return;
	// Set before the file is opened, so a missing or unreadable file warns once and is not tried
	// again.
	m_Sentences.SetLoaded(true);
	FileHandle_t file = m_pFileSystem ? m_pFileSystem->Open(fileName, "rb", "GAME") : FILESYSTEM_INVALID_HANDLE;
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		Warning("Sentence file %s cannot be read\n", fileName);
		return;
	}
	const unsigned int size = m_pFileSystem->Size(file);
	std::string text;
	// The size is checked before memory is set aside for it. An empty file counts as read without
	// calling Read.
	bool read = size <= MAX_SENTENCE_FILE;
	if (read)
	{
		text.resize(size);
		read = size == 0 || m_pFileSystem->Read(text.data(), static_cast<int>(size), file) == static_cast<int>(size);
	}
	// Closed before the result is looked at, so the failing path does not leak the handle.
	m_pFileSystem->Close(file);
	if (!read)
	{
		Warning("Sentence file %s cannot be read (larger than %u bytes?)\n", fileName, MAX_SENTENCE_FILE);
		return;
	}
	m_Sentences.Load(fileName, text.data(), text.size());
}

int CEngineServer::SentenceIndexFromName(const char *name)
{
	return m_Sentences.IndexFromName(name);
}

// Adds up the lengths of the waves a sentence's words stand for. Words whose wave is missing, too
// large or unreadable add nothing, so the result can be shorter than the text suggests, and 0 for
// a bad index.
float CEngineServer::SentenceLength(int index)
{
	// A wave's header is all its length needs; no word's wave may be larger.
	constexpr unsigned int kMaxWaveBytes = 64u * 1024u * 1024u;
	if (!m_pFileSystem || index < 0 || index >= m_Sentences.Count())
		return 0.0f;
	const std::string text = m_Sentences.Text(index);
	float length = 0.0f;
	size_t position = 0;
	while (position < text.size())
	{
		const size_t start = text.find_first_not_of(" \t", position);
		if (start == std::string::npos)
			break;
		size_t end = text.find_first_of(" \t", start);
		if (end == std::string::npos)
			end = text.size();
		position = end;
		std::string word = text.substr(start, end - start);
		// Trailing commas and full stops are not part of the file name. A word that was nothing
		// else ends up empty and is skipped, as is one starting with a bracket.
		while (!word.empty() && (word.back() == ',' || word.back() == '.'))
			word.pop_back();
		if (word.empty() || word[0] == '(')
			continue;
		const bool hasExtension = word.size() > 4 && strcasecmp(word.c_str() + word.size() - 4, ".wav") == 0;
		// "hello," becomes "sound/vox/hello.wav", while a word with a slash such as "a/b.wav"
		// keeps its own folder and extension: "sound/a/b.wav".
		const std::string path = std::string("sound/") + (word.find('/') == std::string::npos ? "vox/" : "") +
								 word + (hasExtension ? "" : ".wav");
		FileHandle_t file = m_pFileSystem->Open(path.c_str(), "rb", "GAME");
		if (file == FILESYSTEM_INVALID_HANDLE)
			continue;
		const unsigned int size = m_pFileSystem->Size(file);
		std::string bytes;
		if (size > 0 && size <= kMaxWaveBytes)
		{
			// A short read empties the buffer, so a partly read wave is not measured.
			bytes.resize(size);
			if (m_pFileSystem->Read(bytes.data(), static_cast<int>(size), file) != static_cast<int>(size))
				bytes.clear();
		}
		m_pFileSystem->Close(file);
		float duration = 0.0f;
		if (!bytes.empty() && ReadWaveDuration(reinterpret_cast<const uint8 *>(bytes.data()), bytes.size(), duration))
			length += duration;
	}
	return length;
}

int CEngineServer::SentenceGroupIndexFromName(const char *groupName)
{
	return m_Sentences.GroupIndexFromName(groupName);
}

int CEngineServer::SentenceGroupPick(int groupIndex, char *name, int size)
{
	// Draws from the global random stream, so each pick can change what later users of that stream
	// get.
	return m_Sentences.PickRandom(groupIndex, GetGlobalRandomStream(), name, size);
}

int CEngineServer::SentenceGroupPickSequential(int groupIndex, char *name, int size, int sentenceIndex, bool reset)
{
	return m_Sentences.PickSequential(groupIndex, name, size, sentenceIndex, reset);
}

void CEngineServer::EmitAmbientSound(int entityIndex, const Vector &origin, const char *sample, float volume,
	int soundLevel, int flags, int pitch, float delay)
{
	if (!m_pJournal || !sample)
		return;
	CHostJournal::Entry &entry = m_pJournal->Add("sound");
	entry.Set("event", "ambient").Set("entity", entityIndex).Set("wave", sample).Set("origin", origin);
	entry.Set("volume", volume).Set("soundlevel", soundLevel).Set("flags", flags).Set("pitch", pitch);
	// The delay is noted under the key "time".
	entry.Set("time", delay);
}

// Checks a style fully before storing it: a refused one leaves the old text in place and reaches
// no journal. Null counts as empty and is refused.
void CEngineServer::LightStyle(int style, const char *text)
{
	const char *value = text ? text : "";
	const size_t length = strlen(value);
	// The length is tested first, so the loop below runs only over a text within the limit and
	// stops at the first character outside a..z.
	bool letters = length >= 1 && length <= MAX_LIGHTSTYLE_LENGTH;
	for (const char *c = value; letters && *c; ++c)
		letters = *c >= 'a' && *c <= 'z';
	if (style < 0 || style >= MAX_LIGHTSTYLES || !letters)
	{
		Warning("LightStyle: style %d \"%.80s\" refused (styles 0..%d, 1 to %d letters a..z)\n", style, value,
			MAX_LIGHTSTYLES - 1, static_cast<int>(MAX_LIGHTSTYLE_LENGTH));
		return;
	}
	// Kept even without a journal, because GetLightStyle reads it back.
	m_LightStyles[style] = value;
	if (m_pJournal)
		m_pJournal->Add("lightstyle").Set("style", style).Set("text", value);
}

void CEngineServer::Con_NPrintf(int position, const char *format, ...)
{
	char text[4096];
	va_list args;
	va_start(args, format);
	// Formatted into a buffer of fixed size, whatever the length of the arguments.
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	if (m_pJournal)
		m_pJournal->Add("notify").Set("line", position).Set("text", text);
}

const char *CEngineServer::GetLightStyle(int style) const
{
	// The pointer is into the stored string and holds until that style is set again or
	// ResetLevelEffects clears it.
	return style >= 0 && style < MAX_LIGHTSTYLES ? m_LightStyles[style].c_str() : "";
}

void CEngineServer::StaticDecal(const Vector &origin, int decalIndex, int entityIndex, int modelIndex, bool lowPriority)
{
	if (!m_pJournal)
		return;
	CHostJournal::Entry &entry = m_pJournal->Add("decal");
	entry.Set("origin", origin).Set("decal", decalIndex).Set("entity", entityIndex).Set("model", modelIndex);
	entry.Set("lowpriority", lowPriority ? 1 : 0);
}

// Encodes the entity once, then uses those bits twice: for the receiver of the one client that
// takes temp entities, and for the journal, which gets the fields decoded back from them. Either
// may be absent. If encoding fails, neither hears of it.
NO_DYNAMIC_TYPE_CHECK void CEngineServer::PlaybackTempEntity(IRecipientFilter &filter, float delay,
	const void *sender, const SendPropTable *sendTable, int classID)
{
	if (!sendTable || !sender)
		return;
	uint8 bytes[MAX_TEMP_ENTITY_BYTES];
	CBitWriter writer(bytes, sizeof(bytes));
	const bool encoded = TempEntityCodec::Encode(sendTable, sender, -1, writer);
	const char *tableName = sendTable->GetName() ? sendTable->GetName() : "";
	if (!encoded)
	{
		Warning("Temp entity %s could not be encoded; not sent\n", tableName);
		return;
	}
	if (m_TempEntityReceiver && m_nTempEntityClient > 0)
	{
		// The receiver is called only if the filter names its client, and once even if the filter
		// names it twice. The bytes are a local array, gone when this function returns.
		for (int i = 0; i < filter.RecipientCount(); i++)
		{
			if (filter.RecipientAt(i) != m_nTempEntityClient)
				continue;
			m_TempEntityReceiver(TempEntityPlayback{sender, sendTable, classID, delay, bytes, writer.m_iCurBit});
			break;
		}
	}
	if (!m_pJournal)
		return;
	// The client class of a table "DT_<name>" is "C<name>".
	char className[256];
	if (strncmp(tableName, "DT_", 3) == 0)
		snprintf(className, sizeof(className), "C%s", tableName + 3);
	else
		snprintf(className, sizeof(className), "%s", tableName);
	CHostJournal::Entry &entry = m_pJournal->Add("te", filter);
	entry.Set("class", className).Set("delay", delay).Set("bits", static_cast<int>(writer.m_iCurBit));
	// Decoding the bits rather than reading the sender makes the journal show the values as they
	// come out of the encoding. The reader is limited to the bits written, not the whole buffer.
	CBitReader reader(bytes, sizeof(bytes), writer.m_iCurBit);
	// Each field goes into the entry as it is decoded; a dispatched effect's
	// first "...m_iEffectName" is kept for its name below.
	struct Decoded
	{
		CHostJournal::Entry *m_pEntry;
		bool m_bHasEffect = false;
		int m_nEffect = 0;
	} decoded{&entry};
	// Captures nothing, so it can serve as a plain function pointer; what it needs to keep between
	// fields travels through the context.
	const auto take = [](void *context, std::string_view name, std::string_view value) {
		Decoded &into = *static_cast<Decoded *>(context);
		// Field names come from the send tables: the entry takes them as text
		// (at most 255 characters).
		char fieldName[256];
		// A string_view need not end in a zero, so the name is copied, cut to 255 characters, and
		// ended by hand.
		const size_t length = std::min(name.size(), sizeof(fieldName) - 1);
		memcpy(fieldName, name.data(), length);
		fieldName[length] = '\0';
		into.m_pEntry->Set(fieldName, value);
		constexpr std::string_view kEffectName = "m_iEffectName";
		// Compares only the end of the name, so a field with a path in front of it matches too.
		if (!into.m_bHasEffect && name.size() >= kEffectName.size() &&
			name.substr(name.size() - kEffectName.size()) == kEffectName)
		{
			// atoi needs a zero-ended text, which the view does not promise; the precision keeps
			// snprintf from reading past it.
			char number[32];
			snprintf(number, sizeof(number), "%.*s", static_cast<int>(value.size()), value.data());
			into.m_nEffect = atoi(number);
			into.m_bHasEffect = true;
		}
	};
	if (!TempEntityCodec::DecodeEach(sendTable, reader, take, &decoded))
		Warning("Temp entity %s did not decode whole\n", tableName);
	// A dispatched effect also names itself: the text its index stands for in
	// the "EffectDispatch" string table.
	if (!strcmp(className, "CTEEffectDispatch") && decoded.m_bHasEffect)
	{
		// With no string tables, no such table or no text for the index, the effect is noted as an
		// empty name.
		INetworkStringTable *names = m_pStringTables ? m_pStringTables->FindTable("EffectDispatch") : nullptr;
		const char *text = names ? names->GetString(decoded.m_nEffect) : nullptr;
		entry.Set("effect", text ? text : "");
	}
}

// Empties every style. As LightStyle refuses empty texts, an empty one from GetLightStyle for a
// valid style means none has been set since.
void CEngineServer::ResetLevelEffects()
{
	for (std::string &style : m_LightStyles)
		style.clear();
}
