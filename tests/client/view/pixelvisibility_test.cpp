// Pixel visibility over a fake material system: handles and their serials
// (within and across levels), the partial and whole reading rules, fading,
// the proxies drawn at a view's end, freeing at a scene's end, the traced
// fallback and a full set pool.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/view/pixelvisibility.h"
#include "convarscope.h"
#include "pixelvistest.h"
#include "spewcapture.h"
#include "tier1/convar.h"

extern ConVar r_pixelvisibility_partial;
extern ConVar r_drawpixelvisibility;

namespace
{
const Vector kAhead(100.0f, 0.0f, 0.0f);

// The query handles behind a light's query for view 0.
const PixelVisQuery &QueryFor(PixelVisHandle handle, int viewId = 0)
{
	const PixelVisQuery *query = PixelVisibilitySystem().QueryOf(handle, viewId);
	EXPECT_NE(query, nullptr);
	static const PixelVisQuery kNone{};
	return query ? *query : kNone;
}

TEST(PixelVisibility, ANewHandleIsSerialAndSlotPlusOneAndAnswersZeroUntilCounted)
{
	CPixelVisTestScope scope;
	PixelVisHandle first = 0, second = 0;
	EXPECT_EQ(QueryPixelVisibility(scope.Params(kAhead), &first), 0.0f);
	EXPECT_EQ(QueryPixelVisibility(scope.Params(Vector(100, 10, 0)), &second), 0.0f);
	EXPECT_EQ(first, (0u << 16) | (0u + 1u));
	EXPECT_EQ(second, (0u << 16) | (1u + 1u));
	// Asking again keeps the handle.
	QueryPixelVisibility(scope.Params(kAhead), &first);
	EXPECT_EQ(first, 1u);
	EXPECT_EQ(PixelVisibilitySystem().SetSlotsUsed(), 2);
}

TEST(PixelVisibility, FadeTimeSetsTheRateOnlyWhenTheSetIsMade)
{
	struct Case
	{
		float m_flFadeTime;
		float m_flRate;
	};
	const Case cases[] = {{0.0f, 8.0f}, {-1.0f, 8.0f}, {0.5f, 2.0f}, {0.0625f, 16.0f}};
	for (const Case &c : cases)
	{
		CPixelVisTestScope scope;
		PixelVisHandle handle = 0;
		QueryPixelVisibility(scope.Params(kAhead, 4.0f, c.m_flFadeTime), &handle);
		QueryPixelVisibility(scope.Params(kAhead, 4.0f, 1.0f), &handle);
		ASSERT_NE(PixelVisibilitySystem().SetOf(handle), nullptr);
		EXPECT_FLOAT_EQ(PixelVisibilitySystem().SetOf(handle)->m_fadeRate, c.m_flRate) << c.m_flFadeTime;
	}
}

TEST(PixelVisibility, PartialModeReadsVisibleOverPossible)
{
	struct Case
	{
		int m_nPossible;
		int m_nVisible;
		float m_flExpected;
	};
	// A step of 8 per read: the brightness reaches its target at once.
	const Case cases[] = {
		{100, 95, 1.0f}, {100, 100, 1.0f}, {100, 94, 0.94f}, {100, 0, 0.0f}, {0, 0, 0.0f}, {200, 50, 0.25f}};
	for (const Case &c : cases)
	{
		CPixelVisTestScope scope;
		CVarScope partial(r_pixelvisibility_partial, "1");
		scope.m_Globals.m_flFrameTime = 1.0f;
		PixelVisHandle handle = 0;
		QueryPixelVisibility(scope.Params(kAhead), &handle);
		scope.EndFrame();
		const PixelVisQuery &query = QueryFor(handle);
		scope.m_Materials.m_Counts[query.m_queryHandleCount] = c.m_nPossible;
		scope.m_Materials.m_Counts[query.m_queryHandle] = c.m_nVisible;
		// The proxy lies wholly on the screen: the clip fraction is 1.
		EXPECT_NEAR(QueryPixelVisibility(scope.Params(kAhead), &handle), c.m_flExpected, 1e-6f)
			<< c.m_nVisible << " of " << c.m_nPossible;
	}
}

TEST(PixelVisibility, ResultsNotReadyKeepTheBrightnessAndSkipTheNextDraw)
{
	CPixelVisTestScope scope;
	PixelVisHandle handle = 0;
	QueryPixelVisibility(scope.Params(kAhead), &handle);
	scope.EndFrame();
	// No counts: the read fails, so the next view end only stamps it.
	EXPECT_EQ(QueryPixelVisibility(scope.Params(kAhead), &handle), 0.0f);
	EXPECT_EQ(QueryFor(handle).m_flags & PixelVisQuery::FLAG_FAILED, PixelVisQuery::FLAG_FAILED);
	scope.m_Materials.m_Drawn.clear();
	const int frame = scope.m_Globals.m_nFrameCount;
	scope.EndFrame();
	EXPECT_TRUE(scope.m_Materials.m_Drawn.empty());
	EXPECT_EQ(QueryFor(handle).m_frameIssued, frame);
}

TEST(PixelVisibility, WholeModeFadesInAtHalfSpeedAndDropsWhenNotIssuedLastFrame)
{
	CPixelVisTestScope scope;
	CVarScope partial(r_pixelvisibility_partial, "0");
	PixelVisHandle handle = 0;
	QueryPixelVisibility(scope.Params(kAhead), &handle);
	scope.EndFrame();
	scope.m_Materials.m_Counts[QueryFor(handle).m_queryHandle] = 10;
	// 0.015 s x 8 per second, halved while fading in.
	EXPECT_NEAR(QueryPixelVisibility(scope.Params(kAhead), &handle), 0.06f, 1e-6f);
	// Asked again in the same frame: the cached product.
	EXPECT_NEAR(QueryPixelVisibility(scope.Params(kAhead), &handle), 0.06f, 1e-6f);
	scope.EndFrame();
	EXPECT_NEAR(QueryPixelVisibility(scope.Params(kAhead), &handle), 0.12f, 1e-6f);
	// Fading out takes the whole step.
	scope.EndFrame();
	scope.m_Materials.m_Counts[QueryFor(handle).m_queryHandle] = 0;
	EXPECT_NEAR(QueryPixelVisibility(scope.Params(kAhead), &handle), 0.0f, 1e-6f);
	// Issued two frames ago (no view end in between): 0 at once.
	scope.m_Materials.m_Counts[QueryFor(handle).m_queryHandle] = 10;
	scope.EndFrame();
	scope.m_Globals.m_nFrameCount += 1;
	QueryPixelVisibility(scope.Params(kAhead), &handle);
	EXPECT_EQ(QueryFor(handle).m_brightness, 0.0f);
}

TEST(PixelVisibility, TwoViewsKeepTwoQueries)
{
	CPixelVisTestScope scope;
	scope.m_Globals.m_flFrameTime = 1.0f;
	PixelVisHandle handle = 0;
	QueryPixelVisibility(scope.Params(kAhead), &handle);
	PixelVisibilityEndView();
	SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), 1);
	QueryPixelVisibility(scope.Params(kAhead), &handle);
	scope.EndFrame();
	const PixelVisQuery &main = QueryFor(handle, 0);
	const PixelVisQuery &sky = QueryFor(handle, 1);
	ASSERT_NE(&main, &sky);
	scope.m_Materials.m_Counts[main.m_queryHandleCount] = 100;
	scope.m_Materials.m_Counts[main.m_queryHandle] = 100;
	scope.m_Materials.m_Counts[sky.m_queryHandleCount] = 100;
	scope.m_Materials.m_Counts[sky.m_queryHandle] = 50;
	EXPECT_FLOAT_EQ(QueryPixelVisibility(scope.Params(kAhead), &handle), 0.5f);
	SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), 0);
	EXPECT_FLOAT_EQ(QueryPixelVisibility(scope.Params(kAhead), &handle), 1.0f);
}

