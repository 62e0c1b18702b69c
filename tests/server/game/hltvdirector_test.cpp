// The broadcast director over the host's game-event manager: what it records
// while a broadcast server is attached, the shots it hands to the broadcast
// server for recorded events (window priorities, death and suicide chases,
// fixed cameras, the waiting notice, camera men) and its settings.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ihltvserver.h"
#include "game/ihltvdirector.h"
#include "host/core/gameeventmanager.h"
#include "server/game/hltvdirector.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/convar.h"
#include "tier1/interface.h"
#include "vstdlib/random.h"
#include "zyrgamerulestest.h"

namespace
{
// Keeps every event broadcast as its name and its values by key.
class CRecordingBroadcastServer final : public IHLTVServer
{
public:
	// One broadcast event, copied out of the event object so that tests can read it later without
	// depending on that object's lifetime.
	struct Shot
	{
		std::string name;
		std::map<std::string, std::string> values;
		// A missing key gives -9999, which no test expects, so the comparison fails instead of
		// passing by chance. std::stoi reads the leading integer and drops the rest, and it throws
		// when the text does not start with a number.
		int Int(const char *key) const
		{
			auto found = values.find(key);
			return found == values.end() ? -9999 : std::stoi(found->second);
		}
		bool Has(const char *key) const { return values.count(key) != 0; }
	};
	int GetHLTVSlot() override { return m_iSlot; }
	void BroadcastEvent(IGameEvent *event) override
	{
		// The event interface cannot list its keys, so the cast reaches the concrete class and its
		// stored values. It holds only for events made by CGameEventManager, which the fixture
		// installs as the host's manager.
		auto *own = static_cast<CGameEventManager::CGameEvent *>(event);
		Shot shot{own->m_Name, {}};
		for (const auto &value : own->m_Values)
			shot.values[value.first] = value.second;
		m_Shots.push_back(shot);
	}
	// Returns copies in broadcast order, so a result stays valid after a test clears m_Shots.
	std::vector<Shot> Named(const char *name) const
	{
		std::vector<Shot> found;
		for (const Shot &shot : m_Shots)
		{
			if (shot.name == name)
				found.push_back(shot);
		}
		return found;
	}
	int m_iSlot = 0;
	std::vector<Shot> m_Shots;
};

// A file that cannot be opened gives an empty string rather than an error, so the caller has to
// check what came of the text.
std::string ReadText(const std::string &path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// The cast is unchecked and callers use the result at once: the name must be that of a registered
// variable, not of a command.
ConVar *Var(const char *name)
{
	return static_cast<ConVar *>(ConVar_FindCommandBase(name));
}

class HLTVDirectorTest : public ZyrGameRulesTest
{
protected:
	// Tick counts in the tests follow from this interval, rounded to the nearest tick: 1 s is 67
	// ticks (66.67), 2 s is 133 (133.33), 4 s is 267 (266.67) and 8 s is 533 (533.33).
	static constexpr float kInterval = 0.015f;

	void SetUp() override
	{
		ZyrGameRulesTest::SetUp();
		m_Engine.Globals().m_flIntervalPerTick = kInterval;
		m_Engine.Globals().m_nTickCount = 1;
		// The director's own events come from the game's resource file, so the tests run against
		// the keys the game declares. Both loads must come before any event is created by name.
		ASSERT_GT(m_Events.LoadEventsFromBuffer("hltvevents.res",
					  ReadText(ZYR_SOURCE_DIR "/game/resource/hltvevents.res").c_str()),
			0);
		ASSERT_EQ(m_Events.LoadEventsFromBuffer("events.res", R"("e" {
			"player_death" { "userid" "short" "attacker" "short" "priority" "short" }
			"player_hurt" { "userid" "short" "attacker" "short" "priority" "short" }
			"round_start" { "priority" "short" }
			"round_end" { "priority" "short" }
			"player_team" { "userid" "short" }
		})"),
			5);
		// The broadcast server's own player. Attaching looks for a player with the hltv flag and
		// is a fatal error without one, so this setup has to precede Attach. The slot is the
		// entity index less one.
		m_pRelay = Player(1);
		m_pRelay->GetPlayerState()->hltv = true;
		m_pRelay->m_fFlags |= FL_FAKECLIENT;
		m_Broadcast.m_iSlot = m_pRelay->EntityIndex() - 1;
		// BroadcastAt relies on this delay of 1 s for its 67 ticks.
		Var("tv_delay")->SetStringValue("1");
		Director()->OnLevelLoadAfterEntities();
	}
	void TearDown() override
	{
		// The director is not owned by the fixture and outlives it. Detaching comes first because
		// it empties the history and drops the pointer to m_Broadcast, while that member and the
		// event manager behind the records still exist.
		Director()->AttachBroadcastServer(nullptr);
		Director()->AssignCameraMan(0);
		Director()->ShutdownSystem();
		for (const char *name : {"tv_delay", "tv_allow_static_shots", "tv_allow_camera_man"})
			Var(name)->Revert();
		Director()->OnLevelLoadAfterEntities();
		ZyrGameRulesTest::TearDown();
	}
	static CHLTVDirector *Director() { return GetBroadcastDirector(); }
	void Attach() { Director()->AttachBroadcastServer(&m_Broadcast); }
	void SetTick(int tick) { m_Engine.Globals().m_nTickCount = tick; }
	// A player on a team with an engine user id equal to its index.
	CZYRPlayer *Fighter(int team = 2)
	{
		CZYRPlayer *player = Player(team);
		// 0 is alive. RankPlayers leaves out a player whose life state is 2.
		player->m_lifeState = 0;
		m_Engine.SetUserId(player->EntityIndex(), player->EntityIndex());
		return player;
	}
	// Fires a game event at a tick (the director hears it as recorded).
	void FireAt(int tick, const char *name, std::map<std::string, int> values)
	{
		// The clock is set before firing because a record takes its tick from it. Tests may
		// therefore fire events out of tick order.
		SetTick(tick);
		IGameEvent *event = m_Events.CreateEvent(name);
		// A fatal assertion in a helper returns from the helper only; the test itself goes on.
		ASSERT_NE(event, nullptr) << name;
		for (const auto &value : values)
			event->SetInt(value.first.c_str(), value.second);
		// Firing hands the event over to the manager, so it is not freed here. An event that is
		// created but not fired has to be freed by the test.
		m_Events.FireEvent(event);
	}
	// Moves the broadcast tick to the tick (a delay of 1 s: 67 ticks behind).
	void BroadcastAt(int tick)
	{
		// 1 s / 0.015 s + 0.5 is 67.17, cut to 67, so broadcast tick 1000 needs the clock at 1067.
		// The clock may move backward here after later events were fired. The assertion catches a
		// test that changed tv_delay and still calls this.
		SetTick(tick + 67);
		Director()->RefreshSettings();
		ASSERT_EQ(Director()->GetBroadcastTick(), tick);
	}
	// The director collects cameras at a level start, so a test calls OnLevelLoadAfterEntities
	// after making them.
	CBaseEntity *Camera(const Vector &origin, const char *target = nullptr)
	{
		CBaseEntity *camera = Make<CBaseEntity>("point_viewcontrol");
		camera->SetAbsoluteOrigin(origin);
		if (target)
			camera->m_target = MakePooledString(target);
		return camera;
	}

	// Declared before m_HostEvents, which is initialised from it and is destroyed first.
	CGameEventManager m_Events{nullptr};
	CScopedGameEvents m_HostEvents{m_Events};
	CRecordingBroadcastServer m_Broadcast;
	CZYRPlayer *m_pRelay = nullptr;
};
} // namespace

