// NPC speech: the expresser (speaking concepts through the game-wide
// response rules, timing speech and the talk token, the concept history, the
// NPC speech criteria, the history in saved games) and the sentence component
// (criteria, sound priorities and the queue).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_shared/save/saverestore.h"
#include "game_shared/sound/soundemittersystem.h"
#include "convarscope.h"
#include "memoryfilesystem.h"
#include "server/core/gameinterface.h"
#include "server/ai/ai_default.h"
#include "server/ai_behaviors/ai_responsesystem.h"
#include "server/ai_behaviors/ai_sentence.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/ai_behaviors/ai_talksemaphore.h"
#include "spewcapture.h"
#include "tests/server/ai/actortest.h"
#include "tier1/appsystems.h"

namespace
{
// TLK_HELLO can match two rules. With no mood given the required Mood criterion fails and Hello is
// left; with mood happy both match and HappyHello scores higher. Never matches its concept but has
// odds 0, so its refusal comes from the odds and not from a missing rule.
const char *const kRules = "criterion IsHello concept TLK_HELLO required\n"
						   "criterion IsNever concept TLK_NEVER required\n"
						   "criterion IsOnce concept TLK_ONCE required\n"
						   "criterion IsPrint concept TLK_PRINT required\n"
						   "criterion Mood mood happy required\n"
						   "response Hello {\n sentence \"!TALK_HELLO\"\n}\n"
						   "response Never odds 0 {\n sentence \"!TALK_HELLO\"\n}\n"
						   "response Once speakonce {\n sentence \"!TALK_HELLO\"\n}\n"
						   "response Happy {\n sentence \"!TALK_HAPPY\"\n}\n"
						   "response Print {\n print \"hi there\"\n}\n"
						   "rule Hello\n{\n criteria IsHello\n response Hello\n applyContext \"greeted:1\"\n}\n"
						   "rule HappyHello\n{\n criteria IsHello Mood\n response Happy\n}\n"
						   "rule Never\n{\n criteria IsNever\n response Never\n}\n"
						   "rule Once\n{\n criteria IsOnce\n response Once\n}\n"
						   "rule Print\n{\n criteria IsPrint\n response Print\n}\n";

// Runs each test against rules held in memory instead of game files. The file system, the response
// system and the two talk tokens are globals, so SetUp puts them in a known state and TearDown
// shuts down and puts back what would outlast the fixture.
class ExpresserTest : public ActorTest
{
protected:
	void SetUp() override
	{
		ActorTest::SetUp();
		m_pSavedFiles = g_pFullFileSystem;
		// The swap and the added file come before InitSystem, so that the rules it loads are the
		// ones above.
		g_pFullFileSystem = &m_Files;
		m_Files.AddFile("scripts/talker/response_rules.txt", kRules);
		g_pResponseSystem->InitSystem();
		// The responses name these sentences with a leading '!', which is not part of the name the
		// engine knows.
		m_Engine.AddSentence("TALK_HELLO");
		m_Engine.AddSentence("TALK_HAPPY");
		// A token still held, or with a later free time, from an earlier test would keep this
		// test's speaker silent.
		g_AllyTalkSemaphore.Release();
		g_OtherTalkSemaphore.Release();
	}
	void TearDown() override
	{
		// The rules are dropped while m_Files is still in place, and the global pointer is put
		// back before m_Files is destroyed with the fixture, so it never points at a dead object.
		g_pResponseSystem->ShutdownSystem();
		g_pFullFileSystem = m_pSavedFiles;
		ActorTest::TearDown();
	}
	// The clock moves only when a test adds to it, so times noted by the expresser can be compared
	// exactly.
	float Now() { return m_Engine.Globals().m_flCurTime; }

