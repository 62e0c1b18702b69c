// The game's rules: teams and proxy, the round state machine with its
// messages and times, round ends, the score limit, spawn points and the map
// reset between rounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "recordinggameevents.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/game/clienthooks.h"
#include "server/game/multiplayrules.h"
#include "server/game/team.h"
#include "server/game/zyrgamerules.h"
#include "server/game/zyrplayer.h"
#include "game_shared/player/zyrweaponbase.h"
#include "tier1/bitbuf.h"
#include "zyrgamerulestest.h"

// Drives one CZYRGameRules object by hand: a test puts players on teams 2 and 3, moves a fake
// clock with ThinkAfter and reads back state, scores, events and printed texts. Nothing advances
// between thinks, so a changed life count or timer takes effect at the next one. The round tests
// share a path: a first think enters state 1 (waiting), 15 s later state 2 (round running) begins,
// and a win, draw or time-out leads to state 3. The remaining tests call spawn selection, the keep
// list and the map reset directly, without a running round.
extern ConVar zyr_score_limit;

namespace
{
TEST_F(ZyrGameRulesTest, ConstructionMakesTheFourTeamsAndOneProxy)
{
	// Stops the test on a wrong count, since the loop below dereferences the teams at indexes 0 to
	// 3.
	ASSERT_EQ(TeamCount(), 4);
	const char *const names[] = {"Unassigned", "Spectator", "Vodadi", "DIZ"};
	// Index and team number must agree: other tests use TeamByIndex(2) and TeamByIndex(3) for the
	// teams that players join as 2 and 3.
	for (int number = 0; number < 4; ++number)
	{
		EXPECT_STREQ(TeamByIndex(number)->GetClassname(), "zyr_team_manager");
		EXPECT_STREQ(TeamByIndex(number)->TeamName(), names[number]);
		EXPECT_EQ(TeamByIndex(number)->TeamNumber(), number);
	}
	int proxies = 0;
	// Each search resumes after the entity found last, so the loop counts the proxies and ends at
	// null.
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "zyr_gamerules"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "zyr_gamerules"))
		++proxies;
	EXPECT_EQ(proxies, 1);
	EXPECT_EQ(ZYRGameRules(), m_pRules);
	EXPECT_STREQ(m_pRules->GameDescription(), "Zyrkaven");
	EXPECT_EQ(m_pRules->PlayerViewVectors()->m_vView, Vector(0, 0, 60));
	EXPECT_EQ(m_pRules->PlayerViewVectors()->m_vDuckHullMax, Vector(16, 16, 59));
	EXPECT_EQ(m_pRules->m_iMVP, -1);
	EXPECT_FLOAT_EQ(m_pRules->m_fRoundTimeLeft, 15.0f);
}

TEST_F(ZyrGameRulesTest, AnEmptyTeamDelaysTheRoundEveryFifteenSeconds)
{
	Player(2);
	ThinkAfter(0.0f);
	EXPECT_EQ(m_pRules->GameState(), 1);
	// With team 3 empty, each expiry of the 15 s wait prints the notice and starts the wait again
	// instead of a round.
	ThinkAfter(15.0f);
	ThinkAfter(15.0f);
	EXPECT_EQ(m_pRules->GameState(), 1);
	EXPECT_FLOAT_EQ(m_pRules->m_fRoundTimeLeft, 15.0f);
	const std::vector<std::string> centre = Printed(HUD_PRINTCENTER);
	ASSERT_FALSE(centre.empty());
	EXPECT_EQ(centre.back(), "- NEW ROUND START DELAYED - ONE OR BOTH TEAMS HAS NO PLAYERS -");
	// Counts the raw messages because Printed folds equal neighbouring texts into one, which would
	// hide the second delay.
	EXPECT_EQ(m_Engine.SentUserMessagesOfType(m_Registry.FindUserMessageIndex("TextMsg")).size(), 2u);
}

