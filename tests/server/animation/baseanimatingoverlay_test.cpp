/*
 * Drives an entity with layered animations from a clock the tests move by hand, and checks layer
 * order, weight, cycle and lifetime after each step. The fixture supplies a model and one entity,
 * and a helper moves the time on before it advances the frame, so layer changes show up only after
 * that call. Two tests leave the entity's layers aside and drive a transition queue and a lone
 * layer with explicit times. The last one runs the step that follows a restore and looks at which
 * layers remain.
 */
#include <gtest/gtest.h>

#include <string>

#include "entitytest.h"
#include "game/serverclass.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/studiomodelheader.h"
#include "levelregistries.h"
#include "server/animation/baseanimatingoverlay.h"
#include "game_shared/animation/sequencetransitionqueue.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "spewcapture.h"
#include "testmodels.h"

namespace
{
class OverlayTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_World.Precache();
		// The clock and the entity's animation time both start at 10, so the first advance covers
		// just the seconds the test asks for.
		m_Engine.Globals().m_flCurTime = 10.0f;
		ASSERT_NE(m_Models.Add("models/anim.mdl", testmodels::AnimModel()), 0);
		m_pEntity = Make<CBaseAnimatingOverlay>("prop_dynamic");
		m_pEntity->AssignModel("models/anim.mdl");
		m_pEntity->m_flAnimTime = 10.0f;
	}

	// Moves the clock on and advances the entity's frame.
	void Advance(float seconds)
	{
		m_Engine.Globals().m_flCurTime += seconds;
		m_pEntity->AdvanceFrame();
	}

	testlevel::CWorld m_World;
	CTestModels m_Models{m_Engine};
	CBaseAnimatingOverlay *m_pEntity = nullptr;
};

// The counts pin the network tables and the saved field list: adding or dropping a field in either
// needs the number here changed with it.
TEST_F(OverlayTest, TablesAndDescriptions)
{
	EXPECT_EQ(DT_Animationlayer.GetNumProps(), 5);
	EXPECT_EQ(DT_BaseAnimatingOverlay.GetNumProps(), 2);
	EXPECT_EQ(CAnimationLayer::m_DataMap.fieldCount, 19);
	EXPECT_STREQ(m_pEntity->GetNetworkClass()->GetName(), "CBaseAnimatingOverlay");
	CAnimationLayer layer;
	EXPECT_STREQ(layer.GetLayerClassName(), "CAnimationLayer");
	// A new layer's order is MAX_OVERLAYS, one past the last valid order, so it cannot be taken
	// for a layer in use.
	EXPECT_EQ(layer.m_nOrder, MAX_OVERLAYS);
	EXPECT_EQ(layer.m_nActivity, -1);
}

TEST_F(OverlayTest, TheFirstGestureLeavesASpareLayerAndOrdersFollowPriority)
{
	const int shoot = ActivityNumberOfName("ACT_GESTURE_RANGE_ATTACK1");
	const int first = m_pEntity->AddGesture(shoot);
	EXPECT_EQ(first, 0);
	EXPECT_EQ(m_pEntity->LayerCount(), 2);
	EXPECT_EQ(m_pEntity->m_AnimOverlay[0].m_nOrder, 0);
	EXPECT_FALSE(m_pEntity->m_AnimOverlay[1].IsActive());
	EXPECT_EQ(m_pEntity->LayerActivity(first), shoot);
	// The same activity again: the same layer, not restarted.
	m_pEntity->SetLayerCycle(first, 0.5f, 0.4f);
	// The cycle of 0.5 set just before is the marker: a layer started afresh would not still hold
	// it.
	EXPECT_EQ(m_pEntity->AddGesture(shoot), first);
	EXPECT_FLOAT_EQ(m_pEntity->LayerCycle(first), 0.5f);

	// Equal priority goes above; a lower priority goes below and pushes up.
	const int second = m_pEntity->StartLayerSequence(2, 0);
	EXPECT_EQ(m_pEntity->m_AnimOverlay[second].m_nOrder, 1);
	// Priority -1 goes under the two layers of priority 0: it takes order 0, and their orders 0
	// and 1 become 1 and 2.
	const int low = m_pEntity->StartLayerSequence(1, -1);
	EXPECT_EQ(m_pEntity->m_AnimOverlay[low].m_nOrder, 0);
	EXPECT_EQ(m_pEntity->m_AnimOverlay[first].m_nOrder, 1);
	EXPECT_EQ(m_pEntity->m_AnimOverlay[second].m_nOrder, 2);

	// A missing activity is reported by its NPC activity name.
	StringIdDictionary names;
	// The global points at a dictionary on this test's stack, so it has to be null again before
	// the test returns.
	g_pNpcActivityNames = &names;
	RegisterDefaultNpcActivityNames();
	CSpewCapture capture;
	EXPECT_EQ(m_pEntity->AddGesture(ActivityNumberOfName("ACT_JUMP")), -1);
	EXPECT_EQ(capture.Text(), "CBaseAnimatingOverlay::AddGesture:  model models/anim.mdl missing activity ACT_JUMP\n");
	g_pNpcActivityNames = nullptr;
}

