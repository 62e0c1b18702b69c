// The game's player tables: the properties the clients' receive tables name,
// with their bits and flags as golden files, and the owner-only local table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "entitytest.h"
#include "server/core/net/serverclass.h"
#include "server/game/zyrplayer.h"
#include "server/player/baseplayer.h"
#include "sendtabletext.h"
#include "testpaths.h"

namespace
{
// Each table against tests/fixtures/sendtables/<name>.txt. With
// ZYR_WRITE_GOLDEN set the files are written instead (after a deliberate
// change of the wire contract; read the difference before committing it).
TEST(ZyrPlayerSendTables, TablesMatchTheirGoldenFiles)
{
	DT_ZYRPlayer_BuildSendTable();
	const SendPropTable *tables[] = {&DT_ZYRPlayer, &DT_ZYRLocalPlayerExclusive, &DT_BasePlayer,
		&DT_LocalPlayerExclusive, &DT_Local};
	for (const SendPropTable *table : tables)
	{
		const std::string path = std::string(ZYR_FIXTURE_DIR) + "/sendtables/" + table->m_pszName + ".txt";
		const std::string text = SendTableText(*table);
		if (getenv("ZYR_WRITE_GOLDEN"))
			std::ofstream(path, std::ios::binary) << text;
		EXPECT_EQ(text, ReadGoldenText(path)) << table->m_pszName;
	}
	EXPECT_EQ(DT_LocalPlayerExclusive.m_nProps, 23);
	EXPECT_EQ(DT_Local.m_nProps, 55);
}

class ZyrPlayerNetworkTest : public EntityTest<>
{
};

TEST_F(ZyrPlayerNetworkTest, ThePlayerGoesOutAsTheGamesClassOverTheBasePlayer)
{
	m_Context.ReserveEdict(1);
	CZYRPlayer *player = Make<CZYRPlayer>("player");
	CServerClassRecord *record = player->GetNetworkClass();
	ASSERT_NE(record, nullptr);
	EXPECT_STREQ(record->m_pNetworkName, "CZYRPlayer");
	EXPECT_EQ(record->m_pTable, &DT_ZYRPlayer);
	EXPECT_STREQ(DT_ZYRPlayer.m_pProps[0].m_pNestedTable->m_pszName, "DT_BasePlayer");
}

// "zyrlocaldata" reaches only the player's own client (entity 3: client 2).
TEST(ZyrPlayerSendTables, LocalDataOnlyForTheOwner)
{
	const SendProp *local = nullptr;
	for (int i = 0; i < DT_ZYRPlayer.m_nProps; ++i)
		if (std::string(DT_ZYRPlayer.m_pProps[i].m_pszName) == "zyrlocaldata")
			local = &DT_ZYRPlayer.m_pProps[i];
	ASSERT_NE(local, nullptr);
	SendProxyRecipients recipients;
	recipients.SetAllRecipients();
	int dummy = 0;
	EXPECT_NE(local->m_pfnTableProxy(local, &dummy, &dummy, &recipients, 3), nullptr);
	for (int client = 0; client < 8; ++client)
		EXPECT_EQ(recipients.IsRecipient(client), client == 2) << client;
}
} // namespace
