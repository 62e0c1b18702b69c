// CSpeechSentence: the lip-sync data of a spoken sound: its plain text, the
// words with their timing, each word's phonemes with their timing and codes,
// an emphasis curve over time and a few options (voice ducking, a stored
// checksum). The engine owns the sentences of its audio sources and hands
// the one of a playing voice to the client, which reads it in place (the
// record's layout is shared with the engine): the client's faces walk its
// runtime phonemes and ask the emphasis at a time. The rest of the module
// (the text and compact forms, editing, checksums, the caption languages)
// completes it; the client library itself does not call it.
//
// Text form (whitespace-separated tokens; keywords without regard to case):
//   VERSION 1.0
//   PLAINTEXT { <text words> }
//   WORDS { WORD <word> <start> <end> { <code> <name> <start> <end> 1 ... } ... }
//   EMPHASIS { <time> <value> ... }
//   OPTIONS { voice_duck <0|1> [checksum <signed number>] }
// A "CLOSECAPTION" section is read and dropped. Text without "VERSION" 1.0
// is ignored. Bad input never reads out of bounds: a token longer than its
// buffer (4095 characters for texts and section names, 255 for names and
// numbers) is cut and consumed whole, the plain text keeps at most 4095
// characters, a malformed section ends early and the rest is read as further
// sections, and caption data never reads past the buffer.
//
// Compact form (little-endian; a buffer set to swap bytes reverses them):
//   byte version (1), uint16 phoneme count n, n x (uint16 code, float start,
//   float end), int16 sample count m, m x (float time, int16 value: the
//   whole part of value x 32767 held to 0..32767), byte voice duck.
// Only the runtime phonemes are written (at most 65535, and 32767 samples).
// A version other than 1 leaves the sentence cleared, runtime only and
// invalid; counts are bounded by the bytes present, so a short buffer never
// makes entries it does not hold.
#pragma once

#include <cstddef>

#include "tier0/platform.h"
#include "tier1/utlvector.h"

class CUtlByteBuffer;

// One runtime phoneme: its span in seconds from the start of the sound and
// its code.
struct CSpeechPhonemeTiming
{
	float m_flStartTime;
	float m_flEndTime;
	uint16 m_nPhonemeCode;
};

// The phoneme of a word: its timing, an editing mark, its place in the audio
// data (copied, never stored) and its name.
class CSpeechPhoneme
{
public:
	CSpeechPhoneme() = default;
	explicit CSpeechPhoneme(const char *name);
	CSpeechPhoneme(const CSpeechPhoneme &other);
	CSpeechPhoneme &operator=(const CSpeechPhoneme &) = delete;
	~CSpeechPhoneme();

	void SetName(const char *name);
	const char *GetName() const { return m_pName ? m_pName : ""; }
	// CRC-32 over the name's bytes, the code (32 bits), start and end.
	uint32 DataChecksum() const;

	float m_flStartTime = 0.0f;
	float m_flEndTime = 0.0f;
	uint16 m_nPhonemeCode = 0;
	// The three fields above fill a 12-byte block, as in the runtime record.
	alignas(4) bool m_bSelected = false;
	uint32 m_uStartByte = 0;
	uint32 m_uEndByte = 0;
	char *m_pName = nullptr;
};

// One word: its timing, its phonemes (owned, in time order), an editing
// mark, its place in the audio data and its text.
class CSpeechWord
{
public:
	CSpeechWord() = default;
	explicit CSpeechWord(const char *text);
	// A deep copy: times, offsets, mark, text and a copy of every phoneme.
	CSpeechWord(const CSpeechWord &other);
	CSpeechWord &operator=(const CSpeechWord &) = delete;
	~CSpeechWord();

	void SetText(const char *text);
	const char *GetText() const { return m_pText ? m_pText : ""; }
	void AddPhoneme(CSpeechPhoneme *phoneme) { m_Phonemes.AddToTail(phoneme); }
	// The phoneme's index in the word, -1 when it is not the word's.
	int PhonemeIndex(const CSpeechPhoneme *phoneme) const;
	// CRC-32 over the text's bytes (none when empty), each phoneme's
	// checksum, then start and end.
	uint32 DataChecksum() const;

	float m_flStartTime = 0.0f;
	float m_flEndTime = 0.0f;
	CUtlVector<CSpeechPhoneme *> m_Phonemes;
	bool m_bSelected = false;
	uint32 m_uStartByte = 0;
	uint32 m_uEndByte = 0;
	char *m_pText = nullptr;
};

