// Lag compensation: the rewind target from latency and interpolation, the
// per-frame history, the rewind of a moving target to where the shooter's
// client saw it and its exact restore, and who is chosen for a rewind.
#include <gtest/gtest.h>

#include "engine/checktransmitinfo.h"
#include "entitytest.h"
#include "game_shared/player/usercmd.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "server/player/lagcompensation.h"
#include "testgamerules.h"
#include "tier0/vprof.h"

namespace
{
// The tests play the server's clock by hand: a tick advances the time, moves the target, stamps
// its simulation time and lets the manager record it. A rewind is then opened with
// StartLagCompensation and closed with FinishLagCompensation, and the target's origin is compared
// before, between and after. The history sits in one global manager shared by all tests, so the
// fixture empties it on both sides of each. History is indexed by slot minus one, which makes the
// player in slot 2 history 1.
const float kTick = 0.015f;

class LagCompensationTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 8;
		m_Engine.Globals().m_flIntervalPerTick = kTick;
		SetTick(1000);
		// Each test starts again at tick 1000, so records left by an earlier test could carry
		// later times than the new ones.
		LagCompensationManager().ClearHistory();
	}
	void TearDown() override
	{
		LagCompensationManager().ClearHistory();
		EntityTest::TearDown();
	}
	// Tick and time change together. The time is exactly tick times kTick, a product that a later
	// test repeats to find a record by float equality.
	void SetTick(int tick)
	{
		m_Engine.Globals().m_nTickCount = tick;
		m_Engine.Globals().m_flCurTime = static_cast<float>(tick) * kTick;
	}
	CBasePlayer *Player(int slot, const Vector &origin)
	{
		// The slot is reserved before the player is made, so that the player takes this edict and
		// its history index is known.
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		UTIL_SetEntityOrigin(player, origin, false);
		// The choice of players to rewind uses this speed for its distance limit, so changing it
		// shifts the 480 units of the last test.
		player->m_flMaxspeed = 320.0f;
		// Shooters in odd slots, their targets in even ones, on other teams.
		player->StoreTeamNumber(slot % 2 ? 2 : 3);
		return player;
	}
	CBasePlayer *Shooter(float latency, float lerp, int slot = 1)
	{
		CBasePlayer *shooter = Player(slot, Vector(0, 0, 0));
		shooter->m_bLagCompensation = true;
		shooter->m_fLerpTime = lerp;
		m_Engine.SetNetInfo(slot, latency, 0.0f);
		return shooter;
	}
	// One server tick: the target moves by the step, is simulated, and the
	// manager records the frame.
	void RunTick(CBasePlayer *target, const Vector &step)
	{
		SetTick(m_Engine.Globals().m_nTickCount + 1);
		UTIL_SetEntityOrigin(target, target->GetLocalOrigin() + step, false);
		// Without a new simulation time the manager takes the frame for one it already has and
		// records nothing, so the stamp must come before the update.
		target->StoreSimulationTime(m_Engine.Globals().m_flCurTime);
		LagCompensationManager().FrameUpdatePostEntityThink();
	}
	// The tick count is the client's claim and still includes its interpolation. Tests therefore
	// write it as the wanted tick plus 7 lerp ticks.
	CUserCmd Command(int tickCount, const QAngle &view = QAngle(0, 0, 0))
	{
		CUserCmd cmd;
		cmd.tick_count = tickCount;
		cmd.viewangles = view;
		return cmd;
	}

	// As a member it exists before SetUp runs and until after TearDown.
	CTestGameRules m_Rules;
};

