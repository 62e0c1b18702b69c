/*
 * Checks how CSceneEntity::LoadSceneBlocking turns a scene name into a CChoreoScene: names with
 * differing extensions and slashes, absent or empty files, and text with errors. The fixture
 * points the global file system at one of its own, which searches the source tree's game directory
 * and a fresh temporary directory. Tests can so mix a scene from the tree with scenes they write.
 * The swap holds from SetUp to TearDown, so loads belong between the two.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fakeengine.h"
#include "testpaths.h"
#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreoscene.h"
#include "host/core/hostfilesystem.h"
#include "server/scenes/sceneentity.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
// Scene files from the game's content directory and a temporary one.
class SceneLoadingTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/zyr_sceneload_XXXXXX";
		// mkdtemp fills in the X's in place, so the pattern has to be a writable array; afterwards
		// it holds the directory's real name.
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_Base = pattern;
		std::filesystem::create_directories(m_Base + "/scenes");
		ASSERT_TRUE(m_Files.AddSearchPath(ZYR_SOURCE_DIR "/game", "GAME"));
		ASSERT_TRUE(m_Files.AddSearchPath(m_Base.c_str(), "GAME"));
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
	}
	void TearDown() override
	{
		// Put back before m_Files is destroyed with the fixture, or the global would be left
		// dangling.
		g_pFullFileSystem = m_pSavedFiles;
		std::filesystem::remove_all(m_Base);
	}
	void WriteScene(const std::string &name, const std::string &text)
	{
		std::ofstream out(m_Base + "/scenes/" + name, std::ios::binary);
		out << text;
	}

	CFakeEngine m_Engine;
	CHostFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	std::string m_Base;
};

TEST_F(SceneLoadingTest, LoadsTheVcdOfTheNameWhateverItsExtension)
{
	for (const char *name : {"scenes/test/greet.vcd", "scenes/test/greet", "scenes\\test\\greet.txt"})
	{
		std::unique_ptr<CChoreoScene> scene(CSceneEntity::LoadSceneBlocking(name));
		ASSERT_NE(scene, nullptr) << name;
		EXPECT_STREQ(scene->Filename(), "scenes\\test\\greet.vcd");
		ASSERT_EQ(scene->ActorCount(), 1);
		EXPECT_STREQ(scene->ActorAt(0)->Name(), "actor_a");
		EXPECT_GT(scene->EventCount(), 3);
	}
}

TEST_F(SceneLoadingTest, AMissingOrEmptySceneWarnsOncePerName)
{
	// The names warned about are the program's: each run of the test has
	// names of its own.
	static int runs = 0;
	const std::string tag = std::to_string(++runs);
	WriteScene(("empty_once" + tag + ".vcd").c_str(), "");
	const std::string names[] = {"absent_once" + tag, "empty_once" + tag};
	for (const std::string &name : names)
	{
		CSpewCapture spew;
		const std::string path = "scenes/" + name + ".vcd";
		EXPECT_EQ(CSceneEntity::LoadSceneBlocking(path.c_str()), nullptr);
		// The second load must add nothing: the comparison below is with the whole warning text,
		// so a repeat would fail it.
		EXPECT_EQ(CSceneEntity::LoadSceneBlocking(path.c_str()), nullptr);
		EXPECT_EQ(spew.Text(SPEW_WARNING), "Scene 'scenes\\" + name + ".vcd' missing!\n");
	}
	// The name as given, case-sensitive.
	CSpewCapture spew;
	WarnSceneMissingOnce(("scenes\\ABSENT_once" + tag + ".vcd").c_str());
	// Already warned about in the loop above, so it stays silent, while the name differing in case
	// counts as new.
	WarnSceneMissingOnce(("scenes\\absent_once" + tag + ".vcd").c_str());
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Scene 'scenes\\ABSENT_once" + tag + ".vcd' missing!\n");
}

TEST_F(SceneLoadingTest, ASceneTextWithErrorsStillGivesAScene)
{
	// An unknown event type, and the text ends with the actor and channel blocks still open. The
	// actor read before that survives.
	WriteScene("broken.vcd", "actor \"a\"\n{\n  channel \"c\"\n  {\n    event nosuchtype \"x\"\n");
	CSpewCapture spew;
	std::unique_ptr<CChoreoScene> scene(CSceneEntity::LoadSceneBlocking("scenes/broken.vcd"));
	ASSERT_NE(scene, nullptr);
	EXPECT_EQ(scene->ActorCount(), 1);
}
} // namespace
