/*
 * Steps through a table of console variables and measures the frame rate with each one changed in
 * turn. Start sets the clock and slows game time; PreRender then alternates between waiting for
 * the rate to settle and counting frames, and calls Stop after the last run. m_bWaiting tells the
 * two phases apart and m_flTimeLast holds the real time at which the current one ends.
 */
#include "client/view/perfvisualbenchmark.h"

#include <cstdio>
#include <vector>

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "engine/edict.h"
#include "engine/iengineclient.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

extern ConVar cl_mouseenable;

namespace
{
// Seconds of real time the frame rate settles before a measurement, and the
// measurement's length.
constexpr float kSettleTime = 1.5f;
constexpr float kMeasureTime = 2.0f;

CPerfVisualBenchmark g_PerfVisualBenchmark;

// Real time, because the benchmark slows game time: at a scale of 0.0001, waiting 1.5 game seconds
// would take 15000 real ones.
float RealTime()
{
	return gpGlobals ? gpGlobals->m_flRealTime : 0.0f;
}

int BenchmarkFrameCount()
{
	return gpGlobals ? gpGlobals->m_nFrameCount : 0;
}

void ExecuteCommand(const char *text)
{
	if (engine)
		engine->ClientCmd(text);
}

void StartBenchmark()
{
	g_PerfVisualBenchmark.Start();
}

void AbortBenchmark()
{
	g_PerfVisualBenchmark.Stop();
}

ConCommand perfvisualbenchmark("perfvisualbenchmark", StartBenchmark);
ConCommand perfvisualbenchmark_abort("perfvisualbenchmark_abort", AbortBenchmark);
} // namespace

CPerfVisualBenchmark *PerfVisualBenchmark()
{
	return &g_PerfVisualBenchmark;
}

bool CPerfVisualBenchmark::InitSystem()
{
	CallJournal_Record("CPerfVisualBenchmark::InitSystem");
	// The runs follow this order. The baseline has to be first, since Start sets no variable
	// before the first measurement.
	static const char *const kRuns[][4] = {
		{"", "", "", "Default"},
		{"r_drawdetailprops", "0", "1", "detail props"},
		{"r_drawworld", "0", "1", "world geometry"},
		{"r_drawentities", "0", "1", "entities"},
		{"r_3dsky", "0", "1", "3D skybox"},
		{"r_drawdecals", "0", "1", "decals"},
		{"mat_stub", "1", "0", "material system and below"},
		{"mat_viewportscale", ".2", "1.0", "fillrate"},
		{"r_drawstaticprops", "0", "1", "fillrate"},
		{"r_drawbrushmodels", "0", "1", "brush models"},
		{"r_renderoverlayfragment", "0", "1", "overlays"},
		{"r_drawdisp", "0", "1", "displacements"},
		{"r_drawviewmodel", "0", "1", "viewmodel"},
		{"cl_drawhud", "0", "1", "hud"},
		{"r_drawparticles", "0", "1", "particles"},
		{"r_drawsprites", "0", "1", "sprites"},
		{"mat_bumpmap", "0", "1", "bump mapping"},
		{"mat_specular", "0", "1", "specularity"},
		{"mat_drawwater", "0", "1", "water"},
		{"r_dynamic", "0", "1", "dynamic lighting"},
		{"r_shadows", "0", "1", "shadows"},
		{"r_drawropes", "0", "1", "ropes"},
	};
	// Emptied first, so that a second call does not double the list.
	m_RunInfo.RemoveAll();
	for (const auto &run : kRuns)
	{
		// The reference is used up before the next AddToTail, which may move the elements.
		RunInfo_t &info = m_RunInfo[m_RunInfo.AddToTail()];
		info.m_pVarName = run[0];
		info.m_pOnVal = run[1];
		info.m_pOffVal = run[2];
		info.m_pDescription = run[3];
		info.m_flFPS = 0.0f;
	}
	m_bIsOn = false;
	return true;
}

