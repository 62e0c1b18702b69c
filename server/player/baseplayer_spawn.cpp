// The player's lifecycle: the spawn sequence, the choice of spawn point,
// precache, team changes with their game event, the HUD state pushed to the
// client each think, locking in place, and the frag, death and score
// counts.
#include "server/player/baseplayer.h"

#include <optional>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "engine/ienginesound.h"
#include "engine/igameevents.h"
#include "game_shared/entity/effectflags.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/player/viewvectors.h"
#include "server/core/engineinterfaces.h"
#include "server/core/serverframe.h"
#include "game_shared/entity/takedamageinfo.h"
#include "tier1/clamptoint.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/net/usermessages.h"
#include "game_shared/save/saverestore.h"
#include "server/core/util/playermessages.h"
#include "game_shared/util/traces.h"
#include "server/effects/ambientgeneric.h"
#include "server/effects/soundent.h"
#include "server/game/gamerules.h"
#include "server/game/team.h"
#include "server/mapents/world.h"
#include "server/player/basecombatweapon.h"
#include "server/player/gameplayermanager.h"
#include "server/nav/navmesh.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

namespace
{
// Every frame each player pushes its HUD state to its client.
void UpdatePlayerClientData(CBaseEntity *entity)
{
	if (CBasePlayer *player = ToBasePlayer(entity))
		player->UpdateClientData();
}

// Its constructor runs during static initialisation and hooks the HUD update into the server
// frame, so no other code has to call an install function.
struct CClientDataInstaller
{
	CClientDataInstaller() { g_ServerFrameServices.m_pfnUpdateClientData = UpdatePlayerClientData; }
} s_ClientDataInstaller;

// Shared by all players, so successive spawns move on through the points. As a handle it reads
// null once the entity is gone, and a search then starts at the head of the list.
CHandle<CBaseEntity> g_hLastSpawnPoint;
// Raised by RequestHudReset, turned into m_fInitHUD by PrecacheAssets, and lowered when
// UpdateClientData sends a reset.
bool g_bHudResetRequested = false;

const int FL_LOCKED_BITS = FL_FROZEN | FL_GODMODE; // 0x4020
const int SF_PLAYER_START_MASTER = 1;

// The next entity of a class after the start, wrapping once to the head.
CBaseEntity *NextOfClassWrapping(CBaseEntity *start, const char *classname)
{
	// A null start searches from the head, so the second search is needed only after a real start.
	// With a single entity of the class the wrap returns that same entity.
	CBaseEntity *next = gEntList.FindEntityOfClass(start, classname);
	if (!next && start)
		next = gEntList.FindEntityOfClass(nullptr, classname);
	return next;
}

// Fires a game event with the player's user id and the extra keys.
IGameEvent *CreatePlayerEvent(const char *name, const CBasePlayer *player)
{
	// The event is made here with its user id; the caller adds further keys and fires it. The
	// result is null without an event manager or if no event could be made, so callers test it.
	if (!gameeventmanager)
		return nullptr;
	IGameEvent *event = gameeventmanager->CreateEvent(name);
	if (event)
		event->SetInt("userid", player->UserId());
	return event;
}
} // namespace

CBaseEntity *CBasePlayer::LastSpawnPoint()
{
	return g_hLastSpawnPoint.Get();
}

void CBasePlayer::ForgetLastSpawnPoint()
{
	g_hLastSpawnPoint = nullptr;
}

void CBasePlayer::RequestHudReset()
{
	g_bHudResetRequested = true;
}

int CBasePlayer::UserId() const
{
	return engine ? engine->GetPlayerUserId(GetEdict()) : -1;
}

const char *CBasePlayer::NetworkIdText()
{
	const char *id = engine ? engine->GetPlayerNetworkIDString(GetEdict()) : nullptr;
	V_CopyString(m_szNetworkIDString, id ? id : "", sizeof(m_szNetworkIDString));
	return m_szNetworkIDString;
}

// ----------------------------------------------------------------------
// Spawning.

