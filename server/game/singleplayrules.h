// CSingleplayRules: the single-player rules, a second concrete rules class
// beside the multiplayer rules. It has no rules registration, so
// InitGameRules never makes it (the game always runs its own rules); it is
// complete for code that makes one directly.
//
// Single-player answers: weapons and items never respawn, a dead player
// keeps everything, no teams (every relation 0), fall damage from 580 units
// a second on, the auto-crosshair only at skill 1, a new weapon in hand when
// it is heavier and both allow automatic switching.
#pragma once

#include "server/game/gamerules.h"

class CSingleplayRules : public CGameRules
{
public:
	typedef CGameRules BaseClass;

	// Reloads the skill settings at once.
	CSingleplayRules();

	const char *GetDeclaredClassName() override { return "CSingleplayRules"; }
	bool EquipBestOtherWeapon(CBaseCombatCharacter *character, CBaseCombatWeapon *current) override;
	// The heaviest other weapon the character may switch to (one that may
	// switch in automatically while another is held); an empty clip whose
	// rounds the character does not carry is passed over. None when the
	// current weapon does not allow switching away automatically.
	CBaseCombatWeapon *FindBestOtherWeapon(CBaseCombatCharacter *character, CBaseCombatWeapon *current) override;
	bool IsMultiplayerGame() override { return false; }
	void Think() override { RunBaseThink(); }
	bool AllowsEntitySpawn(CBaseEntity *entity) override { return true; }
	bool AllowsFlashlight() override { return true; }
	bool PrefersNewWeapon(CBaseCombatCharacter *character, CBaseCombatWeapon *weapon) override;
	bool IsDeathmatchGame() override { return false; }
	bool IsCooperativeGame() override { return false; }
	bool OnClientConnect(ServerEdict *edict, const char *name, const char *address, char *rejectText,
		int rejectSize) override { return true; }
	void InitPlayerHud(CBasePlayer *player) override {}
	void OnClientDisconnect(ServerEdict *edict) override {}
	// Lowers the player's fall speed by 580 and answers it times 0.22522523.
	float FallDamageAmount(CBasePlayer *player) override;
	bool AllowsDamage(CBaseEntity *victim, const CTakeDamageInfo &info) override { return true; }
	void EquipSpawnedPlayer(CBasePlayer *player) override {}
	void OnPlayerThink(CBasePlayer *player) override {}
	bool CanPlayerRespawn(CBasePlayer *player) override { return true; }
	float PlayerSpawnTime(CBasePlayer *player) override;
	bool AllowsAutoCrosshair() override { return CurrentSkillLevel() == 1; }
	int PointsForKill(CBasePlayer *attacker, CBasePlayer *victim) override { return 1; }
	void OnPlayerKilled(CBasePlayer *victim, const CTakeDamageInfo &info) override {}
	void AnnounceDeath(CBasePlayer *victim, const CTakeDamageInfo &info) override {}
	int WeaponRespawnMode(CBaseCombatWeapon *weapon) override { return 2; }
	float WeaponRespawnTime(CBaseCombatWeapon *weapon) override { return -1.0f; }
	float WeaponRespawnRetryTime(CBaseCombatWeapon *weapon) override { return 0.0f; }
	Vector WeaponRespawnOrigin(CBaseCombatWeapon *weapon) override;
	bool CanPlayerHaveItem(CBasePlayer *player, CBaseEntity *item) override { return true; }
	void OnPlayerGotItem(CBasePlayer *player, CBaseEntity *item) override {}
	void OnPlayerGotAmmo(CBaseCombatCharacter *character, const char *ammoName, int count) override {}
	int ItemRespawnMode(CBaseEntity *item) override { return 6; }
	float ItemRespawnTime(CBaseEntity *item) override { return -1.0f; }
	Vector ItemRespawnOrigin(CBaseEntity *item) override;
	QAngle ItemRespawnAngles(CBaseEntity *item) override;
	float HealthChargerRechargeTime() override { return 0.0f; }
	int DeadPlayerWeaponPolicy(CBasePlayer *player) override { return 9; }
	int DeadPlayerAmmoPolicy(CBasePlayer *player) override { return 12; }
	const char *PlayerTeamName(CBaseEntity *player) override { return ""; }
	int RelationBetweenPlayers(CBaseEntity *player, CBaseEntity *other) override { return 0; }
	bool AreTeammates(CBaseEntity *player, CBaseEntity *other) override
	{
		return RelationBetweenPlayers(player, other) == 1;
	}
	bool AllowsNpcs() override { return true; }
};
