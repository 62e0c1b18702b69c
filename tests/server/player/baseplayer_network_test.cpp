// The player's send tables: the properties the clients' receive tables name,
// in order, and the local data only for the player's own client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/net/sendtable.h"
#include "server/player/baseplayer.h"

namespace
{
std::vector<std::string> Names(const SendPropTable &table)
{
	std::vector<std::string> out;
	for (int i = 0; i < table.m_nProps; ++i)
		out.push_back(table.m_pProps[i].m_pszName ? table.m_pProps[i].m_pszName : "");
	return out;
}

TEST(PlayerSendTables, PropertiesInWireOrder)
{
	const std::vector<std::string> basePlayer = {"baseclass", "pl", "m_hVehicle", "m_hUseEntity", "m_iHealth",
		"m_lifeState", "m_flMaxspeed", "m_fFlags", "m_iObserverMode", "m_hObserverTarget", "m_hViewModel",
		"m_hViewModel", "m_szLastPlaceName", "localdata"};
	EXPECT_EQ(Names(DT_BasePlayer), basePlayer);
	EXPECT_EQ(DT_LocalPlayerExclusive.m_nProps, 23);
	EXPECT_EQ(DT_Local.m_nProps, 55);
	EXPECT_EQ(Names(DT_Local).back(), "m_audio.ent");
	EXPECT_EQ(Names(DT_PlayerState), std::vector<std::string>{"deadflag"});
}

TEST(PlayerSendTables, OnlyTheLowNineFlagBitsGoOut)
{
	const SendProp *flags = nullptr;
	for (int i = 0; i < DT_BasePlayer.m_nProps; ++i)
		if (std::string(DT_BasePlayer.m_pProps[i].m_pszName) == "m_fFlags")
			flags = &DT_BasePlayer.m_pProps[i];
	ASSERT_NE(flags, nullptr);
	const int32 value = 0x10000 | 0x2;
	SendProxyValue out = {};
	flags->m_pfnValueProxy(flags, nullptr, &value, &out, 0, 0);
	EXPECT_EQ(out.m_Int, 0x2);
}

// The local table (tick base, velocity ...) goes to the player's own client
// only: for every other client the table proxy leaves no recipient.
class PlayerNetworkTest : public EntityTest<>
{
};

TEST_F(PlayerNetworkTest, LocalDataReachesOnlyTheOwnClient)
{
	const SendProp *local = nullptr;
	for (int i = 0; i < DT_BasePlayer.m_nProps; ++i)
		if (std::string(DT_BasePlayer.m_pProps[i].m_pszName) == "localdata")
			local = &DT_BasePlayer.m_pProps[i];
	ASSERT_NE(local, nullptr);
	m_Context.ReserveEdict(3);
	CBasePlayer *player = Make<CBasePlayer>("player");
	ASSERT_EQ(player->EntityIndex(), 3);
	SendProxyRecipients recipients;
	recipients.SetAllRecipients();
	EXPECT_NE(local->m_pfnTableProxy(local, player, player, &recipients, 3), nullptr);
	for (int client = 0; client < 256; ++client)
		EXPECT_EQ(recipients.IsRecipient(client), client == 2) << client;
}
} // namespace
