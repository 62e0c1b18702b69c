/*
 * Holds gib handles in the order they were added, so the front entry is the one to remove when
 * room is needed. The frame number stored with each addition lets MayAddGibThisFrame refuse more
 * within that frame.
 */
#include "server/physics/gamegibmanager.h"

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"

REGISTER_ENTITY_FACTORY(game_gib_manager, CGameGibManager);

BEGIN_DATADESC(CGameGibManager)
	DEFINE_KEYFIELD(m_iMaxPieces, FIELD_INTEGER, "maxpieces"),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetMaxPieces", InputSetMaxPieces),
END_DATADESC()

namespace
{
int FrameCount()
{
	return gpGlobals ? gpGlobals->m_nFrameCount : 0;
}
} // namespace

void CGameGibManager::ActivateOnLevelStart()
{
	m_RecentGibs.RemoveAll();
	BaseClass::ActivateOnLevelStart();
}

bool CGameGibManager::MayAddGibThisFrame()
{
	return !(m_iLastFrame == FrameCount() && m_RecentGibs.Count() >= m_iMaxPieces);
}

void CGameGibManager::AddGibToRecentList(CBaseEntity *gib)
{
	if (!gib)
		return;
	// Dead handles go first, or they would count toward the limit and cost a live gib its place.
	// Walking backwards keeps Remove from shifting unvisited entries.
	for (int i = m_RecentGibs.Count() - 1; i >= 0; --i)
		if (!m_RecentGibs[i].Get())
			m_RecentGibs.Remove(i);
	// A limit of 0 or below keeps every gib.
	if (m_iMaxPieces > 0)
	{
		// Stops one below the limit to leave room for the new gib: with a limit of 3 and 3 alive,
		// one goes.
		while (m_RecentGibs.Count() >= m_iMaxPieces)
		{
			UTIL_RemoveEntity(m_RecentGibs[0].Get());
			m_RecentGibs.Remove(0);
		}
	}
	m_RecentGibs.AddToTail(gib);
	m_iLastFrame = FrameCount();
}

void CGameGibManager::InputSetMaxPieces(inputdata_t &data)
{
	// A value of another type becomes 0, which AddGibToRecentList takes as no limit.
	m_iMaxPieces = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
}
