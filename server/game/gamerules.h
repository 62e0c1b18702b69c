// CGameRules: the one game-rules object of the running game (a multiplayer
// or single-player mode, and the game's own rules derived from them). It
// decides what a game mode decides: which collision groups collide, the
// player's hull and eye vectors, whether the game is multiplayer or played
// in teams, how player damage is scaled, and it checks at the end of every
// frame that no gathered damage was left unapplied.
//
// This is the abstract base: the concrete rules classes (CMultiplayRules,
// CSingleplayRules, CTeamplayRules and the game's CZYRGameRules) derive from
// it and supply the pure operations.
// Every caller reaches the rules through g_pGameRules and must tolerate it
// being empty (before the first level, in tests without a game).
#pragma once

#include "game_shared/core/gamesystem.h"
#include "game_shared/player/viewvectors.h"
#include "server/core/entity/baseentity.h"
#include "tier1/vector.h"

class CBaseCombatCharacter;
class CBaseCombatWeapon;
class CBaseEntity;
class CBasePlayer;
class CTakeDamageInfo;
class INetworkStringTable;
class ServerEdict;
struct CTraceResult;

// CGameRules is a per-frame game system ("CGameRules"): after the entities
// have thought, the system hook runs the rules' Think (the frame start runs
// it once more, see GameStartFrame).
class CGameRules : public CAutoGameSystemPerFrame
{
public:
	// Registers the game system, publishes the object through g_pGameRules,
	// starts the voice manager for the engine's client count and resets the
	// multi-damage record.
	CGameRules();
	// Clears g_pGameRules when it is this object.
	virtual ~CGameRules();
	CGameRules(const CGameRules &) = delete;
	CGameRules &operator=(const CGameRules &) = delete;

	// The game system: named "CGameRules"; after the entities' think the
	// rules think.
	const char *GetSystemName() override { return "CGameRules"; }
	void FrameUpdatePostEntityThink() override { Think(); }

	virtual const char *GetDeclaredClassName() { return "CGameRules"; }
	// The collision rule between two groups (see gamerules.cpp).
	virtual bool CollisionGroupsCollide(int groupA, int groupB);
	// The base table: eyes at 64 units, a 32 x 32 x 72 standing hull.
	virtual const CViewVectors *PlayerViewVectors();
	virtual bool IsMultiplayerGame() = 0;
	// The damage of a fall that hurts (the player's fall speed is in its
	// local data); the game's rules decide.
	virtual float FallDamageAmount(CBasePlayer *player) = 0;
	// Whether a fall that kills fades the player's screen to black.
	virtual bool FallDeathFadesScreen(CBasePlayer *player) { return true; }
	// Runs for a player whose thinks ran before its movement; the game's
	// rules decide.
	virtual void OnPlayerThink(CBasePlayer *player) = 0;
	// The field of view a player has by default.
	virtual int DefaultFieldOfView() { return 90; }
	// When the gathered multi-damage still has a target at the end of the
	// frame: "Unapplied multidamage left in the system" and it is applied.
	virtual void FinishFrame();
	virtual bool IsTeamGame() { return false; }
	// The damage a player deals, unchanged in the base.
	virtual float ScaleDamageDealtByPlayer(float damage) { return damage; }
	// Adjusts damage a player takes; nothing in the base.
	virtual void AdjustDamageTakenByPlayer(CBasePlayer *player, CTakeDamageInfo &info) {}
	// The level's end, the rules' own precache, the characters' default
	// relationships and the entities the rules make at level start (the
	// world calls them; nothing in the base).
	virtual void LevelShutdown() {}
	virtual void PrecacheAssets() {}
	virtual void SetUpDefaultAiRelationships() {}
	// Makes the "player_manager" at the origin, kept through the re-creation
	// of the map entities.
	virtual void CreateCoreEntities();
	// Whether a character may take rounds of an ammunition type: the type is
	// not negative and the character carries less than the table's maximum.
	virtual bool CanPlayerHaveAmmo(CBaseCombatCharacter *character, int ammoType);

