// The world's drawing through the render view: the world lists of a view
// (its leaf's visible leaves and their water), leaf visibility, the water
// seen from a point, and the world's faces, sky and brush models drawn with
// their materials, lit by the map's and the dynamic lights, the same pixels
// at any thread count.
#include "host/render/worldrender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "host/render/renderservices.h"
#include "host/world/worldleaves.h"
#include "pixelsmd5.h"
#include "rendersetting.h"
#include "worldtest.h"

namespace
{
// A room 256 wide (x and y -128..128, z 0..128) under a sky, split into two
// leaves at x = 0 that see each other; a pool of water (x -120..-8, up to
// z 32) in the first; a third leaf far away that neither sees; brush model
// *1 a 32-unit cube; a pane of translucent glass at x = 100.
const char kRoom[] =
	"entities\n{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n\"origin\" \"0 0 100\"\n"
	"\"_light\" \"255 255 255 200\"\n}\n{\n\"classname\" \"func_brush\"\n\"model\" \"*1\"\n}\nend_entities\n"
	"box -144 -144 -16 144 144 0 surface test/floor\n"
	"box -144 -144 128 144 144 144 surface test/ceiling flags sky|nodraw\n"
	"box -144 -144 0 -128 144 128 surface test/wall\n"
	"box 128 -144 0 144 144 128 surface test/wall\n"
	"box -128 -144 0 128 -128 128 surface test/wall\n"
	"box -128 128 0 128 144 128 surface test/wall\n"
	"box -120 -120 0 -8 120 32 contents water surface test/water\n"
	"box 1000 0 0 1100 100 100 surface test/far\n"
	"box 100 -40 0 104 40 100 surface test/glass\n"
	"model *1\n"
	"box -16 -16 -16 16 16 16 surface test/cube\n"
	"world\n"
	"cell 0 -144 -144 -16 0 144 144 area 1\n"
	"cell 1 0 -144 -16 144 144 144 area 1\n"
	"cell 2 1000 0 0 1100 100 100 area 2\n"
	"visible 0 1\n";

class HostWorldRenderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(LoadMapText(m_World, kRoom), 0);
		m_Leaves.SetWorld(&m_World);
		ASSERT_TRUE(m_Materials.SetBackBufferSize(64, 48));
		m_View.SetMaterialSystem(&m_Materials);
		m_View.WorldRender().SetWorld(&m_World, &m_Leaves);
		m_View.WorldRender().SetEffects(&m_Effects, &m_flTime);
		// Half see-through glass in the second leaf.
		ASSERT_NE(m_Materials.MaterialFromText("test/glass", "World textures",
					  "\"Unlit\" { \"$color\" \"[0 0 1]\" \"$alpha\" \"0.5\" }", "test"),
			nullptr);
	}
	// A 64 x 48 view from a point looking along a yaw, pushed with a clear.
	void PushView(const Vector &origin, float yaw, float pitch = 0.0f)
	{
		CViewSetupRecord view;
		view.width = 64;
		view.height = 48;
		view.origin = origin;
		view.angles = QAngle(pitch, yaw, 0.0f);
		m_Materials.ClearColor4ub(0, 0, 0, 255);
		m_View.Push3DView(view, VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH, nullptr, nullptr);
	}
	std::vector<uint8> Pixel(int x, int y)
	{
		std::vector<uint8> rgb(3);
		m_Materials.ReadPixels(x, y, 1, 1, rgb.data(), IMAGE_FORMAT_RGB888);
		return rgb;
	}
	// Builds the lists from the view and draws what the flags ask.
	void DrawWorld(uint32 flags)
	{
		m_View.BuildWorldLists(m_Lists, false, -1, nullptr);
		m_View.DrawWorldLists(m_Lists, flags, 0.0f);
	}

	CHostWorld m_World;
	CHostWorldLeaves m_Leaves;
	CHostMaterialSystem m_Materials;
	CHostEffects m_Effects;
	float m_flTime = 0.0f;
	CHostRenderView m_View;
	WorldListInfo m_Lists;
};