void CPerfVisualBenchmark::ShutdownSystem()
{
	CallJournal_Record("CPerfVisualBenchmark::ShutdownSystem");
}

void CPerfVisualBenchmark::SetVar(const char *name, const char *value)
{
	char text[256];
	// A command longer than the buffer is cut short rather than written past its end.
	snprintf(text, sizeof(text), "%s %s\n", name, value);
	ExecuteCommand(text);
}

void CPerfVisualBenchmark::Start()
{
	// Restarting keeps the setting from before the first start.
	if (!m_bIsOn)
		m_bSaveMouseEnable = cl_mouseenable.GetInt() != 0;
	cl_mouseenable.SetIntValue(0);
	m_iCurVar = 0;
	m_bWaiting = true;
	m_bIsOn = true;
	m_flTimeLast = RealTime() + kSettleTime;
	ExecuteCommand("cancelselect");
	ExecuteCommand("host_timescale 0.0001");
}

void CPerfVisualBenchmark::Stop()
{
	// An abort leaves the feature of the run in progress as the run set it.
	cl_mouseenable.SetIntValue(m_bSaveMouseEnable ? 1 : 0);
	m_bIsOn = false;
	Print();
	ExecuteCommand("host_timescale 0");
	ExecuteCommand("toggleconsole");
}

void CPerfVisualBenchmark::PreRender()
{
	// Nothing happens until the current phase has run out.
	if (!m_bIsOn || RealTime() < m_flTimeLast)
		return;
	const float now = RealTime();
	if (m_bWaiting)
	{
		// The settling is over and counting starts. With Start at 10.0 seconds, counting begins at
		// the first frame from 11.5 on and ends at the first one 2 seconds later.
		m_flTimeLast = now + kMeasureTime;
		m_flStartTime = now;
		m_nStartFrame = BenchmarkFrameCount();
		m_bWaiting = false;
		return;
	}

	// The time that really passed is used, as the last frame seldom falls exactly on the end: 240
	// frames in 2.0 seconds give 120 fps. Zero would divide by zero and counts as 1.
	float elapsed = now - m_flStartTime;
	if (elapsed == 0.0f)
		elapsed = 1.0f;
	RunInfo_t &run = m_RunInfo[m_iCurVar];
	run.m_flFPS = static_cast<float>(BenchmarkFrameCount() - m_nStartFrame) / elapsed;
	m_bWaiting = true;
	m_flTimeLast = now + kSettleTime;
	// The baseline's empty name runs as an empty line.
	SetVar(run.m_pVarName, run.m_pOffVal);
	// The old variable is put back before the next one is set, so each run changes a single
	// variable. After the last run there is no next entry to read.
	++m_iCurVar;
	if (m_iCurVar == m_RunInfo.Count())
	{
		Stop();
		return;
	}
	SetVar(m_RunInfo[m_iCurVar].m_pVarName, m_RunInfo[m_iCurVar].m_pOnVal);
}

void CPerfVisualBenchmark::Print()
{
	// Every run once, fastest first (the earliest of equal rates first):
	// printed rates become -1, which unmeasured runs of an earlier
	// benchmark's list also hold, so the printed ones are marked apart.
	std::vector<bool> printed(static_cast<size_t>(m_RunInfo.Count()), false);
	for (int row = 0; row < m_RunInfo.Count(); ++row)
	{
		// The first row not yet printed is taken whatever its rate, even -1. Each pass prints one
		// row, so one is always left and best is a valid index below.
		int best = -1;
		for (int i = 0; i < m_RunInfo.Count(); ++i)
		{
			if (!printed[static_cast<size_t>(i)] && (best < 0 || m_RunInfo[i].m_flFPS > m_RunInfo[best].m_flFPS))
				best = i;
		}
		printed[static_cast<size_t>(best)] = true;
		Msg("%.0f fps - %s\n", m_RunInfo[best].m_flFPS, m_RunInfo[best].m_pDescription);
		m_RunInfo[best].m_flFPS = -1.0f;
	}
}
