// The entity's link to the player that simulates it, for both libraries: a
// player-simulated entity is on that player's list of simulated entities and
// keeps the player as its simulating player. The server networks the flag;
// the client names its handles by the client's entity list.
#include "sharedentity.h"
#include "sharedplayer.h"

namespace
{
// The player the entity's simulating-player handle stands for, when it still
// resolves to a player.
CBasePlayer *SimulatingPlayerOf(CBaseEntity *entity)
{
#ifdef CLIENT_DLL
	return dynamic_cast<C_BasePlayer *>(ResolveClientHandle(entity->m_hPlayerSimulationOwner));
#else
	return ToBasePlayer(entity->m_hPlayerSimulationOwner.Get());
#endif
}

void StorePlayerSimulatedFlag(CBaseEntity *entity, bool simulated)
{
	if (entity->m_bIsPlayerSimulated == simulated)
		return;
#ifndef CLIENT_DLL
	entity->NoteNetworkVarChanged(&entity->m_bIsPlayerSimulated);
#endif
	entity->m_bIsPlayerSimulated = simulated;
}
} // namespace

void CBaseEntity::MarkPlayerSimulated(CBasePlayer *player)
{
	StorePlayerSimulatedFlag(this, true);
	if (player)
		player->AddOwnedSimulation(this);
#ifdef CLIENT_DLL
	m_hPlayerSimulationOwner = player ? player->GetRefEHandle() : CBaseHandle();
#else
	m_hPlayerSimulationOwner = static_cast<CBaseEntity *>(player);
#endif
}

void CBaseEntity::ClearPlayerSimulated()
{
	if (CBasePlayer *owner = SimulatingPlayerOf(this))
		owner->DropSimulatedEntity(this);
#ifdef CLIENT_DLL
	m_hPlayerSimulationOwner = CBaseHandle();
#else
	m_hPlayerSimulationOwner = nullptr;
#endif
	StorePlayerSimulatedFlag(this, false);
}

#ifdef CLIENT_DLL
void C_BaseEntity::JoinLocalPlayerSimulation()
{
	if (!m_bIsPlayerSimulated)
		return;
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (local && ResolveClientHandle(m_hOwnerEntity) == local)
		MarkPlayerSimulated(local);
}

void C_BaseEntity::LeaveLocalPlayerSimulation()
{
	if (!m_bIsPlayerSimulated)
		return;
	// A local player going away itself has no list left to leave.
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (local && static_cast<C_BaseEntity *>(local) != this)
		local->DropSimulatedEntity(this);
}
#endif
