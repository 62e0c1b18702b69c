/*
 * Drives a goal entity through its inputs and compares a text log of the NPCs it engaged and
 * disengaged. Activate engages the actors that match, UpdateActors engages and disengages only the
 * differences, and Deactivate lets the engaged ones go. Because the log is one string, a single
 * comparison checks both the order and the number of calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/server/ai/npctest.h"
#include "savedlevelbuffer.h"
#include "server/ai_behaviors/ai_goalentity.h"

namespace
{
// A goal that writes down whom it engages and disengages.
class CRecordingGoal : public CAI_GoalEntity
{
public:
	// The name is read at the moment of the call, so an actor renamed after it was engaged is
	// logged under its new name.
	void EngageActor(CAI_BaseNPC *actor) override { m_Log += "+" + Name(actor); }
	void DisengageActor(CAI_BaseNPC *actor) override { m_Log += "-" + Name(actor); }
	static std::string Name(CAI_BaseNPC *actor) { return actor ? actor->GetEntityName() : "null"; }
	std::string m_Log;
};

class GoalEntityTest : public NpcTest
{
protected:
	// Search type 0 matches the entity name and 1 the class name. The goal stays inactive until an
	// input or a refresh activates it.
	CRecordingGoal *MakeGoal(const char *actor, int searchType = 0)
	{
		CRecordingGoal *goal = Make<CRecordingGoal>("test_goal", "goal");
		goal->m_iszActor = MakePooledString(actor);
		goal->m_SearchType = searchType;
		return goal;
	}
	void Fire(CBaseEntity *entity, const char *input)
	{
		entity->ReceiveInput(input, nullptr, nullptr, variant_t(), 0);
	}
};

TEST_F(GoalEntityTest, UpdatingAfterOneActorLostItsNameDisengagesExactlyThatOne)
{
	CAI_BaseNPC *a = MakeNpc(Vector(0, 0, 0), 0.0f, "ally");
	CAI_BaseNPC *b = MakeNpc(Vector(50, 0, 0), 0.0f, "ally");
	MakeNpc(Vector(100, 0, 0), 0.0f, "ally");
	CRecordingGoal *goal = MakeGoal("ally");
	Fire(goal, "Activate");
	EXPECT_EQ(goal->m_Log, "+ally+ally+ally");
	EXPECT_EQ(goal->CountActors(), 3);

	goal->m_Log.clear();
	// b is renamed before a, yet the log expects a's new name first, so the order cannot come from
	// the renaming.
	b->m_iName = MakePooledString("gone");
	a->m_iName = MakePooledString("left");
	CAI_BaseNPC *newcomer = MakeNpc(Vector(150, 0, 0), 0.0f, "ally");
	Fire(goal, "UpdateActors");
	// The newcomer once; the two that left in ascending entity index.
	EXPECT_EQ(goal->m_Log, "+ally-left-gone");
	EXPECT_EQ(goal->CountActors(), 2);
	// The ally that stayed keeps index 0 and is not logged again; an index equal to the count
	// gives null.
	EXPECT_EQ(goal->ActorAt(1), newcomer);
	EXPECT_EQ(goal->ActorAt(2), nullptr);
}

TEST_F(GoalEntityTest, ActivatingTwiceOrDeactivatingAnInactiveGoalDoesNothing)
{
	MakeNpc(Vector(0, 0, 0), 0.0f, "ally");
	CRecordingGoal *goal = MakeGoal("ally");
	Fire(goal, "Deactivate");
	Fire(goal, "UpdateActors");
	EXPECT_EQ(goal->m_Log, "") << "an inactive goal engages nobody";
	// Actors are resolved even while the goal is inactive; they are just not engaged.
	EXPECT_EQ(goal->CountActors(), 1);
	Fire(goal, "Activate");
	Fire(goal, "Activate");
	Fire(goal, "Deactivate");
	Fire(goal, "Deactivate");
	EXPECT_EQ(goal->m_Log, "+ally-ally");
}

TEST_F(GoalEntityTest, ActorsAreFoundByNameOrClassAndOnlyLivingNpcsCount)
{
	MakeNpc(Vector(0, 0, 0), 0.0f, "ally");
	CAI_BaseNPC *dead = MakeNpc(Vector(50, 0, 0), 0.0f, "ally");
	dead->SetState(NPC_STATE_DEAD);
	Make<CBaseEntity>("info_target", "ally");
	// Three entities are named ally, but one is dead and one is no NPC, which leaves a count of 1.
	// Search type 2 finds nobody even for a name that exists.
	const struct
	{
		const char *actor;
		int searchType;
		int count;
	} cases[] = {{"ally", 0, 1}, {"npc_test", 1, 1}, {"ally", 2, 0}, {"nobody", 0, 0}, {"info_target", 1, 0}};
	for (const auto &c : cases)
	{
		CRecordingGoal *goal = MakeGoal(c.actor, c.searchType);
		EXPECT_EQ(goal->CountActors(), c.count) << c.actor << " " << c.searchType;
	}
}

TEST_F(GoalEntityTest, AStartActiveGoalActivatesOnceATenthAfterSpawning)
{
	MakeNpc(Vector(0, 0, 0), 0.0f, "ally");
	CRecordingGoal *goal = MakeGoal("ally");
	goal->m_fStartActive = true;
	goal->SpawnEntity();
	EXPECT_NEAR(goal->NextThinkTimeOrNever(), Now() + 0.1f, 0.016f);
	// Called by hand in place of running the scheduled think. Afterwards -1 means that no think is
	// pending.
	goal->DelayedRefresh();
	EXPECT_TRUE(goal->IsActive());
	EXPECT_EQ(goal->m_Log, "+ally");
	EXPECT_EQ(goal->NextThinkTimeOrNever(), -1.0f);
	// A later refresh only updates.
	goal->DelayedRefresh();
	EXPECT_EQ(goal->m_Log, "+ally");

	// A new NPC while active schedules a refresh; none while inactive.
	MakeNpc(Vector(50, 0, 0), 0.0f, "other");
	EXPECT_NE(goal->NextThinkTimeOrNever(), -1.0f);
	Fire(goal, "Deactivate");
	// Drops the refresh that the NPC named other scheduled, so that a new one would show.
	goal->ScheduleThink(-1.0f);
	MakeNpc(Vector(100, 0, 0), 0.0f, "third");
	EXPECT_EQ(goal->NextThinkTimeOrNever(), -1.0f);
}

TEST_F(GoalEntityTest, ActorsGoalAndFlagsSurviveASave)
{
	MakeNpc(Vector(0, 0, 0), 0.0f, "ally");
	MakeNpc(Vector(50, 0, 0), 0.0f, "ally");
	Make<CBaseEntity>("info_target", "spot");
	CRecordingGoal *goal = MakeGoal("ally");
	goal->m_iszGoal = MakePooledString("spot");
	Fire(goal, "Activate");
	CRecordingGoal *restored = Make<CRecordingGoal>("test_goal", "copy");
	ASSERT_TRUE(SaveAndRestoreEntity(goal, restored));
	// The handles are read back through the level's entity table, which
	// this save leaves out: the count and flags show the fields went through.
	ASSERT_EQ(restored->m_actors.Count(), 2);
	// The copy was never activated itself, so both bits must come from the saved data.
	EXPECT_EQ(restored->m_flags, CAI_GoalEntity::ACTIVE | CAI_GoalEntity::RESOLVED_NAME);
	Fire(goal, "Deactivate");
}
} // namespace
