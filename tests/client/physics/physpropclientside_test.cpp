// Client-side physics props: the map's props, their keys and limits, damage
// by traces, breaking into pieces and chunks, the fade-out and the prop data
// that reaches them; and the prop door's physics shadow they meet.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../animation/animationfixture.h"
#include "client/physics/clientphysics.h"
#include "client/effects/tempents.h"
#include "client/physics/physpropclientside.h"
#include "client/world/dynamicprop.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "engine/iphysicscollision.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "fakeengineclient.h"
#include "game_shared/physics/breakpieces.h"
#include "game_shared/physics/propdata.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

namespace
{
// A model of a box of the given half size with these key values and
// collision text lines.
std::string BoxModel(const char *name, float half, const char *keyValues, const std::string &collisionText)
{
	char box[128];
	snprintf(box, sizeof(box), "%g %g %g %g %g %g", -half, -half, -half, half, half, half);
	std::string text = std::string("tmdl 1\nname ") + name + "\nbox " + box + "\nsurfaceprop wood\n";
	text += "bone root - 0 0 0\n";
	if (keyValues && *keyValues)
		text += std::string("keyvalues ") + keyValues + "\n";
	text += std::string("collide ") + box + "\n";
	text += "collisiontext solid { index 0 mass 30 surfaceprop wood }\n" + collisionText;
	text += "animation still frames 1 fps 30\nend\nsequence idle\n  activity ACT_IDLE 1\n  box " + std::string(box) +
		"\n  blend still\nend\n";
	return text;
}

class ClientPropTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		char pattern[] = "/tmp/zyr_clientprops_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_Folder = pattern;
		std::filesystem::create_directories(m_Folder + "/models/props");
		ASSERT_TRUE(m_Host.GetFileSystem().AddSearchPath(m_Folder.c_str(), "GAME", CHostFileSystem::PATH_ADD_TO_HEAD));
		m_pSaved2 = {physics, physcollision, physprops, g_pFullFileSystem, engine};
		physics = static_cast<IPhysics *>(CEngineHost::PhysicsFactory(VPHYSICS_INTERFACE_VERSION, nullptr));
		physcollision =
			static_cast<IPhysicsCollision *>(CEngineHost::PhysicsFactory(VPHYSICS_COLLISION_INTERFACE_VERSION, nullptr));
		physprops = static_cast<IPhysicsSurfaceProps *>(
			CEngineHost::PhysicsFactory(VPHYSICS_SURFACEPROPS_INTERFACE_VERSION, nullptr));
		g_pFullFileSystem = &m_Host.GetFileSystem();
		engine = &m_Engine;
		PhysicsSystem()->OnLevelLoadAfterEntities();
		g_PropDataSystem.OnLevelLoadBeforeEntities();
	}
	void TearDown() override
	{
		RemoveAllClientSideProps();
		g_PropDataSystem.OnLevelUnloadAfterEntities();
		PhysicsSystem()->OnLevelUnloadAfterEntities();
		physics = m_pSaved2.physics;
		physcollision = m_pSaved2.collision;
		physprops = m_pSaved2.props;
		g_pFullFileSystem = m_pSaved2.files;
		engine = m_pSaved2.engine;
		props_break_max_pieces.SetStringValue("3");
		ClientAnimationTest::TearDown();
		std::filesystem::remove_all(m_Folder);
	}
	// Writes models/props/<name>.tmdl and precaches it.
	int AddModel(const char *name, float half, const char *keyValues, const std::string &collisionText = "")
	{
		std::ofstream(m_Folder + "/models/props/" + name + ".tmdl") << BoxModel(name, half, keyValues, collisionText);
		return Precache((std::string("models/props/") + name + ".mdl").c_str());
	}
	// A client prop of the model, set up as a break piece is.
	C_PhysPropClientside *MakeProp(const char *model, int health = 100)
	{
		C_PhysPropClientside *prop = new C_PhysPropClientside;
		prop->SetModelNameString(model);
		prop->SetPhysicsMode(PHYSICS_MULTIPLAYER_CLIENTSIDE);
		if (!prop->Initialize())
		{
			prop->ReleaseObject();
			return nullptr;
		}
		prop->SetHealthValue(health);
		prop->m_takedamage = 2;
		return prop;
	}
	static std::string Blocks(int count)
	{
		std::string text;
		for (int i = 0; i < count; ++i)
			text += "collisiontext break { model props/crate_board01 offset \"" + std::to_string(i * 4) + " 0 0\" }\n";
		return text;
	}

	std::string m_Folder;
	CFakeEngineClient m_Engine;
	struct Saved2
	{
		IPhysics *physics;
		IPhysicsCollision *collision;
		IPhysicsSurfaceProps *props;
		IFileSystem *files;
		IEngineClient *engine;
	} m_pSaved2 = {};
};