TEST(PixelVisibility, ViewEndDrawsACountingPassInFrontThenTheProxies)
{
	CPixelVisTestScope scope;
	PixelVisHandle handle = 0;
	// 0.5 units at 100 units is 2.4 pixels: enlarged to 5 pixels.
	QueryPixelVisibility(scope.Params(kAhead, 0.5f), &handle);
	{
		CVarScope partial(r_pixelvisibility_partial, "1");
		PixelVisibilityEndView();
	}
	const PixelVisQuery &query = QueryFor(handle);
	EXPECT_EQ(scope.m_Materials.m_Drawn,
		(std::vector<OcclusionQueryObjectHandle_t>{query.m_queryHandleCount, query.m_queryHandle}));
	EXPECT_EQ(scope.m_Materials.m_DepthRanges, (std::vector<float>{0.01f, 1.0f}));
	EXPECT_EQ(scope.m_Materials.m_pBound, &scope.m_Proxy);
	// 4 triangles around the light pulled 0.5 units towards the viewer,
	// half-size 5 / 4.8 x 0.70710677.
	const std::vector<CParticleTestMesh::Vertex> &drawn = scope.m_Materials.m_Mesh.m_Drawn;
	ASSERT_EQ(drawn.size(), 24u);
	const float half = 5.0f / 4.8f * 0.70710677f;
	EXPECT_FLOAT_EQ(drawn[12].m_Pos[0], 99.5f);
	EXPECT_NEAR(drawn[13].m_Pos[1], half, 1e-4f);
	EXPECT_NEAR(drawn[13].m_Pos[2], half, 1e-4f);
	EXPECT_FLOAT_EQ(query.m_clipFraction, 1.0f);

	// Shown proxies: the draw material and no counting pass.
	scope.m_Materials.m_Drawn.clear();
	{
		CVarScope shown(r_drawpixelvisibility, "1");
		scope.m_Materials.m_nOtherCount = 10;
		QueryPixelVisibility(scope.Params(kAhead, 0.5f), &handle);
		PixelVisibilityEndView();
		EXPECT_EQ(scope.m_Materials.m_pBound, &scope.m_Draw);
	}
	EXPECT_EQ(scope.m_Materials.m_Drawn, (std::vector<OcclusionQueryObjectHandle_t>{query.m_queryHandle}));
}

