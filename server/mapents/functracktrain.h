// "func_tracktrain" (CFuncTrackTrain): a brush that drives along a chain of
// path_track nodes as a pushing mover. Every tick while it moves its think
// looks ahead along the track by the distance of 0.1 s, sets the velocity
// towards that point and an angular velocity towards the orientation it
// should have there, and lets the push movement carry it and its riders.
// It tells each node it reaches with "InPass", plays start, move, ping and
// stop sounds whose pitch follows the speed, takes speed and direction
// orders through inputs and the throttle of a player on its controls, and
// pushes or hurts what blocks it. At the end of its track it moves on to the
// end point at its former speed, stops and passes the last node.
//
// The throttle steps a quarter of the maximum speed per use; a maximum
// below 1 has no steps, so the throttle gives speed 0 there.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"

class CPathTrack;

// Spawn flags.
#define SF_TRACKTRAIN_NOPITCH 0x0001
#define SF_TRACKTRAIN_NOCONTROL 0x0002
#define SF_TRACKTRAIN_FORWARDONLY 0x0004
#define SF_TRACKTRAIN_PASSABLE 0x0008
#define SF_TRACKTRAIN_FIXED_ORIENTATION 0x0010
#define SF_TRACKTRAIN_HL1TRAIN 0x0080
#define SF_TRACKTRAIN_USE_MAXSPEED_FOR_PITCH 0x0100
#define SF_TRACKTRAIN_UNBLOCKABLE_BY_PLAYER 0x0200

// path_track spawn flags the train reads.
#define SF_PATH_DISABLE_TRAIN 0x0008
#define SF_PATH_TELEPORT 0x0010

enum TrainVelocityType_t
{
	TrainVelocity_Instantaneous = 0,
	TrainVelocity_LinearBlend = 1,
	TrainVelocity_EaseInEaseOut = 2,
};

enum TrainOrientationType_t
{
	TrainOrientation_Fixed = 0,
	TrainOrientation_AtPathTracks = 1,
	TrainOrientation_LinearBlend = 2,
	TrainOrientation_EaseInEaseOut = 3,
};

class CFuncTrackTrain : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CFuncTrackTrain();

	const char *GetDeclaredClassName() override { return "CFuncTrackTrain"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CFuncTrackTrain"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// "volume" is read as an integer in tenths.
	bool ApplyKeyValue(const char *key, const char *value) override;
	int GetCapabilityFlags() override;
	void DrawDebugShapes() override;
	int DrawDebugText() override;
	// Without a current node the nearest node is searched.
	void AfterRestore() override;
	bool IsControlledBy(CBaseEntity *player) override;
	float TrainMaxSpeed() override { return m_maxSpeed; }
	// The throttle: only use type set counts.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	void HandleBlocked(CBaseEntity *blocker) override;
	void PrepareForRemoval() override;
	// A shadow that neither moves nor rotates by itself.
	bool BuildPhysicsObject() override;

	// Think functions.
	void Next();
	void Find();
	void NearestPath();
	// Move-done function at the end of the track.
	void DeadEnd();

	void ChangeSpeed(float speed);
	void HaltTrain();
	void SetDirectionForward(bool forward);
	bool IsMovingForward() const { return m_dir > 0.0f; }
	void SetControlBox(CBaseEntity *controls);
	// The edict's entity when it is a track train; no edict means the world's.
	static CFuncTrackTrain *FromEdict(ServerEdict *edict);

	CPathTrack *CurrentPath() const;
	void SetCurrentPath(CPathTrack *path);

	void UpdateMoveSounds();
	void StopMoveSounds();
	void ReachNode(CPathTrack *node);
	void JumpToPathNode(CPathTrack *node);
	void UpdateVelocityAlongPath(CPathTrack *node, CPathTrack *next, const Vector &position, float interval);
	void UpdateOrientationAlongPath(CPathTrack *node, CPathTrack *next, const Vector &position, float interval);
	void OrientTowardsLookAhead(CPathTrack *node, CPathTrack *next, const Vector &position, float interval);
	void OrientByNodeBlend(int type, CPathTrack *node, CPathTrack *next, const Vector &position, float interval);
	void SteerToAngles(const QAngle &current, const QAngle &target, float interval);
	// "InPass" to each node from start up to, not including, end (walking
	// back from end when not forward).
	void FirePassInputsAlong(CPathTrack *start, CPathTrack *end, bool forward);

	void InputStop(inputdata_t &data);
	void InputStartForward(inputdata_t &data);
	void InputStartBackward(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputResume(inputdata_t &data);
	void InputReverse(inputdata_t &data);
	void InputSetSpeed(inputdata_t &data);
	void InputSetSpeedDir(inputdata_t &data);
	void InputSetSpeedReal(inputdata_t &data);

	CHandle<CBaseEntity> m_ppath;
	float m_length = 0.0f;
	int32 m_eVelocityType = TrainVelocity_Instantaneous;
	float m_height = 0.0f;
	float m_maxSpeed = 0.0f;
	float m_dir = 1.0f;
	Vector m_controlMins;
	Vector m_controlMaxs;
	bool m_bSoundPlaying = false;
	float m_flVolume = 0.0f;
	float m_flBank = 0.0f;
	float m_oldSpeed = 0.0f;
	float m_flBlockDamage = 0.0f;
	int32 m_eOrientationType = TrainOrientation_AtPathTracks;
	string_t m_iszSoundMove = nullptr;
	string_t m_iszSoundMovePing = nullptr;
	string_t m_iszSoundStart = nullptr;
	string_t m_iszSoundStop = nullptr;
	float m_flMoveSoundMinTime = 0.0f;
	float m_flMoveSoundMaxTime = 0.0f;
	float m_flNextMoveSoundTime = 0.0f;
	int32 m_nMoveSoundMinPitch = 0;
	int32 m_nMoveSoundMaxPitch = 0;

private:
	void ThinkNextAt(float time);
	// The fraction of full speed the move sounds follow, 0..1.
	float SoundSpeedFraction() const;
};