TEST_F(ClientPropTest, TheMapsClientPropsAreMadeAndBadEntitiesSkipped)
{
	// A small box (under the push-away cube) chooses the client-only mode.
	AddModel("pebble", 4.0f, "");
	AddModel("boulder", 32.0f, "");
	const char *text =
		"{ \"classname\" \"worldspawn\" }\n"
		"{ \"classname\" \"prop_physics_multiplayer\" \"model\" \"models/props/pebble.mdl\" \"origin\" \"10 0 0\" "
		"\"health\" \"7\" \"fademindist\" \"-1\" \"skin\" \"0x1\" }\n"
		"{ \"model\" \"models/props/pebble.mdl\" }\n"                         // no classname
		"stray\n"                                                           // no brace
		"{ \"classname\" \"prop_physics_multiplayer\" \"model\" \"models/props/pebble.mdl\" \"spawnflags\" \"8192\" }\n"
		"{ \"classname\" \"prop_physics_multiplayer\" \"model\" \"models/props/boulder.mdl\" }\n"
		"{ \"classname\" \"Prop_Physics_Multiplayer\" \"model\" \"models/props/pebble.mdl\" }\n"
		"{ \"classname\" \"prop_physics_multiplayer\" \"model\" \"models/props/pebble.mdl\" \"origin\" \"20 0 0\" }\n";
	CSpewCapture spew;
	MapEntity_ParseAllEntities(text);
	EXPECT_NE(spew.Text().find("classname missing from entity!\n"), std::string::npos) << spew.Text();
	EXPECT_NE(spew.Text().find("MapEntity_ParseAllEntities: found stray when expecting {\n"), std::string::npos);
	ASSERT_EQ(ClientSidePropList.Count(), 2) << "spawn flag 0x2000, the large model and the other case are not made";
	C_PhysPropClientside *first = ClientSidePropList[0];
	EXPECT_EQ(first->GetAbsoluteOrigin(), Vector(10, 0, 0));
	EXPECT_EQ(first->GetHealthValue(), 7);
	EXPECT_EQ(first->m_nSkin, 1) << "numbers read by the foundation's parser";
	EXPECT_FLOAT_EQ(first->m_fadeMinDist, 900.0f);
	EXPECT_FLOAT_EQ(first->m_fadeMaxDist, 1200.0f);
	EXPECT_EQ(first->m_CollisionGroup, COLLISION_GROUP_PUSHAWAY);
	EXPECT_NE(first->PhysicsObject(), nullptr);
	EXPECT_EQ(first->GetMultiplayerPhysicsMode(), PHYSICS_MULTIPLAYER_CLIENTSIDE);
	EXPECT_EQ(ClientSidePropList[1]->GetAbsoluteOrigin(), Vector(20, 0, 0));
	// Nothing networks a client-only prop's sequence: it takes its model's
	// first, so that its bones can be set up and it is drawn.
	EXPECT_EQ(first->GetSequence(), 0);
	Matrix3x4 bones[MAXSTUDIOBONES];
	EXPECT_TRUE(first->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, 0.0f));

	// The level's props come from the engine's entity text, once each time.
	m_Engine.m_MapEntities = text;
	RecreateClientSideProps();
	EXPECT_EQ(ClientSidePropList.Count(), 2);
	cl_phys_props_enable.SetStringValue("0");
	RecreateClientSideProps();
	EXPECT_EQ(ClientSidePropList.Count(), 0) << "old props go and none come";
	cl_phys_props_enable.SetStringValue("1");
}

