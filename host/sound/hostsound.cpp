/*
 * Looks up scripted sounds and records the sounds the game asks for instead of playing them.
 * CHostSoundEmitter reads the scripts a manifest lists into m_Entries, finds them through the
 * lower-case names in m_Index, and turns an entry into parameters for one sound. CHostEngineSound
 * keeps the list of precached waves, writes each request to the journal if there is one, and
 * passes voice-channel sounds to m_pVoices. Positions in m_Entries serve as handles, so an
 * override replaces an entry in place and ClearSoundOverrides puts the original back.
 */
#include "host/sound/hostsound.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/edict.h"
#include "engine/icollideable.h"
#include "engine/ifilesystem.h"
#include "engine/irecipientfilter.h"
#include "game/iserverentity.h"
#include "game_shared/sound/soundvocabulary.h"
#include "host/core/journal.h"
#include "host/sound/sentences.h"
#include "host/sound/voices.h"
#include "host/sound/wavefile.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "vstdlib/random.h"

// Excludes a function from the undefined behaviour sanitizer's vptr check, which tests an object's
// dynamic type when its members are used.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
// Largest script file read.
constexpr unsigned int kMaxScriptSize = 4 * 1024 * 1024;

std::string Lower(const char *text)
{
	// Null becomes an empty string. The cast to unsigned char below is needed because tolower is
	// undefined for negative values other than EOF.
	std::string lower = text ? text : "";
	for (char &c : lower)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	return lower;
}

// A number of the text; false when the text is not one (or not finite).
bool ParseNumber(const char *text, float &value)
{
	while (*text == ' ' || *text == '\t')
		++text;
	char *end = nullptr;
	const double number = strtod(text, &end);
	// strtod also accepts words such as "inf" and "nan", which the isfinite test turns away.
	if (end == text || !std::isfinite(number))
		return false;
	while (*end == ' ' || *end == '\t')
		++end;
	// Anything but blanks after the number spoils it: "0.5 " is accepted, "0.5x" is not.
	if (*end)
		return false;
	value = static_cast<float>(number);
	return true;
}

// "name", "number" or "low,high" (each side a name or number) into a range.
bool ParseRange(const char *text, CHostSoundEmitter::Range &range, bool (*single)(const char *, float &))
{
	const char *comma = strchr(text, ',');
	if (!comma)
	{
		// The parsers may store a value and still refuse it, so results go to locals first. The
		// caller's range changes only on success and otherwise keeps its old value.
		float value = 0.0f;
		if (!single(text, value))
			return false;
		range = {value, value};
		return true;
	}
	const std::string low(text, static_cast<size_t>(comma - text));
	float lowValue = 0.0f;
	float highValue = 0.0f;
	// "0.5,0.8" gives the range 0.5 to 0.8, while "0.8,0.5" is refused for being upside down.
	if (!single(low.c_str(), lowValue) || !single(comma + 1, highValue) || highValue < lowValue)
		return false;
	range = {lowValue, highValue};
	return true;
}

bool ParseVolume(const char *text, float &value)
{
	if (strcasecmp(text, "VOL_NORM") == 0)
		value = VOL_NORM;
	else if (!ParseNumber(text, value))
		return false;
	// Applies to each side of a range, as ParseRange calls this once per side.
	return value >= 0.0f && value <= 1.0f;
}

bool ParsePitch(const char *text, float &value)
{
	if (strcasecmp(text, "PITCH_NORM") == 0)
		value = PITCH_NORM;
	else if (strcasecmp(text, "PITCH_LOW") == 0)
		value = PITCH_LOW;
	else if (strcasecmp(text, "PITCH_HIGH") == 0)
		value = PITCH_HIGH;
	else if (!ParseNumber(text, value))
		return false;
	return value >= 1.0f && value <= 255.0f;
}

bool ReadWholeFile(IFileSystem *fileSystem, const char *name, std::string &text, unsigned int maxSize)
{
	if (!fileSystem)
		return false;
	FileHandle_t file = fileSystem->Open(name, "rb", "GAME");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;
	const unsigned int size = fileSystem->Size(file);
	// The size is checked before any memory is taken for the text.
	bool read = size <= maxSize;
	if (read)
	{
		text.resize(size);
		// An empty file is a success and skips the read. A short read is a failure, though text
		// has already been resized by then.
		read = size == 0 || fileSystem->Read(text.data(), static_cast<int>(size), file) == static_cast<int>(size);
	}
	// Reached on success and failure alike, so an opened file is always closed.
	fileSystem->Close(file);
	return read;
}

