// The player in a vehicle: entering a seat, leaving it, and what the seat
// changes about the player (its eye, its weapons). The player talks to the
// vehicle only through the vehicle's interface (IServerVehicle).
#include "server/player/baseplayer.h"

#include "engine/edict.h"
#include "engine/ivphysics.h"
#include "game_shared/entity/effectflags.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/player/viewvectors.h"
#include "server/core/level/entitylistsystems.h"
#include "server/physics/iservervehicle.h"
#include "server/player/basecombatweapon.h"

namespace
{
const int kCollisionGroupInVehicle = 10;
const int kHideHudWeaponSelection = 0x1;
// The same bit that ShowCrosshair sets and clears.
const int kHideHudVehicleCrosshair = 0x100;
const int kHideHudInVehicle = 0x400;
} // namespace

// Null has two causes: no vehicle, or an entity that offers no vehicle interface.
// LeaveCurrentVehicle tells them apart by testing the handle itself.
IServerVehicle *CBasePlayer::VehicleInterface()
{
	CBaseEntity *vehicle = m_hVehicle.Get();
	return vehicle ? vehicle->GetVehicleInterface() : nullptr;
}

CBaseEntity *CBasePlayer::VehicleEntity()
{
	return m_hVehicle.Get();
}

bool CBasePlayer::UsesStandardWeaponsInVehicle()
{
	IServerVehicle *vehicle = VehicleInterface();
	// On foot the player's own weapons are in use, so no vehicle answers true.
	if (!vehicle)
		return true;
	return vehicle->PassengerUsesOwnWeapons(vehicle->RoleOfPassenger(this));
}

void CBasePlayer::SetHiddenHudBits(int bits, bool hidden)
{
	StoreNetworked(m_Local.m_iHideHUD, hidden ? (m_Local.m_iHideHUD | bits) : (m_Local.m_iHideHUD & ~bits));
}

// Everything that can refuse comes first: a missing vehicle, a taken seat, a weapon that will not
// be holstered. A false return therefore leaves the player's position, parent and HUD bits as they
// were.
bool CBasePlayer::EnterVehicle(IServerVehicle *vehicle, int role)
{
	if (!vehicle || vehicle->PassengerInRole(role))
		return false;
	CBaseEntity *entity = vehicle->VehicleEntity();

	if (!vehicle->PassengerUsesOwnWeapons(role))
	{
		if (CBaseCombatWeapon *weapon = ActiveWeapon(); weapon && !weapon->Holster())
			return false;
		SetHiddenHudBits(kHideHudWeaponSelection | kHideHudInVehicle, true);
	}
	if (!vehicle->RoleFlagA(role))
		AddEffectFlags(EF_NODRAW);

	ResetViewPunch();
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	StoreMoveType(MOVETYPE_NOCLIP);
	Vector start;
	QAngle startAngles;
	vehicle->PassengerStartPoint(role, &start, &startAngles);
	// The start point is set as a world position, and the parent is attached only afterwards.
	SetAbsoluteOrigin(start);
	SetAbsoluteAngles(startAngles);
	AttachToParent(entity, -1);
	StoreCollisionGroup(kCollisionGroupInVehicle);
	// The duck and jump state is dropped along with the flag, so the player sits with the standing
	// view offset and no half-finished duck goes on in the seat.
	m_fFlags &= ~FL_DUCKING;
	if (const CViewVectors *view = GameViewVectors())
		AssignViewOffset(view->m_vView);
	StoreNetworked(m_Local.m_bDucked, false);
	StoreNetworked(m_Local.m_bDucking, false);
	StoreNetworked(m_Local.m_flDucktime, 0.0f);
	StoreNetworked(m_Local.m_flDuckJumpTime, 0.0f);
	StoreNetworked(m_Local.m_flJumpTime, 0.0f);
	m_bDuckToggled = false;

	vehicle->SetPassenger(role, this);
	StoreNetworkedHandle(m_hVehicle, entity);
	if (g_pNotify)
		g_pNotify->ReportNamedEvent(this, "PlayerEnteredVehicle");
	AssignDriveDirection(0);
	OnVehicleEntered();
	return true;
}

void CBasePlayer::LeaveCurrentVehicle(const Vector &exitPosition, const QAngle &exitAngles)
{
	IServerVehicle *vehicle = VehicleInterface();
	if (!m_hVehicle.Get())
		return;
	// The role is asked for while the vehicle still has the player as passenger; it is needed
	// again at the end to empty the seat.
	const int role = vehicle ? vehicle->RoleOfPassenger(this) : -1;

	AttachToParent(nullptr, -1);
	Vector position = CurrentAbsOrigin();
	QAngle angles = CurrentAbsAngles();
	// A zero vector means that no exit was given, so the exact world origin cannot be asked for as
	// an exit point. The given angles are ignored in that case as well.
	if (exitPosition == Vector(0.0f, 0.0f, 0.0f))
	{
		// The vehicle may choose a clear point; else the player stays where
		// its seat was.
		if (vehicle)
			vehicle->FindExitPoint(role, &position, &angles);
	}
	else
	{
		position = exitPosition;
		angles = exitAngles;
	}
	OnVehicleLeft(position);

	SetAbsoluteOrigin(position);
	SetAbsoluteAngles(angles);
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	// Roll is dropped, so a tilted vehicle does not leave the player's view tilted.
	pl.v_angle = QAngle(angles.x, angles.y, 0.0f);
	pl.fixangle = FIXANGLE_ABSOLUTE;
	SetHiddenHudBits(kHideHudWeaponSelection, false);
	SetHiddenHudBits(kHideHudInVehicle, false);

	AndEffects(~EF_NODRAW);
	AddEngineFlags(EFL_DIRTY_SPATIAL_INFO);
	if (ServerEdict *edict = GetEdict())
		edict->m_fStateFlags |= FL_EDICT_DIRTY_PVS_INFORMATION;
	RefreshTransmitState();

	StoreMoveType(MOVETYPE_WALK);
	StoreMoveCollide(MOVECOLLIDE_DEFAULT);
	StoreCollisionGroup(COLLISION_GROUP_PLAYER);
	// The physics object is moved as a teleport, so it does not sweep from the seat to the exit.
	if (IPhysicsObject *physics = PhysicsObject())
		physics->SetPosition(position, QAngle(0.0f, 0.0f, 0.0f), true);

	// Cleared only now, since VehicleInterface reads this handle. The local pointer is still used
	// to empty the seat.
	StoreNetworkedHandle<CBaseEntity>(m_hVehicle, nullptr);
	if (vehicle)
		vehicle->SetPassenger(role, nullptr);

	if (m_lifeState != 0)
		return;
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
	{
		// A weapon that stayed out during the ride needs nothing; one holstered on entry is taken
		// out again and the crosshair returns with it.
		if (!weapon->IsWeaponShown())
		{
			weapon->TakeOut();
			SetHiddenHudBits(kHideHudVehicleCrosshair, false);
		}
	}
}
