// The bundled walker (game/models/walker.tmdl and its gestures) as the
// server reads it: precached by the host, read through the shared helpers.
#include <gtest/gtest.h>

#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/ikcontext.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/animation/animeventregistry.h"
#include "host/core/enginehost.h"
#include "levelregistries.h"
#include "server/core/engineinterfaces.h"
#include "vstdlib/random.h"

namespace
{
class BundledWalkerTest : public ::testing::Test
{
protected:
	BundledWalkerTest() : m_pSavedModelInfo(modelinfo), m_pSavedCache(mdlcache)
	{
		modelinfo = &m_Host.GetModelInfo();
		mdlcache = &m_Host.GetModelCache();
		m_World.Precache();
		const int index = m_Host.GetEngineServer().PrecacheModel("models/walker.mdl", true);
		m_Walker.Attach(modelinfo->GetStudiomodel(modelinfo->GetModel(index)));
	}
	~BundledWalkerTest() override
	{
		modelinfo = m_pSavedModelInfo;
		mdlcache = m_pSavedCache;
	}

	CEngineHost m_Host;
	IModelInfoServer *m_pSavedModelInfo;
	IModelCache *m_pSavedCache;
	testlevel::CWorld m_World;
	StudioModelHeader m_Walker{&m_Host.GetModelCache()};
	float m_Pose[8] = {};
};

TEST_F(BundledWalkerTest, AfterTheLevelResetItsIncludedSequencesFollowItsOwn)
{
	ASSERT_NE(m_Walker.Header(), nullptr);
	ASSERT_TRUE(m_Walker.HasVirtualModelReady());
	ASSERT_EQ(m_Walker.SequenceCount(), 12);
	EXPECT_STREQ(GetSequenceName(&m_Walker, 7), "stomp");
	EXPECT_STREQ(GetSequenceName(&m_Walker, 10), "gesture_wave");
	EXPECT_STREQ(GetSequenceName(&m_Walker, 11), "gesture_point");
	EXPECT_EQ(SequenceForName(&m_Walker, "GESTURE_WAVE"), 10);

	// Private activities and events are numbered in sequence order: the
	// walker's own first.
	IndexModelActivities(&m_Walker);
	EXPECT_EQ(SequenceActivity(&m_Walker, 7), 1113);  // ACT_WALKER_STOMP
	EXPECT_EQ(SequenceActivity(&m_Walker, 11), 1114);  // ACT_WALKER_POINT
	EXPECT_EQ(SequenceActivity(&m_Walker, 10), ActivityNumberOfName("ACT_GESTURE_RANGE_ATTACK1"));
	EXPECT_EQ(AnimEventNumberOfName("AE_WALKER_STOMP"), 31);
	EXPECT_TRUE(SequenceHasEvent(&m_Walker, 7, 31));

	// The two weighted idles play ACT_IDLE; the gestures' idle is the walker's.
	for (int seed = 0; seed < 10; seed++)
	{
		RandomSeed(seed);
		const int idle = SelectWeightedSequence(&m_Walker, 1, -1);
		EXPECT_TRUE(idle == 0 || idle == 1) << idle;
	}
	EXPECT_EQ(HeaviestSequenceOfActivity(&m_Walker, 1), 0);
}

TEST_F(BundledWalkerTest, ItWalksCrouchesAndDresses)
{
	const int walk = SequenceForName(&m_Walker, "walk");
	EXPECT_FLOAT_EQ(SequenceCyclesPerSecond(&m_Walker, walk, m_Pose), 1.0f);
	EXPECT_FLOAT_EQ(SequenceDuration(&m_Walker, walk, m_Pose), 1.0f);
	EXPECT_EQ(SequenceMaxFrame(&m_Walker, walk, m_Pose), 30);
	Vector motion;
	GetSequenceLinearMotion(&m_Walker, walk, m_Pose, motion);
	EXPECT_NEAR(motion.x, 100.0f, 1e-3f);
	EXPECT_STREQ(SequenceKeyValueText(&m_Walker, walk), "{ footsteps 2 }");

	// The shuffle at 0.95 is found across the loop's end; the breath (5004)
	// and the run's cloth sound are the client's.
	AnimEvent event;
	ASSERT_NE(NextSequenceEvent(&m_Walker, walk, &event, 0.9f, 0.1f, 0), 0);
	EXPECT_EQ(event.m_nEvent, 1004);
	EXPECT_STREQ(event.m_pOptions, "Walker.Shuffle");
	EXPECT_EQ(NextSequenceEvent(&m_Walker, walk, &event, 0.45f, 0.55f, 0), 0);
	EXPECT_EQ(NextSequenceEvent(&m_Walker, SequenceForName(&m_Walker, "run"), &event, 0.45f, 0.55f, 0), 0);

	int direction = 1;
	EXPECT_EQ(TransitionSequence(&m_Walker, SequenceForName(&m_Walker, "crouch_idle"),
				  SequenceForName(&m_Walker, "idle"), direction),
		SequenceForName(&m_Walker, "crouch_down"));
	EXPECT_EQ(direction, -1);

	int body = 1;
	SetBodyGroupValue(&m_Walker, body, BodyGroupForName(&m_Walker, "head"), 2);
	EXPECT_EQ(body, 5);
	EXPECT_EQ(HitboxSetForName(&m_Walker, "cheap"), 1);
	EXPECT_EQ(m_Walker.HitboxCount(0), 7);
}

TEST_F(BundledWalkerTest, ItsControllersPosesAttachmentsAndFacesAreItsOwnAndItsGestures)
{
	float normalised;
	EXPECT_NEAR(EncodeBoneController(&m_Walker, 0, 350.0f, normalised), -10.0f, 1e-4f);
	EXPECT_NEAR(normalised, 1.0f / 3.0f, 1e-6f);
	EXPECT_NEAR(EncodePoseParameter(&m_Walker, 2, 270.0f, normalised), -90.0f, 1e-4f);  // move_yaw
	EXPECT_NEAR(normalised, 0.25f, 1e-6f);
	// The gestures add their "gesture_height"; their "body_yaw" is the walker's.
	EXPECT_EQ(m_Walker.PoseParameterCount(), 6);
	EXPECT_EQ(m_Walker.PoseIndexForSequence(11, 1), 5);
	EXPECT_EQ(m_Walker.AttachmentCount(), 3);
	EXPECT_EQ(FindAttachmentByName(&m_Walker, "righthand"), 1);
	EXPECT_EQ(StudioBoneIndexByName(&m_Walker, "r_hand"), 13);
	EXPECT_EQ(m_Walker.BoneForSequence(10, 7), 13);  // the gestures' r_hand

	// The walker's controllers carry no global numbers of their own: a face
	// gives them theirs at first use, here slots 0 and 1.
	ASSERT_EQ(m_Walker.FlexControllerCount(), 2);
	for (int i = 0; i < 2; i++)
	{
		EXPECT_EQ(m_Walker.FlexControllerAt(i)->m_nGlobalIndex, -1);
		const_cast<StudioFlexController *>(m_Walker.FlexControllerAt(i))->m_nGlobalIndex = i;
	}
	float controllers[MAXSTUDIOFLEXCTRL] = {0.8f, 1.0f};
	float weights[2];
	m_Walker.RunFlexRules(controllers, weights);
	EXPECT_FLOAT_EQ(weights[0], 0.8f);
	EXPECT_FLOAT_EQ(weights[1], 0.5f);
}
TEST_F(BundledWalkerTest, ItPlantsItsFeetWavesWhileWalkingAndItsElbowPadFollows)
{
	const int walk = SequenceForName(&m_Walker, "walk");
	const int walkWave = SequenceForName(&m_Walker, "walk_wave");
	const int leftFoot = StudioBoneIndexByName(&m_Walker, "l_foot");
	const int upperArm = StudioBoneIndexByName(&m_Walker, "r_upperarm");
	const int pad = StudioBoneIndexByName(&m_Walker, "r_elbow");
	Vector positions[MAXSTUDIOBONES];
	Quaternion rotations[MAXSTUDIOBONES];
	Matrix3x4 matrices[MAXSTUDIOBONES];

	// A quarter into the walk the left foot is planted: on a floor 5 up (its
	// sole is near 3), it stands on it; the right foot swings free.
	CIKSolverContext ik;
	ik.Setup(&m_Walker, QAngle(0, 0, 0), Vector(0, 0, 0), 5.0f, 1, BONE_USED_BY_ANYTHING);
	InitRestPose(&m_Walker, positions, rotations);
	ComputeSequencePose(&m_Walker, &ik, positions, rotations, walk, 0.25f, m_Pose, BONE_USED_BY_ANYTHING, 1.0f, 5.0f);
	BoneVisitedSet visited;
	visited.Clear();
	ik.UpdateGoals(positions, rotations, matrices, visited);
	ASSERT_TRUE(ik.Goal(0).HasWeight());
	EXPECT_FALSE(ik.Goal(1).HasWeight());
	ik.Goal(0).SetPositionOnSlope(Vector(ik.Goal(0).m_vecPosition.x, ik.Goal(0).m_vecPosition.y, 5.0f), Vector(0, 0, 1));
	ik.SolveGoals(positions, rotations, matrices, visited);
	BuildBoneMatrices(&m_Walker, QAngle(0, 0, 0), Vector(0, 0, 0), positions, rotations, -1, matrices,
		BONE_USED_BY_ANYTHING);
	EXPECT_NEAR(matrices[leftFoot][2][3], 5.0f, 1e-3f);
	EXPECT_FALSE(ik.Goal(1).m_bHasLatch);

	// Half way through the wave's window the arm is raised and the pad,
	// driven by the forearm's bend of 60 degrees, turns half as far.
	InitRestPose(&m_Walker, positions, rotations);
	ComputeSequencePose(&m_Walker, nullptr, positions, rotations, walkWave, 0.5f, m_Pose, BONE_USED_BY_ANYTHING, 1.0f,
		5.0f);
	BuildBoneMatrices(&m_Walker, QAngle(0, 0, 0), Vector(0, 0, 0), positions, rotations, -1, matrices,
		BONE_USED_BY_ANYTHING);
	QAngle arm;
	QuaternionToAngles(rotations[upperArm], arm);
	EXPECT_NEAR(arm.x, -60.0f, 0.05f);
	BoneAccess access = {&m_Walker, matrices};
	ASSERT_TRUE(ApplyProceduralBone(&m_Walker, pad, access));
	Matrix3x4 toArm, local;
	InvertRigidMatrix3x4(matrices[upperArm], toArm);
	ConcatMatrix3x4(toArm, matrices[pad], local);
	QAngle padAngles;
	Matrix3x4ToAngles(local, padAngles);
	EXPECT_NEAR(padAngles.x, -30.0f, 0.05f);
}
} // namespace