// The waves a sentence's text names: its blank-separated words.
std::vector<std::string> SentenceWaves(const std::string &text)
{
	std::vector<std::string> waves;
	size_t start = text.find_first_not_of(" \t");
	while (start != std::string::npos)
	{
		// For "a  b" the first word ends at 1 and the next search for a non-blank finds 3, so runs
		// of blanks yield no empty waves. Blank text gives an empty list.
		const size_t end = text.find_first_of(" \t", start);
		waves.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
		start = end == std::string::npos ? end : text.find_first_not_of(" \t", end);
	}
	return waves;
}

// A wave name without its leading stream and spatial characters.
const char *SkipWaveMarks(const char *wave)
{
	// The test for the end is needed because strchr also finds the terminating zero and would
	// carry the loop past the string. "*#amb/wind.wav" becomes "amb/wind.wav".
	while (*wave && strchr("*#@<>^)(}$!?&~`+%", *wave))
		++wave;
	return wave;
}
} // namespace

// ---------------------------------------------------------------------------
// Sound scripts

bool CHostSoundEmitter::Connect(InterfaceFactory factory)
{
	m_Factory = factory;
	return factory != nullptr;
}

bool CHostSoundEmitter::Init()
{
	// Lets Init be called again without keeping entries from the scripts read before.
	Shutdown();
	std::string manifestText;
	// A manifest that cannot be read is not an error: the emitter simply has no entries.
	if (!ReadWholeFile(m_pFileSystem, MANIFEST_FILE, manifestText, kMaxScriptSize))
		return true;
	KeyValues *manifest = new KeyValues(MANIFEST_FILE);
	manifest->LoadFromText(MANIFEST_FILE, manifestText.c_str());
	// Top-level blocks of the text are siblings of the root, so the walk starts at the root
	// itself.
	for (KeyValues *block = manifest; block; block = block->NextSibling())
	{
		for (KeyValues *key = block->FirstChild(); key; key = key->NextSibling())
		{
			if (strcasecmp(key->GetKeyNameText(), "precache_file") == 0 && key->GetValueType() != KeyValues::TYPE_NONE)
				LoadScriptFile(key->ReadString());
			else
				Warning("%s: unknown key \"%s\" skipped\n", MANIFEST_FILE, key->GetKeyNameText());
		}
	}
	manifest->Destroy();
	return true;
}

void CHostSoundEmitter::Shutdown()
{
	// The three are cleared together because m_Index and m_Replaced hold positions in m_Entries.
	m_Entries.clear();
	m_Index.clear();
	m_Replaced.clear();
}

void CHostSoundEmitter::LoadScriptFile(const char *fileName)
{
	std::string text;
	if (!ReadWholeFile(m_pFileSystem, fileName, text, kMaxScriptSize))
	{
		Warning("Sound script %s cannot be read\n", fileName);
		return;
	}
	LoadScriptText(fileName, text.c_str());
}

int CHostSoundEmitter::LoadScriptText(const char *fileName, const char *text)
{
	const char *file = fileName ? fileName : "";
	KeyValues *root = new KeyValues(file);
	root->LoadFromText(file, text ? text : "");
	int read = 0;
	for (KeyValues *block = root; block; block = block->NextSibling())
	{
		// TYPE_NONE is how a key that holds a block shows itself; a plain key with a value cannot
		// be an entry.
		if (block->GetValueType() != KeyValues::TYPE_NONE || !block->GetKeyNameText()[0])
		{
			Warning("%s: \"%s\" is not a sound entry block; skipped\n", file, block->GetKeyNameText());
			continue;
		}
		// A full table still lets a known name be replaced, since that adds nothing. The first new
		// name ends the file, so known names after it are not read either.
		if (static_cast<int>(m_Entries.size()) >= MAX_ENTRIES && m_Index.count(Lower(block->GetKeyNameText())) == 0)
		{
			Warning("%s: more than %d sound entries; the rest is skipped\n", file, MAX_ENTRIES);
			break;
		}
		Entry entry;
		entry.m_Name = block->GetKeyNameText();
		entry.m_SourceFile = file;
		ReadEntry(file, block, entry);
		AddEntry(std::move(entry));
		// Counts blocks taken, including those that replaced an earlier entry.
		++read;
	}
	root->Destroy();
	return read;
}

