// The host's material system: materials from .tmat files and key values,
// their variables, textures from TGA files, render targets in their formats,
// the target and viewport stack, clears and pixel reads, and the hardware
// answers of the host's settings.
#include "host/render/materialsystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/icvar.h"
#include "engine/imaterialproxy.h"
#include "engine/imaterialvar.h"
#include "host/core/hostfilesystem.h"
#include "host/core/journal.h"
#include "host/render/colorcorrectionsystem.h"
#include "rendersetting.h"
#include "spewcapture.h"
#include "tier1/checksum_md5.h"
#include "tier1/convar.h"
#include "tier1/imageformat.h"
#include "tier1/keyvalues.h"
#include "tier1/tgawriter.h"
#include "tier1/utlbytebuffer.h"
#include "vstdlib/cvar.h"

namespace
{
// Gives each test a temporary folder with materials/dev in it, served as the "GAME" search path,
// and a new material system, so nothing looked up by one test is remembered in the next. The
// material system is the last member and so is destroyed first, before the files and settings
// whose addresses it was given.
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
	// Writes straight to the disk and not through m_Files, so the file system is not told of the
	// new file. The tests of remembered look-ups depend on that. The folder must exist already: a
	// stream that fails to open drops the bytes without a word.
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
		// The first format is that of the pixels passed in and the second that of the file, which
		// keeps blue first.
		ASSERT_TRUE(TgaWriter_WriteToBuffer(pixels.data(), buffer, width, height, IMAGE_FORMAT_RGBA8888,
			IMAGE_FORMAT_BGRA8888));
		// A TGA holds zero bytes, so the string is built with the length from TellPut; without it
		// the copy would end at the first zero.
		Write(name, std::string(static_cast<const char *>(buffer.Base()), buffer.TellPut()));
	}

	std::filesystem::path m_Dir;
	CHostFileSystem m_Files;
	CHostMaterialSystemHardwareConfig m_Config;
	CHostMaterialSystem m_Materials;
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
	// The name asked for has neither the "materials/" folder nor the ".tmat" ending; the look-up
	// adds both.
	IMaterial *material = m_Materials.FindMaterial("dev/glass", "World textures", true, nullptr);
	ASSERT_NE(material, nullptr);
	EXPECT_STREQ(material->GetShaderName(), "Unlit");
	EXPECT_STREQ(material->GetTextureGroupName(), "World textures");
	// Look-ups ignore case, and a different texture group does not make a second material: the
	// same object comes back.
	EXPECT_EQ(material, m_Materials.FindMaterial("DEV/GLASS", "Other textures", true, nullptr));

	struct Case
	{
		const char *name;
		MaterialVarType_t type;
		const char *described;
	};
	// A variable's type follows from how its value is written: square brackets give a vector as it
	// stands, braces give bytes divided by 255 (51 becomes 0.2), and numbers become int or float
	// by their form. "$basetexture" is resolved to a texture, whereas "$crackmaterial" stays a
	// plain string.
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
	// The mapping size comes from the base texture, the 4 x 2 file written above, so a wrong or
	// unloaded texture would show here too.
	EXPECT_EQ(material->GetMappingWidth(), 4);
	EXPECT_EQ(material->GetMappingHeight(), 2);
}

TEST_F(HostMaterialSystemTest, AMaterialFileSetsItsDrawingFlags)
{
	// The mixed case of "$IgnoreZ" shows that key names ignore case. "$translucent" is present but
	// "0", so naming a flag is not enough to set it.
	Write("materials/dev/glow.tmat", "\"Unlit\"\n{\n"
									 "\t\"$additive\" \"1\"\n"
									 "\t\"$IgnoreZ\" \"1\"\n"
									 "\t\"$nocull\" \"1\"\n"
									 "\t\"$vertexcolor\" \"1\"\n"
									 "\t\"$vertexalpha\" \"1\"\n"
									 "\t\"$translucent\" \"0\"\n"
									 "}\n");
	IMaterial *material = m_Materials.FindMaterial("dev/glow", "Other textures", true, nullptr);
	ASSERT_NE(material, nullptr);
	for (MaterialVarFlags_t flag : {MATERIAL_VAR_ADDITIVE, MATERIAL_VAR_IGNOREZ, MATERIAL_VAR_NOCULL,
			 MATERIAL_VAR_VERTEXCOLOR, MATERIAL_VAR_VERTEXALPHA})
		EXPECT_TRUE(material->GetMaterialVarFlag(flag)) << flag;
	EXPECT_FALSE(material->GetMaterialVarFlag(MATERIAL_VAR_TRANSLUCENT));
	EXPECT_FALSE(material->GetMaterialVarFlag(MATERIAL_VAR_ALPHATEST));
}

// A material on a page draws from the page's region: offset and scale from
// its file, (0, 0) and (1, 1) when left out. A page that is missing or is the
// material itself gives no page; a page's own page is not followed.
TEST_F(HostMaterialSystemTest, AMaterialOnAPageAnswersThePageAndItsRegion)
{
	Write("materials/dev/sheet.tmat", "\"Unlit\"\n{\n\t\"page\" \"dev/sheet2\"\n}\n");
	Write("materials/dev/sheet2.tmat", "\"Unlit\"\n{\n}\n");
	Write("materials/dev/spark.tmat",
		"\"Unlit\"\n{\n\t\"page\" \"dev/sheet\"\n\t\"offset\" \"[0.5 0]\"\n\t\"scale\" \"[0.5 0.25]\"\n}\n");
	// This offset has one component where two are needed, and there is no scale at all; both must
	// fall back to their defaults.
	Write("materials/dev/whole.tmat", "\"Unlit\"\n{\n\t\"page\" \"dev/sheet\"\n\t\"offset\" \"[0.5]\"\n}\n");
	Write("materials/dev/self.tmat", "\"Unlit\"\n{\n\t\"page\" \"dev/self\"\n}\n");
	Write("materials/dev/lost.tmat", "\"Unlit\"\n{\n\t\"page\" \"dev/nowhere\"\n}\n");
	IMaterial *spark = m_Materials.FindMaterial("dev/spark", "ClientEffect textures", true, nullptr);
	ASSERT_NE(spark, nullptr);
	ASSERT_TRUE(spark->InMaterialPage());
	// Loading spark also brought in its page. The sheet names a page of its own, but reached this
	// way it answers that it is on none, so a region is resolved through one level.
	IMaterial *sheet = spark->GetMaterialPage();
	EXPECT_EQ(sheet, m_Materials.FindMaterial("dev/sheet", nullptr, false, nullptr));
	float offset[2], scale[2];
	spark->GetMaterialOffset(offset);
	spark->GetMaterialScale(scale);
	EXPECT_EQ(offset[0], 0.5f);
	EXPECT_EQ(offset[1], 0.0f);
	EXPECT_EQ(scale[0], 0.5f);
	EXPECT_EQ(scale[1], 0.25f);
	EXPECT_FALSE(sheet->InMaterialPage()) << "a page's page";

	IMaterial *whole = m_Materials.FindMaterial("dev/whole", nullptr, true, nullptr);
	ASSERT_NE(whole, nullptr);
	EXPECT_EQ(whole->GetMaterialPage(), sheet);
	whole->GetMaterialOffset(offset);
	whole->GetMaterialScale(scale);
	EXPECT_EQ(offset[0], 0.0f) << "a one-component offset is ignored";
	EXPECT_EQ(scale[0], 1.0f);
	EXPECT_EQ(scale[1], 1.0f);

	// Both materials load and simply have no page. Just the one whose page cannot be found is
	// reported; a material naming itself is dropped silently, so the captured text holds a single
	// line.
	CSpewCapture spew;
	for (const char *name : {"dev/self", "dev/lost"})
	{
		IMaterial *material = m_Materials.FindMaterial(name, nullptr, true, nullptr);
		ASSERT_NE(material, nullptr) << name;
		EXPECT_FALSE(material->InMaterialPage()) << name;
		EXPECT_EQ(material->GetMaterialPage(), nullptr) << name;
	}
	EXPECT_EQ(spew.Text(), "Material \"dev/lost\": page \"dev/nowhere\" not found\n");
}

TEST_F(HostMaterialSystemTest, AMissingVariableIsUndefinedUntilSetAndWarnsWhenAsked)
{
	Write("materials/dev/plain.tmat", "\"Modulate\" { }\n");
	IMaterial *material = m_Materials.FindMaterial("dev/plain", "Other textures", true, nullptr);
	ASSERT_NE(material, nullptr);
	CSpewCapture spew;
	// Starts as true so that the false checked below has to come from FindVar.
	bool found = true;
	// A variable the material lacks is still handed out, as an undefined object, so a caller may
	// keep the pointer and set it later. Setting it turns that same object into a defined one,
	// which the second look-up finds.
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
	// An empty name gets no placeholder variable: the answer is null, so a caller with a name from
	// outside has to check for it.
	EXPECT_EQ(material->FindVar("", &found, true), nullptr);
}

