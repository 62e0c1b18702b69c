/*
 * Picks one yaw out of many weighted arcs, some attracting and some repelling. Solve joins the
 * caller's suggestions with the stored m_Regulations, maps each strength onto a signed weight, and
 * adds the weights up in 120 bins of 3 degrees around the circle. The bin with the highest
 * positive sum wins, and its strongest contributor refines the answer within the bin. The
 * suggestions are copied first, so neither the caller's array nor the regulations change.
 */
#include "server/ai_nav/ai_movesolver.h"

#include <cmath>
#include <vector>

#include "server/core/entity/baseentity.h"
#include "server/core/util/debugdraw.h"

namespace
{
constexpr int kBins = 120;
constexpr float kBinsPerDegree = kBins / 360.0f;

struct WeightRange
{
	float min, max;
};
// The range a suggestion's strength (0 to 1) is mapped onto, by kind.
constexpr WeightRange kRanges[] = {
	{0.2f, 1.0f},     // desired direction
	{0.0f, -0.25f},   // illegal move
	{0.0f, -0.25f},   // other entity
	{0.0f, -0.25f},   // NPC
	{0.0f, -0.25f},   // world
	{-1.0f, -1.0f},   // unknown
	{-0.6f, -0.6f},   // turning back
	{0.0f, 0.0f},     // invalid
};

float WrapDegrees(float angle)
{
	angle = std::fmod(angle, 360.0f);
	if (angle < 0.0f)
		angle += 360.0f;
	// Adding 360 to a tiny negative angle can round to exactly 360, which must become 0 to stay
	// inside the range.
	if (angle >= 360.0f)
		angle -= 360.0f;
	return angle;
}

// Bin positions are whole bins counted from below, as a float converts to
// an int: an arc's peak then falls in the bin that holds its centre.
int Round(float value)
{
	return static_cast<int>(value);
}

Vector YawDirection(float yaw)
{
	const float radians = yaw * static_cast<float>(M_PI) / 180.0f;
	return Vector(std::cos(radians), std::sin(radians), 0.0f);
}
} // namespace

AI_MoveSuggestion_t::AI_MoveSuggestion_t(int kind, float weightIn, float centre, float span, CBaseEntity *entity,
	unsigned int flagBits)
	: type(kind), weight(weightIn), arcCenter(centre), arcSpan(span), hObstacleEntity(entity), flags(flagBits)
{
}