void CBasePlayer::SpawnEntity()
{
	SetClassnameText("player");
	SpawnShared();

	StoreSimulatedEveryTick(true);
	StoreAnimatedEveryTick(true);

	const int armor = SpawnArmorValue();
	if (armor != m_ArmorValue)
		SetArmorValue(armor);

	ClearOrSetEngineFlagBit25(false);
	if (m_iMaxHealth != m_iHealth)
		m_iMaxHealth = m_iHealth;

	// The flag word is rebuilt from scratch and only the fake client bit survives. Ducking, frozen
	// and god mode are gone after this, which is why a locked player is locked again further down.
	const int fakeClient = m_fFlags & FL_FAKECLIENT;
	m_fFlags = FL_CLIENT | fakeClient | FL_AIMTARGET;

	// Twelve seconds of air from now: a spawn at time 100 gives 112.
	m_AirFinished = gpGlobals->m_flCurTime + 12.0f;
	m_nDrownDmgRate = 2;

	AndEffects(EF_NOSHADOW);

	m_DmgTake = 0.0f;
	m_DmgSave = 0.0f;
	m_bitsHUDDamage = -1;
	m_bitsDamageType = 0;
	m_afPhysicsFlags = 0;

	SetFieldOfView(this, 0, 0.0f);

	m_flNextDecalTime = 0.0f;
	m_flTimeStepSound = 0.0f;
	m_flgeigerDelay = gpGlobals->m_flCurTime + 2.0f;
	m_flFieldOfView = 0.766f;
	m_vecAdditionalPVSOrigin = Vector(0.0f, 0.0f, 0.0f);
	m_vecCameraPVSOrigin = Vector(0.0f, 0.0f, 0.0f);

	// The HUD flag is set once, in the first UpdateClientData, so the default team is given on the
	// first spawn and later spawns keep the player's team.
	if (!m_fGameHUDInitialized && g_pGameRules)
		g_pGameRules->DefaultTeamForPlayer(this);
	if (g_pGameRules)
		g_pGameRules->PlacePlayerAtSpawnPoint(this);

	StoreNetworked(m_Local.m_bDucked, false);
	StoreNetworked(m_Local.m_bDucking, false);
	if (const CViewVectors *view = GameViewVectors())
		AssignViewOffset(view->m_vView);

	PrecacheAssets();

	m_bitsDamageType = 0;
	m_bitsHUDDamage = -1;
	SetUnderwaterSound(false);

	m_iTrain = TRAIN_NEW;
	m_HackedGunPos = Vector(0.0f, 32.0f, 0.0f);

	if (CSoundEnt::ClientReservedSoundIndex(GetEdict()) == -1)
		Msg("Couldn't alloc player sound slot!\n");

	SetThinkContext(nullptr, 0.0f, nullptr);
	m_fInitHUD = true;
	m_fWeapon = false;
	// No armor value is expected to equal -1, so the next UpdateClientData sees a difference and
	// sends the battery, even when the armor is 0.
	m_iClientBattery = -1;
	m_lastx = 0;
	m_lasty = 0;
	m_lastNavArea = nullptr;
	if (g_pNavMesh)
		g_pNavMesh->ClearPlayerCounts();

	MarkEdictChanged();
	m_szLastPlaceName[0] = '\0';

	if (enginesound)
	{
		CSingleUserRecipientFilter filter(this);
		enginesound->SetPlayerDSP(filter, 0, false);
	}

	MakeViewModel(0);

	StoreCollisionGroup(COLLISION_GROUP_PLAYER);

	// The lock's flag bits were lost when m_fFlags was rebuilt, so LockInPlace sets them again. It
	// also runs UpdateClientData, which may send the HUD reset before the spawn has finished.
	if (m_iPlayerLocked)
	{
		m_iPlayerLocked = 0;
		LockInPlace();
	}

	if (TeamNumber() == TEAM_SPECTATOR)
		StartObserving(m_iObserverLastMode);
	else
		StopObserving();
	StopReplay();

	UTIL_FadeScreenOfPlayer(this, 0, 0, 0, 255, 0.0f, 0.0f, 0x11);

	if (g_pGameRules)
		g_pGameRules->EquipSpawnedPlayer(this);

	SetLaggedMovement(1.0f);
	m_vecSmoothedVelocity = Vector(0.0f, 0.0f, 0.0f);

	SetupPhysicsShadow();

	// Fired last, so listeners find the player placed, equipped and with its physics shadow set
	// up.
	if (IGameEvent *event = CreatePlayerEvent("player_spawn", this))
		gameeventmanager->FireEvent(event);
}

