#include <gtest/gtest.h>

#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/ikcontext.h"
#include "sixtybonemodel.h"
#include "studiofixture.h"

namespace
{
constexpr int kAllBones = BONE_USED_BY_ANYTHING;

Vector Origin(const Matrix3x4 &m)
{
	return Vector(m[0][3], m[1][3], m[2][3]);
}

// The sixty-bone model with "swing" (the left thigh kicked forward), the
// same with an IK lock on the left leg, and "let_go" (a release of the left
// leg over the whole cycle). Straight legs: the legs keep their straight
// rest pose and the chains have no knee direction.
MdlModel IKModel(bool straightLegs = false)
{
	MdlModel model = sixtybone::MakeModel();
	if (straightLegs)
	{
		for (MdlIKChain &chain : model.ikChains)
			chain.kneeDirection = Vector(0, 0, 0);
		for (MdlAnimation &animation : model.animations)
		{
			std::vector<MdlKey> kept;
			for (const MdlKey &key : animation.keys)
			{
				if (key.bone < sixtybone::L_THIGH || key.bone > sixtybone::R_TOE)
					kept.push_back(key);
			}
			animation.keys = kept;
		}
	}
	MdlAnimation swing;
	swing.name = "swing";
	swing.keys = {{sixtybone::L_THIGH, 0, false, {}, true, QAngle(40, 0, 180)}};
	MdlAnimation letGo;
	letGo.name = "let_go";
	MdlIKRule release;
	release.type = IK_RELEASE;
	release.start = 0.0f;
	release.peak = 0.25f;
	release.tail = 0.75f;
	release.end = 1.0f;
	letGo.ikRules = {release};
	model.animations.push_back(swing);
	model.animations.push_back(letGo);
	const int swingAnimation = static_cast<int>(model.animations.size()) - 2;
	MdlSequence sequence = Sequence("swing");
	sequence.animations = {swingAnimation};
	model.sequences.push_back(sequence);
	sequence.label = "swing_locked";
	sequence.ikLocks = {{0, 1.0f, 0.0f, 0}};
	model.sequences.push_back(sequence);
	sequence = Sequence("let_go");
	sequence.animations = {swingAnimation + 1};
	model.sequences.push_back(sequence);
	return model;
}

class IKContextTest : public StudioFixture
{
protected:
	static constexpr int MOVE = 0;
	static constexpr int SWING = 3;
	static constexpr int SWING_LOCKED = 4;
	static constexpr int LET_GO = 5;

	StudioModelHeader &Model(bool straightLegs = false)
	{
		return AddAndWrap(straightLegs ? "models/ikstraight.mdl" : "models/ik.mdl", IKModel(straightLegs));
	}

	// One frame as an animated entity runs it: set up, build the pose, update
	// the goals, trace them onto a floor at height kFloor, solve, build matrices.
	static constexpr float kFloor = 4.0f;
	void Frame(StudioModelHeader &model, const Vector &origin, int counter, float cycle, float time = 10.0f)
	{
		m_IK.Setup(&model, QAngle(0, 0, 0), origin, time, counter, kAllBones);
		InitRestPose(&model, m_Positions, m_Rotations);
		ComputeSequencePose(&model, &m_IK, m_Positions, m_Rotations, MOVE, cycle, m_Pose, kAllBones, 1.0f, time);
		BoneVisitedSet visited;
		visited.Clear();
		m_IK.UpdateGoals(m_Positions, m_Rotations, m_Matrices, visited);
		for (int g = 0; g < m_IK.GoalCount(); g++)
		{
			CIKGoal &goal = m_IK.Goal(g);
			if (goal.HasWeight() && goal.m_nType == IK_GROUND)
			{
				const Vector floor(goal.m_vecPosition.x, goal.m_vecPosition.y, kFloor);
				goal.SetPositionOnSlope(floor, Vector(0, 0, 1));
				goal.AlignToNormal(Vector(0, 0, 1));
			}
		}
		m_IK.SolveGoals(m_Positions, m_Rotations, m_Matrices, visited);
		BuildBoneMatrices(&model, QAngle(0, 0, 0), origin, m_Positions, m_Rotations, -1, m_Matrices, kAllBones);
	}