TEST(HostMaterialVar, AVectorKeepsOneToFourComponentsAndReadsZeroPastThem)
{
	const float values[5] = {1, 2, 3, 4, 5};
	struct Case
	{
		int count, size;
	};
	// The count is held to the range 1 to 4: -1 and 0 keep one component, and 5 keeps four.
	for (const Case &c : {Case{-1, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{5, 4}})
	{
		CHostMaterialVar var("$v");
		const float longer[4] = {7, 7, 7, 7}; // set first: its extra components go
		var.SetVecValue(longer, 4);
		var.SetVecValue(values, c.count);
		EXPECT_EQ(var.VectorSize(), c.size) << c.count;
		// The nines show whether components past the size are written as zero or left alone. For a
		// count of 2 the buffer must read 1, 2, 0, 0.
		float back[4] = {9, 9, 9, 9};
		var.GetVecValue(back, 4);
		for (int i = 0; i < 4; ++i)
			EXPECT_EQ(back[i], i < c.size ? values[i] : 0.0f) << c.count << " component " << i;
	}
}

TEST(HostMaterialVar, SettersChangeTheTypeAndReadsConvert)
{
	CHostMaterialVar var("$v");
	var.SetIntValue(7);
	EXPECT_EQ(var.GetType(), MATERIAL_VAR_TYPE_INT);
	EXPECT_EQ(var.GetFloatValue(), 7.0f);
	float vec[4] = {9, 9, 9, 9};
	// A number read as a vector fills each component asked for with that number, so the third one
	// is 7 as well.
	var.GetVecValue(vec, 3);
	EXPECT_EQ(vec[2], 7.0f);

	var.SetVecValue(1.0f, 2.0f, 3.0f);
	EXPECT_EQ(var.GetType(), MATERIAL_VAR_TYPE_VECTOR);
	EXPECT_EQ(var.VectorSize(), 3);
	// A vector read as a single number gives its first component.
	EXPECT_EQ(var.GetIntValue(), 1);
	var.GetVecValue(vec, 4);
	EXPECT_EQ(vec[3], 0.0f); // past the vector's size

	// Rows lie one after another, so indices 3 and 7 are the last entries of the first two rows. A
	// matrix answers 0 both as its vector size and as a float.
	const float matrix[16] = {1, 0, 0, 0.5f, 0, 1, 0, 0.25f, 0, 0, 1, 0, 0, 0, 0, 1};
	var.SetMatrixValue(matrix);
	EXPECT_EQ(var.GetType(), MATERIAL_VAR_TYPE_MATRIX);
	EXPECT_EQ(var.VectorSize(), 0);
	float back[16];
	var.GetMatrixValue(back);
	EXPECT_EQ(back[3], 0.5f);
	EXPECT_EQ(back[7], 0.25f);
	EXPECT_EQ(var.GetFloatValue(), 0.0f);

	// A float beyond the int range reads as the nearest limit, NaN as 0.
	const std::pair<float, int> ints[] = {{-5.5e25f, INT32_MIN}, {3.0e9f, INT32_MAX}, {NAN, 0}, {-2.9f, -2}};
	// Converting a float outside the int range is undefined in C++, so the limits have to be
	// applied before the cast. Values inside the range are cut towards zero: -2.9 gives -2 and not
	// -3.
	for (const auto &[value, expected] : ints)
	{
		var.SetFloatValue(value);
		EXPECT_EQ(var.GetIntValue(), expected) << value;
	}
}

TEST_F(HostMaterialSystemTest, TexturesVariablesHoldAreCounted)
{
	ITexture *target = m_Materials.CreateNamedRenderTargetTexture("_rt_Test", 8, 8, 0, IMAGE_FORMAT_RGBA8888, 1,
		0, 0);
	ASSERT_NE(target, nullptr);
	auto *own = static_cast<CHostTexture *>(target);
	// The material system holds one reference and the variable adds another while it has the
	// texture. The count goes 1, 2, back to 1 when a float replaces the texture, and 2 again;
	// closing the block destroys the variable, which must give its reference back.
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
	// The name of the key values' root becomes the shader's name, just as the first word of a
	// material file does.
	KeyValues *keyValues = new KeyValues("Refract");
	keyValues->WriteString("$refractamount", "0.8");
	IMaterial *material = m_Materials.CreateMaterial("thermoptic", keyValues);
	// The caller gives up its key values before any check is made, so what the material answers
	// below cannot depend on them still existing.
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
	// No file of this name exists. The material is found because CreateMaterial entered it under
	// its name, in the same table that look-ups search.
	EXPECT_EQ(m_Materials.FindMaterial("thermoptic", "Other textures", false, nullptr), material);
}

// A sprite model's material is asked for by the model's name: "x.vmt" is the
// material "x" read from its .tmat, the same material either way; a .vmt
// without that file is missing under the name asked for.
TEST_F(HostMaterialSystemTest, ASpriteModelNameFindsTheMaterialOfItsStem)
{
	std::filesystem::create_directories(m_Dir / "materials" / "sprites");
	Write("materials/sprites/fire.tmat", "\"Unlit\"\n{\n\t\"$frames\" \"8\"\n}\n");
	// A file named as the model is not the material's file.
	Write("materials/sprites/fire.vmt.tmat", "\"Wireframe\"\n{\n}\n");
	// If ".tmat" were simply added to the name asked for, the decoy file would be read and the
	// shader would come back as Wireframe.
	IMaterial *material = m_Materials.FindMaterial("sprites/fire.vmt", "ClientEffect textures", true, nullptr);
	ASSERT_NE(material, nullptr);
	EXPECT_STREQ(material->GetName(), "sprites/fire");
	EXPECT_STREQ(material->GetShaderName(), "Unlit");
	EXPECT_EQ(material->GetNumAnimationFrames(), 8);
	EXPECT_EQ(m_Materials.FindMaterial("sprites/fire", "Other textures", true, nullptr), material);
	EXPECT_EQ(m_Materials.FindMaterial("SPRITES/FIRE.VMT", "Other textures", true, nullptr), material);
	// Three spellings were asked for, with the ending, without it and in capitals. One entry shows
	// that the name is reduced to one form before the table is searched.
	EXPECT_EQ(m_Materials.MaterialCount(), 1);

	CSpewCapture spew;
	EXPECT_EQ(m_Materials.FindMaterial("sprites/smoke.vmt", "Other textures", true, nullptr), nullptr);
	EXPECT_EQ(spew.Text(), "Material \"sprites/smoke.vmt\" not found\n");
}

// A material without a file is looked for once: a file put on the disk
// behind the host's back is not seen until the file system's files change
// (a search path added, a file written through it). A file that is there
// but no material is read again at each look-up.
TEST_F(HostMaterialSystemTest, AMaterialWithoutAFileIsRememberedUntilTheFilesChange)
{
	const std::filesystem::path other = m_Dir / "other";
	std::filesystem::create_directories(other);
	ASSERT_TRUE(m_Files.SetWriteDirectory((m_Dir / "write").c_str()));
	// The same text serves both ways a file can appear: put on the disk directly, and written
	// through the file system.
	const char kLate[] = "\"Unlit\" { \"$color\" \"[1 0 0]\" }";

	// This first miss is what gets remembered; the file written next comes too late to be noticed.
	EXPECT_EQ(m_Materials.FindMaterial("dev/late", "Other textures", false, nullptr), nullptr);
	Write("materials/dev/late.tmat", kLate);
	// The memory of a miss is kept under the reduced name too, so other capitals and a .vmt ending
	// do not bring a new look at the disk.
	EXPECT_EQ(m_Materials.FindMaterial("DEV/LATE.vmt", "Other textures", false, nullptr), nullptr);
	{
		// Still reported as missing each time it is asked for.
		CSpewCapture spew;
		EXPECT_EQ(m_Materials.FindMaterial("dev/late", "Other textures", true, nullptr), nullptr);
		EXPECT_EQ(spew.Text(), "Material \"dev/late\" not found\n");
	}
	// The added folder is empty, and the late file has been in the first one all along. The change
	// of search paths alone makes the host look again.
	ASSERT_TRUE(m_Files.AddSearchPath(other.c_str(), "GAME"));
	IMaterial *late = m_Materials.FindMaterial("dev/late", "Other textures", false, nullptr);
	ASSERT_NE(late, nullptr);
	EXPECT_STREQ(late->GetShaderName(), "Unlit");

	// Asked for first so that a miss is remembered; without this line the look-up after the write
	// would succeed even if writes did not clear the memory.
	EXPECT_EQ(m_Materials.FindMaterial("dev/written", "Other textures", false, nullptr), nullptr);
	FileHandle_t file = m_Files.Open("materials/dev/written.tmat", "wb");
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(m_Files.Write(kLate, static_cast<int>(strlen(kLate)), file), static_cast<int>(strlen(kLate)));
	m_Files.Close(file);
	EXPECT_NE(m_Materials.FindMaterial("dev/written", "Other textures", false, nullptr), nullptr);

	// The text ends inside its block. A file that exists but cannot be parsed is not remembered as
	// absent, so each of the two look-ups reads it again and reports it, even with complaining
	// turned off.
	Write("materials/dev/broken.tmat", "\"Unlit\" { \"$a\" ");
	for (int look = 0; look < 2; ++look)
	{
		CSpewCapture spew;
		EXPECT_EQ(m_Materials.FindMaterial("dev/broken", "Other textures", false, nullptr), nullptr);
		EXPECT_NE(spew.Text().find("dev/broken"), std::string::npos) << look;
	}
	// The two are "dev/late" and "dev/written"; neither the broken file nor the earlier misses
	// left an entry.
	EXPECT_EQ(m_Materials.MaterialCount(), 2);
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
	// Complaining is the caller's choice, so the same missing name gives a message once and
	// nothing the next time. "../secret", which would leave the materials folder, is refused
	// without a message even when complaints are on.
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
		// The last argument is put in front of the message, which lets a caller mark its own
		// look-ups.
		EXPECT_EQ(m_Materials.FindMaterial("dev/missing", "Other textures", true, "[hud] "), nullptr);
		EXPECT_EQ(spew.Text(), "[hud] Material \"dev/missing\" not found\n");
	}
	{
		CSpewCapture spew;
		// Two messages are due: the reader says what is wrong with the file, then the look-up
		// reports that there is no texture.
		EXPECT_EQ(m_Materials.FindTexture("dev/broken", "Other textures", true), nullptr);
		EXPECT_EQ(spew.Text(), "Texture \"dev/broken\": materials/dev/broken.tga is not a usable TGA image\n"
							   "Texture \"dev/broken\" not found\n");
	}
	EXPECT_EQ(m_Materials.MaterialCount(), 0);
}

TEST_F(HostMaterialSystemTest, TexturesAreKeptAsDxtWhenAskedAndSampledFromTheirBlocks)
{
	// An 8 x 8 colour ramp (too many colours for one block to keep), opaque
	// and with some alpha, and a material drawing the opaque one.
	std::vector<uint8> ramp;
	for (int i = 0; i < 64; ++i)
		ramp.insert(ramp.end(), {static_cast<uint8>(i * 4), static_cast<uint8>(255 - i * 3),
									static_cast<uint8>((i * 37) & 255), 255});
	// Byte 3 is the first pixel's alpha. One pixel below 255 is enough to change the choice from
	// DXT1 to DXT5, which has room for graded alpha.
	std::vector<uint8> translucent = ramp;
	translucent[3] = 128;
	for (const auto &[name, pixels] : {std::pair{"ramp", &ramp}, std::pair{"translucent", &translucent}})
	{
		CUtlByteBuffer buffer;
		ASSERT_TRUE(TgaWriter_WriteToBuffer(pixels->data(), buffer, 8, 8, IMAGE_FORMAT_RGBA8888,
			IMAGE_FORMAT_BGRA8888));
		Write(std::string("materials/dev/") + name + ".tga",
			std::string(static_cast<const char *>(buffer.Base()), buffer.TellPut()));
	}
	Write("materials/dev/ramp.tmat", "\"Unlit\" { \"$basetexture\" \"dev/ramp\" }");
	struct Case
	{
		const char *dxt;
		const char *texture;
		ImageFormat format;
	};
	const Case cases[] = {{"0", "dev/ramp", IMAGE_FORMAT_RGBA8888}, {"1", "dev/ramp", IMAGE_FORMAT_DXT1},
		{"1", "dev/translucent", IMAGE_FORMAT_DXT5}};
	for (const Case &c : cases)
	{
		CScopedSetting dxt("host_mat_dxt", c.dxt);
		// A system of its own for each case: textures are kept once loaded, so a shared one would
		// hand back the copy made under the previous setting.
		CHostMaterialSystem materials;
		materials.SetFileSystem(&m_Files);
		ASSERT_TRUE(materials.SetBackBufferSize(16, 16));
		// OwnTexture turns the interface pointer into the host's own class, which is needed to
		// reach the stored bytes.
		CHostTexture *texture = materials.OwnTexture(materials.FindTexture(c.texture, "", true));
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(texture->Format(), c.format) << c.dxt << " " << c.texture;
		EXPECT_EQ(static_cast<int>(texture->Pixels().size()), ImageMemoryRequired(8, 8, 1, c.format, true));
		if (c.format != IMAGE_FORMAT_DXT1)
			continue;
		// Drawn texel for pixel, the picture is the blocks' decoding (not
		// the file's ramp).
		std::vector<uint8> decoded(8 * 8 * 4);
		ASSERT_TRUE(ConvertImageFormat(texture->Pixels().data(), IMAGE_FORMAT_DXT1, decoded.data(),
			IMAGE_FORMAT_RGBA8888, 8, 8));
		// Guards the comparison further down: if the blocks decoded to exactly the ramp, equal
		// pixels could not tell whether the blocks or the file had been sampled.
		EXPECT_NE(decoded, ramp);
		IMaterial *material = materials.FindMaterial("dev/ramp", "", true, nullptr);
		ASSERT_NE(material, nullptr);
		// The texture corners 0 to 7 are the first and last texels, not edges, so an 8 pixel
		// rectangle steps one texel per pixel and no filtering blurs the comparison.
		materials.DrawScreenSpaceRectangle(material, 0, 0, 8, 8, 0, 0, 7, 7, 8, 8);
		std::vector<uint8> drawn(8 * 8 * 4);
		materials.ReadPixels(0, 0, 8, 8, drawn.data(), IMAGE_FORMAT_RGBA8888);
		EXPECT_EQ(drawn, decoded);
	}
}

