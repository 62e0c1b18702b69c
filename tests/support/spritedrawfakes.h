// Fakes for drawing sprites: a model information with one sprite model
// (index 3, named "sprites/glow.vmt", with the client block given) and a
// studio model, a render view that keeps the blend, and a fixture that
// installs them with test materials.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/spritemodeldata.h"
#include "client/view/viewrender.h"
#include "engine/imodelinfo.h"
#include "engine/ivrenderview.h"
#include "particletest.h"
#include "tier1/appsystems.h"

// Answers model queries by comparing pointers with two made-up handles, so no engine model has to
// exist. Sprite-specific data and the frame count come from m_pData and m_nFrames, which a test
// may change between calls; m_pData is not owned and stays null until the fixture sets it.
class CSpriteModelInfo final : public IModelInfoClient
{
public:
	// Only the addresses of these two bytes matter: they give two distinct non-null handles. The
	// handles must not be dereferenced, as no EngineModel lies behind them.
	char m_Sprite = 0, m_Studio = 0;
	CSpriteModelData *m_pData = nullptr;

	const EngineModel *Sprite() const { return reinterpret_cast<const EngineModel *>(&m_Sprite); }
	const EngineModel *Studio() const { return reinterpret_cast<const EngineModel *>(&m_Studio); }
	const EngineModel *GetModel(int index) override { return index == 3 ? Sprite() : nullptr; }
	// The comparison is exact, including case and extension: "sprites/glow" without ".vmt" gives
	// -1, as does a null name.
	int GetModelIndex(const char *name) override { return name && !strcmp(name, "sprites/glow.vmt") ? 3 : -1; }
	const char *GetModelName(const EngineModel *) override { return "sprites/glow.vmt"; }
	int GetModelType(const EngineModel *model) override
	{
		// The sprite is tested first, since every other non-null pointer counts as a studio model;
		// null is a bad model.
		return model == Sprite() ? MODEL_TYPE_SPRITE : model ? MODEL_TYPE_STUDIO : MODEL_TYPE_BAD;
	}
	void GetModelRenderBounds(const EngineModel *, Vector &mins, Vector &maxs) override
	{
		mins.Init(0, 0, 0);
		maxs.Init(0, 0, 0);
	}
	float GetModelRadius(const EngineModel *) override { return 0.0f; }
	bool ModelHasMaterialProxy(const EngineModel *) override { return false; }
	void RecomputeTranslucency(const EngineModel *) override {}
	bool IsTranslucent(const EngineModel *) override { return false; }
	bool IsTranslucentTwoPass(const EngineModel *) override { return false; }
	void *GetModelExtraData(const EngineModel *model) override { return model == Sprite() ? m_pData : nullptr; }
	int GetModelFrameCount(const EngineModel *model) override { return model == Sprite() ? m_nFrames : 1; }
	int m_nFrames = 1;
};

class CBlendRenderView final : public IVRenderView
{
public:
	void DrawBrushModel(IClientEntity *, const EngineModel *, const Vector &, const QAngle &, bool) override {}
	void SetBlend(float blend) override { m_flBlend = blend; }
	float GetBlend() override { return m_flBlend; }
	float m_flBlend = 1.0f;
};

// The sprite "sprites/glow" (64 x 32) loaded and its model installed, every
// glow seen (no trace), the view at the origin looking along +x.
class SpriteDrawFixture : public testing::Test
{
protected:
	// The old globals are saved before anything is replaced. GoogleTest runs TearDown even when an
	// ASSERT in SetUp fails, so the saved pointers must be valid by then.
	void SetUp() override
	{
		m_pSavedMaterials = g_pActiveMaterialSystem;
		m_pSavedModels = modelinfoclient;
		m_pSavedRender = render;
		m_pSavedTrace = enginetrace;
		g_pActiveMaterialSystem = &m_Materials;
		modelinfoclient = &m_Info;
		render = &m_Render;
		enginetrace = nullptr;
		// Added before the load below, which looks for the sprite under this name in the materials
		// installed above.
		m_Materials.Add("sprites/glow", 64, 32);
		ASSERT_TRUE(m_Data.LoadFromFile("sprites/glow"));
		m_Info.m_pData = &m_Data;
		SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), VIEW_ID_MAIN);
	}
	void TearDown() override
	{
		// Released while the test materials are still installed, the same ones it was loaded with;
		// the globals go back afterwards.
		m_Data.Release();
		g_pActiveMaterialSystem = m_pSavedMaterials;
		modelinfoclient = m_pSavedModels;
		render = m_pSavedRender;
		enginetrace = m_pSavedTrace;
	}
	const EngineModel *Sprite() { return m_Info.Sprite(); }
	const std::vector<CParticleTestMesh::Vertex> &Drawn() { return m_Materials.m_Mesh.m_Drawn; }

	CParticleTestMaterials m_Materials;
	CSpriteModelInfo m_Info;
	CBlendRenderView m_Render;
	CSpriteModelData m_Data;

private:
	IMaterialSystem *m_pSavedMaterials = nullptr;
	IModelInfoClient *m_pSavedModels = nullptr;
	IVRenderView *m_pSavedRender = nullptr;
	IEngineTrace *m_pSavedTrace = nullptr;
};
