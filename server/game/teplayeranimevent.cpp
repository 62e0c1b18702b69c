/*
 * Sends a player's animation event through one shared temp entity instance, whose two fields are
 * both rewritten before each send. A null player sends nothing, as the filter needs his eye point.
 */
#include "server/game/teplayeranimevent.h"

#include "game_shared/util/recipientfilter.h"
#include "server/player/baseplayer.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

BEGIN_SEND_TABLE(DT_TEPlayerAnimEvent)
	TE_PROPS_PLAYERANIMEVENT(TE_SEND_PROP, CTEPlayerAnimEvent)
END_SEND_TABLE_BUILDER(DT_TEPlayerAnimEvent)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEPlayerAnimEvent)

void TE_PlayerAnimEvent(CBasePlayer *player, int event)
{
	if (!player)
		return;
	CPVSFilter filter(player->GetEyePoint());
	g_TEPlayerAnimEvent.m_hPlayer = player;
	g_TEPlayerAnimEvent.m_iEvent = event;
	g_TEPlayerAnimEvent.Create(filter, 0.0f);
}
