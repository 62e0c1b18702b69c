// The characters' talk tokens: held for a line, free to their holder, and
// both given back when a new level loads.
#include <gtest/gtest.h>

#include "server/ai_behaviors/ai_talksemaphore.h"
#include "server/core/levellifecycle.h"
#include "tests/server/ai/npctest.h"

namespace
{
class TalkSemaphoreTest : public NpcTest
{
protected:
	void TearDown() override
	{
		g_AllyTalkSemaphore.Release();
		g_OtherTalkSemaphore.Release();
		NpcTest::TearDown();
	}
};

TEST_F(TalkSemaphoreTest, ATokenTakenLateOnOneLevelIsFreeOnTheNext)
{
	CAI_BaseNPC *speaker = MakeNpc(Vector(0, 0, 0), 0.0f);
	CAI_BaseNPC *other = MakeNpc(Vector(100, 0, 0), 0.0f);
	SetTime(600.0f);
	g_AllyTalkSemaphore.Acquire(5.0f, speaker);
	g_OtherTalkSemaphore.Acquire(5.0f, speaker);
	EXPECT_FALSE(g_OtherTalkSemaphore.IsAvailable(other));
	EXPECT_TRUE(g_OtherTalkSemaphore.IsAvailable(speaker)) << "always to its holder";

	// The next level's clock starts again; its load gives both tokens back.
	SetTime(1.0f);
	EXPECT_FALSE(g_AllyTalkSemaphore.IsAvailable(other)) << "held until 605 s";
	ASSERT_NE(g_LevelLifecycleServices.m_pfnResetTalkSemaphores, nullptr);
	g_LevelLifecycleServices.m_pfnResetTalkSemaphores();
	for (CAI_TalkSemaphore *token : {&g_AllyTalkSemaphore, &g_OtherTalkSemaphore})
	{
		EXPECT_TRUE(token->IsAvailable(other));
		EXPECT_EQ(token->m_flAvailableTime, 0.0f);
		EXPECT_FALSE(token->m_hHolder.IsValid());
	}
}
} // namespace
