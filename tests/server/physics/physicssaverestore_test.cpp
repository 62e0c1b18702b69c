// The "Physics" block: physics fields of saved entities are written by kind
// and entity index, a box object comes back as its box and a sphere as its
// sphere (under the shape fields' names of today and of older saves), another
// version of the block leaves every physics field empty, and an entity that
// wants no physics saved builds its physics anew.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "entitytest.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "savedlevelbuffer.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/save/datadesc.h"
#include "game_shared/save/entitysaverestore.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/physicssaverestore.h"

namespace
{
// The level's environment, recording the kinds it is asked to save.
class CSaveRecordingEnvironment final : public IPhysicsEnvironment
{
public:
	explicit CSaveRecordingEnvironment(CPhysicsEnvironment &inner) : m_Inner(inner) {}
	void SetGravity(const Vector &gravity) override { m_Inner.SetGravity(gravity); }
	void GetGravity(Vector *gravity) const override { m_Inner.GetGravity(gravity); }
	void SetSimulationTimestep(float step) override { m_Inner.SetSimulationTimestep(step); }
	float GetSimulationTimestep() const override { return m_Inner.GetSimulationTimestep(); }
	void Simulate(float dt) override { m_Inner.Simulate(dt); }
	bool IsInSimulation() const override { return m_Inner.IsInSimulation(); }
	IPhysicsObject *CreatePolyObject(const CPhysCollide *model, int material, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params) override
	{
		return m_Inner.CreatePolyObject(model, material, origin, angles, params);
	}
	IPhysicsObject *CreatePolyObjectStatic(const CPhysCollide *model, int material, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params) override
	{
		return m_Inner.CreatePolyObjectStatic(model, material, origin, angles, params);
	}
	IPhysicsObject *CreateSphereObject(float radius, int material, const Vector &origin, const QAngle &angles,
		PhysObjectParams *params, bool isStatic) override
	{
		return m_Inner.CreateSphereObject(radius, material, origin, angles, params, isStatic);
	}
	void DestroyObject(IPhysicsObject *object) override { m_Inner.DestroyObject(object); }
	int GetActiveObjectCount() const override { return m_Inner.GetActiveObjectCount(); }
	void GetActiveObjects(IPhysicsObject **list) const override { m_Inner.GetActiveObjects(list); }
	int SaveObject(const void *object, int kind, unsigned char *buffer, int size) const override
	{
		m_SavedKinds.push_back(kind);
		return m_Inner.SaveObject(object, kind, buffer, size);
	}
	void PreRestore(int count, void *const *oldObjects, void *const *newObjects) override
	{
		m_Inner.PreRestore(count, oldObjects, newObjects);
	}
	void *RestoreObject(int kind, const unsigned char *record, int size, const PhysRestoreObjectParams &params) override
	{
		return m_Inner.RestoreObject(kind, record, size, params);
	}
	void PostRestore() override { m_Inner.PostRestore(); }

	CPhysicsEnvironment &m_Inner;
	mutable std::vector<int> m_SavedKinds;
};

class CPhysSaveProbe : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();
	bool WantsPhysicsSaved() override { return m_bWantsSaved; }
	bool BuildPhysicsObject() override
	{
		++m_nBuilds;
		return false;
	}

	void *m_pSpring = nullptr;
	void *m_pConstraint = nullptr;
	bool m_bWantsSaved = true;
	int m_nBuilds = 0;
};
} // namespace

BEGIN_DATADESC(CPhysSaveProbe)
	DEFINE_CUSTOM_FIELD(m_pSpring, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSSPRING)),
	DEFINE_CUSTOM_FIELD(m_pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_bWantsSaved, FIELD_BOOLEAN),
END_DATADESC()

