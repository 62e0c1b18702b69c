// The vehicle interface of a drivable entity (CBaseEntity::GetVehicleInterface,
// CBaseCombatCharacter::VehicleInterface): the seats and their passengers,
// a passenger's view, weapons and command, entering and leaving. The player
// never talks to the vehicle entity itself, only through this interface;
// the vehicle entity owns the object behind it.
#pragma once

class CBaseCombatCharacter;
class CBaseEntity;
class CBasePlayer;
class CMoveRecord;
class CTakeDamageInfo;
class CUserCmd;
class IMoveHelper;
struct QAngle;
struct Vector;
struct VehicleParams;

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

class IServerVehicle : public IVehicle
{
public:
	virtual CBaseEntity *VehicleEntity() = 0;
	// Seats the character in the role; none empties the seat.
	virtual void SetPassenger(int role, CBaseCombatCharacter *passenger) = 0;
	// The role's first flag: whether its passenger is drawn (a player who is
	// not is hidden while seated).
	virtual bool RoleFlagA(int role) = 0;
	// The role's second flag.
	virtual bool RoleFlagB(int role) = 0;
	virtual bool IsUpright() = 0;
	// Where a passenger of the role is placed on entering.
	virtual void PassengerStartPoint(int role, Vector *origin, QAngle *angles) = 0;
	// A player asks to get in (the entry animation by where it stands;
	// outside every entry zone only when allowOutside).
	virtual void TryEnter(CBasePlayer *player, bool allowOutside) = 0;
	// The driver asks to get out; false when it stays seated.
	virtual bool TryExit(CBasePlayer *player) = 0;
	// An exit point for the role's passenger around the vehicle (origin and
	// angles in: where it is now); false when none is clear.
	virtual bool FindExitPoint(int role, Vector *origin, QAngle *angles) = 0;
	// The entry sequence for a player whose eyes are at the point: 0 without
	// entry zones, -1 outside every zone.
	virtual int EntrySequenceForPoint(const Vector &point) = 0;
	// The exit sequence whose end point is clear, and where the driver's
	// eyes end up; -1 (allBlocked set when candidates were tried) for none.
	virtual int ChooseExitSequence(Vector *eyeEndPoint, bool *allBlocked) = 0;
	// The entry or exit animation has ended.
	virtual void FinishEntryExit(bool exitAnimOn, bool resetAnimation) = 0;
	virtual float AdjustPassengerValue(CBaseEntity *entity, float value) = 0;
	// The share of damage a passenger takes.
	virtual float PassengerScaleFactor(const CTakeDamageInfo &info) = 0;
	// The physics vehicle's parameters (none without one).
	virtual const VehicleParams *PhysicsVehicleParams() = 0;

protected:
	~IServerVehicle() = default;
};
