// The game-wide response rules: loading at start-up, level resets, reloading,
// precache of gendered scenes, and the groups' play state in saved games.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "convarscope.h"
#include "responsetest.h"
#include "spewcapture.h"
#include "tier1/convar.h"

// Set to 1 by the reload test, which then looks for the rule names in the printed text.
extern ConVar rr_dumpresponses;

namespace
{
// Both groups play in order, so the spoken word tells the group's index: a, b and c stand for 0, 1
// and 2. The group other holds the value y twice, which matters when saved entries are matched by
// value, and its rule can be used only once.
const char *const kScript = "criterion IsX concept TLK_X\n"
							"criterion IsY concept TLK_Y\n"
							"response seq { sequential\n speak a\n speak b\n speak c\n}\n"
							"response other { sequential\n speak x\n speak y\n speak y\n}\n"
							"rule x\n{\n criteria IsX\n response seq\n}\n"
							"rule y\n{\n criteria IsY\n response other\n matchonce\n}\n";

class DefaultResponseSystemTest : public ResponseRulesTest
{
protected:
	void TearDown() override
	{
		// The rules live in a global that outlives the fixture, so they are unloaded here;
		// otherwise the next test would start with this one's groups and used rules.
		g_pResponseSystem->ShutdownSystem();
		ResponseRulesTest::TearDown();
	}

	std::string Speak(const char *conceptName)
	{
		// Each call changes state: it moves a sequential group on and uses up a matchonce rule.
		// The result of SelectResponse is not looked at, since an empty string already tells that
		// nothing matched.
		AI_ResponseCriteria set;
		set.SetCriterion("concept", conceptName, 5.0f);
		AI_Response response;
		g_pResponseSystem->SelectResponse(set, response);
		return response.GetResponse();
	}

	// The "ResponseSystem" block as the game writes it: headers, then body.
	std::string SaveBlock(CSaveRestoreBuffer *&buffer)
	{
		// The buffer is handed out through the reference and the caller has to free it; the
		// returned string is only the name of the block.
		buffer = InitSaveRestoreBuffer(0);
		CSave save(buffer);
		ISaveRestoreBlockHandler *handler = ResponseSystemSaveRestoreHandler();
		handler->WriteSaveHeaders(&save);
		handler->Save(&save);
		return handler->GetBlockName();
	}
	void RestoreBlock(CSaveRestoreBuffer *buffer)
	{
		// Reading from a copy leaves the caller's buffer untouched and still the caller's to free.
		// The write position doubles as the size of the data, and the symbol table goes along
		// because saved fields are named through it.
		CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(buffer->GetPosition());
		memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(buffer->GetPosition()));
		memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
		{
			CRestore restore(copy);
			ISaveRestoreBlockHandler *handler = ResponseSystemSaveRestoreHandler();
			// The headers are read before the body, in the order in which SaveBlock() wrote them.
			handler->ReadRestoreHeaders(&restore);
			handler->Restore(&restore, false);
		}
		FreeSaveRestoreBuffer(copy);
	}
};

TEST_F(DefaultResponseSystemTest, StartUpLoadsTheRulesFileOrGoesOnWithout)
{
	CSpewCapture spew;
	// A missing rules file is reported but is no failure: the call still answers true, and
	// requests simply find no response.
	EXPECT_TRUE(g_pResponseSystem->InitSystem());
	EXPECT_TRUE(spew.Contains("CResponseSystem:  failed to load scripts/talker/response_rules.txt\n")) << spew.Text();
	EXPECT_EQ(Speak("TLK_X"), "");

	m_Files.AddFile("scripts/talker/response_rules.txt", kScript);
	spew.Clear();
	EXPECT_TRUE(g_pResponseSystem->InitSystem());
	// The counts follow from kScript: rules x and y, criteria IsX and IsY, and groups seq and
	// other.
	EXPECT_TRUE(spew.Contains("CResponseSystem:  scripts/talker/response_rules.txt (2 rules, 2 criteria, and 2 "
							  "responses)\n"))
		<< spew.Text();
	EXPECT_EQ(Speak("TLK_X"), "a");
	EXPECT_EQ(GeneralResponseRules(), g_pResponseSystem);
}

TEST_F(DefaultResponseSystemTest, AReloadStartsTheGroupsAndMatchOnceRulesAfresh)
{
	m_Files.AddFile("scripts/talker/response_rules.txt", kScript);
	g_pResponseSystem->InitSystem();
	EXPECT_EQ(Speak("TLK_X"), "a");
	EXPECT_EQ(Speak("TLK_X"), "b");
	EXPECT_EQ(Speak("TLK_Y"), "x");
	// Rule y was used up by the first request, so nothing is said although its group still has
	// entries left.
	EXPECT_EQ(Speak("TLK_Y"), "");

	// A level load resets the groups but not the used rules.
	g_pResponseSystem->SetPrecacheOnLevelLoad(false);
	g_pResponseSystem->OnLevelLoadBeforeEntities();
	EXPECT_EQ(Speak("TLK_X"), "a");
	EXPECT_EQ(Speak("TLK_Y"), "");

	CSpewCapture spew;
	CVarScope dump(rr_dumpresponses, "1");
	// Unlike the level load, this reads the script again, so rule y counts as unused and speaks x
	// once more.
	g_pResponseSystem->ReloadAll();
	EXPECT_EQ(Speak("TLK_Y"), "x");
	EXPECT_EQ(Speak("TLK_X"), "a");
	EXPECT_TRUE(spew.Contains("Reading: scripts/talker/response_rules.txt\n")) << spew.Text();
	EXPECT_TRUE(spew.Contains("x\ny\n")) << spew.Text();
}

