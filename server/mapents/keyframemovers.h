// Keyframed movers. keyframe_track (CPathKeyFrame) is a key frame of a
// route: its place and orientation (taken at spawn), "MoveSpeed" and the
// name of the next key frame ("NextKey"); activation links the chain both
// ways and times the segment to the next one: its distance / the speed, or,
// when both sit at one place, the largest turn (each component of this
// frame's angles minus the next one's, brought into 0-360) / the speed.
//
// move_keyframed (CBaseMoveBehavior) is the first key frame of its route and
// steps through the chain forward and backward, keeping the timing of the
// segment it is in (start and end times, time already spent when stopped),
// and turns back at either end. Nothing turns the timing into motion: its
// velocities stay zero. "PositionInterpolator" and "RotationInterpolator"
// are kept (saved) for the interpolation they name; nothing reads them.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"
#include "tier1/quaternion.h"

class CPathKeyFrame : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPathKeyFrame"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;

	// 1: the next key frame, -1: the previous one, anything else: this one.
	CPathKeyFrame *KeyInDirection(int direction);
	void ComputeSegmentTime();

	Vector m_Origin{0.0f, 0.0f, 0.0f};
	QAngle m_Angles{0.0f, 0.0f, 0.0f};
	Quaternion m_qAngle;
	string_t m_iNextKey = nullptr;
	float m_flNextTime = 0.0f;
	CHandle<CPathKeyFrame> m_pNextKey;
	CHandle<CPathKeyFrame> m_pPrevKey;
	// m_flSpeed (key "MoveSpeed"): units (or degrees) per second.
};

class CBaseMoveBehavior : public CPathKeyFrame
{
public:
	typedef CPathKeyFrame BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBaseMoveBehavior"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void RunMoveDone() override;
	bool IsMovingNow() override { return m_iDirection != 0; }

	// Whether it is moving afterwards.
	bool StartMovingInDirection(int direction);
	void StopMovingNow();

	int32 m_iPositionInterpolator = 0;
	int32 m_iRotationInterpolator = 0;
	CHandle<CPathKeyFrame> m_pCurrentKeyFrame;
	CHandle<CPathKeyFrame> m_pTargetKeyFrame;
	CHandle<CPathKeyFrame> m_pPreKeyFrame;
	CHandle<CPathKeyFrame> m_pPostKeyFrame;
	float m_flAnimStartTime = 0.0f;
	float m_flAnimEndTime = 0.0f;
	float m_flAverageSpeedAcrossFrame = 0.0f;
	float m_flTimeIntoFrame = 0.0f;
	int32 m_iDirection = 0;
};
