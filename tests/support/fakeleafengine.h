// A level of leaves for the client leaf system without the host: leaf i is
// the slab of x from 100 i to 100 (i + 1) (every y and z), so a box touches
// the leaves its x range crosses, in order of x. The engine client answers the
// leaf count, the query, an area (the lowest leaf's number divided by
// m_nLeavesPerArea, or m_nFixedArea when that is not -2), a frustum cull, an
// area-frustum test and an occlusion test from settable sets, and keeps the
// numbered notify lines. The render view answers whether any listed leaf is in
// m_VisibleLeaves. CFakeLeafRenderable is a renderable with settable bounds,
// blend, model and translucency that counts its blend computations.
//
//   CFakeLeafEngine fake(64); engine = &fake;  (restore the old pointer after)
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/ispatialquery.h"
#include "engine/ivrenderview.h"
#include "game/icliententity.h"

class CFakeLeafQuery final : public ISpatialQuery
{
public:
	int m_nLeafCount = 0;
	int m_nBoxQueries = 0;
	int m_nRayQueries = 0;

	bool EnumerateLeavesInBox(const Vector &mins, const Vector &maxs, ISpatialLeafEnumerator *enumerator,
		intptr_t context) override
	{
		++m_nBoxQueries;
		return VisitRange(mins.x, maxs.x, enumerator, context);
	}
	bool EnumerateLeavesInSphere(const Vector &centre, float radius, ISpatialLeafEnumerator *enumerator,
		intptr_t context) override
	{
		return VisitRange(centre.x - radius, centre.x + radius, enumerator, context);
	}
	bool EnumerateLeavesAlongRay(const CTraceRay &ray, ISpatialLeafEnumerator *enumerator, intptr_t context) override
	{
		++m_nRayQueries;
		const float a = ray.m_Start.x - ray.m_Extents.x;
		const float b = ray.m_Start.x + ray.m_Delta.x + ray.m_Extents.x;
		return VisitRange(std::min(a, b), std::max(a, b), enumerator, context);
	}

private:
	bool VisitRange(float low, float high, ISpatialLeafEnumerator *enumerator, intptr_t context)
	{
		if (!(low <= high))
			return true;
		low = std::clamp(low, -1.0e7f, 1.0e7f);
		high = std::clamp(high, -1.0e7f, 1.0e7f);
		const int first = std::max(0, static_cast<int>(std::floor(low / 100.0f)));
		const int last = std::min(m_nLeafCount - 1, static_cast<int>(std::floor(high / 100.0f)));
		for (int leaf = first; leaf <= last; ++leaf)
		{
			if (!enumerator->VisitLeaf(leaf, context))
				return false;
		}
		return true;
	}
};

class CFakeLeafEngine final : public IEngineClient
{
public:
	explicit CFakeLeafEngine(int leafCount) { m_Query.m_nLeafCount = leafCount; }

	bool GetPlayerInfo(int, EnginePlayerInfo *) override { return false; }
	int Cmd_Argc() override { return 0; }
	const char *Cmd_Argv(int) override { return ""; }
	void ClientCmd(const char *) override {}
	void FireEvents() override {}
	void GetViewAngles(QAngle &angles) override { angles.Init(); }
	void SetViewAngles(const QAngle &) override {}
	int GetLocalPlayer() override { return 1; }
	bool IsInGame() override { return true; }
	int GetTickCount() override { return 0; }
	void ServerCmd(const char *, bool) override {}
	void Con_NXPrintf(const ConNPrintInfo *info, const char *format, ...) override
		__attribute__((format(printf, 3, 4)))
	{
		char text[1024];
		va_list args;
		va_start(args, format);
		vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		m_NotifyLines.emplace_back(info ? info->index : -1, text);
	}

	int GetLevelLeafCount() override { return m_Query.m_nLeafCount; }
	ISpatialQuery *GetBSPTreeQuery() override { return &m_Query; }
	int GetLeavesArea(const int *leaves, int count) override
	{
		if (m_nFixedArea != -2)
			return m_nFixedArea;
		int lowest = leaves[0];
		for (int i = 1; i < count; ++i)
			lowest = std::min(lowest, leaves[i]);
		return lowest / m_nLeavesPerArea;
	}
	// Boxes are told apart by their minimum x.
	bool CullBox(const Vector &mins, const Vector &) override { return m_CulledMinX.count(mins.x) != 0; }
	bool DoesBoxTouchAreaFrustum(const Vector &, const Vector &, int area) override
	{
		m_AreaTests.push_back(area);
		return m_AreasOutOfFrustum.count(area) == 0;
	}
	bool IsOccluded(const Vector &mins, const Vector &) override { return m_OccludedMinX.count(mins.x) != 0; }