// One point of the emphasis curve.
struct SpeechEmphasisSample
{
	float time;
	float value; // normally 0..1
	bool selected;
};

class CSpeechSentence
{
public:
	CSpeechSentence() = default;
	~CSpeechSentence();
	CSpeechSentence(const CSpeechSentence &) = delete;
	CSpeechSentence &operator=(const CSpeechSentence &) = delete;

	// Word base 0, the words, samples and runtime phonemes gone; text, flags
	// and checksum stay.
	void Clear();
	// Deletes words from the end down to the word base, then the runtime
	// phonemes.
	void TrimToBase();
	void MarkWordBase() { m_nWordBase = m_Words.Count(); }
	// Runtime only: every word's phonemes become runtime timings, the words
	// and the text go; the sentence is valid.
	void ConvertToRuntime();
	// Clears, then copies everything of the other deeply.
	void CopyFrom(const CSpeechSentence &other);
	// Appends the other's words and samples moved by the offset; the texts
	// join ("%s %s", 4095 characters at most); voice ducking if either ducks.
	void AppendShifted(float timeOffset, const CSpeechSentence &other);
	// The text becomes the words joined by single blanks (1023 characters).
	void WordsToText();
	// Orders the samples by time.
	void SortEmphasis();

	void AddWord(CSpeechWord *word) { m_Words.AddToTail(word); }
	// Appends a copy of a phoneme's timing to the runtime phonemes.
	void AddRuntimeTiming(const CSpeechPhonemeTiming &timing);
	int RuntimePhonemeCount() const { return m_RuntimePhonemes.Count(); }
	// The runtime phoneme at an index (not checked).
	CSpeechPhonemeTiming *RuntimePhonemeAt(int index) { return m_RuntimePhonemes[index]; }

	// The smallest word start and largest word end: 0 and 0 without words.
	void WordSpan(float &start, float &end) const;
	// The word at the time, else the latest one starting after it before a
	// word that ends before it, else the last word; none without words.
	CSpeechWord *WordNearTime(float time) const;
	// The word whose list holds that very phoneme; none.
	CSpeechWord *WordOwningPhoneme(const CSpeechPhoneme *phoneme) const;
	int TotalPhonemes() const;

	void SetText(const char *text);
	const char *GetText() const { return m_pText ? m_pText : ""; }
	void SetVoiceDuck(bool duck) { m_bVoiceDuck = duck; }
	bool GetVoiceDuck() const { return m_bVoiceDuck; }
	// Setting a checksum marks it present.
	void SetDataChecksum(uint32 checksum)
	{
		m_uStoredChecksum = checksum;
		m_bChecksumPresent = true;
	}
	uint32 GetStoredChecksum() const { return m_uStoredChecksum; }
	// CRC-32 over the text's bytes, each word's checksum, then each sample's
	// time and value.
	uint32 DataChecksum() const;

	int EmphasisSampleCount() const { return m_EmphasisSamples.Count(); }
	// The sample at an index, or null outside the list.
	SpeechEmphasisSample *EmphasisSampleAt(int index);
	// The sample at an index inside the list; before it the curve's start
	// (time 0, value 0.5), at or past its end the curve's end (the end time,
	// value 0.5).
	SpeechEmphasisSample *EmphasisSampleOrEdge(int index, float endTime);
	// The emphasis (0..1) at a time of a sound of the given length: a
	// Catmull-Rom curve through the samples of the segment that holds the
	// time; 0.5 without samples.
	float EmphasisAt(float time, float endTime);

	// The text form (above).
	void WriteTextForm(CUtlByteBuffer &buffer) const;
	void ParseTextForm(CUtlByteBuffer &buffer);
	// Reads a block of text of the given size.
	void ParseTextChunk(const void *data, int size);
	// The compact form (above).
	void WriteCompactForm(CUtlByteBuffer &buffer) const;
	void ReadCompactForm(CUtlByteBuffer &buffer);

	char *m_pText = nullptr;
	CUtlVector<CSpeechWord *> m_Words;
	CUtlVector<CSpeechPhonemeTiming *> m_RuntimePhonemes;
	int m_nWordBase = 0;
	CUtlVector<SpeechEmphasisSample> m_EmphasisSamples;
	uint32 m_uStoredChecksum = 0;
	bool m_bValid = false;
	bool m_bChecksumPresent = false;
	bool m_bVoiceDuck = false;
	bool m_bRuntimeOnly = false;

private:
	void ParsePlainText(CUtlByteBuffer &buffer);
	void ParseWords(CUtlByteBuffer &buffer);
	void ParseEmphasis(CUtlByteBuffer &buffer);
	void ParseCloseCaption(CUtlByteBuffer &buffer);
	void ParseOptions(CUtlByteBuffer &buffer);
};

