// The developer commentary system: a commentary file's entities spawn when
// "commentary" is switched on and go when it is switched off, with every
// variable the nodes' commands changed put back; nodes are numbered in file
// order; the use key starts, stops and switches nodes and is swallowed while
// a node cannot be stopped; the saved-game block round-trips.
#include <gtest/gtest.h>

#include <string>

#include "commentarytest.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"

namespace
{
// Five entries, of which four can spawn. The first is headed "node_a" and takes its class from a
// classname key, while the others use their heading as the class. node1 also nests one connections
// block inside another, so both outputs firing shows that nested blocks are read.
const char *const kTwoNodes =
	"Commentary\n{\n"
	"\tnode_a\n\t{\n\t\tclassname point_commentary_node\n\t\ttargetname node1\n\t\tcommentaryfile c1.wav\n"
	"\t\tconnections\n\t\t{\n\t\t\tOnCommentaryStarted \"probe,TakeString,Started1,0,-1\"\n"
	"\t\t\tconnections { OnCommentaryStopped \"probe,TakeString,Stopped1,0,-1\" }\n\t\t}\n\t}\n"
	"\tinfo_target { targetname plain }\n"
	"\tpoint_commentary_node\n\t{\n\t\ttargetname node2\n\t\tcommentaryfile c2.wav\n"
	"\t\tconnections { OnCommentaryStarted \"probe,TakeString,Started2,0,-1\" }\n\t}\n"
	"\tno_such_class { targetname ghost }\n"
	"\tcommentary_auto\n\t{\n\t\tconnections\n\t\t{\n"
	"\t\t\tOnCommentaryMidGame \"probe,TakeString,MidGame,0,-1\"\n\t\t\tOnCommentaryNewGame \"probe,TakeString,NewGame,0,-1\"\n"
	"\t\t}\n\t}\n}\n";

class CommentarySystemTest : public CommentaryTest
{
protected:
	// The system's own messages (the entities' precache and model notes
	// left out).
	static std::string CommentaryLines(const CSpewCapture &spew)
	{
		std::string text;
		for (const CSpewCapture::Entry &entry : spew.Entries())
		{
			// Searching backwards from position 0 can match only at the start of the text, so this
			// is a prefix test. A message that merely contains the words further in is left out.
			if (entry.text.rfind("Commentary: ", 0) == 0)
				text += entry.text;
		}
		return text;
	}
};
} // namespace

TEST_F(CommentarySystemTest, SwitchedOnMidLevelSpawnsTheFileNumbersNodesAndFiresMidGame)
{
	SetFile(kTwoNodes);
	// The file has to be set before this call, which looks for it and sets "commentary_available".
	// Being available does not spawn anything by itself.
	CommentarySystem().OnLevelLoadBeforeEntities();
	EXPECT_EQ(Var("commentary_available")->GetInt(), 1);
	EXPECT_FALSE(IsCommentaryModeActive()) << "available, but not asked for";
	EXPECT_TRUE(Nodes().empty());

	// The capture starts just before the switch, so the comparison below covers the messages of
	// this one change.
	CSpewCapture spew;
	SetCommentary(1);
	EXPECT_TRUE(IsCommentaryModeActive());
	EXPECT_EQ(CommentaryLines(spew),
		"Commentary: Loading commentary data from maps/test_mapents_commentary.txt. \n"
		"Commentary: Failed to spawn commentary entity, type: 'no_such_class'\n");
	ASSERT_NE(Named("node1"), nullptr);
	ASSERT_NE(Named("node2"), nullptr);
	EXPECT_EQ(Named("node1")->m_iNodeNumber, 1);
	EXPECT_EQ(Named("node2")->m_iNodeNumber, 2);
	EXPECT_EQ(Named("node1")->m_iNodeNumberMax, 2);
	EXPECT_EQ(Named("node2")->m_iNodeNumberMax, 2);
	EXPECT_NE(gEntList.FindEntityNamed(nullptr, "plain"), nullptr) << "any classname spawns";
	// Two nodes, the info_target and the commentary_auto make four. The entry with the unknown
	// class is reported and not counted.
	EXPECT_EQ(CommentarySystem().SpawnedEntities().Count(), 4);

	// Six ticks reach 0.09 s and the seventh 0.105 s, so the output has to fall due between the
	// two.
	Tick(6);   // 0.09 s
	EXPECT_TRUE(Fired().empty());
	Tick(1);
	EXPECT_EQ(Fired(), (Lines{"MidGame"}));
	EXPECT_EQ(gEntList.FindEntityOfClass(nullptr, "commentary_auto"), nullptr) << "it removes itself";

	SetCommentary(0);
	// Entities marked for removal are dropped from the list here, so the lookups below see the
	// state after the removal.
	gEntList.CleanupDeleteList();
	EXPECT_FALSE(IsCommentaryModeActive());
	EXPECT_TRUE(Nodes().empty());
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "plain"), nullptr);
	// This name is not in the commentary file, so tearing down has to cover more than the entities
	// read from it.
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "commentary_semaphore"), nullptr);
}

