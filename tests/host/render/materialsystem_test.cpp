// The host's material system: materials from .tmat files and key values,
// their variables, textures from TGA files, render targets in their formats,
// the target and viewport stack, clears and pixel reads, and the hardware
// answers of the host's settings.
#include "host/render/materialsystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "host/core/hostfilesystem.h"
#include "host/core/journal.h"
#include "spewcapture.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/tgawriter.h"
#include "tier1/utlbytebuffer.h"
#include "vstdlib/cvar.h"

namespace
{
class HostMaterialSystemTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/zyr_hostmaterials_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_Dir = pattern;
		std::filesystem::create_directories(m_Dir / "materials" / "dev");
		ASSERT_TRUE(m_Files.AddSearchPath(m_Dir.c_str(), "GAME"));
		m_Materials.SetFileSystem(&m_Files);
		m_Materials.SetHardwareConfig(&m_Config);
	}
	void TearDown() override { std::filesystem::remove_all(m_Dir); }
	void Write(const std::string &name, const std::string &bytes)
	{
		std::ofstream(m_Dir / name, std::ios::binary) << bytes;
	}
	// A TGA file of width x height RGBA pixels, all of one colour.
	void WriteTga(const std::string &name, int width, int height, const uint8 rgba[4])
	{
		std::vector<uint8> pixels;
		for (int i = 0; i < width * height; ++i)
			pixels.insert(pixels.end(), rgba, rgba + 4);
		CUtlByteBuffer buffer;
		ASSERT_TRUE(TgaWriter_WriteToBuffer(pixels.data(), buffer, width, height, IMAGE_FORMAT_RGBA8888,
			IMAGE_FORMAT_BGRA8888));
		Write(name, std::string(static_cast<const char *>(buffer.Base()), buffer.TellPut()));
	}

	std::filesystem::path m_Dir;
	CHostFileSystem m_Files;
	CHostMaterialSystemHardwareConfig m_Config;
	CHostMaterialSystem m_Materials;
};

// Sets one of the material system's settings for the test's life.
class CScopedSetting
{
public:
	CScopedSetting(const char *name, const char *value)
		: m_bRegistered((CHostMaterialSystemHardwareConfig::RegisterSettings(true), true)),
		  m_pVar(GetCVarIF()->FindVar(name))
	{
		EXPECT_NE(m_pVar, nullptr) << name;
		if (m_pVar)
		{
			m_Old = m_pVar->GetString();
			m_pVar->SetStringValue(value);
		}
	}
	~CScopedSetting()
	{
		if (m_pVar)
			m_pVar->SetStringValue(m_Old.c_str());
		CHostMaterialSystemHardwareConfig::RegisterSettings(false);
	}

private:
	bool m_bRegistered;
	ConVar *m_pVar;
	std::string m_Old;
};
} // namespace

TEST_F(HostMaterialSystemTest, ReadsAMaterialFileWithTypedVariables)
{
	const uint8 red[4] = {255, 0, 0, 255};
	WriteTga("materials/dev/red.tga", 4, 2, red);
	Write("materials/dev/glass.tmat", "\"Unlit\"\n{\n"
									  "\t\"$basetexture\" \"dev/red\"\n"
									  "\t\"$color\" \"[1 0.5 0]\"\n"
									  "\t\"$tint\" \"{255 0 51}\"\n"
									  "\t\"$alpha\" \"0.25\"\n"
									  "\t\"$frame\" \"3\"\n"
									  "\t\"$crackmaterial\" \"glass/crack\"\n"
									  "}\n");
	IMaterial *material = m_Materials.FindMaterial("dev/glass", "World textures", true, nullptr);
	ASSERT_NE(material, nullptr);
	EXPECT_STREQ(material->GetShaderName(), "Unlit");
	EXPECT_STREQ(material->GetTextureGroupName(), "World textures");
	EXPECT_EQ(material, m_Materials.FindMaterial("DEV/GLASS", "Other textures", true, nullptr));

	struct Case
	{
		const char *name;
		MaterialVarType_t type;
		const char *described;
	};
	const Case cases[] = {
		{"$basetexture", MATERIAL_VAR_TYPE_TEXTURE, "dev/red"},
		{"$color", MATERIAL_VAR_TYPE_VECTOR, "[1 0.5 0]"},
		{"$tint", MATERIAL_VAR_TYPE_VECTOR, "[1 0 0.2]"},
		{"$alpha", MATERIAL_VAR_TYPE_FLOAT, "0.25"},
		{"$frame", MATERIAL_VAR_TYPE_INT, "3"},
		{"$crackmaterial", MATERIAL_VAR_TYPE_STRING, "glass/crack"},
	};
	for (const Case &c : cases)
	{
		bool found = false;
		IMaterialVar *var = material->FindVar(c.name, &found, false);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_TRUE(found) << c.name;
		EXPECT_EQ(var->GetType(), c.type) << c.name;
		EXPECT_EQ(static_cast<CHostMaterialVar *>(var)->Describe(), c.described) << c.name;
	}
	EXPECT_EQ(material->GetMappingWidth(), 4);
	EXPECT_EQ(material->GetMappingHeight(), 2);
}

