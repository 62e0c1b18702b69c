// Tank trains and their drivers: only blasts hurt and kill ("OnDeath"),
// the way-finding round loops and open chains, the driver sending its train
// towards the chase target with engine sounds, a target handed over by
// tanktrain_aitarget, and the driver removing a dead train and itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_shared/entity/takedamageinfo.h"
#include "server/mapents/tanktrain.h"
#include "spewcapture.h"
#include "trainfixture.h"

namespace
{
class TankTrainTest : public TrainTest
{
protected:
	void SetUp() override
	{
		TrainTest::SetUp();
		m_Engine.AddSoundScript("Tank.Engine", {"tank/engine.wav"});
		m_Engine.AddSoundScript("Tank.Treads", {"tank/treads.wav"});
		m_Engine.AddSoundScript("Tank.Start", {"tank/start.wav"});
	}
	CTankTrainAI *Driver(const char *train)
	{
		CTankTrainAI *driver = Spawn<CTankTrainAI>("tanktrain_ai", "driver",
			{{"target", train}, {"enginesound", "Tank.Engine"}, {"movementsound", "Tank.Treads"},
				{"startsound", "Tank.Start"}});
		driver->ActivateOnLevelStart();
		return driver;
	}
	static void Target(CBaseEntity *driver, const char *name)
	{
		variant_t value;
		value.AssignString(MakePooledString(name));
		driver->ReceiveInput("TargetEntity", nullptr, nullptr, value, 0);
	}
	// The loop, a tank train "tank" at 100 units a second on it, and its
	// driver sent after a target at the place.
	CTankTrainAI *DriverAfterTargetAt(const Vector &at, CFuncTankTrain *&tank)
	{
		Loop();
		tank = Train<CFuncTankTrain>("a", {{"startspeed", "100"}}, "func_tanktrain", "tank");
		IoTest::Make<CIoTestEntity>("info_target", "goal")->AssignLocalOrigin(at);
		CTankTrainAI *driver = Driver("tank");
		Target(driver, "goal");
		return driver;
	}
};
} // namespace

TEST_F(TankTrainTest, OnlyBlastsHurtAndTheLastOneKillsWithOnDeath)
{
	Loop();
	CFuncTankTrain *tank = Train<CFuncTankTrain>("a", {{"health", "100"}, {"OnDeath", To("dead")}}, "func_tanktrain");
	Received(); // node a passed at the start
	struct Case
	{
		int type;
		float damage;
		int health;
	} cases[] = {{DMG_BULLET, 50.0f, 100}, {0x1, 50.0f, 100}, {DMG_BLAST, 40.0f, 60}};
	for (const Case &c : cases)
	{
		tank->TakeDamage(CTakeDamageInfo(m_pProbe, m_pProbe, c.damage, c.type));
		EXPECT_EQ(tank->m_iHealth, c.health) << c.type;
	}
	EXPECT_TRUE(Received().empty());
	tank->TakeDamage(CTakeDamageInfo(m_pProbe, m_pProbe, 60.0f, DMG_BLAST));
	RunFor(kTick);
	EXPECT_EQ(tank->m_lifeState, 2);
	EXPECT_EQ(tank->m_takedamage, 0);
	EXPECT_FALSE(tank->IsMarkedForDeletion()) << "it lies dead; its driver removes it";
	EXPECT_EQ(Received(), (std::vector<std::string>{"dead"}));
}

TEST_F(TankTrainTest, PathFindDirectionTakesTheShorterWayForwardOnATie)
{
	std::vector<CPathTrack *> loop = Loop();
	std::vector<CPathTrack *> open = Track({{"o1", "o2", Vector(0, 1000, 0)}, {"o2", "o3", Vector(200, 1000, 0)},
		{"o3", nullptr, Vector(400, 1000, 0)}});
	CPathTrack *lone = Track({{"lone", nullptr, Vector(0, -500, 0)}})[0];
	struct Case
	{
		CPathTrack *start;
		Vector position, destination;
		int direction;
	} cases[] = {
		{loop[0], Vector(0, 0, 0), Vector(190, 10, 0), 1},    // b: one side forward
		{loop[0], Vector(0, 0, 0), Vector(10, 190, 0), -1},   // d: one side back
		{loop[0], Vector(0, 0, 0), Vector(200, 200, 0), 1},   // c: two sides either way
		{loop[0], Vector(0, 0, 0), Vector(-30, 0, 0), 0},     // nearest is the start
		{loop[0], Vector(195, 0, 0), Vector(200, 0, 0), 0},   // b within 10 units
		{open[1], Vector(200, 1000, 0), Vector(0, 1000, 0), -1}, // behind on an open chain
		{open[1], Vector(200, 1000, 0), Vector(400, 1000, 0), 1},
		{lone, Vector(0, -500, 0), Vector(0, 0, 0), 0},        // no next node
		{nullptr, Vector(0, 0, 0), Vector(0, 0, 0), 0},
	};
	int index = 0;
	for (const Case &c : cases)
		EXPECT_EQ(PathFindDirection(c.start, c.position, c.destination), c.direction) << "case " << index++;
}

