// The client's game rules: created by the class the server names through
// "GameRulesCreation", the game's hulls, eyes and group pairs, the loadout
// queries and the rules proxy that carries the round state.
#include "client/game/gamerules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrobjectives.h"
#include "fakeengineclient.h"
#include "game/receivetable.h"
#include "game_shared/player/viewvectors.h"
#include "host/core/stringtables.h"
#include "spewcapture.h"

namespace
{
// Stands in for the engine's table container: a test adds the tables it wants found, and a name
// that was not added gives null, which is how the hook sees a level without its table.
class CTables final : public INetworkStringTableContainer
{
public:
	INetworkStringTable *FindTable(const char *name) override
	{
		auto found = m_Tables.find(name);
		return found == m_Tables.end() ? nullptr : found->second.get();
	}
	// The container owns the table, and the returned pointer is good until the same name is added
	// again, which replaces the owned object.
	CNetworkStringTable *Add(const char *name)
	{
		m_Tables[name] = std::make_unique<CNetworkStringTable>(name, 1);
		return m_Tables[name].get();
	}
	std::map<std::string, std::unique_ptr<CNetworkStringTable>> m_Tables;
};

// A client whose engine has the tables and takes console commands; no rules
// and no kept table before or after each test.
class GameRulesCreationTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Both globals are kept here and put back in TearDown, so tests of other fixtures in the
		// same process find what they had.
		m_pSavedTables = networkstringtable;
		m_pSavedEngine = engine;
		networkstringtable = &m_Tables;
		engine = &m_Engine;
		// The hook holds on to the first table it finds, so one kept from an earlier test would
		// hide the table this test adds.
		ForgetGameRulesCreationTable();
	}
	void TearDown() override
	{
		// The callback leaves the created object in g_pGameRules with no other owner in the test.
		// Deleting null does nothing, so tests that end without rules need no special case.
		delete g_pGameRules;
		// Done while m_Tables still lives: the fixture's members are destroyed only after TearDown
		// returns, and no kept pointer may outlast them.
		ForgetGameRulesCreationTable();
		networkstringtable = m_pSavedTables;
		engine = m_pSavedEngine;
	}
	// The server's way of naming its rules: the string "classname" with the
	// class name and its terminating zero as user data.
	static void Name(INetworkStringTable *table, const char *className)
	{
		// The length counts the terminating zero: "CMultiplayRules" has 15 letters and goes in as
		// 16 bytes. Repeated calls use the same string, so what changes is its user data, and the
		// tests count on the callback running for each such change.
		table->AddStringWithUserData("classname", static_cast<int>(strlen(className)) + 1, className);
	}

	CTables m_Tables;
	CFakeEngineClient m_Engine;
	INetworkStringTableContainer *m_pSavedTables = nullptr;
	IEngineClient *m_pSavedEngine = nullptr;
};

// The hook is installed before a name is written, and the callback runs inside the write itself,
// so the new rules can be checked on the next line without running a frame.
TEST_F(GameRulesCreationTest, TheNamedClassIsCreatedIgnoringCaseAndReplacesTheLast)
{
	ASSERT_EQ(g_pGameRules, nullptr);
	CNetworkStringTable *table = m_Tables.Add("GameRulesCreation");
	InstallGameRulesCreationHook();
	ASSERT_EQ(GameRulesCreationTable(), table);

	Name(table, "cmultiplayrules");
	ASSERT_NE(g_pGameRules, nullptr);
	// The lower-case name only selects the class; the object reports the spelling it was declared
	// with.
	EXPECT_STREQ(g_pGameRules->GetDeclaredClassName(), "CMultiplayRules");
	EXPECT_TRUE(g_pGameRules->IsMultiplayerGame());
	// The game's accessor gives null while the current rules are of another class, so its callers
	// have to test the result.
	EXPECT_EQ(ZYRGameRules(), nullptr);

	// A change replaces the object: the first is freed (the sanitizer sees
	// a leak otherwise), one remains.
	Name(table, "CZYRGameRules");
	ASSERT_NE(ZYRGameRules(), nullptr);
	EXPECT_EQ(static_cast<C_GameRules *>(ZYRGameRules()), g_pGameRules);
	EXPECT_STREQ(g_pGameRules->GetDeclaredClassName(), "CZYRGameRules");
	EXPECT_TRUE(m_Engine.m_ClientCommands.empty());
}