	CMemoryFileSystem m_Files;
	// Borrowed from the global for the length of one test, not owned.
	IFileSystem *m_pSavedFiles = nullptr;
};

TEST_F(ExpresserTest, SpeakingAConceptPlaysItsResponseAndKeepsItInTheHistory)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f, "speaker");
	CAI_Expresser *expresser = actor->GetExpresser();
	ASSERT_NE(expresser, nullptr);
	char name[64];
	// The null modifiers leave mood unset, so only the plain Hello rule can match. The buffer
	// receives the text of the chosen response.
	ASSERT_TRUE(expresser->Speak("TLK_HELLO", nullptr, name, sizeof(name)));
	EXPECT_STREQ(name, "!TALK_HELLO");
	// The accepting frame: speaking, and no new speech.
	EXPECT_TRUE(expresser->IsSpeaking());
	EXPECT_FALSE(expresser->CanSpeak());
	// Spoken as TLK_HELLO and asked for in lower case: the history ignores case.
	EXPECT_TRUE(expresser->HasSpokenConcept("tlk_hello"));
	EXPECT_EQ(expresser->TimeConceptSpoken("TLK_HELLO"), Now());
	// The rule's context is applied to the speaker.
	const int context = actor->FindContext("greeted");
	// FindContext answers -1 when the context is missing, which must not reach ContextValue as an
	// index.
	ASSERT_NE(context, -1);
	EXPECT_STREQ(actor->ContextValue(context), "1");

	// Modifiers are criteria of weight 5: the happy rule wins.
	m_Engine.Globals().m_flCurTime += 100.0f;
	ASSERT_TRUE(expresser->Speak("TLK_HELLO", "mood:happy", name, sizeof(name)));
	EXPECT_STREQ(name, "!TALK_HAPPY");
	// The history keeps the latest time for a concept: the second speech, 100 s on, replaces the
	// first one's.
	EXPECT_EQ(expresser->TimeConceptSpoken("TLK_HELLO"), Now());

	// No rule names this concept, so Speak fails, and a failed Speak leaves nothing in the
	// history.
	EXPECT_FALSE(expresser->Speak("TLK_UNKNOWN"));
	EXPECT_FALSE(expresser->HasSpokenConcept("TLK_UNKNOWN"));
}

TEST_F(ExpresserTest, OddsAndSpeakOnceGateResponses)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f, "speaker");
	CAI_Expresser *expresser = actor->GetExpresser();
	// Odds are a matter of chance, so one refusal would prove little; fifty in a row show that
	// odds of 0 never let the response through.
	for (int i = 0; i < 50; i++)
		EXPECT_EQ(expresser->FindConceptResponse("TLK_NEVER"), nullptr);

	EXPECT_TRUE(expresser->MaySpeakConcept("TLK_ONCE"));
	ASSERT_TRUE(expresser->Speak("TLK_ONCE"));
	// A wait of 1000 s rules out a mere delay between repeats: speakonce holds until the concept
	// is forgotten.
	m_Engine.Globals().m_flCurTime += 1000.0f;
	EXPECT_FALSE(expresser->MaySpeakConcept("TLK_ONCE"));
	expresser->ForgetConcept("TLK_ONCE");
	EXPECT_TRUE(expresser->MaySpeakConcept("TLK_ONCE"));
}

TEST_F(ExpresserTest, SilentSpeechLastsThreeSecondsButFreesTheTokenAtOnce)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f, "speaker");
	CAI_Expresser *expresser = actor->GetExpresser();
	// A speech of length 0 still counts as speaking for 3 s, but the talk token follows the real
	// length and is free again at once.
	expresser->NoteSpeaking(0.0f, 0.0f);
	EXPECT_EQ(expresser->m_flStopTalkTime, Now() + 3.0f);
	m_Engine.Globals().m_flCurTime += 0.1f;
	EXPECT_TRUE(expresser->IsSpeaking());
	EXPECT_TRUE(expresser->TalkSemaphoreAvailable(nullptr));
}

// A speaker that holds its side's talk token when its level ends: the
// teardown removes it and then frees it, and a test's teardown may free it
// without a removal. Either way the token goes back, and no handle is read
// while the speaker is being freed.
TEST_F(ExpresserTest, ASpeakersTalkTokenGoesBackAtTheLevelsEndWithoutReadingAHandleAsItIsFreed)
{
	const struct
	{
		const char *m_pHow;
		// A pointer to member function, so that both ways of ending a level run through the same
		// checks. Each pass makes its own actor, because the teardown destroys the last one.
		void (CEntityTestContext::*m_pTeardown)();
	} cases[] = {
		{"removed, then freed", &CEntityTestContext::RemoveListedEntities},
		{"freed without a removal", &CEntityTestContext::DeleteListedEntities},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.m_pHow);
		CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f, "speaker");
		// Five seconds of speech keep the token held when the teardown runs, as the clock does not
		// move in between.
		actor->GetExpresser()->NoteSpeaking(5.0f, 0.0f);
		// Which token the actor takes depends on its side, so the test looks for the one it holds.
		// If it held neither, the other token would be picked and the assertion below would stop
		// the test.
		CAI_TalkSemaphore &token =
			g_AllyTalkSemaphore.m_hHolder.Get() == actor ? g_AllyTalkSemaphore : g_OtherTalkSemaphore;
		ASSERT_EQ(token.m_hHolder.Get(), actor);
		// The capture starts after the speech, so it holds only what the teardown prints. The
		// actor pointer must not be used once the teardown has run.
		CSpewCapture spew;
		(m_Context.*c.m_pTeardown)();
		EXPECT_FALSE(token.m_hHolder.IsValid());
		// Clearing the holder is not enough: a free time left in the future would still keep the
		// next speaker waiting.
		EXPECT_EQ(token.m_flAvailableTime, 0.0f);
		EXPECT_EQ(spew.Text().find("in destructor"), std::string::npos) << spew.Text();
	}
}

