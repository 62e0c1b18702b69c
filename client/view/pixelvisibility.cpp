#include "client/view/pixelvisibility.h"

#include "client/core/engineinterfaces.h"
#include "client/view/viewrender.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/tracefilter.h"

float QueryPixelVisibility(const PixelVisQueryParams &params, PixelVisHandle * /*handle*/)
{
	if (!enginetrace)
		return 1.0f;
	CTraceRay ray;
	ray.InitLine(ActiveViewOrigin(), params.m_vecPosition);
	CTraceFilterSimple filter(nullptr, 0);
	CTraceResult trace;
	enginetrace->TraceRay(ray, MASK_SOLID_BRUSHONLY, &filter, &trace);
	return trace.m_flFraction >= 1.0f ? 1.0f : 0.0f;
}
