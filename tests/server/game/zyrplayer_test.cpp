// The game's player: its states, the client commands of its menus, team and
// squad joining, class, variant and loadout, rank and frags, the VIP role
// and the death states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "entitytest.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/util/playermessages.h"
#include "game_shared/player/ammodef.h"
#include "server/game/team.h"
#include "server/game/zyrgamerules.h"
#include "server/game/zyrplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"

namespace
{
class ZyrPlayerTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 100.0f;
		m_Engine.Globals().m_nMaxClients = 16;
		m_pSavedRegistry = g_pUserMessageRegistry;
		g_pUserMessageRegistry = &m_Registry;
		RegisterUserMessages();
		m_Rules.m_bMultiplayer = true;
		m_Rules.m_bTeamGame = true;
		const char *const names[] = {"Unassigned", "Spectator", "Vodadi", "DIZ"};
		for (int number = 0; number < 4; ++number)
		{
			CZYRTeam *team = Make<CZYRTeam>("zyr_team_manager");
			team->Init(names[number], number);
			g_Teams.AddToTail(team);
		}
	}
	void TearDown() override
	{
		// The weapons a loadout gave were made by their factories.
		m_Context.RemoveListedEntities();
		EntityTest::TearDown();
		g_Teams.RemoveAll();
		g_pUserMessageRegistry = m_pSavedRegistry;
		mp_allowspectators.Revert();
	}

	// A connected player: made and spawned, which enters the intro again.
	CZYRPlayer *Player()
	{
		m_Context.ReserveEdict(++m_iNextSlot);
		CZYRPlayer *player = Make<CZYRPlayer>("player");
		player->SpawnEntity();
		return player;
	}
	// A player that came through the intro, joined the team and picks its
	// class.
	CZYRPlayer *PickingClass(int team)
	{
		CZYRPlayer *player = Player();
		player->SwitchPlayerState(STATE_PICKINGTEAM);
		Command(player, {"jointeam", std::to_string(team)});
		return player;
	}
	bool Command(CZYRPlayer *player, const std::vector<std::string> &words)
	{
		m_Engine.SetCommand(words);
		return player->ClientCommand(words[0].c_str());
	}
	// The centre texts sent to the player, in order.
	std::vector<std::string> CentreTexts(CZYRPlayer *player)
	{
		std::vector<std::string> texts;
		for (const CFakeEngine::SentMessage &message :
			m_Engine.SentUserMessagesOfType(m_Registry.FindUserMessageIndex("TextMsg")))
		{
			if (message.recipients != std::vector<int>{player->EntityIndex()})
				continue;
			CBitReader reader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
			if (reader.ReadUBits(8) != HUD_PRINTCENTER)
				continue;
			char text[256];
			reader.ReadText(text, sizeof(text));
			texts.push_back(text);
		}
		return texts;
	}
	void Advance(float seconds) { m_Engine.Globals().m_flCurTime += seconds; }
	// One command's think of the player's current state.
	static void StateThink(CZYRPlayer *player)
	{
		const CZYRPlayerStateInfo *state = player->CurrentStateInfo();
		if (state && state->pfnPreThink)
			(player->*state->pfnPreThink)();
	}

	CUserMessages m_Registry;
	CUserMessages *m_pSavedRegistry = nullptr;
	CTestGameRules m_Rules;
	int m_iNextSlot = 0;
};

