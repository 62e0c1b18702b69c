// CMultiplayRules: the generic multiplayer layer of the rules. It executes
// the server's configuration file, answers item and weapon respawn policy,
// fall damage and footsteps, scores deaths and fires "player_death", walks
// the map cycle, and ends the level by time limit ("mp_timelimit" minutes),
// frag limit ("mp_fraglimit") or the game-end entity.
//
// The game-over flag is library-wide: set by StartIntermission and
// ChangeToNextLevel, it freezes every player's buttons and makes each later
// think change the level. A new level's rules start with it clear.
#pragma once

#include "server/game/gamerules.h"

class CBaseEntity;

// Longest map name the map cycle deals in, terminator included.
#define MAX_MAPCYCLE_NAME 32

class CMultiplayRules : public CGameRules
{
public:
	typedef CGameRules BaseClass;

	// Forced skill settings, "sk_suitcharger" 30, then "exec <server.cfg>"
	// (the listen server's file on a listen server).
	CMultiplayRules();
	// A new rules object starts a new game: the game-over flag clears.
	~CMultiplayRules() override;

	const char *GetDeclaredClassName() override { return "CMultiplayRules"; }
	bool IsMultiplayerGame() override { return true; }
	void ReloadSkillSettings(bool force) override;
	void Think() override;
	bool AllowsEntitySpawn(CBaseEntity *entity) override { return true; }
	bool AllowsFlashlight() override;
	bool IsDeathmatchGame() override { return true; }
	bool IsCooperativeGame() override { return false; }
	// Registers the client with the voice manager; every client may connect.
	bool OnClientConnect(ServerEdict *edict, const char *name, const char *address, char *rejectText,
		int rejectSize) override;
	void InitPlayerHud(CBasePlayer *player) override {}
	// "game_playerleave" fires, the player loses every item and its view
	// models and is marked disconnected.
	void OnClientDisconnect(ServerEdict *edict) override;
	// 10, or with "mp_falldamage" 1 the fall speed past 580 scaled by 100/444.
	float FallDamageAmount(CBasePlayer *player) override;
	bool CanPlayerBeHurtBy(CBasePlayer *player, CBaseEntity *attacker) override { return true; }
	bool AllowsDamage(CBaseEntity *victim, const CTakeDamageInfo &info) override { return true; }
	// The suit, then every "game_player_equip" touches the player.
	void EquipSpawnedPlayer(CBasePlayer *player) override;
	// While the game is over the player's buttons stay released.
	void OnPlayerThink(CBasePlayer *player) override;
	bool CanPlayerRespawn(CBasePlayer *player) override { return true; }
	float PlayerSpawnTime(CBasePlayer *player) override;
	bool AllowsAutoCrosshair() override;
	int PointsForKill(CBasePlayer *attacker, CBasePlayer *victim) override { return 1; }
	// Announces the death, counts it, fires "game_playerdie"; the killer
	// scores PointsForKill and fires "game_playerkill", a victim without a
	// killer (or his own killer) loses a frag.
	void OnPlayerKilled(CBasePlayer *victim, const CTakeDamageInfo &info) override;
	// "player_death" with "userid", "attacker" (0 without a killer) and
	// "priority" 7.
	void AnnounceDeath(CBasePlayer *victim, const CTakeDamageInfo &info) override;
	bool CanPlayerHaveItem(CBasePlayer *player, CBaseEntity *item) override { return true; }
	void OnPlayerGotItem(CBasePlayer *player, CBaseEntity *item) override {}
	float HealthChargerRechargeTime() override { return 60.0f; }
	float SuitChargerRechargeTime() override { return 30.0f; }
	int DeadPlayerWeaponPolicy(CBasePlayer *player) override { return 8; }
	int DeadPlayerAmmoPolicy(CBasePlayer *player) override { return 11; }
	const char *PlayerTeamName(CBaseEntity *player) override { return ""; }
	int RelationBetweenPlayers(CBaseEntity *player, CBaseEntity *other) override { return 0; }
	bool AllowsTextureSounds() override { return false; }
	// "mp_footsteps" on: on a ladder, or faster than 220 units/s across.
	bool AllowsFootstepSounds(CBasePlayer *player) override;
	bool AllowsNpcs() override { return true; }
	void EndMatch() override { StartIntermission(); }

	// The next level of the map cycle: the first valid map after the
	// current one, the cycle's first entry when the current map is last or
	// not listed, else the current map. Writes at most size - 1 characters.
	virtual void NextMapName(char *buffer, int size);
	// Sets the game-over flag, prints "CHANGE LEVEL: %s\n" and asks the
	// engine for the next level of the map cycle. A level asks once: the
	// thinks that run while the engine has not yet changed it (two in a
	// frame, the team-play one twice over) neither print nor ask again.
	virtual void ChangeToNextLevel();
	// Once: sets the game-over flag, notes when the intermission ends and
	// shows every player the "scores" panel.
	virtual void StartIntermission();

	// The player who scores for a death: the attacker when it is a player,
	// else its scorer, else the same of the inflictor; none otherwise.
	static CBasePlayer *FindKiller(CBaseEntity *attacker, CBaseEntity *inflictor);

	float m_flIntermissionEndTime = 0.0f;

protected:
	// "mp_timelimit" is set and that many minutes have passed.
	static bool TimeLimitReached();
};

// The library-wide game-over flag. Clearing it also forgets a level change
// already asked for.
bool IsGameOver();
void SetGameOver(bool over);

// The map-cycle walk over the cycle file's text: the first token is the
// fallback when it is a valid map; past the current map (ignoring case) the
// first later valid token is the answer; when nothing is found, or the
// answer is not valid, the fallback (the first entry when valid, else the
// current map). Tokens are separated by white space, at most 31 characters
// each (longer ones are cut); a character below 13 ends the walk. The
// answer goes into the buffer (at most size - 1 characters).
void MapCycleNextMap(const char *cycleText, const char *currentMap, bool (*isValidMap)(const char *name),
	char *buffer, int size);
