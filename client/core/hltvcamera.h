// The broadcast relay's spectator camera: one object for the whole client,
// steered by the relay director's game events ("hltv_fixed", "hltv_chase",
// "hltv_cameraman", "hltv_message", and "game_newmap"), the spectator
// commands and, during playback, the movement keys; the view setup asks it
// for the view each frame while the client watches a relay.
#pragma once

#include "engine/igameevents.h"
#include "tier1/vector.h"

class CUserCmd;
class C_BaseEntity;
class C_BasePlayer;

class C_HLTVCamera : public IGameEventListener2
{
public:
	// Registers for its events (client side) and resets.
	void Initialise();
	// The defaults: fixed mode, no camera man or targets, field of view 90,
	// chase distance 96, inertia 3 (the last angle time is kept).
	void ResetState();
	// Leaves the game-event manager (the library is going).
	void Shutdown();

	// The camera man's observer mode while there is one, else the mode.
	int GetEffectiveMode();
	void ChangeMode(int mode) { m_iMode = mode; }
	// The viewer's choice between in eye and chase (the director no longer
	// decides it).
	void ToggleFirstPersonChase();
	// The camera man's spectated target, else the primary target's entity.
	C_BaseEntity *CurrentTarget();
	C_BaseEntity *CameraManEntity();

	// The view of the frame (each in and out) by the mode: fixed, in eye,
	// chase or roaming; any other mode, and a camera man's view, leave the
	// view as given.
	void ComputeView(Vector &origin, QAngle &angles, float &fov);
	// Free movement of the prediction's view during playback of a relay.
	virtual void ApplyCommand(CUserCmd *cmd);

	void ChangeTarget(int index);
	// The next (or previous) player that is not observing, wrapping over
	// the client slots; back at the start when there is none.
	void CycleTarget(bool backwards);
	// The first player of that name (ignoring case) that plays or is in
	// team 1.
	void TargetPlayerNamed(const char *name);

	// Ignored unless the client watches a relay.
	void FireGameEvent(IGameEvent *event) override;

	void SetViewAnglesDirect(const QAngle &angles);
	void EaseViewAngles(const QAngle &wanted);

	int m_iMode;
	int m_iCameraManIndex;
	Vector m_vecViewOrigin;
	QAngle m_angViewAngles;
	QAngle m_angChaseOffset;
	int m_iPrimaryTarget;
	int m_iSecondaryTarget;
	float m_flViewFOV;
	float m_flHeightOffset;
	float m_flChaseDistance;
	float m_flCurrentDistance;
	float m_flOrbitTheta;
	float m_flOrbitPhi;
	float m_flAngleInertia;
	float m_flLastAngleTime;
	bool m_bFirstPersonChase;
	// The text "hltv_message" last showed in the centre print (wide, at
	// most 1023 characters).
	char16_t m_szCenterText[1024];

private:
	void ComputeFixedView(Vector &origin, QAngle &angles, float &fov);
	void ComputeInEyeView(Vector &origin, QAngle &angles, float &fov);
	void ComputeChaseView(Vector &origin, QAngle &angles, float &fov);
	void ComputeRoamingView(Vector &origin, QAngle &angles, float &fov);
	void ShowMessage(const char *text);
};

// The one camera (zero-filled until Initialise).
C_HLTVCamera *GetBroadcastCamera();
