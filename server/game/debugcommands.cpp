/*
 * Removes entities by target name or by the player's aim, and switches noclip for the command's
 * issuer. Both commands need cheats on; killtarget also needs developer mode and the server's
 * owner. Leaving noclip tests the player's hull and, if it is stuck, moves the player step by step
 * until IsPlayerStuck reports a free place.
 */
#include "server/game/debugcommands.h"

#include "engine/icvar.h"
#include "engine/iengineserver.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/player/baseplayer.h"
#include "server/player/playerpointentities.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

namespace
{
const unsigned int kPlayerSolidMask = 0x0201400B;
const int kCollisionGroupPlayer = 5;
const int kUnstickSteps = 100;

bool CheatsOn()
{
	return g_pSvCheats && g_pSvCheats->GetInt() != 0;
}

bool DeveloperOn()
{
	ConVar *developer = g_pCVar ? g_pCVar->FindVar("developer") : nullptr;
	return developer && developer->GetInt() != 0;
}

// Moves the player 1 unit at a time along the direction until it is free;
// false after 100 steps (the player stays where the last step left it).
bool StepUntilFree(CBasePlayer *player, const Vector &direction)
{
	for (int step = 0; step < kUnstickSteps; ++step)
	{
		// The move comes before the test, so the starting place is not tested again; ToggleNoclip
		// has already found it stuck.
		player->SetAbsoluteOrigin(player->CurrentAbsOrigin() + direction);
		if (!IsPlayerStuck(player))
			return true;
	}
	return false;
}

void NoclipCommand()
{
	if (!CheatsOn())
		return;
	if (CBasePlayer *player = UTIL_CommandIssuer())
		ToggleNoclip(player);
}

ConCommand noclip("noclip", NoclipCommand, "Toggle. Player becomes non-solid and flies.", FCVAR_CHEAT);
} // namespace

void KillTargetsNamed(const char *name)
{
	DevMsg(2, "KillTarget: %s\n", name);
	// Each search resumes from the entity just removed. This works because removal is only queued,
	// so that entity still marks a place in the list.
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name); entity;
		 entity = gEntList.FindEntityNamed(entity, name))
	{
		DevMsg(2, "killing %s\n", entity->GetClassname());
		UTIL_RemoveEntity(entity);
	}
}

void KillTargetOrAim(CBasePlayer *player, const char *name)
{
	// Only an empty name looks under the aim. A null name skips this, and an empty name with
	// nothing aimed at falls through to the search by name.
	if (name && !name[0])
	{
		if (CBaseEntity *aimed = FindEntityUnderAim(player))
		{
			Msg("killing %s\n", CBaseEntity::GetDebugLabel(aimed));
			UTIL_RemoveEntity(aimed);
			return;
		}
	}
	KillTargetsNamed(name ? name : "");
}

void KillTargetClientCommand(CBasePlayer *player, const char *name)
{
	if (!player || !DeveloperOn() || !CheatsOn() || !UTIL_CommandFromServerOwner())
		return;
	KillTargetOrAim(player, name);
}

bool IsPlayerStuck(CBasePlayer *player)
{
	const Vector &origin = player->CurrentAbsOrigin();
	CTraceResult trace;
	// Start and end are the same point, so only an overlap at the origin counts. The player itself
	// is ignored, or it could block its own hull.
	UTIL_TraceHullIgnore(origin, origin, player->CollisionProp()->BoxMins(), player->CollisionProp()->BoxMaxs(),
		kPlayerSolidMask, player, kCollisionGroupPlayer, &trace);
	return trace.m_bStartSolid;
}

void ToggleNoclip(CBasePlayer *player)
{
	if (player->m_MoveType != MOVETYPE_NOCLIP)
	{
		player->AttachAndFollow(nullptr, false);
		player->SetMoveKind(MOVETYPE_NOCLIP);
		UTIL_PrintToClient(player, HUD_PRINTCONSOLE, "noclip ON\n");
		player->AddEngineFlags(EFL_NOCLIP_ACTIVE);
		return;
	}
	player->RemoveEngineFlags(EFL_NOCLIP_ACTIVE);
	player->SetMoveKind(MOVETYPE_WALK);
	UTIL_PrintToClient(player, HUD_PRINTCONSOLE, "noclip OFF\n");
	if (!IsPlayerStuck(player))
		return;

	// A copy is needed, because the search below moves the player and the way back must not move
	// with it.
	const Vector start = player->CurrentAbsOrigin();
	Vector forward, right, up;
	AnglesToVectors(player->GetEyeOrientation(), &forward, &right, &up);
	const Vector directions[] = {forward, right, -right, up, -up, -forward};
	for (const Vector &direction : directions)
	{
		// A failed direction leaves its 100 steps in place: if forward fails, the search to the
		// right begins 100 units ahead of the start.
		if (StepUntilFree(player, direction))
			return;
	}
	Msg("Can't find the world\n");
	player->SetAbsoluteOrigin(start);
}
