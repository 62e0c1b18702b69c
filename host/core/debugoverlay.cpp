/*
 * Keeps debug drawings as records in drawing order, answers where texts lie on the screen, and
 * prints the lot as text. The overlay methods all go through Add, which stamps a record with the
 * level time; NewFrame and ClearDeadTextItems later weigh that stamp and the duration to decide
 * what stays. Text items are looked up by their index in the same record list, and their places
 * need the matrix and rectangle last given to SetView. RegisterCommands ties one overlay at a time
 * to the console command, which prints its Describe.
 */
#include "host/core/debugoverlay.h"

#include <cstdio>

#include "engine/icvar.h"
#include "host/core/hostconsole.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// Indexed by Record::m_Kind in Describe, so the order must follow the Kind enum and a new kind
// needs its name at the same place.
const char *const kKindNames[] = {"box", "sweptbox", "triangle", "line", "text", "textline", "screentext", "grid"};

void AppendVector(std::string &out, const Vector &v)
{
	char text[96];
	snprintf(text, sizeof(text), " (%g %g %g)", v.x, v.y, v.z);
	out += text;
}

void AppendColour(std::string &out, const CHostDebugOverlay::Record &record, bool alpha)
{
	char text[64];
	if (alpha)
		snprintf(text, sizeof(text), " rgba %d %d %d %d", record.m_nR, record.m_nG, record.m_nB, record.m_nA);
	else
		snprintf(text, sizeof(text), " rgb %d %d %d", record.m_nR, record.m_nG, record.m_nB);
	out += text;
}
} // namespace

// Appends a record with its defaults and hands it back for the caller to fill in. The reference
// points into m_Records, so it holds only until the next change to that vector.
CHostDebugOverlay::Record &CHostDebugOverlay::Add(Kind kind, float duration)
{
	// Makes room before appending, so the list never exceeds the limit. Dropping the front record
	// moves the others down by one, and text item indexes shift with them.
	if (m_Records.size() >= MAX_RECORDS)
		m_Records.erase(m_Records.begin());
	m_Records.emplace_back();
	Record &record = m_Records.back();
	record.m_Kind = kind;
	record.m_flDuration = duration;
	// Without a clock the stamp is 0 and so is the time NewFrame compares it with, so records with
	// a positive duration then never run out.
	record.m_flDrawnAt = m_pLevelTime ? *m_pLevelTime : 0.0f;
	return record;
}

void CHostDebugOverlay::NewFrame()
{
	// These texts were already taken out of m_Records by ClearDeadTextItems and were only waiting
	// for this frame change.
	m_DrawnTexts.clear();
	const float now = m_pLevelTime ? *m_pLevelTime : 0.0f;
	std::vector<Record> kept;
	// Survivors are moved to a second vector and swapped in, which keeps their drawing order. A
	// record drawn at 10.0 for 0.5 seconds stays at 10.4 and goes at 10.5.
	kept.reserve(m_Records.size());
	for (Record &record : m_Records)
	{
		// One-frame records go with their frame; others when their time is over.
		if (record.m_flDuration > 0.0f && now < record.m_flDrawnAt + record.m_flDuration)
			kept.push_back(std::move(record));
	}
	m_Records.swap(kept);
}

void CHostDebugOverlay::AddBoxOverlay(const Vector &origin, const Vector &mins, const Vector &maxs,
	const QAngle &angles, int r, int g, int b, int a, float duration)
{
	Record &record = Add(BOX, duration);
	record.m_Points[0] = origin;
	record.m_vecMins = mins;
	record.m_vecMaxs = maxs;
	record.m_Angles = angles;
	record.m_nR = r, record.m_nG = g, record.m_nB = b, record.m_nA = a;
}

void CHostDebugOverlay::AddSweptBoxOverlay(const Vector &start, const Vector &end, const Vector &mins,
	const Vector &maxs, const QAngle &angles, int r, int g, int b, int a, float duration)
{
	Record &record = Add(SWEPT_BOX, duration);
	record.m_Points[0] = start;
	record.m_Points[1] = end;
	record.m_vecMins = mins;
	record.m_vecMaxs = maxs;
	record.m_Angles = angles;
	record.m_nR = r, record.m_nG = g, record.m_nB = b, record.m_nA = a;
}