TEST_F(LagCompensationTest, TargetTickFollowsLatencyAndLerp)
{
	CBasePlayer *shooter = Shooter(0.1f, 0.1f);
	// 0.1 s / 0.015 s is 6.67 ticks, rounded to 7.
	EXPECT_EQ(CLagCompensationManager::LerpTicks(shooter), 7);
	// The lerp ticks come off the command tick first: 993 - 7 = 986, which is 14 ticks back and
	// close to the 0.205 s correction. A command 30 ticks behind asks for 0.45 s, too far from it,
	// so the correction itself, rounded to 14 ticks, is used. The cap works the same way: 1 s /
	// 0.015 s is 66.7, hence 67.
	struct Case
	{
		const char *what;
		float latency;
		int commandTick;
		int target;
	} cases[] = {
		// correct = 0.1 + 7 ticks = 0.205 s; 14 ticks back is 0.21 s: trusted.
		{"a command 14 ticks behind is trusted", 0.1f, 1000 - 14 + 7, 1000 - 14},
		{"a command 30 ticks behind takes the latency", 0.1f, 1000 - 30 + 7, 1000 - 14},
		{"a command from the future takes the latency", 0.1f, 1000 + 20, 1000 - 14},
		// 2 s of latency is capped at one second: 67 ticks.
		{"sv_maxunlag caps the correction", 2.0f, 1000, 1000 - 67},
	};
	for (const Case &c : cases)
	{
		m_Engine.SetNetInfo(1, c.latency, 0.0f);
		EXPECT_EQ(CLagCompensationManager::TargetTick(shooter, Command(c.commandTick)), c.target) << c.what;
	}
}

TEST_F(LagCompensationTest, RecordsOncePerSimulationAndDropsOldRecords)
{
	CBasePlayer *target = Player(2, Vector(100, 0, 0));
	RunTick(target, Vector(5, 0, 0));
	// Not simulated since: nothing new.
	LagCompensationManager().FrameUpdatePostEntityThink();
	ASSERT_EQ(LagCompensationManager().HistoryCount(1), 1);
	// Age 0 is the newest record.
	const LagRecord *record = LagCompensationManager().HistoryRecord(1, 0);
	EXPECT_EQ(record->m_vecOrigin, Vector(105, 0, 0));
	EXPECT_EQ(record->m_vecMaxs, Vector(16, 16, 72));
	EXPECT_EQ(record->m_fFlags, LC_ALIVE);

	// Two seconds later the first record lies past the dead time.
	for (int i = 0; i < 140; ++i)
		RunTick(target, Vector(0, 0, 0));
	// 141 records would be there if none were dropped. The limits are loose on purpose: one second
	// of rewind needs about 67 ticks, so trimming must happen but must not cut much below that.
	EXPECT_LT(LagCompensationManager().HistoryCount(1), 140);
	EXPECT_GT(LagCompensationManager().HistoryCount(1), 60);

	// Off, or a one-client game: every history goes.
	m_Engine.Globals().m_nMaxClients = 1;
	LagCompensationManager().FrameUpdatePostEntityThink();
	EXPECT_EQ(LagCompensationManager().HistoryCount(1), 0);
}

TEST_F(LagCompensationTest, StrafingTargetIsRewoundAndRestoredExactly)
{
	CBasePlayer *shooter = Shooter(0.1f, 0.1f);
	CBasePlayer *target = Player(2, Vector(200, 0, 0));
	// The target goes 4 units a tick to one side for ten ticks, then back for ten, and ends where
	// it began. Fourteen ticks earlier it stood at y = 24: back at 0 after 20 ticks, then 6 x 4.
	for (int i = 0; i < 40; ++i)
		RunTick(target, Vector(0, (i / 10) % 2 ? -4.0f : 4.0f, 0));
	const int now = m_Engine.Globals().m_nTickCount;
	// What the shooter's client saw: the target at the target tick.
	const int seenTick = now - 14;
	Vector seen;
	// Walks from the newest record to older ones until a null record marks the end of the history.
	for (int age = 0; const LagRecord *record = LagCompensationManager().HistoryRecord(1, age); ++age)
	{
		if (record->m_flSimulationTime == static_cast<float>(seenTick) * kTick)
			seen = record->m_vecOrigin;
	}
	const Vector preShot = target->GetLocalOrigin();
	const float preShotTime = target->m_flSimulationTime;
	// If both places were equal, a rewind that did nothing would pass unnoticed.
	ASSERT_FALSE(seen == preShot);

	// Thirty ticks behind is out of tolerance, so the manager falls back on the latency and lands
	// on the same 14 ticks as seenTick.
	CUserCmd cmd = Command(now - 30 + 7);
	lagcompensation->StartLagCompensation(shooter, &cmd);
	EXPECT_EQ(target->GetLocalOrigin(), seen);
	// The flag is up only between start and finish; the finish must drop it again.
	EXPECT_TRUE(LagCompensationManager().WasRestored(1));
	lagcompensation->FinishLagCompensation(shooter);
	EXPECT_EQ(target->GetLocalOrigin(), preShot);
	EXPECT_EQ(target->m_flSimulationTime, preShotTime);
	EXPECT_FALSE(LagCompensationManager().WasRestored(1));
}

