// The pictures of game/cfg/ctg_view.cfg: the capture-the-ghost round of
// ctg_local.cfg seen from the local player, shot once both have spawned
// (ctg_spawn), while it faces bob along the south wall and fires its first
// shot at him (ctg_aim) and after
// bob's death (ctg_kill: his body on the floor, the death notice). The
// README shows ctg_aim and ctg_kill drawn with the DejaVu faces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pixelsmd5.h"
#include "pngpixels.h"
#include "readmepictures.h"
#include "serverhost.h"
#include "tests/support/filetext.h"

namespace
{
const char *const kShots[] = {"ctg_spawn", "ctg_aim", "ctg_kill"};

struct ViewRun
{
	std::string m_Output;
	int m_Status = -1;				  // zyrhost's exit status
	std::string m_Files[3];			  // each picture's PNG bytes
	std::vector<uint8> m_Pixels[3]; // and its pixels, RGBA
	int m_Width[3] = {}, m_Height[3] = {};
};

// Runs of ctg_view.cfg, each with its extra options and commands, side by
// side (a run takes long under the sanitizers): each writes its output and
// exit status into a directory of its own, which is also its TMPDIR.
std::vector<ViewRun> RunViews(const std::vector<std::string> &extras)
{
	const std::filesystem::path root = TestWriteDirectory("zyrctgview");
	std::string script;
	for (size_t run = 0; run < extras.size(); ++run)
	{
		const std::filesystem::path dir = root / std::to_string(run);
		std::filesystem::create_directories(dir);
		script += "(TMPDIR='" + dir.string() + "' " ZYR_ZYRHOST " -serverlib " + ServerLibraryPath() +
				  " -client " + extras[run] + " +developer 1 +maxplayers 2 +sv_cheats 1 +map test_ctg +exec ctg_view > '" +
				  dir.string() + "/output.txt' 2>&1; echo $? > '" + dir.string() + "/status.txt') & ";
	}
	script += "wait";
	std::vector<ViewRun> runs(extras.size());
	if (std::system(script.c_str()) != 0)
		return runs;
	for (size_t run = 0; run < extras.size(); ++run)
	{
		const std::filesystem::path dir = root / std::to_string(run);
		ViewRun &result = runs[run];
		result.m_Output = ReadFileText(dir / "output.txt");
		result.m_Status = atoi(ReadFileText(dir / "status.txt").c_str());
		for (const auto &entry : std::filesystem::directory_iterator(dir))
		{
			for (int shot = 0; shot < 3; ++shot)
			{
				const std::filesystem::path file = entry.path() / "screenshots" / (std::string(kShots[shot]) + ".png");
				if (!std::filesystem::exists(file))
					continue;
				result.m_Files[shot] = ReadFileText(file);
				result.m_Pixels[shot] = DecodePngFile(file, result.m_Width[shot], result.m_Height[shot]);
			}
		}
	}
	std::filesystem::remove_all(root);
	return runs;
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

TEST(CtgView, TheLocalPlayersPicturesShowBobAndAreTheSameEachRunAtAnyThreadCount)
{
	// Two runs in the test face, one rasterising on 8 threads: the same
	// bytes show that a run repeats itself and that the thread count changes
	// no pixel. The third run draws the README's pictures, in the DejaVu
	// faces.
	const std::vector<ViewRun> runs = RunViews({"-testfont", "-testfont +host_render_threads 8", ""});
	ASSERT_EQ(runs.size(), 3u);
	for (const ViewRun &run : runs)
	{
		ASSERT_EQ(run.m_Status, 0) << run.m_Output;
		EXPECT_EQ(MissingThingLines(run.m_Output), "");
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
		EXPECT_TRUE(runs[0].m_Files[shot] == runs[1].m_Files[shot]) << kShots[shot] << ": the runs differ";
	}

	// Bob's hit boxes are drawn in his model's flat colour, the room's faces
	// in their materials' colours (after the camera effect's bloom).
	const uint8 bob[3] = {94, 164, 170};
	const uint8 wall[3] = {210, 201, 188};
	const uint8 floor[3] = {116, 113, 108};
	const uint8 sky[3] = {160, 214, 255};
	// ctg_spawn: from the east end's northern spawn point, bob is a small
	// figure far down the hall, at the west end's southern spawn point, left
	// of the middle of the picture. Each spawn walk starts 1 to 3 points on
	// at random, from the engine's one random stream, which the listen
	// client draws from too (its particles and entity updates): the points
	// the two get follow from everything both sides drew before. The local
	// client has its own player from the start, observer or not.
	const int spawnBob = PixelsNear(runs[0], 0, bob, 0, 0, 640, 480);
	EXPECT_GT(spawnBob, 15);
	EXPECT_EQ(PixelsNear(runs[0], 0, bob, 110, 220, 200, 270), spawnBob);
	// ctg_aim: bob stands about 100 units ahead, in the middle of the picture,
	// the south wall on the left, the far wall, the floor and the sky beyond;
	// the HUD's weapon read-out covers the floor's bottom right. The picture
	// is of the frame in which the first shot goes off ("+attack" runs in the
	// screenshot's tick): the first-person muzzle flash, a hot yellow-white
	// box added at the gun's muzzle 24 units ahead of the eyes and drawn in
	// the view model's narrower field of view, saturates to white over bob's
	// head and shoulders (a square of about 88 pixels: 7,224 white ones,
	// measured, and none elsewhere), and the camera effect's bloom lies around
	// it. The gun, in its model's flat pink, rises from the bottom of the
	// picture to its muzzle and hides bob's legs; bob shows whole above it.
	EXPECT_GT(PixelsNear(runs[0], 1, bob, 280, 250, 360, 355), 80 * 105 * 3 / 4);
	const uint8 white[3] = {255, 255, 255};
	const int aimWhite = PixelsNear(runs[0], 1, white, 0, 0, 640, 480);
	EXPECT_GT(aimWhite, 80 * 80);
	EXPECT_EQ(PixelsNear(runs[0], 1, white, 275, 140, 370, 235), aimWhite);
	const uint8 gun[3] = {255, 226, 250};
	EXPECT_GT(PixelsNear(runs[0], 1, gun, 250, 360, 390, 480), 8000);
	EXPECT_GT(PixelsNear(runs[0], 1, wall, 0, 0, 200, 480), 200 * 480 * 9 / 10);
	EXPECT_GT(PixelsNear(runs[0], 1, floor, 400, 300, 640, 410), 240 * 110 * 9 / 10);
	EXPECT_GT(PixelsNear(runs[0], 1, sky, 400, 0, 640, 120), 240 * 120 * 9 / 10);

	// ctg_kill: bob has fallen, his ragdoll on the floor at the bottom of the
	// picture (the volley's kick raised the view), nothing of him standing,
	// the gun in front of most of him; the death notice ("player", the gun's
	// picture, "bob") in the top right, where ctg_aim shows only sky.
	EXPECT_LT(PixelsNear(runs[0], 2, bob, 0, 0, 640, 380), 50);
	EXPECT_GT(PixelsNear(runs[0], 2, bob, 0, 380, 640, 480), 1000);
	const uint8 notice[3] = {235, 247, 255};
	EXPECT_EQ(PixelsNear(runs[0], 1, notice, 480, 0, 640, 50), 0);
	EXPECT_GT(PixelsNear(runs[0], 2, notice, 480, 0, 640, 50), 300);
	EXPECT_GT(PixelsNear(runs[0], 2, sky, 480, 0, 640, 50), 160 * 50 / 2);

	// The three pictures, pinned (every picture the grey "no squad" banner
	// top left and the gun at the bottom; ctg_spawn the boot screen's hint
	// and the ghost and retrieval zone beacons; ctg_aim a retrieval zone's
	// beacon at the right edge; ctg_kill the round's end image over the last
	// impacts' dust and the volley's bullet holes in the west wall).
	const char *const pinned[] = {
		"9ff5a8cdf2c1c756e1abd3ab9c9628f3", "75577038932044fe39554f23eed0f045", "0c24cafbbede77a3d4a12a51bbd4df91"};
	for (int shot = 0; shot < 3; ++shot)
		EXPECT_EQ(PixelsMd5(runs[0].m_Pixels[shot]), pinned[shot]) << kShots[shot];
	// The README shows ctg_aim and ctg_kill as scripts/pictures drew them
	// with the DejaVu faces (within the tolerance of readmepictures.h); the
	// test face's pictures differ from them by far more: their text is
	// the test face's boxes.
	for (int shot = 1; shot < 3; ++shot)
	{
		EXPECT_EQ(
			ReadmePictureMismatch(runs[2].m_Pixels[shot], runs[2].m_Width[shot], runs[2].m_Height[shot], kShots[shot]),
			"");
		EXPECT_NE(
			ReadmePictureMismatch(runs[0].m_Pixels[shot], runs[0].m_Width[shot], runs[0].m_Height[shot], kShots[shot]),
			"");
	}
}

// game/cfg/view_model_wall.cfg after ctg_local: the local player's eyes 8
// units from the east wall, the gun reaching 24 units ahead, deep into it.
// The view model has its own pass, drawn over the world: the whole gun
// shows, as far up the picture and as large as in the open hall (a bloom
// halo over the lighter wall may add pixels of its colour, never take any
// away). Two runs write the same bytes.
TEST(CtgView, TheGunIsDrawnWholeWithItsMuzzleInsideAWall)
{
	const std::filesystem::path root = TestWriteDirectory("zyrvmwall");
	const std::string start = " -client +maxplayers 2 +sv_cheats 1 +map test_ctg +exec ctg_local ";
	const std::string runs[] = {"+exec view_model_wall +screenshot shot", "+exec view_model_wall +screenshot shot",
		"+noclip +setpos 0 -256 1 +setang 0 0 0 +wait 40 +screenshot shot"};
	std::string script;
	for (size_t run = 0; run < 3; ++run)
	{
		const std::filesystem::path dir = root / std::to_string(run);
		std::filesystem::create_directories(dir);
		script += "(TMPDIR='" + dir.string() + "' " ZYR_ZYRHOST " -serverlib " + ServerLibraryPath() + start +
				  runs[run] + " -ticks 3 > '" + dir.string() + "/output.txt' 2>&1) & ";
	}
	script += "wait";
	ASSERT_EQ(std::system(script.c_str()), 0);
	std::string files[3];
	ViewRun pictures;
	for (size_t run = 0; run < 3; ++run)
	{
		for (const auto &entry : std::filesystem::directory_iterator(root / std::to_string(run)))
		{
			const std::filesystem::path file = entry.path() / "screenshots" / "shot.png";
			if (!std::filesystem::exists(file))
				continue;
			files[run] = ReadFileText(file);
			if (run != 1)
				pictures.m_Pixels[run == 0 ? 0 : 1] =
					DecodePngFile(file, pictures.m_Width[run == 0 ? 0 : 1], pictures.m_Height[run == 0 ? 0 : 1]);
		}
		ASSERT_FALSE(files[run].empty()) << ReadFileText(root / std::to_string(run) / "output.txt");
	}
	std::filesystem::remove_all(root);
	EXPECT_TRUE(files[0] == files[1]) << "the runs differ";
	ASSERT_EQ(pictures.m_Width[0], 640);
	ASSERT_EQ(pictures.m_Width[1], 640);

	const uint8 gun[3] = {255, 226, 250};
	const uint8 wall[3] = {210, 201, 188};
	// The topmost row the gun reaches (its muzzle) and its pixels.
	auto muzzleRow = [&](int shot) {
		for (int y = 0; y < 480; ++y)
		{
			if (PixelsNear(pictures, shot, gun, 0, y, 640, y + 1) > 0)
				return y;
		}
		return 480;
	};
	const int inWall = PixelsNear(pictures, 0, gun, 0, 0, 640, 480);
	const int inOpen = PixelsNear(pictures, 1, gun, 0, 0, 640, 480);
	EXPECT_GT(inOpen, 8000);
	EXPECT_GE(inWall, inOpen);
	EXPECT_NEAR(muzzleRow(0), muzzleRow(1), 4);
	// The wall fills the view above the gun.
	EXPECT_GT(PixelsNear(pictures, 0, wall, 0, 60, 640, 340), 640 * 280 * 9 / 10);
}
