// Glow overlays: the sprite's size and colour by the view angle, the traced
// fade, the cache flag, "r_drawsprites", the sky's share, and the list (turn
// on and off, keep-alive, level end, a full list).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/view/glowoverlay.h"
#include "convarscope.h"
#include "engine/icvar.h"
#include "engine/ienginetrace.h"
#include "pixelvistest.h"
#include "spewcapture.h"
#include "testcvar.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

extern ConVar cl_sun_decay_rate;

namespace
{
const char *const kGlowMaterial = "sprites/light_glow02_add_noz";

// The variables other parts of the system register ("r_drawsprites",
// "building_cubemaps"), made here unlinked and for the whole run (the glows
// keep them once found), and a console-variable service that knows them.
ConVar &DrawSpritesVar()
{
	static ConVar *s_pVar = new ConVar("r_drawsprites", "1", FCVAR_UNLINKED);
	return *s_pVar;
}
ConVar &BuildingCubemapsVar()
{
	static ConVar *s_pVar = new ConVar("building_cubemaps", "0", FCVAR_UNLINKED);
	return *s_pVar;
}
CTestCvar &ForeignVars()
{
	static CTestCvar *s_pVars = [] {
		CTestCvar *vars = new CTestCvar;
		vars->Add(&DrawSpritesVar());
		vars->Add(&BuildingCubemapsVar());
		return vars;
	}();
	return *s_pVars;
}

// Every line stops half way, on a surface with the flags given.
class CBlockingTrace final : public IEngineTrace
{
public:
	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		*trace = CTraceResult{};
		trace->m_flFraction = m_flFraction;
		trace->m_vecStart = ray.m_Start;
		trace->m_vecEnd = ray.m_Start + ray.m_Delta * m_flFraction;
		trace->m_Surface.m_nFlags = m_nSurfaceFlags;
	}
	float m_flFraction = 0.5f;
	uint16 m_nSurfaceFlags = 0;
};

// Counts its deletions; keep-alive as set.
class CCountedGlow : public CGlowOverlay
{
public:
	explicit CCountedGlow(int *deleted) : m_pDeleted(deleted) {}
	~CCountedGlow() override { ++*m_pDeleted; }
	bool KeepAlive() override { return m_bKeep; }
	int *m_pDeleted;
	bool m_bKeep = true;
};

// Glows drawn over the fake material system of the pixel-visibility scope,
// in a level without occlusion queries unless a test starts one with: they
// trace (without a trace service every line reaches its end).
class GlowOverlayTest : public testing::Test
{
protected:
	GlowOverlayTest()
		: m_Vars(&ForeignVars()), m_DrawSprites(DrawSpritesVar(), "1"), m_Cubemaps(BuildingCubemapsVar(), "0"),
		  m_Glow("sprites/light_glow02_add_noz", 1, 1),
		  m_Wire("debug/debugwireframevertexcolor", 1, 1)
	{
		// A frame of its own, so the variables made above are looked up.
		m_Scope.m_Globals.m_nFrameCount = 5000;
		m_Scope.m_Globals.m_flFrameTime = 0.01f;
		m_Scope.m_Materials.m_Materials[kGlowMaterial] = &m_Glow;
		m_Scope.m_Materials.m_Materials["debug/debugwireframevertexcolor"] = &m_Wire;
		GlowOverlaySystem().OnLevelUnloadAfterEntities();
		StartLevel(false);
	}
	~GlowOverlayTest() override { GlowOverlaySystem().OnLevelUnloadAfterEntities(); }

	// A level on hardware with (DirectX 90) or without (70) occlusion
	// queries.
	void StartLevel(bool queries)
	{
		m_Scope.m_Engine.m_nDXSupportLevel = queries ? 90 : 70;
		PixelVisibilitySystem().OnLevelUnloadAfterEntities();
		PixelVisibilitySystem().OnLevelLoadBeforeEntities();
	}
	// A point glow with one white sprite of size 1 at the position.
	static CGlowOverlay *MakeGlow(const Vector &position)
	{
		CGlowOverlay *glow = new CGlowOverlay;
		glow->m_vPos = position;
		glow->m_nSprites = 1;
		glow->m_Sprites[0].m_vColor.Init(1.0f, 1.0f, 1.0f);
		return glow;
	}
	const std::vector<CParticleTestMesh::Vertex> &Drawn() { return m_Scope.m_Materials.m_Mesh.m_Drawn; }

	CPixelVisTestScope m_Scope;
	CCvarScope m_Vars;
	CVarScope m_DrawSprites;
	CVarScope m_Cubemaps;
	CParticleTestMaterial m_Glow;
	CParticleTestMaterial m_Wire;
};

