// The example entities: the model entity's toggle (on: flying, thinking;
// off: at rest) and its wandering, and the brush that slides away from what
// touches it.
#include <gtest/gtest.h>

#include "entitytest.h"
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
	entity->MoveThink();
	const Vector velocity = entity->CurrentAbsVelocity();
	EXPECT_NE(velocity, Vector(0.0f, 0.0f, 0.0f));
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
	EXPECT_EQ(entity->NextThinkTimeOrNever(), -1.0f);
}
} // namespace
