// The render view's views over the material system: pushes set the target
// and viewport and clear what they ask; pops restore.
#include "host/render/renderservices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/imaterial.h"
#include "fakeleafengine.h"
#include "host/core/debugoverlay.h"
#include "host/studiomodel/studiomodel.h"
#include "tier1/keyvalues.h"
#include "tier1/matrix3x4.h"
#include "host/core/journal.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "host/render/materialsystem.h"
#include "rendersetting.h"
#include "testpaths.h"

namespace
{
class HostRenderViewTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_Materials.SetBackBufferSize(64, 32));
		m_View.SetMaterialSystem(&m_Materials);
	}
	// The red byte of a back-buffer pixel.
	uint8 Red(int x, int y) { return Pixel(x, y)[0]; }
	std::vector<uint8> Pixel(int x, int y)
	{
		std::vector<uint8> rgb(3);
		m_Materials.ReadPixels(x, y, 1, 1, rgb.data(), IMAGE_FORMAT_RGB888);
		return rgb;
	}

	CHostMaterialSystem m_Materials;
	CHostRenderView m_View;
};
} // namespace

TEST_F(HostRenderViewTest, APushClearsWhatItAsksInsideTheViewAndAPopRestores)
{
	CViewSetupRecord view;
	view.x = 8;
	view.y = 4;
	view.width = 16;
	view.height = 8;
	m_Materials.ClearColor3ub(200, 0, 0);
	struct Case
	{
		int clearFlags;
		uint8 inside;
		float depth;
	};
	const Case cases[] = {
		{0, 0, 0.5f},
		{VIEW_CLEAR_DEPTH, 0, 1.0f},
		{VIEW_CLEAR_COLOR, 200, 0.5f},
		{VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL, 200, 1.0f},
	};
	for (const Case &c : cases)
	{
		std::vector<uint8> &pixels = m_Materials.BackBuffer().Pixels();
		std::fill(pixels.begin(), pixels.end(), 0);
		std::vector<float> &depth = m_Materials.BackBuffer().Depth();
		std::fill(depth.begin(), depth.end(), 0.5f);
		m_View.Push3DView(view, c.clearFlags, nullptr, nullptr);
		EXPECT_TRUE(m_View.IsCurrentView3D());
		int x, y, w, h;
		m_Materials.GetViewport(x, y, w, h);
		EXPECT_EQ(x, 8);
		EXPECT_EQ(w, 16);
		m_View.PopView(nullptr);
		EXPECT_EQ(Red(8, 4), c.inside) << c.clearFlags;
		EXPECT_EQ(Red(23, 11), c.inside) << c.clearFlags;
		EXPECT_EQ(Red(7, 4), 0) << c.clearFlags;
		EXPECT_EQ(Red(24, 12), 0) << c.clearFlags;
		EXPECT_EQ(depth[4 * 64 + 8], c.depth) << c.clearFlags;
		m_Materials.GetViewport(x, y, w, h);
		EXPECT_EQ(w, 64);
		EXPECT_EQ(m_View.ViewDepth(), 0);
	}
}

TEST_F(HostRenderViewTest, ViewsNestIntoTargetsAndAPopWithoutAPushWarns)
{
	ITexture *target = m_Materials.CreateNamedRenderTargetTexture("_rt_View", 8, 8, 0, IMAGE_FORMAT_RGBA8888, 1,
		0, 0);
	CViewSetupRecord outer;
	outer.width = 64;
	outer.height = 32;
	CViewSetupRecord inner;
	inner.width = 8;
	inner.height = 8;
	m_View.Push3DView(outer, 0, nullptr, nullptr);
	m_View.Push2DView(inner, 0, target, nullptr);
	EXPECT_EQ(m_Materials.GetRenderTarget(), target);
	EXPECT_FALSE(m_View.IsCurrentView3D());
	EXPECT_EQ(m_View.CurrentView()->width, 8);
	m_View.PopView(nullptr);
	EXPECT_EQ(m_Materials.GetRenderTarget(), nullptr);
	EXPECT_TRUE(m_View.IsCurrentView3D());
	m_View.PopView(nullptr);
	CSpewCapture spew;
	m_View.PopView(nullptr);
	EXPECT_EQ(spew.Text(), "PopView: no view pushed\n");
}

