// Interfaces the game library gives server plug-ins (through its
// CreateInterface): facts about each player, bots created and driven by a
// plug-in, and the check the engine's plug-in helpers ask before acting on
// a plug-in's request.
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

class ServerEdict;
struct CEngineGlobals;
class KeyValues;

#define INTERFACEVERSION_PLAYERINFOMANAGER_V1 "PlayerInfoManager001"
#define INTERFACEVERSION_PLAYERINFOMANAGER "PlayerInfoManager002"
#define INTERFACEVERSION_PLAYERBOTMANAGER "BotManager001"
#define INTERFACEVERSION_PLUGINHELPERSCHECK "PluginHelpersCheck001"

// A bot's command: the fields of a user command (a default one is all zero).
class CBotCmd
{
public:
	CBotCmd() = default;
	virtual ~CBotCmd() = default;

	int32 command_number = 0;
	int32 tick_count = 0;
	QAngle viewangles{0.0f, 0.0f, 0.0f};
	float forwardmove = 0.0f;
	float sidemove = 0.0f;
	float upmove = 0.0f;
	int32 buttons = 0;
	uint8 impulse = 0;
	int32 weaponselect = 0;
	int32 weaponsubtype = 0;
	int32 random_seed = 0;
	int16 mousedx = 0;
	int16 mousedy = 0;
	bool hasbeenpredicted = false;
};

// Facts about one player, read from its entity.
class IPlayerInfo
{
public:
	virtual const char *GetName() = 0;
	virtual int GetUserID() = 0;
	virtual const char *GetNetworkIDString() = 0;
	virtual int GetTeamIndex() = 0;
	virtual void ChangeTeam(int team) = 0;
	virtual int GetFragCount() = 0;
	virtual int GetDeathCount() = 0;
	virtual bool IsConnected() = 0;
	virtual int GetArmorValue() = 0;
	virtual bool IsHLTV() = 0;
	virtual bool IsPlayer() = 0;
	virtual bool IsFakeClient() = 0;
	virtual bool IsDead() = 0;
	virtual bool IsInAVehicle() = 0;
	virtual bool IsObserver() = 0;
	virtual const Vector GetAbsOrigin() = 0;
	virtual const QAngle GetAbsAngles() = 0;
	virtual const Vector GetPlayerMins() = 0;
	virtual const Vector GetPlayerMaxs() = 0;
	virtual const char *GetWeaponName() = 0;
	virtual const char *GetModelName() = 0;
	virtual int GetHealth() = 0;
	virtual int GetMaxHealth() = 0;
	virtual CBotCmd GetLastUserCommand() = 0;

protected:
	~IPlayerInfo() = default;
};

// Moves and commands a fake client's player; for any other player every
// operation does nothing and queries answer zero.
class IBotController
{
public:
	virtual void SetAbsOrigin(const Vector &origin) = 0;
	virtual void SetAbsAngles(const QAngle &angles) = 0;
	virtual void SetLocalOrigin(const Vector &origin) = 0;
	virtual const Vector GetLocalOrigin() = 0;
	virtual void SetLocalAngles(const QAngle &angles) = 0;
	virtual const QAngle GetLocalAngles() = 0;
	virtual void RemoveAllItems(bool removeSuit) = 0;
	virtual void SetActiveWeapon(const char *weaponName) = 0;
	virtual void PostClientMessagesSent() = 0;
	virtual bool IsEFlagSet(int flags) = 0;
	virtual void RunPlayerMove(CBotCmd *command) = 0;
	virtual void SetLastCommand(const CBotCmd &command) = 0;

protected:
	~IBotController() = default;
};

// "PlayerInfoManager001" and "PlayerInfoManager002" (one object).
class IPlayerInfoManager
{
public:
	// The player facts of the player on the edict (the world's edict for
	// none); none when the edict holds no player.
	virtual IPlayerInfo *PlayerInfoOfEdict(ServerEdict *edict) = 0;
	// The engine's globals the library keeps.
	virtual CEngineGlobals *EngineGlobalsBlock() = 0;

protected:
	~IPlayerInfoManager() = default;
};

// "BotManager001".
class IBotManager
{
public:
	// The controller of the fake client's player on the edict (the world's
	// edict for none); none for any other.
	virtual IBotController *BotControllerOfEdict(ServerEdict *edict) = 0;
	// A new fake client of that name, spawned on team 0 without items; its
	// edict, or none ("Failed to create Bot.\n").
	virtual ServerEdict *CreatePluginBot(const char *botName) = 0;

protected:
	~IBotManager() = default;
};

// "PluginHelpersCheck001".
class IPluginHelpersCheck
{
public:
	// Whether the engine's plug-in helpers may act on the request (a
	// message of the type with its data from the plug-in to the client).
	virtual bool AllowsPluginRequest(const char *pluginName, ServerEdict *edict, int type, KeyValues *data) = 0;

protected:
	~IPluginHelpersCheck() = default;
};
