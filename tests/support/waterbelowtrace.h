// An engine trace whose world is water below a height, anywhere (the height
// may change during a test); traces hit nothing.
//
//   CWaterBelowTrace water(37.3f);
//   enginetrace = &water;
#pragma once

#include "engine/contents.h"
#include "engine/ienginetrace.h"

class CWaterBelowTrace final : public IEngineTrace
{
public:
	explicit CWaterBelowTrace(float surface) : m_flSurface(surface) {}
	void TraceRay(const CTraceRay &, uint32, ITraceFilter *, CTraceResult *) override {}
	int GetPointContents(const Vector &point, IHandleEntity **entity) override
	{
		if (entity)
			*entity = nullptr;
		return point.z < m_flSurface ? CONTENTS_WATER : 0;
	}

	float m_flSurface;
};
