#include "server/game/zyrbot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/traces.h"
#include "game_shared/player/viewvectors.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/game/gamerules.h"
#include "server/player/basecombatweapon.h"
#include "server/player/movehelperserver.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(zyr_bot, CZYRBot);

ConVar bot_forcefireweapon("bot_forcefireweapon", "", 0, "Force bots with the specified weapon to fire.");
ConVar bot_forceattack2("bot_forceattack2", "0", 0, "When firing, use attack2.");
ConVar bot_forceattackon("bot_forceattackon", "0", 0, "When firing, don't tap fire, hold it down.");
ConVar bot_flipout("bot_flipout", "0", 0, "When on, all bots fire their guns.");
// Kept for the console: no bot reads it.
ConVar bot_changeclass("bot_changeclass", "0", 0, "Force all bots to change to the specified class.");
ConVar bot_mimic("bot_mimic", "0", 0, "Bot uses usercmd of player by index.");
ConVar bot_mimic_yaw_offset("bot_mimic_yaw_offset", "0", 0, "Offsets the bot yaw.");
ConVar bot_sendcmd("bot_sendcmd", "", 0, "Forces bots to send the specified command.");
ConVar bot_crouch("bot_crouch", "0", 0, "Bot crouches");
ConVar bot_class("bot_class", "0", 0, "");
ConVar bot_var("bot_var", "0", 0, "");

