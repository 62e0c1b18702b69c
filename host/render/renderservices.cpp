#include "host/render/renderservices.h"

// ---------------------------------------------------------------------------
// The model renderer's instances.

bool CHostModelRender::IsLive(ModelInstanceHandle_t instance) const
{
	return instance < m_Instances.size() && m_Instances[instance].m_pRenderable;
}

ModelInstanceHandle_t CHostModelRender::CreateInstance(IClientRenderable *renderable)
{
	if (!renderable)
		return MODEL_INSTANCE_INVALID;
	for (size_t i = 0; i < m_Instances.size(); ++i)
	{
		if (!m_Instances[i].m_pRenderable)
		{
			m_Instances[i] = Instance{renderable, 0};
			return static_cast<ModelInstanceHandle_t>(i);
		}
	}
	if (m_Instances.size() >= MAX_INSTANCES)
		return MODEL_INSTANCE_INVALID;
	m_Instances.push_back(Instance{renderable, 0});
	return static_cast<ModelInstanceHandle_t>(m_Instances.size() - 1);
}

void CHostModelRender::DestroyInstance(ModelInstanceHandle_t instance)
{
	if (IsLive(instance))
		m_Instances[instance] = Instance{};
}

bool CHostModelRender::ChangeInstance(ModelInstanceHandle_t instance, IClientRenderable *renderable)
{
	if (!IsLive(instance) || !renderable)
		return false;
	m_Instances[instance].m_pRenderable = renderable;
	return true;
}

void CHostModelRender::AddDecal(ModelInstanceHandle_t instance, const CTraceRay &ray, const Vector &decalUp,
	int decalIndex, int body, int maxLevelOfDetail)
{
	if (IsLive(instance))
		++m_Instances[instance].m_nDecals;
}

void CHostModelRender::RemoveAllDecals(ModelInstanceHandle_t instance)
{
	if (IsLive(instance))
		m_Instances[instance].m_nDecals = 0;
}

IClientRenderable *CHostModelRender::RenderableOf(ModelInstanceHandle_t instance) const
{
	return IsLive(instance) ? m_Instances[instance].m_pRenderable : nullptr;
}

int CHostModelRender::DecalCount(ModelInstanceHandle_t instance) const
{
	return IsLive(instance) ? m_Instances[instance].m_nDecals : 0;
}

int CHostModelRender::InstanceCount() const
{
	int count = 0;
	for (const Instance &instance : m_Instances)
		count += instance.m_pRenderable ? 1 : 0;
	return count;
}

// ---------------------------------------------------------------------------
// Dynamic lights and brush decals.

DynamicLight *CHostEffects::AllocateDynamicLight(int key)
{
	int slot = -1;
	for (int i = 0; i < MAX_DYNAMIC_LIGHTS; ++i)
	{
		if (m_bInUse[i] && m_Lights[i].m_nKey == key)
		{
			slot = i;
			break;
		}
		if (!m_bInUse[i] && slot < 0)
			slot = i;
	}
	if (slot < 0)
		return nullptr;
	m_Lights[slot] = DynamicLight{};
	m_Lights[slot].m_nKey = key;
	m_bInUse[slot] = true;
	return &m_Lights[slot];
}

void CHostEffects::ShootBrushDecal(int decalIndex, int entityIndex, const EngineModel *model, const Vector &origin,
	const QAngle &angles, const Vector &position, const Vector &direction)
{
	++m_nBrushDecals;
}

const DynamicLight *CHostEffects::FindDynamicLight(int key) const
{
	for (int i = 0; i < MAX_DYNAMIC_LIGHTS; ++i)
	{
		if (m_bInUse[i] && m_Lights[i].m_nKey == key)
			return &m_Lights[i];
	}
	return nullptr;
}
