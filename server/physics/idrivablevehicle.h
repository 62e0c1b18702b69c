// What a vehicle's seat (CBaseServerVehicle) asks of the vehicle entity
// behind it: who drives, whether a player may get in or out now, the
// driver's command each tick, and the entry and exit animation flags.
#pragma once

class CBaseEntity;
class CBasePlayer;
class CMoveRecord;
class CUserCmd;
class IMoveHelper;
struct Vector;

class IDrivableVehicle
{
public:
	// The NPC driver when there is one, else the player driver, else none.
	virtual CBaseEntity *CurrentDriver() = 0;
	virtual void DriverPostFrame(CBasePlayer *player) = 0;
	// The driver's command becomes the vehicle's controls.
	virtual void DriveFromCommand(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record) = 0;
	virtual void DriverMoveStep(CBasePlayer *player, CMoveRecord *record) = 0;
	virtual void DriverMoveFinished(CBasePlayer *player, CUserCmd *command, CMoveRecord *record) = 0;
	virtual bool MayEnter(CBaseEntity *entity) = 0;
	virtual bool MayExit(CBaseEntity *entity) = 0;
	virtual void SetEntryAnimating(bool on) = 0;
	// When on, the driver's eyes end at eyeEndPoint.
	virtual void SetExitAnimating(bool on, const Vector &eyeEndPoint) = 0;
	virtual void AcceptDriver(CBaseEntity *driver) = 0;
	virtual void BeforeDriverExit(CBasePlayer *player, int role) = 0;
	virtual void ReleaseDriver(int role) = 0;
	// Whether the driver leaves where it sits when no exit is clear.
	virtual bool AllowsBlockedExit(CBasePlayer *player, int role) = 0;
	// Whether an exit point with no ground below it may be used.
	virtual bool AllowsMidairExit(CBasePlayer *player, int role) = 0;

protected:
	~IDrivableVehicle() = default;
};
