// A debug overlay for tests that records the lines drawn into it.
#pragma once

#include <vector>

#include "engine/idebugoverlay.h"

class CRecordingOverlay final : public IDebugOverlay
{
public:
	struct Line
	{
		Vector from, to;
		int r, g, b;
		bool noDepthTest;
		float duration;
	};
	void AddLineOverlay(const Vector &origin, const Vector &dest, int r, int g, int b, bool noDepthTest,
		float duration) override
	{
		m_Lines.push_back({origin, dest, r, g, b, noDepthTest, duration});
	}
	std::vector<Line> m_Lines;
};
