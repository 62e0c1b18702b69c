// The base of the engine tracers that bullet tests script: it stands in the
// library's tracer pointer it is given while it lives, answers the point
// contents with the test's function (0 without one), and writes a scripted
// answer to a ray with FillScriptedTrace. A test's tracer adds the script and
// what it records:
//
//   class CScriptedTrace final : public CScriptedTraceBase
//   { public: CScriptedTrace() : CScriptedTraceBase(enginetrace) {} void TraceRay(...) override; };
//
// The client's tests include the library's shared headers first, so that the
// trace record's entity is the client's entity class here too.
#pragma once

#include <cstring>
#include <functional>

#include "engine/ienginetrace.h"
#include "tier1/vector.h"

// A volley of the shots along +x from the origin, spread 0.1 x 0.1, over
// 1000 units, of the ammunition type and damage.
template <class Volley>
Volley PlainVolley(int shots, int ammoType, int damage)
{
	Volley info;
	info.m_iShots = shots;
	info.m_vecSrc.Init(0.0f, 0.0f, 0.0f);
	info.m_vecDirShooting.Init(1.0f, 0.0f, 0.0f);
	info.m_vecSpread.Init(0.1f, 0.1f, 0.0f);
	info.m_flDistance = 1000.0f;
	info.m_iAmmoType = ammoType;
	info.m_iDamage = damage;
	return info;
}

class CScriptedTraceBase : public IEngineTrace
{
public:
	explicit CScriptedTraceBase(IEngineTrace *&slot) : m_Slot(slot), m_pPrevious(slot) { slot = this; }
	~CScriptedTraceBase() { m_Slot = m_pPrevious; }
	CScriptedTraceBase(const CScriptedTraceBase &) = delete;
	CScriptedTraceBase &operator=(const CScriptedTraceBase &) = delete;

	int GetPointContents(const Vector &point, IHandleEntity **entity) override
	{
		if (entity)
			*entity = nullptr;
		return m_Contents ? m_Contents(point) : 0;
	}

	std::function<int(const Vector &)> m_Contents;

protected:
	// The ray goes the fraction of its way and stops on a plane facing -x;
	// it hit the entity when the fraction is below 1. Everything else of the
	// result is zero (no surface name, surface property 0).
	static void FillScriptedTrace(const CTraceRay &ray, float fraction, CBaseEntity *entity, CTraceResult *trace)
	{
		memset(static_cast<void *>(trace), 0, sizeof(*trace));
		trace->m_Surface.m_pszName = "";
		trace->m_vecStart = ray.m_Start + ray.m_StartOffset;
		trace->m_vecEnd = trace->m_vecStart + ray.m_Delta * fraction;
		trace->m_flFraction = fraction;
		trace->m_pEnt = fraction < 1.0f ? entity : nullptr;
		trace->m_Plane.normal.Init(-1.0f, 0.0f, 0.0f);
	}

private:
	IEngineTrace *&m_Slot;
	IEngineTrace *m_pPrevious;
};
