// A client model information for tests: four model records told apart by
// address. Index 1 is a brush model, 2 a studio model, 3 a sprite, 4 the
// studio model drawn translucent; every model has the render box
// (-8 -8 0)-(8 8 32), radius 20 and the name "models/crate.mdl".
#pragma once

#include <vector>

#include "engine/imodelinfo.h"
#include "tier1/vector.h"

class CFakeModelInfoClient final : public IModelInfoClient
{
public:
	char brush, studio, sprite, glass;
	const EngineModel *At(char &c) { return reinterpret_cast<const EngineModel *>(&c); }

	const EngineModel *GetModel(int index) override
	{
		switch (index)
		{
		case 1:
			return At(brush);
		case 2:
			return At(studio);
		case 3:
			return At(sprite);
		case 4:
			return At(glass);
		default:
			return nullptr;
		}
	}
	int GetModelIndex(const char *) override { return -1; }
	// Every model has this name.
	const char *GetModelName(const EngineModel *) override { return m_pModelName; }
	const char *m_pModelName = "models/crate.mdl";
	int GetModelType(const EngineModel *model) override
	{
		if (model == At(brush))
			return MODEL_TYPE_BRUSH;
		if (model == At(studio) || model == At(glass))
			return MODEL_TYPE_STUDIO;
		return model ? MODEL_TYPE_SPRITE : MODEL_TYPE_BAD;
	}
	void GetModelRenderBounds(const EngineModel *, Vector &mins, Vector &maxs) override
	{
		mins.Init(-8, -8, 0);
		maxs.Init(8, 8, 32);
	}
	float GetModelRadius(const EngineModel *) override { return 20.0f; }
	bool ModelHasMaterialProxy(const EngineModel *) override { return false; }
	void RecomputeTranslucency(const EngineModel *) override {}
	bool IsTranslucent(const EngineModel *model) override { return model == At(glass); }
	bool IsTranslucentTwoPass(const EngineModel *) override { return false; }
	// Every sprite has m_nSpriteFrames frames.
	int GetModelFrameCount(const EngineModel *model) override { return model == At(sprite) ? m_nSpriteFrames : 1; }
	int m_nSpriteFrames = 1;
	// The sprite's client data block (a CSpriteModelData), null for none.
	void *GetModelExtraData(const EngineModel *model) override { return model == At(sprite) ? m_pSpriteData : nullptr; }
	void *m_pSpriteData = nullptr;
	// Each level fade range set, in order.
	void SetLevelScreenFadeRange(float minSize, float maxSize) override { m_FadeRanges.push_back({minSize, maxSize}); }
	struct FadeRange
	{
		float minSize, maxSize;
	};
	std::vector<FadeRange> m_FadeRanges;
	// The screen fades answer m_nLevelFade and m_nViewFade, and keep what
	// they were asked about last (centre, radius, fade scale).
	unsigned char ComputeLevelScreenFade(const Vector &centre, float radius, float fadeScale) override
	{
		m_vecFadeCentre = centre;
		m_flFadeRadius = radius;
		m_flFadeScale = fadeScale;
		return m_nLevelFade;
	}
	unsigned char ComputeViewScreenFade(const Vector &centre, float radius, float fadeScale) override
	{
		++m_nViewFadeCalls;
		return m_nViewFade;
	}
	unsigned char m_nLevelFade = 255;
	unsigned char m_nViewFade = 255;
	int m_nViewFadeCalls = 0;
	Vector m_vecFadeCentre{0.0f, 0.0f, 0.0f};
	float m_flFadeRadius = 0.0f;
	float m_flFadeScale = 0.0f;
	// Whether a model reads the frame buffer: the studio model does when
	// m_bStudioReadsFrameBuffer.
	bool UsesFrameBufferTexture(const EngineModel *model) override
	{
		return m_bStudioReadsFrameBuffer && model == At(studio);
	}
	bool m_bStudioReadsFrameBuffer = false;
};
