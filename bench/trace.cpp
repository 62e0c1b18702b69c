// Traces against a generated map of about 2,000 brushes (pillars, wedges and
// ramps on a 4096-unit floor, with a roof of sky tiles): lines and player
// hulls of a few hundred units, long lines across the map, point contents,
// and, for scale, the same short lines clipped against every brush without
// the hierarchy. Also the loading of the map text and hull traces with 500
// box entities in the spatial partition.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/contents.h"
#include "game/iserverentity.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
// Size of a ray set. The trace loops step through it with a modulo, so consecutive iterations use
// different rays and long runs repeat the same 4096.
constexpr int kRays = 4096;

// Builds the map text from a fixed seed, so World() and BM_LoadGeneratedMap work on identical
// text. It holds 1 floor, 44 * 44 = 1936 cell shapes and 64 roof tiles, 2001 brushes in all.
std::string GenerateMap()
{
	std::mt19937 random(7);
	std::uniform_real_distribution<float> unit(0.0f, 1.0f);
	std::string text = "tmap 1\nbox -2048 -2048 -16 2048 2048 0\n";
	char line[512];
	// 44 x 44 cells of 93 units, each with a pillar, a wedge or a ramp.
	const int cells = 44;
	const float cell = 4096.0f / cells;
	for (int i = 0; i < cells; ++i)
	{
		for (int j = 0; j < cells; ++j)
		{
			// The 8-unit margin and the 70-unit limit on w keep neighbours apart: a shape ends at
			// most 78 units into its cell of about 93, which leaves a gap of at least 15.
			const float x = -2048.0f + i * cell + 8.0f, y = -2048.0f + j * cell + 8.0f;
			const float w = 20.0f + unit(random) * 50.0f, h = 16.0f + unit(random) * 200.0f;
			switch ((i * 7 + j * 3) % 3)
			{
			case 0:
				snprintf(line, sizeof(line), "box %g %g 0 %g %g %g\n", x, y, x + w, y + w, h);
				break;
			case 1:  // a ramp rising along +x: z <= (x - x0) * h / w
				// A plane line is a normal and a distance d, with the solid where normal . p <= d.
				// The slope is -h * X + w * Z <= -h * x; with x = 0, w = 50 and h = 100, the top
				// at X = 25 is Z = 50. It meets X = x + w at height h, so no separate top plane is
				// needed.
				snprintf(line, sizeof(line),
					"brush\n plane -1 0 0 %g\n plane 0 0 -1 0\n plane 0 -1 0 %g\n plane 0 1 0 %g\n"
					" plane %g 0 %g %g\n plane 1 0 0 %g\nend\n",
					-x, -y, y + w, -h, w, -h * x, x + w);
				break;
			default:  // a wedge: a box cut by a diagonal plane
				// The last plane keeps X + Y <= x + y + w, half of the square base. With w = 40,
				// the point 10 units in on both axes stays and the one 30 units in on both is cut
				// off.
				snprintf(line, sizeof(line),
					"brush contents solid|window\n plane -1 0 0 %g\n plane 1 0 0 %g\n plane 0 -1 0 %g\n"
					" plane 0 1 0 %g\n plane 0 0 -1 0\n plane 0 0 1 %g\n plane 1 1 0 %g\nend\n",
					-x, x + w, -y, y + w, h, x + y + w);
				break;
			}
			text += line;
		}
	}
	// A roof of sky tiles.
	for (int i = 0; i < 8; ++i)
	{
		for (int j = 0; j < 8; ++j)
		{
			// Eight tiles of 512 span -2048 to 2048 exactly. Their underside at 512 is well above
			// the tallest shape, which stays under about 216.
			snprintf(line, sizeof(line), "box %d %d 512 %d %d 528 surface sky flags sky\n", -2048 + i * 512,
				-2048 + j * 512, -2048 + (i + 1) * 512, -2048 + (j + 1) * 512);
			text += line;
		}
	}
	return text;
}

CHostWorld &World()
{
	// Loaded on the first call and kept until the process ends. The trace benchmarks call World()
	// before their timed loops, so the load is not in their figures.
	static CHostWorld *s_pWorld = [] {
		SpewOutputFunc(QuietSpew);
		CHostWorld *world = new CHostWorld;
		const std::string text = GenerateMap();
		CTmapLoader::Load(text.data(), text.size(), "bench.tmap", "bench", *world);
		SpewOutputFunc(nullptr);
		return world;
	}();
	return *s_pWorld;
}