// Chooses by game mode: cooperative points in turn, a random free deathmatch point, or the level's
// start. The first two fall through to the level's start when they find nothing, and the world
// entity is the last resort. Every point chosen is remembered for the next call.
CBaseEntity *CBasePlayer::PickSpawnPoint()
{
	CBaseEntity *spot = nullptr;
	CBaseEntity *last = g_hLastSpawnPoint.Get();

	if (g_pGameRules && g_pGameRules->IsCooperativeGame())
	{
		// There is no wrap here: the search goes on after the last point and gives null at the end
		// of the list. Then info_player_start is tried from the same place, and after that the
		// common path below.
		spot = gEntList.FindEntityOfClass(last, "info_player_coop");
		if (!spot)
			spot = gEntList.FindEntityOfClass(last, "info_player_start");
		if (spot)
		{
			g_hLastSpawnPoint = spot;
			return spot;
		}
	}
	else if (g_pGameRules && g_pGameRules->IsDeathmatchGame())
	{
		// One to five steps on from the last point used. With points A, B, C, the last being A,
		// four steps go B, C, A and end on B. The candidate is null only if the level has no such
		// point.
		CBaseEntity *candidate = last;
		for (int steps = RandomInt(1, 5); steps > 0; --steps)
			candidate = NextOfClassWrapping(candidate, "info_player_deathmatch");

		if (candidate)
		{
			CBaseEntity *first = candidate;
			do
			{
				// A point at exactly the world origin is passed over, even if it is free. The loop
				// ends when it comes round to the first candidate.
				if (g_pGameRules->IsSpawnPointFree(candidate, this) &&
					candidate->CurrentAbsOrigin() != Vector(0.0f, 0.0f, 0.0f))
				{
					g_hLastSpawnPoint = candidate;
					return candidate;
				}
				candidate = NextOfClassWrapping(candidate, "info_player_deathmatch");
			} while (candidate && candidate != first);

			// Every point is taken: the first candidate anyway, and whoever
			// stands there makes room.
			CBaseEntity *world = WorldEntityOrNone();
			const Vector origin = first->CurrentAbsOrigin();
			for (CBaseEntity *other = gEntList.FindEntityInSphere(nullptr, origin, 128.0f); other;
				 other = gEntList.FindEntityInSphere(other, origin, 128.0f))
			{
				// The spawning player may itself stand within the 128 units, so it is left out of
				// the 300 points of damage.
				if (other->IsPlayerClass() && other != this)
				{
					CTakeDamageInfo info;
					info.Assign(world, world, 300.0f, 0);
					other->TakeDamage(info);
				}
			}
			g_hLastSpawnPoint = first;
			return first;
		}
	}

	const char *startSpot = gpGlobals->m_pszStartSpot;
	// A named start is looked up by name alone. If the name matches nothing, the search for
	// info_player_start is not tried and the world entity is returned with the warning.
	if (startSpot && startSpot[0])
	{
		spot = gEntList.FindEntityNamed(nullptr, startSpot);
	}
	else
	{
		for (CBaseEntity *start = gEntList.FindEntityOfClass(nullptr, "info_player_start"); start;
			 start = gEntList.FindEntityOfClass(start, "info_player_start"))
		{
			// The first start with the master flag wins; without one, the first start in the list
			// is used.
			if (start->m_spawnflags & SF_PLAYER_START_MASTER)
			{
				spot = start;
				break;
			}
		}
		if (!spot)
			spot = gEntList.FindEntityOfClass(nullptr, "info_player_start");
	}

	if (spot)
	{
		g_hLastSpawnPoint = spot;
		return spot;
	}
	Warning("PutClientInServer: no info_player_start on level\n");
	return WorldEntityOrNone();
}

void CBasePlayer::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	AimTargetList_Rebuild();
	AssignDriveDirection(0);
}