TEST_F(GameRulesCreationTest, AClassTheClientCannotCreateIsPrintedAndTheClientDisconnects)
{
	CNetworkStringTable *table = m_Tables.Add("GameRulesCreation");
	InstallGameRulesCreationHook();
	// Rules exist before the first bad name, so the null check in the first pass also shows that
	// the old object goes when nothing can take its place.
	Name(table, "CMultiplayRules");
	for (const char *name : {"CTeamplayRules", "CGameRules", "C_ZYRGameRules", ""})
	{
		// Cleared in each pass because the check below wants exactly one "disconnect" and would
		// otherwise see those of earlier names too.
		m_Engine.m_ClientCommands.clear();
		CSpewCapture spew;
		Name(table, name);
		EXPECT_EQ(g_pGameRules, nullptr) << name;
		EXPECT_EQ(spew.Text(), std::string("OnGameRulesCreationStringChanged: missing gamerules class '") + name +
								   "' on the client\n");
		EXPECT_EQ(m_Engine.m_ClientCommands, std::vector<std::string>{"disconnect\n"}) << name;
	}
}

TEST_F(GameRulesCreationTest, TheNameIsReadWithinItsUserData)
{
	CNetworkStringTable *table = m_Tables.Add("GameRulesCreation");
	InstallGameRulesCreationHook();
	// Without its terminating zero: the name ends with the user data.
	table->AddStringWithUserData("classname", 13, "CZYRGameRulesXYZ");
	// The 13 bytes cover exactly "CZYRGameRules". Reading on to the next zero would give
	// "CZYRGameRulesXYZ" and no game rules.
	ASSERT_NE(ZYRGameRules(), nullptr);
	// A name longer than any class is cut, and then is no class.
	const std::string longName(400, 'C');
	CSpewCapture spew;
	Name(table, longName.c_str());
	EXPECT_EQ(g_pGameRules, nullptr);
	// Of the 400 letters 255 are printed, as many as 256 bytes hold beside a terminating zero.
	EXPECT_TRUE(spew.Contains("class '" + std::string(255, 'C') + "' on the client"));
}

TEST_F(GameRulesCreationTest, TheHookKeepsOneTableUntilTheLevelsTablesGo)
{
	InstallGameRulesCreationHook();
	// Finding no table is not final: nothing is kept, and the next install looks again.
	EXPECT_EQ(GameRulesCreationTable(), nullptr);
	CNetworkStringTable *first = m_Tables.Add("GameRulesCreation");
	InstallGameRulesCreationHook();
	EXPECT_EQ(GameRulesCreationTable(), first);
	CNetworkStringTable *second = m_Tables.Add("GameRulesCreation");
	InstallGameRulesCreationHook();
	// Add builds the new table before the old one is freed, so the two have different addresses
	// and this comparison can tell which one was kept.
	EXPECT_EQ(GameRulesCreationTable(), first);

	// The next level's table gets the callback again.
	ForgetGameRulesCreationTable();
	InstallGameRulesCreationHook();
	ASSERT_EQ(GameRulesCreationTable(), second);
	// Writing the name shows more than the pointer check above: rules appear only if the callback
	// was really set on this second table.
	Name(second, "CZYRGameRules");
	EXPECT_NE(ZYRGameRules(), nullptr);
}

