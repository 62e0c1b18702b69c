// A vehicle interface for tests, with no vehicle entity behind it: one seat
// (the driver's), a start point and an exit point the test sets, and counts
// of the calls a passenger makes. Tests override what they look at.
#pragma once

#include "tier1/vector.h"
#include "server/physics/iservervehicle.h"

// Answers the vehicle interface from public fields that the test sets, and counts the calls of the
// move and post-frame hooks. The one seat is m_pDriver: SetPassenger writes it, and
// PassengerInRole and RoleOfPassenger read it back for VEHICLE_ROLE_DRIVER alone. The move hooks
// do nothing but count, so a player's move is left as it was, and the entry and NPC calls have no
// effect.
class CTestServerVehicle : public IServerVehicle
{
public:
	CBaseCombatCharacter *PassengerInRole(int role) override { return role == VEHICLE_ROLE_DRIVER ? m_pDriver : nullptr; }
	int RoleOfPassenger(CBaseCombatCharacter *passenger) override
	{
		// The null test matters when the seat is empty: without it a null passenger would equal
		// the null driver and be given the driver's role.
		return passenger && passenger == m_pDriver ? VEHICLE_ROLE_DRIVER : -1;
	}
	void PassengerView(int, Vector *origin, QAngle *angles) override
	{
		// Either pointer may be null; the caller gets just the part it asks for.
		if (origin)
			*origin = m_vecView;
		if (angles)
			*angles = m_angView;
	}
	bool PassengerUsesOwnWeapons(int) override { return m_bOwnWeapons; }
	// Each step of the move has its own counter, so a test can tell which steps ran and how often,
	// but not in what order.
	void PrepareMove(CBasePlayer *, CUserCmd *, IMoveHelper *, CMoveRecord *) override { ++m_nPrepared; }
	void RunMove(CBasePlayer *, CMoveRecord *) override { ++m_nRun; }
	void FinishMove(CBasePlayer *, CUserCmd *, CMoveRecord *) override { ++m_nFinished; }
	void PassengerPostFrame(CBasePlayer *) override { ++m_nPostFrames; }
	CBaseEntity *VehicleEntity() override { return m_pEntity; }
	// A null passenger empties the driver's seat; any other role is ignored. The character itself
	// is not told.
	void SetPassenger(int role, CBaseCombatCharacter *passenger) override
	{
		if (role == VEHICLE_ROLE_DRIVER)
			m_pDriver = passenger;
	}
	// The role is ignored; the answer is m_bPassengerDrawn.
	bool RoleFlagA(int) override { return m_bPassengerDrawn; }
	bool RoleFlagB(int) override { return true; }
	bool IsUpright() override { return true; }
	// Both outputs are required here, unlike in PassengerView.
	void PassengerStartPoint(int, Vector *origin, QAngle *angles) override
	{
		*origin = m_vecStart;
		*angles = m_angStart;
	}
	void TryEnter(CBasePlayer *, bool) override {}
	// Refuses without touching the seat; to empty it a test calls SetPassenger or clears
	// m_pDriver.
	bool TryExit(CBasePlayer *) override { return false; }
	int EntrySequenceForPoint(const Vector &) override { return 0; }
	// Neither output is written, so the caller must look at the -1 before it reads them.
	int ChooseExitSequence(Vector *, bool *) override { return -1; }
	void FinishEntryExit(bool, bool) override {}
	float AdjustPassengerValue(CBaseEntity *, float value) override { return value; }
	const VehicleParams *PhysicsVehicleParams() override { return nullptr; }
	// When m_bExitClear is false the outputs keep the caller's values. By default the exit is
	// clear and lies at the world origin.
	bool FindExitPoint(int, Vector *origin, QAngle *angles) override
	{
		if (!m_bExitClear)
			return false;
		*origin = m_vecExit;
		*angles = m_angExit;
		return true;
	}
	// The same factor for any damage; the default of 1 is neutral in a multiplication.
	float PassengerScaleFactor(const CTakeDamageInfo &) override { return m_flDamageScale; }
	// No NPC seats and no NPC driving.
	int FreeSeatInRole(CBaseCombatCharacter *, string_t, int) override { return -1; }
	bool AddNPCPassenger(CBaseCombatCharacter *, string_t, int) override { return false; }
	bool RemoveNPCPassenger(CBaseCombatCharacter *) override { return false; }
	bool PassengerSeatWorld(CBaseCombatCharacter *, Vector *, QAngle *) override { return false; }
	bool PassengerSeatLocal(CBaseCombatCharacter *, Vector *, QAngle *) override { return false; }
	int PassengerSeatAttachment(CBaseCombatCharacter *) override { return -1; }
	bool HasSeatInRole(string_t) override { return false; }
	// A null pointer, not an empty list, stands for no animations.
	const std::vector<CPassengerSeatTransition> *PassengerSeatAnimations(CBaseCombatCharacter *, int) override
	{
		return nullptr;
	}
	CBaseCombatCharacter *PassengerInSeat(int, int) override { return nullptr; }
	void RestorePassengers() override {}
	bool NPCMayDrive() override { return false; }
	void SetNPCDriver(CBaseCombatCharacter *) override {}
	void NPCDrive() override {}
	void NPCThrottleCentre() override {}
	void NPCThrottleReverse() override {}
	void NPCThrottleForward() override {}
	void NPCBrake() override {}
	void NPCTurnLeft(float) override {}
	void NPCTurnRight(float) override {}
	void NPCTurnCentre() override {}
	void NPCFirePrimary() override {}
	void NPCFireSecondary() override {}
	bool NPCHasPrimaryWeapon() override { return false; }
	bool NPCHasSecondaryWeapon() override { return false; }
	void NPCAimPrimary(const Vector &) override {}
	void NPCAimSecondary(const Vector &) override {}
	// The ranges are not written, so the caller's own values stay in place.
	void PrimaryWeaponRange(float *, float *) override {}
	void SecondaryWeaponRange(float *, float *) override {}
	float PrimaryReadyTime() override { return 0.0f; }
	float SecondaryReadyTime() override { return 0.0f; }

	// Entity and driver are borrowed pointers; the test keeps them valid for as long as they are
	// set here.
	CBaseEntity *m_pEntity = nullptr;
	CBaseCombatCharacter *m_pDriver = nullptr;
	bool m_bOwnWeapons = false;
	bool m_bPassengerDrawn = false;
	bool m_bExitClear = true;
	float m_flDamageScale = 1.0f;
	Vector m_vecView{0.0f, 0.0f, 0.0f};
	QAngle m_angView{0.0f, 0.0f, 0.0f};
	Vector m_vecStart{0.0f, 0.0f, 0.0f};
	QAngle m_angStart{0.0f, 0.0f, 0.0f};
	Vector m_vecExit{0.0f, 0.0f, 0.0f};
	QAngle m_angExit{0.0f, 0.0f, 0.0f};
	// These are never reset here; a test that wants the count of one stretch compares before and
	// after, or sets them to zero.
	int m_nPrepared = 0, m_nRun = 0, m_nFinished = 0, m_nPostFrames = 0;
};

#include "server/core/entity/baseentity.h"

// A vehicle entity whose interface is the test's vehicle.
class CTestVehicleEntity : public CBaseEntity
{
public:
	IServerVehicle *GetVehicleInterface() override { return m_pVehicle; }
	// Borrowed from the test. While it is null the entity reports no vehicle interface.
	IServerVehicle *m_pVehicle = nullptr;
};
