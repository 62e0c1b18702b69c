// "prop_vehicle_jeep" (CPropJeep): the drivable vehicle with a roof cannon
// that follows the driver's view, an ammunition crate (hit group 5), water
// handling (the engine stalls with the body under water, the wheels splash
// and ripple), its own damage rules, a speed-dependent steering limit,
// danger sounds for AI characters in its path, ejection from an overturned
// jeep and the end of its entry and exit animations. Its seat
// (CJeepFourWheelServerVehicle) always leaves through "exit_tauremoved".
//
// The cannon fires the ammunition type "GaussEnergy": without that type in
// the game's ammunition table the cannon does not fire (a developer message
// says so). The aim clamps alone decide whether it may fire: each aim step
// starts clear and a clamp beyond 0.0001 degrees blocks the shot.
#pragma once

#include "game_shared/animation/studiomodelkey.h"
#include "server/physics/propvehicledriveable.h"

class CSoundPatch;

extern ConVar g_jeepexitspeed;
extern ConVar hud_jeephint_numentries;

struct JeepWaterData_t
{
	DECLARE_DATADESC_MAP()
	bool m_bWheelInWater[4];
	bool m_bWheelWasInWater[4];
	Vector m_vecWheelContactPoints[4];
	float m_flNextRippleTime[4];
	bool m_bBodyInWater;
	bool m_bBodyWasInWater;
};

class CJeepFourWheelServerVehicle : public CFourWheelServerVehicle
{
public:
	int ChooseExitSequence(Vector *eyeEndPoint, bool *allBlocked) override;
	// An NPC driver has the cannon and aims it.
	bool NPCHasPrimaryWeapon() override { return true; }
	void NPCAimPrimary(const Vector &target) override;
};

class CPropJeep : public CPropVehicleDriveable
{
public:
	typedef CPropVehicleDriveable BaseClass;
	DECLARE_DATADESC();

	// The cannon's reach and the crate's hit group.
	static constexpr float CANNON_RANGE = 56755.84f;
	static constexpr int HITGROUP_AMMO_CRATE = 5;
	static constexpr int HITBOX_DRIVER = 1;

	CPropJeep();
	~CPropJeep() override;

	const char *GetDeclaredClassName() override { return "CPropJeep"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CPropJeep"; }
	const char *GetTracerEffectName() override { return "AR2Tracer"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void RunThink() override;
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;
	int ApplyDamage(const CTakeDamageInfo &info) override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	void PlayImpactEffect(CTraceResult &trace, int damageType) override;
	Vector GetAimPointBody(const Vector &source, bool noisy) override;
	CFourWheelServerVehicle *CreateServerVehicle() override;
	void DriveVehicle(float frameTime, CUserCmd *command, int buttonsPressed, int buttonsReleased) override;
	bool IsBodyInWater() override { return m_WaterData.m_bBodyInWater; }

	void DriveFromCommand(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record) override;
	void DriverMoveStep(CBasePlayer *player, CMoveRecord *record) override;
	bool MayExit(CBaseEntity *entity) override;
	void ReleaseDriver(int role) override;

	// Turns the cannon toward the point, within its limits.
	void AimGunAt(const Vector &target);
	void FireCannon();
	void ChargeCannon();

	void InputStartRemoveTauCannon(inputdata_t &data);
	void InputFinishRemoveTauCannon(inputdata_t &data);

	int32 m_nBulletType = -1;
	int32 m_nAmmoType = -1;
	bool m_bCannonCharging = false;
	float m_flCannonTime = 0.0f;
	CSoundPatch *m_sndCannonCharge = nullptr;
	Vector m_vecGunOrigin{0.0f, 0.0f, 0.0f};
	int32 m_nSpinPos = 0;
	float m_aimYaw = 0.0f;
	float m_aimPitch = 0.0f;
	float m_flDangerSoundTime = 0.0f;
	float m_throttleDisableTime = 0.0f;
	bool m_bInitialHandbrake = false;
	float m_flOverturnedTime = 0.0f;
	float m_flAmmoCrateCloseTime = 0.0f;
	bool m_bHeadlightIsOn = false;
	JeepWaterData_t m_WaterData = {};
	int32 m_iNumberOfEntries = 0;
	Vector m_vecLastEyePos{0.0f, 0.0f, 0.0f};
	Vector m_vecLastEyeTarget{0.0f, 0.0f, 0.0f};
	Vector m_vecEyeSpeed{0.0f, 0.0f, 0.0f};
	Vector m_vecTargetSpeed{0.0f, 0.0f, 0.0f};

private:
	// What every think looks up by name in the model, found once for each
	// model: the crate's sequences (-1 when no sequence has the label: the
	// lookup by name then runs each time, as its activity fallback may
	// choose afresh) and the water check's attachments (0: none).
	struct ModelLookups
	{
		StudioModelKey m_Model;
		int m_nAmmoOpen = -1;
		int m_nAmmoClose = -1;
		int m_nEngine = 0;
		int m_nDriverEyes = 0;
		int m_nPassengerFeet = 0;
	};
	ModelLookups m_Lookups;
	// The lookups for the current model; null while it is missing or not
	// ready to answer sequence questions.
	const ModelLookups *Lookups();
	int CrateSequence(bool open);

	void UpdateWater(CBaseEntity *driver);
	void UpdateCrate();
	void PlaySequence(const char *name);
	bool ContentsAreWater(const Vector &point);
};

DECLARE_SEND_TABLE(DT_PropJeep)
