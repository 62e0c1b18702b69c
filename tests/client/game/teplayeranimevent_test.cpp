// The player animation event's receiver: one object under "CTEPlayerAnimEvent"
// with the server's properties, handing each event to the game player its
// handle names unless that player is dormant, and nothing for a handle that
// names no game player.
#include "client/game/teplayeranimevent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/game/zyrplayer.h"
#include "game/clientclass.h"
#include "game/receivetable.h"
#include "spewcapture.h"
#include "testglobals.h"

namespace
{
TEST(ClientPlayerAnimEvent, TheReceiverTakesTheServersPropertiesUnderItsClass)
{
	CClientClassRecord *record = g_TEPlayerAnimEvent.GetNetworkClass();
	ASSERT_NE(record, nullptr);
	EXPECT_STREQ(record->GetName(), "CTEPlayerAnimEvent");
	// The class has no function for making entities. Its event function hands out the one global
	// object, so every event of this class is read into the same fields.
	EXPECT_EQ(record->m_pCreateFn, nullptr);
	ASSERT_NE(record->m_pCreateEventFn, nullptr);
	// The function returns the IClientNetworkable base, whose address may differ from the object's
	// own, hence the cast before comparing.
	EXPECT_EQ(record->m_pCreateEventFn(), static_cast<IClientNetworkable *>(&g_TEPlayerAnimEvent));
	const ReceivePropTable *table = record->GetTable();
	EXPECT_STREQ(table->GetName(), "DT_TEPlayerAnimEvent");
	std::vector<std::string> names;
	for (int i = 0; i < table->GetNumProps(); i++)
		names.push_back(table->GetProp(i)->GetName());
	EXPECT_EQ(names, (std::vector<std::string>{"m_hPlayer", "m_iEvent"}));
}

TEST(ClientPlayerAnimEvent, AnEventReachesItsPlayerUnlessDormantOrNotAGamePlayer)
{
	CScopedTestGlobals globals{gpGlobals, 10.0f};
	CSpewCapture quiet;
	C_ZYRPlayer *player = new C_ZYRPlayer;
	player->InitNetworkedEntity(3, 1);
	C_BaseEntity *other = new C_BaseEntity;
	other->InitNetworkedEntity(4, 1);
	auto *state = dynamic_cast<CZYRPlayerAnimState *>(player->AnimState());
	ASSERT_NE(state, nullptr);

	struct Case
	{
		C_BaseEntity *target;
		bool dormant;
		bool jumps;
	} cases[] = {
		{player, true, false},
		{other, false, false},
		{nullptr, false, false},
		{player, false, true},
	};
	for (const Case &c : cases)
	{
		// Reset for each case, so a jump seen below comes from this event. The one case that jumps
		// is last and shows that the earlier ones failed for their own reasons.
		state->m_bJumping = false;
		player->SetDormantState(c.dormant);
		// A default handle names no entity and stands for the null target.
		g_TEPlayerAnimEvent.m_hPlayer = c.target ? c.target->GetRefEHandle() : CBaseHandle();
		g_TEPlayerAnimEvent.m_iEvent = PLAYERANIMEVENT_JUMP;
		// The fields must be filled first: this call reads them and passes the event on.
		g_TEPlayerAnimEvent.PostDataUpdate(DATA_UPDATE_CREATED);
		EXPECT_EQ(state->m_bJumping, c.jumps) << c.dormant;
	}
	// The receiver is global and outlives the test, so its handle is cleared before the entities
	// go.
	g_TEPlayerAnimEvent.m_hPlayer = CBaseHandle();
	g_TEPlayerAnimEvent.m_iEvent = 0;
	other->ReleaseObject();
	player->ReleaseObject();
}
} // namespace