	CIKSolverContext m_IK;
	float m_Pose[3] = {0.5f, 0.5f, 0.5f};
	Vector m_Positions[MAXSTUDIOBONES];
	Quaternion m_Rotations[MAXSTUDIOBONES];
	Matrix3x4 m_Matrices[MAXSTUDIOBONES];
};

TEST_F(IKContextTest, AModelWithoutChainsHasNoGoals)
{
	StudioModelHeader &model = AddAndWrap("models/plain.mdl", OneBoneModel("plain"));
	m_IK.Setup(&model, QAngle(0, 0, 0), Vector(0, 0, 0), 1.0f, 1, kAllBones);
	EXPECT_EQ(m_IK.GoalCount(), 0);
	EXPECT_EQ(m_IK.ChainRuleListCount(), 0);
	InitRestPose(&model, m_Positions, m_Rotations);
	BoneVisitedSet visited;
	visited.Clear();
	m_IK.UpdateGoals(m_Positions, m_Rotations, m_Matrices, visited);
	m_IK.SolveGoals(m_Positions, m_Rotations, m_Matrices, visited);
	EXPECT_EQ(m_IK.GoalCount(), 0);
}

TEST_F(IKContextTest, FullStrengthRulesReplaceTheirChainsRulesAndFullReleasesEmptyIt)
{
	StudioModelHeader &model = Model();
	m_IK.Setup(&model, QAngle(0, 0, 0), Vector(0, 0, 0), 10.0f, 1, kAllBones);
	EXPECT_EQ(m_IK.GoalCount(), MAXSTUDIOIKGOALS);
	const StudioSequenceDesc &move = model.SequenceDescAt(MOVE);
	// Cycle 0.25: the left foot's rule at full strength, the right's outside its window.
	m_IK.AddSequenceRules(move, MOVE, 0.25f, m_Pose, 1.0f);
	m_IK.AddSequenceRules(move, MOVE, 0.25f, m_Pose, 1.0f);
	ASSERT_EQ(m_IK.ChainRules(0).Count(), 1);
	EXPECT_EQ(m_IK.ChainRules(1).Count(), 0);
	const IKRuleState &rule = m_IK.ChainRules(0)[0];
	EXPECT_EQ(rule.m_nType, IK_GROUND);
	EXPECT_FLOAT_EQ(rule.m_flWeight, 1.0f);
	EXPECT_FLOAT_EQ(rule.m_flLatched, 1.0f);
	// Half strength adds.
	m_IK.AddSequenceRules(move, MOVE, 0.25f, m_Pose, 0.5f);
	EXPECT_EQ(m_IK.ChainRules(0).Count(), 2);
	// A full release leaves the chain without rules.
	m_IK.AddSequenceRules(model.SequenceDescAt(LET_GO), LET_GO, 0.5f, m_Pose, 1.0f);
	EXPECT_EQ(m_IK.ChainRules(0).Count(), 0);
	m_IK.AddSequenceRules(model.SequenceDescAt(LET_GO), LET_GO, 0.1f, m_Pose, 1.0f);  // ramping in: kept
	EXPECT_EQ(m_IK.ChainRules(0).Count(), 1);
}

TEST_F(IKContextTest, AGroundGoalPlantsTheFootOnTheTracedFloor)
{
	StudioModelHeader &model = Model();
	// The animation alone puts the left foot near height 2; the ground goal
	// bends the knee to put it on the floor, 4 up.
	Frame(model, Vector(0, 0, 0), 1, 0.25f);
	const CIKGoal &goal = m_IK.Goal(0);
	EXPECT_TRUE(goal.HasWeight());
	EXPECT_LT(goal.m_vecIdealPosition.z, 3.0f);
	EXPECT_NEAR(Origin(m_Matrices[sixtybone::L_FOOT]).z, kFloor, 1e-3f);
	EXPECT_TRUE(goal.m_bHasLatch);
	EXPECT_FALSE(m_IK.Goal(1).HasWeight());
}

TEST_F(IKContextTest, ALatchLivesWhileTheCounterMovesOnByOne)
{
	StudioModelHeader &model = Model();
	struct Case
	{
		int second;
		bool keeps;
	};
	for (const Case &c : {Case{6, true}, Case{7, false}, Case{4, false}})
	{
		Frame(model, Vector(0, 0, 0), 5, 0.25f);
		const Vector planted = m_IK.Goal(0).m_vecLatchedPosition;
		// The entity moves 3 units: a kept latch holds the foot where it was.
		Frame(model, Vector(3, 0, 0), c.second, 0.25f);
		const Vector foot = Origin(m_Matrices[sixtybone::L_FOOT]);
		if (c.keeps)
			EXPECT_NEAR(foot.x, planted.x, 1e-3f) << c.second;
		else
			EXPECT_NEAR(foot.x, planted.x + 3.0f, 1e-3f) << c.second;
		m_IK.ClearGoals();
	}
}

TEST_F(IKContextTest, AFailingSolveGivesUpAFifthOfTheLatchedErrorEachFrame)
{
	// Straight legs without knee directions cannot be solved.
	StudioModelHeader &model = Model(true);
	Frame(model, Vector(0, 0, 0), 1, 0.25f);
	ASSERT_TRUE(m_IK.Goal(0).m_bHasLatch);
	Frame(model, Vector(5, 0, 0), 2, 0.25f);
	EXPECT_NEAR(m_IK.Goal(0).m_vecPositionError.x, -4.0f, 1e-3f);  // -5, less a fifth
}

TEST_F(IKContextTest, AutomaticReleaseRampsInOverAQuarterSecondThenOut)
{
	StudioModelHeader &model = Model();
	m_IK.Setup(&model, QAngle(0, 0, 0), Vector(0, 0, 0), 8.0f, 1, kAllBones);
	CIKGoal &goal = m_IK.Goal(0);
	for (int g = 0; g < m_IK.GoalCount(); g++)
		m_IK.Goal(g).m_flLastErrorTime = -100.0f;
	goal.m_flLastErrorTime = 8.0f;
	struct Step
	{
		float time;
		float ramp;
		bool rising;
	};
	// Rate 4 a second; falling once no error was seen for 0.25 s; at 0 the error state ends.
	const Step steps[] = {{8.0625f, 0.25f, true}, {8.125f, 0.5f, true}, {8.1875f, 0.75f, true},
		{8.25f, 0.5f, false}, {8.3125f, 0.25f, false}, {8.375f, 0.0f, false}};
	for (const Step &step : steps)
	{
		m_IK.Setup(&model, QAngle(0, 0, 0), Vector(0, 0, 0), step.time, 1, kAllBones);
		m_IK.AutoIKRelease();
		EXPECT_FLOAT_EQ(goal.m_flRamp, step.ramp) << step.time;
		EXPECT_EQ(goal.m_bInError, step.ramp > 0.0f) << step.time;
		if (step.ramp > 0.0f)
		{
			ASSERT_EQ(m_IK.ChainRules(0).Count(), 1) << step.time;
			const IKRuleState &rule = m_IK.ChainRules(0)[0];
			EXPECT_EQ(rule.m_nType, IK_RELEASE);
			EXPECT_FLOAT_EQ(rule.m_flWeight, 3 * step.ramp * step.ramp - 2 * step.ramp * step.ramp * step.ramp);
			EXPECT_FLOAT_EQ(rule.m_flLatched, step.rising ? 0.0f : rule.m_flWeight);
		}
		else
			EXPECT_EQ(m_IK.ChainRules(0).Count(), 0);
	}
}

TEST_F(IKContextTest, ASequenceLockKeepsTheFootWhereItWas)
{
	StudioModelHeader &model = Model();
	auto footAfter = [&](int sequence) {
		InitRestPose(&model, m_Positions, m_Rotations);
		ComputeSequencePose(&model, nullptr, m_Positions, m_Rotations, sequence, 0.0f, m_Pose, kAllBones, 1.0f, 1.0f);
		BuildBoneMatrices(&model, QAngle(0, 0, 0), Vector(0, 0, 0), m_Positions, m_Rotations, -1, m_Matrices,
			kAllBones);
		return Origin(m_Matrices[sixtybone::L_FOOT]);
	};
	InitRestPose(&model, m_Positions, m_Rotations);
	BuildBoneMatrices(&model, QAngle(0, 0, 0), Vector(0, 0, 0), m_Positions, m_Rotations, -1, m_Matrices, kAllBones);
	const Vector rest = Origin(m_Matrices[sixtybone::L_FOOT]);
	EXPECT_GT((footAfter(SWING) - rest).Length(), 10.0f);
	EXPECT_LT((footAfter(SWING_LOCKED) - rest).Length(), 0.05f);
}
} // namespace
