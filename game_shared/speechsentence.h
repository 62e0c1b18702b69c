// CSpeechSentence: the lip-sync data of a spoken sound: the phonemes with
// their times and an emphasis curve. The engine owns the sentences of its
// audio sources and hands the one of a playing voice to the client, which
// reads it in place (the record's layout is shared with the engine): the
// client's faces walk its runtime phonemes and ask the emphasis at a time.
//
// Here: the runtime form the client reads (the phoneme timings and the
// emphasis samples) and the operations that build it.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlvector.h"

// One runtime phoneme: its span in seconds from the start of the sound and
// its code.
struct CSpeechPhonemeTiming
{
	float m_flStartTime;
	float m_flEndTime;
	uint16 m_nPhonemeCode;
};

// One point of the emphasis curve.
struct SpeechEmphasisSample
{
	float time;
	float value; // normally 0..1
	bool selected;
};

class CSpeechWord;

class CSpeechSentence
{
public:
	CSpeechSentence() = default;
	~CSpeechSentence();
	CSpeechSentence(const CSpeechSentence &) = delete;
	CSpeechSentence &operator=(const CSpeechSentence &) = delete;

	// Appends a copy of a phoneme's timing to the runtime phonemes.
	void AddRuntimeTiming(const CSpeechPhonemeTiming &timing);
	int RuntimePhonemeCount() const { return m_RuntimePhonemes.Count(); }
	// The runtime phoneme at an index (not checked).
	CSpeechPhonemeTiming *RuntimePhonemeAt(int index) { return m_RuntimePhonemes[index]; }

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
};
