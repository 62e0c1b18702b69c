// "game_gib_manager": a limit on the break pieces kept alive and the gibs
// added most recently; the oldest goes when a new one would pass the limit.
#pragma once

#include "server/core/entity/baseentity.h"
#include "tier1/utlvector.h"

class CGameGibManager : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CGameGibManager() : CBaseEntity(true) {}
	const char *GetDeclaredClassName() override { return "CGameGibManager"; }
	// Empties the list of recent gibs.
	void ActivateOnLevelStart() override;

	// False only when a gib was added this frame and the list is full.
	bool MayAddGibThisFrame();
	// Drops gibs that are gone, removes the oldest while the list is full
	// (a limit of 0 or below is no limit) and appends the gib.
	void AddGibToRecentList(CBaseEntity *gib);

	void InputSetMaxPieces(inputdata_t &data);

	CUtlVector<CHandle<CBaseEntity>> m_RecentGibs; // oldest first
	int m_iMaxPieces = -1;
	int m_iLastFrame = 0;
};
