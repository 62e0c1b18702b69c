/*
 * Computes a ramp's value at one time. EvaluateCurve reads samples through the accessor, finds the
 * pair around the time plus one neighbour on each side, and hands them to EvaluateRampSegment,
 * which interpolates and clamps. The search relies on samples sorted by time.
 */
#include "game_shared/choreography/choreoramp.h"

#include <algorithm>

#include "game_shared/choreography/interpolatortypes.h"
#include "tier1/vector.h"

CRampSample RampEdgeSample(const CRampEdgeInfo &edge, float time)
{
	CRampSample sample;
	sample.m_flTime = time;
	// An inactive edge keeps value 0 and type 0, which EvaluateCurve reads as the curve's default
	// type.
	if (edge.m_bActive)
	{
		sample.m_flValue = edge.m_flZeroValue;
		sample.SetCurveType(edge.m_nCurveType);
	}
	return sample;
}

float EvaluateCurve(ICurveDataAccessor *curve, float time)
{
	if (!curve->HasCurveEnd())
		return 0.0f;
	const int count = curve->CurveSampleCount();
	if (count < 1)
		return 1.0f;

	// Find the segment: a halving search over the samples, with the synthetic
	// edge samples at -1 and count making the whole span from 0 to the end
	// searchable.
	int step = std::max(count / 2, 1);
	int i = step;
	bool startSynthetic = false, endSynthetic = false;
	CRampSample start, end;
	while (i > -2 && i < count + 1)
	{
		start = curve->CurveSampleAt(i, startSynthetic);
		end = curve->CurveSampleAt(i + 1, endSynthetic);
		// Halved before the move, never below 1: with 8 samples the search starts at 4, moves by
		// 2, then by 1.
		step = std::max(step / 2, 1);
		if (time < start.m_flTime)
			i -= step;
		else if (time <= end.m_flTime)
			break;
		else
			i += step;
	}

	// A time before 0 ends the loop with i at -2 while start and end still hold the pair read at
	// -1, hence the clamped indices.
	bool preSynthetic = false, nextSynthetic = false;
	const CRampSample pre = curve->CurveSampleAt(std::max(i - 1, -1), preSynthetic);
	const CRampSample next = curve->CurveSampleAt(std::min(i + 2, count), nextSynthetic);

	const int defaultType = curve->DefaultCurveType();
	const int startType = start.CurveType() ? start.CurveType() : defaultType;
	const int endType = end.CurveType() ? end.CurveType() : defaultType;
	// Synthetic outer neighbours stand at the segment's own ends in time.
	return EvaluateRampSegment(pre, preSynthetic, start, end, next, nextSynthetic, startType & 0xFF,
		(endType >> 8) & 0xFF, time);
}

float EvaluateRampSegment(const CRampSample &pre, bool moveFirst, const CRampSample &start, const CRampSample &end,
	const CRampSample &next, bool moveLast, int outKind, int inKind, float time)
{
	Vector p0(pre.m_flTime, pre.m_flValue, 0.0f);
	const Vector p1(start.m_flTime, start.m_flValue, 0.0f);
	const Vector p2(end.m_flTime, end.m_flValue, 0.0f);
	Vector p3(next.m_flTime, next.m_flValue, 0.0f);
	if (moveFirst)
		p0.x = p1.x;
	if (moveLast)
		p3.x = p2.x;

	float fraction = 0.0f;
	const float span = end.m_flTime - start.m_flTime;
	// Samples at equal times would divide by zero, so the fraction stays 0.
	if (span > 0.0f)
		fraction = std::clamp((time - start.m_flTime) / span, 0.0f, 1.0f);

	float value;
	// An outgoing hold wins over an incoming one: from 0.2 to 0.8 it gives 0.2 throughout, an
	// incoming hold alone 0.8.
	if (outKind == CURVE_KIND_HOLD)
	{
		value = start.m_flValue;
	}
	else if (inKind == CURVE_KIND_HOLD)
	{
		value = end.m_flValue;
	}
	else if (outKind == inKind)
	{
		Vector out;
		InterpolateCurve(outKind, p0, p1, p2, p3, fraction, out);
		value = out.y;
	}
	else
	{
		Vector outCurve, inCurve;
		InterpolateCurve(outKind, p0, p1, p2, p3, fraction, outCurve);
		InterpolateCurve(inKind, p0, p1, p2, p3, fraction, inCurve);
		// At fraction 0.25, 0.4 outgoing and 0.8 incoming blend to 0.5.
		value = outCurve.y + (inCurve.y - outCurve.y) * fraction;
	}
	return std::clamp(value, 0.0f, 1.0f);
}
