/*
 * Defines the client's game rules, the proxy entity that feeds them and the loadout queries.
 * Static objects register the rules factory and build two receive tables, the proxy's table
 * nesting the rules' table. Received data is redirected to the object ZYRGameRules finds through
 * g_pGameRules, so the rules must exist before an update can land. The loadout queries share one
 * bounds check based on LoadoutCount, so counting and lookup agree on the range.
 */
#include "client/game/zyrgamerules.h"

#include <cstddef>

#include "client/core/classmap.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"
#include "game_shared/player/viewvectors.h"
#include "game_shared/game/zyrclassinfo.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Replicated from the server; the client's own logic does not read them.
ConVar mp_chattime("mp_chattime", "10", FCVAR_REPLICATED, "amount of time players can chat after the game is over",
	true, 1.0f, true, 120.0f);
ConVar mp_timelimit("mp_timelimit", "0", FCVAR_NOTIFY | FCVAR_REPLICATED, "game time per map in minutes");
ConVar old_radiusdamage("old_radiusdamage", "0.0", FCVAR_REPLICATED);

namespace
{
void CreateZYRGameRules()
{
	// The pointer is not kept here; later code reaches the rules through g_pGameRules.
	new C_ZYRGameRules;
}

GameRulesRegistration s_ZYRGameRulesRegistration("CZYRGameRules", CreateZYRGameRules);

// The entry an index names when it lies below the count, else none.
const LoadoutEntry *QueryEntry(const C_ZYRGameRules &rules, int team, int classType, int rank, int index, bool vip)
{
	const LoadoutEntry *list = LoadoutList(classType, vip);
	// The bound is the number of entries the rank unlocks, but the index runs over the whole list.
	// The two match only while the list is ordered by rising minRank, so keep new entries in that
	// order.
	if (!list || index < 0 || index >= rules.LoadoutCount(team, classType, rank, vip))
		return nullptr;
	return &list[index];
}

// The nested rules data goes into the current game rules (none: dropped).
void ReceiveProxyZYRGameRules(const ReceiveProp *prop, void **out, void *object, int objectID)
{
	*out = ZYRGameRules();
}

#define ZYR_RULES_OFFSET(field) static_cast<int>(offsetof(C_ZYRGameRules, field))

// Room for the placeholder and the eight rules fields; another field needs a larger array.
ReceiveProp s_ZYRGameRulesProps[9];
ReceivePropTable s_ZYRGameRulesTable;
ReceiveProp s_ZYRGameRulesProxyProps[3];
ReceivePropTable s_ZYRGameRulesProxyTable;

struct ZYRGameRulesTables
{
	ZYRGameRulesTables()
	{
		ReceiveProp *p = s_ZYRGameRulesProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropInteger(p[n++], "m_iGameType", ZYR_RULES_OFFSET(m_iGameType), 4);
		MakeReceivePropFloat(p[n++], "m_fRoundTimeLeft", ZYR_RULES_OFFSET(m_fRoundTimeLeft), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropInteger(p[n++], "m_iRoundNumber", ZYR_RULES_OFFSET(m_iRoundNumber), 4);
		MakeReceivePropInteger(p[n++], "m_iGameState", ZYR_RULES_OFFSET(m_iGameState), 4);
		MakeReceivePropInteger(p[n++], "m_iGameHud", ZYR_RULES_OFFSET(m_iGameHud), 4);
		MakeReceivePropInteger(p[n++], "m_iMVP", ZYR_RULES_OFFSET(m_iMVP), 4);
		MakeReceivePropInteger(p[n++], "m_iAttackingTeam", ZYR_RULES_OFFSET(m_iAttackingTeam), 4);
		// A bool is received through a typed setter instead of the four-byte integer form used
		// above.
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bFreezePeriod", ZYR_RULES_OFFSET(m_bFreezePeriod));
		s_ZYRGameRulesTable.Setup(p + 1, n - 1, "DT_ZYRGameRules");

		MakeReceivePropInteger(s_ZYRGameRulesProxyProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_ZYRGameRulesProxyProps[1], "baseclass", 0, 0, C_GameRulesProxy::GetReceiveTable());
		// The offset is 0 because the proxy function supplies the base address. The nested offsets
		// are measured in C_ZYRGameRules and would be wrong against the proxy entity.
		MakeReceivePropTable(s_ZYRGameRulesProxyProps[2], "zyr_gamerules_data", 0, 0, &s_ZYRGameRulesTable,
			ReceiveProxyZYRGameRules);
		s_ZYRGameRulesProxyTable.Setup(s_ZYRGameRulesProxyProps + 1, 2, "DT_ZYRGameRulesProxy");
	}
} s_ZYRGameRulesTableBuilder;

CClientClassRecord s_ZYRGameRulesProxyClass("CZYRGameRulesProxy", CreateNetworkedEntityOf<C_ZYRGameRulesProxy>,
	nullptr, &s_ZYRGameRulesProxyTable);
CClassMapRegistration<C_ZYRGameRulesProxy> s_ZYRGameRulesProxyFactory("zyr_gamerules", "C_ZYRGameRulesProxy");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_ZYRGameRulesProxy, s_ZYRGameRulesProxyClass, s_ZYRGameRulesProxyTable)

ReceivePropTable *C_ZYRGameRules::GetReceiveTable()
{
	return &s_ZYRGameRulesTable;
}

C_ZYRGameRules *ZYRGameRules()
{
	// Gives null both when there are no rules and when the current rules are of another type, so
	// callers must test the result.
	return dynamic_cast<C_ZYRGameRules *>(g_pGameRules);
}

C_ZYRGameRules::C_ZYRGameRules() = default;

C_ZYRGameRules::~C_ZYRGameRules() = default;

bool C_ZYRGameRules::CollisionGroupsCollide(int groupA, int groupB)
{
	// Ordering the pair makes the test symmetric: (11, 5) becomes a = 5, b = 11 and is caught like
	// (5, 11).
	const int a = groupA < groupB ? groupA : groupB;
	const int b = groupA < groupB ? groupB : groupA;
	// Players, their movement and weapons pass through one another.
	if ((a == 5 && b == 8) || (a == 5 && b == 11) || (a == 8 && b == 11))
		return false;
	return C_TeamplayRules::CollisionGroupsCollide(a, b);
}

const CViewVectors *C_ZYRGameRules::PlayerViewVectors()
{
	return &g_ZYRViewVectors;
}

void C_ZYRGameRules::LevelShutdown()
{
	DevMsg("Client CZYRGameRules::LevelShutdown\n");
	// Drops the pointers only; the control points themselves are not deleted.
	m_ControlPoints.RemoveAll();
}

void C_ZYRGameRules::AddControlPoint(C_ZyrControlPoint *point)
{
	// No duplicate check is made, so a point added twice is listed twice.
	if (point)
		m_ControlPoints.AddToTail(point);
}

void C_ZYRGameRules::RemoveControlPoint(C_ZyrControlPoint *point)
{
	m_ControlPoints.FindAndRemove(point);
}

int C_ZYRGameRules::LoadoutCount(int team, int classType, int rank, bool vip) const
{
	const LoadoutEntry *list = LoadoutList(classType, vip);
	if (!list)
		return 0;
	int count = 0;
	// An entry with minRank -1 ends the list, so every loadout list needs one or the loop runs
	// past its end.
	for (const LoadoutEntry *entry = list; entry->minRank != -1; ++entry)
	{
		// With minRanks 0, 2 and 5, rank 3 counts two entries. Rank -1 converts to the largest
		// unsigned value and so passes every entry.
		if (static_cast<unsigned>(entry->minRank) <= static_cast<unsigned>(rank))
			++count;
	}
	return count;
}

// Like the queries below, it looks the entry up through QueryEntry and returns a fallback when
// there is none, so a bad index or class never reads the list.
std::string C_ZYRGameRules::LoadoutName(int team, int classType, int rank, int index, bool vip) const
{
	const LoadoutEntry *entry = QueryEntry(*this, team, classType, rank, index, vip);
	return entry ? entry->name : "";
}

std::string C_ZYRGameRules::LoadoutImage(int team, int classType, int rank, int index, bool vip) const
{
	const LoadoutEntry *entry = QueryEntry(*this, team, classType, rank, index, vip);
	return entry ? entry->image : "";
}

std::string C_ZYRGameRules::LoadoutClassname(int team, int classType, int rank, int index, bool vip) const
{
	const LoadoutEntry *entry = QueryEntry(*this, team, classType, rank, index, vip);
	return entry ? entry->weapon : "";
}

std::string C_ZYRGameRules::LoadoutAmmoType(int team, int classType, int rank, int index, bool vip) const
{
	const LoadoutEntry *entry = QueryEntry(*this, team, classType, rank, index, vip);
	return entry ? entry->ammo : "AMMO_PRI";
}

int C_ZYRGameRules::LoadoutAmmoAmount(int team, int classType, int rank, int index, bool vip) const
{
	const LoadoutEntry *entry = QueryEntry(*this, team, classType, rank, index, vip);
	return entry ? entry->amount : 0;
}
