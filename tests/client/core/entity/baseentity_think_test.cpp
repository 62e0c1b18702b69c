// The client entity's think schedule and named think contexts.
#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "testglobals.h"

namespace
{
class CThinker : public C_BaseEntity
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
	CThinker entity;
	entity.ScheduleThink(0.1f);
	EXPECT_EQ(entity.GetNextThinkTick(), 7);
	EXPECT_FLOAT_EQ(entity.GetNextThinkTime(), 7 * 0.015f);
	entity.ScheduleThink(0.1f, "Blink");
	EXPECT_EQ(entity.GetNextThinkTick("blink"), -1) << "names compare exactly";
	EXPECT_EQ(entity.GetNextThinkTick("Blink"), 7);
	EXPECT_EQ(entity.GetEngineFlags() & EFL_NO_THINK_FUNCTION, 0);

	entity.ScheduleThink(-1.0f);
	EXPECT_EQ(entity.GetNextThinkTick(), -1);
	EXPECT_EQ(entity.GetEngineFlags() & EFL_NO_THINK_FUNCTION, 0) << "a context is still scheduled";
	entity.ScheduleThink(-1.0f, "Blink");
	EXPECT_NE(entity.GetEngineFlags() & EFL_NO_THINK_FUNCTION, 0);
	entity.ScheduleThink(0.5f, "Blink");
	EXPECT_EQ(entity.GetEngineFlags() & EFL_NO_THINK_FUNCTION, 0);
	EXPECT_FALSE(entity.GetThinkContexts().IsEmpty());
	EXPECT_EQ(entity.GetNextThinkTick("unknown"), -1);
	EXPECT_EQ(entity.GetLastThinkTick("unknown"), -1);
}

// A named function takes its context and, for a time other than 0, its
// schedule; without a name only the main function changes.
TEST(ClientThinkContexts, SetThinkContextStoresTheFunction)
{
	CScopedTestGlobals globals(gpGlobals);
	CThinker entity;
	const auto think = static_cast<C_BaseEntity::THINKPTR>(&CThinker::Think);
	EXPECT_EQ(entity.SetThinkContext(think, 0.0f, "Spin"), think);
	const int index = entity.FindThinkContext("Spin");
	ASSERT_EQ(index, 0);
	EXPECT_EQ(entity.AddThinkContext("Spin"), 0);
	EXPECT_EQ(entity.GetThinkContexts()[index].m_pfnThink, think);
	EXPECT_EQ(entity.GetNextThinkTick("Spin"), -1);
	entity.SetThinkContext(think, 0.3f, "Spin");
	EXPECT_EQ(entity.GetNextThinkTick("Spin"), 20);
	EXPECT_EQ(entity.GetThinkFunction(), nullptr);
	entity.SetThinkContext(think, 5.0f, nullptr);
	EXPECT_EQ(entity.GetThinkFunction(), think);
	EXPECT_EQ(entity.GetNextThinkTick(), -1) << "the main schedule is not set by it";
	entity.SetLastThinkTick(12, "Spin");
	EXPECT_EQ(entity.GetLastThinkTick("Spin"), 12);
	EXPECT_FLOAT_EQ(entity.GetLastThinkTime("Spin"), 12 * 0.015f);
}