bool CHostSoundEmitter::ReadEntry(const char *fileName, KeyValues *block, Entry &entry)
{
	// A bad key costs only itself: the entry keeps the value it had for that setting and reading
	// goes on.
	auto bad = [&](KeyValues *key) {
		Warning("%s: entry %s: bad \"%s\" skipped\n", fileName, entry.m_Name.c_str(), key->GetKeyNameText());
	};
	auto addWave = [&](KeyValues *key) {
		const char *wave = key->ReadString();
		// A name must be shorter than MAX_SOUND_NAME, which leaves room for the terminating zero
		// within that length.
		if (key->GetValueType() == KeyValues::TYPE_NONE || !wave[0] || strlen(wave) >= SoundScriptParams::MAX_SOUND_NAME)
			bad(key);
		else if (static_cast<int>(entry.m_Waves.size()) >= MAX_WAVES)
			Warning("%s: entry %s: more than %d waves; the rest is skipped\n", fileName, entry.m_Name.c_str(), MAX_WAVES);
		else
			entry.m_Waves.emplace_back(wave);
	};
	for (KeyValues *key = block->FirstChild(); key; key = key->NextSibling())
	{
		const char *name = key->GetKeyNameText();
		const bool isBlock = key->GetValueType() == KeyValues::TYPE_NONE;
		// Waves from such a block and from plain "wave" keys go into the same list, so an entry
		// with several "wave" keys also gets a random pick.
		if (strcasecmp(name, "rndwave") == 0 && isBlock)
		{
			for (KeyValues *wave = key->FirstChild(); wave; wave = wave->NextSibling())
			{
				if (strcasecmp(wave->GetKeyNameText(), "wave") == 0)
					addWave(wave);
				else
					bad(wave);
			}
			continue;
		}
		// No other setting takes a block. Refusing them here means the branches below always have
		// a value to read.
		if (isBlock)
		{
			bad(key);
			continue;
		}
		const char *value = key->ReadString();
		if (strcasecmp(name, "wave") == 0)
		{
			addWave(key);
		}
		else if (strcasecmp(name, "channel") == 0)
		{
			float number = 0.0f;
			// Channel names are tried first, then a number from 0 to 255. A fraction is cut off,
			// so "6.7" gives channel 6.
			const int channel = TextToChannel(value);
			if (channel >= 0)
				entry.m_nChannel = channel;
			else if (ParseNumber(value, number) && number >= 0.0f && number <= 255.0f)
				entry.m_nChannel = static_cast<int>(number);
			else
				bad(key);
		}
		else if (strcasecmp(name, "volume") == 0)
		{
			if (!ParseRange(value, entry.m_Volume, ParseVolume))
				bad(key);
		}
		else if (strcasecmp(name, "pitch") == 0)
		{
			if (!ParseRange(value, entry.m_Pitch, ParsePitch))
				bad(key);
		}
		else if (strcasecmp(name, "soundlevel") == 0)
		{
			entry.m_nSoundLevel = TextToSoundLevel(value);
		}
		else if (strcasecmp(name, "delay_msec") == 0)
		{
			float number = 0.0f;
			if (ParseNumber(value, number) && number >= 0.0f && number <= MAX_DELAY_MSEC)
				entry.m_nDelayMsec = static_cast<int>(number);
			else
				bad(key);
		}
		else if (strcasecmp(name, "preload") == 0)
		{
			entry.m_bPreload = atoi(value) != 0;
		}
		else
		{
			bad(key);
		}
	}
	return true;
}