TEST_F(ExpresserTest, APrintNeedsDeveloper)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f, "speaker");
	CAI_Expresser *expresser = actor->GetExpresser();
	{
		// The scope object puts the old value back at the closing brace, so the second one below
		// starts from the original setting and not from 0.
		CVarScope dev(developer, "0");
		EXPECT_FALSE(expresser->Speak("TLK_PRINT"));
	}
	CVarScope dev(developer, "1");
	EXPECT_TRUE(expresser->Speak("TLK_PRINT"));
}

TEST_F(ExpresserTest, SpeakingEveryResponseUnlocksTheStringTablesAndLocksThemAgain)
{
	MakeActor(Vector(0, 0, 0), 0.0f, "speaker");
	// The lookup returns the common base of commands and variables. The cast is unchecked and
	// relies on this name belonging to a command.
	ConCommand *command = static_cast<ConCommand *>(ConVar_FindCommandBase("npc_speakall"));
	ASSERT_NE(command, nullptr);
	// The tables start locked, so the command has to unlock them first and the lock at the end is
	// a real change back.
	m_Engine.SetTablesLocked(true);
	m_Engine.SetCommand({"npc_speakall", "nobody"});
	command->Run();
	// With nobody to speak, the command returns before it touches the lock. The list is still
	// empty here, so the later comparison sees the second run alone.
	EXPECT_TRUE(m_Engine.TableLockRequests().empty()) << "no NPC of that name or class";
	m_Engine.SetCommand({"npc_speakall", "speaker"});
	command->Run();
	m_Engine.SetCommand({});
	// False is the unlock and true the lock: one pair for the whole run, not one for each
	// response.
	EXPECT_EQ(m_Engine.TableLockRequests(), (std::vector<bool>{false, true}));
	EXPECT_TRUE(m_Engine.TablesLocked());
}

TEST_F(ExpresserTest, OnAManyPlayerServerThePlayerIsFarAndUnseen)
{
	// Set before the criteria are gathered: with more than one player there is no single player to
	// measure from, so fixed values are given.
	m_Engine.Globals().m_nMaxClients = 8;
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f, "speaker");
	AI_ResponseCriteria set;
	actor->AddResponseCriteria(set);
	EXPECT_STREQ(set.GetValue(set.FindCriterion("distancetoplayer")), "16384");
	EXPECT_STREQ(set.GetValue(set.FindCriterion("seenbyplayer")), "0");
	EXPECT_STREQ(set.GetValue(set.FindCriterion("npcstate")), "[NPCState::Idle]");
	EXPECT_STREQ(set.GetValue(set.FindCriterion("weapon")), "none");
	EXPECT_STREQ(set.GetValue(set.FindCriterion("timesincecombat")), "999999.0");
	// An actor without rules of its own falls back to the game-wide ones.
	EXPECT_EQ(actor->GetResponseRules(), g_pResponseSystem);
}