TEST_F(DefaultResponseSystemTest, SavedPlayStateComesBackForTheGroupsThatRemain)
{
	m_Files.AddFile("scripts/talker/response_rules.txt", kScript);
	g_pResponseSystem->InitSystem();
	Speak("TLK_X");
	Speak("TLK_X"); // seq is at c
	Speak("TLK_Y"); // other is at its first y
	CSaveRestoreBuffer *buffer = nullptr;
	EXPECT_EQ(SaveBlock(buffer), "ResponseSystem");

	// The script lost "other"; "seq" takes its saved place.
	g_pResponseSystem->ShutdownSystem();
	m_Files.AddFile("scripts/talker/response_rules.txt",
		"criterion IsX concept TLK_X\nresponse seq { sequential\n speak a\n speak b\n speak c\n}\n"
		"rule x\n{\n criteria IsX\n response seq\n}\n");
	g_pResponseSystem->InitSystem();
	RestoreBlock(buffer);
	FreeSaveRestoreBuffer(buffer);
	// Two requests before the save left seq at index 2, so c proves the restore; a fresh group
	// would say a. The saved state of other finds no group any more and must not disturb that of
	// seq.
	EXPECT_EQ(Speak("TLK_X"), "c");
}

TEST_F(DefaultResponseSystemTest, TwoResponsesOfOneValueRestoreIntoTheFirst)
{
	m_Files.AddFile("scripts/talker/response_rules.txt", kScript);
	g_pResponseSystem->InitSystem();
	ResponseGroup *other = g_pResponseSystem->FindGroup("other");
	ASSERT_NE(other, nullptr);
	// Entries 1 and 2 both have the value y, and different counts tell them apart after the
	// restore.
	other->m_List[1].depletioncount = 7;
	other->m_List[2].depletioncount = 9;
	CSaveRestoreBuffer *buffer = nullptr;
	SaveBlock(buffer);
	g_pResponseSystem->ResetGroups();
	RestoreBlock(buffer);
	FreeSaveRestoreBuffer(buffer);
	// Saved entries are matched by value, so both land on the first y: 7 is written and then
	// replaced by 9. The second y keeps the 0 that ResetGroups() gave it.
	EXPECT_EQ(other->m_List[1].depletioncount, 9);
	EXPECT_EQ(other->m_List[2].depletioncount, 0);
}

// A saved field that points at a response system carries that system's
// play state; none and the game-wide system carry nothing.
TEST_F(DefaultResponseSystemTest, AFieldPointingAtAScriptsOwnRulesSavesTheirPlayState)
{
	m_Files.AddFile("scripts/talker/response_rules.txt", kScript);
	m_Files.AddFile("scripts/talker/own.txt", kScript);
	g_pResponseSystem->InitSystem();
	// The same script in a system of its own has groups with the same names but separate play
	// state, so a mix-up of the two systems would show.
	CResponseSystem *own = g_pResponseSystem->InstancedSystem("scripts/talker/own.txt");
	ASSERT_NE(own, nullptr);
	ResponseGroup *seq = own->FindGroup("seq");
	ASSERT_NE(seq, nullptr);
	seq->m_nCurrentIndex = 2;

	ISaveRestoreOps *ops = ResponseSystemSaveRestoreOps();
	IResponseSystem *field = nullptr;
	// Holds the address of the variable field, so assigning field below changes what the
	// operations see without building a new info.
	const SaveRestoreFieldInfo info = {&field, nullptr, nullptr};
	EXPECT_TRUE(ops->IsEmpty(info));
	field = g_pResponseSystem;
	EXPECT_TRUE(ops->IsEmpty(info));
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	{
		CSave save(buffer);
		ops->Save(info, &save);
		EXPECT_EQ(buffer->GetPosition(), 0) << "the block saves the game-wide rules";
		field = own;
		EXPECT_FALSE(ops->IsEmpty(info));
		ops->Save(info, &save);
	}
	// Puts seq back to its start, so the index of 2 checked at the end can only come from the
	// saved data.
	own->ResetGroups();
	CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(buffer->GetPosition());
	memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(buffer->GetPosition()));
	memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
	{
		CRestore restore(copy);
		// field still points at own, and the play state is read into that very system: seq, found
		// before the save, shows the result.
		ops->Restore(info, &restore);
	}
	FreeSaveRestoreBuffer(copy);
	FreeSaveRestoreBuffer(buffer);
	EXPECT_EQ(seq->m_nCurrentIndex, 2);
	EXPECT_EQ(g_pResponseSystem->FindGroup("seq")->m_nCurrentIndex, 0) << "the game-wide rules untouched";
}

// Counts in a saved block are bounded by the bytes that follow them.
TEST_F(DefaultResponseSystemTest, AHugeSavedCountEndsWithTheBlock)
{
	m_Files.AddFile("scripts/talker/response_rules.txt", kScript);
	g_pResponseSystem->InitSystem();
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	{
		CSave save(buffer);
		// The block is written by hand in the order the handler reads it: version, number of
		// groups, then one block for each group.
		const int16 version = 1;
		save.WriteShort(&version);
		// Promises 2147483647 groups while only one follows, so the reader has to stop where the
		// data ends instead of trusting the number.
		const int32 count = 0x7FFFFFFF;
		save.WriteInt(&count);
		save.StartBlock("ResponseGroup");
		save.WriteString("seq");
		save.EndBlock();
	}
	RestoreBlock(buffer);
	FreeSaveRestoreBuffer(buffer);
	// The one group in the block carries a name but no state, so seq still begins with a and the
	// rules keep working.
	EXPECT_EQ(Speak("TLK_X"), "a");
}
} // namespace