TEST_F(LagCompensationTest, RewindIsStoppedOrRefused)
{
	// The first case proves that this setup does rewind. The others each change one condition, so
	// a refusal can be put down to that condition.
	struct Case
	{
		const char *what;
		bool deadInHistory;
		bool teleport;
		bool botShooter;
		bool observerShooter;
		bool wantsLag;
		bool rewound;
	} cases[] = {
		{"an ordinary shooter rewinds the target", false, false, false, false, true, true},
		{"a target that died in the rewound time", true, false, false, false, true, false},
		{"a target that teleported", false, true, false, false, true, false},
		{"a bot shooter", false, false, true, false, true, false},
		{"an observer shooter", false, false, false, true, true, false},
		{"a client that turned lag compensation off", false, false, false, false, false, false},
	};
	// Each case takes two fresh slots, a shooter and a target, so six cases need 12 clients.
	m_Engine.Globals().m_nMaxClients = 2 * static_cast<int>(sizeof(cases) / sizeof(cases[0]));
	int slot = 1;
	for (const Case &c : cases)
	{
		SetTick(1000);
		// Counting up once for the shooter and once for the target keeps shooters odd and targets
		// even, on which their teams depend.
		CBasePlayer *shooter = Shooter(0.1f, 0.1f, slot++);
		shooter->m_bLagCompensation = c.wantsLag;
		if (c.botShooter)
			shooter->AddEntityFlags(FL_FAKECLIENT);
		if (c.observerShooter)
			shooter->m_afPhysicsFlags |= PFLAG_OBSERVER;
		CBasePlayer *target = Player(slot++, Vector(200, 0, 0));
		for (int i = 0; i < 30; ++i)
		{
			// The rewind aims at tick 1016, while step 25 is tick 1026. The target is alive at
			// both ends and dead only in between, so the walk back through the history has to
			// notice it.
			target->m_lifeState = c.deadInHistory && i == 25 ? 2 : 0;
			// A jump of 70 units among steps of 3 counts as a teleport, which ends the walk back
			// before the target tick.
			RunTick(target, Vector(c.teleport && i == 25 ? 70.0f : 3.0f, 0, 0));
		}
		const Vector before = target->GetLocalOrigin();
		CUserCmd cmd = Command(m_Engine.Globals().m_nTickCount - 14 + 7);
		lagcompensation->StartLagCompensation(shooter, &cmd);
		// Compares two booleans: the origin must be unchanged exactly when no rewind is expected.
		EXPECT_EQ(target->GetLocalOrigin() == before, !c.rewound) << c.what;
		// Finish is called after a refused start as well and must then leave the target alone.
		lagcompensation->FinishLagCompensation(shooter);
		EXPECT_EQ(target->GetLocalOrigin(), before) << c.what;
	}
}