TEST_F(ExpresserTest, TheConceptHistoryTravelsInSavedGames)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f, "speaker");
	CAI_Expresser *expresser = actor->GetExpresser();
	ASSERT_TRUE(expresser->Speak("TLK_HELLO"));
	// An entry without a response, beside TLK_HELLO's entry with one, so that the save has to
	// carry both kinds.
	expresser->MarkConceptSpoken("TLK_SILENT", nullptr, false);

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	{
		CSave save(buffer);
		save.WriteAll(expresser, CAI_Expresser::BuildDataDescMap());
	}
	// The copy is as large as the bytes written and starts at position 0, so the restore reads
	// from the beginning.
	CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(buffer->GetPosition());
	memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(buffer->GetPosition()));
	// Saved data refers to names through the symbol table. Only the pointers are copied, so the
	// strings must stay alive until the restore is done.
	memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
	// A second expresser with an empty history: whatever it knows afterwards came out of the
	// buffer.
	CAI_Expresser restored(actor);
	{
		CRestore restore(copy);
		restore.ReadAll(&restored, CAI_Expresser::BuildDataDescMap());
	}
	FreeSaveRestoreBuffer(copy);
	FreeSaveRestoreBuffer(buffer);
	EXPECT_TRUE(restored.HasSpokenConcept("TLK_HELLO"));
	EXPECT_TRUE(restored.HasSpokenConcept("TLK_SILENT"));
	// The assertion guards the calls to at() below, which throws on a missing key; the next one
	// guards the response pointer.
	ASSERT_EQ(restored.m_ConceptHistories.count("TLK_HELLO"), 1u);
	ASSERT_NE(restored.m_ConceptHistories.at("TLK_HELLO").response, nullptr);
	EXPECT_STREQ(restored.m_ConceptHistories.at("TLK_HELLO").response->GetResponse(), "!TALK_HELLO");
}

// ---------------------------------------------------------------------------
// The sentence component
class CTestSentences final : public CAI_SentenceBase
{
public:
	using CAI_SentenceBase::CAI_SentenceBase;
	// Volume and level are fixed because no check here depends on them.
	float SentenceVolume() override { return 1.0f; }
	int SentenceSoundLevel() override { return 80; }
};

class SentenceBaseTest : public ActorTest
{
protected:
	void SetUp() override
	{
		ActorTest::SetUp();
		LoadSentenceFile();
		// The group's name followed by the index: TALK_IDLE holds the one sentence 0, so speaking
		// the group returns 0.
		m_Engine.AddSentence("TALK_IDLE0");
	}
	void TearDown() override
	{
		// Squads belong to a global manager and would otherwise carry over into the next test.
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
	// -1 says that nothing was spoken now. The sentence is queued instead, and its index 0 is kept
	// for later.
	EXPECT_EQ(sentences.SpeakQueued("TALK_IDLE", 1, 0), -1);
	EXPECT_EQ(sentences.m_nQueuedSentenceIndex, 0);
	EXPECT_EQ(sentences.m_flQueueTimeout, Now() + 2.0f);

	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("trio");
	CGenericActor *members[3];
	for (int i = 0; i < 3; i++)
	{
		members[i] = MakeActor(Vector(100.0f * i, 200, 0), 0.0f);
		// Standing, solid members speak (a squad leaves out the silent ones).
		members[i]->StoreMoveType(MOVETYPE_STEP);
		members[i]->CollisionProp()->SetSolidKind(SOLID_BBOX);
		squad->AddMember(members[i]);
	}
	CTestSentences squadSentences(members[0]);
	members[0]->NoteSoundSpoken(5, 0.0f);
	EXPECT_EQ(squadSentences.SpeakQueued("TALK_IDLE", 1, 0), -1);
	// Three speaking members at 2 s each give 6 s, against 2 s for the lone actor above.
	EXPECT_EQ(squadSentences.m_flQueueTimeout, Now() + 6.0f);

	// While the squad's wait lasts, the sentence stays queued; once the
	// timeout has passed it is dropped unspoken.
	squadSentences.UpdateSentenceQueue();
	EXPECT_EQ(squadSentences.m_nQueuedSentenceIndex, 0);
	// 6.5 s is past the 6 s timeout. An index of -1 afterwards marks the queue as empty.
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
	actor->OrSpawnFlags(SF_NPC_GAG);
	EXPECT_FALSE(sentences.MatchesCriteria(1));
	EXPECT_TRUE(sentences.MatchesCriteria(7));
	// The gag is lifted again so that the refusal below comes from the priority alone: 3 is lower
	// than the 5 being spoken.
	actor->AndSpawnFlags(~SF_NPC_GAG);

	actor->NoteSoundSpoken(5, 0.0f);
	EXPECT_EQ(sentences.Speak("TALK_IDLE", 3, 0), -1);
	// Priority -1 plays whatever the wait.
	EXPECT_EQ(sentences.Speak("TALK_IDLE", -1, 0), 0);
	// Priority -1 gets past the wait, so this -1 can only mean that the group does not exist.
	EXPECT_EQ(sentences.Speak("NO_SUCH_GROUP", -1, 0), -1);
}
} // namespace
