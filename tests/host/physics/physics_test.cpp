// The host's physics stand-in: surface properties and their manifest,
// collision models, objects and their integration, environments, and the
// physics factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/contents.h"
#include "engine/imodelinfo.h"
#include "host/core/enginehost.h"
#include "host/core/hostfilesystem.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "tier1/matrix3x4.h"
#include "worldtest.h"

namespace
{
// Holds one surface's four physical values so that a test can read them by name. The members start
// uninitialised, so PropsOf relies on GetPhysicsProperties to write all four.
struct Props
{
	float density, thickness, friction, elasticity;
};

// Passes the index on unchecked, so tests can also hand it indices outside the table and see which
// property answers for them.
Props PropsOf(const CPhysicsSurfaceProps &props, int index)
{
	Props out;
	props.GetPhysicsProperties(index, &out.density, &out.thickness, &out.friction, &out.elasticity);
	return out;
}

// Zeroes the whole struct first, so a pointer such as pGameData or massCenterOverride is null
// unless a test sets it. The result is a copy, which a test may change and reuse for several
// objects.
PhysObjectParams PlainParams(float mass = 10.0f)
{
	PhysObjectParams params = {};
	params.mass = mass;
	params.enableCollisions = true;
	return params;
}

// Compares axis by axis, so the tolerance bounds each component and not the distance between the
// points. A NaN component fails too. Failures are reported at the lines in here, not at the
// caller's line.
void ExpectNear(const Vector &actual, const Vector &expected, float tolerance = 1e-4f)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
	EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

// ---------------------------------------------------------------------------
// Surface properties

TEST(HostSurfaceProps, PropertiesTakeTheirValuesAndDefaultsFromDefault)
{
	CPhysicsSurfaceProps props;
	// The return value counts the properties added, and indices follow the order of the text:
	// default is 0, metal 1 and ice 2. Metal gives neither friction nor elasticity, so it should
	// answer with default's 0.7 and 0.3. The "sounds" key is no physical value and must not
	// disturb the rest.
	EXPECT_EQ(props.ParseSurfaceData("a.txt",
				  "\"default\" { \"density\" \"1500\" \"friction\" \"0.7\" \"elasticity\" \"0.3\" }\n"
				  "\"Metal\" { \"density\" \"7800\" \"thickness\" \"0.5\" \"sounds\" \"ignored\" }\n"
				  "\"ice\" { \"friction\" \"0\" }\n"),
		3);
	EXPECT_EQ(props.SurfacePropCount(), 3);
	EXPECT_EQ(props.GetSurfaceIndex("METAL"), 1);
	EXPECT_STRCASEEQ(props.GetPropName(1), "metal");
	EXPECT_EQ(props.GetSurfaceIndex("wood"), -1);
	EXPECT_EQ(props.GetPropName(3), nullptr);

	const Props metal = PropsOf(props, 1);
	EXPECT_EQ(metal.density, 7800.0f);
	EXPECT_EQ(metal.thickness, 0.5f);
	EXPECT_FLOAT_EQ(metal.friction, 0.7f);
	EXPECT_FLOAT_EQ(metal.elasticity, 0.3f);
	// An explicit zero is a value of its own: ice must not fall back to default's 0.7 as if the
	// key had been left out.
	EXPECT_EQ(PropsOf(props, 2).friction, 0.0f);
	EXPECT_EQ(PropsOf(props, 99).density, 1500.0f) << "out of range: property 0";
	EXPECT_EQ(PropsOf(props, -1).density, 1500.0f);

	// Later definitions of a known name are passed over.
	EXPECT_EQ(props.ParseSurfaceData("b.txt", "\"metal\" { \"density\" \"1\" }\n\"wood\" { }"), 1);
	// Only "wood" was new, hence the count of 1 above. Metal keeps its first density, and the
	// empty wood block still inherits 1500 from the default read in the earlier file, so
	// inheritance reaches across calls.
	EXPECT_EQ(PropsOf(props, 1).density, 7800.0f);
	EXPECT_EQ(PropsOf(props, props.GetSurfaceIndex("wood")).density, 1500.0f);

	// Without any property the built-in defaults answer.
	CPhysicsSurfaceProps empty;
	// With no property at all, index 0 is itself out of range, so there is no property 0 to fall
	// back on and the built-in numbers must answer.
	const Props builtIn = PropsOf(empty, 0);
	EXPECT_EQ(builtIn.density, 2000.0f);
	EXPECT_FLOAT_EQ(builtIn.friction, 0.8f);
	EXPECT_FLOAT_EQ(builtIn.elasticity, 0.25f);
}

TEST(HostSurfaceProps, MovementPropertiesReadJumpAndSpeedFactorsAndTheClimbableFlag)
{
	CPhysicsSurfaceProps props;
	// Ice leaves out the jump factor and should inherit 0.9. The ladder leaves out the speed
	// factor, which default does not give either, so the ladder should end at the built-in 1.0.
	EXPECT_EQ(props.ParseSurfaceData("m.txt",
				  "\"default\" { \"jumpfactor\" \"0.9\" }\n"
				  "\"ice\" { \"maxspeedfactor\" \"0.5\" \"gamematerial\" \"I\" }\n"
				  "\"ladder\" { \"climbable\" \"1\" \"jumpfactor\" \"1\" }\n"),
		3);
	const SurfaceGameProps *ice = props.GetSurfaceGameProps(1);
	ASSERT_NE(ice, nullptr);
	EXPECT_FLOAT_EQ(ice->m_flJumpFactor, 0.9f) << "from default";
	EXPECT_FLOAT_EQ(ice->m_flMaxSpeedFactor, 0.5f);
	EXPECT_EQ(ice->m_chMaterial, 'I');
	EXPECT_EQ(ice->m_nIndex, 1);
	EXPECT_FALSE(ice->m_bClimbable);
	const SurfaceGameProps *ladder = props.GetSurfaceGameProps(2);
	ASSERT_NE(ladder, nullptr);
	EXPECT_TRUE(ladder->m_bClimbable);
	EXPECT_FLOAT_EQ(ladder->m_flJumpFactor, 1.0f);
	EXPECT_FLOAT_EQ(ladder->m_flMaxSpeedFactor, 1.0f);
	// Unlike GetPhysicsProperties, which falls back to property 0, this lookup answers null for an
	// index out of range. Callers have to check the pointer.
	EXPECT_EQ(props.GetSurfaceGameProps(3), nullptr);
	EXPECT_EQ(props.GetSurfaceGameProps(-1), nullptr);
}

TEST(HostSurfaceProps, BadValuesAreReportedAndTheDefaultKept)
{
	// The table mixes values that are no finite number (nan, inf, 1e99 beyond the float range),
	// text that is not plain decimal (0x10, 12abc) and densities that are not positive. Zero is
	// bad for a density only: the first test accepts a friction of 0.
	const struct
	{
		const char *key;
		const char *value;
	} cases[] = {
		{"density", "0"}, {"density", "-5"}, {"friction", "nan"}, {"elasticity", "inf"},
		{"friction", "0x10"}, {"thickness", "1e99"}, {"density", "12abc"}, {"friction", ""},
	};
	for (const auto &test : cases)
	{
		// A fresh table for each case is needed because a second "stone" in the same table would
		// be passed over as a known name, and its bad value would never be reported.
		CPhysicsSurfaceProps props;
		const std::string text = std::string("\"stone\" { \"") + test.key + "\" \"" + test.value + "\" }";
		CSpewCapture spew;
		// A bad value costs only that value: the property itself is still added and counted, so
		// the result is 1.
		EXPECT_EQ(props.ParseSurfaceData("bad.txt", text.c_str()), 1);
		// The value is shown as the key-value reader holds it (numbers beyond
		// the float range as "inf").
		EXPECT_TRUE(spew.Contains(std::string("bad.txt: surface property \"stone\" has a bad ") + test.key + " \""))
			<< test.value << ": " << spew.Text();
		// "stone" is the only property here and so has index 0. There is no "default" block, so
		// the values that remain are the built-in ones.
		const Props stone = PropsOf(props, 0);
		EXPECT_EQ(stone.density, 2000.0f) << test.value;
		EXPECT_EQ(stone.thickness, 0.0f) << test.value;
		EXPECT_FLOAT_EQ(stone.friction, 0.8f) << test.value;
		EXPECT_FLOAT_EQ(stone.elasticity, 0.25f) << test.value;
	}

	// A syntax error keeps what was read before it.
	CPhysicsSurfaceProps props;
	CSpewCapture spew;
	// The first block is whole, and its nested "sounds" block must be stepped over without ending
	// it. The second block breaks off after a key. The return value is left unchecked, so this
	// test does not settle whether "broken" counts as a property.
	props.ParseSurfaceData("odd.txt", "\"fine\" { \"density\" \"5\" \"sounds\" { } }\n\"broken\" { \"density\"");
	EXPECT_TRUE(spew.Contains("odd.txt: the surface properties hold a syntax error; the properties read before it are "
							  "kept\n")) << spew.Text();
	EXPECT_EQ(props.GetSurfaceIndex("fine"), 0);
	EXPECT_EQ(PropsOf(props, 0).density, 5.0f);
	EXPECT_EQ(props.ParseSurfaceData("none.txt", nullptr), 0);
}

TEST(HostSurfaceProps, ManifestListsTheFilesInOrder)
{
	CTempDir dir;
	// The manifest mixes two good entries, a key that is not "file", and a file that does not
	// exist. The upper-case "FILE" checks that the key is matched without regard to case; were it
	// not, wood would be missing below.
	ASSERT_TRUE(WriteTextFile(dir / "scripts/surfaceproperties_manifest.txt",
		"\"surfaceprops_manifest\"\n{\n"
		"\t\"file\" \"scripts/first.txt\"\n"
		"\t\"include\" \"scripts/other.txt\"\n"
		"\t\"file\" \"scripts/missing.txt\"\n"
		"\t\"FILE\" \"scripts/second.txt\"\n}\n"));
	ASSERT_TRUE(WriteTextFile(dir / "scripts/first.txt", "\"default\" { } \"metal\" { \"density\" \"7800\" }"));
	ASSERT_TRUE(WriteTextFile(dir / "scripts/second.txt", "\"metal\" { \"density\" \"1\" } \"wood\" { }"));
	CHostFileSystem fileSystem;
	ASSERT_TRUE(fileSystem.AddSearchPath(dir.Path().c_str(), "GAME"));

	CPhysicsSurfaceProps props;
	CSpewCapture spew;
	// Faults inside the manifest are reported but do not fail the load: the result is true as long
	// as the manifest itself can be read. The absent manifest further down is the case that
	// returns false.
	EXPECT_TRUE(props.LoadManifest(&fileSystem));
	// The whole text is compared, so the order of the reports counts as well, and so does the
	// silence about the second definition of metal.
	EXPECT_EQ(spew.Text(),
		"Surface properties: manifest \"scripts/surfaceproperties_manifest.txt\" holds \"include\", expecting "
		"\"file\"\n"
		"Surface properties: cannot read \"scripts/missing.txt\" (listed in "
		"\"scripts/surfaceproperties_manifest.txt\")\n");
	ASSERT_EQ(props.SurfacePropCount(), 3);
	// Names keep the spelling the key-value symbols first saw.
	EXPECT_STRCASEEQ(props.GetPropName(0), "default");
	EXPECT_STRCASEEQ(props.GetPropName(1), "metal");
	EXPECT_STRCASEEQ(props.GetPropName(2), "wood");
	// first.txt is read before second.txt and the first definition wins. Were the files read in
	// the other order, the density would be 1.
	EXPECT_EQ(PropsOf(props, 1).density, 7800.0f);

	CPhysicsSurfaceProps none;
	spew.Clear();
	EXPECT_FALSE(none.LoadManifest(&fileSystem, "scripts/absent.txt"));
	EXPECT_EQ(spew.Text(), "Surface properties: cannot read the manifest \"scripts/absent.txt\"\n");
}

TEST(HostSurfaceProps, TheGamesOwnPropertiesLoad)
{
	// Reads the real scripts of the default game directory, so this test depends on that data as
	// well as on the code. A faulty entry there fails it through the check for empty output.
	CHostFileSystem fileSystem;
	ASSERT_TRUE(fileSystem.AddSearchPath(CEngineHost::GetDefaultGameDirectory(), "GAME"));
	CPhysicsSurfaceProps props;
	CSpewCapture spew;
	EXPECT_TRUE(props.LoadManifest(&fileSystem));
	EXPECT_EQ(spew.Text(), "");
	EXPECT_EQ(props.GetSurfaceIndex("default"), 0);
	// Index 0 is "default" and -1 means unknown, so 1 or more proves that the name has an entry of
	// its own.
	for (const char *name : {"concrete", "metal", "wood", "glass", "rock", "flesh", "water", "slime"})
		EXPECT_GE(props.GetSurfaceIndex(name), 1) << name;
	EXPECT_EQ(PropsOf(props, props.GetSurfaceIndex("water")).density, 1000.0f);
	// Bullets recognise glass by its game material.
	EXPECT_EQ(props.GetGameMaterial(props.GetSurfaceIndex("glass")), 'Y');
	// Zero is the answer for a property without a game material, so callers can tell it from a
	// printable character.
	EXPECT_EQ(props.GetGameMaterial(props.GetSurfaceIndex("default")), 0);
}

TEST(HostSurfaceProps, AGameMaterialIsOnePrintableCharacter)
{
	// Besides a wrong length, the table refuses a space and 0x7f, the two characters that border
	// the visible ASCII range on either side.
	const struct
	{
		const char *value;
		int expected;
	} cases[] = {{"Y", 'Y'}, {"", 0}, {"YY", 0}, {" ", 0}, {"\x7f", 0}};
	for (const auto &test : cases)
	{
		CPhysicsSurfaceProps props;
		const std::string text = std::string("\"pane\" { \"gamematerial\" \"") + test.value + "\" }";
		CSpewCapture spew;
		EXPECT_EQ(props.ParseSurfaceData("glass.txt", text.c_str()), 1);
		EXPECT_EQ(props.GetGameMaterial(0), test.expected) << test.value;
		// Compares two booleans, so it checks both directions: a refused value must be reported,
		// and the accepted "Y" must not be.
		EXPECT_EQ(spew.Contains("glass.txt: surface property \"pane\" has a bad game material"), test.expected == 0)
			<< test.value;
	}
	EXPECT_EQ(CPhysicsSurfaceProps().GetGameMaterial(0), 0);
}

// ---------------------------------------------------------------------------
// Collision models

TEST(HostPhysicsCollision, BoxesAreCheckedAndPlaced)
{
	// The sides are 2, 4 and 6, which gives the volume of 48. Turned 90 degrees about z, the half
	// widths 1 and 2 along x and y change places, so around x = 10 the bounds run from 8 to 12
	// along x and from -1 to 1 along y.
	CPhysicsCollision collision;
	CPhysCollide *box = collision.BBoxToCollide(Vector(-1.0f, -2.0f, -3.0f), Vector(1.0f, 2.0f, 3.0f));
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(box->Volume(), 48.0f);
	Vector mins, maxs;
	collision.CollisionModelBounds(box, Vector(10.0f, 0.0f, 0.0f), QAngle(0.0f, 90.0f, 0.0f), &mins, &maxs);
	ExpectNear(mins, Vector(8.0f, -1.0f, -3.0f));
	ExpectNear(maxs, Vector(12.0f, 1.0f, 3.0f));
	// A null model is treated as a single point: both bounds come back as the origin that was
	// passed in, and not as whatever mins and maxs held before.
	collision.CollisionModelBounds(nullptr, Vector(1.0f, 2.0f, 3.0f), QAngle(0.0f, 0.0f, 0.0f), &mins, &maxs);
	EXPECT_EQ(mins, Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(maxs, Vector(1.0f, 2.0f, 3.0f));

	const float nan = std::nanf("");
	const Vector bad[][2] = {
		{Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 1.0f)},   // inverted
		{Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 1.0f)},   // flat
		{Vector(nan, 0.0f, 0.0f), Vector(1.0f, 1.0f, 1.0f)},
		{Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 1.0f, 70000.0f)},
	};
	for (const auto &pair : bad)
	{
		CSpewCapture spew;
		EXPECT_EQ(collision.BBoxToCollide(pair[0], pair[1]), nullptr);
		EXPECT_TRUE(spew.Contains("BBoxToCollide: refused the box"));
	}
	// The refused boxes must leave nothing behind in the count; only the first box is still alive.
	EXPECT_EQ(collision.GetBoxCount(), 1);

	// This model lives on the stack. DestroyCollide has to recognise that it did not make it,
	// since deleting a stack object is undefined behaviour.
	CPhysCollide foreign(Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 1.0f, 1.0f));
	{
		CSpewCapture spew;
		collision.DestroyCollide(&foreign);
		EXPECT_EQ(spew.Text(), "DestroyCollide: not a collision model made by BBoxToCollide\n");
	}
	// The count falls to 0 only through the box that BBoxToCollide made. Passing null is allowed
	// and changes nothing.
	collision.DestroyCollide(box);
	collision.DestroyCollide(nullptr);
	EXPECT_EQ(collision.GetBoxCount(), 0);
}