TEST_F(CommentarySystemTest, ALevelLoadedInCommentaryModeFiresNewGame)
{
	SetFile(kTwoNodes);
	Var("commentary")->SetIntValue(1);   // no level yet: the file is not there for the callback's refresh
	CommentarySystem().OnLevelLoadBeforeEntities();
	// Both load calls run with the variable already on. The nodes come from the level load here,
	// not from a later switch as in the test above.
	CommentarySystem().OnLevelLoadAfterEntities();
	EXPECT_EQ(Nodes().size(), 2u);
	Tick(7);
	// The same commentary_auto has both outputs wired, so a single line also shows that
	// "OnCommentaryMidGame" stayed quiet.
	EXPECT_EQ(Fired(), (Lines{"NewGame"}));
}

TEST_F(CommentarySystemTest, WithoutAFileCommentaryStaysOff)
{
	CommentarySystem().OnLevelLoadBeforeEntities();
	// Asking for commentary is not enough: without a file the mode stays off although the variable
	// was set to 1.
	SetCommentary(1);
	EXPECT_FALSE(IsCommentaryModeActive());
	EXPECT_EQ(Var("commentary_available")->GetInt(), 0);
	EXPECT_TRUE(Nodes().empty());
}

TEST_F(CommentarySystemTest, RecordsAVariableOnceAndPutsItsFirstValueBack)
{
	SetFile(kTwoNodes);
	CommentarySystem().OnLevelLoadBeforeEntities();
	SetCommentary(1);
	ConVar *gravity = Var("sv_gravity");
	ASSERT_NE(gravity, nullptr);
	// A std::string keeps its own copy of the text, which the later changes to the variable cannot
	// alter.
	const std::string original = gravity->GetString();
	gravity->SetStringValue("100");   // not during commentary commands: not recorded
	CommentarySystem().SetVariablesChanging(true);
	gravity->SetStringValue("200");
	gravity->SetStringValue("300");
	CommentarySystem().SetVariablesChanging(false);
	// Two changes give one record. The value to put back is taken at the first change (100), and
	// the second only moves the current value from 200 to 300.
	ASSERT_EQ(CommentarySystem().ModifiedConvars().Count(), 1);
	EXPECT_STREQ(CommentarySystem().ModifiedConvars()[0].pszConvar, "sv_gravity");
	EXPECT_STREQ(CommentarySystem().ModifiedConvars()[0].pszCurrentValue, "300");
	EXPECT_STREQ(CommentarySystem().ModifiedConvars()[0].pszOrgValue, "100");
	// Switching off puts back 100, the value before the recorded changes, not the one the test
	// started with. That is why the last line restores the variable by hand.
	SetCommentary(0);
	EXPECT_STREQ(gravity->GetString(), "100");
	gravity->SetStringValue(original.c_str());
}

TEST_F(CommentarySystemTest, UseStartsStopsAndSwitchesNodes)
{
	SetFile(kTwoNodes);
	CommentarySystem().OnLevelLoadBeforeEntities();
	SetCommentary(1);
	CPointCommentaryNode *one = Named("node1"), *two = Named("node2");

	AimAt(one);
	// Command gives back the buttons that are left after the commentary system has seen them, so 0
	// means that the press was taken.
	EXPECT_EQ(Command(IN_USE), 0) << "the use press is the node's";
	EXPECT_TRUE(one->IsActive());
	EXPECT_EQ(CommentarySystem().ActiveNode(), one);
	EXPECT_EQ(Command(IN_USE | IN_FORWARD), IN_FORWARD) << "held use stays cleared and does not retrigger";
	EXPECT_TRUE(one->IsActive());
	// Letting go of use ends the hold. Without it the next press would count as the same one and
	// start nothing.
	EXPECT_EQ(Command(0), 0);
	Tick(1);
	EXPECT_EQ(Fired(), (Lines{"Started1"}));

	AimAt(two);
	PressUse();
	EXPECT_FALSE(one->IsActive());
	EXPECT_TRUE(two->IsActive());
	EXPECT_EQ(CommentarySystem().ActiveNode(), two);
	Tick(1);
	// Switching stops the playing node before it starts the new one, and the outputs arrive in
	// that order within one tick.
	EXPECT_EQ(Fired(), (Lines{"Stopped1", "Started2"}));

	PressUse();   // on the playing node: stops it
	EXPECT_FALSE(two->IsActive());
	EXPECT_EQ(CommentarySystem().ActiveNode(), nullptr);

	AimAt(nullptr);
	EXPECT_EQ(Command(IN_USE), IN_USE) << "nothing aimed at and nothing playing: use goes through";
}

