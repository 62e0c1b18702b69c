/*
 * Keeps the one current game rules object and supplies its default behaviour. InitGameRules
 * deletes the old object, looks up a creation function by class name in a list that registration
 * objects link themselves into, runs it and publishes the name in a string table, which must have
 * been created before. While the rules run, thinking updates voice chat and follows the "skill"
 * variable, and the end of a frame applies damage still pending. A proxy entity, sent to every
 * client, is marked changed when the rules report a change. The rest answers questions about
 * spawning, items, ammunition and player names.
 */
#include "server/game/gamerules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/icvar.h"
#include "game_shared/physics/collisiongroups.h"
#include "engine/iengineserver.h"
#include "engine/inetworkstringtable.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/player/ammodef.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "engine/edict.h"
#include "server/game/voicemanager.h"
#include "server/player/baseplayer.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "game_shared/util/tracefilter.h"
#include "engine/igameevents.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

// Set by the CGameRules constructor and cleared by its destructor; null whenever no rules exist,
// so users test it first.
CGameRules *g_pGameRules = nullptr;

namespace
{
// Head of the registration list. It is initialised to a constant, so it is already null before any
// static registration object is constructed, whatever the order of the source files.
GameRulesRegistration *g_pGameRulesRegistrations = nullptr;
INetworkStringTable *g_pGameRulesCreationTable = nullptr;
const char kGameRulesCreationTable[] = "GameRulesCreation";

// Skill levels and the current one.
constexpr int kSkillEasy = 1;
constexpr int kSkillHard = 3;
// Stays within 1 to 3, because ChangeSkillLevel is the only writer and clamps. It lives outside
// the rules object and so keeps its value when the rules are replaced.
int g_iSkillLevel = kSkillEasy;
} // namespace

namespace
{
const char *ClassnameOf(const CBaseEntity *entity)
{
	return entity ? entity->GetClassname() : "";
}

// The tall boxes start at z 0, so they are measured from the feet: 32 units wide and 72 or 36
// high. The last box is a cube of 20 units centred on its origin.
const CViewVectors g_DefaultViewVectors(Vector(0, 0, 64), Vector(-16, -16, 0), Vector(16, 16, 72),
	Vector(-16, -16, 0), Vector(16, 16, 36), Vector(0, 0, 28), Vector(-10, -10, -10), Vector(10, 10, 10),
	Vector(0, 0, 14));
} // namespace

CGameRules::CGameRules() : CAutoGameSystemPerFrame("CGameRules")
{
	// The object publishes itself here, which is how InitGameRules learns that a creation function
	// succeeded.
	g_pGameRules = this;
	GetVoiceGameMgr()->Init(GameVoiceRules(), gpGlobals ? gpGlobals->m_nMaxClients : 0);
	ResetMultiDamage();
}

CGameRules::~CGameRules()
{
	// Clears the pointer only while it is still this object's, so destroying older rules after
	// newer ones were made leaves the newer ones in place.
	if (g_pGameRules == this)
		g_pGameRules = nullptr;
}

bool CGameRules::CollisionGroupsCollide(int groupA, int groupB)
{
	return CollisionGroupPairCollides(groupA, groupB);
}

const CViewVectors *CGameRules::PlayerViewVectors()
{
	return &g_DefaultViewVectors;
}

// A target still set at the end of the frame means damage was gathered but not applied. It is
// reported and then applied, so it is neither lost nor mixed into the next frame's damage.
void CGameRules::FinishFrame()
{
	CBaseEntity *target = g_MultiDamage.TargetEntity();
	if (!target)
		return;
	Warning("Unapplied multidamage left in the system:\nTarget: %s\nInflictor: %s\nAttacker: %s\nDamage: %.2f\n",
		ClassnameOf(target), ClassnameOf(g_MultiDamage.InflictorEntity()), ClassnameOf(g_MultiDamage.AttackerEntity()),
		static_cast<double>(g_MultiDamage.GetDamage()));
	ApplyPendingMultiDamage();
}

GameRulesRegistration::GameRulesRegistration(const char *className, CreateFn create)
	: m_pClassName(className), m_pfnCreate(create), m_pNext(g_pGameRulesRegistrations)
{
	// Each registration goes in front, so when two share a class name, the one constructed last is
	// found first.
	g_pGameRulesRegistrations = this;
}