TEST_F(GlowOverlayTest, AStraightAheadGlowIsSeventyUnitsEachWayAHundredUnitsOut)
{
	CVarScope decay(cl_sun_decay_rate, "0.01");
	CGlowOverlay *glow = MakeGlow(Vector(500, 0, 0));
	glow->m_Sprites[0].m_vColor.Init(1.0f, 0.5f, 0.25f);
	glow->TurnOn();
	DrawGlowOverlays(false);
	EXPECT_FLOAT_EQ(glow->m_flGlowObstructionScale, 1.0f);
	ASSERT_EQ(Drawn().size(), 4u);
	const float expected[4][3] = {{100, 70, 70}, {100, -70, 70}, {100, -70, -70}, {100, 70, -70}};
	for (int i = 0; i < 4; ++i)
	{
		for (int axis = 0; axis < 3; ++axis)
			EXPECT_NEAR(Drawn()[i].m_Pos[axis], expected[i][axis], 1e-3f) << i << " " << axis;
	}
	// Colour bytes blue, green, red, alpha: the sprite's colour at full
	// brightness.
	EXPECT_EQ(Drawn()[0].m_Color[2], 255);
	EXPECT_EQ(Drawn()[0].m_Color[1], 128);
	EXPECT_EQ(Drawn()[0].m_Color[0], 64);
	EXPECT_EQ(glow->m_Sprites[0].m_pMaterial, &m_Glow);

	// 40 degrees off the axis the sprite is 150 times its size but dark:
	// skipped.
	float horz, vert;
	Vector colour;
	glow->ComputeSpriteLook(cosf(0.6981317f), 0, horz, vert, colour);
	EXPECT_NEAR(horz, 150.0f, 1e-3f);
	EXPECT_EQ(DotProduct(colour, colour), 0.0f);
	glow->m_vPos.Init(500.0f * cosf(0.70f), 500.0f * sinf(0.70f), 0.0f);
	m_Scope.m_Materials.m_Mesh.m_Drawn.clear();
	DrawGlowOverlays(false);
	EXPECT_TRUE(Drawn().empty());
}

TEST_F(GlowOverlayTest, ATracedGlowBehindAWallFadesOutInFiftyMilliseconds)
{
	CBlockingTrace wall;
	IEngineTrace *saved = enginetrace;
	enginetrace = &wall;
	CGlowOverlay *glow = MakeGlow(Vector(500, 0, 0));
	glow->m_flGlowObstructionScale = 1.0f;
	glow->TurnOn();
	// 0.01 s frames at "cl_sun_decay_rate" 0.05: a fifth per frame.
	for (int frame = 1; frame <= 4; ++frame)
	{
		DrawGlowOverlays(false);
		EXPECT_NEAR(glow->m_flGlowObstructionScale, 1.0f - 0.2f * static_cast<float>(frame), 1e-5f) << frame;
	}
	DrawGlowOverlays(false);
	EXPECT_NEAR(glow->m_flGlowObstructionScale, 0.0f, 1e-6f);

	// Building cube maps: straight to 0 (and to 1 when seen).
	glow->m_flGlowObstructionScale = 1.0f;
	{
		CVarScope cubemaps(BuildingCubemapsVar(), "1");
		DrawGlowOverlays(false);
		EXPECT_EQ(glow->m_flGlowObstructionScale, 0.0f);
		enginetrace = saved;
		DrawGlowOverlays(false);
		EXPECT_EQ(glow->m_flGlowObstructionScale, 1.0f);
	}
	enginetrace = saved;
}

TEST_F(GlowOverlayTest, TheCacheFlagUpdatesTheVisibilityOncePerScene)
{
	CGlowOverlay *glow = MakeGlow(Vector(500, 0, 0));
	glow->TurnOn();
	DrawGlowOverlays(true);
	DrawGlowOverlays(true);
	EXPECT_NEAR(glow->m_flGlowObstructionScale, 0.2f, 1e-6f);
	// Without the flag it runs (and clears the flag for the next scene).
	DrawGlowOverlays(false);
	DrawGlowOverlays(true);
	EXPECT_NEAR(glow->m_flGlowObstructionScale, 0.6f, 1e-6f);
}

