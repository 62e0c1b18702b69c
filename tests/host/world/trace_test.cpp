// The trace service: the clip rules against brushes (a table of cases with
// values worked out by hand), brush models placed by entities, entity boxes
// through filters, point contents, single-entity clips, enumerations and
// the statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/contents.h"
#include "engine/edict.h"
#include "host/world/spatialpartition.h"
#include "host/world/tracer.h"
#include "worldtest.h"

namespace
{
constexpr float kEps = CHostWorld::DIST_EPSILON;
constexpr float kSqrt2 = 1.41421356f;

const char kTraceMap[] =
	"box -512 -512 -16 512 512 0 surface concrete/floor props concrete\n"   // floor, top at z 0
	"brush surface concrete/ramp props concrete\n"                          // 45 degrees: z <= x, x 0..128, y 128..256
	"  plane -1 0 0 0\n"
	"  plane 0 0 -1 0\n"
	"  plane 0 -1 0 -128\n"
	"  plane 0 1 0 256\n"
	"  plane -1 0 1 0\n"
	"  plane 1 0 0 128\n"
	"end\n"
	"box -300 -300 0 -200 -200 64 contents water surface liquid/water props water\n"
	"box -100 300 100 100 400 110 surface tools/sky flags sky|nodraw\n"
	"model *1\n"
	"box -4 -32 0 4 32 96 surface metal/door props metal\n"
	"model *2\n"
	"box -16 -16 0 16 16 16 contents water surface liquid/water props water\n";

struct TraceCase
{
	const char *name;
	CTraceRay ray;
	uint32 mask;
	float fraction;
	Vector end;
	Vector normal;          // checked when the fraction is below 1 and not all-solid
	bool startSolid;
	bool allSolid;
	float leftSolid;
	int32 contents;
};

class CTraceFilterFixed final : public ITraceFilter
{
public:
	explicit CTraceFilterFixed(int kind = TRACE_KIND_EVERYTHING, IHandleEntity *reject = nullptr)
		: m_nKind(kind), m_pReject(reject)
	{
	}
	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override
	{
		m_Asked.push_back(entity);
		return entity != m_pReject;
	}
	int TraceKind() const override { return m_nKind; }

	std::vector<IHandleEntity *> m_Asked;

private:
	int m_nKind;
	IHandleEntity *m_pReject;
};

class TraceTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(LoadMapText(m_World, kTraceMap), 0);
		m_Tracer.SetWorld(&m_World);
		m_Tracer.SetPartition(&m_Partition);
	}

	// Files the entity in the partition's lists with its world box.
	SpatialPartitionHandle_t AddEntity(CFakeEntity &entity, int lists = PARTITION_ENGINE_SOLID_EDICTS)
	{
		const SpatialPartitionHandle_t handle = m_Partition.CreateHandle(entity.AsHandle());
		m_Partition.Insert(lists, handle);
		Move(entity, handle);
		return handle;
	}
	void Move(CFakeEntity &entity, SpatialPartitionHandle_t handle)
	{
		Vector mins, maxs;
		entity.WorldBounds(mins, maxs);
		m_Partition.ElementMoved(handle, mins, maxs);
	}
	CTraceResult Trace(const CTraceRay &ray, uint32 mask = MASK_ALL, ITraceFilter *filter = nullptr)
	{
		CTraceResult trace;
		m_Tracer.TraceRay(ray, mask, filter, &trace);
		return trace;
	}

	CHostWorld m_World;
	CSpatialPartition m_Partition;
	CTracer m_Tracer;
};

void ExpectVectorNear(const Vector &actual, const Vector &expected, float tolerance, const char *what)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
	EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
	EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
} // namespace

