// The ally speech manager: the concept table, the delays a spoken concept
// starts (shared category, personal category, concept), the bounded concept
// timers, and the manager in saved games.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "convarscope.h"
#include "game_shared/save/saverestore.h"
#include "spewcapture.h"
#include "tests/server/ai_behaviors/allytest.h"
#include "tier1/convar.h"

// Gives the tests the raw timers. Both helpers return the absolute level time at which a delay
// ends, not the seconds left, so expectations are written as now plus a delay.
class AllySpeechManagerTest : public AllyTest
{
protected:
	float IdleTimer() { return m_pManager->m_ConceptCategoryTimers[CATEGORY_IDLE].NextTime(); }
	float ConceptTimer(const char *conceptName) { return m_pManager->m_ConceptTimers.at(conceptName).NextTime(); }
};

TEST_F(AllySpeechManagerTest, TheTableKnowsItsSeventyNineConceptsWithTheirCategories)
{
	EXPECT_EQ(m_pManager->ConceptTimerCount(), 79);
	struct
	{
		// The names mix upper and lower case on purpose: the lookup must find a concept whatever
		// its case.
		const char *conceptName;
		ConceptCategory category;
		int flags;
	} const rows[] = {
		{"TLK_IDLE", CATEGORY_IDLE, 4},   {"tlk_hello", CATEGORY_IDLE, 7},        {"TLK_DANGER", CATEGORY_URGENT, 0},
		{"TLK_USE", CATEGORY_NORMAL, 0},  {"TLK_MORTAL", CATEGORY_NORMAL, 1},     {"lead_fail", CATEGORY_NORMAL, 0},
		{"TLK_LOOK", CATEGORY_URGENT, 4}, {"TLK_LEAD_IDLE", CATEGORY_NORMAL, 0},
	};
	for (const auto &row : rows)
	{
		const ConceptInfo *info = CAI_AllySpeechManager::GetConceptInfo(row.conceptName);
		ASSERT_NE(info, nullptr) << row.conceptName;
		EXPECT_EQ(info->category, row.category) << row.conceptName;
		EXPECT_EQ(info->flags, row.flags) << row.conceptName;
	}
	EXPECT_EQ(CAI_AllySpeechManager::GetConceptInfo("TLK_NOT_A_CONCEPT"), nullptr);
	EXPECT_EQ(GetAllySpeechManager(), m_pManager) << "one manager per level";
}

TEST_F(AllySpeechManagerTest, SpokenConceptsStartTheirDelays)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	const float now = Now();

	// An idle remark blocks every ally's idle speech for 10 to 20 s.
	m_pManager->OnSpokeConcept(ally, "TLK_IDLE", nullptr);
	EXPECT_GE(IdleTimer(), now + 10.0f);
	EXPECT_LE(IdleTimer(), now + 20.0f);
	EXPECT_FALSE(m_pManager->CategoryDelayExpired(CATEGORY_IDLE));

	// A greeting's own global delay (5 to 10 s) replaces the category's.
	m_pManager->OnSpokeConcept(ally, "TLK_HELLO", nullptr);
	// The idle remark above has already set this timer to at least now + 10. The upper bound of
	// now + 10 therefore holds only if the greeting overwrites the running delay, even with a
	// shorter one, instead of keeping the later of the two.
	EXPECT_GE(IdleTimer(), now + 5.0f);
	EXPECT_LE(IdleTimer(), now + 10.0f);

	// Concept delays: exactly 30 s, and a draw between 15 and 30 s.
	m_pManager->OnSpokeConcept(ally, "TLK_STARTCOMBAT", nullptr);
	EXPECT_FLOAT_EQ(ConceptTimer("TLK_STARTCOMBAT"), now + 30.0f);
	// The concept was spoken in upper case and is asked for in lower case, so the timers ignore
	// case as the table does.
	EXPECT_FALSE(m_pManager->ConceptDelayExpired("tlk_startcombat"));
	m_pManager->OnSpokeConcept(ally, "TLK_PLPUSH", nullptr);
	EXPECT_GE(ConceptTimer("TLK_PLPUSH"), now + 15.0f);
	EXPECT_LE(ConceptTimer("TLK_PLPUSH"), now + 30.0f);

	// Urgent concepts have no category timer; unknown concepts no concept timer.
	m_pManager->SetCategoryDelay(CATEGORY_URGENT, 100.0f, 0.0f);
	// Still expired although 100 s were just requested: the call for a category without a timer
	// has no effect.
	EXPECT_TRUE(m_pManager->CategoryDelayExpired(CATEGORY_URGENT));
	EXPECT_TRUE(m_pManager->ConceptDelayExpired("TLK_NOT_A_CONCEPT"));
	EXPECT_TRUE(m_pManager->ConceptDelayExpired(nullptr));

	// Just past the 30 s of TLK_STARTCOMBAT; the idle category was free by now + 10 at the latest.
	SetTime(now + 30.1f);
	EXPECT_TRUE(m_pManager->ConceptDelayExpired("TLK_STARTCOMBAT"));
	EXPECT_TRUE(m_pManager->CategoryDelayExpired(CATEGORY_IDLE));
}

