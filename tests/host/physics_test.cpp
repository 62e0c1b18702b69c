// The host's physics stand-in: surface properties and their manifest,
// collision models, objects and their integration, environments, and the
// physics factory.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/imodelinfo.h"
#include "host/enginehost.h"
#include "host/hostfilesystem.h"
#include "host/physics.h"
#include "host/physicscollision.h"
#include "host/physicssurfaceprops.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "worldtest.h"

namespace
{
// The four physical values of one surface property, held together so that a test can read them
// with one call.
struct Props
{
	float density, thickness, friction, elasticity;
};

// The index goes through unchecked, because the tests also ask for indexes that do not exist and
// look at what answers for them.
Props PropsOf(const CPhysicsSurfaceProps &props, int index)
{
	// Nothing is set beforehand, so the call below has to write all four values for every index,
	// even on an empty set of properties.
	Props out;
	props.GetPhysicsProperties(index, &out.density, &out.thickness, &out.friction, &out.elasticity);
	return out;
}

// Value-initialised, so damping, game data and the rest start at zero or null and a test sets only
// what it needs. The default mass of 10 is also what a refused SetMass must leave behind.
PhysObjectParams PlainParams(float mass = 10.0f)
{
	PhysObjectParams params = {};
	params.mass = mass;
	params.enableCollisions = true;
	return params;
}

// Compares axis by axis, not by distance, for results that went through sines and cosines and
// cannot be expected to match exactly.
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
	// The result counts the properties added, here 3, and they are numbered in the order of the
	// text: default 0, metal 1, ice 2. Keys such as "sounds" that carry no physical value are
	// passed over.
	EXPECT_EQ(props.ParseSurfaceData("a.txt",
				  "\"default\" { \"density\" \"1500\" \"friction\" \"0.7\" \"elasticity\" \"0.3\" }\n"
				  "\"Metal\" { \"density\" \"7800\" \"thickness\" \"0.5\" \"sounds\" \"ignored\" }\n"
				  "\"ice\" { \"friction\" \"0\" }\n"),
		3);
	EXPECT_EQ(props.SurfacePropCount(), 3);
	// Names are looked up without regard to case. An unknown name gives -1, and an index one past
	// the last gives a null name.
	EXPECT_EQ(props.GetSurfaceIndex("METAL"), 1);
	EXPECT_STRCASEEQ(props.GetPropName(1), "metal");
	EXPECT_EQ(props.GetSurfaceIndex("wood"), -1);
	EXPECT_EQ(props.GetPropName(3), nullptr);

	const Props metal = PropsOf(props, 1);
	EXPECT_EQ(metal.density, 7800.0f);
	EXPECT_EQ(metal.thickness, 0.5f);
	// Metal sets neither friction nor elasticity, so it takes 0.7 and 0.3 from "default", not the
	// built-in values.
	EXPECT_FLOAT_EQ(metal.friction, 0.7f);
	EXPECT_FLOAT_EQ(metal.elasticity, 0.3f);
	// A friction of zero that was written down is a value of its own and must not be taken for a
	// missing one, which would give 0.7.
	EXPECT_EQ(PropsOf(props, 2).friction, 0.0f);
	EXPECT_EQ(PropsOf(props, 99).density, 1500.0f) << "out of range: property 0";
	EXPECT_EQ(PropsOf(props, -1).density, 1500.0f);

	// Later definitions of a known name are passed over.
	EXPECT_EQ(props.ParseSurfaceData("b.txt", "\"metal\" { \"density\" \"1\" }\n\"wood\" { }"), 1);
	// Only wood was added, hence the result of 1. Metal keeps its 7800, and wood takes 1500 from a
	// "default" that was read from an earlier text.
	EXPECT_EQ(PropsOf(props, 1).density, 7800.0f);
	EXPECT_EQ(PropsOf(props, props.GetSurfaceIndex("wood")).density, 1500.0f);

