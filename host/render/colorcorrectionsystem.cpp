#include "host/render/colorcorrectionsystem.h"

namespace
{
// The call record keeps at most this many entries (the newest are dropped).
constexpr size_t kMaxCallRecord = 4096;
} // namespace

void CHostColorCorrectionSystem::ResetLookupWeights()
{
	if (m_Calls.size() < kMaxCallRecord)
		m_Calls += 'r';
}

void CHostColorCorrectionSystem::CommitLookupWeights()
{
	if (m_Calls.size() < kMaxCallRecord)
		m_Calls += 'c';
}

float CHostColorCorrectionSystem::GetLookupWeight(int index)
{
	if (index == -1)
		return m_flDefaultWeight;
	if (index < 0 || index >= static_cast<int>(m_Weights.size()))
		return 0.0f;
	return m_Weights[static_cast<size_t>(index)];
}

void CHostColorCorrectionSystem::SetLookupWeights(const std::vector<float> &weights, float defaultWeight)
{
	m_Weights = weights;
	m_flDefaultWeight = defaultWeight;
}
