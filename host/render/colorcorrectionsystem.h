// The host's colour-correction system ("COLORCORRECTION_VERSION_1"): a list
// of lookups, each only a weight (the host has no lookup tables to blend),
// and a default weight. None is active unless a test sets them; the two
// calls the colour-correction pass makes around reading the weights are
// counted, in order, so that tests can see them.
#pragma once

#include <string>
#include <vector>

#include "engine/icolorcorrection.h"
#include "host/core/hostapi.h"

class HOST_API CHostColorCorrectionSystem final : public IColorCorrectionSystem
{
public:
	void ResetLookupWeights() override;
	void CommitLookupWeights() override;
	int GetNumLookups() override { return static_cast<int>(m_Weights.size()); }
	// index -1: the default weight; outside the lookups: 0.
	float GetLookupWeight(int index) override;

	// Sets the active lookups' weights (none: colour correction is off) and
	// the default weight.
	void SetLookupWeights(const std::vector<float> &weights, float defaultWeight);
	// The calls made so far: "r" for each reset, "c" for each commit.
	const std::string &Calls() const { return m_Calls; }

private:
	std::vector<float> m_Weights;
	float m_flDefaultWeight = 1.0f;
	std::string m_Calls;
};