bool Near(const std::vector<uint8> &a, const uint8 *b)
{
	for (int i = 0; i < 3; ++i)
	{
		if (std::abs(a[static_cast<size_t>(i)] - b[i]) > 1)
			return false;
	}
	return true;
}
// Whether a pixel is the colour lit by white light: a non-black multiple of it.
bool SameHue(const std::vector<uint8> &pixel, const uint8 *rgb)
{
	if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0)
		return false;
	const float scale = static_cast<float>(pixel[0]) / rgb[0];
	for (int i = 0; i < 3; ++i)
	{
		if (std::abs(pixel[static_cast<size_t>(i)] - scale * rgb[i]) > 2.0f)
			return false;
	}
	return true;
}
} // namespace

TEST_F(HostWorldRenderTest, TheWorldListsHoldTheLeavesTheViewSeesWithTheirWater)
{
	struct Case
	{
		const char *name;
		Vector origin;
		int forcedLeaf;
		std::vector<int> leaves;
		std::vector<int> water;
		int viewFogVolume;
	};
	const Case cases[] = {
		{"dry leaf", {64, 0, 64}, -1, {0, 1}, {0, 0xFFFF}, -1},
		{"in the water", {-64, 0, 16}, -1, {0, 1}, {0, 0xFFFF}, 0},
		{"forced far leaf", {64, 0, 64}, 2, {2}, {0xFFFF}, -1},
		{"outside every leaf", {500, 500, 500}, -1, {0, 1, 2}, {0, 0xFFFF, 0xFFFF}, -1},
	};
	for (const Case &c : cases)
	{
		PushView(c.origin, 0.0f);
		m_View.BuildWorldLists(m_Lists, false, c.forcedLeaf, nullptr);
		m_View.PopView(nullptr);
		std::vector<int> leaves, water;
		for (int i = 0; i < m_Lists.m_nLeafCount; ++i)
		{
			leaves.push_back(m_Lists.m_Leaves[i]);
			water.push_back(m_Lists.m_LeafFogVolume[i]);
		}
		EXPECT_EQ(leaves, c.leaves) << c.name;
		EXPECT_EQ(water, c.water) << c.name;
		EXPECT_EQ(m_Lists.m_nViewFogVolume, c.viewFogVolume) << c.name;
	}
	// A visibility override: the leaves within its distance of its point are the view's.
	const float override[4] = {1050.0f, 50.0f, 50.0f, 10.0f};
	m_View.BuildWorldLists(m_Lists, false, -1, override);
	ASSERT_EQ(m_Lists.m_nLeafCount, 1);
	EXPECT_EQ(m_Lists.m_Leaves[0], 2);
}

// The local player's area bits keep the cells of other areas out of the
// lists (all of them while no bit is set); bits set for a pass stand in for
// them until given back.
TEST_F(HostWorldRenderTest, TheWorldListsHoldOnlyTheCellsOfTheAreasSeen)
{
	auto leavesFrom = [this] {
		PushView({500, 500, 500}, 0.0f); // outside every leaf: all are seen
		m_View.BuildWorldLists(m_Lists, false, -1, nullptr);
		m_View.PopView(nullptr);
		return std::vector<int>(m_Lists.m_Leaves, m_Lists.m_Leaves + m_Lists.m_nLeafCount);
	};
	auto bitsOf = [](int area) {
		std::vector<uint8> bits(32, 0);
		if (area > 0)
			bits[static_cast<size_t>(area >> 3)] = static_cast<uint8>(1u << (area & 7));
		return bits;
	};
	const uint8 portals[24] = {};
	const struct
	{
		int area;
		std::vector<int> leaves;
	} cases[] = {{2, {2}}, {1, {0, 1}}, {0, {0, 1, 2}}};
	for (const auto &c : cases)
	{
		m_View.SetAreaState(bitsOf(c.area).data(), portals);
		EXPECT_EQ(leavesFrom(), c.leaves) << c.area;
	}
	m_View.SetAreaState(bitsOf(2).data(), portals);
	EXPECT_EQ(m_View.GetAreaBits(), nullptr);
	const std::vector<uint8> sky = bitsOf(1);
	m_View.SetAreaBits(sky.data());
	ASSERT_NE(m_View.GetAreaBits(), nullptr);
	EXPECT_EQ(leavesFrom(), (std::vector<int>{0, 1}));
	m_View.SetAreaBits(nullptr);
	EXPECT_EQ(leavesFrom(), (std::vector<int>{2}));
}

