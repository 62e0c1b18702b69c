// The base of every pluggable part of an NPC (its senses, motor, navigator
// and the other components, and the behaviours): it knows its owning NPC,
// the outer, and forwards task failure and completion to it. Components
// never own their NPC.
#pragma once

#include "server/ai/ai_default.h"

class CAI_BaseNPC;

class CAI_Component
{
public:
	explicit CAI_Component(CAI_BaseNPC *outer = nullptr) : m_pOuter(outer) {}

	virtual const char *GetComponentClassName() { return "CAI_Component"; }
	virtual ~CAI_Component() = default;
	virtual void SetOuter(CAI_BaseNPC *outer) { m_pOuter = outer; }
	// Forwards to the owner's TaskFail (a failure code or a failure text).
	virtual void TaskFail(AI_TaskFailureCode_t code);
	// Forwards to the owner's CompleteTask.
	virtual void CompleteTask(bool ignoreFailure = false);

	CAI_BaseNPC *GetOuter() const { return m_pOuter; }

protected:
	CAI_BaseNPC *m_pOuter;
};
