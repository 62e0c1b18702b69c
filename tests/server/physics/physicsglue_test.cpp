// Solid descriptions from collision text, and the world's objects built from
// its collision data on the host's physics engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/contents.h"
#include "entitytest.h"
#include "host/physics.h"
#include "host/physicscollision.h"
#include "host/physicssurfaceprops.h"
#include "server/core/engineinterfaces.h"
#include "server/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "spewcapture.h"
#include "tier1/strtools.h"

namespace
{
// Collision data made by hand: boxes as parts, and the text.
struct CollideSetFixture
{
	CollideSetFixture(std::vector<CPhysCollide> boxes, std::string text) : m_Parts(std::move(boxes)), m_Text(std::move(text))
	{
		for (size_t i = 0; i < m_Parts.size(); ++i)
		{
			m_Parts[i].SetCollideIndex(static_cast<int>(i));
			m_List.push_back(&m_Parts[i]);
		}
		m_Set = PhysCollideSet{static_cast<int>(m_List.size()), m_List.data(), m_Text.c_str()};
	}
	std::vector<CPhysCollide> m_Parts;
	std::vector<const CPhysCollide *> m_List;
	std::string m_Text;
	PhysCollideSet m_Set;
};

CPhysCollide Box(float low, float high)
{
	return CPhysCollide(Vector(low, low, low), Vector(high, high, high));
}

class PhysicsGlueTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_pSavedCollision = g_pCollisionModels;
		g_pCollisionModels = &m_Collision;
		m_Props.ParseSurfaceData("test", "\"default\" { \"density\" \"2000\" }\n"
										 "\"concrete\" { \"density\" \"2400\" }\n"
										 "\"water\" { \"density\" \"1000\" }\n");
		g_pSurfaceProps = &m_Props;
	}
	void TearDown() override
	{
		g_pPhysicsEnvironment = nullptr;
		g_pSurfaceProps = nullptr;
		g_pCollisionModels = m_pSavedCollision;
		EntityTest::TearDown();
	}

	CPhysicsCollision m_Collision;
	CPhysicsSurfaceProps m_Props;
	IPhysicsCollision *m_pSavedCollision = nullptr;
};
} // namespace

TEST_F(PhysicsGlueTest, SolidsAreFoundByIndexWithTheirContents)
{
	CollideSetFixture collide({Box(-1, 1), Box(-2, 2), Box(-3, 3)},
		"editparams { \"index\" \"9\" }\n"
		"solid { \"index\" \"2\" \"mass\" \"30\" \"surfaceprop\" \"metal\" \"contents\" \"8\" }\n"
		"solid { \"index\" \"0\" \"mass\" \"10\" }\n"
		"solid { \"index\" \"1\" \"damping\" \"0.5\" \"contents\" \"33\" }\n");
	CBaseEntity *entity = Make<CBaseEntity>("info_target", "crate");
	entity->m_ModelName = MakePooledString("models/crate.mdl");
	PhysSolid solid;

	struct Case
	{
		int index;
		bool found;
		float mass;
		int contents;
	};
	for (const Case &c : {Case{-1, true, 30.0f, 8}, Case{2, true, 30.0f, 8}, Case{1, true, 1.0f, 33},
			 Case{0, true, 10.0f, 1}})
	{
		EXPECT_EQ(PhysParseSolidFromCollide(solid, entity, &collide.m_Set, c.index), c.found) << c.index;
		EXPECT_EQ(solid.params.mass, c.mass) << c.index;
		EXPECT_EQ(g_SolidSetup.m_nContents, c.contents) << c.index;
		EXPECT_EQ(solid.params.pGameData, entity);
		EXPECT_STREQ(solid.params.pName, "models/crate.mdl");
		EXPECT_TRUE(solid.params.enableCollisions);
	}
	EXPECT_EQ(solid.index, 0);
	EXPECT_FLOAT_EQ(solid.params.damping, PhysDefaultObjectParams.damping) << "block 0 sets no damping";

	// An index no block has: false, and the default record.
	solid.params.mass = 99.0f;
	EXPECT_FALSE(PhysParseSolidFromCollide(solid, entity, &collide.m_Set, 5));
	EXPECT_EQ(solid.params.mass, PhysDefaultObjectParams.mass);
	EXPECT_EQ(solid.index, 0);
	EXPECT_EQ(solid.surfaceprop[0], '\0');
	EXPECT_FALSE(PhysParseSolidFromCollide(solid, nullptr, nullptr, -1)) << "no collision data";
	EXPECT_STREQ(solid.params.pName, "");
}

