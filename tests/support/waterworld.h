// An engine trace whose world is open air above water up to a height (the
// height may change during a test). A trace asking for water (contents bit
// 0x20) that goes down through the surface stops there on a plane facing
// up; one that starts under water starts solid and leaves the water at the
// surface. Every other trace runs free.
//
//   CWaterWorld water;
//   water.m_flSurface = 200.0f;
//   enginetrace = &water;
#pragma once

#include "engine/ienginetrace.h"

class CWaterWorld final : public IEngineTrace
{
public:
	void TraceRay(const CTraceRay &ray, uint32 mask, ITraceFilter *, CTraceResult *trace) override
	{
		EmptyTraceResult(ray, trace);
		if (!(mask & 0x20) || ray.m_Start.z >= m_flSurface)
		{
			if ((mask & 0x20) && ray.m_Start.z + ray.m_Delta.z < m_flSurface)
			{
				// Down through the surface.
				trace->m_flFraction = (ray.m_Start.z - m_flSurface) / -ray.m_Delta.z;
				trace->m_vecEnd = ray.m_Start + ray.m_Delta * trace->m_flFraction;
				trace->m_Plane.normal.Init(0.0f, 0.0f, 1.0f);
			}
			return;
		}
		// Starting under water: the trace leaves it at the surface.
		trace->m_bStartSolid = true;
		trace->m_flFractionLeftSolid = (m_flSurface - ray.m_Start.z) / ray.m_Delta.z;
	}
	float m_flSurface = -1e6f;
};
