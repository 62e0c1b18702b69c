// The client's game rules: the client side of the rules the server runs.
//
// C_GameRules answers what the shared movement, weapon and effect code asks
// on both sides (collision-group pairs, hulls and eyes, ammunition damage,
// field of view, whether the game is multiplayer). It is an automatic
// per-frame game system named "CGameRules"; constructing one publishes it as
// the library's one rules object (g_pGameRules), destroying it clears that
// reference. Chain: C_GameRules -> C_MultiplayRules -> C_TeamplayRules ->
// C_ZYRGameRules (client/game/zyrgamerules.h).
//
// No rules object exists until the server names its rules class through the
// networked string table "GameRulesCreation": its one string "classname"
// carries the class name, with its terminating zero, as user data. Every
// change of that string replaces the object. Only "CMultiplayRules" and
// "CZYRGameRules" can be created by name on the client (case ignored); any
// other name is printed as "OnGameRulesCreationStringChanged: missing
// gamerules class '%s' on the client" and the client disconnects (the server
// runs rules this client cannot follow). The received name is outside input:
// it is read within its user data's length and cut at 255 characters.
//
// C_GameRulesProxy is the entity whose network updates carry the rules'
// state ("CGameRulesProxy", "DT_GameRulesProxy"); while one exists it is
// published through g_pGameRulesProxy. Engine main client thread only.
#pragma once

#include "client/core/entity/baseentity.h"
#include "game_shared/core/gamesystem.h"

class CViewVectors;
class C_BaseCombatCharacter;
class C_BaseCombatWeapon;
class C_BasePlayer;
class INetworkStringTable;

class C_GameRules : public CAutoGameSystemPerFrame
{
public:
	// Publishes this object as the library's rules.
	C_GameRules();
	// Clears the library's rules when they are this object.
	~C_GameRules() override;

	virtual const char *GetDeclaredClassName() { return "C_GameRules"; }
	// False: the client switches to no other weapon by itself (the server's
	// choice arrives with the active weapon).
	virtual bool EquipBestOtherWeapon(C_BasePlayer *player, C_BaseCombatWeapon *current) { return false; }
	// None.
	virtual C_BaseCombatWeapon *FindBestOtherWeapon(C_BaseCombatCharacter *character, C_BaseCombatWeapon *current)
	{
		return nullptr;
	}
	// The standard pair table, as the server's rules answer.
	virtual bool CollisionGroupsCollide(int groupA, int groupB);
	virtual int DefaultFieldOfView() { return 90; }
	// Eyes at 64 (28 ducked), a 72-unit standing and 36-unit ducked hull.
	virtual const CViewVectors *PlayerViewVectors();
	// The ammunition type's damage from the table: the player value when the
	// attacker is a player, else the non-player value.
	virtual float AmmoTypeDamage(C_BaseEntity *attacker, C_BaseEntity *victim, int ammoType);
	virtual float DamageScale() { return 1.0f; }
	virtual bool IsMultiplayerGame() = 0;
	// None: the client's weapons hand the script reader the key themselves.
	virtual const char *WeaponScriptKey() { return nullptr; }
};

class C_MultiplayRules : public C_GameRules
{
public:
	const char *GetDeclaredClassName() override { return "CMultiplayRules"; }
	bool IsMultiplayerGame() override { return true; }
};

class C_TeamplayRules : public C_MultiplayRules
{
public:
	const char *GetDeclaredClassName() override { return "CTeamplayRules"; }
};

// The library's rules object; none before the server names one.
extern C_GameRules *g_pGameRules;

// A rules class that can be created by name: constructing the record puts it
// at the front of the library's registration list (records are static
// objects of the rules' sources).
struct GameRulesRegistration
{
	GameRulesRegistration(const char *className, void (*create)());
	const char *m_pClassName;
	void (*m_pfnCreate)();
	GameRulesRegistration *m_pNext;
};

// Keeps the level's "GameRulesCreation" table and installs the change
// callback on it; nothing while a table is already kept or when the engine
// has none yet. The client's string-table hook calls it for every table the
// engine creates.
void InstallGameRulesCreationHook();
// The kept table; none before the hook found one.
INetworkStringTable *GameRulesCreationTable();
// Forgets the kept table (the engine's tables go with the connection).
void ForgetGameRulesCreationTable();
// The table's change callback: destroys the current rules and creates those
// the string's user data names (see the file comment).
void OnGameRulesCreationStringChanged(void *object, INetworkStringTable *table, int index, const char *text,
	const void *userData);

class C_GameRulesProxy : public C_BaseEntity
{
public:
	// Publishes the proxy.
	C_GameRulesProxy();
	~C_GameRulesProxy() override;

	const char *GetDeclaredClassName() override { return "C_GameRulesProxy"; }
	const char *GetNetworkClassName() override { return "C_GameRulesProxy"; }
	CClientClassRecord *GetNetworkClass() override;
	// "DT_GameRulesProxy": no properties.
	static ReceivePropTable *GetReceiveTable();
};

// The current rules proxy, or none.
extern C_GameRulesProxy *g_pGameRulesProxy;
