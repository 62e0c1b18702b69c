// The toggling mover's timed moves: the shortest turn, turns that do not wrap
// round, and moves that can never arrive.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "entitytest.h"
#include "server/mapents/basetoggle.h"
#include "spewcapture.h"

namespace
{
class BaseToggleTest : public EntityTest<>
{
protected:
	// A clock that doesn't start at 0 keeps an end time from being mistaken for a duration.
	void SetUp() override { m_Engine.Globals().m_flCurTime = 5.0f; }
	// The time the move is due to end, from now.
	float MoveTime(CBaseToggle *mover, float before) { return mover->m_flMoveDoneTime - before; }
	// Reads the mover's own clock by scheduling a move of no length and taking its end time. Call
	// it before the move under test, because it overwrites the pending end time.
	float Now(CBaseToggle *mover)
	{
		mover->ScheduleMoveDone(0.0f);
		return mover->m_flMoveDoneTime;
	}
};
} // namespace

TEST_F(BaseToggleTest, TinyTurnLastsTheShortestTurnTime)
{
	CBaseToggle *mover = Make<CBaseToggle>("func_rotating");
	const float now = Now(mover);
	// 0.001 degrees at 100 per second would take 0.00001 s. The time is raised to 0.01 s and the
	// speed drops to 0.001 / 0.01 = 0.1, so the turn still ends on its angle.
	mover->RotateTo(QAngle(0, 0.001f, 0), 100.0f);
	EXPECT_FLOAT_EQ(MoveTime(mover, now), 0.01f);
	EXPECT_NEAR(mover->m_vecAngVelocity.y, 0.1f, 1e-4f);
}

TEST_F(BaseToggleTest, TurnsDoNotWrapRound)
{
	CBaseToggle *mover = Make<CBaseToggle>("func_rotating");
	mover->AssignLocalAngles(QAngle(0, 350, 0));
	const float now = Now(mover);
	mover->RotateTo(QAngle(0, 10, 0), 34.0f);
	// 340 degrees at 34 per second take 10 s.
	EXPECT_FLOAT_EQ(MoveTime(mover, now), 10.0f);
	EXPECT_FLOAT_EQ(mover->m_vecAngVelocity.y, -34.0f) << "350 to 10 turns back through 340 degrees";
}

TEST_F(BaseToggleTest, MovesThatNeverArriveEndAtOnce)
{
	// NaN is listed because it fails every ordered comparison, so a plain "speed <= 0" check would
	// let it through.
	for (float speed : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()})
	{
		CBaseToggle *mover = Make<CBaseToggle>("func_movelinear");
		CSpewCapture spew;
		mover->MoveLinearTo(Vector(100, 0, 0), speed);
		EXPECT_EQ(mover->GetLocalOrigin(), Vector(100, 0, 0)) << speed;
		// The mover is put at its goal at once, and -1 means no move end is pending.
		EXPECT_EQ(mover->m_flMoveDoneTime, -1.0f);
		mover->RotateTo(QAngle(0, 90, 0), speed);
		EXPECT_EQ(mover->GetLocalAngles(), QAngle(0, 90, 0)) << speed;
		EXPECT_EQ(mover->m_vecAngVelocity, QAngle(0, 0, 0));
		EXPECT_NE(spew.Text(SPEW_WARNING).find("MoveLinearTo at speed"), std::string::npos) << speed;
		EXPECT_NE(spew.Text(SPEW_WARNING).find("RotateTo at speed"), std::string::npos) << speed;
	}
}

TEST_F(BaseToggleTest, TypedKeysGoThroughTheKeyTextAndTheWaitIsTheActionDelay)
{
	CBaseToggle *door = Make<CBaseToggle>("func_door");
	EXPECT_TRUE(door->ApplyKeyValue("wait", "4"));
	EXPECT_FLOAT_EQ(door->GetActionDelay(), 4.0f);
	door->ApplyKeyValue("wait", "-1");
	EXPECT_FLOAT_EQ(door->GetActionDelay(), -1.0f) << "handed back unchanged";

	CBaseToggle *button = Make<CBaseToggle>("func_button");
	EXPECT_TRUE(button->ApplyKeyFloat("wait", 2.5f));
	EXPECT_FLOAT_EQ(button->m_flWait, 2.5f);
	// The vector arrives as the text of three numbers, and a key that holds one number reads just
	// the first.
	EXPECT_TRUE(button->ApplyKeyVector("lip", Vector(7.5f, 8, 9)));
	EXPECT_FLOAT_EQ(button->m_flLip, 7.5f) << "the first of the three numbers";
	EXPECT_TRUE(button->ApplyKeyFloat("Distance", 90.0f));
	EXPECT_FLOAT_EQ(button->m_flMoveDistance, 90.0f);

	// A plain entity, which has no wait, answers 0.
	EXPECT_FLOAT_EQ(Make<CBaseEntity>("info_target")->GetActionDelay(), 0.0f);
}

TEST_F(BaseToggleTest, LipWaitAndDistanceReadDecimalNumbersOnly)
{
	const struct
	{
		const char *key, *value;
		float number;
		bool reported;
	} cases[] = {
		{"distance", "90", 90.0f, false},
		{"wait", "-1", -1.0f, false},
		{"lip", " 7.5 8 9", 7.5f, false},
		{"distance", "info_target", 0.0f, true}, // no "inf" read from a word
		{"wait", "nan", 0.0f, true},
		{"lip", "infinity", 0.0f, true},
		{"distance", "0x5a", 0.0f, false}, // a leading 0, as every float key reads it
		{"wait", "", 0.0f, false},
		{"distance", "-1e39", -std::numeric_limits<float>::infinity(), true},
	};
	for (const auto &c : cases)
	{
		CSpewCapture capture;
		CBaseToggle *mover = Make<CBaseToggle>("func_door");
		// No case expects 1, so a key that left its field unwritten would fail even where 0 is
		// expected.
		mover->m_flMoveDistance = mover->m_flWait = mover->m_flLip = 1.0f;
		// True means the key was recognised, and that holds for bad values too.
		EXPECT_TRUE(mover->ApplyKeyValue(c.key, c.value));
		const float read = !strcmp(c.key, "distance") ? mover->m_flMoveDistance
			: !strcmp(c.key, "wait")					  ? mover->m_flWait
														  : mover->m_flLip;
		EXPECT_EQ(read, c.number) << c.key << " " << c.value;
		const std::string report = std::string("Map key \"") + c.key + "\" has a bad value \"" + c.value + "\"\n";
		// The whole text is compared, so an unexpected report fails the cases that should stay
		// silent.
		EXPECT_EQ(capture.DevText(), c.reported ? report : "") << c.key << " " << c.value;
	}
}
