/*
 * Checks scripted schedules, sentences and targets by what they ask of an NPC that only records
 * the requests. The tests build entities from key values, then send inputs or call the think and
 * apply methods directly, so a step runs without waiting for its scheduled tick. Results are read
 * from the recording NPC, the entity's own fields, captured console text and the outputs that
 * reach the probe. Where a delay matters, the test moves the clock itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "scripttest.h"
#include "server/ai_nav/ai_hint.h"
#include "server/scenes/scriptedentities.h"
#include "spewcapture.h"

namespace
{
// An NPC that records what scripted entities ask of it.
class CListeningNpc : public CAI_BaseNPC
{
public:
	// Each request adds to m_Spoken, so its size counts the sentences asked for, while the
	// listener and sound level are those of the latest request.
	int PlaySentenceOrSoundForward(const char *name, float delay, float volume, int soundLevel, bool concurrent,
		CBaseEntity *listener) override
	{
		m_Spoken.push_back(name);
		m_pListener = listener;
		m_nSoundLevel = soundLevel;
		return 7;
	}
	bool ReceiveInteraction(int interaction, void *data, CBaseCombatCharacter *source) override
	{
		// The source is kept as given, null included: a target passes itself when it takes the NPC
		// and null when it lets go.
		m_Interactions.emplace_back(interaction, source);
		return m_bAcceptsInteractions;
	}
	// Reports success without moving, so a test can read the chosen goal from m_pMoveGoal.
	bool ScheduledMoveToGoalEntity(int scheduleType, CBaseEntity *goal, int movementActivity) override
	{
		m_pMoveGoal = goal;
		return true;
	}
	std::vector<std::string> m_Spoken;
	CBaseEntity *m_pMoveGoal = nullptr;
	CBaseEntity *m_pListener = nullptr;
	int m_nSoundLevel = -1;
	std::vector<std::pair<int, CBaseCombatCharacter *>> m_Interactions;
	bool m_bAcceptsInteractions = true;
};

class ScriptedEntitiesTest : public ScriptTest
{
protected:
	CListeningNpc *MakeSpeaker(const Vector &origin, const char *name)
	{
		return MakeNpc<CListeningNpc>(origin, 0.0f, name);
	}
};

TEST_F(ScriptedEntitiesTest, AScheduleThatFiredPlaysAgainOnlyWhenRepeatable)
{
	developer.SetIntValue(2);
	MakeNpc(Vector(0, 0, 0), 0.0f, "walker");
	Make("info_target", "goal");
	auto *once = MakeKeyed<CAI_ScriptedSchedule>("aiscripted_schedule", "s1",
		{{"m_iszEntity", "walker"}, {"goalent", "goal"}, {"forcestate", "2"}});
	Input(once, "StartSchedule");
	once->ScriptThink();
	ASSERT_TRUE(once->m_bDidFireOnce);
	EXPECT_EQ(ToNPC(gEntList.FindEntityNamed(nullptr, "walker"))->m_NPCState, NPC_STATE_ALERT);

	CSpewCapture spew;
	// Noted after the first run, so that a refused start shows as a think tick left alone.
	const int scheduled = once->m_nNextThinkTick;
	Input(once, "StartSchedule");
	EXPECT_NE(spew.Text().find("aiscripted_schedule - not playing schedule again: not flagged to repeat\n"),
		std::string::npos);
	EXPECT_EQ(once->m_nNextThinkTick, scheduled);

	auto *repeat = MakeKeyed<CAI_ScriptedSchedule>("aiscripted_schedule", "s2",
		{{"m_iszEntity", "walker"}, {"goalent", "goal"}, {"forcestate", "1"}}, SF_SCRIPTED_SCHEDULE_REPEATABLE);
	// Stands in for an earlier run; with the repeatable flag the input still schedules a think for
	// the current tick.
	repeat->m_bDidFireOnce = true;
	Input(repeat, "StartSchedule");
	EXPECT_EQ(repeat->m_nNextThinkTick, TimeToTick(Now()));
}

TEST_F(ScriptedEntitiesTest, AForcedStateOutsideTheTableForcesNothing)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "walker");
	npc->m_NPCState = NPC_STATE_IDLE;
	Make("info_target", "goal");
	// 4 is just past the last state that works (3 forces combat in the next test), -1 just below
	// the table and 1000000 far outside it. The NPC starts idle, so a wrongly forced state would
	// show.
	for (const char *state : {"4", "-1", "1000000"})
	{
		auto *schedule = MakeKeyed<CAI_ScriptedSchedule>("aiscripted_schedule", "s",
			{{"m_iszEntity", "walker"}, {"goalent", "goal"}, {"forcestate", state}});
		schedule->ApplySchedule(npc);
		EXPECT_EQ(npc->m_NPCState, NPC_STATE_IDLE) << state;
	}
}

TEST_F(ScriptedEntitiesTest, AnEnemyScheduleOnAGoalThatIsNoCharacterChangesOnlyTheState)
{
	developer.SetIntValue(1);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "walker");
	// Put to sleep first, so that the check below can tell that applying the schedule woke it.
	npc->m_SleepState = AISS_WAITING_FOR_INPUT;
	Make("info_target", "goal");
	// The goal is a plain info_target, which cannot be an enemy. The forced state 3 is applied all
	// the same: the NPC ends awake and in combat, but without an enemy.
	auto *schedule = MakeKeyed<CAI_ScriptedSchedule>("aiscripted_schedule", "s1",
		{{"m_iszEntity", "walker"}, {"goalent", "goal"}, {"schedule", "3"}, {"forcestate", "3"}});
	CSpewCapture spew;
	schedule->ApplySchedule(npc);
	EXPECT_NE(spew.Text().find("Scripted schedule s1 specified an invalid enemy goal\n"), std::string::npos);
	EXPECT_EQ(npc->m_NPCState, NPC_STATE_COMBAT);
	EXPECT_EQ(npc->m_SleepState, AISS_AWAKE);
	EXPECT_EQ(npc->GetEnemy(), nullptr);
}

TEST_F(ScriptedEntitiesTest, AGoalNoEntityCarriesIsTheFirstHintOfThatGroupOfAnyType)
{
	CListeningNpc *npc = MakeSpeaker(Vector(0, 0, 0), "walker");
	auto hint = [this](const Vector &origin, int type, const char *group) {
		// No node, enabled, usable in every state.
		const HintNodeData data{nullptr, origin, static_cast<short>(type), -1, MakePooledString(group), 0, nullptr,
			-1, 0, NPC_STATE_IDLE, NPC_STATE_COMBAT, 0};
		CAI_Hint *made = CAI_HintDirectory::CreateHint(data);
		// Hands the hint to the test's context, like the other entities the test makes.
		m_Context.Track(made);
		return made;
	};
	// Made before the wanted hints, so that taking the first hint without comparing groups would
	// fail.
	hint(Vector(10, 0, 0), 100, "other");
	// Far off, of types no search by type would name together; the NPC's
	// class takes no hint itself.
	CAI_Hint *lookout = hint(Vector(30000, -30000, 0), 1003, "lookout");
	// Only 20 units from the NPC, against some 42,000 for the other one, yet the earlier hint is
	// expected: order decides, not distance.
	hint(Vector(20, 0, 0), -5, "lookout");
	auto *schedule = MakeKeyed<CAI_ScriptedSchedule>("aiscripted_schedule", "s1",
		{{"m_iszEntity", "walker"}, {"goalent", "lookout"}, {"schedule", "1"}});
	schedule->ApplySchedule(npc);
	EXPECT_EQ(npc->m_pMoveGoal, lookout);

	// A named entity comes before any hint; a group without hints is no goal.
	CBaseEntity *named = Make("info_target", "lookout");
	// The same schedule now yields another goal, so the name is looked up at each apply and not
	// remembered from the first.
	schedule->ApplySchedule(npc);
	EXPECT_EQ(npc->m_pMoveGoal, named);
	// Cleared so that a null afterwards proves that no move was asked for.
	npc->m_pMoveGoal = nullptr;
	developer.SetIntValue(1);
	auto *missing = MakeKeyed<CAI_ScriptedSchedule>("aiscripted_schedule", "s2",
		{{"m_iszEntity", "walker"}, {"goalent", "nowhere"}, {"schedule", "1"}});
	CSpewCapture spew;
	missing->ApplySchedule(npc);
	EXPECT_EQ(npc->m_pMoveGoal, nullptr);
	EXPECT_NE(spew.Text().find("Can't find goal entity nowhere\nCan't execute script s2\n"), std::string::npos);
}

TEST_F(ScriptedEntitiesTest, SentenceAttenuationGivesItsSoundLevel)
{
	// 0 gives 70, not 80, as the sentences have always been heard.
	for (const auto &[attenuation, level] : std::vector<std::pair<const char *, int>>{
			 {"0", 70}, {"1", 80}, {"2", 85}, {"3", 0}, {"9", 70}})
	{
		auto *sentence =
			MakeKeyed<CAI_ScriptedSentence>("scripted_sentence", "line", {{"attenuation", attenuation}});
		// An attenuation outside the listed values, such as 9, gets the same 70 as 0.
		EXPECT_EQ(sentence->m_iSoundLevel, level) << attenuation;
		// The value read from the key is back at 0 once the sound level has been derived from it.
		EXPECT_EQ(sentence->m_TempAttenuation, 0);
		EXPECT_FLOAT_EQ(sentence->m_flVolume, 1.0f);
	}
	// The volume key is matched in capitals too, and 5 is stored as 0.5; without the key the
	// volume is 1, as checked above.
	auto *loud = MakeKeyed<CAI_ScriptedSentence>("scripted_sentence", "line", {{"VOLUME", "5"}});
	EXPECT_FLOAT_EQ(loud->m_flVolume, 0.5f);
}

TEST_F(ScriptedEntitiesTest, ANamedSentenceSpeaksOnBeginSentenceAndNotAgainWhileSpeaking)
{
	CListeningNpc *speaker = MakeSpeaker(Vector(0, 0, 0), "talker");
	auto *sentence = MakeKeyed<CAI_ScriptedSentence>("scripted_sentence", "line",
		Outputs({{"sentence", "!TST_HELLO0"}, {"entity", "talker"}, {"refire", "2"},
					 // A connection with a parameter would not wait the extra delay.
					 {"OnEndSentence", "probe,TakeAnything,,0,-1"}},
			{"OnBeginSentence"}));
	EXPECT_FLOAT_EQ(sentence->m_flRepeat, 2.0f);
	Input(sentence, "BeginSentence");
	EXPECT_EQ(speaker->m_Spoken, (std::vector<std::string>{"!TST_HELLO0"}));
	EXPECT_EQ(Fired(), (Lines{"OnBeginSentence"}));
	// Speaking clears m_active until the pause is over, which is why the second BeginSentence adds
	// nothing to m_Spoken.
	EXPECT_FALSE(sentence->m_active);
	EXPECT_FLOAT_EQ(sentence->m_flRepeat, 2.0f);
	Input(sentence, "BeginSentence");
	EXPECT_EQ(speaker->m_Spoken.size(), 1u);

	// The pause ends after the refire time and 0.1 s; it then waits for the
	// next BeginSentence.
	EXPECT_EQ(sentence->m_nNextThinkTick, TimeToTick(Now() + 2.1f));
	// Called by hand at the present time, in place of the think due 2.1 s later (refire 2 plus
	// 0.1). A next think tick of -1 means that none is scheduled.
	sentence->DelayThink();
	EXPECT_TRUE(sentence->m_active);
	EXPECT_EQ(sentence->m_nNextThinkTick, -1);
	// OnEndSentence is still pending here; it arrives once the clock has moved 2 s on.
	EXPECT_EQ(Fired(), Lines{});
	SetTime(Now() + 2.0f);
	EXPECT_EQ(Fired(), (Lines{"TakeAnything"}));
}

TEST_F(ScriptedEntitiesTest, APlayerListenerIsSearchedAcrossTheWholeMap)
{
	CListeningNpc *speaker = MakeSpeaker(Vector(0, 0, 0), "talker");
	// About 42,000 units from the speaker, far beyond the radius of 100, which therefore does not
	// limit the search for "!player".
	CBasePlayer *player = MakePlayer(Vector(30000, 30000, 0));
	auto *sentence = MakeKeyed<CAI_ScriptedSentence>("scripted_sentence", "line",
		{{"sentence", "!TST_HELLO0"}, {"entity", "talker"}, {"listener", "!player"}, {"radius", "100"}});
	sentence->SpeakSentence(speaker);
	EXPECT_EQ(speaker->m_pListener, player);

	auto *near = MakeKeyed<CAI_ScriptedSentence>("scripted_sentence", "line2",
		{{"sentence", "!TST_HELLO0"}, {"entity", "talker"}, {"listener", "probe"}, {"radius", "100"}});
	m_pProbe->SetAbsoluteOrigin(Vector(1000, 0, 0));
	near->SpeakSentence(speaker);
	// At 1000 units the probe is outside the radius of 100. The null replaces the player recorded
	// before, so the sentence was still spoken, only without a listener.
	EXPECT_EQ(speaker->m_pListener, nullptr);
}

TEST_F(ScriptedEntitiesTest, ADisabledTargetReleasesItsUserAndAChainHandsItOn)
{
	CListeningNpc *user = MakeSpeaker(Vector(0, 0, 0), "follower");
	user->AddEntityFlags(FL_NPC);
	// Starts disabled, so that the handover has to enable it.
	auto *second = MakeKeyed<CScriptedTarget>("scripted_target", "t2", {{"StartDisabled", "1"}});
	auto *first = MakeKeyed<CScriptedTarget>("scripted_target", "t1",
		Outputs({{"m_iszEntity", "follower"}, {"target", "t2"}, {"PauseDuration", "1"}}, {"AtTarget", "LeaveTarget"}));
	// The think finds the NPC by name and announces the target to it as the source of the
	// interaction.
	first->ScriptThink();
	ASSERT_EQ(first->TargetEntity(), user);
	ASSERT_EQ(user->m_Interactions.size(), 1u);
	EXPECT_GT(CScriptedTarget::s_iInteraction, 0);
	EXPECT_EQ(user->m_Interactions[0], std::make_pair(CScriptedTarget::s_iInteraction,
										   static_cast<CBaseCombatCharacter *>(first)));

	// It pauses, then passes the user to the next target.
	EXPECT_EQ(first->AdvanceToNext(), first);
	EXPECT_EQ(Fired(), (Lines{"AtTarget"}));
	SetTime(Now() + 1.0f);
	EXPECT_EQ(first->AdvanceToNext(), second);
	EXPECT_EQ(Fired(), (Lines{"LeaveTarget"}));
	EXPECT_EQ(second->TargetEntity(), user);
	// The handover swaps the two: the second target is enabled despite StartDisabled and the first
	// is disabled.
	EXPECT_EQ(second->m_iDisabled, 0);
	EXPECT_EQ(first->m_iDisabled, 1);
	// Still one interaction: the user is not told of the change of target.
	EXPECT_EQ(user->m_Interactions.size(), 1u);

	// Turned off while holding it, a target tells its user.
	second->TurnOff();
	ASSERT_EQ(user->m_Interactions.size(), 2u);
	EXPECT_EQ(user->m_Interactions[1], std::make_pair(CScriptedTarget::s_iInteraction,
										   static_cast<CBaseCombatCharacter *>(nullptr)));
}
} // namespace