TEST_F(HostMaterialSystemTest, AMissingVariableIsUndefinedUntilSetAndWarnsWhenAsked)
{
	Write("materials/dev/plain.tmat", "\"Modulate\" { }\n");
	IMaterial *material = m_Materials.FindMaterial("dev/plain", "Other textures", true, nullptr);
	ASSERT_NE(material, nullptr);
	CSpewCapture spew;
	bool found = true;
	IMaterialVar *var = material->FindVar("$eyevec", &found, true);
	ASSERT_NE(var, nullptr);
	EXPECT_FALSE(found);
	EXPECT_EQ(var->GetType(), MATERIAL_VAR_TYPE_UNDEFINED);
	EXPECT_EQ(spew.Text(), "Material \"dev/plain\" has no variable \"$eyevec\"\n");

	const float eye[4] = {0.0f, 1.0f, 0.0f, 3.0f};
	var->SetVecValue(eye, 4);
	EXPECT_EQ(material->FindVar("$eyevec", &found, false), var);
	EXPECT_TRUE(found);
	EXPECT_EQ(var->VectorSize(), 4);
	float back[4];
	var->GetVecValue(back, 4);
	EXPECT_EQ(back[3], 3.0f);
	EXPECT_EQ(material->FindVar("", &found, true), nullptr);
}

TEST(HostMaterialVar, SettersChangeTheTypeAndReadsConvert)
{
	CHostMaterialVar var("$v");
	var.SetIntValue(7);
	EXPECT_EQ(var.GetType(), MATERIAL_VAR_TYPE_INT);
	EXPECT_EQ(var.GetFloatValue(), 7.0f);
	float vec[4] = {9, 9, 9, 9};
	var.GetVecValue(vec, 3);
	EXPECT_EQ(vec[2], 7.0f);

	var.SetVecValue(1.0f, 2.0f, 3.0f);
	EXPECT_EQ(var.GetType(), MATERIAL_VAR_TYPE_VECTOR);
	EXPECT_EQ(var.VectorSize(), 3);
	EXPECT_EQ(var.GetIntValue(), 1);
	var.GetVecValue(vec, 4);
	EXPECT_EQ(vec[3], 0.0f); // past the vector's size

	const float matrix[16] = {1, 0, 0, 0.5f, 0, 1, 0, 0.25f, 0, 0, 1, 0, 0, 0, 0, 1};
	var.SetMatrixValue(matrix);
	EXPECT_EQ(var.GetType(), MATERIAL_VAR_TYPE_MATRIX);
	EXPECT_EQ(var.VectorSize(), 0);
	float back[16];
	var.GetMatrixValue(back);
	EXPECT_EQ(back[3], 0.5f);
	EXPECT_EQ(back[7], 0.25f);
	EXPECT_EQ(var.GetFloatValue(), 0.0f);
}

TEST_F(HostMaterialSystemTest, TexturesVariablesHoldAreCounted)
{
	ITexture *target = m_Materials.CreateNamedRenderTargetTexture("_rt_Test", 8, 8, 0, IMAGE_FORMAT_RGBA8888, 1,
		0, 0);
	ASSERT_NE(target, nullptr);
	auto *own = static_cast<CHostTexture *>(target);
	EXPECT_EQ(own->References(), 1);
	{
		CHostMaterialVar var("$basetexture");
		var.SetTextureValue(target);
		EXPECT_EQ(own->References(), 2);
		EXPECT_EQ(var.GetTextureValue(), target);
		var.SetFloatValue(1.0f); // the texture is let go
		EXPECT_EQ(own->References(), 1);
		var.SetTextureValue(target);
	}
	EXPECT_EQ(own->References(), 1);
}