TEST_F(ZyrPlayerTest, ConstructionEntersTheIntroAndWaitsWithTheFirstClass)
{
	m_Context.ReserveEdict(9);
	CZYRPlayer *made = Make<CZYRPlayer>("player");
	// The constructor enters the intro before it sets its final values.
	EXPECT_EQ(made->PlayerState(), STATE_INTRO);
	EXPECT_EQ(made->m_lifeState, ZYR_LIFE_DEAD);
	EXPECT_EQ(made->m_iLives, -1);
	// Clients choose the player's main sequence (it is not sent): without
	// client-side animation a client draws other players without bones.
	EXPECT_TRUE(made->m_bClientSideAnimation);

	CZYRPlayer *player = Player();
	EXPECT_EQ(player->PlayerState(), STATE_INTRO);
	ASSERT_NE(player->CurrentStateInfo(), nullptr);
	EXPECT_STREQ(player->CurrentStateInfo()->m_pStateName, "STATE_INTRO");
	// The spawn entered the intro again: respawnable with one life.
	EXPECT_EQ(player->m_lifeState, ZYR_LIFE_RESPAWNABLE);
	EXPECT_EQ(player->m_iLives, 1);
	EXPECT_EQ(player->m_iRank, 1);
	EXPECT_EQ(player->ClassType(), 0);
	EXPECT_EQ(player->m_iNextClass, ZYR_CLASS_RECON);
	EXPECT_EQ(player->ClassParams(), nullptr);
	EXPECT_EQ(player->m_MoveType, MOVETYPE_NONE);
	EXPECT_TRUE(player->m_fEffects & EF_NODRAW);
	EXPECT_FLOAT_EQ(player->m_ViewVectorsByClass[3].m_vView.z, 60.0f);
	EXPECT_FLOAT_EQ(player->m_ViewVectorsByClass[1].m_vDuckHullMax.z, 46.0f);
	EXPECT_EQ(CZYRPlayer::StateInfo(8), nullptr);
	EXPECT_EQ(CZYRPlayer::StateInfo(-1), nullptr);
}

TEST_F(ZyrPlayerTest, TheIntroEndsAfterOneSecondAndSwallowsTheClick)
{
	CZYRPlayer *player = Player();
	const CZYRPlayerStateInfo *intro = player->CurrentStateInfo();
	Advance(0.9f);
	player->m_afButtonPressed = 0x1 | 0x800 | 0x2;
	(player->*intro->pfnPreThink)();
	EXPECT_EQ(player->PlayerState(), STATE_INTRO);
	Advance(0.1f);
	(player->*intro->pfnPreThink)();
	EXPECT_EQ(player->PlayerState(), STATE_PICKINGTEAM);
	EXPECT_EQ(player->m_afButtonPressed, 0x2);
}

TEST_F(ZyrPlayerTest, TeamChangesAreRefusedWhileAliveOrChoosing)
{
	CZYRPlayer *player = PickingClass(2);
	EXPECT_EQ(player->TeamNumber(), 2);
	EXPECT_EQ(player->PlayerState(), STATE_PICKINGCLASS);
	EXPECT_TRUE(Command(player, {"jointeam", "3"}));
	EXPECT_EQ(player->TeamNumber(), 2);
	EXPECT_EQ(player->PlayerState(), STATE_PICKINGCLASS);
	EXPECT_EQ(CentreTexts(player), std::vector<std::string>{"-YOU CAN'T SWITCH TEAMS WHILE YOU ARE ALIVE-"});

	// Back to the team menu (team 0), then the other team is taken.
	EXPECT_TRUE(Command(player, {"playerstate_reverse"}));
	EXPECT_EQ(player->PlayerState(), STATE_PICKINGTEAM);
	EXPECT_EQ(player->TeamNumber(), 0);
	EXPECT_TRUE(player->HandleJoinTeam(3));
	EXPECT_EQ(player->TeamNumber(), 3);

	// A dead team player asking for its own team: false, no message.
	player->SetLifeStateValue(ZYR_LIFE_DEAD);
	EXPECT_FALSE(player->HandleJoinTeam(3));
	EXPECT_FALSE(player->HandleJoinTeam(7));
	EXPECT_EQ(CentreTexts(player).size(), 1u);
}

TEST_F(ZyrPlayerTest, SpectatorsObserveAndAreToldWhenAlreadyThere)
{
	CZYRPlayer *player = Player();
	player->SwitchPlayerState(STATE_PICKINGTEAM);
	EXPECT_TRUE(player->HandleJoinTeam(1));
	EXPECT_EQ(player->TeamNumber(), 1);
	EXPECT_EQ(player->PlayerState(), STATE_OBSERVERMODE);
	EXPECT_TRUE(player->m_afPhysicsFlags & PFLAG_OBSERVER);
	EXPECT_TRUE(player->HandleJoinTeam(1));
	EXPECT_EQ(CentreTexts(player), std::vector<std::string>{"#Already_Is_Spectator"});

	// Leaving the spectators: dead and hidden while choosing.
	EXPECT_TRUE(player->HandleJoinTeam(2));
	EXPECT_EQ(player->TeamNumber(), 2);
	EXPECT_EQ(player->PlayerState(), STATE_PICKINGCLASS);
	EXPECT_EQ(player->m_lifeState, ZYR_LIFE_DEAD);
}

