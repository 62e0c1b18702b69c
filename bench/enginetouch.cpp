// The host's touch checks in a crowded level: 500 player-sized solids moving
// a few units per tick over a 4096-unit floor with 100 triggers (half of
// them brush-model wedges tested by their brushes, half boxes), each solid's
// swept check after its move; and the 100 triggers' own checks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/icollideable.h"
#include "game/iserverentity.h"
#include "game/iservergamedll.h"
#include "host/core/engineserver.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/world.h"
#include "tier1/matrix3x4.h"

namespace
{
constexpr int kSolids = 500;
constexpr int kTriggers = 100;
// Only the wedge triggers carry this index; boxes and solids keep 0.
constexpr int kWedgeModel = 2;  // brush model *1

// What the engine needs of an entity: its handle, solid kind and flags, and
// its box at its origin.
class CBenchEntity final : public IServerUnknown, public ICollideable
{
public:
	CBenchEntity(SolidType_t solid, int flags, const Vector &mins, const Vector &maxs)
		: m_Solid(solid), m_nFlags(flags), m_vecMins(mins), m_vecMaxs(maxs)
	{
		Place(Vector(0.0f, 0.0f, 0.0f));
	}
	// Sets the origin and rebuilds the matrix to agree with it. The identity has to come first,
	// because it resets the whole matrix, including column 3, which then receives the translation.
	// The angles stay zero, so no rotation is needed.
	void Place(const Vector &origin)
	{
		m_vecOrigin = origin;
		SetIdentityMatrix3x4(m_ToWorld);
		VectorToMatrix3x4Column(origin, 3, m_ToWorld);
	}

	SolidType_t m_Solid;
	int m_nFlags;
	Vector m_vecMins, m_vecMaxs, m_vecOrigin;
	QAngle m_Angles = QAngle(0.0f, 0.0f, 0.0f);
	Matrix3x4 m_ToWorld;
	int m_nModelIndex = 0;