TEST_F(HostMaterialSystemTest, TheEngineTargetsFollowTheBackBuffer)
{
	ASSERT_TRUE(m_Materials.SetBackBufferSize(320, 240));
	struct Case
	{
		const char *name;
		int width, height;
	};
	// With a 320 x 240 back buffer the full-frame targets take its size, the power-of-two ones
	// round each side up to 512 and 256, and _rt_SmallFB1 is a quarter each way, 80 x 60.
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
	// One pixel under the smallest width and one over the largest height: both are refused.
	EXPECT_FALSE(m_Materials.SetBackBufferSize(15, 240));
	EXPECT_FALSE(m_Materials.SetBackBufferSize(640, 8193));
	ASSERT_TRUE(m_Materials.SetBackBufferSize(640, 480));
	// A resize changes the texture in place. Materials and callers keep pointers to these targets,
	// so a new object here would leave them with the old one.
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
	// Four channels of 16 bits take 8 bytes a pixel, so the target holds 1024 x 512 x 8 = 4194304
	// bytes.
	EXPECT_EQ(static_cast<CHostTexture *>(hdr)->Pixels().size(), 1024u * 512u * 8u);
	EXPECT_EQ(m_Materials.FindTexture("_rt_SmallHDR0", "RenderTargets", true), hdr);

	CScopedSetting refuse("host_mat_refuse_hdr_targets", "1");
	// The refusal must leave the name unused, because the caller tries again under the same name
	// with a small RGB565 target and has to get that one.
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
	// Sizes run from 1 to 8192 each way, so 0 and 8193 are the nearest values outside. A
	// compressed format such as DXT1 is refused because single pixels cannot be drawn into its
	// blocks.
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
	// A refused target leaves nothing under its name, so a later look-up does not find a half-made
	// texture.
	EXPECT_EQ(m_Materials.FindTexture("_rt_Bad", "RenderTargets", false), nullptr);
}

TEST_F(HostMaterialSystemTest, ReadsBackAClearedViewportInTheFormatAsked)
{
	m_Materials.ClearColor3ub(255, 0, 0);
	m_Materials.ClearBuffers(true, true);
	// The 0x55 fill makes any byte that ReadPixels skips fail the loop below. Three bytes a pixel
	// give 180 x 100 x 3 = 54000.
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
		// The viewport starts at (2, 2) and is larger than the 4 x 4 target, so just the four
		// pixels from (2, 2) to (3, 3) may be cleared. Writing its full 8 x 8 would run past the
		// target's memory.
		m_Materials.PushRenderTargetAndViewport(target, 2, 2, 8, 8);
		m_Materials.ClearColor3ub(255, 255, 255);
		CSpewCapture spew;
		m_Materials.ClearBuffers(true, false);
		uint8 rgba[4 * 4 * 4];
		memset(rgba, 0x55, sizeof(rgba));
		m_Materials.ReadPixels(0, 0, 4, 4, rgba, IMAGE_FORMAT_RGBA8888);
		EXPECT_EQ(spew.Text(), "") << format;
		EXPECT_EQ(rgba[(0 * 4 + 0) * 4 + 1], 0) << format;   // outside the viewport
		// White is compared because it survives rounding in each of the formats listed. Alpha must
		// read as 255 even for RGB565 and I8, which store none.
		EXPECT_EQ(rgba[(3 * 4 + 3) * 4 + 1], 255) << format; // inside, clipped to the target
		EXPECT_EQ(rgba[(3 * 4 + 3) * 4 + 3], 255) << format;
		m_Materials.PopRenderTargetAndViewport();
		// A null render target stands for the back buffer; reading null here shows that the push
		// and pop of this format were balanced.
		EXPECT_EQ(m_Materials.GetRenderTarget(), nullptr);
	}
}

// A target of another format is drawn in an RGBA8888 working copy whose
// pixels are rounded as the format rounds them: for every colour of each
// channel (beside random others), what a pixel of the format gives back
// once cleared to it and read.
TEST_F(HostMaterialSystemTest, AWorkingFormatRoundsEachChannelAsItsPixelsDo)
{
	uint32 seed = 99;
	// A small generator with a fixed seed, so each run tests the same colours and a failure can be
	// repeated. The top byte is taken because the low bits of such a generator repeat after a few
	// steps.
	auto next = [&seed] {
		seed = seed * 1664525u + 1013904223u;
		return static_cast<uint8>(seed >> 24);
	};
	int formats = 0;
	for (int f = 0; f < NUM_IMAGE_FORMATS; ++f)
	{
		const ImageFormat format = ImageFormat(f);
		uint8 probe[4] = {1, 2, 3, 4};
		// The function itself tells which formats are drawn through a working copy: it answers
		// false for the others. A format added to it later is tested here without a change to this
		// list.
		if (!RoundToTargetFormat(format, probe, 1))
			continue;
		++formats;
		const std::string name = "_rt_Round" + std::to_string(f);
		ITexture *target = m_Materials.CreateNamedRenderTargetTexture(name.c_str(), 1, 1, 0, format, 2, 0, 0);
		ASSERT_NE(target, nullptr) << f;
		m_Materials.PushRenderTargetAndViewport(target, 0, 0, 1, 1);
		for (int channel = 0; channel < 4; ++channel)
		{
			for (int value = 0; value < 256; ++value)
			{
				// Elements in braces are evaluated from left to right, so the four calls fill the
				// channels in a fixed order. One channel is then replaced by the value under test.
				uint8 colour[4] = {next(), next(), next(), next()};
				colour[channel] = static_cast<uint8>(value);
				m_Materials.ClearColor4ub(colour[0], colour[1], colour[2], colour[3]);
				m_Materials.ClearBuffers(true, false);
				uint8 back[4];
				m_Materials.ReadPixels(0, 0, 1, 1, back, IMAGE_FORMAT_RGBA8888);
				uint8 rounded[4];
				memcpy(rounded, colour, 4);
				ASSERT_TRUE(RoundToTargetFormat(format, rounded, 1));
				// The bytes read back went through a real pixel of the format, cleared and
				// decoded; the other side went through the rounding function alone. The two have
				// to agree exactly.
				ASSERT_EQ(memcmp(back, rounded, 4), 0) << "format " << f << " channel " << channel << " value " << value;
				// Rounding again changes nothing.
				ASSERT_TRUE(RoundToTargetFormat(format, rounded, 1));
				// The working copy can be rounded after one draw and again after the next, so a
				// second rounding that moved a value would make untouched pixels drift.
				ASSERT_EQ(memcmp(back, rounded, 4), 0) << "format " << f << " channel " << channel << " value " << value;
			}
		}
		m_Materials.PopRenderTargetAndViewport();
	}
	// Keeps the loop from passing by testing nothing, which would happen if the function began to
	// answer false for everything.
	EXPECT_GE(formats, 10);
	uint8 probe[4] = {};
	// RGBA8888 is the working format itself and needs no rounding.
	EXPECT_FALSE(RoundToTargetFormat(IMAGE_FORMAT_RGBA8888, probe, 1));
	EXPECT_FALSE(RoundToTargetFormat(IMAGE_FORMAT_I8, probe, 1));
}

TEST_F(HostMaterialSystemTest, TheTargetStackRestoresAndWarnsOnUnderflowAndBadReads)
{
	ITexture *target = m_Materials.CreateNamedRenderTargetTexture("_rt_Stack", 64, 32, 0, IMAGE_FORMAT_RGBA8888, 1,
		0, 0);
	m_Materials.Viewport(10, 20, 30, 40);
	// A width and height of 0 ask for the whole target, so the viewport must come back as 64 x 32.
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
	// One pop too many warns and changes nothing else; the reads after it still work on the back
	// buffer.
	m_Materials.PopRenderTargetAndViewport();
	uint8 byte = 0x5A;
	// Columns 630 to 640 are asked for and the last one in the target is 639. The read is refused
	// as a whole and not cut down, so the single byte given as the buffer stays untouched.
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
	// The settings change after the config object was made and its answers change with them, so it
	// looks them up when asked and keeps no copy from its construction.
	CScopedSetting level("host_mat_dxlevel", "81");
	CScopedSetting hdr("host_mat_hdrtype", "2");
	EXPECT_FALSE(config.SupportsPixelShaders_2_0());
	EXPECT_EQ(config.GetHDRType(), HDR_TYPE_FLOAT);
}

TEST_F(HostMaterialSystemTest, ClearsAreJournaledWhileAsked)
{
	CHostJournal journal;
	m_Materials.SetJournal(&journal);
	// A journal is attached but the setting is still off, so this clear must leave no entry.
	m_Materials.ClearBuffers(true, true);
	EXPECT_TRUE(journal.Entries().empty());
	CScopedSetting render("host_journal_render", "1");
	ITexture *target = m_Materials.CreateNamedRenderTargetTexture("_rt_J", 8, 8, 0, IMAGE_FORMAT_RGBA8888, 1, 0, 0);
	m_Materials.PushRenderTargetAndViewport(target, 2, 2, 4, 4);
	m_Materials.ClearColor4ub(1, 2, 3, 4);
	m_Materials.ClearBuffers(true, false);
	// Clears depth alone. Its entry has no colour to tell, and Field answers an empty string for a
	// field that is absent.
	m_Materials.ClearBuffers(false, true);
	m_Materials.PopRenderTargetAndViewport();
	const std::vector<const CHostJournal::Entry *> entries = journal.OfKind("render");
	// Four calls lie between the setting and this line, besides the colour change, and just the
	// two clears are entered: pushing and popping a target leave no trace.
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0]->m_Fields, (std::vector<CHostJournal::Fields::value_type>{{"op", "clear"},
										{"target", "_rt_J"}, {"viewport", "2 2 4 4"}, {"color", "1 2 3 4"},
										{"depth", "0"}}));
	EXPECT_EQ(entries[1]->Field("color"), "");
	EXPECT_EQ(entries[1]->Field("depth"), "1");
}

// ---------------------------------------------------------------------------
// Drawing.

