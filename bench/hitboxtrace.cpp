// Rays against the twenty hit boxes of the sixty-bone model at rest, a
// million random rays of which about 30 % hit: the exact ray path, the box
// path (the same rays swept as boxes of half size 1),
// and Bullet's btRayAabb on the same rays in each box's space, nearest box
// kept. Before timing, the ray path and Bullet must agree on the rays (hit
// or miss, and where), but for the few in a million that graze a box's edge
// within float error. Counters: the time per ray.
#include <benchmark/benchmark.h>

#include <LinearMath/btAabbUtil2.h>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/contents.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/hitboxtrace.h"
#include "tests/support/sixtybonemodel.h"
#include "vstdlib/random.h"

namespace
{
constexpr int kRays = 1000000;

struct Scene
{
	sixtybone::Written written{sixtybone::MakeModel()};
	Matrix3x4 matrices[MAXSTUDIOBONES];
	const Matrix3x4 *table[MAXSTUDIOBONES];
	std::vector<CTraceRay> rays;
	std::vector<CTraceRay> boxes;

	Scene()
	{
		StudioModelHeader *model = written.model.get();
		Vector positions[MAXSTUDIOBONES];
		Quaternion rotations[MAXSTUDIOBONES];
		InitRestPose(model, positions, rotations);
		BuildBoneMatrices(model, QAngle(0, 0, 0), Vector(0, 0, 0), positions, rotations, -1, matrices,
			BONE_USED_BY_ANYTHING);
		for (int b = 0; b < MAXSTUDIOBONES; b++)
			table[b] = b < model->BoneCount() ? &matrices[b] : nullptr;
		// From a sphere of radius 80 around the body towards points within a
		// box around it.
		RandomSeed(2024);
		rays.resize(kRays);
		boxes.resize(kRays);
		for (int i = 0; i < kRays; i++)
		{
			const float yaw = RandomFloat(0.0f, 6.2831853f);
			const float z = RandomFloat(-1.0f, 1.0f);
			const float r = std::sqrt(1.0f - z * z);
			const Vector start(80.0f * r * std::cos(yaw), 80.0f * r * std::sin(yaw), 36.0f + 80.0f * z);
			const Vector target(RandomFloat(-14.0f, 14.0f), RandomFloat(-22.0f, 22.0f), RandomFloat(-4.0f, 76.0f));
			const Vector end = start + (target - start) * 2.0f;
			rays[static_cast<size_t>(i)].InitLine(start, end);
			boxes[static_cast<size_t>(i)].InitBox(start, end, Vector(-1, -1, -1), Vector(1, 1, 1));
		}
	}
	const StudioHitboxSet &Set() const { return *written.model->HitboxSetAt(0); }
};

Scene &TheScene()
{
	static Scene scene;
	return scene;
}

btVector3 Bt(const Vector &v)
{
	return btVector3(v.x, v.y, v.z);
}

// The nearest box Bullet finds for a ray (each box tested in its bone's space), or -1.
int BulletNearest(const Scene &scene, const CTraceRay &ray, float &fraction)
{
	const StudioHitboxSet &set = scene.Set();
	int best = -1;
	fraction = 1.0f;
	for (int i = 0; i < set.m_nHitboxCount; i++)
	{
		const StudioHitbox &box = *set.HitboxAt(i);
		const Matrix3x4 &matrix = *scene.table[box.m_nBone];
		Vector from, to;
		InverseTransformPoint3x4(ray.m_Start, matrix, from);
		InverseTransformPoint3x4(ray.m_Start + ray.m_Delta, matrix, to);
		const Vector mins = box.m_vecMins, maxs = box.m_vecMaxs;
		btScalar param = fraction;
		btVector3 normal;
		if (btRayAabb(Bt(from), Bt(to), Bt(mins), Bt(maxs), param, normal) && param < fraction)
		{
			fraction = param;
			best = i;
		}
	}
	return best;
}

bool Checked()
{
	static const bool ok = [] {
		Scene &scene = TheScene();
		int hits = 0, disagreements = 0, ties = 0;
		for (const CTraceRay &ray : scene.rays)
		{
			CTraceResult trace;
			const bool hit = TraceRayToHitboxes(ray, scene.written.model.get(), scene.Set(), scene.table,
				CONTENTS_SOLID, trace);
			float fraction;
			const int bullet = BulletNearest(scene, ray, fraction);
			hits += hit ? 1 : 0;
			// Where two boxes touch, the ray meets both at once: either may be named.
			if (hit != (bullet >= 0) || (hit && std::fabs(trace.m_flFraction - fraction) > 1e-4f))
				disagreements++;
			else if (hit && trace.m_nHitbox != bullet)
				ties++;
		}
		printf("hit-box rays: %d of %d hit (%.1f %%); %d disagree with Bullet, %d meet two boxes at once\n", hits,
			kRays, 100.0 * hits / kRays, disagreements, ties);
		// A ray that grazes a box's edge within float error may count as a hit
		// for one test and a miss for the other: a few in a million.
		return disagreements <= kRays / 100000 && hits > kRays / 5 && hits < kRays * 2 / 5;
	}();
	return ok;
}

void Report(benchmark::State &state)
{
	state.counters["per_ray"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRays,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HitboxRays(benchmark::State &state)
{
	if (!Checked())
	{
		state.SkipWithError("the ray path and Bullet disagree");
		return;
	}
	Scene &scene = TheScene();
	const std::vector<CTraceRay> &rays = state.range(0) == 0 ? scene.rays : scene.boxes;
	for (auto _ : state)
	{
		int hits = 0;
		for (const CTraceRay &ray : rays)
		{
			CTraceResult trace;
			hits += TraceRayToHitboxes(ray, scene.written.model.get(), scene.Set(), scene.table, CONTENTS_SOLID, trace);
		}
		benchmark::DoNotOptimize(hits);
	}
	Report(state);
}
BENCHMARK(BM_HitboxRays)->ArgName("swept")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BulletRayAabb(benchmark::State &state)
{
	if (!Checked())
	{
		state.SkipWithError("the ray path and Bullet disagree");
		return;
	}
	Scene &scene = TheScene();
	for (auto _ : state)
	{
		int hits = 0;
		for (const CTraceRay &ray : scene.rays)
		{
			float fraction;
			hits += BulletNearest(scene, ray, fraction) >= 0;
		}
		benchmark::DoNotOptimize(hits);
	}
	Report(state);
}
BENCHMARK(BM_BulletRayAabb)->Unit(benchmark::kMillisecond);
} // namespace