	// Weapon policy, answered as the multiplayer rules do until the rules
	// classes come (gamerules_weapons.cpp).
	// Switches the character to FindBestOtherWeapon's choice; false without one.
	virtual bool EquipBestOtherWeapon(CBaseCombatCharacter *character, CBaseCombatWeapon *current);
	// The weapon to switch to from the current one (none: any), or none.
	virtual CBaseCombatWeapon *FindBestOtherWeapon(CBaseCombatCharacter *character, CBaseCombatWeapon *current);
	// The damage of one bullet of the type when the volley gives none: the
	// table's player damage for a player shooter, else its non-player
	// damage. The entity hit does not change the answer.
	virtual float AmmoTypeDamage(CBaseEntity *shooter, CBaseEntity *hit, int ammoType);
	virtual bool AllowsEntitySpawn(CBaseEntity *entity) { return true; }
	// Whether a character should take a new weapon in hand: the heavier
	// when both allow automatic switching.
	virtual bool PrefersNewWeapon(CBaseCombatCharacter *character, CBaseCombatWeapon *weapon);
	// "mp_weaponstay" positive keeps a player from taking the very weapon
	// entity twice (unless the weapon is limited in the world).
	virtual bool CanPlayerHaveWeapon(CBasePlayer *player, CBaseCombatWeapon *weapon);
	// 1 respawns, 2 does not (spawn flag 0x40000000).
	virtual int WeaponRespawnMode(CBaseCombatWeapon *weapon);
	virtual float WeaponRespawnTime(CBaseCombatWeapon *weapon);
	virtual float WeaponRespawnRetryTime(CBaseCombatWeapon *weapon);
	virtual Vector WeaponRespawnOrigin(CBaseCombatWeapon *weapon);
	// Player spawning. Until the multiplayer and single-player rules exist
	// the base answers as they do: a multiplayer game is a deathmatch game
	// whose flashlight "mp_flashlight" allows, a single-player game always
	// allows it; neither is cooperative.
	virtual bool AllowsFlashlight();
	virtual bool IsDeathmatchGame() { return IsMultiplayerGame(); }
	virtual bool IsCooperativeGame() { return false; }
	// The HUD set-up the first time a player's HUD is reset (nothing).
	virtual void InitPlayerHud(CBasePlayer *player) {}
	// What a freshly spawned player is given (the suit and the map's
	// equipment come with the items).
	virtual void EquipSpawnedPlayer(CBasePlayer *player) {}
	// The team name a new player gets ("" in the base).
	virtual const char *DefaultTeamForPlayer(CBasePlayer *player) { return ""; }
	// After a player's client data was updated (nothing).
	virtual void OnPlayerSpawnUpdate(CBasePlayer *player) {}
	// Moves the player to the spawn point it picks, 1 unit up, standing
	// still with the spot's angles and no view punch; the spot.
	virtual CBaseEntity *PlacePlayerAtSpawnPoint(CBasePlayer *player);
	// Whether the spot takes the player and no other player stands within
	// 128 units of it.
	virtual bool IsSpawnPointFree(CBaseEntity *spot, CBasePlayer *player);
	// Whether the flames of burning props light their surroundings.
	virtual bool BurningPropsEmitLight() { return false; }

	// The rules' frame work; the base runs the base think step (the skill
	// level follows "skill"). Concrete rules run it first.
	virtual void Think();
	virtual const char *GameDescription() { return "Sample Game"; }
	virtual float DamageScale() { return 1.0f; }
	// The skill level, 1 to 3, kept library-wide.
	virtual bool SkillLevelEquals(int level) { return level == CurrentSkillLevel(); }
	virtual int CurrentSkillLevel();
	virtual void SkillLevelChanged(int newLevel) {}
	// Clamps to 1..3, stores it and calls SkillLevelChanged only when the
	// stored value changed.
	virtual void ChangeSkillLevel(int level);
	// Once per level unless forced: notes the global state "skill.cfg",
	// applies "skill" (1 when there is no such variable) and executes
	// "skill%d.cfg" at once.
	virtual void ReloadSkillSettings(bool force);
	// Teams by name and number: none in the base.
	virtual int TeamIndexByName(const char *name) { return -1; }
	virtual const char *TeamNameByIndex(int index) { return ""; }
	virtual bool IsValidTeamName(const char *name) { return true; }
	virtual void MovePlayerToTeam(CBasePlayer *player, const char *teamName, bool kill, bool gib) {}
	// "(TEAM)" before team chat, nothing before the rest.
	virtual const char *ChatPrefix(bool teamOnly, CBasePlayer *speaker) { return teamOnly ? "(TEAM)" : ""; }

