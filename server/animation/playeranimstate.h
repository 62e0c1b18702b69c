// The player animation state: turns a player's movement and view direction
// into the animation inputs of its model on the server: the main sequence
// (and, in one movement mode, its playback rate), two pairs of upper-body
// overlay layers, the pose parameters "body_yaw", "body_pitch", "move_x",
// "move_y" and "move_yaw", and the angles the model is drawn at.
//
// CBasePlayerAnimState is abstract: a game derives its own state, supplies
// the main activity, the upper-body sequences and the maximum ground speed,
// binds it to its player with Init and calls Update from the player's
// post-think step once per processed user command. Nothing of the state is
// networked or saved.
//
// The developer display of one player's state (sv_showanimstate) prints on
// the engine's notify lines and, as sv_showanimstate_log says, to the
// console and to "AnimStateServer.log".
#pragma once

#include "server/animation/baseanimatingoverlay.h"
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

	void Init(CBaseAnimatingOverlay *player, const PlayerAnimStateConfig &config);
	float HorizontalSpeed();
	void RestartMainSequence();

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
	int m_eMainActivity;
	float m_flMovementYaw;
	float m_flMoveX;
	float m_flMoveY;
	CSequenceTransitionQueue m_IdleLayerQueue;
	CSequenceTransitionQueue m_MovingLayerQueue;

private:
	void ChooseMainSequence();
	void UpdateUpperBodyLayers();
	void UpdateLayerPair(float cycle, int first, bool idle, CSequenceTransitionQueue &queue, float weightScale);
	void TrimHiddenLayers(int first, int count);
	void ApplyMovementPlaybackRate();
	void UpdateMovementYaw();
	Vector PlayerVelocity();
};

// The last values any animation state applied, for the debug display.
extern float g_flShownBodyPitch;
extern float g_flShownBodyYaw;
extern float g_flShownMoveYaw;

extern ConVar sv_showanimstate;
extern ConVar sv_showanimstate_log;

// One line of the display: to the console and the log as
// sv_showanimstate_log says (1 or 3 console, 2 or more the log file).
void AnimStateLog(CBasePlayerAnimState *state, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Closes the log file (it stays open for the library's life otherwise); the
// next line meant for it opens it again, truncated.
void CloseAnimStateLog();
// One line on the notify area, then to AnimStateLog with a newline.
void AnimStateShowLine(CBasePlayerAnimState *state, int line, const char *format, ...)
	__attribute__((format(printf, 3, 4)));
