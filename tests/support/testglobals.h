// Globals of a test: a fresh engine-globals block (0.015 s ticks) installed
// in a library's globals pointer for the scope, the previous one restored
// after.
#pragma once

#include "engine/edict.h"

class CScopedTestGlobals
{
public:
	explicit CScopedTestGlobals(CEngineGlobals *&target, float curTime = 0.0f, int tickCount = 0, int maxClients = 2)
		: m_Globals(), m_rTarget(target), m_pSaved(target)
	{
		m_Globals.m_flIntervalPerTick = 0.015f;
		m_Globals.m_flCurTime = curTime;
		m_Globals.m_nTickCount = tickCount;
		m_Globals.m_nMaxClients = maxClients;
		// GCC's optimised build takes this guard for a dangling pointer: the
		// destructor puts the previous block back before this one goes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
		target = &m_Globals;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
	}
	~CScopedTestGlobals() { m_rTarget = m_pSaved; }
	CScopedTestGlobals(const CScopedTestGlobals &) = delete;
	CScopedTestGlobals &operator=(const CScopedTestGlobals &) = delete;

	CEngineGlobals *operator->() { return &m_Globals; }

private:
	CEngineGlobals m_Globals;
	CEngineGlobals *&m_rTarget;
	CEngineGlobals *m_pSaved;
};
