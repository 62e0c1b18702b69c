// The ghost, compiled into both libraries; the server's transmission, use,
// pickup and listing are its own.
#include "game_shared/player/zyrghost.h"

#include "engine/edict.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "sharedweapon.h"

#ifdef CLIENT_DLL
namespace
{
ReceiveProp s_GhostProps[2];
ReceivePropTable s_GhostTable;

// The constructor fills the properties during static initialization. The array and the table are
// declared above s_GhostTables because objects in one source file are constructed in order of
// declaration.
struct GhostTable
{
	GhostTable()
	{
		MakeReceivePropInteger(s_GhostProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_GhostProps[1], "baseclass", 0, 0, C_WeaponZYRBase::GetReceiveTable());
		// The table starts at the second entry and counts one, so it holds just "baseclass"; the
		// integer at index 0 stays outside it.
		s_GhostTable.Setup(s_GhostProps + 1, 1, "DT_WeaponGhost");
	}
} s_GhostTables;

// The name is the server's class name, without the client's "C_" prefix, because the engine pairs
// client and server classes by this string.
CClientClassRecord s_GhostClass("CWeaponGhost", CreateNetworkedEntityOf<C_WeaponGhost>, nullptr, &s_GhostTable);
CClassMapRegistration<C_WeaponGhost> s_GhostFactory("weapon_ghost", "C_WeaponGhost");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_WeaponGhost, s_GhostClass, s_GhostTable)

BEGIN_PREDICTION_DESC(C_WeaponGhost)
END_PREDICTION_DESC()
#else
REGISTER_ENTITY_FACTORY(weapon_ghost, CWeaponGhost);

// The ghost's script and models are ready at every level start.
static PrecacheRegistration s_GhostPrecache(PrecacheClassByName, "weapon_ghost");

DECLARE_SEND_TABLE(DT_WeaponZYRBase)

BEGIN_SEND_TABLE(DT_WeaponGhost)
	MakeSendPropTable("baseclass", 0, &DT_WeaponZYRBase),
END_SEND_TABLE(DT_WeaponGhost)

IMPLEMENT_SERVER_CLASS_RECORD(CWeaponGhost, DT_WeaponGhost)
#endif

CUtlVector<CWeaponGhost *> g_Ghosts;

#ifdef CLIENT_DLL
C_WeaponGhost *ToGhost(C_BaseEntity *entity)
{
	return dynamic_cast<C_WeaponGhost *>(entity);
}
#else
CWeaponGhost *ToGhost(CBaseEntity *entity)
{
	return dynamic_cast<CWeaponGhost *>(entity);
}
#endif

CWeaponGhost::CWeaponGhost()
{
	g_Ghosts.AddToTail(this);
}

CWeaponGhost::~CWeaponGhost()
{
	// FindAndRemove shifts later entries down instead of moving the last one into the gap, which
	// keeps construction order.
	g_Ghosts.FindAndRemove(this);
}

#ifndef CLIENT_DLL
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

// The first attempt comes before anything is dropped, so a player with room keeps his primary
// weapons. OnPickedUpBy runs only after a TouchWeapon that succeeded.
void CWeaponGhost::ReceiveUse(CBaseEntity *activator, CBaseEntity *, int, float)
{
	CBasePlayer *player = ToBasePlayer(activator);
	if (!player)
		return;
	if (player->TouchWeapon(this))
	{
		OnPickedUpBy(player);
		return;
	}
	// Most often the primary slot is taken: make room and try once more.
	CZYRPlayer *zyrPlayer = ToZYRPlayer(player);
	// A player who is not a game player gets the first attempt only.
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

#endif

void CWeaponGhost::IdleUpdate()
{
	if (!HasIdleTimeElapsed())
		return;
	PlayViewModelActivity(ACT_VM_IDLE);
	// The duration is read after the activity starts, so it belongs to the sequence now playing:
	// started at 10.0 s and lasting 2.5 s, it next restarts at 12.5 s.
	SetIdleTime(gpGlobals->m_flCurTime + CurrentSequenceDuration());
}

int CWeaponGhost::GetCarrierTeam() const
{
	CBaseCombatCharacter *owner = OwnerCharacter();
	if (!owner || !owner->IsPlayerClass())
		return -1;
#ifdef CLIENT_DLL
	return owner->GetTeamNumberValue();
#else
	return owner->TeamNumber();
#endif
}

#ifndef CLIENT_DLL
// "sv_listghosts": every live ghost and where it is.
static void ListGhosts()
{
	Msg("Server list of ghosts:\n");
	for (int i = 0; i < g_Ghosts.Count(); ++i)
	{
		const Vector &origin = g_Ghosts[i]->CurrentAbsOrigin();
		// The number is the ghost's current list position, not a lasting identifier: when ghost 0
		// is destroyed, ghost 1 is listed as 0.
		Msg("Ghost %i %f/%f/%f \n", i, origin.x, origin.y, origin.z);
	}
}
static ConCommand sv_listghosts("sv_listghosts", ListGhosts, "List server ghosts.", FCVAR_CHEAT);
#endif
