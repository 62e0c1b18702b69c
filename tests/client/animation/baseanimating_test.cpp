// Client animated models: bone access rights, bone setup on the host's
// models (the walker, the sixty-bone character), attachments and bone merge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "animationfixture.h"
#include "client/animation/ai_basenpc.h"
#include "client/animation/baseanimating.h"
#include "client/animation/distancefade.h"
#include "client/animation/followbonemap.h"
#include "client/view/viewrender.h"
#include "game_shared/animation/sequencehelpers.h"
#include "host/core/hostservices.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/ikcontext.h"
#include "game_shared/animation/studiomodelheader.h"
#include "host/studiomodel/studiomodel.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "client/core/cliententitylist.h"
#include "engine/ienginetrace.h"
#include "sixtybonemodel.h"
#include "spewcapture.h"

// Sets up bones on the host's walker, a sixty-bone character and small models built in memory,
// then checks the matrices in the caller's array and in the entity's cache. Because bones are
// cached, tests call AdvanceBoneCacheFrame() or ExpireBoneCache() before they expect a new
// computation. Expected poses come from running the shared bone functions by hand, or from a
// second entity. Attachments, hit boxes, bone merging, foot placement and sounds are then checked
// on top of that set-up. Bone access rights are static state, so the first test sets them outright
// and ends with both off, as the fixture's TearDown() does.
TEST(ClientBoneAccess, PushesNestAndSettingForgetsWhatWasSaved)
{
	// The argument of IsBoneAccessAllowed picks the right: false reads the first one set, true the
	// second. Here the pairs go (true, false), (true, true), (false, false), and each pop steps
	// back one pair, so after two pops the first right is on and the second off again.
	C_BaseAnimating::SetBoneAccessRights(true, false);
	C_BaseAnimating::PushBoneAccessRights(true, true);
	C_BaseAnimating::PushBoneAccessRights(false, false);
	EXPECT_FALSE(C_BaseAnimating::IsBoneAccessAllowed(false));
	C_BaseAnimating::PopBoneAccessRights();
	EXPECT_TRUE(C_BaseAnimating::IsBoneAccessAllowed(true));
	C_BaseAnimating::PopBoneAccessRights();
	EXPECT_TRUE(C_BaseAnimating::IsBoneAccessAllowed(false));
	EXPECT_FALSE(C_BaseAnimating::IsBoneAccessAllowed(true));
	// A pop with nothing saved changes nothing.
	C_BaseAnimating::PopBoneAccessRights();
	EXPECT_TRUE(C_BaseAnimating::IsBoneAccessAllowed(false));

	C_BaseAnimating::PushBoneAccessRights(false, true);
	C_BaseAnimating::SetBoneAccessRights(false, false);
	C_BaseAnimating::PopBoneAccessRights();
	EXPECT_FALSE(C_BaseAnimating::IsBoneAccessAllowed(true));
}

// ---------------------------------------------------------------------------
// Bone setup on the host's models.

namespace
{
// Counts the poses built, so that tests see when bones are computed.
class CCountingAnimating : public C_BaseAnimating
{
public:
	// Notes the call and then builds the real pose, so the entity's bones are the same as an
	// ordinary animating entity's. A set-up answered from the cache does not come through here and
	// leaves the count alone.
	void BuildSkeleton(StudioModelHeader *model, Vector *positions, Quaternion *rotations, float time,
		int mask) override
	{
		++m_nSkeletons;
		m_LastMask = mask;
		// The depth is read during the build, since the lock is released again by the time
		// SetupBones returns. It stays -1 when the test gave no cache to look at.
		m_nLockDepth = m_pCache ? m_pCache->GetLockDepth() : -1;
		C_BaseAnimating::BuildSkeleton(model, positions, rotations, time, mask);
	}
	int m_nSkeletons = 0;
	int m_LastMask = 0;
	// Borrowed from the host, which outlives the entity; null unless a test sets it.
	const CHostModelCache *m_pCache = nullptr;
	int m_nLockDepth = -1;
};

// The walker walking at cycle 0.3, turned and moved, its head controller
// and move_yaw pose parameter set.
void PoseWalker(C_BaseAnimating *walker)
{
	walker->AssignSequence(walker->FindSequenceByName("walk"));
	walker->AssignCycle(0.3f);
	walker->SetAbsoluteOrigin(Vector(100.0f, -50.0f, 8.0f));
	walker->SetAbsoluteAngles(QAngle(0.0f, 30.0f, 0.0f));
	walker->SetPoseParameter("move_yaw", 45.0f);
	walker->SetBoneControllerValue(0, 12.0f);
	// Foot solving is switched off because the recipes worked out by hand in the tests have no
	// such step and could not match its result.
	walker->m_nRenderOptions |= RENDER_OPTION_NO_IK;
}
} // namespace

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class ClientBoneSetupTest : public ClientAnimationTest
{
};

// Computes the same pose twice, once through the entity and once by calling the shared functions
// in order, and compares the bytes. Even a change in the order of floating-point operations can
// fail it.
TEST_F(ClientBoneSetupTest, GivesTheServersMatricesBitForBitFromTheSharedBoneSetup)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	PoseWalker(walker);
	Matrix3x4 client[MAXSTUDIOBONES];
	ASSERT_TRUE(walker->SetupBones(client, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));

	// The server entity's recipe (CBaseAnimating::SetupBones without IK):
	// rest pose, the sequence, autoplay sequences, controllers, matrices
	// under the entity's transform.
	StudioModelHeader *model = walker->StudioHeader();
	ASSERT_NE(model, nullptr);
	Vector positions[MAXSTUDIOBONES];
	Quaternion rotations[MAXSTUDIOBONES];
	// The order matters: each step blends into or adjusts the positions and rotations the one
	// before it left, and the matrices are built last from the finished pose.
	InitRestPose(model, positions, rotations);
	ComputeSequencePose(model, nullptr, positions, rotations, walker->GetSequence(), walker->GetCycle(),
		walker->m_flPoseParameter, BONE_USED_BY_ANYTHING, 1.0f, Now());
	RunAutoplaySequences(model, nullptr, positions, rotations, walker->m_flPoseParameter, BONE_USED_BY_ANYTHING,
		Now());
	ApplyBoneControllers(model, positions, rotations, walker->m_flEncodedController, BONE_USED_BY_ANYTHING);
	Matrix3x4 server[MAXSTUDIOBONES];
	// These are the same angles and origin the entity's own set-up used. Another transform would
	// change the matrices of all the bones compared.
	BuildBoneMatrices(model, walker->GetAbsoluteAngles(), walker->GetAbsoluteOrigin(), positions, rotations, -1,
		server, BONE_USED_BY_ANYTHING);

	int compared = 0;
	for (int bone = 0; bone < model->BoneCount(); ++bone)
	{
		// Procedural bones (the elbow pad) are the client's own.
		if (model->BoneAt(bone)->m_nFlags & BONE_PROCEDURAL)
			continue;
		EXPECT_EQ(memcmp(&client[bone], &server[bone], sizeof(Matrix3x4)), 0) << model->BoneAt(bone)->Name();
		++compared;
	}
	// Twenty of the walker's 21 bones: the procedural one is skipped. The count also keeps the
	// loop from passing by comparing nothing.
	EXPECT_EQ(compared, 20);
}

