#include "server/game/multiplayrules.h"
#include "server/game/iscorer.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/edict.h"
#include "engine/icvar.h"
#include "engine/iengineserver.h"
#include "engine/ifilesystem.h"
#include "engine/igameevents.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/game/hltvdirector.h"
#include "server/game/voicemanager.h"
#include "server/player/baseplayer.h"
#include "server/player/baseviewmodel.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

REGISTER_GAMERULES_CLASS(CMultiplayRules);

ConVar mapcyclefile("mapcyclefile", "mapcycle.txt");
ConVar servercfgfile("servercfgfile", "server.cfg");
ConVar lservercfgfile("lservercfgfile", "listenserver.cfg");
ConVar mp_teamplay("mp_teamplay", "0", FCVAR_NOTIFY);
ConVar mp_fraglimit("mp_fraglimit", "0", FCVAR_NOTIFY);
ConVar mp_falldamage("mp_falldamage", "0", FCVAR_NOTIFY);
ConVar mp_forcerespawn("mp_forcerespawn", "1", FCVAR_NOTIFY);
ConVar mp_footsteps("mp_footsteps", "1", FCVAR_NOTIFY);
ConVar mp_autocrosshair("mp_autocrosshair", "1", FCVAR_NOTIFY);
ConVar mp_chattime("mp_chattime", "10", FCVAR_REPLICATED, "amount of time players can chat after the game is over",
	true, 1, true, 120);
ConVar mp_timelimit("mp_timelimit", "0", FCVAR_NOTIFY | FCVAR_REPLICATED, "game time per map in minutes");
ConVar tv_delaymapchange("tv_delaymapchange", "0", 0, "Delays map change until broadcast is complete");
// Registered for the clients and the configuration files; nothing in the
// server reads them.
ConVar decalfrequency("decalfrequency", "10", FCVAR_NOTIFY);
ConVar mp_teamlist("mp_teamlist", "hgrunt;scientist", FCVAR_NOTIFY);
ConVar mp_teamoverride("mp_teamoverride", "1");
ConVar mp_defaultteam("mp_defaultteam", "0");
ConVar mp_allowNPCs("mp_allowNPCs", "1", FCVAR_NOTIFY);

extern ConVar mp_flashlight;