// Stores the box by its centre and half sizes. For the hull (-16, -16, 0) to (16, 16, 72) started
// at z = 10, m_Start.z is 46, m_Extents is (16, 16, 36) and m_StartOffset.z is -36, which added to
// m_Start gives the caller's start again.
CTraceRay MakeRay(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs)
{
	CTraceRay ray;
	const Vector centre = (mins + maxs) * 0.5f;
	ray.m_Start = start + centre;
	ray.m_Delta = end - start;
	ray.m_StartOffset = -centre;
	ray.m_Extents = (maxs - mins) * 0.5f;
	// Looking at x alone is enough for the two boxes that Rays passes: half width 0 for a line, 16
	// for the hull.
	ray.m_IsRay = ray.m_Extents.x == 0.0f ? 1 : 0;
	ray.m_IsSwept = 1;
	ray.m_Pad[0] = ray.m_Pad[1] = 0;
	return ray;
}

// Rays from random points at 1..200 units height, of the given length in a
// random horizontal-ish direction.
std::vector<CTraceRay> Rays(float length, bool hull)
{
	// The seed is fixed and the number of draws depends on neither argument, so lines and hulls of
	// every length share the same starts and directions.
	std::mt19937 random(11);
	std::uniform_real_distribution<float> pos(-2000.0f, 2000.0f), height(1.0f, 200.0f), angle(0.0f, 6.2831853f),
		pitch(-0.3f, 0.3f);
	const Vector mins = hull ? Vector(-16, -16, 0) : Vector(0, 0, 0);
	const Vector maxs = hull ? Vector(16, 16, 72) : Vector(0, 0, 0);
	std::vector<CTraceRay> rays;
	for (int i = 0; i < kRays; ++i)
	{
		const Vector start(pos(random), pos(random), height(random));
		const float a = angle(random), p = pitch(random);
		// This has length 1, so the ray covers exactly the given length. A pitch of 0.3 climbs
		// about 76 units over 256, too little to reach the roof from a height of 200, but about
		// 1210 over 4096.
		const Vector dir(std::cos(a) * std::cos(p), std::sin(a) * std::cos(p), std::sin(p));
		rays.push_back(MakeRay(start, start + dir * length, mins, maxs));
	}
	return rays;
}

void RunTraces(benchmark::State &state, const std::vector<CTraceRay> &rays, CSpatialPartition *partition = nullptr)
{
	CTracer tracer;
	tracer.SetWorld(&World());
	tracer.SetPartition(partition);
	size_t i = 0;
	double hits = 0;
	for (auto _ : state)
	{
		CTraceResult trace;
		tracer.TraceRay(rays[i], MASK_SOLID_BASE, nullptr, &trace);
		// A fraction below 1 means the trace stopped before its end; the comparison adds 1 or 0.
		hits += trace.m_flFraction < 1.0f;
		benchmark::DoNotOptimize(trace);
		i = (i + 1) % rays.size();
	}
	state.SetItemsProcessed(state.iterations());
	// Averaged over the iterations run, not over the ray set: 3000 hits in 4000 iterations give
	// 0.75.
	state.counters["hit_share"] = hits / static_cast<double>(state.iterations());
	state.counters["brushes"] = World().GetBrushCount();
}
} // namespace

static void BM_LineTrace256(benchmark::State &state)
{
	RunTraces(state, Rays(256.0f, false));
}
BENCHMARK(BM_LineTrace256);

static void BM_HullTrace256(benchmark::State &state)
{
	RunTraces(state, Rays(256.0f, true));
}
BENCHMARK(BM_HullTrace256);

static void BM_LineTraceAcrossMap(benchmark::State &state)
{
	RunTraces(state, Rays(4096.0f, false));
}
BENCHMARK(BM_LineTraceAcrossMap);

static void BM_HullTraceAcrossMap(benchmark::State &state)
{
	RunTraces(state, Rays(4096.0f, true));
}
BENCHMARK(BM_HullTraceAcrossMap);

// The short lines against every brush in turn: what the hierarchy saves.
static void BM_LineTrace256EveryBrush(benchmark::State &state)
{
	const CHostWorld &world = World();
	const std::vector<CTraceRay> rays = Rays(256.0f, false);
	size_t i = 0;
	for (auto _ : state)
	{
		WorldClipRay ray;
		ray.m_vecStart = rays[i].m_Start;
		ray.m_vecDelta = rays[i].m_Delta;
		ray.m_vecExtents.Init();
		ray.m_bIsRay = true;
		// One state passes through all the ClipBrush calls of a ray and is made anew for the next,
		// so no result carries over between rays.
		WorldClipState clip;
		for (int b = 0; b < world.GetBrushCount(); ++b)
			world.ClipBrush(b, ray, nullptr, clip);
		benchmark::DoNotOptimize(clip);
		i = (i + 1) % rays.size();
	}
	// One item is one ray, not one brush, so the rate compares directly with BM_LineTrace256,
	// which uses the same rays.
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineTrace256EveryBrush);

static void BM_PointContents(benchmark::State &state)
{
	CTracer tracer;
	tracer.SetWorld(&World());
	// Only the start points are used; for a line the box centre is zero, so m_Start is the random
	// point itself.
	const std::vector<CTraceRay> rays = Rays(1.0f, false);
	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(tracer.GetPointContents(rays[i].m_Start));
		i = (i + 1) % rays.size();
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointContents);