TEST_F(HLTVDirectorTest, TheEngineFindsItByNameAndItForwardsItsElevenEvents)
{
	// The cast gives the address of the interface part of the object, the one a caller asking by
	// name receives.
	EXPECT_EQ(CreateInterface(INTERFACEVERSION_HLTVDIRECTOR, nullptr), static_cast<IHLTVDirector *>(Director()));
	const char **names = Director()->GetForwardedEventNames();
	std::vector<std::string> forwarded;
	// The list ends with a null pointer.
	for (int i = 0; names[i]; ++i)
		forwarded.push_back(names[i]);
	EXPECT_EQ(forwarded, (std::vector<std::string>{"hltv_status", "hltv_chat", "player_connect", "player_disconnect",
							 "player_team", "player_info", "server_cvar", "player_death", "player_chat",
							 "round_start", "round_end"}));
	EXPECT_STREQ(Director()->DirectorName(), "CHLTVDirector");
}

TEST_F(HLTVDirectorTest, EventsAreRecordedOnlyWhileABroadcastServerIsAttachedInTickOrder)
{
	CZYRPlayer *victim = Fighter();
	FireAt(5, "player_death", {{"userid", victim->EntityIndex()}, {"priority", 7}});
	EXPECT_TRUE(Director()->History().empty()) << "no broadcast server yet";

	Attach();
	EXPECT_TRUE(Director()->HasBroadcastServer());
	for (const char *name : {"player_hurt", "player_death", "round_end", "round_start", "hltv_cameraman",
			 "hltv_rank_entity", "hltv_rank_camera"})
		EXPECT_TRUE(m_Events.FindListener(Director(), name)) << name;
	// Forwarded and recorded events are separate lists: player_team is in the first but the
	// director does not listen for it.
	EXPECT_FALSE(m_Events.FindListener(Director(), "player_team"));

	FireAt(20, "player_death", {{"userid", victim->EntityIndex()}, {"priority", 7}});
	// Fired second but with the lower tick, so it has to be inserted in front of the death at 20.
	FireAt(10, "round_start", {});
	FireAt(20, "player_hurt", {{"userid", victim->EntityIndex()}});
	// A reference, so the size checks after the purge and the detaching below see the live
	// history.
	const auto &history = Director()->History();
	ASSERT_EQ(history.size(), 3u);
	EXPECT_EQ(history[0].tick, 10);
	EXPECT_STREQ(history[1].event->GetName(), "player_death");
	EXPECT_EQ(history[1].priority, 7);
	EXPECT_STREQ(history[2].event->GetName(), "player_hurt") << "equal ticks keep their arrival order";
	EXPECT_EQ(history[2].priority, -1) << "no priority";
	EXPECT_EQ(Director()->FirstRecordAtOrAfter(11), 1u);

	// Drops the record at 10 and keeps both at 20: the given tick itself survives.
	Director()->PurgeHistory(20);
	EXPECT_EQ(history.size(), 2u);
	Director()->AttachBroadcastServer(nullptr);
	EXPECT_TRUE(history.empty());
	EXPECT_FALSE(Director()->HasBroadcastServer());
}