void CHostSoundEmitter::AddEntry(Entry &&entry)
{
	// Taken from the loading state, so that ClearSoundOverrides can later tell override entries
	// from the rest.
	entry.m_bOverride = m_bLoadingOverrides;
	const std::string key = Lower(entry.m_Name.c_str());
	auto found = m_Index.find(key);
	if (found == m_Index.end())
	{
		// The size is read before the push, which makes it the position the entry is about to get.
		m_Index.emplace(key, static_cast<int>(m_Entries.size()));
		m_Entries.push_back(std::move(entry));
		return;
	}
	Entry &existing = m_Entries[static_cast<size_t>(found->second)];
	// Only the first override of an entry saves the original. A second one finds m_bOverride
	// already set and must not save the first override as if it were the original.
	if (m_bLoadingOverrides && !existing.m_bOverride)
		m_Replaced.emplace_back(found->second, existing);
	// Replacing in place keeps the position, so indices already handed out still lead to the same
	// name.
	existing = std::move(entry);
}

void CHostSoundEmitter::AddSoundOverrides(const char *scriptFile)
{
	if (!scriptFile)
		return;
	// AddEntry reads this flag, so it must be set for the load and cleared right after it, or
	// later scripts would be taken for overrides.
	m_bLoadingOverrides = true;
	LoadScriptFile(scriptFile);
	m_bLoadingOverrides = false;
}

void CHostSoundEmitter::ClearSoundOverrides()
{
	// Must run before the removal below. If overrides replaced the last original and added one
	// more, restoring first clears the original's override mark, so only the added entry is
	// dropped.
	for (auto &[index, entry] : m_Replaced)
		m_Entries[static_cast<size_t>(index)] = std::move(entry);
	m_Replaced.clear();
	// Entries the overrides added come last: drop them.
	while (!m_Entries.empty() && m_Entries.back().m_bOverride)
	{
		// The name has to leave m_Index while the entry still exists to supply it.
		m_Index.erase(Lower(m_Entries.back().m_Name.c_str()));
		m_Entries.pop_back();
	}
}

const CHostSoundEmitter::Entry *CHostSoundEmitter::EntryAt(int index) const
{
	// Lookups by index go through here, so -1 from an unknown name ends as null and callers need
	// no range check of their own.
	return index >= 0 && index < static_cast<int>(m_Entries.size()) ? &m_Entries[static_cast<size_t>(index)] : nullptr;
}

int CHostSoundEmitter::GetSoundIndex(const char *name)
{
	if (!name)
		return -1;
	// Looked up every time a sound plays: the lower-case key is made in a
	// buffer that keeps its room.
	static thread_local std::string s_Key;
	s_Key.assign(name);
	// Must lower names exactly as Lower does, because that function made the keys of m_Index.
	for (char &c : s_Key)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	auto found = m_Index.find(s_Key);
	return found == m_Index.end() ? -1 : found->second;
}

bool CHostSoundEmitter::IsValidIndex(int index)
{
	return EntryAt(index) != nullptr;
}

const char *CHostSoundEmitter::GetSoundName(int index)
{
	const Entry *entry = EntryAt(index);
	// The pointer belongs to the entry and lasts only until the entries change. An unknown index
	// gives an empty string, not null.
	return entry ? entry->m_Name.c_str() : "";
}

const char *CHostSoundEmitter::GetSourceFileForSound(int index)
{
	const Entry *entry = EntryAt(index);
	return entry ? entry->m_SourceFile.c_str() : "";
}

int CHostSoundEmitter::First()
{
	return m_Entries.empty() ? -1 : 0;
}

int CHostSoundEmitter::Next(int index)
{
	// With three entries, Next(1) gives 2 and Next(2) gives -1, which ends a walk begun with
	// First.
	return index >= 0 && index + 1 < static_cast<int>(m_Entries.size()) ? index + 1 : -1;
}

int CHostSoundEmitter::GetEntryChannel(int index)
{
	const Entry *entry = EntryAt(index);
	return entry ? entry->m_nChannel : 0;
}

int CHostSoundEmitter::GetWaveCount(int index)
{
	const Entry *entry = EntryAt(index);
	return entry ? static_cast<int>(entry->m_Waves.size()) : 0;
}

const char *CHostSoundEmitter::GetWaveName(int index, int wave)
{
	const Entry *entry = EntryAt(index);
	if (!entry || wave < 0 || wave >= static_cast<int>(entry->m_Waves.size()))
		return "";
	return entry->m_Waves[static_cast<size_t>(wave)].c_str();
}

