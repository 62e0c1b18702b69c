// The vehicle interface of a drivable entity (CBaseEntity::GetVehicleInterface,
// CBaseCombatCharacter::VehicleInterface): the seats and their passengers,
// a passenger's view, weapons and command, entering and leaving. The player
// never talks to the vehicle entity itself, only through this interface;
// the vehicle entity owns the object behind it.
#pragma once

#include <vector>

#include "game/gamestring.h"
#include "game_shared/vehicles/ivehicle.h"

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

// One entry or exit animation of a passenger seat: the sequence's name and
// its priority (lists are kept in ascending priority).
struct CPassengerSeatTransition
{
	string_t m_strAnimationName = nullptr;
	int m_nPriority = 0;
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

	// NPC passengers. Roles and seats come from the model's
	// "vehicle_npc_passengers" block, read on first need.
	// The first seat of the role that is free or holds the NPC; -1 for an
	// unknown role, a query kind other than 0 or no such seat.
	virtual int FreeSeatInRole(CBaseCombatCharacter *npc, string_t role, int queryKind) = 0;
	// Seats the NPC (never a player) in the role's seat; true when it sits
	// there now.
	virtual bool AddNPCPassenger(CBaseCombatCharacter *npc, string_t role, int seat) = 0;
	virtual bool RemoveNPCPassenger(CBaseCombatCharacter *npc) = 0;
	// The NPC's seat attachment in the world or relative to the vehicle;
	// false when it is no passenger or the vehicle is not animated.
	virtual bool PassengerSeatWorld(CBaseCombatCharacter *npc, Vector *origin, QAngle *angles) = 0;
	virtual bool PassengerSeatLocal(CBaseCombatCharacter *npc, Vector *origin, QAngle *angles) = 0;
	virtual int PassengerSeatAttachment(CBaseCombatCharacter *npc) = 0;
	virtual bool HasSeatInRole(string_t role) = 0;
	// The seat's entry (kind 0) or exit (kind 1) animations; none otherwise.
	virtual const std::vector<CPassengerSeatTransition> *PassengerSeatAnimations(
		CBaseCombatCharacter *npc, int kind) = 0;
	virtual CBaseCombatCharacter *PassengerInSeat(int role, int seat) = 0;
	// After a restore: the saved role and seat names find their indices.
	virtual void RestorePassengers() = 0;

	// NPC driving: the driver sets button bits that become one user command
	// per think of the vehicle (NPCDrive).
	virtual bool NPCMayDrive() = 0;
	virtual void SetNPCDriver(CBaseCombatCharacter *driver) = 0;
	virtual void NPCDrive() = 0;
	virtual void NPCThrottleCentre() = 0;
	virtual void NPCThrottleReverse() = 0;
	virtual void NPCThrottleForward() = 0;
	virtual void NPCBrake() = 0;
	// Steering in degrees, handed to the physics as it stands.
	virtual void NPCTurnLeft(float degrees) = 0;
	virtual void NPCTurnRight(float degrees) = 0;
	virtual void NPCTurnCentre() = 0;
	// A fire request lasts one drive step.
	virtual void NPCFirePrimary() = 0;
	virtual void NPCFireSecondary() = 0;
	virtual bool NPCHasPrimaryWeapon() = 0;
	virtual bool NPCHasSecondaryWeapon() = 0;
	virtual void NPCAimPrimary(const Vector &target) = 0;
	virtual void NPCAimSecondary(const Vector &target) = 0;
	virtual void PrimaryWeaponRange(float *minimum, float *maximum) = 0;
	virtual void SecondaryWeaponRange(float *minimum, float *maximum) = 0;
	virtual float PrimaryReadyTime() = 0;
	virtual float SecondaryReadyTime() = 0;

protected:
	~IServerVehicle() = default;
};
