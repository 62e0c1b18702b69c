// Six clients join a deathmatch level with five spawn points: each spawn is
// a "player_spawn" game event for its user id and each player's first
// update resets its HUD; the sixth finds every point taken and takes one
// anyway. A client that has just entered waits respawnable (not alive)
// until the game spawns it for play, so whoever stands there is not hurt.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/enginehost.h"
#include "host/core/journal.h"
#include "serverhost.h"

namespace
{
std::string Field(const CHostJournal::Entry &entry, const char *name)
{
	for (const auto &field : entry.m_Fields)
	{
		if (field.first == name)
			return field.second;
	}
	return "";
}

class ServerSpawns : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrspawns");
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_pHost->SetMaxClients(6));
		ASSERT_TRUE(m_pHost->StartMap("test_spawns"));
	}
};
} // namespace

TEST_F(ServerSpawns, SixPlayersOnFivePointsTheLastMakesRoom)
{
	std::string commands = "developer 1\nhost_showplayers 1\n";
	for (int client = 1; client <= 6; ++client)
	{
		commands += "client_connect p" + std::to_string(client) + "\n";
		commands += "client_activate " + std::to_string(client) + "\n";
	}
	Run(commands.c_str());
	m_pHost->RunTicks(1);
	const std::string output = Run("host_journal event\n");

	std::vector<std::string> spawnedIds;
	std::map<int, int> resetsByClient;
	for (const CHostJournal::Entry &entry : m_pHost->GetJournal().Entries())
	{
		if (entry.m_Kind == "event" && Field(entry, "name") == "player_spawn")
			spawnedIds.push_back(Field(entry, "userid"));
		if (entry.m_Kind == "usermsg" && Field(entry, "name") == "ResetHUD" && entry.m_Recipients.size() == 1)
			++resetsByClient[entry.m_Recipients[0]];
	}
	ASSERT_EQ(spawnedIds.size(), 6u) << output;
	for (const std::string &id : spawnedIds)
		EXPECT_FALSE(id.empty() || id == "-1") << output;
	EXPECT_NE(output.find("name=player_spawn userid="), std::string::npos) << output;
	for (int client = 1; client <= 6; ++client)
		EXPECT_EQ(resetsByClient[client], 1) << "client " << client;

	// Health as host_showplayers prints it: all whole (the player standing
	// on the sixth's point is not alive, so the spawn does not hurt it).
	CSpewCapture spew;
	m_pHost->RunTicks(1);
	std::istringstream lines(spew.Text());
	std::string line;
	int whole = 0;
	int hurt = 0;
	while (std::getline(lines, line))
	{
		if (line.rfind("player ", 0) != 0)
			continue;
		if (line.find(" health 100") != std::string::npos)
			++whole;
		else if (line.find(" health -200") != std::string::npos)
			++hurt;
	}
	EXPECT_EQ(whole, 6) << spew.Text();
	EXPECT_EQ(hurt, 0) << spew.Text();
}
