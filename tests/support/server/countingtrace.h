// A tracer that passes every call on to another (the world's) and counts the
// calls that trace (rays, point contents, entity clips, sweeps), for the
// benchmarks that report how many traces their work asks.
//
//   CCountingTrace counter(enginetrace);
//   enginetrace = &counter;   ... counter.m_nCalls
#pragma once

#include "engine/ienginetrace.h"

class CCountingTrace final : public IEngineTrace
{
public:
	explicit CCountingTrace(IEngineTrace *inner) : m_pInner(inner) {}
	void TraceRay(const CTraceRay &ray, uint32 mask, ITraceFilter *filter, CTraceResult *trace) override
	{
		++m_nCalls;
		m_pInner->TraceRay(ray, mask, filter, trace);
	}
	int GetPointContents(const Vector &point, IHandleEntity **entity) override
	{
		++m_nCalls;
		return m_pInner->GetPointContents(point, entity);
	}
	void ClipRayToEntity(const CTraceRay &ray, uint32 mask, IHandleEntity *entity, CTraceResult *trace) override
	{
		++m_nCalls;
		m_pInner->ClipRayToEntity(ray, mask, entity, trace);
	}
	void SweepCollideable(ICollideable *collideable, const Vector &start, const Vector &end, const QAngle &angles,
		uint32 mask, ITraceFilter *filter, CTraceResult *trace) override
	{
		++m_nCalls;
		m_pInner->SweepCollideable(collideable, start, end, angles, mask, filter, trace);
	}
	void EnumerateEntities(const CTraceRay &ray, bool triggers, IEntityEnumerator *enumerator) override
	{
		m_pInner->EnumerateEntities(ray, triggers, enumerator);
	}
	int GetStatByIndex(int index, bool clear) override { return m_pInner->GetStatByIndex(index, clear); }

	long m_nCalls = 0;

private:
	IEngineTrace *m_pInner;
};
