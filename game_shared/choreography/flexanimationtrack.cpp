#include "game_shared/choreography/flexanimationtrack.h"

#include <algorithm>

#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/interpolatortypes.h"
#include "tier1/strtools.h"
#include "tier1/vector.h"

namespace
{
bool ValidSampleType(int sampleType)
{
	return sampleType >= 0 && sampleType < CFlexAnimationTrack::NUM_SAMPLE_TYPES;
}
} // namespace

CFlexAnimationTrack::CFlexAnimationTrack(CChoreoEvent *owner)
	: m_pControllerName(nullptr), m_flMin(0.0f), m_flMax(0.0f), m_nFlexControllerIndex{-1, -1}, m_pEvent(owner),
	  m_bActive(false), m_bCombo(false), m_bServerSide(false)
{
}

CFlexAnimationTrack::CFlexAnimationTrack(const CFlexAnimationTrack *other)
	: m_pControllerName(V_DuplicateN(other->FlexControllerName(), -1)), m_flMin(other->m_flMin),
	  m_flMax(other->m_flMax), m_nFlexControllerIndex{other->m_nFlexControllerIndex[0], other->m_nFlexControllerIndex[1]},
	  m_pEvent(nullptr), m_bActive(other->m_bActive), m_bCombo(other->m_bCombo), m_bServerSide(other->m_bServerSide)
{
	for (int type = 0; type < NUM_SAMPLE_TYPES; ++type)
		m_Samples[type] = other->m_Samples[type];
	m_Edges[0] = other->m_Edges[0];
	m_Edges[1] = other->m_Edges[1];
}

CFlexAnimationTrack::~CFlexAnimationTrack()
{
	delete[] m_pControllerName;
}

void CFlexAnimationTrack::SetFlexControllerName(const char *name)
{
	delete[] m_pControllerName;
	m_pControllerName = V_DuplicateN(name ? name : "", -1);
}

float CFlexAnimationTrack::ZeroValueFraction() const
{
	if (m_flMin == m_flMax)
		return 0.0f;
	return -m_flMin / (m_flMax - m_flMin);
}

void CFlexAnimationTrack::SetFlexControllerIndex(int side, int index)
{
	if (side == 0 || side == 1)
		m_nFlexControllerIndex[side] = index;
}

int CFlexAnimationTrack::FlexControllerIndex(int side) const
{
	if (m_bCombo && side == 1)
		return m_nFlexControllerIndex[1];
	return m_nFlexControllerIndex[0];
}

void CFlexAnimationTrack::SetEdgeInfo(bool left, int curveType, float zeroValue)
{
	CRampEdgeInfo &edge = m_Edges[left ? 0 : 1];
	edge.m_nCurveType = static_cast<uint16>(curveType);
	edge.m_flZeroValue = zeroValue;
}

void CFlexAnimationTrack::EdgeInfo(bool left, int &curveType, float &zeroValue) const
{
	const CRampEdgeInfo &edge = m_Edges[left ? 0 : 1];
	curveType = edge.m_nCurveType;
	zeroValue = edge.m_flZeroValue;
}

int CFlexAnimationTrack::EdgeCurveType(bool left) const
{
	const CRampEdgeInfo &edge = m_Edges[left ? 0 : 1];
	return edge.m_bActive ? edge.m_nCurveType : 0;
}

float CFlexAnimationTrack::EdgeZeroValue(bool left) const
{
	const CRampEdgeInfo &edge = m_Edges[left ? 0 : 1];
	return edge.m_bActive ? edge.m_flZeroValue : 0.0f;
}

float CFlexAnimationTrack::EdgeZeroValueFor(int sampleType, bool left) const
{
	if (sampleType == SAMPLE_BALANCE)
		return 0.5f;
	const CRampEdgeInfo &edge = m_Edges[left ? 0 : 1];
	return edge.m_bActive ? edge.m_flZeroValue : ZeroValueFraction();
}

int CFlexAnimationTrack::NumSamples(int sampleType) const
{
	return ValidSampleType(sampleType) ? m_Samples[sampleType].Count() : 0;
}

CRampSample *CFlexAnimationTrack::SampleAt(int index, int sampleType)
{
	if (!ValidSampleType(sampleType) || !m_Samples[sampleType].IsValidIndex(index))
		return nullptr;
	return &m_Samples[sampleType][index];
}

CRampSample *CFlexAnimationTrack::AddSample(float time, float value, int sampleType)
{
	if (!ValidSampleType(sampleType))
		return nullptr;
	CRampSample sample;
	sample.m_flTime = time;
	sample.m_flValue = value;
	const int index = m_Samples[sampleType].AddToTail(sample);
	return index >= 0 ? &m_Samples[sampleType][index] : nullptr;
}

void CFlexAnimationTrack::RemoveSample(int index, int sampleType)
{
	if (ValidSampleType(sampleType) && m_Samples[sampleType].IsValidIndex(index))
		m_Samples[sampleType].Remove(index);
}

