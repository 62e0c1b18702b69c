// The player animation state: turns a player's movement and view direction
// into the animation inputs of its model: the main sequence (and, in one
// movement mode, its playback rate), two pairs of upper-body overlay layers,
// the pose parameters "body_yaw", "body_pitch", "move_x", "move_y" and
// "move_yaw", and the angles the model is drawn at. One source for both
// libraries: the server's state drives the networked player, the client's
// poses the player models it draws (there the eight-way mode also blends an
// idle sequence in layer 0, and a reset is stamped with the time).
//
// CBasePlayerAnimState is abstract: a game derives its own state, supplies
// the main activity, the upper-body sequences and the maximum ground speed,
// binds it to its player with Init and calls Update once per processed user
// command (server) or drawn frame (client). Nothing of the state is
// networked or saved.
//
// The developer display of one player's state (sv_showanimstate on the
// server, cl_showanimstate on the client) prints on the engine's notify
// lines and, as sv_showanimstate_log / cl_showanimstate_log says, to the
// console and to "AnimStateServer.log" / "AnimStateClient.log".
#pragma once

#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/studiomodelkey.h"
#include "game_shared/animation/sequencetransitionqueue.h"
#include "sharedanimating.h"
#include "tier1/vector.h"

class ConVar;

enum PlayerMovementMode
{
	PLAYER_MOVEMENT_XY = 0,
	PLAYER_MOVEMENT_YAW = 1,
	PLAYER_MOVEMENT_FACING = 2,
};

struct PlayerAnimStateConfig
{
	float m_flMaxBodyYaw;
	int32 m_eMovementMode;
	bool m_bUpperBodyLayers;
};

class IPlayerAnimState
{
public:
	virtual void Release() = 0;
	virtual void Update(float eyeYaw, float eyePitch) = 0;
	virtual void ResetState() = 0;
	virtual const QAngle &RenderAngles() = 0;

protected:
	virtual ~IPlayerAnimState() = default;
};

class CBasePlayerAnimState : public virtual IPlayerAnimState
{
public:
	CBasePlayerAnimState();
#ifdef CLIENT_DLL
	virtual const char *StateClassName() { return "CBasePlayerAnimState"; }
#endif
	~CBasePlayerAnimState() override = default;

	// IPlayerAnimState
	void Release() override { delete this; }
	void Update(float eyeYaw, float eyePitch) override;
	void ResetState() override;
	const QAngle &RenderAngles() override { return m_angRender; }

	virtual void TurnOffAllLayers();
	virtual bool ShouldAnimate();
	virtual void ComputeAnimation(StudioModelHeader *model);
	virtual int ChooseMainActivity() = 0;
	virtual int ChooseUpperBodySequence(float &cycle, float &weight, bool idle) = 0;
#ifdef CLIENT_DLL
	// Whether the eight-way idle of layer 0 may pick new idle sequences.
	virtual bool MayChangeIdleSequence() { return true; }
#endif
	virtual bool IsMovingMainActivity();
	virtual float ApplyBodyYaw(float value);
	virtual bool MovementDrivesRate() { return true; }
	virtual float CurrentMaxGroundSpeed() = 0;
	virtual void ShowDebugState(int firstLine);
	virtual float MovementPlaybackRate(bool *moving);
	virtual int MapActivity(int activity) { return activity; }
	virtual int SequenceForActivity(int activity);
	virtual int CalcSequenceIndex(const char *format, ...) __attribute__((format(printf, 2, 3)));
	virtual void ApplyMovePoseParameters(StudioModelHeader *model);
	virtual void ApplyBodyPitch(StudioModelHeader *model);
	virtual void UpdateFeetAndBodyYaw();
#ifdef CLIENT_DLL
	// m_flMaxGroundSpeed = CurrentMaxGroundSpeed().
	virtual void RefreshGroundSpeed();
#endif

	void Init(CBaseAnimatingOverlay *player, const PlayerAnimStateConfig &config);
	// The length of the velocity's x and y.
	float HorizontalSpeed();
	void RestartMainSequence();
	CBaseAnimatingOverlay *Player() { return m_pPlayer; }
	// The player's absolute velocity (on the client, estimated from its
	// origin's history); within an update, the one taken at its start.
	Vector PlayerVelocity();
	// The player's model: within an update, the one it took at its start.
	StudioModelHeader *PlayerModel();
#ifdef CLIENT_DLL
	float TimeSinceReset();
	// Sets a pose parameter of the player's model by index.
	void SetPlayerPose(int index, float value);
#endif

	// Moves the current yaw toward the target at the rate (degrees per
	// second), slowing inside 45 degrees, jumping to the edge of the largest
	// gap; 0 reached, 1 turned up, 2 turned down.
	static int ConvergeYawToward(float target, float rate, float largestGap, float timeStep, float &current);

