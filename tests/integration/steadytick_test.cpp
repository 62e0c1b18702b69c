// A running round's steady tick allocates nothing: two players idle in a
// live capture-the-ghost round on test_ctg, their clients sending a command
// every tick; after a warm-up, 1,000 ticks (the host's per-tick work and the
// server library's think, movement, transmission and snapshots) make no
// heap allocation through the engine allocator. What a level or a round
// allocates once happens before the counted span: level start, the
// clients' connection and spawn, the first round's start and freeze end.
#include <gtest/gtest.h>

#include <string>

#include "allocationcounter.h"
#include "host/core/enginehost.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
class SteadyTick : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrsteadytick");
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_pHost->SetMaxClients(2));
		CSpewCapture spew;
		ASSERT_TRUE(m_pHost->StartMap("test_ctg"));
	}
};

TEST_F(SteadyTick, IdleRoundTicksAllocateNothing)
{
	// The first round starts 1,000 ticks after the level; both confirm their
	// loadouts and spawn; the freeze ends 1,000 ticks later. Then 100 more
	// ticks of warm-up.
	Play("exec ctg_teams\n"
		 "wait 1010\n"
		 "client_command 1 playerready\n"
		 "client_command 2 playerready\n"
		 "client_usercmd 1 count 3200\n"
		 "client_usercmd 2 count 3200\n"
		 "wait 1100\n");
	ASSERT_FALSE(HasFailure());
	const int start = m_pHost->GetGlobals().m_nTickCount;

	CSpewCapture spew;
	int allocations = 0;
	{
		CAllocationCounter counter;
		m_pHost->RunTicks(1000);
		allocations = counter.Count();
	}
	EXPECT_EQ(m_pHost->GetGlobals().m_nTickCount, start + 1000);
	EXPECT_EQ(allocations, 0);
}
} // namespace

namespace
{
// "host_tickstats" reports the level's ticks: as many as ran since it started.
TEST_F(SteadyTick, TickStatsCountTheLevelsTicks)
{
	m_pHost->RunTicks(25);
	const std::string first = Run("host_tickstats\n");
	EXPECT_NE(first.find("tick cost: median "), std::string::npos) << first;
	EXPECT_NE(first.find(" us over 25 ticks\n"), std::string::npos) << first;

	// A new level starts the count again.
	{
		CSpewCapture spew;
		ASSERT_TRUE(m_pHost->StartMap("test_ctg"));
	}
	m_pHost->RunTicks(3);
	const std::string second = Run("host_tickstats\n");
	EXPECT_NE(second.find(" us over 3 ticks\n"), std::string::npos) << second;
}
} // namespace
