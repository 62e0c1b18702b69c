#include "server/game/team.h"

#include "server/core/level/entityfactory.h"
#include "server/player/baseplayer.h"
#include "tier1/strtools.h"

CUtlVector<CTeam *> g_Teams;

REGISTER_ENTITY_FACTORY(team_manager, CTeam);

CTeam::CTeam() : m_iScore(0)
{
	m_szTeamname[0] = '\0';
}

CTeam::~CTeam()
{
	g_Teams.FindAndRemove(this);
}

void CTeam::Init(const char *name, int number)
{
	m_iScore = 0;
	V_CopyString(m_szTeamname, name ? name : "", sizeof(m_szTeamname));
	StoreTeamNumber(number);
}

void CTeam::AddPlayer(CBasePlayer *player)
{
	m_Players.AddToTail(player);
	MarkEdictChanged();
}

void CTeam::RemovePlayer(CBasePlayer *player)
{
	if (m_Players.FindAndRemove(player))
		MarkEdictChanged();
}

CBasePlayer *CTeam::PlayerAt(int index) const
{
	return index >= 0 && index < m_Players.Count() ? m_Players[index] : nullptr;
}

CTeam *TeamByIndex(int index)
{
	return index >= 0 && index < g_Teams.Count() ? g_Teams[index] : nullptr;
}

int TeamCount()
{
	return g_Teams.Count();
}