	void SetEntityHandle(const CBaseHandle &handle) override { m_Handle = handle; }
	const CBaseHandle &GetEntityHandle() const override { return m_Handle; }
	ICollideable *GetCollisionObject() override { return this; }
	IServerNetworkable *GetNetworkObject() override { return nullptr; }
	CBaseEntity *GetEntityObject() override { return nullptr; }
	IHandleEntity *GetOwnerHandle() override { return static_cast<IServerUnknown *>(this); }
	const Vector &BoxMins() const override { return m_vecMins; }
	const Vector &BoxMaxs() const override { return m_vecMaxs; }
	// The box is shifted without being rotated, which is exact only while the angles stay zero.
	void TriggerBoundsInWorld(Vector *mins, Vector *maxs) override
	{
		*mins = m_vecOrigin + m_vecMins;
		*maxs = m_vecOrigin + m_vecMaxs;
	}
	bool TestRay(const CTraceRay &, unsigned int, CTraceResult &) override { return false; }
	bool TestRayAgainstHitboxes(const CTraceRay &, unsigned int, CTraceResult &) override { return false; }
	int GetModelIndexForCollision() override { return m_nModelIndex; }
	// The model is offered by index alone, through GetModelIndexForCollision.
	const EngineModel *GetModelForCollision() override { return nullptr; }
	const Vector &CollisionOrigin() const override { return m_vecOrigin; }
	const QAngle &CollisionAngles() const override { return m_Angles; }
	const Matrix3x4 &CollisionToWorld() const override { return m_ToWorld; }
	SolidType_t SolidKind() const override { return m_Solid; }
	int SolidFlagBits() const override { return m_nFlags; }
	IClientUnknown *ClientSideObject() override { return nullptr; }
	int CollisionGroupOf() const override { return 0; }
	void SurroundingBoundsInWorld(Vector *mins, Vector *maxs) override { TriggerBoundsInWorld(mins, maxs); }
	// Solids answer true and triggers false, whatever group is asked about.
	bool TouchesTriggers(int) const override { return !(m_nFlags & FSOLID_TRIGGER); }
	const Matrix3x4 *RootParentToWorld() const override { return nullptr; }

private:
	CBaseHandle m_Handle;
};

// Counts the pairs it is told.
class CCountingEnts final : public IServerGameEnts
{
public:
	void SetEdictArrayBase(ServerEdict *) override {}
	// Counts reports, not distinct pairs: a solid that stays in a trigger adds one each time the
	// pair is reported again.
	void MarkEntitiesTouching(ServerEdict *, ServerEdict *) override { ++m_nPairs; }
	void ReleaseEdictOwner(ServerEdict *) override {}
	ServerEdict *EntityToEdict(CBaseEntity *) override { return nullptr; }
	CBaseEntity *EdictToEntity(ServerEdict *) override { return nullptr; }
	void SelectTransmitEntities(CCheckTransmitInfo *, const uint16 *, int) override {}
	int64 m_nPairs = 0;
};

// Owns the world, the partition, the server and the entities for one benchmark run. The random
// seed is fixed, so both benchmarks start from the same layout.
class CLevel
{
public:
	CLevel()
	{
		memset(&m_Globals, 0, sizeof(m_Globals));
		m_Globals.m_nMaxClients = 1;
		// The floor's top is at z 0. Model *1 is a triangular prism bounded by x + y <= 256, so
		// the far corner of its 256 x 256 box is empty: the point (200, 200) is inside the box but
		// outside the brush.
		const std::string map = "tmap 1\nbox -2048 -2048 -16 2048 2048 0\nmodel *1\nbrush\n plane -1 0 0 0\n"
								" plane 0 -1 0 0\n plane 0 0 -1 0\n plane 0 0 1 128\n plane 1 1 0 256\nend\nworld\n";
		CTmapLoader::Load(map.data(), map.size(), "bench.tmap", "bench", m_World);
		m_Server.SetWorld(&m_World);
		m_Server.SetPartition(&m_Partition);
		m_Server.SetServerGameEnts(&m_Ents);

		std::mt19937 random(11);
		// A trigger's origin is its lowest corner, so the largest place, 1700, puts a wedge's far
		// side at 1956, still on the floor that ends at 2048.
		std::uniform_real_distribution<float> place(-1900.0f, 1700.0f);
		for (int i = 0; i < kTriggers; ++i)
		{
			const bool wedge = i % 2 == 0;
			// Each trigger is added as a brush model and its kind corrected afterwards. That works
			// because Add picks the partition lists from the flags, not from the solid kind.
			Add(SOLID_BSP, FSOLID_NOT_SOLID | FSOLID_TRIGGER, Vector(0, 0, 0),
				wedge ? Vector(256, 256, 128) : Vector(200, 200, 128), Vector(place(random), place(random), 0));
			if (wedge)
				m_Entities.back()->m_nModelIndex = kWedgeModel;
			else
				m_Entities.back()->m_Solid = SOLID_BBOX;
			m_Triggers.push_back(static_cast<int>(m_Entities.size()) - 1);
		}
		for (int i = 0; i < kSolids; ++i)
		{
			Add(SOLID_BBOX, 0, Vector(-16, -16, 0), Vector(16, 16, 72), Vector(place(random), place(random), 1));
			m_Solids.push_back(static_cast<int>(m_Entities.size()) - 1);
			// Dividing by 400 gives steps from -4.75 to 4.25 units on each axis.
			m_Steps.emplace_back(place(random) / 400.0f, place(random) / 400.0f, 0.0f);
		}
	}

	// Every solid moves one step (turning back at the map's edge) and asks for
	// its check.
	void MoveSolids()
	{
		for (size_t i = 0; i < m_Solids.size(); ++i)
		{
			const int index = m_Solids[i];
			CBenchEntity *entity = m_Entities[static_cast<size_t>(index)].get();
			Vector &step = m_Steps[i];
			// This must be a copy: Place overwrites the entity's origin, and the check needs the
			// old one as the start of the sweep.
			const Vector previous = entity->m_vecOrigin;
			Vector next = previous + step;
			// The step is a reference, so the turn lasts for later ticks. At x 1998 with a step of
			// 4, next is 2002, the step becomes -4 and the solid goes to 1994.
			if (next.x < -2000.0f || next.x > 2000.0f)
				step.x = -step.x;
			if (next.y < -2000.0f || next.y > 2000.0f)
				step.y = -step.y;
			next = previous + step;
			entity->Place(next);
			// Refile before asking for the check, so the partition already has the solid at its
			// new place.
			File(index);
			m_Server.SolidMoved(m_Edicts[static_cast<size_t>(index)], entity, &previous, false);
		}
	}