namespace
{
// One corner for Draw below. The defaults, opaque white and texture position (0, 0), let tests of
// shape or depth give three numbers.
struct DrawVertex
{
	DrawVertex(float px, float py, float pz, uint8 pr = 255, uint8 pg = 255, uint8 pb = 255, uint8 pa = 255,
		float ps = 0.0f, float pt = 0.0f)
		: x(px), y(py), z(pz), r(pr), g(pg), b(pb), a(pa), s(ps), t(pt)
	{
	}
	float x, y, z; // pixels of a 32 x 32 screen, and depth
	uint8 r, g, b, a;
	float s, t;
};

// Adds what drawing needs to the fixture above: a 32 x 32 back buffer, a journal, and helpers that
// build a material from text and push vertices through the dynamic mesh. The size is built into
// Draw, which turns pixels into clip space by dividing by 16, so changing it here moves every
// shape.
class HostDrawTest : public HostMaterialSystemTest
{
protected:
	void SetUp() override
	{
		// Runs first because it makes the folder and connects the file system that the steps after
		// it build on.
		HostMaterialSystemTest::SetUp();
		ASSERT_TRUE(m_Materials.SetBackBufferSize(32, 32));
		m_Materials.SetJournal(&m_Journal);
	}
	// A material of a shader, its flags and extra key lines.
	IMaterial *Material(const char *name, const char *shader, int flags = 0, const std::string &keys = "")
	{
		// Builds the text of a material file in memory, so no file is needed. The extra keys are
		// pasted in as they are and bring their own line ends.
		const std::string text = std::string("\"") + shader + "\" {\n" + keys + "}\n";
		CHostMaterial *material = m_Materials.MaterialFromText(name, "", text.c_str(), name);
		EXPECT_NE(material, nullptr) << name;
		if (material)
		{
			// Sets the flags one bit at a time, since the setter takes a single flag. The loop
			// stops at bit 30: shifting 1 into bit 31 would leave the positive range of an int.
			for (int bit = 0; bit < 31; ++bit)
			{
				if (flags & (1 << bit))
					material->SetMaterialVarFlag(MaterialVarFlags_t(1 << bit), true);
			}
		}
		return material;
	}
	// Fills the dynamic mesh with vertices (in clip space through the
	// identity matrices), generates the kind's indices and draws it.
	void Draw(IMaterial *material, int kind, const std::vector<DrawVertex> &vertices)
	{
		IMesh *mesh = m_Materials.GetDynamicMesh(true, nullptr, nullptr, material);
		ASSERT_NE(mesh, nullptr);
		const int v = static_cast<int>(vertices.size());
		const int count = CHostMesh::GeneratedIndexCount(kind, v);
		// Rests on the order of the enumeration: the kinds from MATERIAL_LINE_STRIP upwards are
		// the ones whose index lists differ from a plain 0, 1, 2 and so on.
		const bool generated = kind >= MATERIAL_LINE_STRIP;
		// Once indices are generated, a strip or loop is a list of separate lines and a polygon or
		// quads are a list of triangles, so the mesh must be told the list kind. The other kinds
		// are passed on unchanged.
		mesh->SetPrimitiveType(kind == MATERIAL_LINE_STRIP || kind == MATERIAL_LINE_LOOP ? MATERIAL_LINES
				: kind == MATERIAL_POLYGON || kind == MATERIAL_QUADS                     ? MATERIAL_TRIANGLES
																						  : kind);
		MeshDesc_t desc;
		// At least one index per vertex is locked, because a plain sequence needs that many, and
		// points generate none (count is 0).
		mesh->LockMesh(v, count > v ? count : v, desc);
		for (int i = 0; i < v; ++i)
		{
			const DrawVertex &in = vertices[static_cast<size_t>(i)];
			auto at = [&](void *base, int stride) { return reinterpret_cast<uint8 *>(base) + i * stride; };
			float *position = reinterpret_cast<float *>(at(desc.m_pPosition, desc.m_VertexSize_Position));
			// Clip space runs from -1 to 1 over 32 pixels, so one unit is 16 pixels: x = 4 gives
			// -0.75 and x = 16 gives 0. The y axis is turned round because screen rows count
			// downwards and clip space counts upwards.
			position[0] = in.x / 16.0f - 1.0f;
			position[1] = 1.0f - in.y / 16.0f;
			position[2] = in.z;
			uint8 *color = at(desc.m_pColor, desc.m_VertexSize_Color);
			// Colours lie in the vertex as blue, green, red, alpha; filling them in r, g, b order
			// would swap red and blue.
			color[0] = in.b;
			color[1] = in.g;
			color[2] = in.r;
			color[3] = in.a;
			float *texCoord = reinterpret_cast<float *>(at(desc.m_pTexCoord[0], desc.m_VertexSize_TexCoord[0]));
			texCoord[0] = in.s;
			texCoord[1] = in.t;
		}
		// For lines, triangles and triangle strips the indices of MATERIAL_TRIANGLES are used as a
		// plain sequence 0, 1, 2 and so on, which is what those kinds need.
		if (generated || kind == MATERIAL_POINTS)
			mesh->GenerateIndices(kind, v, desc);
		else
			mesh->GenerateIndices(MATERIAL_TRIANGLES, v, desc);
		mesh->UnlockMesh(v, kind == MATERIAL_POINTS ? 0 : count, desc);
		mesh->Draw();
	}
	// Reduces the whole picture, 32 x 32 x 4 = 4096 bytes, to a short text, so two pictures can be
	// compared or one pinned in a table. It tells that something differs but not where.
	std::string BackBufferMd5()
	{
		const std::vector<uint8> &pixels = m_Materials.BackBuffer().Pixels();
		MD5Context_t context;
		MD5_Init(&context);
		MD5_Update(&context, pixels.data(), static_cast<int>(pixels.size()));
		uint8 digest[MD5_DIGEST_LENGTH];
		MD5_Final(digest, &context);
		return MD5_ToHexText(digest, MD5_DIGEST_LENGTH);
	}
	// The primitives count of the last draw's journal entry.
	std::string LastDrawPrimitives()
	{
		// Reads the newest render entry of whatever kind, so it has to be called right after the
		// draw and with host_journal_render on.
		const std::vector<const CHostJournal::Entry *> entries = m_Journal.OfKind("render");
		return entries.empty() ? "" : entries.back()->Field("primitives");
	}

	CHostJournal m_Journal;
};

// Culling is turned off so that a test shape shows whichever way round its corners are listed.
const int VERTEX_COLORS = MATERIAL_VAR_VERTEXCOLOR | MATERIAL_VAR_VERTEXALPHA | MATERIAL_VAR_NOCULL;
} // namespace

TEST_F(HostDrawTest, EachKindDrawsItsPrimitivesAndIsJournaled)
{
	CScopedSetting render("host_journal_render", "1");
	IMaterial *material = Material("dev/flat", "Unlit", VERTEX_COLORS, "\"$color\" \"[1 1 1]\"\n");
	const std::vector<DrawVertex> five = {{16, 2, 0.5f, 255, 0, 0, 255}, {30, 12, 0.5f, 0, 255, 0, 255},
		{24, 30, 0.5f, 0, 0, 255, 255}, {8, 30, 0.5f, 255, 255, 0, 255}, {2, 12, 0.5f, 255, 0, 255, 255}};
	struct Case
	{
		int kind;
		int vertices;
		const char *primitives;
	};
	// A polygon of 5 vertices makes 3 triangles, a strip of 4 makes 3 lines and a loop 4. Quads
	// with 5 vertices give 7 indices, of which 7 / 3 = 2 whole triangles are drawn and the last
	// index is left over.
	const Case cases[] = {{MATERIAL_POLYGON, 5, "3"}, {MATERIAL_LINE_STRIP, 4, "3"}, {MATERIAL_LINE_LOOP, 4, "4"},
		{MATERIAL_QUADS, 5, "2"}, {MATERIAL_TRIANGLES, 3, "1"}, {MATERIAL_POINTS, 5, "5"}};
	for (const Case &c : cases)
	{
		Draw(material, c.kind, std::vector<DrawVertex>(five.begin(), five.begin() + c.vertices));
		EXPECT_EQ(LastDrawPrimitives(), c.primitives) << c.kind;
	}
	// The fields checked below are those of the points draw, the last row of the table.
	const CHostJournal::Entry *last = m_Journal.OfKind("render").back();
	EXPECT_EQ(last->Field("op"), "draw");
	EXPECT_EQ(last->Field("material"), "dev/flat");
	EXPECT_EQ(last->Field("target"), "_rt_BackBuffer");
	EXPECT_EQ(last->Field("viewport"), "0 0 32 32");
	EXPECT_EQ(last->Field("vars"), "$color [1 1 1]");
}

TEST_F(HostDrawTest, KindsBlendsDepthFogAndClipPlanesGiveThePinnedPixelsAtOneAndEightThreads)
{
	IMaterial *flat = Material("dev/flat", "Unlit", VERTEX_COLORS);
	IMaterial *alpha = Material("dev/alpha", "Unlit", VERTEX_COLORS | MATERIAL_VAR_TRANSLUCENT);
	IMaterial *additive = Material("dev/add", "Unlit", VERTEX_COLORS | MATERIAL_VAR_ADDITIVE);
	IMaterial *modulate = Material("dev/mod", "Modulate", 0, "\"$color\" \"[1 0.5 0.25]\"\n");
	IMaterial *wire = Material("dev/wire", "Wireframe");
	// The corners are uneven and differ in colour and alpha, so the pinned pictures also cover
	// slanted edges and blending between vertices, which a plain square would not.
	const std::vector<DrawVertex> quad = {{3, 3, 0.5f, 255, 0, 0, 255}, {29, 5, 0.5f, 0, 255, 0, 255},
		{27, 28, 0.5f, 0, 0, 255, 128}, {5, 26, 0.5f, 255, 255, 255, 64}};
	// Depth 0.2 lies in front of the quads at 0.5 and the next triangle at 0.8 behind them, so the
	// cases that draw two shapes depend on the depth test as well as on blending.
	const std::vector<DrawVertex> near = {{0, 0, 0.2f, 255, 255, 0, 128}, {32, 16, 0.2f, 255, 255, 0, 128},
		{8, 32, 0.2f, 0, 255, 255, 255}};
	const std::vector<DrawVertex> far = {{32, 0, 0.8f, 255, 0, 255, 200}, {24, 32, 0.8f, 0, 0, 0, 100},
		{0, 10, 0.8f, 255, 128, 0, 255}};
	struct Case
	{
		const char *name;
		std::function<void()> draw;
		const char *md5;
	};
	// Each hash pins one picture. Polygon and quads share a value because four corners are split
	// the same way by both, into 0, 1, 2 and 0, 2, 3. A wanted change to the rasterizer means new
	// values for the cases it touches.
	const Case cases[] = {
		{"points", [&] { Draw(flat, MATERIAL_POINTS, quad); }, "10d2bbcfbedf341a249253d2b732a997"},
		{"lines", [&] { Draw(flat, MATERIAL_LINES, quad); }, "6332b8247ea29c57bb515b72e61c909e"},
		{"triangles", [&] { Draw(flat, MATERIAL_TRIANGLES, near); }, "a7727d45ce123fcdc4e0c33365ef2b32"},
		{"strip", [&] { Draw(flat, MATERIAL_TRIANGLE_STRIP, quad); }, "8ed4cb279cad809b351f7a32154083db"},
		{"line strip", [&] { Draw(flat, MATERIAL_LINE_STRIP, quad); }, "8350822be84a61bd23f7af1c53af8b8f"},
		{"line loop", [&] { Draw(flat, MATERIAL_LINE_LOOP, quad); }, "80f7ee38605eab6ff3d116fb0d704765"},
		{"polygon", [&] { Draw(flat, MATERIAL_POLYGON, quad); }, "f2792c78941d45ae03f5ad205b85d468"},
		{"quads", [&] { Draw(flat, MATERIAL_QUADS, quad); }, "f2792c78941d45ae03f5ad205b85d468"},
		{"alpha", [&] { Draw(flat, MATERIAL_QUADS, quad); Draw(alpha, MATERIAL_TRIANGLES, near); }, "5d35707311e15935c099db2a9c8ee46f"},
		{"additive", [&] { Draw(flat, MATERIAL_QUADS, quad); Draw(additive, MATERIAL_TRIANGLES, far); }, "060c1378ab62b4ca498fcf54556e1290"},
		{"modulate", [&] { Draw(flat, MATERIAL_QUADS, quad); Draw(modulate, MATERIAL_TRIANGLES, near); }, "55d94e02db39725b91bb3bc920452d14"},
		{"wireframe", [&] { Draw(wire, MATERIAL_QUADS, quad); }, "cc539ab8afbd94098a5838fe01e5e583"},
		{"depth", [&] { Draw(flat, MATERIAL_TRIANGLES, near); Draw(flat, MATERIAL_TRIANGLES, far); }, "4cfaccabc307cb48c5d5b7ab85edd80c"},
		{"fog",
			[&] {
				m_Materials.FogMode(1);
				m_Materials.FogColor3ub(40, 80, 120);
				m_Materials.FogStart(0.0f);
				m_Materials.FogEnd(1.0f);
				// A perspective projection: w grows with z, so fog does.
				const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.75f};
				// The last row makes w = 0.5 x z + 0.75: the near triangle at 0.2 gets 0.85 and
				// the far one at 0.8 gets 1.15, so the two are fogged differently.
				m_Materials.MatrixMode(MATERIAL_PROJECTION);
				m_Materials.LoadMatrix(projection);
				Draw(flat, MATERIAL_TRIANGLES, near);
				Draw(flat, MATERIAL_TRIANGLES, far);
				// The same material system draws the second run and the cases after this one, so
				// the projection and the fog must be put back here.
				m_Materials.LoadIdentity();
				m_Materials.FogMode(0);
			},
			"059199114d4234e8c2b8f1d4293c4283"},
		{"clip plane",
			[&] {
				const float plane[4] = {1.0f, 0.5f, 0.0f, -0.2f};
				m_Materials.PushCustomClipPlane(plane);
				Draw(flat, MATERIAL_QUADS, quad);
				// Popped before the lambda ends; a plane left on the stack would cut the second
				// run's picture as well.
				m_Materials.PopCustomClipPlane();
			},
			"082133842bd94fd993dcb5fab6d42630"},
	};
	for (const Case &c : cases)
	{
		std::string md5[2];
		for (int run = 0; run < 2; ++run)
		{
			CScopedSetting threads("host_render_threads", run ? "8" : "1");
			m_Materials.ClearColor4ub(0, 0, 0, 255);
			// Clearing depth matters as much as clearing colour: depths left from the previous
			// picture would hide parts of this one.
			m_Materials.ClearBuffers(true, true);
			c.draw();
			EXPECT_EQ(m_Materials.RenderThreads(), run ? 8 : 1);
			md5[run] = BackBufferMd5();
		}
		// Two separate checks tell two failures apart: pictures that differ between thread counts
		// point at how the work is split, while equal pictures with another hash point at the
		// drawing itself.
		EXPECT_EQ(md5[0], md5[1]) << c.name;
		EXPECT_EQ(md5[0], c.md5) << c.name;
	}
}