TEST_F(TankTrainTest, TheDriverSendsItsTrainTowardsTheTargetWithItsEngineSounds)
{
	Loop();
	CFuncTankTrain *tank = Train<CFuncTankTrain>("a", {{"startspeed", "100"}, {"health", "10"}}, "func_tanktrain", "tank");
	CBaseEntity *goal = IoTest::Make<CIoTestEntity>("info_target", "goal");
	goal->AssignLocalOrigin(Vector(200, 10, 0));
	CTankTrainAI *driver = Driver("tank");
	ASSERT_EQ(driver->Train(), tank);
	RunFor(0.6f);
	EXPECT_EQ(tank->m_flSpeed, 0.0f) << "no chase target: it stands";
	EXPECT_EQ(driver->m_soundPlaying, 0);

	Target(driver, "goal");
	RunFor(kTick);
	EXPECT_EQ(tank->m_flSpeed, 100.0f) << "forward at its full speed";
	EXPECT_EQ(driver->m_soundPlaying, 1);
	goal->AssignLocalOrigin(Vector(0, 190, 0));
	RunFor(0.5f);
	EXPECT_EQ(tank->m_flSpeed, -100.0f) << "the target lies nearer the other way";

	tank->TakeDamage(CTakeDamageInfo(m_pProbe, m_pProbe, 20.0f, DMG_BLAST));
	RunFor(0.5f);
	EXPECT_TRUE(tank->IsMarkedForDeletion()) << "a dead train is removed by its driver";
	EXPECT_TRUE(driver->IsMarkedForDeletion());
}

// The level ends while the driver chases: the train and its driver are
// removed and freed together, and the driver's sounds on the train stop at
// its removal, without a handle read while either is freed.
TEST_F(TankTrainTest, ADriverRemovedWhileItsSoundsPlayStopsThemWithoutReadingAHandleAsItIsFreed)
{
	CFuncTankTrain *tank = nullptr;
	CTankTrainAI *driver = DriverAfterTargetAt(Vector(200, 10, 0), tank);
	RunFor(kTick);
	ASSERT_EQ(driver->m_soundPlaying, 1);
	const int trainIndex = tank->EntityIndex();
	const size_t stopsBefore = m_Engine.SoundsStopped().size();
	CSpewCapture spew;
	m_Context.RemoveListedEntities();
	EXPECT_EQ(spew.Text().find("in destructor"), std::string::npos) << spew.Text();
	ASSERT_GT(m_Engine.SoundsStopped().size(), stopsBefore);
	EXPECT_EQ(m_Engine.SoundsStopped().back().entityIndex, trainIndex);
}

TEST_F(TankTrainTest, ATargetBesideAStandingTrainKeepsItStandingAndSilent)
{
	CFuncTankTrain *tank = nullptr;
	CTankTrainAI *driver = DriverAfterTargetAt(Vector(5, 0, 0), tank);
	RunFor(2.0f);
	EXPECT_EQ(tank->m_flSpeed, 0.0f);
	EXPECT_EQ(driver->m_soundPlaying, 0);
	EXPECT_EQ(tank->GetLocalOrigin(), Vector(0, 0, 0));
}

TEST_F(TankTrainTest, AnAiTargetHandsItsNewTargetToTheDrivers)
{
	Loop();
	Train<CFuncTankTrain>("a", {}, "func_tanktrain", "tank");
	CBaseEntity *goal = IoTest::Make<CIoTestEntity>("info_target", "goal");
	CTankTrainAI *driver = Driver("tank");
	CBaseEntity *change =
		Spawn<CTankTargetChange>("tanktrain_aitarget", "change", {{"target", "driver"}, {"newtarget", "goal"}});
	change->ReceiveUse(m_pProbe, m_pProbe, USE_TOGGLE, 0.0f);
	EXPECT_EQ(driver->m_hTargetEntity.Get(), goal);
	EXPECT_STREQ(driver->m_targetEntityName, "goal");
}

TEST_F(TankTrainTest, ADriverWithoutATrainNeverThinks)
{
	IoTest::Make<CIoTestEntity>("info_target", "tank");
	CTankTrainAI *driver = Driver("tank");
	EXPECT_EQ(driver->Train(), nullptr);
	EXPECT_FALSE(driver->HasPendingThink());
}