TEST_F(GlowOverlayTest, DrawSpritesZeroHidesAndTwoAddsARedWireframe)
{
	CGlowOverlay *glow = MakeGlow(Vector(500, 0, 0));
	glow->m_flGlowObstructionScale = 1.0f;
	glow->TurnOn();
	{
		CVarScope hidden(DrawSpritesVar(), "0");
		DrawGlowOverlays(false);
	}
	EXPECT_TRUE(Drawn().empty());
	EXPECT_EQ(glow->m_flGlowObstructionScale, 1.0f);
	{
		CVarScope wire(DrawSpritesVar(), "2");
		DrawGlowOverlays(false);
	}
	ASSERT_EQ(Drawn().size(), 8u);
	EXPECT_EQ(m_Scope.m_Materials.m_pBound, &m_Wire);
	for (int i = 4; i < 8; ++i)
	{
		EXPECT_EQ(Drawn()[i].m_Color[2], 255) << i;
		EXPECT_EQ(Drawn()[i].m_Color[1], 0) << i;
		EXPECT_FLOAT_EQ(Drawn()[i].m_Pos[1], Drawn()[i - 4].m_Pos[1]) << i;
	}
}

TEST_F(GlowOverlayTest, ASunWithoutSkyVisibilityDrawsNothingWhateverItsQuerySays)
{
	CGlowOverlay *sun = MakeGlow(Vector(0, 0, 0));
	sun->m_bDirectional = true;
	sun->m_bInSky = true;
	sun->m_vDirection.Init(1.0f, 0.0f, 0.0f);
	sun->TurnOn();
	StartLevel(true);
	ASSERT_TRUE(PixelVisibilityAvailable());
	sun->m_skyObstructionScale = 0.0f;
	m_Scope.m_Globals.m_flFrameTime = 1.0f;
	DrawGlowOverlays(false);
	PixelVisibilityEndView();
	++m_Scope.m_Globals.m_nFrameCount;
	const PixelVisQuery *query = PixelVisibilitySystem().QueryOf(sun->m_queryHandle, 0);
	ASSERT_NE(query, nullptr);
	m_Scope.m_Materials.m_Counts[query->m_queryHandleCount] = 100;
	m_Scope.m_Materials.m_Counts[query->m_queryHandle] = 100;
	m_Scope.m_Materials.m_Mesh.m_Drawn.clear();
	DrawGlowOverlays(false);
	EXPECT_EQ(sun->m_flGlowObstructionScale, 0.0f);
	EXPECT_TRUE(Drawn().empty());
	// With the sky's share the query's answer shows.
	sun->m_skyObstructionScale = 1.0f;
	++m_Scope.m_Globals.m_nFrameCount;
	DrawGlowOverlays(false);
	EXPECT_FLOAT_EQ(sun->m_flGlowObstructionScale, 1.0f);
	EXPECT_EQ(Drawn().size(), 4u);
}

TEST_F(GlowOverlayTest, TheListDrawsOnlyWhatIsOnAndDeletesWhatEnds)
{
	int deleted = 0;
	CCountedGlow *never = new CCountedGlow(&deleted);
	CCountedGlow *off = new CCountedGlow(&deleted);
	CCountedGlow *ending = new CCountedGlow(&deleted);
	off->TurnOn();
	off->TurnOff();
	ending->TurnOn();
	ending->m_bKeep = false;
	EXPECT_FALSE(never->IsListed());
	EXPECT_EQ(GlowOverlaySystem().Count(), 2);
	DrawGlowOverlays(false);
	EXPECT_EQ(deleted, 1);
	EXPECT_EQ(GlowOverlaySystem().Count(), 1);
	// The level's end deletes what is listed; the unlisted one is its
	// owner's.
	GlowOverlaySystem().OnLevelUnloadAfterEntities();
	EXPECT_EQ(deleted, 2);
	EXPECT_EQ(GlowOverlaySystem().Count(), 0);
	delete never;
	EXPECT_EQ(deleted, 3);
}

TEST_F(GlowOverlayTest, AFullListRefusesAnotherOverlayWithAWarning)
{
	std::vector<CGlowOverlay *> glows;
	for (int i = 0; i < 0xFFFF; ++i)
	{
		glows.push_back(new CGlowOverlay);
		glows.back()->TurnOn();
	}
	EXPECT_EQ(GlowOverlaySystem().Count(), 0xFFFF);
	CSpewCapture capture;
	CGlowOverlay extra;
	extra.TurnOn();
	EXPECT_FALSE(extra.IsListed());
	EXPECT_EQ(capture.Text(), "Glow overlays: the list is full; an overlay is not drawn\n");
	// Room again once one goes.
	delete glows.back();
	extra.TurnOn();
	EXPECT_TRUE(extra.IsListed());
}
} // namespace
