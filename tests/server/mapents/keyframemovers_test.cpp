// Keyframed movers: linking the chain, the segment times (distance or
// turn), stepping and turning back, and the velocities that stay zero.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "entitytest.h"
#include "server/mapents/keyframemovers.h"

namespace
{
// Builds short chains of keyframes from key values, activates them by hand and checks the links,
// segment times and mover state that follow. Frame makes and spawns one entity at its place, and
// Track wraps it for the track class. The tests activate the frames themselves once the whole
// chain exists, because NextKey holds only a name. The mover tests set m_flLocalTime and call
// RunMoveDone directly, so no simulation runs and the expected times are exact.
class KeyframeTest : public EntityTest<>
{
protected:
	template <class T>
	T *Frame(const char *classname, const char *name, const Vector &origin, const QAngle &angles,
		std::initializer_list<std::pair<const char *, const char *>> keys)
	{
		// The spawn comes last so that it sees the keys, origin and angles already set. Linking is
		// left to the caller.
		T *frame = Make<T>(classname, name);
		for (const auto &[key, value] : keys)
			frame->ApplyKeyValue(key, value);
		frame->AssignLocalOrigin(origin);
		frame->AssignLocalAngles(angles);
		frame->SpawnEntity();
		return frame;
	}
	// An empty next ends the chain. The speed is text because it goes in as a key value.
	CPathKeyFrame *Track(const char *name, const Vector &origin, const char *next, const char *speed = "10",
		const QAngle &angles = QAngle(0, 0, 0))
	{
		return Frame<CPathKeyFrame>("keyframe_track", name, origin, angles, {{"NextKey", next}, {"MoveSpeed", speed}});
	}
};
} // namespace

TEST_F(KeyframeTest, SegmentsAreTimedByDistanceOrByTheLargestTurn)
{
	struct Case
	{
		Vector nextOrigin;
		QAngle angles, nextAngles;
		const char *speed;
		// The expected time from a to b: 100 units at speed 10 take 10 s, and a turn of 180
		// degrees in place at 90 a second takes 2 s.
		float seconds;
	} cases[] = {
		{Vector(100, 0, 0), QAngle(0, 0, 0), QAngle(0, 0, 0), "10", 10.0f},
		{Vector(0, 0, 0), QAngle(0, 0, 0), QAngle(0, 180, 0), "90", 2.0f},
		// 0 - 90 = -90, brought to 270.
		{Vector(0, 0, 0), QAngle(0, 0, 0), QAngle(0, 90, 0), "90", 3.0f},
		{Vector(100, 0, 0), QAngle(0, 0, 0), QAngle(0, 0, 0), "0", 0.0f},   // no speed: not timed
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.seconds);
		CPathKeyFrame *first = Track("a", Vector(0, 0, 0), "b", c.speed, c.angles);
		CPathKeyFrame *second = Track("b", c.nextOrigin, "", c.speed, c.nextAngles);
		// Both frames exist before either is activated, so the name "b" can be found.
		first->ActivateOnLevelStart();
		second->ActivateOnLevelStart();
		EXPECT_EQ(first->KeyInDirection(1), second);
		// No key names the way back; the link from b to a comes from the activation.
		EXPECT_EQ(second->KeyInDirection(-1), first);
		EXPECT_EQ(first->KeyInDirection(0), first);
		EXPECT_FLOAT_EQ(first->m_flNextTime, c.seconds);
		// The next round uses the names a and b again, so these two must be gone first.
		m_Context.RemoveEntities();
	}
}

TEST_F(KeyframeTest, AMoverWithoutANextKeyStopsAtOnce)
{
	auto *mover = Frame<CBaseMoveBehavior>("move_keyframed", "mover", Vector(0, 0, 0), QAngle(0, 0, 0), {});
	mover->ActivateOnLevelStart();
	EXPECT_FALSE(mover->IsMovingNow());
	EXPECT_EQ(mover->m_iDirection, 0);
	EXPECT_EQ(mover->m_pTargetKeyFrame.Get(), nullptr);
}

