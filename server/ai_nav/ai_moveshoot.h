// The move-and-shoot overlay: an NPC following a route keeps its enemy in
// view and fires at it while it moves. While it may shoot, the route's walk
// and run become their aiming forms (each switch delays the next shot by
// 0.3 s), range-attack gestures play when the shot regulator allows a burst,
// a reload gesture plays when the NPC is out of ammunition, and a facing
// request toward the enemy keeps the body turned to it. An NPC in a script,
// one that cannot attack at range, and one whose model has no aiming walk or
// run never shoots while moving.
#pragma once

#include "game_shared/save/datadesc.h"
#include "server/ai/ai_component.h"

class CAI_MoveAndShootOverlay : public CAI_Component
{
public:
	DECLARE_DATADESC_MAP()

	CAI_MoveAndShootOverlay() : CAI_Component(nullptr) {}
	const char *GetComponentClassName() override { return "CAI_MoveAndShootOverlay"; }

	// A moving task starts: shooting is on for this move when allowed.
	void EnableForCurrentMove();
	// Each run of a moving task.
	void UpdateShooting();
	// Ends a running burst (a new one starts at once unless the regulator
	// rests).
	void StopShooting();
	// Ends a burst and stays idle for the duration.
	void SuspendShooting(float duration);
	void SetInitialDelay(float delay) { m_initialDelay = delay; }
	void NoShootWhileMove() { m_bNoShootWhileMove = true; }
	bool IsMovingAndShooting() const { return m_bMovingAndShooting; }
	// An active weapon, or an innate ranged attack.
	bool CanRangeAttack();

	bool m_bMovingAndShooting = false;
	bool m_bNoShootWhileMove = false;
	float m_initialDelay = 0.0f;
	float m_flSuspendUntilTime = -1.0f;

private:
	bool ShouldShootNow();
};
