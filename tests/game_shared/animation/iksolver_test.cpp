/*
 * Runs the two-bone leg solver on hand-placed joint matrices, then on a skeleton built from a
 * model, and compares where the joints end up. The first two tests hold three matrices in a Leg
 * and check foot, knee and segment lengths against values worked out by hand. The last one goes
 * the whole way round: rest pose to world matrices, solve, back to local positions and rotations,
 * and world matrices again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/iksolver.h"
#include "sixtybonemodel.h"
#include "studiofixture.h"

namespace
{
Vector MatrixOrigin(const Matrix3x4 &m)
{
	return Vector(m[0][3], m[1][3], m[2][3]);
}

void ExpectNear(const Vector &a, const Vector &b, float tolerance, const char *what)
{
	EXPECT_NEAR(a.x, b.x, tolerance) << what;
	EXPECT_NEAR(a.y, b.y, tolerance) << what;
	EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A straight leg down from the origin: thigh 0, knee 1 (upper length),
// foot 2 (lower length further).
struct Leg
{
	Leg(float upper, float lower)
	{
		for (Matrix3x4 &m : matrices)
			SetIdentityMatrix3x4(m);
		// Column 3 of each matrix is its origin, so Leg(10, 5) puts the knee at z -10 and the foot
		// at z -15, both with x 0.
		matrices[1][2][3] = -upper;
		matrices[2][2][3] = -upper - lower;
	}
	Matrix3x4 matrices[3];
};

TEST(TwoBoneIK, TargetsOutOfReachAreClampedAndTheKneeBendsTowardsItsHint)
{
	struct Case
	{
		const char *what;
		float upper, lower;
		Vector target;
		Vector foot;
	};
	const Case cases[] = {
		{"beyond reach: pulled in to 0.9998 of the leg", 10, 10, Vector(0, 0, -30), Vector(0, 0, -19.996f)},
		{"too close: pushed out to 1.05 x |l1 - l2|", 10, 5, Vector(0, 0, -1), Vector(0, 0, -5.25f)},
		{"within reach", 10, 10, Vector(0, 0, -12), Vector(0, 0, -12)},
	};
	for (const Case &c : cases)
	{
		Leg leg(c.upper, c.lower);
		// The leg starts straight, so its joints give no bending plane; the direction (1, 0, 0)
		// supplies it. ASSERT stops here on failure because the checks below read the solved
		// matrices.
		ASSERT_TRUE(SolveTwoBoneIK(0, 1, 2, c.target, MatrixOrigin(leg.matrices[1]), Vector(1, 0, 0), leg.matrices)) << c.what;
		ExpectNear(MatrixOrigin(leg.matrices[2]), c.foot, 1e-3f, c.what);
		EXPECT_NEAR((MatrixOrigin(leg.matrices[1]) - MatrixOrigin(leg.matrices[0])).Length(), c.upper, 1e-3f) << c.what;
		EXPECT_NEAR((MatrixOrigin(leg.matrices[2]) - MatrixOrigin(leg.matrices[1])).Length(), c.lower, 1e-3f) << c.what;
		EXPECT_GT(leg.matrices[1][0][3], 0.0f) << c.what;  // towards +x, the hint
	}
	// Equal segments: the knee half way along, lifted by sqrt(l^2 - r^2 / 4).
	Leg leg(10, 10);
	ASSERT_TRUE(SolveTwoBoneIK(0, 1, 2, Vector(0, 0, -12), MatrixOrigin(leg.matrices[1]), Vector(1, 0, 0), leg.matrices));
	// With l = 10 and r = 12 the knee lies 6 down the line and sqrt(100 - 36) = 8 out towards the
	// hint.
	ExpectNear(MatrixOrigin(leg.matrices[1]), Vector(8, 0, -6), 1e-4f, "knee");
	// The thigh's axis 0 points at the knee, the knee's at the foot.
	ExpectNear(Vector(leg.matrices[0][0][0], leg.matrices[0][1][0], leg.matrices[0][2][0]), Vector(0.8f, 0, -0.6f),
		1e-5f, "thigh axis");
}

TEST(TwoBoneIK, AStraightLegWithoutAKneeDirectionIsNotSolved)
{
	Leg straight(10, 10);
	const Matrix3x4 before = straight.matrices[1];
	EXPECT_FALSE(SolveTwoBoneIKNoKneeTarget(0, 1, 2, Vector(0, 0, -15), straight.matrices));
	EXPECT_EQ(straight.matrices[1][0][3], before[0][3]);

	// A bent leg tells which way the knee goes.
	Leg bent(10, 10);
	// Both segments keep length 10: the knee at (6, 0, -8) is 10 from the origin and 10 from the
	// foot at (0, 0, -16).
	bent.matrices[1][0][3] = 6.0f;
	bent.matrices[1][2][3] = -8.0f;
	bent.matrices[2][2][3] = -16.0f;
	ASSERT_TRUE(SolveTwoBoneIKNoKneeTarget(0, 1, 2, Vector(0, 0, -12), bent.matrices));
	ExpectNear(MatrixOrigin(bent.matrices[1]), Vector(8, 0, -6), 1e-3f, "bent knee");

	Vector knee;
	// A distance of 25 exceeds 10 + 10, and this helper refuses it where SolveTwoBoneIK clamps the
	// target.
	EXPECT_FALSE(TwoJointKnee(10, 10, Vector(0, 0, -25), Vector(1, 0, 0), knee));
	EXPECT_FLOAT_EQ(KneeProjection(10, 10, 12), 6.0f);
	EXPECT_FLOAT_EQ(KneeHeight(10, 6), 8.0f);
}

class IKChainSolveTest : public StudioFixture
{
};

TEST_F(IKChainSolveTest, AChainReachesItsTargetAndTheLocalPoseFollows)
{
	StudioModelHeader &model = AddAndWrap("models/sixty.mdl", sixtybone::MakeModel());
	Vector positions[MAXSTUDIOBONES];
	Quaternion rotations[MAXSTUDIOBONES];
	Matrix3x4 matrices[MAXSTUDIOBONES];
	InitRestPose(&model, positions, rotations);
	BuildBoneMatrices(&model, QAngle(0, 0, 0), Vector(0, 0, 0), positions, rotations, -1, matrices,
		BONE_USED_BY_ANYTHING);
	// The foot hangs at (0, 4, 2); lift it 6 units.
	const StudioIKChain &chain = *model.Header()->IKChainAt(0);
	ASSERT_TRUE(SolveIKChain(&model, chain, Vector(0, 4, 8), matrices));
	ExpectNear(MatrixOrigin(matrices[sixtybone::L_FOOT]), Vector(0, 4, 8), 1e-3f, "foot");
	// The solver was given the world matrices alone, so the local pose of the three chain bones
	// has to be derived from them before anything can be rebuilt.
	for (int bone : {sixtybone::L_FOOT, sixtybone::L_CALF, sixtybone::L_THIGH})
		SolveBoneFromWorld(&model, bone, matrices, positions, rotations);
	// Rebuilt from the solved local pose, the foot stays where the solver put it.
	Matrix3x4 rebuilt[MAXSTUDIOBONES];
	BuildBoneMatrices(&model, QAngle(0, 0, 0), Vector(0, 0, 0), positions, rotations, sixtybone::L_FOOT, rebuilt,
		BONE_USED_BY_ANYTHING);
	ExpectNear(MatrixOrigin(rebuilt[sixtybone::L_FOOT]), Vector(0, 4, 8), 1e-3f, "rebuilt foot");
	EXPECT_GT(MatrixOrigin(rebuilt[sixtybone::L_CALF]).x, 0.0f);  // the knee bends forward
}
} // namespace