TEST_F(HostRenderViewTest, APushed3DViewHoldsItsCameraAndProjectionForTheClientsOwnDraws)
{
	CViewSetupRecord view;
	view.width = 64;
	view.height = 32;
	view.origin = Vector(10.0f, -20.0f, 30.0f);
	view.angles = QAngle(15.0f, 120.0f, 0.0f);
	view.fov = 75.0f;
	view.zNear = 4.0f;
	view.zFar = 4000.0f;
	m_View.Push3DView(view, 0, nullptr, nullptr);
	float camera[16], projection[16], product[16] = {}, expected[16];
	m_Materials.GetMatrix(MATERIAL_VIEW, camera);
	m_Materials.GetMatrix(MATERIAL_PROJECTION, projection);
	ViewProjection(view, expected);
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
		{
			for (int k = 0; k < 4; ++k)
				product[r * 4 + c] += projection[r * 4 + k] * camera[k * 4 + c];
			EXPECT_NEAR(product[r * 4 + c], expected[r * 4 + c], 1e-3f) << r << " " << c;
		}
	}
	// A point 100 units ahead lies 100 units down the camera's -z.
	Vector forward, left, up;
	AngleAxes(view.angles, forward, left, up);
	const Vector ahead = view.origin + forward * 100.0f;
	for (int r = 0; r < 3; ++r)
	{
		const float value = camera[r * 4] * ahead.x + camera[r * 4 + 1] * ahead.y + camera[r * 4 + 2] * ahead.z +
			camera[r * 4 + 3];
		EXPECT_NEAR(value, r == 2 ? -100.0f : 0.0f, 1e-3f) << r;
	}
	// A 2-D view inside keeps them; the pops restore identity.
	CViewSetupRecord flat;
	flat.width = 8;
	flat.height = 8;
	m_View.Push2DView(flat, 0, nullptr, nullptr);
	m_View.PopView(nullptr);
	float after[16];
	m_Materials.GetMatrix(MATERIAL_VIEW, after);
	EXPECT_EQ(after[3], camera[3]);
	m_View.PopView(nullptr);
	for (MaterialMatrixMode_t mode : {MATERIAL_VIEW, MATERIAL_PROJECTION})
	{
		m_Materials.GetMatrix(mode, after);
		for (int i = 0; i < 16; ++i)
			EXPECT_EQ(after[i], i % 5 == 0 ? 1.0f : 0.0f) << mode << " " << i;
	}
}

