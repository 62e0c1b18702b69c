/*
 * Holds a spoken sentence as heap objects, edits it, and moves it to and from a text form and a
 * compact binary form. Parsing runs from ParseTextChunk through ParseTextForm to one parser per
 * section, and these fill the words, samples, text and options. ConvertToRuntime flattens the
 * words' phonemes into the runtime list, which is where WriteCompactForm takes its phonemes from,
 * so parsed words must be converted before they can be stored that way. The sentence owns its
 * words and timings, and each word owns its phonemes. EmphasisAt walks the samples in list order
 * and needs them in time order, which SortEmphasis provides.
 */
#include "game_shared/sound/speechsentence.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tier1/checksum_crc.h"
#include "tier1/splines.h"
#include "tier1/strtools.h"
#include "tier1/utlbytebuffer.h"
#include "tier1/vector.h"

namespace
{
// Buffers of the text form: section names, keywords and texts; names and
// numbers; the plain text.
const int kTokenSize = 4096;
const int kNameSize = 256;
const int kPlainTextMax = 4095;
// The compact form's counts.
const int kMaxCompactPhonemes = 65535;
// The sample count is stored and read back as a signed 16-bit number, hence half the range of the
// phoneme count, which goes through uint16.
const int kMaxCompactSamples = 32767;
// Bytes of one compact phoneme and one compact sample.
const int kCompactPhonemeBytes = 2 + 4 + 4;
const int kCompactSampleBytes = 4 + 2;

// Null and empty text both become a null pointer, which the getters turn back into "" and the
// checksums skip. Otherwise the caller owns the copy and frees it with delete[].
char *CopyText(const char *text)
{
	if (!text || !text[0])
		return nullptr;
	const size_t length = strlen(text);
	char *copy = new char[length + 1];
	memcpy(copy, text, length + 1);
	return copy;
}

void CrcFloat(CRC32_t &crc, float value)
{
	Crc32_Update(&crc, &value, sizeof(value));
}

// Takes one whole token whatever it holds, and text that is no number counts as 0. This also makes
// it a way to step over a number that is not needed.
float ReadNumber(CUtlByteBuffer &buffer)
{
	char token[kNameSize];
	buffer.ReadString(token, sizeof(token));
	return static_cast<float>(atof(token));
}

// Each row's position equals its id, and the name and colour lookups index the table by id
// directly. A new language goes at the end with the next number; reordering rows would break both
// lookups.
const CloseCaptionLanguage kLanguages[] = {
	{0, "english", 0, 0, 0},
	{1, "french", 150, 0, 0},
	{2, "german", 0, 150, 0},
	{3, "italian", 0, 150, 150},
	{4, "korean", 150, 0, 150},
	{5, "schinese", 150, 0, 150},
	{6, "spanish", 0, 0, 150},
	{7, "tchinese", 150, 0, 150},
	{8, "japanese", 250, 150, 0},
	{9, "russian", 0, 250, 150},
	{10, "thai", 0, 150, 250},
	{11, "portuguese", 0, 0, 150},
};
const int kLanguageCount = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));

