/*
 * Gives server plug-ins access to players. The managers registered below turn an edict into a
 * player and hand out that player's CPlayerInfo, as a set of facts or, for fake clients, as bot
 * controls. The facts are read from the player at the moment of the call, and ChangeTeam works on
 * any player, while the bot controls first pass through IsBot. RunPlayerMove drives a bot: it
 * converts the command, makes the bot the host of the shared move helper, runs the command and
 * then restores the global clock and releases the helper.
 */
#include "server/player/playerinfo.h"

#include <cstring>

#include "engine/edict.h"
#include "engine/iengineserver.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/game/zyrteams.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "server/game/gamerules.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "server/player/movehelperserver.h"
#include "tier0/dbg.h"
#include "tier1/interface.h"
#include "tier1/strtools.h"

namespace
{
// A user command and a bot command hold the same fields.
template <class To, class From>
To CopyCommand(const From &from)
{
	// The two command types are copied field by field, so a field added to both must be added here
	// too, or it is silently lost in both directions.
	To to;
	to.command_number = from.command_number;
	to.tick_count = from.tick_count;
	to.viewangles = from.viewangles;
	to.forwardmove = from.forwardmove;
	to.sidemove = from.sidemove;
	to.upmove = from.upmove;
	to.buttons = from.buttons;
	to.impulse = from.impulse;
	to.weaponselect = from.weaponselect;
	to.weaponsubtype = from.weaponsubtype;
	to.random_seed = from.random_seed;
	to.mousedx = from.mousedx;
	to.mousedy = from.mousedy;
	to.hasbeenpredicted = from.hasbeenpredicted;
	return to;
}

// The player on the edict (the world's edict for none); none when there is
// no edict, entity or player.
CBasePlayer *PlayerOfEdict(ServerEdict *edict)
{
	if (!edict && engine)
		edict = engine->PEntityOfEntIndex(0);
	if (!edict)
		return nullptr;
	IServerUnknown *unknown = edict->GetUnknown();
	CBaseEntity *entity = unknown ? unknown->GetEntityObject() : nullptr;
	return ToBasePlayer(entity);
}

const Vector kZero(0.0f, 0.0f, 0.0f);
const QAngle kNoAngles(0.0f, 0.0f, 0.0f);

class CPlayerInfoManager final : public IPlayerInfoManager
{
public:
	IPlayerInfo *PlayerInfoOfEdict(ServerEdict *edict) override
	{
		CBasePlayer *player = PlayerOfEdict(edict);
		return player ? player->GetPlayerInfo() : nullptr;
	}
	CEngineGlobals *EngineGlobalsBlock() override { return gpGlobals; }
};

class CPluginBotManager final : public IBotManager
{
public:
	IBotController *BotControllerOfEdict(ServerEdict *edict) override
	{
		CBasePlayer *player = PlayerOfEdict(edict);
		// A human player gets no controller, so a plug-in has to expect null here even for a valid
		// player.
		return player && player->IsFakeClientPlayer() ? player->GetBotController() : nullptr;
	}

	ServerEdict *CreatePluginBot(const char *botName) override
	{
		ServerEdict *edict = engine ? engine->CreateFakeClient(botName) : nullptr;
		CBasePlayer *player = edict ? PlayerOfEdict(edict) : nullptr;
		if (!player)
		{
			Msg("Failed to create Bot.\n");
			return nullptr;
		}
		// The flags are wiped and rebuilt, and team and items settled, before the spawn.
		// RemoveAllItems passes through IsBot, so the player must already count as a fake client
		// when it is called.
		player->ClearEntityFlags();
		player->AddEntityFlags(FL_CLIENT | FL_FAKECLIENT);
		player->ChangeTeam(TEAM_UNASSIGNED);
		player->GetBotController()->RemoveAllItems(true);
		player->SpawnEntity();
		return edict;
	}
};

class CPluginHelpersCheck final : public IPluginHelpersCheck
{
public:
	// Every request is allowed: the operator chose the plug-ins.
	bool AllowsPluginRequest(const char *, ServerEdict *, int, KeyValues *) override { return true; }
};

CPlayerInfoManager g_PlayerInfoManager;
CPluginBotManager g_PluginBotManager;
CPluginHelpersCheck g_PluginHelpersCheck;
} // namespace