// 500 box entities (player-sized, no custom tests) filed in the partition.
namespace
{
// Serves as its own collideable. It is never rotated, so its world bounds are simply the origin
// plus the local box, and the matrix is an identity with the origin in column 3.
class CBenchEntity final : public IServerUnknown, public ICollideable
{
public:
	explicit CBenchEntity(const Vector &origin) : m_vecOrigin(origin)
	{
		SetIdentityMatrix3x4(m_ToWorld);
		VectorToMatrix3x4Column(origin, 3, m_ToWorld);
	}
	void SetEntityHandle(const CBaseHandle &) override {}
	const CBaseHandle &GetEntityHandle() const override { return m_Handle; }
	ICollideable *GetCollisionObject() override { return this; }
	IServerNetworkable *GetNetworkObject() override { return nullptr; }
	CBaseEntity *GetEntityObject() override { return nullptr; }
	// The handle points into this object, so the entity must stay at its address while the
	// partition uses it.
	IHandleEntity *GetOwnerHandle() override { return static_cast<IServerUnknown *>(this); }
	const Vector &BoxMins() const override { return m_vecMins; }
	const Vector &BoxMaxs() const override { return m_vecMaxs; }
	void TriggerBoundsInWorld(Vector *mins, Vector *maxs) override { SurroundingBoundsInWorld(mins, maxs); }
	bool TestRay(const CTraceRay &, unsigned int, CTraceResult &) override { return false; }
	bool TestRayAgainstHitboxes(const CTraceRay &, unsigned int, CTraceResult &) override { return false; }
	int GetModelIndexForCollision() override { return 0; }
	const EngineModel *GetModelForCollision() override { return nullptr; }
	const Vector &CollisionOrigin() const override { return m_vecOrigin; }
	const QAngle &CollisionAngles() const override { return m_Angles; }
	const Matrix3x4 &CollisionToWorld() const override { return m_ToWorld; }
	SolidType_t SolidKind() const override { return SOLID_BBOX; }
	int SolidFlagBits() const override { return 0; }
	IClientUnknown *ClientSideObject() override { return nullptr; }
	int CollisionGroupOf() const override { return 0; }
	void SurroundingBoundsInWorld(Vector *mins, Vector *maxs) override
	{
		*mins = m_vecOrigin + m_vecMins;
		*maxs = m_vecOrigin + m_vecMaxs;
	}
	bool TouchesTriggers(int) const override { return true; }
	const Matrix3x4 *RootParentToWorld() const override { return nullptr; }

private:
	CBaseHandle m_Handle;
	Vector m_vecOrigin;
	Vector m_vecMins = Vector(-16, -16, 0);
	Vector m_vecMaxs = Vector(16, 16, 72);
	QAngle m_Angles = QAngle(0, 0, 0);
	Matrix3x4 m_ToWorld;
};
} // namespace

static void BM_HullTrace256With500Entities(benchmark::State &state)
{
	std::mt19937 random(3);
	std::uniform_real_distribution<float> pos(-2000.0f, 2000.0f);
	std::vector<CBenchEntity> entities;
	// Needed for correctness, not just speed: growing the vector would move the entities and leave
	// the pointers already given to CreateHandle dangling.
	entities.reserve(500);
	CSpatialPartition partition;
	for (int i = 0; i < 500; ++i)
	{
		entities.emplace_back(Vector(pos(random), pos(random), 0.0f));
		const SpatialPartitionHandle_t handle = partition.CreateHandle(entities.back().GetOwnerHandle());
		partition.Insert(PARTITION_ENGINE_SOLID_EDICTS, handle);
		Vector mins, maxs;
		entities.back().SurroundingBoundsInWorld(&mins, &maxs);
		// Files the entity under its world box: an origin of (100, 200, 0) gives (84, 184, 0) to
		// (116, 216, 72).
		partition.ElementMoved(handle, mins, maxs);
	}
	// The same hulls as BM_HullTrace256, so the difference between the two is the cost of the
	// entities.
	RunTraces(state, Rays(256.0f, true), &partition);
}
BENCHMARK(BM_HullTrace256With500Entities);

static void BM_LoadGeneratedMap(benchmark::State &state)
{
	// Generated once outside the loop, so only loading is timed.
	const std::string text = GenerateMap();
	SpewOutputFunc(QuietSpew);
	for (auto _ : state)
	{
		// Each iteration loads into an empty world; constructing and destroying it are part of the
		// measured time.
		CHostWorld world;
		CTmapLoader::Load(text.data(), text.size(), "bench.tmap", "bench", world);
		benchmark::DoNotOptimize(world.GetBrushCount());
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_LoadGeneratedMap)->Unit(benchmark::kMillisecond);
