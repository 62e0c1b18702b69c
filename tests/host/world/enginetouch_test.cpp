// The host's touch checks: a solid that moved meets the triggers it overlaps
// (brush-model triggers by their brushes, others by their trigger bounds,
// along the move when the previous origin is given), a trigger that moved
// meets the solids inside it, and the server hears each pair through its
// entity interface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "game/iservergamedll.h"
#include "host/core/engineserver.h"
#include "host/world/spatialpartition.h"
#include "worldtest.h"

namespace
{
// Brush model *1 (model index 2) is a wedge: the triangle x >= 0, y >= 0,
// x + y <= 100, from z 0 to 100. Its bounding box is the square 0..100.
const char *const kMap = "box -1000 -1000 -20 1000 1000 -10\n"
						 "model *1\n"
						 "brush\n"
						 "  plane -1 0 0 0\n"
						 "  plane 0 -1 0 0\n"
						 "  plane 0 0 -1 0\n"
						 "  plane 0 0 1 100\n"
						 "  plane 1 1 0 100\n"
						 "end\n"
						 "world\n";
constexpr int kWedgeModel = 2;

// A server entity as the engine sees it: its solid kind and flags, its box
// placed by origin and angles, trigger bounds grown by a bloat in x and y,
// and whether it lets triggers touch it.
class CTouchEntity final : public IServerUnknown, public ICollideable
{
public:
	CTouchEntity(SolidType_t solid, int flags, const Vector &mins, const Vector &maxs)
		: m_Solid(solid), m_nSolidFlags(flags), m_vecMins(mins), m_vecMaxs(maxs)
	{
		Place(Vector(0.0f, 0.0f, 0.0f));
	}

	void Place(const Vector &origin, const QAngle &angles = QAngle(0.0f, 0.0f, 0.0f))
	{
		m_vecOrigin = origin;
		m_Angles = angles;
		AnglesOriginToMatrix3x4(angles, origin, m_ToWorld);
	}

	SolidType_t m_Solid;
	int m_nSolidFlags;
	Vector m_vecMins;
	Vector m_vecMaxs;
	float m_flBloat = 0.0f;
	bool m_bTouchesTriggers = true;
	int m_nModelIndex = 0;
	Vector m_vecOrigin;
	QAngle m_Angles;
	Matrix3x4 m_ToWorld;

	// IHandleEntity / IServerUnknown
	void SetEntityHandle(const CBaseHandle &handle) override { m_Handle = handle; }
	const CBaseHandle &GetEntityHandle() const override { return m_Handle; }
	ICollideable *GetCollisionObject() override { return this; }
	IServerNetworkable *GetNetworkObject() override { return nullptr; }
	CBaseEntity *GetEntityObject() override { return reinterpret_cast<CBaseEntity *>(this); }

	// ICollideable
	IHandleEntity *GetOwnerHandle() override { return static_cast<IServerUnknown *>(this); }
	const Vector &BoxMins() const override { return m_vecMins; }
	const Vector &BoxMaxs() const override { return m_vecMaxs; }
	void TriggerBoundsInWorld(Vector *mins, Vector *maxs) override
	{
		TransformBoxByMatrix3x4(m_ToWorld, m_vecMins, m_vecMaxs, *mins, *maxs);
		mins->x -= m_flBloat;
		mins->y -= m_flBloat;
		maxs->x += m_flBloat;
		maxs->y += m_flBloat;
	}
	bool TestRay(const CTraceRay &, unsigned int, CTraceResult &) override { return false; }
	bool TestRayAgainstHitboxes(const CTraceRay &, unsigned int, CTraceResult &) override { return false; }
	int GetModelIndexForCollision() override { return m_nModelIndex; }
	const EngineModel *GetModelForCollision() override { return nullptr; }
	const Vector &CollisionOrigin() const override { return m_vecOrigin; }
	const QAngle &CollisionAngles() const override { return m_Angles; }
	const Matrix3x4 &CollisionToWorld() const override { return m_ToWorld; }
	SolidType_t SolidKind() const override { return m_Solid; }
	int SolidFlagBits() const override { return m_nSolidFlags; }
	IClientUnknown *ClientSideObject() override { return nullptr; }
	int CollisionGroupOf() const override { return 0; }
	void SurroundingBoundsInWorld(Vector *mins, Vector *maxs) override { TriggerBoundsInWorld(mins, maxs); }
	bool TouchesTriggers(int) const override { return m_bTouchesTriggers && !(m_nSolidFlags & FSOLID_TRIGGER); }
	const Matrix3x4 *RootParentToWorld() const override { return nullptr; }

private:
	CBaseHandle m_Handle;
};

// The server's entity interface: records every pair it is told, by edict
// index, and may act on each (as touch functions do).
class CRecordingEnts final : public IServerGameEnts
{
public:
	explicit CRecordingEnts(CEngineServer &server) : m_Server(server) {}

