/*
 * Checks how the lead behaviour takes its goal, fills in distances, decides whether it may run and
 * picks schedules, together with the goal entities that drive it. A lead starts in one of two
 * ways: a test fills an argument record and passes it to the behaviour, or it fires Activate at a
 * goal entity, which finds its actor by name and becomes the behaviour's handler. Both ways look
 * up the target entity by name, so that entity has to exist before the lead starts. Warnings are
 * compared as captured text.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/ai/ai_behaviorhost.h"
#include "server/ai_behaviors/ai_behavior_lead.h"
#include "server/ai_behaviors/ai_goal_lead.h"
#include "server/core/gameinterface.h"
#include "spewcapture.h"
#include "tests/server/ai/npctest.h"

namespace
{
class CLeadNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Lead);
		return true;
	}
	CAI_LeadBehavior m_Lead;
};

class LeadTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		developer.SetIntValue(1);
	}
	CLeadNpc *Leader() { return MakeNpc<CLeadNpc>(Vector(0, 0, 0), 0.0f, "leader"); }
	// The actor name matches the NPC from Leader(), while "spot" must be created by the test
	// itself. Distances are passed as text so that they go through the same key parsing as map
	// data.
	CAI_LeadGoal *Goal(const char *lead, const char *retrieve)
	{
		CAI_LeadGoal *goal = Make<CAI_LeadGoal>("ai_goal_lead", "lead1");
		goal->ApplyKeyValue("Actor", "leader");
		goal->ApplyKeyValue("Goal", "spot");
		goal->ApplyKeyValue("LeadDistance", lead);
		goal->ApplyKeyValue("RetrieveDistance", retrieve);
		return goal;
	}
	static void Fire(CBaseEntity *entity, const char *input)
	{
		entity->ReceiveInput(input, nullptr, nullptr, variant_t(), 0);
	}
};

TEST_F(LeadTest, ZeroDistancesBecomeTheDefaultsAndAMissingGoalStartsNothing)
{
	CLeadNpc *npc = Leader();
	CBaseEntity *spot = Make<CBaseEntity>("info_target", "spot");
	spot->SetAbsoluteOrigin(Vector(400, 0, 0));
	spot->SetAbsoluteAngles(QAngle(0, 90, 0));
	AI_LeadArgs_t args;
	args.pszGoal = "nowhere";
	{
		CSpewCapture spew;
		npc->m_Lead.LeadPlayer(args);
		EXPECT_EQ(spew.Text(), "*** Warning! LeadPlayer() has a NULL Goal Ent\n");
	}
	// A failed lookup must leave no half-set goal behind.
	EXPECT_FALSE(npc->m_Lead.HasGoal());

	args.pszGoal = "spot";
	args.flags = AILF_USE_GOAL_FACING;
	ASSERT_TRUE(npc->m_Lead.SetGoal(args));
	EXPECT_EQ(npc->m_Lead.m_goal, Vector(400, 0, 0));
	EXPECT_FLOAT_EQ(npc->m_Lead.m_leaddistance, 64.0f);
	// Neither distance was set in the arguments: the lead distance becomes 64 and the retrieve
	// distance that plus 24, so 88.
	EXPECT_FLOAT_EQ(npc->m_Lead.m_retrievedistance, 88.0f);
	EXPECT_FLOAT_EQ(npc->m_Lead.m_goalyaw, 90.0f);
	EXPECT_FALSE(npc->m_Lead.m_hasspokenstart);

	args.flags = 0;
	// Only the lead distance is given now, so the retrieve distance follows it: 100 + 24 = 124.
	// The new goal replaces the old one without a stop in between.
	args.flLeadDistance = 100.0f;
	ASSERT_TRUE(npc->m_Lead.SetGoal(args));
	EXPECT_FLOAT_EQ(npc->m_Lead.m_retrievedistance, 124.0f);
	// Without the facing flag the entity's yaw of 90 is ignored, and -1 marks that no facing is
	// wanted.
	EXPECT_FLOAT_EQ(npc->m_Lead.m_goalyaw, -1.0f);
	npc->m_Lead.StopLeading();
	EXPECT_FALSE(npc->m_Lead.HasGoal());
}

TEST_F(LeadTest, OnlyASinglePlayerGameWithALivingPlayerIsLed)
{
	CLeadNpc *npc = Leader();
	Make<CBaseEntity>("info_target", "spot")->SetAbsoluteOrigin(Vector(400, 0, 0));
	AI_LeadArgs_t args;
	args.pszGoal = "spot";
	ASSERT_TRUE(npc->m_Lead.SetGoal(args));
	npc->m_NPCState = NPC_STATE_IDLE;
	EXPECT_FALSE(npc->m_Lead.WantsControl()) << "no player";
	CBasePlayer *player = MakePlayer(Vector(100, 0, 0));
	EXPECT_TRUE(npc->m_Lead.WantsControl());
	m_Engine.Globals().m_nMaxClients = 2;
	EXPECT_FALSE(npc->m_Lead.WantsControl());
	// Back to one client first, so that the player's life state is the only reason left for a
	// refusal.
	m_Engine.Globals().m_nMaxClients = 1;
	player->m_lifeState = 2;
	EXPECT_FALSE(npc->m_Lead.WantsControl());
}

TEST_F(LeadTest, TheGoalWarnsOfBadDistancesAndRaisesATooShortRetrieveDistance)
{
	// The bounds for a lead distance of 64 are 64 + 24 = 88 and 64 * 4 = 256. A retrieve distance
	// of 300 is over the upper one and is kept with a warning, 70 is under the lower one and is
	// raised to 88, and 100 lies between them and passes silently.
	struct Case
	{
		const char *lead;
		const char *retrieve;
		std::string warning;
		float retrieveUsed;
	} cases[] = {
		{"64", "300",
			"ai_goal_lead 'lead1': lead distance (64.00) * 4 is < retrieve distance (300.00). This will make the NPC "
			"act stupid. Either reduce the retrieve distance, or increase the lead distance.\n",
			300.0f},
		{"64", "70",
			"ai_goal_lead 'lead1': retrieve distance (70.00) < lead distance (64.00) + 24. Retrieve distance should be "
			"at least 24 greater than the lead distance, or NPC will ping-pong while retrieving.\n",
			88.0f},
		{"64", "100", "", 100.0f},
	};
	Make<CBaseEntity>("info_target", "spot")->SetAbsoluteOrigin(Vector(400, 0, 0));
	for (const Case &c : cases)
	{
		CLeadNpc *npc = Leader();
		CAI_LeadGoal *goal = Goal(c.lead, c.retrieve);
		// Capturing starts after the key values are applied, so the text holds only what
		// activation prints.
		CSpewCapture spew;
		Fire(goal, "Activate");
		EXPECT_EQ(spew.Text(SPEW_WARNING), c.warning) << c.retrieve;
		EXPECT_FLOAT_EQ(npc->m_Lead.m_retrievedistance, c.retrieveUsed) << c.retrieve;
		EXPECT_EQ(npc->m_Lead.GetHandler(), goal);
		Fire(goal, "Deactivate");
		EXPECT_FALSE(npc->m_Lead.HasGoal());
		// NPCs of earlier passes still exist. Without the new name the next goal's actor "leader"
		// would match them as well as the new NPC.
		npc->m_iName = MakePooledString("done");
	}
}

TEST_F(LeadTest, ConceptModifiersFallBackToThePostArrivalOneOnlyAfterArrival)
{
	CAI_LeadGoal *goal = Make<CAI_LeadGoal>("ai_goal_lead", "lead1");
	goal->ApplyKeyValue("SuccessConceptModifier", "mood:happy");
	goal->ApplyKeyValue("PostArrivalConceptModifier", "arrived:1");
	goal->ApplyKeyValue("StartConceptModifier", "");
	EXPECT_EQ(goal->GetConceptModifiers("TLK_LEAD_START"), nullptr);
	EXPECT_STREQ(goal->GetConceptModifiers("TLK_LEAD_SUCCESS"), "mood:happy");
	EXPECT_EQ(goal->GetConceptModifiers("tlk_lead_success"), nullptr) << "concepts compare case-sensitively";
	// Arrival is what opens the fallback: from here on a concept without a modifier of its own
	// gets "arrived:1", while the success concept keeps its own.
	goal->OnEvent(LBE_ARRIVAL);
	EXPECT_TRUE(goal->m_fArrived);
	EXPECT_STREQ(goal->GetConceptModifiers("TLK_LEAD_START"), "arrived:1");
	EXPECT_STREQ(goal->GetConceptModifiers("TLK_LEAD_SUCCESS"), "mood:happy");

	// The weapon goal answers for one more concept and still has to serve the keys it shares with
	// the plain lead goal.
	CAI_LeadGoal_Weapon *weapon = Make<CAI_LeadGoal_Weapon>("ai_goal_lead_weapon", "lead2");
	weapon->ApplyKeyValue("MissingWeaponConceptModifier", "weapon:none");
	weapon->ApplyKeyValue("SuccessConceptModifier", "mood:happy");
	EXPECT_STREQ(weapon->GetConceptModifiers("TLK_LEAD_MISSING_WEAPON"), "weapon:none");
	EXPECT_STREQ(weapon->GetConceptModifiers("TLK_LEAD_SUCCESS"), "mood:happy");
}

TEST_F(LeadTest, SetSuccessEndsTheLeadAtTheNextChoice)
{
	CLeadNpc *npc = Leader();
	Make<CBaseEntity>("info_target", "spot")->SetAbsoluteOrigin(Vector(400, 0, 0));
	CAI_LeadGoal *goal = Goal("64", "100");
	Fire(goal, "Activate");
	ASSERT_TRUE(npc->m_Lead.HasGoal());
	Fire(goal, "SetSuccess");
	// The input does not need a running NPC: its effect shows when a schedule is next chosen, so
	// the test asks for that choice itself.
	EXPECT_EQ(npc->m_Lead.SelectSchedule(), CAI_LeadBehavior::SCHED_LEAD_SUCCEED);
	{
		CSpewCapture spew;
		Fire(goal, "SetFailure");
		const std::string text = spew.Text();
		const std::string expected = "SetFailure unimplemented\n";
		// Sizes are unsigned. With a text shorter than expected the subtraction below would wrap
		// to a huge position and substr would throw, so the test stops here instead.
		ASSERT_GE(text.size(), expected.size());
		EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << "after the input's trace line";
	}
}

TEST_F(LeadTest, BeforeTheStartLineTheLeaderFetchesThePlayer)
{
	CLeadNpc *npc = Leader();
	Make<CBaseEntity>("info_target", "spot")->SetAbsoluteOrigin(Vector(400, 0, 0));
	AI_LeadArgs_t args;
	args.pszGoal = "spot";
	args.bGagLeader = true;
	ASSERT_TRUE(npc->m_Lead.SetGoal(args));
	// No player is made in this test, yet the unspoken start line is enough to choose retrieving.
	EXPECT_EQ(npc->m_Lead.SelectSchedule(), CAI_LeadBehavior::SCHED_LEAD_RETRIEVE);
	// A gagged leader says nothing, so its start stays unspoken.
	EXPECT_FALSE(npc->m_Lead.Speak("TLK_LEAD_START"));
	EXPECT_FALSE(npc->m_Lead.m_hasspokenstart);
}
} // namespace