namespace
{
// The shape fields' names, each with the name saves made before carry.
const std::vector<std::pair<const char *, const char *>> kShapeNamesBefore = {
	{"bbox.mins", "bboxMins"}, {"bbox.maxs", "bboxMaxs"}, {"sphere.radius", "sphereRadius"}};

REGISTER_ENTITY_FACTORY(test_phys_save_probe, CPhysSaveProbe);

class PhysicsSaveRestoreTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_pszMapName = "map_one";
		m_pSavedCollision = g_pCollisionModels;
		g_pCollisionModels = &m_Collision;
		g_pPhysicsEngine = &m_Physics;
		g_pPhysicsEnvironment = &m_Environment;
		m_pBuffer = InitSaveRestoreBuffer(65536);
		strcpy(m_pBuffer->m_GameInfo.szCurrentMapName, "map_one");
		m_Set.AddBlockHandler(GetEntitySaveRestoreBlockHandler());
		m_Set.AddBlockHandler(GetPhysSaveRestoreBlockHandler());
	}
	void TearDown() override
	{
		m_Context.RemoveListedEntities();
		if (m_pBuffer->m_GameInfo.pTable)
			m_Engine.SaveFreeMemory(m_pBuffer->m_GameInfo.pTable);
		m_pBuffer->m_GameInfo.pTable = nullptr;
		FreeSaveRestoreBuffer(m_pBuffer);
		g_pPhysSaveRestoreManager->ForgetAllModels();
		g_pPhysicsEnvironment = nullptr;
		g_pPhysicsEngine = nullptr;
		g_pCollisionModels = m_pSavedCollision;
		EntityTest::TearDown();
	}

	CPhysSaveProbe *MakeProbe(const char *name) { return Make<CPhysSaveProbe>("test_phys_save_probe", name); }

	void GiveBox(CPhysSaveProbe *probe, const Vector &mins, const Vector &maxs)
	{
		probe->AssignPhysicsObject(
			PhysCreateBoxObject(probe, mins, maxs, Vector(10.0f, 20.0f, 30.0f), QAngle(0.0f, 45.0f, 0.0f), false));
	}

	void GiveSphere(CPhysSaveProbe *probe, float radius)
	{
		PhysSolid solid;
		PhysInitDefaultBoxSolid(solid);
		probe->AssignPhysicsObject(PhysCreateSphereObject(probe, radius, Vector(-10.0f, 0.0f, 30.0f), solid));
	}

	// Saves the level, removes every entity and reads it back; headers of the
	// physics block replaced by the version given (0: as saved); the names of
	// the saved symbols renamed (first to second) in what is read, as an older
	// save would have named them.
	void SaveAndRestore(int16 physicsVersion = 0,
		const std::vector<std::pair<const char *, const char *>> &renamedSymbols = {})
	{
		auto otherVersion = [physicsVersion] {
			// Another block version, read as the header.
			CSaveRestoreBuffer *other = InitSaveRestoreBuffer(256);
			{
				CSave save(other);
				save.WriteShort(&physicsVersion);
			}
			other->SetPosition(0);
			CRestore restore(other);
			GetPhysSaveRestoreBlockHandler()->ReadRestoreHeaders(&restore);
			FreeSaveRestoreBuffer(other);
		};
		EXPECT_TRUE(SaveAndRestoreLevel(
			m_Set, m_pBuffer, [this] { m_Context.RemoveListedEntities(); },
			physicsVersion ? std::function<void()>(otherVersion) : nullptr, renamedSymbols))
			<< "a renamed symbol is not among the saved names";
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			m_Context.Track(entity);
	}

	// A box and a sphere, saved and read back (the save's symbols renamed as
	// given); both come back with their shapes.
	void SaveAndRestoreBoxAndSphere(const std::vector<std::pair<const char *, const char *>> &renamedSymbols = {})
	{
		GiveBox(MakeProbe("crate"), Vector(-4.0f, -5.0f, -6.0f), Vector(4.0f, 5.0f, 6.0f));
		GiveSphere(MakeProbe("ball"), 12.0f);
		SaveAndRestore(0, renamedSymbols);
		ASSERT_NE(Named("crate"), nullptr);
		const IPhysicsObject *box = Named("crate")->PhysicsObject();
		EXPECT_NE(box, nullptr) << "the box object was made again";
		if (box)
		{
			EXPECT_EQ(box->GetCollisionModel()->Mins(), Vector(-4.0f, -5.0f, -6.0f));
			EXPECT_EQ(box->GetCollisionModel()->Maxs(), Vector(4.0f, 5.0f, 6.0f));
		}
		ASSERT_NE(Named("ball"), nullptr);
		const IPhysicsObject *sphere = Named("ball")->PhysicsObject();
		EXPECT_NE(sphere, nullptr) << "the sphere object was made again";
		if (sphere)
		{
			EXPECT_EQ(sphere->GetSphereRadius(), 12.0f);
			EXPECT_EQ(sphere->GetGameData(), Named("ball"));
		}
	}

	// The names the last save wrote.
	std::set<std::string> SavedSymbols() const
	{
		std::set<std::string> names;
		for (int i = 0; i < m_pBuffer->m_nSymbolCount; ++i)
		{
			if (m_pBuffer->m_pSymbols[i])
				names.insert(m_pBuffer->m_pSymbols[i]);
		}
		return names;
	}

	CPhysSaveProbe *Named(const char *name)
	{
		return static_cast<CPhysSaveProbe *>(gEntList.FindEntityNamed(nullptr, name));
	}

	CPhysics m_Physics;
	CPhysicsCollision m_Collision;
	CPhysicsEnvironment m_Bullet;
	CSaveRecordingEnvironment m_Environment{m_Bullet};
	CSaveRestoreBlockSet m_Set{"PhysicsTest"};
	CSaveRestoreBuffer *m_pBuffer = nullptr;
	IPhysicsCollision *m_pSavedCollision = nullptr;
	int m_nDummy[2] = {0, 0};
};
} // namespace