	void SetEdictArrayBase(ServerEdict *) override {}
	void MarkEntitiesTouching(ServerEdict *edict1, ServerEdict *edict2) override
	{
		m_Pairs.emplace_back(m_Server.IndexOfEdict(edict1), m_Server.IndexOfEdict(edict2));
		if (m_OnTouch)
			m_OnTouch(m_Server.IndexOfEdict(edict1), m_Server.IndexOfEdict(edict2));
	}
	void ReleaseEdictOwner(ServerEdict *) override {}
	ServerEdict *EntityToEdict(CBaseEntity *) override { return nullptr; }
	CBaseEntity *EdictToEntity(ServerEdict *) override { return nullptr; }
	void SelectTransmitEntities(CCheckTransmitInfo *, const uint16 *, int) override {}

	std::vector<std::pair<int, int>> m_Pairs;
	std::function<void(int, int)> m_OnTouch;

private:
	CEngineServer &m_Server;
};

using Pairs = std::vector<std::pair<int, int>>;

class EngineTouch : public ::testing::Test
{
protected:
	void SetUp() override
	{
		memset(&m_Globals, 0, sizeof(m_Globals));
		m_Globals.m_nMaxClients = 1;
		ASSERT_EQ(LoadMapText(m_World, kMap), 0);
		m_Server.SetWorld(&m_World);
		m_Server.SetPartition(&m_Partition);
		m_Server.SetServerGameEnts(&m_Ents);
	}

	// An entity on an edict of its own, filed in the partition as the server
	// files it: solids in the solid list, triggers in the trigger list.
	struct Spawned
	{
		CTouchEntity *entity;
		ServerEdict *edict;
		int index;
		SpatialPartitionHandle_t handle;
	};

	Spawned Spawn(SolidType_t solid, int flags, const Vector &mins, const Vector &maxs, const Vector &origin,
		const QAngle &angles = QAngle(0.0f, 0.0f, 0.0f))
	{
		m_Entities.push_back(std::make_unique<CTouchEntity>(solid, flags, mins, maxs));
		Spawned spawned;
		spawned.entity = m_Entities.back().get();
		spawned.entity->Place(origin, angles);
		spawned.edict = m_Server.CreateEdict(-1);
		spawned.index = m_Server.IndexOfEdict(spawned.edict);
		spawned.edict->m_pUnk = spawned.entity;
		spawned.edict->m_NetworkSerialNumber = 7;
		spawned.entity->SetEntityHandle(CBaseHandle(spawned.index, 7));
		spawned.handle = m_Partition.CreateHandle(spawned.entity);
		int lists = PARTITION_ENGINE_NON_STATIC_EDICTS;
		if (!(flags & FSOLID_NOT_SOLID))
			lists |= PARTITION_ENGINE_SOLID_EDICTS;
		if (flags & FSOLID_TRIGGER)
			lists |= PARTITION_ENGINE_TRIGGER_EDICTS;
		m_Partition.Insert(lists, spawned.handle);
		Refile(spawned);
		return spawned;
	}

	void Refile(const Spawned &spawned)
	{
		Vector mins, maxs;
		spawned.entity->SurroundingBoundsInWorld(&mins, &maxs);
		m_Partition.ElementMoved(spawned.handle, mins - Vector(1, 1, 1), maxs + Vector(1, 1, 1));
	}

	void MoveTo(const Spawned &spawned, const Vector &origin)
	{
		spawned.entity->Place(origin, spawned.entity->m_Angles);
		Refile(spawned);
	}

	// A player-sized box (16 wide, 16 high).
	Spawned Solid(const Vector &origin)
	{
		return Spawn(SOLID_BBOX, 0, Vector(-8, -8, 0), Vector(8, 8, 16), origin);
	}
	Spawned Wedge(const Vector &origin, const QAngle &angles = QAngle(0.0f, 0.0f, 0.0f))
	{
		Spawned wedge = Spawn(SOLID_BSP, FSOLID_NOT_SOLID | FSOLID_TRIGGER, Vector(0, 0, 0), Vector(100, 100, 100),
			origin, angles);
		wedge.entity->m_nModelIndex = kWedgeModel;
		return wedge;
	}
	Spawned BoxTrigger(const Vector &origin, const Vector &mins, const Vector &maxs)
	{
		return Spawn(SOLID_BBOX, FSOLID_NOT_SOLID | FSOLID_TRIGGER, mins, maxs, origin);
	}

