// Send-proxy helpers: the builders' properties, the wire values of colours,
// counts plus one, predictable ids and pooled strings, and the team-only
// sub-table.
#include <gtest/gtest.h>

#include <vector>

#include "entitytest.h"
#include "game_shared/entity/predictableid.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/sendtable.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"

namespace
{
// Calls a proxy with null property and structure pointers, so it suits proxies that work from the
// data pointer alone. The value is zeroed first, which leaves no stray bits in parts the proxy
// does not write.
SendProxyValue RunProxy(SendVarProxyFn proxy, const void *data)
{
	SendProxyValue out;
	memset(static_cast<void *>(&out), 0, sizeof(out));
	proxy(nullptr, nullptr, data, &out, 0, 1);
	return out;
}
} // namespace

TEST(SendProxyHelpers, BuildersFillTheirProperties)
{
	const SendProp boolean = MakeSendPropBool("m_bOn", 8, 1);
	EXPECT_EQ(boolean.GetNumBits(), 1);
	EXPECT_EQ(boolean.GetFlags(), SPROP_UNSIGNED);

	const SendProp handle = MakeSendPropEntityHandle("m_hOwner", 12);
	// 21 bits are 11 for the entity index and 10 for the serial number.
	EXPECT_EQ(handle.GetNumBits(), 21);
	EXPECT_EQ(handle.GetProxyFn(), SendProxyEntityHandleToInt);

	// The lowest value, -1, is sent as 0, which is why the property can be unsigned.
	const SendProp clip = MakeSendPropIntPlusOne("m_iClip1", 16, 4, 8, SendProxyIntAddOne);
	EXPECT_EQ(clip.GetNumBits(), 8);
	EXPECT_EQ(clip.GetFlags(), SPROP_UNSIGNED);
	EXPECT_EQ(clip.GetProxyFn(), SendProxyIntAddOne);

	const SendProp time = MakeSendPropTimeValue("m_flTime", 20);
	EXPECT_EQ(time.GetType(), SPT_Float);
	EXPECT_TRUE(time.GetFlags() & SPROP_NOSCALE);
	EXPECT_EQ(time.GetProxyFn(), SendProxyTimeValue);

	const SendProp id = MakeSendPropPredictableId("m_PredictableID", 24);
	EXPECT_EQ(id.GetNumBits(), 31);
	EXPECT_EQ(id.GetProxyFn(), SendProxyPredictableIdToInt);

	const SendProp text = MakeSendPropPooledString("m_iszName", 28);
	EXPECT_EQ(text.GetType(), SPT_String);
	EXPECT_EQ(text.GetProxyFn(), SendProxyPooledStringToText);
}

TEST(SendProxyHelpers, WireValues)
{
	// The first byte ends up highest: 0x11 lands in bits 24 to 31 and 0x44 in bits 0 to 7,
	// whatever the machine's byte order.
	const uint8 colour[4] = {0x11, 0x22, 0x33, 0x44};
	EXPECT_EQ(static_cast<uint32>(RunProxy(SendProxyColorToInt, colour).m_Int), 0x11223344u);

	for (int32 clip : {-1, 0, 30})
		EXPECT_EQ(RunProxy(SendProxyIntAddOne, &clip).m_Int, clip + 1);
	const int16 surface = -1;
	EXPECT_EQ(RunProxy(SendProxyShortAddOne, &surface).m_Int, 0);

	CPredictableEntityId id;
	id.SetPlayerIndex(3);
	EXPECT_EQ(static_cast<uint32>(RunProxy(SendProxyPredictableIdToInt, &id).m_Int), id.GetRaw());
	// A null data pointer is allowed here and sends 0.
	EXPECT_EQ(RunProxy(SendProxyPredictableIdToInt, nullptr).m_Int, 0);

	// A null pooled string is sent as an empty string, so the receiver of the value never gets a
	// null pointer.
	const string_t none = nullptr;
	EXPECT_STREQ(RunProxy(SendProxyPooledStringToText, &none).m_pString, "");
	const string_t name = "door1";
	EXPECT_STREQ(RunProxy(SendProxyPooledStringToText, &name).m_pString, "door1");

	const float seconds = 12.75f;
	EXPECT_EQ(RunProxy(SendProxyTimeValue, &seconds).m_Float, 12.75f);
}

class TeamTableTest : public EntityTest<>
{
protected:
	void TearDown() override
	{
		// The team list is global and holds the plain pointer the test added, so it is emptied
		// before the base class tears down.
		g_Teams.RemoveAll();
		EntityTest::TearDown();
	}
};

TEST_F(TeamTableTest, TheTeamOnlySubTableGoesToTheTeamsPlayers)
{
	m_Engine.Globals().m_nMaxClients = 4;
	std::vector<CBasePlayer *> players;
	// Slot 3 stays empty to leave a gap in the expected mask: bits 0, 1 and 3 make 1 + 2 + 8 =
	// 0xB.
	for (int slot : {1, 2, 4})
	{
		m_Context.ReserveEdict(slot);
		players.push_back(Make<CBasePlayer>("player"));
	}
	CTeam *team = Make<CTeam>("team_manager");
	// The team's number is 0, matching the first flag entity. No team with the second one's
	// number, 3, is in the list.
	team->Init("Blue", 0);
	g_Teams.AddToTail(team);
	for (CBasePlayer *player : players)
		team->AddPlayer(player);
	CBaseEntity *member = Make("prop_flag");
	member->StoreTeamNumber(0);
	CBaseEntity *loner = Make("prop_flag");
	loner->StoreTeamNumber(3);

	int data = 0;
	SendProxyRecipients recipients;
	// Starting from everybody shows that the proxy clears the clients outside the team, not just
	// that it sets the members.
	recipients.SetAllRecipients();
	EXPECT_EQ(SendProxyOnlyToOwnTeam(nullptr, member, &data, &recipients, 0), &data);
	EXPECT_EQ(recipients.m_Bits[0], 0xBu);  // clients 1, 2 and 4
	for (int i = 1; i < 8; ++i)
		EXPECT_EQ(recipients.m_Bits[i], 0u);
	// A null result withholds the sub-table altogether. With a team found, the data pointer comes
	// back unchanged.
	EXPECT_EQ(SendProxyOnlyToOwnTeam(nullptr, loner, &data, &recipients, 0), nullptr);

	// The proxy is one of the library's recipient proxies.
	bool listed = false;
	for (RecipientProxyEntry *entry = g_pRecipientProxyHead; entry; entry = entry->m_pNext)
		listed = listed || entry->m_pfnProxy == SendProxyOnlyToOwnTeam;
	EXPECT_TRUE(listed);
}