	CFakeLeafQuery m_Query;
	int m_nLeavesPerArea = 1000;
	int m_nFixedArea = -2;
	std::set<float> m_CulledMinX;
	std::set<float> m_OccludedMinX;
	std::set<int> m_AreasOutOfFrustum;
	std::vector<int> m_AreaTests;
	std::vector<std::pair<int, std::string>> m_NotifyLines;
};

class CFakeLeafRenderView final : public IVRenderView
{
public:
	void DrawBrushModel(IClientEntity *, const EngineModel *, const Vector &, const QAngle &, bool) override {}
	bool AreAnyLeavesVisible(const int *leaves, int count) override
	{
		for (int i = 0; i < count; ++i)
		{
			if (m_VisibleLeaves.count(leaves[i]))
				return true;
		}
		return false;
	}
	std::set<int> m_VisibleLeaves;
};

class CFakeLeafRenderable final : public IClientRenderable
{
public:
	// A box of x from minX to maxX (y and z from -8 to 8).
	CFakeLeafRenderable(float minX = 10.0f, float maxX = 20.0f) { SetX(minX, maxX); }
	void SetX(float minX, float maxX)
	{
		m_Mins.Init(minX, -8.0f, -8.0f);
		m_Maxs.Init(maxX, 8.0f, 8.0f);
	}

	IClientUnknown *GetUnknownObject() override { return nullptr; }
	const Vector &GetDrawOrigin() override { return m_Origin; }
	const QAngle &GetDrawAngles() override { return m_Angles; }
	bool WantsToBeDrawn() override { return true; }
	bool IsTranslucentModel() override { return m_bTranslucent; }
	bool ReadsFrameBuffer() override { return m_bReadsFrameBuffer; }
	ClientShadowHandle_t GetShadowHandleValue() const override { return 0xFFFF; }
	ClientRenderHandle_t &GetRenderHandleRef() override { return m_hRender; }
	const EngineModel *GetModelPointer() const override { return m_pModel; }
	int DrawModelNow(int) override { return 1; }
	int GetBodyGroupValue() override { return 0; }
	void ComputeBlendAmount() override { ++m_nBlendComputations; }
	int GetBlendAmount() const override { return m_nBlend; }
	void GetColourModulation(float *colour) override { colour[0] = colour[1] = colour[2] = 1.0f; }
	bool PassesLodTest() override { return true; }
	bool BuildBoneTransforms(Matrix3x4 *, int, int, float) override { return false; }
	void BuildFlexWeights(int, float *) override {}
	void RunAnimationEvents() override {}
	IVisibilityNotifier *GetVisibilityNotifier() override { return nullptr; }
	void GetDrawBounds(Vector &mins, Vector &maxs) override
	{
		mins = m_Mins;
		maxs = m_Maxs;
	}
	void GetDrawBoundsWorld(Vector &mins, Vector &maxs) override
	{
		mins = m_Mins;
		maxs = m_Maxs;
	}
	void GetShadowDrawBounds(Vector &mins, Vector &maxs, int) override { GetDrawBounds(mins, maxs); }
	bool AcceptsProjectedTextures(int) override { return m_bAcceptsShadows; }
	bool GetShadowDistance(float *, int) override { return false; }
	bool GetShadowDirection(Vector *, int) override { return false; }
	bool IsShadowStale() override { return false; }
	void SetShadowStale(bool) override {}
	IClientRenderable *GetShadowParentRenderable() override { return nullptr; }
	IClientRenderable *GetFirstShadowChild() override { return nullptr; }
	IClientRenderable *GetNextShadowSibling() override { return nullptr; }
	int GetShadowKind() override { return 0; }
	ModelInstanceHandle_t CreateModelInstanceHandle() override { return GetModelInstanceHandle(); }
	ModelInstanceHandle_t GetModelInstanceHandle() const override { return static_cast<ModelInstanceHandle_t>(-1); }
	const Matrix3x4 &GetRenderToWorldMatrix() override { return m_RenderToWorld; }
	int FindAttachment(const char *) override { return 0; }
	bool GetAttachmentMatrix(int, Matrix3x4 &) override { return false; }
	bool GetAttachmentPlacement(int, Vector &, QAngle &) override { return false; }
	float *GetClipPlane() override { return nullptr; }
	int GetSkinIndex() override { return 0; }

	Vector m_Origin{0.0f, 0.0f, 0.0f};
	QAngle m_Angles{0.0f, 0.0f, 0.0f};
	Vector m_Mins, m_Maxs;
	ClientRenderHandle_t m_hRender = 0xFFFF;
	const EngineModel *m_pModel = nullptr;
	bool m_bTranslucent = false;
	// Whether drawing it reads what was drawn before it (refraction).
	bool m_bReadsFrameBuffer = false;
	bool m_bAcceptsShadows = true;
	int m_nBlend = 255;
	int m_nBlendComputations = 0;
	Matrix3x4 m_RenderToWorld{};
};
