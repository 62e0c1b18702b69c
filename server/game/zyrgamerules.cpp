// The game's rules: teams and proxy, the round state machine, the freeze
// period, reinforcement and respawn, spawn-point choice, the round end by
// game type, the score limit and the map reset between rounds.
#include "server/game/zyrgamerules.h"

#include <cmath>
#include <cstdio>

#include "engine/edict.h"
#include "engine/iengineserver.h"
#include "engine/igameevents.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/player/viewvectors.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/eventqueue.h"
#include "server/player/basecombatweapon.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/game/clienthooks.h"
#include "server/game/team.h"
#include "server/game/zyrobjectives.h"
#include "server/game/zyrplayer.h"
#include "game_shared/player/zyrweaponbase.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

REGISTER_GAMERULES_CLASS(CZYRGameRules);
REGISTER_ENTITY_FACTORY(zyr_gamerules, CZYRGameRulesProxy);
// Spawn classnames of other games' maps: plain points nothing reads.
REGISTER_ENTITY_FACTORY(info_player_terrorist, CPointEntity);
REGISTER_ENTITY_FACTORY(info_player_counterterrorist, CPointEntity);

ConVar zyr_score_limit("zyr_score_limit", "10.0", 0, "Score limit before map change(team score).", true, 1.0f,
	true, 99.0f);
// At least one minute, so a round outlasts both the 15 s freeze and the 30 s reinforcement wait,
// which are measured against it.
ConVar zyr_round_timelimit("zyr_round_timelimit", "1.0", 0, "Round time-limit (minutes).", true, 1.0f, true, 20.0f);

namespace
{
// Seconds of a countdown between rounds, of the freeze after a round
// starts, and of a running round after which reinforcements come and no
// dead player joins any more.
const float kBetweenRoundsSeconds = 15.0f;
const float kFreezeSeconds = 15.0f;
const float kReinforcementSeconds = 30.0f;

const char *const kDelayedMessage = "- NEW ROUND START DELAYED - ONE OR BOTH TEAMS HAS NO PLAYERS -";

// The classnames a round clean-up keeps and the reset does not make again.
const char *const kKeepList[] = {
	"ai_network", "ai_hint", "zu2mp_gamerules", "team_manager", "player_manager", "env_soundscape",
	"env_soundscape_proxy", "env_soundscape_triggerable", "env_sun", "env_wind", "env_fog_controller",
	"func_brush", "func_wall", "func_buyzone", "func_illusionary", "infodecal", "info_projecteddecal", "info_node",
	"info_target", "info_node_hint", "info_player_deathmatch", "info_player_combine", "info_player_rebel",
	"info_map_parameters", "keyframe_rope", "move_rope", "info_ladder", "player", "point_viewcontrol",
	"scene_manager", "shadow_control", "sky_camera", "soundent", "trigger_soundscape", "viewmodel",
	"predicted_viewmodel", "worldspawn", "point_devshot_camera", "zyr_gamerules", "zyr_team_manager",
	"zyr_viewmodel", "info_player_attacker", "info_player_defender", "zyr_bloom_controller", "zyr_game_config",
	"weapon_ghost", "zyr_ghost_retrieval_point", "zyr_mobilearmor_base", "zyr_ghostspawnpoint",
	"zyr_escape_point", "zyr_controlpoint",
};

// The teams' names, by team number.
const char *const kTeamNames[TEAM_COUNT] = {"Unassigned", "Spectator", "Vodadi", "DIZ"};

// Zero without globals, so the slot loops, which start at 1, do not run.
int MaxClients()
{
	return gpGlobals ? gpGlobals->m_nMaxClients : 0;
}

CZYRPlayer *ZYRPlayerInSlot(int slot)
{
	return ToZYRPlayer(UTIL_PlayerAtIndex(slot));
}

// The round's start message of the game type.
const char *RoundStartMessage(int gameType)
{
	switch (gameType)
	{
	case ZYR_GAMETYPE_CTG:
		return "- CTG ROUND %s1 STARTED -";
	case ZYR_GAMETYPE_VIP:
		return "- VIP ROUND %s1 STARTED -";
	default:
		return "- ROUND %s1 STARTED -";
	}
}

// The rules object carries the networked fields; the proxy's nested table
// reads them there.
const void *SendProxyZYRGameRules(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID)
{
	return ZYRGameRules();
}
} // namespace