void CHostDebugOverlay::AddTriangleOverlay(const Vector &p1, const Vector &p2, const Vector &p3, int r, int g,
	int b, int a, bool noDepthTest, float duration)
{
	Record &record = Add(TRIANGLE, duration);
	record.m_Points[0] = p1;
	record.m_Points[1] = p2;
	record.m_Points[2] = p3;
	record.m_nR = r, record.m_nG = g, record.m_nB = b, record.m_nA = a;
	record.m_bNoDepthTest = noDepthTest;
}

void CHostDebugOverlay::AddLineOverlay(const Vector &origin, const Vector &dest, int r, int g, int b,
	bool noDepthTest, float duration)
{
	// A line has no alpha argument: the record keeps its default of 255, and Describe prints only
	// the three colours for it.
	Record &record = Add(LINE, duration);
	record.m_Points[0] = origin;
	record.m_Points[1] = dest;
	record.m_nR = r, record.m_nG = g, record.m_nB = b;
	record.m_bNoDepthTest = noDepthTest;
}

void CHostDebugOverlay::AddTextOverlay(const Vector &origin, float duration, const char *text)
{
	Record &record = Add(TEXT, duration);
	record.m_Points[0] = origin;
	// This call carries no colour, so the text is white, with the record's default alpha of 255.
	record.m_nR = record.m_nG = record.m_nB = 255;
	// A std::string cannot be built from a null pointer, so null is kept as an empty text.
	record.m_Text = text ? text : "";
}

void CHostDebugOverlay::AddTextOverlayRGB(const Vector &origin, int lineOffset, float duration, int r, int g,
	int b, int a, const char *text)
{
	Record &record = Add(TEXT_LINE, duration);
	record.m_Points[0] = origin;
	record.m_nLineOffset = lineOffset;
	record.m_nR = r, record.m_nG = g, record.m_nB = b, record.m_nA = a;
	record.m_Text = text ? text : "";
}

void CHostDebugOverlay::AddScreenTextOverlay(float x, float y, float duration, int r, int g, int b, int a,
	const char *text)
{
	Record &record = Add(SCREEN_TEXT, duration);
	// The position shares m_Points[0] with the world-space kinds; GetTextItem tells them apart by
	// m_Kind and reads x and y as screen fractions.
	record.m_Points[0] = Vector(x, y, 0.0f);
	record.m_nR = r, record.m_nG = g, record.m_nB = b, record.m_nA = a;
	record.m_Text = text ? text : "";
}

void CHostDebugOverlay::SetView(const float *worldToClip, int x, int y, int wide, int tall)
{
	// A null matrix or an empty rectangle forgets the view, and until a good one is set no point
	// has a place on the screen.
	m_bHasView = worldToClip && wide > 0 && tall > 0;
	if (!m_bHasView)
		return;
	// The matrix is copied, so the caller's array need not outlive this call.
	for (int i = 0; i < 16; ++i)
		m_WorldToClip[i] = worldToClip[i];
	m_ViewRect[0] = x, m_ViewRect[1] = y, m_ViewRect[2] = wide, m_ViewRect[3] = tall;
}

// Returns 0 when the point has a place and 1 when it has none, the reverse of a bool. The result
// is in clip units, where TextItemScreenPosition takes -1 to 1 as the view's width and height; z
// stays 0. Points beside the view still return 0, with x or y outside that range.
int CHostDebugOverlay::ScreenPosition(const Vector &point, Vector &screen)
{
	screen.Init(0.0f, 0.0f, 0.0f);
	if (!m_bHasView)
		return 1;
	const float *m = m_WorldToClip;
	// The fourth row gives the divisor for x and y. The test below is written as a negation so
	// that a NaN is turned away along with zero and negative values.
	const float w = m[12] * point.x + m[13] * point.y + m[14] * point.z + m[15];
	// At or behind the eye there is no place on the screen.
	if (!(w > 0.0f))
		return 1;
	screen.x = (m[0] * point.x + m[1] * point.y + m[2] * point.z + m[3]) / w;
	screen.y = (m[4] * point.x + m[5] * point.y + m[6] * point.z + m[7]) / w;
	return 0;
}