TEST_F(HostDrawTest, WriteZWritesDepthAndNoColour)
{
	// What an in-world screen draws over its panel: the screen's depth, so
	// that what lies behind it is hidden, and none of its colour.
	IMaterial *writez = Material("engine/writez", "WriteZ");
	IMaterial *flat = Material("dev/flat", "Unlit");
	const std::vector<DrawVertex> front = {{4, 4, 0.5f}, {14, 4, 0.5f}, {14, 14, 0.5f}, {4, 14, 0.5f}};
	const std::vector<DrawVertex> behind = {{4, 4, 0.9f}, {14, 4, 0.9f}, {14, 14, 0.9f}, {4, 14, 0.9f}};
	// Each picture starts from cleared colour and depth, so two hashes differ just by what the
	// given function draws.
	auto frame = [&](const std::function<void()> &draw) {
		m_Materials.ClearColor4ub(0, 0, 0, 255);
		m_Materials.ClearBuffers(true, true);
		draw();
		return BackBufferMd5();
	};
	const std::string blank = frame([] {});
	// Shows that the quad behind is visible when nothing hides it. Without this, the last check
	// could pass because the quad drew nothing at all.
	EXPECT_NE(frame([&] { Draw(flat, MATERIAL_QUADS, behind); }), blank);
	EXPECT_EQ(frame([&] { Draw(writez, MATERIAL_QUADS, front); }), blank);
	// The first quad leaves depth 0.5 in its pixels, and the second at 0.9 fails the depth test in
	// each of them, so the picture must equal the empty one.
	EXPECT_EQ(frame([&] {
		Draw(writez, MATERIAL_QUADS, front);
		Draw(flat, MATERIAL_QUADS, behind);
	}),
		blank);
}

TEST_F(HostDrawTest, AnInWorldPanelCoversItsWholeRectangle)
{
	// A 2 x 2 red panel, 1.6 x 1.6 units from (-0.8, 0.8) in clip space: both
	// triangles of its quad are filled, the pixels outside it are not.
	const uint8 red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
	const float panelToWorld[16] = {1, 0, 0, -0.8f, 0, 1, 0, 0.8f, 0, 0, 1, 0.5f, 0, 0, 0, 1};
	// The panel runs right and down from its corner, from -0.8 to 0.8 across, which is pixel 3.2
	// to 28.8 both ways. Hence (1, 1) and (30, 30) lie outside it.
	m_Materials.DrawPanelQuad(red, 2, 2, panelToWorld, 1.6f, 1.6f);
	const std::vector<uint8> &pixels = m_Materials.BackBuffer().Pixels();
	auto redAt = [&](int x, int y) {
		const size_t i = static_cast<size_t>(y * 32 + x) * 4;
		return pixels[i] == 255 && pixels[i + 1] == 0 && pixels[i + 2] == 0;
	};
	EXPECT_TRUE(redAt(24, 6));  // above the diagonal
	EXPECT_TRUE(redAt(6, 24));  // below it
	EXPECT_TRUE(redAt(16, 16));
	EXPECT_FALSE(redAt(1, 1));
	EXPECT_FALSE(redAt(30, 30));
}

TEST_F(HostDrawTest, OcclusionCountsTheNextFrame)
{
	IMaterial *flat = Material("dev/flat", "Unlit");
	const OcclusionQueryObjectHandle_t query = m_Materials.CreateOcclusionQueryObject();
	ASSERT_NE(query, OCCLUSION_QUERY_INVALID);
	// A 10 x 10 pixel quad; the second one lies behind it and counts nothing.
	m_Materials.BeginOcclusionQueryDrawing(query);
	// The corners 4 and 14 give 10 x 10 = 100 pixels. The order matters: drawn first, the nearer
	// quad hides the other one; the other way round both would pass the depth test and be counted.
	Draw(flat, MATERIAL_QUADS, {{4, 4, 0.5f}, {14, 4, 0.5f}, {14, 14, 0.5f}, {4, 14, 0.5f}});
	Draw(flat, MATERIAL_QUADS, {{4, 4, 0.9f}, {14, 4, 0.9f}, {14, 14, 0.9f}, {4, 14, 0.9f}});
	m_Materials.EndOcclusionQueryDrawing(query);
	// A negative answer means no result yet. The count becomes readable after NextFrame, so a
	// caller sees it one frame late.
	EXPECT_LT(m_Materials.OcclusionQuery_GetNumPixelsRendered(query), 0);
	m_Materials.NextFrame();
	EXPECT_EQ(m_Materials.OcclusionQuery_GetNumPixelsRendered(query), 100);
	m_Materials.DestroyOcclusionQueryObject(query);
	// A destroyed query answers negative too, so its old count of 100 cannot be read through a
	// stale handle.
	EXPECT_LT(m_Materials.OcclusionQuery_GetNumPixelsRendered(query), 0);
}

// A query nothing was drawn into (its caller's proxy lay behind the view)
// counted no pixel: it reads 0 rather than "not ready" for ever; while it is
// being drawn into it has no result yet.
TEST_F(HostDrawTest, AnOcclusionQueryNeverDrawnIntoCountsNothing)
{
	const OcclusionQueryObjectHandle_t query = m_Materials.CreateOcclusionQueryObject();
	ASSERT_NE(query, OCCLUSION_QUERY_INVALID);
	// Asked before any frame has passed, the answer is already 0.
	EXPECT_EQ(m_Materials.OcclusionQuery_GetNumPixelsRendered(query), 0);
	m_Materials.NextFrame();
	EXPECT_EQ(m_Materials.OcclusionQuery_GetNumPixelsRendered(query), 0);
	// Beginning a query takes back the 0 it had, so a reader cannot mistake an old result for the
	// one being counted.
	m_Materials.BeginOcclusionQueryDrawing(query);
	EXPECT_LT(m_Materials.OcclusionQuery_GetNumPixelsRendered(query), 0);
	m_Materials.EndOcclusionQueryDrawing(query);
	m_Materials.DestroyOcclusionQueryObject(query);
}

// A frame drawn without pixels measures its occlusion queries along the line
// from the eye to the drawn triangles' centre: their screen area when it is
// clear, nothing when it is blocked or when nothing can trace it.
TEST_F(HostDrawTest, OcclusionWithoutPixelsCountsTheAreaAlongAClearLineOfSight)
{
	IMaterial *flat = Material("dev/flat", "Unlit");
	const OcclusionQueryObjectHandle_t query = m_Materials.CreateOcclusionQueryObject();
	ASSERT_NE(query, OCCLUSION_QUERY_INVALID);
	m_Materials.SetDrawPixels(false);
	// Draws the same 10 x 10 quad into the query each time and moves on a frame, because the
	// result is not ready before that. The answers below differ just by the line of sight and the
	// depth range.
	auto count = [&] {
		m_Materials.BeginOcclusionQueryDrawing(query);
		Draw(flat, MATERIAL_QUADS, {{4, 4, 0.5f}, {14, 4, 0.5f}, {14, 14, 0.5f}, {4, 14, 0.5f}});
		m_Materials.EndOcclusionQueryDrawing(query);
		m_Materials.NextFrame();
		return m_Materials.OcclusionQuery_GetNumPixelsRendered(query);
	};
	EXPECT_EQ(count(), 0) << "no line-of-sight test";

	bool clear = true;
	// Both points start at a value that is not expected, so the checks fail if the function is
	// never called.
	Vector from(1, 1, 1), to(1, 1, 1);
	// The function keeps references to the three locals: it reports the line it was given and
	// answers with the current value of clear, so the test can block the view later without
	// setting it again.
	m_Materials.SetOcclusionLineOfSight([&](const Vector &a, const Vector &b) {
		from = a;
		to = b;
		return clear;
	});
	EXPECT_EQ(count(), 100);
	// Identity matrices: the eye at the origin, the quad's centre at
	// (9 / 16 - 1, 1 - 9 / 16, 0.5).
	EXPECT_EQ(from, Vector(0, 0, 0));
	EXPECT_NEAR(to.x, -0.4375f, 1e-6f);
	EXPECT_NEAR(to.y, 0.4375f, 1e-6f);
	EXPECT_NEAR(to.z, 0.5f, 1e-6f);
	clear = false;
	EXPECT_EQ(count(), 0) << "blocked";
	// Drawn in a depth range in front of the world's (a counting pass), the
	// quad is in front of what blocks the line: its whole area counts.
	m_Materials.DepthRange(0.0f, 0.01f);
	// The line of sight still answers blocked here, so the full 100 can come just from the depth
	// range.
	EXPECT_EQ(count(), 100) << "in front of everything";
	// Put back to the full range, as a narrowed range would stay in force for whatever is drawn
	// next.
	m_Materials.DepthRange(0.0f, 1.0f);
	m_Materials.SetDrawPixels(true);
	m_Materials.DestroyOcclusionQueryObject(query);
}

