// "host_predcheck": how closely the local client's prediction follows the
// server. Per user command it keeps the origin the client predicted for it
// (the prediction's view position after the Update of the frame that built
// it) and the origin of the server's player after the tick that ran it (the
// newest command a tick ran; a command that ran before another in the same
// tick has no server origin of its own and is not compared). A command whose
// prediction error the client reported opens a window over it and the 63
// commands after it: those are predicted from the state the server then
// corrected, so a difference there is expected.
//
// At the level's end: "predcheck: %d commands, %d exact, %d within 1/32,
// %d farther (%d outside windows), largest %.5f\n" (the commands compared,
// those equal in every component, within 1/32 unit in every component,
// farther off, those of them outside every window, and the largest
// difference of a component). Commands built while the client does not
// predict ("cl_predict" 0, as the client sets it for a single player) have
// no predicted origin to compare: they are counted apart, and the summary
// says so in a second line, "predcheck: %d commands not predicted
// (cl_predict 0)\n".
#pragma once

#include <map>
#include <vector>

#include "host/core/hostapi.h"
#include "tier1/vector.h"

class HOST_API CPredictionCheck
{
public:
	static constexpr int WINDOW_COMMANDS = 64;
	// Commands kept waiting for the other side's origin; older ones go.
	static constexpr int MAX_PENDING = 1024;

	struct Summary
	{
		int m_nCommands = 0;
		int m_nExact = 0;
		int m_nWithin = 0;
		int m_nFarther = 0;
		int m_nOutsideWindows = 0;
		float m_flLargest = 0.0f;
	};

	void Reset();
	void NotePredicted(int command, const Vector &origin);
	void NoteServer(int command, const Vector &origin);
	void NoteReportedError(int command);
	// A command built while the client did not predict.
	void NoteNotPredicted() { ++m_nNotPredicted; }
	int NotPredictedCount() const { return m_nNotPredicted; }
	Summary Summarize() const;
	// The summary line, printed to the console.
	void Print() const;

private:
	void Compare(int command, const Vector &predicted, const Vector &server);
	static void Trim(std::map<int, Vector> &pending);

	std::map<int, Vector> m_Predicted;
	std::map<int, Vector> m_Server;
	// Per compared command: its number and largest component difference.
	std::vector<std::pair<int, float>> m_Compared;
	std::vector<int> m_ReportedErrors;
	int m_nNotPredicted = 0;
};