TEST_F(ZyrGameRulesTest, PlainRoundsRunEndAndSwapTheAttackers)
{
	CZYRPlayer *vodadi = Player(2);
	CZYRPlayer *diz = Player(3);
	// The first think only enters the waiting state; the round needs the 15 s after it.
	ThinkAfter(0.0f);
	ThinkAfter(15.0f);
	// The first round of plain rounds starts without the new-round set-up.
	EXPECT_EQ(m_pRules->GameState(), 2);
	EXPECT_EQ(m_pRules->m_iRoundNumber, 1);
	EXPECT_EQ(m_pRules->AttackingTeam(), 2);
	EXPECT_FALSE(m_pRules->IsFreezePeriod());
	EXPECT_FLOAT_EQ(m_pRules->m_fRoundTimeLeft, 60.0f);
	EXPECT_EQ(m_Events.Named("game_round_restart").size(), 1u);
	// Printed joins a message's first parameter to its text with a bar, so the 1 at the end is the
	// round number that fills %s1.
	EXPECT_EQ(Printed(HUD_PRINTCENTER).back(), "- ROUND %s1 STARTED -|1");
	EXPECT_EQ(vodadi->m_iLives, 1);

	// Team 3 has no life left: team 2 wins.
	diz->SetLivesValue(0);
	ThinkAfter(1.0f);
	EXPECT_EQ(m_pRules->GameState(), 3);
	// The HUD value tells the result: 4 when team 2 wins, 5 when team 3 wins and 3 for a draw, as
	// the table in the next test shows.
	EXPECT_EQ(m_pRules->m_iGameHud, 4);
	EXPECT_EQ(TeamByIndex(2)->GetScore(), 1);
	EXPECT_EQ(TeamByIndex(3)->GetScore(), 0);
	EXPECT_FLOAT_EQ(m_pRules->m_fRoundTimeLeft, 15.0f);

	// 15 s later round 2, attacked by team 3, frozen for 15 s.
	ThinkAfter(15.0f);
	EXPECT_EQ(m_pRules->GameState(), 2);
	EXPECT_EQ(m_pRules->m_iRoundNumber, 2);
	EXPECT_EQ(m_pRules->AttackingTeam(), 3);
	EXPECT_TRUE(m_pRules->IsFreezePeriod());
	EXPECT_EQ(m_Events.Named("game_round_restart").size(), 2u);
	// The freeze is checked on both sides of its end: 14.9 s is still frozen, 14.9 + 0.2 = 15.1 s
	// is not.
	ThinkAfter(14.9f);
	EXPECT_TRUE(m_pRules->IsFreezePeriod());
	ThinkAfter(0.2f);
	EXPECT_FALSE(m_pRules->IsFreezePeriod());
	EXPECT_EQ(Printed(HUD_PRINTCENTER).back(), "- GO! GO! GO! -");
	// Frozen time counts against the round's 60 s: 60 - 15.1 = 44.9 s remain.
	EXPECT_NEAR(m_pRules->m_fRoundTimeLeft, 44.9f, 0.01f);
}

TEST_F(ZyrGameRulesTest, RoundEndsByEliminationOrTimeOut)
{
	// A row gives the lives set for teams 2 and 3, the seconds until the next think, and the HUD
	// value and scores expected then.
	struct Case
	{
		const char *what;
		int livesA, livesB;
		float seconds;
		int hud, scoreA, scoreB;
	} cases[] = {
		{"both wiped out: a draw", 0, 0, 1.0f, 3, 0, 0},
		{"time out with equal players: a draw", 1, 1, 60.0f, 3, 0, 0},
		{"team 3 eliminates team 2", 0, 1, 1.0f, 5, 0, 1},
	};
	CZYRPlayer *a = Player(2);
	CZYRPlayer *b = Player(3);
	ThinkAfter(0.0f);
	for (const Case &c : cases)
	{
		// Scores carry over from round to round, so they are cleared to let each row state its
		// result from zero.
		TeamByIndex(2)->SetScore(0);
		TeamByIndex(3)->SetScore(0);
		// Waiting with no time left makes the next think start a round at once, without playing
		// out the 15 s pause. The first row leaves both players at zero lives and the next round
		// still starts, so a team needs a player, not a life, for that.
		m_pRules->SetGameState(1);
		m_pRules->SetRoundTimeLeft(0.0f);
		ThinkAfter(0.0f);
		ASSERT_EQ(m_pRules->GameState(), 2) << c.what;
		// Lives are set after the start so that the think below is the one that judges them. In
		// the time-out row both keep a life, and the full 60 s end the round.
		a->SetLivesValue(c.livesA);
		b->SetLivesValue(c.livesB);
		ThinkAfter(c.seconds);
		EXPECT_EQ(m_pRules->GameState(), 3) << c.what;
		EXPECT_EQ(m_pRules->m_iGameHud, c.hud) << c.what;
		EXPECT_EQ(TeamByIndex(2)->GetScore(), c.scoreA) << c.what;
		EXPECT_EQ(TeamByIndex(3)->GetScore(), c.scoreB) << c.what;
	}
}

