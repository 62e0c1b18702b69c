// CZYRGameRules: the game's rules, the class the world makes each level.
// The match runs as timed rounds between team 2 ("Vodadi") and team 3
// ("DIZ") in one of three game types: plain rounds (0), "CTG" (1, capture
// the ghost) and "VIP" (2). The rules keep the round state machine (1
// waiting for players, 2 round running, 3 round over) with its messages,
// the freeze period, reinforcement and respawn, the attacker and defender
// spawn points, the score limit and the map reset between rounds: every
// entity not on the keep list is removed and the map's entities are made
// again from its entity text in the edict slots the level load recorded.
//
// The rules' networked state travels with the "zyr_gamerules" proxy entity
// (DT_ZYRGameRulesProxy, nested "zyr_gamerules_data" = DT_ZYRGameRules);
// every change of a networked field notifies the proxy.
#pragma once

#include "game_shared/game/zyrgamestate.h"
#include "game_shared/game/zyrteams.h"
#include "server/core/level/mapentities.h"
#include "server/game/teamplayrules.h"
#include "tier1/utlvector.h"

class CTeamSpawnPointBase;
class CZYRPlayer;
class CZyrControlPoint;
class CZyrGhostSpawnPoint;

class CZYRGameRules : public CTeamplayRules
{
public:
	typedef CTeamplayRules BaseClass;

	// Creates the four teams and the proxy entity; the first think decides
	// the game type.
	CZYRGameRules();
	// Empties the team list (the teams belong to the entity list).
	~CZYRGameRules() override;

	const char *GetDeclaredClassName() override { return "CZYRGameRules"; }
	bool IsMultiplayerGame() override { return true; }
	bool IsTeamGame() override { return true; }
	const char *GameDescription() override { return "Zyrkaven"; }
	// The enciphered weapon scripts' key: the server's setting.
	const unsigned char *WeaponScriptKey() override;
	const CViewVectors *PlayerViewVectors() override;
	// The team-play commands first, then the player's own (the game's
	// menus); whether either took the command.
	bool HandleClientCommand(const char *command, CBaseEntity *entity) override;
	void LevelShutdown() override;
	// Runs twice a frame: the team-play think, the game type once, the
	// round logic, reinforcement and the once-a-second respawn check.
	void Think() override;

	// Spawn points: "info_player_attacker" and "info_player_defender" file
	// themselves here when they activate and leave again when removed.
	void RegisterTeamSpawnPoint(CTeamSpawnPointBase *spawnPoint);
	void UnregisterTeamSpawnPoint(CTeamSpawnPointBase *spawnPoint);
	// The attacking team walks the attacker points, the other team the
	// defender points (the team spawn walk); none when the list is empty or
	// no point takes the player.
	CBaseEntity *SelectTeamSpawnPoint(CBasePlayer *player);
	// Lowers the nearest distance between the ghost's carrier and an enemy.
	void ReportGhostEnemyDistance(float distance);

	// Objectives (zyrgamerules_objectives.cpp). Ghost spawn points and
	// control points file themselves here when they activate and leave
	// again when removed, so that no list keeps a dead pointer.
	void RegisterGhostSpawnPoint(CZyrGhostSpawnPoint *spawnPoint);
	void UnregisterGhostSpawnPoint(CZyrGhostSpawnPoint *spawnPoint);
	void RegisterControlPoint(CZyrControlPoint *controlPoint);
	void UnregisterControlPoint(CZyrControlPoint *controlPoint);
	// The ghost spawn walk from the cursor (as the team spawn walk); none
	// for an empty list.
	CZyrGhostSpawnPoint *PickGhostSpawnPoint();
	// Key 0 points belong to the attacking team, key 1 points to the other.
	void AssignRetrievalPointTeams();
	// Round start in "CTG": the unowned ghost (or a new one) 32 units above
	// a ghost spawn point, falling to the ground.
	void PlaceGhost();
	// The carrier's ping to nearby enemies, at most every 1 to 10 seconds
	// by their distance; forgets the distance after every check.
	void GhostPing();
	// The carrier in one of his team's retrieval points wins the round;
	// whether it did.
	bool CheckGhostCapture();
	// A living VIP in an escape point wins the round for the defenders;
	// whether one did.
	bool CheckVIPEscape();
	const CUtlVector<CZyrGhostSpawnPoint *> &GhostSpawnPoints() const { return m_GhostSpawns; }
	const CUtlVector<CZyrControlPoint *> &ControlPoints() const { return m_ControlPoints; }
	// Whether a dead player is too late to join the running round.
	bool IsPastSpawnWindow() const;
	int AttackingTeam() const { return m_iAttackingTeam; }
	int DefendingTeam() const { return m_iAttackingTeam == TEAM_VODADI ? TEAM_DIZ : TEAM_VODADI; }
	int GameType() const { return m_iGameType; }
	int GameState() const { return m_iGameState; }
	bool IsFreezePeriod() const { return m_bFreezePeriod; }

	// The round steps (public for the tests and the proxy).
	void DetermineGametype();
	void RoundUpdate();
	void StartNewRound();
	void RestartRound();
	// Removes the round's entities (all but the keep list and the weapons
	// someone carries, and the special items) and makes the map's entities
	// again in their load-time edict slots.
	void ClearRoundEntities();
	void CheckRoundEnd();
	void CheckScoreLimit();