TEST(HostRenderView, KeepsTheBlendModulationMainViewAndViewModelProjection)
{
	CHostRenderView view;
	EXPECT_EQ(view.GetBlend(), 1.0f);
	view.SetBlend(0.25f);
	EXPECT_EQ(view.GetBlend(), 0.25f);
	const float colour[3] = {0.5f, 0.25f, 1.0f};
	view.SetColorModulation(colour);
	float back[3];
	view.GetColorModulation(back);
	EXPECT_EQ(back[1], 0.25f);
	view.SetMainView(Vector(1.0f, 2.0f, 3.0f), QAngle(0.0f, 90.0f, 0.0f));
	EXPECT_EQ(view.MainViewOrigin(), Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(view.MainViewAngles(), QAngle(0.0f, 90.0f, 0.0f));
	view.SetViewModelProjection(54.0f, 1.0f, 100.0f);
	EXPECT_EQ(view.ViewModelFov(), 54.0f);
	EXPECT_EQ(view.ViewSetupVis(false, 0, nullptr), 0);
	// Without a material system views are only kept.
	CViewSetupRecord record;
	view.Push3DView(record, VIEW_CLEAR_COLOR, nullptr, nullptr);
	EXPECT_EQ(view.ViewDepth(), 1);
	view.PopView(nullptr);
	EXPECT_EQ(view.ViewDepth(), 0);
}

// The view model's projection: while the projection matrix pushed for it
// holds, the draws see the view with the view model's field of view and
// clip distances, and the matrix is its projection; popping it, or another
// view, ends it.
TEST_F(HostRenderViewTest, TheViewModelsProjectionHoldsWhileItsMatrixIs)
{
	CViewSetupRecord setup;
	setup.width = 64;
	setup.height = 48;
	setup.fov = 90.0f;
	m_View.Push3DView(setup, 0, nullptr, nullptr);
	m_Materials.MatrixMode(MATERIAL_PROJECTION);
	m_Materials.PushMatrix();
	m_View.SetViewModelProjection(54.0f, 1.0f, 100.0f);
	ASSERT_TRUE(m_View.ViewModelProjectionActive());
	const CViewSetupRecord *drawn = m_View.CurrentView();
	ASSERT_NE(drawn, nullptr);
	EXPECT_EQ(drawn->fov, 54.0f);
	EXPECT_EQ(drawn->zNear, 1.0f);
	EXPECT_EQ(drawn->zFar, 100.0f);
	float viewMatrix[16], projection[16], loaded[16];
	ViewAndProjection(*drawn, viewMatrix, projection);
	m_Materials.GetMatrix(MATERIAL_PROJECTION, loaded);
	EXPECT_EQ(std::memcmp(loaded, projection, sizeof(loaded)), 0);
	m_Materials.PopMatrix();
	EXPECT_FALSE(m_View.ViewModelProjectionActive());
	EXPECT_EQ(m_View.CurrentView()->fov, 90.0f);
	m_View.PopView(nullptr);
}

TEST_F(HostRenderViewTest, DebugOverlaysAreDrawnIntoTheThreeDView)
{
	// Looking along +x from the origin over the whole 64 x 32 buffer (90
	// degrees across, twice as wide as high): a point 100 ahead is at the
	// centre, one 50 to the right of it three quarters across, one 8 above
	// it at row 13.44.
	CViewSetupRecord view;
	view.width = 64;
	view.height = 32;
	CHostDebugOverlay overlay;
	m_View.SetDebugOverlay(&overlay);
	overlay.AddLineOverlay(Vector(100, 50, 0), Vector(100, -50, 0), 255, 0, 0, false, 0.0f);
	overlay.AddLineOverlay(Vector(100, 50, 8), Vector(100, -50, 8), 0, 255, 0, true, 0.0f);
	overlay.AddBoxOverlay(Vector(100, -25, -20), Vector(-10, -15, -6), Vector(10, 15, 6), QAngle(0, 0, 0), 0, 0, 255,
		128, 0.0f);
	// An opaque yellow triangle on the left that shows through.
	overlay.AddTriangleOverlay(Vector(100, 40, -10), Vector(100, 20, -30), Vector(100, 40, -30), 255, 255, 0, 255,
		true, 0.0f);
	overlay.AddTextOverlay(Vector(100, 0, 0), 0.0f, "not drawn");
	// Everything in front of the overlays but the far half of the buffer's
	// depth: depth-tested records show on the right half only.
	std::vector<float> &depth = m_Materials.BackBuffer().Depth();
	for (int y = 0; y < 32; ++y)
		std::fill(depth.begin() + y * 64, depth.begin() + y * 64 + 32, 0.0f);
	m_Materials.MatrixMode(MATERIAL_MODEL);
	// Outside a 3-D view nothing is drawn.
	m_View.Draw3DDebugOverlays();
	EXPECT_EQ(Pixel(40, 16), std::vector<uint8>({0, 0, 0}));
	EXPECT_EQ(Pixel(40, 13), std::vector<uint8>({0, 0, 0}));

	m_View.Push3DView(view, 0, nullptr, nullptr);
	m_View.Draw3DDebugOverlays();
	m_View.PopView(nullptr);
	// The red line across the middle row, hidden on the left; the green one
	// above it through everything.
	EXPECT_EQ(Pixel(40, 16), std::vector<uint8>({255, 0, 0}));
	EXPECT_EQ(Pixel(16, 16), std::vector<uint8>({0, 0, 0}));
	EXPECT_EQ(Pixel(40, 13), std::vector<uint8>({0, 255, 0}));
	EXPECT_EQ(Pixel(16, 13), std::vector<uint8>({0, 255, 0}));
	EXPECT_EQ(Pixel(20, 24), std::vector<uint8>({255, 255, 0}));
	// The box below and right of the centre: blue faces at half alpha (its
	// front and back over each pixel inside), opaque blue edges.
	const std::vector<uint8> face = Pixel(40, 22);
	EXPECT_EQ(face[0], 0);
	EXPECT_GT(face[2], 150);
	EXPECT_LT(face[2], 255);
	// Handed the same material system anew, the view finds its materials.
	m_View.SetMaterialSystem(&m_Materials);
	std::fill(m_Materials.BackBuffer().Pixels().begin(), m_Materials.BackBuffer().Pixels().end(), 0);
	m_View.Push3DView(view, 0, nullptr, nullptr);
	m_View.Draw3DDebugOverlays();
	m_View.PopView(nullptr);
	EXPECT_EQ(Pixel(40, 16), std::vector<uint8>({255, 0, 0}));
	// The view's matrices went back as they were.
	EXPECT_EQ(m_Materials.CurrentMatrixMode(), MATERIAL_MODEL);
	float projection[16];
	m_Materials.GetMatrix(MATERIAL_PROJECTION, projection);
	EXPECT_EQ(projection[0], 1.0f);
	EXPECT_EQ(projection[14], 0.0f);
}

// With "r_drawlights" set each live dynamic light is marked in its colour
// at its origin in the 3-D view; unset, nothing is drawn.
TEST_F(HostRenderViewTest, DrawLightsMarksTheLiveLightsInTheirColourWhileAsked)
{
	CViewSetupRecord view;
	view.width = 64;
	view.height = 32;
	CHostEffects effects;
	effects.RegisterCommands(true);
	m_View.SetEffects(&effects);
	DynamicLight *light = effects.AllocateDynamicLight(7);
	ASSERT_NE(light, nullptr);
	light->m_vecOrigin = Vector(100, 0, 0);
	light->m_flRadius = 50.0f;
	light->m_Red = 255;
	light->m_Green = light->m_Blue = 0;
	// Red near the centre of the buffer, where the light stands.
	auto markerShown = [&] {
		for (int y = 12; y <= 20; ++y)
		{
			for (int x = 28; x <= 36; ++x)
			{
				if (Pixel(x, y) == std::vector<uint8>({255, 0, 0}))
					return true;
			}
		}
		return false;
	};
	m_View.Push3DView(view, 0, nullptr, nullptr);
	m_View.DrawLights();
	EXPECT_FALSE(markerShown()) << "r_drawlights 0";
	ConVar *drawLights = GetCVarIF()->FindVar("r_drawlights");
	ASSERT_NE(drawLights, nullptr);
	drawLights->SetIntValue(1);
	m_View.DrawLights();
	m_View.PopView(nullptr);
	drawLights->SetIntValue(0);
	effects.RegisterCommands(false);
	EXPECT_TRUE(markerShown());
}

// The lightmap view and the flashlight's depth texture are journaled: the
// host keeps no lightmap pages, and a flashlight without a depth texture
// shows nothing.
TEST_F(HostRenderViewTest, TheLightmapViewAndTheFlashlightDepthTextureAreJournaled)
{
	CHostJournal journal;
	m_View.SetJournal(&journal);
	CHostShadowMgr shadows;
	shadows.SetJournal(&journal);
	ITexture *depth = m_Materials.CreateNamedRenderTargetTexture("_rt_ShadowDepth", 8, 8, 0, IMAGE_FORMAT_RGBA8888, 1, 0, 0);
	const ShadowHandle_t lit = shadows.CreateShadow(nullptr, nullptr, nullptr, SHADOW_CREATE_FLASHLIGHT, depth);
	shadows.CreateShadow(nullptr, nullptr, nullptr, SHADOW_CREATE_FLASHLIGHT, nullptr);
	shadows.CreateShadow(nullptr, nullptr, nullptr, 0, depth);
	CScopedSetting render("host_journal_render", "1");
	m_View.DrawLightmaps();
	shadows.DrawFlashlightDepthTexture();
	const std::vector<const CHostJournal::Entry *> entries = journal.OfKind("render");
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0]->Field("op"), "lightmaps");
	EXPECT_EQ(entries[1]->m_Fields, (std::vector<CHostJournal::Fields::value_type>{{"op", "flashlightdepth"},
										{"shadow", std::to_string(lit)}, {"texture", "_rt_ShadowDepth"}}));
}