DECLARE_SEND_TABLE(DT_GameRulesProxy)

#define ZYR_RULES_OFFSET(field) static_cast<int>(offsetof(CZYRGameRules, field))

BEGIN_SEND_TABLE(DT_ZYRGameRules)
	MakeSendPropInteger("m_iGameType", ZYR_RULES_OFFSET(m_iGameType), 4, 32, 0),
	MakeSendPropFloat("m_fRoundTimeLeft", ZYR_RULES_OFFSET(m_fRoundTimeLeft), 4, 32, SPROP_NOSCALE),
	MakeSendPropInteger("m_iRoundNumber", ZYR_RULES_OFFSET(m_iRoundNumber), 4, 32, 0),
	MakeSendPropInteger("m_iGameState", ZYR_RULES_OFFSET(m_iGameState), 4, 32, 0),
	MakeSendPropInteger("m_iGameHud", ZYR_RULES_OFFSET(m_iGameHud), 4, 32, 0),
	MakeSendPropInteger("m_iMVP", ZYR_RULES_OFFSET(m_iMVP), 4, 32, 0),
	MakeSendPropInteger("m_iAttackingTeam", ZYR_RULES_OFFSET(m_iAttackingTeam), 4, 32, 0),
	MakeSendPropInteger("m_bFreezePeriod", ZYR_RULES_OFFSET(m_bFreezePeriod), 1, 1, SPROP_UNSIGNED),
END_SEND_TABLE(DT_ZYRGameRules)

BEGIN_SEND_TABLE(DT_ZYRGameRulesProxy)
	MakeSendPropTable("baseclass", 0, &DT_GameRulesProxy),
	MakeSendPropTable("zyr_gamerules_data", 0, &DT_ZYRGameRules, SendProxyZYRGameRules),
END_SEND_TABLE(DT_ZYRGameRulesProxy)

IMPLEMENT_SERVER_CLASS_RECORD(CZYRGameRulesProxy, DT_ZYRGameRulesProxy)

CServerClassRecord *CZYRGameRulesProxy::GetNetworkClass()
{
	return &g_CZYRGameRulesProxy_ServerClass;
}

CZYRGameRules *ZYRGameRules()
{
	return dynamic_cast<CZYRGameRules *>(g_pGameRules);
}

// ----------------------------------------------------------------------
// Construction.

CZYRGameRules::CZYRGameRules()
{
	m_AttackerSpawns.Purge();
	m_DefenderSpawns.Purge();
	m_GhostSpawns.Purge();
	m_ControlPoints.Purge();
	// Teams are added in number order, which puts each at the index equal to its number;
	// TeamByIndex is later called with the team numbers.
	for (int number = TEAM_UNASSIGNED; number < TEAM_COUNT; ++number)
	{
		CTeam *team = static_cast<CTeam *>(CreateEntityByName("zyr_team_manager"));
		if (!team)
			continue;
		team->Init(kTeamNames[number], number);
		g_Teams.AddToTail(team);
	}
	// This name is registered for the proxy entity that networks the rules. It is on the keep
	// list, as the team managers are, so a round reset leaves them in place.
	CreateEntityByName("zyr_gamerules");

	// Starting from the current clock keeps the first RoundUpdate from taking the whole server
	// time off the countdown: at clock 300, a start from 0 would use up the 15 s at once.
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	m_flLastRoundThink = now;
	m_flLastGhostPing = now;
}

CZYRGameRules::~CZYRGameRules()
{
	g_Teams.RemoveAll();
	m_AttackerSpawns.Purge();
	m_DefenderSpawns.Purge();
	m_GhostSpawns.Purge();
	m_ControlPoints.Purge();
}

const unsigned char *CZYRGameRules::WeaponScriptKey()
{
	return reinterpret_cast<const unsigned char *>(WeaponScriptKeySetting());
}

const CViewVectors *CZYRGameRules::PlayerViewVectors()
{
	return &g_ZYRViewVectors;
}

void CZYRGameRules::LevelShutdown()
{
	DevMsg("Server CZYRGameRules::LevelShutdown\n");
	m_ControlPoints.Purge();
	BaseClass::LevelShutdown();
}

