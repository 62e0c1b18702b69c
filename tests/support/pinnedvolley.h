// The pinned bullet volley both libraries must fire alike: an 8-shot player
// volley of a known command seed, its traces recorded as one text line each,
// "line" or "box" then the trace's delta as three hexadecimal floats (exact
// bits). The server's test checks its build against
// tests/fixtures/bullets/volley8.txt and the client's test checks its build
// against the same file, so the two builds fire bit-identical shots.
//
//	const PinnedVolley volley = PinnedVolley::Make();   // what to fire
//	EXPECT_EQ(FormatPinnedShots(recorded), ReadPinnedShots(ZYR_FIXTURE_DIR "/bullets/volley8.txt"));
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tier1/vector.h"

struct PinnedVolley
{
	// The command's seed (only its low byte, 0x2D, reseeds the shots).
	static constexpr int kSeed = 0x4E2D;
	static constexpr int kShots = 8;
	// From (10, -20, 64) along a direction off every axis, spread 0.08 x 0.05,
	// 4096 units.
	static Vector Source() { return Vector(10.0f, -20.0f, 64.0f); }
	static Vector Direction() { return Vector(0.8f, 0.48f, 0.36f); }
	static Vector Spread() { return Vector(0.08f, 0.05f, 0.0f); }
	static float Distance() { return 4096.0f; }
};

struct RecordedShot
{
	bool box;
	Vector delta;
};

// One line per shot: "line|box <x> <y> <z>" with %a floats.
inline std::vector<std::string> FormatPinnedShots(const std::vector<RecordedShot> &shots)
{
	std::vector<std::string> lines;
	for (const RecordedShot &shot : shots)
	{
		char text[160];
		snprintf(text, sizeof(text), "%s %a %a %a", shot.box ? "box" : "line", static_cast<double>(shot.delta.x),
			static_cast<double>(shot.delta.y), static_cast<double>(shot.delta.z));
		lines.push_back(text);
	}
	return lines;
}

// The file's shot lines (lines starting with '#' are comments).
inline std::vector<std::string> ReadPinnedShots(const char *path)
{
	std::vector<std::string> lines;
	std::ifstream file(path);
	std::string line;
	while (std::getline(file, line))
	{
		if (!line.empty() && line[0] != '#')
			lines.push_back(line);
	}
	return lines;
}
