/*
 * Drives a CAI_ScriptConditions entity through key values, inputs and direct calls, and checks
 * which outputs it fires and when. Conditions() wires three outputs to one recorder entity, each
 * with its own word. ThinkAt() sets the clock, runs one evaluation, delivers the queued events and
 * returns the words received. The queue has to be serviced before the recorder is read, since
 * outputs arrive through it. Tests of single conditions skip the outputs and call an evaluator
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iotestentity.h"
#include "server/ai_behaviors/ai_scriptconditions.h"
#include "server/core/gameinterface.h"
#include "spewcapture.h"
#include "tests/server/ai/npctest.h"

namespace
{
class ScriptConditionsTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		developer.SetIntValue(1);
		m_Recorder = Make<CIoTestEntity>("info_target", "recorder");
	}
	CAI_ScriptConditions *Conditions(std::vector<std::pair<const char *, const char *>> keys)
	{
		CAI_ScriptConditions *conditions = Make<CAI_ScriptConditions>("ai_script_conditions", "cond");
		// The parts are target, input, parameter, delay and number of firings, where -1 means
		// without limit. The parameter is the word that later tells the outputs apart.
		conditions->ApplyKeyValue("OnConditionsSatisfied", "recorder,TakeString,satisfied,0,-1");
		conditions->ApplyKeyValue("OnConditionsTimeout", "recorder,TakeString,timeout,0,-1");
		conditions->ApplyKeyValue("NoValidActors", "recorder,TakeString,novalid,0,-1");
		// The keys of the test go in before the entity spawns, as they would from a map, so
		// spawning sees the final settings.
		for (const auto &[key, value] : keys)
			conditions->ApplyKeyValue(key, value);
		conditions->SpawnEntity();
		return conditions;
	}
	// Thinks at the time and returns what the outputs delivered.
	std::string ThinkAt(CAI_ScriptConditions *conditions, float time)
	{
		SetTime(time);
		// Called directly, so a test chooses the moments of evaluation itself and does not depend
		// on the entity's own think times.
		conditions->EvaluationThink();
		ServiceEntityEventQueue();
		std::string fired;
		for (const CIoTestEntity::Received &received : m_Recorder->m_Received)
		{
			// String() may give null, from which a std::string must not be built.
			const char *text = received.value.String();
			fired += std::string(text ? text : "") + " ";
		}
		// Emptied so that each call returns only what its own think caused.
		m_Recorder->m_Received.clear();
		return fired;
	}
	static void Fire(CBaseEntity *entity, const char *input)
	{
		entity->ReceiveInput(input, nullptr, nullptr, variant_t(), 0);
	}
	CIoTestEntity *m_Recorder = nullptr;
};

TEST_F(ScriptConditionsTest, OneFailingThinkRestartsTheRequiredTime)
{
	SetTime(10.0f);
	// Time runs from 10, so two unbroken seconds would end at 12. The failing think at 11 starts
	// them again, which moves the end to 13: nothing fires at 12.5, and the output comes at 13.
	CAI_ScriptConditions *conditions = Conditions({{"RequiredTime", "2"}, {"StartDisabled", "0"}});
	conditions->ActivateOnLevelStart();
	ASSERT_EQ(conditions->m_ElementList.Count(), 1);
	EXPECT_EQ(ThinkAt(conditions, 10.25f), "");
	conditions->m_fPlayerBlockingActor = 1;   // asks for a test that never passes
	EXPECT_EQ(ThinkAt(conditions, 11.0f), "");
	// With 2 the condition no longer stands in the way, and the count can run again.
	conditions->m_fPlayerBlockingActor = 2;
	EXPECT_EQ(ThinkAt(conditions, 12.5f), "") << "12 would have ended the first two seconds";
	EXPECT_EQ(ThinkAt(conditions, 13.0f), "satisfied ");
	// Being satisfied ends the watch: the entity disables itself and its list is emptied.
	EXPECT_TRUE(conditions->m_fDisabled);
	EXPECT_EQ(conditions->m_ElementList.Count(), 0);
}

TEST_F(ScriptConditionsTest, TimeoutsCountOnlyWithAMinimumAboveZero)
{
	struct Case
	{
		const char *minimum;
		const char *maximum;
		std::string at3;
	} cases[] = {{"0", "5", ""}, {"1", "0", "timeout "}, {"1", "2", "timeout "}};
	for (const Case &c : cases)
	{
		SetTime(0.0f);
		// PlayerBlockingActor 1 keeps the conditions from ever being satisfied here, so a timeout
		// is the only output that can come.
		CAI_ScriptConditions *conditions = Conditions(
			{{"MinTimeout", c.minimum}, {"MaxTimeout", c.maximum}, {"PlayerBlockingActor", "1"}});
		Fire(conditions, "Enable");
		// Half a second lies below the smallest minimum that counts, 1. In the rows that time out,
		// 3 lies beyond both values, so the result does not hang on where between them the timeout
		// falls.
		EXPECT_EQ(ThinkAt(conditions, 0.5f), "") << c.minimum << " " << c.maximum;
		EXPECT_EQ(ThinkAt(conditions, 3.0f), c.at3) << c.minimum << " " << c.maximum;
		Fire(conditions, "Disable");
	}
}

TEST_F(ScriptConditionsTest, DisableThenEnableWithoutAnActorWatchesTwiceAndFiresForEach)
{
	CAI_ScriptConditions *conditions = Conditions({});
	Fire(conditions, "Enable");
	Fire(conditions, "Disable");
	EXPECT_EQ(conditions->m_ElementList.Count(), 1) << "the list is kept";
	// Enabling adds an element without looking for the one kept from before. Both are then
	// evaluated in the same think and each fires the output, hence the word twice.
	Fire(conditions, "Enable");
	EXPECT_EQ(conditions->m_ElementList.Count(), 2);
	EXPECT_EQ(ThinkAt(conditions, Now() + 0.25f), "satisfied satisfied ");
}

TEST_F(ScriptConditionsTest, AMissingActorIsReportedAndStopsTheEvaluation)
{
	CAI_ScriptConditions *conditions = Conditions({{"Actor", "nobody"}});
	CSpewCapture spew;
	Fire(conditions, "Enable");
	ServiceEntityEventQueue();
	// Between the traces of the input and the output it fires.
	EXPECT_NE(spew.Text().find("\nWarning: Spawning AI script conditions (cond) associated with an non-existant NPC\n"),
		std::string::npos);
	// Exactly one event arrives, so the failed start fires NoValidActors and neither of the other
	// outputs.
	ASSERT_EQ(m_Recorder->m_Received.size(), 1u);
	EXPECT_STREQ(m_Recorder->m_Received[0].value.String(), "novalid");
	EXPECT_TRUE(conditions->m_fDisabled);
}

TEST_F(ScriptConditionsTest, ProximityAndStateTestsFollowTheirSettings)
{
	CAI_BaseNPC *actor = MakeNpc(Vector(0, 0, 0), 0.0f, "actor");
	CBasePlayer *player = MakePlayer(Vector(99, 0, 0));
	struct Case
	{
		float distance;
		float playerX;
		// The sign picks the side. 100 passes only nearer than 100, -100 passes at 100 or beyond,
		// and 0 passes at any distance. At exactly 100 the positive setting fails and the negative
		// one passes.
		bool passes;
	} proximity[] = {{100, 99, true}, {100, 100, false}, {-100, 99, false}, {-100, 100, true}, {0, 5000, true}};
	for (const Case &c : proximity)
	{
		CAI_ProxTester tester;
		tester.Init(c.distance);
		// The actor stands at the origin, so the x of the player is the distance between them.
		player->SetAbsoluteOrigin(Vector(c.playerX, 0, 0));
		EXPECT_EQ(tester.Check(player, actor), c.passes) << c.distance << " " << c.playerX;
	}

	CAI_ScriptConditions *conditions = Conditions({{"MinimumState", "1"}, {"MaximumState", "2"}});
	struct StateCase
	{
		int state;
		int scriptStatus;
		// The limits 1 and 2 admit idle and alert but not combat. For an actor in the script state
		// the script status decides instead: 1 lets it pass and 0 does not.
		bool passes;
	} states[] = {{NPC_STATE_IDLE, 2, true}, {NPC_STATE_ALERT, 2, true}, {NPC_STATE_COMBAT, 2, false},
		{NPC_STATE_SCRIPT, 1, true}, {NPC_STATE_SCRIPT, 0, false}, {NPC_STATE_DEAD, 2, false}};
	for (const StateCase &c : states)
	{
		actor->m_NPCState = c.state;
		conditions->m_fScriptStatus = c.scriptStatus;
		EXPECT_EQ(conditions->EvalState(actor, nullptr, nullptr), c.passes) << c.state << " " << c.scriptStatus;
	}
	// A minimum above the maximum fails for every state and is reported. The text is compared
	// whole, so one call must give one warning and nothing else.
	conditions->m_fMinState = 3;
	conditions->m_fMaxState = 1;
	actor->m_NPCState = NPC_STATE_IDLE;
	CSpewCapture spew;
	EXPECT_FALSE(conditions->EvalState(actor, nullptr, nullptr));
	EXPECT_EQ(spew.Text(), "Script condition warning: Invalid setting for Maximum/Minimum state\n");
}

TEST_F(ScriptConditionsTest, TheTableRunsElevenNamedTestsInOrderAndLeavesTheVisibleSetTestOut)
{
	// Joining the names checks their number, spelling and order in one comparison, so adding or
	// moving an entry in the table shows up here.
	std::string names;
	for (int i = 0; i < CAI_ScriptConditions::kEvaluatorCount; i++)
		names += std::string(CAI_ScriptConditions::EvaluatorTable[i].pszName) + " ";
	EXPECT_EQ(names, "ActorSeePlayer State PlayerActorProximity PlayerTargetProximity ActorTargetProximity "
					 "PlayerBlockingActor PlayerActorLook PlayerTargetLook ActorSeeTarget PlayerActorLOS "
					 "PlayerTargetLOS ");
	// Without a player (more than one slot) a look test passes only for a
	// field of view of 0 or more: the default -1 fails whenever there is an actor.
	m_Engine.Globals().m_nMaxClients = 4;
	CAI_BaseNPC *actor = MakeNpc(Vector(0, 0, 0), 0.0f, "actor");
	CAI_ScriptConditions *conditions = Conditions({});
	EXPECT_FALSE(conditions->EvalPlayerActorLook(actor, nullptr, nullptr));
	conditions->m_flPlayerActorFOV = 0.0f;
	EXPECT_TRUE(conditions->EvalPlayerActorLook(actor, nullptr, nullptr));
	// The proximity test, with its setting left alone, passes without a player where the look test
	// above failed.
	EXPECT_TRUE(conditions->EvalPlayerActorProximity(actor, nullptr, nullptr));
}
} // namespace
