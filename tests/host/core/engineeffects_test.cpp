// What the host's engine notes of light styles, static decals, ambient
// sounds, user messages and sentences: the journal's entries, refused light
// styles, the sentence file read once, and the journal's console commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/core/enginehost.h"
#include "hosttest.h"
#include "spewcapture.h"

namespace
{
// Gives each test a new host that reads a temporary "game" directory and may write only below
// "write" beside it, so reads and writes can be told apart.
class EngineEffects : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Sentences are numbered from zero in file order, so HEV_ON0 is 2; the first two share the
		// name HEV_DMG and form one group.
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/scripts/sentences.txt", "HEV_DMG0 a\nHEV_DMG1 b\nHEV_ON0 c\n"));
		ASSERT_TRUE(m_Host.GetFileSystem().AddSearchPath((m_Dir / "game").c_str(), "GAME", CHostFileSystem::PATH_ADD_TO_HEAD));
		ASSERT_TRUE(m_Host.GetFileSystem().SetWriteDirectory((m_Dir / "write").c_str()));
	}
	std::string Run(const char *commands)
	{
		// The capture has to exist before Execute, or the commands' output would miss it.
		CSpewCapture spew;
		m_Host.GetConsole().AddText(commands);
		m_Host.GetConsole().Execute();
		return spew.Text();
	}
	// Declared before the host, so it is destroyed after it and the host's directories outlast the
	// host.
	CTempDir m_Dir;
	CEngineHost m_Host;
};
} // namespace

TEST_F(EngineEffects, LightStylesDecalsAndAmbientSoundsAreJournalled)
{
	CEngineServer &engine = m_Host.GetEngineServer();
	// The tick is stamped on the entries that follow and shows as "[4]" in the listings below.
	m_Host.GetGlobals().m_nTickCount = 4;
	engine.LightStyle(0, "abc");
	{
		// Five refusals with one message each: index 64, an upper-case letter, a negative index, a
		// control character and an empty pattern.
		CSpewCapture spew;
		engine.LightStyle(64, "a");
		engine.LightStyle(1, "aBc");
		engine.LightStyle(-1, "a");
		// A fade towards no pattern passes control characters, then nothing.
		engine.LightStyle(0, "\x01");
		engine.LightStyle(0, "");
		EXPECT_EQ(spew.Entries().size(), 5u);
	}
	// A refused pattern leaves the style as it was: 0 keeps "abc" and 1 stays empty.
	EXPECT_STREQ(engine.GetLightStyle(0), "abc");
	EXPECT_STREQ(engine.GetLightStyle(1), "");
	engine.StaticDecal(Vector(1, 2, 3), 4, 0, 0, true);
	engine.EmitAmbientSound(0, Vector(0, 0, 8), "!2", 1.0f, 75, 0, 100, 0.0f);

	const CHostJournal &journal = m_Host.GetJournal();
	// One accepted light style, one decal and one sound; the five refusals add no entry.
	ASSERT_EQ(journal.Entries().size(), 3u);
	EXPECT_EQ(journal.Entries()[0].m_nTick, 4);
	EXPECT_EQ(journal.Entries()[0].Field("text"), "abc");
	EXPECT_EQ(journal.Entries()[1].m_Kind, "decal");
	EXPECT_EQ(journal.Entries()[1].Field("lowpriority"), "1");
	EXPECT_EQ(journal.Entries()[2].Field("event"), "ambient");
	EXPECT_EQ(journal.Entries()[2].Field("wave"), "!2");

	// The count in the heading is of the matching kind alone, 1 of the 3 entries.
	std::string output = Run("host_journal decal\n");
	EXPECT_EQ(output, "1 journal entries\n[4] decal: origin=\"1 2 3\" decal=4 entity=0 model=0 lowpriority=1\n");
	Run("host_journal_file j.jsonl\n");
	const std::string written = ReadTextFile(m_Dir / "write/j.jsonl");
	EXPECT_NE(written.find("\"event\":\"ambient\""), std::string::npos) << written;
	EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3);
	// From "write" this name would land in m_Dir itself, which is where the absence of the file is
	// checked.
	output = Run("host_journal_file ../escape.jsonl\n");
	EXPECT_NE(output.find("host_journal_file: cannot write"), std::string::npos) << output;
	EXPECT_FALSE(FileExists(m_Dir / "escape.jsonl"));

	// A listing far longer than one console message comes out whole.
	for (int i = 0; i < 400; ++i)
		engine.StaticDecal(Vector(static_cast<float>(i), 0, 0), i, 0, 0, false);
	output = Run("host_journal decal\n");
	// The earlier decal and the 400 new ones make 401 entries; with the heading that is 402 lines.
	EXPECT_EQ(output.find("401 journal entries\n"), 0u);
	EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 402);
	EXPECT_NE(output.find("\n[4] decal: origin=\"399 0 0\" decal=399 entity=0 model=0 lowpriority=0\n"), std::string::npos);
}

TEST_F(EngineEffects, SentencesLoadOnceAndPick)
{
	CEngineServer &engine = m_Host.GetEngineServer();
	EXPECT_EQ(engine.SentenceIndexFromName("HEV_ON0"), -1);
	engine.PrecacheSentenceFile("scripts/sentences.txt");
	EXPECT_EQ(engine.SentenceIndexFromName("HEV_ON0"), 2);
	const int group = engine.SentenceGroupIndexFromName("HEV_DMG");
	ASSERT_EQ(group, 0);
	char name[64];
	// Asked for sentence 1, it writes that name with a leading "!" and returns 0, the one that
	// follows when a group of two wraps round.
	EXPECT_EQ(engine.SentenceGroupPickSequential(group, name, sizeof(name), 1, false), 0);
	EXPECT_STREQ(name, "!HEV_DMG1");
	const int picked = engine.SentenceGroupPick(group, name, sizeof(name));
	EXPECT_TRUE(picked == 0 || picked == 1) << picked;
	// A second request reads nothing again.
	ASSERT_TRUE(WriteTextFile(m_Dir / "game/scripts/sentences.txt", "OTHER0 x\n"));
	// The file now holds only OTHER0, so finding that name would mean it had been read again.
	engine.PrecacheSentenceFile("scripts/sentences.txt");
	EXPECT_EQ(engine.SentenceIndexFromName("OTHER0"), -1);
}

TEST_F(EngineEffects, NotifyLinesAreJournalled)
{
	CEngineServer &engine = m_Host.GetEngineServer();
	IEngineServer &server = engine;
	server.Con_NPrintf(20, "%s(%d)", "main: idle", 3);
	// The format is filled in before the entry is made, and the line number is kept as text.
	const std::vector<const CHostJournal::Entry *> lines = m_Host.GetJournal().OfKind("notify");
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0]->Field("line"), "20");
	EXPECT_EQ(lines[0]->Field("text"), "main: idle(3)");
}