bool CZYRGameRules::IsOnKeepList(const char *classname)
{
	// Both halves of the map reset ask this: ClearRoundEntities removes what is not listed, and
	// the map filter makes the same classes again. If they disagreed, entities would be doubled or
	// lost. Letter case does not matter, and a null name is not kept.
	if (!classname)
		return false;
	for (const char *kept : kKeepList)
	{
		if (!V_CompareNoCase(kept, classname))
			return true;
	}
	return false;
}

// ----------------------------------------------------------------------
// Networked fields.

void CZYRGameRules::SetGameType(int value)
{
	// Networked fields are written through setters like this one, since a plain assignment would
	// not report the change to the proxy. An unchanged value returns early and sends no notice.
	if (m_iGameType == value)
		return;
	m_iGameType = value;
	CGameRulesProxy::NotifyStateChanged();
}

void CZYRGameRules::SetRoundTimeLeft(float value)
{
	if (m_fRoundTimeLeft == value)
		return;
	m_fRoundTimeLeft = value;
	CGameRulesProxy::NotifyStateChanged();
}

void CZYRGameRules::SetRoundNumber(int value)
{
	if (m_iRoundNumber == value)
		return;
	m_iRoundNumber = value;
	CGameRulesProxy::NotifyStateChanged();
}

void CZYRGameRules::SetGameState(int value)
{
	if (m_iGameState == value)
		return;
	m_iGameState = value;
	CGameRulesProxy::NotifyStateChanged();
}

void CZYRGameRules::SetGameHud(int value)
{
	if (m_iGameHud == value)
		return;
	m_iGameHud = value;
	CGameRulesProxy::NotifyStateChanged();
}

void CZYRGameRules::SetMVP(int value)
{
	if (m_iMVP == value)
		return;
	m_iMVP = value;
	CGameRulesProxy::NotifyStateChanged();
}

void CZYRGameRules::SetAttackingTeam(int value)
{
	if (m_iAttackingTeam == value)
		return;
	m_iAttackingTeam = value;
	CGameRulesProxy::NotifyStateChanged();
}

void CZYRGameRules::SetFreezePeriod(bool value)
{
	if (m_bFreezePeriod == value)
		return;
	m_bFreezePeriod = value;
	CGameRulesProxy::NotifyStateChanged();
}

// ----------------------------------------------------------------------
// Spawn points.

void CZYRGameRules::RegisterTeamSpawnPoint(CTeamSpawnPointBase *spawnPoint)
{
	if (!spawnPoint)
		return;
	// The class name picks the list, and a point of any other class goes in neither. Both classes
	// are on the keep list, so the lists outlast a round reset.
	const char *classname = spawnPoint->GetClassname();
	if (!V_CompareNoCase(classname, "info_player_attacker"))
		m_AttackerSpawns.AddToTail(spawnPoint);
	else if (!V_CompareNoCase(classname, "info_player_defender"))
		m_DefenderSpawns.AddToTail(spawnPoint);
}

// A removed point leaves its list, so that no list keeps a dead pointer.
void CZYRGameRules::UnregisterTeamSpawnPoint(CTeamSpawnPointBase *spawnPoint)
{
	const int attacker = m_AttackerSpawns.Find(spawnPoint);
	if (attacker != -1)
	{
		// Removing an entry shifts the later ones down, so a cursor beyond it moves too: with the
		// cursor at 3 and entry 1 removed, it becomes 2 and still names the same point.
		m_AttackerSpawns.Remove(attacker);
		if (m_iNextAttackerSpawn > attacker)
			--m_iNextAttackerSpawn;
	}
	const int defender = m_DefenderSpawns.Find(spawnPoint);
	if (defender != -1)
	{
		m_DefenderSpawns.Remove(defender);
		if (m_iNextDefenderSpawn > defender)
			--m_iNextDefenderSpawn;
	}
}

CBaseEntity *CZYRGameRules::SelectTeamSpawnPoint(CBasePlayer *player)
{
	if (!player)
		return nullptr;
	// Sides change between rounds, so the list follows the attacking role and not a fixed team.
	// Anyone not on the attacking team, unassigned players included, draws from the defenders'
	// points.
	if (player->TeamNumber() == m_iAttackingTeam)
		return ChooseTeamSpawnPoint(m_AttackerSpawns, m_iNextAttackerSpawn, player);
	return ChooseTeamSpawnPoint(m_DefenderSpawns, m_iNextDefenderSpawn, player);
}