TEST(HostPhysicsCollision, ExtentsAreTheFarthestPointsAlongADirection)
{
	CPhysicsCollision collision;
	const CPhysCollide *box = collision.BBoxToCollide(Vector(-10.0f, -5.0f, -4.0f), Vector(10.0f, 5.0f, 4.0f));
	ASSERT_NE(box, nullptr);
	// Two separate pieces, so the extent has to be searched across both. Along (1, 1, 0) the far
	// piece wins with 20 + 24 = 44 against 8, while along z the near one wins with 8 against 4.
	const CPhysCollide hull(std::vector<std::vector<Vector>>{
		{Vector(0, 0, 0), Vector(8, 0, 0), Vector(0, 8, 0), Vector(0, 0, 8)},
		{Vector(20, 20, 0), Vector(24, 20, 0), Vector(20, 24, 0), Vector(20, 20, 4)}});
	const CPhysCollide sphere = CPhysCollide::Sphere(6.0f);
	const Vector origin(100.0f, 0.0f, 0.0f);
	const QAngle yaw90(0.0f, 90.0f, 0.0f), none(0.0f, 0.0f, 0.0f);
	// The rows pin ties as well as clear winners. Along x, the unturned box answers its corner
	// with positive y and z. Along (1, 1, 0), the hull's points (24, 20, 0) and (20, 24, 0) both
	// reach 44, and the one listed first is expected. The sphere's direction has length 2, yet the
	// answer lies 6 away, so the direction is normalised. A null model answers the origin.
	struct Case
	{
		const CPhysCollide *model;
		QAngle angles;
		Vector direction, extreme;
	} cases[] = {
		{box, none, Vector(1, 0, 0), Vector(110, 5, 4)},
		{box, none, Vector(-1, -1, -1), Vector(90, -5, -4)},
		{box, yaw90, Vector(0, 1, 0), Vector(105, 10, 4)},   // the box's x now runs along y
		{&hull, none, Vector(1, 1, 0), Vector(124, 20, 0)},
		{&hull, none, Vector(0, 0, 1), Vector(100, 0, 8)},
		{&hull, none, Vector(-1, 0, 0), Vector(100, 0, 0)},
		{&sphere, yaw90, Vector(0, 0, -2), Vector(100, 0, -6)},
		{nullptr, none, Vector(1, 0, 0), Vector(100, 0, 0)},
	};
	for (const Case &c : cases)
	{
		// The loop variable is a reference into the array, so subtracting the array from its
		// address gives the row number for the failure message.
		const Vector got = collision.CollideGetExtent(c.model, origin, c.angles, c.direction);
		for (int axis = 0; axis < 3; ++axis)
			EXPECT_NEAR(got[axis], c.extreme[axis], 1e-3f) << &c - cases << " axis " << axis;
	}
	collision.DestroyCollide(const_cast<CPhysCollide *>(box));
}

TEST(HostPhysicsCollision, BrushModelsHandOutTheirBounds)
{
	CHostWorld world;
	// In model indices the world is 1 and the map's "*1" is 2, while 0 stands for no model. That
	// is why the door is asked for as 2 throughout this test.
	ASSERT_EQ(LoadMapText(world, "box -64 -64 -16 64 64 0\nmodel *1\nbox -8 -4 0 8 4 32\nworld\n"), 0);
	CPhysicsCollision collision;
	CHostModelInfo modelInfo;
	modelInfo.SetWorld(&world);
	// The early null must not be remembered: the same index is asked again once the collision
	// service is set, and then has to give a model.
	EXPECT_EQ(modelInfo.GetCollisionModel(2), nullptr) << "no collision service yet";
	modelInfo.SetPhysicsCollision(&collision);

	const CPhysCollide *door = modelInfo.GetCollisionModel(2);
	ASSERT_NE(door, nullptr);
	EXPECT_EQ(door->Mins(), Vector(-8.0f, -4.0f, 0.0f));
	EXPECT_EQ(door->Maxs(), Vector(8.0f, 4.0f, 32.0f));
	EXPECT_EQ(modelInfo.GetCollisionModel(2), door) << "kept";
	EXPECT_NE(modelInfo.GetCollisionModel(1), nullptr) << "the world is a brush model too";
	EXPECT_EQ(modelInfo.GetCollisionModel(0), nullptr);
	EXPECT_EQ(modelInfo.GetCollisionModel(3), nullptr);
	const int precached = modelInfo.PrecacheModel("models/crate.mdl");
	EXPECT_EQ(modelInfo.GetCollisionModel(precached), nullptr) << "model files are not read";

	// A new map with other bounds for *1: the same model, updated.
	ASSERT_EQ(LoadMapText(world, "box -64 -64 -16 64 64 0\nmodel *1\nbox 0 0 0 2 2 2\nworld\n"), 0);
	// The pointer must survive a change of map, because code that holds it is not told of the
	// change. The new bounds are read through the old pointer to show that the model was updated
	// in place.
	EXPECT_EQ(modelInfo.GetCollisionModel(2), door);
	EXPECT_EQ(door->Maxs(), Vector(2.0f, 2.0f, 2.0f));
}