TEST_F(HLTVDirectorTest, TheDelayIsKeptBetweenOneAndNinetySeconds)
{
	Attach();
	const struct
	{
		const char *setting;
		float delay;
	} cases[] = {{"0", 1.0f}, {"120", 90.0f}, {"12.5", 12.5f}, {"-3", 1.0f}};
	for (const auto &c : cases)
	{
		Var("tv_delay")->SetStringValue(c.setting);
		SetTick(10000);
		Director()->RefreshSettings();
		EXPECT_FLOAT_EQ(Director()->GetDelaySeconds(), c.delay) << c.setting;
		// Traced for 12.5 s: 12.5 / 0.015 + 0.5 is 833.83, cut to 833, so the broadcast tick is
		// 9167. For "120" the delay is held at 90 s, 6000 ticks, which gives 4000.
		EXPECT_EQ(Director()->GetBroadcastTick(), 10000 - static_cast<int>(c.delay / kInterval + 0.5f)) << c.setting;
	}
	Var("tv_delay")->SetStringValue("90");
	SetTick(100);
	Director()->RefreshSettings();
	// 90 s is 6000 ticks, so 100 - 6000 would be negative and is held at 0.
	EXPECT_EQ(Director()->GetBroadcastTick(), 0) << "never below 0";
}

// The intermission lasts the chat time, or the broadcast's delay when the
// map change waits for the broadcast and that delay is the longer.
TEST_F(HLTVDirectorTest, TheIntermissionWaitsForTheBroadcastWhenAsked)
{
	// The chat time here is 10 s. The first case waits 30 s for the broadcast, in the second the
	// delay of 5 s is the shorter, the third does not ask to wait and the fourth has no broadcast
	// to wait for.
	const struct
	{
		bool attached;
		const char *waitForBroadcast;
		const char *delay;
		float lasts;
	} cases[] = {
		{true, "1", "30", 30.0f},
		{true, "1", "5", 10.0f},
		{true, "0", "30", 10.0f},
		{false, "1", "30", 10.0f},
	};
	for (const auto &c : cases)
	{
		// Lets each case start its intermission from a running game rather than from the one the
		// case before has ended.
		SetGameOver(false);
		Director()->AttachBroadcastServer(c.attached ? &m_Broadcast : nullptr);
		Var("tv_delay")->SetStringValue(c.delay);
		Var("tv_delaymapchange")->SetStringValue(c.waitForBroadcast);
		SetTick(10000);
		Director()->RefreshSettings();
		m_Engine.Globals().m_flCurTime = 100.0f;
		m_pRules->StartIntermission();
		EXPECT_FLOAT_EQ(m_pRules->m_flIntermissionEndTime, 100.0f + c.lasts)
			<< c.attached << " " << c.waitForBroadcast << " " << c.delay;
	}
	// TearDown does not restore this variable, so the test does.
	Var("tv_delaymapchange")->Revert();
	SetGameOver(false);
}

