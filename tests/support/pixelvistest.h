// Pixel visibility over a small fake material system for the scope: the
// occlusion queries hand out numbered objects and answer the pixel counts a
// test sets (negative, "not ready", until it does); every proxy drawn is
// recorded with its query; the dynamic mesh keeps what is drawn; the
// viewport is 640 x 480. The scope installs fresh globals (frame 1, 0.015 s
// frames), an engine at DirectX level 90, a main view at the origin looking
// down +x with a 90-degree world-to-screen transform, and starts a level of
// the pixel-visibility system (slot serials from 0); at the end it ends the
// level and puts back what it replaced.
//
//   CPixelVisTestScope scope;
//   PixelVisHandle handle = 0;
//   QueryPixelVisibility(scope.Params(Vector(100, 0, 0)), &handle);
//   scope.EndFrame(); // the view's proxies issued, the next frame begins
#pragma once

#include <map>
#include <set>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/pixelvisibility.h"
#include "client/view/viewrender.h"
#include "engine/edict.h"
#include "engine/imaterialsystem.h"
#include "fakeengineclient.h"
#include "particletest.h"
#include "tier1/appsystems.h"

class CPixelVisTestMaterials final : public IMaterialSystem
{
public:
	IMaterial *FindMaterial(const char *name, const char *, bool, const char *) override
	{
		auto found = m_Materials.find(name ? name : "");
		return found == m_Materials.end() ? nullptr : found->second;
	}
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	void Bind(IMaterial *material, void *) override { m_pBound = material; }
	IMesh *GetDynamicMesh(bool, IMesh *, IMesh *, IMaterial *) override { return &m_Mesh; }
	void GetViewport(int &x, int &y, int &width, int &height) override
	{
		x = y = 0;
		width = 640;
		height = 480;
	}
	void DepthRange(float zNear, float zFar) override { m_DepthRanges.push_back(zFar); }

	OcclusionQueryObjectHandle_t CreateOcclusionQueryObject() override
	{
		if (m_bRefuseQueries)
			return OCCLUSION_QUERY_INVALID;
		const OcclusionQueryObjectHandle_t made = m_nNextQuery++;
		m_Live.insert(made);
		return made;
	}
	void DestroyOcclusionQueryObject(OcclusionQueryObjectHandle_t query) override { m_Live.erase(query); }
	void BeginOcclusionQueryDrawing(OcclusionQueryObjectHandle_t query) override
	{
		if (m_bRecordDrawn)
			m_Drawn.push_back(query);
	}
	void EndOcclusionQueryDrawing(OcclusionQueryObjectHandle_t) override {}
	int OcclusionQuery_GetNumPixelsRendered(OcclusionQueryObjectHandle_t query) override
	{
		if (query < m_CountByHandle.size())
			return m_CountByHandle[query];
		auto found = m_Counts.find(query);
		return found == m_Counts.end() ? m_nOtherCount : found->second;
	}

	std::map<std::string, IMaterial *> m_Materials;
	IMaterial *m_pBound = nullptr;
	CParticleTestMesh m_Mesh;
	std::vector<float> m_DepthRanges; // the far end of each range set
	bool m_bRefuseQueries = false;
	OcclusionQueryObjectHandle_t m_nNextQuery = 0;
	std::set<OcclusionQueryObjectHandle_t> m_Live;
	std::vector<OcclusionQueryObjectHandle_t> m_Drawn;
	bool m_bRecordDrawn = true; // off: nothing kept (benchmarks)
	std::map<OcclusionQueryObjectHandle_t, int> m_Counts;
	// The count of every query not in m_Counts.
	int m_nOtherCount = -1;
	// Counts by handle, before m_Counts (for many queries at once).
	std::vector<int> m_CountByHandle;
};

class CPixelVisTestScope
{
public:
	CPixelVisTestScope() : m_Proxy("engine/occlusionproxy", 1, 1), m_Draw("engine/occlusionproxy_countdraw", 1, 1)
	{
		m_pSavedGlobals = gpGlobals;
		m_pSavedEngine = engine;
		m_pSavedMaterials = g_pActiveMaterialSystem;
		m_Globals.m_nFrameCount = 1;
		m_Globals.m_flFrameTime = 0.015f;
		gpGlobals = &m_Globals;
		m_Engine.m_nDXSupportLevel = 90;
		engine = &m_Engine;
		m_Materials.m_Materials["engine/occlusionproxy"] = &m_Proxy;
		m_Materials.m_Materials["engine/occlusionproxy_countdraw"] = &m_Draw;
		g_pActiveMaterialSystem = &m_Materials;
		m_SavedWorldToScreen = WorldToScreenMatrix();
		// The view at the origin down +x, 90 degrees each way: screen x is
		// -y / x, screen y is z / x.
		Matrix4x4 worldToScreen{};
		worldToScreen[0][1] = -1.0f;
		worldToScreen[1][2] = 1.0f;
		worldToScreen[3][0] = 1.0f;
		SetWorldToScreenMatrix(worldToScreen);
		SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), 0);
		// As after the library's start: slot serials from 0.
		PixelVisibilitySystem().ShutdownSystem();
		PixelVisibilitySystem().OnLevelLoadBeforeEntities();
	}
	~CPixelVisTestScope()
	{
		PixelVisibilitySystem().OnLevelUnloadAfterEntities();
		SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), -1);
		SetWorldToScreenMatrix(m_SavedWorldToScreen);
		g_pActiveMaterialSystem = m_pSavedMaterials;
		engine = m_pSavedEngine;
		gpGlobals = m_pSavedGlobals;
	}
	CPixelVisTestScope(const CPixelVisTestScope &) = delete;
	CPixelVisTestScope &operator=(const CPixelVisTestScope &) = delete;

	static PixelVisQueryParams Params(const Vector &position, float size = 4.0f, float fadeTime = 0.0f)
	{
		PixelVisQueryParams params;
		params.m_vecPosition = position;
		params.m_flProxySize = size;
		params.m_flProxyAspect = 1.0f;
		params.m_flFadeTime = fadeTime;
		return params;
	}
	// The active view's end (its proxies issued), the scene's end, and the
	// next frame.
	void EndFrame()
	{
		PixelVisibilityEndView();
		PixelVisibilityEndScene();
		++m_Globals.m_nFrameCount;
	}

	CEngineGlobals m_Globals{};
	CFakeEngineClient m_Engine;
	CParticleTestMaterial m_Proxy;
	CParticleTestMaterial m_Draw;
	CPixelVisTestMaterials m_Materials;

private:
	CEngineGlobals *m_pSavedGlobals;
	IEngineClient *m_pSavedEngine;
	IMaterialSystem *m_pSavedMaterials;
	Matrix4x4 m_SavedWorldToScreen;
};
