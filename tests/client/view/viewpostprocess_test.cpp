// The view's post-processing through the host's material system and the
// game's own materials: the draws of each vision chain and of the camera
// effect (materials, targets, viewports and the parameters set), the frame
// copy's scaling, what a missing material or old hardware does, and the
// bloom controller's level.
#include "client/view/viewpostprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/game/zyrbloomcontroller.h"
#include "client/view/rendertargets.h"
#include "client/view/viewrender.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"
#include "engine/itexture.h"
#include "engine/viewsetup.h"
#include "postprocesshost.h"
#include "spewcapture.h"
#include "testpaths.h"

namespace
{
// One draw entry of the host's render journal, kept as text, so the tests compare numbers as the
// journal prints them. Draws() fills it by position: material, target, viewport, then vars, which
// is declared last, after Var().
struct Draw
{
	std::string material, target, viewport;
	std::string Var(const char *name) const
	{
		// The trailing space makes the whole name match: "$pixelsize" would not find "$pixelsizex
		// 0.1". The value then runs up to the next ';', or to the end of the text for the last
		// variable.
		const std::string key = std::string(name) + " ";
		const size_t at = vars.find(key);
		// A parameter that was not set gives a text no expected value equals, so the comparison
		// fails and names the cause.
		if (at == std::string::npos)
			return "(unset)";
		const size_t end = vars.find(';', at);
		return vars.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
	}
	std::string vars;
};

class ViewPostProcessTest : public ::testing::Test
{
protected:
	// A derived fixture passes settings here because the host takes them in its constructor,
	// before this body runs; null leaves the host as it is by default.
	explicit ViewPostProcessTest(const char *const *settings = nullptr) : m_Host(ZYR_SOURCE_DIR "/game", settings)
	{
		// Draws(), Materials() and Copies() read only the journal's "render" entries, so this must
		// be on before a test draws.
		m_Host.Set("host_journal_render", "1");
		m_View.x = 0;
		m_View.y = 0;
		m_View.width = 640;
		m_View.height = 480;
	}
	// Collects the draws in journal order, from the start or the last Clear(). A test that runs
	// several chains must clear between them or count their sum.
	std::vector<Draw> Draws() const
	{
		std::vector<Draw> draws;
		for (const CHostJournal::Entry *entry : m_Host.Journal().OfKind("render"))
		{
			if (entry->Field("op") == "draw")
				draws.push_back(
					{entry->Field("material"), entry->Field("target"), entry->Field("viewport"), entry->Field("vars")});
		}
		return draws;
	}
	std::vector<std::string> Materials() const
	{
		std::vector<std::string> names;
		for (const Draw &draw : Draws())
			names.push_back(draw.material);
		return names;
	}
	int Copies() const
	{
		int copies = 0;
		// The comparison adds 1 for a copy and 0 for every other operation.
		for (const CHostJournal::Entry *entry : m_Host.Journal().OfKind("render"))
			copies += entry->Field("op") == "copy";
		return copies;
	}

	// Declared first, so the host exists before the renderer is built and outlives it on the way
	// down.
	CPostProcessHost m_Host;
	CViewRender m_Render;
	CViewSetupRecord m_View;
};

// Sets a client variable for the test's life.
class CScopedVar
{
public:
	// The old text is copied into m_Old before the body sets the new one, so restoring does not
	// depend on the variable's own buffer. Being a destructor's work, the restore also happens
	// when an ASSERT leaves the test early.
	CScopedVar(ConVar &var, const char *value) : m_Var(var), m_Old(var.GetString()) { var.SetStringValue(value); }
	~CScopedVar() { m_Var.SetStringValue(m_Old.c_str()); }

private:
	ConVar &m_Var;
	std::string m_Old;
};

class ViewPostProcessRefusedTargetsTest : public ViewPostProcessTest
{
protected:
	// Name and value pairs, ended by a null pointer. The array is static, so it is valid while the
	// base constructor reads it.
	static constexpr const char *kRefuse[] = {"host_mat_refuse_hdr_targets", "1", nullptr};
	ViewPostProcessRefusedTargetsTest() : ViewPostProcessTest(kRefuse) {}
};
} // namespace

