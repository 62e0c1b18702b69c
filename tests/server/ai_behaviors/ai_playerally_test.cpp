// The talking ally: when it may speak (timers, the talk token, odds), what it
// chooses to say when idle, the pending speech and its task, the player-use
// speech, the ally's schedules and its saved fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/save/saverestore.h"
#include "server/core/io/eventqueue.h"
#include "server/core/util/entityutils.h"
#include "server/ai/ai_schedule.h"
#include "spewcapture.h"
#include "tests/server/ai_behaviors/allytest.h"

// The player, the manager with the shared timers and MakeAlly() all come from AllyTest; nothing is
// added here.
class PlayerAllyTest : public AllyTest
{
};

TEST_F(PlayerAllyTest, AGreetingBlocksIdleSpeechAndIsSpokenOnce)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	ASSERT_TRUE(ally->IsOkToSpeak());
	ASSERT_TRUE(ally->SpeakIfAllowed("TLK_HELLO"));
	EXPECT_FALSE(ally->IsOkToSpeak()) << "the accepting frame";
	// The wait for idle speech is kept by the manager, not by the ally. Its length lies between 5
	// and 10 seconds, so the test reads the actual end and jumps just past it instead of assuming
	// a length.
	const float idleFree = m_pManager->m_ConceptCategoryTimers[CATEGORY_IDLE].NextTime();
	EXPECT_GE(idleFree, Now() + 5.0f);
	EXPECT_LE(idleFree, Now() + 10.0f);

	SetTime(idleFree + 0.1f);
	EXPECT_TRUE(ally->IsOkToSpeak());
	// IsOkToSpeak asks whether the ally may talk at all, IsAllowedToSpeak also whether this
	// concept may be used again. That is why the first is true here and the second false.
	EXPECT_FALSE(ally->IsAllowedToSpeak("TLK_HELLO")) << "a greeting is spoken once";
	EXPECT_TRUE(ally->IsAllowedToSpeak("TLK_IDLE"));
}

TEST_F(PlayerAllyTest, StartingCombatIsNotRepeatedForThirtySeconds)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	const float start = Now();
	ASSERT_TRUE(ally->SpeakIfAllowed("TLK_STARTCOMBAT"));
	SetTime(start + 29.9f);
	// Combat speech in general is free again at this point, which shows that only the concept's
	// own repeat delay of 30 seconds holds it back.
	EXPECT_TRUE(ally->IsOkToCombatSpeak());
	EXPECT_FALSE(ally->IsAllowedToSpeak("TLK_STARTCOMBAT"));
	SetTime(start + 30.1f);
	EXPECT_TRUE(ally->IsAllowedToSpeak("TLK_STARTCOMBAT"));
}

TEST_F(PlayerAllyTest, SpeechWaitsForTheTokenAndTheDistanceButUrgentSpeechDoesNot)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	CAI_PlayerAlly *other = MakeAlly(Vector(60, 0, 0), "ally2");
	// The ally under test has said nothing itself; it is kept silent by the other one for 4
	// seconds, hence the step of 4.1 below.
	other->GetExpresser()->NoteSpeaking(4.0f, 0.0f);
	EXPECT_FALSE(ally->IsOkToCombatSpeak()) << "the other ally holds the token";
	EXPECT_TRUE(ally->IsOkToSpeak(CATEGORY_URGENT));
	SetTime(Now() + 4.1f);
	EXPECT_TRUE(ally->IsOkToCombatSpeak());

	// Moving the player out of range is enough, because the distance is the one between the player
	// and the speaker.
	m_pPlayer->SetAbsoluteOrigin(Vector(2000, 0, 0));
	EXPECT_FALSE(ally->IsOkToCombatSpeak()) << "beyond sv_npc_talker_maxdist";
	m_Engine.Globals().m_nMaxClients = 8;
	EXPECT_TRUE(ally->IsOkToCombatSpeak()) << "no distance test with more than one slot";
}

