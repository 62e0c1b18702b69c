/*
 * Registers a receiver for player animation events and forwards a received event to the player it
 * concerns. The table is built by a static object's constructor, and PostDataUpdate works from the
 * handle and event number stored in the shared receiver.
 */
#include "client/game/teplayeranimevent.h"

#include <cstddef>

#include "client/core/entity/receiveproxies.h"
#include "client/core/receivetable.h"
#include "client/effects/tetable.h"
#include "client/game/zyrplayer.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_PlayerAnimEventProps[3];
ReceivePropTable s_PlayerAnimEventTable;

struct PlayerAnimEventTable
{
	PlayerAnimEventTable()
	{
		ReceiveProp *p = s_PlayerAnimEventProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		n = AddTempEntityFields(
			s_PlayerAnimEventProps, n, {TE_PROPS_PLAYERANIMEVENT(TE_RECEIVE_PROP, C_TEPlayerAnimEvent)});
		// Passes the table the two event fields without the placeholder in slot 0.
		s_PlayerAnimEventTable.Setup(p + 1, n - 1, "DT_TEPlayerAnimEvent");
	}
} s_PlayerAnimEventTableSetup;
} // namespace

C_TEPlayerAnimEvent g_TEPlayerAnimEvent;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEPlayerAnimEvent, "CTEPlayerAnimEvent", g_TEPlayerAnimEvent, &s_PlayerAnimEventTable)

ReceivePropTable *C_TEPlayerAnimEvent::GetReceiveTable()
{
	return &s_PlayerAnimEventTable;
}

void C_TEPlayerAnimEvent::PostDataUpdate(int updateType)
{
	// The handle may resolve to no player, so the null test has to precede IsDormantNow.
	C_ZYRPlayer *player = ToZYRPlayer(ResolveClientHandle(m_hPlayer));
	if (player && !player->IsDormantNow())
		player->DoAnimationEvent(m_iEvent);
}