TEST_F(HLTVDirectorTest, UntilTheDelayIsCoveredTheSpectatorsAreToldToWaitEveryFourSeconds)
{
	Var("tv_delay")->SetStringValue("30");
	Attach();
	// 30 s is 2000 ticks, so all 600 frames fall before the delay is covered. Notices are 267
	// ticks apart: 1, 268, 535, and the next would be due at 802.
	for (int tick = 1; tick <= 600; ++tick)
	{
		SetTick(tick);
		Director()->FrameUpdatePostEntityThink();
	}
	const auto notices = m_Broadcast.Named("hltv_message");
	ASSERT_EQ(notices.size(), 3u) << "ticks 1, 268 and 535";
	EXPECT_EQ(notices[0].values.at("text"), "Please wait for broadcast to start ...");
	EXPECT_TRUE(m_Broadcast.Named("hltv_fixed").empty()) << "no camera in the level";
}

TEST_F(HLTVDirectorTest, TheWaitingNoticeShowsTheBestRankedCamera)
{
	CZYRPlayer *player = Fighter();
	player->SetAbsoluteOrigin(Vector(300.0f, 0.0f, 0.0f));
	Camera(Vector(0.0f, 0.0f, 64.0f));
	Camera(Vector(2000.0f, 0.0f, 64.0f));
	Director()->OnLevelLoadAfterEntities();
	ASSERT_EQ(Director()->GetCameraCount(), 2);
	Var("tv_delay")->SetStringValue("30");
	Attach();
	SetTick(10);
	Director()->FrameUpdatePostEntityThink();

	const auto fixed = m_Broadcast.Named("hltv_fixed");
	ASSERT_EQ(fixed.size(), 1u);
	EXPECT_EQ(fixed[0].Int("posx"), 0) << "the near camera sees the player; the far one is past 1024";
	EXPECT_EQ(fixed[0].Int("posz"), 64);
	EXPECT_EQ(fixed[0].Int("target"), player->EntityIndex());
	EXPECT_EQ(Director()->GetViewEntity(), 0);
	EXPECT_EQ(Director()->GetViewOrigin(), Vector(0.0f, 0.0f, 64.0f));
	const float fov = std::stof(fixed[0].values.at("fov"));
	EXPECT_GE(fov, 50.0f);
	EXPECT_LE(fov, 110.0f);
}

TEST_F(HLTVDirectorTest, TheBestWindowOfTheComingEightSecondsChoosesTheEventShot)
{
	// One suicide per 2-second window, each of another player: the chase's
	// target tells which window's record was chosen (0 for none).
	const struct
	{
		int priorities[4];
		int window;
	} cases[] = {
		{{3, 3, 1, 2}, 1}, {{3, 2, 1, 2}, 0}, {{1, 2, 3, 1}, 2}, {{1, 2, 1, 5}, 0}, {{0, 0, 1, 5}, -1}};
	CZYRPlayer *victims[4] = {Fighter(), Fighter(), Fighter(), Fighter()};
	Attach();
	for (const auto &c : cases)
	{
		// Every case fires at the same ticks, so a record left from the case before would compete
		// in the same windows.
		Director()->PurgeHistory(-1);
		m_Broadcast.m_Shots.clear();
		const int broadcast = 1000;
		// With windows of about 133 ticks these offsets fall into the first, second, third and
		// fourth. The cases show that a later window wins a tie (3 and 3 give window 1), that a
		// best record in the last window leaves the shot to window 0, and that a priority of 0
		// there gives no event shot.
		const int offsets[4] = {10, 140, 280, 410};
		for (int w = 0; w < 4; ++w)
			FireAt(broadcast + offsets[w], "player_death",
				{{"userid", victims[w]->EntityIndex()}, {"attacker", victims[w]->EntityIndex()},
					{"priority", c.priorities[w]}});
		BroadcastAt(broadcast);
		Director()->PlanNextShot();
		const auto chases = m_Broadcast.Named("hltv_chase");
		if (c.window < 0)
		{
			EXPECT_TRUE(chases.empty());
			EXPECT_EQ(Director()->GetNextShotTick(), broadcast + 267) << "a random shot: 4 s at most";
			continue;
		}
		ASSERT_EQ(chases.size(), 1u) << c.window;
		EXPECT_EQ(chases[0].Int("target1"), victims[c.window]->EntityIndex()) << c.window;
		// For window 1 this is 1000 + 140 + 133 = 1273.
		EXPECT_EQ(Director()->GetNextShotTick(), broadcast + offsets[c.window] + 133) << "the event's tick + 2 s";
	}
}

