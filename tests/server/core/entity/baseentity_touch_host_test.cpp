// The server's own entities touching through the host's touch checks: an
// entity's move asks the engine (TouchTriggersHere), the host's engine server
// finds the triggers and solids in the world's partition, and the server's
// entity interface links the contacts and runs the touch functions.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "entitytest.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/entitydataobjects.h"
#include "game_shared/core/gamesystem.h"
#include "host/core/engineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/entitysimulation.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "testworld.h"

namespace
{
using Events = std::vector<std::string>;
Events g_Events;
std::map<const CBaseEntity *, std::string> g_Labels;

// Records its touch events as "name:begin:other", "name:touch:other" and
// "name:end:other".
class CToucher : public CBaseEntity
{
public:
	void TouchBegins(CBaseEntity *other) override { Record("begin", other); }
	void HandleTouch(CBaseEntity *other) override { Record("touch", other); }
	void TouchEnds(CBaseEntity *other) override { Record("end", other); }

private:
	void Record(const char *what, CBaseEntity *other) { g_Events.push_back(g_Labels[this] + ":" + what + ":" + g_Labels[other]); }
};

// The fake engine, whose touch checks are the host's: the host's edicts are
// kept holding what the fake's hold, so that the host finds the server's
// entities at their edict indices.
class CHostTouchEngine : public CFakeEngine
{
public:
	CHostTouchEngine()
	{
		memset(&m_HostGlobals, 0, sizeof(m_HostGlobals));
		m_Host.SetServerGameEnts(&g_ServerGameEnts);
	}

	void UseWorld(CTestWorld &world)
	{
		m_Host.SetWorld(&world.World());
		m_Host.SetPartition(&world.Partition());
	}

	void SolidMoved(ServerEdict *edict, ICollideable *collideable, const Vector *previousOrigin,
		bool testSurroundingBoundsOnly) override
	{
		Mirror();
		m_Host.SolidMoved(m_Host.PEntityOfEntIndex(IndexOfEdict(edict)), collideable, previousOrigin,
			testSurroundingBoundsOnly);
	}
	void TriggerMoved(ServerEdict *edict, bool testSurroundingBoundsOnly) override
	{
		Mirror();
		m_Host.TriggerMoved(m_Host.PEntityOfEntIndex(IndexOfEdict(edict)), testSurroundingBoundsOnly);
	}

private:
	void Mirror()
	{
		for (int i = 0; i < MAX_EDICTS; ++i)
		{
			ServerEdict *fake = PEntityOfEntIndex(i);
			ServerEdict *host = m_Host.PEntityOfEntIndex(i);
			if (fake->IsFree())
			{
				m_Host.RemoveEdict(host);
				continue;
			}
			if (host->IsFree())
				m_Host.CreateEdict(i);
			host->m_pUnk = fake->m_pUnk;
			host->m_pNetworkable = fake->m_pNetworkable;
			host->m_NetworkSerialNumber = fake->m_NetworkSerialNumber;
		}
	}

	CEngineGlobals m_HostGlobals;
	CEngineServer m_Host{&m_HostGlobals, nullptr};
};

// Brush model *1 is a wedge: the triangle x >= 0, y >= 0, x + y <= 100, from
// z 0 to 100 (its bounding box is the square 0..100).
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

class HostTouchTest : public EntityTest<CHostTouchEngine>
{
protected:
	HostTouchTest() : m_World(kMap) {}

	void SetUp() override
	{
		ASSERT_EQ(m_World.Problems(), 0);
		g_Events.clear();
		g_Labels.clear();
		m_SavedServices = g_EntityListSystemServices;
		g_EntityListSystemServices.m_pfnEndStaleTouches = EndStaleTouches;
		g_EntityListSystemServices.m_pfnForEachTouchLink = ForEachTouchLink;
		g_DataObjectAccessSystem.InitSystem();
		EntityListSystem()->OnLevelLoadBeforeEntities();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		ASSERT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
		m_Engine.UseWorld(m_World);
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_flIntervalPerTick = 0.1f;
		globals.m_flFrameTime = 0.1f;
		globals.m_nTickCount = 100;
		globals.m_flCurTime = 10.0f;
		globals.m_nMaxClients = 1;
		// The host numbers the world 1 and brush model *n n + 1.
		m_Engine.AddModel("*0", MODEL_TYPE_BRUSH);
		m_nWedgeModel = m_Engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(0, 0, 0), Vector(100, 100, 100));
	}

	void TearDown() override
	{
		m_Context.RemoveEntities();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		EntityListSystem()->OnLevelUnloadBeforeEntities();
		EntityListSystem()->OnLevelUnloadAfterEntities();
		g_DataObjectAccessSystem.ShutdownSystem();
		ExpectNoLeftovers();
		g_EntityListSystemServices = m_SavedServices;
	}

	CToucher *Make(const char *name, const Vector &origin)
	{
		CToucher *entity = m_Context.Make<CToucher>("test_toucher");
		g_Labels[entity] = name;
		entity->AssignLocalOrigin(origin);
		return entity;
	}

	// A 16-unit box that flies with the velocity.
	CToucher *Flyer(const char *name, const Vector &origin, const Vector &velocity)
	{
		CToucher *entity = Make(name, origin);
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		entity->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
		entity->SetMoveKind(MOVETYPE_FLY, 0);
		entity->AssignLocalVelocity(velocity);
		return entity;
	}

	void Tick()
	{
		g_Events.clear();
		SimulateAllEntities(true);
		static_cast<IGameSystemPerFrame *>(EntityListSystem())->FrameUpdatePostEntityThink();
		CEngineGlobals &globals = m_Engine.Globals();
		++globals.m_nTickCount;
		globals.m_flCurTime += globals.m_flIntervalPerTick;
	}

	CTestWorld m_World;
	int m_nWedgeModel = 0;
	EntityListSystemServices m_SavedServices;
};
} // namespace

TEST_F(HostTouchTest, MovesTouchBrushTriggersByTheirBrushes)
{
	CToucher *wedge = Make("wedge", Vector(200, 0, 0));
	wedge->StoreModelIndex(m_nWedgeModel);
	wedge->CollisionProp()->SetSolidKind(SOLID_BSP);
	wedge->CollisionProp()->SetSolidFlagBits(FSOLID_NOT_SOLID | FSOLID_TRIGGER);
	wedge->SetCollisionBounds(Vector(0, 0, 0), Vector(100, 100, 100));
	// One crosses the wedge within a tick (x 120 to 320), one moves through
	// its box beyond the slope.
	CToucher *fast = Flyer("fast", Vector(120, 40, 10), Vector(2000, 0, 0));
	Flyer("slow", Vector(258, 95, 10), Vector(200, 0, 0));

	Tick();
	EXPECT_EQ(g_Events, (Events{"wedge:begin:fast", "wedge:touch:fast"}));
	EXPECT_NEAR(fast->CurrentAbsOrigin().x, 320.0f, 0.01f);
	// Gone past it: the contact ends at the fast one's next check.
	Tick();
	EXPECT_EQ(g_Events, (Events{"wedge:end:fast"}));

	// A box resting inside the wedge is met when the trigger itself moves
	// (as enabling a trigger does).
	CToucher *stander = Make("stander", Vector(220, 20, 10));
	stander->CollisionProp()->SetSolidKind(SOLID_BBOX);
	stander->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
	g_Events.clear();
	wedge->TouchTriggersHere(nullptr);
	EXPECT_EQ(g_Events, (Events{"wedge:begin:stander", "wedge:touch:stander"}));
}
