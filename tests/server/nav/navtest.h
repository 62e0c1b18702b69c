// The navigation mesh's test fixture: a fresh mesh installed as g_pNavMesh
// over a host world read from map text, with a memory file system that holds
// "NavPlace.db" (Bridge, BridgeEast, Bunker) and the map's file
// "maps/nav_fixture.bsp" (the current map is "nav_fixture").
//
//   class LedgeTest : public NavTest
//   {
//       const char *Map() const override { return "box -512 -512 -64 512 512 0\nbox 0 0 0 100 100 58\n"; }
//   };
//   TEST_F(LedgeTest, ...) { CNavArea *area = AddArea(Vector(0, 0, 0), Vector(100, 100, 0)); ... }
//
// Brush entities: the map text declares their brushes as brush models
// ("model *1\nbox 48 0 0 52 100 96\nworld\n"), MakeBrush(classname, 1)
// makes the entity of model *1 (solid, at the origin; the partition finds
// it and traces clip its brushes). The mesh is deleted (its areas, ladders,
// spots and nodes with it) before the entities are removed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "entitytest.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "memoryfilesystem.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/nav/navarea.h"
#include "server/nav/navconvars.h"
#include "server/nav/navladder.h"
#include "server/nav/navmesh.h"
#include "server/nav/navnode.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

class NavTest : public EntityTest<>
{
protected:
	// The world's map text (after "tmap 1"): a floor 2048 units square whose
	// top is z 0 by default.
	virtual const char *Map() const { return "box -1024 -1024 -64 1024 1024 0\n"; }

	void SetUp() override
	{
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_flCurTime = 10.0f;
		globals.m_nMaxClients = 2;
		globals.m_pszMapName = "nav_fixture";
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_Files.AddFile("NavPlace.db", "Bridge\nBridgeEast\nBunker\n");
		m_Files.AddFile("maps/nav_fixture.bsp", "a map of 19 bytes.\n", "GAME");
		m_World = std::make_unique<CTestWorld>(Map());
		ASSERT_EQ(m_World->Problems(), 0);
		// The host numbers the world 1 and brush model *n n + 1: the engine's
		// model records follow the same order.
		for (int n = 0; n < m_World->World().GetBrushModelLimit(); ++n)
		{
			const EngineModel *model = m_World->World().GetBrushModel(n);
			m_Engine.AddModel(("*" + std::to_string(n)).c_str(), MODEL_TYPE_BRUSH,
				model ? model->m_vecMins : Vector(0, 0, 0), model ? model->m_vecMaxs : Vector(0, 0, 0));
		}
		ASSERT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
		// Generation shows its progress through "VGUIMenu".
		m_pSavedRegistry = g_pUserMessageRegistry;
		g_pUserMessageRegistry = &m_Registry;
		RegisterUserMessages();
		m_pSavedMesh = g_pNavMesh;
		m_pMesh = new CNavMesh;
		g_pNavMesh = m_pMesh;
	}

	void TearDown() override
	{
		delete m_pMesh;
		g_pNavMesh = m_pSavedMesh;
		m_Context.RemoveEntities();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		ExpectNoLeftovers();
		m_World.reset();
		g_pUserMessageRegistry = m_pSavedRegistry;
		g_pFullFileSystem = m_pSavedFiles;
		m_Engine.Globals().m_pszMapName = nullptr;
	}

	CNavMesh &Mesh() { return *m_pMesh; }

	// An area over the rectangle at the heights of the two corners (the
	// two-corner constructor), appended to the list and entered in the mesh
	// (a grid of the floor's size is made first).
	CNavArea *AddArea(const Vector &corner, const Vector &otherCorner)
	{
		if (!Mesh().HasGrid())
			Mesh().AllocateGrid(-1024.0f, 1024.0f, -1024.0f, 1024.0f);
		CNavArea *area = new CNavArea(corner, otherCorner);
		g_NavAreaList.AddToTail(area);
		Mesh().AddNavArea(area);
		return area;
	}
	// A flat area at height z.
	CNavArea *AddFlatArea(float x0, float y0, float x1, float y1, float z = 0.0f)
	{
		return AddArea(Vector(x0, y0, z), Vector(x1, y1, z));
	}

	// The brush entity of that class whose brushes are brush model *n of the
	// map, standing where the map put them.
	template <class T = CBaseEntity>
	T *MakeBrush(const char *classname, int brushModel)
	{
		T *entity = Make<T>(classname);
		const EngineModel *model = m_World->World().GetBrushModel(brushModel);
		entity->StoreModelIndex(brushModel + 1);
		entity->CollisionProp()->SetSolidKind(SOLID_BSP);
		entity->SetCollisionBounds(model->m_vecMins, model->m_vecMaxs);
		entity->AssignLocalOrigin(Vector(0.0f, 0.0f, 0.0f));
		g_DirtySpatialPartitionEntityList.ProcessDirtyEntries();
		return entity;
	}

	// Runs a navigation console command from the server console (or, with a
	// client index, from that client); what it printed.
	std::string Nav(const std::vector<std::string> &words, int clientIndex = 0)
	{
		g_ServerGameClients.SetCommandSourceClient(clientIndex - 1);
		const std::string text = RunCommand(words);
		g_ServerGameClients.SetCommandSourceClient(-1);
		return text;
	}

	CMemoryFileSystem m_Files;
	std::unique_ptr<CTestWorld> m_World;
	CNavMesh *m_pMesh = nullptr;

private:
	CUserMessages m_Registry;
	CUserMessages *m_pSavedRegistry = nullptr;
	IFileSystem *m_pSavedFiles = nullptr;
	CNavMesh *m_pSavedMesh = nullptr;
};

// Sets a console variable for the life of the object.
class ScopedNavVar
{
public:
	ScopedNavVar(ConVar &var, const char *value) : m_Var(var), m_Old(var.GetString()) { m_Var.SetStringValue(value); }
	~ScopedNavVar() { m_Var.SetStringValue(m_Old.c_str()); }
	ScopedNavVar(const ScopedNavVar &) = delete;
	ScopedNavVar &operator=(const ScopedNavVar &) = delete;

private:
	ConVar &m_Var;
	std::string m_Old;
};