	// The triggers stay where they are; only their checks are asked for, against solids still at
	// their starting places.
	void MoveTriggers()
	{
		for (int index : m_Triggers)
			m_Server.TriggerMoved(m_Edicts[static_cast<size_t>(index)], false);
	}

	int64 Pairs() const { return m_Ents.m_nPairs; }

private:
	// Appends to m_Entities, m_Edicts and m_Handles together, so one position finds all three. The
	// edict's own index is a separate number, used for the entity's handle.
	void Add(SolidType_t solid, int flags, const Vector &mins, const Vector &maxs, const Vector &origin)
	{
		// Held by pointer because the edict and the partition keep the entity's address, which
		// must not change when the vector grows.
		m_Entities.push_back(std::make_unique<CBenchEntity>(solid, flags, mins, maxs));
		CBenchEntity *entity = m_Entities.back().get();
		entity->Place(origin);
		ServerEdict *edict = m_Server.CreateEdict(-1);
		const int index = m_Server.IndexOfEdict(edict);
		edict->m_pUnk = entity;
		entity->SetEntityHandle(CBaseHandle(index, 1));
		m_Edicts.push_back(edict);
		const SpatialPartitionHandle_t handle = m_Partition.CreateHandle(entity);
		m_Handles.push_back(handle);
		m_Partition.Insert(PARTITION_ENGINE_NON_STATIC_EDICTS |
							   ((flags & FSOLID_TRIGGER) ? PARTITION_ENGINE_TRIGGER_EDICTS : PARTITION_ENGINE_SOLID_EDICTS),
			handle);
		File(static_cast<int>(m_Entities.size()) - 1);
	}

	// Files the entity's box grown by one unit on each side: a solid at (0, 0, 1) is filed from
	// (-17, -17, 0) to (17, 17, 74).
	void File(int index)
	{
		Vector mins, maxs;
		m_Entities[static_cast<size_t>(index)]->SurroundingBoundsInWorld(&mins, &maxs);
		m_Partition.ElementMoved(m_Handles[static_cast<size_t>(index)], mins - Vector(1, 1, 1), maxs + Vector(1, 1, 1));
	}

	CEngineGlobals m_Globals;
	CHostWorld m_World;
	CSpatialPartition m_Partition;
	// Declared after the globals, the world and the partition, so it is destroyed before those
	// objects it was given pointers to.
	CEngineServer m_Server{&m_Globals, nullptr};
	CCountingEnts m_Ents;
	std::vector<std::unique_ptr<CBenchEntity>> m_Entities;
	std::vector<ServerEdict *> m_Edicts;
	std::vector<SpatialPartitionHandle_t> m_Handles;
	std::vector<int> m_Solids;
	std::vector<int> m_Triggers;
	std::vector<Vector> m_Steps;
};

void BM_SolidsMoveOverTriggers(benchmark::State &state)
{
	CLevel level;
	for (auto _ : state)
		level.MoveSolids();
	// An item is one solid's move, refiling and check, while an iteration is a tick of all 500.
	state.SetItemsProcessed(state.iterations() * kSolids);
	state.counters["pairs/tick"] = static_cast<double>(level.Pairs()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SolidsMoveOverTriggers);

void BM_TriggersMoveOverSolids(benchmark::State &state)
{
	CLevel level;
	for (auto _ : state)
		level.MoveTriggers();
	state.SetItemsProcessed(state.iterations() * kTriggers);
	// The level is built anew for each run and its constructor asks for no checks, so the total
	// divides evenly over this run's iterations.
	state.counters["pairs/tick"] = static_cast<double>(level.Pairs()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TriggersMoveOverSolids);
} // namespace