void CZYRGameRules::ReportGhostEnemyDistance(float distance)
{
	if (distance < m_flNearestGhostEnemy)
		m_flNearestGhostEnemy = distance;
}

bool CZYRGameRules::IsPastSpawnWindow() const
{
	if (m_iGameState == ZYR_GAMESTATE_WAITING)
		return false;
	// m_flRoundStartTime holds the round's length, not a clock time, so the difference is the time
	// played: 60 - 29 = 31 s is past the window. The finished state is tested by itself because
	// the timer then counts the pause.
	return m_iGameState == ZYR_GAMESTATE_OVER || m_flRoundStartTime - m_fRoundTimeLeft > kReinforcementSeconds;
}

// ----------------------------------------------------------------------
// The think.

void CZYRGameRules::Think()
{
	BaseClass::Think();
	// A level that is ending (its change asked for, or its intermission
	// running) starts no round, reinforces and respawns nobody: the think
	// after the round logic asked for the next level would otherwise find
	// the round over and its timer run out, and restart the round.
	if (IsGameOver())
		return;

	// Done at the first think and not in the constructor, as it reads the map's configuration
	// entity, which has to exist by then.
	if (!m_bGameTypeDetermined)
	{
		DetermineGametype();
		m_bGameTypeDetermined = true;
	}

	RoundUpdate();
	if (IsGameOver())
		return;

	// Fires once for each started round, when the timer has come 30 s below the round's length:
	// for a 60 s round, at 30 s left or less. It brings in team players still in a selection state
	// who have a life left.
	if (m_bReinforcementPending && m_flRoundStartTime - m_fRoundTimeLeft >= kReinforcementSeconds)
	{
		m_bReinforcementPending = false;
		for (int slot = 1; slot <= MaxClients(); ++slot)
		{
			CZYRPlayer *player = ZYRPlayerInSlot(slot);
			if (!player || (player->TeamNumber() != TEAM_VODADI && player->TeamNumber() != TEAM_DIZ))
				continue;
			const int state = player->PlayerState();
			if ((state == STATE_PICKINGTEAM || state == STATE_PICKINGCLASS || state == STATE_PICKINGLOADOUT) &&
				player->m_iLives != 0)
				player->MakeActive();
		}
	}

	const float now = gpGlobals->m_flCurTime;
	if (m_flNextRespawnCheck <= now)
	{
		for (int slot = 1; slot <= MaxClients(); ++slot)
		{
			CZYRPlayer *player = ZYRPlayerInSlot(slot);
			if (player && player->IsReadyToSpawn())
				player->MakeActive();
		}
		m_flNextRespawnCheck = now + 1.0f;
	}
	else if (m_flNextRespawnCheck > now + 2.0f)
	{
		// The clock went back (a new level's time).
		m_flNextRespawnCheck = now + 1.0f;
	}
}

void CZYRGameRules::DetermineGametype()
{
	DevMsg("CZYRGameRules::DetermineGametype\n");
	SetGameState(ZYR_GAMESTATE_WAITING);
	// Outside plain team rounds the first round goes through StartNewRound, which swaps the sides,
	// so Vodadi set here means that DIZ attacks first.
	SetAttackingTeam(TEAM_VODADI);
	SetRoundNumber(0);
	SetRoundTimeLeft(kBetweenRoundsSeconds);
	// The game type comes from the map's game-configuration entity; a map
	// without one plays plain rounds.
	SetGameType(g_pZyrGameConfig ? static_cast<int>(g_pZyrGameConfig->m_GameType) : ZYR_GAMETYPE_TDM);
	m_iNextAttackerSpawn = 0;
	m_iNextDefenderSpawn = 0;
	if (m_iGameType == ZYR_GAMETYPE_CTG)
	{
		m_iNextGhostSpawn = 0;
		AssignRetrievalPointTeams();
	}
}

bool CZYRGameRules::BothTeamsPresent() const
{
	CTeam *first = TeamByIndex(TEAM_VODADI);
	CTeam *second = TeamByIndex(TEAM_DIZ);
	return first && second && first->GetNumPlayers() > 0 && second->GetNumPlayers() > 0;
}