TEST_F(HostRenderViewTest, TheScreenFadeBlendsItsColourOverTheViewByItsAlpha)
{
	KeyValues *keys = new KeyValues("Unlit");
	keys->WriteString("$color", "[1 1 1]");
	IMaterial *fade = m_Materials.CreateMaterial("debug/fade", keys);
	keys->Destroy();
	ASSERT_NE(fade, nullptr);
	CViewSetupRecord view;
	view.width = 64;
	view.height = 32;
	m_Materials.ClearColor3ub(200, 0, 0);
	m_View.Push2DView(view, VIEW_CLEAR_COLOR, nullptr, nullptr);
	const uint8 clear[4] = {0, 0, 255, 0};
	m_View.ViewDrawFade(clear, fade);
	EXPECT_EQ(Pixel(10, 10), std::vector<uint8>({200, 0, 0}));
	const uint8 half[4] = {0, 0, 255, 128};
	m_View.ViewDrawFade(half, fade);
	const std::vector<uint8> blended = Pixel(10, 10);
	EXPECT_NEAR(blended[0], 99, 2);
	EXPECT_NEAR(blended[2], 128, 2);
	const uint8 full[4] = {0, 255, 0, 255};
	m_View.ViewDrawFade(full, fade);
	EXPECT_EQ(Pixel(40, 20), std::vector<uint8>({0, 255, 0}));
	m_View.PopView(nullptr);
	fade->DecrementReferenceCount();
}

