#include "server/game/clienthooks.h"

#include <cstring>

#include "engine/edict.h"
#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "game_shared/game/zyrteams.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/game/gamerules.h"
#include "server/game/zyrbot.h"
#include "server/game/multiplayrules.h"
#include "server/physics/props.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "server/game/zyrplayer.h"

extern ConVar mp_teamplay;

namespace
{
// The name the connection notice carries at most.
constexpr int kNoticeNameLength = 128;

CUtlVector<MapLoadRecord> g_MapLoadRecords;

// Creates every entity of the new game's map and records where.
class CZYRMapLoadEntityFilter : public IMapEntityFilter
{
public:
	bool ShouldCreateEntity(const char *classname) override { return !m_bFull; }

	CBaseEntity *CreateEntity(const char *classname) override
	{
		if (g_MapLoadRecords.Count() >= MAX_MAP_LOAD_RECORDS)
		{
			// The records could no longer name the entities a reset must
			// re-create: the load fails here instead.
			if (!m_bFull)
				Warning("Map load: too many map entities (more than %d); the load stops\n", MAX_MAP_LOAD_RECORDS);
			m_bFull = true;
			if (gpGlobals)
				gpGlobals->m_bMapLoadFailed = true;
			return nullptr;
		}
		CBaseEntity *entity = CreateEntityByName(classname);
		ServerEdict *edict = entity ? entity->GetEdict() : nullptr;
		MapLoadRecord record = {-1, -1};
		if (edict && engine)
		{
			record.m_iEdict = engine->IndexOfEdict(edict);
			record.m_iSerialNumber = edict->m_NetworkSerialNumber;
		}
		g_MapLoadRecords.AddToTail(record);
		return entity;
	}

private:
	bool m_bFull = false;
};
} // namespace

const CUtlVector<MapLoadRecord> &MapLoadRecords()
{
	return g_MapLoadRecords;
}

CBasePlayer *ClientPutInServer(ServerEdict *edict, const char *playerName)
{
	if (!edict || !engine)
		return nullptr;
	CBasePlayer *player = ToBasePlayer(CreatePlayerForEdict(engine->IndexOfEdict(edict)));
	if (!player)
		return nullptr;
	player->SetPlayerName(playerName);
	// The player's model (its pose parameters carry the body's aim) when
	// the level precached it.
	if (modelinfo && modelinfo->GetModelIndex(CBasePlayer::kModelPath) >= 0)
		player->AssignModel(CBasePlayer::kModelPath);
	return player;
}

void ClientActive(ServerEdict *edict, bool loadGame)
{
	if (!edict && engine)
		edict = engine->PEntityOfEntIndex(0);
	CBasePlayer *player = ToBasePlayer(EntityFromEdict(edict));
	if (!player)
		return;
	// A player restored from a saved game keeps what the save gave it
	// (spawning would move it and make its view model again).
	if (loadGame)
	{
		player->SetConnectionState(PlayerConnected);
		return;
	}
	FinishClientPutInServer(player);
}

void FinishClientPutInServer(CBasePlayer *player)
{
	player->SetConnectionState(PlayerConnected);
	player->SpawnEntity();
	if (!player->IsFakeClientPlayer())
	{
		player->StoreTakeDamageMode(DAMAGE_YES);
		player->pl.deadflag = false;
		player->NoteNetworkVarChanged(&player->m_lifeState);
		player->m_lifeState = ZYR_LIFE_RESPAWNABLE;
		player->ChangeTeam(TEAM_UNASSIGNED);
		player->SetThinkContext(nullptr, 0.0f, nullptr);
	}

	// The name is a notice parameter, never a format; '%' is shown blank.
	char name[kNoticeNameLength];
	V_CopyString(name, player->GetPlayerName(), sizeof(name));
	for (char *c = name; *c; ++c)
	{
		if (*c == '%')
			*c = ' ';
	}
	UTIL_PrintToAllClients(HUD_PRINTNOTIFY, "%s1 connected", name[0] ? name : "<unconnected>");
}

void ClientGamePrecache()
{
	CBaseEntity::PrecacheModelFile("sprites/white.vmt");
	CBaseEntity::PrecacheModelFile("sprites/physbeam.vmt");
}

void InstallGameRules()
{
	InitGameRules("CZYRGameRules");
}

void GameStartFrame()
{
	if (g_pGameRules)
		g_pGameRules->Think();
	if (IsGameOver())
		return;
	if (gpGlobals)
		gpGlobals->m_bTeamplay = mp_teamplay.GetInt() != 0;
	RunBots();
}

void RespawnPlayer(CBasePlayer *player, bool copyCorpse)
{
	if (!player)
		return;
	if (gpGlobals && !gpGlobals->m_bDeathmatch && !gpGlobals->m_bCoop)
	{
		if (engine)
			engine->ServerCommand("reload\n");
		return;
	}
	if (copyCorpse)
	{
		// No player class keeps a corpse.
	}
	player->SpawnEntity();
}

void ParseNewGameMapEntities(const char *mapEntities)
{
	g_MapLoadRecords.Purge();
	CZYRMapLoadEntityFilter filter;
	MapEntity_ParseAllEntities(mapEntities, &filter, false);
}
