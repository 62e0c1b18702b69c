// The server library's physics on the host's Bullet engine: boxes dropped
// over the player start of test_room fall, settle and sleep, the step report
// goes quiet once they sleep, and the same commands give the same dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "host/core/enginehost.h"
#include "host/physics/physics.h"
#include "host/physics/physicssurfaceprops.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
class ServerPhysics : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The test's own (its name in it): the program's entries run side by
		// side, and this suite's cases may run in two of them at once.
		m_WriteDir = TestWriteDirectory("zyrphysics");
	}
	void TearDown() override { std::filesystem::remove_all(m_WriteDir); }

	// One run: a new host and level, the boxes, 500 ticks; what it printed.
	std::string RunBoxes()
	{
		auto host = std::make_unique<CEngineHost>();
		EXPECT_TRUE(host->GetFileSystem().SetWriteDirectory(m_WriteDir.c_str()));
		EXPECT_TRUE(host->LoadServerLibrary(ServerLibraryPath().c_str()));
		EXPECT_TRUE(host->InitServerLibrary());
		EXPECT_TRUE(host->StartGame());
		EXPECT_TRUE(host->StartMap("test_room"));
		CSpewCapture spew;
		host->GetConsole().AddText("phys_speeds 1\nhost_physics_boxes 20\n");
		host->GetConsole().Execute();
		host->RunTicks(500);
		host->GetConsole().AddText("phys_speeds 0\nhost_physics_dump\ndebug_overlays\n");
		host->GetConsole().Execute();
		return spew.Text();
	}

	std::filesystem::path m_WriteDir;
};

// The bytes of a built library.
std::string LibraryBytes(const std::string &path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The dump lines of a run's output.
std::string DumpOf(const std::string &output)
{
	std::string dump;
	size_t at = 0;
	while ((at = output.find("host_physics_box ", at)) != std::string::npos)
	{
		const size_t lineStart = output.rfind('\n', at);
		const size_t lineEnd = output.find('\n', at);
		dump += output.substr(lineStart + 1, lineEnd - lineStart);
		at = lineEnd;
	}
	return dump;
}
} // namespace

TEST_F(ServerPhysics, DroppedBoxesSettleSleepAndRepeatExactly)
{
	const std::string first = RunBoxes();
	EXPECT_NE(first.find("host_physics_boxes: 20 boxes over"), std::string::npos) << first;
	// Reports while the boxes move, one 0-object report when they all sleep,
	// then silence.
	EXPECT_NE(first.find("Physics:  20 objects, "), std::string::npos) << first;
	const size_t zero = first.find("Physics:   0 objects, ");
	ASSERT_NE(zero, std::string::npos) << first;
	EXPECT_EQ(first.find("Physics: ", zero + 1), std::string::npos) << "silent after the last report";
	const std::string dump = DumpOf(first);
	size_t boxes = 0, asleep = 0;
	for (size_t at = dump.find('\n'); at != std::string::npos; at = dump.find('\n', at + 1))
		++boxes;
	for (size_t at = dump.find("asleep"); at != std::string::npos; at = dump.find("asleep", at + 1))
		++asleep;
	EXPECT_EQ(boxes, 20u) << dump;
	EXPECT_EQ(asleep, 20u) << dump;
	// The dump draws every sleeping movable object grey (the boxes and the
	// room's own props) through the debug drawing the server gave the
	// environment at the level's load.
	EXPECT_GE(CountOccurrences(first, ") asleep\n"), 20u);
	EXPECT_EQ(CountOccurrences(first, ") (0 0 0) rgba 128 128 128 0 10s\n"), CountOccurrences(first, ") asleep\n"))
		<< first;
	EXPECT_EQ(DumpOf(RunBoxes()), dump) << "the same steps give the same places";
}

TEST_F(ServerPhysics, TheWorldsWaterFloatsWhatDropsIntoIt)
{
	auto host = std::make_unique<CEngineHost>();
	ASSERT_TRUE(host->GetFileSystem().SetWriteDirectory(m_WriteDir.c_str()));
	ASSERT_TRUE(host->LoadServerLibrary(ServerLibraryPath().c_str()));
	ASSERT_TRUE(host->InitServerLibrary());
	ASSERT_TRUE(host->StartGame());
	ASSERT_TRUE(host->StartMap("test_features"));
	CPhysics &physics = host->GetPhysics();
	ASSERT_GT(physics.GetEnvironmentCount(), 0);
	CPhysicsEnvironment *environment = physics.GetEnvironment(physics.GetEnvironmentCount() - 1);
	// The world: a static object per group of solid brushes, and its pool.
	ASSERT_EQ(environment->GetFluidCount(), 1);
	const int worldObjects = environment->GetObjectCount();
	EXPECT_GT(worldObjects, 2);
	CPhysicsSurfaceProps &props = host->GetSurfaceProps();
	EXPECT_EQ(props.GetWorldMaterialIndex(0), props.GetSurfaceIndex("concrete")) << "the floor's group comes first";

	// A floating crate dropped over the pool comes to rest in it; one beside
	// it lands on the floor.
	const CPhysCollide box(Vector(-8.0f, -8.0f, -8.0f), Vector(8.0f, 8.0f, 8.0f));
	PhysObjectParams params = {};
	params.mass = 20.0f;
	params.enableCollisions = true;
	IPhysicsObject *floater = environment->CreatePolyObject(&box, props.GetSurfaceIndex("wood"),
		Vector(384.0f, -384.0f, 128.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	IPhysicsObject *lander = environment->CreatePolyObject(&box, props.GetSurfaceIndex("wood"),
		Vector(128.0f, -384.0f, 128.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	floater->SetCallbackFlags(0x1000);
	floater->Wake();
	lander->Wake();
	host->RunTicks(400);
	Vector floated, landed;
	floater->GetPosition(&floated, nullptr);
	lander->GetPosition(&landed, nullptr);
	EXPECT_GT(floated.z, 56.0f) << "afloat on the surface at 64";
	EXPECT_LT(floated.z, 72.0f);
	EXPECT_NEAR(landed.z, 8.0f, 0.5f);
}

TEST(ServerPhysicsLinking, OnlyTheHostLinksBullet)
{
	const std::string bin = ServerLibraryPath().substr(0, ServerLibraryPath().rfind('/') + 1);
	const std::string server = LibraryBytes(bin + "server.so");
	const std::string host = LibraryBytes(bin + "libhost.so");
	ASSERT_FALSE(server.empty());
	ASSERT_FALSE(host.empty());
	// The libraries a shared object needs are named in its dynamic strings.
	EXPECT_EQ(server.find("libBullet"), std::string::npos) << "server.so needs no part of Bullet";
	EXPECT_EQ(server.find("libLinearMath"), std::string::npos);
	EXPECT_NE(host.find("libBulletDynamics"), std::string::npos) << "the host's engine runs on Bullet";
}
