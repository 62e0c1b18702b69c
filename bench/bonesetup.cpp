// Bone setup of the sixty-bone model (tests/support/sixtybonemodel.h): its
// 2 x 2 grid of 30-frame animations with two layers, the pose, the bone
// controllers and the bone-to-world matrices, without and with its two leg
// IK chains (goals traced onto a fixed floor and solved). Counters: the
// time per bone. Aim: at most 15 microseconds a setup, so 32 players fit in
// a third of the 1.5 ms tick.
//
// Beside it, pose blending per bone: the blend of two poses (normalised
// linear, the grid's blends) and the spherical mix into a base (each bone's
// rotation slerped), next to Eigen's Quaternionf::slerp on the same
// quaternions, in the same run.
#include <benchmark/benchmark.h>

#include <Eigen/Geometry>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/ikcontext.h"
#include "tests/support/sixtybonemodel.h"

namespace
{
constexpr int kMask = BONE_USED_BY_ANYTHING;

sixtybone::Written &Model()
{
	static sixtybone::Written written(sixtybone::MakeModel());
	return written;
}

struct Setup
{
	Vector positions[MAXSTUDIOBONES];
	Quaternion rotations[MAXSTUDIOBONES];
	Matrix3x4 matrices[MAXSTUDIOBONES];
	CIKSolverContext ik;
	float pose[3] = {0.3f, 0.6f, 0.25f};
	int counter = 0;