TEST_F(TraceTest, ClipRulesAgainstBrushes)
{
	const Vector up(0.0f, 0.0f, 1.0f);
	const Vector none(0.0f, 0.0f, 0.0f);
	const Vector hull(16.0f, 16.0f, 72.0f), hullMins(-16.0f, -16.0f, 0.0f);
	const Vector slope(-1.0f / kSqrt2, 0.0f, 1.0f / kSqrt2);
	const TraceCase cases[] = {
		// Stops kEps in front of the floor.
		{"line onto the floor", LineRay(Vector(0, 0, 64), Vector(0, 0, -64)), MASK_ALL, (64 - kEps) / 128,
			Vector(0, 0, kEps), up, false, false, 0, CONTENTS_SOLID},
		{"hull onto the floor", BoxRay(Vector(0, 0, 64), Vector(0, 0, 0), hullMins, hull), MASK_ALL, (64 - kEps) / 64,
			Vector(0, 0, kEps), up, false, false, 0, CONTENTS_SOLID},
		// A move that ends closer than kEps is pulled back to kEps.
		{"ending within the epsilon", LineRay(Vector(0, 0, 10), Vector(0, 0, 0.01f)), MASK_ALL,
			(10 - kEps) / 9.99f, Vector(0, 0, kEps), up, false, false, 0, CONTENTS_SOLID},
		// Already closer than kEps: no move towards the surface, but away is free.
		{"starting within the epsilon, closer", LineRay(Vector(0, 0, 0.01f), Vector(0, 0, -5)), MASK_ALL, 0,
			Vector(0, 0, 0.01f), up, false, false, 0, CONTENTS_SOLID},
		{"starting within the epsilon, away", LineRay(Vector(0, 0, 0.01f), Vector(0, 0, 5)), MASK_ALL, 1,
			Vector(0, 0, 5), none, false, false, 0, 0},
		// Grazing: parallel just above a face misses; touching a face hits.
		{"parallel 0.01 above the floor", LineRay(Vector(-100, 0, 0.01f), Vector(100, 0, 0.01f)), MASK_ALL, 1,
			Vector(100, 0, 0.01f), none, false, false, 0, 0},
		{"down the floor's side face, outside", LineRay(Vector(512.01f, 0, 10), Vector(512.01f, 0, -10)), MASK_ALL, 1,
			Vector(512.01f, 0, -10), none, false, false, 0, 0},
		{"down the floor's side face, on it", LineRay(Vector(512, 0, 10), Vector(512, 0, -10)), MASK_ALL,
			(10 - kEps) / 20, Vector(512, 0, kEps), up, false, false, 0, CONTENTS_SOLID},
		{"along the floor's top face", LineRay(Vector(-100, 0, 0), Vector(100, 0, 0)), MASK_ALL, 0,
			Vector(-100, 0, 0), none, true, true, 1, CONTENTS_SOLID},
		// Starting on a face: into the brush hits it where it starts (a fire
		// dropped from the floor's top face stays on it), away is free.
		{"line down from the floor's top face", LineRay(Vector(200, -100, 0), Vector(200, -100, -1024)), MASK_ALL,
			0, Vector(200, -100, 0), up, false, false, 0, CONTENTS_SOLID},
		{"hull down from the floor's top face", BoxRay(Vector(0, 0, 0), Vector(0, 0, -64), hullMins, hull),
			MASK_ALL, 0, Vector(0, 0, 0), up, false, false, 0, CONTENTS_SOLID},
		{"line up from the floor's top face", LineRay(Vector(0, 0, 0), Vector(0, 0, 5)), MASK_ALL, 1,
			Vector(0, 0, 5), none, false, false, 0, 0},
		{"line down from the ramp's face", LineRay(Vector(50, 192, 50), Vector(50, 192, -50)), MASK_ALL, 0,
			Vector(50, 192, 50), slope, false, false, 0, CONTENTS_SOLID},
		// Inside: start-solid with the true exit as the fraction left solid.
		{"leaving the floor", LineRay(Vector(0, 0, -8), Vector(0, 0, 64)), MASK_ALL, 1, Vector(0, 0, 64), none,
			true, false, 8.0f / 72.0f, CONTENTS_SOLID},
		// A bullet's exit probe from inside back to where it entered (kEps
		// in front of the face) finds no exit: fraction 1.
		{"exit probe from inside to the entry point", LineRay(Vector(0, 0, -8), Vector(0, 0, kEps)), MASK_ALL, 1,
			Vector(0, 0, kEps), none, true, false, 8.0f / (8.0f + kEps), CONTENTS_SOLID},
		{"inside the floor", LineRay(Vector(0, 0, -8), Vector(0, 0, -4)), MASK_ALL, 0, Vector(0, 0, -8), none, true,
			true, 1, CONTENTS_SOLID},
		{"a point inside the floor", BoxRay(Vector(0, 0, -8), Vector(0, 0, -8), Vector(-1, -1, -1), Vector(1, 1, 1)),
			MASK_ALL, 0, Vector(0, 0, -8), none, true, true, 1, CONTENTS_SOLID},
		{"a point in the open", BoxRay(Vector(0, 0, 40), Vector(0, 0, 40), hullMins, hull), MASK_ALL, 1,
			Vector(0, 0, 40), none, false, false, 0, 0},
		// The ramp z <= x: a line from above stops kEps (along the normal) off it.
		{"line onto the ramp", LineRay(Vector(50, 192, 100), Vector(50, 192, -100)), MASK_ALL,
			(50 / kSqrt2 - kEps) / (200 / kSqrt2), Vector(50, 192, 50 + kEps * kSqrt2), slope, false,
			false, 0, CONTENTS_SOLID},
		// A hull sliding at height 10 meets the ramp with its front bottom edge
		// (x + 16 = 10), kEps along the slope's normal before.
		{"hull into the ramp", BoxRay(Vector(-100, 192, 10), Vector(100, 192, 10), hullMins, hull), MASK_ALL,
			(94 - kEps * kSqrt2) / 200, Vector(-6 - kEps * kSqrt2, 192, 10), slope, false, false, 0, CONTENTS_SOLID},
		// Masks: water is not solid.
		{"through water with the solid mask", LineRay(Vector(-250, -250, 100), Vector(-250, -250, 32)),
			MASK_SOLID_BASE, 1, Vector(-250, -250, 32), none, false, false, 0, 0},
		{"into water with the water mask", LineRay(Vector(-250, -250, 100), Vector(-250, -250, 32)), MASK_WATER,
			(36 - kEps) / 68, Vector(-250, -250, 64 + kEps), up, false, false, 0, CONTENTS_WATER},
		{"leaving water upwards", LineRay(Vector(-250, -250, 32), Vector(-250, -250, 96)), MASK_WATER, 1,
			Vector(-250, -250, 96), none, true, false, 0.5f, CONTENTS_WATER},
	};
	for (const TraceCase &c : cases)
	{
		const CTraceResult trace = Trace(c.ray, c.mask);
		EXPECT_NEAR(trace.m_flFraction, c.fraction, 1e-5f) << c.name;
		ExpectVectorNear(trace.m_vecEnd, c.end, 2e-3f, c.name);
		EXPECT_EQ(trace.m_bStartSolid, c.startSolid) << c.name;
		EXPECT_EQ(trace.m_bAllSolid, c.allSolid) << c.name;
		EXPECT_NEAR(trace.m_flFractionLeftSolid, c.leftSolid, 1e-5f) << c.name;
		EXPECT_EQ(trace.m_nContents, c.contents) << c.name;
		if (c.fraction < 1.0f && !c.allSolid)
		{
			ExpectVectorNear(trace.m_Plane.normal, c.normal, 1e-5f, c.name);
			EXPECT_NEAR(trace.m_Plane.dist, 0.0f + (c.contents == CONTENTS_WATER ? 64.0f : 0.0f), 1e-3f) << c.name;
		}
		// The start is the caller's point, not the box centre.
		ExpectVectorNear(trace.m_vecStart, c.ray.m_Start + c.ray.m_StartOffset, 1e-6f, c.name);
	}
}

