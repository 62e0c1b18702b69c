// The example entities: the model entity's toggle (on: flying, thinking;
// off: at rest) and its wandering, and the brush that slides away from what
// touches it.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "logictest.h"
#include "game_shared/entity/movekinds.h"
#include "server/core/io/entityoutput.h"
#include "server/mapents/exampleentities.h"

namespace
{
class ExampleEntitiesTest : public EntityTest<>
{
};

TEST_F(ExampleEntitiesTest, ToggleTwiceBringsTheModelEntityBackToRest)
{
	CMyModelEntity *entity = Make<CMyModelEntity>("my_model_entity");
	inputdata_t data{};
	entity->InputToggle(data);
	EXPECT_TRUE(entity->m_bActive);
	EXPECT_EQ(entity->m_MoveType, MOVETYPE_FLY);
	m_Engine.Globals().m_flCurTime += 0.05f;
	// Called directly, so the test does not depend on when the think is due.
	entity->MoveThink();
	const Vector velocity = entity->CurrentAbsVelocity();
	EXPECT_NE(velocity, Vector(0.0f, 0.0f, 0.0f));
	// The velocity is not predictable, so only its limits are checked: not at rest, and each
	// component within 64 either way.
	for (float v : {velocity.x, velocity.y, velocity.z})
	{
		EXPECT_GE(v, -64.0f);
		EXPECT_LE(v, 64.0f);
	}
	EXPECT_GE(entity->m_flNextChangeTime, m_Engine.Globals().m_flCurTime + 1.0f);
	entity->InputToggle(data);
	EXPECT_FALSE(entity->m_bActive);
	EXPECT_EQ(entity->m_MoveType, MOVETYPE_NONE);
	EXPECT_EQ(entity->CurrentAbsVelocity(), Vector(0.0f, 0.0f, 0.0f));
	// -1 means that no think is scheduled, so the entity cannot start moving again by itself.
	EXPECT_EQ(entity->NextThinkTimeOrNever(), -1.0f);
}
class MyLogicalEntityTest : public LogicTest
{
};

TEST_F(MyLogicalEntityTest, ThresholdTicksFireOnceAndStartAgain)
{
	struct Case
	{
		const char *threshold;
		int ticks;
		size_t fired;
	};
	// With threshold 3, seven ticks fire on the third and the sixth and leave one over. A
	// threshold of 0 or below fires on every tick: 0 gives two for two, -4 one for one.
	for (const Case &c : {Case{"3", 3, 1}, Case{"3", 7, 2}, Case{"0", 2, 2}, Case{"-4", 1, 1}})
	{
		CMyLogicalEntity *counter = MakeLogic<CMyLogicalEntity>("my_logical_entity", 0,
			{{"threshold", c.threshold}, {"OnThreshold", "probe,TakeString,hit,0,-1"}});
		for (int i = 0; i < c.ticks; ++i)
			Input(counter, "Tick");
		RunFor(0.015f);
		EXPECT_EQ(Log().size(), c.fired) << c.threshold << " x" << c.ticks;
		// Three ticks end exactly on the threshold, so the counter must have started again.
		if (c.ticks == 3)
		{
			EXPECT_EQ(counter->m_nCounter, 0);
		}
	}
}
} // namespace