	// One entity's setup at a time; with IK the goals land on a floor at
	// height 4 (the feet rest near 2).
	void Run(float time, bool withIK)
	{
		StudioModelHeader *model = Model().model.get();
		const float cycle = time - std::floor(time);
		CIKSolverContext *context = withIK ? &ik : nullptr;
		if (withIK)
			ik.Setup(model, QAngle(0, 0, 0), Vector(0, 0, 0), time, ++counter, kMask);
		InitRestPose(model, positions, rotations);
		ComputeSequencePose(model, context, positions, rotations, 0, cycle, pose, kMask, 1.0f, time);
		const float controllers[4] = {0.5f, 0.5f, 0.5f, 0.5f};
		ApplyBoneControllers(model, positions, rotations, controllers, kMask);
		if (withIK)
		{
			BoneVisitedSet visited;
			visited.Clear();
			ik.UpdateGoals(positions, rotations, matrices, visited);
			for (int g = 0; g < ik.GoalCount(); g++)
			{
				CIKGoal &goal = ik.Goal(g);
				if (goal.HasWeight())
					goal.SetPositionOnSlope(Vector(goal.m_vecPosition.x, goal.m_vecPosition.y, 4.0f), Vector(0, 0, 1));
			}
			ik.SolveGoals(positions, rotations, matrices, visited);
		}
		BuildBoneMatrices(model, QAngle(0, 0, 0), Vector(0, 0, 0), positions, rotations, -1, matrices, kMask);
	}
};

// The answers before any timing: a planted left foot stands on the floor,
// and every matrix is a number.
bool Checked()
{
	static const bool ok = [] {
		Setup setup;
		setup.Run(10.25f, true);  // cycle 0.25: the left foot's rule at full strength
		const float footHeight = setup.matrices[sixtybone::L_FOOT][2][3];
		bool finite = true;
		for (int b = 0; b < sixtybone::BONE_COUNT; b++)
		{
			for (int i = 0; i < 12; i++)
				finite = finite && std::isfinite(setup.matrices[b].Base()[i]);
		}
		if (std::fabs(footHeight - 4.0f) > 1e-3f || !finite)
		{
			fprintf(stderr, "bone setup: the planted foot stands at %g, not 4\n", static_cast<double>(footHeight));
			return false;
		}
		// Our slerp and Eigen's agree.
		Quaternion p, q, ours;
		AnglesToQuaternion(QAngle(10, 20, 30), p);
		AnglesToQuaternion(QAngle(-40, 70, 5), q);
		QuaternionSlerp(p, q, 0.3f, ours);
		const Eigen::Quaternionf theirs =
			Eigen::Quaternionf(p.w, p.x, p.y, p.z).slerp(0.3f, Eigen::Quaternionf(q.w, q.x, q.y, q.z));
		return std::fabs(theirs.x() - ours.x) < 1e-5f && std::fabs(theirs.w() - ours.w) < 1e-5f;
	}();
	return ok;
}

void Report(benchmark::State &state, int bones)
{
	state.counters["per_bone"] = benchmark::Counter(static_cast<double>(state.iterations()) * bones,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BoneSetup(benchmark::State &state)
{
	if (!Checked())
	{
		state.SkipWithError("wrong answer");
		return;
	}
	const bool withIK = state.range(0) != 0;
	Setup setup;
	float time = 10.0f;
	for (auto _ : state)
	{
		setup.Run(time, withIK);
		time += 0.015f;
		benchmark::DoNotOptimize(setup.matrices[sixtybone::L_FOOT][2][3]);
	}
	Report(state, sixtybone::BONE_COUNT);
}
BENCHMARK(BM_BoneSetup)->ArgName("ik")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Two poses of the model to blend: the grid's first two cells.
struct Poses
{
	Vector p1[MAXSTUDIOBONES], p2[MAXSTUDIOBONES];
	Quaternion q1[MAXSTUDIOBONES], q2[MAXSTUDIOBONES];
	Poses()
	{
		Setup a, b;
		a.pose[0] = 0.0f;
		b.pose[0] = 1.0f;
		a.Run(10.4f, false);
		b.Run(10.4f, false);
		for (int i = 0; i < MAXSTUDIOBONES; i++)
		{
			p1[i] = a.positions[i];
			p2[i] = b.positions[i];
			q1[i] = a.rotations[i];
			q2[i] = b.rotations[i];
		}
	}
};

void BM_BlendPoses(benchmark::State &state)
{
	StudioModelHeader *model = Model().model.get();
	const StudioSequenceDesc &desc = model->SequenceDescAt(0);
	Poses poses;
	for (auto _ : state)
	{
		Quaternion q[MAXSTUDIOBONES];
		Vector p[MAXSTUDIOBONES];
		for (int i = 0; i < sixtybone::BONE_COUNT; i++)
		{
			q[i] = poses.q1[i];
			p[i] = poses.p1[i];
		}
		if (state.range(0) == 0)
			BlendPoses(model, q, p, desc, 0, poses.q2, poses.p2, 0.35f, kMask);
		else
			MixPoseIntoBase(model, q, p, desc, 0, poses.q2, poses.p2, 0.35f, kMask);
		benchmark::DoNotOptimize(q[7].w);
	}
	Report(state, sixtybone::BONE_COUNT);
}
BENCHMARK(BM_BlendPoses)->ArgName("slerp")->Arg(0)->Arg(1);

void BM_EigenSlerp(benchmark::State &state)
{
	Poses poses;
	Eigen::Quaternionf a[sixtybone::BONE_COUNT], b[sixtybone::BONE_COUNT];
	for (int i = 0; i < sixtybone::BONE_COUNT; i++)
	{
		a[i] = Eigen::Quaternionf(poses.q1[i].w, poses.q1[i].x, poses.q1[i].y, poses.q1[i].z);
		b[i] = Eigen::Quaternionf(poses.q2[i].w, poses.q2[i].x, poses.q2[i].y, poses.q2[i].z);
	}
	for (auto _ : state)
	{
		Eigen::Quaternionf out[sixtybone::BONE_COUNT];
		for (int i = 0; i < sixtybone::BONE_COUNT; i++)
			out[i] = a[i].slerp(0.35f, b[i]);
		benchmark::DoNotOptimize(out[7].w());
	}
	Report(state, sixtybone::BONE_COUNT);
}
BENCHMARK(BM_EigenSlerp);
} // namespace