TEST_F(HostWorldRenderTest, LeavesAreVisibleByTheLastBuildOrVisibilitySetUp)
{
	const int far[] = {2};
	const int farAndFirst[] = {2, 0};
	const int bad[] = {99, -1};
	// Before any build everything is visible.
	EXPECT_TRUE(m_View.AreAnyLeavesVisible(far, 1));
	PushView(Vector(64, 0, 64), 0.0f);
	m_View.BuildWorldLists(m_Lists, false, -1, nullptr);
	EXPECT_FALSE(m_View.AreAnyLeavesVisible(far, 1));
	EXPECT_TRUE(m_View.AreAnyLeavesVisible(farAndFirst, 2));
	EXPECT_FALSE(m_View.AreAnyLeavesVisible(bad, 2));
	EXPECT_FALSE(m_View.AreAnyLeavesVisible(far, 0));
	m_View.PopView(nullptr);
	const Vector farOrigin(1050, 50, 50);
	m_View.ViewSetupVis(false, 1, &farOrigin);
	EXPECT_TRUE(m_View.AreAnyLeavesVisible(far, 1));
	EXPECT_FALSE(m_View.AreAnyLeavesVisible(farAndFirst + 1, 1));
	m_View.ViewSetupVis(true, 0, nullptr);
	EXPECT_TRUE(m_View.AreAnyLeavesVisible(farAndFirst + 1, 1));
}

// The client's box questions: the frustum of the view being drawn (or of the
// last one, between views) and the leaves the last build saw.
TEST_F(HostWorldRenderTest, BoxQuestionsAnswerFromTheViewsFrustumAndTheVisibleLeaves)
{
	const Vector aheadMins(100, -8, 56), aheadMaxs(116, 8, 72);
	// Before any view nothing is culled and every leaf is visible.
	EXPECT_FALSE(m_View.CullBox(Vector(-100, -8, 56), Vector(-84, 8, 72)));
	EXPECT_TRUE(m_View.IsBoxInViewCluster(Vector(1040, 10, 40), Vector(1060, 30, 60)));

	// From leaf 1 looking along +x: leaves 0 and 1 are visible, 2 is not.
	PushView(Vector(64, 0, 64), 0.0f);
	m_View.BuildWorldLists(m_Lists, false, -1, nullptr);
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case
	{
		const char *name;
		Vector mins, maxs;
		int area;
		bool culled, inCluster, touchesArea, occluded;
	};
	const Case cases[] = {
		{"ahead in leaf 1", aheadMins, aheadMaxs, 1, false, true, true, false},
		{"ahead, another area", aheadMins, aheadMaxs, 2, false, true, false, false},
		{"ahead, no area", aheadMins, aheadMaxs, -1, false, true, false, false},
		{"behind in leaf 0", {-100, -8, 56}, {-84, 8, 72}, 1, true, true, false, false},
		{"beside, past the left edge", {64, 100, 56}, {80, 116, 72}, 1, true, true, false, false},
		{"across the view's edge", {80, -40, 56}, {96, 40, 72}, 1, false, true, true, false},
		{"ahead in the unseen leaf 2", {1040, 10, 40}, {1060, 30, 60}, 2, false, false, false, true},
		{"beyond the far distance", {30000, -8, 56}, {30016, 8, 72}, 1, true, false, false, true},
		{"a NaN", {nan, -8, 56}, aheadMaxs, 1, true, false, false, true},
		{"a minimum above its maximum", aheadMaxs, aheadMins, 1, true, false, false, true},
	};
	for (int pass = 0; pass < 2; ++pass)
	{
		// Between views the last 3-D view answers.
		if (pass == 1)
			m_View.PopView(nullptr);
		for (const Case &c : cases)
		{
			EXPECT_EQ(m_View.CullBox(c.mins, c.maxs), c.culled) << c.name;
			EXPECT_EQ(m_View.IsBoxInViewCluster(c.mins, c.maxs), c.inCluster) << c.name;
			EXPECT_EQ(m_View.DoesBoxTouchAreaFrustum(c.mins, c.maxs, c.area), c.touchesArea) << c.name;
			EXPECT_EQ(m_View.IsOccluded(c.mins, c.maxs), c.occluded) << c.name;
		}
	}
	// Looking back along -x the box behind is in view.
	PushView(Vector(64, 0, 64), 180.0f);
	EXPECT_FALSE(m_View.CullBox(Vector(-100, -8, 56), Vector(-84, 8, 72)));
	EXPECT_TRUE(m_View.CullBox(aheadMins, aheadMaxs));
	m_View.PopView(nullptr);
}