// Moves the clock by hand through a change from walk to idle, and at each stop compares the
// entity's bones with a recipe that names the older sequence's cycle and weight.
TEST_F(ClientBoneSetupTest, ASequenceChangeBlendsTheOldSequenceOutOverItsFadeTime)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	PoseWalker(walker);
	const int walk = walker->GetSequence();
	const int idle = walker->FindSequenceByName("idle");
	walker->m_flPlaybackRate = 1.0f;
	Matrix3x4 bones[MAXSTUDIOBONES];
	// Starts a new bone frame, so that the set-up below computes its bones now and records walk as
	// the sequence being played.
	AdvanceBoneCacheFrame();
	ASSERT_TRUE(walker->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	// One entry is the current sequence alone; a sequence still fading out adds another.
	EXPECT_EQ(1, walker->m_SequenceTransitions.Count());

	// The recipe: rest pose, the current sequence, the older ones by weight.
	StudioModelHeader *model = walker->StudioHeader();
	// Builds the expected pose for the present clock and compares it with a new set-up. The pairs
	// in older are the cycle and weight of walk, the one sequence that fades out in this test. The
	// current sequence is taken at cycle 0, so callers assign that cycle first.
	auto expect = [&](int current, const std::vector<std::pair<float, float>> &older, const char *when) {
		Vector positions[MAXSTUDIOBONES];
		Quaternion rotations[MAXSTUDIOBONES];
		InitRestPose(model, positions, rotations);
		ComputeSequencePose(model, nullptr, positions, rotations, current, 0.0f, walker->m_flPoseParameter,
			BONE_USED_BY_ANYTHING, 1.0f, Now());
		// Older sequences go on top of the current one, before autoplay and the controllers.
		// Blending them in any other place would give another pose.
		for (const auto &[cycle, weight] : older)
			ComputeSequencePose(model, nullptr, positions, rotations, walk, cycle, walker->m_flPoseParameter,
				BONE_USED_BY_ANYTHING, weight, Now());
		RunAutoplaySequences(model, nullptr, positions, rotations, walker->m_flPoseParameter, BONE_USED_BY_ANYTHING,
			Now());
		ApplyBoneControllers(model, positions, rotations, walker->m_flEncodedController, BONE_USED_BY_ANYTHING);
		Matrix3x4 recipe[MAXSTUDIOBONES];
		BuildBoneMatrices(model, walker->GetAbsoluteAngles(), walker->GetAbsoluteOrigin(), positions, rotations, -1,
			recipe, BONE_USED_BY_ANYTHING);
		// Without a new frame the entity could answer with the bones cached for the previous stop,
		// although the clock has moved.
		AdvanceBoneCacheFrame();
		ASSERT_TRUE(walker->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
		for (int bone = 0; bone < model->BoneCount(); ++bone)
		{
			if (!(model->BoneAt(bone)->m_nFlags & BONE_PROCEDURAL))
			{
				EXPECT_EQ(0, memcmp(&bones[bone], &recipe[bone], sizeof(Matrix3x4))) << when << " " << bone;
			}
		}
	};

	// Walk (cycle 0.3) changes to idle; both fade over 0.2 s, so 0.1 s
	// later walk plays on at its own rate with half its weight.
	walker->AssignSequence(idle);
	walker->AssignCycle(0.0f);
	// No time has passed, so walk still has its full weight of 1 and covers idle: at the instant
	// of the change the pose does not jump.
	expect(idle, {{0.3f, 1.0f}}, "at the change");
	const float changed = Now();
	gpGlobals->m_flCurTime += 0.1f;
	// Taken by subtraction and not written as 0.1, because 10.1 - 10 in floats is not exactly 0.1
	// and the matrices are compared bit for bit.
	const float since = Now() - changed;
	// Walk plays on while it fades: at one cycle a second, 0.1 s takes it from 0.3 to about 0.4.
	// The next line drops whole cycles, as a looping sequence needs.
	float cycle = walker->SequenceCycleRate(model, walk) * 1.0f * since + 0.3f;
	cycle -= std::floor(cycle);
	const float s = 1.0f - since / model->SequenceDescAt(walk).m_flFadeOutTime; // about a half
	// A smooth curve rather than a straight line: at s = 0.5 it gives 3 x 0.25 - 2 x 0.125 = 0.5,
	// with a flat slope at both ends of the fade.
	const float weight = 3.0f * s * s - 2.0f * s * s * s;
	EXPECT_NEAR(0.5f, weight, 1e-4f);
	expect(idle, {{cycle, weight}}, "halfway");
	EXPECT_EQ(2, walker->m_SequenceTransitions.Count());
	// The velocity blends the same way: halfway from idle's (none) to walk's.
	Vector walkMotion;
	GetSequenceLinearMotion(model, walk, walker->m_flPoseParameter, walkMotion);
	// The motion covers one whole cycle, so dividing it by the sequence's duration gives units a
	// second.
	const Vector walking = walkMotion * (1.0f / walker->SequenceDuration(model, walk));
	// Walk must really move, or the blended velocity would match a velocity of zero and show
	// nothing.
	ASSERT_GT(walking.Length(), 1.0f);
	const Vector blended = walker->SequenceLinearVelocity(model);
	EXPECT_NEAR(walking.x * weight, blended.x, 1e-3f);
	EXPECT_NEAR(walking.y * weight, blended.y, 1e-3f);
	// Now 0.25 s after the change, past the 0.2 s fade, so walk has no weight and its entry is
	// gone.
	gpGlobals->m_flCurTime += 0.15f;
	expect(idle, {}, "after the fade");
	EXPECT_EQ(1, walker->m_SequenceTransitions.Count());

	// Without interpolation a change snaps: nothing is blended out.
	walker->m_fEffects |= EF_NOINTERP;
	// The flag was set before the change: this time the pose is walk's at once and idle leaves no
	// entry to fade.
	walker->AssignSequence(walk);
	walker->AssignCycle(0.0f);
	expect(walk, {}, "not interpolated");
	EXPECT_EQ(1, walker->m_SequenceTransitions.Count());
}

// Follows the number of poses built as different bone groups are asked for, within one frame and
// across two.
TEST_F(ClientBoneSetupTest, EachFrameComputesWhatItIsAskedOnceAndTheNextFrameEverythingAtOnce)
{
	CCountingAnimating *walker = Make<CCountingAnimating>("models/walker.mdl");
	walker->m_pCache = &m_Host.GetModelCache();
	PoseWalker(walker);
	AdvanceBoneCacheFrame();
	// A null array with size -1 fills the entity's cache without copying anything out.
	ASSERT_TRUE(walker->SetupBones(nullptr, -1, BONE_USED_BY_HITBOX, Now()));
	// The pose is built under the model cache's lock, released after.
	EXPECT_EQ(walker->m_nLockDepth, 1);
	EXPECT_EQ(m_Host.GetModelCache().GetLockDepth(), 0);
	ASSERT_TRUE(walker->SetupBones(nullptr, -1, BONE_USED_BY_ATTACHMENT, Now()));
	// The attachment bones were not covered by the hit-box request, so the same frame needs a
	// second build.
	EXPECT_EQ(walker->m_nSkeletons, 2);
	ASSERT_TRUE(walker->SetupBones(nullptr, -1, BONE_USED_BY_HITBOX, Now()));  // cached
	EXPECT_EQ(walker->m_nSkeletons, 2);

	AdvanceBoneCacheFrame();
	ASSERT_TRUE(walker->SetupBones(nullptr, -1, BONE_USED_BY_HITBOX, Now()));
	// The hit-box request alone builds both groups, because the last frame asked for both. The
	// attachment request that follows is then free, which makes three builds in all and not four.
	EXPECT_EQ(walker->m_LastMask, BONE_USED_BY_HITBOX | BONE_USED_BY_ATTACHMENT);
	ASSERT_TRUE(walker->SetupBones(nullptr, -1, BONE_USED_BY_ATTACHMENT, Now()));
	EXPECT_EQ(walker->m_nSkeletons, 3);
}

// The sixty-bone model is stored again with the static-prop flag. Its set-up skips the pose
// altogether and takes the entity's transform as bone 0.
TEST_F(ClientBoneSetupTest, AStaticPropWritesOnlyBoneZeroAsItsTransform)
{
	MdlModel source = sixtybone::MakeModel();
	source.flags = STUDIOHDR_FLAGS_STATIC_PROP;
	std::vector<uint8> bytes;
	ASSERT_TRUE(WriteStudioModel(source, bytes));
	m_Host.GetModelInfo().GetStudioModels().Add("models/staticsixty.mdl", bytes);
	CCountingAnimating *prop = Make<CCountingAnimating>("models/staticsixty.mdl");
	prop->AssignSequence(0);
	prop->SetAbsoluteOrigin(Vector(1.0f, 2.0f, 3.0f));
	prop->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	Matrix3x4 bones[MAXSTUDIOBONES];
	Matrix3x4 untouched;
	// A byte pattern that is neither the identity nor the transform, so that a matrix which was
	// not written can be told from one that was.
	memset(&untouched, 0x7f, sizeof(untouched));
	for (Matrix3x4 &bone : bones)
		bone = untouched;
	ASSERT_TRUE(prop->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	// No pose is built for a static prop, even with a sequence assigned.
	EXPECT_EQ(prop->m_nSkeletons, 0);
	Matrix3x4 transform;
	// The expected matrix uses the entity's own angles and origin, so the bytes can be compared
	// exactly.
	AnglesOriginToMatrix3x4(prop->GetAbsoluteAngles(), prop->GetAbsoluteOrigin(), transform);
	EXPECT_EQ(memcmp(&bones[0], &transform, sizeof(Matrix3x4)), 0);
	// The others keep the cache's identity from the model change.
	Matrix3x4 identity;
	SetIdentityMatrix3x4(identity);
	EXPECT_EQ(memcmp(&bones[1], &identity, sizeof(Matrix3x4)), 0);
}

// Attachment numbers start at 1 and 0 means none, which is also what FindAttachment gives for an
// unknown name. The tested numbers lie just outside both ends of the range, with -1 besides.
TEST_F(ClientBoneSetupTest, AttachmentsOutsideTheModelGiveFalseAndTheEntitysPlacement)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	PoseWalker(walker);
	for (int number : {0, -1, walker->AttachmentCount() + 1})
	{
		// Filled with 9s to show that the outputs are written even when the answer is false: they
		// take the entity's own placement.
		Vector origin(9, 9, 9);
		QAngle angles(9, 9, 9);
		EXPECT_FALSE(walker->GetAttachmentPlacement(number, origin, angles)) << number;
		EXPECT_EQ(origin, walker->GetAbsoluteOrigin());
		EXPECT_EQ(angles, walker->GetAbsoluteAngles());
	}
	// "eyes" is attachment 1: 4 forward and 4 up of the head.
	EXPECT_EQ(walker->FindAttachment("eyes"), 1);
	EXPECT_EQ(walker->FindAttachment("nothing"), 0);
	Vector eyes;
	QAngle facing;
	// This test asks for no bones directly, so the placement call comes before the cached head
	// bone is read.
	ASSERT_TRUE(walker->GetAttachmentPlacement(1, eyes, facing));
	Matrix3x4 head;
	ASSERT_NE(walker->CachedBone(walker->LookupBone("head")), nullptr);
	CopyMatrix3x4(*walker->CachedBone(walker->LookupBone("head")), head);
	Vector expected;
	// Takes the attachment's offset through the head bone's matrix, so the turn of the head counts
	// as well as its position.
	TransformPoint3x4(Vector(4.0f, 0.0f, 4.0f), head, expected);
	EXPECT_NEAR(eyes.x, expected.x, 1e-3f);
	EXPECT_NEAR(eyes.y, expected.y, 1e-3f);
	EXPECT_NEAR(eyes.z, expected.z, 1e-3f);
}

TEST_F(ClientBoneSetupTest, AShortArrayIsRefusedButTheCacheIsComputed)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	PoseWalker(walker);
	CSpewCapture spew;
	Matrix3x4 bones[4];
	// Four matrices cannot hold the walker's 21 bones, so the call fails with a message instead of
	// writing past the array.
	EXPECT_FALSE(walker->SetupBones(bones, 4, BONE_USED_BY_ANYTHING, Now()));
	EXPECT_EQ(spew.Text(), "SetupBones: invalid bone array size (4 - needs 21)\n");
	// Bone 20 is the last of the 21: the refusal concerns the caller's array, while the entity's
	// own cache was filled.
	EXPECT_NE(walker->CachedBone(20), nullptr);
	EXPECT_EQ(walker->m_BoneAccess.m_ReadableBones & BONE_USED_BY_ANYTHING, BONE_USED_BY_ANYTHING);
}