// One object answers to both version names, so the interface has to suit callers of either.
REGISTER_INTERFACE_OBJECT(IPlayerInfoManager, g_PlayerInfoManager, INTERFACEVERSION_PLAYERINFOMANAGER_V1);
REGISTER_INTERFACE_OBJECT(IPlayerInfoManager, g_PlayerInfoManager, INTERFACEVERSION_PLAYERINFOMANAGER);
REGISTER_INTERFACE_OBJECT(IBotManager, g_PluginBotManager, INTERFACEVERSION_PLAYERBOTMANAGER);
REGISTER_INTERFACE_OBJECT(IPluginHelpersCheck, g_PluginHelpersCheck, INTERFACEVERSION_PLUGINHELPERSCHECK);

// ---------------------------------------------------------------------------
// The facts.

const char *CPlayerInfo::GetName()
{
	return m_pPlayer->GetPlayerName();
}

int CPlayerInfo::GetUserID()
{
	// Without the engine interface the answer is -1.
	return engine ? engine->GetPlayerUserId(m_pPlayer->GetEdict()) : -1;
}

const char *CPlayerInfo::GetNetworkIDString()
{
	const char *id = engine ? engine->GetPlayerNetworkIDString(m_pPlayer->GetEdict()) : nullptr;
	// The id is copied into a 64-byte buffer inside this object, so the returned pointer lives as
	// long as the object, but the next call overwrites the text. A missing id becomes an empty
	// string.
	V_CopyString(m_szNetworkIDString, id ? id : "", sizeof(m_szNetworkIDString));
	return m_szNetworkIDString;
}

int CPlayerInfo::GetFragCount()
{
	return m_pPlayer->FragCount();
}

int CPlayerInfo::GetDeathCount()
{
	return m_pPlayer->DeathCount();
}

int CPlayerInfo::GetArmorValue()
{
	return m_pPlayer->m_ArmorValue;
}

int CPlayerInfo::GetTeamIndex()
{
	return m_pPlayer->TeamNumber();
}

void CPlayerInfo::ChangeTeam(int team)
{
	m_pPlayer->ChangeTeam(team);
}

bool CPlayerInfo::IsConnected()
{
	return m_pPlayer->GetConnectionState() != PlayerDisconnected;
}

bool CPlayerInfo::IsHLTV()
{
	return m_pPlayer->pl.hltv;
}

bool CPlayerInfo::IsPlayer()
{
	return m_pPlayer->IsPlayerClass();
}

bool CPlayerInfo::IsFakeClient()
{
	// This asks a different question of the player than IsBot does, so a true answer here doesn't
	// promise that the bot controls will act.
	return m_pPlayer->IsComputerControlled();
}

bool CPlayerInfo::IsInAVehicle()
{
	return m_pPlayer->HasVehicle();
}

bool CPlayerInfo::IsObserver()
{
	return (m_pPlayer->m_afPhysicsFlags & PFLAG_OBSERVER) != 0;
}

const char *CPlayerInfo::GetWeaponName()
{
	CBaseCombatWeapon *weapon = m_pPlayer->ActiveWeapon();
	// An unarmed player yields null, unlike GetModelName, which falls back to an empty string;
	// callers must check.
	return weapon ? weapon->GetWeaponScriptName() : nullptr;
}

bool CPlayerInfo::IsDead()
{
	// Only LIFE_DEAD counts, so a player still in its dying state is reported as not dead.
	return m_pPlayer->m_lifeState == LIFE_DEAD;
}

const Vector CPlayerInfo::GetAbsOrigin()
{
	return m_pPlayer->CurrentAbsOrigin();
}

const QAngle CPlayerInfo::GetAbsAngles()
{
	return m_pPlayer->CurrentAbsAngles();
}

const Vector CPlayerInfo::GetPlayerMins()
{
	return m_pPlayer->HullMins();
}

const Vector CPlayerInfo::GetPlayerMaxs()
{
	return m_pPlayer->HullMaxs();
}

const char *CPlayerInfo::GetModelName()
{
	return m_pPlayer->m_ModelName ? m_pPlayer->m_ModelName : "";
}

int CPlayerInfo::GetHealth()
{
	return m_pPlayer->m_iHealth;
}

int CPlayerInfo::GetMaxHealth()
{
	return m_pPlayer->m_iMaxHealth;
}

CBotCmd CPlayerInfo::GetLastUserCommand()
{
	// The caller gets a converted copy; changing it doesn't touch the player's stored command.
	return CopyCommand<CBotCmd>(m_pPlayer->LastUserCmd());
}