TEST_F(HostWorldRenderTest, TheVisibleWaterIsTheFirstVolumeInALeafThePointSees)
{
	VisibleFogVolumeInfo info;
	m_View.GetVisibleFogVolume(Vector(64, 0, 64), info);
	EXPECT_EQ(info.m_nVisibleFogVolume, 0);
	EXPECT_EQ(info.m_nVisibleFogVolumeLeaf, 0);
	EXPECT_FALSE(info.m_bEyeInFogVolume);
	EXPECT_FLOAT_EQ(info.m_flWaterHeight, 32.0f);
	EXPECT_FLOAT_EQ(info.m_flDistanceToWater, 32.0f);
	ASSERT_NE(info.m_pFogVolumeMaterial, nullptr);
	EXPECT_STREQ(info.m_pFogVolumeMaterial->GetName(), "test/water");
	m_View.GetVisibleFogVolume(Vector(-64, 0, 16), info);
	EXPECT_TRUE(info.m_bEyeInFogVolume);
	EXPECT_FLOAT_EQ(info.m_flDistanceToWater, -16.0f);
	// The far leaf sees no water.
	m_View.GetVisibleFogVolume(Vector(1050, 50, 50), info);
	EXPECT_EQ(info.m_nVisibleFogVolume, -1);
	EXPECT_EQ(info.m_pFogVolumeMaterial, nullptr);
}

TEST_F(HostWorldRenderTest, TheFlagsChooseTheSurfacesBySideOfTheWaterTheSkyAndTheWaterSurface)
{
	// From above the pool, looking down at it and the floor beside it.
	const Vector eye(-64, 0, 100);
	struct Case
	{
		const char *name;
		uint32 flags;
		bool sky;       // the top rows show the sky
		bool floor;     // the floor under the water (strictly under) shows
		bool water;     // the water surface shows
	};
	const Case cases[] = {
		{"nothing", 0, false, false, false},
		{"sky", DRAWWORLD_SKYBOX, true, false, false},
		{"under water", DRAWWORLD_STRICTLY_UNDER_WATER, false, true, false},
		{"water surface", DRAWWORLD_WATER_SURFACE, false, false, true},
	};
	uint8 sky[3], floor[3], water[3];
	CHostWorldRender::ColorFromName("sky", sky);
	CHostWorldRender::ColorFromName("test/floor", floor);
	CHostWorldRender::ColorFromName("test/water", water);
	for (const Case &c : cases)
	{
		PushView(eye, 0.0f, 90.0f);
		DrawWorld(c.flags);
		// Looking straight down: the middle shows the pool.
		const std::vector<uint8> middle = Pixel(32, 24);
		m_View.PopView(nullptr);
		EXPECT_EQ(SameHue(middle, water), c.water) << c.name;
		EXPECT_EQ(SameHue(middle, floor), c.floor) << c.name;
		PushView(eye, 0.0f, -90.0f);
		DrawWorld(c.flags);
		const std::vector<uint8> up = Pixel(32, 24);
		m_View.PopView(nullptr);
		EXPECT_EQ(Near(up, sky), c.sky) << c.name;
	}
}

