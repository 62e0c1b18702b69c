// The players' developer console commands: "buddha", "give", "fov",
// "setmodel", "noclip", "god", "notarget", "setpos", "setang" and "hurtme".
// Each acts on the player of the client that issued it (UTIL_CommandIssuer)
// and does nothing from the server console. "Cheats" means "sv_cheats" read
// when the command runs; the commands marked as cheats are refused by the
// console without them as well.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "engine/ienginetrace.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/util/traces.h"
#include "game_shared/player/viewvectors.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/gameinterface.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/playermessages.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

namespace
{
// Debug-overlay bit of "buddha": damage never takes the last health point.
constexpr int OVERLAY_BUDDHA_MODE = 0x2000000;
// The search for free space after noclip: single steps, at most this many
// per direction.
constexpr int kUnstickSteps = 100;

bool CheatsOn()
{
	return g_pSvCheats && g_pSvCheats->GetInt() != 0;
}

bool IsDeathmatch()
{
	return gpGlobals && gpGlobals->m_bDeathmatch;
}

int ArgumentCount()
{
	return engine ? engine->Cmd_Argc() : 0;
}

const char *Argument(int index)
{
	return engine ? engine->Cmd_Argv(index) : "";
}

// The numbers of arguments first .. first+count-1 into out; false when one
// does not read as a finite number (a "nan" or "inf" position or angle would
// spread into every later computation of the player).
bool ReadFiniteArguments(int first, int count, float *out)
{
	for (int i = 0; i < count; ++i)
	{
		out[i] = static_cast<float>(atof(Argument(first + i)));
		if (!std::isfinite(out[i]))
			return false;
	}
	return true;
}

void PrintToConsoleOf(CBasePlayer *player, const char *text)
{
	UTIL_PrintToClient(player, HUD_PRINTCONSOLE, text);
}

// Whether the player's hull at its origin starts in solid.
bool IsStuck(CBasePlayer *player)
{
	CTraceResult trace;
	const Vector &origin = player->CurrentAbsOrigin();
	const CCollisionProperty *collision = player->CollisionProp();
	UTIL_TraceHullIgnore(origin, origin, collision->BoxMins(), collision->BoxMaxs(), MASK_PLAYERSOLID, player,
		player->m_CollisionGroup, &trace);
	return trace.m_bStartSolid;
}

// Moves the player one unit at a time along the direction until it is free
// (true) or the steps run out; the steps taken stay.
bool StepOutAlong(CBasePlayer *player, const Vector &direction)
{
	for (int step = 0; step < kUnstickSteps; ++step)
	{
		player->SetAbsoluteOrigin(player->CurrentAbsOrigin() + direction);
		if (!IsStuck(player))
			return true;
	}
	return false;
}

// After noclip: free space along the view's forward, right, left, up, down
// and back in turn; without any, the player goes back where it was.
void FindFreeSpace(CBasePlayer *player)
{
	const Vector start = player->CurrentAbsOrigin();
	Vector forward, right, up;
	AnglesToVectors(player->GetEyeOrientation(), &forward, &right, &up);
	const Vector directions[] = {forward, right, right * -1.0f, up, up * -1.0f, forward * -1.0f};
	for (const Vector &direction : directions)
	{
		if (StepOutAlong(player, direction))
			return;
	}
	Msg("Can't find the world\n");
	player->SetAbsoluteOrigin(start);
}

void BuddhaCommand()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player)
		return;
	player->m_debugOverlays ^= OVERLAY_BUDDHA_MODE;
	Msg((player->m_debugOverlays & OVERLAY_BUDDHA_MODE) ? "Buddha Mode on...\n" : "Buddha Mode off...\n");
}

void GiveCommand()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player || ArgumentCount() < 2)
		return;
	if (gpGlobals && gpGlobals->m_nMaxClients > 1 && !CheatsOn())
		return;
	char item[256];
	V_CopyString(item, Argument(1), sizeof(item));
	for (char *c = item; *c; ++c)
		*c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
	if (!strcmp(item, "item_suit"))
		player->PutOnSuit();
	else
		player->GiveNamedItem(item, 0);
}

void FovCommand()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player || !CheatsOn())
		return;
	if (ArgumentCount() < 2)
	{
		char text[64];
		snprintf(text, sizeof(text), "\"fov\" is \"%d\"\n", player->m_Local.m_iFOV);
		PrintToConsoleOf(player, text);
		return;
	}
	const int fov = atoi(Argument(1));
	player->StoreDefaultFieldOfView(fov);
}

// A model name becomes the path "models/<name>.mdl": a name that climbs out
// of the models folder or is rooted elsewhere is refused.
bool IsSafeModelName(const char *name)
{
	return *name && name[0] != '/' && !strchr(name, '\\') && !strstr(name, "..");
}