namespace
{
// Most bots one "bot_add" makes.
constexpr int kMaxBotsPerAdd = 16;
// A bot at full health walks at this speed.
constexpr float kWalkSpeed = 600.0f;
constexpr int kFullHealth = 100;
// Wall avoidance: tries, turn step (degrees), how long a clear heading is
// kept, the probe's length and height.
constexpr int kTurnTries = 24;
constexpr float kTurnStep = 15.0f;
constexpr float kHeadingTime = 2.0f;
constexpr float kProbeLength = 10.0f;
constexpr float kProbeHeight = 36.0f;
// "bot_flipout" 2: the jitter stays within this many degrees of the heading.
constexpr float kJitterLimit = 15.0f;
// The longest "bot_sendcmd" text run.
constexpr int kMaxSentCommand = 256;

int g_nBotCount = 1;

void CreateBotPlayer(ServerEdict *edict, const char *name)
{
	if (!engine || !edict)
		return;
	// The client's edict is already the engine's: the bot takes it.
	ReserveEdictForNextEntity(edict);
	CBasePlayer *player = ToBasePlayer(CreateEntityByName("zyr_bot"));
	if (!player)
		return;
	char shortName[32];
	V_CopyString(shortName, name ? name : "", sizeof(shortName));
	player->SetPlayerName(shortName);
}

// The attack button of this frame: held with "bot_forceattackon", else at
// random; the secondary attack with "bot_forceattack2".
void AddAttack(CUserCmd &command)
{
	if (bot_forceattackon.GetInt() != 0 || RandomFloat(0.0f, 1.0f) > 0.5f)
		command.buttons |= bot_forceattack2.GetInt() != 0 ? IN_ATTACK2 : IN_ATTACK;
}

void AvoidWalls(CZYRBot *bot)
{
	QAngle angles = bot->GetLocalAngles();
	const CViewVectors *vectors = g_pGameRules ? g_pGameRules->PlayerViewVectors() : nullptr;
	const float now = gpGlobals->m_flCurTime;
	for (int attempt = 0; attempt < kTurnTries; ++attempt)
	{
		Vector forward;
		AnglesToVectors(angles, &forward, nullptr, nullptr);
		const Vector start = bot->CurrentAbsOrigin() + Vector(0.0f, 0.0f, kProbeHeight);
		const Vector hullMins = vectors ? vectors->m_vHullMin : Vector(0, 0, 0);
		const Vector hullMaxs = vectors ? vectors->m_vHullMax : Vector(0, 0, 0);
		CTraceResult trace;
		UTIL_TraceHullIgnore(start, start + forward * kProbeLength, hullMins, hullMaxs, MASK_PLAYERSOLID, bot, 0,
			&trace);
		// The probe's box, swept as far as it went, in yellow.
		if (r_visualizetraces.GetInt() != 0)
			DebugDraw::SweptBox(trace.m_vecStart, trace.m_vecEnd, hullMins, hullMaxs, QAngle(0, 0, 0), 255, 255, 0, 0,
				-1.0f);
		if (trace.m_flFraction == 1.0f && now < bot->m_flNextTurnTime)
			break;
		angles.y = NormalizeAngle180(angles.y + (bot->m_bTurnNegative ? -kTurnStep : kTurnStep));
		bot->m_flNextTurnTime = now + kHeadingTime;
		bot->m_bTurnNegative = RandomInt(0, 1) != 0;
		bot->m_angBaseAngles = angles;
		bot->m_angJitterAngles = angles;
	}
	bot->AssignLocalAngles(angles);
}

void ChooseStrafe(CZYRBot *bot)
{
	const float now = gpGlobals->m_flCurTime;
	if (now < bot->m_flNextStrafeTime)
		return;
	bot->m_flNextStrafeTime = now + 1.0f;
	bot->m_flSideSpeed = RandomInt(0, 5) == 0 ? RandomFloat(0.0f, 2.0f) * 1200.0f - 600.0f : 0.0f;
	bot->m_bBackwards = RandomInt(0, 20) == 0;
}

// "bot_forcefireweapon": a carried weapon of that class is fired when it is
// out, else taken out.
void ForceFireWeapon(CZYRBot *bot, CUserCmd &command)
{
	const char *classname = bot_forcefireweapon.GetString();
	if (!classname || !*classname)
		return;
	CBaseCombatWeapon *weapon = bot->FindWeaponByName(classname);
	if (!weapon)
		return;
	if (bot->ActiveWeapon() == weapon)
		AddAttack(command);
	else
		bot->SwitchToWeapon(weapon);
}

// "bot_sendcmd": the first bot to run in a frame sends it, and it is spent.
void SendCommand(CZYRBot *bot)
{
	const char *text = bot_sendcmd.GetString();
	if (!text || !*text)
		return;
	char sent[kMaxSentCommand];
	V_CopyString(sent, text, sizeof(sent));
	bot_sendcmd.SetStringValue("");
	bot->ClientCommand(sent);
}

// "bot_mimic": the command of a human in that client slot, if there is one.
bool Mimic(CZYRBot *bot, CUserCmd &command)
{
	const int index = bot_mimic.GetInt();
	if (index <= 0 || !gpGlobals || index > gpGlobals->m_nMaxClients)
		return false;
	CBasePlayer *model = ToBasePlayer(UTIL_PlayerAtIndex(index));
	if (!model)
		return false;
	command = model->LastUserCmd();
	// An offset that is no finite number ("nan", "inf") would turn the
	// bot's view and then its movement into no numbers at all: none.
	const float yawOffset = bot_mimic_yaw_offset.GetFloat();
	if (std::isfinite(yawOffset))
		command.viewangles.y += yawOffset;
	if (bot_crouch.GetInt() != 0)
		command.buttons |= IN_DUCK;
	return true;
}

void OwnLogic(CZYRBot *bot, CUserCmd &command)
{
	command.sidemove = bot->m_flSideSpeed;
	const bool frozen = (bot->GetEngineFlags() & EFL_BOT_FROZEN) != 0;
	if (bot->m_lifeState == 0 && bot->CollisionProp()->SolidKind() == SOLID_BBOX)
	{
		if (!frozen && bot->m_iHealth == kFullHealth)
		{
			command.forwardmove = bot->m_bBackwards ? -kWalkSpeed : kWalkSpeed;
			if (bot->m_flSideSpeed != 0.0f)
				command.forwardmove *= RandomFloat(0.1f, 1.0f);
			AvoidWalls(bot);
			ChooseStrafe(bot);
		}
		ForceFireWeapon(bot, command);
		SendCommand(bot);
	}
	else if (bot->m_lifeState != 0 && RandomInt(0, 100) > 80)
	{
		// Dead: now and then the buttons are let go or jump is pressed, so
		// the dead state sees a release and a press.
		if (RandomInt(0, 1) == 0)
			command.buttons = 0;
		else
			command.buttons |= IN_JUMP;
	}
}
} // namespace

