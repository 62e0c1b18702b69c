// Prop doors: doors made of an animated model (a leaf with a handle) rather
// than map brushes. CBasePropDoor keeps what does not depend on how the leaf
// moves: the state machine (closed, opening, open, closing, ajar), locking,
// the handle animations (a handle sequence with event 1 opens the door when
// it reaches the event), the door sounds of the model's "door_options",
// blocking, groups of same-named doors that follow a master, the area
// portals that open with the door, and the outputs.
//
// "prop_door_rotating" (CPropDoorRotating) swings the leaf about the
// vertical axis through its origin: away from whoever opens it unless the
// other side is clear and this one is not. While it moves an
// "entity_blocker" keeps characters out of the swept volume.
#pragma once

#include <vector>

#include "game_shared/util/tracefilter.h"
#include "server/mapents/doors.h"
#include "server/physics/dynamicprop.h"

// Prop door spawn flags.
#define SF_PROPDOOR_START_OPEN 0x1
#define SF_PROPDOOR_LOCKED 0x800
#define SF_PROPDOOR_SILENT 0x1000
#define SF_PROPDOOR_USE_CLOSES 0x2000
#define SF_PROPDOOR_SILENT_TO_NPCS 0x4000
#define SF_PROPDOOR_NOT_USABLE 0x8000

enum PropDoorState
{
	DOOR_STATE_CLOSED = 0,
	DOOR_STATE_OPENING,
	DOOR_STATE_OPEN,
	DOOR_STATE_CLOSING,
	DOOR_STATE_AJAR,
};

// Where a character must stand, which way it must face and what it plays to
// open a door.
struct PropDoorOpenRequest
{
	Vector position;
	Vector facing;
	int activity = -1;
};

class CBasePropDoor : public CDynamicProp
{
public:
	typedef CDynamicProp BaseClass;
	DECLARE_DATADESC();

	CBasePropDoor();

