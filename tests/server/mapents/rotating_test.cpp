// Rotating brushes and conveyors: friction spin-up and spin-down, reversing,
// stopping exactly at the start angle, the running sound's pitch, hurting
// touches, and the conveyor's riders and networked speed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_shared/sound/soundvocabulary.h"
#include "movertest.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/mapents/rotating.h"

namespace
{
// Runs rotating brushes and conveyors tick by tick and checks their speed, angles, sounds and
// touches. Tests spawn a fan from map keys with Rotator, drive it with inputs and let StepsTo or
// RunUntil pass the time until it settles. Both waits are bounded, so a fan that never settles
// fails the checks after them instead of hanging the run.
class RotatingTest : public MoverTest
{
protected:
	void SetUp() override
	{
		MoverTest::SetUp();
		m_Model = BrushModel(Vector(-16, -16, -16), Vector(16, 16, 16));
		// Must be registered before a fan with the "message" key Fan.Run starts, as the entry is
		// what leads to fan.wav.
		m_Engine.AddSoundScript("Fan.Run", {"fan.wav"});
	}
	CFuncRotating *Rotator(const std::vector<std::pair<std::string, std::string>> &keys)
	{
		return Spawn<CFuncRotating>("func_rotating", "fan", keys, m_Model);
	}
	// Ticks until the speed is the target (at most 10 s); how many times it
	// changed on the way (the friction steps).
	int StepsTo(CFuncRotating *fan, float target)
	{
		int steps = 0;
		// The compare is exact, so the loop ends early only if the fan lands on the target itself;
		// a speed that merely came close would run to the limit.
		for (int tick = 0; tick < 700 && fan->m_flSpeed != target; ++tick)
		{
			const float before = fan->m_flSpeed;
			RunFor(0.015f);
			// The speed can stay the same for several ticks between friction steps, so changes are
			// counted and not ticks.
			steps += fan->m_flSpeed != before ? 1 : 0;
		}
		return steps;
	}
	// Ticks until the predicate holds (at most the seconds).
	template <class Predicate>
	void RunUntil(Predicate predicate, float limit)
	{
		const float start = Now();
		while (!predicate() && Now() - start < limit)
			RunFor(0.015f);
	}
	std::string m_Model;
};

// An entity that takes damage and keeps the hits.
class CHitTaker final : public CBaseEntity
{
public:
	// Takes no health and does not call the base class, so the victim outlives any number of hits.
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Hits.push_back(info.GetDamage());
		return 1;
	}
	std::vector<float> m_Hits;
};
} // namespace

TEST_F(RotatingTest, FrictionRotatorReachesFullSpeedInFiveOverFrictionStepsAndStopsInTen)
{
	struct Case
	{
		const char *friction;
		// At friction 100 the 200 degrees per second are reached in 5 steps, 40 a step on average,
		// and lost in 10, 20 a step. Half the friction doubles both counts.
		int up, down;
	} cases[] = {{"100", 5, 10}, {"50", 10, 20}};
	for (const Case &c : cases)
	{
		CFuncRotating *fan = Rotator({{"spawnflags", "16"}, {"fanfriction", c.friction}, {"maxspeed", "200"}});
		Input(fan, "Start");
		EXPECT_EQ(StepsTo(fan, 200.0f), c.up) << c.friction;
		EXPECT_FLOAT_EQ(fan->m_vecAngVelocity.y, 200.0f);
		Input(fan, "Stop");
		EXPECT_EQ(StepsTo(fan, 0.0f), c.down) << c.friction;
	}
}

TEST_F(RotatingTest, ReversingSpinsDownFirstThenUpTheOtherWay)
{
	CFuncRotating *fan = Rotator({{"spawnflags", "16"}, {"fanfriction", "100"}, {"maxspeed", "100"}});
	Input(fan, "Start");
	RunFor(1.0f);
	Input(fan, "Reverse");
	bool sawZero = false;
	float lowest = 100.0f;
	for (int i = 0; i < 200 && fan->m_flSpeed != -100.0f; ++i)
	{
		RunFor(0.015f);
		sawZero = sawZero || fan->m_flSpeed == 0.0f;
		lowest = std::min(lowest, fan->m_flSpeed);
		// sawZero is updated just before, so a tick at exactly 0 allows negative speeds from then
		// on. A step that jumped from 10 straight to -10 would fail here.
		EXPECT_FALSE(!sawZero && fan->m_flSpeed < 0.0f) << "turned the other way before stopping";
	}
	EXPECT_TRUE(sawZero);
	EXPECT_FLOAT_EQ(fan->m_flSpeed, -100.0f);
}

TEST_F(RotatingTest, StopAtStartPositionEndsExactlyAtTheStartAngle)
{
	for (const char *flags : {"0", "16"})
	{
		CFuncRotating *fan = Rotator({{"spawnflags", flags}, {"fanfriction", "20"}, {"maxspeed", "300"}});
		fan->AssignLocalAngles(QAngle(0, 30, 0));
		// Set by hand together with the angle, because moving the fan after its spawn does not by
		// itself say where it should come to rest.
		fan->m_angStart = QAngle(0, 30, 0);
		Input(fan, "Start");
		RunFor(3.0f);
		Input(fan, "StopAtStartPos");
		// Waits for the flag as well as the speed, so the stop has to be finished and not just
		// passing through zero. On a timeout the checks below fail.
		RunUntil([fan] { return fan->m_flSpeed == 0.0f && !fan->m_bStopAtStartPos; }, 30.0f);
		EXPECT_FLOAT_EQ(fan->m_flSpeed, 0.0f) << flags;
		// Compared exactly: at 300 degrees per second one tick of 0.015 s turns 4.5 degrees, so
		// the fan has to be set onto the angle rather than stop at the nearest tick.
		EXPECT_EQ(fan->GetLocalAngles(), QAngle(0, 30, 0)) << flags;
		EXPECT_EQ(fan->m_vecAngVelocity, QAngle(0, 0, 0)) << flags;
	}
}