TEST_F(ClientBoneSetupTest, WithoutAccessItReportsAtMostOnceASecondAndStillComputes)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	PoseWalker(walker);
	C_BaseAnimating::SetBoneAccessRights(false, false);
	Matrix3x4 bones[MAXSTUDIOBONES];
	// The last report's time is the library's, left by whatever ran before:
	// a silent set-up (frame time 0) on a clock started again at 0 starts
	// the count from 0.
	const float frameTime = gpGlobals->m_flFrameTime;
	// The frame time of 0 keeps this first set-up silent. It is put back before the captured part,
	// where reports are wanted.
	gpGlobals->m_flFrameTime = 0.0f;
	gpGlobals->m_flRealTime = 0.0f;
	EXPECT_TRUE(walker->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	gpGlobals->m_flFrameTime = frameTime;

	CSpewCapture spew;
	// Reports at 20 and 21.2; at 5 the clock went back (a new host): again.
	for (float realTime : {20.0f, 20.5f, 21.2f, 5.0f})
	{
		gpGlobals->m_flRealTime = realTime;
		// Makes each pass a real set-up, so that the clock and not a cached answer decides whether
		// a report is written.
		walker->ExpireBoneCache();
		// The missing right brings a report and not a failure: the bones are computed and copied
		// on all four passes.
		EXPECT_TRUE(walker->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	}
	// Three reports for four set-ups: the one at 20.5 comes half a second after the first and is
	// dropped.
	EXPECT_EQ(spew.Text(), "*** ERROR: Bone access not allowed (entity 200:CBaseAnimating)\n"
						   "*** ERROR: Bone access not allowed (entity 200:CBaseAnimating)\n"
						   "*** ERROR: Bone access not allowed (entity 200:CBaseAnimating)\n");
}

TEST_F(ClientBoneSetupTest, ABoneMergedModelCopiesItsParentsBonesOfTheSameNames)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	PoseWalker(walker);
	C_BaseAnimating *follower = Make("models/walker.mdl");
	// The follower idles while its parent walks, so equal matrices can come from copying and not
	// from equal poses.
	follower->AssignSequence(follower->FindSequenceByName("idle"));
	follower->AttachToParent(walker, 0);
	follower->SetEffectFlags(follower->GetEffectFlags() | EF_BONEMERGE);
	follower->m_nRenderOptions |= RENDER_OPTION_NO_IK;

	Matrix3x4 own[MAXSTUDIOBONES], parent[MAXSTUDIOBONES];
	// The follower is asked first, before anything has set up the parent, so its own set-up must
	// bring the parent's bones up to date.
	ASSERT_TRUE(follower->SetupBones(own, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	ASSERT_TRUE(walker->SetupBones(parent, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	ASSERT_NE(follower->GetFollowBoneMap(), nullptr);
	// Both entities use the same model, so each of the 21 bones finds a partner by name.
	EXPECT_EQ(follower->GetFollowBoneMap()->PairCount(), 21);
	// Every walker bone carries the bone-merge bit: the parent sets up only those.
	EXPECT_EQ(follower->GetFollowBoneMap()->FollowedBoneMask(), BONE_USED_BY_BONE_MERGE);
	for (int bone = 0; bone < 21; ++bone)
		EXPECT_EQ(memcmp(&own[bone], &parent[bone], sizeof(Matrix3x4)), 0) << bone;
}

// A model may have no bones: its set-up succeeds and copies nothing.
TEST_F(ClientBoneSetupTest, AModelWithoutBonesCopiesNoMatrices)
{
	// An array and not a pointer, so that sizeof gives the length of the text; the 1 taken off
	// below is the terminating zero.
	const char kText[] = "tmdl 1\nname nobones\nanimation still frames 1 fps 30\nend\n"
						 "sequence idle\n  blend still\nend\n";
	MdlModel source;
	std::vector<std::string> problems;
	ASSERT_TRUE(ParseTmdl(kText, sizeof(kText) - 1, "nobones", source, problems));
	std::vector<uint8> bytes;
	ASSERT_TRUE(WriteStudioModel(source, bytes));
	m_Host.GetModelInfo().GetStudioModels().Add("models/nobones.mdl", bytes);
	C_BaseAnimating *bare = Make("models/nobones.mdl");
	ASSERT_NE(bare->StudioHeader(), nullptr);
	ASSERT_EQ(bare->StudioHeader()->BoneCount(), 0);
	bare->AssignSequence(0);
	Matrix3x4 bones[2];
	// A known pattern, copied aside before the call, shows whether the set-up wrote anything into
	// the array.
	memset(bones, 0x5A, sizeof(bones));
	Matrix3x4 untouched[2];
	memcpy(untouched, bones, sizeof(bones));
	// Having nothing to copy counts as success, unlike having no model or no sequence.
	EXPECT_TRUE(bare->SetupBones(bones, 2, BONE_USED_BY_ANYTHING, Now()));
	EXPECT_EQ(memcmp(bones, untouched, sizeof(bones)), 0);
}

// Goes through the inputs that stop a set-up and those that are put right: no sequence and no
// model give false, while a sequence number past the model's falls back to 0.
TEST_F(ClientBoneSetupTest, NoSequenceNoModelOrAReceivedSequenceBeyondTheModels)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	Matrix3x4 bones[MAXSTUDIOBONES];
	EXPECT_FALSE(walker->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));  // sequence -1
	// An empty model name leaves the entity without a usable model, so that assigning a sequence
	// does not help.
	C_BaseAnimating *bare = Make("");
	bare->AssignSequence(0);
	EXPECT_FALSE(bare->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	// A sequence the model does not have plays sequence 0.
	walker->m_nSequence = 5000;
	walker->m_nRenderOptions |= RENDER_OPTION_NO_IK;
	EXPECT_TRUE(walker->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	// The stored number itself was corrected by the set-up: 5000 now reads back as 0.
	EXPECT_EQ(walker->GetSequence(), 0);
	// A hit-box set beyond the model's is none.
	walker->m_nHitboxSet = 7;
	EXPECT_EQ(walker->HitboxSet(), -1);
	walker->m_nHitboxSet = 1;
	// Set 1 exists, so the -1 above comes from the range check and not from a model without sets.
	EXPECT_EQ(walker->HitboxSet(), 1);
}

// Resolves the same sequence's activity twice, with the registry empty and then filled. Failing
// the first time must leave the sequence as it was, so that a later try can succeed.
TEST_F(ClientBoneSetupTest, TheClientResolvesKnownActivityNamesAndLeavesUnknownOnesForLater)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	StudioModelHeader *model = walker->StudioHeader();
	ASSERT_NE(model, nullptr);
	const int walk = walker->FindSequenceByName("walk");
	StudioSequenceDesc &desc = model->SequenceDescAt(walk);
	// Kept in order to show that a failed lookup leaves the number alone as well as the flag.
	const int stored = desc.m_nActivity;

	// Before the activity list is known the name stays unresolved.
	FreeActivityRegistry();
	IndexSequenceActivity(model, walk);
	EXPECT_FALSE(desc.m_nFlags & STUDIO_ACTIVITY);
	EXPECT_EQ(desc.m_nActivity, stored);
	RegisterSharedActivities();
	// The flag marks a resolved activity. It was still clear after the first try, so this call
	// looks the name up again and stores the registered number.
	IndexSequenceActivity(model, walk);
	EXPECT_TRUE(desc.m_nFlags & STUDIO_ACTIVITY);
	EXPECT_EQ(desc.m_nActivity, ActivityNumberOfName("ACT_WALK"));

	CSpewCapture spew;
	// The sequence count is the first index out of range; it gives a message and no access beyond
	// the table.
	IndexSequenceActivity(model, model->SequenceCount());
	EXPECT_EQ(spew.Text(), "Bad sequence in GetSequenceActivityName() for model 'walker'!\n");
	// The registry is shared by the whole program, so it is emptied again for the tests that
	// follow.
	FreeActivityRegistry();
}

// Places an entity straight along x from a view at the origin, so that its x is its distance, and
// compares the fade with worked values.
TEST(ClientDistanceFade, FadesOverTheLast400UnitsForANegativeStart)
{
	C_BaseEntity entity;
	const Vector savedOrigin = ActiveViewOrigin();
	const QAngle savedAngles = ActiveViewAngles();
	const int savedView = ActiveViewId();
	// The active view is global; the saved one is put back at the end of the test.
	SetActiveView(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), 0);
	const struct
	{
		// A start of -1 with an end of 1000 begins the fade at 600. The values fit a fade over
		// squared distances: at 800, (1000000 - 640000) / (1000000 - 360000) = 0.5625, and 255
		// times that is 143, not the 127 of a straight fade. With an end of 300 the start stops at
		// 0, and 150 gives 0.75 x 255 = 191.
		float m_flStart, m_flEnd, m_flDistance;
		int m_nAlpha;
	} cases[] = {
		{-1.0f, 1000.0f, 600.0f, 255}, {-1.0f, 1000.0f, 1000.0f, 0}, {-1.0f, 1000.0f, 800.0f, 143},
		{1000.0f, -1.0f, 800.0f, 143},  // the larger distance is the end
		{0.0f, 0.0f, 5000.0f, 255},     // no fading
		{-1.0f, 300.0f, 0.0f, 255}, {-1.0f, 300.0f, 150.0f, 191},  // the start is 0
		{-1.0f, 300.0f, 300.0f, 0},
	};
	for (const auto &c : cases)
	{
		entity.SetAbsoluteOrigin(Vector(c.m_flDistance, 0.0f, 0.0f));
		EXPECT_EQ(ComputeDistanceFadeAlpha(&entity, c.m_flStart, c.m_flEnd, 1.0f), c.m_nAlpha)
			<< c.m_flStart << " " << c.m_flEnd << " " << c.m_flDistance;
	}
	SetActiveView(savedOrigin, savedAngles, savedView);
}

// Shoots a line through the walker's head, then sweeps a box along the same path. The line hits
// and the box is refused, whatever it would touch.
TEST_F(ClientBoneSetupTest, RaysMeetTheHitBoxesOfTheCurrentSetAndSweptBoxesNone)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	PoseWalker(walker);
	walker->AssignSequence(walker->FindSequenceByName("idle"));
	const Vector head = walker->GetAbsoluteOrigin() + Vector(0.0f, 0.0f, 74.0f);
	CTraceRay line;
	// The line runs 100 units to either side of the head along y, so it starts and ends well
	// outside the walker.
	line.InitLine(head + Vector(0.0f, -100.0f, 0.0f), head + Vector(0.0f, 100.0f, 0.0f));
	CTraceResult trace = {};
	// A fraction of 1 stands for a line that met nothing yet; a hit brings it below 1.
	trace.m_flFraction = 1.0f;
	ASSERT_TRUE(walker->RayTestHitboxes(line, 0xFFFFFFFF, trace));
	EXPECT_LT(trace.m_flFraction, 1.0f);
	EXPECT_STREQ(trace.m_Surface.m_pszName, "**studio**");
	EXPECT_EQ(trace.m_Surface.m_nFlags, 0x8000);
	EXPECT_EQ(trace.m_nHitGroup, 1);  // the head's group
	// Two calls at the same time give the same cache object, so nothing is rebuilt between them.
	EXPECT_EQ(walker->GetBoneCache(), walker->GetBoneCache());  // kept within 0.1 s

	CTraceRay box;
	box.InitBox(line.m_Start, line.m_Start + line.m_Delta, Vector(-2, -2, -2), Vector(2, 2, 2));
	// The trace still holds the line's hit from above, so the answer is checked here and not the
	// trace.
	EXPECT_FALSE(walker->RayTestHitboxes(box, 0xFFFFFFFF, trace));
	walker->m_nHitboxSet = 9;  // received beyond the model's sets
	// The same line hit a moment ago; with a set the model lacks there is no box to test it
	// against.
	EXPECT_FALSE(walker->RayTestHitboxes(line, 0xFFFFFFFF, trace));
}

// Turns the walker by exactly 90 degrees, so that the box in the world keeps its sides along the
// axes and can be worked out from the local one.
TEST_F(ClientBoneSetupTest, TheHitBoxBoxIsTheSameBoxInTheEntitysSpaceAndInTheWorld)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	PoseWalker(walker);
	walker->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	Vector localMins, localMaxs, worldMins, worldMaxs;
	ASSERT_TRUE(walker->HitboxBounds(localMins, localMaxs));
	ASSERT_TRUE(walker->HitboxBoundsWorld(worldMins, worldMaxs));
	// A quarter turn: the entity's x runs along the world's y, its y along
	// the world's -x; heights only move up by the origin's.
	const Vector origin = walker->GetAbsoluteOrigin();
	// The turn takes (x, y) to (-y, x), so the lowest world x comes from the highest local y. With
	// a local y of up to 16 and the origin at 100, it would be 100 - 16 = 84.
	EXPECT_NEAR(worldMins.x, origin.x - localMaxs.y, 1e-3f);
	EXPECT_NEAR(worldMaxs.x, origin.x - localMins.y, 1e-3f);
	EXPECT_NEAR(worldMins.y, origin.y + localMins.x, 1e-3f);
	EXPECT_NEAR(worldMaxs.y, origin.y + localMaxs.x, 1e-3f);
	EXPECT_NEAR(worldMins.z, origin.z + localMins.z, 1e-3f);
	EXPECT_GT(localMaxs.z, localMins.z);

	const Matrix3x4 *bones[MAXSTUDIOBONES];
	// The array is indexed by bone and holds pointers, null for a bone that has no matrix to give.
	// The count below asks for at least one that is filled.
	ASSERT_TRUE(walker->CopyHitboxBoneMatrices(bones));
	EXPECT_GT(std::count_if(bones, bones + MAXSTUDIOBONES, [](const Matrix3x4 *bone) { return bone != nullptr; }), 0);
	// A set beyond the model's has no boxes: nothing is answered or written.
	walker->m_nHitboxSet = 9;
	// Saved to show that a refused call leaves the caller's box as it was.
	const Vector kept = worldMins;
	EXPECT_FALSE(walker->HitboxBoundsWorld(worldMins, worldMaxs));
	EXPECT_FALSE(walker->CopyHitboxBoneMatrices(bones));
	EXPECT_EQ(worldMins, kept);
}