TEST_F(TraceTest, SurfacesOfTheSideHit)
{
	CTraceResult floor = Trace(LineRay(Vector(0, 0, 64), Vector(0, 0, -64)));
	EXPECT_STREQ(floor.m_Surface.m_pszName, "concrete/floor");
	EXPECT_EQ(floor.m_Surface.m_nSurfaceProps, 1);
	EXPECT_EQ(floor.m_Surface.m_nFlags, 0);
	EXPECT_EQ(floor.m_Plane.type, 2);
	EXPECT_EQ(floor.m_Plane.signbits, 0);

	CTraceResult sky = Trace(LineRay(Vector(0, 350, 50), Vector(0, 350, 200)));
	EXPECT_LT(sky.m_flFraction, 1.0f);
	EXPECT_STREQ(sky.m_Surface.m_pszName, "tools/sky");
	EXPECT_EQ(sky.m_Surface.m_nFlags, TRACE_SURF_SKY | TRACE_SURF_NODRAW);
	EXPECT_EQ(sky.m_Plane.signbits, 4);

	CTraceResult miss = Trace(LineRay(Vector(0, 0, 64), Vector(0, 0, 200)));
	EXPECT_EQ(miss.m_flFraction, 1.0f);
	EXPECT_STREQ(miss.m_Surface.m_pszName, "");
	EXPECT_EQ(miss.m_pEnt, nullptr);
}