// "mp_allowspectators" 0: a request for the spectators is refused with a
// message and changes nothing (a dead team player is not stripped or moved);
// the automatic choice, which bots use too, still finds a playing team.
TEST_F(ZyrPlayerTest, ASpectatorJoinIsRefusedWhileTheServerAllowsNone)
{
	CZYRPlayer *choosing = Player();
	choosing->SwitchPlayerState(STATE_PICKINGTEAM);
	CZYRPlayer *dead = PickingClass(2);
	dead->JoinStar(2);
	dead->SwitchPlayerState(STATE_DEAD);
	ASSERT_EQ(dead->m_lifeState, ZYR_LIFE_DEAD);

	mp_allowspectators.SetIntValue(0);
	for (CZYRPlayer *player : {choosing, dead})
	{
		const int team = player->TeamNumber();
		const int state = player->PlayerState();
		const int star = player->m_iStar;
		const int observing = player->m_afPhysicsFlags & PFLAG_OBSERVER;
		EXPECT_TRUE(Command(player, {"jointeam", "1"}));
		EXPECT_EQ(player->TeamNumber(), team);
		EXPECT_EQ(player->PlayerState(), state);
		EXPECT_EQ(player->m_iStar, star);
		EXPECT_EQ(player->m_afPhysicsFlags & PFLAG_OBSERVER, observing);
		EXPECT_EQ(CentreTexts(player), std::vector<std::string>{"-SPECTATORS ARE NOT ALLOWED ON THIS SERVER-"});
	}
	EXPECT_FALSE(choosing->HandleJoinTeam(1));

	EXPECT_TRUE(Command(choosing, {"jointeam", "0"}));
	EXPECT_TRUE(choosing->TeamNumber() == 2 || choosing->TeamNumber() == 3);

	mp_allowspectators.SetIntValue(1);
	EXPECT_TRUE(dead->HandleJoinTeam(1));
	EXPECT_EQ(dead->TeamNumber(), 1);
}

TEST_F(ZyrPlayerTest, AutomaticTeamChoiceTakesTheSmallerThenTheWeakerTeam)
{
	for (int i = 0; i < 3; ++i)
	{
		TeamByIndex(2)->AddPlayer(Player());
		TeamByIndex(3)->AddPlayer(Player());
	}
	TeamByIndex(2)->SetScore(5);
	TeamByIndex(3)->SetScore(2);
	EXPECT_EQ(CZYRPlayer::AutomaticTeamChoice(), 3);
	TeamByIndex(3)->AddPlayer(Player());
	EXPECT_EQ(CZYRPlayer::AutomaticTeamChoice(), 2);
	TeamByIndex(2)->AddPlayer(Player());
	TeamByIndex(3)->SetScore(5);
	const int either = CZYRPlayer::AutomaticTeamChoice();
	EXPECT_TRUE(either == 2 || either == 3);
}

TEST_F(ZyrPlayerTest, AStarHoldsSevenOfATeam)
{
	for (int i = 0; i < 7; ++i)
	{
		CZYRPlayer *member = PickingClass(2);
		member->JoinStar(3);
		EXPECT_EQ(member->m_iStar, 3);
	}
	// Another team's players do not count.
	CZYRPlayer *other = PickingClass(3);
	other->JoinStar(3);
	EXPECT_EQ(other->m_iStar, 3);

	CZYRPlayer *eighth = PickingClass(2);
	eighth->JoinStar(2);
	EXPECT_TRUE(Command(eighth, {"joinstar", "3"}));
	EXPECT_EQ(eighth->m_iStar, 2);
	EXPECT_EQ(CentreTexts(eighth), std::vector<std::string>{"SQUAD FULL"});
	// Star 0 is never full; out-of-range stars become 0.
	eighth->JoinStar(0);
	EXPECT_EQ(eighth->m_iStar, 0);
	eighth->JoinStar(2);
	EXPECT_TRUE(Command(eighth, {"joinstar", "99"}));
	EXPECT_EQ(eighth->m_iStar, 0);
	eighth->JoinStar(-4);
	EXPECT_EQ(eighth->m_iStar, 0);
}