TEST_F(OverlayTest, AZeroDurationRemovalWeighsZeroAfterOneAdvanceAndIsClearedByTheNext)
{
	const int index = m_pEntity->StartLayerSequence(1, 0);  // run: looping, no blend
	m_pEntity->RemoveLayerOverTime(index, 0.0f, 0.0f);
	// A duration of zero becomes a rate of 100 a second, not a division by zero. One advance of
	// 0.02 s then takes off 2, more than a full weight, and the weight stops at 0.
	EXPECT_FLOAT_EQ(m_pEntity->m_AnimOverlay[index].m_flKillRate, 100.0f);
	Advance(0.02f);
	// The layer is still active at weight 0 for this one frame; clearing is left to the next
	// advance.
	EXPECT_TRUE(m_pEntity->IsActiveLayerIndex(index));
	EXPECT_FLOAT_EQ(m_pEntity->m_AnimOverlay[index].m_flWeight, 0.0f);
	Advance(0.02f);
	EXPECT_FALSE(m_pEntity->IsActiveLayerIndex(index));
	EXPECT_TRUE(m_pEntity->m_AnimOverlay[index].IsJustCleared());
	// Not handed out in the same frame; free again after the next advance.
	EXPECT_NE(m_pEntity->AllocateLayer(0), index);
	Advance(0.02f);
	EXPECT_FALSE(m_pEntity->m_AnimOverlay[index].IsJustCleared());
}

TEST_F(OverlayTest, KillDelayIsClampedAndBlendInIsSmoothed)
{
	const int index = m_pEntity->StartLayerSequence(1, 0);
	m_pEntity->RemoveLayerOverTime(index, 1.0f, 3.0f);
	Advance(0.1f);
	// After 0.1 s the 3 s delay reads 1.0 and not 2.9, because the advance limits it to one
	// second.
	EXPECT_FLOAT_EQ(m_pEntity->m_AnimOverlay[index].m_flKillDelay, 1.0f);

	const int blended = m_pEntity->StartLayerSequence(4, 0);  // gesture: 1 s
	m_pEntity->SetLayerBlendIn(blended, 0.2f);
	Advance(0.1f);
	// 0.1 s of a 1 s gesture is cycle 0.1, halfway through the 0.2 blend-in, which gives weight
	// 0.5.
	EXPECT_NEAR(m_pEntity->LayerCycle(blended), 0.1f, 1e-4f);
	EXPECT_NEAR(m_pEntity->LayerWeight(blended), 0.5f, 1e-4f);

	// A looping layer past its end wraps and stays finished.
	const int looping = m_pEntity->StartLayerSequence(1, 0);
	m_pEntity->SetLayerCycle(looping, 0.9f, 0.9f);
	Advance(0.2f);
	// 0.9 plus 0.2 is 1.1, which wraps to 0.1.
	EXPECT_NEAR(m_pEntity->LayerCycle(looping), 0.1f, 1e-4f);
	EXPECT_TRUE(m_pEntity->m_AnimOverlay[looping].m_bSequenceFinished);
}

