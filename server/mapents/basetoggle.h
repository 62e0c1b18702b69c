// CBaseToggle: the base of every brush entity that moves between two
// positions or two orientations (doors, buttons, plats, trains, movers) and
// of the triggers. It keeps the two end positions and angles (local to the
// move parent), the toggle state, wait, lip, activator and an optional
// master, and makes the two timed moves: a straight line and a rotation.
//
// A move does not think: it sets the local velocity (or angular velocity)
// and a move-done time, the pusher physics carries the entity, and at that
// time RunMoveDone puts it exactly at its destination and calls the
// subclass's move-done function. A move to where the entity already is ends
// inside the call. A speed of 0 or less, or one that is not a number, would
// never arrive: such a move also ends at once, with a warning. Rotations are
// not wrapped (350 to 10 degrees turns back 340) and last at least 0.01 s.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"

// m_toggle_state
enum TOGGLE_STATE
{
	TS_AT_TOP = 0,
	TS_AT_BOTTOM = 1,
	TS_GOING_UP = 2,
	TS_GOING_DOWN = 3,
};

// m_movementType
enum
{
	MOVE_TOGGLE_NONE = 0,
	MOVE_TOGGLE_LINEAR = 1,
	MOVE_TOGGLE_ANGULAR = 2,
};

// Spawn flags choosing the axis of rotation (0x40 wins when both are set).
#define SF_DOOR_ROTATE_ROLL 0x40
#define SF_DOOR_ROTATE_PITCH 0x80

class CBaseToggle : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	// No activator (-1).
	CBaseToggle();

	const char *GetDeclaredClassName() override { return "CBaseToggle"; }
	// "lip", "wait", "distance" (floats) and "master" (pooled), any case.
	bool ApplyKeyValue(const char *key, const char *value) override;
	// Typed keys go through ApplyKeyValue as text ("%f %f %f", "%f"), so they
	// reach the keys above and those of the derived classes.
	bool ApplyKeyVector(const char *key, const Vector &value) override;
	bool ApplyKeyFloat(const char *key, float value) override;
	// How long a mover stops here when it uses this entity as a corner: the
	// wait, -1 included (the asking entity decides what that means).
	float GetActionDelay() override { return m_flWait; }
	// Finishes the move under way, then the move-done function.
	void RunMoveDone() override;
	// Whether a master is named and does not let the activator trigger.
	bool IsMasterLocked() override;

	void MoveLinearTo(const Vector &destination, float speed);
	void RotateTo(const QAngle &destination, float speed);
	// Exactly at the destination, not moving, no move-done time.
	void FinishLinearMove();
	void FinishAngularMove();

	// m_vecMoveAng from the spawn flags: roll, pitch or yaw axis.
	void SetMoveAxisFromFlags();
	// The angle component the flags select, and the difference of two.
	static float AxisComponent(int spawnFlags, const QAngle &angles);
	static float AxisComponentDelta(int spawnFlags, const QAngle &a, const QAngle &b);

	int32 m_toggle_state;
	float m_flMoveDistance;
	float m_flWait;
	float m_flLip;
	Vector m_vecPosition1;
	Vector m_vecPosition2;
	Vector m_vecMoveAng;
	QAngle m_vecAngle1;
	QAngle m_vecAngle2;
	float m_flHeight;
	CHandle<CBaseEntity> m_hActivator;
	Vector m_vecFinalDest;
	QAngle m_vecFinalAngle;
	string_t m_sMaster;
	int32 m_movementType;
};
