// The speech filter: which subjects it attaches to (by name before class),
// what it says of an NPC that is not a talker, detaching, idle silence and
// talkers created after it.
#include <gtest/gtest.h>

#include "convarscope.h"
#include "server/ai_behaviors/ai_speechfilter.h"
#include "server/core/gameinterface.h"
#include "server/core/io/variant.h"
#include "spewcapture.h"
#include "tests/server/ai_behaviors/allytest.h"

class SpeechFilterTest : public AllyTest
{
protected:
	// The subject and modifier are set before the spawn, as a map's keys would be. The filter is
	// not attached to existing talkers here: tests call ActivateOnLevelStart or SetEnabled for
	// that.
	CAI_SpeechFilter *MakeFilter(const char *name, const char *subject, float idleModifier = 1.0f)
	{
		CAI_SpeechFilter *filter = Make<CAI_SpeechFilter>("ai_speechfilter", name);
		filter->m_iszSubject = MakePooledString(subject);
		filter->m_flIdleModifier = idleModifier;
		filter->SpawnEntity();
		return filter;
	}
};

TEST_F(SpeechFilterTest, NamesWinOverClassnamesAndNonTalkersAreReported)
{
	CVarScope dev(developer, "1");
	CAI_PlayerAlly *named = MakeAlly(Vector(0, 0, 0), "npc_test_ally");
	CAI_PlayerAlly *other = MakeAlly(Vector(50, 0, 0), "ally2");
	MakeActor(Vector(0, 50, 0), 0.0f, "speaker");

	// "npc_test_ally" is one ally's name and both allies' classname.
	CAI_SpeechFilter *filter = MakeFilter("filter1", "npc_test_ally");
	filter->ActivateOnLevelStart();
	EXPECT_EQ(named->m_hSpeechFilter.Get(), filter);
	// The name search found a talker, so the class search, which would have taken in this ally
	// too, did not run.
	EXPECT_EQ(other->m_hSpeechFilter.Get(), nullptr);

	// Started after the first filter is done, because the whole captured text is compared.
	CSpewCapture spew;
	CAI_SpeechFilter *actorFilter = MakeFilter("filter2", "speaker");
	actorFilter->ActivateOnLevelStart();
	EXPECT_EQ(spew.Text(), "ai_speechfilter filter2 tries to use speaker as a subject, but it's not a talking NPC.\n");
}

TEST_F(SpeechFilterTest, DisableClearsEveryMatchingTalkerAndEnableSlams)
{
	CVarScope dev(developer, "1");
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	CAI_SpeechFilter *first = MakeFilter("first", "ally1");
	CAI_SpeechFilter *second = MakeFilter("second", "ally1");
	first->ActivateOnLevelStart();
	{
		CSpewCapture spew;
		// Enabling attaches without asking whether the talker is already filtered: it reports the
		// clash, then replaces the first filter.
		second->SetEnabled(true);
		EXPECT_EQ(spew.Text(), "ai_speechfilter second is slamming NPC ally1's current speech filter.\n");
	}
	EXPECT_EQ(ally->m_hSpeechFilter.Get(), second);
	inputdata_t data{};
	// Disabling finds talkers by subject, not by which filter they hold, so first also removes
	// second from the ally.
	first->InputDisable(data);
	EXPECT_EQ(ally->m_hSpeechFilter.Get(), nullptr) << "even though it held the other filter";
	EXPECT_TRUE(first->m_bDisabled);
}

TEST_F(SpeechFilterTest, AnIdleModifierOfZeroSilencesIdleSpeech)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	CAI_SpeechFilter *filter = MakeFilter("filter1", "ally1");
	filter->ActivateOnLevelStart();
	EXPECT_TRUE(ally->IsOkToSpeak());
	inputdata_t data{};
	data.value.AssignFloat(0.0f);
	filter->InputSetIdleModifier(data);
	EXPECT_FALSE(ally->IsOkToSpeak());
	EXPECT_FALSE(ally->ShouldSpeakRandom("TLK_IDLE", 1));
	EXPECT_TRUE(ally->IsOkToCombatSpeak()) << "only idle speech is filtered";
	// A value of another type sets 0 as well.
	filter->m_flIdleModifier = 1.0f;
	// The input does not convert: an integer 5 gives 0, not 5. The modifier was put back to 1 just
	// above, so the 0 comes from this call.
	data.value.AssignInt(5);
	filter->InputSetIdleModifier(data);
	EXPECT_EQ(filter->m_flIdleModifier, 0.0f);
}

TEST_F(SpeechFilterTest, NeverSayHelloRefusesGreetings)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	CAI_SpeechFilter *filter = MakeFilter("filter1", "ally1");
	filter->m_bNeverSayHello = true;
	filter->ActivateOnLevelStart();
	// Asked in lower case, so the greeting is recognised whatever its case.
	EXPECT_FALSE(ally->IsAllowedToSpeak("tlk_hello"));
	EXPECT_TRUE(ally->IsAllowedToSpeak("TLK_IDLE"));
}

TEST_F(SpeechFilterTest, ATalkerCreatedLaterPicksUpAnEnabledFilterOfItsClass)
{
	// The filter is never activated, so the talker itself must look for one when it is created.
	// Its name is "late", which leaves the class as the only match.
	CAI_SpeechFilter *filter = MakeFilter("filter1", "npc_test_ally");
	CAI_PlayerAlly *late = MakeAlly(Vector(0, 0, 0), "late");
	EXPECT_EQ(late->m_hSpeechFilter.Get(), filter);

	filter->SetEnabled(false);
	CAI_PlayerAlly *later = MakeAlly(Vector(40, 0, 0), "later");
	EXPECT_EQ(later->m_hSpeechFilter.Get(), nullptr) << "a disabled filter attaches to nothing new";
}