void InitGameRules(const char *className)
{
	delete g_pGameRules;
	// The check after creation must see only a new object, so the pointer has to be null before
	// the creation function runs.
	g_pGameRules = nullptr;

	GameRulesRegistration *registration = g_pGameRulesRegistrations;
	// The comparison gives nonzero for different names, so the loop moves on until a match or the
	// end of the list. Case is ignored.
	while (registration && V_CompareNoCase(registration->m_pClassName, className ? className : ""))
		registration = registration->m_pNext;
	if (!registration)
	{
		Error("InitGameRules: missing gamerules class '%s' on the server", className ? className : "");
		return;
	}
	registration->m_pfnCreate();
	if (!g_pGameRules)
	{
		Error("InitGameRules: game rules entity (%s) not created", className);
		return;
	}
	// Done last, so rules that could not be created are not announced. The length counts the
	// terminating zero: a name of 6 characters is stored as 7 bytes.
	if (g_pGameRulesCreationTable)
		g_pGameRulesCreationTable->AddStringWithUserData("classname", static_cast<int>(strlen(className)) + 1, className);
}

void CreateGameRulesCreationTable()
{
	// Room for one entry is enough, as InitGameRules writes only "classname". Without the string
	// table interface the pointer is null and that write is skipped.
	g_pGameRulesCreationTable =
		networkstringtable ? networkstringtable->CreateStringTable(kGameRulesCreationTable, 1) : nullptr;
}

INetworkStringTable *GameRulesCreationTable()
{
	return g_pGameRulesCreationTable;
}

// ---------------------------------------------------------------------------
// Skill level.

ConVar skill("skill", "0", 0);

int CGameRules::CurrentSkillLevel()
{
	return g_iSkillLevel;
}

void CGameRules::ChangeSkillLevel(int level)
{
	// Out of range levels go to the nearest end: 0 becomes 1 and 7 becomes 3. The default "0" of
	// "skill" therefore means the easiest level.
	const int clamped = level < kSkillEasy ? kSkillEasy : (level > kSkillHard ? kSkillHard : level);
	if (clamped == g_iSkillLevel)
		return;
	// Stored before the notification, so a handler that asks for the current level gets the new
	// one. Thinking calls this repeatedly, and the early return above keeps the handler from
	// running without a change.
	g_iSkillLevel = clamped;
	SkillLevelChanged(clamped);
}

void CGameRules::ReloadSkillSettings(bool force)
{
	// The global "skill.cfg" marks the settings as loaded; while it exists, only a forced call
	// loads them again.
	if (!force && GlobalState_IndexOf("skill.cfg") >= 0)
		return;
	GlobalState_Add("skill.cfg", gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "", GLOBAL_ON);

	const ConVar *skillVar = g_pCVar ? g_pCVar->FindVar("skill") : nullptr;
	// Must come before the command is built, since the clamped level picks the file: level 2 gives
	// "exec skill2.cfg".
	ChangeSkillLevel(skillVar ? skillVar->GetInt() : kSkillEasy);

	char command[32];
	snprintf(command, sizeof(command), "exec skill%d.cfg\n", CurrentSkillLevel());
	if (engine)
	{
		engine->ServerCommand(command);
		// ServerCommand only queues the text. Executing the queue at once puts the settings in
		// force before this method returns.
		engine->ServerExecute();
	}
}

void CGameRules::RunBaseThink()
{
	GetVoiceGameMgr()->Update(gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);
	// Picks up a change of the variable made from the console at the next think.
	ChangeSkillLevel(skill.GetInt());
}

void CGameRules::Think()
{
	RunBaseThink();
}

// ---------------------------------------------------------------------------
// The rules proxy.

CGameRulesProxy *g_pGameRulesProxy = nullptr;

// No property at all: the client's table holds only its placeholder, so the
// base entity's state (origin, model, ...) would travel for nothing.
BEGIN_SEND_TABLE(DT_GameRulesProxy)
END_SEND_TABLE(DT_GameRulesProxy)

IMPLEMENT_SERVER_CLASS_RECORD(CGameRulesProxy, DT_GameRulesProxy)

CServerClassRecord *CGameRulesProxy::GetNetworkClass()
{
	return &g_CGameRulesProxy_ServerClass;
}

