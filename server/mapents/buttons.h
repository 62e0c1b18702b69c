// Brush buttons.
//
// "func_button" (CBaseButton) slides in along "movedir" when pressed (use,
// touch, damage or the "Press" input), fires "OnPressed" and, on arrival,
// "OnIn"; after "wait" seconds it returns and fires "OnOut" ("wait" -1: it
// stays in; spawn flag 0x20: it stays in until pressed again). A locked
// button plays its locked feedback (the sound at most twice a second) and
// fires "OnUseLocked" at most twice a second.
//
// "func_rot_button" (CRotButton) does the same turning "distance" degrees
// about one axis.
//
// "momentary_rot_button" (CMomentaryRotButton) turns while a player holds the
// use key, reports its position 0..1 through the float output "Position",
// turns back on its own at "returnspeed" when released, and can be driven to
// a position by "SetPosition". With "distance" 0 it has no travel: its
// position is always 0. A "distance", "speed" or "returnspeed" that is no
// finite number counts as 0 at spawn, and a NaN position as 0.
//
// Toggle state (CBaseToggle): 0 in, 1 out, 2 moving in, 3 moving out.
#pragma once

#include "server/core/io/entityoutput.h"
#include "server/mapents/basetoggle.h"
#include "server/mapents/doors.h"

// Button spawn flags.
#define SF_BUTTON_DONTMOVE 0x0001
#define SF_ROTBUTTON_NOTSOLID 0x0001
#define SF_ROTBUTTON_BACKWARDS 0x0002
#define SF_BUTTON_TOGGLE 0x0020
#define SF_BUTTON_TOUCH_ACTIVATES 0x0100
#define SF_BUTTON_DAMAGE_ACTIVATES 0x0200
#define SF_BUTTON_USE_ACTIVATES 0x0400
#define SF_BUTTON_LOCKED 0x0800
#define SF_BUTTON_SPARK_IF_OFF 0x1000
#define SF_BUTTON_JIGGLE_ON_USE_LOCKED 0x2000
// Momentary button: no automatic return.
#define SF_MOMENTARY_DOOR 0x0020

class CBaseButton : public CBaseToggle
{
public:
	typedef CBaseToggle BaseClass;
	DECLARE_DATADESC();

	// What a touch (or hit) does: nothing, press, or send back out.
	enum BUTTON_CODE
	{
		BUTTON_NOTHING = 0,
		BUTTON_ACTIVATE = 1,
		BUTTON_RETURN = 2,
	};

	const char *GetDeclaredClassName() override { return "CBaseButton"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// The four lock numbers (the sentence numbers as ReadLockSentenceNumber
	// reads them); the rest go to the toggle entity.
	bool ApplyKeyValue(const char *key, const char *value) override;
	int GetCapabilityFlags() override;
	// Fires "OnDamaged"; presses a damage-activated button. The button loses
	// no health (0).
	int ApplyDamage(const CTakeDamageInfo &info) override;
	// A shadow that follows the button; always success.
	bool BuildPhysicsObject() override;

	virtual void LockButton() { m_bLocked = true; }
	virtual void UnlockButton() { m_bLocked = false; }

	BUTTON_CODE TouchResponse();
	void PressButton();
	// Locked feedback; "OnUseLocked" when half a second has passed since the
	// last; whether it fired.
	bool HandleUseLocked(CBaseEntity *user);
	void PlayPressSound();

	// Touch, think, move-done and use functions.
	void ButtonTouch(CBaseEntity *other);
	void ButtonSpark();
	void TriggerAndWait();
	void ButtonReturn();
	void ButtonBackHome();
	void ButtonUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value);

	void InputLock(inputdata_t &data);
	void InputUnlock(inputdata_t &data);
	void InputPress(inputdata_t &data);

	Vector m_vecMoveDir;
	bool m_fStayPushed = false;
	bool m_fRotating = false;
	locksound_t m_ls = {};
	uint8 m_bLockedSound = 0;
	uint8 m_bLockedSentence = 0;
	uint8 m_bUnlockedSound = 0;
	uint8 m_bUnlockedSentence = 0;
	bool m_bLocked = false;
	int32 m_sounds = 0;
	float m_flUseLockedTime = 0.0f;
	bool m_bSolidBsp = false;
	string_t m_sNoise = nullptr;
	CBaseEntityOutput m_OnDamaged;
	CBaseEntityOutput m_OnPressed;
	CBaseEntityOutput m_OnUseLocked;
	CBaseEntityOutput m_OnIn;
	CBaseEntityOutput m_OnOut;

protected:
	// "Buttons.snd%d" pooled, none for 0.
	static string_t ButtonSoundName(int number);
	// The touch function the spawn flags ask for.
	void RestoreTouch();
	void PlayLocked() { PlayLockFeedback(this, &m_ls, true, true); }
	// "OnPressed", then press (with ACTIVATE) or the press sound and return.
	void Respond(BUTTON_CODE response);
};

class CRotButton : public CBaseButton
{
public:
	typedef CBaseButton BaseClass;

	const char *GetDeclaredClassName() override { return "CRotButton"; }
	void SpawnEntity() override;
	bool BuildPhysicsObject() override;
};

class CMomentaryRotButton : public CRotButton
{
public:
	typedef CRotButton BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CMomentaryRotButton"; }
	void SpawnEntity() override;
	int GetCapabilityFlags() override;
	int DrawDebugText() override;
	// Called every frame while the use key is held.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	bool BuildPhysicsObject() override;
	// Lock stops the button where it is; unlock lets it return.
	void LockButton() override;
	void UnlockButton() override;

	virtual void EnableButton() { m_bDisabled = false; }
	virtual void DisableButton() { m_bDisabled = true; }

	// The position 0..1 of the angles (0 without travel).
	float CurrentPosition(const QAngle &angles);
	float CurrentPosition() { return CurrentPosition(GetLocalAngles()); }
	void DriveFromUse(float position, bool playSound);
	void PublishPosition(float position, CBaseEntity *activator);
	// The angles of a position.
	QAngle AnglesAt(float position) const;
	void StopTurning();
	// Turns about the axis at the speed (degrees per second, signed).
	void TurnAt(float speed);

	// Move-done and think functions.
	void UseMoveDone();
	void ReturnMoveDone();
	void SetPositionMoveDone();
	void UpdateThink();

	void InputSetPosition(inputdata_t &data);
	void InputSetPositionImmediately(inputdata_t &data);
	void InputDisableUpdateTarget(inputdata_t &data);
	void InputEnableUpdateTarget(inputdata_t &data);
	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);

	bool m_bDisabled = false;
	FloatEntityOutput m_Position;
	CBaseEntityOutput m_OnUnpressed;
	CBaseEntityOutput m_OnFullyOpen;
	CBaseEntityOutput m_OnFullyClosed;
	CBaseEntityOutput m_OnReachedPosition;
	int32 m_lastUsed = 0;
	QAngle m_start;
	QAngle m_end;
	float m_IdealYaw = 0.0f;
	float m_flTimeDelta = 0.0f;
	bool m_bUpdateTarget = false;
	int32 m_direction = 0;
	float m_returnSpeed = 0.0f;
	float m_flStartPosition = 0.0f;
};