TEST_F(KeyframeTest, AMoverRunsToTheEndTurnsBackAndKeepsZeroVelocity)
{
	auto *mover = Frame<CBaseMoveBehavior>("move_keyframed", "mover", Vector(0, 0, 0), QAngle(0, 0, 0),
		{{"NextKey", "k1"}, {"MoveSpeed", "10"}});
	CPathKeyFrame *k1 = Track("k1", Vector(100, 0, 0), "k2");
	CPathKeyFrame *k2 = Track("k2", Vector(100, 50, 0), "");
	k1->ActivateOnLevelStart();
	k2->ActivateOnLevelStart();
	// Starting at 1 and not 0 shows that the times count from the local time: 1 + 100 / 10 = 11.
	mover->m_flLocalTime = 1.0f;
	mover->ActivateOnLevelStart();
	ASSERT_TRUE(mover->IsMovingNow());
	EXPECT_EQ(mover->m_pTargetKeyFrame.Get(), k1);
	EXPECT_EQ(mover->m_pPreKeyFrame.Get(), mover) << "no key before the first: itself";
	EXPECT_EQ(mover->m_pPostKeyFrame.Get(), k2);
	EXPECT_FLOAT_EQ(mover->m_flAnimStartTime, 1.0f);
	EXPECT_FLOAT_EQ(mover->m_flAnimEndTime, 11.0f);
	// A share of the segment per second, not units per second: 1 / 10 s = 0.1.
	EXPECT_FLOAT_EQ(mover->m_flAverageSpeedAcrossFrame, 0.1f);
	EXPECT_FLOAT_EQ(mover->m_flMoveDoneTime, 11.0f);

	mover->m_flLocalTime = 11.0f;
	mover->RunMoveDone();
	EXPECT_EQ(mover->m_pCurrentKeyFrame.Get(), k1);
	EXPECT_EQ(mover->m_pTargetKeyFrame.Get(), k2);
	// From k1 to k2 it is 50 units at speed 10, so 5 s after 11.
	EXPECT_FLOAT_EQ(mover->m_flAnimEndTime, 16.0f);

	// At the end of the chain it turns back.
	mover->m_flLocalTime = 16.0f;
	// k2 has no next key, so the direction flips and the same 50 units are timed again: 16 + 5 =
	// 21.
	mover->RunMoveDone();
	EXPECT_EQ(mover->m_iDirection, -1);
	EXPECT_EQ(mover->m_pCurrentKeyFrame.Get(), k2);
	EXPECT_EQ(mover->m_pTargetKeyFrame.Get(), k1);
	EXPECT_FLOAT_EQ(mover->m_flAnimEndTime, 21.0f);
	// Nothing turns the timing into motion.
	EXPECT_EQ(mover->m_vecAbsVelocity, Vector(0, 0, 0));
	EXPECT_EQ(mover->m_vecAngVelocity, QAngle(0, 0, 0));
}

TEST_F(KeyframeTest, TurningBackHalfwayHeadsForTheFrameItLeftInTheTimeSpent)
{
	auto *mover = Frame<CBaseMoveBehavior>("move_keyframed", "mover", Vector(0, 0, 0), QAngle(0, 0, 0),
		{{"NextKey", "k1"}, {"MoveSpeed", "10"}});
	CPathKeyFrame *k1 = Track("k1", Vector(100, 0, 0), "");
	k1->ActivateOnLevelStart();
	mover->ActivateOnLevelStart();
	mover->m_flLocalTime = 4.0f;   // 4 of the segment's 10 s
	// Stopping keeps the 4 s already spent, which the start below uses.
	mover->StopMovingNow();
	EXPECT_FLOAT_EQ(mover->m_flTimeIntoFrame, 4.0f);
	EXPECT_EQ(mover->m_pCurrentKeyFrame.Get(), mover);

	ASSERT_TRUE(mover->StartMovingInDirection(-1));
	EXPECT_EQ(mover->m_pTargetKeyFrame.Get(), mover);
	// The two ends swap roles, and the way back takes the 4 s spent, not the 6 s that were left.
	EXPECT_EQ(mover->m_pCurrentKeyFrame.Get(), k1);
	EXPECT_FLOAT_EQ(mover->m_flAnimEndTime - mover->m_flLocalTime, 4.0f);
}
