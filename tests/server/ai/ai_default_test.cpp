/*
 * Checks the numbering, definitions and fallbacks of the schedules a plain CAI_BaseNPC starts
 * with, and the numbers of shared activities. No test loads a schedule itself: the definitions
 * must be in place once the fixture is built. Ids come in two forms, a small local number and a
 * global one, which is 1000000000 plus the local number for these base entries. The activity test
 * at the end needs neither level nor entity.
 */
#include <gtest/gtest.h>

#include "ailevel.h"
#include "entitytest.h"
#include "server/ai/ai_basenpc.h"
#include "game_shared/animation/activityregistry.h"
#include "server/ai/ai_namespaces.h"
#include "spewcapture.h"

namespace
{
class DefaultSchedulesTest : public EntityTest<>
{
protected:
	// Built after the EntityTest base and destroyed before it, with a new one for each test.
	CAILevel m_Level;
};

TEST_F(DefaultSchedulesTest, TheBaseIdsAreTheLevelsFirst)
{
	CAI_BaseNPC *npc = Make<CAI_BaseNPC>("npc_test");
	// SCHED_IDLE_STAND is 1 locally, so its global id is 1000000000 + 1.
	EXPECT_EQ(ScheduleIdOfName("SCHED_IDLE_STAND"), 1000000001);
	EXPECT_EQ(npc->ScheduleIdToGlobal(SCHED_IDLE_STAND), 1000000001);
	EXPECT_EQ(npc->ScheduleIdToLocal(1000000001), SCHED_IDLE_STAND);
	// An id already in global form passes through unchanged, and so does -1 in both directions.
	EXPECT_EQ(npc->ScheduleIdToGlobal(1000000005), 1000000005);
	EXPECT_EQ(npc->ScheduleIdToGlobal(-1), -1);
	EXPECT_EQ(npc->ScheduleIdToLocal(-1), -1);
	EXPECT_EQ(TaskIdOfName("TASK_GET_PATH_TO_INTERACTION_PARTNER"), 1000000146);
	EXPECT_EQ(ConditionIdOfName("COND_NONE"), 1000000000);
	EXPECT_EQ(SquadSlotIdOfName("SQUAD_SLOT_SPECIAL_ATTACK"), 1000000007);
	// The local task number 144 has no name though 146 is in use, so the numbering has gaps. An
	// unnamed task gives a null pointer, while the condition -1 below gives the text "<<null>>".
	EXPECT_EQ(npc->TaskIdName(144), nullptr);
	EXPECT_STREQ(npc->TaskIdName(TASK_WAIT), "TASK_WAIT");
	EXPECT_STREQ(npc->ConditionIdName(-1), "<<null>>");
	EXPECT_STREQ(npc->ConditionIdName(COND_NEW_ENEMY), "COND_NEW_ENEMY");

	// Without a schedule only SCHED_NONE, in either form, is current.
	EXPECT_TRUE(npc->IsCurrentSchedule(SCHED_NONE));
	EXPECT_TRUE(npc->IsCurrentSchedule(1000000000));
	EXPECT_FALSE(npc->IsCurrentSchedule(SCHED_IDLE_STAND));
}

TEST_F(DefaultSchedulesTest, EveryDefaultDefinitionIsLoaded)
{
	CAI_BaseNPC *npc = Make<CAI_BaseNPC>("npc_test");
	int loaded = 0;
	for (int type = SCHED_IDLE_STAND; type < LAST_SHARED_SCHEDULE; ++type)
	{
		// What this type yields depends on the NPC's scripted sequence, so it is left out of the
		// lookup and of the count.
		if (type == SCHED_AISCRIPT)
			continue;
		CAI_Schedule *schedule = npc->LookupSchedule(type);
		ASSERT_NE(schedule, nullptr) << type;
		EXPECT_EQ(schedule->GetId(), 1000000000 + type);
		++loaded;
	}
	// The exact count catches a type dropped from the range, which the loop alone would pass over.
	// Adding or removing a shared schedule means changing it.
	EXPECT_EQ(loaded, 85);
	// The flag is static, so it would hold for every NPC, not just this one.
	EXPECT_FALSE(CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI);

	// The combat-sound schedule switches at once and is never interrupted;
	// the scene schedule names itself for failure and as its successor.
	CAI_Schedule *react = npc->LookupSchedule(SCHED_ALERT_REACT_TO_COMBAT_SOUND);
	ASSERT_EQ(react->NumTasks(), 1);
	EXPECT_EQ(react->GetTaskList()[0].iTask, TASK_SET_SCHEDULE);
	// Task data is a float, so it carries the local number. A global id would not survive:
	// 1000000001 rounds to 1000000000 as a float.
	EXPECT_EQ(react->GetTaskList()[0].flTaskData, static_cast<float>(SCHED_ALERT_FACE_BESTSOUND));
	EXPECT_TRUE(react->InterruptMask().IsAllClear());
	CAI_Schedule *scene = npc->LookupSchedule(SCHED_SCENE_GENERIC);
	EXPECT_EQ(scene->GetTaskList()[0].flTaskData, static_cast<float>(SCHED_SCENE_GENERIC));
	EXPECT_EQ(scene->GetTaskList()[scene->NumTasks() - 1].flTaskData, static_cast<float>(SCHED_SCENE_GENERIC));

	// A second start loads nothing while schedules are held.
	CSpewCapture spew;
	EXPECT_TRUE(CAI_BaseNPC::InitDefaultSchedules());
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(DefaultSchedulesTest, ScheduleTypesAdaptToTheStateAndFallBackToIdleStand)
{
	CAI_BaseNPC *npc = Make<CAI_BaseNPC>("npc_test");
	const struct
	{
		int state;
		int adapted;
	} cases[] = {{NPC_STATE_IDLE, SCHED_IDLE_WALK}, {NPC_STATE_ALERT, SCHED_ALERT_WALK},
		{NPC_STATE_COMBAT, SCHED_COMBAT_WALK}};
	for (const auto &c : cases)
	{
		npc->m_NPCState = c.state;
		// The same type is asked for each time and only the state differs. Comparing pointers
		// works because a lookup returns the one shared definition.
		EXPECT_EQ(npc->GetScheduleOfType(SCHED_IDLE_WALK), npc->LookupSchedule(c.adapted)) << c.state;
	}

	CSpewCapture spew;
	EXPECT_EQ(npc->GetScheduleOfType(SCHED_NONE), npc->LookupSchedule(SCHED_IDLE_STAND));
	EXPECT_NE(spew.Text().find("GetScheduleOfType(): No CASE for Schedule Type 0!\n"), std::string::npos);
	// Emptied so that the next search sees only what the second fallback prints.
	spew.Clear();
	// No scripted sequence: the script has failed.
	EXPECT_EQ(npc->GetScheduleOfType(SCHED_AISCRIPT), npc->LookupSchedule(SCHED_IDLE_STAND));
	EXPECT_NE(spew.Text().find("Script failed for "), std::string::npos);
}
// Ties each activity constant to its name in the shared list. An entry inserted or removed on one
// side only shifts the later numbers, and their names stop matching.
TEST(NpcActivityNumbersTest, EachIsItsPositionInTheSharedActivityList)
{
	const struct
	{
		int number;
		const char *name;
	} activities[] = {
		{ACT_IDLE, "ACT_IDLE"},
		{ACT_TRANSITION, "ACT_TRANSITION"},
		{ACT_COVER, "ACT_COVER"},
		{ACT_COVER_MED, "ACT_COVER_MED"},
		{ACT_COVER_LOW, "ACT_COVER_LOW"},
		{ACT_WALK, "ACT_WALK"},
		{ACT_WALK_AIM, "ACT_WALK_AIM"},
		{ACT_RUN, "ACT_RUN"},
		{ACT_RUN_AIM, "ACT_RUN_AIM"},
		{ACT_RUN_PROTECTED, "ACT_RUN_PROTECTED"},
		{ACT_SCRIPT_CUSTOM_MOVE, "ACT_SCRIPT_CUSTOM_MOVE"},
		{ACT_RANGE_ATTACK1, "ACT_RANGE_ATTACK1"},
		{ACT_RANGE_ATTACK2, "ACT_RANGE_ATTACK2"},
		{ACT_RANGE_ATTACK1_LOW, "ACT_RANGE_ATTACK1_LOW"},
		{ACT_DIESIMPLE, "ACT_DIESIMPLE"},
		{ACT_FLY, "ACT_FLY"},
		{ACT_GLIDE, "ACT_GLIDE"},
		{ACT_JUMP, "ACT_JUMP"},
		{ACT_LAND, "ACT_LAND"},
		{ACT_CLIMB_UP, "ACT_CLIMB_UP"},
		{ACT_CLIMB_DOWN, "ACT_CLIMB_DOWN"},
		{ACT_CLIMB_DISMOUNT, "ACT_CLIMB_DISMOUNT"},
		{ACT_TURN_LEFT, "ACT_TURN_LEFT"},
		{ACT_TURN_RIGHT, "ACT_TURN_RIGHT"},
		{ACT_CROUCHIDLE, "ACT_CROUCHIDLE"},
		{ACT_MELEE_ATTACK1, "ACT_MELEE_ATTACK1"},
		{ACT_MELEE_ATTACK2, "ACT_MELEE_ATTACK2"},
		{ACT_RELOAD, "ACT_RELOAD"},
		{ACT_RELOAD_LOW, "ACT_RELOAD_LOW"},
		{ACT_ARM, "ACT_ARM"},
		{ACT_DISARM, "ACT_DISARM"},
		{ACT_PICKUP_GROUND, "ACT_PICKUP_GROUND"},
		{ACT_PICKUP_RACK, "ACT_PICKUP_RACK"},
		{ACT_IDLE_ANGRY, "ACT_IDLE_ANGRY"},
		{ACT_SPECIAL_ATTACK1, "ACT_SPECIAL_ATTACK1"},
		{ACT_SPECIAL_ATTACK2, "ACT_SPECIAL_ATTACK2"},
		{ACT_VICTORY_DANCE, "ACT_VICTORY_DANCE"},
		{ACT_180_LEFT, "ACT_180_LEFT"},
		{ACT_90_LEFT, "ACT_90_LEFT"},
		{ACT_90_RIGHT, "ACT_90_RIGHT"},
		{ACT_DO_NOT_DISTURB, "ACT_DO_NOT_DISTURB"},
		{ACT_COVER_PISTOL_LOW, "ACT_COVER_PISTOL_LOW"},
		{ACT_COVER_SMG1_LOW, "ACT_COVER_SMG1_LOW"},
		{ACT_RELOAD_SMG1_LOW, "ACT_RELOAD_SMG1_LOW"},
	};
	for (const auto &activity : activities)
	{
		const char *shared = SharedActivityName(activity.number);
		// A number without a name becomes "(none)", which equals no expected name, so the failure
		// shows readable text.
		EXPECT_STREQ(shared ? shared : "(none)", activity.name);
	}
}
} // namespace