TEST_F(HostMaterialSystemTest, BuildsAMaterialFromKeyValuesWithItsShader)
{
	KeyValues *keyValues = new KeyValues("Refract");
	keyValues->WriteString("$refractamount", "0.8");
	IMaterial *material = m_Materials.CreateMaterial("thermoptic", keyValues);
	keyValues->Destroy();
	ASSERT_NE(material, nullptr);
	EXPECT_EQ(static_cast<CHostMaterial *>(material)->References(), 1);
	EXPECT_STREQ(material->GetShaderName(), "Refract");
	EXPECT_TRUE(material->NeedsPowerOfTwoFrameBufferTexture());
	bool found = false;
	EXPECT_EQ(material->FindVar("$refractamount", &found, false)->GetFloatValue(), 0.8f);
	material->SetMaterialVarFlag(MATERIAL_VAR_MODEL, true);
	material->SetMaterialVarFlag(MATERIAL_VAR_NO_DECALS, true);
	EXPECT_TRUE(material->GetMaterialVarFlag(MATERIAL_VAR_MODEL));
	EXPECT_FALSE(material->GetMaterialVarFlag(MATERIAL_VAR_NOFOG));
	EXPECT_EQ(m_Materials.FindMaterial("thermoptic", "Other textures", false, nullptr), material);
}

TEST_F(HostMaterialSystemTest, MissingAndBadMaterialsAndTexturesAnswerNullWithAMessage)
{
	Write("materials/dev/broken.tmat", "\"Unlit\" { \"$a\" ");
	Write("materials/dev/broken.tga", "not a tga");
	struct Case
	{
		const char *name;
		bool complain;
		const char *message;
	};
	const Case materials[] = {
		{"dev/missing", true, "Material \"dev/missing\" not found\n"},
		{"dev/missing", false, ""},
		{"../secret", true, ""},
	};
	for (const Case &c : materials)
	{
		CSpewCapture spew;
		EXPECT_EQ(m_Materials.FindMaterial(c.name, "Other textures", c.complain, nullptr), nullptr) << c.name;
		EXPECT_EQ(spew.Text(), c.message) << c.name;
	}
	{
		CSpewCapture spew;
		EXPECT_EQ(m_Materials.FindMaterial("dev/missing", "Other textures", true, "[hud] "), nullptr);
		EXPECT_EQ(spew.Text(), "[hud] Material \"dev/missing\" not found\n");
	}
	{
		CSpewCapture spew;
		EXPECT_EQ(m_Materials.FindTexture("dev/broken", "Other textures", true), nullptr);
		EXPECT_EQ(spew.Text(), "Texture \"dev/broken\": materials/dev/broken.tga is not a usable TGA image\n"
							   "Texture \"dev/broken\" not found\n");
	}
	EXPECT_EQ(m_Materials.MaterialCount(), 0);
}

TEST_F(HostMaterialSystemTest, TheEngineTargetsFollowTheBackBuffer)
{
	ASSERT_TRUE(m_Materials.SetBackBufferSize(320, 240));
	struct Case
	{
		const char *name;
		int width, height;
	};
	const Case cases[] = {
		{"_rt_FullFrameFB", 320, 240},
		{"_rt_FullFrameFB3", 320, 240},
		{"_rt_PowerOfTwoFB", 512, 256},
		{"_rt_WaterRefraction", 512, 256},
		{"_rt_SmallFB1", 80, 60},
		{"_rt_TeenyFB2", 32, 32},
		{"_rt_Camera", 256, 256},
	};
	for (const Case &c : cases)
	{
		ITexture *texture = m_Materials.FindTexture(c.name, "RenderTargets", true);
		ASSERT_NE(texture, nullptr) << c.name;
		EXPECT_TRUE(texture->IsRenderTarget());
		EXPECT_EQ(texture->GetActualWidth(), c.width) << c.name;
		EXPECT_EQ(texture->GetActualHeight(), c.height) << c.name;
	}
	ITexture *full = m_Materials.FindTexture("_rt_FullFrameFB", "RenderTargets", true);
	EXPECT_FALSE(m_Materials.SetBackBufferSize(15, 240));
	EXPECT_FALSE(m_Materials.SetBackBufferSize(640, 8193));
	ASSERT_TRUE(m_Materials.SetBackBufferSize(640, 480));
	EXPECT_EQ(m_Materials.FindTexture("_rt_FullFrameFB", "RenderTargets", true), full);
	EXPECT_EQ(full->GetActualWidth(), 640);
}