namespace
{
// A one-bone model with one 32-unit hit box in set 0 and none in set 1.
const char kBoxModel[] = "tmdl 1\nname box\nbox -16 -16 0 16 16 32\nbone root - 0 0 0\n"
						 "hitboxset default\n  hitbox root 0 -16 -16 0 16 16 32 body\nend\n"
						 "hitboxset empty\nend\n"
						 "animation still frames 1 fps 30\nend\nsequence idle\n  blend still\nend\n";

class HostModelRenderTest : public HostRenderViewTest
{
protected:
	void SetUp() override
	{
		HostRenderViewTest::SetUp();
		MdlModel source;
		std::vector<std::string> problems;
		ASSERT_TRUE(ParseTmdl(kBoxModel, sizeof(kBoxModel) - 1, "box.tmdl", source, problems))
			<< (problems.empty() ? "" : problems[0]);
		ASSERT_TRUE(WriteStudioModel(source, m_Bytes));
		m_Models.SetRenderView(&m_View, nullptr);
	}
	// Draws the box's set at a bone placed at x = distance in front of a
	// view from the origin looking along +x; answers the middle pixel.
	std::vector<uint8> DrawBoxAt(float distance, int set)
	{
		CViewSetupRecord view;
		view.width = 64;
		view.height = 32;
		m_Materials.ClearColor4ub(0, 0, 0, 255);
		m_View.Push3DView(view, VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH, nullptr, nullptr);
		Matrix3x4 bone = {};
		bone[0][0] = bone[1][1] = bone[2][2] = 1.0f;
		bone[0][3] = distance;
		bone[2][3] = -16.0f;
		m_Models.DrawHitboxSet(Header(), set, &bone, 1, "models/box.mdl");
		std::vector<uint8> middle = Pixel(32, 16);
		m_flMiddleDepth = m_Materials.BackBuffer().Depth()[16 * 64 + 32];
		m_View.PopView(nullptr);
		return middle;
	}
	const StudioHeader *Header() const { return reinterpret_cast<const StudioHeader *>(m_Bytes.data()); }

	std::vector<uint8> m_Bytes;
	CHostModelRender m_Models;
	float m_flMiddleDepth = 0.0f;
};
} // namespace

TEST_F(HostModelRenderTest, HitBoxesAreDrawnAtTheirBonesWithTheModelsOrTheForcedMaterial)
{
	uint8 own[3];
	CHostWorldRender::ColorFromName("models/box", own);
	// Unlit (the view has no world lights): the flat colour of the model's name.
	std::vector<uint8> drawn = DrawBoxAt(100.0f, 0);
	EXPECT_EQ(drawn, std::vector<uint8>(own, own + 3));
	EXPECT_EQ(m_Models.HitboxesDrawn(), 1);
	// A set with no boxes, and a box behind the view, draw nothing.
	EXPECT_EQ(DrawBoxAt(100.0f, 1), std::vector<uint8>(3, 0));
	EXPECT_EQ(DrawBoxAt(-100.0f, 0), std::vector<uint8>(3, 0));
	// The forced override wins until it is cleared.
	IMaterial *green = m_Materials.MaterialFromText("test/forced", "Other", "\"Unlit\" { \"$color\" \"[0 1 0]\" }", "test");
	ASSERT_NE(green, nullptr);
	m_Models.ForcedMaterialOverride(green);
	EXPECT_EQ(DrawBoxAt(100.0f, 0), (std::vector<uint8>{0, 255, 0}));
	m_Models.ForcedMaterialOverride(nullptr);
	EXPECT_EQ(DrawBoxAt(100.0f, 0), std::vector<uint8>(own, own + 3));
}

