// The benchmarks' wall range for one shot of a shotgun-like script: three
// walls 1 unit thick, 40 units apart, 256 wide and high, across +x from
// x = 100, centred on the lane's y; a map body (host/TMAP.md, after
// "tmap 1"). The server's and the client's FX_FireBullets benchmarks fire
// the same shot (8 bullets, spread 0.05, penetration 100) through it: each
// bullet crosses the three walls (a segment and an exit probe each) and
// ends in open space.
#pragma once

#include <cstdio>
#include <string>

#include "tier1/vector.h"

struct WallRange
{
	static constexpr int kWalls = 3;
	static constexpr int kBullets = 8;
	static constexpr float kSpread = 0.05f;
	// Per bullet: a segment and a probe per wall, then the last segment.
	static constexpr int kTracesPerBullet = 2 * kWalls + 1;
	static constexpr const char *kScript =
		"\"WeaponData\" { \"Bullets\" \"8\" \"Damage\" \"20\" \"Penetration\" \"100\" }";

	static std::string Body(float laneY)
	{
		std::string map;
		char line[160];
		for (int wall = 0; wall < kWalls; ++wall)
		{
			const float x = 100.0f + 40.0f * static_cast<float>(wall);
			snprintf(line, sizeof(line), "box %g %g -128 %g %g 128\n", x, laneY - 128.0f, x + 1.0f, laneY + 128.0f);
			map += line;
		}
		return map;
	}
	static Vector Origin(float laneY) { return Vector(0.0f, laneY, 0.0f); }
};