TEST_F(PlayerAllyTest, RandomSpeechOdds)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	// Odds of 1 must succeed on every roll, and 0 or a negative number on none. The rolls are
	// random, so one try would prove little.
	for (int i = 0; i < 50; i++)
	{
		EXPECT_TRUE(ally->ShouldSpeakRandom("TLK_IDLE", 1));
		EXPECT_FALSE(ally->ShouldSpeakRandom("TLK_IDLE", 0));
		EXPECT_FALSE(ally->ShouldSpeakRandom("TLK_STARTCOMBAT", -3));
	}
	int spoke = 0;
	for (int i = 0; i < 400; i++)
		spoke += ally->ShouldSpeakRandom("TLK_IDLE", 2) ? 1 : 0;
	// Odds of 2 mean one roll in two: about 200 of 400, with a standard deviation of 10. The
	// limits lie 80 away on both sides, so chance alone practically never fails the test.
	EXPECT_GT(spoke, 120);
	EXPECT_LT(spoke, 280);
}

TEST_F(PlayerAllyTest, AStaringPlayerGetsARemarkAfterSixSeconds)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	SpeechSelection selection;
	// The field holds the time at which the stare began, so setting it back makes the stare look
	// 5.9 seconds old without moving the clock or the timers.
	ally->m_flTimePlayerStartStare = Now() - 5.9f;
	// Without the stare, the idle roll may still pick TLK_IDLE: only the
	// stare is checked here.
	if (ally->SelectIdleSpeech(&selection))
	{
		EXPECT_EQ(selection.conceptName, "TLK_IDLE");
	}
	ally->m_flTimePlayerStartStare = Now() - 6.1f;
	SpeechSelection stare;
	ASSERT_TRUE(ally->SelectIdleSpeech(&stare));
	EXPECT_EQ(stare.conceptName, "TLK_STARE");
	ASSERT_NE(stare.pResponse, nullptr);
	EXPECT_STREQ(stare.pResponse->GetResponse(), "!TALK_IDLE");
}

TEST_F(PlayerAllyTest, ThePendingSpeechIsDeliveredByItsTask)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	// The class numbers its tasks locally, and this turns the local number into the global one
	// that the symbol table knows. -1 means the task was never registered.
	const int task = ally->GetClassIdSpaces()->m_TaskIds.ToGlobalId(CAI_PlayerAlly::TASK_TALKER_SPEAK_PENDING);
	ASSERT_NE(task, -1);
	EXPECT_STREQ(g_AI_TasksNamespace.IdToSymbol(task), "TASK_TALKER_SPEAK_PENDING");
	ASSERT_NE(ally->LookupSchedule(CAI_PlayerAlly::SCHED_TALKER_SPEAK_PENDING_IDLE), nullptr);
	EXPECT_TRUE(ally->ScheduleInterruptedBy(CAI_PlayerAlly::SCHED_TALKER_SPEAK_PENDING_IDLE, COND_PLAYER_PUSHING));
	EXPECT_FALSE(ally->ScheduleInterruptedBy(CAI_PlayerAlly::SCHED_TALKER_SPEAK_PENDING_COMBAT, COND_LIGHT_DAMAGE));

	AI_Response *response = ally->FindConceptResponse("TLK_IDLE");
	ASSERT_NE(response, nullptr);
	ally->SetPendingSpeech("TLK_IDLE", response);
	EXPECT_EQ(ally->SelectNonCombatSpeechSchedule(), CAI_PlayerAlly::SCHED_TALKER_SPEAK_PENDING_IDLE)
		<< "set in this very frame";

	// The entry carries the class's local task number, not the global one looked up above.
	const AI_TaskEntry speak = {CAI_PlayerAlly::TASK_TALKER_SPEAK_PENDING, 0.0f};
	ally->StartTask(&speak);
	EXPECT_TRUE(ally->GetExpresser()->HasSpokenConcept("TLK_IDLE"));
	// Delivery also has to use up the pending speech, since the schedule choice above depends on
	// it and would otherwise pick the same schedule again.
	EXPECT_FALSE(ally->HasPendingSpeech());
	EXPECT_EQ(ally->m_TimePendingSet, 0.0f);
}

TEST_F(PlayerAllyTest, ASpokenUseAnswersFalseAndDefersIdleSpeech)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	// The answer is false even though the ally speaks, so whether it spoke is checked separately
	// through the expresser.
	EXPECT_FALSE(ally->SpeakOnPlayerUse());
	EXPECT_TRUE(ally->GetExpresser()->HasSpokenConcept("TLK_USE"));
	const float idleFree = m_pManager->m_ConceptCategoryTimers[CATEGORY_IDLE].NextTime();
	// The pause before idle speech is 10 to 20 seconds here, twice that after a greeting.
	EXPECT_GE(idleFree, Now() + 10.0f);
	EXPECT_LE(idleFree, Now() + 20.0f);
	// Any speech counts as a greeting afterwards.
	EXPECT_TRUE(ally->GetExpresser()->HasSpokenConcept("TLK_HELLO"));
}