TEST_F(ClientPropTest, TheCheckedPathsStopAtTheLimit)
{
	cl_phys_props_max.SetStringValue("3");
	for (int i = 0; i < 3; ++i)
		ASSERT_NE(CreateClientSidePropChecked(false), nullptr);
	{
		CSpewCapture spew;
		EXPECT_EQ(CreateClientSidePropChecked(false), nullptr);
		EXPECT_EQ(spew.Text(), "Warning! Client physic props overflow *max 3).\n");
	}
	EXPECT_NE(CreateClientSidePropChecked(true), nullptr) << "forced";
	EXPECT_EQ(ClientSidePropList.Count(), 4);
	cl_phys_props_max.SetStringValue("300");
}

TEST_F(ClientPropTest, TheDefaultLimitRefusesTheThreeHundredAndFirst)
{
	for (int i = 0; i < 300; ++i)
		ASSERT_NE(CreateClientSidePropChecked(false), nullptr);
	CSpewCapture spew;
	EXPECT_EQ(CreateClientSidePropChecked(false), nullptr);
	EXPECT_EQ(spew.Text(), "Warning! Client physic props overflow *max 300).\n");
}

TEST_F(ClientPropTest, TheTempEntityPropIsMadeMovingOrBrokenAndAnUnknownModelIsReported)
{
	const int pebble = AddModel("pebble", 4.0f, "");
	CTempEnts tempEnts;
	const Vector velocity(0, 0, 50);
	tempEnts.PhysicsProp(pebble, 0, Vector(0, 0, 64), QAngle(0, 90, 0), velocity, 0, EF_NOSHADOW);
	ASSERT_EQ(ClientSidePropList.Count(), 1);
	C_PhysPropClientside *prop = ClientSidePropList[0];
	EXPECT_EQ(prop->GetPhysicsMode(), PHYSICS_MULTIPLAYER_CLIENTSIDE);
	EXPECT_TRUE(prop->GetEffectFlags() & EF_NOSHADOW);
	ASSERT_NE(prop->PhysicsObject(), nullptr);
	Vector moving;
	prop->PhysicsObject()->GetVelocity(&moving, nullptr);
	EXPECT_NEAR(moving.z, 50.0f, 1e-3f);

	// Flag 0x1: made and broken at once (no pieces for this model).
	tempEnts.PhysicsProp(pebble, 0, Vector(0, 0, 64), QAngle(0, 0, 0), velocity, 1, 0);
	EXPECT_EQ(ClientSidePropList.Count(), 1);

	CSpewCapture spew;
	tempEnts.PhysicsProp(9999, 0, Vector(0, 0, 64), QAngle(0, 0, 0), velocity, 0, 0);
	EXPECT_TRUE(spew.Contains("CTempEnts::PhysicsProp: model index 9999 not found\n"));
	EXPECT_EQ(ClientSidePropList.Count(), 1) << "the new prop is released";
}