// The records' layout is shared with the engine, which fills them and
// hands them to the client to read in place. The records without pointers
// have their 32-bit sizes and offsets; the others keep their field order
// (pointers and lists grow on 64 bits).
static_assert(sizeof(CSpeechPhonemeTiming) == 12 && offsetof(CSpeechPhonemeTiming, m_flStartTime) == 0 &&
				  offsetof(CSpeechPhonemeTiming, m_flEndTime) == 4 &&
				  offsetof(CSpeechPhonemeTiming, m_nPhonemeCode) == 8,
	"the runtime phoneme is the engine's 12-byte record");
static_assert(sizeof(SpeechEmphasisSample) == 12 && offsetof(SpeechEmphasisSample, time) == 0 &&
				  offsetof(SpeechEmphasisSample, value) == 4 && offsetof(SpeechEmphasisSample, selected) == 8,
	"an emphasis sample is the engine's 12-byte record");
static_assert(offsetof(CSpeechPhoneme, m_flStartTime) == 0 && offsetof(CSpeechPhoneme, m_flEndTime) == 4 &&
				  offsetof(CSpeechPhoneme, m_nPhonemeCode) == 8 && offsetof(CSpeechPhoneme, m_bSelected) == 12 &&
				  offsetof(CSpeechPhoneme, m_uStartByte) == 16 && offsetof(CSpeechPhoneme, m_uEndByte) == 20 &&
				  offsetof(CSpeechPhoneme, m_pName) == 24,
	"a word's phoneme begins with the runtime phoneme's block");
static_assert(offsetof(CSpeechWord, m_flStartTime) == 0 && offsetof(CSpeechWord, m_flEndTime) == 4 &&
				  offsetof(CSpeechWord, m_Phonemes) == 8 &&
				  offsetof(CSpeechWord, m_Phonemes) < offsetof(CSpeechWord, m_bSelected) &&
				  offsetof(CSpeechWord, m_bSelected) < offsetof(CSpeechWord, m_uStartByte) &&
				  offsetof(CSpeechWord, m_uStartByte) + 4 == offsetof(CSpeechWord, m_uEndByte) &&
				  offsetof(CSpeechWord, m_uEndByte) < offsetof(CSpeechWord, m_pText),
	"a word's fields in the engine's order");
static_assert(offsetof(CSpeechSentence, m_pText) == 0 &&
				  offsetof(CSpeechSentence, m_pText) < offsetof(CSpeechSentence, m_Words) &&
				  offsetof(CSpeechSentence, m_Words) < offsetof(CSpeechSentence, m_RuntimePhonemes) &&
				  offsetof(CSpeechSentence, m_RuntimePhonemes) < offsetof(CSpeechSentence, m_nWordBase) &&
				  offsetof(CSpeechSentence, m_nWordBase) < offsetof(CSpeechSentence, m_EmphasisSamples) &&
				  offsetof(CSpeechSentence, m_EmphasisSamples) < offsetof(CSpeechSentence, m_uStoredChecksum) &&
				  offsetof(CSpeechSentence, m_uStoredChecksum) + 4 == offsetof(CSpeechSentence, m_bValid) &&
				  offsetof(CSpeechSentence, m_bValid) + 1 == offsetof(CSpeechSentence, m_bChecksumPresent) &&
				  offsetof(CSpeechSentence, m_bChecksumPresent) + 1 == offsetof(CSpeechSentence, m_bVoiceDuck) &&
				  offsetof(CSpeechSentence, m_bVoiceDuck) + 1 == offsetof(CSpeechSentence, m_bRuntimeOnly),
	"a sentence's fields in the engine's order");

// The close-caption languages: 12 fixed entries of id, name and colour.
struct CloseCaptionLanguage
{
	int32 id;
	const char *name;
	uint8 r, g, b;
};
// "unknown_language" outside 0..11.
const char *CloseCaptionLanguageName(int id);
// The id of a name (letter case ignored); -1 for none.
int CloseCaptionLanguageId(const char *name);
// Black outside 0..11.
void CloseCaptionLanguageColour(int id, uint8 &r, uint8 &g, uint8 &b);
