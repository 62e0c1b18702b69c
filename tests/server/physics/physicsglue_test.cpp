// Solid descriptions from collision text, and the world's objects built from
// its collision data on the host's physics engine.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/contents.h"
#include "entitytest.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/physicssaverestore.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "tier1/strtools.h"

namespace
{
// Collision data made by hand: boxes as parts, and the text.
struct CollideSetFixture
{
	// The set holds raw pointers into this object's own vectors and string, so a fixture must stay
	// where it was built. A copy's m_Set would still point into the source and dangle once that is
	// gone.
	CollideSetFixture(std::vector<CPhysCollide> boxes, std::string text) : m_Parts(std::move(boxes)), m_Text(std::move(text))
	{
		for (size_t i = 0; i < m_Parts.size(); ++i)
		{
			// A part's index is its position in the list, which is the number the text's "index"
			// keys refer to.
			m_Parts[i].SetCollideIndex(static_cast<int>(i));
			m_List.push_back(&m_Parts[i]);
		}
		// Filled in last, because m_List may move its storage while it grows and data() would then
		// be stale.
		m_Set = PhysCollideSet{static_cast<int>(m_List.size()), m_List.data(), m_Text.c_str()};
	}
	std::vector<CPhysCollide> m_Parts;
	std::vector<const CPhysCollide *> m_List;
	std::string m_Text;
	PhysCollideSet m_Set;
};

// A cube spanning low to high on all three axes, so Box(16, 32) is 16 units wide and not centred
// on the origin.
CPhysCollide Box(float low, float high)
{
	return CPhysCollide(Vector(low, low, low), Vector(high, high, high));
}

// Model information with collision data, brush contents and virtual
// terrain per model index.
class CGlueEngine : public CFakeEngine
{
public:
	// Null stands for a model without collision data; the tests reach that path with model index
	// 99, which is not in the map.
	const PhysCollideSet *GetCollisionModelSet(int modelIndex) override
	{
		auto found = m_Collide.find(modelIndex);
		return found == m_Collide.end() ? nullptr : found->second;
	}
	// The map's operator[] adds a zero entry for an unknown index, so a model without set contents
	// answers 0 instead of failing.
	int GetModelContents(int modelIndex) override { return m_Contents[modelIndex]; }
	const CPhysCollide *GetVirtualTerrainCollide(int modelIndex) override
	{
		auto found = m_Terrain.find(modelIndex);
		return found == m_Terrain.end() ? nullptr : found->second;
	}
	// The maps do not own what they point at: a test's collide set and terrain box must outlive
	// the calls that look them up.
	std::map<int, const PhysCollideSet *> m_Collide;
	std::map<int, int> m_Contents;
	std::map<int, const CPhysCollide *> m_Terrain;
};

// The host's collision service, with virtual terrain.
class CTerrainCollision final : public IPhysicsCollision
{
public:
	// The shape and text calls are passed on to a full host collision service, so results differ
	// from the plain service just in the two terrain answers below.
	void CollisionModelBounds(const CPhysCollide *model, const Vector &origin, const QAngle &angles, Vector *mins,
		Vector *maxs) override
	{
		m_Host.CollisionModelBounds(model, origin, angles, mins, maxs);
	}
	IVPhysicsKeyParser *VPhysicsKeyParserCreate(const char *text) override
	{
		return m_Host.VPhysicsKeyParserCreate(text);
	}
	void VPhysicsKeyParserDestroy(IVPhysicsKeyParser *parser) override { m_Host.VPhysicsKeyParserDestroy(parser); }
	// This answer lets the world builder make terrain objects; with the plain service the same
	// text yields none.
	bool SupportsVirtualTerrain() override { return true; }
	void OutputVirtualTerrainInfo() override { ++m_nReports; }
	CPhysicsCollision m_Host;
	int m_nReports = 0;
};

class PhysicsGlueTest : public EntityTest<CGlueEngine>
{
protected:
	void SetUp() override
	{
		// The collision service is a process-wide pointer, so the former one is kept here and put
		// back in TearDown for later tests.
		m_pSavedCollision = g_pCollisionModels;
		g_pCollisionModels = &m_Collision;
		// These names are the ones the tests' solids ask for. Expectations go through
		// GetSurfaceIndex, so they do not rely on the numbers the parser hands out.
		m_Props.ParseSurfaceData("test", "\"default\" { \"density\" \"2000\" }\n"
										 "\"concrete\" { \"density\" \"2400\" }\n"
										 "\"water\" { \"density\" \"1000\" }\n"
										 "\"flesh\" { \"density\" \"900\" }\n"
										 "\"metal\" { \"density\" \"2700\" }\n");
		g_pSurfaceProps = &m_Props;
	}
	void TearDown() override
	{
		// Objects the environments destroyed with them are still noted for
		// saved games: forget them, or a later object at the same address
		// would be taken for one of them.
		g_pPhysSaveRestoreManager->ForgetAllModels();
		// The environments are locals of the test bodies and are already destroyed here, so the
		// pointer must be dropped before the base fixture takes the entities down.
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
	// The blocks are deliberately out of order (2, 0, 1) and follow an editparams block with an
	// index of its own, so neither position nor a foreign "index" key may decide the match.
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
		// An index of -1 takes the first solid block in the text, here the one for part 2 with
		// mass 30 and contents 8. Block 1 names no mass and gets 1, and block 0 names no contents
		// and gets 1.
		int index;
		bool found;
		float mass;
		int contents;
	};
	for (const Case &c : {Case{-1, true, 30.0f, 8}, Case{2, true, 30.0f, 8}, Case{1, true, 1.0f, 33},
			 Case{0, true, 10.0f, 1}})
	{
		// One record is reused for all cases, so a value left over would show: the mass of 30 from
		// part 2 has to fall back to 1 for part 1.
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
	// The 99 written just before proves that a failed lookup resets the record instead of leaving
	// the caller's old values in it.
	EXPECT_FALSE(PhysParseSolidFromCollide(solid, entity, &collide.m_Set, 5));
	EXPECT_EQ(solid.params.mass, PhysDefaultObjectParams.mass);
	EXPECT_EQ(solid.index, 0);
	EXPECT_EQ(solid.surfaceprop[0], '\0');
	// Without an entity there is no model name to take, and the name becomes an empty string, not
	// null.
	EXPECT_FALSE(PhysParseSolidFromCollide(solid, nullptr, nullptr, -1)) << "no collision data";
	EXPECT_STREQ(solid.params.pName, "");
}

TEST_F(PhysicsGlueTest, TheWorldGetsAnObjectPerPartAFluidAndItsMaterialTable)
{
	CPhysicsEnvironment environment(&m_Props);
	g_pPhysicsEnvironment = &environment;
	// Four cubes, named in the text by position. Eight blocks follow but three objects result:
	// solids 0 and 1 and fluid 3. The virtualterrain block adds nothing because the plain
	// collision service does not support it.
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
	// The return value is the first object made, which is the solid for part 0 here.
	IPhysicsObject *first = PhysCreateWorldObjects(world, &collide.m_Set, PhysDefaultObjectParams);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(environment.GetObjectCount(), 3) << "parts 0, 1 and the fluid's part 3";
	EXPECT_EQ(environment.GetObject(0), first);
	for (int i = 0; i < environment.GetObjectCount(); ++i)
	{
		const CPhysicsObject *object = environment.GetObject(i);
		EXPECT_TRUE(object->IsStatic());
		EXPECT_EQ(object->GetGameData(), world);
		// The fluid carries this callback bit as well as the solids; the terrain test checks the
		// same bit on terrain objects.
		EXPECT_TRUE(object->GetCallbackFlags() & 0x0200);
	}
	EXPECT_EQ(first->GetContents(), 1u);
	EXPECT_EQ(environment.GetObject(1)->GetContents(), 8u);
	EXPECT_STREQ(environment.GetObject(1)->GetName(), "world");
	// The block names no surface, so the object falls back to "default".
	EXPECT_EQ(environment.GetObject(1)->GetMaterialIndex(), m_Props.GetSurfaceIndex("default"));

	const CPhysicsObject *water = environment.GetObject(2);
	EXPECT_TRUE(water->IsFluid());
	EXPECT_STREQ(water->GetName(), "fluid");
	EXPECT_EQ(water->GetMaterialIndex(), m_Props.GetSurfaceIndex("water"));
	ASSERT_EQ(environment.GetFluidCount(), 1);
	Vector normal;
	float dist = 0.0f;
	// The plane text "0 0 2 128" has a normal of length 2. Dividing all four numbers by 2 gives
	// the normal (0, 0, 1) and distance 64, which is the top of part 3.
	water->m_pFluid->GetSurfacePlane(&normal, &dist);
	EXPECT_EQ(normal, Vector(0.0f, 0.0f, 1.0f));
	EXPECT_FLOAT_EQ(dist, 64.0f) << "the plane's normal is made unit";
	EXPECT_EQ(water->m_pFluid->GetContents(), CONTENTS_WATER);
	EXPECT_EQ(water->m_pFluid->GetGameData(), world);
	EXPECT_FLOAT_EQ(water->m_pFluid->GetDensity(), 1000.0f);

	// The table text is read as pairs of slot and value: slot 0 takes 1 and slot 5 takes 2.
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
	// Only the surface is changed, so the mass of 85 expected of the ball below comes from the
	// default box solid.
	V_CopyString(solid.surfaceprop, "concrete", sizeof(solid.surfaceprop));
	CBaseEntity *entity = Make<CBaseEntity>("info_target", "ball");
	// Asked before an environment is installed: the call has to return null instead of using the
	// null global.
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
	// The pair table is a local, so the global must be put back before the test returns or it
	// would point at a dead table.
	g_pEntityPairHash = &pairs;
	CBaseEntity *crate = Make<CBaseEntity>("info_target", "crate");
	CBaseEntity *other = Make<CBaseEntity>("info_target", "other");
	IPhysicsObject *box = PhysCreateAxisBoxObject(crate, Vector(-8, -8, -8), Vector(8, 8, 8), Vector(0, 0, 0), false);
	ASSERT_NE(box, nullptr);
	// Two kinds of key are stored: the physics object and the entity itself. They are dropped
	// under different conditions, which the two PhysDestroyObject calls tell apart. A pair left
	// behind could match a later object at the same address.
	pairs.AddObjectPair(box, other);
	pairs.AddObjectPair(crate, other);

	PhysDestroyObject(box, crate);
	EXPECT_FALSE(pairs.IsObjectInHash(box));
	EXPECT_TRUE(pairs.IsObjectPairInHash(crate, other)) << "an entity that stays keeps its pairs";

	crate->AddEngineFlags(EFL_KILLME);
	// A null object is accepted; with the entity marked for removal, the call still clears the
	// entity's own pairs.
	PhysDestroyObject(nullptr, crate);
	EXPECT_FALSE(pairs.IsObjectInHash(crate)) << "an entity marked for removal loses its pairs";
	// The mark was set by hand without a real removal, so it is taken off again before teardown.
	crate->RemoveEngineFlags(EFL_KILLME);
	g_pEntityPairHash = savedPairs;
}

TEST_F(PhysicsGlueTest, BrushModelsGiveTheirContentsWaterMovesAsASolid)
{
	CPhysicsEnvironment environment(&m_Props);
	g_pPhysicsEnvironment = &environment;
	CollideSetFixture collide({Box(-16, 16)}, "solid { \"index\" \"0\" \"surfaceprop\" \"metal\" }\n");
	const int water = m_Engine.AddModel("*1", MODEL_TYPE_BRUSH);
	const int wall = m_Engine.AddModel("*2", MODEL_TYPE_BRUSH);
	const int studio = m_Engine.AddModel("models/crate.mdl", MODEL_TYPE_STUDIO);
	// One set serves all three models, so the differing contents below can come only from the
	// model type and its brush contents.
	for (int model : {water, wall, studio})
		m_Engine.m_Collide[model] = &collide.m_Set;
	m_Engine.m_Contents[water] = CONTENTS_WATER;
	m_Engine.m_Contents[wall] = CONTENTS_SOLID;
	CBaseEntity *entity = Make<CBaseEntity>("info_target", "pool");
	const Vector origin(0.0f, 0.0f, 0.0f);
	const QAngle angles(0.0f, 0.0f, 0.0f);

	IPhysicsObject *moving = PhysCreateModelObject(entity, water, origin, angles, nullptr);
	ASSERT_NE(moving, nullptr);
	// Movable water gets the solid bit as well: 0x20 | 0x1 = 0x21. The static object made from the
	// same model keeps plain 0x20.
	EXPECT_EQ(moving->GetContents(), 0x21u);
	EXPECT_EQ(moving->GetMaterialIndex(), m_Props.GetSurfaceIndex("metal"));
	IPhysicsObject *still = PhysCreateStaticModelObject(entity, water, origin, angles);
	ASSERT_NE(still, nullptr);
	EXPECT_EQ(still->GetContents(), 0x20u);
	EXPECT_TRUE(still->IsStatic());
	EXPECT_EQ(PhysCreateModelObject(entity, wall, origin, angles, nullptr)->GetContents(), 1u);
	EXPECT_EQ(PhysCreateModelObject(entity, studio, origin, angles, nullptr)->GetContents(), 0xFFFFFFFFu)
		<< "a studio model's object keeps the engine's contents";

	// No collision data, or none of the solid's part: no object.
	EXPECT_EQ(PhysCreateModelObject(entity, 99, origin, angles, nullptr), nullptr);
	PhysSolid missing;
	PhysInitDefaultBoxSolid(missing);
	// The set has a single part with index 0, so a caller's solid naming part 4 has nothing to
	// build from.
	missing.index = 4;
	EXPECT_EQ(PhysCreateModelObject(entity, water, origin, angles, &missing), nullptr);
	EXPECT_FALSE(PhysParseModelSolid(missing, entity, 99, -1));
	// The same record then succeeds with the first solid of a real model, and its surface is
	// overwritten from the text.
	EXPECT_TRUE(PhysParseFirstModelSolid(missing, entity, water));
	EXPECT_STREQ(missing.surfaceprop, "metal");
}

TEST_F(PhysicsGlueTest, BoxesAreOfTheirModelsSurfaceElseFlesh)
{
	CPhysicsEnvironment environment(&m_Props);
	g_pPhysicsEnvironment = &environment;
	CTestModels models(m_Engine);
	MdlModel crate = testmodels::OneBoneModel("crate");
	crate.surfaceProp = "metal";
	const int crateModel = models.Add("models/crate.mdl", crate);
	ASSERT_NE(crateModel, 0);

	CBaseEntity *plain = Make<CBaseEntity>("info_target", "plain");
	CBaseEntity *modelled = Make<CBaseEntity>("info_target", "crate");
	// The model is what gives this box its surface: the builder takes "metal" from it, while the
	// plain entity without a model ends up as flesh.
	modelled->StoreModelIndex(crateModel);
	IPhysicsObject *flesh = PhysCreateAxisBoxObject(plain, Vector(-1, -2, -3), Vector(1, 2, 3), Vector(0, 0, 0), false);
	IPhysicsObject *metal = PhysCreateBoxObject(modelled, Vector(-8, -8, -8), Vector(8, 8, 8), Vector(0, 0, 0),
		QAngle(0, 45, 0), true);
	ASSERT_NE(flesh, nullptr);
	ASSERT_NE(metal, nullptr);
	EXPECT_EQ(flesh->GetMaterialIndex(), m_Props.GetSurfaceIndex("flesh"));
	// 85 is the default box solid's mass, the same as for the sphere; box size plays no part.
	EXPECT_EQ(flesh->GetMass(), 85.0f);
	EXPECT_FALSE(flesh->IsStatic());
	EXPECT_EQ(metal->GetMaterialIndex(), m_Props.GetSurfaceIndex("metal"));
	EXPECT_TRUE(metal->IsStatic());
}

TEST_F(PhysicsGlueTest, VirtualTerrainWhenTheWorldAsksAndTheEngineSupportsIt)
{
	CPhysicsEnvironment environment(&m_Props);
	g_pPhysicsEnvironment = &environment;
	CBaseEntity *world = Make<CBaseEntity>("info_target", "world");
	const CPhysCollide terrain = Box(0, 8);
	// Terrain sits at two indices far apart, so the world builder has to skip empty slots and go
	// on as far as 2047.
	m_Engine.m_Terrain[3] = &terrain;
	m_Engine.m_Terrain[2047] = &terrain;
	struct Case
	{
		const char *text;
		bool supported;
		int objects;
	};
	// The world part gives one object and the two terrain pieces two more. Terrain is asked for by
	// a solid whose index has no part (5 in a set of one) or by a virtualterrain block. Without
	// support in the collision service, the count stays at 1.
	for (const Case &c : {Case{"solid { \"index\" \"0\" }\n", true, 1},
			 Case{"solid { \"index\" \"0\" }\nsolid { \"index\" \"5\" }\n", true, 3},
			 Case{"virtualterrain { }\n", true, 3}, Case{"virtualterrain { }\n", false, 1}})
	{
		// Every case gets its own environment, so the object counts start from zero.
		CPhysicsEnvironment level(&m_Props);
		g_pPhysicsEnvironment = &level;
		CTerrainCollision terrainCollision;
		g_pCollisionModels = c.supported ? static_cast<IPhysicsCollision *>(&terrainCollision) : &m_Collision;
		CollideSetFixture collide({Box(-64, 0)}, c.text);
		ASSERT_NE(PhysCreateWorldObjects(world, &collide.m_Set, PhysDefaultObjectParams), nullptr) << c.text;
		EXPECT_EQ(level.GetObjectCount(), c.objects) << c.text;
		// Object 0 is the world's own part; the terrain objects come after it.
		for (int i = 1; i < level.GetObjectCount(); ++i)
		{
			EXPECT_TRUE(level.GetObject(i)->IsStatic());
			EXPECT_EQ(level.GetObject(i)->GetGameData(), world);
			EXPECT_STREQ(level.GetObject(i)->GetName(), "world");
			EXPECT_TRUE(level.GetObject(i)->GetCallbackFlags() & 0x0200);
		}
		// The level environment dies at the end of this pass, so the global goes back to the one
		// that outlives the loop.
		g_pPhysicsEnvironment = &environment;
	}
	g_pCollisionModels = &m_Collision;

	// "dump_terrain" asks the collision service for its report.
	CTerrainCollision terrainCollision;
	g_pCollisionModels = &terrainCollision;
	RunCommand({"dump_terrain"});
	EXPECT_EQ(terrainCollision.m_nReports, 1);
	g_pCollisionModels = &m_Collision;
	// Without terrain support the command prints a message instead of calling for the report.
	EXPECT_NE(RunCommand({"dump_terrain"}).find("Virtual terrain"), std::string::npos);
}
