// A death in the running server library: bob (team 3) kills himself on
// test_rounds; the death notice names the gun in his hand (his loadout's
// VAV45, "mpn"), his body stays behind as a "zyr_ragdoll" that every client
// receives, and he leaves through the death states.
#include <gtest/gtest.h>

#include <string>

#include "host/core/enginehost.h"
#include "host/core/journal.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
class ServerDeath : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrdeath");
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_pHost->SetMaxClients(2));
		ASSERT_TRUE(m_pHost->StartMap("test_rounds"));
	}
	static std::string Field(const CHostJournal::Entry &entry, const char *name)
	{
		for (const auto &field : entry.m_Fields)
		{
			if (field.first == name)
				return field.second;
		}
		return "";
	}
};

TEST_F(ServerDeath, ASuicideIsAnnouncedAndLeavesARagdollEveryClientReceives)
{
	Run("exec two_teams\n");
	m_pHost->RunTicks(TicksOf(1.0f));
	const int killed = m_pHost->GetGlobals().m_nTickCount;
	Run("client_command 2 kill\n");
	m_pHost->RunTicks(2);

	int deaths = 0;
	for (const CHostJournal::Entry &entry : m_pHost->GetJournal().Entries())
	{
		if (entry.m_Kind != "event" || Field(entry, "name") != "player_death" || entry.m_nTick < killed)
			continue;
		++deaths;
		EXPECT_EQ(Field(entry, "userid"), "2");
		EXPECT_EQ(Field(entry, "attacker"), "2");
		EXPECT_EQ(Field(entry, "weapon"), "mpn");
		EXPECT_EQ(Field(entry, "icon"), "1");
	}
	EXPECT_EQ(deaths, 1) << Run("host_journal event\n");

	for (const char *client : {"1", "2"})
	{
		const std::string sent = Run((std::string("client_transmit ") + client + "\n").c_str());
		EXPECT_NE(sent.find(" zyr_ragdoll "), std::string::npos) << sent;
	}
}

// alice, of the attacking team, spawns 1500 units above the floor of
// fall_death and dies where she lands; bob starts on the floor.
class ServerFallDeath : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrfalldeath", ZYR_FIXTURE_DIR);
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_pHost->SetMaxClients(2));
		ASSERT_TRUE(m_pHost->StartMap("fall_death"));
	}
};

TEST_F(ServerFallDeath, APlayerKilledByAFallObservesFromAboveTheFloor)
{
	Run("developer 1\nexec two_teams\nclient_usercmd 1 count 400\nhost_showplayers 1\n");
	std::string output;
	{
		CSpewCapture spew;
		m_pHost->RunTicks(300);
		output = spew.Text();
	}
	Run("host_showplayers 0\n");

	// alice's height after every tick from her death on.
	std::istringstream lines(output);
	std::string line;
	bool dead = false;
	float landed = -1.0f;
	std::vector<float> heights;
	while (std::getline(lines, line))
	{
		if (line.rfind("Death HitLocation", 0) == 0)
			dead = true;
		float x = 0.0f;
		float y = 0.0f;
		float z = 0.0f;
		int health = 0;
		if (std::sscanf(line.c_str(), "player 1 origin %f %f %f health %d", &x, &y, &z, &health) != 4)
			continue;
		if (dead)
			heights.push_back(z);
		else
			landed = z;
	}
	ASSERT_GE(heights.size(), 100u) << "the landing killed her" << output;
	EXPECT_LT(landed, 30.0f) << "she fell all the way";
	// Lifted to her eye when she died, her observer hull (10 units each way)
	// then rests on the floor: never in it.
	EXPECT_GT(heights.front(), 10.0f) << output;
	for (float z : heights)
		ASSERT_GE(z, 9.9f) << output;
}
} // namespace
