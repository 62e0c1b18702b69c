// The world of the prop tests: the prop-data file, studio models with key
// text and collision data (a box part, "solid" and "break" blocks), the
// host's key parser and surface properties, and the contact-free stand-in
// physics. Entities made by factories (break pieces) are removed with the
// rest at the end.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "entitytest.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "memoryfilesystem.h"
#include "recordingtempents.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "explosiontest.h"
#include "game_shared/physics/breakpieces.h"
#include "server/physics/gamegibmanager.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicsprop.h"
#include "game_shared/physics/propdata.h"
#include "standinphysics.h"
#include "testmodels.h"
#include "tier1/appsystems.h"
#include "vstdlib/random.h"

namespace proptest
{
inline const char kPropData[] = R"(
"PropData"
{
	"Wooden.Small" { "dmg.bullets" "0.5" "health" "40" "breakable_model" "WoodChunks" "breakable_count" "2" }
	"BreakableModels"
	{
		"WoodChunks" { "models/wood/board.mdl" "1" }
	}
}
)";

// A model's collision data: one box part and the text.
struct CollideData
{
	CollideData(const Vector &mins, const Vector &maxs, const std::string &text)
		: part(mins, maxs), text(text)
	{
		list = &part;
		set = PhysCollideSet{1, &list, this->text.c_str()};
	}
	CPhysCollide part;
	const CPhysCollide *list;
	std::string text;
	PhysCollideSet set;
};

class PropTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Files.AddFile("scripts/propdata.txt", kPropData, "GAME");
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_pSavedRandom = random_stream;
		m_Random.SetSeed(7);
		random_stream = &m_Random;
		m_pSavedCollision = g_pCollisionModels;
		g_pCollisionModels = &m_Collision;
		m_SurfaceProps.ParseSurfaceData("test", "\"default\" { } \"wood\" { \"density\" \"700\" }");
		g_pSurfaceProps = &m_SurfaceProps;
		g_pPhysicsEnvironment = &m_Physics;
		// The chunk model first: loading the prop data precaches it.
		AddModel("models/wood/board.mdl", "prop_data { health 1 }", Vector(-8, -2, -1), Vector(8, 2, 1));
		g_PropDataSystem.OnLevelLoadBeforeEntities();
		ResetBreakPieceFrameCounter();
		TakeExplosions();
		m_Engine.Globals().m_nTickCount = 100;
		m_Engine.Globals().m_nFrameCount = 100;
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_nMaxClients = 1;
	}
	void TearDown() override
	{
		m_Context.RemoveListedEntities();
		ExpectNoLeftovers();
		EXPECT_EQ(ActiveGibCount(), 0) << "every gib counted is uncounted when it goes";
		g_BreakModelsPrecachedSystem.OnLevelUnloadAfterEntities();
		g_PropDataSystem.OnLevelUnloadAfterEntities();
		g_pPhysicsEnvironment = nullptr;
		g_pSurfaceProps = nullptr;
		g_pCollisionModels = m_pSavedCollision;
		random_stream = m_pSavedRandom;
		g_pFullFileSystem = m_pSavedFiles;
	}

	// A studio model with key text and collision text (a box part).
	int AddModel(const char *path, const char *keyValues, const Vector &mins, const Vector &maxs,
		const std::string &collisionText = "solid { \"index\" \"0\" \"mass\" \"20\" }")
	{
		MdlModel model = testmodels::OneBoneModel(path);
		model.keyValues = keyValues;
		model.boxMin = mins;
		model.boxMax = maxs;
		const int index = m_Models.Add(path, model);
		EXPECT_GT(index, 0) << path;
		m_Collide.emplace_back(mins, maxs, collisionText);
		m_Engine.SetCollisionModelSet(index, &m_Collide.back().set);
		return index;
	}

	// A spawned prop of the class and model.
	template <class T = CPhysicsProp>
	T *SpawnProp(const char *model, const char *classname = "prop_physics",
		const std::vector<std::pair<const char *, const char *>> &keys = {})
	{
		CBaseEntity *entity = CreateEntityByName(classname);
		EXPECT_NE(entity, nullptr);
		entity->ApplyKeyValue("model", model);
		for (const auto &key : keys)
			entity->ApplyKeyValue(key.first, key.second);
		RunEntitySpawn(entity);
		return dynamic_cast<T *>(entity);
	}

	// The live entities of a class.
	int CountClass(const char *classname)
	{
		int count = 0;
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			if (!entity->IsMarkedForDeletion() && !strcmp(entity->GetClassname(), classname))
				++count;
		return count;
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	CUniformRandomStream m_Random;
	IUniformRandomStream *m_pSavedRandom = nullptr;
	CPhysicsCollision m_Collision;
	IPhysicsCollision *m_pSavedCollision = nullptr;
	CPhysicsSurfaceProps m_SurfaceProps;
	CStandInPhysicsEnvironment m_Physics;
	CTestModels m_Models{m_Engine};
	std::list<CollideData> m_Collide;
	CRecordingTempEnts m_TempEnts;
};
} // namespace proptest