TEST_F(ViewPostProcessTest, NightVisionDrawsABrightPassSixBlursAndTheCompositeOverTheFrame)
{
	// The chain finds the frame drawn into a viewport of the back buffer and
	// leaves both as they were.
	m_Host.Materials().Viewport(8, 4, 600, 400);
	// m_View says 0 0 640 480, yet the composite below is expected at 8 4 600 400: its viewport
	// comes from the material system's current one and not from the view record.
	m_Render.DrawNightVision(m_View);

	const std::vector<Draw> draws = Draws();
	// One bright pass, six blurs and one composite. It is an ASSERT because the draws are indexed
	// from here on.
	ASSERT_EQ(draws.size(), 8u);
	EXPECT_EQ(draws[0].material, "dev/nightvision_brightpass");
	EXPECT_EQ(draws[0].target, "_rt_SmallHDR0");
	for (int i = 1; i <= 6; ++i)
	{
		const Draw &blur = draws[i];
		EXPECT_EQ(blur.material, "dev/camfx_blur");
		// The two small targets take turns: odd passes read 0 and write 1, even passes the
		// reverse, so a pass never reads the target it writes. After the sixth the result is back
		// in _rt_SmallHDR0, where the bright pass left its own.
		EXPECT_EQ(blur.target, i % 2 ? "_rt_SmallHDR1" : "_rt_SmallHDR0") << i;
		EXPECT_EQ(blur.viewport, "0 0 1024 512");
		EXPECT_EQ(blur.Var("$blurtexture"), i % 2 ? "_rt_SmallHDR0" : "_rt_SmallHDR1") << i;
		EXPECT_EQ(blur.Var("$iteration"), std::to_string(i));
		// One texel of the 1024 x 512 target: 1/1024 = 0.0009765625 and 1/512 = 0.001953125,
		// printed with six significant digits.
		EXPECT_EQ(blur.Var("$pixelsizex"), "0.000976562");
		EXPECT_EQ(blur.Var("$pixelsizey"), "0.00195312");
	}
	EXPECT_EQ(draws[7].material, "dev/nightvision_nv");
	EXPECT_EQ(draws[7].target, "_rt_BackBuffer");
	EXPECT_EQ(draws[7].viewport, "8 4 600 400");
	EXPECT_EQ(draws[7].Var("$bloomlvl"), "10");
	EXPECT_EQ(draws[7].Var("$finalgamma"), "0.5");
	EXPECT_EQ(Copies(), 1);

	int x, y, w, h;
	m_Host.Materials().GetViewport(x, y, w, h);
	// A null render target stands for the back buffer, which the journal writes as
	// "_rt_BackBuffer".
	EXPECT_EQ(m_Host.Materials().GetRenderTarget(), nullptr);
	EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{8, 4, 600, 400}));
}

TEST_F(ViewPostProcessTest, ThermalAndMotionVisionDrawFourQuadsEach)
{
	struct Case
	{
		// The two chains differ only in the last material, so a member pointer runs the same
		// checks on both.
		void (CViewRender::*chain)(const CViewSetupRecord &);
		const char *final;
	};
	const Case cases[] = {{&CViewRender::DrawThermalVision, "dev/thermalvision_tv2"},
		{&CViewRender::DrawMotionVision, "dev/motionvision"}};
	for (const Case &c : cases)
	{
		// Without this the second chain's entries would follow the first's and the count would be
		// 8, not 4.
		m_Host.Journal().Clear();
		(m_Render.*c.chain)(m_View);
		const std::vector<Draw> draws = Draws();
		ASSERT_EQ(draws.size(), 4u) << c.final;
		EXPECT_EQ(Materials(), (std::vector<std::string>{"dev/nightvision_brightpass", "dev/zyr_gaussx",
								   "dev/zyr_gaussy", c.final}));
		// The horizontal pass goes from target 0 to 1 and the vertical one back to 0. Each is
		// checked for the texel size along its own axis.
		EXPECT_EQ(draws[1].target, "_rt_SmallHDR1");
		EXPECT_EQ(draws[1].Var("$fbtexture"), "_rt_SmallHDR0");
		EXPECT_EQ(draws[1].Var("$pixelsizex"), "0.000976562");
		EXPECT_EQ(draws[2].target, "_rt_SmallHDR0");
		EXPECT_EQ(draws[2].Var("$fbtexture"), "_rt_SmallHDR1");
		EXPECT_EQ(draws[2].Var("$pixelsizey"), "0.00195312");
		EXPECT_EQ(draws[3].target, "_rt_BackBuffer");
		EXPECT_EQ(draws[3].viewport, "0 0 640 480");
	}
}