#ifdef ZYR_SHADER_LIBRARY
// The player's looks forced on its model draw with their own shaders: the
// thermal and motion looks of the shader library (the gradient scaled by the
// eye vector's w, replacing or added to the frame) and the thermoptic
// refraction (the frame copy tinted; no bump offset here).
TEST_F(HostModelRenderTest, TheVisionAndCloakLooksForcedOnAModelDrawWithTheirShaders)
{
	CHostMaterialSystemHardwareConfig config;
	m_Materials.SetHardwareConfig(&config);
	ASSERT_TRUE(m_Materials.LoadShaderLibrary(ZYR_SHADER_LIBRARY));
	auto fill = [&](const char *name, int width, int height, const uint8 (&rgb)[3]) {
		ITexture *texture = m_Materials.FindTexture(name, "Other textures", false);
		if (!texture || texture->IsError())
			texture = m_Materials.CreateNamedRenderTargetTexture(name, width, height, 0, IMAGE_FORMAT_RGBA8888, 0, 0, 0);
		CHostTexture *own = m_Materials.OwnTexture(texture);
		ASSERT_NE(own, nullptr) << name;
		std::vector<uint8> &pixels = own->Pixels();
		for (size_t i = 0; i < pixels.size(); i += 4)
			pixels[i] = rgb[0], pixels[i + 1] = rgb[1], pixels[i + 2] = rgb[2], pixels[i + 3] = 255;
	};
	const uint8 gradient[3] = {200, 100, 60};
	const uint8 frame[3] = {120, 80, 40};
	fill("test/tvgradient", 16, 4, gradient);
	fill("_rt_PowerOfTwoFB", 64, 32, frame);
	struct Case
	{
		const char *name;
		const char *text;
		std::vector<uint8> drawn;
	};
	const Case cases[] = {
		{"dev/thermal",
			"\"zyrkaven_thermalvision_modelshader\" { \"$eyevec\" \"[1 0 0 0.5]\" \"$tvmgradtexture\" "
			"\"test/tvgradient\" }",
			{100, 50, 30}},
		{"dev/motion",
			"\"zyrkaven_motionvision_modelshader\" { \"$eyevec\" \"[1 0 0 0.25]\" \"$tvmgradtexture\" "
			"\"test/tvgradient\" }",
			{50, 25, 15}},
		{"thermoptic", "\"Refract\" { \"$refractamount\" \"0\" \"$refracttint\" \"[0.5 0.25 1]\" }", {60, 20, 40}},
	};
	for (const Case &c : cases)
	{
		IMaterial *look = m_Materials.MaterialFromText(c.name, "Other textures", c.text, "test");
		ASSERT_NE(look, nullptr) << c.name;
		m_Models.ForcedMaterialOverride(look);
		const std::vector<uint8> drawn = DrawBoxAt(100.0f, 0);
		m_Models.ForcedMaterialOverride(nullptr);
		for (size_t i = 0; i < 3; ++i)
			EXPECT_NEAR(drawn[i], c.drawn[i], 1) << c.name << " channel " << i;
	}
}
#endif

TEST_F(HostModelRenderTest, TheBoxFacesAreWoundToFaceOutward)
{
	// Drawn with back faces culled, the box shows its near face: the depth
	// is the one a material drawing both sides leaves.
	IMaterial *culled = m_Materials.MaterialFromText("test/culled", "Other", "\"Unlit\" { }", "test");
	IMaterial *bothSides = m_Materials.MaterialFromText("test/bothsides", "Other", "\"Unlit\" { }", "test");
	ASSERT_NE(culled, nullptr);
	ASSERT_NE(bothSides, nullptr);
	bothSides->SetMaterialVarFlag(MATERIAL_VAR_NOCULL, true);
	for (float distance : {40.0f, 100.0f})
	{
		m_Models.ForcedMaterialOverride(bothSides);
		EXPECT_EQ(DrawBoxAt(distance, 0), std::vector<uint8>(3, 255)) << distance;
		const float nearest = m_flMiddleDepth;
		m_Models.ForcedMaterialOverride(culled);
		EXPECT_EQ(DrawBoxAt(distance, 0), std::vector<uint8>(3, 255)) << distance;
		EXPECT_EQ(m_flMiddleDepth, nearest) << distance;
	}
}