TEST_F(ZyrPlayerTest, ClassChoiceInTheClassMenu)
{
	CZYRPlayer *player = PickingClass(2);
	EXPECT_TRUE(Command(player, {"setclass", "2"}));
	EXPECT_EQ(player->ClassType(), 2);
	ASSERT_NE(player->ClassParams(), nullptr);
	EXPECT_FLOAT_EQ(player->ClassParams()->m_flDamageFactor, 2.475f);
	// 4 and 5 only by force: handled, nothing changes.
	for (const char *cls : {"4", "5"})
	{
		EXPECT_TRUE(Command(player, {"setclass", cls}));
		EXPECT_EQ(player->ClassType(), 2);
	}
	EXPECT_TRUE(Command(player, {"setclass", "9"}));
	EXPECT_EQ(player->ClassType(), 1);
	EXPECT_TRUE(Command(player, {"setclass", "-7"}));
	EXPECT_EQ(player->ClassType(), 1);

	// Outside the class menu only the next class is set.
	player->SwitchPlayerState(STATE_PICKINGLOADOUT);
	EXPECT_TRUE(Command(player, {"setclass", "3"}));
	EXPECT_EQ(player->ClassType(), 1);
	EXPECT_EQ(player->m_iNextClass, 3);
}

TEST_F(ZyrPlayerTest, MissingArgumentsWarnOrAreNotHandled)
{
	CZYRPlayer *player = PickingClass(2);
	player->m_iLoadout = 4;
	CSpewCapture spew;
	struct Case
	{
		const char *command;
		bool handled;
		const char *warning;
	};
	const Case cases[] = {
		{"jointeam", true, "Bah\n"},
		{"setclass", true, "Bah\n"},
		{"loadout", true, "Bah\n"},
		{"SetVariant", false, ""},
		{"joinstar", false, ""},
		{"unknowncommand", false, ""},
	};
	for (const Case &c : cases)
	{
		spew.Clear();
		EXPECT_EQ(Command(player, {c.command}), c.handled) << c.command;
		EXPECT_EQ(spew.Text(), c.warning) << c.command;
	}
	// "loadout" without its argument reads 0; names ignore case.
	EXPECT_EQ(player->m_iLoadout, 0);
	EXPECT_TRUE(Command(player, {"LOADOUT", "99999"}));
	EXPECT_EQ(player->m_iLoadout, 99999);
	EXPECT_FALSE(player->ClientCommand(nullptr));
}

TEST_F(ZyrPlayerTest, ConfirmingWalksFromClassToLoadoutToReady)
{
	CZYRPlayer *player = PickingClass(2);
	EXPECT_TRUE(Command(player, {"playerready"}));
	EXPECT_EQ(player->PlayerState(), STATE_PICKINGLOADOUT);
	EXPECT_TRUE(Command(player, {"playerstate_reverse"}));
	EXPECT_EQ(player->PlayerState(), STATE_PICKINGCLASS);
	EXPECT_TRUE(player->ConfirmSelection());
	EXPECT_FALSE(player->IsReadyToSpawn());

	// "SetVariant" with 3 changes nothing but still confirms.
	EXPECT_TRUE(Command(player, {"SetVariant", "3"}));
	EXPECT_EQ(player->m_iVariant, 0);
	EXPECT_EQ(player->PlayerState(), STATE_OBSERVERMODE);
	EXPECT_TRUE(player->IsReadyToSpawn());
	EXPECT_EQ(player->m_lifeState, ZYR_LIFE_RESPAWNABLE);
	// A ready player with lives waits without observing.
	EXPECT_FALSE(player->m_afPhysicsFlags & PFLAG_OBSERVER);
	EXPECT_FALSE(player->ConfirmSelection());

	// Without lives nothing is confirmed.
	CZYRPlayer *other = PickingClass(3);
	other->SetLivesValue(0);
	EXPECT_FALSE(other->ConfirmSelection());
	EXPECT_EQ(other->PlayerState(), STATE_PICKINGCLASS);
}

TEST_F(ZyrPlayerTest, NegativeVariantsFallBackToTheStandInModel)
{
	CZYRPlayer *player = PickingClass(2);
	player->ConfirmSelection();
	EXPECT_TRUE(Command(player, {"SetVariant", "-1"}));
	EXPECT_EQ(player->m_iVariant, -1);
	EXPECT_STREQ(GetPlayerModel(2, 1, player->m_iVariant), "models/player/terror2.mdl");
	// In STATE_ACTIVE only the next variant changes.
	player->SwitchPlayerState(STATE_ACTIVE);
	EXPECT_TRUE(player->SelectVariant(2));
	EXPECT_EQ(player->m_iNextVariant, 2);
	EXPECT_EQ(player->m_iVariant, -1);
}

