/*
 * Compares two team names, but only once the active game rules say that teams matter.
 */
#include "server/core/util/teams.h"

#include "server/game/gamerules.h"
#include "tier1/strtools.h"

bool UTIL_TeamsMatch(const char *teamA, const char *teamB)
{
	if (!g_pGameRules || !g_pGameRules->IsTeamGame())
		return true;
	if (!teamA || !teamB || !*teamA || !*teamB)
		return false;
	return V_CompareNoCaseCrt(teamA, teamB) == 0;
}
