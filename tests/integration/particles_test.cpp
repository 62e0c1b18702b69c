// The client's particle manager in a level: the dump command lists the eight
// particle singletons the level load made, and the impacts of a volley are
// drawn into the local player's picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pngpixels.h"
#include "serverhost.h"

TEST(ParticlesRun, TheDumpListsTheEightSingletonsOfTheLevel)
{
	int status = -1;
	const std::string output =
		RunZyrHost("-client +developer 1 +map test_room +wait 5 +cl_particles_dump_effects", &status);
	EXPECT_EQ(status, 0) << output;
	const size_t heading = output.find("Particle Effect Systems:\n");
	ASSERT_NE(heading, std::string::npos) << output;
	const char *names[] = {"Simple Particle Singleton", "Simple Particle Singleton [sky]", "Ember Particle Singleton",
		"Ember Particle Singleton [sky]", "Fire Smoke Particle Singleton", "Fire Smoke Particle Singleton [sky]",
		"Fire Particle Singleton", "Fire Particle Singleton [sky]"};
	size_t at = heading;
	for (const char *name : names)
	{
		const size_t line = output.find(std::string("AutoBBox: off \"") + name + "\" \n", at);
		ASSERT_NE(line, std::string::npos) << name << "\n" << output;
		at = line;
	}
}

namespace
{
struct ImpactsRun
{
	std::string m_Output;
	int m_Status = -1;
	std::vector<uint8> m_Pixels; // screenshots/ctg_impacts.png, RGBA
	int m_Width = 0, m_Height = 0;
};
} // namespace

TEST(ParticlesRun, TheVolleysImpactsAreListedJournaledAndDrawnIntoThePicture)
{
	// Two runs as they are and one without particle drawing, side by side,
	// each writing into a directory of its own (its TMPDIR).
	const std::filesystem::path root = TestWriteDirectory("zyrimpacts");
	const char *const extras[] = {"", "", "+r_drawparticles 0"};
	std::vector<ImpactsRun> runs(3);
	std::vector<std::thread> threads;
	for (size_t i = 0; i < runs.size(); ++i)
	{
		const std::filesystem::path dir = root / std::to_string(i);
		std::filesystem::create_directories(dir);
		threads.emplace_back([&runs, i, dir, extra = std::string(extras[i])] {
			runs[i].m_Output = RunZyrHost("-client +developer 1 +maxplayers 2 +sv_cheats 1 " + extra +
					" +map test_ctg +exec ctg_impacts",
				&runs[i].m_Status, "TMPDIR='" + dir.string() + "'");
			for (const auto &entry : std::filesystem::directory_iterator(dir))
			{
				const std::filesystem::path file = entry.path() / "screenshots" / "ctg_impacts.png";
				if (std::filesystem::exists(file))
					runs[i].m_Pixels = DecodePngFile(file, runs[i].m_Width, runs[i].m_Height);
			}
		});
	}
	for (std::thread &thread : threads)
		thread.join();
	std::filesystem::remove_all(root);

	for (const ImpactsRun &run : runs)
	{
		ASSERT_EQ(run.m_Status, 0) << run.m_Output;
		EXPECT_EQ(MissingThingLines(run.m_Output), "");
		EXPECT_EQ(CountOccurrences(run.m_Output, "Wrote screenshots/ctg_impacts.png (640x480)\n"), 1u) << run.m_Output;
		ASSERT_EQ(run.m_Width, 640);
		ASSERT_EQ(run.m_Height, 480);
		// The impacts' flecks are alive at the dump, and the client placed
		// the impacts' decals.
		EXPECT_GE(CountOccurrences(run.m_Output, "AutoBBox: off \"FX_DebrisFlecks\""), 1u) << run.m_Output;
		EXPECT_GE(CountOccurrences(run.m_Output, " decal: source=client "), 1u) << run.m_Output;
	}
	// The same picture each run; the particles change it, around the
	// impacts ahead of the player (in the middle of the picture): bob has
	// fallen, and his body lies on the floor below the impacts on the west
	// wall, whose dust, blood and flecks change 5,002 pixels (the
	// first-person muzzle flash is no particle: it shows in both).
	EXPECT_TRUE(runs[0].m_Pixels == runs[1].m_Pixels);
	int changed = 0, changedInMiddle = 0;
	for (int y = 0; y < 480; ++y)
	{
		for (int x = 0; x < 640; ++x)
		{
			const size_t at = (static_cast<size_t>(y) * 640 + x) * 4;
			const bool differs = runs[0].m_Pixels[at] != runs[2].m_Pixels[at] ||
				runs[0].m_Pixels[at + 1] != runs[2].m_Pixels[at + 1] ||
				runs[0].m_Pixels[at + 2] != runs[2].m_Pixels[at + 2];
			changed += differs;
			changedInMiddle += differs && x >= 160 && x < 480 && y >= 120 && y < 400;
		}
	}
	EXPECT_GT(changed, 4500);
	EXPECT_EQ(changedInMiddle, changed);
}
