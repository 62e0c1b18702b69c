// CServerGameClients ("ServerGameClients003"): client connections, client
// console commands and settings, and the user-command intake. The
// visibility set-up (ClientSetupVisibility) lives with the transmit
// selection.
#include "server/core/net/clientconnections.h"

#include "engine/iengineserver.h"
#include "game_shared/player/usercmd.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "server/core/io/entitycommands.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/levellifecycle.h"
#include "server/core/util/entityutils.h"
#include "server/effects/soundent.h"
#include "game_shared/sound/soundenvelope.h"
#include "server/game/clienthooks.h"
#include "server/game/gameclient.h"
#include "server/game/gamerules.h"
#include "server/game/multiplayrules.h"
#include "server/player/baseplayer.h"
#include "server/scenes/recentspeech.h"
#include "server/scenes/instancedscene.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/strtools.h"

namespace
{
// The 0-based client whose console command runs; negative for the server console.
int g_nCommandSourceClient = -1;
PlayerCreationHook_t g_pfnPlayerCreationHook = nullptr;

// The player limits the server supports.
const int MIN_PLAYERS = 2;
const int MAX_PLAYERS = 32;
const int DEFAULT_PLAYERS = 32;

// The entity of an edict as a player, or none.
CBasePlayer *PlayerOfEdict(ServerEdict *edict)
{
	return ToBasePlayer(EntityFromEdict(edict));
}

// The client setting as a number; an unknown setting reads as "".
float ClientSettingFloat(int clientIndex, const char *name)
{
	const char *value = engine->GetClientConVarValue(clientIndex, name);
	return V_ParseFloat(value ? value : "");
}

int ClientSettingInt(int clientIndex, const char *name)
{
	const char *value = engine->GetClientConVarValue(clientIndex, name);
	return V_ParseInt(value ? value : "");
}

} // namespace

void SetPlayerCreationHook(PlayerCreationHook_t hook)
{
	g_pfnPlayerCreationHook = hook;
}

int UTIL_CommandIssuerIndex()
{
	return g_nCommandSourceClient + 1;
}

CBasePlayer *UTIL_CommandIssuer()
{
	if (g_nCommandSourceClient < 0)
		return nullptr;
	return ToBasePlayer(UTIL_PlayerAtIndex(g_nCommandSourceClient + 1));
}

// ---------------------------------------------------------------------------
// Connections

void CServerGameClients::GetPlayerCountLimits(int &minimum, int &maximum, int &defaultCount)
{
	minimum = MIN_PLAYERS;
	maximum = MAX_PLAYERS;
	defaultCount = DEFAULT_PLAYERS;
}

bool CServerGameClients::OnClientConnecting(ServerEdict *edict, const char *name, const char *address, char *rejectText,
	int rejectSize)
{
	if (!g_pGameRules)
		return true;
	return g_pGameRules->OnClientConnect(edict, name, address, rejectText, rejectSize);
}

void CServerGameClients::CreatePlayerForClient(ServerEdict *edict, const char *name)
{
	if (g_pfnPlayerCreationHook)
		g_pfnPlayerCreationHook(edict, name);
	else
		ClientPutInServer(edict, name);
}

void CServerGameClients::OnClientActive(ServerEdict *edict, bool loadedFromSave)
{
	CModelCacheLock lock;

	ClientActive(edict, loadedFromSave);

	EndRestoreEntities();

	if (gpGlobals->m_eLoadType != MapLoad_LoadGame)
	{
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			entity->OnClientActivated();
	}

	SimThinkList_Sort();

	CBaseEntity *player = EntityFromEdict(edict);
	// The looping sounds that started before he came.
	CSoundEnvelopeController::Instance().ResendLoopingSoundsTo(player);
	ReplayQueuedSceneSounds(player);
}

void CServerGameClients::OnClientDisconnected(ServerEdict *edict)
{
	CBaseEntity *entity = EntityFromEdict(edict);
	if (!entity)
		return;
	CBasePlayer *player = ToBasePlayer(entity);

	if (!IsGameOver())
	{
		if (player)
		{
			player->SetConnectionState(PlayerConnected);
			// The player's reserved record of the AI sound list is blanked.
			if (CSound *sound = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientReservedSoundIndex(edict)))
				sound->Reset();
		}
		entity->RemoveEntityFlags(FL_AIMTARGET);
		entity->AddEntityFlags(FL_DONTTOUCH | FL_NOTARGET);
		entity->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
		if (g_pGameRules)
			g_pGameRules->OnClientDisconnect(edict);
	}

	RemoveAllTouchLinks(entity);
	RemoveAllGroundLinks(entity);
	if (player)
		player->ReleaseAttachedEntities();
}

// ---------------------------------------------------------------------------
// Console commands and settings

void CServerGameClients::HandleClientCommand(ServerEdict *edict)
{
	ClientCommand(PlayerOfEdict(edict));
}

void CServerGameClients::SetCommandSourceClient(int clientIndex)
{
	g_nCommandSourceClient = clientIndex;
}

