// The game-rule entities with players: scores, the HUD text, the zone count
// over a brush of the test world, equipment, team changes and the end of
// the match, each behind its master.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "logictest.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/core/usermessages.h"
#include "server/core/net/usermessages.h"
#include "server/mapents/maprules.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testworld.h"

namespace
{
// An item that counts how many were made.
class CEquipItem : public CBaseEntity
{
public:
	CEquipItem() : CBaseEntity(false) {}
	// Counting is done in the spawn, so an item counts only when it was both made and spawned. It
	// then asks for its own removal, so a test that gives several items does not fill the world
	// with them.
	void SpawnEntity() override
	{
		++s_nMade;
		UTIL_RemoveEntity(this);
	}
	// Shared by all items and outliving each test, so the fixture's SetUp must set it back to 0.
	static int s_nMade;
};
int CEquipItem::s_nMade = 0;
// Lets the equip entity make this class from the bare name in its keys, the same way it makes real
// items.
REGISTER_ENTITY_FACTORY(test_equip_item, CEquipItem);

// Rules that note the match's end and team moves.
class CRecordingRules : public CTestGameRules
{
public:
	void EndMatch() override { ++m_nEnds; }
	// Notes the move instead of making it. The team name comes first, then " kill" and " gib" as
	// set, so a kill without a gib on team "x" reads "x kill". teamName must not be null, as a
	// std::string is built from it.
	void MovePlayerToTeam(CBasePlayer *player, const char *teamName, bool kill, bool gib) override
	{
		m_Moves.push_back(std::string(teamName) + (kill ? " kill" : "") + (gib ? " gib" : ""));
	}
	int m_nEnds = 0;
	std::vector<std::string> m_Moves;
};

// A team master: only its team name matters here.
class CTeamMaster : public CIoTestEntity
{
};

class RulesTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		// With two slots a message to one activator can be told from the case of the only slot;
		// the text test lowers this to 1 itself.
		m_Engine.Globals().m_nMaxClients = 2;
		CEquipItem::s_nMade = 0;
	}

	// Reserves the slot's edict before making the player, since the reservation is meant for the
	// entity made next. Swapping the two lines would leave the player without its slot.
	CBasePlayer *Player(int slot, const Vector &origin = Vector(0, 0, 0))
	{
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->SetAbsoluteOrigin(origin);
		return player;
	}
	// Counts every HUD message sent since the test began, not since the last call, so the expected
	// numbers only rise.
	size_t HudMessages()
	{
		return m_Engine.SentUserMessagesOfType(g_pUserMessageRegistry->FindUserMessageIndex("HudMsg")).size();
	}

	// Built with the fixture, before SetUp runs, and kept until the test is over, so the rules are
	// there for every entity a test makes.
	CRecordingRules m_Rules;
};
} // namespace

TEST_F(RulesTest, ScoreNeverTakesAPlayerBelowZeroUnlessAllowed)
{
	CBasePlayer *player = Player(1);
	for (int flags : {0, SF_SCORE_NEGATIVE})
	{
		// AddFrags takes a difference, so adding 3 minus the present count starts each pass at 3.
		// Then 3 - 5 = -2, which is held at 0 without the flag and stays -2 with it.
		player->AddFrags(3 - player->FragCount());
		CGameScore *score = MakeLogic<CGameScore>("game_score", flags, {{"points", "-5"}});
		EXPECT_EQ(score->m_Score, -5) << "the spawn keeps the points";
		score->ReceiveUse(player, player, USE_TOGGLE, 0.0f);
		EXPECT_EQ(player->FragCount(), flags ? -2 : 0);
	}
	// Starts from the -2 the second pass left. This entity lacks the negative flag, but its award
	// is positive, so -2 + 2 gives 0 at the end.
	CGameScore *score = MakeLogic<CGameScore>("game_score", 0, {{"points", "2"}});
	Input(score, "ApplyScore");
	// Here there is no activator at all, while the input above came from one that is no player;
	// after both the count must still be -2.
	score->ReceiveUse(nullptr, nullptr, USE_TOGGLE, 0.0f);
	EXPECT_EQ(player->FragCount(), -2) << "no award for a non-player or no activator";
	// The caller may be null: the award goes by the activator alone.
	score->ReceiveUse(player, nullptr, USE_TOGGLE, 0.0f);
	EXPECT_EQ(player->FragCount(), 0);
}