TEST_F(ClientPropTest, TracesTakeHealthByTheirDamageKind)
{
	AddModel("pebble", 4.0f, "");
	const struct
	{
		int damageType;
		Vector end;
		int left;
	} cases[] = {
		{0x2, Vector(10, 0, 0), 70},   // a bullet
		{0x42, Vector(10, 0, 0), 50},  // blast and bullet: anything but a bullet alone
		{0x40, Vector(12, 0, 0), 88},  // a blast alone: the trace's length
		{0x0, Vector(10, 0, 0), 50},
	};
	for (const auto &c : cases)
	{
		C_PhysPropClientside *prop = MakeProp("models/props/pebble.mdl");
		ASSERT_NE(prop, nullptr);
		CTraceResult trace = {};
		trace.m_vecStart = Vector(0, 0, 0);
		trace.m_vecEnd = c.end;
		trace.m_flFraction = 1.0f;
		prop->ApplyImpactTrace(&trace, c.damageType, nullptr);
		EXPECT_EQ(prop->GetHealthValue(), c.left) << c.damageType;
		prop->ReleaseObject();
	}
}

TEST_F(ClientPropTest, ABrokenPropLeavesAtMostTheConsolesPieceCount)
{
	Precache("models/props/crate_board01.mdl");
	AddModel("crate5", 4.0f, "prop_data { base Wooden.Small }", Blocks(5));
	C_PhysPropClientside *prop = MakeProp("models/props/crate5.mdl", 10);
	ASSERT_NE(prop, nullptr);
	ResetBreakPieceFrameCounter();
	prop->TakeDamageAmount(30);
	// The prop went; three of the five blocks made pieces.
	ASSERT_EQ(ClientSidePropList.Count(), 3);
	for (int i = 0; i < 3; ++i)
	{
		C_PhysPropClientside *piece = ClientSidePropList[i];
		EXPECT_STREQ(piece->GetModelNameString(), "models/props/crate_board01.mdl");
		EXPECT_FLOAT_EQ(piece->m_fDeathTime, Now() + 21.0f) << "the block's 20 s fade and the last second";
	}
}

TEST_F(ClientPropTest, AModelWithoutBlocksBreaksIntoItsChunks)
{
	Precache("models/gibs/wood_chunk01.mdl");
	Precache("models/gibs/wood_chunk02.mdl");
	AddModel("woodbox", 4.0f, "prop_data { base Wooden.Small }");
	C_PhysPropClientside *prop = MakeProp("models/props/woodbox.mdl", 10);
	ASSERT_NE(prop, nullptr);
	EXPECT_EQ(prop->m_iNumBreakableChunks, 2) << "Wooden.Small's chunk count";
	prop->BreakApart();
	ASSERT_EQ(ClientSidePropList.Count(), 2);
	for (int i = 0; i < 2; ++i)
		EXPECT_NE(std::string(ClientSidePropList[i]->GetModelNameString()).find("models/gibs/wood_chunk0"),
			std::string::npos);
}

TEST_F(ClientPropTest, AFadingPropLosesItsAlphaOverItsLastSecondThenGoes)
{
	AddModel("pebble", 4.0f, "");
	C_PhysPropClientside *prop = MakeProp("models/props/pebble.mdl");
	ASSERT_NE(prop, nullptr);
	prop->StartFadeOut(2.0f);
	EXPECT_FLOAT_EQ(prop->m_fDeathTime, Now() + 3.0f);
	const struct
	{
		float at;
		int alpha;
	} cases[] = {{Now() + 2.0f, 255}, {Now() + 2.5f, 128}, {Now() + 2.75f, 64}};
	for (const auto &c : cases)
	{
		gpGlobals->m_flCurTime = c.at;
		prop->RunClientThink();
		EXPECT_EQ(prop->m_nRenderMode, 2);
		EXPECT_EQ(static_cast<int>(prop->m_clrRender >> 24), c.alpha) << c.at;
	}
	gpGlobals->m_flCurTime += 0.25f;
	prop->RunClientThink();
	EXPECT_EQ(ClientSidePropList.Count(), 0) << "released at its death time";
}

