/*
 * Tests three engine services: the scene file cache, the voice routing table and the translucency
 * of brush models. The cache reads real files from a temporary directory, and a recording callback
 * keeps its answers for the checks. The voice table stands alone and needs no setup. The
 * translucency test needs a whole host, since the answer comes from materials reached through a
 * loaded map.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/core/enginehost.h"
#include "host/core/hostfilesystem.h"
#include "host/core/hostservices.h"
#include "hosttest.h"
#include "spewcapture.h"

namespace
{
// What the cache handed over, one record per call.
class CRecordingCallback final : public ISceneFileCacheCallback
{
public:
	struct Answer
	{
		std::string name;
		bool binary;
		std::string bytes;
		// Tells a missing file from an empty one, as bytes is empty for both.
		bool hadData;
	};
	bool OnSceneDataLoaded(const char *fileName, bool binary, size_t size, const void *data) override
	{
		// Built from pointer and size, so zero bytes inside a compiled scene are kept; the null
		// check comes first because a missing file arrives with no data.
		m_Answers.push_back({fileName, binary, data ? std::string(static_cast<const char *>(data), size) : "", data != nullptr});
		return true;
	}
	std::vector<Answer> m_Answers;
};

class HostSceneFileCacheTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp writes the unique name over the X's, so this must be a writable array, and m_Dir
		// can be set only after the call.
		char pattern[] = "/tmp/zyr_hostscenes_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_Dir = pattern;
		// Write opens files with ofstream, which does not create directories.
		std::filesystem::create_directories(m_Dir / "scenes");
		ASSERT_TRUE(m_Files.AddSearchPath(m_Dir.c_str(), "GAME"));
		m_Cache.SetFileSystem(&m_Files);
	}
	void TearDown() override { std::filesystem::remove_all(m_Dir); }
	void Write(const std::string &name, const std::string &bytes)
	{
		// The temporary stream closes at the end of this statement, so the bytes are in the file
		// before a test asks the cache for them.
		std::ofstream(m_Dir / name, std::ios::binary) << bytes;
	}

	std::filesystem::path m_Dir;
	CHostFileSystem m_Files;
	CHostSceneFileCache m_Cache;
	CRecordingCallback m_Callback;
};

TEST_F(HostSceneFileCacheTest, AnswersAtOnceWithTheBytesMarkedBinaryByTheirMagic)
{
	Write("scenes/text.vcd", "actor \"a\"\n");
	// The length is given because the text holds zero bytes; without it the string would end after
	// five bytes, not eight.
	Write("scenes/compiled.bin", std::string("xvcd\x01\x00\x00\x00", 8));
	// Two bytes, shorter than the magic: a file that only begins like it must count as text.
	Write("scenes/xv.vcd", "xv");
	m_Cache.StartAsyncLoading(&m_Callback, "scenes/text.vcd");
	// The backslash must lead to the same file that was written with a forward slash.
	m_Cache.StartAsyncLoading(&m_Callback, "scenes\\compiled.bin");
	m_Cache.StartAsyncLoading(&m_Callback, "scenes/xv.vcd");
	m_Cache.StartAsyncLoading(&m_Callback, "scenes/missing.vcd");
	// Nothing is waited for or pumped between the requests and this check, so each answer must
	// arrive within its own call.
	ASSERT_EQ(m_Callback.m_Answers.size(), 4u);
	EXPECT_EQ(m_Callback.m_Answers[0].bytes, "actor \"a\"\n");
	EXPECT_FALSE(m_Callback.m_Answers[0].binary);
	EXPECT_TRUE(m_Callback.m_Answers[1].binary);
	EXPECT_EQ(m_Callback.m_Answers[1].bytes.size(), 8u);
	EXPECT_FALSE(m_Callback.m_Answers[2].binary);
	// A missing file is still answered, under the name asked for but with null data.
	EXPECT_FALSE(m_Callback.m_Answers[3].hadData);
	EXPECT_EQ(m_Callback.m_Answers[3].name, "scenes/missing.vcd");
}

TEST_F(HostSceneFileCacheTest, KeepsEachFileOnceUntilReloaded)
{
	Write("scenes/a.vcd", "one");
	m_Cache.FindOrLoadScene("scenes/a.vcd");
	// Changes only the disk; the cache already holds "one" and must go on answering with it.
	Write("scenes/a.vcd", "two!");
	m_Cache.StartAsyncLoading(&m_Callback, "scenes/a.vcd");
	{
		CSpewCapture spew;
		m_Cache.OutputStatus();
		// The 3 bytes are those of "one"; the newer "two!" would count 4.
		EXPECT_EQ(spew.Text(), "Scene file cache: 1 scenes, 3 bytes\n");
	}
	m_Cache.Reload();
	m_Cache.StartAsyncLoading(&m_Callback, "scenes/a.vcd");
	ASSERT_EQ(m_Callback.m_Answers.size(), 2u);
	EXPECT_EQ(m_Callback.m_Answers[0].bytes, "one");
	EXPECT_EQ(m_Callback.m_Answers[1].bytes, "two!");
	EXPECT_EQ(m_Cache.SceneNames(), (std::vector<std::string>{"scenes/a.vcd"}));
}
} // namespace

TEST(HostVoiceServer, RoutesEachPairOfClientNumbersAndRefusesOthers)
{
	CHostVoiceServer voice;
	EXPECT_FALSE(voice.GetClientListening(1, 2));
	EXPECT_TRUE(voice.SetClientListening(1, 2, true));
	// 64 is the highest client number accepted, here on both sides of the pair.
	EXPECT_TRUE(voice.SetClientListening(64, 64, true));
	EXPECT_TRUE(voice.GetClientListening(1, 2));
	EXPECT_FALSE(voice.GetClientListening(2, 1)) << "one direction only";
	EXPECT_TRUE(voice.GetClientListening(64, 64));
	// 0 and 65 lie just outside the range 1 to 64, tried on either side, and -3 is a negative
	// number.
	for (const auto &[receiver, sender] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{65, 1}, std::pair{1, -3}})
	{
		EXPECT_FALSE(voice.SetClientListening(receiver, sender, true));
		EXPECT_FALSE(voice.GetClientListening(receiver, sender));
	}
	// The result says that the pair was accepted, not what the setting now is, so switching off
	// also returns true.
	EXPECT_TRUE(voice.SetClientListening(1, 2, false));
	EXPECT_FALSE(voice.GetClientListening(1, 2));
}

TEST(HostModelInfo, BrushModelsAreTranslucentByTheirMaterials)
{
	// *1 glass alone, *2 glass and wood, *3 wood, *4 a pane faded by its
	// alpha; "$additive" blends too.
	CTempDir dir;
	ASSERT_TRUE(WriteTextFile(dir / "materials/glass.tmat", "\"Unlit\" { \"$translucent\" \"1\" }\n"));
	// An alpha of 1 is fully opaque, so the mere presence of "$alpha" must not make a model
	// translucent.
	ASSERT_TRUE(WriteTextFile(dir / "materials/wood.tmat", "\"Unlit\" { \"$alpha\" \"1\" }\n"));
	ASSERT_TRUE(WriteTextFile(dir / "materials/faded.tmat", "\"Unlit\" { \"$alpha\" \"0.5\" }\n"));
	ASSERT_TRUE(WriteTextFile(dir / "materials/glow.tmat", "\"Unlit\" { \"$additive\" \"1\" }\n"));
	ASSERT_TRUE(WriteTextFile(dir / "maps/panes.tmap",
		"tmap 1\n"
		"entities\n{ \"classname\" \"worldspawn\" }\nend_entities\n"
		"box -100 -100 -10 100 100 0\n"
		"model *1\nbox 0 0 0 8 8 8 surface glass\n"
		"model *2\nbox 0 0 0 8 8 8 surface glass\nbox 8 0 0 16 8 8 surface wood\n"
		"model *3\nbox 0 0 0 8 8 8 surface wood\n"
		"model *4\nbox 0 0 0 8 8 8 surface faded\n"
		"model *5\nbox 0 0 0 8 8 8 surface glow\n"
		"world\n"));
	CEngineHost host(dir.Path().c_str());
	ASSERT_TRUE(host.LoadMap("panes"));
	CHostModelInfo &models = host.GetModelInfo();
	// twoPass is expected only for *2, which mixes a see-through surface with an opaque one; a
	// model of one kind needs no second pass.
	const struct
	{
		const char *model;
		bool translucent, twoPass;
	} cases[] = {{"*1", true, false}, {"*2", true, true}, {"*3", false, false}, {"*4", true, false},
		{"*5", true, false}};
	for (const auto &c : cases)
	{
		const EngineModel *model = models.GetModel(models.GetModelIndex(c.model));
		// IsTranslucent answers false for null, so without this check a missing *3 could pass as
		// opaque wood.
		ASSERT_NE(model, nullptr) << c.model;
		EXPECT_EQ(models.IsTranslucent(model), c.translucent) << c.model;
		EXPECT_EQ(models.IsTranslucentTwoPass(model), c.twoPass) << c.model;
	}
	EXPECT_FALSE(models.IsTranslucent(nullptr));
}