bool CHostSoundEmitter::IsEntryPreloaded(int index)
{
	const Entry *entry = EntryAt(index);
	return entry && entry->m_bPreload;
}

void CHostSoundEmitter::Fill(const Entry &entry, SoundScriptParams &params, bool isBeingEmitted)
{
	IUniformRandomStream *random = GetGlobalRandomStream();
	auto value = [&](const Range &range) {
		// A range of a single value returns at once and draws nothing from the random stream.
		if (range.m_flHigh <= range.m_flLow)
			return range.m_flLow;
		// A query that emits nothing gets the middle instead of a random value, so it is
		// repeatable: a volume of 0.4 to 0.8 reports 0.6.
		return isBeingEmitted ? random->RandomFloat(range.m_flLow, range.m_flHigh)
							  : (range.m_flLow + range.m_flHigh) * 0.5f;
	};
	params.m_nChannel = entry.m_nChannel;
	params.m_flVolume = value(entry.m_Volume);
	params.m_nPitchLow = static_cast<int>(entry.m_Pitch.m_flLow);
	params.m_nPitchHigh = static_cast<int>(entry.m_Pitch.m_flHigh);
	// An emitted pitch is drawn as a whole number with both ends possible. A query for 95 to 105
	// gets 100.
	params.m_nPitch = isBeingEmitted && params.m_nPitchHigh > params.m_nPitchLow
		? random->RandomInt(params.m_nPitchLow, params.m_nPitchHigh)
		: static_cast<int>(value(entry.m_Pitch));
	params.m_nSoundLevel = entry.m_nSoundLevel;
	params.m_nDelayMsec = entry.m_nDelayMsec;
	params.m_nCount = static_cast<int>(entry.m_Waves.size());
	// Stays empty for an entry without waves; m_nCount is 0 then.
	params.m_szSoundName[0] = '\0';
	if (!entry.m_Waves.empty())
	{
		const int count = static_cast<int>(entry.m_Waves.size());
		// RandomInt includes its upper bound, hence count - 1. A query always gets the first wave.
		const int pick = isBeingEmitted && count > 1 ? random->RandomInt(0, count - 1) : 0;
		snprintf(params.m_szSoundName, sizeof(params.m_szSoundName), "%s", entry.m_Waves[static_cast<size_t>(pick)].c_str());
	}
}

bool CHostSoundEmitter::GetParametersForSound(const char *name, SoundScriptParams &params, int gender)
{
	const Entry *entry = EntryAt(GetSoundIndex(name));
	if (!entry)
		return false;
	Fill(*entry, params, false);
	return true;
}

bool CHostSoundEmitter::GetParametersForSoundEx(const char *name, int &handle, SoundScriptParams &params,
	int gender, bool isBeingEmitted)
{
	// A handle of -1 asks for a lookup by name and receives the result, so the caller can keep it
	// and skip the search next time. With any other handle the name is not looked at.
	if (handle == -1)
		handle = GetSoundIndex(name);
	const Entry *entry = EntryAt(handle);
	if (!entry)
		return false;
	Fill(*entry, params, isBeingEmitted);
	return true;
}

int CHostSoundEmitter::GetSoundLevel(const char *name, int *handle)
{
	// Handles work as in GetParametersForSoundEx, except that the caller may pass none.
	int index = handle && *handle != -1 ? *handle : GetSoundIndex(name);
	if (handle)
		*handle = index;
	const Entry *entry = EntryAt(index);
	return entry ? entry->m_nSoundLevel : SNDLVL_NORM;
}

const char *CHostSoundEmitter::GetWavFileForSound(const char *name, const char *actorModel)
{
	if (!name)
		return "";
	if (IsRawWaveName(name))
		return name;
	const Entry *entry = EntryAt(GetSoundIndex(name));
	// An unknown name comes back unchanged, as a raw wave name does, so the result may be the
	// caller's own pointer.
	if (!entry || entry->m_Waves.empty())
		return name;
	const int count = static_cast<int>(entry->m_Waves.size());
	// Picks anew on each call, so two calls for one entry may return different waves.
	return entry->m_Waves[static_cast<size_t>(count > 1 ? GetGlobalRandomStream()->RandomInt(0, count - 1) : 0)].c_str();
}