TEST(HostPhysicsCollision, BrushModelsHaveAPartPerSolidGroupAndPerFluidWithKeyText)
{
	CHostWorld world;
	// Six brushes are chosen to tell the grouping rules apart. The two concrete brushes share
	// contents and surface and should merge into one part. The metal grate differs and gets its
	// own. The two water brushes are alike but must stay separate. The player clip gets no part.
	ASSERT_EQ(LoadMapText(world, "box -256 -256 -16 256 256 0 props concrete\n"
								 "box -256 -256 0 0 256 64 contents water props water\n"
								 "box 200 200 0 256 256 64 props concrete\n"
								 "box 100 100 0 120 120 8 contents grate|solid props metal\n"
								 "box 0 -256 0 256 0 64 contents water props water\n"
								 "box -8 -8 0 8 8 8 contents playerclip\n"),
		0);
	CPhysicsCollision collision;
	CHostModelInfo info;
	info.SetWorld(&world);
	info.SetPhysicsCollision(&collision);
	const PhysCollideSet *set = info.GetCollisionModelSet(1);
	ASSERT_NE(set, nullptr);
	ASSERT_EQ(set->solidCount, 4) << "concrete, metal grate, then the two water brushes; the clip has none";
	EXPECT_EQ(set->solids[0]->PieceCount(), 2) << "both concrete brushes";
	EXPECT_EQ(set->solids[1]->PieceCount(), 1);
	EXPECT_EQ(set->solids[3]->Maxs().z, 64.0f);
	// CollideIndex has to agree with the position in the set, since the "index" keys in the text
	// refer to parts by that position.
	for (int i = 0; i < set->solidCount; ++i)
		EXPECT_EQ(collision.CollideIndex(set->solids[i]), i);
	// The single-model call is the first part of the set, so callers of either function see the
	// same object.
	EXPECT_EQ(info.GetCollisionModel(1), set->solids[0]);
	EXPECT_EQ(info.GetCollisionModelSet(1), set) << "kept";
	// The contents are the union over the model's brushes. The player clip counts here even though
	// it has no collision part.
	EXPECT_EQ(info.GetModelContents(1), CONTENTS_SOLID | CONTENTS_GRATE | CONTENTS_WATER | CONTENTS_PLAYERCLIP);
	EXPECT_EQ(info.GetModelContents(0), 0);

	// The text names every part; read it back as the game does.
	IVPhysicsKeyParser *parser = collision.VPhysicsKeyParserCreate(set->keyText);
	std::vector<std::string> blocks;
	std::vector<PhysSolid> solids;
	std::vector<PhysFluid> fluids;
	int table[PHYS_MATERIAL_TABLE_SIZE];
	// Fills the table with -7 as a mark, so that a slot the parser wrote can be told from one it
	// left alone.
	std::fill(std::begin(table), std::end(table), -7);
	// The loop ends only because each branch consumes its block. Whatever is neither solid nor
	// fluid goes to the table parser, so the list of block names checked afterwards is what
	// catches an unexpected kind of block.
	while (!parser->Finished())
	{
		blocks.push_back(parser->GetCurrentBlockName());
		if (blocks.back() == "solid")
		{
			solids.emplace_back();
			parser->ParseSolid(&solids.back(), nullptr);
		}
		else if (blocks.back() == "fluid")
		{
			fluids.emplace_back();
			parser->ParseFluid(&fluids.back(), nullptr);
		}
		else
		{
			parser->ParseSurfaceTable(table, nullptr);
		}
	}
	collision.VPhysicsKeyParserDestroy(parser);
	EXPECT_EQ(blocks, (std::vector<std::string>{"solid", "solid", "fluid", "fluid", "materialtable"}));
	ASSERT_EQ(solids.size(), 2u);
	EXPECT_EQ(solids[0].index, 0);
	EXPECT_STREQ(solids[0].surfaceprop, "concrete");
	EXPECT_EQ(solids[1].index, 1);
	EXPECT_STREQ(solids[1].surfaceprop, "metal");
	ASSERT_EQ(fluids.size(), 2u);
	// The index counts through the whole set, solids first. The second fluid is therefore part 3,
	// after two solids and one other fluid, and not fluid number 1.
	EXPECT_EQ(fluids[1].index, 3);
	EXPECT_STREQ(fluids[1].surfaceprop, "water");
	EXPECT_EQ(fluids[1].params.contents, CONTENTS_WATER);
	EXPECT_EQ(fluids[1].params.surfaceNormal, Vector(0.0f, 0.0f, 1.0f));
	// The fluid's surface is the plane on top of the brush: normal straight up and distance 64,
	// the brush's upper z.
	EXPECT_EQ(fluids[1].params.surfaceDist, 64.0f);
	// Finds the expected number by walking from brush 0 through its first side to that side's
	// surface, so the test does not depend on how the world numbers its surface properties.
	EXPECT_EQ(table[0], world.GetSurface(world.GetSide(world.GetBrush(0).m_nFirstSide).m_nSurface).m_nSurfaceProps);
	EXPECT_NE(table[1], -7);
	EXPECT_EQ(table[2], -7) << "slots of no part keep their value";
}

