// The blended motor of humanoid NPCs. Instead of driving the body at one
// constant speed, it plans a speed profile along the route ahead (the move
// script): it accelerates and brakes at the model's rate, slows for turns
// (a waypoint where the route turns by 90 degrees or more is passed at speed
// 0, one of 60 degrees at half the speed), pauses before obstructions and the
// route's estimated end, and blends the movement sequence with the idle
// sequence through two animation layers as the speed changes. It also plays
// turn gestures: while the body turns in place ("gesture_turn_left/right",
// fractions of 45 or 90 degrees, flat variants in scenes) and, on the spot,
// when the accumulated turn passes 15 degrees.
//
// The console variables "ai_path_insert_pause_at_obstruction",
// "ai_path_adjust_speed_on_immediate_turns", "ai_path_insert_pause_at_est_end"
// and "scene_flatturn" (all "1") switch its refinements; the slope factors
// only apply while "npc_height_adjust" is on.
#pragma once

#include "server/ai_nav/ai_motor.h"

struct AI_Waypoint_t;

// One point of the move script (and of the facing script).
struct AI_MoveScriptEntry_t
{
	float flTime = 0.0f;         // seconds to cover the segment to the next entry
	float flElapsedTime = 0.0f;  // seconds from the script's start to this entry
	float flDist = 0.0f;         // horizontal length of the segment to the next entry
	float flMaxVelocity = 0.0f;  // speed at the entry (never below 0)
	float flYaw = 0.0f;          // the body's yaw at the entry
	float flAngularVelocity = 0.0f;
	float flAngularTime = 0.0f;
	float flYawChange = 0.0f;
	float flFacingWeight = 0.0f;
	AI_Waypoint_t *pWaypoint = nullptr;  // the route waypoint it comes from (none when inserted)
	Vector vecLocation{0.0f, 0.0f, 0.0f};
};

// The distance needed to go from one speed to another at the acceleration.
float AccelDistance(float startSpeed, float endSpeed, float accel);

class CAI_BlendedMotor : public CAI_Motor
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_BlendedMotor(CAI_BaseNPC *outer);
	~CAI_BlendedMotor() override;
	const char *GetComponentClassName() override { return "CAI_BlendedMotor"; }

	// ---- The plain motor's hooks.
	void MoveClimbStart(const Vector &destination, const Vector &direction, float distance, float yaw) override;
	void MoveJumpStart(const Vector &velocity) override;
	void ResetMovement() override;
	void MoveStart() override;
	void MoveStop() override;
	void MovePaused() override;
	// 0 while yaw-locked; 45 for the turning activities; 15 while the NPC
	// moves, else 45.
	float YawSpeedForActivity(int activity) override;
	void UpdateYaw(float yawSpeed = -1.0f) override;
	void RecalculateYawSpeed() override;
	void MaintainTurnGestures(float interval) override;
	bool AddTurnGesture(float yawDelta) override;
	int MoveGroundExecute(const AI_MoveGoal_t &goal, AI_MoveTrace_t *trace) override;
	int MoveFlyExecute(const AI_MoveGoal_t &goal, AI_MoveTrace_t *trace) override;

	// ---- The move script.
	void BuildMoveScript(const AI_MoveGoal_t &goal);
	void BuildFacingScript(const AI_MoveGoal_t &goal);
	// Inserts a stop at the distance from the script's start (at the end:
	// every later entry stops too).
	void InsertSlowdown(float distance, float pauseTime, bool atEnd);
	// The speed at the cursor (the entry of its segment out), and the yaw.
	float SpeedAtScriptDistance(int *entry);
	float YawAtScriptDistance();
	// The blend of the movement and idle sequences for the speed reached.
	void UpdateMovementLayers(const AI_MoveTrace_t *trace);
	// Seconds the script still needs to the goal; -1 without a script that
	// ends there.
	float GetMoveScriptTotalTime();

	// Script queries (tests, the debug overlays).
	int ScriptCount() const { return m_scriptMove.Count(); }
	const AI_MoveScriptEntry_t &ScriptEntry(int i) const { return m_scriptMove[i]; }
	bool IsTurnGesturePlaying() const { return m_bTurnGesture; }
	// The movement sequence blended in (-1 until a move has resolved it).
	int MovementSequence() const { return m_nSavedMoveSequence; }
	float m_flCursorDist = 0.0f;  // distance moved along the script since it was built

private:
	float ScriptTimeAtDistance(float distance);
	float ScriptDistanceAtTime(float time);
	float ScriptLength();
	int MoveScriptedStep(const AI_MoveGoal_t &goal, AI_MoveTrace_t *trace, bool fly);
	bool ScriptIsStale(const AI_MoveGoal_t &goal);
	void ResolveSequences();
	int AddLoopingLayer(int sequence, float weight);

	CUtlVector<AI_MoveScriptEntry_t> m_scriptMove;
	CUtlVector<AI_MoveScriptEntry_t> m_scriptTurn;
	int m_iPrimaryLayer = -1;
	int m_iSecondaryLayer = -1;
	int m_nPrimarySequence = -1;
	int m_nSecondarySequence = -1;
	float m_flSecondaryWeight = 0.0f;
	int m_nSavedIdleSequence = -1;
	int m_nSavedMoveSequence = -1;
	int m_nSavedGoalActivity = -1;
	int m_nSavedWeaponState = -1;
	bool m_bCannotReachSpeed = false;
	float m_flPredictiveSlowdown = 1.0f;
	float m_flReactiveSlowdown = 1.0f;
	Vector m_vecPrevOrigin1{0.0f, 0.0f, 0.0f};
	float m_flNextTurnGesture = 0.0f;
	float m_prevYaw = 0.0f;
	float m_doTurn = 0.0f;
	float m_doLeft = 0.0f;
	float m_doRight = 0.0f;
	float m_flNextTurnAct = 0.0f;
	bool m_bTurnGesture = false;
	// What the script was built for: the route's current waypoint and the
	// goal's target.
	AI_Waypoint_t *m_pScriptWaypoint = nullptr;
	Vector m_vecScriptTarget{0.0f, 0.0f, 0.0f};
};