int CHostSoundEmitter::GetActorGender(const char *actorModel)
{
	if (!actorModel)
		return GENDER_NONE;
	// Must be tested before "male", which is part of "female".
	if (strcasestr(actorModel, "female"))
		return GENDER_FEMALE;
	if (strcasestr(actorModel, "male"))
		return GENDER_MALE;
	return GENDER_NONE;
}

int CHostSoundEmitter::CheckForMissingWavFiles(bool verbose)
{
	int missing = 0;
	for (const Entry &entry : m_Entries)
	{
		for (const std::string &wave : entry.m_Waves)
		{
			// The leading marks are not part of the file's name on disk. Without a file system
			// every wave counts as missing.
			const std::string path = std::string("sound/") + SkipWaveMarks(wave.c_str());
			if (m_pFileSystem && m_pFileSystem->FileExists(path.c_str(), "GAME"))
				continue;
			++missing;
			if (verbose)
				Msg("Missing wave %s (entry %s, %s)\n", path.c_str(), entry.m_Name.c_str(), entry.m_SourceFile.c_str());
		}
	}
	return missing;
}

// ---------------------------------------------------------------------------
// Engine sound

bool CHostEngineSound::PrecacheSound(const char *wave, bool preload)
{
	if (!wave || !wave[0])
		return false;
	// Comes before the limit, so a wave already in the list succeeds even when the table is full.
	if (IsSoundPrecached(wave))
		return true;
	if (static_cast<int>(m_Precached.size()) >= MAX_PRECACHED_SOUNDS)
	{
		Warning("Sound precache table is full: %s\n", wave);
		return false;
	}
	m_Precached.emplace_back(wave);
	return true;
}

bool CHostEngineSound::IsSoundPrecached(const char *wave)
{
	if (!wave)
		return false;
	for (const std::string &name : m_Precached)
	{
		// Case is ignored but leading marks are not: "*a.wav" and "a.wav" are two different
		// entries.
		if (strcasecmp(name.c_str(), wave) == 0)
			return true;
	}
	return false;
}

void CHostEngineSound::PrefetchSound(const char *wave)
{
	// Nothing plays here: there is nothing to load ahead.
}

float CHostEngineSound::GetSoundDuration(const char *wave)
{
	std::string bytes;
	float duration = 0.0f;
	// The duration remains 0 when the wave cannot be read.
	if (ReadWaveFile(m_pFileSystem, wave, bytes))
		ReadWaveDuration(reinterpret_cast<const uint8 *>(bytes.data()), bytes.size(), duration);
	return duration;
}

bool CHostEngineSound::ReadWaveFile(IFileSystem *fileSystem, const char *wave, std::string &bytes)
{
	// A leading '!' names a sentence, not a file. It has to be caught here because SkipWaveMarks
	// would strip it and leave a plausible path.
	if (!wave || wave[0] == '!')
		return false;
	const std::string path = std::string("sound/") + SkipWaveMarks(wave);
	return ReadWholeFile(fileSystem, path.c_str(), bytes, MAX_WAVE_FILE);
}

float CHostEngineSound::GetDistGainFromSoundLevel(int soundLevel, float distance)
{
	// A level of 0 or less is heard at full gain at any distance.
	if (soundLevel <= 0)
		return 1.0f;
	// A sound of the level falls off in proportion to its distance past a
	// reference distance of 36 units, faster for quieter levels.
	const float attenuation = 20.0f / static_cast<float>(soundLevel - 50 > 1 ? soundLevel - 50 : 1);
	// At level 75 the attenuation is 20 / 25 = 0.8, so 536 units away the gain is 1 - 0.8 * 500 /
	// 1000 = 0.6. Levels of 51 and below all divide by 1, which keeps the divisor positive and
	// makes them fade out 50 units past the reference distance.
	const float gain = 1.0f - attenuation * std::max(0.0f, distance - 36.0f) / 1000.0f;
	return std::clamp(gain, 0.0f, 1.0f);
}

