// C_GameRules: what the client's shared code asks of the game rules: the
// game's player hulls and eyes, the collision-group pair table, whether the
// game is multiplayer, the default field of view, the damage of an
// ammunition type, and the weapon choice after a weapon runs dry (the client
// never chooses: the server's choice arrives with the active weapon). The library holds one
// from load (g_pGameRules); the client's game rules for the game's modes
// derive from it.
#pragma once

class CViewVectors;
class C_BaseCombatCharacter;
class C_BaseCombatWeapon;
class C_BaseEntity;
class C_BasePlayer;

class C_GameRules
{
public:
	virtual ~C_GameRules() = default;
	// The game's view vectors (g_ZYRViewVectors), as the server's rules give.
	virtual const CViewVectors *PlayerViewVectors();
	// The standard pair table, as the server's rules answer.
	virtual bool CollisionGroupsCollide(int groupA, int groupB);
	virtual bool IsMultiplayerGame() { return true; }
	virtual int DefaultFieldOfView() { return 90; }
	// The ammunition type's damage from the table: the player value when the
	// attacker is a player, else the non-player value.
	virtual float AmmoTypeDamage(C_BaseEntity *attacker, C_BaseEntity *victim, int ammoType);
	// False: the client switches to no other weapon by itself.
	virtual bool EquipBestOtherWeapon(C_BasePlayer *player, C_BaseCombatWeapon *current) { return false; }
	// None.
	virtual C_BaseCombatWeapon *FindBestOtherWeapon(C_BaseCombatCharacter *character, C_BaseCombatWeapon *current)
	{
		return nullptr;
	}

	// The round's freeze period: players neither move nor fire. The game's
	// rules proxy sets it; the least rules never receive one, so it stays
	// off.
	bool m_bFreezePeriod = false;
};

// The client's game rules.
extern C_GameRules *g_pGameRules;