TEST_F(RulesTest, MasterGatesTheRuleEntitiesAndAMissingMasterAllowsWithAWarning)
{
	CBasePlayer *player = Player(1);
	// No entity is called "gate" yet, so the first use meets a master that cannot be found.
	CGameScore *score = MakeLogic<CGameScore>("game_score", 0, {{"points", "1"}, {"master", "gate"}});
	{
		CSpewCapture spew;
		score->ReceiveUse(player, player, USE_TOGGLE, 0.0f);
		// Compares the whole reported text, so the warning must come once and with nothing else
		// beside it.
		EXPECT_EQ(Reported(spew), "Master was null or not a master!\n");
	}
	EXPECT_EQ(player->FragCount(), 1);

	CGameEnd *end = MakeLogic<CGameEnd>("game_end", 0, {{"master", "gate"}});
	// Made after the entity that names it as master. Both calls below still get through, one end
	// from the use and one from the input, which makes 2.
	CIoTestEntity *gate = Make<CIoTestEntity>("info_target", "gate");
	gate->m_bPlayer = false;
	end->ReceiveUse(player, player, USE_TOGGLE, 0.0f);
	Input(end, "EndGame");
	EXPECT_EQ(m_Rules.m_nEnds, 2);
}

TEST_F(RulesTest, TextGoesToAllToTheOnlySlotOrToAConnectedActivator)
{
	CBasePlayer *player = Player(1);
	// "color" has three numbers for four channels, so the fourth reads as 0. In "color2" the 300
	// does not fit a byte and wraps: 300 - 256 = 44.
	CGameText *text = MakeLogic<CGameText>("game_text", 0,
		{{"message", "Hello"}, {"color", "1 2 3"}, {"color2", "300 5 6 7"}, {"channel", "2"}, {"holdtime", "4"}});
	EXPECT_EQ(text->m_textParms.r1, 1);
	EXPECT_EQ(text->m_textParms.a1, 0) << "a missing value is 0";
	EXPECT_EQ(text->m_textParms.r2, 44) << "each value stored as a byte";
	EXPECT_EQ(text->m_textParms.channel, 2);

	Input(text, "Display");
	EXPECT_EQ(HudMessages(), 0u) << "the probe is no connected client of a two-slot server";
	// Without the all-players flag the text goes to the activator, now a player in slot 1, so the
	// count goes from 0 to 1.
	text->ReceiveUse(player, nullptr, USE_TOGGLE, 0.0f);
	EXPECT_EQ(HudMessages(), 1u);
	m_Engine.Globals().m_nMaxClients = 1;
	Input(text, "Display");
	EXPECT_EQ(HudMessages(), 2u) << "one slot: to its player, whoever asks";
	text->m_spawnflags = SF_ENVTEXT_ALLPLAYERS;
	Input(text, "Display");
	EXPECT_EQ(HudMessages(), 3u);
}

TEST_F(RulesTest, ZoneCountsPlayersWhoseHullMeetsItsBrush)
{
	// A floor slab for the world, and brush model *1, 128 units on each side with its top at z =
	// 128.
	CTestWorld world("box -512 -512 -64 512 512 -48\nmodel *1\nbox -64 -64 0 64 64 128\nworld\n");
	ASSERT_EQ(world.Problems(), 0);
	m_Engine.AddModel("*0", MODEL_TYPE_BRUSH);
	// The bounds given to the engine must match the box written for *1 in the world text, or the
	// zone's bounds and its solid would disagree.
	m_Engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-64, -64, 0), Vector(64, 64, 128));

	// The origin is 12 units above the brush's top, so only a hull reaching more than 12 below its
	// origin meets the brush. That is what tells the two hulls apart.
	CBasePlayer *inside = Player(1, Vector(0, 0, 140));
	// This bit makes the player the crouched one; it is cleared again for the second count.
	inside->m_fFlags |= 2;
	// At x = 300, far outside the brush's edge at 64, so this player counts as out both times.
	Player(2, Vector(300, 0, 0));
	// Two outputs fire once per player and two carry the totals. The log shows the order: first
	// each player's in or out, then the in count, then the out count.
	CGamePlayerZone *zone = MakeLogic<CGamePlayerZone>("game_zone_player", 0,
		{{"model", "*1"}, {"OnPlayerInZone", "probe,TakeString,in,0,-1"},
			{"OnPlayerOutZone", "probe,TakeString,out,0,-1"}, {"PlayersInCount", "probe,TakeAnything,,0,-1"},
			{"PlayersOutCount", "probe,TakeAnything,,0,-1"}});
	Input(zone, "CountPlayersInZone");
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeString in", "TakeString out", "TakeAnything 1", "TakeAnything 1"}))
		<< "the crouched player's small hull reaches into the brush's top, the standing hull would not";
	EXPECT_EQ(m_pProbe->m_Received.size(), 0u);

	// The same player at the same place, now standing, no longer meets the brush. Both are out, so
	// the totals turn from 1 and 1 to 0 and 2. The first lines are absent, as Log() hands out each
	// line once.
	inside->m_fFlags &= ~2;
	Input(zone, "CountPlayersInZone");
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeString out", "TakeString out", "TakeAnything 0", "TakeAnything 2"}));
}

