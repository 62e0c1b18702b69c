// The NPC's tactical services: searches for cover, line-of-sight and
// back-away positions. So far they find nothing; they come with the
// navigation graph and the NPC behaviours.
#pragma once

#include "game_shared/datadesc.h"

#include "server/ai/ai_component.h"
#include "tier1/vector.h"

class CAI_Network;

class CAI_TacticalServices : public CAI_Component
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_TacticalServices(CAI_BaseNPC *outer) : CAI_Component(outer) {}
	const char *GetComponentClassName() override { return "CAI_TacticalServices"; }

	void Init(CAI_Network *network) { m_pNetwork = network; }
	void AllowLateralLosSearch(bool allow) { m_bAllowLateralLos = allow; }

	bool FindLos(const Vector &threat, const Vector &threatEye, float minDistance, float maxDistance, float blend,
		Vector *result)
	{
		return false;
	}
	bool FindCoverPos(const Vector &threat, const Vector &threatEye, float minDistance, float maxDistance,
		Vector *result)
	{
		return false;
	}
	bool FindLateralLos(const Vector &threatEye, Vector *result) { return false; }
	bool FindLateralCover(const Vector &threatEye, float minDistance, Vector *result) { return false; }
	bool FindBackAwayPos(const Vector &position, Vector *result) { return false; }

private:
	CAI_Network *m_pNetwork = nullptr;
	bool m_bAllowLateralLos = false;
};