TEST_F(AllySpeechManagerTest, NoTalkDelayStartsNone)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	// The lookup returns the common base of commands and variables, so the cast gives null both
	// for an unknown name and for a command.
	ConVar *noDelay = dynamic_cast<ConVar *>(ConVar_FindCommandBase("ai_no_talk_delay"));
	ASSERT_NE(noDelay, nullptr);
	CVarScope scope(*noDelay, "1");
	m_pManager->OnSpokeConcept(ally, "TLK_IDLE", nullptr);
	m_pManager->OnSpokeConcept(ally, "TLK_STARTCOMBAT", nullptr);
	EXPECT_TRUE(m_pManager->CategoryDelayExpired(CATEGORY_IDLE));
	EXPECT_TRUE(m_pManager->ConceptDelayExpired("TLK_STARTCOMBAT"));
}

TEST_F(AllySpeechManagerTest, CustomConceptsStopAtOneHundredTwentySevenTimers)
{
	ConceptInfo info = {"TLK_CUSTOM_0", CATEGORY_NORMAL, -1, -1, -1, -1, 2, 2, 0};
	// Adding the same concept again returns the index of its existing row, and takes no second
	// timer.
	EXPECT_EQ(m_pManager->AddCustomConcept(info), m_pManager->AddCustomConcept(info)) << "added once";
	ASSERT_NE(CAI_AllySpeechManager::GetConceptInfo("tlk_custom_0"), nullptr);
	// The table's 79 timers and TLK_CUSTOM_0 make 80, so the loop below adds 47 names, from 1 to
	// 47, which fit in the 64 slots.
	char names[64][32];
	int added = m_pManager->ConceptTimerCount();
	for (int i = 1; added < CAI_AllySpeechManager::kMaxConceptTimers; i++, added++)
	{
		snprintf(names[i], sizeof(names[i]), "TLK_CUSTOM_%d", i);
		info.pszConcept = names[i];
		ASSERT_GE(m_pManager->AddCustomConcept(info), 0);
	}
	info.pszConcept = "TLK_ONE_TOO_MANY";
	// The capture begins only now, so its text holds nothing but the message of the refused
	// concept.
	CSpewCapture spew;
	EXPECT_EQ(m_pManager->AddCustomConcept(info), -1);
	EXPECT_EQ(spew.Text(), "ai_ally_speech_manager: no room for a timer of concept TLK_ONE_TOO_MANY (at most 127)\n");
	EXPECT_EQ(m_pManager->ConceptTimerCount(), 127);
	// The row is known (it may be spoken), but no timer paces it.
	EXPECT_TRUE(m_pManager->ConceptDelayExpired("TLK_ONE_TOO_MANY"));
}

TEST_F(AllySpeechManagerTest, TheTimersTravelInSavedGames)
{
	CAI_PlayerAlly *ally = MakeAlly(Vector(0, 0, 0));
	m_pManager->OnSpokeConcept(ally, "TLK_IDLE", nullptr);
	m_pManager->OnSpokeConcept(ally, "TLK_STARTCOMBAT", nullptr);
	// The idle delay is a random draw between 10 and 20 s, so the restored timer can only be
	// compared with the value read here.
	const float idle = IdleTimer();

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	{
		CSave save(buffer);
		save.WriteAll(m_pManager, m_pManager->GetDataDescription());
	}
	// Sized by the write position, which is the number of bytes the save produced.
	CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(buffer->GetPosition());
	memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(buffer->GetPosition()));
	// Saved data refers to names through the symbol table, so the bytes alone could not be read
	// back. Only the pointers are copied: both tables share the same strings.
	memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
	// Made while the first manager still exists, so the last check shows that the restored one
	// takes its place.
	CAI_AllySpeechManager *restored = Make<CAI_AllySpeechManager>("ai_ally_speech_manager");
	{
		CRestore restore(copy);
		restore.ReadAll(restored, restored->GetDataDescription());
	}
	FreeSaveRestoreBuffer(copy);
	FreeSaveRestoreBuffer(buffer);
	EXPECT_FLOAT_EQ(restored->m_ConceptCategoryTimers[CATEGORY_IDLE].NextTime(), idle);
	// Restoring fills the timers the new manager already has; it does not add a second set.
	EXPECT_EQ(restored->ConceptTimerCount(), 79);
	// The clock has not moved since the concept was spoken, so Now() is still the time the delay
	// started from.
	EXPECT_FLOAT_EQ(restored->m_ConceptTimers.at("TLK_STARTCOMBAT").NextTime(), Now() + 30.0f);
	EXPECT_EQ(GetAllySpeechManager(), restored) << "a restored manager is the level's";
}