TEST_F(HostDrawTest, BadDrawsAreDroppedWithAWarning)
{
	IMaterial *flat = Material("dev/flat", "Unlit");
	IMaterial *library = Material("dev/lib", "VertexLitGeneric");
	CSpewCapture spew;
	// An index past the vertices written.
	IMesh *mesh = m_Materials.GetDynamicMesh(true, nullptr, nullptr, flat);
	MeshDesc_t desc;
	mesh->SetPrimitiveType(MATERIAL_TRIANGLES);
	mesh->LockMesh(3, 3, desc);
	// With three vertices the valid indices are 0 to 2. One bad index drops the whole draw and not
	// just its triangle, and the index is caught before any vertex is read through it.
	desc.m_pIndices[0] = 0;
	desc.m_pIndices[1] = 1;
	desc.m_pIndices[2] = 7;
	mesh->UnlockMesh(3, 3, desc);
	mesh->Draw();
	EXPECT_TRUE(spew.Contains("index 7 past the 3 vertices written; draw dropped"));
	// A shader of the shader library: reported once, nothing drawn.
	const std::vector<DrawVertex> big = {{0, 0, 0.5f}, {64, 0, 0.5f}, {0, 64, 0.5f}};
	// The triangle reaches 64 pixels along both edges and so covers the whole 32 x 32 screen in
	// white; if the draw got through, even the first pixel would show it.
	Draw(library, MATERIAL_TRIANGLES, big);
	Draw(library, MATERIAL_TRIANGLES, big);
	const std::string text = spew.Text();
	EXPECT_NE(text.find("Shader \"VertexLitGeneric\""), std::string::npos);
	// The first and the last place of the text are the same, which means it occurs once although
	// the shader was drawn with twice.
	EXPECT_EQ(text.find("Shader \"VertexLitGeneric\""), text.rfind("Shader \"VertexLitGeneric\""));
	EXPECT_EQ(m_Materials.BackBuffer().Pixels()[0], 0);
	// Stacks that underflow warn.
	m_Materials.PopMatrix();
	m_Materials.PopCustomClipPlane();
	EXPECT_TRUE(spew.Contains("PopMatrix: nothing pushed"));
	EXPECT_TRUE(spew.Contains("PopCustomClipPlane: nothing pushed"));
}

