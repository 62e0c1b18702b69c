// Bots: "bot_add"'s count, the bot's own walking and its freezing, a hurt
// bot that stops but still obeys "bot_sendcmd" (spent by the first bot),
// copying a human with "bot_mimic" (a free slot leaves the bot to itself),
// and firing with "bot_flipout".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/util/traces.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/player/usercmd.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/game/zyrbot.h"
#include "tier1/convar.h"

namespace
{
class ZyrBotTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// Room for the bots and the view models they make.
		m_Engine.Globals().m_nMaxClients = 64;
		// Past the first seconds of a game, when commands still run empty.
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_flFrameTime = 0.015f;
	}
	void TearDown() override
	{
		for (const char *name : {"bot_mimic", "bot_sendcmd", "bot_flipout", "bot_forceattackon", "bot_crouch",
				 "bot_mimic_yaw_offset"})
			Var(name)->SetStringValue(Var(name)->GetDefault());
		m_Context.RemoveListedEntities();
		EntityTest::TearDown();
	}
	static ConVar *Var(const char *name) { return static_cast<ConVar *>(ConVar_FindCommandBase(name)); }
	// The bots in entity order (a bot spawns as a "player").
	std::vector<CZYRBot *> Bots()
	{
		std::vector<CZYRBot *> bots;
		for (CBaseEntity *player = gEntList.FindEntityOfClass(nullptr, "player"); player;
			 player = gEntList.FindEntityOfClass(player, "player"))
		{
			if (CZYRBot *bot = dynamic_cast<CZYRBot *>(player))
				bots.push_back(bot);
		}
		return bots;
	}
	int BotCount() { return static_cast<int>(Bots().size()); }
	CZYRBot *Bot(bool frozen = false) { return dynamic_cast<CZYRBot *>(CreateBot(frozen)); }
};
} // namespace

TEST_F(ZyrBotTest, BotAddMakesOneToSixteenBots)
{
	struct Case
	{
		std::vector<std::string> words;
		int added;
	};
	const Case cases[] = {
		{{"bot_add", "-count", "20"}, 16},
		{{"bot_add", "-count", "0"}, 1},
		{{"bot_add"}, 1},
		{{"bot_add", "-count", "-4", "-frozen"}, 1},
		{{"bot_add", "-count"}, 1},
	};
	int total = 0;
	for (const Case &c : cases)
	{
		RunCommand(c.words);
		total += c.added;
		EXPECT_EQ(BotCount(), total) << c.words.size();
	}
	ASSERT_FALSE(Bots().empty());
	CBasePlayer *last = Bots().back();
	EXPECT_EQ(last->m_fFlags & (FL_CLIENT | FL_FAKECLIENT), FL_CLIENT | FL_FAKECLIENT);
	int frozen = 0;
	for (CZYRBot *bot : Bots())
		frozen += (bot->GetEngineFlags() & EFL_BOT_FROZEN) != 0;
	EXPECT_EQ(frozen, 1) << "the one of \"-frozen\"";
	EXPECT_TRUE(last->IsComputerControlled());
	EXPECT_EQ(strncmp(last->GetPlayerName(), "Bot", 3), 0);
	m_Engine.FailFakeClients(true);
	EXPECT_EQ(RunCommand({"bot_add"}), "Failed to create Bot.\n");
	EXPECT_EQ(BotCount(), total);
}

