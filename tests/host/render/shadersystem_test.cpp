// The material system running the shader library (visionfx_shaders.so):
// loading and listing it, a material's life with a library shader, and the
// host's programs drawing pixels.
#include "host/render/shadersystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/render/materialsystem.h"
#include "rendersetting.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/checksum_md5.h"

#ifdef ZYR_SHADER_LIBRARY
namespace
{
class HostShaderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_Materials.SetHardwareConfig(&m_Config);
		ASSERT_TRUE(m_Materials.LoadShaderLibrary(ZYR_SHADER_LIBRARY));
	}

	CHostMaterial *Material(const char *name, const std::string &text)
	{
		return m_Materials.MaterialFromText(name, "Other textures", text.c_str(), name);
	}
	// A 16 x 16 RGBA8888 target, black but for what the test writes.
	CHostTexture *Target(const char *name, int width = 16, int height = 16)
	{
		ITexture *target = m_Materials.CreateNamedRenderTargetTexture(name, width, height, 0, IMAGE_FORMAT_RGBA8888,
			0, 0, 0);
		return m_Materials.OwnTexture(target);
	}
	// Draws a material over the whole of a target.
	void DrawInto(CHostTexture *target, IMaterial *material)
	{
		m_Materials.PushRenderTargetAndViewport(target, 0, 0, target->Width(), target->Height());
		m_Materials.DrawFullScreenQuad(material);
		m_Materials.PopRenderTargetAndViewport();
	}
	static std::string Md5(const std::vector<uint8> &bytes)
	{
		MD5Context_t context;
		MD5_Init(&context);
		MD5_Update(&context, bytes.data(), static_cast<int>(bytes.size()));
		uint8 digest[MD5_DIGEST_LENGTH];
		MD5_Final(digest, &context);
		return MD5_ToHexText(digest, MD5_DIGEST_LENGTH);
	}

	CHostMaterialSystemHardwareConfig m_Config;
	CHostMaterialSystem m_Materials{64, 48};
};
} // namespace

TEST_F(HostShaderTest, TheLibraryLoadsAndListsItsShaders)
{
	CHostShaderSystem &shaders = m_Materials.ShaderSystem();
	ASSERT_TRUE(shaders.IsLoaded());
	ASSERT_EQ(shaders.Shaders().size(), 14u);
	EXPECT_STREQ(shaders.Shaders()[0]->GetShaderName(), "zyr_camfx_blur");
	EXPECT_STREQ(shaders.Shaders()[13]->GetShaderName(), "zyrkaven_motionvision_modelshader");
	EXPECT_EQ(shaders.FindShader("ZYR_GAUSSX"), shaders.Shaders()[3]);
	EXPECT_FALSE(m_Materials.LoadShaderLibrary(ZYR_SHADER_LIBRARY));
	shaders.UnloadLibrary();
	EXPECT_FALSE(shaders.IsLoaded());
	CSpewCapture spew;
	EXPECT_FALSE(m_Materials.LoadShaderLibrary("/nonexistent/visionfx_shaders.so"));
	EXPECT_NE(spew.Text().find("Could not load the shader library /nonexistent/visionfx_shaders.so"),
		std::string::npos);
}

// The recorded half runs on the first draw and after a variable changes;
// the dynamic half on every draw. Instance set-up turns a texture
// parameter naming a target into that target; parameters the material
// lacks read their defaults.
TEST_F(HostShaderTest, AMaterialRecordsOnceUntilAVariableChanges)
{
	CHostTexture *source = Target("_rt_Source");
	CHostTexture *dest = Target("_rt_Dest");
	CHostMaterial *bright = Material("dev/bright", "\"zyr_camfx_brightpass\" { \"$fbtexture\" \"_rt_Source\" }");
	ASSERT_NE(bright, nullptr);
	CHostShaderSystem &shaders = m_Materials.ShaderSystem();
	EXPECT_EQ(shaders.RecordCount(bright), 0);
	DrawInto(dest, bright);
	EXPECT_EQ(shaders.RecordCount(bright), 1);
	bool found = false;
	IMaterialVar *fb = bright->FindVar("$fbtexture", &found, false);
	EXPECT_EQ(fb->GetTextureValue(), source);
	// "$BPCONTRAST" lacked: its default 1.55 reaches pixel register 0.
	EXPECT_FLOAT_EQ(shaders.LastInputs().m_PixelConstants[0][2], 1.55f);
	ASSERT_NE(shaders.Snapshot(bright), nullptr);
	EXPECT_EQ(shaders.Snapshot(bright)->m_PixelProgram, "zyrkaven_camfx_brightpass_ps20");
	EXPECT_FALSE(shaders.Snapshot(bright)->m_bDepthTest);

	DrawInto(dest, bright);
	EXPECT_EQ(shaders.RecordCount(bright), 1);
	bright->FindVar("$pixelsizex", &found, false)->SetFloatValue(0.25f);
	DrawInto(dest, bright);
	EXPECT_EQ(shaders.RecordCount(bright), 2);
	EXPECT_FLOAT_EQ(shaders.LastInputs().m_PixelConstants[0][0], 0.25f);
	DrawInto(dest, bright);
	EXPECT_EQ(shaders.RecordCount(bright), 2);
}

// Below DirectX level 80 a library material draws as "Wireframe".
TEST_F(HostShaderTest, OldHardwareDrawsTheWireframeFallback)
{
	CScopedSetting level("host_mat_dxlevel", "79");
	CHostMaterial *blur = Material("dev/oldblur", "\"zyr_camfx_blur\" { }");
	DrawInto(Target("_rt_Old"), blur);
	EXPECT_STREQ(blur->GetShaderName(), "Wireframe");
}

