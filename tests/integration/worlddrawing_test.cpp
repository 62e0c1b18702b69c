// The host draws a loaded map through the render view as the client's
// scene passes ask it: test_ctg's hall with its concrete materials and the
// sky, test_water's pool lit by its light, a dynamic light's pool on
// test_worldents' floor, and a player's hit boxes, the same pixels at one and
// eight render threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/iefx.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "engine/ispatialquery.h"
#include "engine/studio.h"
#include "host/core/enginehost.h"
#include "pixelsmd5.h"
#include "rendersetting.h"
#include "serverhost.h"

namespace
{
class WorldDrawingTest : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrworlddraw");
		ASSERT_TRUE(m_pHost->GetMaterialSystem().SetBackBufferSize(160, 120));
	}
	// Draws the world (every surface the flags allow) from a point, with a
	// player's hit boxes standing at bobAt when given, and answers the
	// frame's MD5.
	std::string Draw(const Vector &eye, float yaw, float pitch, const Vector *bobAt = nullptr)
	{
		CHostMaterialSystem &materials = m_pHost->GetMaterialSystem();
		CHostRenderView &view = m_pHost->GetRenderView();
		CViewSetupRecord setup;
		setup.width = 160;
		setup.height = 120;
		setup.origin = eye;
		setup.angles = QAngle(pitch, yaw, 0.0f);
		materials.ClearColor4ub(0, 0, 0, 255);
		view.Push3DView(setup, VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH, nullptr, nullptr);
		WorldListInfo *lists = new WorldListInfo;
		view.BuildWorldLists(*lists, false, -1, nullptr);
		view.DrawWorldLists(*lists, 0x1F, 0.0f);
		for (int position = 0; position < lists->m_nLeafCount; ++position)
		{
			if (view.LeafContainsTranslucentSurfaces(*lists, position, 0x7))
				view.DrawTranslucentSurfaces(*lists, position, 0x7);
		}
		delete lists;
		if (bobAt)
			DrawPlayerHitboxes(*bobAt);
		view.PopView(nullptr);
		return PixelsMd5(materials.BackBuffer().Pixels());
	}
	// The player model's hit boxes with every bone at the point (turned
	// upright): a stack of boxes about it.
	void DrawPlayerHitboxes(const Vector &at)
	{
		CHostModelInfo &models = m_pHost->GetModelInfo();
		const int index = models.PrecacheModel("models/player.mdl");
		ASSERT_GT(index, 0);
		const EngineModel *model = models.GetModel(index);
		const StudioHeader *header = models.GetStudiomodel(model);
		ASSERT_NE(header, nullptr);
		std::vector<Matrix3x4> bones(MAXSTUDIOBONES);
		for (Matrix3x4 &bone : bones)
		{
			bone = {};
			bone[0][0] = bone[1][1] = bone[2][2] = 1.0f;
			bone[0][3] = at.x;
			bone[1][3] = at.y;
			bone[2][3] = at.z;
		}
		m_pHost->GetModelRender().DrawHitboxSet(header, 0, bones.data(), MAXSTUDIOBONES, "models/player.mdl");
	}
	std::vector<uint8> Pixel(int x, int y)
	{
		std::vector<uint8> rgb(3);
		m_pHost->GetMaterialSystem().ReadPixels(x, y, 1, 1, rgb.data(), IMAGE_FORMAT_RGB888);
		return rgb;
	}
};

// Whether a pixel is a colour (0..1 each) under white light: a non-black
// multiple of it.
bool LitFrom(const std::vector<uint8> &pixel, const float *rgb)
{
	if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0)
		return false;
	const float scale = pixel[0] / (rgb[0] * 255.0f);
	for (int i = 0; i < 3; ++i)
	{
		if (std::abs(pixel[static_cast<size_t>(i)] - scale * rgb[i] * 255.0f) > 2.5f)
			return false;
	}
	return true;
}
} // namespace

