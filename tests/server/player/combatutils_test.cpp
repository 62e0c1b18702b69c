// The player and combat code's small routines: whole-turn angles, the
// cached interpolators (the kind clamped into the table), forced
// re-indexing of a model's events and activities, and the global-state
// question.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/animation/animeventregistry.h"
#include "server/animation/baseanimating.h"
#include "server/core/level/globalstate.h"
#include "server/player/combatutils.h"
#include "server/scenes/keyframeinterpolators.h"
#include "testmodels.h"

namespace
{
TEST(CombatUtils, NormalizeAngle360KeepsBothEndsOfTheTurn)
{
	// A whole turn stays at the end it is reached from: 720 comes down to 360 and -360 comes up to
	// 0. Other angles land strictly between, so 725 gives 5 and -725 gives 355.
	const struct
	{
		float in, out;
	} cases[] = {{-0.5f, 359.5f}, {-360.0f, 0.0f}, {0.0f, 0.0f}, {360.0f, 360.0f}, {720.0f, 360.0f},
		{725.0f, 5.0f}, {-725.0f, 355.0f}, {180.0f, 180.0f}};
	for (const auto &c : cases)
		EXPECT_FLOAT_EQ(ServerAngles::NormalizeAngle360(c.in), c.out) << c.in;
	// The three-angle form wraps each component in place by the same rule, so a roll of 720
	// becomes 360, not 0.
	QAngle angles(-90.0f, 725.0f, 720.0f);
	ServerAngles::NormalizeAngles360(angles);
	EXPECT_EQ(angles, QAngle(270.0f, 5.0f, 360.0f));
}

TEST(CombatUtils, EachInterpolatorKindIsMadeOnceAndAKindOutsideTheTableIsClamped)
{
	// Held for the whole test, because the later checks compare addresses: the same kind must give
	// back the same object.
	IPositionInterpolator *linear = GetCachedPositionInterpolator(0);
	IPositionInterpolator *rope = GetCachedPositionInterpolator(2);
	ASSERT_NE(linear, nullptr);
	ASSERT_NE(rope, nullptr);
	EXPECT_EQ(GetCachedPositionInterpolator(0), linear);
	EXPECT_EQ(GetCachedPositionInterpolator(2), rope) << "the rope stays in the table";
	EXPECT_NE(dynamic_cast<CPositionInterpolator_Rope *>(rope), nullptr);
	EXPECT_NE(GetCachedPositionInterpolator(1), linear);
	// Map values outside 0 .. 2 reach the nearest kind, not memory past the
	// table.
	EXPECT_EQ(GetCachedPositionInterpolator(-5), linear);
	EXPECT_EQ(GetCachedPositionInterpolator(3), rope);
	EXPECT_EQ(GetCachedPositionInterpolator(1000000), rope);
}

TEST(CombatUtils, GlobalStateIsKnownOnlyOnceAdded)
{
	// The global-state table outlives a single test, so it is emptied before the first question
	// and again at the end.
	GlobalState_Reset();
	EXPECT_FALSE(GlobalState_IsKnown("zc_gate_open"));
	GlobalState_Add("zc_gate_open", "test_map", GLOBAL_ON);
	EXPECT_TRUE(GlobalState_IsKnown("zc_gate_open"));
	GlobalState_Reset();
}

class ModelIndexingTest : public EntityTest<>
{
protected:
	// Built on the fixture's engine, which as a base-class member is constructed first and
	// destroyed last.
	CTestModels m_Models{m_Engine};
};

TEST_F(ModelIndexingTest, ResettingStampsTheModelOneVersionBehindTheLists)
{
	ASSERT_NE(m_Models.Add("models/anim.mdl", testmodels::AnimModel()), 0);
	CBaseAnimating *entity = Make<CBaseAnimating>("prop_dynamic");
	entity->AssignModel("models/anim.mdl");
	StudioModelHeader *model = entity->StudioHeader();
	ASSERT_NE(model, nullptr);
	// Both stamps start level with their lists, so a difference seen later can only come from the
	// reset calls.
	model->StampEventListVersion(AnimEventListVersion());
	model->StampActivityListVersion(ActivityListVersion());

	ResetModelEventIndexing(model);
	// With the event list at version 7, say, the stamp would read 6, while the activity stamp must
	// not move.
	EXPECT_EQ(model->LowestEventListVersion(), AnimEventListVersion() - 1);
	EXPECT_EQ(model->LowestActivityListVersion(), ActivityListVersion());
	ResetModelActivityIndexing(model);
	EXPECT_EQ(model->LowestActivityListVersion(), ActivityListVersion() - 1);
	// No model: nothing.
	ResetModelEventIndexing(nullptr);
	ResetModelActivityIndexing(nullptr);
}
} // namespace