	CEngineGlobals m_Globals;
	CHostWorld m_World;
	CSpatialPartition m_Partition;
	CEngineServer m_Server{&m_Globals, nullptr};
	CRecordingEnts m_Ents{m_Server};
	std::vector<std::unique_ptr<CTouchEntity>> m_Entities;
};
} // namespace

TEST_F(EngineTouch, SolidInPlaceTouchesTheTriggersItOverlaps)
{
	const Spawned wedge = Wedge(Vector(200, 0, 0));
	const Spawned turned = Wedge(Vector(600, 0, 0), QAngle(0, 90, 0));  // the triangle x <= 0, y >= 0, y - x <= 100
	const Spawned bloated = BoxTrigger(Vector(-300, 0, 0), Vector(-10, -10, 0), Vector(10, 10, 50));
	bloated.entity->m_flBloat = 20.0f;  // trigger bounds -30..30 in x and y
	Refile(bloated);

	struct Case
	{
		const char *what;
		Vector origin;
		int trigger;  // the edict index touched, 0 for none
	};
	const Case cases[] = {
		{"inside the wedge", Vector(220, 20, 10), wedge.index},
		{"in the wedge's box, past its slope", Vector(280, 80, 10), 0},
		{"inside the turned wedge", Vector(580, 20, 10), turned.index},
		{"in the turned wedge's box, past its slope", Vector(520, 80, 10), 0},
		{"within the bloat of a box trigger", Vector(-265, 0, 10), bloated.index},
		{"face to face with the bloated bounds", Vector(-262, 0, 10), bloated.index},
		{"beyond the bloat", Vector(-255, 0, 10), 0},
		{"far from every trigger", Vector(0, 800, 10), 0},
	};
	for (const Case &c : cases)
	{
		const Spawned solid = Solid(c.origin);
		m_Ents.m_Pairs.clear();
		m_Server.SolidMoved(solid.edict, solid.entity, nullptr, false);
		const Pairs expected = c.trigger ? Pairs{{solid.index, c.trigger}} : Pairs{};
		EXPECT_EQ(m_Ents.m_Pairs, expected) << c.what;
		m_Partition.DestroyHandle(solid.handle);
		m_Server.RemoveEdict(solid.edict);
	}
}

TEST_F(EngineTouch, SolidMovedAlongItsPathTouchesTheTriggersItPassed)
{
	const Spawned thin = BoxTrigger(Vector(0, 500, 0), Vector(-2, -50, 0), Vector(2, 50, 100));
	const Spawned wedge = Wedge(Vector(200, 0, 0));
	struct Case
	{
		const char *what;
		Vector from;
		Vector to;
		bool swept;
		int trigger;
	};
	const Case cases[] = {
		{"through a thin trigger", Vector(-40, 500, 10), Vector(40, 500, 10), true, thin.index},
		{"the same end without a previous origin", Vector(-40, 500, 10), Vector(40, 500, 10), false, 0},
		{"beside the thin trigger", Vector(-40, 600, 10), Vector(40, 600, 10), true, 0},
		{"through the wedge", Vector(150, 40, 10), Vector(330, 40, 10), true, wedge.index},
		{"through the wedge's box past its slope", Vector(260, 95, 10), Vector(295, 95, 10), true, 0},
	};
	for (const Case &c : cases)
	{
		const Spawned solid = Solid(c.from);
		MoveTo(solid, c.to);
		m_Ents.m_Pairs.clear();
		m_Server.SolidMoved(solid.edict, solid.entity, c.swept ? &c.from : nullptr, false);
		const Pairs expected = c.trigger ? Pairs{{solid.index, c.trigger}} : Pairs{};
		EXPECT_EQ(m_Ents.m_Pairs, expected) << c.what;
		m_Partition.DestroyHandle(solid.handle);
		m_Server.RemoveEdict(solid.edict);
	}
}

