// CTeamplayRules: the multiplayer rules with teams. Team names and each
// team's frag total live in one library-wide team list of at most 32 names
// (15 characters each), rebuilt from the players' teams by RecountTeams;
// team-mates cannot hurt each other while "mp_friendlyfire" is 0, a team
// kill scores -1 and is announced with "killer" and "victim".
#pragma once

#include "server/game/multiplayrules.h"

// Most teams in the team list, and the longest team name kept there
// (terminator included).
#define MAX_TEAMS 32
#define MAX_TEAMNAME_LENGTH 16

class CTeamplayRules : public CMultiplayRules
{
public:
	typedef CMultiplayRules BaseClass;

	CTeamplayRules();

	const char *GetDeclaredClassName() override { return "CTeamplayRules"; }
	// Precaches every team of the library-wide team list.
	void PrecacheAssets() override;
	// The multiplayer think; then the time and team frag limits change the
	// level.
	void Think() override;
	bool IsTeamGame() override { return true; }
	const char *GameDescription() override { return "Teamplay"; }
	void InitPlayerHud(CBasePlayer *player) override { RecountTeams(); }
	// The player leaves its team (connection state 1 while it does); then
	// the multiplayer disconnect.
	void OnClientDisconnect(ServerEdict *edict) override;
	// Team-mates hurt each other only with "mp_friendlyfire"; a player may
	// always hurt himself.
	bool CanPlayerBeHurtBy(CBasePlayer *player, CBaseEntity *attacker) override;
	bool AllowsAimAssistAt(CBasePlayer *player, CBaseEntity *target) override;
	// The voice commands, then "menuselect" (taken, nothing more).
	bool HandleClientCommand(const char *command, CBaseEntity *entity) override;
	// A real name change fires "player_changename" and renames, without the
	// chat line.
	void OnClientSettingsChanged(CBasePlayer *player) override;
	// 0 without a victim, -1 for a team-mate, else 1.
	int PointsForKill(CBasePlayer *attacker, CBasePlayer *victim) override;
	void OnPlayerKilled(CBasePlayer *victim, const CTakeDamageInfo &info) override;
	// A team kill: "player_death" with "killer", "victim", "priority" 7;
	// otherwise the multiplayer notice.
	void AnnounceDeath(CBasePlayer *victim, const CTakeDamageInfo &info) override;
	const char *PlayerTeamName(CBaseEntity *player) override;
	// 1 when both are players with the same non-empty team name (ignoring
	// case), else 0.
	int RelationBetweenPlayers(CBaseEntity *player, CBaseEntity *other) override;
	int TeamIndexByName(const char *name) override;
	const char *TeamNameByIndex(int index) override;
	bool IsValidTeamName(const char *name) override;
	void MovePlayerToTeam(CBasePlayer *player, const char *teamName, bool kill, bool gib) override {}
	// The client's "cl_team" setting (cut to 15 characters), "default" for
	// other entities.
	const char *DefaultTeamForPlayer(CBasePlayer *player) override;

	// Rebuilds the team list from m_szTeamList and the players' teams, with
	// each team's frag total.
	void RecountTeams();

	bool m_bTeamLimit = false;
	char m_szTeamList[512] = {};

private:
	char m_szDefaultTeam[MAX_TEAMNAME_LENGTH] = {};
};

// The team list RecountTeams builds: the count, names and frag totals.
int TeamplayTeamCount();
const char *TeamplayTeamName(int index);
int TeamplayTeamFrags(int index);