	// Networked setters: each writes and notifies the proxy only on a change.
	void SetGameType(int value);
	void SetRoundTimeLeft(float value);
	void SetRoundNumber(int value);
	void SetGameState(int value);
	void SetGameHud(int value);
	void SetMVP(int value);
	void SetAttackingTeam(int value);
	void SetFreezePeriod(bool value);

	// ------------------------------------------------------------------
	// Scoring, damage and chat (zyrgamerules_scoring.cpp).

	// 1 for a kill, 0 without a victim; a team kill gives -1 and may kick
	// the killer (within the round's first 30 seconds, or at its fifth team
	// kill), as may a kill credited to a spectator. Kicks go by user id.
	int PointsForKill(CBasePlayer *attacker, CBasePlayer *victim) override;
	// "player_death" with the killer's user id, the weapon's short name and
	// the icon (2 head shot, 4 blast, else 1).
	void AnnounceDeath(CBasePlayer *victim, const CTakeDamageInfo &info) override;
	// 1 when the other is a player and both have the same team name.
	int RelationBetweenPlayers(CBaseEntity *player, CBaseEntity *other) override;
	// The speaker's team tag, team-only or not.
	const char *ChatPrefix(bool teamOnly, CBasePlayer *speaker) override;
	// The suit only: weapons come with the loadout.
	void EquipSpawnedPlayer(CBasePlayer *player) override;
	// Always: friendly fire is the player's own damage code's affair.
	bool CanPlayerBeHurtBy(CBasePlayer *player, CBaseEntity *attacker) override { return true; }
	// The fall speed less 580, times 25/444 (negative: no damage).
	float FallDamageAmount(CBasePlayer *player) override;
	// Groups 5, 8 and 11 never collide with one another.
	bool CollisionGroupsCollide(int groupA, int groupB) override;
	// The game's explosion damage: a straight line of sight from the source
	// to each entity in the radius, damage falling off with the distance.
	void ApplyExplosionDamage(const CTakeDamageInfo &info, const Vector &source, float radius, int classToIgnore);

	// Whether the classname survives a round clean-up (ignoring case).
	static bool IsOnKeepList(const char *classname);

	// The round reset's map filter: skips the keep list and gives every other
	// entity the edict it had at the level load when that is free.
	class CZYRMapEntityFilter : public IMapEntityFilter
	{
	public:
		CZYRMapEntityFilter();
		bool ShouldCreateEntity(const char *classname) override;
		CBaseEntity *CreateEntity(const char *classname) override;

	private:
		int m_iIterator;
	};

	bool m_bGameTypeDetermined = false;
	bool m_bChangeLevelPending = false;
	float m_flLastRoundThink = 0.0f;
	CUtlVector<CTeamSpawnPointBase *> m_AttackerSpawns;
	CUtlVector<CTeamSpawnPointBase *> m_DefenderSpawns;
	int m_iNextAttackerSpawn = 0;
	int m_iNextDefenderSpawn = 0;
	CUtlVector<CZyrGhostSpawnPoint *> m_GhostSpawns;
	int m_iNextGhostSpawn = 0;
	float m_flLastGhostPing = 0.0f;
	float m_flNearestGhostEnemy = 3600.0f;
	bool m_bVIPKilled = false;
	CUtlVector<CZyrControlPoint *> m_ControlPoints;
	float m_flRoundStartTime = 0.0f;
	int32 m_iGameType = ZYR_GAMETYPE_TDM;
	float m_fRoundTimeLeft = 15.0f;
	int32 m_iRoundNumber = 0;
	int32 m_iGameState = ZYR_GAMESTATE_WAITING;
	int32 m_iGameHud = ZYR_HUD_NONE;
	int32 m_iMVP = -1;
	int32 m_iAttackingTeam = TEAM_VODADI;
	bool m_bFreezePeriod = false;
	float m_flNextRespawnCheck = 0.0f;
	bool m_bReinforcementPending = false;

private:
	// Starts a running round: the game type's new-round set-up (not when
	// leaving the waiting state in plain rounds), the restart, the timer, the
	// state and the round's start message.
	void StartRunningRound(bool newRound);
	// Both playing teams have players.
	bool BothTeamsPresent() const;
	// State 1 again (or still) with the "delayed" message.
	void DelayRound();
	void AwardWin(int team);
	// Elimination and time-out; frags for the alive winners when asked.
	void CheckEliminationAndTimeout(bool withFrags);
	// Players of slots 1 .. the maximum client count with a life left, by team.
	int CountAlive(int team) const;
	void ChooseVIP();
};

// The rules as the game's rules; none when none run or they are others.
CZYRGameRules *ZYRGameRules();

// "zyr_ff_scale" (nothing on the server reads it) and "zyr_ff_feedback" (the
// share of a team-mate hit's damage the shooter takes himself).
float ZyrFriendlyFireScale();
float ZyrFriendlyFireFeedback();

// The proxy entity of the game's rules ("zyr_gamerules").
class CZYRGameRulesProxy : public CGameRulesProxy
{
public:
	typedef CGameRulesProxy BaseClass;

	const char *GetDeclaredClassName() override { return "CZYRGameRulesProxy"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CZYRGameRulesProxy"; }
	// Never saved: the rules make their proxy at every level start.
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() | FCAP_DONT_SAVE; }
};
