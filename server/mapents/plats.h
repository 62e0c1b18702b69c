// Lifts and corner-to-corner trains, built on the toggling mover.
//
// "func_plat" (CFuncPlat): a lift between a top (m_vecPosition1, its placed
// origin) and a bottom (lowered by "height", or by its height less 8). A
// named lift waits at the top for a use or an input; an unnamed one is
// called up by a "plat_trigger" volume that rides inside it and comes down
// again 3 s after reaching the top. A toggle lift (spawn flag 1) moves only
// when used. "func_platrot" (CFuncPlatRot) also turns by "rotation" degrees
// on its way, timed to its climb.
//
// "func_train" (CFuncTrain): a brush that moves from path_corner to
// path_corner at its speed, waits each corner's wait, passes each corner
// ("InPass"), and stops at corners with spawn flag 1 until "Start" or a use.
//
// Their common base (CBasePlatTrain) plays the looping move sound through
// the envelope controller and the arrival sound once.
#pragma once

#include "server/mapents/basetoggle.h"

class CSoundPatch;

#define SF_PLAT_TOGGLE 0x0001
#define SF_TRAIN_WAIT_RETRIGGER 0x0001
#define SF_TRAIN_PASSABLE 0x0008
// path_corner spawn flags a train reads.
#define SF_CORNER_WAITFORTRIG 0x0001
#define SF_CORNER_TELEPORT 0x0002

class CBasePlatTrain : public CBaseToggle
{
public:
	typedef CBaseToggle BaseClass;
	DECLARE_DATADESC();

	~CBasePlatTrain() override;
	// The movement sound stops when the lift or train is removed, while its
	// handle still names it (the destructor stops one left by a deletion
	// without removal).
	void StopLoopedSounds() override;

	const char *GetDeclaredClassName() override { return "CBasePlatTrain"; }
	// "rotation" sets the final angle's x; "lip", "wait" and "height" here.
	bool ApplyKeyValue(const char *key, const char *value) override;
	// Empty or "0" names become the default sounds, which are precached.
	void PrecacheAssets() override;
	virtual bool IsTogglePlat() { return (m_spawnflags & SF_PLAT_TOGGLE) != 0; }

	void PlayMovingSound();
	void StopMovingSound();
	// The arrival sound once on the channel (1 lifts, 2 trains).
	void PlayArrivalSound(int channel);

	string_t m_NoiseMoving = nullptr;
	string_t m_NoiseArrived = nullptr;
	CSoundPatch *m_pMovementSound = nullptr;
	float m_volume = 0.0f;
	float m_flTWidth = 0.0f;
	float m_flTLength = 0.0f;
};

class CFuncPlat : public CBasePlatTrain
{
public:
	typedef CBasePlatTrain BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncPlat"; }
	void SpawnEntity() override;
	// Also makes the riding trigger of a lift that is not a toggle lift.
	void PrecacheAssets() override;
	// A shadow that neither moves nor rotates by itself.
	bool BuildPhysicsObject() override;
	// Hurts the blocker (1, crush) and turns back.
	void HandleBlocked(CBaseEntity *blocker) override;

	virtual void GoUp();
	virtual void GoDown();
	virtual void HitTop();
	virtual void HitBottom();

	// The lift setup shared with the track changers.
	void SetupPlat();

	void PlatUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value);
	// A toggle lift goes down from the top or up from the bottom; any other
	// drops its use function and goes down from the top.
	void ToggleMove();
	void CallGoDown() { GoDown(); }
	void CallHitTop() { HitTop(); }
	void CallHitBottom() { HitBottom(); }

	void InputToggle(inputdata_t &data);
	void InputGoUp(inputdata_t &data);
	void InputGoDown(inputdata_t &data);

	string_t m_sNoise = nullptr;
};

class CFuncPlatRot : public CFuncPlat
{
public:
	typedef CFuncPlat BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncPlatRot"; }
	void SpawnEntity() override;
	void GoUp() override;
	void GoDown() override;
	void HitTop() override;
	void HitBottom() override;

	// m_start and m_end from "rotation" about the flags' axis.
	void SetupRotation();
	// A turn to the angles timed to the move under way.
	void RotateMove(const QAngle &destination);

	QAngle m_end;
	QAngle m_start;
};

// The trigger volume that calls a lift that is not a toggle lift.
class CPlatTrigger : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CPlatTrigger"; }
	// Never saved: the lift makes it again when it precaches.
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() | FCAP_DONT_SAVE; }
	void TouchBegins(CBaseEntity *other) override { HandleTouch(other); }
	void HandleTouch(CBaseEntity *other) override;

	// A trigger for the lift, sized from its box and travel.
	static CPlatTrigger *CreateFor(CFuncPlat *plat);

	CHandle<CBaseEntity> m_hPlatform;
};

class CFuncTrain : public CBasePlatTrain
{
public:
	typedef CBasePlatTrain BaseClass;
	DECLARE_DATADESC();

	CFuncTrain();

	const char *GetDeclaredClassName() override { return "CFuncTrain"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void AfterRestore() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	// Hurts the blocker at most every 0.5 s and keeps pushing.
	void HandleBlocked(CBaseEntity *blocker) override;

	void HaltAtCorner();
	void ResumeFromCorner();
	void AcquireFirstCorner();

	// Move-done functions.
	void Wait();
	void Next();

	void InputToggle(inputdata_t &data);
	void InputStart(inputdata_t &data);
	void InputStop(inputdata_t &data);

	bool IsWaiting() const { return (m_spawnflags & SF_TRAIN_WAIT_RETRIGGER) != 0; }
	// Where the train's origin goes so that its box centre is on the corner.
	Vector OriginAtCorner(CBaseEntity *corner);

	CHandle<CBaseEntity> m_hCurrentTarget;
	bool m_activated = false;
	CHandle<CBaseEntity> m_hEnemy;
	string_t m_iszLastTarget = nullptr;
	float m_flNextBlockTime = 0.0f;
	float m_flBlockDamage = 0.0f;
};
