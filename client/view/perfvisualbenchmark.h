// The visual benchmark: "perfvisualbenchmark" slows game time to a
// ten-thousandth, then switches one rendering feature off (or to a cheaper
// setting) at a time through its console variable, lets the frame rate
// settle for 1.5 seconds of real time, measures the average frame rate over
// the next 2 seconds, switches the feature back, and at the end prints every
// measurement, fastest first ("%.0f fps - %s"). 22 runs (the first the
// baseline with nothing switched): 77 seconds in all. The mouse is off while
// it runs. "perfvisualbenchmark_abort" stops it at once and prints what was
// measured so far; the variable of the run in progress keeps the value the
// run set (the feature under test stays off).
//
// A per-frame game system of the client; its steps run before each rendered
// frame. Main thread only.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "tier1/utlvector.h"

class CPerfVisualBenchmark : public CBaseGameSystemPerFrame
{
public:
	struct RunInfo_t
	{
		const char *m_pVarName;     // empty for the baseline
		const char *m_pOnVal;       // during the run
		const char *m_pOffVal;      // after the run
		const char *m_pDescription;
		float m_flFPS = 0.0f;
	};

	const char *GetSystemName() override { return "CPerfVisualBenchmark"; }
	// Builds the run list.
	bool InitSystem() override;
	void ShutdownSystem() override;
	void PreRender() override;

	void Start();
	// Stops, puts back the variable of the run in progress and prints.
	void Stop();

	bool IsRunning() const { return m_bIsOn; }
	const CUtlVector<RunInfo_t> &Runs() const { return m_RunInfo; }

private:
	void Print();
	// Has the engine run "name value".
	void SetVar(const char *name, const char *value);

	CUtlVector<RunInfo_t> m_RunInfo;
	bool m_bIsOn = false;
	int m_iCurVar = 0;
	float m_flTimeLast = 0.0f;
	float m_flStartTime = 0.0f;
	int m_nStartFrame = 0;
	bool m_bSaveMouseEnable = true;
	bool m_bWaiting = false;
};

CPerfVisualBenchmark *PerfVisualBenchmark();