// Compares the surrounding box of the collision property with the model's hit-box box, then does
// the same with an entity that has no model to take one from.
TEST_F(ClientBoneSetupTest, AHitBoxSurroundKindTakesTheAnimatedModelsHitBoxBox)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	PoseWalker(walker);
	walker->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	// Far smaller than the walker, so a surrounding box made from the collision bounds could not
	// pass for the hit-box one.
	walker->SetCollisionBounds(Vector(-1, -1, 0), Vector(1, 1, 2));
	// Asked through the base type, as the collision property has to find out whether its owner is
	// animated.
	C_BaseEntity *asEntity = walker;
	EXPECT_EQ(asEntity->AsAnimating(), walker);
	walker->CollisionProp()->ChangeSurroundingBoundsKind(USE_HITBOXES);

	Vector hitboxMins, hitboxMaxs, mins, maxs;
	ASSERT_TRUE(walker->HitboxBoundsWorld(hitboxMins, hitboxMaxs));
	walker->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
	EXPECT_EQ(mins, hitboxMins);
	EXPECT_EQ(maxs, hitboxMaxs);
	// The hit boxes reach well past the two-unit collision box.
	EXPECT_GT(maxs.z - mins.z, 10.0f);
	// The client builds no entity-space hit-box box.
	EXPECT_FALSE(walker->CollisionProp()->HitboxSurroundingBoxLocal(mins, maxs));

	// A plain entity with the same kind keeps its collision box.
	C_BaseEntity plain;
	EXPECT_EQ(plain.AsAnimating(), nullptr);
	plain.SetLocalPosition(Vector(5, 6, 7));
	plain.SetCollisionBounds(Vector(-1, -2, -3), Vector(1, 2, 3));
	plain.CollisionProp()->ChangeSurroundingBoundsKind(USE_HITBOXES);
	plain.CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
	// The origin (5 6 7) with the bounds added: 5 - 1, 6 - 2 and 7 - 3 give 4 4 4, and 5 + 1, 6 +
	// 2 and 7 + 3 give 6 8 10.
	EXPECT_EQ(mins, Vector(4, 4, 4));
	EXPECT_EQ(maxs, Vector(6, 8, 10));
}