TEST_F(HLTVDirectorTest, DeathsGiveTwoPlayerChasesMostlyInEyeAndSuicidesOnePlayerChases)
{
	CZYRPlayer *victim = Fighter();
	CZYRPlayer *attacker = Fighter(3);
	Attach();
	FireAt(500, "player_death", {{"userid", victim->EntityIndex()}, {"attacker", attacker->EntityIndex()}});
	FireAt(500, "player_death", {{"userid", victim->EntityIndex()}, {"attacker", victim->EntityIndex()}});
	// No player has user id 77, so this event's victim cannot be found.
	FireAt(500, "player_hurt", {{"userid", 77}, {"attacker", attacker->EntityIndex()}});
	// Equal ticks keep their arrival order, so the indices follow the three calls above. The
	// copies still point to events held by the history, which must not be purged while they are in
	// use.
	const BroadcastEventRecord death = Director()->History()[0];
	const BroadcastEventRecord suicide = Director()->History()[1];
	const BroadcastEventRecord gone = Director()->History()[2];

	// A fixed seed makes the shares below repeatable. Of 600 shots about 400 are in-eye; the
	// tolerances are about three standard deviations for those sample sizes.
	RandomSeed(56);
	int inEye = 0, attackerFirstInEye = 0;
	const int kShots = 600;
	for (int i = 0; i < kShots; ++i)
		Director()->SendShotForEvent(death);
	for (const auto &shot : m_Broadcast.Named("hltv_chase"))
	{
		EXPECT_EQ(shot.Int("phi"), -20);
		// Compared as text, so the value must be written exactly so; Int would also accept "96.5".
		EXPECT_EQ(shot.values.at("distance"), "96");
		EXPECT_TRUE(shot.Int("theta") == 30 || shot.Int("theta") == -30);
		const bool attackerFirst = shot.Int("target1") == attacker->EntityIndex();
		EXPECT_EQ(shot.Int("target2"), attackerFirst ? victim->EntityIndex() : attacker->EntityIndex());
		if (shot.Int("ineye") == 1)
		{
			++inEye;
			attackerFirstInEye += attackerFirst ? 1 : 0;
		}
	}
	EXPECT_NEAR(inEye / static_cast<double>(kShots), 0.67, 0.06);
	EXPECT_NEAR(attackerFirstInEye / static_cast<double>(inEye), 0.70, 0.07);

	m_Broadcast.m_Shots.clear();
	Director()->SendShotForEvent(suicide);
	Director()->SendShotForEvent(gone);
	const auto chases = m_Broadcast.Named("hltv_chase");
	ASSERT_EQ(chases.size(), 1u) << "a victim no longer on the server gives no shot";
	EXPECT_EQ(chases[0].Int("target1"), victim->EntityIndex());
	EXPECT_EQ(chases[0].Int("target2"), 0);
	EXPECT_EQ(chases[0].Int("theta"), 0);
	EXPECT_EQ(chases[0].Int("phi"), 20);
	EXPECT_FALSE(chases[0].Has("ineye"));
	EXPECT_EQ(Director()->GetViewEntity(), victim->EntityIndex());
}