TEST_F(WorldDrawingTest, TheHallShowsItsMaterialsAndSkyTheSameAtAnyThreadCount)
{
	Run("map test_ctg");
	ASSERT_TRUE(m_pHost->GetWorld().IsFinished());
	const Vector eye(600, 0, 64);
	const Vector bob(300, 0, 40);
	std::string md5[2];
	for (int run = 0; run < 2; ++run)
	{
		CScopedSetting threads("host_render_threads", run ? "8" : "1");
		md5[run] = Draw(eye, 180.0f, 0.0f, &bob);
	}
	EXPECT_EQ(md5[0], md5[1]);
	// The far wall ahead, the floor below and the sky above (the map has
	// no lights: its surfaces show their materials' colours).
	const float wall[3] = {0.62f, 0.6f, 0.56f};
	const float floor[3] = {0.45f, 0.44f, 0.42f};
	EXPECT_TRUE(LitFrom(Pixel(20, 60), wall));
	EXPECT_TRUE(LitFrom(Pixel(80, 115), floor));
	const std::vector<uint8> sky = Pixel(80, 2);
	EXPECT_EQ(sky, (std::vector<uint8>{120, 161, 219}));
	// Bob's hit boxes stand in the middle, in the player model's colour.
	EXPECT_FALSE(LitFrom(Pixel(80, 60), wall));
	EXPECT_GT(m_pHost->GetModelRender().HitboxesDrawn(), 0);
	EXPECT_TRUE(m_pHost->GetFrame().WriteScreenshotFile("hall.png"));
}

TEST_F(WorldDrawingTest, TheEngineClientAnswersTheLevelsLeaves)
{
	IEngineClient *engine =
		static_cast<IEngineClient *>(CEngineHost::ClientFactory(VENGINE_CLIENT_INTERFACE_VERSION, nullptr));
	ASSERT_NE(engine, nullptr);
	EXPECT_EQ(engine->GetBSPTreeQuery(), nullptr);
	// test_room: a cell per half of the room, each in its own area.
	Run("map test_room");
	EXPECT_EQ(engine->GetLevelLeafCount(), 2);
	ASSERT_NE(engine->GetBSPTreeQuery(), nullptr);
	const int both[] = {0, 1};
	EXPECT_EQ(engine->GetLeavesArea(both, 1), m_pHost->GetWorld().GetCellArea(0));
	EXPECT_EQ(engine->GetLeavesArea(both, 2), -1);
	// test_ctg has no cells: one leaf.
	Run("map test_ctg");
	EXPECT_EQ(engine->GetLevelLeafCount(), 1);
}

TEST_F(WorldDrawingTest, ThePoolLiesUnderItsWaterAndTheLightBrightensTheFloorBelowIt)
{
	Run("map test_water");
	ASSERT_TRUE(m_pHost->GetWorld().IsFinished());
	VisibleFogVolumeInfo water;
	m_pHost->GetRenderView().GetVisibleFogVolume(Vector(192, 0, 64), water);
	EXPECT_EQ(water.m_nVisibleFogVolume, 0);
	EXPECT_FLOAT_EQ(water.m_flWaterHeight, -8.0f);
	ASSERT_NE(water.m_pFogVolumeMaterial, nullptr);
	EXPECT_STREQ(water.m_pFogVolumeMaterial->GetName(), "liquid/water");
	Draw(Vector(192, 0, 96), 180.0f, 30.0f);
	// The floor nearest the light is brighter than the floor far from it.
	const std::vector<uint8> nearLight = Pixel(80, 119);
	EXPECT_TRUE(m_pHost->GetFrame().WriteScreenshotFile("pool.png"));
	Draw(Vector(192, 0, 96), 0.0f, 30.0f);
	const std::vector<uint8> awayFromLight = Pixel(80, 119);
	EXPECT_GT(nearLight[0], awayFromLight[0]);
}