CGameRulesProxy::CGameRulesProxy()
{
	// A second proxy is a map fault; the newest is the one the rules use.
	if (g_pGameRulesProxy)
		Warning("A second game rules proxy was made; the newest is used\n");
	g_pGameRulesProxy = this;
}

CGameRulesProxy::~CGameRulesProxy()
{
	// An older proxy that goes away must not clear the pointer to the newer one.
	if (g_pGameRulesProxy == this)
		g_pGameRulesProxy = nullptr;
}

int CGameRulesProxy::RecomputeTransmitState()
{
	// The proxy has no meaningful place in the world, so it is sent regardless of what a client
	// can see.
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

int CGameRulesProxy::GetCapabilityFlags()
{
	// Removes the capability of crossing a level change, so the proxy does not travel to the next
	// map.
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

void CGameRulesProxy::NotifyStateChanged()
{
	if (g_pGameRulesProxy)
		g_pGameRulesProxy->MarkEdictChanged();
}

bool CGameRules::CanPlayerHaveAmmo(CBaseCombatCharacter *character, int ammoType)
{
	if (!character || ammoType < 0)
		return false;
	// Strictly less: with a maximum of 30, a character holding 29 may take more and one holding 30
	// may not.
	return character->AmmoCount(ammoType) < AmmoDefinitions()->MaxCarryOf(ammoType);
}

ConVar mp_flashlight("mp_flashlight", "0", FCVAR_NOTIFY);

bool CGameRules::AllowsFlashlight()
{
	return IsMultiplayerGame() ? mp_flashlight.GetInt() != 0 : true;
}

CBaseEntity *CGameRules::PlacePlayerAtSpawnPoint(CBasePlayer *player)
{
	CBaseEntity *spot = player->PickSpawnPoint();
	if (!spot)
		return nullptr;
	// One unit above the spot, so that the player's hull does not start in the floor.
	player->SetAbsoluteOrigin(spot->CurrentAbsOrigin() + Vector(0.0f, 0.0f, 1.0f));
	player->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	const QAngle angles = spot->GetLocalAngles();
	player->AssignLocalAngles(angles);
	const QAngle zero(0.0f, 0.0f, 0.0f);
	// Clears the view kick and its velocity, which would otherwise carry over from before the
	// spawn and tilt the new view.
	player->StoreNetworked(player->m_Local.m_vecPunchAngle, zero);
	player->StoreNetworked(player->m_Local.m_vecPunchAngleVel, zero);
	player->ForceViewAngles(angles);
	return spot;
}

bool CGameRules::IsSpawnPointFree(CBaseEntity *spot, CBasePlayer *player)
{
	// The spot itself may refuse the player; otherwise it is free when no other player is within
	// 128 units. The player being placed does not count, or standing near the spot would block its
	// own spawn.
	if (!spot->IsTriggeredBy(player))
		return false;
	for (CBaseEntity *other = gEntList.FindEntityInSphere(nullptr, spot->CurrentAbsOrigin(), 128.0f); other;
		 other = gEntList.FindEntityInSphere(other, spot->CurrentAbsOrigin(), 128.0f))
	{
		if (other->IsPlayerClass() && other != player)
			return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// Connections, commands, items and the level's core entities.

namespace
{
// The player resource is kept through the re-creation of the map entities.
constexpr int kEntityFlagKeepOnReset = 0x10;
// The item flag that keeps an item from coming back.
constexpr int kItemNoRespawn = 0x40000000;
constexpr float kItemRespawnDelay = 30.0f;
} // namespace

CBaseEntity *g_pPlayerResource = nullptr;

void CGameRules::CreateCoreEntities()
{
	g_pPlayerResource =
		CBaseEntity::CreateSpawned("player_manager", Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), nullptr);
	if (g_pPlayerResource)
		g_pPlayerResource->AddEntityFlags(kEntityFlagKeepOnReset);
}

float CGameRules::PlayerSpawnTime(CBasePlayer *player)
{
	// The current time means the player may spawn at once; no delay is added.
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

bool CGameRules::HandleClientCommand(const char *command, CBaseEntity *entity)
{
	CBasePlayer *player = ToBasePlayer(entity);
	// True means the command was handled here. An entity that is not a player gets false, as does
	// a command the voice manager does not take.
	return player && GetVoiceGameMgr()->ClientCommand(player, command);
}

void CGameRules::OnClientSettingsChanged(CBasePlayer *player)
{
	char newName[MAX_PLAYER_NAME_LENGTH];
	if (!ReadNameChange(player, newName, sizeof(newName)))
		return;
	// Names are printed as arguments, never used as formats: here, and on
	// the clients, which read the line as a parameter.
	const char *oldName = player->GetPlayerName();
	// Two names plus 32: the fixed words and the newline take 18 characters, which leaves room for
	// the terminating zero.
	char line[2 * MAX_PLAYER_NAME_LENGTH + 32];
	snprintf(line, sizeof(line), "%s changed name to %s\n", oldName, newName);
	UTIL_PrintToAllClients(HUD_PRINTTALK, "%s1", line);
	// Must run before SetPlayerName, because the event reads the old name from the player;
	// afterwards both names in it would be the same.
	FirePlayerChangeName(player, newName);
	player->SetPlayerName(newName);
}

const char *FindCommandArgument(const char *name)
{
	if (!engine || !name)
		return nullptr;
	const int count = engine->Cmd_Argc();
	for (int i = 1; i < count; ++i)
	{
		if (V_CompareNoCase(engine->Cmd_Argv(i), name))
			continue;
		// The word after the first match is its value. A name that comes last gives an empty text,
		// which differs from the null returned when the name is absent.
		return i + 1 < count ? engine->Cmd_Argv(i + 1) : "";
	}
	return nullptr;
}

int CommandArgumentInt(const char *name, int defaultValue)
{
	const char *value = FindCommandArgument(name);
	// The default applies only when the name is absent; a name given without a value yields 0.
	return value ? atoi(value) : defaultValue;
}

// True only for a real change of name, but not a pure query: a nameless player is given its name
// here. The buffer is left untouched only when the player or the engine is missing.
bool CGameRules::ReadNameChange(CBasePlayer *player, char *newName, int size)
{
	if (!player || !engine)
		return false;
	// The client's setting, cut to the player's name length.
	V_CopyString(newName, engine->GetClientConVarValue(player->EntityIndex(), "name"), size);
	const char *oldName = player->GetPlayerName();
	// A player without a name is one a saved game brought back (the name
	// is the client's, not saved with the player): it takes its client's
	// name as it is, which is no change of name.
	if (!oldName[0])
	{
		player->SetPlayerName(newName);
		return false;
	}
	// Case counts, so going from "Bob" to "bob" is a change.
	return strcmp(oldName, newName) != 0;
}

void FirePlayerChangeName(CBasePlayer *player, const char *newName)
{
	if (!gameeventmanager)
		return;
	if (IGameEvent *event = gameeventmanager->CreateEvent("player_changename"))
	{
		event->SetInt("userid", player->UserId());
		event->SetString("oldname", player->GetPlayerName());
		event->SetString("newname", newName);
		// Firing hands the event over to the manager, so it must not be used or freed here
		// afterwards.
		gameeventmanager->FireEvent(event);
	}
}

int CGameRules::ItemRespawnMode(CBaseEntity *item)
{
	return (item->m_spawnflags & kItemNoRespawn) ? 6 : 5;
}

float CGameRules::ItemRespawnTime(CBaseEntity *item)
{
	// A point in game time, not a duration: asked at 100 seconds, it answers 130.
	return gpGlobals->m_flCurTime + kItemRespawnDelay;
}

Vector CGameRules::ItemRespawnOrigin(CBaseEntity *item)
{
	return item->CurrentAbsOrigin();
}

QAngle CGameRules::ItemRespawnAngles(CBaseEntity *item)
{
	return item->CurrentAbsAngles();
}

bool CGameRules::CanPlayerHaveAmmoNamed(CBaseCombatCharacter *character, const char *ammoName)
{
	// A missing name becomes index -1, which CanPlayerHaveAmmo refuses.
	return CanPlayerHaveAmmo(character, ammoName ? AmmoDefinitions()->FindAmmoIndex(ammoName) : -1);
}

float CGameRules::TraceWeaponMotion(CBaseEntity *weapon, const Vector &start, const Vector &end, unsigned int mask,
	CTraceResult *trace)
{
	UTIL_TraceEntityHull(weapon, start, end, mask, trace);
	// The result is constant and says nothing about how far the sweep got; callers read that from
	// the trace.
	return 1.0f;
}