TEST_F(ZyrPlayerTest, AssaultLoadoutAtRankOneAsksForItsWeaponsAndAmmunition)
{
	CZYRPlayer *player = PickingClass(2);
	Command(player, {"setclass", "2"});
	Command(player, {"loadout", "5"});
	player->SetLifeStateValue(ZYR_LIFE_ALIVE);
	CSpewCapture spew;
	player->GiveLoadout();

	std::vector<std::string> asked;
	const std::string prefix = "NULL Ent in GiveNamedItem! ";
	for (const CSpewCapture::Entry &entry : spew.Entries())
	{
		if (entry.text.compare(0, prefix.size(), prefix) == 0)
			asked.push_back(entry.text.substr(prefix.size(), entry.text.size() - prefix.size() - 4));
	}
	// Every item of the Assault's has an entity class.
	EXPECT_TRUE(asked.empty());
	// The loadout's gun comes first (without scripts every weapon sits in
	// the same bucket position, so the sidearm after it finds it taken).
	EXPECT_NE(player->FindWeaponByName("weapon_supa7"), nullptr);
	CAmmoDef *ammo = AmmoDefinitions();
	EXPECT_EQ(player->AmmoCount(ammo->FindAmmoIndex("AMMO_BULLETS")), 13);
	EXPECT_EQ(player->AmmoCount(ammo->FindAmmoIndex("AMMO_SEC")), 45);
	EXPECT_EQ(player->AmmoCount(ammo->FindAmmoIndex("AMMO_10G_SHELL")), 28);
}