NO_DYNAMIC_TYPE_CHECK void CHostEngineSound::Journal(IRecipientFilter &filter, const char *event, int entityIndex,
	int channel, const char *wave, float volume, int soundLevel, int flags, int pitch, const Vector *origin,
	float soundTime)
{
	// Without a journal nothing is recorded, but callers still go on to the origins and voices.
	if (!m_pJournal)
		return;
	CHostJournal::Entry &entry = m_pJournal->Add("sound", filter);
	entry.Set("event", event).Set("entity", entityIndex).Set("channel", channel).Set("wave", wave);
	entry.Set("volume", volume).Set("soundlevel", soundLevel).Set("flags", flags).Set("pitch", pitch);
	if (origin)
		entry.Set("origin", *origin);
	// A sound time of 0 means none was given: the current time is used, or 0 when there is no
	// clock.
	entry.Set("time", soundTime != 0.0f ? soundTime : (m_pCurTime ? *m_pCurTime : 0.0f));
	if (m_pSource)
		entry.Set("source", m_pSource);
}

void CHostEngineSound::EmitSound(IRecipientFilter &filter, int entityIndex, int channel, const char *wave,
	float volume, int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction,
	CUtlVector<Vector> *origins, bool updatePositions, float soundTime, int speakerEntity)
{
	// The client's sound plays only for its recipients (its local player).
	if (!wave || !wave[0] || (m_pSource && filter.RecipientCount() == 0))
		return;
	// Stop wins when change flags are set as well.
	const char *event = (flags & SND_STOP) ? "stop" : (flags & (SND_CHANGE_VOL | SND_CHANGE_PITCH)) ? "change" : "start";
	Journal(filter, event, entityIndex, channel, wave, volume, soundLevel, flags, pitch, origin, soundTime);
	// Done for every channel, and for stops and changes too, before the voice handling.
	AddOrigin(origins, entityIndex, origin);
	// Only the voice channel speaks; a change of volume or pitch goes on
	// with the sound as it plays.
	if (m_pVoices && channel == CHAN_VOICE && !(m_Hears && !m_Hears(filter)))
	{
		// Without an m_Hears callback every filter counts as heard. Changes match neither branch
		// and leave the voice running.
		if (flags & SND_STOP)
			m_pVoices->Stop(entityIndex, channel);
		else if (!(flags & (SND_CHANGE_VOL | SND_CHANGE_PITCH)))
			m_pVoices->Start(entityIndex, channel, wave);
	}
}

void CHostEngineSound::EmitSentenceByIndex(IRecipientFilter &filter, int entityIndex, int channel,
	int sentenceIndex, float volume, int soundLevel, int flags, int pitch, const Vector *origin,
	const Vector *direction, CUtlVector<Vector> *origins, bool updatePositions, float soundTime, int speakerEntity)
{
	// The upper bound is the current count, so an index must come from the list of sentences now
	// loaded.
	if (!m_pSentences || sentenceIndex < 0 || sentenceIndex >= m_pSentences->Count())
		return;
	// The '!' lets a reader of the journal tell a sentence from a wave.
	const std::string name = std::string("!") + m_pSentences->Name(sentenceIndex);
	Journal(filter, "sentence", entityIndex, channel, name.c_str(), volume, soundLevel, flags, pitch, origin, soundTime);
	AddOrigin(origins, entityIndex, origin);
	// A sentence speaks its words' waves in turn.
	if (m_pVoices && channel == CHAN_VOICE && !(m_Hears && !m_Hears(filter)))
		m_pVoices->StartSequence(entityIndex, channel, SentenceWaves(m_pSentences->Text(sentenceIndex)));
	// Called whatever the channel and whether or not the sentence was given to the voices.
	if (m_SentenceListener)
		m_SentenceListener(CHostJournal::RecipientsOf(filter), sentenceIndex);
}