TEST_F(RotatingTest, RunningSoundFollowsTheSpeedAndPlaysAtPitch99AtFullSpeed)
{
	CFuncRotating *fan = Rotator({{"message", "Fan.Run"}, {"Volume", "10"}, {"spawnflags", "128"}});
	EXPECT_FLOAT_EQ(fan->m_flAttenuation, 2.0f);
	// Drops whatever the spawn emitted, so that the indexes below count from Start.
	m_Engine.ClearSounds();
	Input(fan, "Start");
	// The script entry's own volume and pitch start it; the retune sets them.
	const auto &sounds = m_Engine.SoundsEmitted();
	ASSERT_EQ(sounds.size(), 2u);
	EXPECT_EQ(sounds[0].wave, "fan.wav");
	EXPECT_EQ(sounds[0].flags, 0);
	EXPECT_EQ(sounds[1].pitch, 99) << "100 is sent as 99";
	EXPECT_FLOAT_EQ(sounds[1].volume, 1.0f);
	// The change flags adjust the sound that is already playing instead of starting a second one.
	EXPECT_EQ(sounds[1].flags, SND_CHANGE_VOL | SND_CHANGE_PITCH);
	Input(fan, "SetSpeed", Float(0.5f));
	// The input takes a fraction of the maximum speed. Half speed halves the volume, but the pitch
	// only falls from 100 to 65.
	EXPECT_EQ(m_Engine.SoundsEmitted().back().pitch, 65);
	EXPECT_FLOAT_EQ(m_Engine.SoundsEmitted().back().volume, 0.5f);
	Input(fan, "Stop");
	ASSERT_EQ(m_Engine.SoundsStopped().size(), 1u);
	EXPECT_EQ(m_Engine.SoundsStopped()[0].wave, "fan.wav");
}

TEST_F(RotatingTest, HurtTouchDealsSpeedTimesATenthAndPushesAway)
{
	CFuncRotating *fan = Rotator({{"spawnflags", "32"}, {"maxspeed", "150"}});
	CHitTaker *victim = Make<CHitTaker>("info_target", "victim");
	victim->m_takedamage = 2;
	// Straight along y from the fan, so the push should show up in y alone.
	victim->SetAbsoluteOrigin(Vector(0, 50, 0));
	fan->HandleTouch(victim);
	// A touch at rest still reaches ApplyDamage, with a damage of 0, which is why the hit after
	// Start is at index 1.
	ASSERT_EQ(victim->m_Hits.size(), 1u);
	EXPECT_FLOAT_EQ(victim->m_Hits[0], 0.0f) << "at rest";
	EXPECT_EQ(victim->CurrentAbsVelocity(), Vector(0, 0, 0));

	Input(fan, "Start");
	fan->HandleTouch(victim);
	// 150 * 0.1 = 15. No tick passes after Start, so without friction the fan has its full speed
	// at once.
	EXPECT_FLOAT_EQ(victim->m_Hits[1], 15.0f);
	EXPECT_NEAR(victim->CurrentAbsVelocity().y, 15.0f, 1e-4f);
}

TEST_F(RotatingTest, ConveyorCarriesRidersUnlessNoPushAndNetworksItsSpeed)
{
	// Yaw 90 points along +y, and no speed key is given, so riders should move at the default 100
	// in y.
	CFuncConveyor *belt = Spawn<CFuncConveyor>("func_conveyor", "belt", {{"movedir", "0 90 0"}}, m_Model);
	EXPECT_TRUE(belt->m_fFlags & FL_CONVEYOR);
	EXPECT_FLOAT_EQ(belt->m_flConveyorSpeed, 100.0f);
	const Vector riders = belt->GetGroundVelocityForRiders();
	EXPECT_NEAR(riders.x, 0.0f, 1e-4f);
	EXPECT_NEAR(riders.y, 100.0f, 1e-4f);
	Input(belt, "ToggleDirection");
	EXPECT_FLOAT_EQ(belt->m_flConveyorSpeed, -100.0f);
	// The new speed replaces the reversed -100 with its own sign: the result is 40, not -40.
	Input(belt, "SetSpeed", Float(40.0f));
	EXPECT_FLOAT_EQ(belt->m_flSpeed, 40.0f);
	EXPECT_FLOAT_EQ(belt->m_flConveyorSpeed, 40.0f);

	CFuncConveyor *still = Spawn<CFuncConveyor>("func_conveyor", "still", {{"spawnflags", "1"}, {"speed", "70"}}, m_Model);
	// Without the flag riders are not carried, yet the networked speed is still set from the key.
	EXPECT_FALSE(still->m_fFlags & FL_CONVEYOR);
	EXPECT_FLOAT_EQ(still->m_flConveyorSpeed, 70.0f);
}
