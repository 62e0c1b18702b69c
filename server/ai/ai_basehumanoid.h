// CAI_BaseHumanoid: the base of two-legged, weapon-carrying NPCs, on the
// behaviour host with the blended motor (ai_behaviorhost.h). It adds a
// range-attack task paced by the shot regulator (capability 0x1000000), the
// ammunition conditions of the active weapon, a lethal head shot from a
// player the NPC has never noticed (within 360 units), and lets the
// navigator pass through light physics props that block it (ignored by
// navigation for 2.5 s). No fields of its own.
#pragma once

#include "server/ai/ai_behaviorhost.h"

class CAI_BaseHumanoid : public CAI_BlendingHost<CAI_BehaviorHost<CAI_BaseNPC>>
{
public:
	typedef CAI_BlendingHost<CAI_BehaviorHost<CAI_BaseNPC>> BaseClass;

	const char *GetDeclaredClassName() override { return "CAI_BaseHumanoid"; }
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;
	void StartTask(const AI_TaskEntry *task) override;
	void RunTask(const AI_TaskEntry *task) override;
	void AddScheduleInterrupts() override;
	void CheckAmmoConditions() override;
	// A light physics prop in the way is ignored by navigation for 2.5 s;
	// always false (the navigator handles the obstruction as usual).
	bool NoteMoveBlocked(int result) override;

	virtual void StartTaskRangeAttack1(const AI_TaskEntry *task);
	virtual void RunTaskRangeAttack1(const AI_TaskEntry *task);
};

extern template class CAI_ExpresserHost<CAI_BaseHumanoid>;
