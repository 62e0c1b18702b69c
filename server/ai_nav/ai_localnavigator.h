// The NPC's local navigator: probes each move step and steers around what
// is in the way. It comes with the navigation code; until then it only
// holds its navigator.
#pragma once

#include "server/ai/ai_component.h"

class CAI_Navigator;

class CAI_LocalNavigator : public CAI_Component
{
public:
	explicit CAI_LocalNavigator(CAI_BaseNPC *outer) : CAI_Component(outer) {}
	const char *GetComponentClassName() override { return "CAI_LocalNavigator"; }

	void Init(CAI_Navigator *navigator) { m_pNavigator = navigator; }
	CAI_Navigator *GetNavigator() const { return m_pNavigator; }
	// Forgets what the last steps found in the way (the motor stopped);
	// nothing is kept between steps while the move is the direct probe alone.
	void ResetMoveCalculations() {}

private:
	CAI_Navigator *m_pNavigator = nullptr;
};