TEST_F(HostMaterialSystemTest, SmallHdrTargetIsMadeOrRefusedAndTheFallbackIsTenByTen)
{
	ITexture *hdr = m_Materials.CreateNamedRenderTargetTexture("_rt_SmallHDR0", 1024, 512, 0,
		IMAGE_FORMAT_RGBA16161616, 2, TEXTURE_FLAG_POINT_SAMPLE, 0);
	ASSERT_NE(hdr, nullptr);
	EXPECT_EQ(hdr->GetActualWidth(), 1024);
	EXPECT_EQ(hdr->GetActualHeight(), 512);
	EXPECT_EQ(hdr->GetImageFormat(), IMAGE_FORMAT_RGBA16161616);
	EXPECT_EQ(static_cast<CHostTexture *>(hdr)->Pixels().size(), 1024u * 512u * 8u);
	EXPECT_EQ(m_Materials.FindTexture("_rt_SmallHDR0", "RenderTargets", true), hdr);

	CScopedSetting refuse("host_mat_refuse_hdr_targets", "1");
	EXPECT_EQ(m_Materials.CreateNamedRenderTargetTexture("_rt_SmallHDR1", 1024, 512, 0, IMAGE_FORMAT_RGBA16161616,
				  2, TEXTURE_FLAG_POINT_SAMPLE, 0),
		nullptr);
	ITexture *fallback = m_Materials.CreateNamedRenderTargetTexture("_rt_SmallHDR1", 10, 10, 0,
		IMAGE_FORMAT_RGB565, 2, TEXTURE_FLAG_POINT_SAMPLE, 0);
	ASSERT_NE(fallback, nullptr);
	EXPECT_EQ(fallback->GetActualWidth(), 10);
	EXPECT_EQ(fallback->GetActualHeight(), 10);
	EXPECT_EQ(fallback->GetImageFormat(), IMAGE_FORMAT_RGB565);
}

TEST_F(HostMaterialSystemTest, RefusesTargetsOfBadSizeOrFormat)
{
	struct Case
	{
		int width, height, format;
		const char *message;
	};
	const Case cases[] = {
		{0, 16, IMAGE_FORMAT_RGBA8888, "Render target \"_rt_Bad\" refused: size 0x16 (1 to 8192 each way)\n"},
		{16, 8193, IMAGE_FORMAT_RGBA8888, "Render target \"_rt_Bad\" refused: size 16x8193 (1 to 8192 each way)\n"},
		{16, 16, IMAGE_FORMAT_DXT1, "Render target \"_rt_Bad\" refused: image format 13\n"},
		{16, 16, 30, "Render target \"_rt_Bad\" refused: image format 30\n"},
	};
	for (const Case &c : cases)
	{
		CSpewCapture spew;
		EXPECT_EQ(m_Materials.CreateNamedRenderTargetTexture("_rt_Bad", c.width, c.height, 0, c.format, 1, 0, 0),
			nullptr);
		EXPECT_EQ(spew.Text(), c.message);
	}
	EXPECT_EQ(m_Materials.FindTexture("_rt_Bad", "RenderTargets", false), nullptr);
}

TEST_F(HostMaterialSystemTest, ReadsBackAClearedViewportInTheFormatAsked)
{
	m_Materials.ClearColor3ub(255, 0, 0);
	m_Materials.ClearBuffers(true, true);
	std::vector<uint8> pixels(180 * 100 * 3, 0x55);
	m_Materials.ReadPixels(0, 0, 180, 100, pixels.data(), IMAGE_FORMAT_RGB888);
	EXPECT_EQ(pixels.size(), 54000u);
	for (size_t i = 0; i < pixels.size(); i += 3)
	{
		ASSERT_EQ(pixels[i], 0xFF) << i;
		ASSERT_EQ(pixels[i + 1], 0x00) << i;
		ASSERT_EQ(pixels[i + 2], 0x00) << i;
	}

	// A clear covers only the viewport, in the target's own format.
	const ImageFormat formats[] = {IMAGE_FORMAT_RGB565, IMAGE_FORMAT_RGBA16161616, IMAGE_FORMAT_BGRA8888,
		IMAGE_FORMAT_RGBA16161616F, IMAGE_FORMAT_I8};
	for (ImageFormat format : formats)
	{
		const std::string name = "_rt_Small" + std::to_string(format);
		ITexture *target = m_Materials.CreateNamedRenderTargetTexture(name.c_str(), 4, 4, 0, format, 2, 0, 0);
		ASSERT_NE(target, nullptr);
		m_Materials.PushRenderTargetAndViewport(target, 2, 2, 8, 8);
		m_Materials.ClearColor3ub(255, 255, 255);
		CSpewCapture spew;
		m_Materials.ClearBuffers(true, false);
		uint8 rgba[4 * 4 * 4];
		memset(rgba, 0x55, sizeof(rgba));
		m_Materials.ReadPixels(0, 0, 4, 4, rgba, IMAGE_FORMAT_RGBA8888);
		EXPECT_EQ(spew.Text(), "") << format;
		EXPECT_EQ(rgba[(0 * 4 + 0) * 4 + 1], 0) << format;   // outside the viewport
		EXPECT_EQ(rgba[(3 * 4 + 3) * 4 + 1], 255) << format; // inside, clipped to the target
		EXPECT_EQ(rgba[(3 * 4 + 3) * 4 + 3], 255) << format;
		m_Materials.PopRenderTargetAndViewport();
		EXPECT_EQ(m_Materials.GetRenderTarget(), nullptr);
	}
}