TEST_F(TraceTest, WorldHitsNameTheWorldEntity)
{
	std::vector<ServerEdict> edicts(4);
	for (ServerEdict &edict : edicts)
	{
		edict.m_fStateFlags = FL_EDICT_FREE;
		edict.m_pUnk = nullptr;
	}
	CFakeEntity worldEntity(SOLID_BSP, Vector(0, 0, 0), Vector(0, 0, 0));
	m_Tracer.SetEdicts(edicts.data());
	EXPECT_EQ(Trace(LineRay(Vector(0, 0, 64), Vector(0, 0, -64))).m_pEnt, nullptr);  // edict 0 free
	edicts[0].m_fStateFlags = 0;
	edicts[0].m_pUnk = &worldEntity;
	EXPECT_EQ(Trace(LineRay(Vector(0, 0, 64), Vector(0, 0, -64))).m_pEnt, worldEntity.AsEntity());
	EXPECT_EQ(Trace(LineRay(Vector(0, 0, -8), Vector(0, 0, 8))).m_pEnt, worldEntity.AsEntity());  // start-solid
	EXPECT_EQ(Trace(LineRay(Vector(0, 0, 64), Vector(0, 0, 65))).m_pEnt, nullptr);
}

TEST_F(TraceTest, NonFiniteRaysAreAllSolidAtTheirStart)
{
	const CTraceResult trace = Trace(LineRay(Vector(0, 0, 10), Vector(NAN, 0, 10)));
	EXPECT_TRUE(trace.m_bAllSolid);
	EXPECT_TRUE(trace.m_bStartSolid);
	EXPECT_EQ(trace.m_flFraction, 0.0f);
}

TEST_F(TraceTest, BrushModelsFollowTheirEntityPlacement)
{
	CFakeEntity door(SOLID_BSP, Vector(-4, -32, 0), Vector(4, 32, 96));
	door.m_nModelIndex = m_World.GetModelIndex("*1");
	ASSERT_EQ(door.m_nModelIndex, 2);
	door.Place(Vector(100, 0, 0), QAngle(0, 0, 0));
	const SpatialPartitionHandle_t handle = AddEntity(door);

	// Along +y through the door: its -y face (model space) at y -32.
	const CTraceRay ray = LineRay(Vector(100, -100, 50), Vector(100, 100, 50));
	CTraceResult trace = Trace(ray);
	ExpectVectorNear(trace.m_vecEnd, Vector(100, -32 - kEps, 50), 1e-3f, "unturned");
	ExpectVectorNear(trace.m_Plane.normal, Vector(0, -1, 0), 1e-5f, "unturned");
	EXPECT_NEAR(trace.m_Plane.dist, 32.0f, 1e-3f);
	EXPECT_EQ(trace.m_pEnt, door.AsEntity());
	EXPECT_STREQ(trace.m_Surface.m_pszName, "metal/door");

	// Turned 90 degrees: its 8-unit thickness now lies along y.
	door.Place(Vector(100, 0, 0), QAngle(0, 90, 0));
	Move(door, handle);
	trace = Trace(ray);
	ExpectVectorNear(trace.m_vecEnd, Vector(100, -4 - kEps, 50), 1e-3f, "turned");
	ExpectVectorNear(trace.m_Plane.normal, Vector(0, -1, 0), 1e-5f, "turned");
	EXPECT_NEAR(trace.m_Plane.dist, 4.0f, 1e-3f);
	// A hull against the turned door: expanded by the hull's world half size.
	trace = Trace(BoxRay(Vector(100, -100, 10), Vector(100, 100, 10), Vector(-16, -16, 0), Vector(16, 16, 72)));
	ExpectVectorNear(trace.m_vecEnd, Vector(100, -4 - 16 - kEps, 10), 1e-3f, "turned, hull");

	// Moved away: the old place is free, the new one blocks.
	door.Place(Vector(300, 0, 0), QAngle(0, 0, 0));
	Move(door, handle);
	EXPECT_EQ(Trace(ray).m_flFraction, 1.0f);
	trace = Trace(LineRay(Vector(300, -100, 50), Vector(300, 100, 50)));
	ExpectVectorNear(trace.m_vecEnd, Vector(300, -32 - kEps, 50), 1e-3f, "moved");

	// The model's brushes take the mask like the world's.
	EXPECT_EQ(Trace(LineRay(Vector(300, -100, 50), Vector(300, 100, 50)), MASK_WATER).m_flFraction, 1.0f);
}