	// Without any property the built-in defaults answer.
	CPhysicsSurfaceProps empty;
	// Index 0 does not exist here either, so the fallback to property 0 needs a second fallback
	// behind it.
	const Props builtIn = PropsOf(empty, 0);
	EXPECT_EQ(builtIn.density, 2000.0f);
	EXPECT_FLOAT_EQ(builtIn.friction, 0.8f);
	EXPECT_FLOAT_EQ(builtIn.elasticity, 0.25f);
}

TEST(HostSurfaceProps, BadValuesAreReportedAndTheDefaultKept)
{
	// Each entry breaks one rule: density must be above zero, numbers must be finite, decimal and
	// within the float range, and nothing may follow them.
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
		// A fresh set for each case: in a shared one "stone" would already be known from the
		// second case on, and its definition would be passed over.
		CPhysicsSurfaceProps props;
		const std::string text = std::string("\"stone\" { \"") + test.key + "\" \"" + test.value + "\" }";
		CSpewCapture spew;
		// A bad value costs only that value. The property itself is still added and counted.
		EXPECT_EQ(props.ParseSurfaceData("bad.txt", text.c_str()), 1);
		// The value is shown as the key-value reader holds it (numbers beyond
		// the float range as "inf").
		EXPECT_TRUE(spew.Contains(std::string("bad.txt: surface property \"stone\" has a bad ") + test.key + " \""))
			<< test.value << ": " << spew.Text();
		const Props stone = PropsOf(props, 0);
		// No "default" is defined here, so the built-in values are what remains. All four are
		// checked, to show that one bad key does not disturb the others.
		EXPECT_EQ(stone.density, 2000.0f) << test.value;
		EXPECT_EQ(stone.thickness, 0.0f) << test.value;
		EXPECT_FLOAT_EQ(stone.friction, 0.8f) << test.value;
		EXPECT_FLOAT_EQ(stone.elasticity, 0.25f) << test.value;
	}

	// A syntax error keeps what was read before it.
	CPhysicsSurfaceProps props;
	CSpewCapture spew;
	// The text breaks off inside "broken", after "fine" is complete. The empty block under
	// "sounds" shows that a nested block does not count as a syntax error.
	props.ParseSurfaceData("odd.txt", "\"fine\" { \"density\" \"5\" \"sounds\" { } }\n\"broken\" { \"density\"");
	EXPECT_TRUE(spew.Contains("odd.txt: the surface properties hold a syntax error; the properties read before it are "
							  "kept\n")) << spew.Text();
	EXPECT_EQ(props.GetSurfaceIndex("fine"), 0);
	EXPECT_EQ(PropsOf(props, 0).density, 5.0f);
	// A null text adds nothing and gives 0.
	EXPECT_EQ(props.ParseSurfaceData("none.txt", nullptr), 0);
}

TEST(HostSurfaceProps, ManifestListsTheFilesInOrder)
{
	CTempDir dir;
	ASSERT_TRUE(WriteTextFile(dir / "scripts/surfaceproperties_manifest.txt",
		"\"surfaceprops_manifest\"\n{\n"
		"\t\"file\" \"scripts/first.txt\"\n"
		"\t\"include\" \"scripts/other.txt\"\n"
		"\t\"file\" \"scripts/missing.txt\"\n"
		"\t\"FILE\" \"scripts/second.txt\"\n}\n"));
	ASSERT_TRUE(WriteTextFile(dir / "scripts/first.txt", "\"default\" { } \"metal\" { \"density\" \"7800\" }"));
	// Metal is defined in both files with different densities, so the density found later tells
	// which file was read first.
	ASSERT_TRUE(WriteTextFile(dir / "scripts/second.txt", "\"metal\" { \"density\" \"1\" } \"wood\" { }"));
	CHostFileSystem fileSystem;
	ASSERT_TRUE(fileSystem.AddSearchPath(dir.Path().c_str(), "GAME"));

	CPhysicsSurfaceProps props;
	CSpewCapture spew;
	// A listed file that cannot be read and a key that is not "file" are reported and skipped, and
	// the load still succeeds. "FILE" counts as "file".
	EXPECT_TRUE(props.LoadManifest(&fileSystem));
	// The whole text is compared, so this also checks the order of the messages and that nothing
	// else was printed.
	EXPECT_EQ(spew.Text(),
		"Surface properties: manifest \"scripts/surfaceproperties_manifest.txt\" holds \"include\", expecting "
		"\"file\"\n"
		"Surface properties: cannot read \"scripts/missing.txt\" (listed in "
		"\"scripts/surfaceproperties_manifest.txt\")\n");
	// Default and metal come from the first file and only wood from the second, whose metal is
	// passed over.
	ASSERT_EQ(props.SurfacePropCount(), 3);
	// Names keep the spelling the key-value symbols first saw.
	EXPECT_STRCASEEQ(props.GetPropName(0), "default");
	EXPECT_STRCASEEQ(props.GetPropName(1), "metal");
	EXPECT_STRCASEEQ(props.GetPropName(2), "wood");
	EXPECT_EQ(PropsOf(props, 1).density, 7800.0f);

	CPhysicsSurfaceProps none;
	// Without this the messages of the first load would still stand in the text compared below.
	spew.Clear();
	// An unreadable manifest makes the load fail, unlike an unreadable file that it lists.
	EXPECT_FALSE(none.LoadManifest(&fileSystem, "scripts/absent.txt"));
	EXPECT_EQ(spew.Text(), "Surface properties: cannot read the manifest \"scripts/absent.txt\"\n");
}

