// The rendering services the host hands to the client library: the model
// renderer, dynamic lights and decals, the brush-model view, shadows, static
// props, the material system and its configuration, colour correction and
// movie recording. Each keeps what the client asked of it, so that tests
// can check it; the material system and its hardware configuration are in
// materialsystem.h.
#pragma once

#include <vector>

#include "engine/iavi.h"
#include "engine/icolorcorrection.h"
#include "engine/iefx.h"
#include "engine/imaterialsystemstub.h"
#include "engine/ishadowmgr.h"
#include "engine/istaticpropmgr.h"
#include "engine/ivmodelrender.h"
#include "engine/ivrenderview.h"
#include "host/core/hostapi.h"
#include "host/render/materialsystem.h"

// The host draws nothing: its model renderer keeps the instances and the
// number of decals each carries, so what the client asks can be checked.
class HOST_API CHostModelRender final : public IVModelRender
{
public:
	static constexpr int MAX_INSTANCES = 4096;

	ModelInstanceHandle_t CreateInstance(IClientRenderable *renderable) override;
	void DestroyInstance(ModelInstanceHandle_t instance) override;
	bool ChangeInstance(ModelInstanceHandle_t instance, IClientRenderable *renderable) override;
	void AddDecal(ModelInstanceHandle_t instance, const CTraceRay &ray, const Vector &decalUp, int decalIndex,
		int body, int maxLevelOfDetail) override;
	void RemoveAllDecals(ModelInstanceHandle_t instance) override;

	// The renderable of a live instance (null for none) and its decal count.
	IClientRenderable *RenderableOf(ModelInstanceHandle_t instance) const;
	int DecalCount(ModelInstanceHandle_t instance) const;
	int InstanceCount() const;

private:
	struct Instance
	{
		IClientRenderable *m_pRenderable = nullptr;
		int m_nDecals = 0;
	};
	bool IsLive(ModelInstanceHandle_t instance) const;
	std::vector<Instance> m_Instances;
};

// The dynamic lights (a fixed set, one per key) and the brush decals shot.
class HOST_API CHostEffects final : public IVEfx
{
public:
	static constexpr int MAX_DYNAMIC_LIGHTS = 32;

	DynamicLight *AllocateDynamicLight(int key) override;
	void ShootBrushDecal(int decalIndex, int entityIndex, const EngineModel *model, const Vector &origin,
		const QAngle &angles, const Vector &position, const Vector &direction) override;

	// The light of a key (null when it has none) and the decals shot.
	const DynamicLight *FindDynamicLight(int key) const;
	int BrushDecalCount() const { return m_nBrushDecals; }

private:
	DynamicLight m_Lights[MAX_DYNAMIC_LIGHTS] = {};
	bool m_bInUse[MAX_DYNAMIC_LIGHTS] = {};
	int m_nBrushDecals = 0;
};

// Counts the brush models drawn.
class HOST_API CHostRenderView final : public IVRenderView
{
public:
	void DrawBrushModel(IClientEntity *entity, const EngineModel *model, const Vector &origin, const QAngle &angles,
		bool sort) override
	{
		++m_nBrushModelsDrawn;
	}
	int BrushModelsDrawn() const { return m_nBrushModelsDrawn; }

private:
	int m_nBrushModelsDrawn = 0;
};

class HOST_API CHostShadowMgr final : public IShadowMgr
{
};

class HOST_API CHostStaticPropMgrClient final : public IStaticPropMgrClient
{
};

class HOST_API CHostAvi final : public IAvi
{
};

class HOST_API CHostMaterialSystemStub final : public IMaterialSystemStub
{
};

class HOST_API CHostColorCorrectionSystem final : public IColorCorrectionSystem
{
};