NO_DYNAMIC_TYPE_CHECK void CHostEngineSound::AddOrigin(CUtlVector<Vector> *origins, int entityIndex, const Vector *origin)
{
	if (!origins)
		return;
	// A list over room of its own (the server's emission record keeps a
	// few points in itself) becomes a growing block before it is full.
	if (origins->Count() >= origins->NumAllocated() && origins->Memory().IsExternallyAllocated())
		origins->Memory().ConvertToGrowableMemory(0);
	// A given origin wins over the entity's own position. If neither is available the list stays
	// as it was, so callers cannot count on a new point.
	if (origin)
	{
		origins->AddToTail(*origin);
		return;
	}
	// The index is checked before it is used on the edict array.
	if (!m_pEdicts || entityIndex < 0 || entityIndex >= MAX_EDICTS)
		return;
	ServerEdict &edict = m_pEdicts[entityIndex];
	// An edict may be free or have no object behind it, and the object may have no collideable;
	// each case adds nothing.
	ICollideable *collideable = !edict.IsFree() && edict.m_pUnk ? edict.m_pUnk->GetCollisionObject() : nullptr;
	if (collideable)
		origins->AddToTail(collideable->CollisionOrigin());
}

void CHostEngineSound::StopSound(int entityIndex, int channel, const char *wave)
{
	// Comes before the journal test, so a voice stops even when there is no journal or no wave
	// name.
	if (m_pVoices)
		m_pVoices->Stop(entityIndex, channel);
	if (!m_pJournal || !wave)
		return;
	m_pJournal->Add("sound").Set("event", "stop").Set("entity", entityIndex).Set("channel", channel).Set("wave", wave);
}

void CHostEngineSound::ResetPrecache()
{
	m_Precached.clear();
	// Voices are cleared along with the list, so none outlasts the sounds it came from.
	if (m_pVoices)
		m_pVoices->Clear();
}

NO_DYNAMIC_TYPE_CHECK void CHostEngineSound::SetPlayerDSP(IRecipientFilter &filter, int dspType, bool fastReset)
{
	if (!m_pJournal)
		return;
	// Added with the filter, so the entry is tied to the recipients.
	m_pJournal->Add("sound", filter)
		.Set("event", "dsp")
		.Set("preset", dspType)
		.Set("fastreset", fastReset ? 1 : 0);
}

void CHostEngineSound::EmitAmbientSound(const char *wave, float volume, int pitch, int flags, float soundTime)
{
	// Ambient sounds have no entity, channel or filter here, so they reach only the journal, never
	// the voices.
	if (!m_pJournal || !wave || !wave[0])
		return;
	// Stop and change are chosen as in EmitSound, but a new sound is recorded as "ambient" instead
	// of "start".
	const char *event = (flags & SND_STOP) ? "stop" : (flags & (SND_CHANGE_VOL | SND_CHANGE_PITCH)) ? "change" : "ambient";
	CHostJournal::Entry &entry = m_pJournal->Add("sound");
	entry.Set("event", event).Set("wave", wave).Set("volume", volume).Set("pitch", pitch).Set("flags", flags);
	entry.Set("time", soundTime != 0.0f ? soundTime : (m_pCurTime ? *m_pCurTime : 0.0f));
	if (m_pSource)
		entry.Set("source", m_pSource);
}

NO_DYNAMIC_TYPE_CHECK void CHostEngineSound::SetRoomType(IRecipientFilter &filter, int roomType)
{
	if (!m_pJournal)
		return;
	CHostJournal::Entry &entry = m_pJournal->Add("sound", filter);
	entry.Set("event", "room").Set("preset", roomType);
	if (m_pSource)
		entry.Set("source", m_pSource);
}

void CHostEngineSound::PrecacheSentenceGroup(const char *groupName)
{
	if (!m_pSentences || !groupName || !groupName[0])
		return;
	const std::string group = groupName;
	for (int index = 0; index < m_pSentences->Count(); ++index)
	{
		// A sentence's group is its name without the trailing digits: "alert0" and "alert12" both
		// belong to "alert". A group name that itself ends in a digit therefore matches nothing.
		std::string name = m_pSentences->Name(index);
		while (!name.empty() && name.back() >= '0' && name.back() <= '9')
			name.pop_back();
		// The lengths must agree before the text is compared, or group "alert" would also take in
		// "alerted1".
		if (name.size() != group.size() || strncasecmp(name.c_str(), group.c_str(), name.size()) != 0)
			continue;
		// Waves shared by several sentences are listed once, because PrecacheSound accepts a known
		// wave without adding it again.
		for (const std::string &wave : SentenceWaves(m_pSentences->Text(index)))
			PrecacheSound(wave.c_str(), false);
	}
}