TEST_F(RulesTest, EquipGivesEveryItemItsCountOnUseAndOnTouchUnlessUseOnly)
{
	CBasePlayer *player = Player(1);
	// The "#1" and "#2" endings let one item name serve as two separate keys; they are not part of
	// the name that gets made. A count of 0 is raised to 1, so one equip gives 2 + 1 = 3 items.
	CGamePlayerEquip *equip = MakeLogic<CGamePlayerEquip>("game_player_equip", 0,
		{{"test_equip_item#1", "2"}, {"test_equip_item#2", "0"}});
	equip->ReceiveUse(player, nullptr, USE_TOGGLE, 0.0f);
	EXPECT_EQ(CEquipItem::s_nMade, 3) << "2 + at least 1";
	equip->ReceiveUse(m_pProbe, nullptr, USE_TOGGLE, 0.0f);
	equip->HandleTouch(player);
	EXPECT_EQ(CEquipItem::s_nMade, 6) << "a non-player gets nothing; a touch equips";
	// Set after the spawn, yet the next touch gives nothing, so the flag is looked at on each
	// touch.
	equip->m_spawnflags = SF_PLAYEREQUIP_USEONLY;
	equip->HandleTouch(player);
	EXPECT_EQ(CEquipItem::s_nMade, 6);
}

// A map's counts bound the work of one equip: an item no factory makes is
// reported once whatever its count, and a count is at most MAX_EDICTS.
TEST_F(RulesTest, EquipCountsAreBoundedAndAnUnknownItemIsReportedOnce)
{
	CBasePlayer *player = Player(1);
	// Capturing starts before the entity is made, because the warning about the count comes at the
	// spawn and not at the use.
	CSpewCapture spew;
	CGamePlayerEquip *equip = MakeLogic<CGamePlayerEquip>("game_player_equip", 0,
		{{"no_such_item", "2000000000"}, {"test_equip_item", "999999"}});
	EXPECT_TRUE(spew.Contains("game_player_equip: count 999999 of test_equip_item is more than 2048; giving 2048"));
	EXPECT_EQ(equip->m_weaponCount[1], MAX_EDICTS);
	// Lowered by hand once the cap is checked, so the use makes 3 items and not 2048.
	equip->m_weaponCount[1] = 3;
	equip->ReceiveUse(player, nullptr, USE_TOGGLE, 0.0f);
	EXPECT_EQ(CEquipItem::s_nMade, 3) << "the item after the unknown one is still given";
	const std::string text = spew.Text();
	const std::string message = "NULL Ent in GiveNamedItem! no_such_item!!!";
	const size_t first = text.find(message);
	// Must stop the test here: npos + 1 wraps to 0, and the next search would start over from the
	// beginning.
	ASSERT_NE(first, std::string::npos);
	// Searches from one past the first hit; finding nothing shows the message came once, despite a
	// count of 2000000000.
	EXPECT_EQ(text.find(message, first + 1), std::string::npos);
}

TEST_F(RulesTest, TeamChangeNeedsATeamMasterAndGoesAfterItsUseWithFlagOne)
{
	CBasePlayer *player = Player(1);
	CGamePlayerTeam *team = MakeLogic<CGamePlayerTeam>("game_player_team", SF_PTEAM_FIRE_ONCE | SF_PTEAM_KILL,
		{{"target", "blue_master"}});
	// The target names nothing yet, so no move is made, but the use still counts as the one
	// allowed and the entity goes.
	team->ReceiveUse(player, nullptr, USE_TOGGLE, 0.0f);
	EXPECT_TRUE(m_Rules.m_Moves.empty()) << "no game_team_master of that name";
	EXPECT_TRUE(team->IsMarkedForDeletion());

	// A plain test entity is enough, as the master is found by its class name and target name and
	// not by its C++ type.
	Make<CTeamMaster>("game_team_master", "blue_master");
	CGamePlayerTeam *again = MakeLogic<CGamePlayerTeam>("game_player_team", SF_PTEAM_GIB, {{"target", "blue_master"}});
	again->ReceiveUse(player, nullptr, USE_TOGGLE, 0.0f);
	ASSERT_EQ(m_Rules.m_Moves.size(), 1u);
	// The name part is empty and " kill" is absent, because this entity has the gib flag only.
	EXPECT_EQ(m_Rules.m_Moves[0], " gib") << "the master's team name (none here), the gib flag";
	EXPECT_FALSE(again->IsMarkedForDeletion());
}