void CFlexAnimationTrack::ClearSamples()
{
	for (CUtlVector<CRampSample> &samples : m_Samples)
		samples.RemoveAll();
}

CRampSample CFlexAnimationTrack::BoundedSampleAt(int index, bool &synthetic, int sampleType) const
{
	const int type = ValidSampleType(sampleType) ? sampleType : SAMPLE_AMOUNT;
	const CUtlVector<CRampSample> &samples = m_Samples[type];
	if (index >= 0 && index < samples.Count())
	{
		synthetic = false;
		return samples[index];
	}
	synthetic = true;
	const bool left = index < 0;
	CRampSample sample;
	sample.m_flTime = left ? 0.0f : (m_pEvent ? m_pEvent->Duration() : 0.0f);
	sample.m_flValue = EdgeZeroValueFor(type, left);
	const CRampEdgeInfo &edge = m_Edges[left ? 0 : 1];
	if (edge.m_bActive && type == SAMPLE_AMOUNT)
		sample.SetCurveType(edge.m_nCurveType);
	return sample;
}

void CFlexAnimationTrack::Resort(int sampleType)
{
	if (ValidSampleType(sampleType))
		SortRampSamples(m_Samples[sampleType]);
	Trim(SAMPLE_AMOUNT);
	Trim(SAMPLE_BALANCE);
}

void CFlexAnimationTrack::Trim(int sampleType)
{
	if (!m_pEvent || !ValidSampleType(sampleType))
		return;
	TrimRampSamples(m_Samples[sampleType], m_pEvent->Duration());
}

float CFlexAnimationTrack::EvaluateRelative(float time, int sampleType) const
{
	const int type = ValidSampleType(sampleType) ? sampleType : SAMPLE_AMOUNT;
	const int count = m_Samples[type].Count();
	const float fallback = EdgeZeroValueFor(type, true);
	if (!m_pEvent || !m_pEvent->HasEndTime() || count < 1)
		return fallback;

	// The halving search of EvaluateCurve; a time that hits a segment's end
	// exactly is evaluated on the segment that starts there.
	int step = std::max(count / 2, 1);
	int i = step;
	bool synthetic = false;
	CRampSample start, end;
	while (i > -2 && i < count + 1)
	{
		start = BoundedSampleAt(i, synthetic, type);
		end = BoundedSampleAt(i + 1, synthetic, type);
		step = std::max(step / 2, 1);
		if (time < start.m_flTime)
		{
			i -= step;
		}
		else if (time <= end.m_flTime)
		{
			if (time == end.m_flTime)
			{
				start = end;
				end = BoundedSampleAt(i + 2, synthetic, type);
				++i;
			}
			break;
		}
		else
		{
			i += step;
		}
	}

	const CRampSample pre = BoundedSampleAt(std::max(i - 1, -1), synthetic, type);
	const CRampSample next = BoundedSampleAt(std::min(i + 2, count), synthetic, type);
	// The samples' own curve types (0 is kind 0 on both sides); synthetic
	// neighbours are used as they are.
	return EvaluateRampSegment(pre, false, start, end, next, false, start.CurveType() & 0xFF,
		(end.CurveType() >> 8) & 0xFF, time);
}

float CFlexAnimationTrack::ValueAt(float time, int sampleType) const
{
	const int type = ValidSampleType(sampleType) ? sampleType : SAMPLE_AMOUNT;
	float value;
	if (!m_pEvent || !m_pEvent->HasEndTime() || time < m_pEvent->StartTime())
	{
		if (type == SAMPLE_BALANCE)
			return 0.5f;
		value = EdgeZeroValueFor(type, true);
	}
	else if (time > m_pEvent->EndTime())
	{
		value = EdgeZeroValueFor(type, false);
	}
	else
	{
		value = EvaluateRelative(time - m_pEvent->StartTime(), type);
	}
	if (type == SAMPLE_AMOUNT && m_flMin != m_flMax)
		value = m_flMin + value * (m_flMax - m_flMin);
	return value;
}

float CFlexAnimationTrack::BalanceAt(float time) const
{
	if (!m_bCombo)
		return 1.0f;
	if (!m_pEvent || !m_pEvent->HasEndTime() || time < m_pEvent->StartTime() || time > m_pEvent->EndTime())
		return 0.5f;
	return EvaluateRelative(time - m_pEvent->StartTime(), SAMPLE_BALANCE);
}

float CFlexAnimationTrack::ValueForSide(float time, int side) const
{
	const float value = ValueAt(time, SAMPLE_AMOUNT);
	if (!m_bCombo)
		return value;
	const float balance = BalanceAt(time);
	if (side == 0)
		return balance > 0.5f ? value * (1.0f - balance) * 2.0f : value;
	return balance < 0.5f ? value * balance * 2.0f : value;
}
