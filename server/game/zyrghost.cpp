/*
 * Keeps the round's carried objective within reach of everyone: each instance is listed in
 * g_Ghosts from construction to destruction and is sent to every client regardless of view. Taking
 * it by use runs through the player's TouchWeapon, and a refusal leads to one more attempt after
 * the primary slot has been emptied. GetCarrierTeam and sv_listghosts only read this state.
 */
#include "server/game/zyrghost.h"

#include "engine/edict.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/game/zyrplayer.h"
#include "server/player/precacheregistration.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

REGISTER_ENTITY_FACTORY(weapon_ghost, CWeaponGhost);

// The ghost's script and models are ready at every level start.
static PrecacheRegistration s_GhostPrecache(PrecacheClassByName, "weapon_ghost");

DECLARE_SEND_TABLE(DT_WeaponZYRBase)

BEGIN_SEND_TABLE(DT_WeaponGhost)
	MakeSendPropTable("baseclass", 0, &DT_WeaponZYRBase),
END_SEND_TABLE(DT_WeaponGhost)

IMPLEMENT_SERVER_CLASS_RECORD(CWeaponGhost, DT_WeaponGhost)

CUtlVector<CWeaponGhost *> g_Ghosts;

CWeaponGhost *ToGhost(CBaseEntity *entity)
{
	// A null entity gives null as well, so callers need a single test.
	return dynamic_cast<CWeaponGhost *>(entity);
}

CWeaponGhost::CWeaponGhost()
{
	g_Ghosts.AddToTail(this);
}

CWeaponGhost::~CWeaponGhost()
{
	g_Ghosts.FindAndRemove(this);
}

CServerClassRecord *CWeaponGhost::GetNetworkClass()
{
	return &g_CWeaponGhost_ServerClass;
}

int CWeaponGhost::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

int CWeaponGhost::DecideTransmit(const CCheckTransmitInfo *)
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CWeaponGhost::ReceiveUse(CBaseEntity *activator, CBaseEntity *, int, float)
{
	CBasePlayer *player = ToBasePlayer(activator);
	if (!player)
		return;
	// CZYRPlayer refuses with false for a taken slot, but also for an observer or a dead player,
	// so the second attempt below can fail too; OnPickedUpBy runs only after a success.
	if (player->TouchWeapon(this))
	{
		OnPickedUpBy(player);
		return;
	}
	// Most often the primary slot is taken: make room and try once more.
	CZYRPlayer *zyrPlayer = ToZYRPlayer(player);
	if (!zyrPlayer)
		return;
	zyrPlayer->DropPrimaryWeapons();
	if (player->TouchWeapon(this))
		OnPickedUpBy(player);
}

void CWeaponGhost::SetPickupTouch()
{
	SetTouch(static_cast<ENTITYFUNCPTR>(&CBaseCombatWeapon::DefaultTouch));
}

void CWeaponGhost::IdleUpdate()
{
	if (!HasIdleTimeElapsed())
		return;
	PlayViewModelActivity(ACT_VM_IDLE);
	// At time 20 with a 3-second sequence the next idle is due at 23.
	SetIdleTime(gpGlobals->m_flCurTime + CurrentSequenceDuration());
}

int CWeaponGhost::GetCarrierTeam() const
{
	// The handle gives null once its entity is gone, so a removed owner counts as no carrier.
	CBaseCombatCharacter *owner = m_hOwner.Get();
	if (!owner || !owner->IsPlayerClass())
		return -1;
	return owner->TeamNumber();
}

// "sv_listghosts": every live ghost and where it is.
static void ListGhosts()
{
	Msg("Server list of ghosts:\n");
	for (int i = 0; i < g_Ghosts.Count(); ++i)
	{
		// The printed number is the place in g_Ghosts, not an entity index; it moves down when an
		// earlier ghost is destroyed.
		const Vector &origin = g_Ghosts[i]->CurrentAbsOrigin();
		Msg("Ghost %i %f/%f/%f \n", i, origin.x, origin.y, origin.z);
	}
}
static ConCommand sv_listghosts("sv_listghosts", ListGhosts, "List server ghosts.", FCVAR_CHEAT);
