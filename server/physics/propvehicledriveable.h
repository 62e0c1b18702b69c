// "prop_vehicle_driveable" (CPropVehicleDriveable): a vehicle prop with a
// seat. A player gets in by using it (through its CFourWheelServerVehicle),
// the driver's commands drive it every tick, it networks speed, engine and
// the entry and exit state, fires "PlayerOn", "PlayerOff", "PressedAttack",
// "PressedAttack2", "AttackAxis", "Attack2Axis", and damages what it runs
// into. Inputs: "Lock", "Unlock", "TurnOn", "TurnOff", "EnableGun".
//
// This class never ends an entry or exit animation itself (a vehicle class
// that plays them does, by calling the seat's FinishEntryExit when the
// sequence has finished); a removed vehicle takes its driver out first.
#pragma once

#include "server/core/io/entityoutput.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/physics/fourwheelservervehicle.h"
#include "server/physics/idrivablevehicle.h"
#include "server/physics/inpcpassengercarrier.h"
#include "server/physics/propvehicle.h"

class CPropVehicleDriveable : public CPropVehicle, public IDrivableVehicle, public INPCPassengerCarrier
{
public:
	typedef CPropVehicle BaseClass;
	DECLARE_DATADESC();

	CPropVehicleDriveable();
	~CPropVehicleDriveable() override;

	const char *GetDeclaredClassName() override { return "CPropVehicleDriveable"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CPropVehicleDriveable"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	int GetCapabilityFlags() override;
	int RestoreState(IRestore &restore) override;
	void AfterRestore() override;
	void RunThink() override;
	IServerVehicle *GetVehicleInterface() override { return m_pServerVehicle; }
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	void GetDirectionVectors(Vector *forward, Vector *right, Vector *up) override;
	void PhysicsCollided(int index, CGameCollisionEvent *event) override;
	int ListPhysicsObjects(IPhysicsObject **list, int capacity) override;
	void PrepareForRemoval() override;

	virtual CFourWheelServerVehicle *CreateServerVehicle();
	// The direction vectors of the angles, the side one reversed.
	virtual void VehicleAxes(const QAngle &angles, Vector *forward, Vector *side, Vector *up);
	virtual void DriveVehicle(float frameTime, CUserCmd *command, int buttonsPressed, int buttonsReleased);
	virtual bool IsOverturned();
	virtual bool IsBodyInWater() { return false; }
	virtual bool HasDriver();

	// IDrivableVehicle
	CBaseEntity *CurrentDriver() override;
	void DriverPostFrame(CBasePlayer *player) override {}
	void DriveFromCommand(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record) override;
	void DriverMoveStep(CBasePlayer *player, CMoveRecord *record) override {}
	void DriverMoveFinished(CBasePlayer *player, CUserCmd *command, CMoveRecord *record) override {}
	bool MayEnter(CBaseEntity *entity) override;
	bool MayExit(CBaseEntity *entity) override;
	void SetEntryAnimating(bool on) override;
	void SetExitAnimating(bool on, const Vector &eyeEndPoint) override;
	void AcceptDriver(CBaseEntity *driver) override;
	void BeforeDriverExit(CBasePlayer *player, int role) override {}
	void ReleaseDriver(int role) override;
	bool AllowsBlockedExit(CBasePlayer *player, int role) override { return true; }
	bool AllowsMidairExit(CBasePlayer *player, int role) override { return false; }

	// INPCPassengerCarrier: seats go through the server vehicle.
	bool MayPassengerEnter(CBaseCombatCharacter *npc, bool companion) override { return true; }
	bool MayPassengerExit(CBaseCombatCharacter *npc, bool companion) override { return true; }
	bool AddPassenger(CBaseCombatCharacter *npc, string_t role, int seat) override;
	bool RemovePassenger(CBaseCombatCharacter *npc) override;
	void PassengerEntered(CBaseCombatCharacter *npc, bool companion) override {}
	void PassengerExited(CBaseCombatCharacter *npc, bool companion) override {}

	void StartEngine();

	void InputLock(inputdata_t &data);
	void InputUnlock(inputdata_t &data);
	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputEnableGun(inputdata_t &data);

	CFourWheelServerVehicle *m_pServerVehicle = nullptr;
	CBaseEntityOutput m_playerOn;
	CBaseEntityOutput m_playerOff;
	CBaseEntityOutput m_pressedAttack;
	CBaseEntityOutput m_pressedAttack2;
	FloatEntityOutput m_attackaxis;
	FloatEntityOutput m_attack2axis;
	CHandle<CBasePlayer> m_hPlayer;
	CHandle<CBaseEntity> m_hNPCDriver;
	int32 m_nSpeed = 0;
	int32 m_nRPM = 0;
	float m_flThrottle = 0.0f;
	int32 m_nBoostTimeLeft = 0;
	int32 m_nHasBoost = 0;
	bool m_nScannerDisabledWeapons = false;
	bool m_nScannerDisabledVehicle = false;
	bool m_bUnableToFire = false;
	bool m_bHasGun = false;
	Vector m_vecEyeExitEndpoint{0.0f, 0.0f, 0.0f};
	Vector m_vecGunCrosshair{0.0f, 0.0f, 0.0f};
	bool m_bEngineLocked = false;
	bool m_bLocked = false;
	float m_flMinimumSpeedToEnterExit = 0.0f;
	bool m_bEnterAnimOn = false;
	bool m_bExitAnimOn = false;
	CHandle<CBaseEntity> m_hKeepUpright;
	float m_flTurnOffKeepUpright = 0.0f;
	// Collisions do no damage before this time (set after a restore).
	float m_flNoImpactDamageTime = 0.0f;

protected:
	template <typename T> void StoreNetworked(T &field, const T &value)
	{
		if (field == value)
			return;
		NoteNetworkVarChanged(&field);
		field = value;
	}
};

DECLARE_SEND_TABLE(DT_PropVehicleDriveable)