TEST_F(ZyrPlayerTest, LoadoutOutOfRangeGivesOnlyTheFixedItems)
{
	CZYRPlayer *player = PickingClass(3);
	Command(player, {"setclass", "3"});
	player->SetLifeStateValue(ZYR_LIFE_ALIVE);
	CAmmoDef *ammo = AmmoDefinitions();
	for (const char *index : {"99999", "-1", "-2147483648"})
	{
		player->ClearAmmoCounts();
		Command(player, {"loadout", index});
		CSpewCapture spew;
		player->GiveLoadout();
		EXPECT_FALSE(spew.Contains("weapon_mpn")) << index;
		EXPECT_NE(player->FindWeaponByName("weapon_kyla"), nullptr) << index;
		EXPECT_EQ(player->AmmoCount(ammo->FindAmmoIndex("AMMO_PRI")), 0) << index;
	}
	// An observer, a dead player or one without lives gets nothing.
	player->m_afPhysicsFlags |= PFLAG_OBSERVER;
	CSpewCapture spew;
	player->GiveLoadout();
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(ZyrPlayerTest, RanksFollowFragsWithinTheirThresholds)
{
	CZYRPlayer *player = Player();
	player->AddFrags(-1);
	EXPECT_EQ(player->m_iRank, 0);
	EXPECT_EQ(player->FragCount(), -1);

	CZYRPlayer *sergeant = Player();
	sergeant->SetRankValue(3);
	sergeant->ResetFragCount();
	EXPECT_EQ(sergeant->FragCount(), 10);
	sergeant->AddFrags(-4);
	EXPECT_EQ(sergeant->FragCount(), 10);
	EXPECT_EQ(sergeant->m_iRank, 3);
	sergeant->AddFrags(10);
	EXPECT_EQ(sergeant->m_iRank, 4);
	EXPECT_EQ(sergeant->pl.frags, 20);

	// Promotion stops at 4; demotion stops at 0 with frags never below 0.
	sergeant->PromoteRank();
	EXPECT_EQ(sergeant->m_iRank, 4);
	CZYRPlayer *private1 = Player();
	private1->PromoteRank();
	EXPECT_EQ(private1->m_iRank, 2);
	EXPECT_EQ(private1->FragCount(), 4);
	private1->DemoteRank();
	private1->DemoteRank();
	private1->DemoteRank();
	EXPECT_EQ(private1->m_iRank, 0);
	EXPECT_EQ(private1->FragCount(), 0);
}

TEST_F(ZyrPlayerTest, TheVIPRoleForcesItsClassAndGivesTheOldOneBack)
{
	CZYRPlayer *player = PickingClass(2);
	Command(player, {"setclass", "3"});
	player->SetVIP(true);
	EXPECT_TRUE(player->m_bIsVIP);
	EXPECT_EQ(player->ClassType(), ZYR_CLASS_VIP);
	player->SetVIP(true);
	EXPECT_EQ(player->m_iClassBeforeVIP, 3);
	player->SetVIP(false);
	EXPECT_FALSE(player->m_bIsVIP);
	EXPECT_EQ(player->ClassType(), 3);
}

TEST_F(ZyrPlayerTest, DeathStatesRunOutToTheClassMenu)
{
	CZYRPlayer *player = PickingClass(2);
	player->SetLifeStateValue(ZYR_LIFE_ALIVE);
	player->SwitchPlayerState(STATE_PLAYDEATH);
	EXPECT_EQ(player->m_lifeState, ZYR_LIFE_DEAD);
	Advance(9.9f);
	StateThink(player);
	EXPECT_EQ(player->PlayerState(), STATE_PLAYDEATH);
	Advance(0.1f);
	StateThink(player);
	EXPECT_EQ(player->PlayerState(), STATE_DEAD);
	EXPECT_TRUE(player->m_fEffects & EF_NODRAW);
	// A held button keeps the dead player waiting (the scoreboard does not).
	player->m_nButtons = 0x1;
	StateThink(player);
	EXPECT_EQ(player->PlayerState(), STATE_DEAD);
	player->m_nButtons = 0x10000;
	StateThink(player);
	EXPECT_EQ(player->PlayerState(), STATE_PICKINGCLASS);
	EXPECT_EQ(player->m_lifeState, ZYR_LIFE_RESPAWNABLE);
}

TEST_F(ZyrPlayerTest, DeadPlayersGetALifeBackWhileTheRulesWait)
{
	CZYRPlayer *player = PickingClass(2);
	player->SetLivesValue(0);
	player->SwitchPlayerState(STATE_DEAD);
	m_Engine.Globals().m_flCurTime = player->m_flDeathStateTime + 1.0f;
	StateThink(player);
	// The rules wait for players (state 1): the dead get a life back.
	EXPECT_EQ(player->m_iLives, 1);
	EXPECT_EQ(player->PlayerState(), STATE_PICKINGCLASS);
}

TEST_F(ZyrPlayerTest, RoundRestartSendsEveryoneBackToTheLoadoutMenu)
{
	CZYRPlayer *player = PickingClass(2);
	player->ConfirmSelection();
	player->ConfirmSelection();
	ASSERT_TRUE(player->IsReadyToSpawn());
	player->MakeActive();
	EXPECT_EQ(player->PlayerState(), STATE_ACTIVE);
	EXPECT_EQ(player->m_lifeState, ZYR_LIFE_ALIVE);
	EXPECT_EQ(player->ClassType(), ZYR_CLASS_RECON);

	player->ReturnToLoadoutSelection();
	EXPECT_EQ(player->PlayerState(), STATE_PICKINGLOADOUT);
	EXPECT_EQ(player->CarriesAnyWeapon(), false);
	// Observing again reads as dead, so the player is not ready yet; but
	// the ready flag survives the restart.
	EXPECT_EQ(player->m_lifeState, ZYR_LIFE_DEAD);
	EXPECT_TRUE(player->m_afPhysicsFlags & PFLAG_OBSERVER);
	EXPECT_TRUE(player->m_bReadyToSpawn);
	EXPECT_FALSE(player->IsReadyToSpawn());
	EXPECT_TRUE(Command(player, {"playerready"}));
	EXPECT_TRUE(player->IsReadyToSpawn());
}

TEST_F(ZyrPlayerTest, DevelopersAreOnlyAcceptedWithCheats)
{
	CZYRPlayer *player = Player();
	EXPECT_TRUE(Command(player, {"velorquin"}));
	EXPECT_FALSE(player->m_bDeveloper);
	EXPECT_TRUE(Command(player, {"morlink"}));
}

TEST_F(ZyrPlayerTest, GrenadeThrowEventsCountModuloEightAndOthersReachTheClients)
{
	CZYRPlayer *player = Player();
	for (int i = 0; i < 9; ++i)
		player->DoAnimationEvent(2);
	EXPECT_EQ(player->m_iThrowGrenadeCounter, 1);
	EXPECT_TRUE(m_Engine.TempEntities().empty()) << "the clients see the counter change";

	m_Engine.SetClientsSeeing({player->EntityIndex()});
	player->DoAnimationEvent(4);
	ASSERT_EQ(m_Engine.TempEntities().size(), 1u);
	EXPECT_EQ(m_Engine.TempEntities()[0].table, "DT_TEPlayerAnimEvent");
	EXPECT_EQ(m_Engine.TempEntities()[0].Field("m_iEvent"), "4");
	EXPECT_EQ(m_Engine.TempEntities()[0].recipients, std::vector<int>{player->EntityIndex()});
}
} // namespace