bool CAI_DirectionSolver::Solve(const AI_MoveSuggestion_t *suggestions, int count, float *yaw) const
{
	const int regulations = m_Regulations.Count();
	if (count + regulations <= 0)
		return false;
	// A lone desired direction is returned exactly as given: not wrapped, not snapped to a bin,
	// and whatever its weight.
	if (count == 1 && regulations == 0 && suggestions[0].type == AIMST_MOVE)
	{
		*yaw = suggestions[0].arcCenter;
		return true;
	}

	std::vector<AI_MoveSuggestion_t> all;
	all.reserve(static_cast<size_t>(count + regulations));
	for (int i = 0; i < count; ++i)
		all.push_back(suggestions[i]);
	for (int i = 0; i < regulations; ++i)
		all.push_back(m_Regulations[i]);
	for (AI_MoveSuggestion_t &s : all)
	{
		// Negligible strengths become zero outright; the mapping would otherwise lift a desired
		// direction of strength 0 to 0.2.
		if (s.weight < 0.01f)
			s.weight = 0.0f;
		else
		{
			const int kind = s.type >= 0 && s.type <= AIMST_INVALID ? s.type : AIMST_INVALID;
			s.weight = kRanges[kind].min + s.weight * (kRanges[kind].max - kRanges[kind].min);
		}
		s.arcCenter = WrapDegrees(s.arcCenter);
	}

	float sums[kBins] = {};
	float strongest[kBins] = {};
	int strongestIndex[kBins];
	for (int &index : strongestIndex)
		index = -1;
	for (size_t i = 0; i < all.size(); ++i)
	{
		const AI_MoveSuggestion_t &s = all[i];
		// An arc of 90 degrees centred on 0 spans 30 bins, starts at 315 degrees in bin 105 and
		// touches 31 bins, wrapping round to bin 15. Its centre offset is 15, which lands on bin
		// 0.
		const int spanBins = Round(s.arcSpan * kBinsPerDegree);
		const int centreOffset = Round(s.arcSpan * 0.5f * kBinsPerDegree + 0.5f);
		const int first = Round(WrapDegrees(s.arcCenter - s.arcSpan * 0.5f) * kBinsPerDegree);
		// A full circle touches each bin once: the arc's closing bin would be
		// its opening one again.
		const int touched = spanBins + 1 < kBins ? spanBins + 1 : kBins;
		for (int k = 0; k < touched; ++k)
		{
			const int bin = (first + k) % kBins;
			float contribution = s.weight;
			if (s.weight > 0.0f)
			{
				// The falloff is slight: 15 bins from the centre costs 1.25 percent. It mainly
				// makes the centre win among otherwise equal bins, and a favoured side loses a
				// tenth less. Repelling arcs weigh the same over their whole width.
				float falloff = static_cast<float>(std::abs(k - centreOffset)) / 1200.0f;
				if (((s.flags & AIMS_FAVOR_LEFT) && k > centreOffset) ||
					((s.flags & AIMS_FAVOR_RIGHT) && k < centreOffset))
					falloff *= 0.9f;
				contribution = s.weight * (1.0f - falloff);
			}
			sums[bin] += contribution;
			// The -1 test lets a negative first contribution be recorded, since it could not
			// exceed the initial 0. On a tie the earlier suggestion stays.
			if (strongestIndex[bin] == -1 || contribution > strongest[bin])
			{
				strongest[bin] = contribution;
				strongestIndex[bin] = static_cast<int>(i);
			}
		}
	}

	int winner = -1;
	for (int bin = 0; bin < kBins; ++bin)
	{
		// Equal sums keep the lower bin. With no positive sum Solve fails and leaves the yaw
		// untouched.
		if (sums[bin] > 0.0f && (winner == -1 || sums[bin] > sums[winner]))
			winner = bin;
	}
	if (winner == -1)
		return false;
	const float start = static_cast<float>(winner) * 3.0f;
	*yaw = start;
	// With bin 15 winning (45 to 48 degrees), a strongest arc centred on 46 gives 46; one centred
	// outside the bin leaves the lower edge, 45.
	if (strongestIndex[winner] != -1)
	{
		const float centre = all[static_cast<size_t>(strongestIndex[winner])].arcCenter;
		if (centre >= start && centre < start + 3.0f)
			*yaw = centre;
	}
	return true;
}

bool CAI_DirectionSolver::HasRegulationFor(CBaseEntity *entity) const
{
	for (int i = 0; i < m_Regulations.Count(); ++i)
	{
		// A null entity matches any regulation whose handle holds no entity.
		if (m_Regulations[i].hObstacleEntity.Get() == entity)
			return true;
	}
	return false;
}

void CAI_DirectionSolver::DrawSuggestions(const AI_MoveSuggestion_t *suggestions, int count, const Vector &origin)
{
	for (int i = 0; i < count; ++i)
	{
		const AI_MoveSuggestion_t &s = suggestions[i];
		// Works on raw suggestions, before Solve's mapping, so the type as well as the sign marks
		// a repelling arc. Its lines grow with strength, 30 units at 0.5, while desired directions
		// are drawn at a fixed 50.
		const bool repels = s.weight < 0.0f || s.type != AIMST_MOVE;
		const float length = repels ? std::fabs(s.weight) * 40.0f + 10.0f : 50.0f;
		const int r = repels ? 255 : 0;
		const int g = repels ? 0 : 255;
		const float half = s.arcSpan * 0.5f;
		DebugDraw::Line(origin, origin + YawDirection(s.arcCenter - half) * length, r, g, 0, true, 0.1f);
		DebugDraw::Line(origin, origin + YawDirection(s.arcCenter + half) * length, r, g, 0, true, 0.1f);
		DebugDraw::Line(origin, origin + YawDirection(s.arcCenter) * length, r, g, 255, true, 0.1f);
	}
}
