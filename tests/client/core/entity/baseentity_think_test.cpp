// The client entity's think schedule and named think contexts.
#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "testglobals.h"

namespace
{
class CClientThinker : public C_BaseEntity
{
public:
	void Think() {}
};
} // namespace

// Times become ticks (0.1 s at 0.015 s a tick: 6.67, tick 7); -1 is never.
// Scheduling never on the last schedule marks the entity as not thinking,
// any other time clears the mark.
TEST(ClientThinkContexts, TimesBecomeTicksAndTheNoThinkFlagFollowsTheSchedules)
{
	CScopedTestGlobals globals(gpGlobals);
	CClientThinker entity;
	entity.ScheduleThink(0.1f);
	EXPECT_EQ(entity.NextThinkTickOf(), 7);
	EXPECT_FLOAT_EQ(entity.NextThinkTimeOrNever(), 7 * 0.015f);
	entity.ScheduleThink(0.1f, "Blink");
	EXPECT_EQ(entity.NextThinkTickOf("blink"), -1) << "names compare exactly";
	EXPECT_EQ(entity.NextThinkTickOf("Blink"), 7);
	EXPECT_EQ(entity.GetEngineFlags() & EFL_NO_THINK_FUNCTION, 0);

	entity.ScheduleThink(-1.0f);
	EXPECT_EQ(entity.NextThinkTickOf(), -1);
	EXPECT_EQ(entity.GetEngineFlags() & EFL_NO_THINK_FUNCTION, 0) << "a context is still scheduled";
	entity.ScheduleThink(-1.0f, "Blink");
	EXPECT_NE(entity.GetEngineFlags() & EFL_NO_THINK_FUNCTION, 0);
	entity.ScheduleThink(0.5f, "Blink");
	EXPECT_EQ(entity.GetEngineFlags() & EFL_NO_THINK_FUNCTION, 0);
	EXPECT_FALSE(entity.GetThinkContexts().IsEmpty());
	EXPECT_EQ(entity.NextThinkTickOf("unknown"), -1);
	EXPECT_EQ(entity.LastThinkTickOf("unknown"), -1);
}

// A named function takes its context and, for a time other than 0, its
// schedule; without a name only the main function changes.
TEST(ClientThinkContexts, SetThinkContextStoresTheFunction)
{
	CScopedTestGlobals globals(gpGlobals);
	CClientThinker entity;
	const auto think = static_cast<C_BaseEntity::THINKPTR>(&CClientThinker::Think);
	EXPECT_EQ(entity.SetThinkContext(think, 0.0f, "Spin"), think);
	const int index = entity.FindThinkContext("Spin");
	ASSERT_EQ(index, 0);
	EXPECT_EQ(entity.AddThinkContext("Spin"), 0);
	EXPECT_EQ(entity.GetThinkContexts()[index].m_pfnThink, think);
	EXPECT_EQ(entity.NextThinkTickOf("Spin"), -1);
	entity.SetThinkContext(think, 0.3f, "Spin");
	EXPECT_EQ(entity.NextThinkTickOf("Spin"), 20);
	EXPECT_EQ(entity.GetThinkFunction(), nullptr);
	entity.SetThinkContext(think, 5.0f, nullptr);
	EXPECT_EQ(entity.GetThinkFunction(), think);
	EXPECT_EQ(entity.NextThinkTickOf(), -1) << "the main schedule is not set by it";
	entity.StampLastThink(index, 12 * 0.015f);
	EXPECT_EQ(entity.LastThinkTickOf("Spin"), 12);
	EXPECT_FLOAT_EQ(entity.LastThinkSeconds("Spin"), 12 * 0.015f);
}

// Context names differ by letter case: "Fire" and "fire" are two contexts,
// each found again by its own spelling, however often it is scheduled (the
// string pool keeps one spelling per name whatever its case).
TEST(ClientThinkContexts, NamesThatDifferInCaseAreTwoContexts)
{
	CScopedTestGlobals globals(gpGlobals);
	CClientThinker entity;
	entity.ScheduleThink(0.1f, "Fire");
	entity.ScheduleThink(0.2f, "fire");
	entity.ScheduleThink(0.3f, "fire");
	EXPECT_EQ(entity.GetThinkContexts().Count(), 2);
	EXPECT_EQ(entity.NextThinkTickOf("Fire"), 7);
	EXPECT_EQ(entity.NextThinkTickOf("fire"), 20);
}
