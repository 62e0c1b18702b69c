// The benchmarks' shooting range, a map body (host/TMAP.md, after "tmap 1"):
// a floor and 399 pillars 16 x 16 x 160 on a grid every 96 units, the cell
// at the origin left open for the shooter. The server's and the client's
// bullet benchmarks fire through the same range, and the same player volley
// (PillarRangeVolley) in it.
//
//	const std::string body = PillarMapBody();
//	CTestWorld level(body.c_str());                      // the server's world
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "game_shared/entity/bullets.h"

inline std::string PillarMapBody()
{
	std::string map = "box -2048 -2048 -64 2048 2048 0 surface concrete/floor\n";
	char line[160];
	int brushes = 1;
	for (int i = -10; i <= 10 && brushes < 400; i++)
	{
		for (int j = -9; j <= 9 && brushes < 400; j++)
		{
			if (i == 0 && j == 0)
				continue;
			const float x = static_cast<float>(i) * 96.0f;
			const float y = static_cast<float>(j) * 96.0f;
			snprintf(line, sizeof(line), "box %g %g 0 %g %g 160\n", x - 8.0f, y - 8.0f, x + 8.0f, y + 8.0f);
			map += line;
			brushes++;
		}
	}
	return map;
}

// A player's 8-shot volley from the open cell at eye height, spread 0.05,
// 4096 units, 10 damage of the ammunition type, a tracer every fourth bullet;
// Aim turns it 4 degrees a step round the range, slightly down.
inline BulletVolleyInfo PillarRangeVolley(int ammoType)
{
	BulletVolleyInfo info;
	info.m_iShots = 8;
	info.m_vecSrc.Init(0.0f, 0.0f, 48.0f);
	info.m_vecSpread.Init(0.05f, 0.05f, 0.0f);
	info.m_flDistance = 4096.0f;
	info.m_iAmmoType = ammoType;
	info.m_iTracerFreq = 4;
	info.m_iDamage = 10;
	info.m_iPlayerDamage = 0;
	info.m_nFlags = 0;
	return info;
}

inline void AimPillarRangeVolley(BulletVolleyInfo &info, int step)
{
	const float yaw = static_cast<float>(step % 90) * 0.0698132f;
	info.m_vecDirShooting.Init(std::cos(yaw), std::sin(yaw), -0.02f);
}
