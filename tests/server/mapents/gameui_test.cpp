// game_ui: activation, the key outputs and axes, and the ways it lets go.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "game_shared/player/usercmd.h"
#include "logictest.h"
#include "server/mapents/gameui.h"
#include "server/player/baseplayer.h"

namespace
{
// Hands players to a game_ui and reads what it reports as log lines from the probe. A test makes
// the player and the UI, activates it, sets the player's buttons or view by hand and runs 0.015 s
// so that the UI thinks. Log() returns the lines since its last call, so each comparison covers
// one step. The player held is read from m_player, which is null once the UI has let go.
class GameUITest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		m_Engine.Globals().m_nMaxClients = 4;
	}
	CBasePlayer *Player(int slot, const char *name = nullptr)
	{
		// The slot is reserved just before the entity is made, so that the player takes it.
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player", name);
		return player;
	}
	// The dot product of two directions is never below -1, so the default field of view never lets
	// a player go for looking away.
	CGameUI *UI(int spawnflags, const char *fieldOfView = "-1")
	{
		std::vector<std::pair<const char *, const char *>> keys = {{"FieldOfView", fieldOfView}};
		for (const char *output : {"PlayerOn", "PlayerOff", "PressedMoveLeft", "PressedMoveRight", "UnpressedMoveLeft",
				 "UnpressedMoveRight", "PressedAttack", "UnpressedAttack"})
			keys.push_back({output, m_Strings.emplace_back(std::string("probe,TakeString,") + output + ",0,-1").c_str()});
		// The probe tells XAxis (TakeFloat) from the other axes (TakeAnything).
		keys.push_back({"XAxis", "probe,TakeFloat,,0,-1"});
		for (const char *axis : {"YAxis", "AttackAxis", "Attack2Axis"})
			keys.push_back({axis, "probe,TakeAnything,,0,-1"});
		auto *ui = MakeLogic<CGameUI>("game_ui", spawnflags, keys, "ui");
		// A player at the origin with yaw 0 looks along +x, straight at the UI.
		ui->SetAbsoluteOrigin(Vector(100, 0, 0));
		return ui;
	}
	void Press(CBasePlayer *player, int buttons)
	{
		// Must be worked out before m_nButtons is overwritten: with attack held, a call with
		// attack and move left gives move left alone as newly pressed.
		player->m_afButtonPressed = buttons & ~player->m_nButtons;
		player->m_nButtons = buttons;
	}

	// The key list holds c_str() pointers into these strings. A deque leaves its elements in place
	// as it grows; a vector could move them and leave the pointers dangling.
	std::deque<std::string> m_Strings;
};
} // namespace

TEST_F(GameUITest, ReportsKeysAndAxesAndMoveRightWins)
{
	CBasePlayer *player = Player(1);
	CGameUI *ui = UI(0);
	// Held before activation, so it shows as 1 on the attack axis but fires no PressedAttack.
	player->m_nButtons = IN_ATTACK;
	ui->ReceiveInput("Activate", player, player, variant_t(), 0);
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeString PlayerOn", "TakeFloat 0", "TakeAnything 0", "TakeAnything 1", "TakeAnything 0"}))
		<< "the first think reports every axis with the held keys";

	Press(player, IN_ATTACK | IN_MOVELEFT);
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeString PressedMoveLeft", "TakeFloat -1"}));
	Press(player, IN_ATTACK | IN_MOVELEFT | IN_MOVERIGHT);
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeString PressedMoveRight", "TakeFloat 1"}));
	// Releases attack alone; both move keys stay down, so XAxis is not sent again.
	Press(player, IN_MOVELEFT | IN_MOVERIGHT);
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeString UnpressedAttack", "TakeAnything 0"}));
	RunFor(0.015f);
	EXPECT_EQ(Log(), Lines{}) << "nothing changed, nothing fires";
	EXPECT_TRUE(player->m_fFlags & 0x8) << "held at the controls";
}

TEST_F(GameUITest, JumpWithFlag256LetsGoWithFourZeroAxes)
{
	CBasePlayer *player = Player(1);
	CGameUI *ui = UI(SF_GAMEUI_JUMP_DEACTIVATES | SF_GAMEUI_FREEZE_PLAYER);
	ui->ReceiveInput("Activate", player, player, variant_t(), 0);
	EXPECT_TRUE(player->m_fFlags & 0x40) << "frozen";
	RunFor(0.015f);
	// Empties the log of the activation, so that the next one holds only the release.
	Log();
	Press(player, IN_JUMP);
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeString PlayerOff", "TakeFloat 0", "TakeAnything 0", "TakeAnything 0", "TakeAnything 0"}));
	EXPECT_EQ(ui->m_player.Get(), nullptr);
	EXPECT_FALSE(player->m_fFlags & 0x40);
	EXPECT_EQ(ui->NextThinkTickOf(), -1);
}

TEST_F(GameUITest, LookingAwayBeyondTheFieldOfViewLetsGo)
{
	CBasePlayer *player = Player(1);
	// 0.5 is the cosine of 60 degrees: at 59 the dot is about 0.515 and the player is kept, at 61
	// it is about 0.485 and he is let go.
	CGameUI *ui = UI(0, "0.5");
	ui->ReceiveInput("Activate", player, player, variant_t(), 0);
	player->pl.v_angle = QAngle(0, 59, 0);
	RunFor(0.015f);
	EXPECT_EQ(ui->m_player.Get(), player) << "59 degrees is within a dot of 0.5";
	Log();
	player->pl.v_angle = QAngle(0, 61, 0);
	RunFor(0.015f);
	EXPECT_EQ(ui->m_player.Get(), nullptr);
	EXPECT_EQ(Log().front(), "TakeString PlayerOff");
}

TEST_F(GameUITest, ActivateNamesAPlayerOrWarnsAndHoldsOnlyOne)
{
	CBasePlayer *first = Player(1, "bob");
	CBasePlayer *second = Player(2);
	CGameUI *ui = UI(0);
	{
		CSpewCapture spew;
		// "probe" names an existing entity, so this covers the check that it is a player.
		Input(ui, "Activate", StringValue("probe"));
		EXPECT_EQ(Reported(spew), "ui InputActivate: entity probe not found or is not a player!\n");
	}
	{
		CSpewCapture spew;
		Input(ui, "Activate");   // the probe activates: no player
		EXPECT_EQ(Reported(spew), "ui InputActivate: invalid or missing !activator!\n");
	}
	EXPECT_EQ(ui->m_player.Get(), nullptr);
	// The activator is again the probe, which is no player, so the name in the parameter must be
	// what picks the player.
	Input(ui, "Activate", StringValue("bob"));
	EXPECT_EQ(ui->m_player.Get(), first);
	ui->ReceiveInput("Activate", second, second, variant_t(), 0);
	EXPECT_EQ(ui->m_player.Get(), first) << "a second player is ignored while the first is held";
	Input(ui, "Deactivate");
	EXPECT_EQ(ui->m_player.Get(), nullptr);
}