// The main pass draws each light's own proxy again, also when a failed
// query between two lights draws nothing in either pass.
TEST(PixelVisibility, EachLightsProxyIsDrawnAlikeInTheCountingAndTheMainPass)
{
	CPixelVisTestScope scope;
	CVarScope partial(r_pixelvisibility_partial, "1");
	PixelVisHandle left = 0, failing = 0, right = 0;
	QueryPixelVisibility(scope.Params(Vector(100, 10, 0)), &left);
	QueryPixelVisibility(scope.Params(kAhead), &failing);
	scope.EndFrame();
	scope.m_Materials.m_Counts[QueryFor(left).m_queryHandleCount] = 100;
	scope.m_Materials.m_Counts[QueryFor(left).m_queryHandle] = 50;
	QueryPixelVisibility(scope.Params(Vector(100, 10, 0)), &left);
	QueryPixelVisibility(scope.Params(kAhead), &failing);
	ASSERT_EQ(QueryFor(failing).m_flags & PixelVisQuery::FLAG_FAILED, PixelVisQuery::FLAG_FAILED);
	QueryPixelVisibility(scope.Params(Vector(100, -10, 5), 2.0f), &right);
	scope.m_Materials.m_Drawn.clear();
	scope.m_Materials.m_Mesh.m_Drawn.clear();
	PixelVisibilityEndView();

	// The newest set first: right, then left; the failed one is skipped.
	EXPECT_EQ(scope.m_Materials.m_Drawn,
		(std::vector<OcclusionQueryObjectHandle_t>{QueryFor(right).m_queryHandleCount,
			QueryFor(left).m_queryHandleCount, QueryFor(right).m_queryHandle, QueryFor(left).m_queryHandle}));
	const std::vector<CParticleTestMesh::Vertex> &drawn = scope.m_Materials.m_Mesh.m_Drawn;
	ASSERT_EQ(drawn.size(), 48u);
	for (size_t i = 0; i < 24; ++i)
	{
		for (int axis = 0; axis < 3; ++axis)
			EXPECT_EQ(drawn[i].m_Pos[axis], drawn[i + 24].m_Pos[axis]) << i << " " << axis;
	}
	// The apexes: each light pulled towards the viewer by its own size.
	EXPECT_NEAR(drawn[24].m_Pos[1], -10.0f * (1.0f - 2.0f / std::sqrt(10125.0f)), 1e-4f);
	EXPECT_NEAR(drawn[36].m_Pos[1], 10.0f * (1.0f - 4.0f / std::sqrt(10100.0f)), 1e-4f);
}

