// The world entity of the real server library on the test world: its light
// styles, decals and sky, a named decal placed on request (the client's
// "ent_fire ... Activate"), what reached the clients in the host's journal,
// and the statistics file written at shutdown.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/iserverentity.h"
#include "host/core/enginehost.h"
#include "serverhost.h"

namespace
{
// Walks every edict index from 0 to MAX_EDICTS - 1. Null slots, freed edicts and those without a
// networkable or class name are passed over before the string comparison, because building a
// std::string from a null pointer is undefined. The match is exact and case-sensitive.
NO_DYNAMIC_TYPE_CHECK int CountClass(CEngineServer &engine, const char *classname)
{
	int count = 0;
	for (int i = 0; i < MAX_EDICTS; i++)
	{
		ServerEdict *edict = engine.PEntityOfEntIndex(i);
		if (edict && !edict->IsFree() && edict->GetNetworkable() && edict->GetNetworkable()->GetClassnameText() &&
			std::string(edict->GetNetworkable()->GetClassnameText()) == classname)
			++count;
	}
	return count;
}

class WorldLevel : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrworld");
	}
};
} // namespace

// The steps share one level and one journal, so their order matters: the counts before the client
// joins are the baseline for those after it.
TEST_F(WorldLevel, TestWorldStylesDecalsAndJournal)
{
	// The developer level is set before the map loads, so it already applies to messages printed
	// during the load.
	std::string output = Run("developer 1\nmap test_world\n");
	ASSERT_TRUE(m_pHost->IsLevelActive()) << output;
	EXPECT_EQ(output.find("Can't init worldspawn"), std::string::npos) << output;
	EXPECT_NE(output.find("Can't find decal decals/nonesuch\n"), std::string::npos) << output;
	EXPECT_EQ(output.find("PrecacheScriptSound"), std::string::npos) << "every precached sound has its script";
	output = Run("sv_skyname\n");
	EXPECT_NE(output.find("\"sv_skyname\" = \"sky_urb01\""), std::string::npos) << output;

	const CHostJournal &journal = m_pHost->GetJournal();
	const auto styles = journal.OfKind("lightstyle");
	// Thirteen styles, 0 to 12, plus style 63 make 14. Stopping here on another count keeps the
	// indexing below within bounds.
	ASSERT_EQ(styles.size(), 14u);
	for (int style = 0; style <= 12; style++)
	{
		EXPECT_EQ(styles[static_cast<size_t>(style)]->Field("style"), std::to_string(style));
		EXPECT_EQ(styles[static_cast<size_t>(style)]->Field("text"), m_pHost->GetEngineServer().GetLightStyle(style));
		EXPECT_FALSE(styles[static_cast<size_t>(style)]->Field("text").empty());
	}
	EXPECT_EQ(styles[0]->Field("text"), "m");
	EXPECT_EQ(styles[13]->Field("style"), "63");
	EXPECT_EQ(styles[13]->Field("text"), "a");
	// The unnamed decal went on the floor at level start.
	ASSERT_EQ(journal.OfKind("decal").size(), 1u);
	EXPECT_EQ(journal.OfKind("decal")[0]->Field("origin"), "0 128 1");
	EXPECT_EQ(journal.OfKind("te").size(), 0u);

	// Cheats go on first because ent_fire is a cheat command. Alice takes player index 1, which
	// the later client command and the recipient list both use.
	Run("sv_cheats 1\nclient_connect alice\nclient_activate 1\n");
	m_pHost->RunTicks(2);
	EXPECT_EQ(CountClass(m_pHost->GetEngineServer(), "infodecal"), 1) << "only the named decal waits";
	Run("client_command 1 ent_fire logo Activate\n");
	m_pHost->RunTicks(2);
	const auto tempEntities = journal.OfKind("te");
	ASSERT_EQ(tempEntities.size(), 1u);
	EXPECT_EQ(tempEntities[0]->Field("class"), "CTEBSPDecal");
	EXPECT_EQ(tempEntities[0]->Field("m_vecOrigin"), "256 0 64");
	EXPECT_EQ(tempEntities[0]->Field("m_nEntity"), "0");
	EXPECT_EQ(tempEntities[0]->m_Recipients, std::vector<int>{1});
	EXPECT_EQ(CountClass(m_pHost->GetEngineServer(), "infodecal"), 1) << "still there within 0.1 s";
	// With the two ticks above, this makes ten since the command. Both counts depend on the tick
	// length: 0.1 s must fall after the second tick and by the tenth.
	m_pHost->RunTicks(8);
	EXPECT_EQ(CountClass(m_pHost->GetEngineServer(), "infodecal"), 0) << "gone 0.1 s later";

	// The argument 1 limits the listing to the newest entry of that kind, the one checked above as
	// styles[13]; its printed index restarts at 0.
	output = Run("host_journal lightstyle 1\n");
	EXPECT_NE(output.find("1 journal entries\n[0] lightstyle: style=63 text=a\n"), std::string::npos) << output;
	Run("host_journal_file world.jsonl\n");
	EXPECT_TRUE(std::filesystem::exists(m_WriteDir / "world.jsonl"));
	Run("sv_cheats 0\n");

	m_pHost->ShutdownServerLibrary();
	EXPECT_TRUE(std::filesystem::exists(m_WriteDir / "stats.txt"));
}