TEST_F(HostWorldRenderTest, MissingMaterialsDrawTheirNamesFlatColourLitByTheLights)
{
	uint8 wall[3];
	CHostWorldRender::ColorFromName("test/wall", wall);
	// The far wall (x = 128) seen from the middle of the second leaf.
	PushView(Vector(64, 0, 64), 0.0f);
	DrawWorld(DRAWWORLD_STRICTLY_ABOVE_WATER | DRAWWORLD_INTERSECTS_WATER);
	const std::vector<uint8> lit = Pixel(32, 24);
	m_View.PopView(nullptr);
	// Ambient 0.2 plus the light above the middle, which faces the wall at
	// a slant: darker than the flat colour, brighter than the ambient.
	for (int c = 0; c < 3; ++c)
	{
		EXPECT_LT(lit[static_cast<size_t>(c)], wall[c]) << c;
		EXPECT_GT(lit[static_cast<size_t>(c)], wall[c] * 0.2f) << c;
	}
	// A red dynamic light that reaches the wall's corners (the light is per
	// vertex) adds red, and none once it died.
	DynamicLight *light = m_Effects.AllocateDynamicLight(1);
	ASSERT_NE(light, nullptr);
	light->m_vecOrigin = Vector(0, 0, 64);
	light->m_flRadius = 300.0f;
	light->m_Red = 255;
	light->m_flDie = 1.0f;
	PushView(Vector(64, 0, 64), 0.0f);
	DrawWorld(DRAWWORLD_STRICTLY_ABOVE_WATER | DRAWWORLD_INTERSECTS_WATER);
	const std::vector<uint8> red = Pixel(32, 24);
	m_View.PopView(nullptr);
	EXPECT_GT(red[0], lit[0]);
	EXPECT_EQ(red[1], lit[1]);
	m_flTime = 2.0f;
	PushView(Vector(64, 0, 64), 0.0f);
	DrawWorld(DRAWWORLD_STRICTLY_ABOVE_WATER | DRAWWORLD_INTERSECTS_WATER);
	EXPECT_EQ(Pixel(32, 24), lit);
	m_View.PopView(nullptr);
}

TEST_F(HostWorldRenderTest, ABrushModelIsDrawnWhereItsEntityPlacesIt)
{
	const EngineModel *cube = m_World.GetBrushModel(1);
	ASSERT_NE(cube, nullptr);
	PushView(Vector(64, 0, 64), 0.0f);
	const std::vector<uint8> before = Pixel(32, 24);
	m_View.DrawBrushModel(nullptr, cube, Vector(100, 0, 64), QAngle(0, 45, 0), false);
	const std::vector<uint8> after = Pixel(32, 24);
	m_View.PopView(nullptr);
	EXPECT_EQ(before, std::vector<uint8>(3, 0));
	EXPECT_NE(after, before);
	EXPECT_EQ(m_View.BrushModelsDrawn(), 1);
	// Outside a 3-D view nothing is drawn, but the call is counted.
	m_View.DrawBrushModel(nullptr, cube, Vector(100, 0, 64), QAngle(0, 0, 0), false);
	EXPECT_EQ(m_View.BrushModelsDrawn(), 2);
}

namespace
{
// Takes every face offered and answers whether the engine still draws it.
class CFaceCountingRenderer final : public IBrushRenderer
{
public:
	bool RenderBrushSurface(IClientEntity *, IBrushSurface *surface) override
	{
		++m_nFaces;
		surface->ComputeTextureCoordinate(Vector(100, 0, 64), m_LastUV);
		return m_bEngineDraws;
	}
	int m_nFaces = 0;
	bool m_bEngineDraws = false;
	float m_LastUV[2] = {-1, -1};
};
} // namespace

