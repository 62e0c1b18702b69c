// The game's rules: what they hand to the game's player.
#include "server/game/zyrgamerules.h"
#include "server/player/baseplayer.h"

bool CZYRGameRules::HandleClientCommand(const char *command, CBaseEntity *entity)
{
	if (CTeamplayRules::HandleClientCommand(command, entity))
		return true;
	CBasePlayer *player = ToBasePlayer(entity);
	return player && player->ClientCommand(command);
}