// ---------------------------------------------------------------------------
// The bot controls: a fake client's player only.

bool CPlayerInfo::IsBot() const
{
	// The gate for all the controls below: for other players the setters do nothing and the
	// getters return zeros or false.
	return m_pPlayer->IsFakeClientPlayer();
}

void CPlayerInfo::SetAbsOrigin(const Vector &origin)
{
	if (IsBot())
		m_pPlayer->SetAbsoluteOrigin(origin);
}

void CPlayerInfo::SetAbsAngles(const QAngle &angles)
{
	if (IsBot())
		m_pPlayer->SetAbsoluteAngles(angles);
}

void CPlayerInfo::SetLocalOrigin(const Vector &origin)
{
	if (IsBot())
		m_pPlayer->AssignLocalOrigin(origin);
}

const Vector CPlayerInfo::GetLocalOrigin()
{
	return IsBot() ? m_pPlayer->GetLocalOrigin() : kZero;
}

void CPlayerInfo::SetLocalAngles(const QAngle &angles)
{
	if (IsBot())
		m_pPlayer->AssignLocalAngles(angles);
}

const QAngle CPlayerInfo::GetLocalAngles()
{
	return IsBot() ? m_pPlayer->GetLocalAngles() : kNoAngles;
}

void CPlayerInfo::RemoveAllItems(bool removeSuit)
{
	if (IsBot())
		m_pPlayer->StripAllItems(removeSuit);
}

void CPlayerInfo::SetActiveWeapon(const char *weaponName)
{
	if (!IsBot() || !weaponName)
		return;
	// The cast gives null both when nothing was created and when the class name belongs to an item
	// that isn't a weapon.
	CBaseCombatWeapon *weapon = dynamic_cast<CBaseCombatWeapon *>(m_pPlayer->CreateItemHere(weaponName));
	if (!weapon)
		return;
	// The weapon is given to the player first and only then made the active one.
	m_pPlayer->EquipWeapon(weapon);
	m_pPlayer->SwitchToWeapon(weapon);
}

void CPlayerInfo::PostClientMessagesSent()
{
	if (!IsBot())
		return;
	// The flag tells clients to jump to the new position instead of sliding there. It has done its
	// work once the messages are out, and left on it would keep later motion from being smoothed.
	// The other effect bits stay as they are.
	m_pPlayer->AndEffects(~EF_NOINTERP);
	m_pPlayer->RecomputeTransmitState();
}

bool CPlayerInfo::IsEFlagSet(int flags)
{
	// One matching bit is enough: asking for 0x5 when the player has 0x4 gives true.
	return IsBot() && (m_pPlayer->GetEngineFlags() & flags) != 0;
}

void CPlayerInfo::RunPlayerMove(CBotCmd *command)
{
	if (!IsBot() || !command || !gpGlobals)
		return;
	// The command runs on a local copy, so the plug-in's own command stays unchanged whatever the
	// run does to it.
	CUserCmd userCommand = CopyCommand<CUserCmd>(*command);
	// The command runs at the current time; the globals are the engine's
	// again afterwards.
	const float frameTime = gpGlobals->m_flFrameTime;
	const float curTime = gpGlobals->m_flCurTime;
	// CPlayerMove::ExecuteCommand computes its clock from the tick base, so the tick base has to
	// be matched to the current time before the command runs.
	m_pPlayer->SetTickBaseFromTime(curTime);
	IMoveHelperServer *helper = GetServerMoveHelper();
	// Naming the host also drops contacts left over from whoever used the shared helper before.
	helper->SetHostPlayer(m_pPlayer);
	m_pPlayer->RunUserCommand(&userCommand, helper);
	m_pPlayer->SetLastUserCmd(userCommand);
	// Reset after the run, so a forced or relative view angle applies to this command and the next
	// one is free to set the view itself.
	m_pPlayer->pl.fixangle = FIXANGLE_NONE;
	gpGlobals->m_flFrameTime = frameTime;
	gpGlobals->m_flCurTime = curTime;
	// The helper outlives the bot, so it must not keep a pointer to it.
	helper->SetHostPlayer(nullptr);
}

void CPlayerInfo::SetLastCommand(const CBotCmd &command)
{
	// This only records the command as the last one; nothing is run.
	if (IsBot())
		m_pPlayer->SetLastUserCmd(CopyCommand<CUserCmd>(command));
}