TEST_F(ViewPostProcessTest, TheCameraEffectBlursFourTimesAndTakesTheBloomLevelFromTheControllerWhenThereIsOne)
{
	// 0.75 and 1.25 are exact in binary, so they come back from the journal as the same text.
	CScopedVar level(mat_R8BloomLvl, "0.75");
	CScopedVar gamma(mat_R8BloomGamma, "1.25");
	m_Render.DrawCameraEffect(m_View);
	std::vector<Draw> draws = Draws();
	ASSERT_EQ(draws.size(), 6u);
	EXPECT_EQ(Materials(), (std::vector<std::string>{"dev/camfx_brightpass", "dev/camfx_blur", "dev/camfx_blur",
							   "dev/camfx_blur", "dev/camfx_blur", "dev/camfx_camera"}));
	for (int i = 1; i <= 4; ++i)
		EXPECT_EQ(draws[i].Var("$iteration"), std::to_string(i));
	EXPECT_EQ(draws[5].Var("$bloomlvl"), "0.75");
	EXPECT_EQ(draws[5].Var("$finalgamma"), "1.25");
	// The last draw works in texels of the 640 x 480 frame, not of the small targets: 1/640 =
	// 0.0015625 and 1/480 = 0.00208333.
	EXPECT_EQ(draws[5].Var("$pixelsizex"), "0.0015625");
	EXPECT_EQ(draws[5].Var("$pixelsizey"), "0.00208333");

	// A controller at 0 wins over the variable; gone, the variable is back.
	auto *controller = new C_ZyrBloomController;
	// Zero tells "there is a controller" apart from "its level is not zero": a test of the value
	// alone would fall back to 0.75.
	controller->m_BloomAmount = 0.0f;
	m_Host.Journal().Clear();
	m_Render.DrawCameraEffect(m_View);
	// The composite is the last draw of the chain, hence back().
	EXPECT_EQ(Draws().back().Var("$bloomlvl"), "0");
	// Nothing registers or removes the controller by hand: constructing it is enough for the
	// effect to find it, and deleting it enough to lose it.
	delete controller;
	m_Host.Journal().Clear();
	m_Render.DrawCameraEffect(m_View);
	EXPECT_EQ(Draws().back().Var("$bloomlvl"), "0.75");
}

TEST_F(ViewPostProcessTest, TheBlurKeepsThePixelSizesTheNightChainSetUntilTheCameraEffectSetsThemAgain)
{
	// Parameters stay on the shared material after the draw, so looking it up by name shows what
	// the last of the six blurs left, $iteration 6 included.
	m_Render.DrawNightVision(m_View);
	IMaterial *blur = m_Host.Materials().FindMaterial("dev/camfx_blur", "Other textures", true, nullptr);
	ASSERT_NE(blur, nullptr);
	bool found = false;
	EXPECT_FLOAT_EQ(blur->FindVar("$pixelsizex", &found)->GetFloatValue(), 1.0f / 1024.0f);
	EXPECT_FLOAT_EQ(blur->FindVar("$pixelsizey", &found)->GetFloatValue(), 1.0f / 512.0f);
	EXPECT_FLOAT_EQ(blur->FindVar("$iteration", &found)->GetFloatValue(), 6.0f);
}

TEST_F(ViewPostProcessTest, AMissingMaterialIsReportedAndLeavesTheFrameAsDrawn)
{
	// A material system without the game's files.
	CPostProcessHost bare(nullptr);
	bare.Set("host_journal_render", "1");
	bare.Materials().ClearColor4ub(10, 20, 30, 255);
	bare.Materials().ClearBuffers(true, true);
	// Four bytes for each of the 640 x 480 pixels, as the RGBA8888 reads need. The clear colour is
	// not black, so a frame blacked out by an effect would differ.
	std::vector<uint8> before(640 * 480 * 4), after(640 * 480 * 4);
	bare.Materials().ReadPixels(0, 0, 640, 480, before.data(), IMAGE_FORMAT_RGBA8888);
	// Drops what the set-up above may have recorded, so that an entry found later can only come
	// from the effects.
	bare.Journal().Clear();
	CSpewCapture spew;
	m_Render.DrawNightVision(m_View);
	m_Render.DrawThermalVision(m_View);
	m_Render.DrawMotionVision(m_View);
	m_Render.DrawCameraEffect(m_View);
	m_Render.DrawIllustrationEffect(m_View);
	// One message for each of the five calls, in call order; the illustration effect has its own
	// text.
	EXPECT_EQ(spew.Text(SPEW_MESSAGE), "Fuck me...\nFuck me...\nFuck me...\nFuck me...\nFuck!\n");
	EXPECT_TRUE(bare.Journal().OfKind("render").empty());
	bare.Materials().ReadPixels(0, 0, 640, 480, after.data(), IMAGE_FORMAT_RGBA8888);
	EXPECT_EQ(before, after);
}