TEST_F(HostWorldRenderTest, AnInstalledBrushRendererTakesTheFacesItDoesNotLeaveToTheEngine)
{
	const EngineModel *cube = m_World.GetBrushModel(1);
	ASSERT_NE(cube, nullptr);
	CFaceCountingRenderer renderer;
	PushView(Vector(64, 0, 64), 0.0f);
	const std::vector<uint8> before = Pixel(32, 24);
	m_View.InstallBrushSurfaceRenderer(&renderer);
	m_View.DrawBrushModel(nullptr, cube, Vector(100, 0, 64), QAngle(0, 45, 0), false);
	EXPECT_EQ(Pixel(32, 24), before) << "every face was the renderer's";
	EXPECT_GT(renderer.m_nFaces, 0);
	EXPECT_EQ(renderer.m_LastUV[0], 0.0f) << "the model's origin maps to the texture's origin";
	renderer.m_bEngineDraws = true;
	m_View.DrawBrushModel(nullptr, cube, Vector(100, 0, 64), QAngle(0, 45, 0), false);
	EXPECT_NE(Pixel(32, 24), before);
	m_View.InstallBrushSurfaceRenderer(nullptr);
	m_View.PopView(nullptr);
	// One material on the cube's faces, as the model information answers.
	EXPECT_GE(m_View.WorldRender().BrushModelMaterials(1, nullptr, 0), 1);
}

TEST_F(HostWorldRenderTest, TheRoomHasTheSamePixelsAtOneAndEightThreads)
{
	std::string md5[2];
	for (int run = 0; run < 2; ++run)
	{
		CScopedSetting threads("host_render_threads", run ? "8" : "1");
		PushView(Vector(100, 50, 90), 200.0f, 20.0f);
		DrawWorld(0x1F);
		m_View.PopView(nullptr);
		md5[run] = PixelsMd5(m_Materials.BackBuffer().Pixels());
	}
	EXPECT_EQ(md5[0], md5[1]);
}

TEST_F(HostWorldRenderTest, TranslucentSurfacesAreLeftToTheirLeafsTranslucentDraw)
{
	const uint32 above = DRAWWORLD_STRICTLY_ABOVE_WATER | DRAWWORLD_INTERSECTS_WATER;
	PushView(Vector(64, 0, 64), 0.0f);
	DrawWorld(above);
	const std::vector<uint8> wall = Pixel(32, 24);
	ASSERT_EQ(m_Lists.m_nLeafCount, 2);
	EXPECT_FALSE(m_View.LeafContainsTranslucentSurfaces(m_Lists, 0, above));
	EXPECT_TRUE(m_View.LeafContainsTranslucentSurfaces(m_Lists, 1, above));
	EXPECT_FALSE(m_View.LeafContainsTranslucentSurfaces(m_Lists, 1, DRAWWORLD_STRICTLY_UNDER_WATER));
	EXPECT_FALSE(m_View.LeafContainsTranslucentSurfaces(m_Lists, 5, above));
	// The pane blends its blue over the wall behind it.
	m_View.DrawTranslucentSurfaces(m_Lists, 1, above);
	const std::vector<uint8> through = Pixel(32, 24);
	m_View.PopView(nullptr);
	EXPECT_LT(through[0], wall[0]);
	EXPECT_GT(through[0], 0);
	EXPECT_GT(through[2], wall[2] / 2);
}

TEST_F(HostWorldRenderTest, AMapLoadedAgainUnderItsNameIsDrawnFromItsNewBrushes)
{
	EXPECT_EQ(m_View.WorldRender().FogVolumeCount(), 1);
	// The same name and brush count, the pool now dry.
	std::string dry = kRoom;
	const std::string water = "contents water ";
	dry.erase(dry.find(water), water.size());
	ASSERT_EQ(LoadMapText(m_World, dry), 0);
	EXPECT_EQ(m_View.WorldRender().FogVolumeCount(), 0);
	VisibleFogVolumeInfo info;
	m_View.GetVisibleFogVolume(Vector(64, 0, 64), info);
	EXPECT_EQ(info.m_nVisibleFogVolume, -1);
}