TEST(ClientGameRules, ViewVectorsAreTheDefaultsOrTheGamesHullsAndEyes)
{
	C_MultiplayRules multiplay;
	// Nothing assigns g_pGameRules here: constructing a rules object makes it the current one.
	const CViewVectors *view = g_pGameRules->PlayerViewVectors();
	EXPECT_EQ(view->m_vView, Vector(0.0f, 0.0f, 64.0f));
	EXPECT_EQ(view->m_vHullMax, Vector(16.0f, 16.0f, 72.0f));
	EXPECT_EQ(view->m_vDuckHullMax, Vector(16.0f, 16.0f, 36.0f));
	EXPECT_EQ(view->m_vDuckView, Vector(0.0f, 0.0f, 28.0f));
	EXPECT_EQ(view->m_vObsHullMin, Vector(-10.0f, -10.0f, -10.0f));
	EXPECT_EQ(view->m_vDeadViewHeight, Vector(0.0f, 0.0f, 14.0f));
	EXPECT_EQ(g_pGameRules->DefaultFieldOfView(), 90);
	EXPECT_EQ(g_pGameRules->DamageScale(), 1.0f);
	EXPECT_EQ(g_pGameRules->WeaponScriptKey(), nullptr);

	// Built while the multiplayer rules are still alive, so the newest object takes over as
	// current. The two are destroyed in reverse order at the end of the test.
	C_ZYRGameRules rules;
	EXPECT_EQ(g_pGameRules, &rules);
	// Compares addresses, so the rules must hand out the game's shared vectors themselves and not
	// a copy with equal values.
	EXPECT_EQ(rules.PlayerViewVectors(), &g_ZYRViewVectors);
	EXPECT_TRUE(rules.IsTeamGame());
	EXPECT_TRUE(rules.IsMultiplayerGame());
	// Null players are enough because these answers are the same for everyone: no fall damage,
	// anyone may be hurt, no relation.
	EXPECT_EQ(rules.FallDamageAmount(nullptr), 0.0f);
	EXPECT_TRUE(rules.CanPlayerBeHurtBy(nullptr, nullptr));
	EXPECT_EQ(rules.RelationBetweenPlayers(nullptr, nullptr), 0);
}

TEST(ClientGameRules, TheGamesRulesKeepThreeMorePairsApart)
{
	struct Case
	{
		int a, b;
		bool collide, zyrCollide;
	};
	// The columns differ in the rows 5 with 8 and 8 with 11: the multiplayer rules let these pairs
	// collide and the game's rules keep them apart. Rows with equal columns guard what the game's
	// rules must leave as it was.
	const Case cases[] = {
		{0, 0, true, true}, // none with none
		{5, 17, false, false},  // player with push-away
		{8, 17, false, false},  // player movement with push-away
		{1, 17, true, true},    // debris with push-away only
		{1, 5, false, false},   // debris with the other groups
		{10, 0, false, false},  // in a vehicle
		{0, 16, true, true},
		{5, 8, true, false},    // player with player movement
		{5, 11, false, false},  // player with weapon
		{8, 11, true, false},   // player movement with weapon
		{8, 8, true, true},
		{7, 12, true, true},    // vehicle clip with vehicles only
		{5, 12, false, false},
		{6, 6, false, false},   // breakable glass with itself
	};
	C_MultiplayRules multiplay;
	for (const Case &c : cases)
	{
		// Each pair is asked both ways round, since the answer must not depend on which group
		// comes first.
		EXPECT_EQ(multiplay.CollisionGroupsCollide(c.a, c.b), c.collide) << c.a << " " << c.b;
		EXPECT_EQ(multiplay.CollisionGroupsCollide(c.b, c.a), c.collide) << c.b << " " << c.a;
	}
	C_ZYRGameRules rules;
	for (const Case &c : cases)
	{
		EXPECT_EQ(rules.CollisionGroupsCollide(c.a, c.b), c.zyrCollide) << c.a << " " << c.b;
		EXPECT_EQ(rules.CollisionGroupsCollide(c.b, c.a), c.zyrCollide) << c.b << " " << c.a;
	}
}