TEST_F(ClientBoneSetupTest, RenderEffect17StretchesTheRootsSecondColumnAndForcedSetupsRecompute)
{
	CCountingAnimating *walker = Make<CCountingAnimating>("models/walker.mdl");
	PoseWalker(walker);
	Matrix3x4 plain[MAXSTUDIOBONES], stretched[MAXSTUDIOBONES];
	// Taken before the effect is switched on; it is the measure for the stretched matrices below.
	ASSERT_TRUE(walker->SetupBonesAtTimeForced(plain, Now()));
	EXPECT_EQ(walker->m_nSkeletons, 2);  // once for the copy, once more for the cache

	walker->m_nRenderFX = 17;
	// 0.2 s since the animation time gives 0.2 x 10 + 1 = 3, which the cap brings down to 2, the
	// factor expected below.
	walker->m_flAnimTime = Now() - 0.2f;  // (0.2 x 10 + 1) capped at 2
	ASSERT_TRUE(walker->SetupBonesAtTimeForced(stretched, Now()));
	// The indices are bone, row and column: column 1 of the root doubles while column 0 keeps its
	// exact values.
	for (int row = 0; row < 3; ++row)
	{
		EXPECT_FLOAT_EQ(stretched[0][row][1], 2.0f * plain[0][row][1]) << row;
		EXPECT_EQ(stretched[0][row][0], plain[0][row][0]) << row;
	}
}

