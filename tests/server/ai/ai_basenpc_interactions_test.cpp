// Dynamic interactions: the pair of scripted sequences an interaction makes,
// each forced on its own NPC, which cancel together.
#include <gtest/gtest.h>

#include <vector>

#include "actortest.h"
#include "server/core/level/entitylist.h"
#include "server/scenes/scriptedsequence.h"

namespace
{
class NpcInteractionTest : public ActorTest
{
};
} // namespace

TEST_F(NpcInteractionTest, EachScriptOfAnInteractionIsForcedOnItsNpcAndTheyCancelTogether)
{
	CGenericActor *actor1 = MakeActor(Vector(0, 0, 0), 0.0f, "actor1");
	CGenericActor *actor2 = MakeActor(Vector(40, 0, 0), 180.0f, "actor2");
	// Fills the list that is indexed below; the count is asserted first because element 0 must
	// exist.
	actor1->ParseScriptedNPCInteractions();
	ASSERT_EQ(actor1->m_ScriptedInteractions.Count(), 1);
	// The position and angles passed are those actor2 already has: 40 units ahead of actor1 and
	// turned to face it.
	actor1->StartScriptedNPCInteraction(actor2, &actor1->m_ScriptedInteractions[0], Vector(40, 0, 0),
		QAngle(0, 180, 0));

	std::vector<CAI_ScriptedSequence *> scripts;
	// Each search resumes after the last script found and ends on null.
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "scripted_sequence"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "scripted_sequence"))
		scripts.push_back(static_cast<CAI_ScriptedSequence *>(entity));
	ASSERT_EQ(scripts.size(), 2u);
	for (CAI_ScriptedSequence *script : scripts)
	{
		// The interaction made these scripts, not the fixture, so they are handed to the test
		// context here.
		m_Context.Track(script);
		CBaseEntity *actor = script->m_hForcedTarget.Get();
		ASSERT_TRUE(actor == actor1 || actor == actor2);
		EXPECT_EQ(script->m_iszEntity, actor->m_iName);
		EXPECT_FALSE(script->m_bDontCancelOtherSequences);
		EXPECT_EQ(script->TargetNPC(), actor) << "taken by the begin input";
		// The link must hold both ways, from script to actor and from actor to script.
		EXPECT_EQ(static_cast<CAI_BaseNPC *>(actor)->m_hCine.Get(), script);
	}
	// The end of either half is the end of both.
	scripts[0]->CancelGroup();
	// Only one script was cancelled, yet both actors must be free.
	EXPECT_EQ(actor1->m_hCine.Get(), nullptr);
	EXPECT_EQ(actor2->m_hCine.Get(), nullptr);
}
