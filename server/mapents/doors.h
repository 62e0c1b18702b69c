// Brush doors: "func_door" and "func_water" (CBaseDoor, a brush that slides
// along one direction) and "func_door_rotating" (CRotDoor, a brush that turns
// about one axis). Both move as pushers through CBaseToggle's timed moves,
// keep the four-state toggle state (open 0, closed 1, opening 2, closing 3),
// play moving, arrival and lock sounds, open and close the area portals that
// target them, react when something blocks them and move together with the
// other doors of the same name. "func_water" is a silent sliding door that
// is also a fluid volume for physics objects.
//
// locksound_t and PlayLockFeedback are the locked/unlocked sound and sentence
// feedback shared with buttons and prop doors: the sound plays at most once a
// second (twice a second for buttons), a sentence at most every 6 s, and a
// sentence group played to its end stays silent.
#pragma once

#include "server/core/io/entityoutput.h"
#include "server/mapents/basetoggle.h"

class IPhysicsFluidController;
class IPhysicsObject;

// Door spawn flags.
#define SF_DOOR_START_OPEN 0x1
#define SF_DOOR_ROTATE_BACKWARDS 0x2
#define SF_DOOR_NONSOLID_TO_PLAYER 0x4
#define SF_DOOR_PASSABLE 0x8
#define SF_DOOR_ONEWAY 0x10
#define SF_DOOR_NO_AUTO_RETURN 0x20
#define SF_DOOR_PUSE 0x100
#define SF_DOOR_PTOUCH 0x400
#define SF_DOOR_LOCKED 0x800
#define SF_DOOR_SILENT 0x1000

// The lock feedback of a door or button. Only the two sound names are saved
// with the owner's description (its "locked_sound" and "unlocked_sound").
struct locksound_t
{
	DECLARE_DATADESC_MAP()

	string_t sLockedSound;
	string_t sLockedSentence;
	string_t sUnlockedSound;
	string_t sUnlockedSentence;
	int iLockedSentence;     // index of the last sentence played from each group
	int iUnlockedSentence;
	float flwaitSound;       // game time before which the sound may not play again
	float flwaitSentence;    // game time before which a sentence may not play again
	uint8 bEOFLocked;        // the group has been played to its end
	uint8 bEOFUnlocked;
};

// Plays the locked (or unlocked) half of the record from the entity: nothing
// for an entity with spawn flag 0x1000; the sound debounces 0.5 s for a
// button, 1 s otherwise.
void PlayLockFeedback(CBaseEntity *entity, locksound_t *record, bool locked, bool button);
// The record's sentence groups from the locked and unlocked sentence numbers
// (numbers outside the tables leave a group unset).
void SetLockSentenceGroups(locksound_t *record, int lockedNumber, int unlockedNumber);
// Reads the "locked_sentence" or "unlocked_sentence" key (chosen by locked)
// into its number: an integer naming a group of that table, or 0 for none.
// Any other value is reported as a bad map key value and leaves the number
// as it was.
void ReadLockSentenceNumber(const char *key, const char *value, bool locked, uint8 *number);
// Makes the entity's shadow a water volume whose surface lies 1 unit under
// the top of its box (func_water, func_water_analog); none without a shadow
// or physics. The fluid goes with the shadow.
IPhysicsFluidController *CreateWaterVolume(CBaseEntity *entity, IPhysicsObject *shadow);

class CBaseDoor : public CBaseToggle
{
public:
	typedef CBaseToggle BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBaseDoor"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CBaseDoor"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// "locked_sentence" and "unlocked_sentence" are sentence group numbers
	// (ReadLockSentenceNumber); every other key goes to the toggle entity.
	bool ApplyKeyValue(const char *key, const char *value) override;
	// Forms the door group and sets the area portals to the start state.
	void ActivateOnLevelStart() override;
	int GetCapabilityFlags() override;
	// A fluid's state is rebuilt at spawn, never saved.
	bool WantsPhysicsSaved() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	void BlockBegins(CBaseEntity *blocker) override;
	void HandleBlocked(CBaseEntity *blocker) override;
	void BlockEnds(CBaseEntity *blocker) override;
	bool BuildPhysicsObject() override;

	// Puts the door at its open place (value 0) or closed place (else) at
	// once, without moving or firing anything.
	virtual void PlaceAtToggleState(int state);
	virtual bool RotatesOnAxis() { return false; }
	// Stops the moving sound and its loop.
	virtual void EndMovingSound();

	// 1 when the master let the activator through (moved or not), else 0.
	int TriggerDoor();
	// Uses every "func_areaportal" targeting the door's name: on when open.
	void SetAreaPortalsOpen(bool open);
	// The other doors of the same name (at most capacity); their count.
	int CollectDoorGroup(CBaseDoor **list, int capacity);
	void ForwardUseToChain();
	void ForwardTouchToChain(CBaseEntity *toucher);

	// Touch, move-done and think functions.
	void DoorTouch(CBaseEntity *other);
	void DoorGoUp();
	void DoorGoDown();
	void DoorHitTop();
	void DoorHitBottom();
	void MovingSoundThink();
	void CloseAreaPortalsThink();

	void InputOpen(inputdata_t &data);
	void InputClose(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputLock(inputdata_t &data);
	void InputUnlock(inputdata_t &data);
	void InputSetSpeed(inputdata_t &data);
	void InputSetToggleState(inputdata_t &data);

	bool IsWater() const;
	void StartMovingSound();

	Vector m_vecMoveDir;
	locksound_t m_ls;
	uint8 m_bLockedSentence;
	uint8 m_bUnlockedSentence;
	bool m_bForceClosed;
	bool m_bDoorGroup;
	bool m_bLocked;
	bool m_bIgnoreDebris;
	float m_flBlockDamage;
	string_t m_NoiseMoving;
	string_t m_NoiseArrived;
	string_t m_ChainTarget;
	float m_flWaveHeight;
	CBaseEntityOutput m_OnBlockedClosing;
	CBaseEntityOutput m_OnBlockedOpening;
	CBaseEntityOutput m_OnUnblockedClosing;
	CBaseEntityOutput m_OnUnblockedOpening;
	CBaseEntityOutput m_OnFullyClosed;
	CBaseEntityOutput m_OnFullyOpen;
	CBaseEntityOutput m_OnClose;
	CBaseEntityOutput m_OnOpen;
	bool m_bLoopMoveSound;
	bool m_bForwardingChain;
};

// "func_door_rotating".
class CRotDoor : public CBaseDoor
{
public:
	typedef CBaseDoor BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CRotDoor"; }
	void SpawnEntity() override;
	bool BuildPhysicsObject() override;
	void PlaceAtToggleState(int state) override;
	bool RotatesOnAxis() override { return true; }

	bool m_bSolidBsp;
};