// Adds a mouth pose parameter running from 0 to 10 to the sixty-bone character, and lets the
// set-up drive it from the mouth's opening.
TEST_F(ClientBoneSetupTest, TheMouthPoseFollowsTheMouthOpenValueAndItsHistoryTheRawValue)
{
	MdlModel source = sixtybone::MakeModel();
	source.poseParameters.push_back({"mouth", 0, 0.0f, 10.0f, 0.0f});
	std::vector<uint8> bytes;
	ASSERT_TRUE(WriteStudioModel(source, bytes));
	m_Host.GetModelInfo().GetStudioModels().Add("models/talker.mdl", bytes);
	C_BaseAnimating *talker = Make("models/talker.mdl");
	talker->AssignSequence(0);
	talker->m_nRenderOptions |= RENDER_OPTION_NO_IK;
	talker->m_Mouth.m_bNeedsEnvelope = 1;
	// Drops the samples recorded so far, so that those read below come from the set-ups in this
	// test.
	talker->m_iv_flPoseParameter.ClearHistory();
	const int mouth = talker->LookupPoseParameter("mouth");
	// The new parameter was added at the end, after the model's own three.
	ASSERT_EQ(mouth, 3);
	// 16 / 64 = 0.25 gives a pose value of 2.5. 128 / 64 = 2 is capped at 1 and gives 10, while
	// the history keeps the uncapped 2.
	for (int open : {16, 128})
	{
		talker->m_Mouth.m_nMouthOpen = static_cast<uint8>(open);
		// Without this the second pass could be answered from the cache and the pose parameter
		// would keep the first opening's value.
		talker->ExpireBoneCache();
		ASSERT_TRUE(talker->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, Now()));
		const float v = open / 64.0f;
		EXPECT_FLOAT_EQ(talker->GetPoseParameter(mouth), 10.0f * (v < 1.0f ? v : 1.0f)) << open;
		// At least one sample is required, or the loop below would pass without checking anything.
		ASSERT_GT(talker->m_iv_flPoseParameter.GetSampleCount(), 0);
		// The new value must be in all the samples. In the second pass none may still hold the
		// 0.25 of the first.
		for (int i = 0; i < talker->m_iv_flPoseParameter.GetSampleCount(); ++i)
			EXPECT_EQ(talker->m_iv_flPoseParameter.GetSampleValue(i, mouth), v) << open;
	}
}

// Asks the bone map where a follower would stand if its bones lay on its parent's. With the same
// model and pose on both, that is the parent's own origin and yaw.
TEST_F(ClientBoneSetupTest, AFollowerOfTheSamePoseIsPlacedWhereItsParentStands)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("idle"));
	walker->AssignCycle(0.0f);
	walker->m_nRenderOptions |= RENDER_OPTION_NO_IK;
	walker->SetAbsoluteOrigin(Vector(10.0f, 20.0f, 0.0f));
	walker->SetAbsoluteAngles(QAngle(0.0f, 30.0f, 0.0f));
	C_BaseAnimating *follower = Make("models/walker.mdl");
	follower->AssignSequence(follower->FindSequenceByName("idle"));
	follower->AttachToParent(walker, 0);
	follower->SetEffectFlags(follower->GetEffectFlags() | EF_BONEMERGE);
	// A map of the test's own, set up by hand, so the result does not depend on the one the entity
	// makes in its set-up.
	CFollowBoneMap map;
	map.Init(follower);
	Vector origin;
	QAngle angles;
	ASSERT_TRUE(map.ComputeFollowPlacement(origin, angles));
	EXPECT_NEAR(origin.x, 10.0f, 1e-3f);
	EXPECT_NEAR(origin.y, 20.0f, 1e-3f);
	EXPECT_NEAR(origin.z, 0.0f, 1e-3f);
	EXPECT_NEAR(angles.y, 30.0f, 1e-3f);

	// Without a parent there is nothing to follow.
	CFollowBoneMap alone;
	// The walker has no parent, so the map finds no bones to follow and gives false.
	alone.Init(walker);
	EXPECT_FALSE(alone.ComputeFollowPlacement(origin, angles));
}

