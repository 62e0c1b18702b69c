// The game's client console commands: the team, class and loadout menus
// (the class and loadout menus only for a player of a playing team), and
// the developer listings of the ghosts and ghost retrieval points the
// client knows.
#include "client/core/engineinterfaces.h"
#include "client/game/zyrobjectives.h"
#include "client/menus/iviewport.h"
#include "client/player/baseplayer.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/player/zyrghost.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
void ShowMenuPanel(const char *name, bool playingTeamOnly)
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (!local || !g_pViewPort)
		return;
	const int team = local->GetTeamNumberValue();
	if (playingTeamOnly && team != TEAM_VODADI && team != TEAM_DIZ)
		return;
	g_pViewPort->ShowPanelByName(name, true);
}

void CC_TeamMenu()
{
	ShowMenuPanel("team", false);
}
void CC_ClassMenu()
{
	ShowMenuPanel("class", true);
}
void CC_LoadoutMenu()
{
	ShowMenuPanel("loadout", true);
}

void PrintObjectiveOrigin(int index, const Vector &origin)
{
	DevMsg("Ghost %i %f/%f/%f \n", index, origin.x, origin.y, origin.z);
}

void CC_ListGhosts()
{
	DevMsg("Client list of ghosts:\n");
	for (int i = 0; i < g_Ghosts.Count(); ++i)
		PrintObjectiveOrigin(i, g_Ghosts[i]->GetAbsoluteOrigin());
}

void CC_ListGhostRetrievalPoints()
{
	DevMsg("Client list of ghost retrieval points:\n");
	for (int i = 0; i < g_GhostRetrievalPoints.Count(); ++i)
		PrintObjectiveOrigin(i, g_GhostRetrievalPoints[i]->GetAbsoluteOrigin());
}

ConCommand teammenu("teammenu", CC_TeamMenu, "Choose a new team", 0);
ConCommand classmenu("classmenu", CC_ClassMenu, "Choose a new class", 0);
ConCommand loadoutmenu("loadoutmenu", CC_LoadoutMenu, "Choose a loadout", 0);
ConCommand cl_listghosts("cl_listghosts", CC_ListGhosts, "List ghosts.", FCVAR_CHEAT);
ConCommand cl_listghostretrievalpoints(
	"cl_listghostretrievalpoints", CC_ListGhostRetrievalPoints, "List ghost retrieval points.", FCVAR_CHEAT);
} // namespace