// The separable Gaussian spreads one white texel over nine with the
// kernel's weights, across in x and down in y.
TEST_F(HostShaderTest, TheGaussianPairSpreadsATexelByTheKernel)
{
	CHostTexture *a = Target("_rt_A");
	CHostTexture *b = Target("_rt_B");
	uint8 *centre = &a->Pixels()[(8 * 16 + 8) * 4];
	centre[0] = centre[1] = centre[2] = centre[3] = 255;
	IMaterial *x = Material("dev/gx", "\"zyr_gaussx\" { \"$fbtexture\" \"_rt_A\" \"$pixelsizex\" \"0.0625\" }");
	IMaterial *y = Material("dev/gy", "\"zyr_gaussy\" { \"$fbtexture\" \"_rt_B\" \"$pixelsizey\" \"0.0625\" }");
	DrawInto(b, x);
	DrawInto(a, y);
	const int weights[5] = {58, 50, 31, 14, 4};
	for (int d = -4; d <= 4; ++d)
	{
		SCOPED_TRACE(d);
		const int w = weights[d < 0 ? -d : d];
		EXPECT_EQ(b->Pixels()[(8 * 16 + 8 + d) * 4], w);
		// Through both passes: the product of the two weights.
		const float both = 255.0f * (w / 255.0f) * (58 / 255.0f);
		EXPECT_NEAR(a->Pixels()[((8 + d) * 16 + 8) * 4], both, 1.0f);
	}
	EXPECT_EQ(b->Pixels()[(8 * 16 + 3) * 4], 0);
	EXPECT_EQ(b->Pixels()[(7 * 16 + 8) * 4], 0);
}

// A program the host lacks is named once; its draws change no pixel.
TEST_F(HostShaderTest, AnUnknownProgramIsReportedOnceAndDrawsNothing)
{
	CHostTexture *target = Target("_rt_Unknown");
	IMaterial *pass = Material("dev/pptest", "\"ZYR_PPTest\" { }");
	CHostShaderSystem &shaders = m_Materials.ShaderSystem();
	// Recorded with a made-up program name.
	DrawInto(target, pass);
	HostShaderSnapshot *snapshot = const_cast<HostShaderSnapshot *>(shaders.Snapshot(static_cast<CHostMaterial *>(pass)));
	ASSERT_NE(snapshot, nullptr);
	snapshot->m_PixelProgram = "zyrkaven_missing_ps20";
	for (uint8 &byte : target->Pixels())
		byte = 7;
	CSpewCapture spew;
	DrawInto(target, pass);
	DrawInto(target, pass);
	EXPECT_EQ(spew.Text(), "Shader program \"zyrkaven_missing_ps20\" is not one the host has; its draws make no pixels\n");
	for (uint8 byte : target->Pixels())
		ASSERT_EQ(byte, 7);
}

// The vision composites draw the same pixels on one rasteriser thread and
// on eight, and the noise, gradient and scan-line textures shape them.
TEST_F(HostShaderTest, VisionCompositesAreTheSameOnOneAndEightThreads)
{
	CHostTexture *frame = Target("_rt_Frame", 64, 48);
	for (size_t i = 0; i < frame->Pixels().size(); ++i)
		frame->Pixels()[i] = static_cast<uint8>((i * 37) % 251);
	const char *const materials[] = {
		"\"zyr_nightvision_nv\" { \"$fbtexture\" \"_rt_Frame\" \"$blurtexture\" \"_rt_Frame\" \"$bloomlvl\" \"10\" \"$finalgamma\" \"0.5\" }",
		"\"zyr_thermalvison_tv\" { \"$fbtexture\" \"_rt_Frame\" \"$blurtexture\" \"_rt_Frame\" }",
		"\"zyr_motionvision\" { \"$fbtexture\" \"_rt_Frame\" \"$blurtexture\" \"_rt_Frame\" }",
		"\"zyr_camfx_camera\" { \"$fbtexture\" \"_rt_Frame\" \"$blurtexture\" \"_rt_Frame\" }",
	};
	int index = 0;
	std::vector<std::string> md5s;
	for (const char *text : materials)
	{
		SCOPED_TRACE(text);
		const std::string name = "dev/composite" + std::to_string(index++);
		IMaterial *material = Material(name.c_str(), text);
		std::string md5[2];
		for (int run = 0; run < 2; ++run)
		{
			CScopedSetting threads("host_render_threads", run ? "8" : "1");
			m_Materials.PushRenderTargetAndViewport(nullptr, 0, 0, 64, 48);
			m_Materials.ClearColor4ub(0, 0, 0, 255);
			m_Materials.ClearBuffers(true, true);
			m_Materials.DrawFullScreenQuad(material);
			m_Materials.PopRenderTargetAndViewport();
			md5[run] = Md5(m_Materials.BackBuffer().Pixels());
		}
		EXPECT_EQ(md5[0], md5[1]);
		md5s.push_back(md5[0]);
		// Something was drawn.
		int lit = 0;
		for (size_t i = 0; i < m_Materials.BackBuffer().Pixels().size(); i += 4)
			lit += m_Materials.BackBuffer().Pixels()[i + 1] != 0;
		EXPECT_GT(lit, 0);
	}
	// The pictures are pinned: the programs' arithmetic is part of what
	// the frame's pixels promise.
	EXPECT_EQ(md5s, (std::vector<std::string>{"ea4d92d49724f72aa8d8f014c18f6180", "7389a1a56ebe42eefd0d7f70796c054d",
					   "577af4bf3fb14d99f61e0b4c28f7243e", "77afb101bf957f76794b1dbc0e218115"}));
}
#endif