TEST_F(PlayerAllyTest, QuestionAndAnswerShareTheirNumber)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	CAI_PlayerAlly *other = MakeAlly(Vector(60, 0, 0), "ally2");
	ally->m_hPotentialSpeechTarget = other;
	ally->m_iQARandomNumber = 42;
	AI_ResponseCriteria criteria;
	ally->AddResponseCriteria(criteria);
	// The speech target is described by its class name and by its entity name, and the number is
	// passed as decimal text.
	EXPECT_STREQ(criteria.GetValue(criteria.FindCriterion("speechtarget")), "npc_test_ally");
	EXPECT_STREQ(criteria.GetValue(criteria.FindCriterion("speechtargetname")), "ally2");
	EXPECT_STREQ(criteria.GetValue(criteria.FindCriterion("randomnum")), "42");
}

TEST_F(PlayerAllyTest, TheTalkerFieldsTravelInSavedGames)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	ally->SetPendingSpeech("TLK_IDLE", ally->FindConceptResponse("TLK_IDLE"));
	ally->m_iQARandomNumber = 77;
	ally->m_bGameEndAlly = true;
	CAI_PlayerAlly *tooLong = MakeAlly(Vector(40, 0, 0), "ally2");
	// Far too long for a saved concept. It comes back as the marker checked at the end, neither
	// cut short nor left empty.
	tooLong->m_PendingConcept.assign(5000, 'x');

	// Saves an ally's fields and reads them into a new one. The bytes go into a second buffer,
	// which is read from its start, and the symbol table goes along because saved fields are named
	// through it. Only the pointers of that table are copied, so the first buffer is kept until
	// the read is over.
	auto roundTrip = [&](CAI_PlayerAlly *from) {
		CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
		{
			CSave save(buffer);
			save.WriteAll(from, CAI_PlayerAlly::BuildDataDescMap());
		}
		CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(buffer->GetPosition());
		memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(buffer->GetPosition()));
		memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
		CAI_PlayerAlly *to = MakeAlly(Vector(80, 0, 0), "restored");
		{
			CRestore restore(copy);
			restore.ReadAll(to, CAI_PlayerAlly::BuildDataDescMap());
		}
		FreeSaveRestoreBuffer(copy);
		FreeSaveRestoreBuffer(buffer);
		return to;
	};
	CAI_PlayerAlly *restored = roundTrip(ally);
	EXPECT_EQ(restored->m_PendingConcept, "TLK_IDLE");
	EXPECT_STREQ(restored->m_PendingResponse.GetResponse(), "!TALK_IDLE");
	EXPECT_EQ(restored->m_iQARandomNumber, 77);
	EXPECT_TRUE(restored->m_bGameEndAlly);
	EXPECT_EQ(roundTrip(tooLong)->m_PendingConcept, "<<invalid>>");
}

TEST_F(PlayerAllyTest, OnlyAGameEndingAllysDeathEndsTheSinglePlayerGame)
{
	for (bool gameEnd : {false, true})
	{
		// The flag sits on the player, which both passes share, so each pass has to start with it
		// cleared.
		m_pPlayer->m_bSinglePlayerGameEnding = false;
		CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0), gameEnd ? "ending" : "regular");
		ally->m_bGameEndAlly = gameEnd;
		ally->HandleKilled(CTakeDamageInfo());
		EXPECT_EQ(m_pPlayer->m_bSinglePlayerGameEnding, gameEnd) << gameEnd;
	}
	// The game-ending death made the reload's fade entity: it goes with its
	// queued reload.
	CBaseEntity *revert = gEntList.FindEntityOfClass(nullptr, "player_loadsaved");
	ASSERT_NE(revert, nullptr);
	// The queue is searched by the entity that sent the events, so they are cancelled before that
	// entity is removed.
	g_EntityEventQueue.CancelEventsFrom(revert);
	UTIL_RemoveEntity(revert);
}