TEST_F(HLTVDirectorTest, CameraAndPlayerRankTotalsChooseTheShot)
{
	CZYRPlayer *player = Fighter();
	Camera(Vector(0.0f, 0.0f, 0.0f));
	Camera(Vector(100.0f, 0.0f, 0.0f));
	Director()->OnLevelLoadAfterEntities();
	Attach();
	BroadcastAt(1000);
	// Fires a rank event as if the director had ranked at that tick, so totals can be chosen
	// freely.
	auto rank = [&](int tick, const char *name, int index, float value, int target) {
		SetTick(tick);
		IGameEvent *event = m_Events.CreateEvent(name);
		event->SetInt("index", index);
		event->SetFloat("rank", value);
		event->SetInt("target", target);
		m_Events.FireEvent(event);
	};
	// Camera totals of exactly 0: a player shot, unless forced.
	rank(1010, "hltv_rank_camera", 1, 0.0f, 0);
	rank(1010, "hltv_rank_entity", 40, 9.0f, 0);
	rank(1010, "hltv_rank_entity", player->EntityIndex(), 0.5f, 3);
	// Ranks of one index add up: 0.5 makes the player best with target 3, then 0.75 makes him best
	// again with target 4, the one that is kept.
	rank(1020, "hltv_rank_entity", player->EntityIndex(), 0.25f, 4);
	// The shots planned from here run 8 s.
	BroadcastAt(1000);
	// Called for the time span it sets, which covers the ranks at 1010 and 1020. The shots it
	// sends itself are cleared, so that what follows comes from PickBestCameraShot alone.
	Director()->PlanNextShot();
	m_Broadcast.m_Shots.clear();
	Director()->PickBestCameraShot(false);
	auto chases = m_Broadcast.Named("hltv_chase");
	ASSERT_EQ(chases.size(), 1u) << "a camera total of 0 falls back to the players";
	EXPECT_EQ(chases[0].Int("target1"), player->EntityIndex()) << "index 40 is left out";
	EXPECT_EQ(chases[0].Int("target2"), 4) << "the target of the event that made it best";
	EXPECT_EQ(chases[0].Int("distance"), 112);
	EXPECT_EQ(chases[0].Int("phi"), 20);

	m_Broadcast.m_Shots.clear();
	Director()->PickBestCameraShot(true);
	const auto fixed = m_Broadcast.Named("hltv_fixed");
	ASSERT_EQ(fixed.size(), 1u) << "forced, the camera is shown";
	// Index 1 in the rank event is the second camera in the list, the one at x = 100.
	EXPECT_EQ(fixed[0].Int("posx"), 100);
}

TEST_F(HLTVDirectorTest, ALevelStartTurnsCamerasTowardTheirTargetsAndTakesSixtyFourAtMost)
{
	CBaseEntity *aimed = Camera(Vector(0.0f, 0.0f, 0.0f), "spot");
	CBaseEntity *spot = Make<CBaseEntity>("info_target", "spot");
	spot->SetAbsoluteOrigin(Vector(0.0f, 100.0f, 0.0f));
	CBaseEntity *plain = Camera(Vector(10.0f, 0.0f, 0.0f));
	plain->SetAbsoluteAngles(QAngle(5.0f, 6.0f, 0.0f));
	for (int i = 0; i < 70; ++i)
		Camera(Vector(20.0f + i, 0.0f, 0.0f));
	Director()->OnLevelLoadAfterEntities();
	EXPECT_EQ(Director()->GetCameraCount(), 64);
	// From the origin to (0, 100, 0) the yaw is 90 degrees. The camera without a target keeps the
	// angles it was given.
	EXPECT_NEAR(aimed->CurrentAbsAngles().y, 90.0f, 0.01f);
	EXPECT_EQ(plain->CurrentAbsAngles(), QAngle(5.0f, 6.0f, 0.0f));
	// The aimed and the plain camera take places 0 and 1, so place 63 holds the one made with i =
	// 61. The last 8 of the 72 cameras are left out.
	EXPECT_EQ(Director()->GetCamera(63)->CurrentAbsOrigin().x, 20.0f + 61);
}