TEST_F(TraceTest, EntityBoxesThroughTheFilter)
{
	CFakeEntity near(SOLID_BBOX, Vector(-10, -10, -10), Vector(10, 10, 10));
	CFakeEntity far(SOLID_BBOX, Vector(-10, -10, -10), Vector(10, 10, 10));
	near.Place(Vector(0, 0, 100), QAngle(0, 0, 0));
	far.Place(Vector(50, 0, 100), QAngle(0, 0, 0));
	AddEntity(far);
	AddEntity(near);
	const CTraceRay ray = LineRay(Vector(-100, 0, 100), Vector(100, 0, 100));

	CTraceFilterFixed all;
	CTraceResult trace = Trace(ray, MASK_SOLID_BASE, &all);
	ExpectVectorNear(trace.m_vecEnd, Vector(-10 - kEps, 0, 100), 1e-3f, "nearer box");
	EXPECT_EQ(trace.m_pEnt, near.AsEntity());
	EXPECT_EQ(trace.m_nContents, CONTENTS_SOLID);
	ExpectVectorNear(trace.m_Plane.normal, Vector(-1, 0, 0), 1e-6f, "nearer box");
	EXPECT_EQ(all.m_Asked.size(), 2u);

	CTraceFilterFixed skipNear(TRACE_KIND_EVERYTHING, near.AsHandle());
	trace = Trace(ray, MASK_SOLID_BASE, &skipNear);
	ExpectVectorNear(trace.m_vecEnd, Vector(40 - kEps, 0, 100), 1e-3f, "filter passes the nearer box");
	EXPECT_EQ(trace.m_pEnt, far.AsEntity());

	CTraceFilterFixed worldOnly(TRACE_KIND_WORLD_ONLY);
	EXPECT_EQ(Trace(ray, MASK_SOLID_BASE, &worldOnly).m_flFraction, 1.0f);
	EXPECT_TRUE(worldOnly.m_Asked.empty());

	// Entities only: the floor between is not there.
	CFakeEntity below(SOLID_BBOX, Vector(-10, -10, -10), Vector(10, 10, 10));
	below.Place(Vector(0, 0, -100), QAngle(0, 0, 0));
	AddEntity(below);
	CTraceFilterFixed entitiesOnly(TRACE_KIND_ENTITIES_ONLY);
	trace = Trace(LineRay(Vector(0, 0, 50), Vector(0, 0, -200)), MASK_SOLID_BASE, &entitiesOnly);
	ExpectVectorNear(trace.m_vecEnd, Vector(0, 0, -90 + kEps), 1e-3f, "entities only");
	EXPECT_EQ(trace.m_pEnt, below.AsEntity());
	// With the world, the floor stops the line and the box below is not asked about.
	CTraceFilterFixed everything;
	trace = Trace(LineRay(Vector(0, 0, 50), Vector(0, 0, -200)), MASK_SOLID_BASE, &everything);
	EXPECT_NEAR(trace.m_vecEnd.z, kEps, 1e-3f);
	EXPECT_TRUE(everything.m_Asked.empty());

	// Starting inside a box: start-solid, and the box is the entity.
	trace = Trace(LineRay(Vector(0, 0, 100), Vector(0, 0, 200)), MASK_SOLID_BASE, &all);
	EXPECT_TRUE(trace.m_bStartSolid);
	EXPECT_FALSE(trace.m_bAllSolid);
	EXPECT_NEAR(trace.m_flFractionLeftSolid, 0.1f, 1e-5f);
	EXPECT_EQ(trace.m_pEnt, near.AsEntity());
	trace = Trace(LineRay(Vector(0, 0, 100), Vector(0, 0, 105)), MASK_SOLID_BASE, &all);
	EXPECT_TRUE(trace.m_bAllSolid);
	EXPECT_EQ(trace.m_flFraction, 0.0f);
}