TEST(HostSurfaceProps, TheGamesOwnPropertiesLoad)
{
	// Reads the real scripts from the default game directory, so the outcome depends on those
	// files being there.
	CHostFileSystem fileSystem;
	ASSERT_TRUE(fileSystem.AddSearchPath(CEngineHost::GetDefaultGameDirectory(), "GAME"));
	CPhysicsSurfaceProps props;
	CSpewCapture spew;
	EXPECT_TRUE(props.LoadManifest(&fileSystem));
	EXPECT_EQ(spew.Text(), "");
	EXPECT_EQ(props.GetSurfaceIndex("default"), 0);
	// At least 1 rules out both -1 for a missing name and 0, which is "default".
	for (const char *name : {"concrete", "metal", "wood", "glass", "rock", "flesh", "water", "slime"})
		EXPECT_GE(props.GetSurfaceIndex(name), 1) << name;
	EXPECT_EQ(PropsOf(props, props.GetSurfaceIndex("water")).density, 1000.0f);
	// Bullets recognise glass by its game material.
	EXPECT_EQ(props.GetGameMaterial(props.GetSurfaceIndex("glass")), 'Y');
	EXPECT_EQ(props.GetGameMaterial(props.GetSurfaceIndex("default")), 0);
}

TEST(HostSurfaceProps, AGameMaterialIsOnePrintableCharacter)
{
	// Exactly one visible character is accepted. Two characters, a space and the delete character
	// 0x7f all give 0.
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
		// The complaint must appear exactly when the material comes out as 0, so a good value
		// stays silent and a bad one never does.
		EXPECT_EQ(spew.Contains("glass.txt: surface property \"pane\" has a bad game material"), test.expected == 0)
			<< test.value;
	}
	EXPECT_EQ(CPhysicsSurfaceProps().GetGameMaterial(0), 0);
}

// ---------------------------------------------------------------------------
// Collision models