TEST_F(OverlayTest, AutoRemovedGestureFadesWhenFinished)
{
	const int index = m_pEntity->AddGestureSequence(2, true);  // shoot: 0.5 s, not looping
	// Three advances make 0.6 s, so the third one passes the 0.5 s end and marks the layer for
	// removal; the fourth clears it.
	Advance(0.2f);
	Advance(0.2f);
	Advance(0.2f);
	EXPECT_TRUE(m_pEntity->m_AnimOverlay[index].IsKillMe());
	EXPECT_FLOAT_EQ(m_pEntity->LayerWeight(index), 0.0f);
	Advance(0.1f);
	EXPECT_FALSE(m_pEntity->IsActiveLayerIndex(index));
}

TEST_F(OverlayTest, TransitionsFadeTheOldSequence)
{
	StudioModelHeader *model = m_pEntity->StudioHeader();
	CSequenceTransitionQueue queue;
	queue.NoteSequenceChange(model, 0, false, true);
	EXPECT_EQ(queue.Count(), 1);
	EXPECT_FLOAT_EQ(queue.Entry(0).m_flLayerAnimtime, 0.0f);
	queue.UpdateCurrentSequence(model, 2, 0.0f, 1.0f, 9.0f);  // shoot: fade-out 0.2
	EXPECT_EQ(queue.Entry(0).m_nSequence, 2);

	queue.NoteSequenceChange(model, 5, false, true);  // snap: cut
	queue.UpdateCurrentSequence(model, 5, 0.0f, 1.0f, 9.0f);
	// A cut leaves nothing to fade, so the old entry goes at once and only the current one
	// remains.
	EXPECT_EQ(queue.Count(), 1);

	queue.NoteSequenceChange(model, 2, false, true);
	queue.UpdateCurrentSequence(model, 2, 0.0f, 1.0f, 10.0f);
	// Shoot fades out over 0.2 s, slow fades in over 0.3 s: the old entry
	// fades over 0.2 s.
	queue.NoteSequenceChange(model, 6, false, true);
	EXPECT_EQ(queue.Count(), 2);
	EXPECT_FLOAT_EQ(queue.Entry(0).m_flLayerFadeOuttime, 0.2f);
	// The old entry was last updated at 10.0, so 10.1 is 0.1 s into a 0.2 s fade: weight 0.5. By
	// 10.3 the fade is over and the entry is dropped.
	queue.UpdateCurrentSequence(model, 6, 0.0f, 1.0f, 10.1f);
	EXPECT_NEAR(queue.Entry(0).m_flWeight, 0.5f, 1e-4f);
	queue.NoteSequenceChange(model, 6, false, true);
	queue.UpdateCurrentSequence(model, 6, 0.0f, 1.0f, 10.3f);
	EXPECT_EQ(queue.Count(), 1);
}

TEST_F(OverlayTest, FadeOutWeightIsSmoothed)
{
	CAnimationLayer entry;
	entry.m_flLayerAnimtime = 1.0f;
	entry.m_flLayerFadeOuttime = 0.0f;
	// Without a fade time the weight is 0 at once, with no division by it. Before the start time,
	// as at 0.5 below, it stays at 1.
	EXPECT_FLOAT_EQ(entry.FadeOutWeight(1.0f), 0.0f);
	entry.m_flLayerFadeOuttime = 0.2f;
	EXPECT_NEAR(entry.FadeOutWeight(1.1f), 0.5f, 1e-4f);
	EXPECT_FLOAT_EQ(entry.FadeOutWeight(0.5f), 1.0f);
	EXPECT_LE(entry.FadeOutWeight(1.3f), 0.0f);
}

TEST_F(OverlayTest, RestoreClearsLayersNotToKeep)
{
	const int kept = m_pEntity->StartLayerSequence(1, 0);
	const int dropped = m_pEntity->StartLayerSequence(2, 0);
	m_pEntity->SetLayerNoRestore(dropped, true);
	const int bad = m_pEntity->StartLayerSequence(1, 0);
	// The test model has no sequence 99, as after a restore against a model that has changed.
	m_pEntity->m_AnimOverlay[bad].m_nSequence = 99;
	m_pEntity->AfterRestore();
	EXPECT_TRUE(m_pEntity->IsActiveLayerIndex(kept));
	EXPECT_FALSE(m_pEntity->IsActiveLayerIndex(dropped));
	EXPECT_FALSE(m_pEntity->IsActiveLayerIndex(bad));
	EXPECT_EQ(m_pEntity->m_AnimOverlay[kept].m_nOrder, 0);
}
} // namespace
