// The fixture of the vehicle tests: the host's physics (HostPhysicsEntityTest)
// with the game's vehicle scripts in a memory file system, the host's
// collision text parser, and the test car ("models/vehicles/test_car.mdl")
// and the buggy ("models/buggy.mdl", with entry and exit animations) read
// from their model files, both with one 72 x 128 x 30 collision box.
//
//   class MyVehicleTest : public VehicleTest {};
//   TEST_F(MyVehicleTest, Drives) { CPropVehicle *car = SpawnVehicle<CPropVehicle>("prop_vehicle"); ... }
#pragma once

#include <string>

#include "hostphysicsentitytest.h"
#include "host/physics/physicscollision.h"
#include "memoryfilesystem.h"
#include "server/core/engineinterfaces.h"
#include "testmodels.h"
#include "testpaths.h"
#include "tier1/appsystems.h"

class VehicleTest : public HostPhysicsEntityTest
{
protected:
	static constexpr const char *kCarModel = "models/vehicles/test_car.mdl";
	static constexpr const char *kCarScript = "scripts/vehicles/test_car.txt";
	static constexpr const char *kBuggyModel = "models/buggy.mdl";
	static constexpr const char *kBuggyScript = "scripts/vehicles/jeep_test.txt";

	void SetUp() override
	{
		HostPhysicsEntityTest::SetUp();
		m_Engine.Globals().m_flFrameTime = 0.015f;
		for (const char *script : {kCarScript, kBuggyScript})
			ASSERT_TRUE(m_Files.AddFileFromDisk(script, std::string(ZYR_SOURCE_DIR) + "/game/" + script, "GAME"));
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_pSavedCollision = g_pCollisionModels;
		g_pCollisionModels = &m_Collision;
		AddModel(kCarModel, "models/vehicles/test_car.tmdl");
		AddModel(kBuggyModel, "models/buggy.tmdl");
	}
	void TearDown() override
	{
		HostPhysicsEntityTest::TearDown();
		g_pFullFileSystem = m_pSavedFiles;
		g_pCollisionModels = m_pSavedCollision;
	}

	// Reads the model's text file (under game/), lets the test change it,
	// and registers it with the car's collision box.
	template <class Edit = void (*)(MdlModel &)>
	void AddModel(const char *path, const char *textFile, Edit edit = [](MdlModel &) {})
	{
		MdlModel model;
		std::string error;
		ASSERT_TRUE(testmodels::ModelFromTextFile(std::string(ZYR_SOURCE_DIR) + "/game/" + textFile, model, error))
			<< error;
		model.name = path;
		edit(model);
		const int index = m_Models.Add(path, model, &error);
		ASSERT_GT(index, 0) << error;
		m_Engine.SetCollisionModelSet(index, &m_Set);
	}

	// A vehicle of the class at the origin, spawned.
	template <class T>
	T *SpawnVehicle(const char *classname, const char *model = kCarModel, const char *script = kCarScript,
		const char *name = "car")
	{
		T *car = Make<T>(classname, name);
		car->ApplyKeyValue("model", model);
		car->ApplyKeyValue("VehicleScript", script);
		car->SetAbsoluteOrigin(Vector(0, 0, 0));
		car->SpawnEntity();
		return car;
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	CPhysicsCollision m_Collision;
	IPhysicsCollision *m_pSavedCollision = nullptr;
	CTestModels m_Models{m_Engine};
	const CPhysCollide m_Body{Vector(-36, -64, 10), Vector(36, 64, 40)};
	const CPhysCollide *m_pParts = &m_Body;
	PhysCollideSet m_Set{1, &m_pParts, "solid { \"index\" \"0\" \"mass\" \"800\" }"};
};
