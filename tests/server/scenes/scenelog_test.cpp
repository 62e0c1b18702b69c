/*
 * Pins down the exact text that scene logging and the scene console commands print. The fake
 * engine's clock is fixed, so the time and tick in each prefix are known, and CSpewCapture
 * collects the output for whole-string comparison. scene_print and the speech ring are globals
 * shared with other tests, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <string>

#include "fakeengine.h"
#include "host/core/hostservices.h"
#include "server/core/engineinterfaces.h"
#include "server/scenes/recentspeech.h"
#include "server/scenes/scenelog.h"
#include "spewcapture.h"

namespace
{
class SceneLogTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 12.5f;
		m_Engine.Globals().m_nTickCount = 833;
		g_RecentSpeechRing.Clear();
	}
	void TearDown() override
	{
		scene_print.SetIntValue(0);
		g_RecentSpeechRing.Clear();
	}

	CFakeEngine m_Engine;
};

TEST_F(SceneLogTest, ScenePrintLevelsChooseWhatIsPrinted)
{
	struct Case
	{
		int level;
		bool printed;
	};
	// 1, 2 and -1 print, while 0, 3 and 7 do not, so neither "non-zero" nor "at least 1" describes
	// the rule.
	const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {7, false}, {-1, true}};
	for (const Case &c : cases)
	{
		scene_print.SetIntValue(c.level);
		CSpewCapture spew;
		LogScenePrintf("%s : cancelled via input\n", "scenes/a.vcd");
		// The percent sign must come out unchanged: this call takes plain text, not a format.
		LogSceneText("100% plain text\n");
		EXPECT_EQ(spew.Text(), c.printed ? "  12.500[833] sv:  scenes/a.vcd : cancelled via input\n"
											"  12.500[833] sv:  100% plain text\n"
										 : "")
			<< c.level;
	}
}

TEST_F(SceneLogTest, ListRecentNPCSpeechPrintsTheLinesOldestFirstAndTheTime)
{
	{
		CSpewCapture spew;
		listRecentNPCSpeech.Run();
		EXPECT_EQ(spew.Text(), "Recent NPC speech:\nCurrent time: 12.500\n");
	}
	// Six lines go in and the list below starts at 2: the ring keeps five, so the sixth pushes out
	// the first.
	for (int i = 1; i <= 6; i++)
		g_RecentSpeechRing.Add(static_cast<float>(i), ("vo/line" + std::to_string(i) + ".wav").c_str(),
			"scenes/test/greet.vcd");
	CSpewCapture spew;
	listRecentNPCSpeech.Run();
	std::string expected = "Recent NPC speech:\n";
	for (int i = 2; i <= 6; i++)
		expected += "   time:  " + std::to_string(i) + ".000   sound name: vo/line" + std::to_string(i) +
					".wav   scene: scenes/test/greet.vcd\n";
	expected += "Current time: 12.500\n";
	EXPECT_EQ(spew.Text(), expected);
}

TEST_F(SceneLogTest, FlushAndMemAskTheEnginesSceneFileCache)
{
	CHostSceneFileCache files;
	ISceneFileCache *saved = scenefilecache;
	scenefilecache = &files;
	// No such file exists, yet the cache counts an entry for it: 1 scene of 0 bytes.
	files.FindOrLoadScene("scenes/nowhere.vcd");
	{
		CSpewCapture spew;
		scene_flush.Run();
		EXPECT_EQ(spew.Text(), "Flushing\nScene file cache: 1 scenes, 0 bytes\n   done\nScene file cache: 1 scenes, 0 bytes\n");
		EXPECT_EQ(files.ReloadCount(), 1);
	}
	CSpewCapture spew;
	scene_mem.Run();
	EXPECT_EQ(spew.Text(), "Scene file cache: 1 scenes, 0 bytes\n");
	// Must happen before the local cache goes out of scope.
	scenefilecache = saved;
}
} // namespace
