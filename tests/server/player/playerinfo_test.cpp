// The plug-in interfaces: player facts per edict, bots made and driven by a
// plug-in, and the plug-in helpers' check.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "game/iplayerinfo.h"
#include "server/core/engineinterfaces.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "tier1/interface.h"

namespace
{
// The tests fetch the managers by interface name through CreateInterface, as a plug-in would, and
// compare what they hand out with the player entity itself. A manager turns an edict into an
// object for facts or control, or into null if the edict holds no fitting player. Entity fields
// are then changed directly and read back through that object, or the other way round. Both
// managers are looked up before any player exists.
class PlayerInfoTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 4;
		m_pPlayers = static_cast<IPlayerInfoManager *>(CreateInterface(INTERFACEVERSION_PLAYERINFOMANAGER, nullptr));
		m_pBots = static_cast<IBotManager *>(CreateInterface(INTERFACEVERSION_PLAYERBOTMANAGER, nullptr));
		// A fatal failure in SetUp keeps the test body from running, so the tests can use both
		// pointers without checking them.
		ASSERT_NE(m_pPlayers, nullptr);
		ASSERT_NE(m_pBots, nullptr);
	}
	// The human player of client 1 (made first: edict 1).
	CBasePlayer *MakeHuman()
	{
		m_Context.ReserveEdict(1);
		CBasePlayer *player = m_Context.Make<CBasePlayer>("player");
		player->SetPlayerName("kim");
		return player;
	}
	CBasePlayer *MakeBot(const char *name)
	{
		// Returns null if the engine makes no client, which the helper passes on to the test.
		ServerEdict *edict = m_pBots->CreatePluginBot(name);
		if (!edict)
			return nullptr;
		CBasePlayer *bot = ToBasePlayer(edict->GetUnknown()->GetEntityObject());
		// The library made this bot, not the test context, so the context has to be told about it.
		m_Context.Track(bot);
		return bot;
	}

	IPlayerInfoManager *m_pPlayers = nullptr;
	IBotManager *m_pBots = nullptr;
};
} // namespace

TEST_F(PlayerInfoTest, BothManagerVersionsAreOneObject)
{
	EXPECT_EQ(CreateInterface(INTERFACEVERSION_PLAYERINFOMANAGER_V1, nullptr),
		CreateInterface(INTERFACEVERSION_PLAYERINFOMANAGER, nullptr));
	EXPECT_NE(CreateInterface(INTERFACEVERSION_PLUGINHELPERSCHECK, nullptr), nullptr);
	EXPECT_EQ(m_pPlayers->EngineGlobalsBlock(), gpGlobals);
}

TEST_F(PlayerInfoTest, OnlyPlayersHavePlayerFacts)
{
	CBasePlayer *human = MakeHuman();
	m_Engine.SetUserId(1, 7, "STEAM_1:0:42");
	CBaseEntity *crate = Make("prop_test");
	// The world has to sit in edict 0, since a null edict is answered as the world's.
	m_Context.ReserveEdict(0);
	Make("worldspawn");

	EXPECT_EQ(m_pPlayers->PlayerInfoOfEdict(nullptr), nullptr) << "the world's edict holds no player";
	EXPECT_EQ(m_pPlayers->PlayerInfoOfEdict(crate->GetEdict()), nullptr) << "no entity is viewed as a player";
	IPlayerInfo *info = m_pPlayers->PlayerInfoOfEdict(human->GetEdict());
	ASSERT_NE(info, nullptr);
	EXPECT_STREQ(info->GetName(), "kim");
	EXPECT_EQ(info->GetUserID(), 7);
	EXPECT_STREQ(info->GetNetworkIDString(), "STEAM_1:0:42");
	EXPECT_TRUE(info->IsConnected());
	EXPECT_TRUE(info->IsPlayer());
	EXPECT_FALSE(info->IsFakeClient());
	EXPECT_FALSE(info->IsDead());
	// The info object was fetched before these changes, so it must read the entity live and not
	// keep a copy.
	human->m_iHealth = 80;
	human->m_iMaxHealth = 100;
	EXPECT_EQ(info->GetHealth(), 80);
	EXPECT_EQ(info->GetMaxHealth(), 100);
	human->SetAbsoluteOrigin(Vector(1, 2, 3));
	EXPECT_EQ(info->GetAbsOrigin(), Vector(1, 2, 3));
	// Only a team that exists can be joined.
	info->ChangeTeam(2);
	// No team exists yet, so the request is dropped and the index stays 0.
	EXPECT_EQ(info->GetTeamIndex(), 0);
	// Teams are added in number order from 0, so that a team's place in the global list equals its
	// number.
	for (int number = 0; number < 3; ++number)
	{
		CTeam *team = Make<CTeam>("team_manager");
		team->Init("team", number);
		g_Teams.AddToTail(team);
	}
	info->ChangeTeam(2);
	EXPECT_EQ(info->GetTeamIndex(), 2);
	// A missing model gives an empty string but a missing weapon gives null, so a caller has to
	// check the weapon name.
	EXPECT_STREQ(info->GetModelName(), "");
	EXPECT_EQ(info->GetWeaponName(), nullptr);
	EXPECT_FALSE(info->IsObserver());
	human->m_afPhysicsFlags |= 0x8;
	EXPECT_TRUE(info->IsObserver());
	human->m_afPhysicsFlags &= ~0x8;
	EXPECT_FALSE(info->IsInAVehicle());
	human->m_fFlags |= FL_FAKECLIENT;
	EXPECT_TRUE(info->IsFakeClient()) << "the computer-controlled flag";
	human->m_fFlags &= ~FL_FAKECLIENT;

	// The hull sizes come from the game rules, which have to exist before they are asked for.
	CTestGameRules rules;
	EXPECT_EQ(info->GetPlayerMins(), rules.PlayerViewVectors()->m_vHullMin);
	EXPECT_EQ(info->GetPlayerMaxs(), rules.PlayerViewVectors()->m_vHullMax);
}