int CBasePlayer::RestoreState(IRestore &restore)
{
	const int status = BaseClass::RestoreState(restore);
	if (!status)
		return status;

	SaveRestoreGameInfo *info = restore.GetGameSaveRestoreInfo();
	// Without a landmark the saved position has no meaning in this level, so the player goes to a
	// spawn point, one unit up to clear the floor.
	if (info && !info->fUseLandmark)
	{
		const char *landmark = gpGlobals->m_pszStartSpot ? gpGlobals->m_pszStartSpot : "";
		Msg("No Landmark:%s\n", landmark);
		if (CBaseEntity *spot = PickSpawnPoint())
		{
			SetAbsoluteOrigin(spot->CurrentAbsOrigin() + Vector(0.0f, 0.0f, 1.0f));
			AssignLocalAngles(spot->GetLocalAngles());
		}
	}

	pl.v_angle.z = 0.0f;
	AssignLocalAngles(pl.v_angle);
	pl.fixangle = FIXANGLE_ABSOLUTE;
	// This is the bit the physics shadow code tests as kPhysicsFlagOnBarnacle; a restored player
	// starts with it cleared.
	m_afPhysicsFlags &= ~0x10;

	const CViewVectors *view = GameViewVectors();
	if (m_fFlags & FL_DUCKING)
	{
		if (view)
		{
			// Lifts a ducked player out of solid one unit at a time. Sunk 3 units deep, three
			// traces fail and the fourth is clear, so the origin rises by 3. After 18 failed tries
			// the player is left 18 units higher and the restore goes on.
			for (int attempt = 0; attempt < 18; ++attempt)
			{
				CTraceResult trace;
				const Vector origin = CurrentAbsOrigin();
				UTIL_TraceHullIgnore(origin, origin, view->m_vDuckHullMin, view->m_vDuckHullMax, MASK_PLAYERSOLID, this,
					COLLISION_GROUP_PLAYER, &trace);
				if (!trace.m_bStartSolid)
					break;
				SetAbsoluteOrigin(origin + Vector(0.0f, 0.0f, 1.0f));
			}
			SetCollisionBounds(view->m_vDuckHullMin, view->m_vDuckHullMax);
		}
		StoreNetworked(m_Local.m_bDucked, true);
	}
	else
	{
		StoreNetworked(m_Local.m_bDucked, false);
		if (view)
			SetCollisionBounds(view->m_vHullMin, view->m_vHullMax);
	}
	// Comes after the origin and flags are settled, because the shadows are made at the current
	// origin and FL_DUCKING picks the live hull.
	SetupPhysicsShadow();
	return status;
}

void CBasePlayer::PrecachePlayerSounds()
{
	static const char *const sounds[] = {"Player.FallGib", "Player.Death", "Player.PlasmaDamage",
		"Player.SonicDamage", "Player.DrownStart", "Player.DrownContinue", "Player.Wade",
		"Player.AmbientUnderWater"};
	for (const char *sound : sounds)
		PrecacheScriptSound(sound);
}

void CBasePlayer::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	PrecachePlayerSounds();
	if (enginesound)
		enginesound->PrecacheSentenceGroup("HEV");

	m_flgeigerRange = 1000.0f;
	m_igeigerRangePrev = 1000;
	m_iClientBattery = -1;
	m_iUpdateTime = 5;
	if (g_bHudResetRequested)
		m_fInitHUD = true;
}

// ----------------------------------------------------------------------
// Teams and counts.

void CBasePlayer::ChangeTeam(int team)
{
	if (!TeamByIndex(team))
	{
		Warning("CBasePlayer::ChangeTeam( %d ) - invalid team index.\n", team);
		return;
	}
	if (team == TeamNumber())
		return;

	// Sent before the change, while TeamNumber() still gives the old team for "oldteam".
	if (IGameEvent *event = CreatePlayerEvent("player_team", this))
	{
		event->SetInt("team", team);
		event->SetInt("oldteam", TeamNumber());
		event->SetBool("disconnect", IsDisconnecting());
		gameeventmanager->FireEvent(event);
	}

	if (CTeam *current = TeamEntity())
		current->RemovePlayer(this);
	// Unassigned players are on no team's list, so for that team the player is only removed from
	// the old one.
	if (team != TEAM_UNASSIGNED)
		TeamByIndex(team)->AddPlayer(this);
	BaseClass::ChangeTeam(team);
}

void CBasePlayer::ResetFragCount()
{
	m_iFrags = 0;
	// Adding zero changes nothing but copies the count into pl.frags, so the two stay equal.
	AddFrags(0);
}

// Counts are held to the int range: a map's "points" key may be any number.
void CBasePlayer::AddFrags(int amount)
{
	// The sum is made in double, which holds any sum of two ints exactly. 2147483647 plus 1 is
	// then held at the limit instead of overflowing.
	m_iFrags = ClampToInt(static_cast<double>(m_iFrags) + amount);
	pl.frags = m_iFrags;
}

void CBasePlayer::ResetDeathCount()
{
	m_iDeaths = 0;
	AddDeaths(0);
}

void CBasePlayer::AddDeaths(int amount)
{
	m_iDeaths = ClampToInt(static_cast<double>(m_iDeaths) + amount);
	pl.deaths = m_iDeaths;
}

