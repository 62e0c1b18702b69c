// The smaller engine services of the host.
#include "host/hostservices.h"

#include <cstring>

#include "host/world.h"
#include "tier0/dbg.h"

const EngineModel *CHostModelInfo::GetModel(int modelIndex)
{
	return m_pWorld ? m_pWorld->GetModelByIndex(modelIndex) : nullptr;
}

int CHostModelInfo::GetModelIndex(const char *name)
{
	return m_pWorld ? m_pWorld->GetModelIndex(name) : -1;
}

int CHostModelInfo::GetModelType(const EngineModel *model)
{
	return model ? model->m_nType : MODEL_TYPE_BAD;
}

void CHostModelInfo::GetModelRenderBounds(const EngineModel *model, float *mins, float *maxs)
{
	// A null model yields a zero box, and either output may be null to skip it.
	for (int i = 0; i < 3; ++i)
	{
		if (mins)
			mins[i] = model ? model->m_vecMins[i] : 0.0f;
		if (maxs)
			maxs[i] = model ? model->m_vecMaxs[i] : 0.0f;
	}
}

const char *CHostModelInfo::GetModelName(const EngineModel *model)
{
	return model ? model->m_Name.c_str() : "";
}

void CHostModelCache::BeginLock()
{
	++m_nLockDepth;
}

void CHostModelCache::EndLock()
{
	// Going below zero would let the next BeginLock bring the depth back to 0, which reads as
	// unlocked while a lock is held.
	if (m_nLockDepth == 0)
	{
		Warning("Model cache EndLock without BeginLock\n");
		return;
	}
	--m_nLockDepth;
}

bool CHostSoundEmitter::Connect(InterfaceFactory factory)
{
	// A null factory is stored too, so a failed call also drops an earlier connection.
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
	// Adding one keeps kind 0 apart from the 0 for no panel: kinds 0 to 6 give 1 to 7.
	return static_cast<uintp>(kind) + 1;
}
