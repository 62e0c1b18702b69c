/*
 * Tests the animating entity on a small model whose sequences, events, bones, attachments and hit
 * boxes have known numbers, so that expected values can be worked out by hand. Sequence 0 is the
 * looping idle of 1 s, 1 is run, and 2 is shoot, which lasts 0.5 s and does not loop. The fixture
 * registers the model and starts the clock at 10 s; small subclasses record events, count bone
 * set-ups or nest one set-up in another. Tests move the clock themselves and then call the
 * advancing, event or bone methods, and the order of those calls decides the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "engine/iphysicssurfaceprops.h"
#include "entitytest.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/bonecache.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/animation/animeventregistry.h"
#include "levelregistries.h"
#include "recordingoverlay.h"
#include "ailevel.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/baseanimating.h"
#include "server/effects/entitydissolve.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/entitydataobjects.h"
#include "game/serverclass.h"
#include "server/core/net/sendtable.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/geometryutils.h"
#include "game_shared/util/matrix4x4.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/sound/soundenvelope.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "server/physics/physicshook.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"

namespace
{
// Records the events it receives and counts its bone set-ups.
class CRecordingAnimating : public CBaseAnimating
{
public:
	// The event is copied before the base class handles it, so the record shows it as delivered;
	// the base still runs, so its report of unhandled events can be tested too.
	void OnAnimEvent(AnimEvent *event) override
	{
		m_Events.push_back(*event);
		CBaseAnimating::OnAnimEvent(event);
	}
	// Counting each call lets a test tell a cached answer from a fresh set-up.
	void SetupBones(Matrix3x4 *boneToWorld, int boneMask) override
	{
		++m_nSetups;
		CBaseAnimating::SetupBones(boneToWorld, boneMask);
	}
	std::vector<AnimEvent> m_Events;
	int m_nSetups = 0;
};

class CTestNPC : public CAI_BaseNPC
{
};

// Answers one surface property: "flesh" is 7.
class COneSurfaceProps final : public IPhysicsSurfaceProps
{
public:
	int ParseSurfaceData(const char *, const char *) override { return 0; }
	int SurfacePropCount() const override { return 8; }
	// Any other name gives -1, so a 7 in a trace shows that the hit box's surface name was looked
	// up here.
	int GetSurfaceIndex(const char *name) const override { return std::string(name) == "flesh" ? 7 : -1; }
	const char *GetPropName(int) const override { return nullptr; }
	void GetPhysicsProperties(int, float *, float *, float *, float *) const override {}
};

class AnimatingTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// The registries and the data object system are ready before a test makes its first
		// entity.
		m_World.Precache();
		g_DataObjectAccessSystem.InitSystem();
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_flIntervalPerTick = 0.015f;
		// Index 0 means the model was not added, and MakeAnimated depends on it.
		ASSERT_NE(m_Models.Add("models/anim.mdl", testmodels::AnimModel()), 0);
	}

	void TearDown() override
	{
		// Entities go first, because they can still hold data objects, such as an unfinished width
		// scale, that belong to the system shut down next.
		EntityTest::TearDown();
		g_DataObjectAccessSystem.ShutdownSystem();
	}

	// The class name stays prop_dynamic whatever T is, and the messages compared below contain it.
	template <class T = CRecordingAnimating>
	T *MakeAnimated(const char *name = nullptr)
	{
		T *entity = Make<T>("prop_dynamic", name);
		entity->AssignModel("models/anim.mdl");
		return entity;
	}

	// Moves the current time only; the tick count stays where it was.
	void AdvanceTime(float seconds) { m_Engine.Globals().m_flCurTime += seconds; }

	testlevel::CWorld m_World;
	CTestModels m_Models{m_Engine};
};

int CountFlattened(const SendPropTable &table)
{
	return table.GetNumProps();
}

// ---------------------------------------------------------------------------
// Tables.

TEST_F(AnimatingTest, NetworkTableAndDescriptionHaveTheirEntries)
{
	// The two counts pin the tables: a networked property or a data map field added or removed has
	// to be matched here.
	EXPECT_EQ(CountFlattened(DT_BaseAnimating), 22);
	EXPECT_EQ(CBaseAnimating::m_DataMap.fieldCount, 34);
	CBaseAnimating *animating = MakeAnimated();
	EXPECT_EQ(animating->AsAnimating(), animating);
	EXPECT_STREQ(animating->GetNetworkClass()->GetName(), "CBaseAnimating");
}

TEST_F(AnimatingTest, AnimationTimeAndCycleAreNotSentForClientSideAnimation)
{
	// A proxy answers with the data pointer to send its table and with null to leave it out, so
	// only the address of this variable matters.
	CBaseAnimating *animating = MakeAnimated();
	int sent = 0;
	const void *data = &sent;
	SendProxyRecipients recipients;
	EXPECT_EQ(SendProxyAnimTimeTable(nullptr, animating, data, &recipients, 0), data);
	EXPECT_EQ(SendProxyServerAnimationData(nullptr, animating, data, &recipients, 0), data);
	animating->TurnOnClientSideAnimation();
	EXPECT_EQ(SendProxyAnimTimeTable(nullptr, animating, data, &recipients, 0), nullptr);
	EXPECT_EQ(SendProxyServerAnimationData(nullptr, animating, data, &recipients, 0), nullptr);
	// An entity that is not animated has no animation time to send and gets null as well.
	CBaseEntity *plain = Make("info_target");
	EXPECT_EQ(SendProxyAnimTimeTable(nullptr, plain, data, &recipients, 0), nullptr);
}

// ---------------------------------------------------------------------------
// Cycle.

TEST_F(AnimatingTest, AdvanceCycleWrapsLoopingAndHoldsOthers)
{
	CBaseAnimating *animating = MakeAnimated();
	// Deltas are in cycles, not seconds. 0.9 + 0.25 is 1.15: the loop drops the whole 1 and keeps
	// 0.15, while shoot is held at 0.999, just short of the end. Going back, 0.1 - 0.3 is -0.2,
	// which has no whole part for the loop to drop, and shoot stops at 0.
	const struct
	{
		const char *sequence;
		float from, delta, expected;
	} cases[] = {
		{"idle", 0.9f, 0.25f, 0.15f},
		{"shoot", 0.9f, 0.25f, 0.999f},
		// Cut toward zero: a looping cycle going back past 0 stays negative
		// (clients receive it clamped into 0 .. 1).
		{"idle", 0.1f, -0.3f, -0.2f},
		{"shoot", 0.1f, -0.3f, 0.0f},
	};
	for (const auto &c : cases)
	{
		// The sequence is reset before the cycle is stored, since a reset can rewind the cycle to
		// 0.
		animating->ResetSequence(animating->FindSequenceByName(c.sequence));
		animating->StoreCycle(c.from);
		animating->AdvanceCycle(animating->StudioHeader(), c.delta);
		EXPECT_NEAR(animating->m_flCycle, c.expected, 1e-5f) << c.sequence << " " << c.delta;
		// Finished means that an end was passed, in either direction; a loop sets it too and plays
		// on.
		EXPECT_TRUE(animating->m_bSequenceFinished) << c.sequence;
	}
}

TEST_F(AnimatingTest, AdvanceFrameAdvancesOncePerTickAndAtMostAFifthOfASecond)
{
	CBaseAnimating *animating = MakeAnimated();
	animating->ResetSequence(0);  // idle: 1 s
	// The next advance counts from this time, so 0.1 s of the 1 s sequence gives 0.1 of a cycle.
	animating->m_flAnimTime = m_Engine.Globals().m_flCurTime;
	AdvanceTime(0.1f);
	animating->AdvanceFrame();
	EXPECT_NEAR(animating->m_flCycle, 0.1f, 1e-4f);
	// No time has passed since the last advance, so a second call in the same tick adds nothing.
	animating->AdvanceFrame();
	EXPECT_NEAR(animating->m_flCycle, 0.1f, 1e-4f);
	AdvanceTime(5.0f);
	animating->AdvanceFrame();
	// Of the 5 s that passed only 0.2 s count, so the cycle goes from 0.1 to 0.3.
	EXPECT_NEAR(animating->m_flCycle, 0.3f, 1e-4f);
}

TEST_F(AnimatingTest, ResetSequenceKeepsAPlayingLoopAndRewindsAFinishedOne)
{
	CBaseAnimating *animating = MakeAnimated();
	animating->ResetSequence(0);
	animating->StoreCycle(0.4f);
	const int parity = animating->m_nNewSequenceParity;
	// Asking again for the loop already playing changes neither cycle nor parity, so callers may
	// repeat the request without a visible restart.
	animating->ResetSequence(0);
	EXPECT_FLOAT_EQ(animating->m_flCycle, 0.4f);
	EXPECT_EQ(animating->m_nNewSequenceParity, parity);

	animating->ResetSequence(2);  // shoot, not looping
	animating->StoreCycle(0.5f);
	// Shoot does not loop, so the same request restarts it, even from the middle.
	animating->ResetSequence(2);
	EXPECT_FLOAT_EQ(animating->m_flCycle, 0.0f);
	// Two restarts are counted, the change to shoot and its repeat; the parity runs from 0 to 7
	// and wraps.
	EXPECT_EQ(animating->m_nNewSequenceParity, (parity + 2) % 8);
	EXPECT_EQ(animating->m_nResetEventsParity, animating->m_nNewSequenceParity);
}

TEST_F(AnimatingTest, EventsFireAcrossTheWrapWithTheirTimes)
{
	CRecordingAnimating *animating = MakeAnimated();
	animating->ResetSequence(0);  // events 100 at 0.5 and the sound at 0.95
	animating->StoreCycle(0.9f);
	// Must match the stored cycle, because events are looked for between the last check and the
	// current cycle. Here that range runs from 0.9 over the wrap to 0.1, which takes in 0.95 and
	// leaves out 0.5.
	animating->m_flLastEventCheck = 0.9f;
	animating->m_flAnimTime = m_Engine.Globals().m_flCurTime;
	AdvanceTime(0.2f);
	CSpewCapture capture;
	animating->AdvanceFrame();
	ASSERT_NEAR(animating->m_flCycle, 0.1f, 1e-4f);
	animating->FireSequenceEvents(animating);
	// Asserted before the first element is read.
	ASSERT_EQ(animating->m_Events.size(), 1u);
	const AnimEvent &event = animating->m_Events[0];
	EXPECT_EQ(event.m_nEvent, AnimEventNumberOfName("AE_SV_PLAYSOUND"));
	EXPECT_STREQ(event.m_pOptions, "Test.Sound");
	EXPECT_EQ(event.m_pSource, animating);
	// Taken as cycle -0.05: 0.15 s before the current cycle, counted from the
	// animation time plus the interval just advanced (0.2 s).
	EXPECT_NEAR(event.m_flEventTime, animating->m_flAnimTime + 0.2f - 0.15f, 1e-3f);

	// Playback rate 0 delivers nothing.
	animating->m_Events.clear();
	animating->StorePlaybackRate(0.0f);
	// The range 0.4 to 0.6 holds event 100 at 0.5, so the empty list is due to the playback rate
	// alone.
	animating->StoreCycle(0.6f);
	animating->m_flLastEventCheck = 0.4f;
	animating->FireSequenceEvents(animating);
	EXPECT_TRUE(animating->m_Events.empty());
}

TEST_F(AnimatingTest, AFinishedNonLoopingSequenceDeliversItsLastEvent)
{
	CRecordingAnimating *animating = MakeAnimated();
	animating->ResetSequence(2);  // event 101 at 1.0
	animating->StoreCycle(0.9f);
	animating->m_flLastEventCheck = 0.9f;
	// The cycle is held at 0.999, below the event's 1.0. The event still arrives because a
	// finished sequence is checked through to its very end.
	animating->AdvanceCycle(animating->StudioHeader(), 0.5f);
	CSpewCapture capture;
	animating->FireSequenceEvents(animating);
	ASSERT_EQ(animating->m_Events.size(), 1u);
	EXPECT_EQ(animating->m_Events[0].m_nEvent, 101);
	EXPECT_NE(capture.DevText().find("Unhandled animation event 101 for prop_dynamic"), std::string::npos);
}

TEST_F(AnimatingTest, SequenceQueriesWithoutAModelOrOutOfRange)
{
	CBaseAnimating *animating = MakeAnimated();
	CSpewCapture capture;
	EXPECT_FLOAT_EQ(animating->SequenceDuration(-1), 0.1f);
	EXPECT_EQ(capture.Text(), "CBaseAnimating::SequenceDuration( -1 ) out of range\n");
	// The rate is the inverse of the duration, and a bad sequence has the fallback duration of 0.1
	// s: 1 / 0.1 = 10.
	EXPECT_FLOAT_EQ(animating->SequenceCycleRate(-1), 10.0f);
	EXPECT_NEAR(animating->SequenceDuration(0), 1.0f, 1e-5f);
	EXPECT_STREQ(animating->SequenceName(-1), "Not Found!");
	EXPECT_STREQ(animating->SequenceName(2), "shoot");
	// Names are matched without regard to case.
	EXPECT_EQ(animating->FindSequenceByName("RUN"), 1);
	// The stored activity numbers are resolved by the sequence queries first.
	const int run = animating->ActivityOfSequence(1);
	EXPECT_EQ(animating->FindActivityByName("act_run"), run);

	CBaseAnimating *bare = Make<CBaseAnimating>("prop_dynamic");
	// The whole text is compared next, so the earlier message has to go.
	capture.Clear();
	EXPECT_FLOAT_EQ(bare->SequenceDuration(0), 0.1f);
	EXPECT_EQ(capture.Text(), "CBaseAnimating::SequenceDuration( 0 ) NULL pstudiohdr on prop_dynamic!\n");
	EXPECT_STREQ(bare->SequenceName(0), "No model!");
	EXPECT_EQ(bare->StudioHeader(), nullptr);
	// A controller without a model: the value is kept as given and the
	// encoded one goes back to 0.
	bare->m_flEncodedController[1] = 0.25f;
	EXPECT_FLOAT_EQ(bare->SetBoneControllerValue(1, 33.0f), 33.0f);
	EXPECT_FLOAT_EQ(bare->m_flEncodedController[1], 0.0f);
	EXPECT_FLOAT_EQ(bare->SetBoneControllerValue(4, 33.0f), 0.0f);  // no such slot
}

TEST_F(AnimatingTest, ASequenceDurationFollowsItsBlendAxisAndNotTheOtherPoseParameters)
{
	// "blended" goes from "still" (1 s) at aim -45 to "short" (0.5 s) at
	// aim 45; "other" is a pose parameter no sequence reads.
	MdlModel model = testmodels::AnimModel();
	MdlPoseParameter other;
	other.name = "other";
	other.start = 0.0f;
	other.end = 1.0f;
	model.poseParameters.push_back(other);
	// A copy of idle, changed into a blend of two animations along one axis; its events are
	// dropped because only the duration matters here.
	MdlSequence blended = model.sequences[0];
	blended.label = "blended";
	blended.events.clear();
	// Two columns: animation 0 stands at aim -45 and animation 2 at aim 45, with pose parameter 0
	// choosing the weight between them.
	blended.groupSize[0] = 2;
	blended.animations = {0, 2};
	blended.paramIndex[0] = 0;
	blended.paramStart[0] = -45.0f;
	blended.paramEnd[0] = 45.0f;
	model.sequences.push_back(blended);
	ASSERT_NE(m_Models.Add("models/blend.mdl", model), 0);
	CBaseAnimating *animating = Make<CBaseAnimating>("prop_dynamic");
	animating->AssignModel("models/blend.mdl");
	const int sequence = animating->FindSequenceByName("blended");
	ASSERT_GE(sequence, 0);

	// The blend averages the rates and not the durations: at aim 0, 1 and 2 cycles a second give
	// 1.5, so the sequence lasts 1 / 1.5 = 0.667 s rather than 0.75. Each change of "other"
	// follows one of "aim" and must leave the duration as it was.
	struct Case
	{
		const char *pose;
		float value;
		float duration;
	} cases[] = {
		{"aim", -45.0f, 1.0f}, {"other", 1.0f, 1.0f}, {"aim", 45.0f, 0.5f}, {"other", 0.0f, 0.5f},
		{"aim", 0.0f, 1.0f / 1.5f}, {"other", 0.5f, 1.0f / 1.5f}, {"aim", -45.0f, 1.0f},
	};
	for (const Case &c : cases)
	{
		animating->AssignPoseParameterByName(c.pose, c.value);
		EXPECT_NEAR(animating->SequenceDuration(sequence), c.duration, 1e-5f) << c.pose << " " << c.value;
	}
	// Another sequence at the same pose parameters has its own duration.
	EXPECT_NEAR(animating->SequenceDuration(2), 0.5f, 1e-5f);
	// The question about sequence 2 in between must not change the answer for this one.
	EXPECT_NEAR(animating->SequenceDuration(sequence), 1.0f, 1e-5f);

	// Every sequence asked in turn, more of them than are kept, while the
	// blend axis moves: each answer is the duration the model gives at the
	// pose parameters of the moment.
	const int count = animating->StudioHeader()->SequenceCount();
	ASSERT_GE(count, 5);
	// Repeated values cover a parameter assigned again without moving, the others a real move that
	// must put kept durations out of use.
	for (float aim : {-45.0f, -45.0f, 10.0f, 45.0f, 45.0f})
	{
		animating->AssignPoseParameterByName("aim", aim);
		// The second round asks with nothing changed. The comparison is exact, so a kept duration
		// must be the very number the model computes.
		for (int round = 0; round < 2; ++round)
		{
			for (int seq = count - 1; seq >= 0; --seq)
				EXPECT_EQ(animating->SequenceDuration(seq),
					SequenceDuration(animating->StudioHeader(), seq, animating->m_flPoseParameter))
					<< aim << " " << seq;
		}
	}
	// Another model: nothing kept for the first answers for it.
	MdlModel slower = model;
	// Half the frame rate doubles the length of each animation.
	for (MdlAnimation &each : slower.animations)
		each.fps *= 0.5f;
	ASSERT_NE(m_Models.Add("models/blend_slow.mdl", slower), 0);
	// Aim is still 45 from the last pass, so this is 0.5 s and the slower model must give 1.0 s.
	const float before = animating->SequenceDuration(sequence);
	animating->AssignModel("models/blend_slow.mdl");
	// Assigned again after the model change, so that both durations are taken at the same aim.
	animating->AssignPoseParameterByName("aim", 45.0f);
	EXPECT_NEAR(animating->SequenceDuration(sequence), 2.0f * before, 1e-5f);
}

TEST_F(AnimatingTest, PoseParametersControllersAndBodyGroups)
{
	CBaseAnimating *animating = MakeAnimated();
	EXPECT_EQ(animating->FindPoseParameter(animating->StudioHeader(), "AIM"), 0);
	// Values are clamped to the parameter's range and stored as a fraction of it: 90 becomes 45
	// and is kept as 1.0, and -90 becomes -45, kept as 0.0.
	EXPECT_FLOAT_EQ(animating->AssignPoseParameter(0, 90.0f), 45.0f);
	EXPECT_FLOAT_EQ(animating->m_flPoseParameter[0], 1.0f);
	EXPECT_FLOAT_EQ(animating->AssignPoseParameter(0, -90.0f), -45.0f);
	EXPECT_FLOAT_EQ(animating->m_flPoseParameter[0], 0.0f);
	EXPECT_FLOAT_EQ(animating->AssignPoseParameterByName("aim", 0.0f), 0.0f);
	EXPECT_FLOAT_EQ(animating->PoseParameterByName("aim"), 0.0f);
	EXPECT_FLOAT_EQ(animating->AssignPoseParameter(5, 3.0f), 0.0f);  // past the model's count
	// An unknown name hands the value back unchanged, while an index out of range gives 0, so the
	// returned value does not prove that anything was set.
	EXPECT_FLOAT_EQ(animating->AssignPoseParameterByName("missing", 3.0f), 3.0f);

	EXPECT_FLOAT_EQ(animating->SetBoneControllerValue(0, 45.0f), 45.0f);
	// 45 lies halfway along the controller's range, so it is encoded as 0.5 and decodes to 45
	// again.
	EXPECT_FLOAT_EQ(animating->m_flEncodedController[0], 0.5f);
	EXPECT_FLOAT_EQ(animating->BoneControllerValue(0), 45.0f);

	animating->SetBodyGroup(1, 2);
	EXPECT_EQ(animating->m_nBody, 2);
	// The choice is read back out of the body number, where group 1's value stands here as it is.
	EXPECT_EQ(animating->BodyGroupValueOf(1), 2);
	animating->SetBodyGroup(1, 3);  // past the group's models: nothing
	EXPECT_EQ(animating->m_nBody, 2);
	animating->SetHitboxSetByName("SMALL");
	EXPECT_EQ(animating->m_nHitboxSet, 1);
	EXPECT_STREQ(animating->CurrentHitboxSetName(), "small");
}

// ---------------------------------------------------------------------------
// Bones and attachments.

TEST_F(AnimatingTest, TheBoneCacheSetsUpOncePerTick)
{
	// The first request sets up the bones; the second, at the same time, gets the same cache
	// without more work.
	CRecordingAnimating *animating = MakeAnimated();
	CBoneCache *first = animating->BoneCache();
	CBoneCache *second = animating->BoneCache();
	EXPECT_EQ(first, second);
	EXPECT_EQ(animating->m_nSetups, 1);
	// A cycle that moves marks it stale; the next request sets up again.
	animating->m_flAnimTime = m_Engine.Globals().m_flCurTime;
	// The moved cycle is what makes the cache stale, not the 0.05 s by themselves: the same step
	// is taken again below without AdvanceFrame, and nothing is set up.
	AdvanceTime(0.05f);
	animating->AdvanceFrame();
	animating->BoneCache();
	EXPECT_EQ(animating->m_nSetups, 2);
	// Within 0.1 s a cache kept fresh is not rebuilt.
	AdvanceTime(0.05f);
	animating->BoneCache();
	EXPECT_EQ(animating->m_nSetups, 2);
}

// The world position of a bone as the entity's bone cache holds it (the
// cache set up first when stale); far away when the cache lacks the bone.
Vector CachedBoneOrigin(CBaseAnimating *entity, int bone)
{
	CBoneCache *cache = entity->BoneCache();
	const Matrix3x4 *matrix = cache ? cache->CachedBoneMatrix(bone) : nullptr;
	Vector origin(1e9f, 1e9f, 1e9f);
	// Column 3 of a bone matrix is its translation.
	if (matrix)
		Matrix3x4ColumnToVector(*matrix, 3, origin);
	return origin;
}

// A child's bones named like its animated parent's take the parent's cached
// matrices; its own bones keep its own pose, also when the parent's bones are
// set up in the middle of the child's set-up.
TEST_F(AnimatingTest, AChildKeepsItsOwnBonesPoseWhenItsParentSetsUpMidway)
{
	MdlModel tailed = testmodels::AnimModel();
	tailed.name = "tailed";
	// With bone 1 renamed, parent and child share no bone called hand. The parent's bone 1 stands
	// at 50, far from the child's 10, so a mix-up would show.
	tailed.bones[1].name = "tail";
	tailed.bones[1].position = Vector(0, 0, 50);
	ASSERT_NE(m_Models.Add("models/tailed.mdl", tailed), 0);
	CRecordingAnimating *parent = Make<CRecordingAnimating>("prop_dynamic");
	parent->AssignModel("models/tailed.mdl");
	parent->SetAbsoluteOrigin(Vector(100, 0, 0));
	CRecordingAnimating *child = MakeAnimated();
	child->SetAbsoluteOrigin(Vector(100, 0, 0));
	// -1 attaches to the parent itself and to none of its attachments.
	child->AttachToParent(parent, -1);
	const Vector hand = CachedBoneOrigin(child, 1);
	// The child's request alone caused this set-up, which therefore ran inside the child's own.
	EXPECT_EQ(parent->m_nSetups, 1);
	EXPECT_NEAR(hand.x, 100.0f, 1e-3f);
	// A height of 50 would mean that the parent's set-up had overwritten the child's bones.
	EXPECT_NEAR(hand.z, 10.0f, 1e-3f);
}

// Sets up another entity's bones while its own are being set up, as an IK
// ground trace does when it meets a door or a ragdoll.
class CNestingAnimating : public CBaseAnimating
{
public:
	// The other entity's set-up starts after this one's matrices are computed but before the
	// caller has stored them in its cache, which is when a shared work area would be overwritten.
	void SetupBones(Matrix3x4 *boneToWorld, int boneMask) override
	{
		CBaseAnimating::SetupBones(boneToWorld, boneMask);
		if (m_pOther)
			m_pOther->BoneCache();
	}
	// Not owned; null means no nested set-up.
	CBaseAnimating *m_pOther = nullptr;
};

TEST_F(AnimatingTest, ABoneCacheKeepsItsOwnBonesWhenAnotherSetsUpDuringItsSetUp)
{
	CNestingAnimating *first = MakeAnimated<CNestingAnimating>();
	CRecordingAnimating *other = MakeAnimated();
	// The distance tells the two apart: the first entity's root belongs at x 0, and 500 would be
	// the other's.
	other->SetAbsoluteOrigin(Vector(500, 0, 0));
	first->m_pOther = other;
	const Vector root = CachedBoneOrigin(first, 0);
	EXPECT_EQ(other->m_nSetups, 1);
	EXPECT_NEAR(root.x, 0.0f, 1e-3f);
}

TEST_F(AnimatingTest, BoneSetUpIsTimedInTheServerAnimationBudget)
{
	CRecordingAnimating *animating = MakeAnimated();
	CVProfNode *root = g_VProfCurrentProfile.GetRoot();
	CVProfNode *before = root->FindChild("CBaseAnimating::SetupBones");
	// The node exists only if something was profiled under that name before, so the test compares
	// with the earlier count and does not expect exactly 1.
	const int calls = before ? before->GetTotalCalls() : 0;
	g_VProfCurrentProfile.Start();
	// Sized for the largest model, as the set-up is handed no length.
	Matrix3x4 bones[MAXSTUDIOBONES];
	animating->SetupBones(bones, BONE_USED_BY_ANYTHING);
	g_VProfCurrentProfile.Stop();
	CVProfNode *node = root->FindChild("CBaseAnimating::SetupBones");
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(node->GetTotalCalls(), calls + 1);
	EXPECT_STREQ(node->GetBudgetGroupName(), "Server Animation");
	// Back at the root, the set-up has closed its scope; one left open would collect the time of
	// whatever is measured next.
	EXPECT_EQ(g_VProfCurrentProfile.GetCurrentNode(), root);
}

TEST_F(AnimatingTest, AnNPCOutsideTheVisibleSetGetsTheRestPose)
{
	CAILevel level;  // the condition names of the level
	CTestNPC *npc = MakeAnimated<CTestNPC>();
	npc->ResetSequence(1);  // run: the hand raised to 20
	// Without flags the NPC may skip animation, and it does so while COND_IN_PVS is not set: the
	// hand stays at its rest height of 10 and not at run's 20.
	npc->m_fBoneCacheFlags = 0;
	Vector origin;
	QAngle angles;
	npc->BonePositionAngles(1, origin, angles);
	EXPECT_NEAR(origin.z, 10.0f, 1e-3f);

	// The clock stands still, so without this the pose already cached would be returned and the
	// new condition would have no effect.
	npc->ExpireBoneCache();
	npc->SetConditionBit(COND_IN_PVS);
	npc->BonePositionAngles(1, origin, angles);
	EXPECT_NEAR(origin.z, 20.0f, 1e-3f);

	npc->ExpireBoneCache();
	npc->ClearConditionBit(COND_IN_PVS);
	// The flag forbids the skip, so the hand is raised even though the NPC is again outside the
	// visible set.
	npc->m_fBoneCacheFlags = BCF_NO_ANIMATION_SKIP;
	npc->BonePositionAngles(1, origin, angles);
	EXPECT_NEAR(origin.z, 20.0f, 1e-3f);
}

TEST_F(AnimatingTest, AttachmentsAreNumberedFromOneAndWorldAlignedOnesKeepWorldAxes)
{
	CBaseAnimating *animating = MakeAnimated();
	animating->SetAbsoluteOrigin(Vector(100, 0, 0));
	// With a yaw of 90 degrees the entity's x axis points along the world's y.
	animating->SetAbsoluteAngles(QAngle(0, 90, 0));
	EXPECT_EQ(animating->FindAttachmentByName("HAND"), 1);
	// 0 means not found, which is why numbering starts at 1.
	EXPECT_EQ(animating->FindAttachmentByName("missing"), 0);

	Vector origin;
	QAngle angles;
	// A failed call still fills its outputs, here with the entity's own origin and angles, so the
	// caller must look at the return value.
	EXPECT_FALSE(animating->AttachmentOriginAngles(0, origin, angles));
	EXPECT_EQ(origin, Vector(100, 0, 0));
	EXPECT_EQ(angles, QAngle(0, 90, 0));
	Vector forward;
	// The variant with axes fails differently: the direction comes back as a zero vector, which
	// must not be used as one.
	EXPECT_FALSE(animating->AttachmentOriginAxes(3, origin, &forward));
	EXPECT_EQ(forward, Vector(0, 0, 0));

	ASSERT_TRUE(animating->AttachmentOriginAngles(1, origin, angles));
	EXPECT_NEAR(origin.x, 100.0f, 1e-3f);
	EXPECT_NEAR(origin.z, 20.0f, 1e-3f);
	// Yaws of 180 and -180 are the same direction, and rounding may give either.
	EXPECT_NEAR(std::fabs(angles.y), 180.0f, 1e-3f);

	// "world": 5 units along the hand's x (the entity's y here), world axes.
	Vector right, up;
	ASSERT_TRUE(animating->AttachmentOriginAxes(2, origin, &forward, &right, &up));
	EXPECT_NEAR(origin.y, 5.0f, 1e-3f);
	EXPECT_NEAR(origin.z, 10.0f, 1e-3f);
	EXPECT_EQ(forward, Vector(1, 0, 0));
	EXPECT_EQ(up, Vector(0, 0, 1));
}

TEST_F(AnimatingTest, EffectPositionReadsANumberedAttachment)
{
	CBaseAnimating *animating = MakeAnimated();
	Vector origin;
	QAngle angles;
	// Text that is a number picks the attachment with that number: 1 is the hand's, at height 20.
	animating->GetInputEffectPosition("1", origin, angles);
	EXPECT_NEAR(origin.z, 20.0f, 1e-3f);
	CSpewCapture capture;
	animating->GetInputEffectPosition("7", origin, angles);
	EXPECT_EQ(capture.Text(),
		"ERROR: Mapmaker tried to spawn DispatchEffect 7, but models/anim.mdl has no attachment 7\n");
	// Text that is neither a number nor an attachment's name gives the entity's origin. The entity
	// is moved off zero first, so the answer cannot be taken for an untouched vector.
	animating->SetAbsoluteOrigin(Vector(1, 2, 3));
	animating->GetInputEffectPosition("muzzle", origin, angles);
	EXPECT_EQ(origin, Vector(1, 2, 3));
}

TEST_F(AnimatingTest, FloorEstimateOffsetStaysWithinTheStep)
{
	CBaseAnimating *animating = MakeAnimated();
	CBaseEntity *ground = Make("func_brush");
	animating->AssignGroundEntity(ground);
	animating->SetAbsoluteOrigin(Vector(0, 0, 40));
	AdvanceTime(0.1f);
	animating->SetIkContact(10.0f, 30.0f);
	m_Engine.Globals().m_flCurTime += 0.1f;
	for (int i = 0; i < 5; ++i)
	{
		// Contact is reported again before each estimate, so the estimates work from fresh
		// heights; the limits are checked after each one, not just at the end.
		animating->SetIkContact(10.0f, 30.0f);
		animating->UpdateFloorEstimate();
		EXPECT_GE(animating->m_flIkFloorOffset, -16.0f);
		EXPECT_LE(animating->m_flIkFloorOffset, 0.0f);
	}
	// The origin is at 40 and the lowest contact at 10, a drop of 30, but the offset stops at 16:
	// the stepped origin is 40 - 16 = 24.
	EXPECT_FLOAT_EQ(animating->m_flIkFloorOffset, -16.0f);
	EXPECT_FLOAT_EQ(animating->GetSteppedOrigin().z, 24.0f);
	AdvanceTime(1.0f);
	animating->UpdateFloorEstimate();
	// A second without new contact brings the offset only half of the way back, from -16 to -8, so
	// the body eases up and does not jump.
	EXPECT_FLOAT_EQ(animating->m_flIkFloorOffset, -8.0f);
}

// ---------------------------------------------------------------------------
// Hit boxes.

TEST_F(AnimatingTest, RaysHitTheHitboxesWithTheStudioSurface)
{
	COneSurfaceProps props;
	// Points at a local object, so it is cleared at the end of the test.
	g_pSurfaceProps = &props;
	CBaseAnimating *animating = MakeAnimated();
	animating->CollisionProp()->AddSolidFlags(FSOLID_CUSTOMRAYTEST);

	CTraceRay ray;
	ray.InitLine(Vector(-50, 0, 14), Vector(50, 0, 14));  // through the hand's box
	CTraceResult trace = {};
	// A fraction of 1 stands for a ray that has met nothing yet; the zeroed struct alone would
	// claim a hit at the very start.
	trace.m_flFraction = 1.0f;
	EXPECT_TRUE(animating->RayTestCollision(ray, 0xFFFFFFFF, trace));
	EXPECT_STREQ(trace.m_Surface.m_pszName, "**studio**");
	EXPECT_EQ(trace.m_Surface.m_nFlags, TRACE_SURF_HITBOX);
	EXPECT_EQ(trace.m_Surface.m_nSurfaceProps, 7);
	EXPECT_EQ(trace.m_nHitbox, 1);

	ray.InitLine(Vector(-50, 0, 40), Vector(50, 0, 40));  // above every box
	// Cleared again, or the first ray's hit would still stand in the result.
	trace = {};
	trace.m_flFraction = 1.0f;
	EXPECT_FALSE(animating->RayTestCollision(ray, 0xFFFFFFFF, trace));

	// Without the custom flag for boxes, a swept box is never tested here.
	ray.InitBox(Vector(-50, 0, 14), Vector(50, 0, 14), Vector(-1, -1, -1), Vector(1, 1, 1));
	EXPECT_FALSE(animating->RayTestCollision(ray, 0xFFFFFFFF, trace));
	// A set without hit boxes counts as a hit for a flagged entity.
	animating->CollisionProp()->AddSolidFlags(FSOLID_CUSTOMBOXTEST);
	animating->SetHitboxSet(5);
	// True is returned here without a hit box having been met, so the return value alone does not
	// tell that one was struck.
	EXPECT_TRUE(animating->RayTestCollision(ray, 0xFFFFFFFF, trace));
	g_pSurfaceProps = nullptr;
}

TEST_F(AnimatingTest, HitboxBoxesLookupsAndDisplay)
{
	CBaseAnimating *animating = MakeAnimated();
	animating->SetAbsoluteOrigin(Vector(0, 0, 100));
	Vector mins, maxs;
	ASSERT_TRUE(animating->HitboxSurroundingBox(mins, maxs));
	EXPECT_NEAR(mins.z, 100.0f, 1e-3f);
	EXPECT_NEAR(maxs.z, 118.0f, 1e-3f);
	// The same boxes without the entity's height: 118 - 100 = 18.
	ASSERT_TRUE(animating->EntitySpaceHitboxSurroundingBox(mins, maxs));
	EXPECT_NEAR(maxs.z, 18.0f, 1e-3f);
	// The collision property answers the same boxes for an animated entity,
	// and false for one that is not animated.
	Vector propMins, propMaxs;
	ASSERT_TRUE(animating->CollisionProp()->HitboxSurroundingBoxLocal(propMins, propMaxs));
	EXPECT_NEAR(propMaxs.z, 18.0f, 1e-3f);
	ASSERT_TRUE(animating->CollisionProp()->HitboxSurroundingBox(propMins, propMaxs));
	EXPECT_NEAR(propMaxs.z, 118.0f, 1e-3f);
	CBaseEntity *plain = Make<CBaseEntity>("info_target");
	EXPECT_FALSE(plain->CollisionProp()->HitboxSurroundingBox(propMins, propMaxs));
	EXPECT_FALSE(plain->CollisionProp()->HitboxSurroundingBoxLocal(propMins, propMaxs));

	int set = 0, hitbox = 0;
	EXPECT_TRUE(animating->FindHitbox("head", set, hitbox));
	EXPECT_EQ(set, 0);
	EXPECT_EQ(hitbox, 1);
	EXPECT_FALSE(animating->FindHitbox("tail", set, hitbox));
	// On a miss the set comes back as -1, so the output must not be used as an index unchecked.
	EXPECT_EQ(set, -1);
	EXPECT_EQ(animating->HitboxBone(1), 1);
	int facing[4];
	EXPECT_EQ(animating->HitboxesFacing(facing, 4, Vector(0, 0, 1), 110.0f), 1);
	EXPECT_EQ(facing[0], 1);

	CRecordingOverlay overlay;
	IDebugOverlay *saved = debugoverlay;
	debugoverlay = &overlay;
	animating->DrawServerHitboxes(0.0f, false);
	// Restored before the assertion, which leaves the test on failure and would leave the global
	// pointing at a dead local.
	debugoverlay = saved;
	ASSERT_EQ(overlay.m_Boxes.size(), 2u);
	// Group 9 takes the colour of group 1.
	EXPECT_EQ(overlay.m_Boxes[0].r, 255);
	EXPECT_EQ(overlay.m_Boxes[0].g, 127);
	EXPECT_EQ(overlay.m_Boxes[0].b, 127);
}

// ---------------------------------------------------------------------------
// Motion and effects.

TEST_F(AnimatingTest, MotionQueries)
{
	CBaseAnimating *animating = MakeAnimated();
	// What comes back for idle is no usable yaw, so a caller has to test for this value before
	// turning by it.
	EXPECT_FLOAT_EQ(animating->SequenceMoveYaw(0), 99999.0f);
	EXPECT_NEAR(animating->SequenceGroundSpeed(1), 100.0f, 1e-2f);
	animating->ResetSequence(1);
	EXPECT_NEAR(animating->m_flGroundSpeed, 100.0f, 1e-2f);
	animating->AssignLocalAngles(QAngle(0, 90, 0));
	const Vector velocity = animating->SequenceGroundVelocity();
	// Run moves 100 units a second along the entity's x, and the yaw of 90 degrees turns that onto
	// the world's y.
	EXPECT_NEAR(velocity.x, 0.0f, 1e-2f);
	EXPECT_NEAR(velocity.y, 100.0f, 1e-2f);

	animating->ResetSequence(2);  // shoot: 0.5 s, not looping
	animating->StoreCycle(0.9f);
	bool finished = false;
	Vector origin;
	QAngle angles;
	// 0.15 s of a 0.5 s sequence is 0.3 of a cycle; 0.9 + 0.3 passes 1, so the movement ends with
	// the sequence.
	animating->IntervalMovement(0.15f, finished, origin, angles);
	EXPECT_TRUE(finished);

	animating->SetSequenceBox();
	EXPECT_FLOAT_EQ(animating->CollisionProp()->BoxMins().z, 0.0f);
	EXPECT_FLOAT_EQ(animating->CollisionProp()->BoxMaxs().z, 1.0f);
	EXPECT_NEAR(animating->CollisionProp()->BoxMaxs().x, 20.0f, 1e-3f);  // turned by 90 degrees
}

TEST_F(AnimatingTest, WidthScaleChangesOverTime)
{
	CBaseAnimating *animating = MakeAnimated();
	// The scale runs from 1 to 0.5 over 2 s: halfway, after 1 s, it is 0.75.
	animating->SetModelWidthScale(0.5f, 2.0f);
	AdvanceTime(1.0f);
	animating->UpdateModelWidthScale();
	EXPECT_FLOAT_EQ(animating->m_flModelWidthScale, 0.75f);
	AdvanceTime(1.0f);
	animating->UpdateModelWidthScale();
	EXPECT_FLOAT_EQ(animating->m_flModelWidthScale, 0.5f);
	// The data object holds the running change and is removed once the target is reached.
	EXPECT_FALSE(animating->HasAttachedDataObject(DATAOBJECT_MODELWIDTHSCALE));
}

TEST_F(AnimatingTest, ClientRagdollOnlyOnceAndOnlyWithTheActivity)
{
	CBaseAnimating *animating = MakeAnimated();
	EXPECT_TRUE(animating->TurnIntoClientRagdoll(Vector(0, 0, 100)));
	EXPECT_TRUE(animating->IsRagdolled());
	EXPECT_EQ(animating->m_vecForce, Vector(0, 0, 100));
	EXPECT_FLOAT_EQ(animating->NextThinkTimeOrNever(), m_Engine.Globals().m_flCurTime + 2.0f);
	// Once ragdolled, a second request is refused.
	EXPECT_FALSE(animating->TurnIntoClientRagdoll(Vector(0, 0, 1)));

	// This model has a single sequence and no ragdoll activity, so the request is refused and the
	// entity is left unmarked.
	MdlModel plain = testmodels::OneBoneModel("plain");
	plain.sequences.resize(1);
	plain.sequences[0].label = "idle";
	ASSERT_NE(m_Models.Add("models/plain.mdl", plain), 0);
	CBaseAnimating *other = Make<CBaseAnimating>("prop_dynamic");
	other->AssignModel("models/plain.mdl");
	EXPECT_FALSE(other->TurnIntoClientRagdoll(Vector(0, 0, 100)));
	EXPECT_FALSE(other->IsRagdolled());
}

TEST_F(AnimatingTest, IgniteOnlyOnce)
{
	CBaseAnimating *animating = MakeAnimated();
	CSpewCapture capture;
	animating->SetOnFire(5.0f, false, 0.0f, true);
	EXPECT_TRUE(animating->IsOnFire());
	CBaseEntity *flame = animating->m_hEffectEntity.Get();
	ASSERT_NE(flame, nullptr);
	// The flame is an entity the test did not make itself, so it is handed to the context.
	m_Context.Track(flame);
	animating->SetOnFire(5.0f, false, 0.0f, true);
	// The same flame entity shows that the second call started no new fire.
	EXPECT_EQ(animating->m_hEffectEntity.Get(), flame);
	// Characters only: a prop does not burn.
	CBaseAnimating *prop = MakeAnimated();
	// The second argument, false above, is what limits the fire to characters.
	prop->SetOnFire(5.0f, true, 0.0f, true);
	EXPECT_FALSE(prop->IsOnFire());
}

TEST_F(AnimatingTest, ARagdollTakesOverItsBodysDissolve)
{
	// The times are compared exactly, so 2.0f - 1.9f stays written as a subtraction: in float it
	// is not the same number as 0.1f.
	struct Case
	{
		int type;
		int magnitude;
		// The fade times the dissolver's spawn gives its type.
		float fadeOutStart;
		float fadeInLength;
		float fadeOutModelStart;
		float fadeOutModelLength;
	} cases[] = {{0, 250, 2.0f, 1.0f, 1.9f, 2.0f - 1.9f}, {3, 40, 0.2f, 0.1f, 0.1f, 0.05f}};
	for (const Case &c : cases)
	{
		CBaseAnimating *body = MakeAnimated();
		CBaseAnimating *ragdoll = MakeAnimated();
		// Called before the body dissolves, the transfer must do nothing: no flag and no child
		// entity.
		ragdoll->TransferDissolveEffect(body);
		EXPECT_FALSE(ragdoll->m_fFlags & FL_DISSOLVING) << "the body is not dissolving";
		EXPECT_EQ(ragdoll->FirstMoveChild(), nullptr);

		// The start time of 12 differs from the clock's 10, so finding 12 on the ragdoll shows
		// that the time was carried over and not taken anew.
		body->Dissolve("sprites/glow.vmt", 12.0f, false, c.type, Vector(1, 2, 3), c.magnitude);
		ASSERT_TRUE(body->m_fFlags & FL_DISSOLVING);
		m_Context.Track(body->m_hEffectEntity.Get());
		ragdoll->TransferDissolveEffect(body);
		EXPECT_TRUE(ragdoll->m_fFlags & FL_DISSOLVING);
		EXPECT_EQ(ragdoll->m_flDissolveStartTime, 12.0f);
		// The ragdoll's dissolver is attached as its child, which is how the test gets hold of it.
		auto *dissolver = dynamic_cast<CEntityDissolve *>(ragdoll->FirstMoveChild());
		ASSERT_NE(dissolver, nullptr) << c.type;
		m_Context.Track(dissolver);
		EXPECT_STREQ(dissolver->GetModelPath(), "sprites/glow.vmt");
		EXPECT_EQ(dissolver->m_flStartTime, 12.0f);
		EXPECT_EQ(dissolver->m_nDissolveType, c.type);
		EXPECT_EQ(dissolver->m_vDissolverOrigin, Vector(1, 2, 3));
		EXPECT_EQ(dissolver->m_nMagnitude, c.type == 3 ? c.magnitude : 250) << "a core dissolve only";
		EXPECT_EQ(dissolver->m_flFadeOutStart, c.fadeOutStart);
		EXPECT_EQ(dissolver->m_flFadeInLength, c.fadeInLength);
		EXPECT_EQ(dissolver->m_flFadeOutModelStart, c.fadeOutModelStart);
		EXPECT_EQ(dissolver->m_flFadeOutModelLength, c.fadeOutModelLength);
	}
}

// ---------------------------------------------------------------------------
// The entity core's animated branches.

// Records whether its bone cache may skip animation while it spawns.
class CSpawnProbe : public CBaseAnimating
{
public:
	// Does not call the base class; it only notes the flags that hold while the spawn is running.
	void SpawnEntity() override { m_nFlagsWhileSpawning = m_fBoneCacheFlags; }
	// -1 would show that the spawn never ran.
	int m_nFlagsWhileSpawning = -1;
};

TEST_F(AnimatingTest, CoreUtilitiesUseTheSequenceAndTheAttachments)
{
	CSpawnProbe *probe = Make<CSpawnProbe>("prop_dynamic");
	EXPECT_EQ(RunEntitySpawn(probe), 0);
	EXPECT_EQ(probe->m_nFlagsWhileSpawning, BCF_SPAWNING);
	// The spawning flag lasts only for the spawn; left set, it would go on affecting later bone
	// requests.
	EXPECT_EQ(probe->m_fBoneCacheFlags, 0);

	CBaseAnimating *runner = MakeAnimated();
	runner->ResetSequence(1);  // run: 100 units a second along x
	Vector predicted;
	// 0.5 s at run's 100 units a second gives 50.
	UTIL_PredictedPosition(runner, 0.5f, &predicted);
	EXPECT_NEAR(predicted.x, 50.0f, 0.01f);

	Matrix4x4 matrix;
	// Row 2, column 3 of the matrix is the height of its origin.
	UTIL_EntityTransformMatrix(matrix, runner, 1);
	EXPECT_NEAR(matrix[2][3], 30.0f, 1e-3f);  // the hand attachment, 10 above the raised hand
	// Attachment 0 stands for the entity itself, so the height is that of its origin.
	UTIL_EntityTransformMatrix(matrix, runner, 0);
	EXPECT_NEAR(matrix[2][3], 0.0f, 1e-3f);
}

// ---------------------------------------------------------------------------
// Lighting origins.

TEST_F(AnimatingTest, LightingOriginsResolveByName)
{
	CBaseAnimating *animating = MakeAnimated();
	Make("info_target", "lamp");
	CInfoLightingRelative *relative = Make<CInfoLightingRelative>("info_lighting_relative", "rel");
	CSpewCapture capture;
	// An entity of that name exists but has the wrong class, so it is reported and the handle
	// stays null.
	animating->SetLightingOriginRelative("lamp");
	EXPECT_EQ(capture.Text(), "info_target: Specified entity 'lamp' must be a info_lighting_relative!\n");
	EXPECT_EQ(animating->m_hLightingOriginRelative.Get(), nullptr);
	animating->SetLightingOriginRelative("rel");
	EXPECT_EQ(animating->m_hLightingOriginRelative.Get(), relative);
	capture.Clear();
	animating->SetLightingOriginRelative("lamp");
	// A failed look-up leaves the earlier, valid handle in place.
	EXPECT_EQ(animating->m_hLightingOriginRelative.Get(), relative);
	animating->SetLightingOrigin("nowhere");
	EXPECT_NE(capture.Text().find("Could not find lighting origin entity named 'nowhere'"), std::string::npos);

	inputdata_t data = {};
	data.value.AssignString(MakePooledString(""));
	animating->InputSetLightingOriginRelative(data);
	EXPECT_EQ(animating->m_hLightingOriginRelative.Get(), nullptr);
}

TEST_F(AnimatingTest, LightingEntitiesReachEveryClientThatGetsTheModel)
{
	CBaseAnimating *animating = MakeAnimated();
	CBaseEntity *landmark = Make("info_landmark", "mark");
	CInfoLightingRelative *relative = Make<CInfoLightingRelative>("info_lighting_relative", "rel");
	relative->m_strLightingLandmark = MakePooledString("mark");
	// Activation finds the landmark by its name, so the name has to be set before this call.
	relative->ActivateOnLevelStart();
	ASSERT_EQ(relative->m_hLightingLandmark.Get(), landmark);
	animating->SetLightingOriginRelative("rel");

	CEdictBitSet transmit;
	transmit.ClearAll();
	CCheckTransmitInfo info;
	// Only the transmit set is filled in below; the rest stays zero.
	memset(&info, 0, sizeof(info));
	info.m_pTransmitEdict = &transmit;
	// Marking the model also marks its lighting entity and, through that, the landmark; a client
	// without them could not light the model from the right place.
	animating->MarkForTransmit(&info, false);
	EXPECT_TRUE(transmit.IsBitSet(animating->EntityIndex()));
	EXPECT_TRUE(transmit.IsBitSet(relative->EntityIndex()));
	EXPECT_TRUE(transmit.IsBitSet(landmark->EntityIndex()));
	// A landmark without a parent is always sent; with one, it decides.
	EXPECT_NE(landmark->GetEdict()->GetStateFlags() & FL_EDICT_ALWAYS, 0);
	landmark->AttachToParent(animating, -1);
	transmit.ClearAll();
	// The landmark's flag is brought up to date by the marking, so the marking has to run again
	// after the landmark gets a parent.
	animating->MarkForTransmit(&info, false);
	EXPECT_EQ(landmark->GetEdict()->GetStateFlags() & FL_EDICT_ALWAYS, 0);
}
} // namespace