void CZYRGameRules::DelayRound()
{
	// Counts another 15 s before the teams are looked at again, so the message repeats at that
	// pace while one of them is empty.
	SetGameState(ZYR_GAMESTATE_WAITING);
	SetRoundTimeLeft(kBetweenRoundsSeconds);
	UTIL_PrintToAllClients(HUD_PRINTCENTER, kDelayedMessage);
}

void CZYRGameRules::StartRunningRound(bool newRound)
{
	// StartNewRound settles the sides, the ghost and the VIP before RestartRound clears the map
	// and sends players back to their selections. It is skipped when a plain team round starts
	// from the waiting state, which thus has no freeze and no swap of sides.
	if (newRound)
		StartNewRound();
	RestartRound();
	const float roundTime = zyr_round_timelimit.GetFloat() * 60.0f;
	SetRoundTimeLeft(roundTime);
	// The full length is stored here in seconds; reinforcement and the spawn window subtract the
	// time left from it to get the time played.
	m_flRoundStartTime = roundTime;
	m_bReinforcementPending = true;
	SetGameState(ZYR_GAMESTATE_RUNNING);
	SetGameHud(ZYR_HUD_NONE);
	SetRoundNumber(m_iRoundNumber + 1);
	char number[16];
	snprintf(number, sizeof(number), "%d", static_cast<int>(m_iRoundNumber));
	UTIL_PrintToAllClients(HUD_PRINTCENTER, RoundStartMessage(m_iGameType), number);
}

void CZYRGameRules::RoundUpdate()
{
	const float now = gpGlobals->m_flCurTime;
	// Takes off the time since the last think and stops at 0: with 0.05 s left, a 0.1 s step gives
	// 0, not -0.05.
	float left = m_fRoundTimeLeft - (now - m_flLastRoundThink);
	if (left < 0.0f)
		left = 0.0f;
	SetRoundTimeLeft(left);

	// With a 1 minute limit, players are let go once less than 60 - 15 = 45 s are left.
	if (m_bFreezePeriod && m_fRoundTimeLeft < zyr_round_timelimit.GetFloat() * 60.0f - kFreezeSeconds)
	{
		SetFreezePeriod(false);
		UTIL_PrintToAllClients(HUD_PRINTCENTER, "- GO! GO! GO! -");
	}

	for (CZyrControlPoint *point : m_ControlPoints)
		point->UpdateOwner();

	const bool timeUp = m_fRoundTimeLeft <= 0.0f;
	switch (m_iGameState)
	{
	case ZYR_GAMESTATE_WAITING:
		if (timeUp)
		{
			if (BothTeamsPresent())
				StartRunningRound(m_iGameType != ZYR_GAMETYPE_TDM);
			else
				DelayRound();
		}
		break;
	case ZYR_GAMESTATE_RUNNING:
		if (m_iGameType == ZYR_GAMETYPE_CTG)
			GhostPing();
		// The order matters: a win is scored first, so the limit is tested against it in the same
		// think. After a finished round the next think is in the over state and no longer tests
		// it.
		CheckRoundEnd();
		CheckScoreLimit();
		break;
	case ZYR_GAMESTATE_OVER:
		if (timeUp)
		{
			// The level change waits for the pause after the last round and takes the place of the
			// next round. The flag is cleared first, so that the change is asked for once.
			if (m_bChangeLevelPending)
			{
				m_bChangeLevelPending = false;
				ChangeToNextLevel();
				return;
			}
			if (BothTeamsPresent())
				StartRunningRound(true);
			else
				DelayRound();
		}
		break;
	default:
		break;
	}

	m_flLastRoundThink = now;
}

void CZYRGameRules::StartNewRound()
{
	SetFreezePeriod(true);
	// The sides are swapped before anything that depends on them: ChooseVIP below picks from the
	// defending team and must see the new one.
	SetAttackingTeam(DefendingTeam());
	SetMVP(-1);
	m_iNextAttackerSpawn = 0;
	m_iNextDefenderSpawn = 0;
	if (m_iGameType == ZYR_GAMETYPE_CTG)
	{
		AssignRetrievalPointTeams();
		PlaceGhost();
	}
	else if (m_iGameType == ZYR_GAMETYPE_VIP)
	{
		ChooseVIP();
	}
}