TEST_F(HostWorldRenderTest, UnderItsWaterTheWorldIsFoggedWithTheWatersFogAndTheFogIsPutBack)
{
	ASSERT_NE(m_Materials.MaterialFromText("test/water", "World textures",
				  "\"Unlit\" { \"$fogcolor\" \"[1 0 0]\" \"$fogstart\" \"0\" \"$fogend\" \"128\" }", "test"),
		nullptr);
	// From in the pool, looking at the west wall 64 units away.
	std::vector<uint8> plain, fogged;
	for (bool under : {false, true})
	{
		m_View.SetFogVolumeState(0, under);
		PushView(Vector(-64, 0, 16), 180.0f);
		DrawWorld(DRAWWORLD_STRICTLY_ABOVE_WATER | DRAWWORLD_INTERSECTS_WATER);
		(under ? fogged : plain) = Pixel(32, 24);
		m_View.PopView(nullptr);
	}
	m_View.SetFogVolumeState(-1, false);
	// Half way into the fog: redder, the other channels about halved.
	EXPECT_GT(fogged[0], plain[0]);
	EXPECT_NEAR(fogged[1], plain[1] / 2, 2);
	EXPECT_NEAR(fogged[2], plain[2] / 2, 2);
	EXPECT_EQ(m_Materials.GetFogMode(), 0);
}

TEST_F(HostWorldRenderTest, WaterBoxesAndTheSkyAreFoundFromWhatTheLeavesSee)
{
	EXPECT_TRUE(m_View.DoesBoxTouchFogVolume(Vector(-20, -20, 30), Vector(-10, -10, 40), 0));
	EXPECT_FALSE(m_View.DoesBoxTouchFogVolume(Vector(-20, -20, 40), Vector(-10, -10, 50), 0));
	EXPECT_FALSE(m_View.DoesBoxTouchFogVolume(Vector(-20, -20, 30), Vector(-10, -10, 40), 1));
	// The room's leaves hold the sky; the far leaf sees only itself.
	EXPECT_TRUE(m_View.IsSkyboxVisibleFromPoint(Vector(64, 0, 64)));
	EXPECT_FALSE(m_View.IsSkyboxVisibleFromPoint(Vector(1050, 50, 50)));
}

// The effects' queries: the light at a point counts every light as faced
// (here the light above the middle: 0.2 ambient + 1 x (1 - 36 / 800)); a
// line meets the first surface and gives the light on it and its material's
// flat colour; a line through the open air meets nothing.
TEST_F(HostWorldRenderTest, EffectsAskTheLightAtAPointAndTheLitSurfaceAlongALine)
{
	float rgb[3];
	m_View.WorldRender().LightAtPoint(Vector(0, 0, 64), rgb);
	for (float c : rgb)
		EXPECT_NEAR(c, 1.0f, 1e-6f) << "clamped";
	m_View.WorldRender().LightAtPoint(Vector(0, 0, 100 - 700), rgb);
	EXPECT_NEAR(rgb[0], 0.2f + (1.0f - 700.0f / 800.0f), 1e-5f);

	float light[3] = {-1, -1, -1}, base[3] = {-1, -1, -1};
	ASSERT_TRUE(m_View.WorldRender().SurfaceLightAlongLine(Vector(64, 80, 64), Vector(200, 80, 64), light, base));
	uint8 wall[3];
	CHostWorldRender::ColorFromName("test/wall", wall);
	for (int c = 0; c < 3; ++c)
	{
		EXPECT_NEAR(base[c], wall[c] / 255.0f, 1e-6f) << c;
		EXPECT_GT(light[c], 0.2f) << c;
		EXPECT_LE(light[c], 1.0f) << c;
	}
	EXPECT_FALSE(m_View.WorldRender().SurfaceLightAlongLine(Vector(64, 0, 64), Vector(80, 0, 64), light, base));
}