void SetModelCommand()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player || IsDeathmatch() || ArgumentCount() != 2)
		return;
	const char *name = Argument(1);
	if (!IsSafeModelName(name))
	{
		Warning("setmodel: model name refused: %s\n", name);
		return;
	}
	char path[256];
	snprintf(path, sizeof(path), "models/%s.mdl", name);
	player->AssignModel(path);
	if (g_pGameRules)
	{
		const CViewVectors *vectors = g_pGameRules->PlayerViewVectors();
		player->SetCollisionBounds(vectors->m_vHullMin, vectors->m_vHullMax);
	}
}

void NoclipCommand()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player || !CheatsOn())
		return;
	if (player->m_MoveType != MOVETYPE_NOCLIP)
	{
		DetachFromParentKeepPlace(player);
		player->SetMoveKind(MOVETYPE_NOCLIP);
		PrintToConsoleOf(player, "noclip ON\n");
		player->AddEngineFlags(EFL_NOCLIP_ACTIVE);
		return;
	}
	player->RemoveEngineFlags(EFL_NOCLIP_ACTIVE);
	player->SetMoveKind(MOVETYPE_WALK);
	PrintToConsoleOf(player, "noclip OFF\n");
	if (IsStuck(player))
		FindFreeSpace(player);
}

// "god"/"notarget": a flag toggled outside deathmatch, with cheats.
void ToggleFlagCommand(int flag, const char *onText, const char *offText)
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player || !CheatsOn() || IsDeathmatch())
		return;
	player->ToggleEntityFlags(flag);
	PrintToConsoleOf(player, (player->m_fFlags & flag) ? onText : offText);
}

void SetPosCommand()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player || !CheatsOn())
		return;
	Vector origin = player->CurrentAbsOrigin();
	float values[3] = {origin.x, origin.y, origin.z};
	if (ArgumentCount() < 3 || !ReadFiniteArguments(1, ArgumentCount() > 3 ? 3 : 2, values))
	{
		PrintToConsoleOf(player, "Usage:  setpos x y <z optional>\n");
		return;
	}
	origin = Vector(values[0], values[1], values[2]);
	player->SetAbsoluteOrigin(origin);
	if (IsStuck(player))
		PrintToConsoleOf(player, "setpos into world, use noclip to unstick yourself!\n");
}

void SetAngCommand()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player || !CheatsOn())
		return;
	const QAngle &current = player->GetEyeOrientation();
	float values[3] = {current.x, current.y, current.z};
	if (ArgumentCount() < 3 || !ReadFiniteArguments(1, ArgumentCount() > 3 ? 3 : 2, values))
	{
		PrintToConsoleOf(player, "Usage:  setang pitch yaw <roll optional>\n");
		return;
	}
	player->ForceViewAngles(QAngle(values[0], values[1], values[2]));
}

void HurtMeCommand()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player || !CheatsOn())
		return;
	const int amount = ArgumentCount() > 1 ? atoi(Argument(1)) : 10;
	player->TakeDamage(CTakeDamageInfo(player, player, static_cast<float>(amount), 0));
}

ConCommand buddha("buddha", BuddhaCommand,
	"Toggle.  Player takes damage but won't die. (Shows red cross when health is zero)", FCVAR_CHEAT);
ConCommand give("give", GiveCommand, "Give item to player.\n\tArguments: <item_name>", 0);
ConCommand fov("fov", FovCommand, "Change players FOV", 0);
ConCommand setmodel("setmodel", SetModelCommand, "Changes's player's model", FCVAR_CHEAT);
ConCommand noclip("noclip", NoclipCommand, "Toggle. Player becomes non-solid and flies.", FCVAR_CHEAT);
ConCommand god("god", [] { ToggleFlagCommand(FL_GODMODE, "godmode ON\n", "godmode OFF\n"); },
	"Toggle. Player becomes invulnerable.", FCVAR_CHEAT);
ConCommand notarget("notarget", [] { ToggleFlagCommand(FL_NOTARGET, "notarget ON\n", "notarget OFF\n"); },
	"Toggle. Player becomes hidden to NPCs.", FCVAR_CHEAT);
ConCommand setpos("setpos", SetPosCommand, "Move player to specified origin (must have sv_cheats).", FCVAR_CHEAT);
ConCommand setang("setang", SetAngCommand,
	"Snap player eyes to specified pitch yaw <roll:optional> (must have sv_cheats).", FCVAR_CHEAT);
ConCommand hurtme("hurtme", HurtMeCommand, "Hurts the player.\n\tArguments: <health to lose>", FCVAR_CHEAT);
} // namespace