namespace
{
bool g_bGameOver = false;
// The engine has been asked for the next level; the rules of the next level
// start without it.
bool g_bLevelChangeAsked = false;

// The fall speed a fall survives without harm, and the damage per unit of
// speed beyond it (100 / 444).
constexpr float kSafeFallSpeed = 580.0f;
constexpr float kFallDamageScale = 0.22522523f;
constexpr float kDefaultFallDamage = 10.0f;
// Walking faster than this across makes footstep sounds.
constexpr float kFootstepSpeed = 220.0f;
// The use type of the game_player* targets: set.
constexpr int kUseSet = 3;
// Director priority of death notices.
constexpr int kDeathPriority = 7;
// The longest map-cycle file read.
constexpr int kMaxMapCycleFile = 64 * 1024;

void SetConVarIfPresent(const char *name, int value)
{
	if (ConVar *var = g_pCVar ? g_pCVar->FindVar(name) : nullptr)
		var->SetIntValue(value);
}

bool EngineSaysValidMap(const char *name)
{
	return engine && name && name[0] && engine->IsMapValid(name);
}

// One map-cycle token: skips white space, copies up to a white-space
// character (at most size - 1 characters, the rest of the token skipped).
// Returns the text after the token, or null when no token starts before the
// end or a character below 13 (the end of the walk).
const char *NextCycleToken(const char *text, char *token, int size)
{
	token[0] = '\0';
	while (*text && (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n'))
		++text;
	if (!*text || static_cast<unsigned char>(*text) < 13)
		return nullptr;
	int length = 0;
	while (*text && !isspace(static_cast<unsigned char>(*text)) && static_cast<unsigned char>(*text) >= 13)
	{
		if (length < size - 1)
			token[length++] = *text;
		++text;
	}
	token[length] = '\0';
	return text;
}
} // namespace

bool IsGameOver()
{
	return g_bGameOver;
}

void SetGameOver(bool over)
{
	g_bGameOver = over;
	if (!over)
		g_bLevelChangeAsked = false;
}

void MapCycleNextMap(const char *cycleText, const char *currentMap, bool (*isValidMap)(const char *name),
	char *buffer, int size)
{
	if (!buffer || size < 1)
		return;
	const char *current = currentMap ? currentMap : "";
	char fallback[MAX_MAPCYCLE_NAME];
	V_CopyString(fallback, current, sizeof(fallback));
	V_CopyString(buffer, current, size);

	char token[MAX_MAPCYCLE_NAME];
	const char *text = cycleText ? NextCycleToken(cycleText, token, sizeof(token)) : nullptr;
	if (text)
	{
		V_CopyString(buffer, token, size);
		if (isValidMap(token))
			V_CopyString(fallback, token, sizeof(fallback));

		// Walk on from the first token again: the current map may be first.
		bool passedCurrent = !V_CompareNoCase(token, current);
		while ((text = NextCycleToken(text, token, sizeof(token))) != nullptr)
		{
			if (passedCurrent)
			{
				if (isValidMap(token))
				{
					V_CopyString(buffer, token, size);
					break;
				}
				continue;
			}
			if (!V_CompareNoCase(token, current))
				passedCurrent = true;
		}
	}
	if (!isValidMap(buffer))
		V_CopyString(buffer, fallback, size);
}

CMultiplayRules::CMultiplayRules()
{
	g_bGameOver = false;
	g_bLevelChangeAsked = false;
	CMultiplayRules::ReloadSkillSettings(true);

	if (!engine)
		return;
	const bool dedicated = engine->IsDedicatedServer();
	const char *config = dedicated ? servercfgfile.GetString() : lservercfgfile.GetString();
	if (!config || !config[0])
		return;
	Msg(dedicated ? "Executing dedicated server config file\n" : "Executing listen server config file\n");
	char command[MAX_PATH + 8];
	snprintf(command, sizeof(command), "exec %s\n", config);
	engine->ServerCommand(command);
}

CMultiplayRules::~CMultiplayRules() = default;

void CMultiplayRules::ReloadSkillSettings(bool force)
{
	CGameRules::ReloadSkillSettings(force);
	SetConVarIfPresent("sk_suitcharger", 30);
}

void CMultiplayRules::Think()
{
	RunBaseThink();
	if (g_bGameOver)
	{
		ChangeToNextLevel();
		return;
	}
	if (TimeLimitReached())
	{
		StartIntermission();
		return;
	}
	const int fragLimit = mp_fraglimit.GetInt();
	if (fragLimit == 0)
		return;
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
		if (player && player->FragCount() >= fragLimit)
		{
			StartIntermission();
			return;
		}
	}
}

bool CMultiplayRules::TimeLimitReached()
{
	const float timeLimit = mp_timelimit.GetFloat() * 60.0f;
	return timeLimit != 0.0f && timeLimit <= gpGlobals->m_flCurTime;
}

bool CMultiplayRules::AllowsFlashlight()
{
	return mp_flashlight.GetInt() != 0;
}

bool CMultiplayRules::AllowsAutoCrosshair()
{
	return mp_autocrosshair.GetInt() != 0;
}

float CMultiplayRules::PlayerSpawnTime(CBasePlayer *player)
{
	return gpGlobals->m_flCurTime;
}

bool CMultiplayRules::OnClientConnect(ServerEdict *edict, const char *name, const char *address, char *rejectText,
	int rejectSize)
{
	GetVoiceGameMgr()->ClientConnected(edict);
	return true;
}

void CMultiplayRules::OnClientDisconnect(ServerEdict *edict)
{
	CBasePlayer *player = ToBasePlayer(EntityFromEdict(edict));
	if (!player)
		return;
	FireTargetsByName("game_playerleave", player, player, kUseSet, 0.0f);
	player->StripAllItems(true);
	for (int i = 0; i < MAX_VIEWMODELS; ++i)
	{
		if (CBaseViewModel *viewModel = player->ViewModel(i))
			UTIL_DeleteEntityNow(viewModel);
		player->m_hViewModel[i] = nullptr;
	}
	player->SetConnectionState(PlayerDisconnected);
}

float CMultiplayRules::FallDamageAmount(CBasePlayer *player)
{
	if (mp_falldamage.GetInt() != 1)
		return kDefaultFallDamage;
	player->StoreNetworked(player->m_Local.m_flFallVelocity, player->m_Local.m_flFallVelocity - kSafeFallSpeed);
	return player->m_Local.m_flFallVelocity * kFallDamageScale;
}

void CMultiplayRules::EquipSpawnedPlayer(CBasePlayer *player)
{
	player->PutOnSuit();
	for (CBaseEntity *equip = gEntList.FindEntityOfClass(nullptr, "game_player_equip"); equip;
		 equip = gEntList.FindEntityOfClass(equip, "game_player_equip"))
		equip->HandleTouch(player);
}

void CMultiplayRules::OnPlayerThink(CBasePlayer *player)
{
	if (!g_bGameOver)
		return;
	// The intermission holds every player still.
	player->m_nButtons = 0;
	player->m_afButtonPressed = 0;
	player->m_afButtonReleased = 0;
}

bool CMultiplayRules::AllowsFootstepSounds(CBasePlayer *player)
{
	if (mp_footsteps.GetInt() == 0)
		return false;
	if (player->m_MoveType == MOVETYPE_LADDER)
		return true;
	return LengthXY(player->CurrentAbsVelocity()) > kFootstepSpeed;
}

namespace
{
// The player an entity kills for: the entity itself when it is a player,
// else the player a scorer names; none otherwise.
CBasePlayer *KillerOf(CBaseEntity *entity)
{
	if (CBasePlayer *player = ToBasePlayer(entity))
		return player;
	if (IScorer *scorer = dynamic_cast<IScorer *>(entity))
		return ToBasePlayer(scorer->GetScorer());
	return nullptr;
}
} // namespace

CBasePlayer *CMultiplayRules::FindKiller(CBaseEntity *attacker, CBaseEntity *inflictor)
{
	if (CBasePlayer *player = KillerOf(attacker))
		return player;
	return KillerOf(inflictor);
}

void CMultiplayRules::OnPlayerKilled(CBasePlayer *victim, const CTakeDamageInfo &info)
{
	AnnounceDeath(victim, info);
	CBasePlayer *killer = FindKiller(info.AttackerEntity(), info.InflictorEntity());

	victim->AddDeaths(1);
	FireTargetsByName("game_playerdie", victim, victim, kUseSet, 0.0f);
	if (killer && killer != victim)
	{
		killer->AddFrags(PointsForKill(killer, victim));
		killer->m_flLastKillTime = gpGlobals->m_flCurTime;
		FireTargetsByName("game_playerkill", killer, killer, kUseSet, 0.0f);
	}
	else
	{
		victim->AddFrags(-1);
	}
}

void CMultiplayRules::AnnounceDeath(CBasePlayer *victim, const CTakeDamageInfo &info)
{
	if (!gameeventmanager)
		return;
	CBasePlayer *killer = FindKiller(info.AttackerEntity(), info.InflictorEntity());
	if (IGameEvent *event = gameeventmanager->CreateEvent("player_death"))
	{
		event->SetInt("userid", victim->UserId());
		event->SetInt("attacker", killer ? killer->UserId() : 0);
		event->SetInt("priority", kDeathPriority);
		gameeventmanager->FireEvent(event);
	}
}

void CMultiplayRules::NextMapName(char *buffer, int size)
{
	const char *current = gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
	char *text = nullptr;
	// The cycle file is the server's own setting, read from the game's
	// search path; a missing or empty file leaves the current map.
	if (g_pFullFileSystem && mapcyclefile.GetString()[0])
	{
		FileHandle_t file = g_pFullFileSystem->Open(mapcyclefile.GetString(), "rb", "GAME");
		if (file)
		{
			unsigned int length = g_pFullFileSystem->Size(file);
			if (length > kMaxMapCycleFile)
				length = kMaxMapCycleFile;
			if (length > 0)
			{
				text = new char[length + 1];
				int read = g_pFullFileSystem->Read(text, static_cast<int>(length), file);
				text[read > 0 ? read : 0] = '\0';
			}
			g_pFullFileSystem->Close(file);
		}
	}
	MapCycleNextMap(text, current, EngineSaysValidMap, buffer, size);
	delete[] text;
}

void CMultiplayRules::ChangeToNextLevel()
{
	g_bGameOver = true;
	if (g_bLevelChangeAsked)
		return;
	g_bLevelChangeAsked = true;
	char next[MAX_MAPCYCLE_NAME];
	NextMapName(next, sizeof(next));
	Msg("CHANGE LEVEL: %s\n", next);
	if (engine)
		engine->ChangeLevel(next, nullptr);
}

void CMultiplayRules::StartIntermission()
{
	if (g_bGameOver)
		return;
	g_bGameOver = true;

	// The chat time, or the broadcast's delay when the map change waits for
	// the broadcast to catch up and that delay is the longer.
	float wait = static_cast<float>(mp_chattime.GetInt());
	CHLTVDirector *director = GetBroadcastDirector();
	if (tv_delaymapchange.GetInt() != 0 && director && director->HasBroadcastServer() &&
		director->GetDelaySeconds() >= wait)
		wait = director->GetDelaySeconds();
	m_flIntermissionEndTime = gpGlobals->m_flCurTime + wait;
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		if (CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i)))
			player->ShowViewportPanel("scores", true);
	}
}