TEST_F(TraceTest, TurnedBoxesAreClippedWithTheirBevels)
{
	// A 20-unit cube turned 45 degrees: its corner points at -x, 10 * sqrt 2 out.
	CFakeEntity diamond(SOLID_OBB, Vector(-10, -10, -10), Vector(10, 10, 10));
	diamond.Place(Vector(0, 0, 200), QAngle(0, 45, 0));
	AddEntity(diamond);

	// A line meets the corner; it stops kEps along the face normal before.
	CTraceResult trace = Trace(LineRay(Vector(-100, 0, 200), Vector(100, 0, 200)));
	EXPECT_NEAR(trace.m_vecEnd.x, -10 * kSqrt2 - kEps * kSqrt2, 1e-3f);
	EXPECT_NEAR(trace.m_Plane.normal.x, -1 / kSqrt2, 1e-5f);

	// A 4-unit box meets the corner with its flat front: the axial bevel
	// stops it at x + 2 = -10 sqrt 2 (without bevels it would stop at -18.18).
	trace = Trace(BoxRay(Vector(-100, 0, 200), Vector(100, 0, 200), Vector(-2, -2, -2), Vector(2, 2, 2)));
	EXPECT_NEAR(trace.m_vecEnd.x, -10 * kSqrt2 - 2 - kEps, 1e-3f);
	ExpectVectorNear(trace.m_Plane.normal, Vector(-1, 0, 0), 1e-5f, "bevel");
	EXPECT_EQ(trace.m_pEnt, diamond.AsEntity());

	// Boxes turned otherwise, and unturned, clipped in turn with the diamond:
	// each answers as it does to a tracer that has clipped nothing before.
	CFakeEntity tilted(SOLID_OBB, Vector(-10, -10, -10), Vector(10, 10, 10));
	tilted.Place(Vector(0, 0, 200), QAngle(20, 30, 10));
	CFakeEntity plain(SOLID_OBB, Vector(-10, -10, -10), Vector(10, 10, 10));
	plain.Place(Vector(0, 0, 200), QAngle(0, 0, 0));
	const CTraceRay rays[] = {
		BoxRay(Vector(-100, 3, 205), Vector(100, 3, 200), Vector(-2, -2, -2), Vector(2, 2, 2)),
		BoxRay(Vector(5, -100, 190), Vector(5, 100, 210), Vector(-4, -2, -1), Vector(4, 2, 1)),
		LineRay(Vector(-100, -100, 170), Vector(100, 100, 230)),
	};
	CFakeEntity *const order[] = {&diamond, &tilted, &diamond, &plain, &tilted, &tilted, &plain, &diamond};
	for (const CTraceRay &ray : rays)
	{
		for (CFakeEntity *entity : order)
		{
			CTracer fresh;
			fresh.SetWorld(&m_World);
			CTraceResult again, first;
			m_Tracer.ClipRayToEntity(ray, MASK_ALL, entity->AsHandle(), &again);
			fresh.ClipRayToEntity(ray, MASK_ALL, entity->AsHandle(), &first);
			EXPECT_LT(first.m_flFraction, 1.0f);
			EXPECT_EQ(again.m_flFraction, first.m_flFraction);
			EXPECT_EQ(again.m_vecEnd, first.m_vecEnd);
			EXPECT_EQ(again.m_Plane.normal, first.m_Plane.normal);
			EXPECT_EQ(again.m_Plane.dist, first.m_Plane.dist);
			EXPECT_EQ(again.m_bStartSolid, first.m_bStartSolid);
		}
	}
}

TEST_F(TraceTest, CustomAndHitboxTests)
{
	CFakeEntity box(SOLID_BBOX, Vector(-10, -10, -10), Vector(10, 10, 10));
	box.Place(Vector(0, 0, 100), QAngle(0, 0, 0));
	AddEntity(box);
	const CTraceRay ray = LineRay(Vector(-100, 0, 100), Vector(100, 0, 100));

	// A hit-box test that runs decides alone when the mask asks for hit boxes.
	box.m_TestHitboxes = [](const CTraceRay &, unsigned int, CTraceResult &trace) {
		trace.m_flFraction = 0.25f;
		trace.m_nHitbox = 2;
		trace.m_nHitGroup = 3;
		trace.m_Surface.m_pszName = "**studio**";
		trace.m_Surface.m_nFlags = TRACE_SURF_HITBOX;
		return true;
	};
	CTraceResult trace = Trace(ray, MASK_SHOT);
	EXPECT_EQ(trace.m_flFraction, 0.25f);
	EXPECT_EQ(trace.m_nHitbox, 2);
	EXPECT_EQ(trace.m_nHitGroup, 3);
	EXPECT_STREQ(trace.m_Surface.m_pszName, "**studio**");
	EXPECT_EQ(trace.m_pEnt, box.AsEntity());
	// Without the hit-box bit, the box.
	EXPECT_NEAR(Trace(ray, MASK_SOLID_BASE).m_vecEnd.x, -10 - kEps, 1e-3f);
	// A hit-box test that runs and misses is a miss.
	box.m_TestHitboxes = [](const CTraceRay &, unsigned int, CTraceResult &) { return true; };
	EXPECT_EQ(Trace(ray, MASK_SHOT).m_flFraction, 1.0f);
	// One that cannot run (no hit boxes) leaves the box.
	box.m_TestHitboxes = nullptr;
	EXPECT_NEAR(Trace(ray, MASK_SHOT).m_vecEnd.x, -10 - kEps, 1e-3f);

	// A custom ray test: false is a miss, true unfilled falls back to the box.
	box.m_nSolidFlags = FSOLID_CUSTOMRAYTEST;
	EXPECT_EQ(Trace(ray).m_flFraction, 1.0f);
	box.m_TestRay = [](const CTraceRay &, unsigned int, CTraceResult &) { return true; };
	EXPECT_NEAR(Trace(ray).m_vecEnd.x, -10 - kEps, 1e-3f);
	// Only lines use the ray test: a box sweep with FSOLID_CUSTOMRAYTEST clips the box.
	box.m_TestRay = [](const CTraceRay &, unsigned int, CTraceResult &) { return false; };
	EXPECT_LT(Trace(BoxRay(Vector(-100, 0, 100), Vector(100, 0, 100), Vector(-1, -1, -1), Vector(1, 1, 1))).m_flFraction,
		1.0f);

	// Not solid: never hit.
	box.m_nSolidFlags = 0;
	box.m_Solid = SOLID_NONE;
	EXPECT_EQ(Trace(ray).m_flFraction, 1.0f);
}