TEST_F(ZyrGameRulesTest, TheScoreLimitChangesTheLevelFifteenSecondsAfterTheRound)
{
	// With a limit of 1, the single win below is enough to reach it.
	zyr_score_limit.SetStringValue("1");
	Player(2);
	CZYRPlayer *diz = Player(3);
	ThinkAfter(0.0f);
	ThinkAfter(15.0f);
	diz->SetLivesValue(0);
	ThinkAfter(1.0f);
	EXPECT_TRUE(m_pRules->m_bChangeLevelPending);
	EXPECT_EQ(Printed(HUD_PRINTTALK).back(), "Changing level...");
	EXPECT_FALSE(IsGameOver());
	ThinkAfter(14.0f);
	EXPECT_FALSE(IsGameOver()) << "not at once";
	// 14 + 1.5 = 15.5 s after the round's end, just past the 15 s delay.
	ThinkAfter(1.5f);
	EXPECT_TRUE(IsGameOver());
	EXPECT_FALSE(m_pRules->m_bChangeLevelPending);
	// Until the engine changes the level, the ending level's thinks start
	// no round (both teams are present and the round's timer has run out).
	const size_t restarts = m_Events.Named("game_round_restart").size();
	const int round = m_pRules->m_iRoundNumber;
	ThinkAfter(0.0f);
	ThinkAfter(1.0f);
	EXPECT_EQ(m_Events.Named("game_round_restart").size(), restarts);
	EXPECT_EQ(m_pRules->m_iRoundNumber, round);
	EXPECT_EQ(m_pRules->m_iGameState, ZYR_GAMESTATE_OVER);
	// The ConVar is global and the fixture does not restore it, so later tests would inherit the
	// limit of 1. The checks above are EXPECTs, which do not leave the test on failure, so this
	// line is still reached.
	zyr_score_limit.SetStringValue("10.0");
}

TEST_F(ZyrGameRulesTest, ReinforcementsAndTheSpawnWindowAfterThirtySeconds)
{
	CZYRPlayer *a = Player(2);
	Player(3);
	EXPECT_FALSE(m_pRules->IsPastSpawnWindow()) << "waiting";
	ThinkAfter(0.0f);
	ThinkAfter(15.0f);
	ASSERT_EQ(m_pRules->GameState(), 2);
	// Takes the player out of play while his life remains, so team 2 is not eliminated and the
	// round runs on to the wave.
	a->SwitchPlayerState(STATE_PICKINGCLASS);
	ThinkAfter(29.0f);
	EXPECT_FALSE(m_pRules->IsPastSpawnWindow());
	EXPECT_TRUE(m_pRules->m_bReinforcementPending);
	// 29 + 1.5 = 30.5 s into the round: past the 30 s mark, yet well short of the 60 s time-out.
	ThinkAfter(1.5f);
	EXPECT_TRUE(m_pRules->IsPastSpawnWindow());
	EXPECT_FALSE(m_pRules->m_bReinforcementPending);
	EXPECT_EQ(a->PlayerState(), STATE_ACTIVE) << "the reinforcement wave made the player active";
}

