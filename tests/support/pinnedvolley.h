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

#include "engine/ienginetrace.h"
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

// The pinned shot of the game's firearms both libraries must fire alike
// (FX_FireBullets): "Bullets" 8 of one command seed, the first segment of
// each bullet recorded as above (tests/fixtures/bullets/fxvolley8.txt).
struct PinnedFirearmShot
{
	static constexpr int kSeed = 0x2D;
	static constexpr int kBullets = 8;
	static Vector Origin() { return Vector(10.0f, -20.0f, 64.0f); }
	static QAngle Angles() { return QAngle(-10.0f, 30.0f, 0.0f); }
	static constexpr float kSpread = 0.05f;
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

// An engine tracer that hits nothing and records each ray (line or box, and
// its delta); it stands in the library's tracer pointer it is given while it
// lives.
class CMissingTrace final : public IEngineTrace
{
public:
	explicit CMissingTrace(IEngineTrace *&slot) : m_Slot(slot), m_pPrevious(slot) { slot = this; }
	~CMissingTrace() { m_Slot = m_pPrevious; }
	CMissingTrace(const CMissingTrace &) = delete;
	CMissingTrace &operator=(const CMissingTrace &) = delete;

	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		m_Shots.push_back({ray.m_IsRay == 0, ray.m_Delta});
		EmptyTraceResult(ray, trace);
	}

	std::vector<RecordedShot> m_Shots;

private:
	IEngineTrace *&m_Slot;
	IEngineTrace *m_pPrevious;
};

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