	// ------------------------------------------------------------------
	// Connections, commands, scoring and the rest of the rules' answers.
	// Operations the concrete rules always supply answer here as the
	// multiplayer rules do, so that a test's rules need not spell them out.

	// The weapon-script key of the game's enciphered scripts; none here.
	virtual const unsigned char *WeaponScriptKey() { return nullptr; }
	// Whether a client may connect; false writes the reason (reject text).
	virtual bool OnClientConnect(ServerEdict *edict, const char *name, const char *address, char *rejectText,
		int rejectSize) { return true; }
	virtual void OnClientDisconnect(ServerEdict *edict) {}
	virtual bool CanPlayerBeHurtBy(CBasePlayer *player, CBaseEntity *attacker) { return true; }
	virtual bool AllowsAimAssistAt(CBasePlayer *player, CBaseEntity *target) { return true; }
	virtual float AimAssistScale(CBasePlayer *player) { return 1.0f; }
	// Whether radius damage goes round a world blocker to reach the entity.
	virtual bool UsesRobustRadiusDamage(CBaseEntity *entity) { return false; }
	// Radius damage from a point (see gamerules_radiusdamage.cpp).
	virtual void ApplyRadiusDamage(const CTakeDamageInfo &info, const Vector &source, float radius,
		int classToIgnore, CBaseEntity *entityToIgnore);
	// Whether a hit may be dealt at all.
	virtual bool AllowsDamage(CBaseEntity *victim, const CTakeDamageInfo &info) { return true; }
	virtual bool CanPlayerRespawn(CBasePlayer *player) { return true; }
	virtual float PlayerSpawnTime(CBasePlayer *player);
	virtual bool AllowsAutoCrosshair() { return true; }
	// A client command no console command claimed: the voice manager's
	// commands when the entity is a player; whether it was taken.
	virtual bool HandleClientCommand(const char *command, CBaseEntity *entity);
	// The client's settings changed: a name change is announced to every
	// client, fired as "player_changename" and stored (see gamerules.cpp).
	virtual void OnClientSettingsChanged(CBasePlayer *player);
	virtual int PointsForKill(CBasePlayer *attacker, CBasePlayer *victim) { return 1; }
	virtual void OnPlayerKilled(CBasePlayer *victim, const CTakeDamageInfo &info) {}
	virtual void AnnounceDeath(CBasePlayer *victim, const CTakeDamageInfo &info) {}
	// A name for the damage's cause in death notices; none here.
	virtual const char *CustomDamageName(const CTakeDamageInfo &info) { return nullptr; }
	virtual bool CanPlayerHaveItem(CBasePlayer *player, CBaseEntity *item) { return true; }
	virtual void OnPlayerGotItem(CBasePlayer *player, CBaseEntity *item) {}
	// 5 respawns, 6 does not (spawn flag 0x40000000).
	virtual int ItemRespawnMode(CBaseEntity *item);
	virtual float ItemRespawnTime(CBaseEntity *item);
	virtual Vector ItemRespawnOrigin(CBaseEntity *item);
	virtual QAngle ItemRespawnAngles(CBaseEntity *item);
	// Looks the name up in the ammunition table and asks CanPlayerHaveAmmo.
	virtual bool CanPlayerHaveAmmoNamed(CBaseCombatCharacter *character, const char *ammoName);
	virtual void OnPlayerGotAmmo(CBaseCombatCharacter *character, const char *ammoName, int count) {}
	virtual float AmmoPickupScale() { return 1.0f; }
	// The label of an AI class number; none here.
	virtual const char *AiClassLabel(int classNumber) { return nullptr; }
	virtual float HealthChargerRechargeTime() { return 60.0f; }
	virtual float SuitChargerRechargeTime() { return 0.0f; }
	// What a dead player's weapons and ammunition do (8: the active weapon
	// drops; 11: its ammunition drops).
	virtual int DeadPlayerWeaponPolicy(CBasePlayer *player) { return 8; }
	virtual int DeadPlayerAmmoPolicy(CBasePlayer *player) { return 11; }
	virtual const char *PlayerTeamName(CBaseEntity *player) { return ""; }
	// 1 when the two are team-mates, else 0.
	virtual int RelationBetweenPlayers(CBaseEntity *player, CBaseEntity *other) { return 0; }
	virtual bool AreTeammates(CBaseEntity *player, CBaseEntity *other) { return RelationBetweenPlayers(player, other) == 1; }
	virtual bool AllowsTextureSounds() { return true; }
	virtual bool AllowsFootstepSounds(CBasePlayer *player) { return true; }
	virtual bool AllowsNpcs() { return true; }
	virtual void EndMatch() {}
	// Sweeps the entity's hull from start to end with the mask; 1.0.
	virtual float TraceWeaponMotion(CBaseEntity *weapon, const Vector &start, const Vector &end, unsigned int mask,
		CTraceResult *trace);
	virtual const char *ChatLocation(bool teamOnly, CBasePlayer *speaker) { return nullptr; }
	virtual const char *ChatFormat(bool teamOnly, CBasePlayer *speaker) { return nullptr; }
	virtual bool AmbientSoundFlagQuery() { return false; }

protected:
	// Reads the client's "name" setting into the buffer; true when it
	// differs from the player's current name. A player without a name (one
	// a saved game brought back) takes the setting at once: false.
	static bool ReadNameChange(CBasePlayer *player, char *newName, int size);
	// Applies "skill" (the first step of every concrete Think).
	void RunBaseThink();
};