TEST_F(PhysicsSaveRestoreTest, KindsAreWrittenInOrderAndABoxComesBackAsItsBox)
{
	// The constraint's entity is written first; its record still follows the
	// physics objects and the spring.
	CPhysSaveProbe *joint = MakeProbe("joint");
	joint->m_pConstraint = &m_nDummy[0];
	CPhysSaveProbe *crate = MakeProbe("crate");
	GiveBox(crate, Vector(-4.0f, -5.0f, -6.0f), Vector(4.0f, 5.0f, 6.0f));
	crate->m_pSpring = &m_nDummy[1];
	CPhysSaveProbe *barrel = MakeProbe("barrel");
	GiveBox(barrel, Vector(-8.0f, -8.0f, -16.0f), Vector(8.0f, 8.0f, 16.0f));
	const int objectsBefore = m_Bullet.GetObjectCount();
	ASSERT_EQ(objectsBefore, 2);

	SaveAndRestore();
	EXPECT_EQ(m_Environment.m_SavedKinds, (std::vector<int>{1, 1, 3, 5}));
	CPhysSaveProbe *restored = Named("crate");
	ASSERT_NE(restored, nullptr);
	IPhysicsObject *object = restored->PhysicsObject();
	ASSERT_NE(object, nullptr) << "the box object was made again";
	EXPECT_EQ(object->GetCollisionModel()->Mins(), Vector(-4.0f, -5.0f, -6.0f));
	EXPECT_EQ(object->GetCollisionModel()->Maxs(), Vector(4.0f, 5.0f, 6.0f));
	EXPECT_EQ(object->GetGameData(), restored);
	Vector origin;
	QAngle angles;
	object->GetPosition(&origin, &angles);
	EXPECT_NEAR(origin.x, 10.0f, 1e-3f);
	EXPECT_NEAR(angles.y, 45.0f, 1e-2f);
	ASSERT_NE(Named("barrel")->PhysicsObject(), nullptr);
	// The engine makes no springs or constraints: those fields stay empty.
	EXPECT_EQ(restored->m_pSpring, nullptr);
	EXPECT_EQ(Named("joint")->m_pConstraint, nullptr);
}

// A destroyed box's memory may hold the next box: the next box's own size
// is what a save writes.
TEST_F(PhysicsSaveRestoreTest, ABoxWhereAForgottenBoxWasSavesItsOwnSize)
{
	CPhysSaveProbe *crate = MakeProbe("crate");
	GiveBox(crate, Vector(-8.0f, -8.0f, 0.0f), Vector(8.0f, 8.0f, 16.0f));
	IPhysicsObject *object = crate->PhysicsObject();
	ASSERT_NE(object, nullptr);
	const CPhysCollide *collide = object->GetCollisionModel();
	// What destroying the object tells the manager, then what a new box made
	// at the same address tells it.
	g_pPhysSaveRestoreManager->ForgetModel(object);
	g_pPhysSaveRestoreManager->NoteBoundingBox(Vector(-4.0f, -5.0f, -6.0f), Vector(4.0f, 5.0f, 6.0f), collide);
	g_pPhysSaveRestoreManager->AssociateModelCollide(object, collide);
	SaveAndRestore();
	ASSERT_NE(Named("crate"), nullptr);
	const IPhysicsObject *restored = Named("crate")->PhysicsObject();
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->GetCollisionModel()->Mins(), Vector(-4.0f, -5.0f, -6.0f));
	EXPECT_EQ(restored->GetCollisionModel()->Maxs(), Vector(4.0f, 5.0f, 6.0f));
}

TEST_F(PhysicsSaveRestoreTest, AnotherVersionLeavesEveryPhysicsFieldEmpty)
{
	CPhysSaveProbe *crate = MakeProbe("crate");
	GiveBox(crate, Vector(-4.0f, -4.0f, -4.0f), Vector(4.0f, 4.0f, 4.0f));
	SaveAndRestore(4);
	ASSERT_NE(Named("crate"), nullptr);
	EXPECT_EQ(Named("crate")->PhysicsObject(), nullptr);
	EXPECT_EQ(m_Bullet.GetObjectCount(), 0);
}

TEST_F(PhysicsSaveRestoreTest, AnEntityThatSavesNoPhysicsBuildsItAnew)
{
	CPhysSaveProbe *crate = MakeProbe("crate");
	GiveBox(crate, Vector(-4.0f, -4.0f, -4.0f), Vector(4.0f, 4.0f, 4.0f));
	crate->m_bWantsSaved = false;
	SaveAndRestore();
	ASSERT_NE(Named("crate"), nullptr);
	EXPECT_EQ(Named("crate")->m_nBuilds, 1);
	EXPECT_EQ(Named("crate")->PhysicsObject(), nullptr);
}

TEST_F(PhysicsSaveRestoreTest, ShapesAreSavedUnderTheirDottedNames)
{
	SaveAndRestoreBoxAndSphere();
	const std::set<std::string> saved = SavedSymbols();
	for (const auto &[name, oldName] : kShapeNamesBefore)
	{
		EXPECT_EQ(saved.count(name), 1u) << name;
		EXPECT_EQ(saved.count(oldName), 0u) << oldName;
	}
}

TEST_F(PhysicsSaveRestoreTest, ASaveWithTheOlderShapeNamesStillLoads)
{
	SaveAndRestoreBoxAndSphere(kShapeNamesBefore);
}
