// IVehicle: a passenger's side of a vehicle, the part of the vehicle
// interface that the server's and the client's vehicles share (the server's
// IServerVehicle and the client's IClientVehicle both begin with it). The
// player asks it for its seat, its view and its weapons, and runs its user
// commands through the movement hooks while it sits in the vehicle.
#pragma once

#ifdef CLIENT_DLL
// The client's compilation names the character and player classes as the
// server's does (as the shared movement's headers do).
class C_BaseCombatCharacter;
class C_BasePlayer;
#ifndef CBaseCombatCharacter
#define CBaseCombatCharacter C_BaseCombatCharacter
#endif
#ifndef CBasePlayer
#define CBasePlayer C_BasePlayer
#endif
#else
class CBaseCombatCharacter;
class CBasePlayer;
#endif
class CMoveRecord;
class CUserCmd;
class IMoveHelper;
struct QAngle;
struct Vector;

// Passenger roles.
#define VEHICLE_ROLE_DRIVER 0

// A passenger's side of a vehicle.
class IVehicle
{
public:
	// The passenger of the role, none when the seat is empty.
	virtual CBaseCombatCharacter *PassengerInRole(int role) = 0;
	// The role the character sits in, -1 when it is not a passenger.
	virtual int RoleOfPassenger(CBaseCombatCharacter *passenger) = 0;
	// The eye position and angles of the role's passenger (angles in: the
	// passenger's own view angles).
	virtual void PassengerView(int role, Vector *origin, QAngle *angles) = 0;
	// Whether the passenger of the role uses its own (standard) weapons.
	virtual bool PassengerUsesOwnWeapons(int role) = 0;
	// Before the passenger's movement: the vehicle reads the command into
	// the movement record.
	virtual void PrepareMove(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record) = 0;
	// The passenger's movement step, in place of the player's own movement.
	virtual void RunMove(CBasePlayer *player, CMoveRecord *record) = 0;
	// After the record was copied back into the passenger.
	virtual void FinishMove(CBasePlayer *player, CUserCmd *command, CMoveRecord *record) = 0;
	// The passenger's item step (the use button leaves the vehicle).
	virtual void PassengerPostFrame(CBasePlayer *player) = 0;

protected:
	~IVehicle() = default;
};
