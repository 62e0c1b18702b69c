// CTeam: the entity of one team ("team_manager"): its number, name, score,
// member players and registered spawn points. The game's rules create the
// teams in number order and append each to the library-wide team list, so
// that a team's position in the list is its number; the rules empty the
// list when they go. CZYRTeam ("zyr_team_manager") is the game's team.
//
// The team spawn points: "info_player_teamspawn" (and its vehicle variant
// "info_vehicle_groundspawn") register with the team of their team number
// when they activate, and leave it again when they are removed.
#pragma once

#include <functional>

#include "game_shared/player/team_shared.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "tier1/utlvector.h"

class CBasePlayer;
class CTeamSpawnPointBase;

class CTeam : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	CTeam();
	// Leaves the team list.
	~CTeam() override;

	const char *GetDeclaredClassName() override { return "CTeam"; }
	// "DT_Team": "m_iTeamNum", "m_iScore", "m_szTeamname" and
	// "player_array" (the members' entity indices).
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CTeam"; }
	// Always sent to every client.
	int RecomputeTransmitState() override;

	// Resets the spawn cursor, runs InitHook, score 0, the name (cut to 31
	// characters), the number, and the network update interval (0.5 s).
	virtual void Init(const char *name, int number);
	virtual const char *TeamName() const { return m_szTeamname; }
	virtual void NotifyPlayer(CBasePlayer *player) {}
	// Whether the entity is always sent to this member (never in the base).
	virtual bool ShouldTransmitToPlayer(CBasePlayer *recipient, CBaseEntity *entity) { return false; }
	virtual void ResetSpawnCursor() { m_iLastSpawn = 0; }
	virtual void AddSpawnPoint(CTeamSpawnPointBase *spawnPoint);
	// Takes the first occurrence out, keeping the order of the others.
	virtual void RemoveSpawnPoint(CTeamSpawnPointBase *spawnPoint);
	// Chooses a spawn point for the player (see team.cpp); none when the
	// team has none or none accepts him. The chosen point fires
	// "OnPlayerSpawn" and becomes the spawn cursor.
	virtual CTeamSpawnPointBase *SpawnPlayer(CBasePlayer *player);
	virtual void InitHook() {}
	// Appends the player to the members (no duplicate check) and marks the
	// team's state changed; RemovePlayer takes its first occurrence out.
	virtual void AddPlayer(CBasePlayer *player);
	virtual void RemovePlayer(CBasePlayer *player);
	virtual int GetNumPlayers() const { return m_Players.Count(); }
	// The member at a position; none out of range.
	virtual CBasePlayer *PlayerAt(int index) const;
	// Score changes are sent to the clients.
	virtual void AddScore(int amount);
	virtual void SetScore(int score);
	virtual int GetScore() const { return m_iScore; }

	CUtlVector<CTeamSpawnPointBase *> m_SpawnPoints;
	CUtlVector<CBasePlayer *> m_Players;
	char m_szTeamname[MAX_TEAM_NAME_LENGTH];
	int32 m_iScore;
	int32 m_iLastSpawn;
};

// The game's team: the base team sent every 0.75 s.
class CZYRTeam : public CTeam
{
public:
	typedef CTeam BaseClass;

	const char *GetDeclaredClassName() override { return "CZYRTeam"; }
	// "DT_ZYRTeam": the base table only.
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CZYRTeam"; }
	// Never saved: the game's rules make their teams at every level start,
	// a loaded game included.
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() | FCAP_DONT_SAVE; }
	void Init(const char *name, int number) override;
};

// A spawn point the team spawn choice can ask whether it takes a player.
class CTeamSpawnPointBase : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	virtual bool AcceptsPlayer(CBasePlayer *player) = 0;

	void InputEnable(inputdata_t &data) { m_iDisabled = 0; }
	void InputDisable(inputdata_t &data) { m_iDisabled = 1; }

	int32 m_iDisabled = 0;
	CBaseEntityOutput m_OnPlayerSpawn;
};

// "info_player_teamspawn": registers with the team of its number (1 to 32;
// others are removed with a warning). Disabled or not, it takes a player
// unless another player stands within 128 units.
class CTeamSpawnPoint : public CTeamSpawnPointBase
{
public:
	typedef CTeamSpawnPointBase BaseClass;

	const char *GetDeclaredClassName() override { return "CTeamSpawnPoint"; }
	void ActivateOnLevelStart() override;
	// Leaves its team's spawn list, so no team keeps a removed point.
	void PrepareForRemoval() override;
	bool AcceptsPlayer(CBasePlayer *player) override;

protected:
	// Checks the team number; false (warned, removed) when invalid.
	bool ActivateForTeam(const char *classname);
};

// "info_vehicle_groundspawn": a team spawn point with a vehicle output.
class CTeamVehicleSpawnPoint : public CTeamSpawnPoint
{
public:
	typedef CTeamSpawnPoint BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTeamVehicleSpawnPoint"; }
	void ActivateOnLevelStart() override;

	CBaseEntityOutput m_OnVehicleSpawn;
};

// "info_player_attacker" and "info_player_defender": the game's spawn
// points, filed with the game's rules by classname when they activate and
// taken out again when removed. A disabled point, or one with another
// player within 32 units, refuses a player.
class CZYRSpawnPoint : public CTeamSpawnPointBase
{
public:
	typedef CTeamSpawnPointBase BaseClass;

	const char *GetDeclaredClassName() override { return "CZYRSpawnPoint"; }
	void ActivateOnLevelStart() override;
	void PrepareForRemoval() override;
	bool AcceptsPlayer(CBasePlayer *player) override;
};

// The spawn walk over a list of count points from the cursor (see
// team.cpp): the index of the point chosen, asking accepts for each
// candidate; -1 for an empty list or when none accepts.
int WalkSpawnList(int count, int cursor, const std::function<bool(int)> &accepts);

// The team spawn walk over a list from its cursor: the
// chosen point fires "OnPlayerSpawn" and its index becomes the cursor;
// none for an empty list or when no point takes the player.
CTeamSpawnPointBase *ChooseTeamSpawnPoint(const CUtlVector<CTeamSpawnPointBase *> &points, int &cursor,
	CBasePlayer *player);

// The library-wide team list (a team's position is its number).
extern CUtlVector<CTeam *> g_Teams;
// The team at that position; none for a negative index or one past the end.
CTeam *TeamByIndex(int index);
int TeamCount();