namespace
{
// A world of one solid box whose top lies at height 0, the floor for the goals below.
const char *const IK_FLOOR = "tmap 1\n"
							 "entities\n"
							 "{\n"
							 "\"classname\" \"worldspawn\"\n"
							 "}\n"
							 "end_entities\n"
							 "box -512 -512 -64 512 512 0\n";
} // namespace

// Computes the same ground goal without a tracer and with one. The difference shows that the trace
// brings the goal down to the floor, not the animation.
TEST_F(ClientBoneSetupTest, GroundGoalsOfAFloatingWalkerAreTracedDownToTheFloor)
{
	CHostWorld world;
	ASSERT_EQ(CTmapLoader::Load(IK_FLOOR, strlen(IK_FLOOR), "ik.tmap", "ik", world), 0);
	CSpatialPartition partition;
	CTracer tracer;
	// The tracer is built here from a world, an empty partition and the client's entity list, so
	// that the set-up's traces meet the box and not a loaded map.
	tracer.SetWorld(&world);
	tracer.SetPartition(&partition);
	tracer.SetClientSide(true);
	tracer.SetClientEntities(cl_entitylist);
	// The tracer below is local to this test, so the global pointer must be put back before it
	// goes out of scope.
	IEngineTrace *savedTrace = enginetrace;
	C_BaseEntity *worldEntity = new C_BaseEntity;
	// Index 0 is the world's place in the entity list, which the tracer was given above.
	worldEntity->InitNetworkedEntity(0, 1);

	// The walk's left foot is planted from 0.05 to 0.45 of its cycle: its
	// ground goal is the first.
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("walk"));
	walker->AssignCycle(0.25f);
	walker->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 6.0f));  // floating 6 units up
	// Runs one full set-up with the given tracer and returns the height of the first goal. The
	// cache is expired each time, or the second call would return the untraced goal.
	auto groundGoalHeight = [&](IEngineTrace *trace)
	{
		enginetrace = trace;
		++gpGlobals->m_nFrameCount;
		walker->ExpireBoneCache();
		EXPECT_TRUE(walker->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, Now()));
		EXPECT_NE(walker->m_pIkState, nullptr);
		// Read after the set-up, which is what creates the state and fills its goals.
		const CIKGoal &goal = walker->m_pIkState->Goal(0);
		EXPECT_EQ(goal.m_nType, IK_GROUND);
		return goal.m_vecPosition.z;
	};
	// Close to the 6 units the walker floats at, since nothing moves the goal without a tracer.
	EXPECT_GT(groundGoalHeight(nullptr), 5.0f);  // untraced: where the animation puts it
	const float traced = groundGoalHeight(&tracer);
	EXPECT_GE(traced, 0.0f);
	EXPECT_LT(traced, 0.1f);

	// Handed back through its own release call and not by delete, as the fixture deletes just the
	// entities made with Make().
	worldEntity->ReleaseObject();
	enginetrace = savedTrace;
}

namespace
{
// The same box as before with its top at 6, above the walker's own origin.
const char *const IK_STEP = "tmap 1\n"
							"entities\n"
							"{\n"
							"\"classname\" \"worldspawn\"\n"
							"}\n"
							"end_entities\n"
							"box -512 -512 -64 512 512 6\n";
} // namespace

// Compares a walker that solves its feet with a second one in the same pose that does not, on a
// floor higher than the place where they stand.
TEST_F(ClientBoneSetupTest, APlantedFootRisesOntoHigherGround)
{
	CHostWorld world;
	ASSERT_EQ(CTmapLoader::Load(IK_STEP, strlen(IK_STEP), "ik.tmap", "ik", world), 0);
	CSpatialPartition partition;
	CTracer tracer;
	tracer.SetWorld(&world);
	tracer.SetPartition(&partition);
	tracer.SetClientSide(true);
	tracer.SetClientEntities(cl_entitylist);
	IEngineTrace *savedTrace = enginetrace;
	enginetrace = &tracer;
	C_BaseEntity *worldEntity = new C_BaseEntity;
	worldEntity->InitNetworkedEntity(0, 1);

	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("walk"));
	// Inside the stretch of the walk, 0.05 to 0.45, in which the left foot is planted.
	walker->AssignCycle(0.25f);
	Matrix3x4 withIK[MAXSTUDIOBONES], without[MAXSTUDIOBONES];
	// Three frames run with new bones each time; the matrices of the last are the ones compared.
	for (int frame = 0; frame < 3; ++frame)
	{
		++gpGlobals->m_nFrameCount;
		walker->ExpireBoneCache();
		ASSERT_TRUE(walker->SetupBones(withIK, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	}
	// The reference: same sequence and cycle, but with foot solving off, so its foot stays where
	// the animation puts it.
	C_BaseAnimating *stiff = Make("models/walker.mdl");
	stiff->AssignSequence(walker->GetSequence());
	stiff->AssignCycle(0.25f);
	stiff->m_nRenderOptions |= RENDER_OPTION_NO_IK;
	ASSERT_TRUE(stiff->SetupBones(without, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	// The planted foot stands on the raised floor (its top at 6).
	const int foot = walker->LookupBone("l_foot");
	// Row 2, column 3 is the height of the bone. The foot must rise by more than a unit, so a
	// small numerical difference does not pass.
	EXPECT_GT(withIK[foot][2][3], without[foot][2][3] + 1.0f);
	EXPECT_NEAR(withIK[foot][2][3], 6.0f, 0.1f);

	worldEntity->ReleaseObject();
	// Puts the old tracer back before the local one goes out of scope.
	enginetrace = savedTrace;
}

// ---------------------------------------------------------------------------
// What prediction and sounds ask of an animated entity.

// Kept out of ClientAnimationTest's own suite so that suite keeps its place
// in the run (a face test there depends on which flex controller name the
// run registers first).
class ClientAnimatingQueriesTest : public ClientAnimationTest
{
};

namespace
{
bool Interpolates(C_BaseEntity *entity, const void *value)
{
	// Entries are matched by the address of the value, so the caller must pass the entity's own
	// member and not a copy.
	for (int i = 0; i < entity->m_VarMap.Count(); ++i)
	{
		if (entity->m_VarMap[i].m_pValue == value)
			return true;
	}
	return false;
}
} // namespace

// While prediction runs an animated entity its controllers, pose parameters
// and cycle leave the interpolation (prediction sets them); they come back
// when it stops. Its origin stays interpolated throughout.
TEST_F(ClientAnimatingQueriesTest, PredictionTakesTheAnimationValuesOutOfInterpolation)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	// The first two are arrays and turn into the address of their first element; the cycle is a
	// single value and needs its address taken.
	const void *animation[] = {walker->m_flEncodedController, walker->m_flPoseParameter, &walker->m_flCycle};
	for (const void *value : animation)
		EXPECT_TRUE(Interpolates(walker, value));
	walker->SetPredictionActive(true);
	for (const void *value : animation)
		EXPECT_FALSE(Interpolates(walker, value));
	// The control for the checks above: prediction removes chosen values and does not empty the
	// map.
	EXPECT_TRUE(Interpolates(walker, &walker->m_vecOrigin));
	walker->SetPredictionActive(false);
	for (const void *value : animation)
		EXPECT_TRUE(Interpolates(walker, value));
}

// A character that solves its feet (it has an inverse-kinematics state)
// sounds from the middle of its model; another animated model from its
// origin.
TEST_F(ClientAnimatingQueriesTest, ACharacterWithFeetOnTheGroundSoundsFromItsMiddle)
{
	C_BaseAnimating *prop = Make("models/walker.mdl");
	C_AI_BaseNPC *npc = Make<C_AI_BaseNPC>("models/walker.mdl");
	Vector mins, maxs;
	modelinfoclient->GetModelRenderBounds(npc->GetModelPointer(), mins, maxs);
	// With a box centred on the origin the middle and the origin would be the same point, and the
	// test could not tell the two answers apart.
	ASSERT_NE(mins + maxs, Vector(0, 0, 0));
	for (C_BaseAnimating *entity : {prop, static_cast<C_BaseAnimating *>(npc)})
	{
		entity->m_bDormant = false;
		entity->SetAbsoluteOrigin(Vector(40, 10, 0));
		entity->AssignSequence(entity->FindSequenceByName("walk"));
		ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, Now()));
		// Both entities have the state, and it is created by the set-up above. What separates the
		// two answers below is the class of the entity.
		ASSERT_NE(entity->m_pIkState, nullptr);
	}
	Vector origin;
	ASSERT_TRUE(prop->GetSoundPlacement(&origin, nullptr, nullptr));
	EXPECT_EQ(origin, Vector(40, 10, 0));
	ASSERT_TRUE(npc->GetSoundPlacement(&origin, nullptr, nullptr));
	// The box's middle is added to the origin: one from (-16 -16 0) to (16 16 72) would give (40
	// 10 36).
	EXPECT_EQ(origin, Vector(40, 10, 0) + (mins + maxs) * 0.5f);
}

