// The free pass: a target that stays in cover goes unseen by its owner NPC
// for a while. Once the target has been unseen and harmless for
// "timeToTrigger" seconds while something other than itself blocks the line
// from its eyes to the owner's within "coverDist", the owner gets a pass of
// "duration" seconds: the target is invisible to it, even in plain view.
// While the owner would see the target the pass drains (0.1 s per think) and
// ends when the target leaves its mark by more than "moveTolerance"; while
// it would not, the pass refills at "refillRate" and the mark follows the
// target. Without a pass the target stays visible for "peekTime" seconds
// after a sighting (and "peekTimeAfterDamage" after it hurt the owner), then
// only while two side-offset peek lines to its eyes are clear.
//
// Map keys of the parameters: "freepass_timetotrigger", "freepass_duration"
// (below 0.1 the free pass does nothing), "freepass_movetolerance",
// "freepass_refillrate", "freepass_peektime" (peeking is off at 0.1 or
// below). "free_pass_peek_debug" draws the peek lines. Saved: the target, the
// time left, the move monitor and the parameters.
#pragma once

#include "game_shared/save/datadesc.h"
#include "server/ai/ai_component.h"
#include "server/ai_behaviors/ai_movemonitor.h"
#include "server/core/entity/ehandle.h"
#include "tier1/convar.h"

class CBaseEntity;

// All zero until set: a zero duration keeps the free pass off.
struct AI_FreePassParams_t
{
	DECLARE_DATADESC_MAP()

	float timeToTrigger = 0.0f;
	float duration = 0.0f;
	float moveTolerance = 0.0f;
	float refillRate = 0.0f;
	float coverDist = 0.0f;
	float peekTime = 0.0f;
	float peekTimeAfterDamage = 0.0f;
	float peekEyeDist = 0.0f;
	float peekEyeDistZ = 0.0f;
};

class CAI_FreePass : public CAI_Component
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_FreePass(CAI_BaseNPC *outer = nullptr) : CAI_Component(outer) {}
	const char *GetComponentClassName() override { return "CAI_FreePass"; }

	void SetPassTarget(CBaseEntity *target);
	CBaseEntity *PassTarget() { return m_hTarget.Get(); }
	void SetParams(const AI_FreePassParams_t &params) { m_Params = params; }
	const AI_FreePassParams_t &GetParams() const { return m_Params; }

	bool HasPass() const { return m_FreePassTimeRemaining > 0.0f; }
	float GetTimeRemaining() const { return m_FreePassTimeRemaining; }
	// Ends the pass; with the flag the owner records a sighting of the
	// target where it stands.
	void Revoke(bool updateMemory = false);
	// Once per think of the owner.
	void Update();
	// The owner's line-of-sight answer for the target, given the base one.
	bool FilterVisibility(bool baseResult);

	CHandle<CBaseEntity> m_hTarget;
	float m_FreePassTimeRemaining = 0.0f;
	CAI_MoveMonitor m_FreePassMoveMonitor;
	AI_FreePassParams_t m_Params;
};

// "free_pass_peek_debug" (default "0"): draws the peek lines.
extern ConVar free_pass_peek_debug;
