// C_Team: the client half of a team entity (network class "CTeam", receive
// table "DT_Team"): the team's number, name, score and its players' entity
// indices, and the global list of every constructed team through which the
// client finds teams by number or by player.
//
// "DT_Team" has no "baseclass": a team receives none of the base entity's
// properties. Its properties, in order: "m_iTeamNum", "m_iScore",
// "m_szTeamname" (32 bytes, cut to fit), "player_array_element" and the
// array "player_array" (at most 32 elements). A received array length that
// differs from the number of players empties the list and makes it that
// long; each element then stores its entity index at its position (elements
// at or past the length are ignored).
//
// g_TeamList holds the teams in construction order: a team joins it when
// constructed and leaves it (its first occurrence) when destroyed.
#pragma once

#include "client/core/entity/baseentity.h"
#include "game_shared/player/team_shared.h"
#include "tier1/utlvector.h"

class C_Team : public C_BaseEntity
{
public:
	C_Team();
	~C_Team() override;

	const char *GetDeclaredClassName() override { return "C_Team"; }
	const char *GetNetworkClassName() override { return "C_Team"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	int GetTeamNumberValue() const override { return m_iTeamNum; }
	void BeforeDataUpdate(int updateType) override { C_BaseEntity::BeforeDataUpdate(updateType); }
	void RunClientThink() override {}

	virtual const char *GetTeamName() { return m_szTeamname; }
	virtual int GetTeamScore() { return m_iScore; }
	virtual int GetDeathCount() { return m_iDeathCount; }
	virtual int GetPingValue() { return m_iPingValue; }
	virtual int GetPlayerCount() { return m_PlayerIndices.Count(); }
	// Whether the entity index is one of the team's players.
	virtual bool HasPlayer(int playerIndex);

	CUtlVector<int> m_PlayerIndices;
	char m_szTeamname[MAX_TEAM_NAME_LENGTH];
	int m_iScore;
	int m_iDeathCount;
	int m_iPingValue;
	int m_iPacketLossValue;
	int m_iTeamNum;
};

extern CUtlVector<C_Team *> g_TeamList;

// The first team of the list with that number; none when none has it.
C_Team *FindTeamByNumber(int teamNumber);
// The first team of the list holding the player's entity index; none else.
C_Team *FindTeamOfPlayer(int playerIndex);
C_Team *FindTeamOfPlayerEntity(C_BaseEntity *player);
// Whether one team of the list holds both entity indices.
bool ArePlayersTeammates(int playerIndex1, int playerIndex2);
// The local player's team; none without a local player or team.
C_Team *FindLocalPlayerTeam();