TEST_F(ZyrGameRulesTest, SpawnPointsByTeamWithoutDanglingAfterAKill)
{
	CZYRPlayer *attacker = Player(2);
	CZYRPlayer *defender = Player(3);
	CZYRSpawnPoint *attack = Make<CZYRSpawnPoint>("info_player_attacker");
	CZYRSpawnPoint *defend = Make<CZYRSpawnPoint>("info_player_defender");
	CZYRSpawnPoint *defendFar = Make<CZYRSpawnPoint>("info_player_defender");
	attack->SetAbsoluteOrigin(Vector(0, 0, 0));
	defend->SetAbsoluteOrigin(Vector(1000, 0, 0));
	defendFar->SetAbsoluteOrigin(Vector(2000, 0, 0));
	// Activation is what enters a point in the rules' attacker or defender list; the counts below
	// depend on it.
	attack->ActivateOnLevelStart();
	defend->ActivateOnLevelStart();
	defendFar->ActivateOnLevelStart();
	ASSERT_EQ(m_pRules->m_AttackerSpawns.Count(), 1);
	ASSERT_EQ(m_pRules->m_DefenderSpawns.Count(), 2);

	// Both players stand about 707 units from the attackers' point, too far to block it.
	attacker->SetAbsoluteOrigin(Vector(500, 500, 0));
	defender->SetAbsoluteOrigin(Vector(500, -500, 0));
	EXPECT_EQ(m_pRules->SelectTeamSpawnPoint(attacker), attack);

	// Another player 30 units away blocks a point, 100 units does not; a
	// disabled point refuses.
	defender->SetAbsoluteOrigin(Vector(30, 0, 0));
	EXPECT_FALSE(attack->AcceptsPlayer(attacker));
	defender->SetAbsoluteOrigin(Vector(100, 0, 0));
	EXPECT_TRUE(attack->AcceptsPlayer(attacker));
	// The defender is still 100 units off, a distance just accepted, so the refusal can come only
	// from the disabled flag.
	attack->m_iDisabled = 1;
	EXPECT_FALSE(attack->AcceptsPlayer(attacker));

	// A removed point leaves its list.
	UTIL_RemoveEntity(defend);
	// Removal is deferred: the entity is deleted here, and the list is checked only afterwards. A
	// stale pointer in it would be handed out by the next selection.
	gEntList.CleanupDeleteList();
	ASSERT_EQ(m_pRules->m_DefenderSpawns.Count(), 1);
	EXPECT_EQ(m_pRules->SelectTeamSpawnPoint(defender), defendFar);
}

TEST_F(ZyrGameRulesTest, TheKeepList)
{
	// The match ignores case, and an empty or null classname counts as not kept.
	struct Case
	{
		const char *classname;
		bool kept;
	} cases[] = {{"player", true}, {"PLAYER", true}, {"worldspawn", true}, {"zyr_controlpoint", true},
		{"info_player_vodadi", false}, {"weapon_supa7", false}, {"", false}, {nullptr, false}};
	for (const Case &c : cases)
		EXPECT_EQ(CZYRGameRules::IsOnKeepList(c.classname), c.kept) << (c.classname ? c.classname : "(none)");
}

