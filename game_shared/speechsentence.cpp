/*
 * Builds a sentence's runtime phoneme list and evaluates its emphasis curve. The sentence owns the
 * phoneme copies and its text. EmphasisAt takes its control points from EmphasisSampleOrEdge,
 * which supplies a neutral 0.5 beyond either end of the samples.
 */
#include "game_shared/speechsentence.h"

#include "tier1/splines.h"
#include "tier1/vector.h"

CSpeechSentence::~CSpeechSentence()
{
	for (CSpeechPhonemeTiming *timing : m_RuntimePhonemes)
		delete timing;
	m_RuntimePhonemes.Purge();
	delete[] m_pText;
	m_pText = nullptr;
}

void CSpeechSentence::AddRuntimeTiming(const CSpeechPhonemeTiming &timing)
{
	m_RuntimePhonemes.AddToTail(new CSpeechPhonemeTiming(timing));
}

SpeechEmphasisSample *CSpeechSentence::EmphasisSampleAt(int index)
{
	return index >= 0 && index < m_EmphasisSamples.Count() ? &m_EmphasisSamples[index] : nullptr;
}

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

float CSpeechSentence::EmphasisAt(float time, float endTime)
{
	const int count = m_EmphasisSamples.Count();
	if (count == 0)
		return 0.5f;
	// The first segment (from the start edge on) whose closed span holds the
	// time; past every segment, the one after the last sample.
	int i = -1;
	// With one sample at 1.0 and an end time of 2.0, time 0.5 stops at i = -1, between the start
	// edge and sample 0.
	for (; i < count; ++i)
	{
		const float from = EmphasisSampleOrEdge(i, endTime)->time;
		const float to = EmphasisSampleOrEdge(i + 1, endTime)->time;
		if (time >= from && time <= to)
			break;
	}
	// Returns a copy, because neighbouring points can come from the same shared edge record.
	auto point = [&](int index) {
		index = index < -1 ? -1 : (index > count ? count : index);
		const SpeechEmphasisSample *sample = EmphasisSampleOrEdge(index, endTime);
		return Vector(sample->time, sample->value, 0.0f);
	};
	const Vector p0 = point(i - 1), p1 = point(i), p2 = point(i + 1), p3 = point(i + 2);
	// The lower bound keeps the division defined when two points share a time, as they do past the
	// end.
	float dt = p2.x - p1.x;
	dt = dt < 0.01f ? 0.01f : (dt > 1.0f ? 1.0f : dt);
	float f = (time - p1.x) / dt;
	f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
	Vector out;
	CatmullRomSpline(p0, p1, p2, p3, f, out);
	return out.y < 0.0f ? 0.0f : (out.y > 1.0f ? 1.0f : out.y);
}
