// The host's debug overlay ("VDebugOverlay003"): there is no screen, so it
// keeps what the server draws as typed records (boxes, swept boxes,
// triangles, lines, texts, text lines, screen texts, grids) for as long as
// each lasts, and the console command "debug_overlays" prints them.
//
// A record of duration 0 or less lasts one frame: NewFrame drops it at the
// start of the next frame. A longer one lasts until the level time reaches
// the time it was drawn plus its duration. ClearAllOverlays (and a new
// level, Clear) drops every record.
#pragma once

#include <string>
#include <vector>

#include "engine/idebugoverlay.h"
#include "host/core/hostapi.h"
#include "tier1/vector.h"

class HOST_API CHostDebugOverlay final : public IDebugOverlay
{
public:
	enum Kind
	{
		BOX,
		SWEPT_BOX,
		TRIANGLE,
		LINE,
		TEXT,
		TEXT_LINE,
		SCREEN_TEXT,
		GRID,
	};
	struct Record
	{
		Kind m_Kind = LINE;
		// Box and grid: origin; swept box and line: start, end; triangle: the
		// three points; texts: the position (screen text: x and y in [0]).
		Vector m_Points[3] = {};
		Vector m_vecMins = {};
		Vector m_vecMaxs = {};
		QAngle m_Angles = {};
		int m_nR = 0, m_nG = 0, m_nB = 0, m_nA = 255;
		bool m_bNoDepthTest = false;
		float m_flDuration = 0.0f;
		int m_nLineOffset = 0;
		std::string m_Text;
		// The level time it was drawn at.
		float m_flDrawnAt = 0.0f;
	};

	// The level time records are stamped with (the engine's globals).
	void SetClock(const float *levelTime) { m_pLevelTime = levelTime; }
	// A new frame at the current level time: one-frame records and those
	// whose time is over go.
	void NewFrame();
	void Clear()
	{
		m_Records.clear();
		m_DrawnTexts.clear();
	}
	const std::vector<Record> &Records() const { return m_Records; }
	// Every record as text, one line each, after a line with the count.
	std::string Describe() const;
	// Registers (or removes) "debug_overlays", which prints this overlay's
	// Describe.
	void RegisterCommands(bool registering);

	void AddBoxOverlay(const Vector &origin, const Vector &mins, const Vector &maxs, const QAngle &angles, int r,
		int g, int b, int a, float duration) override;
	void AddSweptBoxOverlay(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
		const QAngle &angles, int r, int g, int b, int a, float duration) override;
	void AddTriangleOverlay(const Vector &p1, const Vector &p2, const Vector &p3, int r, int g, int b, int a,
		bool noDepthTest, float duration) override;
	void AddLineOverlay(const Vector &origin, const Vector &dest, int r, int g, int b, bool noDepthTest,
		float duration) override;
	void AddTextOverlay(const Vector &origin, float duration, const char *text) override;
	void AddTextOverlayRGB(const Vector &origin, int lineOffset, float duration, int r, int g, int b, int a,
		const char *text) override;
	void AddScreenTextOverlay(float x, float y, float duration, int r, int g, int b, int a,
		const char *text) override;
	void AddGridOverlay(const Vector &origin) override;
	void ClearAllOverlays() override { Clear(); }
	// World points on the screen of the last 3-D view drawn (its world-to-clip
	// matrix in rows, and its rectangle in pixels); none before the first view.
	void SetView(const float *worldToClip, int x, int y, int wide, int tall);
	int ScreenPosition(const Vector &point, Vector &screen) override;
	// Texts ("text", "textline", "screentext") are the text items; a screen
	// text's place is a fraction of the last view's rectangle.
	int TextItemSlots() override { return static_cast<int>(m_Records.size()); }
	bool GetTextItem(int index, DebugOverlayTextItem &item) override;
	bool TextItemScreenPosition(const DebugOverlayTextItem &item, float &x, float &y) override;
	// The client drew its texts: one-frame texts leave the text items but
	// stay listed (Describe) until the next frame, as they do on a host
	// without a client library.
	void ClearDeadTextItems() override;

	// Records kept at most; the oldest goes first.
	static constexpr size_t MAX_RECORDS = 4096;

private:
	Record &Add(Kind kind, float duration);

	std::vector<Record> m_Records;
	// One-frame texts the client drew this frame: listed, not text items.
	std::vector<Record> m_DrawnTexts;
	const float *m_pLevelTime = nullptr;
	bool m_bHasView = false;
	float m_WorldToClip[16] = {};
	int m_ViewRect[4] = {};
};
