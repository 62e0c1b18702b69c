/*
 * A timer set at 10 with a period of 2 must expire from just short of 12 and move only later, and
 * a stopwatch expires only once started.
 */
#include <gtest/gtest.h>

#include "game_shared/util/simtimer.h"

namespace
{
TEST(SimTimers, ExpireWithinAThousandthAndExtendOnlyLater)
{
	CSimTimer timer(2.0f);
	timer.Set(10.0f);
	EXPECT_FALSE(timer.Expired(11.99f));
	EXPECT_TRUE(timer.Expired(11.9995f));
	EXPECT_TRUE(timer.Expired(12.0f));
	timer.ExtendTo(11.0f);
	EXPECT_EQ(timer.NextTime(), 12.0f);
	timer.ExtendTo(13.0f);
	EXPECT_EQ(timer.NextTime(), 13.0f);
	CStopwatch watch(1.0f);
	EXPECT_FALSE(watch.Expired(100.0f));  // not running
	watch.Start(5.0f);
	EXPECT_TRUE(watch.Expired(6.0f));
}
} // namespace
