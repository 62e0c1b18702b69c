// "PlayerAnimEvent": the temp entity that carries a player's animation event
// (fire, reload, jump ...) to the clients, which play it on their copy of
// the player. Its table "DT_TEPlayerAnimEvent": m_hPlayer (entity handle,
// 21 bits), m_iEvent (3 bits unsigned).
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/effects/tempentity.h"

class CBasePlayer;

class CTEPlayerAnimEvent : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEPlayerAnimEvent)
	explicit CTEPlayerAnimEvent(const char *name) : CBaseTempEntity(name) {}

	CHandle<CBasePlayer> m_hPlayer;
	int32 m_iEvent{};
};

DECLARE_SEND_TABLE(DT_TEPlayerAnimEvent)

// The one instance ("PlayerAnimEvent").
extern CTEPlayerAnimEvent g_TEPlayerAnimEvent;

// Sends the event at once to the players whose visible set holds the
// player's eye point; the player that caused it is not left out.
void TE_PlayerAnimEvent(CBasePlayer *player, int event);
