// C_TEPlayerAnimEvent: a player's animation event (a shot, a throw, a jump,
// a reload) announced by the server's temp entity (network class
// "CTEPlayerAnimEvent"). One static object receives every event
// ("DT_TEPlayerAnimEvent": m_hPlayer, m_iEvent) and hands it to the game
// player the handle names, when that player exists and is not dormant.
// Engine main client thread only.
#pragma once

#include "client/effects/basetempentity.h"
#include "engine/basehandle.h"

struct ReceivePropTable;

class C_TEPlayerAnimEvent : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEPlayerAnimEvent"; }
	const char *GetNetworkClassName() override { return "C_TEPlayerAnimEvent"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// Plays the received event on its player.
	void PostDataUpdate(int updateType) override;

	CBaseHandle m_hPlayer; // none until received
	int32 m_iEvent = 0;
};

// The one receiver.
extern C_TEPlayerAnimEvent g_TEPlayerAnimEvent;
