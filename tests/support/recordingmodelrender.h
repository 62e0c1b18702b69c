// A model renderer for client tests: hands every call to the renderer it
// wraps (the host's) and records each studio-model draw with the material
// forced on it at the time ("" for none), the drawn animating entity's width
// scale and the draw's record. Installed as the client's model renderer for
// its lifetime:
//   CRecordingModelRender render; // modelrender is render until it goes
#pragma once

#include <string>
#include <vector>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "engine/imaterial.h"
#include "engine/ivmodelrender.h"

class CRecordingModelRender final : public IVModelRender
{
public:
	struct Draw
	{
		ModelRenderInfo info;
		std::string material;
		float widthScale;
	};

	CRecordingModelRender() : m_pInner(modelrender) { modelrender = this; }
	~CRecordingModelRender() { modelrender = m_pInner; }
	CRecordingModelRender(const CRecordingModelRender &) = delete;
	CRecordingModelRender &operator=(const CRecordingModelRender &) = delete;

	ModelInstanceHandle_t CreateInstance(IClientRenderable *renderable) override
	{
		return m_pInner ? m_pInner->CreateInstance(renderable) : MODEL_INSTANCE_INVALID;
	}
	void DestroyInstance(ModelInstanceHandle_t instance) override
	{
		if (m_pInner)
			m_pInner->DestroyInstance(instance);
	}
	bool ChangeInstance(ModelInstanceHandle_t instance, IClientRenderable *renderable) override
	{
		return m_pInner && m_pInner->ChangeInstance(instance, renderable);
	}
	void AddDecal(ModelInstanceHandle_t instance, const CTraceRay &ray, const Vector &decalUp, int decalIndex, int body,
		int maxLevelOfDetail) override
	{
		if (m_pInner)
			m_pInner->AddDecal(instance, ray, decalUp, decalIndex, body, maxLevelOfDetail);
	}
	void RemoveAllDecals(ModelInstanceHandle_t instance) override
	{
		if (m_pInner)
			m_pInner->RemoveAllDecals(instance);
	}
	int DrawModel(const ModelRenderInfo &info) override
	{
		auto *animating = dynamic_cast<C_BaseAnimating *>(info.pRenderable);
		const float widthScale = animating ? animating->m_flModelWidthScale : 0.0f;
		m_Draws.push_back({info, m_pForced ? m_pForced->GetName() : "", widthScale});
		return 1;
	}
	void ForcedMaterialOverride(IMaterial *material) override { m_pForced = material; }
	// Counted, then answered by the wrapped renderer (false without one).
	bool UpdateStaticLighting(ModelInstanceHandle_t instance) override
	{
		++m_nStaticLightingUpdates;
		return m_pInner && m_pInner->UpdateStaticLighting(instance);
	}

	std::vector<std::string> Materials() const
	{
		std::vector<std::string> names;
		for (const Draw &draw : m_Draws)
			names.push_back(draw.material);
		return names;
	}

	IVModelRender *m_pInner;
	IMaterial *m_pForced = nullptr;
	std::vector<Draw> m_Draws;
	int m_nStaticLightingUpdates = 0;
};
