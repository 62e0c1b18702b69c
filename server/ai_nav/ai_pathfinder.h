// The NPC's pathfinder: builds routes over the node graph. Routes come with
// the navigation graph; until then it finds none.
#pragma once

#include "server/ai/ai_component.h"

class CAI_Network;

class CAI_Pathfinder : public CAI_Component
{
public:
	explicit CAI_Pathfinder(CAI_BaseNPC *outer) : CAI_Component(outer) {}
	const char *GetComponentClassName() override { return "CAI_Pathfinder"; }

	void Init(CAI_Network *network) { m_pNetwork = network; }
	CAI_Network *GetNetwork() const { return m_pNetwork; }

private:
	CAI_Network *m_pNetwork = nullptr;
};