TEST_F(ViewPostProcessTest, WithoutVersion2PixelShadersNothingRunsAndNothingIsSaid)
{
	// The level is lowered after the fixture has built the host, so the effects have to look at it
	// when they are called.
	m_Host.Set("host_mat_dxlevel", "81");
	CSpewCapture spew;
	m_Render.DrawNightVision(m_View);
	m_Render.DrawThermalVision(m_View);
	m_Render.DrawCameraEffect(m_View);
	m_Render.DrawIllustrationEffect(m_View);
	EXPECT_TRUE(m_Host.Journal().OfKind("render").empty());
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(ViewPostProcessTest, TheSmallTargetsAreMadeAtTheirSizeAndFormat)
{
	for (ITexture *target : {GetSmallHdrTarget0(), GetSmallHdrTarget1()})
	{
		ASSERT_NE(target, nullptr);
		// Compared as one vector, so a failure prints width, height and format together.
		EXPECT_EQ((std::vector<int>{target->GetActualWidth(), target->GetActualHeight(), target->GetImageFormat()}),
			(std::vector<int>{1024, 512, IMAGE_FORMAT_RGBA16161616}));
	}
}

TEST_F(ViewPostProcessRefusedTargetsTest, TheChainsRunAtTheTenByTenFallback)
{
	for (ITexture *target : {GetSmallHdrTarget0(), GetSmallHdrTarget1()})
	{
		ASSERT_NE(target, nullptr);
		EXPECT_EQ((std::vector<int>{target->GetActualWidth(), target->GetActualHeight(), target->GetImageFormat()}),
			(std::vector<int>{10, 10, IMAGE_FORMAT_RGB565}));
	}
	m_Render.DrawNightVision(m_View);
	m_Render.DrawMotionVision(m_View);
	const std::vector<Draw> draws = Draws();
	// Eight night vision draws and four motion vision draws, with the journal not cleared in
	// between.
	ASSERT_EQ(draws.size(), 12u);
	for (const Draw &draw : draws)
	{
		// The composites go to the full-size back buffer; every other draw must cover just the 10
		// x 10 it really has, not the 1024 x 512 asked for.
		if (draw.target != "_rt_BackBuffer")
		{
			EXPECT_EQ(draw.viewport, "0 0 10 10") << draw.material;
		}
	}
	// The first blur: 1/10, so the texel size comes from the texture's actual width and not from a
	// constant.
	EXPECT_EQ(draws[1].Var("$pixelsizex"), "0.1");
}

TEST_F(ViewPostProcessTest, TheIllustrationEffectCopiesTheFrameAndDrawsItsMaterial)
{
	m_Render.DrawIllustrationEffect(m_View);
	EXPECT_EQ(Materials(), std::vector<std::string>{"dev/expose"});
	// The frame is copied once even though there is a single draw.
	EXPECT_EQ(Copies(), 1);
}

TEST_F(ViewPostProcessTest, TheFrameCopyScalesAndClampsIntoASmallerTexture)
{
	// A 1280 x 960 target copied into the 640 x 480 full-frame texture.
	ITexture *big = m_Host.Materials().CreateNamedRenderTargetTexture("_rt_Big", 1280, 960, 0,
		IMAGE_FORMAT_RGBA8888, 0, 0, 0);
	// The current target is the copy's source, which makes the scale 640/1280 = 480/960 = 0.5.
	m_Host.Materials().SetRenderTarget(big);
	struct Case
	{
		Rect_t in;
		bool full;
		Rect_t out;
	};
	// First case: 401 x 301 halves to 200.5 x 150.5 and the fractions are dropped. Second: 400 x
	// 400 halves to 200 x 200 at 600, 450, where only 40 x 30 of the texture is left. Third: with
	// the full flag the rectangle is kept unscaled.
	const Case cases[] = {
		{{100, 50, 401, 301}, false, {50, 25, 200, 150}},
		{{1200, 900, 400, 400}, false, {600, 450, 40, 30}},
		{{100, 50, 401, 301}, true, {100, 50, 401, 301}},
	};
	for (const Case &c : cases)
	{
		Rect_t actual{};
		CopyFrameToFullFrameTexture(0, c.in.x, c.in.y, c.in.width, c.in.height, c.full, &actual);
		EXPECT_EQ((std::vector<int>{actual.x, actual.y, actual.width, actual.height}),
			(std::vector<int>{c.out.x, c.out.y, c.out.width, c.out.height}));
	}
	// The copy also makes the texture the material system's frame buffer copy for that index.
	EXPECT_EQ(m_Host.Materials().GetFrameBufferCopyTexture(0), GetFullFrameTexture(0));

	// No larger than the texture: copied as it is.
	m_Host.Materials().SetRenderTarget(nullptr);
	Rect_t actual{};
	CopyFrameToFullFrameTexture(0, 10, 20, 30, 40, false, &actual);
	EXPECT_EQ((std::vector<int>{actual.x, actual.y, actual.width, actual.height}), (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(ViewPostProcessTest, ResetToneMappingSetsTheScale)
{
	// Starts away from 1, so the check cannot pass on a scale nobody touched.
	const float quarter[3] = {0.25f, 0.25f, 0.25f};
	m_Host.Materials().SetToneMappingScaleLinear(quarter);
	ResetToneMapping(1.0f);
	float scale[3];
	m_Host.Materials().GetToneMappingScaleLinear(scale);
	EXPECT_EQ((std::vector<float>{scale[0], scale[1], scale[2]}), (std::vector<float>{1.0f, 1.0f, 1.0f}));
}