// Indexes run over every record, not just texts, so false may only mean that a box or line sits
// there: a caller walking up to TextItemSlots must go on to the next index.
bool CHostDebugOverlay::GetTextItem(int index, DebugOverlayTextItem &item)
{
	if (index < 0 || index >= static_cast<int>(m_Records.size()))
		return false;
	const Record &record = m_Records[static_cast<size_t>(index)];
	if (record.m_Kind != TEXT && record.m_Kind != TEXT_LINE && record.m_Kind != SCREEN_TEXT)
		return false;
	item.m_bUseOrigin = record.m_Kind != SCREEN_TEXT;
	item.m_vecOrigin = record.m_Points[0];
	item.m_flXPos = record.m_Kind == SCREEN_TEXT ? record.m_Points[0].x : 0.0f;
	item.m_flYPos = record.m_Kind == SCREEN_TEXT ? record.m_Points[0].y : 0.0f;
	item.m_nLineOffset = record.m_nLineOffset;
	item.r = record.m_nR, item.g = record.m_nG, item.b = record.m_nB, item.a = record.m_nA;
	// Points into the record's own string, so it must not be used after the record is changed,
	// moved or dropped, as by Add, NewFrame or ClearDeadTextItems.
	item.m_pText = record.m_Text.c_str();
	return true;
}

// Turns an item's place into pixels of the last view, by way of fractions of its rectangle. With a
// view of 640 by 480 at (0, 0), an origin that projects to (0, 0.5) has fractions 0.5 and 0.25 and
// lands on (320, 120). On false, x and y are 0.
bool CHostDebugOverlay::TextItemScreenPosition(const DebugOverlayTextItem &item, float &x, float &y)
{
	x = y = 0.0f;
	if (!m_bHasView)
		return false;
	float fx = item.m_flXPos, fy = item.m_flYPos;
	if (item.m_bUseOrigin)
	{
		Vector screen;
		if (ScreenPosition(item.m_vecOrigin, screen) != 0)
			return false;
		// Maps -1..1 to 0..1. The y axis is turned over because clip y grows upwards and the
		// rectangle's y downwards.
		fx = (screen.x + 1.0f) * 0.5f;
		fy = (1.0f - screen.y) * 0.5f;
	}
	// Fractions outside the view (or no numbers) are off the screen.
	if (!(fx >= 0.0f && fx < 1.0f && fy >= 0.0f && fy < 1.0f))
		return false;
	x = static_cast<float>(m_ViewRect[0]) + fx * static_cast<float>(m_ViewRect[2]);
	y = static_cast<float>(m_ViewRect[1]) + fy * static_cast<float>(m_ViewRect[3]);
	return true;
}

void CHostDebugOverlay::ClearDeadTextItems()
{
	const float now = m_pLevelTime ? *m_pLevelTime : 0.0f;
	std::vector<Record> kept;
	kept.reserve(m_Records.size());
	for (Record &record : m_Records)
	{
		// Other kinds stay whatever their age, since only NewFrame ends them. A text with time
		// left stays too, a one-frame text moves to m_DrawnTexts, and a timed text that has run
		// out is in neither list afterwards.
		const bool text = record.m_Kind == TEXT || record.m_Kind == TEXT_LINE || record.m_Kind == SCREEN_TEXT;
		if (!text || (record.m_flDuration > 0.0f && now < record.m_flDrawnAt + record.m_flDuration))
			kept.push_back(std::move(record));
		else if (record.m_flDuration <= 0.0f)
			m_DrawnTexts.push_back(std::move(record));
	}
	m_Records.swap(kept);
}