TEST(HostPhysicsCollision, BoxesAreCheckedAndPlaced)
{
	CPhysicsCollision collision;
	CPhysCollide *box = collision.BBoxToCollide(Vector(-1.0f, -2.0f, -3.0f), Vector(1.0f, 2.0f, 3.0f));
	ASSERT_NE(box, nullptr);
	// The sides are 2, 4 and 6, and 2 * 4 * 6 = 48.
	EXPECT_EQ(box->Volume(), 48.0f);
	Vector mins, maxs;
	// A yaw of 90 degrees swaps the half sizes 1 and 2 of x and y, and the box is then moved 10
	// along x: x runs from 8 to 12, y from -1 to 1, and z is unchanged.
	collision.CollisionModelBounds(box, Vector(10.0f, 0.0f, 0.0f), QAngle(0.0f, 90.0f, 0.0f), &mins, &maxs);
	ExpectNear(mins, Vector(8.0f, -1.0f, -3.0f));
	ExpectNear(maxs, Vector(12.0f, 1.0f, 3.0f));
	// Without a model the bounds shrink to a point at the given origin.
	collision.CollisionModelBounds(nullptr, Vector(1.0f, 2.0f, 3.0f), QAngle(0.0f, 0.0f, 0.0f), &mins, &maxs);
	EXPECT_EQ(mins, Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(maxs, Vector(1.0f, 2.0f, 3.0f));

	const float nan = std::nanf("");
	// The third box has a corner that is not a number; the last is finite and the right way round
	// but too large.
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
	// Only the first box counts. The refused ones must leave no entry behind.
	EXPECT_EQ(collision.GetBoxCount(), 1);

	// This model lives on the stack, so deleting it would corrupt memory. DestroyCollide has to
	// recognise that it did not make it and leave it alone.
	CPhysCollide foreign(Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 1.0f, 1.0f));
	{
		CSpewCapture spew;
		collision.DestroyCollide(&foreign);
		EXPECT_EQ(spew.Text(), "DestroyCollide: not a collision model made by BBoxToCollide\n");
	}
	collision.DestroyCollide(box);
	collision.DestroyCollide(nullptr);
	EXPECT_EQ(collision.GetBoxCount(), 0);
}

TEST(HostPhysicsCollision, BrushModelsHandOutTheirBounds)
{
	CHostWorld world;
	// Model index 1 is the world and index 2 is the map's "*1", which is why the door is asked for
	// as 2 below.
	ASSERT_EQ(LoadMapText(world, "box -64 -64 -16 64 64 0\nmodel *1\nbox -8 -4 0 8 4 32\nworld\n"), 0);
	CPhysicsCollision collision;
	CHostModelInfo modelInfo;
	modelInfo.SetWorld(&world);
	EXPECT_EQ(modelInfo.GetCollisionModel(2), nullptr) << "no collision service yet";
	modelInfo.SetPhysicsCollision(&collision);

	const CPhysCollide *door = modelInfo.GetCollisionModel(2);
	ASSERT_NE(door, nullptr);
	EXPECT_EQ(door->Mins(), Vector(-8.0f, -4.0f, 0.0f));
	EXPECT_EQ(door->Maxs(), Vector(8.0f, 4.0f, 32.0f));
	EXPECT_EQ(modelInfo.GetCollisionModel(2), door) << "kept";
	EXPECT_NE(modelInfo.GetCollisionModel(1), nullptr) << "the world is a brush model too";
	// Index 0 names no model, and 3 lies past the last one this map has.
	EXPECT_EQ(modelInfo.GetCollisionModel(0), nullptr);
	EXPECT_EQ(modelInfo.GetCollisionModel(3), nullptr);
	const int precached = modelInfo.PrecacheModel("models/crate.mdl");
	EXPECT_EQ(modelInfo.GetCollisionModel(precached), nullptr) << "model files are not read";

	// A new map with other bounds for *1: the same model, updated.
	ASSERT_EQ(LoadMapText(world, "box -64 -64 -16 64 64 0\nmodel *1\nbox 0 0 0 2 2 2\nworld\n"), 0);
	EXPECT_EQ(modelInfo.GetCollisionModel(2), door);
	// Read through the pointer handed out before the map change: whoever holds it must see the new
	// bounds and not a freed model.
	EXPECT_EQ(door->Maxs(), Vector(2.0f, 2.0f, 2.0f));
}

// ---------------------------------------------------------------------------
// Objects and environments

