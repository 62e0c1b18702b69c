// Ramps: curves over time given by samples (value, time, curve type) and two
// edge records that say what the curve does before its first and after its
// last sample. Every choreography event has one (its intensity over its
// duration), every scene has one (the scene ramp), and flex animation tracks
// use the same samples.
//
// A curve type is 16 bits: the high byte is the incoming interpolation kind
// (used on the segment that ends at the sample), the low byte the outgoing
// kind (the segment that starts at it); the kinds are those of
// interpolatortypes.h, with 15 ("hold") handled here. Curve type 0 stands for
// the curve's default type.
//
// EvaluateCurve never fails: a curve without an end is 0 everywhere, one
// without samples 1, and every result is clamped to 0..1. The segment search
// ends on unsorted or non-finite times as well (each step moves by at least
// one sample within a bounded range).
#pragma once

#include "tier0/platform.h"

// Interpolation kind that keeps the value of the segment's start sample.
#define CURVE_KIND_HOLD 15
// The default curve type of events and scenes: kind 1 in and out.
#define CURVE_TYPE_DEFAULT 0x0101

class CRampSample
{
public:
	CRampSample() : m_flValue(0.0f), m_flTime(0.0f), m_bSelected(0), m_nCurveType(0) {}

	float Value() const { return m_flValue; }
	float Time() const { return m_flTime; }
	void SetValue(float value) { m_flValue = value; }
	void SetTime(float time) { m_flTime = time; }
	// Kept and copied; no meaning for evaluation.
	bool IsSelected() const { return m_bSelected != 0; }
	void SetSelected(bool selected) { m_bSelected = selected ? 1 : 0; }
	// The curve type into the next sample (15 bits kept); 0 for the default.
	int CurveType() const { return m_nCurveType; }
	void SetCurveType(int curveType) { m_nCurveType = static_cast<uint16>(curveType) & 0x7FFF; }

	float m_flValue; // 0..1 for event and scene ramps
	float m_flTime;  // seconds: from the event's start (event ramp, tracks) or the scene's start
	uint16 m_bSelected : 1;
	uint16 m_nCurveType : 15;
};

// What a ramp does beyond its samples: when active, a synthetic sample with
// this curve type and value stands at the curve's start (left edge) or end
// (right edge).
struct CRampEdgeInfo
{
	uint8 m_bActive = 0;
	uint16 m_nCurveType = 0;
	float m_flZeroValue = 0.0f;
};

// Anything that has a ramp: events and scenes.
class ICurveDataAccessor
{
public:
	// A curve without an end evaluates to 0 everywhere.
	virtual bool HasCurveEnd() = 0;
	virtual int CurveSampleCount() = 0;
	// The stored sample for 0 <= index < count (synthetic false); for index < 0
	// the synthetic left sample (time 0), for index >= count the synthetic
	// right sample (at the curve's end), synthetic true.
	virtual CRampSample CurveSampleAt(int index, bool &synthetic) = 0;
	// The curve type of samples whose own type is 0.
	virtual int DefaultCurveType() = 0;

protected:
	~ICurveDataAccessor() = default;
};

// The curve's value at a time (seconds on the curve's own clock), 0..1.
float EvaluateCurve(ICurveDataAccessor *curve, float time);

// The value on one segment, from start to end, with the neighbours before
// and after it (moved in time onto the segment's ends when asked): the
// outgoing kind of the start and the incoming kind of the end, "hold" on
// either side keeping that sample's value, two different kinds blended by
// the fraction; clamped to 0..1.
float EvaluateRampSegment(const CRampSample &pre, bool moveFirst, const CRampSample &start, const CRampSample &end,
	const CRampSample &next, bool moveLast, int outKind, int inKind, float time);

// The synthetic sample of an edge: at the given time, with the edge's value
// and curve type when it is active, else 0 and 0.
CRampSample RampEdgeSample(const CRampEdgeInfo &edge, float time);

// Sorts samples by ascending time: for each position, every later sample
// whose time is smaller is exchanged into it (the whole sample moves).
template <class Vector>
void SortRampSamples(Vector &samples)
{
	const int count = samples.Count();
	for (int p = 0; p < count; ++p)
	{
		for (int q = p + 1; q < count; ++q)
		{
			if (samples[q].m_flTime < samples[p].m_flTime)
			{
				const CRampSample swap = samples[p];
				samples[p] = samples[q];
				samples[q] = swap;
			}
		}
	}
}

// Removes, walking from the last sample to the first, every sample whose time
// is below 0 or above the limit (the others keep their order).
template <class Vector>
void TrimRampSamples(Vector &samples, float limit)
{
	for (int i = samples.Count() - 1; i >= 0; --i)
	{
		if (samples[i].m_flTime < 0.0f || samples[i].m_flTime > limit)
			samples.Remove(i);
	}
}