namespace
{
TEST_F(ZyrPlayerTest, AnActivePlayerChangingSidesDiesOnTheWay)
{
	CZYRPlayer *player = PickingClass(2);
	player->ConfirmSelection();
	player->ConfirmSelection();
	player->MakeActive();
	ASSERT_EQ(player->PlayerState(), STATE_ACTIVE);
	// Alive on a playing team: refused.
	EXPECT_FALSE(player->HandleJoinTeam(3));
	EXPECT_EQ(player->TeamNumber(), 2);

	// Without a playing team the switch goes through a suicide.
	player->ChangeTeam(0);
	player->m_iStar = 2;
	EXPECT_TRUE(player->HandleJoinTeam(3));
	EXPECT_EQ(player->TeamNumber(), 3);
	EXPECT_EQ(player->m_iStar, 0);
	EXPECT_EQ(player->PlayerState(), STATE_PLAYDEATH);
	EXPECT_EQ(player->m_lifeState, ZYR_LIFE_DEAD);
	EXPECT_FALSE(player->m_bReadyToSpawn);
}

TEST_F(ZyrPlayerTest, TheGameRulesHandTheMenuCommandsToThePlayer)
{
	CZYRPlayer *player = PickingClass(2);
	{
		CZYRGameRules rules;
		m_Engine.SetCommand({"setclass", "3"});
		EXPECT_TRUE(rules.HandleClientCommand("setclass", player));
		EXPECT_EQ(player->ClassType(), 3);
		m_Engine.SetCommand({"menuselect", "1"});
		EXPECT_TRUE(rules.HandleClientCommand("menuselect", player));
		m_Engine.SetCommand({"nonsense"});
		EXPECT_FALSE(rules.HandleClientCommand("nonsense", player));
		EXPECT_FALSE(rules.HandleClientCommand("setclass", nullptr));
	}
	// The game's rules made their own teams and proxy.
	m_Context.RemoveListedEntities();
}
} // namespace

namespace
{
// The game's player rewinds team-mates too (its bullets decide friendly
// fire themselves): within 1.5 times the other's top speed, or in the
// command's 45-degree view cone, and only players its client was sent.
TEST_F(ZyrPlayerTest, LagCompensationChoice)
{
	CZYRPlayer *shooter = Player();
	CZYRPlayer *other = Player();
	shooter->SetAbsoluteOrigin(Vector(0, 0, 0));
	other->m_flMaxspeed = 200.0f;
	CUserCmd cmd;
	cmd.viewangles = QAngle(0, 90, 0);
	struct Case
	{
		const char *what;
		Vector where;
		bool sent;
		bool wanted;
	} cases[] = {
		{"near, behind the view, a team-mate", Vector(0, -250, 0), true, true},
		{"far, behind the view", Vector(0, -350, 0), true, false},
		{"far, within the cone", Vector(300, 1000, 0), true, true},
		{"far, outside the cone", Vector(1000, 300, 0), true, false},
		{"near but not sent to the client", Vector(0, -250, 0), false, false},
	};
	for (const Case &c : cases)
	{
		other->SetAbsoluteOrigin(c.where);
		CEdictBitSet sent;
		sent.ClearAll();
		if (c.sent)
			sent.Set(other->EntityIndex());
		EXPECT_EQ(shooter->WantsLagCompensationOn(other, &cmd, &sent), c.wanted) << c.what;
	}
}
} // namespace