void CServerGameClients::OnClientSettingsChanged(ServerEdict *edict)
{
	CBaseEntity *entity = EntityFromEdict(edict);
	if (!entity)
		return;
	CBasePlayer *player = ToBasePlayer(entity);
	if (!player)
		return;

	const int client = engine->IndexOfEdict(player->GetEdict());
	player->m_nUpdateRate = ClientSettingInt(client, "cl_updaterate");
	player->m_fLerpTime =
		ClientSettingFloat(client, "cl_interpolate") != 0.0f ? ClientSettingFloat(client, "cl_interp") : 0.0f;
	if (ClientSettingFloat(client, "cl_predict") != 0.0f)
	{
		player->m_bPredictWeapons = ClientSettingFloat(client, "cl_predictweapons") != 0.0f;
		player->m_bLagCompensation = ClientSettingFloat(client, "cl_lagcompensation") != 0.0f;
	}
	else
	{
		player->m_bPredictWeapons = false;
		player->m_bLagCompensation = false;
	}

	if (g_pGameRules)
		g_pGameRules->OnClientSettingsChanged(player);
}

// ---------------------------------------------------------------------------
// User commands

float CServerGameClients::ProcessUsercmds(ServerEdict *edict, CBitReader *reader, int newCount, int totalCount,
	int droppedCount, bool ignore, bool paused)
{
	CBasePlayer *player = PlayerOfEdict(edict);
	const char *playerName = player ? player->GetPlayerName() : "unknown";

	// Counts the packet cannot hold are refused before anything is read. The
	// dropped count says how many commands were lost on the way, which can be
	// more than this packet carries (heavy loss): only a negative one is bad.
	if (totalCount < 0 || totalCount > MAX_USERCMDS_PER_PACKET || newCount < 0 || newCount > totalCount ||
		droppedCount < 0)
	{
		Msg("CBasePlayer::ProcessUsercmds: too many cmds %i sent for player %s\n", totalCount, playerName);
		if (reader)
			reader->SetOverflowFlag();
		return 0.0f;
	}
	if (!reader)
		return 0.0f;

	// Oldest first, each against the one read before it (the first against
	// an all-zero command); slot 0 ends up with the newest. Every command is
	// read so that the reader stays in step with the packet.
	CUserCmd commands[USERCMD_BATCH_SLOTS];
	const CUserCmd zero;
	for (int i = totalCount - 1; i >= 0; --i)
		ReadUserCmdDelta(reader, &commands[i], i == totalCount - 1 ? &zero : &commands[i + 1]);

	// A stream that ended early gave commands made of zero bits: none of
	// them may reach the player.
	if (reader->IsOverflowed())
	{
		Msg("CBasePlayer::ProcessUsercmds: too many cmds %i sent for player %s\n", totalCount, playerName);
		return 0.0f;
	}

	if (ignore || !player)
		return 0.0f;

	CModelCacheLock lock;
	player->ProcessUsercmds(commands, newCount, totalCount, droppedCount, paused);
	return gpGlobals->m_flIntervalPerTick;
}

void CServerGameClients::AfterClientMessagesSent()
{
	NoInterpList_Flush();
}

// ---------------------------------------------------------------------------
// Queries

CPlayerState *CServerGameClients::GetPlayerStateBlock(ServerEdict *edict)
{
	if (!edict)
		return nullptr;
	CBasePlayer *player = PlayerOfEdict(edict);
	return player ? player->GetPlayerState() : nullptr;
}

void CServerGameClients::GetClientEarPosition(ServerEdict *edict, Vector *position)
{
	if (!position)
		return;
	CBaseEntity *entity = EntityFromEdict(edict);
	*position = entity ? entity->GetHearingPoint() : Vector(0.0f, 0.0f, 0.0f);
}

int CServerGameClients::GetReplayDelayTicks(ServerEdict *edict, int &entityIndex)
{
	CBasePlayer *player = PlayerOfEdict(edict);
	if (!player)
		return 0;
	entityIndex = player->ReplayEntity();
	return player->ReplayDelayTicks();
}

void CServerGameClients::DescribeForBugReport(char *buffer, int size)
{
	if (!buffer || size < 1)
		return;
	buffer[0] = '\0';
	if (gpGlobals->m_nMaxClients != 1)
		return;

	CBaseEntity *player = UTIL_PlayerAtIndex(1);
	CBaseEntity *picked = player && g_EntityListServices.m_pfnFindEntityUnderAim
		? g_EntityListServices.m_pfnFindEntityUnderAim(player)
		: nullptr;
	if (picked)
	{
		char line[1024];
		V_FormatToBuffer(line, sizeof(line), "Picker %i/%s - ent %s model %s\n", picked->EntityIndex(),
			picked->GetClassname(), picked->GetEntityName(), picked->GetModelPath() ? picked->GetModelPath() : "");
		V_AppendString(buffer, line, size);
	}

	RecentNPCSpeechEntry speech[MAX_RECENT_NPC_SPEECH];
	int count = CopyRecentNPCSpeech(speech);
	if (count > MAX_RECENT_NPC_SPEECH)
		count = MAX_RECENT_NPC_SPEECH;
	if (count <= 0)
		return;
	V_AppendString(buffer, "Recent NPC speech:\n", size);
	for (int i = 0; i < count; ++i)
	{
		// The scene code's texts are terminated within their arrays.
		speech[i].soundName[sizeof(speech[i].soundName) - 1] = '\0';
		speech[i].sceneName[sizeof(speech[i].sceneName) - 1] = '\0';
		char line[1024];
		V_FormatToBuffer(line, sizeof(line), "   time: %6.3f   sound name: %s   scene: %s\n", speech[i].time,
			speech[i].soundName, speech[i].sceneName);
		V_AppendString(buffer, line, size);
	}
	char line[64];
	V_FormatToBuffer(line, sizeof(line), "Current time: %6.3f\n", gpGlobals->m_flCurTime);
	V_AppendString(buffer, line, size);
}