TEST_F(EngineTouch, TriggerMovedTouchesTheSolidsInsideIt)
{
	const Spawned trigger = BoxTrigger(Vector(0, -500, 0), Vector(-50, -50, 0), Vector(50, 50, 100));
	const Spawned inside = Solid(Vector(0, -500, 10));
	Solid(Vector(200, -500, 10));                                            // outside
	const Spawned debris = Solid(Vector(20, -500, 10));
	debris.entity->m_bTouchesTriggers = false;                                // refuses triggers
	BoxTrigger(Vector(10, -500, 0), Vector(-8, -8, 0), Vector(8, 8, 16));     // another trigger
	Spawn(SOLID_BBOX, FSOLID_NOT_SOLID, Vector(-8, -8, 0), Vector(8, 8, 16), Vector(-20, -500, 10));  // not solid

	m_Server.TriggerMoved(trigger.edict, false);
	EXPECT_EQ(m_Ents.m_Pairs, (Pairs{{trigger.index, inside.index}}));

	// A brush-model trigger by its brushes.
	const Spawned wedge = Wedge(Vector(200, 0, 0));
	const Spawned under = Solid(Vector(220, 20, 10));
	Solid(Vector(280, 80, 10));  // in its box, past its slope
	m_Ents.m_Pairs.clear();
	m_Server.TriggerMoved(wedge.edict, false);
	EXPECT_EQ(m_Ents.m_Pairs, (Pairs{{wedge.index, under.index}}));

	// Surrounding bounds only: the box decides.
	m_Ents.m_Pairs.clear();
	m_Server.TriggerMoved(wedge.edict, true);
	EXPECT_EQ(m_Ents.m_Pairs.size(), 2u);
}

TEST_F(EngineTouch, PairsAreToldAfterTheSearchAndOnlyWhileBothEntitiesRemain)
{
	const Spawned trigger = BoxTrigger(Vector(0, 0, 0), Vector(-50, -50, 0), Vector(50, 50, 100));
	const Spawned first = Solid(Vector(-20, 0, 10));
	const Spawned second = Solid(Vector(20, 0, 10));
	const Spawned other = BoxTrigger(Vector(0, 300, 0), Vector(-50, -50, 0), Vector(50, 50, 100));
	const Spawned runner = Solid(Vector(0, 300, 10));

	// The first touch function releases whichever solid the trigger meets
	// second, and moves another entity (a check inside the check).
	m_Ents.m_OnTouch = [&](int moverIndex, int touched) {
		if (moverIndex != trigger.index || m_Ents.m_Pairs.size() != 1)
			return;
		const Spawned &released = touched == first.index ? second : first;
		m_Partition.DestroyHandle(released.handle);
		m_Server.RemoveEdict(released.edict);
		m_Server.SolidMoved(runner.edict, runner.entity, nullptr, false);
	};
	m_Server.TriggerMoved(trigger.edict, false);
	ASSERT_EQ(m_Ents.m_Pairs.size(), 2u);
	EXPECT_EQ(m_Ents.m_Pairs[0].first, trigger.index);
	EXPECT_TRUE(m_Ents.m_Pairs[0].second == first.index || m_Ents.m_Pairs[0].second == second.index);
	EXPECT_EQ(m_Ents.m_Pairs[1], std::make_pair(runner.index, other.index));

	// A mover released by a touch function tells nothing more (three solids
	// are inside it now).
	Solid(Vector(0, 0, 20));
	Solid(Vector(10, 0, 20));
	m_Ents.m_Pairs.clear();
	m_Ents.m_OnTouch = [&](int, int) {
		m_Partition.DestroyHandle(trigger.handle);
		m_Server.RemoveEdict(trigger.edict);
	};
	m_Server.TriggerMoved(trigger.edict, false);
	EXPECT_EQ(m_Ents.m_Pairs.size(), 1u);
}

TEST_F(EngineTouch, NothingIsToldWithoutAServerAPartitionOrAnEntity)
{
	const Spawned trigger = BoxTrigger(Vector(0, 0, 0), Vector(-50, -50, 0), Vector(50, 50, 100));
	const Spawned solid = Solid(Vector(0, 0, 10));

	m_Server.SolidMoved(nullptr, nullptr, nullptr, false);
	m_Server.TriggerMoved(nullptr, false);
	m_Server.SolidMoved(m_Server.PEntityOfEntIndex(0), solid.entity, nullptr, false);  // the world's edict
	m_Server.SetServerGameEnts(nullptr);
	m_Server.SolidMoved(solid.edict, solid.entity, nullptr, false);
	m_Server.SetServerGameEnts(&m_Ents);
	m_Server.SetPartition(nullptr);
	m_Server.TriggerMoved(trigger.edict, false);
	m_Server.SetPartition(&m_Partition);
	EXPECT_TRUE(m_Ents.m_Pairs.empty());

	// A non-finite previous origin counts as no move.
	const Vector nowhere(NAN, 0, 0);
	m_Server.SolidMoved(solid.edict, solid.entity, &nowhere, false);
	EXPECT_EQ(m_Ents.m_Pairs, (Pairs{{solid.index, trigger.index}}));
}