TEST_F(HostDrawTest, MatrixStacksMultiplyPushAndPop)
{
	const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
	const float move[16] = {1, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	m_Materials.MatrixMode(MATERIAL_MODEL);
	m_Materials.LoadMatrix(scale);
	// The push keeps a copy of the scale underneath, so the multiplication after it changes the
	// top matrix alone and the pop brings the plain scale back.
	m_Materials.PushMatrix();
	// The new matrix is multiplied on the right of the current one: the move of 3 is scaled by 2
	// and ends as 6. In the other order it would stay 3.
	m_Materials.MultMatrix(move);
	float m[16];
	m_Materials.GetMatrix(MATERIAL_MODEL, m);
	EXPECT_FLOAT_EQ(m[3], 6.0f); // scale x move: the move is scaled
	EXPECT_FLOAT_EQ(m[0], 2.0f);
	m_Materials.PopMatrix();
	m_Materials.GetMatrix(MATERIAL_MODEL, m);
	EXPECT_FLOAT_EQ(m[3], 0.0f);
	// Each mode has a stack of its own, so the view matrix is still the identity after the work on
	// the model stack.
	m_Materials.GetMatrix(MATERIAL_VIEW, m);
	EXPECT_FLOAT_EQ(m[0], 1.0f);
}

TEST_F(HostDrawTest, ACopiedFrameDrawnFullScreenGivesTheSamePixelsAndRectanglesAreClipped)
{
	CScopedSetting render("host_journal_render", "1");
	IMaterial *flat = Material("dev/flat", "Unlit", VERTEX_COLORS);
	Draw(flat, MATERIAL_POLYGON, {{16, 2, 0.5f, 255, 0, 0, 255}, {30, 12, 0.5f, 0, 255, 0, 255},
									 {24, 30, 0.5f, 0, 0, 255, 255}, {2, 12, 0.5f, 255, 0, 255, 255}});
	// Taken as a copy, not a reference, because the buffer is cleared and drawn over before the
	// comparison.
	const std::vector<uint8> before = m_Materials.BackBuffer().Pixels();
	ITexture *copy = m_Materials.FindTexture("_rt_FullFrameFB", "RenderTargets", true);
	ASSERT_NE(copy, nullptr);
	// Null rectangles stand for the whole target and the whole texture, so equal sizes make this a
	// copy pixel by pixel.
	m_Materials.CopyRenderTargetToTextureEx(copy, nullptr, nullptr);
	EXPECT_EQ(m_Journal.OfKind("render").back()->Field("op"), "copy");
	KeyValues *keys = new KeyValues("Unlit");
	keys->WriteString("$basetexture", "_rt_FullFrameFB");
	IMaterial *over = m_Materials.CreateMaterial("dev/over", keys);
	keys->Destroy();
	ASSERT_NE(over, nullptr);
	// Wipes the first picture, so the equality below has to come from the quad drawn with the
	// copy.
	m_Materials.ClearBuffers(true, true);
	m_Materials.DrawFullScreenQuad(over);
	EXPECT_EQ(m_Materials.BackBuffer().Pixels(), before);
	// A rectangle over the edge draws only what lies inside.
	m_Materials.ClearColor4ub(0, 0, 0, 255);
	m_Materials.ClearBuffers(true, true);
	// The rectangle asks for 100 x 100 pixels from (24, 24), but the screen ends at 32, which
	// leaves 8 x 8 = 64 pixels to fill.
	m_Materials.DrawScreenSpaceRectangle(over, 24, 24, 100, 100, 0, 0, 31, 31, 32, 32);
	int lit = 0;
	// Counts the pixels that are no longer opaque black. The copied picture may be black in places
	// itself, so the count is held between 1 and 64 and not to an exact number.
	for (size_t i = 0; i < before.size(); i += 4)
		lit += m_Materials.BackBuffer().Pixels()[i + 3] != 255 || m_Materials.BackBuffer().Pixels()[i] != 0 ||
			m_Materials.BackBuffer().Pixels()[i + 1] != 0 || m_Materials.BackBuffer().Pixels()[i + 2] != 0;
	EXPECT_GT(lit, 0);
	EXPECT_LE(lit, 64);
}

// A target of another format is drawn through RGBA8888 and copied in bands
// of rows over the render threads: the same bytes for any count, with sizes
// that are no multiple of a band.
TEST_F(HostDrawTest, AnHdrTargetDrawnIntoAndCopiedScaledGivesTheSameBytesAtAnyThreadCount)
{
	IMaterial *flat = Material("dev/flat", "Unlit", VERTEX_COLORS);
	ITexture *target =
		m_Materials.CreateNamedRenderTargetTexture("_rt_BandHDR", 40, 37, 0, IMAGE_FORMAT_RGBA16161616, 1, 0, 0);
	ITexture *copy =
		m_Materials.CreateNamedRenderTargetTexture("_rt_BandCopy", 23, 19, 0, IMAGE_FORMAT_RGBA16161616, 1, 0, 0);
	ASSERT_NE(target, nullptr);
	ASSERT_NE(copy, nullptr);
	// Index 0 holds the run with one thread and index 1 the run with three. The polygon's corners
	// are given for a 32 x 32 screen and stretch to the 40 x 37 viewport.
	std::vector<uint8> drawn[2], copied[2];
	for (int run = 0; run < 2; ++run)
	{
		CScopedSetting threads("host_render_threads", run ? "3" : "1");
		m_Materials.PushRenderTargetAndViewport(target, 0, 0, 40, 37);
		m_Materials.ClearColor4ub(10, 20, 30, 255);
		m_Materials.ClearBuffers(true, true);
		Draw(flat, MATERIAL_POLYGON, {{16, 2, 0.5f, 255, 0, 0, 255}, {30, 12, 0.5f, 0, 255, 0, 255},
										 {24, 30, 0.5f, 0, 0, 255, 255}, {2, 12, 0.5f, 255, 0, 255, 255}});
		EXPECT_EQ(m_Materials.RenderThreads(), run ? 3 : 1);
		// Scaled down, and running past the texture's right edge.
		const Rect_t source = {3, 2, 34, 33};
		// Rectangles are x, y, width and height, so this one covers columns 1 to 23 and rows 1 to
		// 19, while the texture ends at column 22 and row 18. One column and one row fall outside
		// and must be dropped.
		const Rect_t dest = {1, 1, 23, 19};
		m_Materials.CopyRenderTargetToTextureEx(copy, &source, &dest);
		drawn[run].resize(40 * 37 * 8);
		// Reads in the target's own format, 8 bytes a pixel, so differences in the low bits count
		// too; a read as 8-bit colour could round them away.
		m_Materials.ReadPixels(0, 0, 40, 37, drawn[run].data(), IMAGE_FORMAT_RGBA16161616);
		m_Materials.PopRenderTargetAndViewport();
		m_Materials.PushRenderTargetAndViewport(copy, 0, 0, 23, 19);
		copied[run].resize(23 * 19 * 8);
		m_Materials.ReadPixels(0, 0, 23, 19, copied[run].data(), IMAGE_FORMAT_RGBA16161616);
		m_Materials.PopRenderTargetAndViewport();
	}
	EXPECT_EQ(drawn[0], drawn[1]);
	EXPECT_EQ(copied[0], copied[1]);
	// The clear colour's red in a corner (10 of 255 is 160 of 4096), the
	// polygon's colour in the middle, and the copy's first row and column
	// left as they were.
	auto word = [](const std::vector<uint8> &pixels, int width, int x, int y, int channel) {
		// A pixel is four channels of two bytes, low byte first, hence the steps of 8 and 2.
		const size_t at = (static_cast<size_t>(y) * width + x) * 8 + channel * 2;
		return pixels[at] | (pixels[at + 1] << 8);
	};
	EXPECT_EQ(word(drawn[0], 40, 0, 0, 0), 160);
	EXPECT_NE(word(drawn[0], 40, 20, 18, 0), 160);
	EXPECT_EQ(word(copied[0], 23, 0, 0, 0), 0);
	// The destination begins at (1, 1) and the source at (3, 2), so these two pixels belong
	// together.
	EXPECT_EQ(word(copied[0], 23, 1, 1, 0), word(drawn[0], 40, 3, 2, 0));
	// Every copied pixel is the source pixel under it: column 3 + x x 34 /
	// 23 and row 2 + y x 33 / 19 of the rectangle.
	for (int y = 0; y + 1 < 19; ++y)
	{
		// Goes over just the 22 x 18 pixels that landed inside. The scale still uses the full
		// width of 23, with the fraction dropped: x = 10 reads column 3 + 340 / 23 = 17.
		for (int x = 0; x + 1 < 23; ++x)
		{
			for (int channel = 0; channel < 4; ++channel)
				ASSERT_EQ(word(copied[0], 23, 1 + x, 1 + y, channel),
					word(drawn[0], 40, 3 + x * 34 / 23, 2 + y * 33 / 19, channel))
					<< x << "," << y << " channel " << channel;
		}
	}
	// Off the texture's left edge: the three columns left of it are skipped
	// and the others land three to the left.
	m_Materials.PushRenderTargetAndViewport(target, 0, 0, 40, 37);
	const Rect_t source = {3, 2, 34, 33};
	const Rect_t shiftedLeft = {-3, 0, 23, 19};
	// The copy reads from whatever target is current, so the large one has to be pushed for this
	// call.
	m_Materials.CopyRenderTargetToTextureEx(copy, &source, &shiftedLeft);
	m_Materials.PopRenderTargetAndViewport();
	m_Materials.PushRenderTargetAndViewport(copy, 0, 0, 23, 19);
	std::vector<uint8> shifted(23 * 19 * 8);
	m_Materials.ReadPixels(0, 0, 23, 19, shifted.data(), IMAGE_FORMAT_RGBA16161616);
	m_Materials.PopRenderTargetAndViewport();
	for (int y = 0; y < 19; ++y)
	{
		// The scale is not worked out anew for the part that is left: x = 3 reads source column 3
		// + 102 / 23 = 7 and lands in column 0.
		for (int x = 3; x < 23; ++x)
			ASSERT_EQ(word(shifted, 23, x - 3, y, 0), word(drawn[0], 40, 3 + x * 34 / 23, 2 + y * 33 / 19, 0))
				<< x << "," << y;
	}
}

// Drawing in the working copy gives the pixels that decoding the target
// before each draw and encoding it after would give: a clear, blended draws,
// a copy into another target of the format and a draw sampling that copy,
// once with the pixels read (encoded, the copy dropped) after every step
// and once read only at the end.
TEST_F(HostDrawTest, ATargetDrawnInItsWorkingCopyHoldsWhatItsFormatWouldAfterEachStep)
{
	IMaterial *alpha = Material("dev/alpha", "Unlit", VERTEX_COLORS | MATERIAL_VAR_TRANSLUCENT);
	IMaterial *additive = Material("dev/add", "Unlit", VERTEX_COLORS | MATERIAL_VAR_ADDITIVE);
	const ImageFormat formats[] = {IMAGE_FORMAT_RGB565, IMAGE_FORMAT_BGRA4444, IMAGE_FORMAT_BGRX5551,
		IMAGE_FORMAT_RGBA16161616, IMAGE_FORMAT_RGBA16161616F, IMAGE_FORMAT_ARGB8888, IMAGE_FORMAT_RGB888};
	for (ImageFormat format : formats)
	{
		const std::string name = "_rt_Steps" + std::to_string(format);
		CHostTexture *target = m_Materials.OwnTexture(
			m_Materials.CreateNamedRenderTargetTexture(name.c_str(), 21, 19, 0, format, 2, 0, 0));
		CHostTexture *copy = m_Materials.OwnTexture(
			m_Materials.CreateNamedRenderTargetTexture((name + "c").c_str(), 13, 11, 0, format, 2, 0, 0));
		ASSERT_NE(target, nullptr);
		ASSERT_NE(copy, nullptr);
		// Samples the small copy target by its name. Names carry the format's number, since
		// targets and materials of earlier formats are still registered.
		IMaterial *sampled = Material(("dev/sampled" + name).c_str(), "Unlit", MATERIAL_VAR_NOCULL,
			"\"$basetexture\" \"" + name + "c\"\n");
		std::vector<uint8> pixels[2];
		for (int run = 0; run < 2; ++run)
		{
			// run 0 reads the pixels after each step.
			auto step = [&] {
				// Calling Pixels() is the whole point here and its result is not needed: the read
				// makes the target encode its working copy and start again from the encoded bytes.
				if (run == 0)
				{
					target->Pixels();
					copy->Pixels();
				}
			};
			m_Materials.PushRenderTargetAndViewport(target, 0, 0, 21, 19);
			m_Materials.ClearColor4ub(37, 141, 203, 90);
			m_Materials.ClearBuffers(true, false);
			step();
			// Three rounds of two blended draws each read back what the one before left, so a
			// working copy that kept more precision than the format would move further from run 0
			// at every pass.
			for (int pass = 0; pass < 3; ++pass)
			{
				Draw(alpha, MATERIAL_POLYGON, {{3, 1, 0.5f, 250, 17, 99, 77}, {30, 9, 0.5f, 3, 201, 45, 140},
												  {20, 30, 0.5f, 120, 64, 255, 200}});
				step();
				Draw(additive, MATERIAL_POLYGON, {{1, 4, 0.5f, 9, 33, 71, 50}, {28, 2, 0.5f, 90, 3, 7, 90},
													 {12, 26, 0.5f, 44, 120, 16, 128}});
				step();
			}
			const Rect_t source = {0, 0, 21, 19};
			const Rect_t dest = {0, 0, 13, 11};
			m_Materials.CopyRenderTargetToTextureEx(copy, &source, &dest);
			step();
			// Draws the small copy back over the whole target, so a stale copy would show in the
			// target's pixels as well as in its own.
			Draw(sampled, MATERIAL_QUADS, {{0, 0, 0.5f, 255, 255, 255, 255, 0.0f, 0.0f},
											  {32, 0, 0.5f, 255, 255, 255, 255, 1.0f, 0.0f},
											  {32, 32, 0.5f, 255, 255, 255, 255, 1.0f, 1.0f},
											  {0, 32, 0.5f, 255, 255, 255, 255, 0.0f, 1.0f}});
			m_Materials.PopRenderTargetAndViewport();
			pixels[run] = std::as_const(*target).Pixels();
			const std::vector<uint8> &copied = std::as_const(*copy).Pixels();
			// Both targets go into one buffer, so the comparison after the loop covers the drawn
			// target and the one copied into.
			pixels[run].insert(pixels[run].end(), copied.begin(), copied.end());
		}
		EXPECT_EQ(pixels[0], pixels[1]) << "format " << format;
	}
}

TEST_F(HostDrawTest, RefractionReadsThePowerOfTwoCopyUnderEachPixel)
{
	IMaterial *flat = Material("dev/flat", "Unlit", VERTEX_COLORS);
	Draw(flat, MATERIAL_POLYGON, {{16, 2, 0.5f, 255, 0, 0, 255}, {30, 12, 0.5f, 0, 255, 0, 255},
									 {24, 30, 0.5f, 0, 0, 255, 255}, {2, 12, 0.5f, 255, 0, 255, 255}});
	// Kept by value, since the back buffer is cleared and redrawn before the two are compared.
	const std::vector<uint8> frame = m_Materials.BackBuffer().Pixels();
	ITexture *copy = m_Materials.FindTexture("_rt_PowerOfTwoFB", "RenderTargets", true);
	ASSERT_NE(copy, nullptr);
	const Rect_t rect = {0, 0, 32, 32};
	m_Materials.CopyRenderTargetToTextureEx(copy, &rect, &rect);
	// No refraction and a tint that halves green: the frame again, its green
	// halved.
	IMaterial *refract = Material("dev/refract", "Refract", 0,
		"\"$refractamount\" \"0\"\n\"$refracttint\" \"[1 0.5 1]\"\n");
	m_Materials.ClearBuffers(true, true);
	// With a refraction amount of 0 each pixel must read the copy at its own place; any shift
	// would show as wrong pixels along the polygon's edges.
	m_Materials.DrawFullScreenQuad(refract);
	const std::vector<uint8> &after = m_Materials.BackBuffer().Pixels();
	int wrong = 0;
	// Red and blue must match exactly. Green is halved by the tint, 255 giving about 128, and may
	// be one step off because of rounding.
	for (size_t i = 0; i < frame.size(); i += 4)
	{
		wrong += after[i] != frame[i] || after[i + 2] != frame[i + 2] ||
			std::abs(after[i + 1] - (frame[i + 1] + 1) / 2) > 1;
	}
	EXPECT_EQ(wrong, 0);
}

namespace
{
// Proxies a test factory answers (names no other key has: key names keep
// the case they were first seen in): "ScaleAlpha" copies its "factor" key into the
// material's "$alpha" at each bind and records what it was bound with;
// "RefuseStart" fails its Init.
struct ProxyLog
{
	// One line for each call a proxy receives, in order, so a test can compare the whole life of
	// its proxies at once.
	std::vector<std::string> m_Events;
};
// The factory is a plain function without a context argument, so proxies reach the log through
// this global. It must be set before the first proxy starts and stay set until the last is
// released, because Release writes to it too.
ProxyLog *g_pProxyLog = nullptr;

class CScaleProxy final : public IMaterialProxy
{
public:
	explicit CScaleProxy(bool refuse) : m_bRefuse(refuse) {}
	bool Init(IMaterial *material, KeyValues *keyValues) override
	{
		char factor[32];
		// The log uses -1 for a block without a "factor" key, which keeps it apart from a factor
		// of 0. The value used for binding falls back to the default of ReadFloat instead.
		snprintf(factor, sizeof(factor), "%g", keyValues->ReadFloat("factor", -1.0f));
		g_pProxyLog->m_Events.push_back(std::string("init ") + keyValues->GetKeyNameText() + " " + factor);
		bool found = false;
		// The variable is looked up once and kept for later binds, so the proxy has to be released
		// before its material goes.
		m_pAlpha = material->FindVar("$alpha", &found, false);
		m_flFactor = keyValues->ReadFloat("factor");
		// Even when it refuses, the proxy has already logged its start; the host must then release
		// it and not bind it.
		return !m_bRefuse;
	}
	void OnBind(void *boundObject) override
	{
		// The bound object is written as its address in decimal, so a test can tell which object
		// arrived; a null object gives "bind 0".
		g_pProxyLog->m_Events.push_back("bind " + std::to_string(reinterpret_cast<uintptr_t>(boundObject)));
		m_pAlpha->SetFloatValue(m_flFactor);
	}
	void Release() override
	{
		g_pProxyLog->m_Events.push_back("release");
		// The proxy ends its own life, so it must be made with new and its pointer not used after
		// this call.
		delete this;
	}

private:
	bool m_bRefuse;
	IMaterialVar *m_pAlpha = nullptr;
	float m_flFactor = 0.0f;
};

// "Loader" loads four materials with proxies of their own in its Init.
CHostMaterialSystem *g_pLoadingMaterials = nullptr;
// Calls back into the material system while that system is still starting a proxy. The bound
// material's state has to survive the table of materials growing underneath it. It logs nothing,
// so event lists do not mention it.
class CLoaderProxy final : public IMaterialProxy
{
public:
	bool Init(IMaterial *, KeyValues *) override
	{
		for (const char *name : {"dev/extra1", "dev/extra2", "dev/extra3", "dev/extra4"})
			g_pLoadingMaterials->FindMaterial(name, "Other textures", true, nullptr);
		return true;
	}
	void OnBind(void *) override {}
	void Release() override { delete this; }
};

// The host asks for the proxy's name with "_IMaterialProxy003" added. strcmp respects case, which
// the spelling test relies on. Each object is cast to the interface before it becomes void *,
// because the receiver casts straight back to that interface and the address must fit it.
void *ProxyFactory(const char *name, int32 *status)
{
	if (!strcmp(name, "Loader_IMaterialProxy003"))
		return static_cast<IMaterialProxy *>(new CLoaderProxy);
	if (!strcmp(name, "ScaleAlpha_IMaterialProxy003"))
		return static_cast<IMaterialProxy *>(new CScaleProxy(false));
	if (!strcmp(name, "RefuseStart_IMaterialProxy003"))
		return static_cast<IMaterialProxy *>(new CScaleProxy(true));
	if (!strcmp(name, "CaseScale_IMaterialProxy003"))
		return static_cast<IMaterialProxy *>(new CScaleProxy(false));
	return nullptr;
}
} // namespace

TEST_F(HostMaterialSystemTest, AProxiesBlockIsBoundThroughTheClientFactory)
{
	ProxyLog log;
	g_pProxyLog = &log;
	// Three blocks for three outcomes: one proxy that starts, one the factory does not know, and
	// one that refuses to start.
	Write("materials/dev/proxied.tmat", "\"Unlit\" { \"$alpha\" \"1\" \"Proxies\" { \"ScaleAlpha\" { \"factor\" \"0.25\" }"
										" \"Missing\" { } \"RefuseStart\" { } } }");
	Write("materials/dev/plain.tmat", "\"Unlit\" { \"$alpha\" \"1\" }");
	IMaterial *material = m_Materials.FindMaterial("dev/proxied", "Other textures", true, nullptr);
	IMaterial *plain = m_Materials.FindMaterial("dev/plain", "Other textures", true, nullptr);
	ASSERT_NE(material, nullptr);
	ASSERT_NE(plain, nullptr);
	// Looks the material up again by name at each call, so it reads what other users of the
	// material would see.
	auto alpha = [&] { return m_Materials.FindMaterial("dev/proxied", "", false, nullptr)
							   ->FindVar("$alpha", nullptr, false)
							   ->GetFloatValue(); };

	// Without a client library nothing is made; the block is no variable.
	m_Materials.Bind(material, nullptr);
	EXPECT_TRUE(log.m_Events.empty());
	EXPECT_EQ(static_cast<CHostMaterial *>(material)->FindDefinedVar("Proxies"), nullptr);

	m_Materials.SetProxyFactory(ProxyFactory);
	// Handing over a factory makes nothing yet: proxies are made when their material is first
	// bound.
	EXPECT_EQ(m_Materials.ProxyCount(material), 0);
	int drawn = 0;
	{
		CSpewCapture spew;
		// The first bind makes the proxies and then runs them; the second just runs them, which is
		// why each warning appears once.
		m_Materials.Bind(material, &drawn);
		m_Materials.Bind(material, nullptr);
		m_Materials.Bind(plain, &drawn);
		EXPECT_EQ(spew.Text(), "Material \"dev/proxied\": no proxy \"Missing\"\n"
							   "Material \"dev/proxied\": proxy \"RefuseStart\" did not start\n");
	}
	const std::string bound = "bind " + std::to_string(reinterpret_cast<uintptr_t>(&drawn));
	// In file order: ScaleAlpha starts, Missing has no object and logs nothing, RefuseStart starts
	// with no factor and is released at once. Then the two binds reach the one proxy left; binding
	// the plain material adds no event.
	EXPECT_EQ(log.m_Events,
		(std::vector<std::string>{"init ScaleAlpha 0.25", "init RefuseStart -1", "release", bound, "bind 0"}));
	EXPECT_EQ(m_Materials.ProxyCount(material), 1);
	EXPECT_FLOAT_EQ(alpha(), 0.25f);
	EXPECT_EQ(m_Materials.GetCurrentMaterial(), plain);

	// The library going releases the proxies; a new one makes them again.
	log.m_Events.clear();
	// Proxies are made by code of the client library, so they have to be released when its factory
	// is taken away. The bind after it makes no new ones, and the log holds the single release.
	m_Materials.SetProxyFactory(nullptr);
	m_Materials.Bind(material, nullptr);
	EXPECT_EQ(log.m_Events, std::vector<std::string>{"release"});
	m_Materials.SetProxyFactory(ProxyFactory);
	{
		// Making the proxies again repeats the two warnings; the capture takes them in, as they
		// were checked before.
		CSpewCapture spew;
		m_Materials.Bind(material, nullptr);
	}
	EXPECT_EQ(m_Materials.ProxyCount(material), 1);

	// A proxy whose start loads more proxied materials: the bound material
	// still gets all of its proxies, each bound.
	g_pLoadingMaterials = &m_Materials;
	// Each extra material has a proxy of its own, so loading them exercises the proxy reading as
	// well as the table of materials.
	for (const char *name : {"extra1", "extra2", "extra3", "extra4"})
		Write(std::string("materials/dev/") + name + ".tmat", "\"Unlit\" { \"Proxies\" { \"ScaleAlpha\" { } } }");
	Write("materials/dev/loads.tmat", "\"Unlit\" { \"$alpha\" \"1\" \"Proxies\" { \"Loader\" { } \"ScaleAlpha\" "
									  "{ \"factor\" \"0.5\" } } }");
	IMaterial *loads = m_Materials.FindMaterial("dev/loads", "Other textures", true, nullptr);
	ASSERT_NE(loads, nullptr);
	log.m_Events.clear();
	m_Materials.Bind(loads, nullptr);
	EXPECT_EQ(m_Materials.ProxyCount(loads), 2);
	// The four extra materials were loaded but not bound, so their proxies were not started and
	// just the one belonging to the bound material appears.
	EXPECT_EQ(log.m_Events, (std::vector<std::string>{"init ScaleAlpha 0.5", "bind 0"}));
	EXPECT_FLOAT_EQ(loads->FindVar("$alpha", nullptr, false)->GetFloatValue(), 0.5f);
	g_pLoadingMaterials = nullptr;
	// Comes before the log pointer is cleared: taking the factory away releases the proxies, and
	// each release writes to the log.
	m_Materials.SetProxyFactory(nullptr);
	g_pProxyLog = nullptr;
}

// Key names are shared symbols that keep the first spelling of their
// letters: after a key "casescale" anywhere, a material that spells its
// proxy "CaseScale" still gets it, asked for as its own file spells it,
// whichever material loads or binds first; one that spells it otherwise
// gets none.
TEST_F(HostMaterialSystemTest, AProxyIsAskedForAsItsOwnFileSpellsIt)
{
	ProxyLog log;
	g_pProxyLog = &log;
	// Destroying the key values does not undo their effect: the spelling stays in the shared table
	// of names, and that is what the materials below have to cope with.
	KeyValues *first = new KeyValues("casescale");
	first->Destroy();
	Write("materials/dev/spelt_other.tmat", "\"Unlit\" { \"$alpha\" \"1\" \"Proxies\" { \"casescale\" { } } }");
	// The block's own name is in small letters here and must still be found; just the proxies'
	// names inside it depend on their spelling.
	Write("materials/dev/spelt_right.tmat",
		"\"Unlit\" { \"$alpha\" \"1\" \"proxies\" { \"RefuseStart\" { } \"CaseScale\" { \"factor\" \"0.5\" } } }");
	IMaterial *other = m_Materials.FindMaterial("dev/spelt_other", "Other textures", true, nullptr);
	IMaterial *right = m_Materials.FindMaterial("dev/spelt_right", "Other textures", true, nullptr);
	ASSERT_NE(other, nullptr);
	ASSERT_NE(right, nullptr);
	m_Materials.SetProxyFactory(ProxyFactory);
	{
		CSpewCapture spew;
		// The correctly spelled material is bound first, though it was loaded second, so neither
		// order can hand one file's spelling to the other.
		m_Materials.Bind(right, nullptr);
		m_Materials.Bind(other, nullptr);
		EXPECT_EQ(spew.Text(), "Material \"dev/spelt_right\": proxy \"RefuseStart\" did not start\n"
							   "Material \"dev/spelt_other\": no proxy \"casescale\"\n");
	}
	EXPECT_EQ(m_Materials.ProxyCount(right), 1);
	EXPECT_EQ(m_Materials.ProxyCount(other), 0);
	EXPECT_FLOAT_EQ(right->FindVar("$alpha", nullptr, false)->GetFloatValue(), 0.5f);
	// Releases the proxies while their log still exists; the pointer is cleared after that.
	m_Materials.SetProxyFactory(nullptr);
	g_pProxyLog = nullptr;
}

// The colour-correction pass: the frame copy drawn back through the lookup
// tables at their weights. The table inverts red (linear, so colours
// between entries come out exact); a second lookup has no table (its file
// is too short) and leaves colours as they are.
TEST_F(HostDrawTest, TheColorCorrectionShaderBlendsTheLookupTablesOverTheFrame)
{
	std::filesystem::create_directories(m_Dir / "materials" / "correction");
	std::string table;
	// Red runs fastest, then green, then blue, three bytes an entry, which makes 32 x 32 x 32 x 3
	// = 98304 bytes. Red entry r holds 255 - r x 255 / 31, so entry 0 gives 255 and entry 31 gives
	// 0.
	for (int b = 0; b < 32; ++b)
		for (int g = 0; g < 32; ++g)
			for (int r = 0; r < 32; ++r)
				table += {static_cast<char>(std::lround(255 - r * 255 / 31.0)),
					static_cast<char>(std::lround(g * 255 / 31.0)), static_cast<char>(std::lround(b * 255 / 31.0))};
	Write("materials/correction/invert.raw", table);
	Write("materials/correction/short.raw", table.substr(0, 100));
	CHostColorCorrectionSystem correction;
	correction.SetFileSystem(&m_Files);
	// A lookup gets its number first and its table later, so one whose file fails to load still
	// has a place and takes part with its weight.
	const int invert = correction.AddLookup("invert");
	const int none = correction.AddLookup("short");
	ASSERT_TRUE(correction.LoadLookup(invert, "materials/correction/invert.raw"));
	{
		CSpewCapture spew;
		EXPECT_FALSE(correction.LoadLookup(none, "materials/correction/short.raw"));
		EXPECT_EQ(spew.Text(),
			"Colour-correction lookup \"materials/correction/short.raw\" is not a 32x32x32 RGB table\n");
	}
	m_Materials.SetColorCorrection(&correction);

	IMaterial *flat = Material("dev/flat", "Unlit", VERTEX_COLORS);
	Draw(flat, MATERIAL_POLYGON, {{16, 2, 0.5f, 255, 0, 0, 255}, {30, 12, 0.5f, 0, 255, 0, 255},
									 {24, 30, 0.5f, 0, 0, 255, 255}, {2, 12, 0.5f, 255, 0, 255, 255}});
	const std::vector<uint8> before = m_Materials.BackBuffer().Pixels();
	// Each pass below reads this copy and writes the back buffer. The copy is not renewed, so each
	// case starts from the same picture without a clear in between.
	m_Materials.CopyRenderTargetToTextureEx(m_Materials.FindTexture("_rt_FullFrameFB", "RenderTargets", true),
		nullptr, nullptr);

	struct Case
	{
		const char *keys;
		// What red r becomes; green and blue stay (within a step of
		// rounding: the table's entries are whole bytes).
		std::function<float(float)> red;
	};
	// At a weight of 0.25 a red of 200 becomes 0.25 x 55 + 0.75 x 200 = 163.75. Weights 2 and 2
	// are scaled to a half each, and since the second lookup leaves colours alone, the sum is
	// 127.5 for any red.
	const Case cases[] = {
		{"\"$num_lookups\" \"1\" \"$weight0\" \"1\"", [](float r) { return 255.0f - r; }},
		{"\"$num_lookups\" \"1\" \"$weight0\" \"0.25\"", [](float r) { return 0.25f * (255.0f - r) + 0.75f * r; }},
		// Weights summing to more than 1 are scaled: half inverted, half kept.
		{"\"$num_lookups\" \"2\" \"$weight0\" \"2\" \"$weight1\" \"2\"", [](float) { return 127.5f; }},
		// No lookups, or weights below 0: the frame as it was.
		{"\"$num_lookups\" \"0\" \"$weight0\" \"1\"", [](float r) { return r; }},
		{"\"$num_lookups\" \"1\" \"$weight0\" \"-1\"", [](float r) { return r; }},
	};
	int index = 0;
	for (const Case &c : cases)
	{
		const std::string keys = std::string("\"$basetexture\" \"_rt_FullFrameFB\"\n") + c.keys + "\n";
		// The number gives each case a material name of its own, so no case can meet a material
		// already registered with another case's weights.
		IMaterial *pass = Material(("dev/correct" + std::to_string(index++)).c_str(), "ColorCorrection", 0, keys);
		m_Materials.DrawFullScreenQuad(pass);
		const std::vector<uint8> &after = m_Materials.BackBuffer().Pixels();
		int wrong = 0;
		for (size_t i = 0; i < before.size(); i += 4)
		{
			// Red may be off by one step, as the expected value is not rounded to a whole byte;
			// the other two channels are allowed a step because the table's entries are.
			wrong += std::fabs(after[i] - c.red(before[i])) > 1.0f;
			wrong += std::abs(after[i + 1] - before[i + 1]) > 1 || std::abs(after[i + 2] - before[i + 2]) > 1;
		}
		EXPECT_EQ(wrong, 0) << c.keys;
	}
}