TEST_F(CommentarySystemTest, AStopBeforeTheFrameEndsCancelsTheStartOutput)
{
	SetFile(kTwoNodes);
	CommentarySystem().OnLevelLoadBeforeEntities();
	SetCommentary(1);
	AimAt(Named("node1"));
	// No tick runs between the two presses, so the start output is still queued when the second
	// press stops the node. Only the stop output is delivered.
	PressUse();
	PressUse();   // stopped before the queue delivered "OnCommentaryStarted"
	Tick(1);
	EXPECT_EQ(Fired(), (Lines{"Stopped1"}));
}

TEST_F(CommentarySystemTest, AnUnstoppableNodeSwallowsUse)
{
	SetFile(kTwoNodes);
	CommentarySystem().OnLevelLoadBeforeEntities();
	SetCommentary(1);
	CPointCommentaryNode *one = Named("node1"), *two = Named("node2");
	Input(one, "StartUnstoppableCommentary");
	ASSERT_TRUE(one->IsActive());
	// Aiming at the playing node would normally stop it, and aiming at the other would switch to
	// it. Both have to fail while the node is unstoppable.
	for (CPointCommentaryNode *aimed : {one, two})
	{
		AimAt(aimed);
		EXPECT_EQ(Command(IN_USE), 0);
		// Releasing use makes the next round's press a new one rather than a held button.
		Command(0);
		EXPECT_TRUE(one->IsActive());
		EXPECT_FALSE(two->IsActive());
	}
	CommentarySystem().TearDownCommentary();   // an abort ends it all the same
	EXPECT_FALSE(one->IsActive());
	EXPECT_FALSE(one->IsUnstoppable());
}

TEST_F(CommentarySystemTest, TheSaveBlockKeepsTheModeAndIgnoresAnotherVersion)
{
	SetFile(kTwoNodes);
	CommentarySystem().OnLevelLoadBeforeEntities();
	SetCommentary(1);
	ISaveRestoreBlockHandler *handler = GetCommentaryBlockHandler();
	EXPECT_STREQ(handler->GetBlockName(), "Commentary");
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(16384);
	ASSERT_NE(buffer, nullptr);
	int headers = 0;
	{
		CSave save(buffer);   // the body, then the headers, as the block set writes them
		handler->Save(&save);
		// The headers follow the body in the same buffer, so their start is noted here for the
		// restore to seek to.
		headers = save.GetWritePos();
		handler->WriteSaveHeaders(&save);
	}
	// The mode is switched off so that only a successful restore can account for it being on
	// later.
	SetCommentary(0);
	ASSERT_FALSE(IsCommentaryModeActive());
	CSaveRestoreBuffer *otherHeaders = InitSaveRestoreBuffer(64);
	ASSERT_NE(otherHeaders, nullptr);
	{
		CSave save(otherHeaders);
		const int16 version = 1;
		save.WriteShort(&version);
	}
	// Headers come from the buffer passed in, but the body is read from the start of the saved one
	// each time. The version in the headers is thus what tells the two restores apart.
	auto restoreWith = [&](CSaveRestoreBuffer *headerBuffer, int position) {
		headerBuffer->SetPosition(position);
		CRestore header(headerBuffer);
		handler->ReadRestoreHeaders(&header);
		buffer->SetPosition(0);
		CRestore restore(buffer);
		handler->Restore(&restore, false);
	};
	// The rejected version goes first, while the mode is still off. After a successful restore an
	// ignored block would look the same as an accepted one.
	restoreWith(otherHeaders, 0);
	EXPECT_FALSE(IsCommentaryModeActive()) << "another version is ignored";
	EXPECT_EQ(Var("commentary")->GetInt(), 0);
	restoreWith(buffer, headers);
	EXPECT_TRUE(IsCommentaryModeActive());
	EXPECT_EQ(Var("commentary")->GetInt(), 1);
	EXPECT_EQ(CommentarySystem().NodeCount(), 2);
	FreeSaveRestoreBuffer(otherHeaders);
	FreeSaveRestoreBuffer(buffer);
	CommentarySystem().TearDownCommentary();
}