	PlayerAnimStateConfig m_Config;
	CBaseAnimatingOverlay *m_pPlayer;
	float m_flEyeYaw;
	float m_flEyePitch;
	float m_flFeetYawTarget;
	float m_flFeetYaw;
	bool m_bFeetYawValid;
	float m_flLastFeetTurnTime;
	QAngle m_angRender;
	float m_flMaxGroundSpeed;
#ifdef CLIENT_DLL
	float m_flResetTime;
	int m_iIdleVariant;
	int m_iCrouchIdleVariant;
#endif
	int m_eMainActivity;
	float m_flMovementYaw;
	float m_flMoveX;
	float m_flMoveY;
	CSequenceTransitionQueue m_IdleLayerQueue;
	CSequenceTransitionQueue m_MovingLayerQueue;

private:
	// The pose parameter numbers the update writes, looked up by name once
	// for each model (the model object, its data, its virtual model and the
	// entity's model number: a different one is looked up again).
	struct PoseIndices
	{
		StudioModelKey m_Model;
		int m_nBodyYaw = -1;
		int m_nBodyPitch = -1;
		int m_nMoveX = -1;
		int m_nMoveY = -1;
		int m_nMoveYaw = -1;
#ifndef CLIENT_DLL
		// The last value the update assigned to each pose parameter of the
		// model and what the parameter held after it (its bits), to know an
		// assignment that would store and mark nothing.
		struct Assigned
		{
			bool m_bKept = false;
			uint32 m_nValue = 0;
			uint32 m_nStored = 0;
		};
		Assigned m_Assigned[MAXSTUDIOPOSEPARAM];
#endif
	};
	// The numbers of the model; a model without data, or whose virtual model
	// is not ready, is asked every time (its answers may change).
	const PoseIndices *PoseIndicesOf(StudioModelHeader *model);
	int PoseIndexOf(StudioModelHeader *model, int PoseIndices::*field, const char *name);
	// Assigns a pose parameter of the model by index through the player.
	void AssignPose(StudioModelHeader *model, int index, float value);

	// What does not change within an update: the model, the velocity and
	// its horizontal length, and the model's pose parameter numbers (when
	// the model had them ready), taken once at its start.
	bool m_bInUpdate = false;
	StudioModelHeader *m_pUpdateModel = nullptr;
	Vector m_vecUpdateVelocity{0.0f, 0.0f, 0.0f};
	float m_flUpdateSpeed = 0.0f;
	const PoseIndices *m_pUpdatePoseIndices = nullptr;
	// The update has marked the player changed as a whole (the server's
	// upper-body layers copied from their queues): later layer stores in it
	// need not mark it again.
	bool m_bPlayerMarked = false;
	PoseIndices m_PoseIndices;
	// The sequences of the main activities the player went through lately
	// (idle, walk, run, crouched, hop ...), for the weighted choice of the
	// main sequence within an update; each list follows its model's data.
	static constexpr int kKeptActivities = 4;
	ActivitySequences m_ActivitySequences[kKeptActivities];
	int m_nNextActivitySequences = 0;
	int m_nLastActivitySequences = 0;

	// The model is the update's (StudioHeader once per update).
	void ChooseMainSequence(StudioModelHeader *model);
	void UpdateUpperBodyLayers(StudioModelHeader *model);
	void UpdateLayerPair(StudioModelHeader *model, float cycle, int first, bool idle, CSequenceTransitionQueue &queue,
		float weightScale);
	void TrimHiddenLayers(int first, int count);
	void ApplyMovementPlaybackRate();
	void UpdateMovementYaw();
#ifdef CLIENT_DLL
	void UpdateIdleLayer();
#endif
	void ShowDebugFrame();
};

// The last values any animation state applied, for the debug display.
extern float g_flShownBodyPitch;
extern float g_flShownBodyYaw;
extern float g_flShownMoveYaw;

#ifdef CLIENT_DLL
extern ConVar cl_showanimstate;
extern ConVar cl_showanimstate_log;
#else
extern ConVar sv_showanimstate;
extern ConVar sv_showanimstate_log;
#endif

// One line of the display: to the console and the log as the log variable
// says (1 or 3 console, 2 or more the log file, flushed after each line).
void AnimStateLog(CBasePlayerAnimState *state, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Closes the log file (it stays open for the library's life otherwise); the
// next line meant for it opens it again, truncated.
void CloseAnimStateLog();
// One line on the notify area, then to AnimStateLog with a newline.
void AnimStateShowLine(CBasePlayerAnimState *state, int line, const char *format, ...)
	__attribute__((format(printf, 3, 4)));