void CZYRGameRules::ChooseVIP()
{
	for (int slot = 1; slot <= MaxClients(); ++slot)
	{
		CZYRPlayer *player = ZYRPlayerInSlot(slot);
		if (player && player->m_bIsVIP)
			player->SetVIP(false);
	}
	CTeam *defenders = TeamByIndex(DefendingTeam());
	if (!defenders || defenders->GetNumPlayers() == 0)
		return;
	const int count = defenders->GetNumPlayers();
	// A lone defender gets index 0 without a draw; with five the draw is 0 to 4. Without a random
	// stream the first player is taken.
	const int index = count < 2 ? 0 : (random_stream ? random_stream->RandomInt(0, count - 1) : 0);
	if (CZYRPlayer *vip = ToZYRPlayer(defenders->PlayerAt(index)))
		vip->SetVIP(true);
}

void CZYRGameRules::RestartRound()
{
	ClearRoundEntities();

	if (gameeventmanager)
	{
		if (IGameEvent *event = gameeventmanager->CreateEvent("game_round_restart"))
		{
			gameeventmanager->FireEvent(event);
			DevMsg("Server fired game_round_restart event\n");
		}
	}

	for (int slot = 1; slot <= MaxClients(); ++slot)
	{
		CZYRPlayer *player = ZYRPlayerInSlot(slot);
		if (!player)
			continue;
		// Every player gets a life, whatever the team or state. CountAlive goes by lives, so a
		// player still choosing a loadout counts as alive and the new round is not lost at its
		// first check.
		player->SetLivesValue(1);
		if (player->PlayerState() == STATE_ACTIVE)
			player->ReturnToLoadoutSelection();
		else if (player->PlayerState() == STATE_OBSERVERMODE && player->TeamNumber() != TEAM_SPECTATOR)
			player->SwitchPlayerState(STATE_PICKINGCLASS);
	}
}

// ----------------------------------------------------------------------
// The map reset.

void CZYRGameRules::ClearRoundEntities()
{
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		// Weapons are settled before the keep list is asked: one with an owner stays, one lying
		// about goes, and a special item stays either way.
		if (CWeaponZYRBase *weapon = ToZYRWeapon(entity))
		{
			if (!weapon->OwnerCharacter() && !weapon->IsSpecialItem())
				UTIL_RemoveEntity(weapon);
			continue;
		}
		if (!IsOnKeepList(entity->GetClassname()))
			UTIL_RemoveEntity(entity);
	}

	// The removed entities are really deleted here, which frees their edicts before the map is
	// parsed. Events still queued are dropped so that none from the old round reaches the new
	// entities, and the engine is told to give out just-freed edicts without its usual wait.
	gEntList.CleanupDeleteList();
	g_EntityEventQueue.Clear();
	if (engine)
		engine->AllowImmediateEdictReuse();

	const char *mapEntities = engine ? engine->GetMapEntitiesString() : nullptr;
	if (!mapEntities)
		return;
	CZYRMapEntityFilter filter;
	MapEntity_ParseAllEntities(mapEntities, &filter, true);
}

CZYRGameRules::CZYRMapEntityFilter::CZYRMapEntityFilter() : m_iIterator(0) {}

bool CZYRGameRules::CZYRMapEntityFilter::ShouldCreateEntity(const char *classname)
{
	// The record index has to keep step with the map's entity order, so a skipped class uses up
	// its record as well. For a map of worldspawn, a door and a light, skipping worldspawn moves
	// the index to 1, where the door's record is.
	if (!IsOnKeepList(classname))
		return true;
	// A skipped entity had its record too.
	if (m_iIterator < MapLoadRecords().Count())
		++m_iIterator;
	return false;
}

CBaseEntity *CZYRGameRules::CZYRMapEntityFilter::CreateEntity(const char *classname)
{
	// Past the records (a level restored from a saved game has none) the
	// entity still comes back, on any free edict, rather than being lost.
	const CUtlVector<MapLoadRecord> &records = MapLoadRecords();
	if (m_iIterator >= records.Count())
		return CreateEntityByName(classname);
	const MapLoadRecord &record = records[m_iIterator++];
	if (record.m_iEdict != -1 && engine)
	{
		ServerEdict *edict = engine->PEntityOfEntIndex(record.m_iEdict);
		if (edict && edict->IsFree())
			return CreateEntityByName(classname, record.m_iEdict);
	}
	return CreateEntityByName(classname);
}

// ----------------------------------------------------------------------
// Round end and score limit.

