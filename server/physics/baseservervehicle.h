// The seat of a drivable vehicle (CBaseServerVehicle): the object behind
// IServerVehicle that the player code talks to. It owns no entity; the
// vehicle entity (CPropVehicleDriveable) creates it, binds itself to it and
// deletes it. It chooses the entry animation by where the player stands
// (the model's "entryboxes" hit boxes), searches the exit animations for a
// clear end point (or a clear point around the vehicle), keeps the driver's
// eye offset while seated, reports the ground material under the driver,
// and runs the engine's sound states.
//
// Model key text read once, on first need:
//   "vehicle_entry"       { "<sequence>" "<hit-box group>" ... }
//   "vehicle_exit"        { "<sequence = attachment>" "upright" | "upsidedown..." ... }
//   "vehicle_escape_exit" { ... as "vehicle_exit", marked as escape exits }
// An exit whose attachment the model lacks is kept (attachment 0); the exit
// search passes over it. At most MAX_ANIMATIONS entries are read, and at
// most twice that many exits and escape exits together.
//
//   "vehicle_npc_passengers" { "<role>" { "target_attachment" "<seat attachment>"
//                             "entry" { "animation" "<sequence>" "priority" "<n>" } "exit" { ... } } ... }
// Each key is one seat of its role (keys of one role name give it several
// seats in file order); the passenger records follow the seats' order and
// are saved by role and seat name, found again by name after a restore.
// "g_debug_npc_vehicle_roles" non-zero prints the roles read.
//
// Sound states: twenty states (vehiclesoundsparser.h), each with a looping
// sound cross-faded into the next over 0.25 s; crash one-shots chosen by the
// drop in speed. "g_debug_vehiclesound" non-zero prints the changes (above 1
// also each update's speed).
#pragma once

#include <vector>

#include "server/core/entity/ehandle.h"
#include "server/physics/iservervehicle.h"
#include "server/physics/vehiclesoundsparser.h"
#include "tier1/vector.h"

class CBaseAnimating;
class CSoundPatch;
class IDrivableVehicle;
class KeyValues;
class ConVar;

extern ConVar g_debug_vehiclesound;
extern ConVar g_debug_vehicleexit;
extern ConVar g_debug_npc_vehicle_roles;

// One update of the engine sound (the physics fills it each drive step).
struct vehicle_sound_params
{
	float flFrameTime;
	float flCurrentSpeedFraction;
	float flWorldSpeed;
	bool bThrottleDown;
	bool bReverse;
	bool bTurbo;
	bool bVehicleInWater;
	bool bExitVehicle;
};

struct vehicle_entryanim_t
{
	int iHitboxGroup;
	char szAnimName[128];
};

struct vehicle_exitanim_t
{
	int iAttachment;
	bool bUpright;
	bool bEscapeExit;
	char szAnimName[128];
};

// A seat of an NPC passenger role (not saved; read from the model).
struct CPassengerSeat
{
	string_t m_strSeatName = nullptr;   // the name of its attachment
	int m_nAttachmentID = -1;           // 0 when the model lacks the attachment
	std::vector<CPassengerSeatTransition> m_EntryTransitions;
	std::vector<CPassengerSeatTransition> m_ExitTransitions;
};

struct CPassengerRole
{
	string_t m_strName = nullptr;
	std::vector<CPassengerSeat> m_PassengerSeats;
};

// Who sits in one seat (saved: the names and the passenger; the indices are
// found again from the names after a restore).
struct CPassengerInfo
{
	DECLARE_DATADESC_MAP()
	int m_nRole = -1;
	int m_nSeat = -1;
	string_t m_strRoleName = nullptr;
	string_t m_strSeatName = nullptr;
	CHandle<CBaseEntity> m_hPassenger;
};

class CBaseServerVehicle : public IServerVehicle
{
public:
	DECLARE_DATADESC_MAP()
	static constexpr int MAX_ANIMATIONS = 32;

	CBaseServerVehicle();
	virtual ~CBaseServerVehicle();
	CBaseServerVehicle(const CBaseServerVehicle &) = delete;
	CBaseServerVehicle &operator=(const CBaseServerVehicle &) = delete;

	// IVehicle
	CBaseCombatCharacter *PassengerInRole(int role) override;
	int RoleOfPassenger(CBaseCombatCharacter *passenger) override;
	void PassengerView(int role, Vector *origin, QAngle *angles) override;
	bool PassengerUsesOwnWeapons(int role) override { return false; }
	void PrepareMove(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record) override;
	void RunMove(CBasePlayer *player, CMoveRecord *record) override;
	void FinishMove(CBasePlayer *player, CUserCmd *command, CMoveRecord *record) override;
	void PassengerPostFrame(CBasePlayer *player) override;

