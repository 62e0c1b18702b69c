// C_PlayerResource: the client half of the server's player manager (network
// class "CPlayerResource", table "DT_PlayerResource"). It stores, per
// player slot 0..32 (entity indices; 0 is never a player), what the server
// sends about every player — ping, score, deaths, connection, team, life,
// health, class, squad star and rank — and answers the IGameResources
// queries from it. Names come from the engine at each query, team names and
// scores from the client's team entities. The entity receives none of the
// base entity's state, is never drawn and never thinks.
//
// The newest instance is the one GetGameResources answers; destroying any
// instance clears it.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/world/igameresources.h"
#include "game_shared/player/playerresource_shared.h"

// The team colours kept, one per team number 0..31.
#define PLAYER_RESOURCE_TEAMS 32

class C_PlayerResource : public C_BaseEntity, public IGameResources
{
public:
	C_PlayerResource();
	~C_PlayerResource() override;

	const char *GetDeclaredClassName() override { return "C_PlayerResource"; }
	const char *GetNetworkClassName() override { return "C_PlayerResource"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	const char *TeamNameOf(int team) override;
	int TeamScoreOf(int team) override;
	const Color &TeamColourOf(int team) override;
	bool IsPlayerConnected(int index) override;
	bool IsPlayerAlive(int index) override;
	bool IsPlayerBot(int index) override;
	bool IsLocalPlayerIndex(int index) override;
	const char *PlayerNameOf(int index) override;
	int PlayerScoreOf(int index) override;
	int PlayerPingOf(int index) override;
	int PlayerDeathsOf(int index) override;
	int PlayerFragsOf(int index) override;
	int PlayerTeamOf(int index) override;
	int PlayerHealthOf(int index) override;
	int PlayerClassOf(int index) override;
	int PlayerStarOf(int index) override;
	int PlayerRankOf(int index) override;

	// Whether the connected player is a broadcast relay (false when not
	// connected or unknown to the engine).
	virtual bool IsPlayerBroadcastRelay(int index);

	// Scratch copies of the names last answered, one per slot.
	char m_szPlayerNames[PLAYER_RESOURCE_SLOTS][32] = {};
	int m_iPing[PLAYER_RESOURCE_SLOTS] = {};
	int m_iScore[PLAYER_RESOURCE_SLOTS] = {};
	int m_iDeaths[PLAYER_RESOURCE_SLOTS] = {};
	bool m_bConnected[PLAYER_RESOURCE_SLOTS] = {};
	int m_iTeam[PLAYER_RESOURCE_SLOTS] = {};
	bool m_bAlive[PLAYER_RESOURCE_SLOTS] = {};
	int m_iHealth[PLAYER_RESOURCE_SLOTS] = {};
	Color m_TeamColours[PLAYER_RESOURCE_TEAMS];
	int m_iClassType[PLAYER_RESOURCE_SLOTS] = {};
	int m_iStar[PLAYER_RESOURCE_SLOTS] = {};
	int m_iRank[PLAYER_RESOURCE_SLOTS] = {};

private:
	// The slot's value when it holds a connected player, else 0.
	int ConnectedValue(const int (&values)[PLAYER_RESOURCE_SLOTS], int index);
};