TEST(PixelVisibility, AProxyHalfOffTheScreenKeepsHalfItsAnswer)
{
	CPixelVisTestScope scope;
	scope.m_Globals.m_flFrameTime = 1.0f;
	PixelVisHandle handle = 0;
	// On the screen's left edge (screen x = -y / x = -1).
	const Vector edge(100.0f, 100.0f, 0.0f);
	QueryPixelVisibility(scope.Params(edge, 8.0f), &handle);
	scope.EndFrame();
	const PixelVisQuery &query = QueryFor(handle);
	EXPECT_NEAR(query.m_clipFraction, 0.5f, 0.02f);
	scope.m_Materials.m_Counts[query.m_queryHandleCount] = 100;
	scope.m_Materials.m_Counts[query.m_queryHandle] = 100;
	EXPECT_NEAR(QueryPixelVisibility(scope.Params(edge, 8.0f), &handle), query.m_clipFraction, 1e-6f);
	// Behind the view: nothing drawn, clip fraction 0.
	PixelVisHandle behind = 0;
	QueryPixelVisibility(scope.Params(Vector(-100, 0, 0)), &behind);
	scope.m_Materials.m_Drawn.clear();
	PixelVisibilityEndView();
	EXPECT_EQ(QueryFor(behind).m_clipFraction, 0.0f);
	EXPECT_EQ(scope.m_Materials.m_Drawn.size(), 2u); // the edge light's two only
}

TEST(PixelVisibility, ALightNotAskedForTwoFramesIsFreedAndItsHandleStopsMatching)
{
	CPixelVisTestScope scope;
	PixelVisHandle old = 0, kept = 0;
	QueryPixelVisibility(scope.Params(kAhead), &old);
	QueryPixelVisibility(scope.Params(Vector(100, 5, 0)), &kept);
	scope.EndFrame();
	QueryPixelVisibility(scope.Params(Vector(100, 5, 0)), &kept);
	scope.EndFrame();
	EXPECT_EQ(PixelVisibilitySystem().ActiveSetCount(), 2);
	QueryPixelVisibility(scope.Params(Vector(100, 5, 0)), &kept);
	scope.EndFrame();
	EXPECT_EQ(PixelVisibilitySystem().ActiveSetCount(), 1);
	EXPECT_EQ(PixelVisibilitySystem().FreeSetCount(), 1);
	EXPECT_EQ(PixelVisibilitySystem().FreeQueryCount(), 1);
	EXPECT_EQ(PixelVisibilitySystem().SetOf(old), nullptr);

	// The old handle gets the freed slot again with the next serial; the
	// freed query and its platform objects are reused.
	const int queriesMade = scope.m_Materials.m_nNextQuery;
	QueryPixelVisibility(scope.Params(kAhead), &old);
	EXPECT_EQ(old, (1u << 16) | 1u);
	EXPECT_EQ(scope.m_Materials.m_nNextQuery, queriesMade);
	CSpewCapture capture;
	PixelVisibilitySystem().PrintDebugInfo();
	EXPECT_EQ(capture.Text(), "Pixel vis system using 2 sets total (0 in free list), 2 queries total (0 in free list)\n");
}