TEST_F(HostMaterialSystemTest, TheTargetStackRestoresAndWarnsOnUnderflowAndBadReads)
{
	ITexture *target = m_Materials.CreateNamedRenderTargetTexture("_rt_Stack", 64, 32, 0, IMAGE_FORMAT_RGBA8888, 1,
		0, 0);
	m_Materials.Viewport(10, 20, 30, 40);
	m_Materials.PushRenderTargetAndViewport(target, 0, 0, 0, 0);
	int x, y, w, h;
	m_Materials.GetViewport(x, y, w, h);
	EXPECT_EQ(m_Materials.GetRenderTarget(), target);
	EXPECT_EQ(w, 64);
	EXPECT_EQ(h, 32);
	m_Materials.PopRenderTargetAndViewport();
	m_Materials.GetViewport(x, y, w, h);
	EXPECT_EQ(m_Materials.GetRenderTarget(), nullptr);
	EXPECT_EQ(x, 10);
	EXPECT_EQ(h, 40);

	CSpewCapture spew;
	m_Materials.PopRenderTargetAndViewport();
	uint8 byte = 0x5A;
	m_Materials.ReadPixels(630, 0, 11, 1, &byte, IMAGE_FORMAT_RGB888);
	m_Materials.ReadPixels(0, 0, 1, 1, &byte, IMAGE_FORMAT_DXT5);
	EXPECT_EQ(byte, 0x5A);
	EXPECT_EQ(spew.Text(), "PopRenderTargetAndViewport: nothing pushed\n"
						   "ReadPixels: (630, 0, 11, 1) is not inside the 640x480 target\n"
						   "ReadPixels: image format 15 refused\n");
}

TEST(HostMaterialSystemHardwareConfig, AnswersFromTheHostSettings)
{
	CHostMaterialSystemHardwareConfig config;
	EXPECT_EQ(config.GetDXSupportLevel(), 90);
	EXPECT_TRUE(config.SupportsPixelShaders_2_0());
	EXPECT_EQ(config.GetHDRType(), HDR_TYPE_NONE);
	EXPECT_FALSE(config.RefusesHdrTargets());
	CScopedSetting level("host_mat_dxlevel", "81");
	CScopedSetting hdr("host_mat_hdrtype", "2");
	EXPECT_FALSE(config.SupportsPixelShaders_2_0());
	EXPECT_EQ(config.GetHDRType(), HDR_TYPE_FLOAT);
}

TEST_F(HostMaterialSystemTest, ClearsAreJournaledWhileAsked)
{
	CHostJournal journal;
	m_Materials.SetJournal(&journal);
	m_Materials.ClearBuffers(true, true);
	EXPECT_TRUE(journal.Entries().empty());
	CScopedSetting render("host_journal_render", "1");
	ITexture *target = m_Materials.CreateNamedRenderTargetTexture("_rt_J", 8, 8, 0, IMAGE_FORMAT_RGBA8888, 1, 0, 0);
	m_Materials.PushRenderTargetAndViewport(target, 2, 2, 4, 4);
	m_Materials.ClearColor4ub(1, 2, 3, 4);
	m_Materials.ClearBuffers(true, false);
	m_Materials.ClearBuffers(false, true);
	m_Materials.PopRenderTargetAndViewport();
	const std::vector<const CHostJournal::Entry *> entries = journal.OfKind("render");
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0]->m_Fields, (std::vector<CHostJournal::Fields::value_type>{{"op", "clear"},
										{"target", "_rt_J"}, {"viewport", "2 2 4 4"}, {"color", "1 2 3 4"},
										{"depth", "0"}}));
	EXPECT_EQ(entries[1]->Field("color"), "");
	EXPECT_EQ(entries[1]->Field("depth"), "1");
}