int CZYRGameRules::CountAlive(int team) const
{
	int alive = 0;
	for (int slot = 1; slot <= MaxClients(); ++slot)
	{
		CZYRPlayer *player = ZYRPlayerInSlot(slot);
		if (player && player->TeamNumber() == team && player->m_iLives != 0)
			++alive;
	}
	return alive;
}

void CZYRGameRules::AwardWin(int team)
{
	SetGameHud(team == TEAM_VODADI ? ZYR_HUD_TEAM2_WON : ZYR_HUD_TEAM3_WON);
	if (CTeam *winner = TeamByIndex(team))
		winner->AddScore(1);
}

void CZYRGameRules::CheckRoundEnd()
{
	// Objectives come before head counts, so a capture or an escape in the same think as the last
	// kill decides the round.
	if (m_iGameType == ZYR_GAMETYPE_CTG && CheckGhostCapture())
		return;
	if (m_iGameType == ZYR_GAMETYPE_VIP && CheckVIPEscape())
		return;
	if (m_iGameType == ZYR_GAMETYPE_VIP && m_bVIPKilled)
	{
		// Cleared so that this kill does not end the next round too.
		m_bVIPKilled = false;
		SetGameState(ZYR_GAMESTATE_OVER);
		SetRoundTimeLeft(kBetweenRoundsSeconds);
		AwardWin(m_iAttackingTeam);
		return;
	}
	CheckEliminationAndTimeout(m_iGameType == ZYR_GAMETYPE_CTG);
}

void CZYRGameRules::CheckEliminationAndTimeout(bool withFrags)
{
	const int aliveA = CountAlive(2);
	const int aliveB = CountAlive(3);

	if (aliveA == 0 || aliveB == 0)
	{
		SetGameState(ZYR_GAMESTATE_OVER);
		// With 0 and 3 alive, team 3 wins; with nobody alive on either side the winner is 0, a
		// draw.
		const int winner = aliveA ? 2 : (aliveB ? 3 : 0);
		if (winner)
		{
			AwardWin(winner);
			for (int slot = 1; withFrags && slot <= MaxClients(); ++slot)
			{
				CZYRPlayer *player = ZYRPlayerInSlot(slot);
				if (!player || player->TeamNumber() != winner)
					continue;
				// Each member of the winning team gets 1 frag, a survivor 2, and a survivor
				// carrying the ghost 3.
				int frags = 1;
				if (player->m_iLives != 0)
					++frags;
				if (player->CarriesGhost())
					++frags;
				player->AddFrags(frags);
			}
		}
		else
		{
			SetGameHud(ZYR_HUD_DRAW);
		}
		SetRoundTimeLeft(kBetweenRoundsSeconds);
		return;
	}

	// Past this point both teams have someone alive, so time alone ends the round: 5 against 3 is
	// a win for team 2, 3 against 3 a draw. Here only the winners' survivors can get a frag.
	if (m_fRoundTimeLeft > 0.0f)
		return;
	SetGameState(ZYR_GAMESTATE_OVER);
	if (aliveA == aliveB)
	{
		SetGameHud(ZYR_HUD_DRAW);
	}
	else
	{
		const int winner = aliveA > aliveB ? 2 : 3;
		AwardWin(winner);
		for (int slot = 1; withFrags && slot <= MaxClients(); ++slot)
		{
			CZYRPlayer *player = ZYRPlayerInSlot(slot);
			if (player && player->TeamNumber() == winner && player->m_iLives != 0)
				player->AddFrags(1);
		}
	}
	// Without this the timer would still stand at 0, and the next think would start a new round
	// with no pause.
	SetRoundTimeLeft(kBetweenRoundsSeconds);
}

void CZYRGameRules::CheckScoreLimit()
{
	// The setting is read as a whole number. Reaching it changes nothing at once: RoundUpdate
	// leaves the level when the pause after the round has run out.
	const int limit = zyr_score_limit.GetInt();
	CTeam *first = TeamByIndex(TEAM_VODADI);
	CTeam *second = TeamByIndex(TEAM_DIZ);
	if ((first && first->GetScore() >= limit) || (second && second->GetScore() >= limit))
	{
		UTIL_PrintToAllClients(HUD_PRINTTALK, "Changing level...");
		m_bChangeLevelPending = true;
	}
}