TEST(PixelVisibility, AHandleKeptOverALevelChangeNamesNoOtherLight)
{
	CPixelVisTestScope scope;
	PixelVisHandle kept = 0;
	QueryPixelVisibility(scope.Params(kAhead), &kept);
	ASSERT_EQ(kept, 1u);
	PixelVisibilitySystem().OnLevelUnloadAfterEntities();
	EXPECT_TRUE(scope.m_Materials.m_Live.empty());
	PixelVisibilitySystem().OnLevelLoadBeforeEntities();

	// Another light takes slot 0 in the new level: its serial carries on.
	PixelVisHandle other = 0;
	QueryPixelVisibility(scope.Params(Vector(100, 20, 0)), &other);
	EXPECT_EQ(other, (1u << 16) | 1u);
	// The kept handle no longer matches slot 0: a set of its own.
	QueryPixelVisibility(scope.Params(kAhead), &kept);
	EXPECT_EQ(kept, (0u << 16) | 2u);
	EXPECT_NE(PixelVisibilitySystem().SetOf(kept), PixelVisibilitySystem().SetOf(other));
}

TEST(PixelVisibility, WithoutOcclusionQueriesTheTraceAnswers)
{
	struct Case
	{
		int m_nDXLevel;
		bool m_bRefuse;
	};
	for (const Case c : {Case{70, false}, Case{90, true}})
	{
		CPixelVisTestScope scope;
		scope.m_Engine.m_nDXSupportLevel = c.m_nDXLevel;
		scope.m_Materials.m_bRefuseQueries = c.m_bRefuse;
		PixelVisibilitySystem().OnLevelUnloadAfterEntities();
		PixelVisibilitySystem().OnLevelLoadBeforeEntities();
		EXPECT_FALSE(PixelVisibilityAvailable());
		PixelVisHandle handle = 0;
		// Without a trace service every line reaches its end.
		EXPECT_EQ(QueryPixelVisibility(scope.Params(kAhead), &handle), 1.0f);
		EXPECT_EQ(handle, 0u);
		scope.m_Materials.m_Drawn.clear();
		PixelVisibilityEndView();
		EXPECT_TRUE(scope.m_Materials.m_Drawn.empty());
	}
	// A null handle address: traced, no set.
	CPixelVisTestScope scope;
	EXPECT_EQ(QueryPixelVisibility(scope.Params(kAhead), nullptr), 1.0f);
	EXPECT_EQ(PixelVisibilitySystem().SetSlotsUsed(), 0);
	// No view being rendered: 0.
	SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), -1);
	PixelVisHandle handle = 0;
	EXPECT_EQ(QueryPixelVisibility(scope.Params(kAhead), &handle), 0.0f);
}

TEST(PixelVisibility, AFullSetPoolRefusesWithAWarningInsteadOfStopping)
{
	CPixelVisTestScope scope;
	std::vector<PixelVisHandle> handles(CPixelVisibilitySystem::kMaxSetSlots, 0);
	for (PixelVisHandle &handle : handles)
		QueryPixelVisibility(scope.Params(kAhead), &handle);
	EXPECT_EQ(handles.back(), static_cast<PixelVisHandle>(CPixelVisibilitySystem::kMaxSetSlots));
	CSpewCapture capture;
	PixelVisHandle refused = 0;
	EXPECT_EQ(QueryPixelVisibility(scope.Params(kAhead), &refused), 0.0f);
	QueryPixelVisibility(scope.Params(kAhead), &refused);
	EXPECT_EQ(refused, 0u);
	EXPECT_EQ(capture.Text(), "Pixel visibility: every set slot is in use; more lights are not measured\n");
	// Once lights go, a new one is measured again.
	scope.EndFrame();
	scope.EndFrame();
	scope.EndFrame();
	QueryPixelVisibility(scope.Params(kAhead), &refused);
	EXPECT_NE(refused, 0u);
}
} // namespace
