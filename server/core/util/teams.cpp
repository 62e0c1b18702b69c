#include "server/core/util/teams.h"

#include "tier1/strtools.h"

bool (*g_pfnGameRulesIsTeamGame)() = nullptr;

bool UTIL_TeamsMatch(const char *teamA, const char *teamB)
{
	if (!g_pfnGameRulesIsTeamGame || !g_pfnGameRulesIsTeamGame())
		return true;
	if (!teamA || !teamB || !*teamA || !*teamB)
		return false;
	return V_CompareNoCaseCrt(teamA, teamB) == 0;
}
