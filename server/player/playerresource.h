// CPlayerResource ("player_manager"): one networked entity that gathers
// every client slot's score, deaths, connection, team, life, health, ping
// and the game's class, squad star and rank into fixed arrays (slot 0 is never written), so that every client
// can draw the scoreboard without receiving every player. The rules make
// it at level start; it is never saved and is always sent to every client.
// It refreshes the arrays every 0.1 s and the pings every 20th pass.
#pragma once

#include "game_shared/player/playerresource_shared.h"
#include "server/core/entity/baseentity.h"

class CBasePlayer;

class CPlayerResource : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPlayerResource"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CPlayerResource"; }
	int GetCapabilityFlags() override;
	int RecomputeTransmitState() override;

	// Clears the arrays and thinks from now on.
	void SpawnEntity() override;
	// Counts, refreshes, thinks again in 0.1 s.
	virtual void ResourceThink();
	virtual void UpdatePlayerData();

	int32 m_iPing[PLAYER_RESOURCE_SLOTS];
	int32 m_iScore[PLAYER_RESOURCE_SLOTS];
	int32 m_iDeaths[PLAYER_RESOURCE_SLOTS];
	int32 m_bConnected[PLAYER_RESOURCE_SLOTS];
	int32 m_iTeam[PLAYER_RESOURCE_SLOTS];
	int32 m_bAlive[PLAYER_RESOURCE_SLOTS];
	int32 m_iHealth[PLAYER_RESOURCE_SLOTS];
	int32 m_iClassType[PLAYER_RESOURCE_SLOTS];
	int32 m_iStar[PLAYER_RESOURCE_SLOTS];
	int32 m_iRank[PLAYER_RESOURCE_SLOTS];
	int32 m_nUpdateCounter = 0;

protected:
	// The game player's class, squad star and rank (0 for a player that is
	// not the game's).
	virtual int PlayerClassType(CBasePlayer *player);
	virtual int PlayerStar(CBasePlayer *player);
	virtual int PlayerRank(CBasePlayer *player);

private:
	// Writes element i of the array, noting a real change for the network.
	void StoreElement(int32 *array, int index, int value);
};