// A model whose prop data names base A, which names base B: B's keys, then
// A's, then the model's own; the base recorded is A. (Written Layer_A and
// Layer_B: key names share one process-wide table that keeps the spelling
// first read, and other tests read "a" and "b".)
TEST_F(ClientPropTest, BaseSectionsApplyInnermostFirst)
{
	std::filesystem::create_directories(m_Folder + "/scripts");
	std::ofstream(m_Folder + "/scripts/propdata.txt")
		<< "PropData { Layer_B { health 5 dmg.club 3 dmg.bullets 7 } Layer_A { base Layer_B health 6 dmg.club 4 } "
		   "BreakableModels { } }";
	g_PropDataSystem.OnLevelLoadBeforeEntities();
	AddModel("layered", 4.0f, "prop_data { base Layer_A health 9 }");
	C_PhysPropClientside *prop = MakeProp("models/props/layered.mdl", 100);
	ASSERT_NE(prop, nullptr);
	// MakeProp set the health after the spawn; read what the spawn applied.
	prop->SetHealthValue(0);
	ParseModelPropData(prop);
	EXPECT_EQ(prop->GetHealthValue(), 9);
	EXPECT_FLOAT_EQ(prop->GetDmgModClub(), 4.0f);
	EXPECT_FLOAT_EQ(prop->GetDmgModBullet(), 7.0f);
	EXPECT_STREQ(prop->GetBasePropData(), "Layer_A");
}
} // namespace

// A prop door is solid by its collision model as a physics shadow from its
// creating update on: the shadow is driven where each later update puts the
// door, client physics lands on it and rides it, and rays meet the model
// with its surface.
TEST_F(ClientPropTest, APropDoorIsAShadowThatFollowsItAndAnswersRaysByItsModel)
{
	AddModel("door", 16.0f, "");
	AddModel("pebble", 4.0f, "");
	auto *door = Make<C_BasePropDoor>("models/props/door.mdl");
	m_Entities.pop_back(); // its shadow goes with it here, while there is physics
	door->OnDataChanged(DATA_UPDATE_CREATED);
	EXPECT_EQ(door->CollisionProp()->SolidKind(), SOLID_VPHYSICS);
	IPhysicsObject *shadow = door->PhysicsObject();
	ASSERT_NE(shadow, nullptr);
	ASSERT_NE(shadow->GetShadowController(), nullptr);

	C_PhysPropClientside *pebble = MakeProp("models/props/pebble.mdl");
	ASSERT_NE(pebble, nullptr);
	pebble->PhysicsObject()->SetPosition(Vector(0, 0, 40), QAngle(0, 0, 0), true);
	pebble->PhysicsObject()->Wake();
	for (int i = 0; i < 100; ++i)
		PhysicsSystem()->PhysicsSimulate();
	Vector rest;
	pebble->PhysicsObject()->GetPosition(&rest, nullptr);
	EXPECT_NEAR(rest.z, 20.0f, 1.0f) << "on the door's top";

	// The door rises: the pebble rides up with it.
	door->SetAbsoluteOrigin(Vector(0, 0, 8));
	door->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	Vector target;
	shadow->GetShadowController()->GetTargetPosition(&target, nullptr);
	EXPECT_EQ(target, Vector(0, 0, 8));
	for (int i = 0; i < 100; ++i)
		PhysicsSystem()->PhysicsSimulate();
	pebble->PhysicsObject()->GetPosition(&rest, nullptr);
	EXPECT_NEAR(rest.z, 28.0f, 1.0f);

	CTraceRay ray;
	ray.InitLine(Vector(0, -100, 20), Vector(0, 100, 20));
	CTraceResult trace = {};
	ASSERT_TRUE(door->RayTestCollision(ray, MASK_SOLID_BASE, trace));
	EXPECT_NEAR(trace.m_flFraction, 84.0f / 200.0f, 1e-3f);
	EXPECT_EQ(trace.m_Surface.m_nSurfaceProps, physprops->GetSurfaceIndex("wood"));
	ray.InitLine(Vector(0, -100, -12), Vector(0, 100, -12)); // below it now
	trace = {};
	EXPECT_FALSE(door->RayTestCollision(ray, MASK_SOLID_BASE, trace));
	door->ReleaseObject();
}