// A model's shadow is its whole box: seen turned and tilted (three faces
// towards the view), the silhouette blackens exactly the pixels the same box
// drawn as the model's hit box covers, placed by the same matrix.
TEST_F(HostModelRenderTest, AModelShadowIsItsWholeBox)
{
	Matrix3x4 place;
	AnglesOriginToMatrix3x4(QAngle(25.0f, 35.0f, 10.0f), Vector(70.0f, 4.0f, -2.0f), place);
	auto covered = [&](auto draw) {
		CViewSetupRecord view;
		view.width = 64;
		view.height = 32;
		m_Materials.ClearColor4ub(255, 255, 255, 255);
		m_View.Push3DView(view, VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH, nullptr, nullptr);
		draw();
		std::string mask;
		for (int y = 0; y < 32; ++y)
		{
			for (int x = 0; x < 64; ++x)
				mask += Pixel(x, y) == std::vector<uint8>(3, 255) ? '.' : '#';
			mask += '\n';
		}
		m_View.PopView(nullptr);
		return mask;
	};
	// The hit box of the box model: -16..16 across, 0..32 up.
	IMaterial *black = m_Materials.MaterialFromText("test/black", "Other", "\"Unlit\" { \"$color\" \"[0 0 0]\" }", "test");
	ASSERT_NE(black, nullptr);
	black->SetMaterialVarFlag(MATERIAL_VAR_NOCULL, true);
	m_Models.ForcedMaterialOverride(black);
	const std::string box = covered([&] { m_Models.DrawHitboxSet(Header(), 0, &place, 1, "models/box.mdl"); });
	m_Models.ForcedMaterialOverride(nullptr);
	ASSERT_NE(box.find('#'), std::string::npos);

	// A renderable without a model: its shadow is its shadow bounds.
	CFakeLeafRenderable renderable;
	renderable.m_Mins.Init(-16.0f, -16.0f, 0.0f);
	renderable.m_Maxs.Init(16.0f, 16.0f, 32.0f);
	renderable.m_RenderToWorld = place;
	const std::string shadow = covered([&] { m_Models.DrawModelShadow(&renderable, 0, 0); });
	EXPECT_EQ(shadow, box);
}

namespace
{
// The first bytes of an ".avi" file: RIFF, "hdrl" list, "avih" with the
// frame count and size.
std::string AviFile(uint32 frames, uint32 width, uint32 height, const char *tag = "avih")
{
	std::string bytes(88, '\0');
	auto put = [&](size_t at, uint32 value) {
		for (int i = 0; i < 4; ++i)
			bytes[at + i] = static_cast<char>(value >> (8 * i));
	};
	bytes.replace(0, 4, "RIFF");
	put(4, 80);
	bytes.replace(8, 4, "AVI ");
	bytes.replace(12, 4, "LIST");
	put(16, 68);
	bytes.replace(20, 4, "hdrl");
	bytes.replace(24, 4, tag);
	put(28, 56);
	put(48, frames);
	put(64, width);
	put(68, height);
	return bytes;
}

class HostAviTest : public ::testing::Test
{
protected:
	void SetUp() override { m_Avi.SetServices(&m_Materials, &m_Files, &m_Journal); }
	CHostMaterialSystem m_Materials;
	CMemoryFileSystem m_Files;
	CHostJournal m_Journal;
	CHostAvi m_Avi;
};
} // namespace

TEST(HostAviHeader, ReadsTheMainHeaderAndRefusesAnythingElse)
{
	HostAviHeader header;
	const std::string good = AviFile(30, 320, 240);
	ASSERT_TRUE(ReadAviHeader(reinterpret_cast<const uint8 *>(good.data()), good.size(), header));
	EXPECT_EQ(header.m_nFrameCount, 30);
	EXPECT_EQ(header.m_nWidth, 320);
	EXPECT_EQ(header.m_nHeight, 240);
	const std::string bad[] = {good.substr(0, 87), AviFile(30, 320, 240, "strh"), AviFile(0, 320, 240),
		AviFile(30, 0, 240), AviFile(30, 320, 0), AviFile(0x80000000u, 320, 240), AviFile(30, 320, 0xFFFFFFFFu)};
	for (const std::string &bytes : bad)
		EXPECT_FALSE(ReadAviHeader(reinterpret_cast<const uint8 *>(bytes.data()), bytes.size(), header));
}