TEST_F(ZyrBotTest, AFrozenBotStandsAHurtOneStopsButStillSendsItsCommand)
{
	CZYRBot *walker = Bot();
	CZYRBot *frozen = Bot(true);
	CZYRBot *hurt = Bot();
	ASSERT_TRUE(walker && frozen && hurt);
	for (CZYRBot *bot : {walker, frozen, hurt})
	{
		bot->m_lifeState = 0;
		bot->m_iHealth = 100;
		bot->CollisionProp()->SetSolidKind(SOLID_BBOX);
	}
	hurt->m_iHealth = 50;
	hurt->m_flNextStrafeTime = walker->m_flNextStrafeTime = 1e9f;   // no strafing
	walker->m_flSideSpeed = hurt->m_flSideSpeed = 0.0f;
	walker->m_bBackwards = false;

	Var("bot_sendcmd")->SetStringValue("say_nothing");
	// The hurt bot runs first: it spends the command.
	BotThink(hurt);
	EXPECT_STREQ(Var("bot_sendcmd")->GetString(), "");
	BotThink(walker);
	BotThink(frozen);
	EXPECT_EQ(walker->LastUserCmd().forwardmove, 600.0f);
	EXPECT_EQ(frozen->LastUserCmd().forwardmove, 0.0f);
	EXPECT_EQ(hurt->LastUserCmd().forwardmove, 0.0f);
	EXPECT_EQ(std::abs(walker->LastUserCmd().viewangles.y), 15.0f) << "one turn: the heading was kept for no time";

	// A frozen bot still fires when told (while alive: its first frame took
	// it on through the joining states).
	frozen->m_lifeState = 0;
	Var("bot_flipout")->SetStringValue("1");
	Var("bot_forceattackon")->SetStringValue("1");
	BotThink(frozen);
	EXPECT_NE(frozen->LastUserCmd().buttons & IN_ATTACK, 0);
}

TEST_F(ZyrBotTest, MimicCopiesAHumansCommandAndAFreeSlotLeavesTheBotToItself)
{
	m_Context.ReserveEdict(1);
	CBasePlayer *human = Make<CBasePlayer>("player");
	CUserCmd moved;
	moved.forwardmove = 123.0f;
	moved.viewangles = QAngle(0.0f, 30.0f, 0.0f);
	human->SetLastUserCmd(moved);
	CZYRBot *bot = Bot(true);
	ASSERT_NE(bot, nullptr);
	bot->m_lifeState = 0;

	Var("bot_mimic")->SetStringValue("1");
	Var("bot_mimic_yaw_offset")->SetStringValue("90");
	Var("bot_crouch")->SetStringValue("1");
	BotThink(bot);
	EXPECT_EQ(bot->LastUserCmd().forwardmove, 123.0f);
	EXPECT_EQ(bot->LastUserCmd().viewangles.y, 120.0f);
	EXPECT_NE(bot->LastUserCmd().buttons & IN_DUCK, 0);

	// An offset that is no number leaves the yaw as copied.
	Var("bot_mimic_yaw_offset")->SetStringValue("nan");
	BotThink(bot);
	EXPECT_EQ(bot->LastUserCmd().viewangles.y, 30.0f);

	for (const char *index : {"7", "33", "-1"})
	{
		Var("bot_mimic")->SetStringValue(index);
		BotThink(bot);
		EXPECT_EQ(bot->LastUserCmd().forwardmove, 0.0f) << index << ": the frozen bot's own logic";
	}
}

// With "r_visualizetraces" the wall probe's box is drawn in yellow, swept
// from 36 units above the bot as far as it went.
TEST_F(ZyrBotTest, TheWallProbeIsDrawnAsAYellowBox)
{
	CRecordingOverlay overlay;
	IDebugOverlay *saved = debugoverlay;
	debugoverlay = &overlay;
	r_visualizetraces.SetIntValue(1);
	CZYRBot *bot = Bot();
	ASSERT_NE(bot, nullptr);
	bot->m_lifeState = 0;
	bot->m_iHealth = 100;
	bot->m_flNextStrafeTime = 1e9f;
	overlay.Reset();
	BotThink(bot);
	r_visualizetraces.SetIntValue(0);
	debugoverlay = saved;
	ASSERT_FALSE(overlay.m_SweptBoxes.empty());
	const CRecordingOverlay::SweptBox &box = overlay.m_SweptBoxes.front();
	EXPECT_EQ(box.start, bot->CurrentAbsOrigin() + Vector(0, 0, 36));
	EXPECT_EQ((std::vector<int>{box.r, box.g, box.b}), (std::vector<int>{255, 255, 0}));
}
