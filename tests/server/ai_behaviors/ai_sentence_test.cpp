// The sentence component: criteria, sound priorities and the queue.
#include <gtest/gtest.h>

#include "server/ai/ai_default.h"
#include "server/ai_behaviors/ai_sentence.h"
#include "server/ai_behaviors/ai_squad.h"
#include "tests/server/ai/actortest.h"

namespace
{
class CTestSentences final : public CAI_SentenceBase
{
public:
	using CAI_SentenceBase::CAI_SentenceBase;
	// Volume and sound level are fixed, so no test depends on values taken from the speaker.
	float SentenceVolume() override { return 1.0f; }
	int SentenceSoundLevel() override { return 80; }
};

class SentenceBaseTest : public ActorTest
{
protected:
	void SetUp() override
	{
		ActorTest::SetUp();
		// The group TALK_IDLE gets a single sentence, so a successful pick has to give index 0.
		m_Engine.AddSentence("TALK_IDLE0");
	}
	void TearDown() override
	{
		// Squads are held by a global manager and would outlast the test, so they go before the
		// base class takes the rest down.
		g_AI_SquadManager.DeleteAllSquads();
		ActorTest::TearDown();
	}
	float Now() { return m_Engine.Globals().m_flCurTime; }
};

TEST_F(SentenceBaseTest, AQueuedSentenceWaitsTwoSecondsPerSpeakingSquadMember)
{
	CGenericActor *alone = MakeActor(Vector(0, 0, 0), 0.0f, "alone");
	CTestSentences sentences(alone);
	alone->NoteSoundSpoken(5, 0.0f); // busy with a higher priority
	// Priority 1 cannot break in on 5, so nothing is spoken and -1 comes back, but the picked
	// sentence is kept in the queue.
	EXPECT_EQ(sentences.SpeakQueued("TALK_IDLE", 1, 0), -1);
	EXPECT_EQ(sentences.m_nQueuedSentenceIndex, 0);
	// A speaker without a squad counts as one member: 1 x 2 s. The squad of three below gets 3 x 2
	// = 6 s.
	EXPECT_EQ(sentences.m_flQueueTimeout, Now() + 2.0f);

	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("trio");
	CGenericActor *members[3];
	for (int i = 0; i < 3; i++)
	{
		members[i] = MakeActor(Vector(100.0f * i, 200, 0), 0.0f);
		squad->AddMember(members[i]);
	}
	CTestSentences squadSentences(members[0]);
	members[0]->NoteSoundSpoken(5, 0.0f);
	EXPECT_EQ(squadSentences.SpeakQueued("TALK_IDLE", 1, 0), -1);
	EXPECT_EQ(squadSentences.m_flQueueTimeout, Now() + 6.0f);

	// While the squad's wait lasts, the sentence stays queued; once the
	// timeout has passed it is dropped unspoken.
	squadSentences.UpdateSentenceQueue();
	EXPECT_EQ(squadSentences.m_nQueuedSentenceIndex, 0);
	// 6.5 s takes the clock past the timeout of 6.
	m_Engine.Globals().m_flCurTime += 6.5f;
	m_Engine.ClearSounds();
	squadSentences.UpdateSentenceQueue();
	EXPECT_EQ(squadSentences.m_nQueuedSentenceIndex, -1);
}

TEST_F(SentenceBaseTest, CriteriaAndPriorities)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f, "talker");
	CTestSentences sentences(actor);
	EXPECT_TRUE(sentences.MatchesCriteria(1));
	EXPECT_FALSE(sentences.MatchesCriteria(2)); // no squad
	// Gagging blocks criterion 1 but not 7, and the flag is cleared again below so that it cannot
	// affect the priority checks.
	actor->OrSpawnFlags(SF_NPC_GAG);
	EXPECT_FALSE(sentences.MatchesCriteria(1));
	EXPECT_TRUE(sentences.MatchesCriteria(7));
	actor->AndSpawnFlags(~SF_NPC_GAG);

	actor->NoteSoundSpoken(5, 0.0f);
	EXPECT_EQ(sentences.Speak("TALK_IDLE", 3, 0), -1);
	// Priority -1 plays whatever the wait.
	EXPECT_EQ(sentences.Speak("TALK_IDLE", -1, 0), 0);
	// Priority -1 gets past the wait but cannot make up for a group that does not exist.
	EXPECT_EQ(sentences.Speak("NO_SUCH_GROUP", -1, 0), -1);
}
} // namespace
