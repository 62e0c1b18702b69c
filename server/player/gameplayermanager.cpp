/*
 * Passes two player events on to map logic by walking the entity list and firing the matching
 * output on each manager found. Both entry points share one helper, which takes the output as a
 * pointer to member.
 */
#include "server/player/gameplayermanager.h"

#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/player/baseplayer.h"

REGISTER_ENTITY_FACTORY(game_player_manager, CGamePlayerManager);

BEGIN_DATADESC(CGamePlayerManager)
	DEFINE_OUTPUT(m_OnPlayerJoin, "OnPlayerJoin"),
	DEFINE_OUTPUT(m_OnPlayerSpawn, "OnPlayerSpawn"),
END_DATADESC()

namespace
{
void FireEveryManager(CBaseEntityOutput CGamePlayerManager::*output, CBasePlayer *player)
{
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "game_player_manager"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "game_player_manager"))
	{
		// The search goes by class name, so the cast confirms the C++ type before the member
		// pointer is applied.
		if (CGamePlayerManager *manager = dynamic_cast<CGamePlayerManager *>(entity))
			(manager->*output).FireWithoutValue(player, player);
	}
}
} // namespace

void CGamePlayerManager::FirePlayerJoin(CBasePlayer *player)
{
	FireEveryManager(&CGamePlayerManager::m_OnPlayerJoin, player);
}

void CGamePlayerManager::FirePlayerSpawn(CBasePlayer *player)
{
	FireEveryManager(&CGamePlayerManager::m_OnPlayerSpawn, player);
}