TEST_F(ZyrGameRulesTest, TheResetMakesTheMapAgainInItsLoadTimeSlots)
{
	const std::string text = "{\n\"classname\" \"info_player_attacker\"\n}\n"
							 "{\n\"classname\" \"info_player_vodadi\"\n}\n"
							 "{\n\"classname\" \"no_such_class\"\n}\n"
							 "{\n\"classname\" \"info_player_diz\"\n}\n";
	// The engine gets the same text as the parser, because the last part of the test empties the
	// load records and needs another source to rebuild from.
	m_Engine.SetMapEntities(text);
	ParseNewGameMapEntities(text.c_str());
	// The unknown class makes no entity but still has a record, so the entity after it must not
	// slide into another slot at the reset.
	ASSERT_EQ(MapLoadRecords().Count(), 4);
	CBaseEntity *target = gEntList.FindEntityOfClass(nullptr, "info_player_attacker");
	CBaseEntity *vodadi = gEntList.FindEntityOfClass(nullptr, "info_player_vodadi");
	CBaseEntity *diz = gEntList.FindEntityOfClass(nullptr, "info_player_diz");
	ASSERT_TRUE(target && vodadi && diz);
	const int vodadiSlot = vodadi->EntityIndex();
	const int dizSlot = diz->EntityIndex();

	// A weapon on the ground goes; a carried one stays.
	CZYRPlayer *carrier = Player(2);
	CWeaponZYRBase *lying = Make<CWeaponZYRBase>("weapon_zyr_base");
	CWeaponZYRBase *carried = Make<CWeaponZYRBase>("weapon_zyr_base");
	ASSERT_TRUE(carrier->EquipWeapon(carried));
	// A handle reads as null once its entity is deleted, whereas the raw pointer would dangle
	// after the reset.
	const CHandle<CBaseEntity> lyingHandle(lying);

	m_pRules->ClearRoundEntities();
	EXPECT_EQ(gEntList.FindEntityOfClass(nullptr, "info_player_attacker"), target) << "kept, not made twice";
	EXPECT_EQ(gEntList.FindEntityOfClass(target, "info_player_attacker"), nullptr);
	// Looked up afresh because the reset deletes the old entities: their classes are not on the
	// keep list. The edict index is what must survive.
	CBaseEntity *vodadiAgain = gEntList.FindEntityOfClass(nullptr, "info_player_vodadi");
	CBaseEntity *dizAgain = gEntList.FindEntityOfClass(nullptr, "info_player_diz");
	ASSERT_TRUE(vodadiAgain && dizAgain);
	EXPECT_EQ(vodadiAgain->EntityIndex(), vodadiSlot);
	EXPECT_EQ(dizAgain->EntityIndex(), dizSlot);
	EXPECT_EQ(lyingHandle.Get(), nullptr);
	EXPECT_EQ(carrier->FindWeaponByName("weapon_zyr_base"), carried);
	EXPECT_EQ(gEntList.FindEntityOfClass(nullptr, "player"), carrier);

	// Without load records (a level restored from a saved game) the map's
	// entities still come back.
	ParseNewGameMapEntities("");
	ASSERT_EQ(MapLoadRecords().Count(), 0);
	m_pRules->ClearRoundEntities();
	EXPECT_NE(gEntList.FindEntityOfClass(nullptr, "info_player_vodadi"), nullptr);
	EXPECT_NE(gEntList.FindEntityOfClass(nullptr, "info_player_diz"), nullptr);
}
} // namespace

namespace
{
// A player that chose class and loadout and was made active by the rules.
CZYRPlayer *MakeReady(CZYRPlayer *player)
{
	player->SpawnEntity();
	// The first confirmation settles the class and the second the loadout. Becoming active is left
	// to the rules: the test below sees it after its first think.
	player->SwitchPlayerState(STATE_PICKINGCLASS);
	player->ConfirmSelection();
	player->ConfirmSelection();
	return player;
}
} // namespace

// The restart sends the survivors back to the loadout choice, observing
// (dead): the ready flag they keep does not bring them back by itself; a new
// confirmation does, within a second.
TEST_F(ZyrGameRulesTest, SurvivorsOfARestartConfirmTheirLoadoutAgain)
{
	CZYRPlayer *a = MakeReady(Player(2));
	CZYRPlayer *b = MakeReady(Player(3));
	ThinkAfter(0.0f);
	EXPECT_EQ(a->PlayerState(), STATE_ACTIVE);
	EXPECT_EQ(b->PlayerState(), STATE_ACTIVE);
	// The wait runs out here and round 1 starts, which moves both active players to the loadout
	// choice with one life each.
	ThinkAfter(15.0f);
	ASSERT_EQ(m_pRules->GameState(), 2);
	EXPECT_EQ(a->PlayerState(), STATE_PICKINGLOADOUT);
	EXPECT_EQ(a->m_iLives, 1);
	ThinkAfter(1.0f);
	EXPECT_EQ(a->PlayerState(), STATE_PICKINGLOADOUT);
	a->ConfirmSelection();
	// Only 2 s into the round, so the 30 s reinforcement wave cannot be what brings the player
	// back.
	ThinkAfter(1.0f);
	EXPECT_EQ(a->PlayerState(), STATE_ACTIVE);
	EXPECT_EQ(a->m_lifeState, 0);
	// The other player did not confirm again and serves as the control: the same thinks leave him
	// waiting.
	EXPECT_EQ(b->PlayerState(), STATE_PICKINGLOADOUT);
}
