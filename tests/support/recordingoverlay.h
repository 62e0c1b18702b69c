// A debug overlay for tests that records what is drawn into it, by kind.
#pragma once

#include <string>
#include <vector>

#include "engine/idebugoverlay.h"
#include "tier1/vector.h"

// Each draw call is appended as one record to the public vector of its kind, so a test lets code
// draw and then reads the vectors. Calls of one kind stay in call order, but the order between
// kinds is not kept. The three text calls share one vector and are told apart by lineOffset.
// Durations are stored and not acted on, so no record expires.
class CRecordingOverlay final : public IDebugOverlay
{
public:
	// The Add methods fill these structs by brace initialisation, in member order. Swapping two
	// members of the same type, such as r and g, would still compile but mix up the values.
	struct Line
	{
		Vector from, to;
		int r, g, b;
		bool noDepthTest;
		float duration;
	};
	struct Box
	{
		Vector origin, mins, maxs;
		QAngle angles;
		int r, g, b, a;
		float duration;
	};
	struct SweptBox
	{
		Vector start, end, mins, maxs;
		QAngle angles;
		int r, g, b, a;
		float duration;
	};
	struct Triangle
	{
		Vector p1, p2, p3;
		int r, g, b, a;
		bool noDepthTest;
		float duration;
	};
	// Text at a position (lineOffset -1 and white for the plain kind) or on
	// the screen (position x, y, 0; lineOffset -2).
	struct Text
	{
		Vector position;
		int lineOffset;
		float duration;
		int r, g, b, a;
		std::string text;
	};

	void AddBoxOverlay(const Vector &origin, const Vector &mins, const Vector &maxs, const QAngle &angles, int r,
		int g, int b, int a, float duration) override
	{
		m_Boxes.push_back({origin, mins, maxs, angles, r, g, b, a, duration});
	}
	void AddSweptBoxOverlay(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
		const QAngle &angles, int r, int g, int b, int a, float duration) override
	{
		m_SweptBoxes.push_back({start, end, mins, maxs, angles, r, g, b, a, duration});
	}
	void AddTriangleOverlay(const Vector &p1, const Vector &p2, const Vector &p3, int r, int g, int b, int a,
		bool noDepthTest, float duration) override
	{
		m_Triangles.push_back({p1, p2, p3, r, g, b, a, noDepthTest, duration});
	}
	void AddLineOverlay(const Vector &origin, const Vector &dest, int r, int g, int b, bool noDepthTest,
		float duration) override
	{
		m_Lines.push_back({origin, dest, r, g, b, noDepthTest, duration});
	}
	void AddTextOverlay(const Vector &origin, float duration, const char *text) override
	{
		// The characters are copied into the record, so the caller's buffer may change afterwards.
		// The text must not be null, because a std::string is built from it.
		m_Texts.push_back({origin, -1, duration, 255, 255, 255, 255, text});
	}
	void AddTextOverlayRGB(const Vector &origin, int lineOffset, float duration, int r, int g, int b, int a,
		const char *text) override
	{
		m_Texts.push_back({origin, lineOffset, duration, r, g, b, a, text});
	}
	void AddScreenTextOverlay(float x, float y, float duration, int r, int g, int b, int a,
		const char *text) override
	{
		m_Texts.push_back({Vector(x, y, 0.0f), -2, duration, r, g, b, a, text});
	}
	void AddGridOverlay(const Vector &origin) override { m_Grids.push_back(origin); }
	// Counts the request and keeps the records: after three lines and two clears, m_Lines still
	// holds 3 and m_nClears is 2.
	void ClearAllOverlays() override { ++m_nClears; }

	// Brings back the state of a new object between phases of a test. A new kind of record needs
	// its clear here too.
	void Reset()
	{
		m_Lines.clear();
		m_Boxes.clear();
		m_SweptBoxes.clear();
		m_Triangles.clear();
		m_Texts.clear();
		m_Grids.clear();
		m_nClears = 0;
	}

	std::vector<Line> m_Lines;
	std::vector<Box> m_Boxes;
	std::vector<SweptBox> m_SweptBoxes;
	std::vector<Triangle> m_Triangles;
	std::vector<Text> m_Texts;
	std::vector<Vector> m_Grids;
	int m_nClears = 0;
};
