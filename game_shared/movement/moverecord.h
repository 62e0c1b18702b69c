// CMoveRecord: the movement record of one user command. The command runner
// fills it from the player and the command, the movement step reads and
// writes it, and the runner copies it back into the player afterwards. A
// plain value type; the server keeps one for the whole library.
#pragma once

#include "engine/basehandle.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

// Bits of CMoveRecord::m_nRunFlags.
#define MOVE_RECORD_FIRST_RUN 0x01   // this is the first run of the command

class CMoveRecord
{
public:
	bool IsFirstRun() const { return (m_nRunFlags & MOVE_RECORD_FIRST_RUN) != 0; }

	uint8 m_nRunFlags = 0;          // MOVE_RECORD_FIRST_RUN in bit 0; bit 1 is a second flag
	CBaseHandle m_hPlayer;          // whose move this is
	int32 m_nImpulse = 0;
	QAngle m_angViewAngles{0.0f, 0.0f, 0.0f};     // relative to the move parent
	QAngle m_angAbsViewAngles{0.0f, 0.0f, 0.0f};  // in world space
	int32 m_nButtons = 0;
	int32 m_nOldButtons = 0;        // buttons of the previous command
	float m_flForwardMove = 0.0f;
	float m_flSideMove = 0.0f;
	float m_flUpMove = 0.0f;
	float m_flMaxSpeed = 0.0f;      // "sv_maxspeed", set by the movement step
	float m_flPlayerMaxSpeed = 0.0f;
	Vector m_vecVelocity{0.0f, 0.0f, 0.0f};
	QAngle m_angAngles{0.0f, 0.0f, 0.0f};         // in and out; become the body angles
	QAngle m_angOldAngles{0.0f, 0.0f, 0.0f};
	Vector m_vecAbsOrigin{0.0f, 0.0f, 0.0f};
	float m_flOutStepHeight = 0.0f;              // output: height climbed on steps
	Vector m_vecOutWishVel{0.0f, 0.0f, 0.0f};    // output: velocity the player tried to reach
	Vector m_vecOutJumpVel{0.0f, 0.0f, 0.0f};    // output: velocity a jump added
	Vector m_vecConstraintCenter{0.0f, 0.0f, 0.0f};
	float m_flConstraintRadius = 0.0f;           // 0: no constraint
	float m_flConstraintWidth = 0.0f;
	float m_flConstraintSpeedFactor = 0.0f;
};