TEST_F(HLTVDirectorTest, OneSpectatorAtATimeHoldsTheCamera)
{
	CZYRPlayer *first = Player(1);
	CZYRPlayer *second = Player(1);
	CZYRPlayer *fighter = Fighter();
	Attach();

	EXPECT_FALSE(Director()->AssignCameraMan(fighter->EntityIndex())) << "not a spectator";
	EXPECT_FALSE(Director()->AssignCameraMan(20)) << "no such player";
	ASSERT_TRUE(Director()->AssignCameraMan(first->EntityIndex()));
	EXPECT_FALSE(Director()->AssignCameraMan(second->EntityIndex())) << "held by another";
	const size_t printed = Printed(HUD_PRINTTALK).size();
	EXPECT_TRUE(Director()->AssignCameraMan(first->EntityIndex())) << "the holder again";
	EXPECT_EQ(Printed(HUD_PRINTTALK).size(), printed) << "and nothing is printed";
	EXPECT_EQ(Director()->GetCameraMan(), first->EntityIndex());
	// The director listens for the event it fires itself. One record after two successful calls
	// shows that asking again as the holder fires nothing.
	ASSERT_EQ(Director()->History().size(), 1u) << "the change comes back as a recorded event";
	EXPECT_EQ(Director()->History()[0].event->GetInt("index"), first->EntityIndex());

	Var("tv_allow_camera_man")->SetStringValue("0");
	EXPECT_FALSE(Director()->AssignCameraMan(0)) << "releasing is refused too";
	// Joining a team would cost him the camera, but with the setting at 0 the refresh leaves him
	// in place until it is 1 again.
	first->ChangeTeam(2);
	Director()->RefreshSettings();
	EXPECT_EQ(Director()->GetCameraMan(), first->EntityIndex());

	Var("tv_allow_camera_man")->SetStringValue("1");
	Director()->RefreshSettings();
	EXPECT_EQ(Director()->GetCameraMan(), 0) << "joined a team: released at the next frame";
	const auto texts = Printed(HUD_PRINTTALK);
	ASSERT_GE(texts.size(), 2u);
	EXPECT_EQ(texts[texts.size() - 2], std::string("RerediZO camera is now controlled by ") + first->GetPlayerName() + ".");
	EXPECT_EQ(texts.back(), "RerediZO camera switched to auto-director mode.");
}

TEST_F(HLTVDirectorTest, ACameraManShotStartsAtHisEventRepeatsEveryFourSecondsAndEndsAfterHisRelease)
{
	CZYRPlayer *spectator = Player(1);
	Attach();
	SetTick(2000);
	ASSERT_TRUE(Director()->AssignCameraMan(spectator->EntityIndex()));

	// The broadcast reaches the take-over: the recorded event itself goes out.
	BroadcastAt(2000);
	Director()->PlanNextShot();
	auto shots = m_Broadcast.Named("hltv_cameraman");
	ASSERT_EQ(shots.size(), 1u);
	EXPECT_EQ(shots[0].Int("index"), spectator->EntityIndex());
	EXPECT_EQ(Director()->GetViewEntity(), spectator->EntityIndex());
	EXPECT_EQ(Director()->GetCameraManShot(), spectator->EntityIndex());
	EXPECT_EQ(Director()->GetNextShotTick(), 2001);

	// The release is recorded at 2300 before the broadcast gets there; the next line moves the
	// clock back to 2068, and the director finds the release ahead of it in the history.
	SetTick(2300);
	ASSERT_TRUE(Director()->AssignCameraMan(0));
	BroadcastAt(2001);
	Director()->PlanNextShot();
	shots = m_Broadcast.Named("hltv_cameraman");
	ASSERT_EQ(shots.size(), 2u) << "re-sent while he holds it";
	EXPECT_EQ(Director()->GetNextShotTick(), 2001 + 267);

	BroadcastAt(2268);
	// Only 32 ticks remain until the release at 2300, less than the 267 between repeats. No third
	// shot goes out, and the present one runs to 2301.
	Director()->PlanNextShot();
	EXPECT_EQ(Director()->GetCameraManShot(), 0);
	EXPECT_EQ(Director()->GetNextShotTick(), 2301) << "one tick after the release";
	EXPECT_EQ(m_Broadcast.Named("hltv_cameraman").size(), 2u);
}

TEST_F(HLTVDirectorTest, PlayersAreRankedByHowWellOthersFaceThem)
{
	CZYRPlayer *watched = Fighter();
	CZYRPlayer *watcher = Fighter(3);
	CZYRPlayer *dead = Fighter(3);
	dead->m_lifeState = 2;
	watched->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
	watched->AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	watcher->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 0.0f));
	watcher->AssignLocalAngles(QAngle(0.0f, 180.0f, 0.0f));
	// View angles and entity angles are set alike, so both describe players facing each other
	// along the x axis.
	watcher->pl.v_angle = QAngle(0.0f, 180.0f, 0.0f);
	watched->pl.v_angle = QAngle(0.0f, 0.0f, 0.0f);
	Attach();
	SetTick(10);
	// Ranks are fired as events and read back from the history, which is why a broadcast server
	// has to be attached.
	Director()->RankPlayers();
	std::map<int, const IGameEvent *> ranks;
	for (const BroadcastEventRecord &record : Director()->History())
		ranks[record.event->GetInt("index")] = record.event;
	ASSERT_EQ(ranks.size(), 2u) << "the dead are not ranked";
	// The watcher looks at the watched player's face: the best view of the
	// watched is from behind the watcher.
	const IGameEvent *rankOfWatched = ranks[watched->EntityIndex()];
	EXPECT_EQ(rankOfWatched->GetInt("target"), watcher->EntityIndex());
	EXPECT_NEAR(rankOfWatched->GetFloat("rank"), 1.0f / 10.0f, 1e-4f) << "factor 1, distance 100, one seen";
}

