// The dynamic prop's draw box (its hitboxes' box once a frame, an empty box
// without a sequence, the base box unless the server asks) and its client
// animation only while its sequence moves.
#include "client/world/dynamicprop.h"

#include <gtest/gtest.h>

#include "../animation/animationfixture.h"

namespace
{
class DynamicPropTest : public ClientAnimationTest
{
};

TEST_F(DynamicPropTest, TheDrawBoxIsTheHitboxesBoxOnceAFrameOrEmptyWithoutASequence)
{
	C_DynamicProp *prop = Make<C_DynamicProp>("models/walker.mdl");
	prop->SetAbsoluteOrigin(Vector(100.0f, -50.0f, 8.0f));
	prop->m_bUseHitboxesForRenderBox = true;
	Vector mins, maxs;
	prop->GetDrawBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(0.0f, 0.0f, 0.0f)) << "no sequence: an empty box at the origin";
	EXPECT_EQ(maxs, Vector(0.0f, 0.0f, 0.0f));

	prop->AssignSequence(prop->FindSequenceByName("idle"));
	gpGlobals->m_nFrameCount = 7;
	prop->GetDrawBounds(mins, maxs);
	EXPECT_EQ(prop->m_iCachedFrameCount, 7);
	// Local space: the head's box near the top, not the world's height.
	EXPECT_GT(maxs.z, 60.0f);
	EXPECT_LT(maxs.z, 90.0f);
	EXPECT_LT(mins.x, maxs.x);

	// Within the frame the cache answers, even after the prop moves.
	prop->m_vecCachedRenderMaxs = Vector(1.0f, 2.0f, 3.0f);
	prop->GetDrawBounds(mins, maxs);
	EXPECT_EQ(maxs, Vector(1.0f, 2.0f, 3.0f));
	gpGlobals->m_nFrameCount = 8;
	prop->GetDrawBounds(mins, maxs);
	EXPECT_GT(maxs.z, 60.0f);

	// The flag clear: the animated model's own box.
	prop->m_bUseHitboxesForRenderBox = false;
	Vector baseMins, baseMaxs;
	prop->C_BreakableProp::GetDrawBounds(baseMins, baseMaxs);
	EXPECT_NE(baseMaxs, Vector(0.0f, 0.0f, 0.0f));
	prop->GetDrawBounds(mins, maxs);
	EXPECT_EQ(mins, baseMins);
	EXPECT_EQ(maxs, baseMaxs);
}

TEST_F(DynamicPropTest, OnlyAMovingSequenceAnimatesOnTheClient)
{
	C_DynamicProp *prop = Make<C_DynamicProp>("models/walker.mdl");
	EXPECT_FALSE(prop->WantsClientAnimation()) << "no sequence";
	prop->AssignSequence(prop->FindSequenceByName("walk"));
	ASSERT_NE(prop->SequenceCycleRate(prop->StudioHeader(), prop->GetSequence()), 0.0f);
	EXPECT_TRUE(prop->WantsClientAnimation());
}
} // namespace
