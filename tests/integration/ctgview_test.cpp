// The pictures of game/cfg/ctg_view.cfg: the capture-the-ghost round of
// ctg_local.cfg seen from the local player, shot once both have spawned
// (ctg_spawn), while it faces bob along the south wall (ctg_aim) and after
// bob's death (ctg_kill).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pixelsmd5.h"
#include "pngpixels.h"
#include "serverhost.h"

namespace
{
const char *const kShots[] = {"ctg_spawn", "ctg_aim", "ctg_kill"};

struct ViewRun
{
	std::string m_Output;
	int m_Status = -1;
	std::string m_Files[3];			  // each picture's PNG bytes
	std::vector<uint8> m_Pixels[3]; // and its pixels, RGBA
	int m_Width[3] = {}, m_Height[3] = {};
};

// One run of ctg_view.cfg with the extra commands before the map.
ViewRun RunView(const std::string &extra, int run)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrctgview") / std::to_string(run);
	std::filesystem::create_directories(dir);
	ViewRun result;
	result.m_Output = RunZyrHost("-client +developer 1 +maxplayers 2 +sv_cheats 1 " + extra +
									 " +map test_ctg +exec ctg_view",
		&result.m_Status, "TMPDIR='" + dir.string() + "'");
	for (const auto &entry : std::filesystem::directory_iterator(dir))
	{
		for (int shot = 0; shot < 3; ++shot)
		{
			const std::filesystem::path file = entry.path() / "screenshots" / (std::string(kShots[shot]) + ".png");
			if (!std::filesystem::exists(file))
				continue;
			std::ifstream in(file, std::ios::binary);
			result.m_Files[shot].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
			result.m_Pixels[shot] = DecodePngFile(file, result.m_Width[shot], result.m_Height[shot]);
		}
	}
	std::filesystem::remove_all(dir.parent_path());
	return result;
}

// Pixels of the rectangle [x0, x1) x [y0, y1) within tolerance of the colour.
int PixelsNear(const ViewRun &run, int shot, const uint8 (&rgb)[3], int x0, int y0, int x1, int y1)
{
	int count = 0;
	for (int y = y0; y < y1; ++y)
	{
		for (int x = x0; x < x1; ++x)
		{
			const uint8 *p = run.m_Pixels[shot].data() + (static_cast<size_t>(y) * run.m_Width[shot] + x) * 4;
			bool near = true;
			for (int c = 0; c < 3; ++c)
				near = near && std::abs(p[c] - rgb[c]) <= 12;
			count += near;
		}
	}
	return count;
}
} // namespace

TEST(CtgView, TheLocalPlayersPicturesShowBobAndAreTheSameEachRunAndAtAnyThreadCount)
{
	const ViewRun runs[] = {RunView("", 0), RunView("", 1), RunView("+host_render_threads 8", 2)};
	for (const ViewRun &run : runs)
	{
		ASSERT_EQ(run.m_Status, 0) << run.m_Output;
		for (const char *shot : kShots)
		{
			EXPECT_EQ(CountOccurrences(run.m_Output, std::string("Wrote screenshots/") + shot + ".png (640x480)\n"), 1u)
				<< run.m_Output;
		}
	}
	for (int shot = 0; shot < 3; ++shot)
	{
		ASSERT_EQ(runs[0].m_Width[shot], 640) << kShots[shot];
		ASSERT_EQ(runs[0].m_Height[shot], 480) << kShots[shot];
		EXPECT_TRUE(runs[0].m_Files[shot] == runs[1].m_Files[shot]) << kShots[shot] << ": two runs differ";
		EXPECT_TRUE(runs[0].m_Files[shot] == runs[2].m_Files[shot]) << kShots[shot] << ": 8 render threads differ";
	}

	// Bob's hit boxes are drawn in his model's flat colour, the room's faces
	// in their materials' colours (after the camera effect's bloom).
	const uint8 bob[3] = {94, 164, 170};
	const uint8 wall[3] = {210, 201, 188};
	const uint8 floor[3] = {116, 113, 108};
	const uint8 sky[3] = {160, 214, 255};
	// ctg_spawn: from the east end, bob is a small figure far down the hall.
	const int spawnBob = PixelsNear(runs[0], 0, bob, 0, 0, 640, 480);
	EXPECT_GT(spawnBob, 15);
	EXPECT_EQ(PixelsNear(runs[0], 0, bob, 380, 220, 420, 270), spawnBob);
	// ctg_aim: bob stands about 100 units ahead, in the middle of the picture,
	// the south wall on the left, the far wall, the floor and the sky beyond.
	EXPECT_GT(PixelsNear(runs[0], 1, bob, 280, 200, 360, 420), 80 * 220 * 3 / 4);
	EXPECT_GT(PixelsNear(runs[0], 1, wall, 0, 0, 200, 480), 200 * 480 * 9 / 10);
	EXPECT_GT(PixelsNear(runs[0], 1, floor, 400, 300, 640, 480), 240 * 180 * 9 / 10);
	EXPECT_GT(PixelsNear(runs[0], 1, sky, 400, 0, 640, 120), 240 * 120 * 9 / 10);

	// The three pictures, pinned.
	const char *const pinned[] = {
		"1195650a58ce6d0e392b5b22ff685f1b", "3b0fde963a0a39800a39661c9606c0c3", "680b30de4afd596f36885aba5b1f3914"};
	for (int shot = 0; shot < 3; ++shot)
		EXPECT_EQ(PixelsMd5(runs[0].m_Pixels[shot]), pinned[shot]) << kShots[shot];
}