	const char *GetDeclaredClassName() override { return "CBasePropDoor"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CBasePropDoor"; }
	bool RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ActivateOnLevelStart() override;
	int GetCapabilityFlags() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	void BlockBegins(CBaseEntity *blocker) override;
	void HandleBlocked(CBaseEntity *blocker) override;
	void BlockEnds(CBaseEntity *blocker) override;
	void OnAnimEvent(AnimEvent *event) override;
	// A door is a physics shadow that neither moves nor turns by itself.
	bool BuildPhysicsObject() override;

	// Whether the door may move (in both directions, or its current one).
	virtual bool PathIsClear(bool bothDirections) { return true; }
	virtual void FillNpcOpenRequest(CBaseEntity *npc, PropDoorOpenRequest &request) = 0;
	// Seconds the door takes to open.
	virtual float OpeningDuration() = 0;
	virtual void AfterFullyOpen() {}
	virtual void AfterFullyClosed() {}
	virtual void StartOpeningMove(CBaseEntity *awayFrom) = 0;
	virtual void StartClosingMove() = 0;
	virtual void HaltMove() = 0;
	virtual void ContinueMove() = 0;
	virtual void PlaceAtSpawnPosition() = 0;

	// A character uses a closed door; always true.
	bool OpenForNpc(CBaseEntity *npc);

	bool IsLocked() const { return m_bLocked; }
	int DoorState() const { return m_eDoorState; }
	CBasePropDoor *Master() const;
	const std::vector<CHandle<CBaseEntity>> &Slaves() const { return m_hDoorList; }

	void OpenDoor(CBaseEntity *awayFrom);
	void CloseDoor();
	void OpenOrClose();
	void HandleUse(CBaseEntity *activator);
	void HandleBlocker(CBaseEntity *blocker);

	void DoorOpenMoveDone();
	void DoorCloseMoveDone();
	void DoorAutoCloseThink();

	void InputOpen(inputdata_t &data);
	void InputOpenAwayFrom(inputdata_t &data);
	void InputClose(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputLock(inputdata_t &data);
	void InputUnlock(inputdata_t &data);

	int m_nHardwareType = 0;
	float m_flAutoReturnDelay = -1.0f;
	CHandle<CBaseEntity> m_hActivator;
	string_t m_SoundMoving = nullptr;
	string_t m_SoundOpen = nullptr;
	string_t m_SoundClose = nullptr;
	locksound_t m_ls{};
	string_t m_SlaveName = nullptr;
	bool m_bLocked = false;
	bool m_bForceClosed = false;
	int m_eDoorState = DOOR_STATE_CLOSED;
	CHandle<CBaseEntity> m_hMaster;
	CHandle<CBaseEntity> m_hBlocker;
	bool m_bFirstBlocked = false;

	CBaseEntityOutput m_OnBlockedOpening;
	CBaseEntityOutput m_OnBlockedClosing;
	CBaseEntityOutput m_OnUnblockedOpening;
	CBaseEntityOutput m_OnUnblockedClosing;
	CBaseEntityOutput m_OnFullyClosed;
	CBaseEntityOutput m_OnFullyOpen;
	CBaseEntityOutput m_OnClose;
	CBaseEntityOutput m_OnOpen;

protected:
	bool IsSilent() const { return (m_spawnflags & SF_PROPDOOR_SILENT) != 0; }
	bool IsOpeningOrOpen() const { return m_eDoorState == DOOR_STATE_OPENING || m_eDoorState == DOOR_STATE_OPEN; }
	bool IsClosingOrClosed() const { return m_eDoorState == DOOR_STATE_CLOSING || m_eDoorState == DOOR_STATE_CLOSED; }

private:
	bool ChooseDoorSounds();
	void UpdateAreaPortals(bool open);
	void CollectSlaves();
	void InsertMovingAiSound();

	std::vector<CHandle<CBaseEntity>> m_hDoorList;  // not saved, collected at activation
	int m_nActivityDoorOpen = -1;
	int m_nActivityDoorLocked = -1;
};

DECLARE_SEND_TABLE(DT_BasePropDoor)

// What a rotating door's clearance trace may hit: entities only, not the
// door or its opener, and not light physics objects the leaf simply pushes.
class CTraceFilterDoor : public CTraceFilter
{
public:
	CTraceFilterDoor(CBaseEntity *door, CBaseEntity *opener, int collisionGroup)
		: m_pDoor(door), m_pOpener(opener), m_iCollisionGroup(collisionGroup)
	{
	}

	bool AcceptsEntity(IHandleEntity *handle, int contentsMask) override;
	int TraceKind() const override { return TRACE_KIND_ENTITIES_ONLY; }
	const char *DebugName() const { return "CTraceFilterDoor"; }

	CBaseEntity *m_pDoor;
	CBaseEntity *m_pOpener;
	int m_iCollisionGroup;
};

class CPropDoorRotating : public CBasePropDoor
{
public:
	typedef CBasePropDoor BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPropDoorRotating"; }
	void PrepareForRemoval() override;
	void SpawnEntity() override;
	int DrawDebugText() override;
	void AfterRestore() override;
	void RunMoveDone() override;
	bool OverridesPropData() override { return true; }

	bool PathIsClear(bool bothDirections) override;
	void FillNpcOpenRequest(CBaseEntity *npc, PropDoorOpenRequest &request) override;
	float OpeningDuration() override;
	void AfterFullyOpen() override;
	void AfterFullyClosed() override;
	void StartOpeningMove(CBaseEntity *awayFrom) override;
	void StartClosingMove() override;
	void HaltMove() override;
	void ContinueMove() override;
	void PlaceAtSpawnPosition() override;

	// Direction 0 forward, 1 back, anything else both volumes together.
	bool CheckDoorClear(int direction);
	void RotateTo(const QAngle &goal, float speed);
	void InputSetRotationDistance(inputdata_t &data);

	int m_eSpawnPosition = 0;
	int m_eOpenDirection = 0;
	Vector m_vecAxis;
	float m_flDistance = 0.0f;
	QAngle m_angRotationAjar;
	QAngle m_angRotationClosed;
	QAngle m_angRotationOpenForward;
	QAngle m_angRotationOpenBack;
	QAngle m_angGoal;
	CHandle<CBaseEntity> m_hDoorBlocker;
	// The space the leaf sweeps opening forward and back, relative to the
	// door's origin (not saved).
	Vector m_vecForwardMins, m_vecForwardMaxs;
	Vector m_vecBackMins, m_vecBackMaxs;

private:
	void ComputeOpenAngles();
	void ComputeVolumes();
	void SweptVolume(const QAngle &start, const QAngle &end, Vector *mins, Vector *maxs);
	// 0 forward, 1 back: back when the goal is not the forward open angles.
	int CurrentDirection() const { return m_angGoal != m_angRotationOpenForward ? 1 : 0; }
	void DrawBlockerBox(int r, int g, int b, float duration);
};
