// A death in the running server library: bob (team 3) kills himself on
// test_rounds; the death notice names the gun in his hand (his loadout's
// VAV45, "mpn"), his body stays behind as a "zyr_ragdoll" that every client
// receives, and he leaves through the death states.
#include <gtest/gtest.h>

#include <string>

#include "host/core/enginehost.h"
#include "host/core/journal.h"
#include "serverhost.h"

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
} // namespace
