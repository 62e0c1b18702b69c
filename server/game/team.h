// CTeam: the entity of one team ("team_manager"): its number, name, score
// and member players. The game's rules create the teams in number order and
// append each to the library-wide team list, so that a team's position in
// the list is its number; the rules empty the list when they go.
//
// This is the least form the entity core needs: membership, the name and
// the transmit decision. Spawn points and the networked table come with the
// game's rules.
#pragma once

#include "server/core/entity/baseentity.h"
#include "tier1/utlvector.h"

class CBasePlayer;

// Longest team name kept, terminator included.
#define MAX_TEAM_NAME_LENGTH 32

class CTeam : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	CTeam();
	// Leaves the team list.
	~CTeam() override;

	// Score 0, the name (cut to 31 characters) and the team number.
	virtual void Init(const char *name, int number);
	virtual const char *TeamName() const { return m_szTeamname; }
	// Whether the entity is always sent to this member (never in the base).
	virtual bool ShouldTransmitToPlayer(CBasePlayer *recipient, CBaseEntity *entity) { return false; }
	// Appends the player to the members (no duplicate check) and marks the
	// team's state changed; RemovePlayer takes its first occurrence out.
	virtual void AddPlayer(CBasePlayer *player);
	virtual void RemovePlayer(CBasePlayer *player);
	virtual int PlayerCount() const { return m_Players.Count(); }
	// The member at a position; none out of range.
	virtual CBasePlayer *PlayerAt(int index) const;
	virtual void AddScore(int amount) { m_iScore += amount; }
	virtual int GetScore() const { return m_iScore; }

	CUtlVector<CBasePlayer *> m_Players;
	char m_szTeamname[MAX_TEAM_NAME_LENGTH];
	int32 m_iScore;
};

// The library-wide team list (a team's position is its number).
extern CUtlVector<CTeam *> g_Teams;
// The team at that position; none for a negative index or one past the end.
CTeam *TeamByIndex(int index);
int TeamCount();