TEST_F(HostAviTest, AVideoShowsACheckerFrameOfItsSizeAndIsJournaled)
{
	m_Files.AddFile("media/intro.avi", AviFile(12, 64, 32) + "movi", "GAME");
	const AVIMaterial_t handle = m_Avi.CreateAVIMaterial("media/intro.avi", "media/intro.avi", "GAME");
	ASSERT_NE(handle, AVIMATERIAL_INVALID);
	EXPECT_EQ(m_Files.OpenFiles(), 0);
	int width = 0, height = 0;
	m_Avi.GetFrameSize(handle, &width, &height);
	EXPECT_EQ(m_Avi.GetFrameCount(handle), 12);
	EXPECT_EQ(width, 64);
	EXPECT_EQ(height, 32);
	IMaterial *material = m_Avi.GetMaterial(handle);
	ASSERT_NE(material, nullptr);
	EXPECT_STREQ(material->GetName(), "media/intro.avi");
	CHostTexture *texture = m_Materials.OwnTexture(m_Materials.FindTexture("_avi/media/intro.avi", "", false));
	ASSERT_NE(texture, nullptr);
	ASSERT_EQ(texture->Width(), 64);
	// Squares of 8 x 4 texels; the shades swap on odd frames.
	auto shade = [&](int x, int y) { return texture->Pixels()[(static_cast<size_t>(y) * 64 + x) * 4]; };
	const uint8 first = shade(0, 0);
	EXPECT_NE(shade(8, 0), first);
	EXPECT_EQ(shade(8, 4), first);
	m_Avi.SetFrame(handle, 1.5f);
	EXPECT_NE(shade(0, 0), first);
	m_Avi.SetFrame(handle, 1.9f); // the same whole frame: not journaled again
	m_Avi.SetFrame(handle, 40.0f);
	m_Avi.SetFrame(handle, std::nanf(""));
	m_Avi.DestroyAVIMaterial(handle);
	m_Avi.DestroyAVIMaterial(handle);
	EXPECT_EQ(m_Avi.GetMaterial(handle), nullptr);
	EXPECT_EQ(m_Avi.OpenVideos(), 0);

	std::vector<std::string> lines;
	for (const CHostJournal::Entry *entry : m_Journal.OfKind("avi"))
		lines.push_back(entry->Field("op") + " " + entry->Field("material") + " " + entry->Field("frames") + "|" +
			entry->Field("size") + "|" + entry->Field("frame"));
	EXPECT_EQ(lines, (std::vector<std::string>{"open media/intro.avi 12|64 32|", "frame media/intro.avi ||1",
		"frame media/intro.avi ||11", "frame media/intro.avi ||0", "close media/intro.avi ||"}));
}

// The largest frame count a header may give: its last frames paint by their
// parity like any other.
TEST_F(HostAviTest, TheLastFramesOfTheLargestCountPaintByTheirParity)
{
	m_Files.AddFile("media/long.avi", AviFile(0x7FFFFFFFu, 64, 32), "GAME");
	const AVIMaterial_t handle = m_Avi.CreateAVIMaterial("media/long.avi", "media/long.avi", "GAME");
	ASSERT_NE(handle, AVIMATERIAL_INVALID);
	CHostTexture *texture = m_Materials.OwnTexture(m_Materials.FindTexture("_avi/media/long.avi", "", false));
	ASSERT_NE(texture, nullptr);
	auto shade = [&](int x, int y) { return texture->Pixels()[(static_cast<size_t>(y) * 64 + x) * 4]; };
	const uint8 even = shade(0, 0);
	// A frame a float holds just below the last, then the last, 2^31 - 2:
	// the far corner is square 14, the texel beside it square 13.
	m_Avi.SetFrame(handle, 2147483520.0f);
	EXPECT_EQ(shade(0, 0), even) << "frame 2147483520 is even";
	m_Avi.SetFrame(handle, 1e10f);
	EXPECT_EQ(shade(63, 31), even) << "the last frame, 2147483646, is even";
	EXPECT_NE(shade(55, 31), even);
	m_Avi.DestroyAVIMaterial(handle);
}

TEST_F(HostAviTest, UnreadableOrEscapingFilesAreRefusedAndAReopenedVideoKeepsItsMaterial)
{
	m_Files.AddFile("media/short.avi", AviFile(12, 64, 32).substr(0, 60), "GAME");
	m_Files.AddFile("secret.avi", AviFile(12, 64, 32), "GAME");
	for (const char *file : {"media/missing.avi", "media/short.avi", "media/../secret.avi", ""})
		EXPECT_EQ(m_Avi.CreateAVIMaterial(file, file, "GAME"), AVIMATERIAL_INVALID) << file;
	ASSERT_EQ(m_Journal.OfKind("avi").size(), 4u);
	EXPECT_EQ(m_Journal.OfKind("avi")[0]->Field("refused"), "1");
	EXPECT_EQ(m_Files.OpenFiles(), 0);

	m_Files.AddFile("media/big.avi", AviFile(3, 4000, 2000), "GAME");
	const AVIMaterial_t first = m_Avi.CreateAVIMaterial("media/big.avi", "media/big.avi", "GAME");
	ASSERT_NE(first, AVIMATERIAL_INVALID);
	IMaterial *material = m_Avi.GetMaterial(first);
	// The checker texture stays small whatever the frame size.
	EXPECT_EQ(m_Materials.OwnTexture(m_Materials.FindTexture("_avi/media/big.avi", "", false))->Width(), 256);
	m_Avi.DestroyAVIMaterial(first);
	const AVIMaterial_t again = m_Avi.CreateAVIMaterial("media/big.avi", "media/big.avi", "GAME");
	EXPECT_EQ(again, first);
	EXPECT_EQ(m_Avi.GetMaterial(again), material);
}