TEST(HostPhysicsCollision, FluidAndTableBlocksReportBadValuesAndKeepTheRest)
{
	CSpewCapture spew;
	CPhysicsCollision collision;
	// Good and bad entries alternate, to show that a refused one does not stop the reading of
	// those after it. The expected five reports are the zero-length normal, the negative damping,
	// the slots -1 and 128, and the value "nine".
	IVPhysicsKeyParser *parser = collision.VPhysicsKeyParserCreate(
		"fluid { \"index\" \"2\" \"surfaceplane\" \"0 0 0 5\" \"damping\" \"-1\" \"currentvelocity\" \"1 2 3\" "
		"\"viscosityfactor\" \"3\" \"custom\" \"x\" }\n"
		"materialtable { \"-1\" \"3\" \"128\" \"3\" \"4\" \"nine\" \"5\" \"6\" }");
	// Collects the keys that the parser does not know. The keys are joined without a separator, so
	// the comparison with "custom" holds only if exactly that one key was passed on.
	struct CKeys final : IVPhysicsKeyHandler
	{
		void ParseKeyValue(void *, const char *key, const char *) override { m_Keys += key; }
		void SetDefaults(void *) override { ++m_nDefaults; }
		std::string m_Keys;
		int m_nDefaults = 0;
	} keys;
	PhysFluid fluid;
	parser->ParseFluid(&fluid, &keys);
	EXPECT_EQ(fluid.index, 2);
	// After a refused plane the normal still points straight up, a usable direction, and the
	// refused damping leaves 0.01. The good keys after them are still read.
	EXPECT_EQ(fluid.params.surfaceNormal, Vector(0.0f, 0.0f, 1.0f)) << "a zero normal is refused";
	EXPECT_FLOAT_EQ(fluid.params.damping, 0.01f);
	EXPECT_EQ(fluid.params.currentVelocity, Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(fluid.params.viscosityFactor, 3.0f);
	EXPECT_EQ(keys.m_Keys, "custom");
	EXPECT_EQ(keys.m_nDefaults, 1);
	int table[PHYS_MATERIAL_TABLE_SIZE] = {};
	parser->ParseSurfaceTable(table, nullptr);
	EXPECT_EQ(table[5], 6);
	EXPECT_EQ(table[4], 0);
	EXPECT_TRUE(parser->Finished());
	collision.VPhysicsKeyParserDestroy(parser);
	const std::string text = spew.Text();
	int reports = 0;
	// Counts the reports by the word "bad" in the output. A new message with that word in it would
	// change the count.
	for (size_t at = text.find("bad"); at != std::string::npos; at = text.find("bad", at + 1))
		++reports;
	EXPECT_EQ(reports, 5) << text;
}

TEST(HostPhysicsCollision, ObjectsFallThroughWaterOntoTheWorldsSolidBrushes)
{
	// The model information is given the addresses of the world and the collision service. Members
	// are destroyed in reverse order, so it goes before the two it was pointed at.
	struct
	{
		CHostWorld world;
		CPhysicsCollision collision;
		CHostModelInfo info;
	} models;
	ASSERT_EQ(LoadMapText(models.world, "box -256 -256 -16 256 256 0\nbox -256 -256 0 256 256 64 contents water\n"), 0);
	models.info.SetWorld(&models.world);
	models.info.SetPhysicsCollision(&models.collision);
	const CPhysCollide *model = models.info.GetCollisionModel(1);
	ASSERT_NE(model, nullptr);
	EXPECT_EQ(model->PieceCount(), 1) << "a hull for the floor, none for the water";

	CPhysicsEnvironment environment;
	environment.SetGravity(Vector(0.0f, 0.0f, -800.0f));
	PhysObjectParams params = PlainParams(10.0f);
	environment.CreatePolyObjectStatic(model, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	const CPhysCollide box(Vector(-4.0f, -4.0f, -4.0f), Vector(4.0f, 4.0f, 4.0f));
	IPhysicsObject *object =
		environment.CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 100.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	object->Wake();
	// 200 steps of 0.015 s are 3 s. A fall of 96 units at 800 units per second squared takes about
	// half a second, which leaves the rest for settling. The box's half height of 4 is then its
	// height above the floor.
	for (int i = 0; i < 200; ++i)
		environment.Simulate(0.015f);
	Vector origin;
	object->GetPosition(&origin, nullptr);
	EXPECT_NEAR(origin.z, 4.0f, 0.5f) << "resting on the floor's hull";
}

// ---------------------------------------------------------------------------
// Objects and environments

namespace
{
// A floor (a static box 512 wide, its top at z = 0) and the box dropped on it.
struct FloorScene
{
	// The body runs after the members below have been initialised, so the address of floorModel is
	// already that of a finished model. The constructor also sets the environment's gravity, so
	// tests that use this scene need not.
	explicit FloorScene(CPhysicsEnvironment &environment)
	{
		environment.SetGravity(Vector(0.0f, 0.0f, -800.0f));
		PhysObjectParams params = PlainParams(1000.0f);
		floor = environment.CreatePolyObjectStatic(&floorModel, 0, Vector(0.0f, 0.0f, 0.0f),
			QAngle(0.0f, 0.0f, 0.0f), &params);
	}
	const CPhysCollide floorModel{Vector(-256.0f, -256.0f, -16.0f), Vector(256.0f, 256.0f, 0.0f)};
	const CPhysCollide box{Vector(-8.0f, -8.0f, -8.0f), Vector(8.0f, 8.0f, 8.0f)};
	IPhysicsObject *floor = nullptr;
};

// Records what the environment reports while it simulates, and answers the
// pair rules from a table.
class CRecordingEvents final : public IPhysicsCollisionEvent, public IPhysicsCollisionSolver, public IPhysicsObjectEvent
{
public:
	// Speed and normal are copied out during the callback, because the event is only lent to it. A
	// later collision overwrites them, so the fields describe the latest one.
	void OnBeforeCollision(PhysCollisionEvent *event) override
	{
		Log("before");
		m_flSpeed = event->collisionSpeed;
		event->pInternalData->GetSurfaceNormal(m_vecNormal);
	}
	void OnAfterCollision(PhysCollisionEvent *event) override { Log("after"); }
	// Friction is counted and kept out of the log. It can come again on step after step, and the
	// tests compare the log as exact text.
	void OnFriction(IPhysicsObject *, float energy, int, int, IPhysicsCollisionData *) override { ++m_nFriction; }
	void OnStartTouch(IPhysicsObject *, IPhysicsObject *, IPhysicsCollisionData *) override { Log("start"); }
	void OnEndTouch(IPhysicsObject *, IPhysicsObject *, IPhysicsCollisionData *) override { Log("end"); }
	void OnFluidStartTouch(IPhysicsObject *, IPhysicsFluidController *) override { Log("fluid-in"); }
	void OnFluidEndTouch(IPhysicsObject *, IPhysicsFluidController *) override { Log("fluid-out"); }
	void OnAfterSimulationFrame() override { ++m_nFrames; }
	void OnObjectEnterTrigger(IPhysicsObject *, IPhysicsObject *) override { Log("trigger-in"); }
	void OnObjectLeaveTrigger(IPhysicsObject *, IPhysicsObject *) override { Log("trigger-out"); }
	// Counts the questions as well as answering them, so a test can tell a remembered answer from
	// one that was asked for again.
	int AllowCollision(IPhysicsObject *, IPhysicsObject *, void *, void *) override
	{
		++m_nRuleQuestions;
		return m_bCollide ? 1 : 0;
	}
	int AllowPenetrationSolve(IPhysicsObject *a, IPhysicsObject *b, void *, void *, float) override
	{
		++m_nPenetrations;
		return 1;
	}
	int AllowFreeze(IPhysicsObject *) override { return 1; }
	// Notes how many checks were already done and grants what is left of the total, never less
	// than 0. With a total of 1200, 0 done gives 1200 more and 1300 done gives none.
	int ExtraCollisionChecks(int done) override
	{
		m_ExtraAsked.push_back(done);
		return std::max(0, m_nTotalChecks - done);
	}
	void OnObjectWake(IPhysicsObject *) override { Log("wake"); }
	void OnObjectSleep(IPhysicsObject *) override { Log("sleep"); }

	// One object plays all three roles, so the log shows collisions, touches, wakes and sleeps in
	// the order they came. The environment gets plain pointers, so the recorder must stay alive
	// while the environment simulates. Installed in two environments, it adds up the reports of
	// both.
	void Install(IPhysicsEnvironment &environment)
	{
		environment.SetCollisionSolver(this);
		environment.SetCollisionEventHandler(this);
		environment.SetObjectEventHandler(this);
	}
	// Puts a space between words but none in front of the first, so a test can compare the whole
	// log with a plain sentence.
	void Log(const char *what)
	{
		if (!m_Log.empty())
			m_Log += ' ';
		m_Log += what;
	}

	std::string m_Log;
	float m_flSpeed = 0.0f;
	Vector m_vecNormal = Vector(0.0f, 0.0f, 0.0f);
	int m_nFriction = 0;
	int m_nFrames = 0;
	int m_nRuleQuestions = 0;
	int m_nPenetrations = 0;
	int m_nTotalChecks = 1200;
	std::vector<int> m_ExtraAsked;
	bool m_bCollide = true;
};
} // namespace

TEST(HostPhysics, ObjectsSleepUntilWokenThenFallAndLand)
{
	CPhysicsEnvironment environment;
	FloorScene scene(environment);
	PhysObjectParams params = PlainParams(25.0f);
	int owner = 0;
	params.pGameData = &owner;
	IPhysicsObject *object = environment.CreatePolyObject(&scene.box, 3, Vector(0.0f, 0.0f, 100.0f),
		QAngle(0.0f, 0.0f, 0.0f), &params);
	ASSERT_NE(object, nullptr);
	EXPECT_TRUE(object->IsAsleep()) << "new objects start asleep";
	EXPECT_EQ(object->GetMass(), 25.0f);
	EXPECT_EQ(object->GetGameData(), &owner);
	EXPECT_EQ(object->GetMaterialIndex(), 3);
	EXPECT_EQ(environment.GetActiveObjectCount(), 0);
	// Gravity is already set and nothing lies under the box, so staying at 100 shows that a
	// sleeping object is skipped by the step.
	environment.Simulate(0.015f);
	Vector origin;
	object->GetPosition(&origin, nullptr);
	ExpectNear(origin, Vector(0.0f, 0.0f, 100.0f));

	object->Wake();
	EXPECT_EQ(environment.GetActiveObjectCount(), 1);
	environment.Simulate(0.015f);
	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	EXPECT_NEAR(velocity.z, -12.0f, 0.01f) << "800 in/s^2 for one step of 0.015 s";
	// The velocity is changed first and the position then moves by the new velocity: 100 - 12 *
	// 0.015 = 99.82. Moving by the old velocity would leave the box at 100 after this first step.
	object->GetPosition(&origin, nullptr);
	EXPECT_NEAR(origin.z, 100.0f - 12.0f * 0.015f, 0.001f);

	// Three seconds later it rests on the floor (its half height above it),
	// and some seconds more it sleeps.
	for (int i = 0; i < 200; ++i)
		environment.Simulate(0.015f);
	object->GetPosition(&origin, nullptr);
	EXPECT_NEAR(origin.z, 8.0f, 0.5f);
	// The loop has an upper limit of 400 steps, or 6 s, so an object that never falls asleep fails
	// the check below and does not hang the test.
	for (int i = 0; i < 400 && !object->IsAsleep(); ++i)
		environment.Simulate(0.015f);
	EXPECT_TRUE(object->IsAsleep());
	EXPECT_EQ(environment.GetActiveObjectCount(), 0);

	// With motion off, waking the object must not let gravity or contacts move it, so the position
	// is compared after another 0.1 s.
	object->EnableMotion(false);
	EXPECT_FALSE(object->IsMoveable());
	object->Wake();
	environment.Simulate(0.1f);
	Vector still;
	object->GetPosition(&still, nullptr);
	ExpectNear(still, origin);
}

TEST(HostPhysics, TheClockRunsWholeStepsAndCarriesTheRest)
{
	CPhysicsEnvironment environment;
	// The rows depend on each other through the carried time. After 0.015, a call of 0.02 runs one
	// step and leaves 0.005, which 0.01 then completes to another step. Zero, negative, NaN and
	// infinite times run nothing and must not spoil what is carried: 0.014 and 0.001 still add up
	// to one step. The 5 s call runs 66 steps, or 0.99 s, and not the 333 that would fit.
	struct Case
	{
		float dt;
		int steps;  // sub-steps run by this call (after the calls before it)
	} cases[] = {{0.015f, 1}, {0.02f, 1}, {0.01f, 1}, {0.045f, 3}, {0.0f, 0}, {-1.0f, 0}, {std::nanf(""), 0},
		{INFINITY, 0}, {0.014f, 0}, {0.001f, 1}, {5.0f, 66}};
	for (const Case &c : cases)
	{
		const int before = environment.GetSubStepCount();
		environment.Simulate(c.dt);
		EXPECT_EQ(environment.GetSubStepCount() - before, c.steps) << c.dt;
	}
	// The step count is read only after this call and the reset, so it does not matter whether
	// this call runs a step. Any carried time of 0.001 s or more would complete a step with the
	// 0.014 that follows.
	environment.Simulate(0.005f);
	environment.ResetSimulationClock();
	const int before = environment.GetSubStepCount();
	environment.Simulate(0.014f);
	EXPECT_EQ(environment.GetSubStepCount(), before) << "the carried time was dropped";
}

namespace
{
// Twelve boxes dropped in four columns of three on the floor, each box
// slightly turned.
struct PileScene
{
	// Index i picks the column by i % 4, 40 units apart, and the layer by i / 4, at heights 10, 30
	// and 50. The boxes are 16 high, so each starts a little above its support. The yaw grows by 3
	// degrees a box, up to 33, so the stacked faces do not line up.
	explicit PileScene(CPhysicsEnvironment &environment) : environment(environment), floor(environment)
	{
		PhysObjectParams params = PlainParams(10.0f);
		for (int i = 0; i < 12; ++i)
		{
			boxes.push_back(environment.CreatePolyObject(&floor.box, 0,
				Vector(static_cast<float>(i % 4) * 40.0f, 0.0f, 10.0f + 20.0f * static_cast<float>(i / 4)),
				QAngle(0.0f, static_cast<float>(i) * 3.0f, 0.0f), &params));
			boxes.back()->Wake();
		}
	}
	// Returns the positions in the order the boxes were made, so two runs can be compared index by
	// index.
	std::vector<Vector> Origins() const
	{
		std::vector<Vector> out;
		for (IPhysicsObject *box : boxes)
		{
			Vector origin;
			box->GetPosition(&origin, nullptr);
			out.push_back(origin);
		}
		return out;
	}
	CPhysicsEnvironment &environment;
	FloorScene floor;
	std::vector<IPhysicsObject *> boxes;
};
} // namespace

TEST(HostPhysics, TheSameSceneMovesTheSameWay)
{
	// Makes the scene and runs it for 2.25 s. It takes the environment from outside so that the
	// same steps can be run on a standalone one and on one made by the physics engine.
	auto run = [](CPhysicsEnvironment &environment) {
		PileScene scene(environment);
		for (int i = 0; i < 150; ++i)
			environment.Simulate(0.015f);
		return scene.Origins();
	};
	std::vector<Vector> first, second;
	{
		CPhysicsEnvironment environment;
		first = run(environment);
	}
	{
		CPhysicsEnvironment environment;
		second = run(environment);
	}
	// The positions are compared exactly and not within a tolerance. A result that depended on
	// memory addresses or on state left over from an earlier run could not be relied on to pass.
	ASSERT_EQ(first.size(), second.size());
	for (size_t i = 0; i < first.size(); ++i)
		EXPECT_EQ(first[i], second[i]) << i;
	// They piled up instead of falling through each other.
	float highest = 0.0f;
	for (const Vector &origin : first)
		highest = std::max(highest, origin.z);
	// The third box of a column rests on two others: 16 + 16 + 8 = 40 to its centre. Boxes that
	// sank into each other would leave the highest one lower.
	EXPECT_NEAR(highest, 40.0f, 1.0f);

	// The environments of one physics engine share its collision pools: one
	// made after another was destroyed (a level after a level) and two
	// simulated side by side move as an environment of its own does.
	CPhysics physics;
	auto *once = static_cast<CPhysicsEnvironment *>(physics.CreateEnvironment());
	EXPECT_EQ(run(*once), first);
	physics.DestroyEnvironment(once);
	auto *left = static_cast<CPhysicsEnvironment *>(physics.CreateEnvironment());
	auto *right = static_cast<CPhysicsEnvironment *>(physics.CreateEnvironment());
	{
		PileScene leftScene(*left), rightScene(*right);
		for (int i = 0; i < 150; ++i)
		{
			// The two environments take turns step by step, so anything one of them left in the
			// shared pools would be met by the other in the middle of its run.
			left->Simulate(0.015f);
			right->Simulate(0.015f);
		}
		EXPECT_EQ(leftScene.Origins(), first);
		EXPECT_EQ(rightScene.Origins(), first);
	}
	physics.DestroyEnvironment(left);
	physics.DestroyEnvironment(right);
}

TEST(HostPhysics, VelocitiesTurnsAndStaticObjects)
{
	CPhysicsEnvironment environment;
	const CPhysCollide box(Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
	PhysObjectParams params = PlainParams();
	// The object is pitched and yawed from the start, so the world's axes and its own differ. The
	// push is given in world axes and the spin in the object's own, and GetVelocity must give both
	// back in the same axes.
	IPhysicsObject *object = environment.CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f),
		QAngle(10.0f, 90.0f, 0.0f), &params);
	const Vector push(100.0f, 0.0f, 0.0f);
	const Vector spin(10.0f, 20.0f, 30.0f);  // about the object's own x, y and z axes
	object->AddVelocity(&push, &spin);
	EXPECT_FALSE(object->IsAsleep()) << "adding velocity wakes";
	Vector velocity, angular;
	object->GetVelocity(&velocity, &angular);
	ExpectNear(velocity, push, 1e-3f);
	ExpectNear(angular, spin, 1e-3f);
	QAngle angles;
	// Either output pointer may be null when the caller wants only the other value. The angles
	// must also survive the way into the object's rotation and back.
	object->GetPosition(nullptr, &angles);
	EXPECT_NEAR(angles.x, 10.0f, 1e-3f);
	EXPECT_NEAR(angles.y, 90.0f, 1e-3f);

	Vector world;
	object->LocalToWorldVector(&world, Vector(1.0f, 0.0f, 0.0f));
	Vector forward;
	AnglesToForward(QAngle(10.0f, 90.0f, 0.0f), forward);
	ExpectNear(world, forward);

	IPhysicsObject *ground = environment.CreatePolyObjectStatic(&box, 0, Vector(0.0f, 0.0f, -10.0f),
		QAngle(0.0f, 0.0f, 0.0f), &params);
	ground->Wake();
	ground->AddVelocity(&push, nullptr);
	EXPECT_TRUE(ground->IsStatic());
	EXPECT_TRUE(ground->IsAsleep()) << "a static object never wakes";
	EXPECT_EQ(environment.GetActiveObjectCount(), 1);
	// GetActiveObjects is given no array size, so the caller has to make room for
	// GetActiveObjectCount entries. One is enough here, because the count was just checked to be
	// 1.
	IPhysicsObject *active[1] = {nullptr};
	environment.GetActiveObjects(active);
	EXPECT_EQ(active[0], object);

	// Bad values leave the object as it was.
	Vector origin;
	object->GetPosition(&origin, &angles);
	const float nan = std::nanf("");
	// A NaN in the placement must refuse the move and leave the old origin. Otherwise the NaN
	// would spread into whatever is computed from the position.
	object->SetPosition(Vector(nan, 0.0f, 0.0f), QAngle(0.0f, nan, 0.0f), true);
	object->GetPosition(&world, nullptr);
	EXPECT_EQ(world, origin);
	object->SetMass(-1.0f);
	EXPECT_EQ(object->GetMass(), 10.0f);
	EXPECT_EQ(environment.CreatePolyObject(nullptr, 0, origin, angles, &params), nullptr);
}

TEST(HostPhysics, AnObjectTurnsAboutTheMassCentreItWasMadeWith)
{
	CPhysicsEnvironment environment;
	const CPhysCollide box(Vector(-8.0f, -8.0f, -8.0f), Vector(8.0f, 8.0f, 8.0f));
	const Vector centre(8.0f, 0.0f, 0.0f);
	PhysObjectParams params = PlainParams(10.0f);
	// The override is passed by pointer and cleared before the second object is made from the same
	// parameters. The plain box is therefore the control that turns about its own origin.
	params.massCenterOverride = &centre;
	IPhysicsObject *offset =
		environment.CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	params.massCenterOverride = nullptr;
	IPhysicsObject *plain =
		environment.CreatePolyObject(&box, 0, Vector(0.0f, 200.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	Vector origin;
	offset->GetPosition(&origin, nullptr);
	ExpectNear(origin, Vector(0.0f, 0.0f, 0.0f)); // the game's origin, not the mass centre
	Vector local;
	static_cast<CPhysicsObject *>(offset)->GetMassCentre(&local);
	EXPECT_EQ(local, centre);

	// A quarter turn about z: the mass centre stays, the origin swings round it.
	const Vector spin(0.0f, 0.0f, 90.0f);
	for (IPhysicsObject *object : {offset, plain})
	{
		object->Wake();
		object->SetVelocity(nullptr, &spin);
	}
	// 100 calls of 0.01 s are 1 s, of which the clock runs whole steps only. 66 steps of 0.015 s
	// turn the box by about 89 degrees, which is why the angle is allowed 2 degrees. No gravity
	// was set, and the expected positions do not drop.
	for (int i = 0; i < 100; ++i)
		environment.Simulate(0.01f);
	QAngle angles;
	offset->GetPosition(&origin, &angles);
	EXPECT_NEAR(angles.y, 90.0f, 2.0f);
	// From the mass centre at (8, 0, 0) the origin lies 8 units along -x. A quarter turn takes
	// that offset to -y, which puts the origin at (8, -8, 0).
	ExpectNear(origin, Vector(8.0f, -8.0f, 0.0f), 0.5f);
	Vector world;
	offset->LocalToWorldVector(&world, centre);
	// Adding the turned mass centre to the origin must give the fixed point again at whatever
	// angle the box has reached, so this check can be far tighter than the one on the origin.
	ExpectNear(origin + world, centre, 0.05f);
	plain->GetPosition(&origin, nullptr);
	ExpectNear(origin, Vector(0.0f, 200.0f, 0.0f), 0.05f); // without one it turns about its origin

	// Moved, it keeps the override.
	offset->SetPosition(Vector(0.0f, 0.0f, 50.0f), QAngle(0.0f, 0.0f, 0.0f), true);
	offset->GetPosition(&origin, &angles);
	ExpectNear(origin, Vector(0.0f, 0.0f, 50.0f));
	EXPECT_NEAR(angles.y, 0.0f, 1e-3f);
}

TEST(HostPhysics, ShadowsMoveToTheirTargetWithinTheirSpeed)
{
	CPhysicsEnvironment environment;
	environment.SetGravity(Vector(0.0f, 0.0f, -800.0f));
	const CPhysCollide box(Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
	PhysObjectParams params = PlainParams();
	IPhysicsObject *shadow = environment.CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f),
		&params);
	EXPECT_EQ(shadow->GetShadowController(), nullptr);
	// The limits are 100 units and 10000 degrees per second. In one step of 0.015 s that allows
	// 1.5 units and 150 degrees, so the move of 3 units below needs several steps while the turn
	// of 10 degrees is done in one.
	shadow->SetShadow(100.0f, 10000.0f, true, true);
	ASSERT_NE(shadow->GetShadowController(), nullptr);
	shadow->Wake();
	environment.Simulate(0.015f);
	Vector origin;
	shadow->GetPosition(&origin, nullptr);
	ExpectNear(origin, Vector(0.0f, 0.0f, 0.0f)); // no target yet; shadows feel no gravity

	shadow->UpdateShadow(Vector(3.0f, 0.0f, 0.0f), QAngle(0.0f, 10.0f, 0.0f), false, 0.0f);
	environment.Simulate(0.015f);
	QAngle angles;
	shadow->GetPosition(&origin, &angles);
	EXPECT_NEAR(origin.x, 1.5f, 1e-3f) << "capped at 100 units per second";
	EXPECT_NEAR(angles.y, 10.0f, 1e-2f);
	// The step's velocity change: from rest to 100 along x.
	Vector impulse;
	shadow->GetShadowController()->GetLastImpulse(&impulse);
	ExpectNear(impulse, Vector(100.0f, 0.0f, 0.0f), 1e-2f);
	EXPECT_TRUE(shadow->GetShadowController()->IsPhysicallyControlled()) << "collisions may push it";
	// More steps than the remaining distance needs: the shadow must stop on its target and neither
	// overshoot nor swing about it.
	for (int i = 0; i < 10; ++i)
		environment.Simulate(0.015f);
	shadow->GetPosition(&origin, nullptr);
	EXPECT_NEAR(origin.x, 3.0f, 1e-3f);
	Vector target;
	QAngle targetAngles;
	shadow->GetShadowController()->GetTargetPosition(&target, &targetAngles);
	EXPECT_EQ(target, Vector(3.0f, 0.0f, 0.0f));
}

TEST(HostPhysics, AShadowThatPhysicsMayNotMoveStillFollowsItsTargetAndPushesWhatItMeets)
{
	// A door's shadow: collisions may neither push nor turn it, but it must
	// still swing with the door (it used to stay where it was made).
	CPhysicsEnvironment environment;
	const CPhysCollide panel(Vector(0.0f, -1.0f, 0.0f), Vector(40.0f, 1.0f, 80.0f)); // hinge at the origin
	PhysObjectParams params = PlainParams(50.0f);
	IPhysicsObject *door = environment.CreatePolyObject(&panel, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f),
		&params);
	door->SetShadow(10000.0f, 10000.0f, false, false);
	// This flag tells whether collisions may push the shadow, not whether it follows its target.
	// Both false arguments together give false here, and the door must still turn.
	EXPECT_FALSE(door->GetShadowController()->IsPhysicallyControlled());
	const CPhysCollide box(Vector(-4.0f, -4.0f, -4.0f), Vector(4.0f, 4.0f, 4.0f));
	PhysObjectParams boxParams = PlainParams(5.0f);
	// The crate covers x from 26 to 34 and y from 4 to 12. The door reaches to x = 40 and sweeps
	// from the x axis towards y, so it is bound to meet the crate.
	IPhysicsObject *crate = environment.CreatePolyObject(&box, 0, Vector(30.0f, 8.0f, 40.0f),
		QAngle(0.0f, 0.0f, 0.0f), &boxParams);
	crate->Wake();

	// Turn the door 90 degrees about its hinge over 0.3 s, a step at a time,
	// as a pusher's think moves the shadow to where the door now is.
	for (int i = 1; i <= 20; ++i)
	{
		// The target moves by 4.5 degrees a step, or 300 degrees per second, well within the limit
		// of 10000. A door that falls behind has therefore been held up and not capped.
		door->UpdateShadow(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 4.5f * i, 0.0f), false, 0.015f);
		environment.Simulate(0.015f);
	}
	for (int i = 0; i < 5; ++i)
		environment.Simulate(0.015f);
	Vector origin;
	QAngle angles;
	door->GetPosition(&origin, &angles);
	ExpectNear(origin, Vector(0.0f, 0.0f, 0.0f), 1e-2f);
	EXPECT_NEAR(angles.y, 90.0f, 0.1f);
	EXPECT_NEAR(angles.x, 0.0f, 0.1f) << "the box in its way does not turn it";
	EXPECT_NEAR(angles.z, 0.0f, 0.1f);

	// The crate stood in the door's sweep: it was pushed out of the way.
	Vector crateOrigin;
	crate->GetPosition(&crateOrigin, nullptr);
	// The crate's centre began at y = 8. Past 12 it has clearly been moved by the door and not
	// merely nudged.
	EXPECT_GT(crateOrigin.y, 12.0f);
}