TEST_F(PhysicsGlueTest, TheWorldGetsAnObjectPerPartAFluidAndItsMaterialTable)
{
	CPhysicsEnvironment environment(&m_Props);
	g_pPhysicsEnvironment = &environment;
	CollideSetFixture collide({Box(-64, 0), Box(0, 16), Box(16, 32), Box(32, 64)},
		"solid { \"index\" \"0\" \"contents\" \"1\" }\n"
		"solid { \"index\" \"1\" \"contents\" \"8\" }\n"
		"solid { \"index\" \"1\" \"contents\" \"8\" }\n"       // named twice: made once
		"virtualterrain { }\n"
		"solid { \"index\" \"7\" }\n"                          // no such part
		"fluid { \"index\" \"3\" \"surfaceprop\" \"water\" \"contents\" \"32\" \"surfaceplane\" \"0 0 2 128\" }\n"
		"fluid { \"index\" \"0\" }\n"                          // part 0 is never a fluid
		"materialtable { \"0\" \"1\" \"5\" \"2\" \"200\" \"3\" }\n");
	CBaseEntity *world = Make<CBaseEntity>("info_target", "world");
	IPhysicsObject *first = PhysCreateWorldObjects(world, &collide.m_Set, PhysDefaultObjectParams);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(environment.GetObjectCount(), 3) << "parts 0, 1 and the fluid's part 3";
	EXPECT_EQ(environment.GetObject(0), first);
	for (int i = 0; i < environment.GetObjectCount(); ++i)
	{
		const CPhysicsObject *object = environment.GetObject(i);
		EXPECT_TRUE(object->IsStatic());
		EXPECT_EQ(object->GetGameData(), world);
		EXPECT_TRUE(object->GetCallbackFlags() & 0x0200);
	}
	EXPECT_EQ(first->GetContents(), 1u);
	EXPECT_EQ(environment.GetObject(1)->GetContents(), 8u);
	EXPECT_STREQ(environment.GetObject(1)->GetName(), "world");
	EXPECT_EQ(environment.GetObject(1)->GetMaterialIndex(), m_Props.GetSurfaceIndex("default"));

	const CPhysicsObject *water = environment.GetObject(2);
	EXPECT_TRUE(water->IsFluid());
	EXPECT_STREQ(water->GetName(), "fluid");
	EXPECT_EQ(water->GetMaterialIndex(), m_Props.GetSurfaceIndex("water"));
	ASSERT_EQ(environment.GetFluidCount(), 1);
	Vector normal;
	float dist = 0.0f;
	water->m_pFluid->GetSurfacePlane(&normal, &dist);
	EXPECT_EQ(normal, Vector(0.0f, 0.0f, 1.0f));
	EXPECT_FLOAT_EQ(dist, 64.0f) << "the plane's normal is made unit";
	EXPECT_EQ(water->m_pFluid->GetContents(), CONTENTS_WATER);
	EXPECT_EQ(water->m_pFluid->GetGameData(), world);
	EXPECT_FLOAT_EQ(water->m_pFluid->GetDensity(), 1000.0f);

	EXPECT_EQ(m_Props.GetWorldMaterialIndex(0), 1);
	EXPECT_EQ(m_Props.GetWorldMaterialIndex(5), 2);
	EXPECT_EQ(m_Props.GetWorldMaterialIndex(1), 0) << "slots not named are cleared";
	EXPECT_EQ(m_Props.GetWorldMaterialIndex(127), 0);

	EXPECT_EQ(PhysCreateWorldObjects(world, nullptr, PhysDefaultObjectParams), nullptr);
}

TEST_F(PhysicsGlueTest, SpheresTakeTheSolidsSurfaceAndTheEntity)
{
	PhysSolid solid;
	PhysInitDefaultBoxSolid(solid);
	V_CopyString(solid.surfaceprop, "concrete", sizeof(solid.surfaceprop));
	CBaseEntity *entity = Make<CBaseEntity>("info_target", "ball");
	EXPECT_EQ(PhysCreateSphereObject(entity, 4.0f, Vector(0.0f, 0.0f, 0.0f), solid), nullptr) << "no environment";
	CPhysicsEnvironment environment(&m_Props);
	g_pPhysicsEnvironment = &environment;
	IPhysicsObject *ball = PhysCreateSphereObject(entity, 4.0f, Vector(0.0f, 0.0f, 32.0f), solid);
	ASSERT_NE(ball, nullptr);
	EXPECT_EQ(ball->GetSphereRadius(), 4.0f);
	EXPECT_EQ(ball->GetGameData(), entity);
	EXPECT_EQ(ball->GetMaterialIndex(), m_Props.GetSurfaceIndex("concrete"));
	EXPECT_EQ(ball->GetMass(), 85.0f);
	EXPECT_FALSE(ball->IsStatic());
}

TEST_F(PhysicsGlueTest, DestroyingAnObjectRemovesItsCollisionPairs)
{
	CPhysicsEnvironment environment(&m_Props);
	g_pPhysicsEnvironment = &environment;
	CPhysicsObjectPairHash pairs;
	IPhysicsObjectPairHash *savedPairs = g_pEntityPairHash;
	g_pEntityPairHash = &pairs;
	CBaseEntity *crate = Make<CBaseEntity>("info_target", "crate");
	CBaseEntity *other = Make<CBaseEntity>("info_target", "other");
	IPhysicsObject *box = PhysCreateAxisBoxObject(crate, Vector(-8, -8, -8), Vector(8, 8, 8), Vector(0, 0, 0), false);
	ASSERT_NE(box, nullptr);
	pairs.AddObjectPair(box, other);
	pairs.AddObjectPair(crate, other);

	PhysDestroyObject(box, crate);
	EXPECT_FALSE(pairs.IsObjectInHash(box));
	EXPECT_TRUE(pairs.IsObjectPairInHash(crate, other)) << "an entity that stays keeps its pairs";

	crate->AddEngineFlags(EFL_KILLME);
	PhysDestroyObject(nullptr, crate);
	EXPECT_FALSE(pairs.IsObjectInHash(crate)) << "an entity marked for removal loses its pairs";
	crate->RemoveEngineFlags(EFL_KILLME);
	g_pEntityPairHash = savedPairs;
}
