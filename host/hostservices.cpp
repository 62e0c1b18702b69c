// The smaller engine services of the host.
#include "host/hostservices.h"

#include <cstring>

#include "tier0/dbg.h"

const EngineModel *CHostModelInfo::GetModel(int modelIndex)
{
	return nullptr;
}

int CHostModelInfo::GetModelIndex(const char *name)
{
	return -1;
}

int CHostModelInfo::GetModelType(const EngineModel *model)
{
	return MODEL_TYPE_BAD;
}

void CHostModelInfo::GetModelRenderBounds(const EngineModel *model, float *mins, float *maxs)
{
	for (int i = 0; i < 3; ++i)
	{
		if (mins)
			mins[i] = 0.0f;
		if (maxs)
			maxs[i] = 0.0f;
	}
}

void CHostEngineTrace::TraceRay(const CTraceRay &ray, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace)
{
	if (!trace)
		return;
	memset(static_cast<void *>(trace), 0, sizeof(*trace));
	trace->m_vecStart = ray.m_Start + ray.m_StartOffset;
	trace->m_vecEnd = trace->m_vecStart + ray.m_Delta;
	trace->m_flFraction = 1.0f;
	trace->m_Surface.m_pszName = "";
}

void CHostModelCache::BeginLock()
{
	++m_nLockDepth;
}

void CHostModelCache::EndLock()
{
	if (m_nLockDepth == 0)
	{
		Warning("Model cache EndLock without BeginLock\n");
		return;
	}
	--m_nLockDepth;
}

bool CHostSoundEmitter::Connect(InterfaceFactory factory)
{
	m_Factory = factory;
	return factory != nullptr;
}

void CHostUploadGameStats::InitConnection()
{
	++m_nInitConnections;
}

uintp CHostEngineVGui::GetPanel(int kind)
{
	if (kind < 0 || kind >= PANEL_KIND_COUNT)
		return 0;
	return static_cast<uintp>(kind) + 1;
}