TEST_F(PlayerInfoTest, BotsAreMadeAndOnlyBotsAreControlled)
{
	CBasePlayer *human = MakeHuman();
	CBasePlayer *bot = MakeBot("Bot01");
	ASSERT_NE(bot, nullptr);
	EXPECT_TRUE(bot->IsFakeClientPlayer());
	// An exact comparison, so a flag too many fails as well as one missing.
	EXPECT_EQ(bot->m_fFlags, FL_CLIENT | FL_FAKECLIENT | FL_AIMTARGET);
	EXPECT_EQ(bot->TeamNumber(), 0);

	EXPECT_EQ(m_pBots->BotControllerOfEdict(human->GetEdict()), nullptr);
	IBotController *controller = m_pBots->BotControllerOfEdict(bot->GetEdict());
	ASSERT_NE(controller, nullptr);
	controller->SetAbsOrigin(Vector(10, 0, 0));
	EXPECT_EQ(bot->CurrentAbsOrigin(), Vector(10, 0, 0));
	controller->SetLocalAngles(QAngle(0, 90, 0));
	EXPECT_EQ(controller->GetLocalAngles(), QAngle(0, 90, 0));

	// The command runs as a user command: past the first seconds of the
	// game, when commands still run without input.
	m_Engine.Globals().m_flCurTime = 10.0f;
	CBotCmd command;
	command.forwardmove = 200.0f;
	command.viewangles = QAngle(0, 45, 0);
	// The bot command is turned into a user command and run at once. Its movement must show up in
	// the player's last command and its angles in the player info.
	controller->RunPlayerMove(&command);
	EXPECT_EQ(bot->LastUserCmd().forwardmove, 200.0f);
	EXPECT_EQ(bot->pl.fixangle, FIXANGLE_NONE);
	EXPECT_EQ(bot->GetPlayerInfo()->GetLastUserCommand().viewangles, QAngle(0, 45, 0));

	// The human's controller (reached through its own member) does nothing.
	IBotController *humans = human->GetBotController();
	humans->SetAbsOrigin(Vector(99, 0, 0));
	// The call is swallowed: the setter moves nothing and the getter below answers zero.
	EXPECT_NE(human->CurrentAbsOrigin(), Vector(99, 0, 0));
	EXPECT_EQ(humans->GetLocalOrigin(), Vector(0, 0, 0));
	// -1 asks for all bits at once, so the answer is false whatever flags the human has.
	EXPECT_FALSE(humans->IsEFlagSet(-1));
}

TEST_F(PlayerInfoTest, AFailedBotSaysSo)
{
	m_Engine.FailFakeClients(true);
	// The capture has to exist before the call whose message it collects.
	CSpewCapture spew;
	EXPECT_EQ(m_pBots->CreatePluginBot("Bot01"), nullptr);
	EXPECT_EQ(spew.Text(), "Failed to create Bot.\n");
}

TEST_F(PlayerInfoTest, EveryPluginRequestIsAllowed)
{
	// The operator chose the plug-ins: the game library does not second-guess
	// their requests, whatever the plug-in, client or message type.
	IPluginHelpersCheck *check =
		static_cast<IPluginHelpersCheck *>(CreateInterface(INTERFACEVERSION_PLUGINHELPERSCHECK, nullptr));
	ASSERT_NE(check, nullptr);
	EXPECT_TRUE(check->AllowsPluginRequest("any_plugin", nullptr, 0, nullptr));
	// A null name and a type of -1 get the same answer, so none of the arguments may be required.
	EXPECT_TRUE(check->AllowsPluginRequest(nullptr, nullptr, -1, nullptr));
	CBasePlayer *human = MakeHuman();
	EXPECT_TRUE(check->AllowsPluginRequest("menu", human->GetEdict(), 3, nullptr));
}
