// Model bytes through the validator, then, for whatever it accepts, every
// question the shared studio code answers: the wrapper (with a virtual model
// when the model includes one), the sequence helpers, the sequence metrics
// and the flex rules, as an animated entity would ask them; then its bones
// are set up as the entity would: every sequence's pose (layers, IK rules
// and locks, autoplay sequences, bone controllers), IK goals traced onto a
// fixed floor and solved, bone matrices, procedural bones, the bone cache
// and rays and swept boxes against every hit-box set. Input: a 16-bit
// length, the model, and the rest as the model its first include names and
// as its animation-block file. An accepted model must never crash, hang or
// overrun any reader.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/animationdata.h"
#include "game_shared/animation/bonecache.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/hitboxtrace.h"
#include "game_shared/animation/ikcontext.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/animation/animeventregistry.h"
#include "host/core/hostservices.h"
#include "host/studiomodel/studiomodel.h"
#include "server/core/engineinterfaces.h"
#include "spewcapture.h"
#include "tests/support/levelregistries.h"
#include "tier0/dbg.h"
#include "vstdlib/random.h"

namespace
{
// Bounds on the work one input may ask for.
const int MAX_ITEMS = 48;

// Caps a count read from the model at 48, so 500 gives 48 and 20 stays 20. A negative count passes
// through, and a loop starting at 0 then never runs.
int Bounded(int count)
{
	return count < MAX_ITEMS ? count : MAX_ITEMS;
}

// Results are dropped; what matters is that each query returns. The loop runs from -1 to count
// inclusive, so a model with 3 sequences is asked about -1, 0, 1, 2 and 3, which covers an index
// outside the range on either side. The pose array must have a value for each of the model's pose
// parameters.
void AskSequences(StudioModelHeader &model, const float *pose)
{
	const int count = Bounded(model.SequenceCount());
	EnsureActivitiesIndexed(&model);
	IndexAllSequenceEvents(&model);
	for (int s = -1; s <= count; s++)
	{
		int weight;
		const int activity = SequenceActivity(&model, s, &weight);
		SelectWeightedSequence(&model, activity, s);
		HeaviestSequenceOfActivity(&model, activity);
		ActivityForName(&model, GetSequenceActivityName(&model, s));
		SequenceForName(&model, GetSequenceName(&model, s));
		SequenceFlags(&model, s);
		Vector mins, maxs, motion, velocity;
		QAngle angles;
		SequenceBoundingBox(&model, s, mins, maxs);
		GetSequenceLinearMotion(&model, s, pose, motion);
		SequenceMovement(&model, s, 0.25f, 1.5f, pose, motion, angles);
		SequenceVelocity(&model, s, 0.5f, pose, velocity);
		SequenceCycleAtDistance(&model, s, 30.0f, pose);
		SequenceMaxFrame(&model, s, pose);
		SequenceFramesPerSecond(&model, s, pose);
		SequenceDuration(&model, s, pose);
		SequenceKeyValueText(&model, s);
		SequenceAnimationsLoaded(&model, s);
		SequenceHasEvent(&model, s, 1);
		// The whole cycle, an interval that wraps past the end (0.9 to 0.1), and one reaching
		// outside 0..1 on both sides.
		const float intervals[][2] = {{0.0f, 1.0f}, {0.9f, 0.1f}, {-1.0f, 2.0f}};
		for (const auto &interval : intervals)
		{
			AnimEvent event;
			// Each returned index is fed back in to resume the search, and 0 ends it. The step
			// limit ends the loop even if the index never returns to 0. The strlen walks the
			// options text to its terminator, so unterminated text shows up as an overread.
			for (int index = 0, steps = 0;
				 steps < MAX_ITEMS && (index = NextSequenceEvent(&model, s, &event, interval[0], interval[1], index)) != 0;
				 steps++)
				(void)strlen(event.m_pOptions);
		}
		// Here s can be -1 or one past the last sequence, so SequenceDescAt has to return a
		// readable description for those as well.
		const StudioSequenceDesc &desc = model.SequenceDescAt(s);
		for (int axis = 0; axis < 2; axis++)
		{
			float fraction;
			int column;
			SequenceBlendCoordinate(&model, pose, model.SequenceDescAt(s), s, axis, fraction, column);
		}
		model.EntryNode(s);
		model.ExitNode(s);
		model.GroupHeaderForSequence(s);
		model.AnimIndexForSequence(s, desc.m_nGroupSize[0] > 0 ? desc.AnimIndex(0, 0) : 0);
		model.SequenceIndexForSequence(s, 0);
		model.PoseIndexForSequence(s, desc.m_nParamIndex[0]);
		model.BoneForSequence(s, 0);
		// At most 8 goals per sequence keep this pairing from growing with the square of the
		// count: 50 values of s give at most 400 calls instead of 2400. Direction is set anew for
		// each goal, 1 for odd s (including -1) and -1 for even s.
		for (int goal = 0; goal < count && goal < 8; goal++)
		{
			int direction = s & 1 ? 1 : -1;
			TransitionSequence(&model, s, goal, direction);
		}
	}
}

void AskAnimations(StudioModelHeader &model)
{
	// With a virtual model the animations come from its own list, so the header's local count
	// applies only without one.
	const int count = model.GetVirtualModel() ? model.GetVirtualModel()->m_Animations.Count()
											  : model.Header()->m_nLocalAnimCount;
	for (int a = 0; a < Bounded(count); a++)
	{
		const StudioAnimDesc &animation = model.AnimationDescAt(a);
		Vector position, velocity;
		QAngle angles;
		// One cycle inside 0..1 and one more than two whole cycles before the start.
		AnimationPositionAtCycle(animation, 0.7f, position, angles);
		AnimationPositionAtCycle(animation, -2.5f, position, angles);
		AnimationVelocityAtCycle(animation, 0.3f, velocity);
		AnimationMovement(animation, 0.1f, 0.9f, position, angles);
		AnimationCycleAtDistance(animation, 12.0f);
		animation.FrameData();
		for (int r = 0; r < Bounded(animation.m_nIKRuleCount); r++)
			animation.IKRuleAt(r);
		model.GroupHeaderForAnimation(a);
		model.BoneForAnimation(a, 0);
	}
}

void AskTheRest(StudioModelHeader &model, const float *pose)
{
	for (int i = -1; i <= Bounded(model.PoseParameterCount()); i++)
	{
		float normalised = 0.0f;
		EncodePoseParameter(&model, i, 123.0f, normalised);
		DecodePoseParameter(&model, i, 0.5f);
	}
	// SetUpBones passes four controller values, so slots -1 and 4 lie just outside them.
	for (int slot = -1; slot < 5; slot++)
	{
		float normalised = 0.0f;
		EncodeBoneController(&model, slot, 350.0f, normalised);
		DecodeBoneController(&model, slot, 0.5f);
	}
	const int bones = model.BoneCount();
	// Not capped by Bounded: every bone is visited. The modulo pairs the last bone with the first
	// (3 bones give 0-1, 1-2, 2-0), and with no bones the body never runs, so it cannot divide by
	// zero.
	for (int b = 0; b < bones; b++)
	{
		StudioBoneIndexByName(&model, model.BoneAt(b)->Name());
		Matrix3x4 between;
		BoneRestTransformBetween(&model, b, (b + 1) % bones, between);
	}
	StudioBoneIndexByName(&model, "no such bone");
	for (int a = 0; a < Bounded(model.AttachmentCount()); a++)
	{
		FindAttachmentByName(&model, model.AttachmentAt(a).Name());
		Matrix3x4 local;
		AttachmentLocalTransform(&model, a, local);
		// Writes back the bone just read, which exercises the setter while leaving the attachment
		// as it was.
		model.SetAttachmentBone(a, model.AttachmentBone(a));
	}
	FindRandomAttachmentByText(&model, "a");
	for (int g = -1; g <= Bounded(BodyGroupCount(&model)); g++)
	{
		int body = 7;
		BodyGroupValue(&model, body, g);
		SetBodyGroupValue(&model, body, g, 1);
		BodyGroupForName(&model, BodyGroupName(&model, g));
		BodyGroupModelCount(&model, g);
	}
	for (int s = -1; s <= Bounded(ModelHitboxSetCount(&model)); s++)
	{
		HitboxSetForName(&model, HitboxSetName(&model, s));
		for (int h = 0; h < Bounded(model.HitboxCount(s)); h++)
			(void)strlen(model.HitboxAt(h, s)->Name());
	}
	// With 3 nodes this asks 0 through 4, which oversteps the top end whether nodes are numbered
	// from 0 or from 1.
	for (int n = 0; n <= Bounded(model.Header()->m_nLocalNodeCount) + 1; n++)
	{
		model.NodeName(n);
		model.NodeTransition(n, 1);
	}
	for (int l = 0; l < Bounded(model.IKLockCount()); l++)
		model.IKLockAt(l);
	Vector eyes;
	GetEyePosition(&model, eyes);
	ModelSurfacePropName(&model);
	ModelMass(&model);
	model.LowestActivityListVersion();
	model.LowestEventListVersion();

	// The four pose values repeat across all the controllers, so the caller's array needs at least
	// four entries.
	float controllers[MAXSTUDIOFLEXCTRL];
	for (int i = 0; i < MAXSTUDIOFLEXCTRL; i++)
		controllers[i] = pose[i % 4];
	// The extra element keeps the vector non-empty, and its data pointer usable, for a model
	// without flex descriptions.
	std::vector<float> weights(static_cast<size_t>(model.FlexDescCount()) + 1);
	model.RunFlexRules(controllers, weights.data());
}
// One entity's bone setup over a sequence, as the animated entity runs it.
void SetUpBones(StudioModelHeader &model, const float *poses, int sequence, float cycle, int counter,
	CIKSolverContext &ik)
{
	// Static, so the arrays stay off the stack and are shared by all calls. The matrices still
	// hold the previous call's values until BuildBoneMatrices runs.
	static Vector positions[MAXSTUDIOBONES];
	static Quaternion rotations[MAXSTUDIOBONES];
	static Matrix3x4 matrices[MAXSTUDIOBONES];
	const int mask = BONE_USED_BY_ANYTHING;
	// The counter moves the entity: 1 gives yaw 30, x 3 and time 1.1, while 5 gives yaw 150, x 15
	// and time 1.5.
	const QAngle angles(0.0f, 30.0f * counter, 0.0f);
	const Vector origin(3.0f * counter, 0.0f, 1.0f);
	const float time = 1.0f + 0.1f * counter;

	ik.Setup(&model, angles, origin, time, counter, mask);
	InitRestPose(&model, positions, rotations);
	ComputeSequencePose(&model, &ik, positions, rotations, sequence, cycle, poses, mask, 1.0f, time);
	// Autoplay sequences get their own context, so the goals updated and solved below are those of
	// the caller's context alone.
	CIKSolverContext autoplay;
	autoplay.Setup(&model, angles, origin, time, 0, mask);
	RunAutoplaySequences(&model, &autoplay, positions, rotations, poses, mask, time);
	const float controllers[4] = {0.25f, 0.5f, 1.0f, 0.0f};
	ApplyBoneControllers(&model, positions, rotations, controllers, mask);

	// Starts empty because no matrix has been built for this pose yet; the same set then goes
	// through both the goal update and the solve.
	BoneVisitedSet visited;
	visited.Clear();
	ik.UpdateGoals(positions, rotations, matrices, visited);
	// A fixed floor: every ground goal lands on height 0, facing up.
	for (int g = 0; g < ik.GoalCount(); g++)
	{
		CIKGoal &goal = ik.Goal(g);
		if (!goal.HasWeight() || goal.m_nType != IK_GROUND)
			continue;
		// The goal keeps its x and y and drops to z 0. The normal has unit length, since 0.36 +
		// 0.64 = 1.
		goal.SetPositionOnSlope(Vector(goal.m_vecPosition.x, goal.m_vecPosition.y, 0.0f), Vector(0.0f, 0.6f, 0.8f));
		goal.AlignToNormal(Vector(0.0f, 0.6f, 0.8f));
		goal.FollowOwner(1, origin, angles);
	}
	// Must come before the matrices are built, because they are made from the positions and
	// rotations passed here.
	ik.SolveGoals(positions, rotations, matrices, visited);

	const int bones = model.BoneCount();
	BuildBoneMatrices(&model, angles, origin, positions, rotations, -1, matrices, mask);
	BuildBoneMatrices(&model, angles, origin, positions, rotations, bones - 1, matrices, mask);
	BuildBoneMatrices(&model, angles, origin, positions, rotations, 200, matrices, mask);
	// Procedural bones work on these same matrices through the access, so they run after the
	// builds.
	BoneAccess access = {&model, matrices};
	for (int b = 0; b < bones; b++)
		ApplyProceduralBone(&model, b, access);
	Matrix3x4 sampled;
	// Counters 1, 2 and 5 ask for frames 4, 11 and 32, whatever the sequence's real length.
	SampleBoneAtFrame(&model, sequence, counter * 7 - 3, bones - 1, sampled);

	const bonecacheparams_t params = {&model, matrices, time, BONE_USED_BY_HITBOX};
	const memhandle_t handle = BoneCacheCreate(params);
	CBoneCache *cache = BoneCacheLookup(handle);
	if (!cache)
		return;
	// The table holds pointers to matrices, filled in by the cache, so the cache is destroyed only
	// after the last trace.
	const Matrix3x4 *table[MAXSTUDIOBONES];
	cache->MapBonesToTable(table, bones);
	for (int set = 0; set < Bounded(model.HitboxSetCount()); set++)
	{
		const StudioHitboxSet &hitboxes = *model.HitboxSetAt(set);
		CTraceRay rays[3];
		// Rays are placed relative to the origin and so follow the entity: a line along x, one
		// straight down, and a box 4 units wide swept along x.
		rays[0].InitLine(origin + Vector(-100, 1, 30), origin + Vector(100, -1, 20));
		rays[1].InitLine(origin + Vector(0, 0, 100), origin);
		rays[2].InitBox(origin + Vector(-50, 0, 10), origin + Vector(50, 0, 40), Vector(-2, -2, -2), Vector(2, 2, 2));
		for (const CTraceRay &ray : rays)
		{
			CTraceResult trace;
			memset(&trace, 0, sizeof(trace));
			TraceRayToHitboxes(ray, &model, hitboxes, table, -1, trace);
		}
	}
	BoneCacheDestroy(handle);
}

// One context serves three frames of a sequence, with counters 1, 2 and 5. The cycle rotates with
// the sequence: sequence 0 uses 0.3, 1.7 and -0.4, and sequence 1 uses 1.7, -0.4 and NaN.
void AskBoneSetup(StudioModelHeader &model, const float *poses)
{
	CIKSolverContext ik;
	const float cycles[] = {0.3f, 1.7f, -0.4f, NAN};
	const int count = Bounded(model.SequenceCount());
	for (int s = 0; s < count; s++)
	{
		// Two frames in a row and a jump, as an entity's counter moves.
		for (int frame = 0; frame < 3; frame++)
			SetUpBones(model, poses, s, cycles[(s + frame) % 4], frame == 2 ? 5 : frame + 1, ik);
		// The next sequence starts again at counter 1 and must not inherit this one's goals.
		ik.ClearGoals();
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SpewOutputFunc(QuietSpew);
	if (size < 2)
		return 0;
	// Low byte first: bytes 16 and 2 give 16 + 512 = 528. A length beyond the remaining data is
	// cut to it, which leaves the included part empty.
	size_t mainSize = data[0] | (data[1] << 8);
	data += 2;
	size -= 2;
	if (mainSize > size)
		mainSize = size;
	// Separate copies, so a read past the model's end does not quietly land in the included bytes.
	const std::vector<uint8> main(data, data + mainSize);
	const std::vector<uint8> included(data + mainSize, data + size);

	// The validator alone: never out of bounds, whatever it is given.
	ValidateStudioModel(included.data(), included.size());

	// A level's registries, afresh for each input.
	testlevel::CWorld world;
	world.Precache();
	// A fixed seed makes random choices, such as weighted sequences, repeat for the same input.
	RandomSeed(7);

	CHostModelInfo models;
	CHostModelCache cache;
	models.SetModelCache(&cache);
	const ModelCacheHandle handle = models.GetStudioModels().Add("models/fuzz.mdl", main, &included);
	const StudioHeader *header = models.FindStudioHeader(handle);
	// Null when the model was not accepted, and then nothing is asked of it.
	if (header)
	{
		// Added before the wrapper is built, so that the first include can be found by name.
		if (header->m_nIncludeModelCount > 0)
			models.GetStudioModels().Add(header->IncludeModelAt(0)->Name(), included);
		// The globals point at locals of this call while the questions run, and must be put back
		// before those locals are destroyed.
		IModelInfoServer *savedModelInfo = modelinfo;
		IModelCache *savedCache = mdlcache;
		modelinfo = &models;
		mdlcache = &cache;
		{
			// The inner block destroys the wrapper while the globals still point at the local
			// model info and cache.
			StudioModelHeader model(header, &cache);
			const float pose[4] = {0.0f, 0.5f, 1.0f, 0.25f};
			// Four spare entries keep the array at four or more values even for a model without
			// pose parameters.
			std::vector<float> poses(static_cast<size_t>(model.PoseParameterCount()) + 4, 0.5f);
			if (model.HasVirtualModelReady())
			{
				AskSequences(model, poses.data());
				AskAnimations(model);
				AskTheRest(model, pose);
				AskBoneSetup(model, poses.data());
			}
		}
		modelinfo = savedModelInfo;
		mdlcache = savedCache;
	}
	return 0;
}
