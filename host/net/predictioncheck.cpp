/*
 * Pairs the predicted and the server origin of each command and sorts the differences by size.
 * Whichever origin comes first waits in its map, and the second one triggers Compare. Reported
 * errors are stored apart and are matched to the results only in Summarize, so they may be noted
 * before or after the comparison they explain.
 */
#include "host/net/predictioncheck.h"

#include <algorithm>
#include <cmath>

#include "tier0/dbg.h"

namespace
{
constexpr float WITHIN = 1.0f / 32.0f;
// Results kept at most (a long level at 66 ticks a second: hours).
constexpr size_t MAX_COMPARED = 1u << 20;
} // namespace

void CPredictionCheck::Reset()
{
	m_Predicted.clear();
	m_Server.clear();
	m_Compared.clear();
	m_ReportedErrors.clear();
	m_nNotPredicted = 0;
}

void CPredictionCheck::Trim(std::map<int, Vector> &pending)
{
	// The map is ordered by command, so the lowest numbers are dropped first.
	while (pending.size() > static_cast<size_t>(MAX_PENDING))
		pending.erase(pending.begin());
}

void CPredictionCheck::Compare(int command, const Vector &predicted, const Vector &server)
{
	if (m_Compared.size() >= MAX_COMPARED)
		return;
	float largest = 0.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		// Infinity, once set, survives the later axes because std::max keeps it. NaN never reaches
		// the summary, where it would fail every comparison.
		const float difference = std::fabs(predicted[axis] - server[axis]);
		// A non-finite origin is as far off as can be.
		largest = std::isfinite(difference) ? std::max(largest, difference) : INFINITY;
	}
	m_Compared.emplace_back(command, largest);
}

void CPredictionCheck::NotePredicted(int command, const Vector &origin)
{
	auto server = m_Server.find(command);
	if (server != m_Server.end())
	{
		Compare(command, origin, server->second);
		m_Server.erase(server);
		return;
	}
	// A command predicted again before its server origin comes overwrites the earlier prediction.
	m_Predicted[command] = origin;
	Trim(m_Predicted);
}

void CPredictionCheck::NoteServer(int command, const Vector &origin)
{
	auto predicted = m_Predicted.find(command);
	if (predicted != m_Predicted.end())
	{
		Compare(command, predicted->second, origin);
		// Commands before it that never got a server origin will not.
		m_Predicted.erase(m_Predicted.begin(), std::next(predicted));
		return;
	}
	m_Server[command] = origin;
	Trim(m_Server);
}

void CPredictionCheck::NoteReportedError(int command)
{
	if (m_ReportedErrors.size() < MAX_COMPARED)
		m_ReportedErrors.push_back(command);
}

CPredictionCheck::Summary CPredictionCheck::Summarize() const
{
	std::vector<int> starts = m_ReportedErrors;
	std::sort(starts.begin(), starts.end());
	// The search needs sorted starts. Only the nearest start matters, as earlier ones lie farther
	// away: with starts 100 and 200, command 150 is measured from 100, a distance of 50. A start
	// is inside its own window.
	auto inWindow = [&starts](int command) {
		// The newest window start at or before the command.
		auto after = std::upper_bound(starts.begin(), starts.end(), command);
		return after != starts.begin() && command - *std::prev(after) < WINDOW_COMMANDS;
	};
	Summary summary;
	for (const auto &[command, largest] : m_Compared)
	{
		++summary.m_nCommands;
		summary.m_flLargest = std::max(summary.m_flLargest, largest);
		if (largest == 0.0f)
			++summary.m_nExact;
		else if (largest <= WITHIN)
			++summary.m_nWithin;
		else
		{
			++summary.m_nFarther;
			if (!inWindow(command))
				++summary.m_nOutsideWindows;
		}
	}
	return summary;
}

void CPredictionCheck::Print() const
{
	const Summary summary = Summarize();
	Msg("predcheck: %d commands, %d exact, %d within 1/32, %d farther (%d outside windows), largest %.5f\n",
		summary.m_nCommands, summary.m_nExact, summary.m_nWithin, summary.m_nFarther, summary.m_nOutsideWindows,
		summary.m_flLargest);
	if (m_nNotPredicted > 0)
		Msg("predcheck: %d commands not predicted (cl_predict 0)\n", m_nNotPredicted);
}
