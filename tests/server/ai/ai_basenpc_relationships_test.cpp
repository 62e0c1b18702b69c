/*
 * Checks how a relationship text changes what one NPC feels towards others, and what it prints
 * when the text is bad. The fixture makes that NPC, named "guard"; the tests feed it strings of
 * name, disposition and priority and read the result back per entity. CSpewCapture gathers the
 * printed text, so a test can demand an exact warning or silence.
 */
#include <gtest/gtest.h>

#include "npctest.h"
#include "spewcapture.h"

namespace
{
class RelationshipTextTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pNpc = MakeNpc(Vector(0, 0, 0), 0.0f, "guard");
	}
	CAI_BaseNPC *m_pNpc = nullptr;
};

TEST_F(RelationshipTextTest, TriplesSetEntityAndPlayerRecords)
{
	// The two NPCs share a name, so a single triple has to write a record for both of them.
	CAI_BaseNPC *first = MakeNpc(Vector(0, 0, 0), 0.0f, "twin");
	CAI_BaseNPC *second = MakeNpc(Vector(0, 0, 0), 0.0f, "twin");
	CBasePlayer *player = MakePlayer(Vector(0, 0, 0));
	CSpewCapture spew;
	m_pNpc->ApplyRelationshipText("twin D_FR 5 player D_HT 99");
	EXPECT_EQ(spew.Text(), "");
	for (CAI_BaseNPC *twin : {first, second})
	{
		EXPECT_EQ(m_pNpc->RelationTo(twin), D_FR);
		EXPECT_EQ(m_pNpc->RelationPriorityTo(twin), 5);
	}
	EXPECT_EQ(m_pNpc->RelationTo(player), D_HT);
	EXPECT_EQ(m_pNpc->RelationPriorityTo(player), 99);

	// A missing priority keeps the earlier one; a new record gets 0.
	m_pNpc->ApplyRelationshipText("twin d_li");
	// The lower-case d_li is read as D_LI.
	EXPECT_EQ(m_pNpc->RelationTo(first), D_LI);
	EXPECT_EQ(m_pNpc->RelationPriorityTo(first), 5);
	CAI_BaseNPC *fresh = MakeNpc(Vector(0, 0, 0), 0.0f, "fresh");
	m_pNpc->ApplyRelationshipText("fresh D_HT");
	EXPECT_EQ(m_pNpc->RelationPriorityTo(fresh), 0);
}

TEST_F(RelationshipTextTest, BadTextStopsWithItsWarningAndKeepsWhatCameBefore)
{
	CAI_BaseNPC *other = MakeNpc(Vector(0, 0, 0), 0.0f, "other");
	const struct
	{
		const char *text;
		const char *message;
	} cases[] = {
		{"x D_XX 1", "***ERROR***\nBad relationship type (D_XX) to unknown entity (x)!\n"},
		{"other D_HT 3 lonely", "Can't parse relationship info (other D_HT 3 lonely)\n"},
		{"nobody D_HT 3", "Couldn't set relationship to unknown entity or class (nobody)!\n"},
	};
	for (const auto &c : cases)
	{
		CSpewCapture spew;
		m_pNpc->ApplyRelationshipText(c.text);
		EXPECT_EQ(spew.Text(), c.message) << c.text;
	}
	// The second text fails only at the dangling "lonely"; the triple before it was already
	// applied, so D_HT with priority 3 stands.
	EXPECT_EQ(m_pNpc->RelationTo(other), D_HT);
	EXPECT_EQ(m_pNpc->RelationPriorityTo(other), 3);
}

TEST_F(RelationshipTextTest, TheLocalPlayerIsAnAllyWhenLiked)
{
	CBasePlayer *player = MakePlayer(Vector(0, 0, 0));
	EXPECT_FALSE(m_pNpc->IsPlayerAllyOf(player));
	m_pNpc->ApplyRelationshipText("!player D_LI 99");
	EXPECT_TRUE(m_pNpc->IsPlayerAllyOf(player));
	EXPECT_TRUE(m_pNpc->IsPlayerAllyOf(nullptr));
	// The record made for the player is untouched; the second client slot alone turns the answer
	// for a null player to false.
	m_Engine.Globals().m_nMaxClients = 2;
	EXPECT_FALSE(m_pNpc->IsPlayerAllyOf(nullptr));
}
} // namespace