TEST(HostPhysics, ObjectsFallUnderGravityOnlyWhileAwake)
{
	CPhysicsEnvironment environment;
	environment.SetGravity(Vector(0.0f, 0.0f, -800.0f));
	const CPhysCollide box(Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
	PhysObjectParams params = PlainParams(25.0f);
	// Only the address matters: it must come back from GetGameData unchanged.
	int owner = 0;
	params.pGameData = &owner;
	IPhysicsObject *object = environment.CreatePolyObject(&box, 3, Vector(0.0f, 0.0f, 100.0f),
		QAngle(0.0f, 0.0f, 0.0f), &params);
	ASSERT_NE(object, nullptr);
	EXPECT_TRUE(object->IsAsleep()) << "new objects start asleep";
	EXPECT_EQ(object->GetMass(), 25.0f);
	EXPECT_EQ(object->GetGameData(), &owner);
	EXPECT_EQ(static_cast<CPhysicsObject *>(object)->GetMaterialIndex(), 3);
	EXPECT_EQ(environment.GetActiveObjectCount(), 0);
	environment.Simulate(0.015f);
	Vector origin;
	object->GetPosition(&origin, nullptr);
	EXPECT_EQ(origin, Vector(0.0f, 0.0f, 100.0f));

	object->Wake();
	EXPECT_EQ(environment.GetActiveObjectCount(), 1);
	environment.Simulate(0.015f);
	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	// One step of 0.015 at -800 gives -800 * 0.015 = -12.
	EXPECT_FLOAT_EQ(velocity.z, -12.0f);
	object->GetPosition(&origin, nullptr);
	// The step changes the velocity first and then moves by the new one: 100 - 12 * 0.015 = 99.82.
	// Moving by the old velocity would have left the object at 100.
	EXPECT_FLOAT_EQ(origin.z, 100.0f - 12.0f * 0.015f);

	// One call of two timesteps is exactly two calls of one.
	CPhysicsEnvironment twin;
	twin.SetGravity(Vector(0.0f, 0.0f, -800.0f));
	IPhysicsObject *a = twin.CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	IPhysicsObject *b = environment.CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f),
		&params);
	a->Wake();
	b->Wake();
	// Split into two steps the fall is 12 * 0.015 + 24 * 0.015 = 0.54. A single step of 0.03 would
	// fall 24 * 0.03 = 0.72, so the exact match below fails if the time is not split.
	twin.Simulate(0.03f);
	environment.Simulate(0.015f);
	environment.Simulate(0.015f);
	Vector pa, pb;
	a->GetPosition(&pa, nullptr);
	b->GetPosition(&pb, nullptr);
	EXPECT_EQ(pa, pb);
	EXPECT_NEAR(twin.GetSimulatedTime(), 0.03, 1e-7);

	object->EnableMotion(false);
	// Read after the motion is switched off, so that the falling object's last place is what the
	// next step is measured against.
	object->GetPosition(&origin, nullptr);
	environment.Simulate(0.1f);
	Vector still;
	object->GetPosition(&still, nullptr);
	EXPECT_EQ(still, origin);
	EXPECT_FALSE(object->IsMoveable());
	// Switching the motion off also drops the speed gained while falling.
	object->GetVelocity(&velocity, nullptr);
	EXPECT_EQ(velocity, Vector(0.0f, 0.0f, 0.0f));

	// A time that is zero, negative or not finite is ignored as a whole, and the clock does not
	// move.
	for (float dt : {0.0f, -1.0f, std::nanf(""), INFINITY})
	{
		const double before = environment.GetSimulatedTime();
		environment.Simulate(dt);
		EXPECT_EQ(environment.GetSimulatedTime(), before) << dt;
	}
}

