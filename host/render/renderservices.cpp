#include "host/render/renderservices.h"

#include "tier0/dbg.h"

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

// ---------------------------------------------------------------------------
// The render view's views.

void CHostRenderView::PushView(const CViewSetupRecord &view, int clearFlags, ITexture *target, bool is3D)
{
	if (static_cast<int>(m_Views.size()) >= MAX_VIEWS)
	{
		Warning("Push%sView: views nest deeper than %d\n", is3D ? "3D" : "2D", MAX_VIEWS);
		return;
	}
	m_Views.push_back({view, is3D});
	if (!m_pMaterials)
		return;
	ITexture *drawnInto = target ? target : m_pMaterials->GetRenderTarget();
	m_pMaterials->PushRenderTargetAndViewport(drawnInto, view.x, view.y, view.width, view.height);
	if (clearFlags & (VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH))
		m_pMaterials->ClearBuffers((clearFlags & VIEW_CLEAR_COLOR) != 0, (clearFlags & VIEW_CLEAR_DEPTH) != 0,
			(clearFlags & VIEW_CLEAR_STENCIL) != 0);
}

void CHostRenderView::Push3DView(const CViewSetupRecord &view, int clearFlags, ITexture *target,
	FrustumPlanes *frustum)
{
	PushView(view, clearFlags, target, true);
}

void CHostRenderView::Push2DView(const CViewSetupRecord &view, int clearFlags, ITexture *target,
	FrustumPlanes *frustum)
{
	PushView(view, clearFlags, target, false);
}

void CHostRenderView::PopView(FrustumPlanes *frustum)
{
	if (m_Views.empty())
	{
		Warning("PopView: no view pushed\n");
		return;
	}
	m_Views.pop_back();
	if (m_pMaterials)
		m_pMaterials->PopRenderTargetAndViewport();
}

void CHostRenderView::SetMainView(const Vector &origin, const QAngle &angles)
{
	m_MainOrigin = origin;
	m_MainAngles = angles;
}

void CHostRenderView::SetColorModulation(const float *rgb)
{
	for (int i = 0; i < 3; ++i)
		m_ColorModulation[i] = rgb[i];
}

void CHostRenderView::GetColorModulation(float *rgb)
{
	for (int i = 0; i < 3; ++i)
		rgb[i] = m_ColorModulation[i];
}

void CHostRenderView::SetViewModelProjection(float fov, float zNear, float zFar)
{
	m_flViewModelFov = fov;
	m_flViewModelZNear = zNear;
	m_flViewModelZFar = zFar;
}