namespace
{
// A bone-merged follower whose parent's bones are expired in the middle of
// its own set-up, so that the parent sets up inside the follower's.
class CMidwayFollower : public C_BaseAnimating
{
public:
	// The follower's pose is finished first and the parent's bones expire after that, so the
	// parent has to set up again while the follower still needs its own positions and rotations.
	void BuildSkeleton(StudioModelHeader *model, Vector *positions, Quaternion *rotations, float time,
		int mask) override
	{
		C_BaseAnimating::BuildSkeleton(model, positions, rotations, time, mask);
		if (C_BaseAnimating *parent = m_pExpireParent)
			parent->ExpireBoneCache();
	}
	// Borrowed; while it is null the follower behaves like an ordinary one.
	C_BaseAnimating *m_pExpireParent = nullptr;
};
} // namespace

// The follower's own bones keep the follower's pose when its parent, of
// another model and pose, sets up its bones in the middle of the follower's
// set-up: the same matrices as when the parent's bones were already there.
TEST_F(ClientBoneSetupTest, AFollowersOwnBonesKeepItsPoseWhenItsParentSetsUpMidway)
{
	// The follower's model shares the pelvis and legs with its parent's; its
	// spine, arms and head are its own.
	MdlModel source = sixtybone::MakeModel();
	std::vector<uint8> bytes;
	ASSERT_TRUE(WriteStudioModel(source, bytes));
	// Stored under the original names before the loop below renames bones in the same source.
	m_Host.GetModelInfo().GetStudioModels().Add("models/sixty.mdl", bytes);
	// Bones before the spine keep their names and can be matched with the parent's. The renamed
	// ones find no partner and are built from the follower's own pose.
	for (size_t bone = sixtybone::SPINE; bone < source.bones.size(); ++bone)
		source.bones[bone].name = "own_" + source.bones[bone].name;
	ASSERT_TRUE(WriteStudioModel(source, bytes));
	m_Host.GetModelInfo().GetStudioModels().Add("models/sixtyown.mdl", bytes);

	CCountingAnimating *parent = Make<CCountingAnimating>("models/sixty.mdl");
	parent->AssignSequence(0);
	parent->AssignCycle(0.1f);
	// Together with the other cycle this gives the parent a pose unlike the follower's, so a
	// parent's pose leaking into the follower's bones would show.
	parent->SetPoseParameter("move_x", 0.7f);
	parent->SetAbsoluteOrigin(Vector(30, 0, 0));
	CMidwayFollower *follower = Make<CMidwayFollower>("models/sixtyown.mdl");
	follower->AttachToParent(parent, 0);
	follower->SetEffectFlags(follower->GetEffectFlags() | EF_BONEMERGE);
	follower->m_nRenderOptions |= RENDER_OPTION_NO_IK;
	follower->AssignSequence(0);
	follower->AssignCycle(0.4f);

	Matrix3x4 settled[MAXSTUDIOBONES], midway[MAXSTUDIOBONES];
	// The parent is set up first, which makes the next call the undisturbed case to measure
	// against.
	ASSERT_TRUE(parent->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, Now()));
	ASSERT_TRUE(follower->SetupBones(settled, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	follower->ExpireBoneCache();
	parent->ExpireBoneCache();
	// Set after the undisturbed pass, so that the second one alone is interrupted.
	follower->m_pExpireParent = parent;
	const int parentSetups = parent->m_nSkeletons;
	ASSERT_TRUE(follower->SetupBones(midway, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	// Proves that the interruption took place; without it the comparison below would pass for the
	// wrong reason.
	EXPECT_GT(parent->m_nSkeletons, parentSetups) << "the parent set up inside the follower's set-up";
	ASSERT_NE(follower->GetFollowBoneMap(), nullptr);
	// The index of the spine is also the number of bones before it, which are the ones that share
	// their names.
	EXPECT_EQ(follower->GetFollowBoneMap()->PairCount(), static_cast<int>(sixtybone::SPINE));
	const int bones = follower->StudioHeader()->BoneCount();
	// Covers the copied bones as well as the follower's own, and compares them bit for bit.
	for (int bone = 0; bone < bones; ++bone)
		EXPECT_EQ(memcmp(&settled[bone], &midway[bone], sizeof(Matrix3x4)), 0) << bone;
}