TEST(HostPhysics, VelocityDampingTurnsAndStaticObjects)
{
	CPhysicsEnvironment environment;
	const CPhysCollide box(Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
	PhysObjectParams params = PlainParams();
	params.damping = 0.5f;
	IPhysicsObject *object = environment.CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f),
		QAngle(0.0f, 90.0f, 0.0f), &params);
	const Vector push(100.0f, 0.0f, 0.0f);
	const Vector spin(10.0f, 20.0f, 30.0f);  // roll, pitch, yaw rates
	object->AddVelocity(&push, &spin);
	EXPECT_FALSE(object->IsAsleep()) << "adding velocity wakes";
	// Makes the call below a single step. Several shorter steps would apply the damping repeatedly
	// and give other numbers.
	environment.SetSimulationTimestep(0.1f);
	environment.Simulate(0.1f);
	Vector velocity, angular, origin;
	QAngle angles;
	object->GetVelocity(&velocity, &angular);
	object->GetPosition(&origin, &angles);
	// Damping takes 0.5 * 0.1 of the speed, 100 * 0.95 = 95, before the move, so the object
	// travels 95 * 0.1 = 9.5.
	EXPECT_FLOAT_EQ(velocity.x, 95.0f);
	EXPECT_FLOAT_EQ(origin.x, 9.5f);
	// The rates come as roll, pitch, yaw but the angles are held as pitch, yaw, roll: 20 * 0.1 =
	// 2, 90 + 30 * 0.1 = 93 and 10 * 0.1 = 1. The linear damping does not slow the turning.
	EXPECT_FLOAT_EQ(angles.x, 2.0f);
	EXPECT_FLOAT_EQ(angles.y, 93.0f);
	EXPECT_FLOAT_EQ(angles.z, 1.0f);

	Vector world;
	object->LocalToWorldVector(&world, Vector(1.0f, 0.0f, 0.0f));
	const float pitch = 2.0f * 3.14159265f / 180.0f;
	const float yaw = 93.0f * 3.14159265f / 180.0f;
	// A positive pitch points the nose down, hence the minus sign. Roll turns about this same axis
	// and so does not appear.
	ExpectNear(world, Vector(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch)));

	IPhysicsObject *ground = environment.CreatePolyObjectStatic(&box, 0, Vector(0.0f, 0.0f, -10.0f),
		QAngle(0.0f, 0.0f, 0.0f), &params);
	ground->Wake();
	ground->AddVelocity(&push, nullptr);
	EXPECT_TRUE(ground->IsStatic());
	EXPECT_TRUE(ground->IsAsleep()) << "a static object never wakes";
	EXPECT_EQ(environment.GetActiveObjectCount(), 1);
	// The array has one slot, which is enough only because the count checked above is 1.
	IPhysicsObject *active[1] = {nullptr};
	environment.GetActiveObjects(active);
	EXPECT_EQ(active[0], object);

	// Bad values leave the object as it was.
	const float nan = std::nanf("");
	// One bad component is enough to refuse the whole call; neither the place nor the angles may
	// be taken over in part.
	object->SetPosition(Vector(nan, 0.0f, 0.0f), QAngle(0.0f, nan, 0.0f), true);
	object->GetPosition(&world, &angles);
	EXPECT_EQ(world, origin);
	object->SetMass(-1.0f);
	EXPECT_EQ(object->GetMass(), 10.0f);
	EXPECT_EQ(environment.CreatePolyObject(nullptr, 0, origin, angles, &params), nullptr);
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
	// At most 100 units and 10000 degrees a second.
	shadow->SetShadow(100.0f, 10000.0f, false, false);
	ASSERT_NE(shadow->GetShadowController(), nullptr);
	shadow->Wake();
	environment.Simulate(0.015f);
	Vector origin;
	shadow->GetPosition(&origin, nullptr);
	EXPECT_EQ(origin, Vector(0.0f, 0.0f, 0.0f)) << "no target yet; shadows feel no gravity";

	shadow->UpdateShadow(Vector(3.0f, 0.0f, 0.0f), QAngle(0.0f, 10.0f, 0.0f), false, 0.0f);
	environment.Simulate(0.015f);
	QAngle angles;
	shadow->GetPosition(&origin, &angles);
	// The target is 3 away but a step allows only 100 * 0.015 = 1.5. The turn of 10 degrees is
	// within its limit and is finished in the same step.
	EXPECT_FLOAT_EQ(origin.x, 1.5f) << "capped at 100 units per second";
	EXPECT_FLOAT_EQ(angles.y, 10.0f);
	// One more step covers the remaining 1.5; the others show that the shadow stays there and does
	// not overshoot.
	for (int i = 0; i < 10; ++i)
		environment.Simulate(0.015f);
	shadow->GetPosition(&origin, nullptr);
	EXPECT_FLOAT_EQ(origin.x, 3.0f);
	Vector target;
	QAngle targetAngles;
	shadow->GetShadowController()->GetTargetPosition(&target, &targetAngles);
	EXPECT_EQ(target, Vector(3.0f, 0.0f, 0.0f));

	// Turning the short way round.
	shadow->UpdateShadow(Vector(3.0f, 0.0f, 0.0f), QAngle(0.0f, 350.0f, 0.0f), false, 0.0f);
	environment.Simulate(0.015f);
	shadow->GetPosition(&origin, &angles);
	// From 10 to 350 is 340 degrees one way and 20 the other. It turns back by 20 and the angle is
	// left at -10, not brought round to 350.
	EXPECT_FLOAT_EQ(angles.y, -10.0f);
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
		second->DestroyObject(object);
		EXPECT_EQ(spew.Text(), "DestroyObject: the physics object is not in this environment\n");
	}
	// The refused call must not have removed the object from the environment that does own it.
	EXPECT_EQ(static_cast<CPhysicsEnvironment *>(first)->GetObjectCount(), 1);
	first->DestroyObject(object);
	first->DestroyObject(nullptr);
	EXPECT_EQ(static_cast<CPhysicsEnvironment *>(first)->GetObjectCount(), 0);

	CPhysicsEnvironment stranger;
	{
		CSpewCapture spew;
		physics.DestroyEnvironment(&stranger);
		EXPECT_EQ(spew.Text(), "DestroyEnvironment: the environment was not made by this physics engine\n");
	}
	// Left in place on purpose, so that an environment is destroyed while it still holds an
	// object.
	first->CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	physics.DestroyEnvironment(first);
	physics.DestroyEnvironment(second);
	EXPECT_EQ(physics.GetEnvironmentCount(), 0);
}

