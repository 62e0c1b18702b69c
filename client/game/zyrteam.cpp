/*
 * Registers the team class for networking. The table builder stands before the class record, so
 * the table is already filled, with the base team's table inside it, when the record is
 * constructed.
 */
#include "client/game/zyrteam.h"

#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"

namespace
{
ReceiveProp s_ZYRTeamProps[2];
ReceivePropTable s_ZYRTeamTable;

struct ZYRTeamTable
{
	ZYRTeamTable()
	{
		MakeReceivePropInteger(s_ZYRTeamProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_ZYRTeamProps[1], "baseclass", 0, 0, C_Team::GetReceiveTable());
		// Starts at the second property, which keeps the placeholder in slot 0 out of the table.
		s_ZYRTeamTable.Setup(s_ZYRTeamProps + 1, 1, "DT_ZYRTeam");
	}
} s_ZYRTeamTableBuilder;

CClientClassRecord s_ZYRTeamClass("CZYRTeam", CreateNetworkedEntityOf<C_ZYRTeam>, nullptr, &s_ZYRTeamTable);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_ZYRTeam, s_ZYRTeamClass, s_ZYRTeamTable)