TEST_F(TraceTest, PointContentsOfTheWorldAndBrushEntities)
{
	EXPECT_EQ(m_Tracer.GetPointContents(Vector(0, 0, -1)), CONTENTS_SOLID);
	EXPECT_EQ(m_Tracer.GetPointContents(Vector(0, 0, 0)), CONTENTS_SOLID);  // boundaries count
	EXPECT_EQ(m_Tracer.GetPointContents(Vector(0, 0, 0.01f)), 0);
	EXPECT_EQ(m_Tracer.GetPointContents(Vector(-250, -250, 10)), CONTENTS_WATER);
	EXPECT_EQ(m_Tracer.GetPointContents(Vector(-250, -250, 0)), CONTENTS_WATER | CONTENTS_SOLID);
	EXPECT_EQ(m_Tracer.GetPointContents(Vector(NAN, 0, 0)), 0);

	CFakeEntity pool(SOLID_BSP, Vector(-16, -16, 0), Vector(16, 16, 16));
	pool.m_nModelIndex = m_World.GetModelIndex("*2");
	pool.Place(Vector(200, 200, 0), QAngle(0, 30, 0));
	AddEntity(pool);
	CFakeEntity crate(SOLID_BBOX, Vector(-10, -10, 0), Vector(10, 10, 20));
	crate.Place(Vector(200, 200, 0), QAngle(0, 0, 0));
	AddEntity(crate);

	IHandleEntity *entity = reinterpret_cast<IHandleEntity *>(1);
	EXPECT_EQ(m_Tracer.GetPointContents(Vector(200, 200, 8), &entity), CONTENTS_WATER);
	EXPECT_EQ(entity, pool.AsHandle());
	// Turned 30 degrees: the pool's local (15, 15) lies at world offset
	// (5.49, 20.49), outside the unturned square; local (5.49, -20.49) lies at
	// (15, -15), inside the unturned square only.
	EXPECT_EQ(m_Tracer.GetPointContents(Vector(205.49f, 220.49f, 8)), CONTENTS_WATER);
	EXPECT_EQ(m_Tracer.GetPointContents(Vector(215.0f, 185.0f, 8)), 0);
	EXPECT_EQ(m_Tracer.GetPointContents(Vector(200, 200, 17), &entity), 0);
	EXPECT_EQ(entity, nullptr);

	// One entity's own model answers whatever its solid type (a dust volume
	// collides with nothing and still holds its points); no entity, or a point
	// off the number line, holds nothing.
	CFakeEntity volume(SOLID_NONE, Vector(-16, -16, 0), Vector(16, 16, 16));
	volume.m_nModelIndex = m_World.GetModelIndex("*2");
	volume.Place(Vector(300, -300, 0), QAngle(0, 0, 0));
	EXPECT_EQ(m_Tracer.GetPointContents(Vector(300, -300, 8)), 0);
	EXPECT_EQ(m_Tracer.GetPointContentsOfCollideable(&volume, Vector(300, -300, 8)), CONTENTS_WATER);
	EXPECT_EQ(m_Tracer.GetPointContentsOfCollideable(&volume, Vector(300, -300, 17)), 0);
	EXPECT_EQ(m_Tracer.GetPointContentsOfCollideable(&pool, Vector(205.49f, 220.49f, 8)), CONTENTS_WATER);
	EXPECT_EQ(m_Tracer.GetPointContentsOfCollideable(nullptr, Vector(200, 200, 8)), 0);
	EXPECT_EQ(m_Tracer.GetPointContentsOfCollideable(&volume, Vector(NAN, -300, 8)), 0);
}