CBasePlayer *CreateBot(bool frozen)
{
	char name[32];
	snprintf(name, sizeof(name), "Bot%02i", g_nBotCount);
	SetPlayerCreationHook(CreateBotPlayer);
	ServerEdict *edict = engine ? engine->CreateFakeClient(name) : nullptr;
	SetPlayerCreationHook(nullptr);
	CBasePlayer *player = edict ? ToBasePlayer(EntityFromEdict(edict)) : nullptr;
	if (!player)
	{
		Msg("Failed to create Bot.\n");
		return nullptr;
	}
	player->ClearEntityFlags();
	player->AddEntityFlags(FL_CLIENT | FL_FAKECLIENT);
	if (frozen)
		player->AddEngineFlags(EFL_BOT_FROZEN);
	player->ChangeTeam(TEAM_UNASSIGNED);
	player->StripAllItems(true);
	player->SpawnEntity();
	++g_nBotCount;
	return player;
}

void RunBots()
{
	for (int slot = 1; gpGlobals && slot <= gpGlobals->m_nMaxClients; ++slot)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(slot));
		if (player && player->IsFakeClientPlayer())
		{
			if (CZYRBot *bot = dynamic_cast<CZYRBot *>(player))
				BotThink(bot);
		}
	}
}

void BotThink(CZYRBot *bot)
{
	if (!bot || !gpGlobals)
		return;
	bot->AddEntityFlags(FL_FAKECLIENT);
	CUserCmd command;
	if (!Mimic(bot, command))
	{
		OwnLogic(bot, command);
		if (bot_flipout.GetInt() >= 1 && bot->m_lifeState == 0)
		{
			AddAttack(command);
			if (bot_flipout.GetInt() >= 2)
			{
				QAngle &jitter = bot->m_angJitterAngles;
				const QAngle &base = bot->m_angBaseAngles;
				jitter.x += RandomFloat(-1.0f, 1.0f);
				jitter.y += RandomFloat(-1.0f, 1.0f);
				jitter.z += RandomFloat(-1.0f, 1.0f);
				jitter.x = std::clamp(jitter.x, base.x - kJitterLimit, base.x + kJitterLimit);
				jitter.y = std::clamp(jitter.y, base.y - kJitterLimit, base.y + kJitterLimit);
				jitter.z = 0.0f;
				bot->AssignLocalAngles(jitter);
			}
		}
		command.viewangles = bot->GetLocalAngles();
		command.upmove = 0.0f;
		command.impulse = 0;
	}
	RunBotCommand(bot, command);
}

void RunBotCommand(CZYRBot *bot, CUserCmd &command)
{
	const float frameTime = gpGlobals->m_flFrameTime;
	const float curTime = gpGlobals->m_flCurTime;
	// The bot's frame is the server's: its command runs at the current time.
	bot->SetTickBaseFromTime(curTime + frameTime - frameTime);
	IMoveHelperServer *helper = GetServerMoveHelper();
	helper->SetHostPlayer(bot);
	bot->RunUserCommand(&command, helper);
	bot->SetLastUserCmd(command);
	gpGlobals->m_flFrameTime = frameTime;
	gpGlobals->m_flCurTime = curTime;
	helper->SetHostPlayer(nullptr);
}

namespace
{
// "bot_add [-count N] [-frozen]".
void BotAddCommand()
{
	int count = 1;
	bool frozen = false;
	const int argc = engine ? engine->Cmd_Argc() : 0;
	for (int i = 1; i < argc; ++i)
	{
		const char *word = engine->Cmd_Argv(i);
		if (!V_CompareNoCase(word, "-count") && i + 1 < argc)
			count = atoi(engine->Cmd_Argv(++i));
		else if (!V_CompareNoCase(word, "-frozen"))
			frozen = true;
	}
	count = std::clamp(count, 1, kMaxBotsPerAdd);
	for (int i = 0; i < count; ++i)
		CreateBot(frozen);
}

ConCommand bot_add("bot_add", BotAddCommand, "Add a bot.", FCVAR_CHEAT);
} // namespace