// A dynamic light much smaller than the face under it (test_worldents' floor
// is 1056 x 416 units; every corner lies far outside the light) still shows
// as a pool on the face: lit faces are lit in patches, not only at corners.
TEST_F(WorldDrawingTest, ADynamicLightSmallerThanTheFloorLightsThePatchUnderIt)
{
	Run("map test_worldents");
	ASSERT_TRUE(m_pHost->GetWorld().IsFinished());
	const Vector eye(0.0f, -60.0f, 150.0f);
	Draw(eye, 0.0f, 90.0f);
	const std::vector<uint8> unlit = Pixel(80, 60);
	DynamicLight *light = m_pHost->GetEffects().AllocateDynamicLight(1);
	ASSERT_NE(light, nullptr);
	light->m_vecOrigin = Vector(0.0f, -60.0f, 100.0f);
	light->m_flRadius = 200.0f;
	light->m_Red = 255;
	light->m_Green = 0;
	light->m_Blue = 0;
	light->m_flDie = 1.0e6f;
	Draw(eye, 0.0f, 90.0f);
	const std::vector<uint8> lit = Pixel(80, 60);
	EXPECT_GT(lit[0], unlit[0] + 40) << "red added under the light";
	EXPECT_EQ(lit[2], unlit[2]) << "no blue in the light";
}

// A decal shot onto the world shows its material's texture on the face it
// lands on (the scorch's dark middle on test_room's north wall) until "r_cleardecals" or the next level. One that lands on no face
// (in mid-air, or shot from behind the face) or whose name has no material
// shows nothing.
TEST_F(WorldDrawingTest, DecalsShowOnTheFaceTheyWereShotAtUntilCleared)
{
	Run("map test_room");
	ASSERT_TRUE(m_pHost->GetWorld().IsFinished());
	CHostEffects &effects = m_pHost->GetEffects();
	const EngineModel *world = m_pHost->GetModelInfo().GetModel(1);
	ASSERT_NE(world, nullptr);
	const int scorch = m_pHost->GetEngineServer().PrecacheDecal("Scorch", false);
	ASSERT_GT(scorch, 0);
	const Vector eye(0, 0, 64);
	const Vector onWall(0.0f, 255.97f, 64.0f);
	const Vector north(0, 1, 0);
	auto shoot = [&](int decal, const Vector &at, const Vector &direction) {
		effects.ShootBrushDecal(decal, 0, world, Vector(0, 0, 0), QAngle(0, 0, 0), at, direction, 0);
	};
	const std::string clean = Draw(eye, 90.0f, 0.0f);
	const std::vector<uint8> wallMiddle = Pixel(80, 60);
	const std::vector<uint8> wallAside = Pixel(20, 60);
	shoot(scorch, Vector(0, 100, 64), north);   // in mid-air
	shoot(scorch, onWall, -north);              // from behind the wall's face
	shoot(scorch + 1000, onWall, north);        // no such decal
	EXPECT_EQ(Draw(eye, 90.0f, 0.0f), clean);
	shoot(scorch, onWall, north);
	Draw(eye, 90.0f, 0.0f);
	const std::vector<uint8> scorched = Pixel(80, 60);
	EXPECT_LT(scorched[0] + scorched[1] + scorched[2], (wallMiddle[0] + wallMiddle[1] + wallMiddle[2]) / 3)
		<< int(scorched[0]) << " " << int(wallMiddle[0]);
	EXPECT_EQ(Pixel(20, 60), wallAside);
	EXPECT_TRUE(m_pHost->GetFrame().WriteScreenshotFile("scorch.png"));
	effects.ClearDecals();
	EXPECT_EQ(Draw(eye, 90.0f, 0.0f), clean);
	// A new level drops the decals of the last.
	shoot(scorch, onWall, north);
	Run("map test_room");
	EXPECT_EQ(Draw(eye, 90.0f, 0.0f), clean);
}