TEST_F(TraceTest, ClipToOneEntityEnumerateAndSweep)
{
	CFakeEntity trigger(SOLID_BSP, Vector(-16, -16, 0), Vector(16, 16, 16));
	trigger.m_nModelIndex = m_World.GetModelIndex("*2");
	trigger.m_nSolidFlags = FSOLID_TRIGGER | FSOLID_NOT_SOLID;
	trigger.Place(Vector(0, 0, -200), QAngle(0, 0, 0));
	AddEntity(trigger, PARTITION_ENGINE_TRIGGER_EDICTS);

	// Traces do not see triggers; a single-entity clip does, world or not.
	const CTraceRay ray = LineRay(Vector(0, 0, -150), Vector(0, 0, -250));
	CTraceFilterFixed entitiesOnly(TRACE_KIND_ENTITIES_ONLY);
	EXPECT_EQ(Trace(ray, MASK_ALL, &entitiesOnly).m_flFraction, 1.0f);
	CTraceResult trace;
	m_Tracer.ClipRayToEntity(ray, MASK_ALL, trigger.AsHandle(), &trace);
	EXPECT_NEAR(trace.m_vecEnd.z, -184 + kEps, 1e-3f);
	EXPECT_EQ(trace.m_nContents, CONTENTS_WATER);
	EXPECT_EQ(trace.m_pEnt, trigger.AsEntity());

	// Enumeration along a ray: triggers or solids.
	struct CCollect final : IEntityEnumerator
	{
		bool VisitEntity(IHandleEntity *entity) override
		{
			m_Found.push_back(entity);
			return m_bContinue;
		}
		std::vector<IHandleEntity *> m_Found;
		bool m_bContinue = true;
	};
	CFakeEntity second(SOLID_BBOX, Vector(-4, -4, -4), Vector(4, 4, 4));
	second.Place(Vector(0, 0, -230), QAngle(0, 0, 0));
	AddEntity(second, PARTITION_ENGINE_TRIGGER_EDICTS);
	CCollect triggers;
	m_Tracer.EnumerateEntities(ray, true, &triggers);
	EXPECT_EQ(triggers.m_Found.size(), 2u);
	CCollect first;
	first.m_bContinue = false;
	m_Tracer.EnumerateEntities(ray, true, &first);
	EXPECT_EQ(first.m_Found.size(), 1u);
	CCollect solids;
	m_Tracer.EnumerateEntities(ray, false, &solids);
	EXPECT_TRUE(solids.m_Found.empty());

	// A collideable's box swept down onto the floor, like a hull trace; turned,
	// it sweeps the world box around the turned box.
	CFakeEntity crate(SOLID_BBOX, Vector(-16, -16, 0), Vector(16, 16, 72));
	m_Tracer.SweepCollideable(&crate, Vector(0, 0, 64), Vector(0, 0, 0), QAngle(0, 0, 0), MASK_SOLID_BASE, nullptr,
		&trace);
	EXPECT_NEAR(trace.m_vecEnd.z, kEps, 1e-3f);
	m_Tracer.SweepCollideable(&crate, Vector(-100, -250, 10), Vector(-400, -250, 10), QAngle(0, 45, 0), MASK_WATER,
		nullptr, &trace);
	EXPECT_NEAR(trace.m_vecEnd.x, -200 + 16 * kSqrt2 + kEps, 1e-2f);

	// Statistics: read, then read and cleared.
	const int traces = m_Tracer.GetStatByIndex(TRACE_STAT_TRACES, false);
	EXPECT_EQ(traces, 4);  // the trace, the clip, the two sweeps
	EXPECT_EQ(m_Tracer.GetStatByIndex(TRACE_STAT_ENUMERATIONS, true), 3);
	EXPECT_EQ(m_Tracer.GetStatByIndex(TRACE_STAT_ENUMERATIONS, false), 0);
	m_Tracer.GetPointContents(Vector(0, 0, 0));
	EXPECT_EQ(m_Tracer.GetStatByIndex(TRACE_STAT_POINT_CONTENTS, true), 1);
	EXPECT_EQ(m_Tracer.GetStatByIndex(7, false), 0);
}