TEST(HostPhysics, AShadowsBadSpeedLimitHoldsItStill)
{
	// A negative limit used to send the shadow away from its target; a NaN
	// limit let it jump there at once. Both hold it where it is.
	const float limits[] = {-100.0f, std::nanf("")};
	for (float limit : limits)
	{
		CPhysicsEnvironment environment;
		const CPhysCollide box(Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
		PhysObjectParams params = PlainParams();
		IPhysicsObject *shadow = environment.CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f),
			QAngle(0.0f, 0.0f, 0.0f), &params);
		// The bad limit is used for both moving and turning, and the target asks for both, so each
		// of the two paths must hold the shadow still.
		shadow->SetShadow(limit, limit, true, true);
		shadow->UpdateShadow(Vector(3.0f, 0.0f, 0.0f), QAngle(0.0f, 10.0f, 0.0f), false, 0.0f);
		environment.Simulate(0.015f);
		Vector origin;
		QAngle angles;
		shadow->GetPosition(&origin, &angles);
		EXPECT_NEAR(origin.x, 0.0f, 1e-3f) << limit;
		EXPECT_NEAR(angles.y, 0.0f, 1e-3f) << limit;
	}
}

TEST(HostPhysics, CollisionsAreReportedAroundTheSolve)
{
	CPhysicsEnvironment environment;
	FloorScene scene(environment);
	CRecordingEvents events;
	events.Install(environment);
	PhysObjectParams params = PlainParams(10.0f);
	// The height is written as 8 + 45 to show the half height and the free fall apart. From 45
	// units the speed on landing is the square root of 2 * 800 * 45, about 268.
	IPhysicsObject *box = environment.CreatePolyObject(&scene.box, 0, Vector(0.0f, 0.0f, 8.0f + 45.0f),
		QAngle(0.0f, 0.0f, 0.0f), &params);
	box->Wake();
	// Stops on the step that brings the first collision, so the log ends with that step's reports
	// and can be compared whole. The limit of 100 steps ends the loop if no collision comes.
	while (events.m_Log.find("before") == std::string::npos && environment.GetSubStepCount() < 100)
		environment.Simulate(0.015f);
	EXPECT_EQ(events.m_Log, "wake before start after");
	// Falling 45 inches at 800 in/s^2: about 268 in/s.
	EXPECT_NEAR(events.m_flSpeed, 268.0f, 20.0f);
	EXPECT_GT(events.m_nFrames, 0);
	// Holds because the recorder was installed before the first step was run. Installed later, it
	// would have missed the frames before it.
	EXPECT_EQ(events.m_nFrames, environment.GetSubStepCount() - 0) << "one frame callback per sub-step";
	// The normal points from the event's first object to its second.
	EXPECT_NEAR(std::fabs(events.m_vecNormal.z), 1.0f, 1e-3f);

	// Pushed sideways it slides and rubs.
	const Vector push(200.0f, 0.0f, 0.0f);
	// These steps let the box come to rest on the floor before it is pushed, so the push makes it
	// slide and does not meet it in the middle of a bounce.
	for (int i = 0; i < 20; ++i)
		environment.Simulate(0.015f);
	box->AddVelocity(&push, nullptr);
	environment.Simulate(0.015f);
	EXPECT_GT(events.m_nFriction, 0);

	// Lifted off the floor it stops touching.
	box->SetPosition(Vector(0.0f, 0.0f, 200.0f), QAngle(0.0f, 0.0f, 0.0f), true);
	for (int i = 0; i < 3; ++i)
		environment.Simulate(0.015f);
	EXPECT_NE(events.m_Log.find(" end"), std::string::npos) << events.m_Log;
}