void CBasePlayer::AddPoints(int amount, bool allowNegative)
{
	// Unless negative scores are allowed, a loss stops at zero: with 3 frags, -5 becomes -3. A
	// player already below zero loses nothing more.
	if (amount < 0 && !allowNegative)
	{
		if (m_iFrags < 0)
			return;
		if (amount < -m_iFrags)
			amount = -m_iFrags;
	}
	AddFrags(amount);
}

void CBasePlayer::AddPointsToTeam(int amount)
{
	if (CTeam *team = TeamEntity())
		team->AddScore(amount);
}

// ----------------------------------------------------------------------
// The client's HUD state.

void CBasePlayer::UpdateClientData()
{
	// The reliable filter to this player's client is made when the first
	// message goes out: most ticks send none, and a steady tick allocates
	// nothing.
	std::optional<CSingleUserRecipientFilter> toClient;
	auto filter = [&]() -> CSingleUserRecipientFilter & {
		if (!toClient)
		{
			toClient.emplace(this);
			toClient->UseReliableStream();
		}
		return *toClient;
	};

	if (m_fInitHUD)
	{
		m_fInitHUD = false;
		g_bHudResetRequested = false;
		UserMessageBegin(filter(), "ResetHUD");
		WRITE_BYTE(0);
		FinishUserMessage();

		// The block inside runs once for the player, while the reset and FirePlayerSpawn around it
		// run for each request.
		if (!m_fGameHUDInitialized)
		{
			if (g_pGameRules)
				g_pGameRules->InitPlayerHud(this);
			OnHudInitialised();
			m_fGameHUDInitialized = true;
			if (g_pGameRules && g_pGameRules->IsMultiplayerGame())
				CGamePlayerManager::FirePlayerJoin(this);
		}
		CGamePlayerManager::FirePlayerSpawn(this);
	}

	// The level's world, kept by the world itself (no type test of edict 0's
	// entity at every update).
	if (CWorld *world = CurrentWorldEntity(); world && world->GetDisplayTitle())
	{
		UserMessageBegin(filter(), "GameTitle");
		FinishUserMessage();
		world->SetDisplayTitle(false);
	}

	if (m_ArmorValue != m_iClientBattery)
	{
		// Recorded before the message is looked up, so a game without a "Battery" message does not
		// look for it again until the armor changes.
		m_iClientBattery = m_ArmorValue;
		if (g_pUserMessageRegistry && g_pUserMessageRegistry->FindUserMessageIndex("Battery") != -1)
		{
			UserMessageBegin(filter(), "Battery");
			WRITE_SHORT(m_ArmorValue);
			FinishUserMessage();
		}
	}

	SendTrainStatus();

	// Every carried weapon takes its state (in hand, on target, carried);
	// an empty slot's handle is passed over without a lookup.
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		if (!m_hMyWeapons[i].IsValid())
			continue;
		if (CBaseCombatWeapon *weapon = m_hMyWeapons[i].Get())
			weapon->UpdateCarriedState();
	}

	// Poisoned shows while part of the poison damage is still to be given back and health is under
	// 100. With 30 taken, 10 restored and health 80 it is true; at 30 restored it turns false.
	StoreNetworked(m_Local.m_bPoisoned,
		(m_bitsDamageType & DMG_POISON) != 0 && m_nPoisonRestored < m_nPoisonDmg && m_iHealth < 100);

	if (g_pGameRules)
		g_pGameRules->OnPlayerSpawnUpdate(this);
}

void CBasePlayer::ForceClientUpdate()
{
	// These values make the update that follows send the HUD reset and the battery again, whatever
	// was sent before.
	m_bitsHUDDamage = 0xC0;
	m_iClientBattery = -1;
	m_fWeapon = false;
	m_fInitHUD = true;
	UpdateClientData();
	RestartActiveAmbientSounds();
}

void CBasePlayer::LockInPlace()
{
	m_fFlags |= FL_LOCKED_BITS;
	StoreMoveType(MOVETYPE_NONE);
	m_iPlayerLocked = 1;
	UpdateClientData();
}

void CBasePlayer::UnlockFromPlace()
{
	// Without a lock nothing may change, or a call on an observer would put it into walking. A
	// locked player gets MOVETYPE_WALK back, whatever its move type was before the lock.
	if (!m_iPlayerLocked)
		return;
	m_fFlags &= ~FL_LOCKED_BITS;
	StoreMoveType(MOVETYPE_WALK);
	m_iPlayerLocked = 0;
}