// The bytes left to read.
int Remaining(const CUtlByteBuffer &buffer)
{
	const int remaining = buffer.TellMaxPut() - buffer.TellGet();
	return remaining > 0 ? remaining : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Phonemes and words

CSpeechPhoneme::CSpeechPhoneme(const char *name)
{
	SetName(name);
}

CSpeechPhoneme::CSpeechPhoneme(const CSpeechPhoneme &other)
	: m_flStartTime(other.m_flStartTime), m_flEndTime(other.m_flEndTime), m_nPhonemeCode(other.m_nPhonemeCode),
	  m_bSelected(other.m_bSelected), m_uStartByte(other.m_uStartByte), m_uEndByte(other.m_uEndByte)
{
	// The name is not in the initialiser list, so it starts null from its default and SetName has
	// nothing to free before it makes this object's own copy.
	SetName(other.m_pName);
}

CSpeechPhoneme::~CSpeechPhoneme()
{
	delete[] m_pName;
}

void CSpeechPhoneme::SetName(const char *name)
{
	delete[] m_pName;
	m_pName = CopyText(name);
}

uint32 CSpeechPhoneme::DataChecksum() const
{
	CRC32_t crc;
	Crc32_Init(&crc);
	if (m_pName)
		Crc32_Update(&crc, m_pName, static_cast<int>(strlen(m_pName)));
	// Widened to 32 bits so that four bytes enter the checksum; feeding the 16-bit field itself
	// would change every sum.
	const int32 code = m_nPhonemeCode;
	Crc32_Update(&crc, &code, sizeof(code));
	CrcFloat(crc, m_flStartTime);
	CrcFloat(crc, m_flEndTime);
	Crc32_Final(&crc);
	return crc;
}

CSpeechWord::CSpeechWord(const char *text)
{
	SetText(text);
}

CSpeechWord::CSpeechWord(const CSpeechWord &other)
	: m_flStartTime(other.m_flStartTime), m_flEndTime(other.m_flEndTime), m_bSelected(other.m_bSelected),
	  m_uStartByte(other.m_uStartByte), m_uEndByte(other.m_uEndByte)
{
	SetText(other.m_pText);
	for (const CSpeechPhoneme *phoneme : other.m_Phonemes)
		m_Phonemes.AddToTail(new CSpeechPhoneme(*phoneme));
}

CSpeechWord::~CSpeechWord()
{
	// The word owns its phonemes, so one given to AddPhoneme must come from new and belong to a
	// single word.
	for (CSpeechPhoneme *phoneme : m_Phonemes)
		delete phoneme;
	m_Phonemes.Purge();
	delete[] m_pText;
}

void CSpeechWord::SetText(const char *text)
{
	delete[] m_pText;
	m_pText = CopyText(text);
}

int CSpeechWord::PhonemeIndex(const CSpeechPhoneme *phoneme) const
{
	for (int i = 0; i < m_Phonemes.Count(); ++i)
	{
		// Compares addresses, not contents: an equal phoneme from a copied word is not found.
		if (m_Phonemes[i] == phoneme)
			return i;
	}
	return -1;
}

uint32 CSpeechWord::DataChecksum() const
{
	CRC32_t crc;
	Crc32_Init(&crc);
	if (m_pText)
		Crc32_Update(&crc, m_pText, static_cast<int>(strlen(m_pText)));
	for (const CSpeechPhoneme *phoneme : m_Phonemes)
	{
		// Each phoneme goes in as its own finished 4-byte sum, so the order of the phonemes
		// matters as well as their contents.
		const uint32 sum = phoneme->DataChecksum();
		Crc32_Update(&crc, &sum, sizeof(sum));
	}
	CrcFloat(crc, m_flStartTime);
	CrcFloat(crc, m_flEndTime);
	Crc32_Final(&crc);
	return crc;
}

// ---------------------------------------------------------------------------
// The sentence

CSpeechSentence::~CSpeechSentence()
{
	// Clear deletes the objects the lists point to but leaves the text, which is freed separately
	// below.
	Clear();
	m_EmphasisSamples.Purge();
	m_Words.Purge();
	m_RuntimePhonemes.Purge();
	delete[] m_pText;
	m_pText = nullptr;
}

void CSpeechSentence::Clear()
{
	m_nWordBase = 0;
	for (CSpeechWord *word : m_Words)
		delete word;
	m_Words.RemoveAll();
	m_EmphasisSamples.RemoveAll();
	for (CSpeechPhonemeTiming *timing : m_RuntimePhonemes)
		delete timing;
	m_RuntimePhonemes.RemoveAll();
}

void CSpeechSentence::TrimToBase()
{
	// Removing from the end leaves the indexes of the kept words alone: with a base of 2 and five
	// words, 4, 3 and 2 go in that order. The second test stops the loop on an empty list if the
	// base is negative. Text and emphasis samples stay.
	while (m_Words.Count() > m_nWordBase && m_Words.Count() > 0)
	{
		const int last = m_Words.Count() - 1;
		delete m_Words[last];
		m_Words.Remove(last);
	}
	for (CSpeechPhonemeTiming *timing : m_RuntimePhonemes)
		delete timing;
	m_RuntimePhonemes.RemoveAll();
}

void CSpeechSentence::ConvertToRuntime()
{
	m_bRuntimeOnly = true;
	delete[] m_pText;
	m_pText = nullptr;
	// The timings must be copied out before the loop below deletes the words that hold them. They
	// are appended, so timings already in the runtime list stay in front.
	for (const CSpeechWord *word : m_Words)
	{
		for (const CSpeechPhoneme *phoneme : word->m_Phonemes)
			AddRuntimeTiming(CSpeechPhonemeTiming{phoneme->m_flStartTime, phoneme->m_flEndTime, phoneme->m_nPhonemeCode});
	}
	for (CSpeechWord *word : m_Words)
		delete word;
	m_Words.RemoveAll();
	m_bValid = true;
}

void CSpeechSentence::CopyFrom(const CSpeechSentence &other)
{
	// Without this test a self-copy would clear the very words it is about to read.
	if (&other == this)
		return;
	Clear();
	for (const CSpeechWord *word : other.m_Words)
		m_Words.AddToTail(new CSpeechWord(*word));
	SetText(other.m_pText);
	// Has to follow Clear, which sets the base to 0.
	m_nWordBase = other.m_nWordBase;
	for (const SpeechEmphasisSample &sample : other.m_EmphasisSamples)
		m_EmphasisSamples.AddToTail(sample);
	m_bRuntimeOnly = other.m_bRuntimeOnly;
	for (const CSpeechPhonemeTiming *timing : other.m_RuntimePhonemes)
		AddRuntimeTiming(*timing);
	m_bVoiceDuck = other.m_bVoiceDuck;
	m_bChecksumPresent = other.m_bChecksumPresent;
	m_uStoredChecksum = other.m_uStoredChecksum;
	m_bValid = other.m_bValid;
}

// Works on copies, so the other sentence keeps its own times. With an offset of 2.5, a word at
// 0.25 to 0.75 arrives at 2.75 to 3.25, and its phonemes move by the same amount. The other's
// runtime phonemes and stored checksum are not taken over.
void CSpeechSentence::AppendShifted(float timeOffset, const CSpeechSentence &other)
{
	for (const CSpeechWord *source : other.m_Words)
	{
		CSpeechWord *word = new CSpeechWord(*source);
		word->m_flStartTime += timeOffset;
		word->m_flEndTime += timeOffset;
		for (CSpeechPhoneme *phoneme : word->m_Phonemes)
		{
			phoneme->m_flStartTime += timeOffset;
			phoneme->m_flEndTime += timeOffset;
		}
		m_Words.AddToTail(word);
	}
	// Joined in a local buffer because SetText frees the text that GetText points to. A sentence
	// without text takes the other's as it is, so no blank is put in front.
	char joined[kPlainTextMax + 1];
	if (!m_pText)
		V_CopyString(joined, other.GetText(), sizeof(joined));
	else
		snprintf(joined, sizeof(joined), "%s %s", GetText(), other.GetText());
	SetText(joined);
	for (const SpeechEmphasisSample &sample : other.m_EmphasisSamples)
		m_EmphasisSamples.AddToTail(SpeechEmphasisSample{sample.time + timeOffset, sample.value, sample.selected});
	m_bVoiceDuck = m_bVoiceDuck || other.m_bVoiceDuck;
}

void CSpeechSentence::WordsToText()
{
	char text[1024] = {};
	int length = 0;
	for (int i = 0; i < m_Words.Count(); ++i)
	{
		const int written = snprintf(text + length, sizeof(text) - static_cast<size_t>(length), i ? " %s" : "%s",
			m_Words[i]->GetText());
		if (written < 0)
			break;
		length += written;
		// snprintf returns the length it wanted, not what fitted, so the total can pass the buffer
		// and must be held before it is used as an offset. At length 1020, " hello" returns 6 but
		// only 3 characters fit; 1026 is over the limit and the loop ends.
		if (length >= static_cast<int>(sizeof(text)) - 1)
		{
			length = static_cast<int>(sizeof(text)) - 1;
			break;
		}
	}
	SetText(text);
}

// After each outer pass, position i holds the earliest of the remaining samples: times 3, 1, 2
// become 1, 3, 2 and then 1, 2, 3. Samples with equal times may change places. The work grows with
// the square of the count.
void CSpeechSentence::SortEmphasis()
{
	const int count = m_EmphasisSamples.Count();
	for (int i = 0; i < count; ++i)
	{
		for (int j = i + 1; j < count; ++j)
		{
			if (m_EmphasisSamples[i].time > m_EmphasisSamples[j].time)
			{
				const SpeechEmphasisSample swap = m_EmphasisSamples[i];
				m_EmphasisSamples[i] = m_EmphasisSamples[j];
				m_EmphasisSamples[j] = swap;
			}
		}
	}
}

void CSpeechSentence::AddRuntimeTiming(const CSpeechPhonemeTiming &timing)
{
	// The list holds its own heap copy, so callers may pass a local or temporary record.
	m_RuntimePhonemes.AddToTail(new CSpeechPhonemeTiming(timing));
}

void CSpeechSentence::WordSpan(float &start, float &end) const
{
	if (m_Words.Count() == 0)
	{
		start = end = 0.0f;
		return;
	}
	start = 100000.0f;
	end = -100000.0f;
	for (const CSpeechWord *word : m_Words)
	{
		if (word->m_flStartTime < start)
			start = word->m_flStartTime;
		if (word->m_flEndTime > end)
			end = word->m_flEndTime;
	}
	// The starting values survive if no word start lies below 100000 or no word end above -100000,
	// as with NaN times; the span then falls back to 0 and 1.
	if (start == 100000.0f)
		start = 0.0f;
	if (end == -100000.0f)
		end = 1.0f;
}

// Both ends of a word count as inside, so where two words touch the earlier one in the list wins.
// Each following word that starts after the time replaces the candidate: with words at 0-1, 2-3
// and 4-5, time 1.5 returns the one at 4-5. The early return inside the loop needs a candidate
// already set, so it matters for words that are not in time order.
CSpeechWord *CSpeechSentence::WordNearTime(float time) const
{
	CSpeechWord *later = nullptr;
	for (CSpeechWord *word : m_Words)
	{
		if (word->m_flStartTime <= time && time <= word->m_flEndTime)
			return word;
		if (word->m_flStartTime > time)
			later = word;
		if (word->m_flEndTime < time && later)
			return later;
	}
	if (later)
		return later;
	return m_Words.Count() ? m_Words[m_Words.Count() - 1] : nullptr;
}

CSpeechWord *CSpeechSentence::WordOwningPhoneme(const CSpeechPhoneme *phoneme) const
{
	for (CSpeechWord *word : m_Words)
	{
		if (word->PhonemeIndex(phoneme) >= 0)
			return word;
	}
	return nullptr;
}

int CSpeechSentence::TotalPhonemes() const
{
	int total = 0;
	for (const CSpeechWord *word : m_Words)
		total += word->m_Phonemes.Count();
	return total;
}

void CSpeechSentence::SetText(const char *text)
{
	// Copied before the old text is freed, so the argument may point into the current text.
	char *copy = CopyText(text);
	delete[] m_pText;
	m_pText = copy;
}

// Runtime phonemes, flags and the stored checksum do not take part. Since ConvertToRuntime drops
// the text and words, a sum meant to describe them has to be taken before it.
uint32 CSpeechSentence::DataChecksum() const
{
	CRC32_t crc;
	Crc32_Init(&crc);
	if (m_pText)
		Crc32_Update(&crc, m_pText, static_cast<int>(strlen(m_pText)));
	for (const CSpeechWord *word : m_Words)
	{
		const uint32 sum = word->DataChecksum();
		Crc32_Update(&crc, &sum, sizeof(sum));
	}
	for (const SpeechEmphasisSample &sample : m_EmphasisSamples)
	{
		CrcFloat(crc, sample.time);
		CrcFloat(crc, sample.value);
	}
	Crc32_Final(&crc);
	return crc;
}

// ---------------------------------------------------------------------------
// Emphasis

SpeechEmphasisSample *CSpeechSentence::EmphasisSampleAt(int index)
{
	return index >= 0 && index < m_EmphasisSamples.Count() ? &m_EmphasisSamples[index] : nullptr;
}

// Because the edge records are shared, a caller must take the values it needs before the next call
// that returns the same edge, and changes made to an edge are lost. A pointer to a real sample
// refers to the list itself.
SpeechEmphasisSample *CSpeechSentence::EmphasisSampleOrEdge(int index, float endTime)
{
	// The two edges are shared records, rewritten on every call.
	static SpeechEmphasisSample s_Start, s_End;
	if (index < 0)
	{
		s_Start = SpeechEmphasisSample{0.0f, 0.5f, false};
		return &s_Start;
	}
	if (index >= m_EmphasisSamples.Count())
	{
		s_End = SpeechEmphasisSample{endTime, 0.5f, false};
		return &s_End;
	}
	return &m_EmphasisSamples[index];
}

// Take samples (1, 0.8) and (2, 0.2) with an end time of 3. Time 1.5 falls in segment i = 0, the
// four points have values 0.5, 0.8, 0.2 and 0.5, f is 0.5, and the curve gives 0.5.
float CSpeechSentence::EmphasisAt(float time, float endTime)
{
	const int count = m_EmphasisSamples.Count();
	if (count == 0)
		return 0.5f;
	// The first segment (from the start edge on) whose closed span holds the
	// time; past every segment, the one after the last sample.
	int i = -1;
	// On a shared boundary the earlier segment wins. If no segment matches, i ends at count, where
	// p1 and p2 are both the end edge and the result is 0.5; with samples in time order and none
	// below 0, a negative time ends there too.
	for (; i < count; ++i)
	{
		const float from = EmphasisSampleOrEdge(i, endTime)->time;
		const float to = EmphasisSampleOrEdge(i + 1, endTime)->time;
		if (time >= from && time <= to)
			break;
	}
	// Holds the index to -1..count, so the outer control points repeat an edge where the curve has
	// no further sample. Returning a Vector copies the values out of the shared edge records
	// before the next call rewrites them.
	auto point = [&](int index) {
		index = index < -1 ? -1 : (index > count ? count : index);
		const SpeechEmphasisSample *sample = EmphasisSampleOrEdge(index, endTime);
		return Vector(sample->time, sample->value, 0.0f);
	};
	const Vector p0 = point(i - 1), p1 = point(i), p2 = point(i + 1), p3 = point(i + 2);
	float dt = p2.x - p1.x;
	// The lower limit avoids dividing by zero when two samples share a time. The upper limit means
	// a segment longer than one second reaches its end value after one second and holds it:
	// between samples at 1 and 4, f is already 1 at time 2.
	dt = dt < 0.01f ? 0.01f : (dt > 1.0f ? 1.0f : dt);
	float f = (time - p1.x) / dt;
	f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
	Vector out;
	CatmullRomSpline(p0, p1, p2, p3, f, out);
	// A Catmull-Rom curve can overshoot its control points, so the result is held to 0..1 even
	// when every sample lies in that range.
	return out.y < 0.0f ? 0.0f : (out.y > 1.0f ? 1.0f : out.y);
}

// ---------------------------------------------------------------------------
// The text form

void CSpeechSentence::WriteTextForm(CUtlByteBuffer &buffer) const
{
	buffer.PutText("VERSION 1.0\n");
	buffer.PutText("PLAINTEXT\n");
	buffer.PutText("{\n");
	buffer.PutFormatted("%s\n", GetText());
	buffer.PutText("}\n");
	buffer.PutText("WORDS\n");
	buffer.PutText("{\n");
	for (const CSpeechWord *word : m_Words)
	{
		// Times keep three decimals, so 1.23456 is written as 1.235. A sentence read back can
		// therefore have slightly different times and another DataChecksum.
		buffer.PutFormatted("WORD %s %.3f %.3f\n", word->GetText(), static_cast<double>(word->m_flStartTime),
			static_cast<double>(word->m_flEndTime));
		buffer.PutText("{\n");
		for (const CSpeechPhoneme *phoneme : word->m_Phonemes)
		{
			buffer.PutFormatted("%i %s %.3f %.3f 1\n", static_cast<int>(phoneme->m_nPhonemeCode), phoneme->GetName(),
				static_cast<double>(phoneme->m_flStartTime), static_cast<double>(phoneme->m_flEndTime));
		}
		buffer.PutText("}\n");
	}
	buffer.PutText("}\n");
	buffer.PutText("EMPHASIS\n");
	buffer.PutText("{\n");
	for (const SpeechEmphasisSample &sample : m_EmphasisSamples)
		buffer.PutFormatted("%f %f\n", static_cast<double>(sample.time), static_cast<double>(sample.value));
	buffer.PutText("}\n");
	buffer.PutText("OPTIONS\n");
	buffer.PutText("{\n");
	buffer.PutFormatted("voice_duck %d\n", m_bVoiceDuck ? 1 : 0);
	// Written signed: 4294967295 appears as -1. ParseOptions reads it with strtoul, which accepts
	// the minus sign, and the cast to 32 bits restores the same value.
	if (m_bChecksumPresent)
		buffer.PutFormatted("checksum %d\n", static_cast<int32>(m_uStoredChecksum));
	buffer.PutText("}\n");
}

void CSpeechSentence::ParseTextChunk(const void *data, int size)
{
	if (!data || size <= 0)
	{
		Clear();
		return;
	}
	CUtlByteBuffer buffer(0, size, CUtlByteBuffer::TEXT_BUFFER);
	buffer.PutBytes(data, size);
	ParseTextForm(buffer);
}

void CSpeechSentence::ParseTextForm(CUtlByteBuffer &buffer)
{
	Clear();
	char token[kTokenSize];
	buffer.ReadString(token, sizeof(token));
	if (V_CompareNoCase(token, "VERSION"))
		return;
	buffer.ReadString(token, sizeof(token));
	if (atof(token) != 1.0)
		return;
	for (;;)
	{
		char section[kTokenSize];
		buffer.ReadString(section, sizeof(section));
		// An empty token is taken as the end of the data.
		if (!section[0])
			break;
		buffer.ReadString(token, sizeof(token));
		if (strcmp(token, "{"))
			break;
		if (!V_CompareNoCase(section, "PLAINTEXT"))
			ParsePlainText(buffer);
		else if (!V_CompareNoCase(section, "WORDS"))
			ParseWords(buffer);
		else if (!V_CompareNoCase(section, "EMPHASIS"))
			ParseEmphasis(buffer);
		else if (!V_CompareNoCase(section, "CLOSECAPTION"))
			ParseCloseCaption(buffer);
		else if (!V_CompareNoCase(section, "OPTIONS"))
			ParseOptions(buffer);
	}
	// Reached even when a section broke off early, so valid means that the version was accepted,
	// not that every section was complete.
	m_bValid = true;
}

// Rebuilds the text from tokens, so any run of whitespace becomes one blank and a blank follows
// the last token: "Hello   there" is stored as "Hello there ". A token that is just "}" ends the
// section.
void CSpeechSentence::ParsePlainText(CUtlByteBuffer &buffer)
{
	char text[kPlainTextMax + 1] = {};
	int length = 0;
	for (;;)
	{
		char token[kTokenSize];
		buffer.ReadString(token, sizeof(token));
		if (!token[0] || !strcmp(token, "}"))
			break;
		// Each token and its blank, while they fit.
		const int tokenLength = static_cast<int>(strlen(token));
		// A token that does not fit is dropped, but reading goes on so that the closing brace is
		// still consumed. At length 4090 a five-letter token needs 6 more and is left out, while a
		// later three-letter one still fits.
		if (length + tokenLength + 1 > kPlainTextMax)
			continue;
		memcpy(text + length, token, static_cast<size_t>(tokenLength));
		length += tokenLength;
		text[length++] = ' ';
		text[length] = '\0';
	}
	SetText(text);
}

void CSpeechSentence::ParseWords(CUtlByteBuffer &buffer)
{
	for (;;)
	{
		char token[kTokenSize];
		buffer.ReadString(token, sizeof(token));
		// Any token other than WORD ends the section, normally the closing brace.
		if (V_CompareNoCase(token, "WORD"))
			return;
		char wordText[kNameSize];
		buffer.ReadString(wordText, sizeof(wordText));
		CSpeechWord *word = new CSpeechWord(wordText);
		word->m_flStartTime = ReadNumber(buffer);
		word->m_flEndTime = ReadNumber(buffer);
		// Handed to the sentence before its phonemes are read, so the early returns below leave no
		// word without an owner.
		AddWord(word);
		buffer.ReadString(token, sizeof(token));
		if (strcmp(token, "{"))
			return;
		for (;;)
		{
			char code[kNameSize];
			buffer.ReadString(code, sizeof(code));
			if (!code[0] || !strcmp(code, "}"))
				break;
			char name[kNameSize];
			buffer.ReadString(name, sizeof(name));
			CSpeechPhoneme *phoneme = new CSpeechPhoneme(name);
			phoneme->m_nPhonemeCode = static_cast<uint16>(atoi(code));
			phoneme->m_flStartTime = ReadNumber(buffer);
			phoneme->m_flEndTime = ReadNumber(buffer);
			ReadNumber(buffer); // the volume, always 1
			word->AddPhoneme(phoneme);
		}
		// Stops at the end of broken data instead of looking for another word.
		if (!buffer.IsValid())
			return;
	}
}

void CSpeechSentence::ParseEmphasis(CUtlByteBuffer &buffer)
{
	for (;;)
	{
		char token[kNameSize];
		buffer.ReadString(token, sizeof(token));
		if (!token[0] || !strcmp(token, "}"))
			return;
		SpeechEmphasisSample sample;
		sample.time = static_cast<float>(atof(token));
		sample.value = ReadNumber(buffer);
		sample.selected = false;
		// Kept in the order of the text; nothing here sorts them.
		m_EmphasisSamples.AddToTail(sample);
	}
}

void CSpeechSentence::ParseCloseCaption(CUtlByteBuffer &buffer)
{
	// Caption phrases are read and dropped: the sentence keeps none.
	for (;;)
	{
		char language[kTokenSize];
		buffer.ReadString(language, sizeof(language));
		if (!language[0] || !strcmp(language, "}"))
			return;
		char token[kTokenSize];
		buffer.ReadString(token, sizeof(token));
		if (strcmp(token, "{"))
			return;
		for (;;)
		{
			buffer.ReadString(token, sizeof(token));
			// Any other token, normally the closing brace, ends this language's block and moves on
			// to the next.
			if (V_CompareNoCase(token, "PHRASE"))
				break;
			char encoding[kNameSize];
			buffer.ReadString(encoding, sizeof(encoding));
			// The comma expression first reads the next token and then passes it to atoi. The
			// phrase is skipped by this count rather than by tokens, so blanks and braces inside
			// it cannot end the section.
			const int count = atoi((buffer.ReadString(token, sizeof(token)), token));
			buffer.GetChar(); // the separator
			// The phrase data, never past the buffer's end.
			int skip = count > 0 ? count : 0;
			// A count of 500 with 120 bytes left skips 120.
			if (skip > Remaining(buffer))
				skip = Remaining(buffer);
			buffer.SeekRead(CUtlByteBuffer::SEEK_CURRENT, skip);
			buffer.GetChar();
			ReadNumber(buffer);
			ReadNumber(buffer);
			if (!buffer.IsValid())
				return;
		}
		if (!buffer.IsValid())
			return;
	}
}

void CSpeechSentence::ParseOptions(CUtlByteBuffer &buffer)
{
	for (;;)
	{
		char key[kTokenSize];
		buffer.ReadString(key, sizeof(key));
		if (!key[0] || !strcmp(key, "}"))
			return;
		char value[kNameSize];
		// The value is read before the key is looked at, so an unknown option is passed over
		// together with its value.
		buffer.ReadString(value, sizeof(value));
		if (!V_CompareNoCase(key, "voice_duck"))
			m_bVoiceDuck = atoi(value) != 0;
		else if (!V_CompareNoCase(key, "checksum"))
			SetDataChecksum(static_cast<uint32>(strtoul(value, nullptr, 10)));
	}
}

// ---------------------------------------------------------------------------
// The compact form

void CSpeechSentence::WriteCompactForm(CUtlByteBuffer &buffer) const
{
	buffer.PutUnsignedChar(1);
	const int phonemes = m_RuntimePhonemes.Count() < kMaxCompactPhonemes ? m_RuntimePhonemes.Count() : kMaxCompactPhonemes;
	// Counts above 32767 wrap to negative here, 40000 becoming -25536, and ReadCompactForm's cast
	// to uint16 turns them back.
	buffer.WriteInt16(static_cast<int16>(static_cast<uint16>(phonemes)));
	for (int i = 0; i < phonemes; ++i)
	{
		const CSpeechPhonemeTiming *timing = m_RuntimePhonemes[i];
		buffer.WriteInt16(static_cast<int16>(timing->m_nPhonemeCode));
		buffer.PutFloat(timing->m_flStartTime);
		buffer.PutFloat(timing->m_flEndTime);
	}
	const int samples = m_EmphasisSamples.Count() < kMaxCompactSamples ? m_EmphasisSamples.Count() : kMaxCompactSamples;
	buffer.WriteInt16(static_cast<int16>(samples));
	for (int i = 0; i < samples; ++i)
	{
		const SpeechEmphasisSample &sample = m_EmphasisSamples[i];
		buffer.PutFloat(sample.time);
		// Dropping the fraction loses a little: 0.5 gives 16383.5, is stored as 16383 and reads
		// back as about 0.49998. The values 0 and 1 come back exactly.
		float scaled = sample.value * 32767.0f;
		// Held to 0..32767 before the whole part is taken (NaN to 0).
		scaled = scaled >= 0.0f ? (scaled <= 32767.0f ? scaled : 32767.0f) : 0.0f;
		buffer.WriteInt16(static_cast<int16>(static_cast<int>(scaled)));
	}
	buffer.PutUnsignedChar(m_bVoiceDuck ? 1 : 0);
}

void CSpeechSentence::ReadCompactForm(CUtlByteBuffer &buffer)
{
	Clear();
	m_bRuntimeOnly = true;
	// Stays false until the last field has been read, so a wrong version byte leaves the sentence
	// invalid.
	m_bValid = false;
	if (buffer.GetUnsignedChar() != 1)
		return;
	int phonemes = static_cast<uint16>(buffer.ReadInt16());
	// Whole records only: a count of 1000 with 95 bytes left is cut to 9.
	if (phonemes > Remaining(buffer) / kCompactPhonemeBytes)
		phonemes = Remaining(buffer) / kCompactPhonemeBytes;
	for (int i = 0; i < phonemes; ++i)
	{
		CSpeechPhonemeTiming timing;
		timing.m_nPhonemeCode = static_cast<uint16>(buffer.ReadInt16());
		timing.m_flStartTime = buffer.GetFloat();
		timing.m_flEndTime = buffer.GetFloat();
		AddRuntimeTiming(timing);
	}
	// Signed, so a negative count passes the bound below and makes the loop run zero times.
	int samples = buffer.ReadInt16();
	if (samples > Remaining(buffer) / kCompactSampleBytes)
		samples = Remaining(buffer) / kCompactSampleBytes;
	for (int i = 0; i < samples; ++i)
	{
		SpeechEmphasisSample sample;
		sample.time = buffer.GetFloat();
		sample.value = static_cast<float>(buffer.ReadInt16()) / 32767.0f;
		sample.selected = false;
		m_EmphasisSamples.AddToTail(sample);
	}
	m_bVoiceDuck = buffer.GetUnsignedChar() != 0;
	m_bValid = true;
}

// ---------------------------------------------------------------------------
// Caption languages

const char *CloseCaptionLanguageName(int id)
{
	return id >= 0 && id < kLanguageCount ? kLanguages[id].name : "unknown_language";
}

int CloseCaptionLanguageId(const char *name)
{
	for (const CloseCaptionLanguage &language : kLanguages)
	{
		// A null name matches nothing and ends in -1; "FRENCH" finds id 1.
		if (name && !V_CompareNoCase(name, language.name))
			return language.id;
	}
	return -1;
}

void CloseCaptionLanguageColour(int id, uint8 &r, uint8 &g, uint8 &b)
{
	if (id < 0 || id >= kLanguageCount)
	{
		r = g = b = 0;
		return;
	}
	// The id serves as the row number: 9 gives 0, 250, 150.
	r = kLanguages[id].r;
	g = kLanguages[id].g;
	b = kLanguages[id].b;
}
