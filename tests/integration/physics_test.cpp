// The server library's physics on the host's Bullet engine: boxes dropped
// over the player start of test_room fall, settle and sleep, the step report
// goes quiet once they sleep, and the same commands give the same dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "host/enginehost.h"
#include "spewcapture.h"
#include "testpaths.h"

namespace
{
std::string ServerLibraryPath()
{
	std::string path = ZYR_ZYRHOST;
	return path.substr(0, path.rfind('/') + 1) + "server.so";
}

class ServerPhysics : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_WriteDir = std::filesystem::path(::testing::TempDir()) /
					 ("zyrphysics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
		std::filesystem::remove_all(m_WriteDir);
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
		host->GetConsole().AddText("phys_speeds 0\nhost_physics_dump\n");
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
	EXPECT_EQ(DumpOf(RunBoxes()), dump) << "the same steps give the same places";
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