// The current rules object; null while none exists.
extern CGameRules *g_pGameRules;
// The level's "player_manager", made by CreateCoreEntities; none before.
extern CBaseEntity *g_pPlayerResource;

// Whether a blast at the point is under water (water, slime and the like).
bool IsBlastSourceInWater(const Vector &point);
// Whether radius damage passes the entity over: it takes no damage, is of
// the class to ignore (unless 0), or is under water while the blast is dry,
// or dry while the blast is under water.
bool RadiusDamageSkipsEntity(CBaseEntity *entity, int classToIgnore, bool sourceInWater);
// Radius damage through the rules (nothing without rules); a blast (damage
// bit 0x40) is also heard by the characters around it.
void ApplyRadiusDamage(const CTakeDamageInfo &info, const Vector &centre, float radius, int classToIgnore,
	CBaseEntity *entityToIgnore);
// The argument after the one equal to the name (ignoring case) among the
// running console command's arguments from the second on: "" when the name
// is the last, none when it is absent. CommandArgumentInt: that argument's
// integer value, or the default when the name is absent.
const char *FindCommandArgument(const char *name);
int CommandArgumentInt(const char *name, int defaultValue);
// Fires "player_changename" for the player's current name and the new one.
void FirePlayerChangeName(CBasePlayer *player, const char *newName);

// A rules class that InitGameRules can make by name: a load-time record of
// its class name and creation function (newest first).
class GameRulesRegistration
{
public:
	typedef CGameRules *(*CreateFn)();

	GameRulesRegistration(const char *className, CreateFn create);
	GameRulesRegistration(const GameRulesRegistration &) = delete;
	GameRulesRegistration &operator=(const GameRulesRegistration &) = delete;

	const char *m_pClassName;
	CreateFn m_pfnCreate;
	GameRulesRegistration *m_pNext;
};

#define REGISTER_GAMERULES_CLASS(className)                                  \
	static CGameRules *CreateGameRules_##className() { return new className; } \
	static GameRulesRegistration g_GameRulesRegistration_##className(#className, CreateGameRules_##className)

// Deletes the current rules and makes the rules of the class (its name
// compared ignoring case). A class without a registration, or one whose
// creation leaves no rules, is fatal ("InitGameRules: missing gamerules
// class '%s' on the server", "InitGameRules: game rules entity (%s) not
// created"). The level's "GameRulesCreation" table, when it exists, gets
// "classname" with the class name as user data.
void InitGameRules(const char *className);
// Makes the level's "GameRulesCreation" table (at most 1 entry) through the
// engine's string-table service and keeps it; at every level start.
void CreateGameRulesCreationTable();
// The kept "GameRulesCreation" table; none before the first level.
INetworkStringTable *GameRulesCreationTable();

// The rules' networked proxy entity: at most one exists; always sent to
// every client, never carried across a level transition. The game's proxy
// adds the rules' own networked fields.
class CGameRulesProxy : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	CGameRulesProxy();
	~CGameRulesProxy() override;

	const char *GetDeclaredClassName() override { return "CGameRulesProxy"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CGameRulesProxy"; }
	int RecomputeTransmitState() override;
	int GetCapabilityFlags() override;

	// Marks the proxy's networked state changed, when a proxy exists.
	static void NotifyStateChanged();
};

// The one proxy; none while none exists.
extern CGameRulesProxy *g_pGameRulesProxy;