TEST_F(LagCompensationTest, MovementDuringTheCommandSurvivesTheRestore)
{
	CBasePlayer *shooter = Shooter(0.1f, 0.1f);
	CBasePlayer *target = Player(2, Vector(200, 0, 0));
	for (int i = 0; i < 30; ++i)
		RunTick(target, Vector(3, 0, 0));
	const Vector preShot = target->GetLocalOrigin();
	CUserCmd cmd = Command(m_Engine.Globals().m_nTickCount - 14 + 7);
	lagcompensation->StartLagCompensation(shooter, &cmd);
	const Vector rewound = target->GetLocalOrigin();
	// 14 ticks at 3 units each are 42 units.
	EXPECT_EQ(rewound, preShot - Vector(42, 0, 0));
	// A push during the command of 10 units is kept; one of 80 is a
	// teleport and the player stays where it was put.
	UTIL_SetEntityOrigin(target, rewound + Vector(0, 10, 0), false);
	// The restore is a profiling scope of its own.
	CVProfNode *root = g_VProfCurrentProfile.GetRoot();
	// The profile is global and keeps its counts, and the node may not exist yet. The test
	// therefore remembers the old count, or 0, and later expects one more.
	const CVProfNode *before = root->FindChild("RestorePlayerTo");
	const int calls = before ? before->GetTotalCalls() : 0;
	// Profiling is on only around the finish, so nothing else adds to the count.
	g_VProfCurrentProfile.Start();
	lagcompensation->FinishLagCompensation(shooter);
	g_VProfCurrentProfile.Stop();
	// The push is carried over as an offset: it was made at the rewound place and is added to the
	// place before the shot.
	EXPECT_EQ(target->GetLocalOrigin(), preShot + Vector(0, 10, 0));
	const CVProfNode *node = root->FindChild("RestorePlayerTo");
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(node->GetTotalCalls(), calls + 1);

	lagcompensation->StartLagCompensation(shooter, &cmd);
	// From about (248, 0, 0) this is a jump of over 500 units, so the restore must not add it to
	// the old place.
	UTIL_SetEntityOrigin(target, Vector(0, 500, 0), false);
	lagcompensation->FinishLagCompensation(shooter);
	EXPECT_EQ(target->GetLocalOrigin(), Vector(0, 500, 0));
}

TEST_F(LagCompensationTest, ChoiceOfPlayersToRewind)
{
	CBasePlayer *shooter = Player(1, Vector(0, 0, 0));
	CBasePlayer *near = Player(2, Vector(400, 0, 0));
	CBasePlayer *behind = Player(3, Vector(-600, 0, 0));
	CBasePlayer *ahead = Player(4, Vector(600, 100, 0));
	// The helper assigns teams by odd and even slots, which would make the player in slot 3 a
	// team-mate, so the teams are set by hand.
	near->StoreTeamNumber(3);
	behind->StoreTeamNumber(3);
	ahead->StoreTeamNumber(3);
	shooter->StoreTeamNumber(2);
	// Yaw 0 looks along +x, so x = 600 lies ahead and x = -600 behind.
	const CUserCmd cmd = Command(0, QAngle(0, 0, 0));
	// Within 320 x 1.0 x 1.5 = 480 units: any direction.
	EXPECT_TRUE(shooter->WantsLagCompensationOn(near, &cmd, nullptr));
	// At 600 units the player is past the 480 limit, where the view direction decides.
	EXPECT_FALSE(shooter->WantsLagCompensationOn(behind, &cmd, nullptr));
	EXPECT_TRUE(shooter->WantsLagCompensationOn(ahead, &cmd, nullptr));

	// Holds one bit per entity index. A null set, as above, applies no such filter.
	CEdictBitSet sent;
	sent.ClearAll();
	sent.Set(UTIL_EntityIndexOf(ahead));
	// The same player was accepted without the set, so its missing bit alone causes the refusal.
	EXPECT_FALSE(shooter->WantsLagCompensationOn(near, &cmd, &sent));
	EXPECT_TRUE(shooter->WantsLagCompensationOn(ahead, &cmd, &sent));

	// A team-mate without friendly fire is never rewound.
	near->StoreTeamNumber(2);
	// Only the team has changed since this same call returned true.
	EXPECT_FALSE(shooter->WantsLagCompensationOn(near, &cmd, nullptr));
}
} // namespace