TEST_F(HLTVDirectorTest, ASpectatorsUseButtonTakesTheCameraAndGivesItBack)
{
	CZYRPlayer *first = Player(1);
	CZYRPlayer *second = Player(1);
	// Sets the button state of one frame by hand: a press has the button held and newly pressed, a
	// release has it newly released.
	auto press = [](CZYRPlayer *player, bool down) {
		player->m_iObserverMode = OBS_MODE_ROAMING;
		player->m_nButtons = down ? IN_USE : 0;
		player->m_afButtonPressed = down ? IN_USE : 0;
		player->m_afButtonReleased = down ? 0 : IN_USE;
		player->UseButtonHandling();
	};
	press(first, true);
	EXPECT_EQ(Director()->GetCameraMan(), 0) << "no broadcast runs";

	Attach();
	press(first, true);
	EXPECT_EQ(Director()->GetCameraMan(), first->EntityIndex());
	press(first, false);
	EXPECT_EQ(Director()->GetCameraMan(), first->EntityIndex()) << "a release changes nothing";
	press(second, true);
	EXPECT_EQ(Director()->GetCameraMan(), first->EntityIndex());
	EXPECT_EQ(Printed(HUD_PRINTTALK).back(), "Camera in use by other player.");
	// The same press takes the camera or gives it back, depending on who holds it.
	press(first, true);
	EXPECT_EQ(Director()->GetCameraMan(), 0) << "the holder gives it back";
}

TEST_F(HLTVDirectorTest, TheCameraManIsAlwaysSentWholeToTheRelay)
{
	CZYRPlayer *spectator = Player(1);
	CZYRPlayer *other = Fighter();
	// Not in the relay's star: the game's own rule for team-mates stays out.
	spectator->m_iStar = m_pRelay->m_iStar + 1;
	Attach();
	ASSERT_TRUE(Director()->AssignCameraMan(spectator->EntityIndex()));
	auto decide = [&](CBasePlayer *client) {
		// Cleared before each decision, so that the flag seen afterwards was set by that call and
		// not by an earlier one.
		spectator->GetEdict()->m_fStateFlags &= ~FL_FULL_EDICT_CHANGED;
		CCheckTransmitInfo info{};
		info.m_pClientEnt = client->GetEdict();
		return spectator->DecideTransmit(&info);
	};
	EXPECT_EQ(decide(m_pRelay), FL_EDICT_ALWAYS);
	EXPECT_TRUE(spectator->GetEdict()->m_fStateFlags & FL_FULL_EDICT_CHANGED);
	decide(other);
	EXPECT_FALSE(spectator->GetEdict()->m_fStateFlags & FL_FULL_EDICT_CHANGED) << "only for the relay";
}

TEST_F(HLTVDirectorTest, AttachingWithoutTheRelaysPlayerIsFatalAndAnEventWithoutAShotRuleIsReported)
{
	m_pRelay->GetPlayerState()->hltv = false;
	EXPECT_FATAL_ERROR(Attach(), "Couldn't find HLTV client player.");
	EXPECT_FALSE(Director()->HasBroadcastServer());

	m_pRelay->GetPlayerState()->hltv = true;
	Attach();
	CZYRPlayer *player = Fighter();
	SetTick(310);
	IGameEvent *team = m_Events.CreateEvent("player_team");
	team->SetInt("userid", player->EntityIndex());
	// Built by hand because the director does not record player_team; the record is passed
	// straight to SendShotForEvent.
	const BroadcastEventRecord record{310, 4, team};
	// Capturing starts after attaching, so the text compared below holds just the output of this
	// one call.
	CSpewCapture spew;
	Director()->SendShotForEvent(record);
	// The event was not fired, so it still belongs to the test.
	m_Events.FreeEvent(team);
	EXPECT_EQ(spew.DevText(), "No known TV shot for event player_team\n");
	EXPECT_TRUE(m_Broadcast.m_Shots.empty());
}