	// IServerVehicle
	CBaseEntity *VehicleEntity() override;
	void SetPassenger(int role, CBaseCombatCharacter *passenger) override;
	bool RoleFlagA(int role) override { return false; }
	bool RoleFlagB(int role) override { return true; }
	bool IsUpright() override { return true; }
	void PassengerStartPoint(int role, Vector *origin, QAngle *angles) override;
	void TryEnter(CBasePlayer *player, bool allowOutside) override;
	bool TryExit(CBasePlayer *player) override;
	bool FindExitPoint(int role, Vector *origin, QAngle *angles) override;
	int EntrySequenceForPoint(const Vector &point) override;
	int ChooseExitSequence(Vector *eyeEndPoint, bool *allBlocked) override;
	void FinishEntryExit(bool exitAnimOn, bool resetAnimation) override;
	float AdjustPassengerValue(CBaseEntity *entity, float value) override { return value; }
	float PassengerScaleFactor(const CTakeDamageInfo &info) override { return 1.0f; }
	const VehicleParams *PhysicsVehicleParams() override { return nullptr; }
	int FreeSeatInRole(CBaseCombatCharacter *npc, string_t role, int queryKind) override;
	bool AddNPCPassenger(CBaseCombatCharacter *npc, string_t role, int seat) override;
	bool RemoveNPCPassenger(CBaseCombatCharacter *npc) override;
	bool PassengerSeatWorld(CBaseCombatCharacter *npc, Vector *origin, QAngle *angles) override;
	bool PassengerSeatLocal(CBaseCombatCharacter *npc, Vector *origin, QAngle *angles) override;
	int PassengerSeatAttachment(CBaseCombatCharacter *npc) override;
	bool HasSeatInRole(string_t role) override;
	const std::vector<CPassengerSeatTransition> *PassengerSeatAnimations(CBaseCombatCharacter *npc, int kind) override;
	CBaseCombatCharacter *PassengerInSeat(int role, int seat) override;
	void RestorePassengers() override;
	bool NPCMayDrive() override { return true; }
	void SetNPCDriver(CBaseCombatCharacter *driver) override {}
	void NPCDrive() override {}
	void NPCThrottleCentre() override;
	void NPCThrottleReverse() override;
	void NPCThrottleForward() override;
	void NPCBrake() override;
	void NPCTurnLeft(float degrees) override;
	void NPCTurnRight(float degrees) override;
	void NPCTurnCentre() override;
	void NPCFirePrimary() override;
	void NPCFireSecondary() override;
	bool NPCHasPrimaryWeapon() override { return false; }
	bool NPCHasSecondaryWeapon() override { return false; }
	void NPCAimPrimary(const Vector &target) override {}
	void NPCAimSecondary(const Vector &target) override {}
	void PrimaryWeaponRange(float *minimum, float *maximum) override;
	void SecondaryWeaponRange(float *minimum, float *maximum) override;
	float PrimaryReadyTime() override;
	float SecondaryReadyTime() override;

	virtual DataDescMap *GetDataDescription() { return &m_DataMap; }
	virtual void PrecacheSounds();
	virtual bool IsBodyInWater() { return false; }
	// The passenger of the driver's seat.
	virtual CBaseCombatCharacter *Driver();
	virtual void ParseModelAnimations();
	// Whether a standing player fits from the raised origin to the point
	// distance units to the left of the vehicle turned by yawOffset.
	virtual bool CheckExitSide(float yawOffset, float distance, Vector *point);
	virtual void BindVehicle(CBaseEntity *vehicle);
	virtual void StartSounds();
	virtual void StartSoundsDisabled();
	virtual void StopSounds(float fadeTime);
	virtual void UpdateSounds(const vehicle_sound_params &params);
	virtual void PlayVehicleSound(int sound);
	virtual void StopVehicleSound(int sound);
	virtual void UpdateSoundGear(const vehicle_sound_params &params);
	virtual void SoundStartHook() {}
	virtual void SoundStopHook() {}

	CBaseAnimating *VehicleAnimating();
	IDrivableVehicle *DrivableVehicle() const { return m_pDrivableVehicle; }
	int EntryAnimationCount() const { return m_EntryAnimations.Count(); }
	const vehicle_exitanim_t &ExitAnimation(int i) const { return m_ExitAnimations[i]; }
	int ExitAnimationCount() const { return m_ExitAnimations.Count(); }
	const std::vector<CPassengerRole> &PassengerRoles() const { return m_PassengerRoles; }

	// The state an update leads to from the current one (no side effect but
	// the crash sounds it plays).
	int NextSoundState(const vehicle_sound_params &params);

	// Saved.
	int32 m_iCurrentExitAnim = 0;
	Vector m_vecCurrentExitEndPoint;
	Vector m_savedViewOffset;
	CHandle<CBaseEntity> m_hExitBlocker;
	char m_chPreviousTextureType = 0;
	vehiclesounds_t m_vehicleSounds;
	float m_flVehicleVolume = 0.5f;
	int32 m_iSoundGear = 0;
	float m_flSpeedPercentage = 0.0f;
	CSoundPatch *m_pStateSound = nullptr;
	CSoundPatch *m_pStateSoundFade = nullptr;
	int32 m_soundState = SS_NONE;
	float m_soundStateStartTime = 0.0f;
	float m_lastSpeed = 0.0f;
	std::vector<CPassengerInfo> m_PassengerInfo;
	// Button bits an NPC driver set, those of the previous drive step, and
	// the steering it asked for (degrees).
	int32 m_nNPCButtons = 0;
	int32 m_nPrevNPCButtons = 0;
	float m_flTurnDegrees = 0.0f;

protected:
	// The index of the role named so (any case), -1 for none.
	int FindRoleIndex(string_t role) const;
	// The passenger record of the NPC, none when it is no passenger.
	CPassengerInfo *PassengerRecord(CBaseCombatCharacter *npc);
	// The seat of the NPC, none when it is no passenger.
	const CPassengerSeat *PassengerSeatOf(CBaseCombatCharacter *npc);

	void PlayAnimation(int sequence);

private:
	void EnterSoundState(int state);
	bool CheckCrash(const vehicle_sound_params &params);
	void PlayOneShot(string_t sound);
	void PlayLoop(string_t sound);
	void StopLoops(float fadeTime);
	bool StateElapsed() const;

	CBaseEntity *m_pVehicle = nullptr;
	IDrivableVehicle *m_pDrivableVehicle = nullptr;
	CUtlVector<vehicle_entryanim_t> m_EntryAnimations;
	CUtlVector<vehicle_exitanim_t> m_ExitAnimations;
	bool m_bParsedAnimations = false;
	std::vector<CPassengerRole> m_PassengerRoles;

	void ParsePassengerRoles(CBaseAnimating *animating, KeyValues *block);
};