// Ranks compare unsigned, as the loadout menu always did: rank -1 counts
// every entry of the list.
TEST(ClientGameRules, LoadoutCountsFollowTheRankComparedUnsigned)
{
	struct Case
	{
		int cls, rank;
		bool vip;
		int count;
	};
	// For class 2 the count grows from 1 at rank 0 to 6 at rank 1 and 12 at rank 4. Rank 100 adds
	// nothing more, and rank -1, read as 4294967295, gives the same 12. Classes 0, 4 and 5 have no
	// entries. With vip set the count is 13 whatever the class and rank, even for class 0 or rank
	// -7.
	const Case cases[] = {
		{2, 1, false, 6}, {2, 4, false, 12}, {2, 0, false, 1}, {1, 2, false, 5}, {3, 4, false, 8},
		{0, 4, false, 0}, {4, 4, false, 0}, {5, 4, false, 0}, {0, 0, true, 13}, {3, -7, true, 13},
		{5, 1, true, 13}, {1, -1, false, 9}, {2, -1, false, 12}, {3, -1, false, 8}, {2, 100, false, 12},
	};
	C_ZYRGameRules rules;
	for (const Case &c : cases)
		EXPECT_EQ(rules.LoadoutCount(3, c.cls, c.rank, c.vip), c.count) << c.cls << " " << c.rank << " " << c.vip;
}

TEST(ClientGameRules, LoadoutEntriesBelowTheCountAndTheFallbacksPastIt)
{
	C_ZYRGameRules rules;
	// Class 2 at rank 1 has 6 entries, so index 5 is the last one allowed.
	EXPECT_EQ(rules.LoadoutName(2, 2, 1, 5, false), "Redidu Ziva-7");
	EXPECT_EQ(rules.LoadoutImage(2, 2, 1, 5, false), "vgui/loadout/loadout_supa7");
	EXPECT_EQ(rules.LoadoutClassname(2, 2, 1, 5, false), "weapon_supa7");
	EXPECT_EQ(rules.LoadoutAmmoType(2, 2, 1, 5, false), "AMMO_10G_SHELL");
	EXPECT_EQ(rules.LoadoutAmmoAmount(2, 2, 1, 5, false), 28);
	// Again the last entry: class 3 at rank 4 counts 8.
	EXPECT_EQ(rules.LoadoutClassname(3, 3, 4, 7, false), "weapon_pz");
	EXPECT_EQ(rules.LoadoutAmmoType(3, 3, 4, 7, false), "AMMO_5_7MM");
	// The vip list of 13 is used although class 1 at rank 0 is passed, so index 12 is still inside
	// it.
	EXPECT_EQ(rules.LoadoutClassname(2, 1, 0, 12, true), "weapon_m41l");
	EXPECT_EQ(rules.LoadoutAmmoAmount(2, 1, 0, 12, true), 0);
	// Rank -1 reaches every entry.
	EXPECT_EQ(rules.LoadoutClassname(2, 1, -1, 8, false), "weapon_m41l");

	// Index 6 is the first past the count of 6. Class 2 does have such an entry at higher ranks,
	// so the limit is the count for the rank and not the length of the list. Index -1 must take
	// the same fallback.
	for (int index : {6, 12, 100, -1})
	{
		EXPECT_EQ(rules.LoadoutName(2, 2, 1, index, false), "") << index;
		EXPECT_EQ(rules.LoadoutImage(2, 2, 1, index, false), "") << index;
		EXPECT_EQ(rules.LoadoutClassname(2, 2, 1, index, false), "") << index;
		EXPECT_EQ(rules.LoadoutAmmoType(2, 2, 1, index, false), "AMMO_PRI") << index;
		EXPECT_EQ(rules.LoadoutAmmoAmount(2, 2, 1, index, false), 0) << index;
	}
	// Classes 0 and 4 count no entries, so even index 0 is past the end.
	EXPECT_EQ(rules.LoadoutAmmoType(2, 0, 4, 0, false), "AMMO_PRI");
	EXPECT_EQ(rules.LoadoutName(2, 4, 4, 0, false), "");
}