void CHostDebugOverlay::AddGridOverlay(const Vector &origin)
{
	// A grid has no duration argument, so it lasts one frame.
	Record &record = Add(GRID, 0.0f);
	record.m_Points[0] = origin;
}

std::string CHostDebugOverlay::Describe() const
{
	char text[128];
	snprintf(text, sizeof(text), "%d debug overlays\n", static_cast<int>(m_Records.size() + m_DrawnTexts.size()));
	std::string out = text;
	// Gathers pointers so both lists print through one loop without copying records. Drawn texts
	// come first, even when they were added after records still in m_Records.
	std::vector<const Record *> listed;
	listed.reserve(m_Records.size() + m_DrawnTexts.size());
	for (const Record &record : m_DrawnTexts)
		listed.push_back(&record);
	for (const Record &record : m_Records)
		listed.push_back(&record);
	for (const Record *each : listed)
	{
		const Record &record = *each;
		out += kKindNames[record.m_Kind];
		switch (record.m_Kind)
		{
		case BOX:
		case SWEPT_BOX:
			AppendVector(out, record.m_Points[0]);
			if (record.m_Kind == SWEPT_BOX)
				AppendVector(out, record.m_Points[1]);
			AppendVector(out, record.m_vecMins);
			AppendVector(out, record.m_vecMaxs);
			AppendVector(out, Vector(record.m_Angles.x, record.m_Angles.y, record.m_Angles.z));
			AppendColour(out, record, true);
			break;
		case TRIANGLE:
			for (const Vector &point : record.m_Points)
				AppendVector(out, point);
			AppendColour(out, record, true);
			out += record.m_bNoDepthTest ? " nodepth" : " depth";
			break;
		case LINE:
			AppendVector(out, record.m_Points[0]);
			AppendVector(out, record.m_Points[1]);
			AppendColour(out, record, false);
			out += record.m_bNoDepthTest ? " nodepth" : " depth";
			break;
		case TEXT:
			AppendVector(out, record.m_Points[0]);
			break;
		case TEXT_LINE:
			AppendVector(out, record.m_Points[0]);
			snprintf(text, sizeof(text), " line %d", record.m_nLineOffset);
			out += text;
			AppendColour(out, record, true);
			break;
		case SCREEN_TEXT:
			snprintf(text, sizeof(text), " (%g %g)", record.m_Points[0].x, record.m_Points[0].y);
			out += text;
			AppendColour(out, record, true);
			break;
		case GRID:
			AppendVector(out, record.m_Points[0]);
			break;
		}
		// A grid's duration is fixed at 0, so it is not printed.
		if (record.m_Kind != GRID)
		{
			snprintf(text, sizeof(text), " %gs", record.m_flDuration);
			out += text;
		}
		if (record.m_Kind == TEXT || record.m_Kind == TEXT_LINE || record.m_Kind == SCREEN_TEXT)
			out += " \"" + record.m_Text + "\"";
		out += "\n";
	}
	return out;
}

namespace
{
// The overlay "debug_overlays" prints (null: none registered).
const CHostDebugOverlay *s_pCommandOverlay = nullptr;

// Prints what the debug overlay holds this frame, whole (a listing often
// runs past one console message).
void DebugOverlaysCommand()
{
	// Null until an overlay registers.
	if (s_pCommandOverlay)
		CHostConsole::PrintLong(s_pCommandOverlay->Describe());
}

ConCommand debug_overlays_command("debug_overlays", DebugOverlaysCommand,
	"Print the boxes, lines, triangles and texts of the debug overlay", FCVAR_UNLINKED);
} // namespace

void CHostDebugOverlay::RegisterCommands(bool registering)
{
	if (registering)
	{
		// Set before the command can be found, so its first run already has an overlay to print.
		s_pCommandOverlay = this;
		GetCVarIF()->RegisterConCommandBase(&debug_overlays_command);
		return;
	}
	GetCVarIF()->UnregisterConCommandBase(&debug_overlays_command);
	// Another overlay may have registered since; its pointer must not be cleared by this one.
	if (s_pCommandOverlay == this)
		s_pCommandOverlay = nullptr;
}