TEST(HostPhysics, TheFactoryHandsOutThePhysicsInterfaces)
{
	// The factory is a static function that answers with this host's services, so the host has to
	// exist before the first call.
	CEngineHost host;
	// Starts at a value the test does not expect, so that a status which was never written shows
	// up.
	int32 status = -1;
	// Cast to the interface before the cast to void, because the caller turns the void pointer
	// straight back into the interface, and a base class can lie at another address than the whole
	// object.
	EXPECT_EQ(CEngineHost::PhysicsFactory("VPhysics031", &status), static_cast<void *>(
		static_cast<IPhysics *>(&host.GetPhysics())));
	EXPECT_EQ(status, INTERFACE_STATUS_FOUND);
	// The status is optional and may be null.
	EXPECT_EQ(CEngineHost::PhysicsFactory("VPhysicsCollision007", nullptr),
		static_cast<void *>(static_cast<IPhysicsCollision *>(&host.GetPhysicsCollision())));
	void *props = CEngineHost::PhysicsFactory("VPhysicsSurfaceProps001", nullptr);
	EXPECT_EQ(props, static_cast<void *>(static_cast<IPhysicsSurfaceProps *>(&host.GetSurfaceProps())));
	EXPECT_GE(host.GetSurfaceProps().GetSurfaceIndex("concrete"), 0) << "read from the game's manifest";
	// The engine's own interface is not handed out by the physics factory, and the status must
	// change from found to not found.
	EXPECT_EQ(CEngineHost::PhysicsFactory("VEngineServer021", &status), nullptr);
	EXPECT_EQ(status, INTERFACE_STATUS_NOT_FOUND);

	// Omitting a name affects what the factory answers, even for a name it gave out before.
	host.OmitInterface("VPhysicsCollision007");
	EXPECT_EQ(CEngineHost::PhysicsFactory("VPhysicsCollision007", nullptr), nullptr);

	// The model information gives brush models' collision models.
	ASSERT_TRUE(host.LoadMap("test_room"));
	// Index 1 is the world. It has its collision model although the collision interface was
	// omitted above, since the model information does not depend on the factory's answer.
	EXPECT_NE(host.GetModelInfo().GetCollisionModel(1), nullptr);
}