// Looks only at the table's own properties and not into nested tables, which is why the test below
// fetches the rules table before searching it. The result belongs to the table; null means no
// property has that name.
const ReceiveProp *FindProp(ReceivePropTable *table, const char *name)
{
	for (int i = 0; i < table->GetNumProps(); i++)
	{
		if (strcmp(table->GetProp(i)->GetName(), name) == 0)
			return table->GetProp(i);
	}
	return nullptr;
}

// The proxy entity holds no round state itself. Its data table property has a function that points
// the decoder at the current rules object, and the nested table's properties are then written
// there.
TEST(ClientGameRules, TheProxysRulesDataGoesIntoTheGamesRules)
{
	ReceivePropTable *table = C_ZYRGameRulesProxy::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_ZYRGameRulesProxy");
	ASSERT_EQ(table->GetNumProps(), 2);
	EXPECT_STREQ(table->GetProp(0)->GetName(), "baseclass");
	const ReceiveProp *data = FindProp(table, "zyr_gamerules_data");
	ASSERT_NE(data, nullptr);
	ReceivePropTable *rulesTable = data->GetDataTable();
	ASSERT_NE(rulesTable, nullptr);
	EXPECT_STREQ(rulesTable->GetName(), "DT_ZYRGameRules");
	const char *names[] = {"m_iGameType", "m_fRoundTimeLeft", "m_iRoundNumber", "m_iGameState", "m_iGameHud",
		"m_iMVP", "m_iAttackingTeam", "m_bFreezePeriod"};
	ASSERT_EQ(rulesTable->GetNumProps(), 8);
	// The order is checked along with the names.
	for (int i = 0; i < 8; i++)
		EXPECT_STREQ(rulesTable->GetProp(i)->GetName(), names[i]);

	C_ZYRGameRulesProxy proxy;
	EXPECT_EQ(g_pGameRulesProxy, &proxy);
	// Starts as a non-null address, so the null expected below must have been written by the
	// table's proxy function.
	void *out = &proxy;
	{
		// Rules that are not the game's take nothing.
		C_MultiplayRules multiplay;
		data->GetDataTableProxyFn()(data, &out, &proxy, 0);
		EXPECT_EQ(out, nullptr);
	}
	C_ZYRGameRules rules;
	data->GetDataTableProxyFn()(data, &out, &proxy, 0);
	ASSERT_EQ(out, &rules);

	// The freeze flag holds 0 or 1 whatever the received word.
	const ReceiveProp *freeze = FindProp(rulesTable, "m_bFreezePeriod");
	ReceiveProxyData value{};
	value.m_pRecvProp = freeze;
	// Only a bit above the low byte is set: copying one byte into the bool would store 0, while
	// comparing the whole word with zero gives true.
	value.m_Value.m_Int = 0x100;
	// The target address is the object's start plus the property's offset, so this checks the
	// offset as well as the conversion.
	freeze->GetProxyFn()(&value, &rules, reinterpret_cast<char *>(&rules) + freeze->GetOffset());
	EXPECT_TRUE(rules.m_bFreezePeriod);
	const ReceiveProp *hud = FindProp(rulesTable, "m_iGameHud");
	value.m_pRecvProp = hud;
	value.m_Value.m_Int = 4;
	hud->GetProxyFn()(&value, &rules, reinterpret_cast<char *>(&rules) + hud->GetOffset());
	EXPECT_EQ(rules.m_iGameHud, 4);
}

TEST(ClientGameRules, TheLevelsEndEmptiesTheControlPoints)
{
	C_ZYRGameRules rules;
	C_ZyrControlPoint *point = new C_ZyrControlPoint;
	point->InitNetworkedEntity(5, 1);
	ASSERT_EQ(rules.ControlPointCount(), 1);
	CSpewCapture spew;
	rules.LevelShutdown();
	EXPECT_EQ(rules.ControlPointCount(), 0);
	EXPECT_EQ(spew.DevText(), "Client CZYRGameRules::LevelShutdown\n");
	// LevelShutdown took the point off the list without freeing it, so releasing it is still up to
	// the test.
	point->ReleaseObject();
}
} // namespace
