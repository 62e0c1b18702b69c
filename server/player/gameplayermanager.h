// game_player_manager (CGamePlayerManager): a point entity through which map
// logic hears about players. Its output "OnPlayerJoin" fires when a player's
// game HUD is set up for the first time in a multiplayer game, "OnPlayerSpawn"
// at every HUD reset of a player (each spawn); the player is activator and
// caller of both. Every game_player_manager of the level fires.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

class CBasePlayer;

class CGamePlayerManager : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CGamePlayerManager"; }

	// Fire the output of every game_player_manager of the level.
	static void FirePlayerJoin(CBasePlayer *player);
	static void FirePlayerSpawn(CBasePlayer *player);

	CBaseEntityOutput m_OnPlayerJoin;
	CBaseEntityOutput m_OnPlayerSpawn;
};