TEST(HostPhysics, FluidsReportEntriesAndExitsAndLiftWhatFloats)
{
	CPhysicsEnvironment environment;
	FloorScene scene(environment);
	CRecordingEvents events;
	events.Install(environment);
	const CPhysCollide pool(Vector(-256.0f, -256.0f, 0.0f), Vector(256.0f, 256.0f, 64.0f));
	PhysObjectParams params = PlainParams(30.0f);
	IPhysicsObject *water =
		environment.CreatePolyObjectStatic(&pool, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	PhysFluidParams fluidParams = {};
	// The plane has to match the pool's shape: its top is at z = 64 and the normal points up, out
	// of the water. The lift on a box is judged against this plane.
	fluidParams.surfaceNormal = Vector(0.0f, 0.0f, 1.0f);
	fluidParams.surfaceDist = 64.0f;
	fluidParams.viscosityFactor = 1.0f;
	fluidParams.contents = CONTENTS_WATER;
	IPhysicsFluidController *fluid = environment.CreateFluidController(water, fluidParams);
	ASSERT_NE(fluid, nullptr);
	EXPECT_TRUE(water->IsFluid());
	{
		CSpewCapture spew;
		// A second fluid on the same object and a fluid on no object are both refused with null.
		// The spew capture keeps their reports out of the test's output.
		EXPECT_EQ(environment.CreateFluidController(water, fluidParams), nullptr) << "one fluid per object";
		EXPECT_EQ(environment.CreateFluidController(nullptr, fluidParams), nullptr);
	}

	// A 16-inch box of 30 kg displaces 67 kg of water when under: it floats
	// with about 45 % below the surface. One that does not float sinks.
	IPhysicsObject *floater =
		environment.CreatePolyObject(&scene.box, 0, Vector(-64.0f, 0.0f, 120.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	IPhysicsObject *sinker =
		environment.CreatePolyObject(&scene.box, 0, Vector(64.0f, 0.0f, 120.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	// Apart from where they start along x, this flag is the only difference between the two boxes.
	// Without it the other box gets no lift, although its mass and shape are the same.
	floater->SetCallbackFlags(0x1000);
	floater->Wake();
	sinker->Wake();
	for (int i = 0; i < 700; ++i)
		environment.Simulate(0.015f);
	EXPECT_EQ(events.m_Log.find("fluid-out"), std::string::npos) << events.m_Log;
	size_t entries = 0;
	// Counts the entries and does not compare the whole log, since the order of landing and sleep
	// reports is not the point here. Together with the check for no exit it shows that bobbing at
	// the surface is not reported as leaving and entering again.
	for (size_t at = events.m_Log.find("fluid-in"); at != std::string::npos; at = events.m_Log.find("fluid-in", at + 1))
		++entries;
	EXPECT_EQ(entries, 2u) << "each box entered once: " << events.m_Log;
	Vector floated, sunk;
	floater->GetPosition(&floated, nullptr);
	sinker->GetPosition(&sunk, nullptr);
	// With 45 % of its 16 units under water, the box's bottom is 7.2 below the surface and its
	// centre 8 above that: 64 - 7.2 + 8 = 64.8.
	EXPECT_NEAR(floated.z, 64.0f + 8.0f - 0.45f * 16.0f, 3.0f);
	EXPECT_NEAR(sunk.z, 8.0f, 0.5f) << "on the floor under the water";

	// Lifted out of the water it leaves it (it had gone to sleep afloat).
	EXPECT_TRUE(floater->IsAsleep());
	events.m_Log.clear();
	floater->SetPosition(Vector(-64.0f, 0.0f, 300.0f), QAngle(0.0f, 0.0f, 0.0f), true);
	floater->Wake();
	environment.Simulate(0.015f);
	// Pins the order too: the exit is reported before the wake.
	EXPECT_EQ(events.m_Log, "fluid-out wake");

	// Destroying the water's object takes the fluid with it.
	environment.DestroyObject(water);
	EXPECT_EQ(environment.GetFluidCount(), 0);
}

TEST(HostPhysics, TriggersReportWhatPassesThroughThem)
{
	CPhysicsEnvironment environment;
	FloorScene scene(environment);
	CRecordingEvents events;
	events.Install(environment);
	const CPhysCollide volume(Vector(-32.0f, -32.0f, 100.0f), Vector(32.0f, 32.0f, 140.0f));
	PhysObjectParams params = PlainParams(10.0f);
	IPhysicsObject *trigger =
		environment.CreatePolyObjectStatic(&volume, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	// The static box is made solid first and changed afterwards, so this also checks that an
	// existing object can switch. It spans z from 100 to 140, well above the floor.
	trigger->BecomeTrigger();
	EXPECT_TRUE(trigger->IsTrigger());
	IPhysicsObject *box =
		environment.CreatePolyObject(&scene.box, 0, Vector(0.0f, 0.0f, 200.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	box->Wake();
	for (int i = 0; i < 150; ++i)
		environment.Simulate(0.015f);
	// It fell through the trigger onto the floor: one collision, the floor's.
	EXPECT_EQ(events.m_Log.substr(0, 36), "wake trigger-in trigger-out before s") << events.m_Log;
	Vector origin;
	box->GetPosition(&origin, nullptr);
	EXPECT_NEAR(origin.z, 8.0f, 0.5f);

	// No longer a trigger, it stops what falls on it.
	trigger->RemoveTrigger();
	box->SetPosition(Vector(0.0f, 0.0f, 200.0f), QAngle(0.0f, 0.0f, 0.0f), true);
	box->Wake();
	for (int i = 0; i < 150; ++i)
		environment.Simulate(0.015f);
	box->GetPosition(&origin, nullptr);
	// The volume's top is at 140 and the box's half height is 8, so it comes to rest at 148 and
	// not on the floor at 8.
	EXPECT_NEAR(origin.z, 148.0f, 0.5f);
}

TEST(HostPhysics, PairRulesAreAskedOnceUntilRechecked)
{
	CPhysicsEnvironment environment;
	FloorScene scene(environment);
	CRecordingEvents events;
	// The answer is set before the environment first meets the pair, because the first answer is
	// the one it keeps.
	events.m_bCollide = false;
	events.Install(environment);
	PhysObjectParams params = PlainParams(10.0f);
	IPhysicsObject *box = environment.CreatePolyObject(&scene.box, 0, Vector(0.0f, 0.0f, 8.5f),
		QAngle(0.0f, 0.0f, 0.0f), &params);
	box->Wake();
	// Ten steps from rest at 800 units per second squared drop the box by about 9.9 units, from
	// 8.5 to about -1.4. Its centre is then below the floor's top while the two still overlap, so
	// the pair is met step after step and yet asked about only once.
	for (int i = 0; i < 10; ++i)
		environment.Simulate(0.015f);
	Vector origin;
	box->GetPosition(&origin, nullptr);
	EXPECT_LT(origin.z, 0.0f) << "a forbidden pair passes through";
	EXPECT_EQ(events.m_nRuleQuestions, 1) << "the answer is kept";

	// The box goes back above the floor before the answer changes. RecheckCollisionFilter is what
	// drops the kept refusal: without it the new answer would never be asked for and the box would
	// fall through again.
	box->SetPosition(Vector(0.0f, 0.0f, 8.5f), QAngle(0.0f, 0.0f, 0.0f), true);
	events.m_bCollide = true;
	box->RecheckCollisionFilter();
	for (int i = 0; i < 30; ++i)
		environment.Simulate(0.015f);
	box->GetPosition(&origin, nullptr);
	EXPECT_NEAR(origin.z, 8.0f, 0.5f) << "asked again, it now lands";
	EXPECT_EQ(events.m_nRuleQuestions, 2);
}

TEST(HostPhysics, DeepPairsAndTheCheckBudgetAreReported)
{
	CPhysicsEnvironment environment;
	CRecordingEvents events;
	events.Install(environment);
	PhysObjectParams params = PlainParams(10.0f);
	const CPhysCollide box(Vector(-8.0f, -8.0f, -8.0f), Vector(8.0f, 8.0f, 8.0f));
	// The boxes are 16 wide and their centres 4 apart, so they overlap by 12 units from the start.
	// That is deep enough for the solver to be asked about the penetration.
	IPhysicsObject *a = environment.CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f),
		&params);
	IPhysicsObject *b = environment.CreatePolyObject(&box, 0, Vector(4.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f),
		&params);
	a->Wake();
	b->Wake();
	environment.Simulate(0.015f);
	EXPECT_GE(events.m_nPenetrations, 1);

	// Two objects of 40 pieces each cost 1600 checks: past the budget of
	// 1000 the solver is asked; with 1200 in all the pair gets no room.
	std::vector<std::vector<Vector>> pieces;
	for (int i = 0; i < 40; ++i)
	{
		const float x = static_cast<float>(i) * 2.0f;
		// Five points make one small convex piece, about 1 unit wide and 2 units from the next.
		// The gaps keep the pieces distinct, which the piece count below confirms.
		pieces.push_back({Vector(x, 0, 0), Vector(x + 1, 0, 0), Vector(x, 1, 0), Vector(x, 0, 1), Vector(x + 1, 1, 1)});
	}
	const CPhysCollide comb(pieces);
	ASSERT_EQ(comb.PieceCount(), 40);
	CPhysicsEnvironment crowded;
	// The same recorder now listens to the second environment. It goes on counting where the first
	// left off, so the lists are cleared before each later comparison.
	events.Install(crowded);
	IPhysicsObject *c = crowded.CreatePolyObject(&comb, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	IPhysicsObject *d = crowded.CreatePolyObject(&comb, 0, Vector(0.5f, 0.5f, 0.5f), QAngle(0.0f, 0.0f, 0.0f), &params);
	c->Wake();
	d->Wake();
	crowded.Simulate(0.015f);
	ASSERT_FALSE(events.m_ExtraAsked.empty());
	// The argument counts the checks spent before this pair. The pair alone is too big for the
	// budget, so the question comes while that count is still 0.
	EXPECT_EQ(events.m_ExtraAsked[0], 0);
	events.m_nTotalChecks = 2000;
	events.m_ExtraAsked.clear();
	crowded.Simulate(0.015f);
	EXPECT_EQ(events.m_ExtraAsked, std::vector<int>{0}) << "room for 2000: the pair is checked";

	// A sleeping pair is not checked and spends nothing.
	events.m_nTotalChecks = 0;
	events.m_ExtraAsked.clear();
	c->Sleep();
	d->Sleep();
	for (int step = 0; step < 3; ++step)
		crowded.Simulate(0.015f);
	ASSERT_TRUE(c->IsAsleep() && d->IsAsleep());
	EXPECT_TRUE(events.m_ExtraAsked.empty());
	// Only one of the two is woken, which is enough to have the pair checked again.
	d->Wake();
	crowded.Simulate(0.015f);
	EXPECT_EQ(events.m_ExtraAsked, std::vector<int>{0}) << "awake again, the pair spends its 1600";
}

TEST(HostPhysics, TheStepFollowsShadowsHingesAndSleepAsObjectsComeAndGo)
{
	// The sub-step keeps its own lists of bodies, shadows and hinges: each
	// must follow objects made, changed and destroyed in any order.
	CPhysicsEnvironment environment;
	CRecordingEvents events;
	events.Install(environment);
	const CPhysCollide box(Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
	PhysObjectParams params = PlainParams();
	const auto make = [&](float x) {
		return environment.CreatePolyObject(&box, 0, Vector(x, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	};
	IPhysicsObject *first = make(0.0f);
	IPhysicsObject *second = make(100.0f);
	IPhysicsObject *third = make(200.0f);
	IPhysicsObject *fourth = make(300.0f);
	// The calls repeat and reverse on purpose: a shadow set twice, taken away twice and set again,
	// a hinge moved to another axis, and a hinge removed twice. None of them may leave an object
	// listed twice or listed after it has gone.
	first->SetShadow(100.0f, 100.0f, true, true);
	second->SetShadow(100.0f, 100.0f, true, true);
	second->SetShadow(100.0f, 100.0f, true, true);
	first->RemoveShadowController();
	first->RemoveShadowController();
	first->SetShadow(100.0f, 100.0f, true, true);
	third->BecomeHinged(2);
	third->BecomeHinged(1);
	fourth->BecomeHinged(2);
	fourth->RemoveHinged();
	fourth->RemoveHinged();
	for (IPhysicsObject *object : {first, second, third, fourth})
		object->Wake();
	environment.Simulate(0.015f);
	// Four objects give four wakes. An object entered twice in the sub-step's lists could report
	// twice.
	EXPECT_EQ(events.m_Log, "wake wake wake wake");

	// The first shadow and the hinged object's neighbour go: the rest still
	// follow their targets and axes.
	environment.DestroyObject(first);
	environment.DestroyObject(fourth);
	// The target is 1.5 units away, exactly what 100 units per second covers in one step of 0.015
	// s. The shadow can arrive only if it is driven once, in the one step that follows.
	second->UpdateShadow(Vector(101.5f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), false, 0.0f);
	const Vector spin(100.0f, 50.0f, 30.0f);
	third->SetVelocity(nullptr, &spin);
	// Cleared before the call to Sleep, so the report counts whether it comes at once or during
	// the step.
	events.m_Log.clear();
	third->Sleep();
	environment.Simulate(0.015f);
	EXPECT_EQ(events.m_Log, "sleep") << "one report, for the object put to sleep";
	Vector origin;
	second->GetPosition(&origin, nullptr);
	EXPECT_NEAR(origin.x, 101.5f, 1e-3f);
	third->SetVelocity(nullptr, &spin);
	environment.Simulate(0.015f);
	Vector angular;
	third->GetVelocity(nullptr, &angular);
	// The spin asked for was (100, 50, 30). The hinge on axis 1 keeps the 50 about y and takes
	// away the turn about x. Had the first call, with axis 2, stayed in force, y would be the one
	// lost.
	EXPECT_NEAR(angular.x, 0.0f, 0.01f);
	EXPECT_NEAR(angular.y, 50.0f, 0.5f) << "hinged on its second axis";

	second->RemoveShadowController();
	// With the controller gone, this call has nothing to steer and must not move the object. A
	// shadow left in the step's list would start towards 200.
	second->UpdateShadow(Vector(200.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), false, 0.0f);
	environment.Simulate(0.015f);
	second->GetPosition(&origin, nullptr);
	EXPECT_NEAR(origin.x, 101.5f, 1e-3f) << "no shadow any more";
}

TEST(HostPhysics, ObjectsAreSavedAsRecordsAndMadeAgain)
{
	CPhysicsEnvironment environment;
	const CPhysCollide box(Vector(-2.0f, -3.0f, -4.0f), Vector(2.0f, 3.0f, 4.0f));
	PhysObjectParams params = PlainParams(12.5f);
	IPhysicsObject *object = environment.CreatePolyObject(&box, 2, Vector(1.0f, 2.0f, 3.0f),
		QAngle(0.0f, 45.0f, 0.0f), &params);
	object->SetGameFlags(0x0042);
	object->SetCallbackFlags(0x1000);
	const Vector push(5.0f, 0.0f, 0.0f);
	object->AddVelocity(&push, nullptr);
	unsigned char record[256];
	// Called without a buffer, SaveObject answers the size the record needs, so a caller can ask
	// first and then provide the room.
	EXPECT_GT(environment.SaveObject(object, 1, nullptr, 0), 0) << "the size it needs";
	const int length = environment.SaveObject(object, 1, record, sizeof(record));
	ASSERT_GT(length, 0);
	EXPECT_EQ(environment.SaveObject(object, 3, record, sizeof(record)), 0) << "only physics objects";

	CPhysicsEnvironment other;
	int owner = 0;
	// The shape, the owner and the name come from the caller on restoring. The two pointers belong
	// to the running program, so a record could not carry them from one run to another.
	PhysRestoreObjectParams restore = {&box, &owner, "crate"};
	auto *copy = static_cast<IPhysicsObject *>(other.RestoreObject(1, record, length, restore));
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->GetMass(), 12.5f);
	EXPECT_EQ(copy->GetMaterialIndex(), 2);
	EXPECT_EQ(copy->GetGameFlags(), 0x0042);
	EXPECT_EQ(copy->GetCallbackFlags(), 0x1000);
	EXPECT_EQ(copy->GetGameData(), &owner);
	EXPECT_EQ(copy->GetCollisionModel()->Mins(), box.Mins());
	Vector origin, velocity;
	QAngle angles;
	copy->GetPosition(&origin, &angles);
	copy->GetVelocity(&velocity, nullptr);
	ExpectNear(origin, Vector(1.0f, 2.0f, 3.0f));
	EXPECT_NEAR(angles.y, 45.0f, 1e-3f);
	ExpectNear(velocity, push, 1e-3f);
	// The push woke the original before it was saved, and the copy must come back awake too.
	// Otherwise it would hang still with its velocity kept.
	EXPECT_FALSE(copy->IsAsleep());

	// Short or foreign records make nothing.
	EXPECT_EQ(other.RestoreObject(1, record, length - 1, restore), nullptr);
	// The first byte tells the record's version, as the later line that sets it to 1 relies on.
	// Flipping one of its bits makes a version that must be refused.
	record[0] ^= 0x40;
	EXPECT_EQ(other.RestoreObject(1, record, length, restore), nullptr);
	// Both failed attempts must leave no half-made object behind, so only the good copy is
	// counted.
	EXPECT_EQ(other.GetObjectCount(), 1);

	// A record of the first version (no radius, no mass centre) still reads.
	record[0] = 1;
	// The length given is 100, less than the full record. That is enough for the first version but
	// would be too short for the current one, so the version has to be read before the length is
	// judged.
	ASSERT_NE(other.RestoreObject(1, record, 100, restore), nullptr);
	PhysRestoreObjectParams noShape = {nullptr, &owner, "crate"};
	EXPECT_EQ(other.RestoreObject(1, record, length, noShape), nullptr) << "a box needs its shape";

	// A sphere comes back from its radius alone, with its mass centre.
	const Vector centre(0.0f, 0.0f, -2.0f);
	params.massCenterOverride = &centre;
	IPhysicsObject *ball = environment.CreateSphereObject(6.0f, 1, Vector(0.0f, 0.0f, 50.0f), QAngle(0.0f, 0.0f, 0.0f),
		&params, false);
	ASSERT_NE(ball, nullptr);
	const int ballLength = environment.SaveObject(ball, 1, record, sizeof(record));
	// The same parameters without a shape that failed for the box work here, because the sphere's
	// model can be made again from the saved radius. The pointer is taken as IPhysicsObject first,
	// the type it was handed out as, and only then as the class that has GetMassCentre.
	auto *ballCopy = static_cast<CPhysicsObject *>(static_cast<IPhysicsObject *>(other.RestoreObject(1, record, ballLength, noShape)));
	ASSERT_NE(ballCopy, nullptr);
	EXPECT_EQ(ballCopy->GetSphereRadius(), 6.0f);
	Vector restoredCentre;
	ballCopy->GetMassCentre(&restoredCentre);
	EXPECT_EQ(restoredCentre, centre);
	ballCopy->GetPosition(&origin, nullptr);
	ExpectNear(origin, Vector(0.0f, 0.0f, 50.0f));
}

TEST(HostPhysics, SpheresRollAndRestOnTheirRadius)
{
	CPhysicsEnvironment environment;
	FloorScene scene(environment);
	PhysObjectParams params = PlainParams(5.0f);
	{
		CSpewCapture spew;
		// Zero, negative, NaN and far too large radii all give null. NaN is easy to let through,
		// since each ordered comparison with it is false.
		for (float radius : {0.0f, -1.0f, NAN, 1e6f})
			EXPECT_EQ(environment.CreateSphereObject(radius, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f),
						  &params, false),
				nullptr)
				<< radius;
	}
	IPhysicsObject *ball = environment.CreateSphereObject(4.0f, 0, Vector(0.0f, 0.0f, 40.0f), QAngle(0.0f, 0.0f, 0.0f),
		&params, false);
	ASSERT_NE(ball, nullptr);
	EXPECT_EQ(ball->GetSphereRadius(), 4.0f);
	EXPECT_EQ(ball->GetCollisionModel()->Maxs(), Vector(4.0f, 4.0f, 4.0f));
	ball->Wake();
	const Vector roll(100.0f, 0.0f, 0.0f);
	ball->SetVelocity(&roll, nullptr);
	for (int i = 0; i < 100; ++i)
		environment.Simulate(0.015f);
	Vector origin, angular;
	ball->GetPosition(&origin, nullptr);
	ball->GetVelocity(nullptr, &angular);
	EXPECT_NEAR(origin.z, 4.0f, 0.3f) << "resting on its radius";
	EXPECT_GT(origin.x, 20.0f);
	// The ball was given speed along x and no spin, so the turning about y can only come from the
	// floor's friction. A ball that merely slid would pass the two checks before this one.
	EXPECT_GT(std::fabs(angular.y), 10.0f) << "it rolls";
}

TEST(HostPhysicsCollision, RaysAndSweptBoxesAreTracedAgainstOneModel)
{
	CPhysicsCollision collision;
	const CPhysCollide box(Vector(-8.0f, -8.0f, -8.0f), Vector(8.0f, 8.0f, 8.0f));
	const Vector placed(100.0f, 0.0f, 0.0f);
	const QAngle level(0.0f, 0.0f, 0.0f);
	CTraceRay ray;
	CTraceResult trace;

	ray = LineRay(Vector(0.0f, 0.0f, 0.0f), Vector(200.0f, 0.0f, 0.0f));
	collision.TraceBox(ray, &box, placed, level, &trace);
	// The near face is at 100 - 8 = 92, and the ray is 200 long, which gives 0.46. The plane's
	// distance is its normal times a point on it: -1 * 92 = -92.
	EXPECT_NEAR(trace.m_flFraction, 92.0f / 200.0f, 0.002f);
	ExpectNear(trace.m_Plane.normal, Vector(-1.0f, 0.0f, 0.0f), 1e-3f);
	EXPECT_NEAR(trace.m_Plane.dist, -92.0f, 0.3f);
	EXPECT_EQ(trace.m_nContents, CONTENTS_SOLID);
	EXPECT_FALSE(trace.m_bStartSolid);

	// A box of half-size 4 stops 4 units sooner.
	ray = BoxRay(Vector(0.0f, 0.0f, 0.0f), Vector(200.0f, 0.0f, 0.0f), Vector(-4.0f, -4.0f, -4.0f),
		Vector(4.0f, 4.0f, 4.0f));
	collision.TraceBox(ray, &box, placed, level, &trace);
	EXPECT_NEAR(trace.m_flFraction, 88.0f / 200.0f, 0.002f);
	EXPECT_NEAR(trace.m_vecEnd.x, 88.0f, 0.3f);

	// Turned 45 degrees, the box's corner is met first.
	ray = LineRay(Vector(0.0f, 0.0f, 0.0f), Vector(200.0f, 0.0f, 0.0f));
	collision.TraceBox(ray, &box, placed, QAngle(0.0f, 45.0f, 0.0f), &trace);
	// Half the diagonal is 8 times the square root of 2, about 11.3, so the corner is met at about
	// 88.7 and the fraction is about 0.443.
	EXPECT_NEAR(trace.m_flFraction, (100.0f - 8.0f * std::sqrt(2.0f)) / 200.0f, 0.002f);

	// Misses, a start inside, and nothing to trace against.
	ray = LineRay(Vector(0.0f, 20.0f, 0.0f), Vector(200.0f, 20.0f, 0.0f));
	collision.TraceBox(ray, &box, placed, level, &trace);
	EXPECT_EQ(trace.m_flFraction, 1.0f);
	// The swept box starts at the model's centre and ends well outside it at x = 200. The trace
	// still reports solid all the way and a fraction of 0: a start inside decides the result,
	// wherever the sweep would end.
	ray = BoxRay(Vector(100.0f, 0.0f, 0.0f), Vector(200.0f, 0.0f, 0.0f), Vector(-1.0f, -1.0f, -1.0f),
		Vector(1.0f, 1.0f, 1.0f));
	collision.TraceBox(ray, &box, placed, level, &trace);
	EXPECT_TRUE(trace.m_bStartSolid);
	EXPECT_TRUE(trace.m_bAllSolid);
	EXPECT_EQ(trace.m_flFraction, 0.0f);
	// The result still holds the solid start of the trace before. Without a model it must be
	// written afresh as a clear miss and not left as it was.
	collision.TraceBox(ray, nullptr, placed, level, &trace);
	EXPECT_EQ(trace.m_flFraction, 1.0f);
	EXPECT_FALSE(trace.m_bStartSolid);
}

TEST(HostPhysicsCollision, TheKeyParserFillsSolids)
{
	CPhysicsCollision collision;
	// Writes down each key and value it is given, so the test can see that known keys, refused
	// values and nested blocks are not passed on. SetDefaults is counted because it must come once
	// for the block.
	struct CHandler final : IVPhysicsKeyHandler
	{
		void ParseKeyValue(void *, const char *key, const char *value) override { keys += std::string(key) + "=" + value + ";"; }
		void SetDefaults(void *) override { ++defaults; }
		std::string keys;
		int defaults = 0;
	} handler;
	// The text puts a nested block between known keys, a bad value last, and a comment between two
	// blocks. Each could make a simple reader lose its place before it comes to "fluid".
	IVPhysicsKeyParser *parser = collision.VPhysicsKeyParserCreate(
		"solid { \"index\" \"2\" \"mass\" \"50\" \"surfaceprop\" \"metal\" \"custom\" \"x\" \"nested\" { \"a\" \"b\" }"
		" \"inertia\" \"nan\" }\n// a comment\nfluid { \"index\" \"0\" }");
	ASSERT_NE(parser, nullptr);
	EXPECT_STREQ(parser->GetCurrentBlockName(), "solid");
	PhysSolid solid = {};
	// Set beforehand, so that the refused "nan" can be seen to leave the old number in place.
	solid.params.inertia = 1.0f;
	{
		CSpewCapture spew;
		parser->ParseSolid(&solid, &handler);
		EXPECT_TRUE(spew.Contains("bad inertia")) << spew.Text();
	}
	EXPECT_EQ(solid.index, 2);
	EXPECT_EQ(solid.params.mass, 50.0f);
	EXPECT_EQ(solid.params.inertia, 1.0f);
	EXPECT_STREQ(solid.surfaceprop, "metal");
	EXPECT_EQ(handler.keys, "custom=x;");
	EXPECT_EQ(handler.defaults, 1);
	// ParseSolid reads to the end of its block and leaves the parser on the next one. A caller's
	// loop depends on that to move forward.
	EXPECT_STREQ(parser->GetCurrentBlockName(), "fluid");
	parser->SkipBlock();
	EXPECT_TRUE(parser->Finished());
	collision.VPhysicsKeyParserDestroy(parser);

	// Unclosed text ends the parse without harm.
	parser = collision.VPhysicsKeyParserCreate("solid { \"mass\" \"5\" \"name");
	parser->ParseSolid(&solid, nullptr);
	EXPECT_EQ(solid.params.mass, 5.0f);
	EXPECT_TRUE(parser->Finished());
	collision.VPhysicsKeyParserDestroy(parser);
}

TEST(HostPhysics, EnvironmentsAndObjectsAreDestroyedOnlyByTheirOwner)
{
	CPhysics physics;
	IPhysicsEnvironment *first = physics.CreateEnvironment();
	IPhysicsEnvironment *second = physics.CreateEnvironment();
	EXPECT_EQ(physics.GetEnvironmentCount(), 2);
	const CPhysCollide box(Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
	PhysObjectParams params = PlainParams();
	IPhysicsObject *object = first->CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f),
		&params);
	{
		CSpewCapture spew;
		// Each environment looks among its own objects first. Were the second to free this one,
		// the first would keep a dangling pointer to it.
		second->DestroyObject(object);
		EXPECT_EQ(spew.Text(), "DestroyObject: the physics object is not in this environment\n");
	}
	EXPECT_EQ(static_cast<CPhysicsEnvironment *>(first)->GetObjectCount(), 1);
	first->DestroyObject(object);
	first->DestroyObject(nullptr);
	EXPECT_EQ(static_cast<CPhysicsEnvironment *>(first)->GetObjectCount(), 0);

	// Made on the stack and unknown to the physics engine, which must refuse it: deleting it would
	// be undefined behaviour, and its own destructor still runs at the end of the test.
	CPhysicsEnvironment stranger;
	{
		CSpewCapture spew;
		physics.DestroyEnvironment(&stranger);
		EXPECT_EQ(spew.Text(), "DestroyEnvironment: the environment was not made by this physics engine\n");
	}
	// Leaves an object in the environment on purpose, so that destroying an environment that is
	// not empty is covered as well.
	first->CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	physics.DestroyEnvironment(first);
	physics.DestroyEnvironment(second);
	EXPECT_EQ(physics.GetEnvironmentCount(), 0);
}

TEST(HostPhysics, TheFactoryHandsOutThePhysicsInterfaces)
{
	CEngineHost host;
	int32 status = -1;
	// The expected pointer is turned into the interface type before it becomes void, since a base
	// class may lie at another address than the whole object. The factory has to hand out that
	// same address for a caller's cast back to be valid.
	EXPECT_EQ(CEngineHost::PhysicsFactory("VPhysics031", &status), static_cast<void *>(
		static_cast<IPhysics *>(&host.GetPhysics())));
	EXPECT_EQ(status, INTERFACE_STATUS_FOUND);
	EXPECT_EQ(CEngineHost::PhysicsFactory("VPhysicsCollision007", nullptr),
		static_cast<void *>(static_cast<IPhysicsCollision *>(&host.GetPhysicsCollision())));
	void *props = CEngineHost::PhysicsFactory("VPhysicsSurfaceProps001", nullptr);
	EXPECT_EQ(props, static_cast<void *>(static_cast<IPhysicsSurfaceProps *>(&host.GetSurfaceProps())));
	EXPECT_GE(host.GetSurfaceProps().GetSurfaceIndex("concrete"), 0) << "read from the game's manifest";
	// The name has the same form, but this factory does not offer it. It must answer null and set
	// the status, which still says found from the first call.
	EXPECT_EQ(CEngineHost::PhysicsFactory("VEngineServer021", &status), nullptr);
	EXPECT_EQ(status, INTERFACE_STATUS_NOT_FOUND);

	// The name was answered a moment ago, so the null that follows comes from the omission alone.
	host.OmitInterface("VPhysicsCollision007");
	EXPECT_EQ(CEngineHost::PhysicsFactory("VPhysicsCollision007", nullptr), nullptr);

	// The model information gives brush models' collision models.
	ASSERT_TRUE(host.LoadMap("test_room"));
	// Model 1 is the world. It still gets its collision model although the collision interface is
	// now omitted by name, so the host's own parts do not look it up through the factory.
	EXPECT_NE(host.GetModelInfo().GetCollisionModel(1), nullptr);
}
