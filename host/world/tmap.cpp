// The test-map loader.
#include "host/world/tmap.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "host/world/world.h"
#include "tier0/dbg.h"

namespace
{
// Problems reported per file; further ones are counted, not printed.
constexpr int kMaxReports = 100;
// The keyword counts as a word, so one "visible" line can name at most 62 target cells after
// "visible" and the source cell. A longer list has to be spread over several lines.
constexpr size_t kMaxTokens = 64;
constexpr size_t kMaxNameLength = 255;

struct NamedBit
{
	const char *name;
	uint32 bit;
};

// ParseBits compares these names exactly, so "Solid" does not match "solid". A new name must not
// begin with a digit, because ParseBits would then read it as a number.
const NamedBit kContentsNames[] = {
	{"solid", CONTENTS_SOLID},
	{"window", CONTENTS_WINDOW},
	{"grate", CONTENTS_GRATE},
	{"slime", CONTENTS_SLIME},
	{"water", CONTENTS_WATER},
	{"opaque", CONTENTS_OPAQUE},
	{"moveable", CONTENTS_MOVEABLE},
	{"playerclip", CONTENTS_PLAYERCLIP},
	{"monsterclip", CONTENTS_MONSTERCLIP},
	{"current_0", CONTENTS_CURRENT_0},
	{"current_90", CONTENTS_CURRENT_90},
	{"current_180", CONTENTS_CURRENT_180},
	{"current_270", CONTENTS_CURRENT_270},
	{"current_up", CONTENTS_CURRENT_UP},
	{"current_down", CONTENTS_CURRENT_DOWN},
	{"monster", CONTENTS_MONSTER},
	{"debris", CONTENTS_DEBRIS},
	{"ladder", CONTENTS_LADDER},
};

const NamedBit kSurfaceFlagNames[] = {
	{"sky", TRACE_SURF_SKY},
	{"nodraw", TRACE_SURF_NODRAW},
	{"hint", TRACE_SURF_HINT},
	{"skip", TRACE_SURF_SKIP},
};

// A value made of names joined by '|', or one number (decimal or 0x hex).
bool ParseBits(const std::string &text, const NamedBit *names, size_t nameCount, uint32 limit, uint32 &out)
{
	if (text.empty())
		return false;
	// The first character decides between the two forms: a digit means that the whole text must be
	// one number, so a mix such as "1|water" fails at the '|' that strtoull leaves behind.
	if (text[0] >= '0' && text[0] <= '9')
	{
		// strtoull reports overflow through errno and does not clear it on success, so a value
		// left by an earlier call would make a good number look bad.
		errno = 0;
		char *end = nullptr;
		const unsigned long long value = strtoull(text.c_str(), &end, 0);
		if (errno != 0 || *end != '\0' || value > limit)
			return false;
		out = static_cast<uint32>(value);
		return true;
	}
	uint32 bits = 0;
	size_t start = 0;
	// The comparison is "<=" so that an empty last name is still looked up and rejected. For
	// "solid|" start becomes 6, equal to the size, and the empty name matches no table entry. For
	// "solid" start becomes 6 with a size of 5 and the loop ends.
	while (start <= text.size())
	{
		size_t bar = text.find('|', start);
		if (bar == std::string::npos)
			bar = text.size();
		const std::string name = text.substr(start, bar - start);
		bool found = false;
		for (size_t i = 0; i < nameCount; ++i)
		{
			if (name == names[i].name)
			{
				bits |= names[i].bit;
				found = true;
				break;
			}
		}
		if (!found)
			return false;
		start = bar + 1;
	}
	// The result is stored only after every name has matched, so a caller's default survives a
	// failed parse.
	out = bits;
	return true;
}

// Accepts a number whose magnitude is at most limit and leaves out unchanged otherwise. strtod
// also understands "inf" and "nan", which is why the finite test is needed: a NaN would pass the
// limit comparison, since comparisons with NaN are false.
bool ParseFloat(const std::string &text, float limit, float &out)
{
	errno = 0;
	char *end = nullptr;
	const double value = strtod(text.c_str(), &end);
	if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(value) || std::fabs(value) > limit)
		return false;
	out = static_cast<float>(value);
	return true;
}

bool ParseInt(const std::string &text, int minimum, int maximum, int &out)
{
	// strtol would also take a leading '+', so the first character is tested here. A lone "-" gets
	// past this test but converts nothing, which leaves end on the '-' and fails below.
	if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '-'))
		return false;
	errno = 0;
	char *end = nullptr;
	const long value = strtol(text.c_str(), &end, 10);
	// The range is tested while the value is still a long, before the cast to int could change it.
	// Both bounds are inclusive.
	if (errno != 0 || *end != '\0' || value < minimum || value > maximum)
		return false;
	out = static_cast<int>(value);
	return true;
}

// The surface a brush or side names.
struct SurfaceOptions
{
	std::string name = "default";
	std::string props = "default";
	uint32 flags = 0;
};

// Reports problems as "<file>:<line>: <message>" and counts them.
class CProblemReporter
{
public:
	// The name is kept as a pointer, not copied, so the caller's string must outlive the reporter.
	// A null name is printed as "map".
	explicit CProblemReporter(const char *fileName) : m_pszFile(fileName ? fileName : "map") {}

	void Report(int line, const char *format, ...) __attribute__((format(printf, 3, 4)));
	void ReportV(int line, const char *format, va_list args) __attribute__((format(printf, 3, 0)));
	int Problems() const { return m_nProblems; }
	const char *FileName() const { return m_pszFile; }

private:
	const char *m_pszFile;
	int m_nProblems = 0;
};

void CProblemReporter::Report(int line, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	ReportV(line, format, args);
	va_end(args);
}

void CProblemReporter::ReportV(int line, const char *format, va_list args)
{
	// Counting comes before the limit test, so Problems() stays exact when printing stops. Problem
	// 100 is printed together with the closing notice; problem 101 and later ones only raise the
	// count.
	++m_nProblems;
	if (m_nProblems > kMaxReports)
		return;
	char message[512];
	// vsnprintf cuts a message that does not fit and still terminates it, so long words from the
	// map cannot overrun the buffer.
	vsnprintf(message, sizeof(message), format, args);
	Warning("%s:%d: %s\n", m_pszFile, line, message);
	if (m_nProblems == kMaxReports)
		Warning("%s: further problems are not reported\n", m_pszFile);
}

// Reads the map in one forward pass. NextLine moves the shared position and line number, Run picks
// a reader by the first word, and ReadEntities and ReadBrush call NextLine themselves to consume
// the lines of their blocks. The text, the file name and the world are referenced, not copied, and
// must stay valid while the parser runs.
class CTmapParser
{
public:
	CTmapParser(const char *text, size_t length, const char *fileName, CHostWorld &world)
		: m_pText(text ? text : ""), m_nLength(text ? length : 0), m_Reporter(fileName), m_World(world)
	{
	}

	// Reads every statement; returns the number of problems.
	int Run();

private:
	void Report(int line, const char *format, ...) __attribute__((format(printf, 3, 4)))
	{
		va_list args;
		va_start(args, format);
		m_Reporter.ReportV(line, format, args);
		va_end(args);
	}

	bool NextLine(const char *&begin, size_t &length);
	bool Tokenize(const char *begin, size_t length, std::vector<std::string> &tokens);
	bool ParseOptions(const std::vector<std::string> &tokens, size_t first, bool allowContents, uint32 &contents,
		SurfaceOptions &surface);
	int SurfaceIndex(const SurfaceOptions &surface, int line);
	void ReadEntities(int line);
	void ReadBox(const std::vector<std::string> &tokens);
	void ReadBrush(const std::vector<std::string> &tokens);
	void ReadModel(const std::vector<std::string> &tokens);
	void ReadCell(const std::vector<std::string> &tokens);
	void ReadVisible(const std::vector<std::string> &tokens);
	void ReadPortal(const std::vector<std::string> &tokens);
	void ReadGameLump(const std::vector<std::string> &tokens);

	const char *m_pText;
	size_t m_nLength;
	size_t m_nPos = 0;
	int m_nLine = 0;           // line number of the line read last
	CProblemReporter m_Reporter;
	CHostWorld &m_World;
	// Starts at 0, the world, so brushes before the first "model" statement belong to the world.
	// Only "world" and "model" statements change it.
	int m_nModel = 0;          // brushes go to this model; -1 after a bad model statement
	bool m_bHaveEntities = false;
	// Held back until the whole file is read, because checking it needs the complete set of brush
	// models.
	std::string m_EntityBlock;
	// File line of the block's first byte, used to give entity problems their line in the file.
	int m_nEntityLine = 0;
};

bool CTmapParser::NextLine(const char *&begin, size_t &length)
{
	// A newline at the very end of the text does not produce an extra empty line: "a\n" is one
	// line, and so is "a".
	if (m_nPos >= m_nLength)
		return false;
	begin = m_pText + m_nPos;
	const void *newline = memchr(begin, '\n', m_nLength - m_nPos);
	const size_t end = newline ? static_cast<size_t>(static_cast<const char *>(newline) - m_pText) : m_nLength;
	// The newline is left out of the length, but a '\r' before it stays. The line is not
	// NUL-terminated, so callers must work with the length.
	length = end - m_nPos;
	m_nPos = newline ? end + 1 : end;
	++m_nLine;
	return true;
}

// Splits a line into words at blanks and stops at "//". On false the problem has been reported and
// tokens may hold part of the line, so it must not be used. A blank or comment line returns true
// with no tokens.
bool CTmapParser::Tokenize(const char *begin, size_t length, std::vector<std::string> &tokens)
{
	tokens.clear();
	if (length > CTmapLoader::MAX_LINE_LENGTH)
	{
		Report(m_nLine, "line longer than %zu characters skipped", CTmapLoader::MAX_LINE_LENGTH);
		return false;
	}
	size_t i = 0;
	while (i < length)
	{
		const unsigned char c = static_cast<unsigned char>(begin[i]);
		if (c == ' ' || c == '\t' || c == '\r')
		{
			++i;
			continue;
		}
		// Tested before the byte range, so a comment may contain bytes that would be refused in a
		// statement.
		if (c == '/' && i + 1 < length && begin[i + 1] == '/')
			break;
		if (c < 33 || c > 126)
		{
			Report(m_nLine, "unexpected byte 0x%02X; line skipped", c);
			return false;
		}
		const size_t start = i;
		while (i < length)
		{
			const unsigned char d = static_cast<unsigned char>(begin[i]);
			// "//" also ends a word in the middle: "64//wide" gives the word "64", and the outer
			// loop then stops at the comment.
			if (d == ' ' || d == '\t' || d == '\r' || (d == '/' && i + 1 < length && begin[i + 1] == '/'))
				break;
			if (d < 33 || d > 126)
			{
				Report(m_nLine, "unexpected byte 0x%02X; line skipped", d);
				return false;
			}
			++i;
		}
		if (tokens.size() == kMaxTokens)
		{
			Report(m_nLine, "more than %zu words; line skipped", kMaxTokens);
			return false;
		}
		tokens.emplace_back(begin + start, i - start);
	}
	return true;
}

// Reads key and value pairs from index first to the end of the line. Options not named keep what
// the caller put in contents and surface, and a repeated option replaces the earlier one. A
// failure can leave earlier pairs applied, so callers drop the statement on false.
bool CTmapParser::ParseOptions(const std::vector<std::string> &tokens, size_t first, bool allowContents,
	uint32 &contents, SurfaceOptions &surface)
{
	for (size_t i = first; i < tokens.size(); i += 2)
	{
		const std::string &key = tokens[i];
		if (i + 1 >= tokens.size())
		{
			Report(m_nLine, "\"%s\" without a value", key.c_str());
			return false;
		}
		const std::string &value = tokens[i + 1];
		// With allowContents false, as for a plane line, "contents" falls through to the unknown
		// option branch, because contents belong to the whole brush and not to one side.
		if (key == "contents" && allowContents)
		{
			if (!ParseBits(value, kContentsNames, sizeof(kContentsNames) / sizeof(kContentsNames[0]), 0xFFFFFFFFu,
					contents))
			{
				Report(m_nLine, "bad contents \"%s\"", value.c_str());
				return false;
			}
		}
		else if (key == "surface" || key == "props")
		{
			if (value.size() > kMaxNameLength)
			{
				Report(m_nLine, "%s name longer than %zu characters", key.c_str(), kMaxNameLength);
				return false;
			}
			(key == "surface" ? surface.name : surface.props) = value;
		}
		else if (key == "flags")
		{
			// The limit of 0xFFFF keeps a numeric value within the uint16 that SurfaceIndex casts
			// the flags to.
			if (!ParseBits(value, kSurfaceFlagNames, sizeof(kSurfaceFlagNames) / sizeof(kSurfaceFlagNames[0]), 0xFFFFu,
					surface.flags))
			{
				Report(m_nLine, "bad surface flags \"%s\"", value.c_str());
				return false;
			}
		}
		else
		{
			Report(m_nLine, "unknown option \"%s\"", key.c_str());
			return false;
		}
	}
	return true;
}

// Turns a set of options into the world's surface number. A negative result has already been
// reported here, so callers just give up the statement.
int CTmapParser::SurfaceIndex(const SurfaceOptions &surface, int line)
{
	const int index = m_World.AddSurface(surface.name.c_str(), surface.props.c_str(), static_cast<uint16>(surface.flags));
	if (index < 0)
		Report(line, "more than %d different surfaces", CHostWorld::MAX_SURFACES);
	return index;
}

// Uses NextLine without Tokenize, so the limits on line length, word count and bytes do not apply
// to entity text. A second block is still read to its end, otherwise its lines would be taken for
// statements.
void CTmapParser::ReadEntities(int line)
{
	// The block runs, byte for byte, up to a line that holds only "end_entities".
	const bool keep = !m_bHaveEntities;
	if (!keep)
		Report(line, "second entities block skipped");
	const size_t start = m_nPos;
	// Without "end_entities" the block reaches to the end of the file; that text is reported but
	// still kept if it is the first block.
	size_t end = m_nLength;
	bool closed = false;
	const char *begin;
	size_t length;
	while (true)
	{
		const size_t lineStart = m_nPos;
		if (!NextLine(begin, length))
			break;
		size_t a = 0, b = length;
		while (a < b && (begin[a] == ' ' || begin[a] == '\t' || begin[a] == '\r'))
			++a;
		while (b > a && (begin[b - 1] == ' ' || begin[b - 1] == '\t' || begin[b - 1] == '\r'))
			--b;
		if (b - a == 12 && memcmp(begin + a, "end_entities", 12) == 0)
		{
			// The block ends where the closing line starts, so it keeps the newline before
			// "end_entities" but not the indentation in front of the word.
			end = lineStart;
			closed = true;
			break;
		}
	}
	if (!closed)
		Report(line, "entities block without end_entities");
	if (keep)
	{
		m_bHaveEntities = true;
		m_EntityBlock.assign(m_pText + start, end - start);
		m_nEntityLine = line + 1;
	}
}

void CTmapParser::ReadModel(const std::vector<std::string> &tokens)
{
	int number = 0;
	// The range starts at 1 because model 0 is the world, which is chosen with "world". The size
	// test ensures that substr(1) has at least one character.
	if (tokens.size() != 2 || tokens[1].size() < 2 || tokens[1][0] != '*' ||
		!ParseInt(tokens[1].substr(1), 1, CHostWorld::MAX_BRUSH_MODELS - 1, number))
	{
		Report(m_nLine, "expected \"model *<number>\" (1 to %d); the brushes up to the next model or world are skipped",
			CHostWorld::MAX_BRUSH_MODELS - 1);
		// With -1 the following boxes and brushes are still checked for mistakes but not added, so
		// they cannot end up in the model that was open before.
		m_nModel = -1;
		return;
	}
	const char *reason = nullptr;
	// Naming a model that exists is not an error: it is selected again and further brushes are
	// added to it.
	if (!m_World.HasBrushModel(number) && !m_World.AddBrushModel(number, &reason))
	{
		Report(m_nLine, "%s", reason);
		m_nModel = -1;
		return;
	}
	m_nModel = number;
}

void CTmapParser::ReadBox(const std::vector<std::string> &tokens)
{
	float v[6];
	for (int i = 0; i < 6; ++i)
	{
		if (static_cast<size_t>(i + 1) >= tokens.size() || !ParseFloat(tokens[static_cast<size_t>(i + 1)], CHostWorld::MAX_COORD, v[i]))
		{
			Report(m_nLine, "box needs six coordinates within +-%g", CHostWorld::MAX_COORD);
			return;
		}
	}
	uint32 contents = CONTENTS_SOLID;
	SurfaceOptions surface;
	// Words 1 to 6 are the coordinates, so options start at word 7.
	if (!ParseOptions(tokens, 7, true, contents, surface))
		return;
	for (int a = 0; a < 3; ++a)
	{
		// Written as a negated "<" so that equal values fail too: a box with no thickness on one
		// axis is refused.
		if (!(v[a] < v[a + 3]))
		{
			Report(m_nLine, "box minimum must lie below its maximum on every axis");
			return;
		}
	}
	// No report here, since ReadModel reported the bad statement. Returning before SurfaceIndex
	// means that a box in a skipped model adds no surface to the world.
	if (m_nModel < 0)
		return;
	const int index = SurfaceIndex(surface, m_nLine);
	if (index < 0)
		return;
	// Each axis gives two planes with outward normals, where an inside point has normal · point <=
	// distance. For x from -16 to 48 the planes are (1,0,0) with distance 48 and (-1,0,0) with
	// distance 16, the negated minimum.
	WorldBrushPlane planes[6];
	for (int a = 0; a < 3; ++a)
	{
		planes[a * 2].m_vecNormal.Init();
		planes[a * 2].m_vecNormal[a] = 1.0f;
		planes[a * 2].m_flDist = v[a + 3];
		planes[a * 2 + 1].m_vecNormal.Init();
		planes[a * 2 + 1].m_vecNormal[a] = -1.0f;
		planes[a * 2 + 1].m_flDist = -v[a];
		planes[a * 2].m_nSurface = planes[a * 2 + 1].m_nSurface = index;
	}
	const char *reason = nullptr;
	if (!m_World.AddBrush(m_nModel, planes, 6, static_cast<int32>(contents), &reason))
		Report(m_nLine, "box skipped: %s", reason);
}

void CTmapParser::ReadBrush(const std::vector<std::string> &tokens)
{
	// NextLine moves m_nLine on with every plane, so the opening line is saved for reports about
	// the brush as a whole.
	const int brushLine = m_nLine;
	uint32 contents = CONTENTS_SOLID;
	SurfaceOptions brushSurface;
	// Bad options do not return at once. The loop must still consume the lines up to "end", or Run
	// would report each plane as an unknown statement.
	bool bad = !ParseOptions(tokens, 1, true, contents, brushSurface);
	std::vector<WorldBrushPlane> planes;
	// A separate vector is needed because tokens refers to the one Run is using for the opening
	// line.
	std::vector<std::string> words;
	const char *begin;
	size_t length;
	bool closed = false;
	while (NextLine(begin, length))
	{
		if (!Tokenize(begin, length, words))
		{
			bad = true;
			continue;
		}
		if (words.empty())
			continue;
		// "end" must stand alone; with further words the line is reported like other unexpected
		// ones and the brush stays open.
		if (words[0] == "end" && words.size() == 1)
		{
			closed = true;
			break;
		}
		if (words[0] != "plane")
		{
			Report(m_nLine, "expected \"plane\" or \"end\" in the brush of line %d, found \"%s\"", brushLine,
				words[0].c_str());
			bad = true;
			continue;
		}
		WorldBrushPlane plane;
		bool ok = words.size() >= 5;
		for (int i = 0; i < 3 && ok; ++i)
			ok = ParseFloat(words[static_cast<size_t>(i + 1)], 1e6f, plane.m_vecNormal[i]);
		ok = ok && ParseFloat(words[4], 1e9f, plane.m_flDist);
		if (!ok)
		{
			Report(m_nLine, "plane needs a normal (three numbers) and a distance");
			bad = true;
			continue;
		}
		// Each plane starts from a copy of the brush's options, so an option on a plane line
		// changes that side and not the next ones.
		SurfaceOptions surface = brushSurface;
		uint32 unused = 0;
		if (!ParseOptions(words, 5, false, unused, surface))
		{
			bad = true;
			continue;
		}
		if (planes.size() >= static_cast<size_t>(CHostWorld::MAX_BRUSH_PLANES))
		{
			Report(m_nLine, "more than %d planes in the brush of line %d", CHostWorld::MAX_BRUSH_PLANES, brushLine);
			bad = true;
			continue;
		}
		plane.m_nSurface = SurfaceIndex(surface, m_nLine);
		if (plane.m_nSurface < 0)
		{
			bad = true;
			continue;
		}
		planes.push_back(plane);
	}
	// A missing "end" has consumed the file to its end, so the statements after the brush were
	// read as its lines and are lost with it.
	if (!closed)
	{
		Report(brushLine, "brush without \"end\" skipped");
		return;
	}
	// One bad line drops the whole brush, because leaving out a plane would give a larger or open
	// shape. A brush in a skipped model is dropped without a report of its own.
	if (bad || m_nModel < 0)
	{
		if (bad)
			Report(brushLine, "brush skipped");
		return;
	}
	const char *reason = nullptr;
	if (!m_World.AddBrush(m_nModel, planes.data(), static_cast<int>(planes.size()), static_cast<int32>(contents), &reason))
		Report(brushLine, "brush skipped: %s", reason);
}

void CTmapParser::ReadCell(const std::vector<std::string> &tokens)
{
	int id = 0, area = 0;
	Vector mins, maxs;
	// The ten words are "cell", the number, three minimums at 2 to 4, three maximums at 5 to 7,
	// "area" and the area number. The size is tested first because the later tests index the
	// words.
	bool ok = tokens.size() == 10 && ParseInt(tokens[1], 0, CHostWorld::MAX_CELLS - 1, id) && tokens[8] == "area" &&
			  ParseInt(tokens[9], 1, CHostWorld::MAX_AREAS - 1, area);
	for (int i = 0; i < 3 && ok; ++i)
	{
		ok = ParseFloat(tokens[static_cast<size_t>(2 + i)], CHostWorld::MAX_COORD, mins[i]) &&
			 ParseFloat(tokens[static_cast<size_t>(5 + i)], CHostWorld::MAX_COORD, maxs[i]);
	}
	if (!ok)
	{
		Report(m_nLine, "expected \"cell <number> <mins> <maxs> area <number>\"");
		return;
	}
	// The number must equal the count of cells so far. A cell refused by the checks above does not
	// raise that count, so the cells that follow it are reported as out of order as well.
	if (id != m_World.GetCellCount())
	{
		Report(m_nLine, "cell %d out of order: cells are numbered 0, 1, 2, ... (next is %d)", id, m_World.GetCellCount());
		return;
	}
	const char *reason = nullptr;
	if (!m_World.AddCell(mins, maxs, area, &reason))
		Report(m_nLine, "cell skipped: %s", reason);
}

void CTmapParser::ReadVisible(const std::vector<std::string> &tokens)
{
	int cell = 0;
	if (tokens.size() < 3 || !ParseInt(tokens[1], 0, CHostWorld::MAX_CELLS - 1, cell))
	{
		Report(m_nLine, "expected \"visible <cell> <cell> ...\"");
		return;
	}
	for (size_t i = 2; i < tokens.size(); ++i)
	{
		int other = 0;
		const char *reason = "not a cell number";
		// Each target stands alone, so a bad one is reported and the rest of the list is still
		// used. When ParseInt fails, AddVisibility is not called and reason keeps its initial
		// text.
		if (!ParseInt(tokens[i], 0, CHostWorld::MAX_CELLS - 1, other) || !m_World.AddVisibility(cell, other, &reason))
			Report(m_nLine, "visibility %s to %s skipped: %s", tokens[1].c_str(), tokens[i].c_str(), reason);
	}
}

void CTmapParser::ReadPortal(const std::vector<std::string> &tokens)
{
	int a = 0, b = 0;
	const char *reason = "expected \"portal <area> <area> [<minx> <miny> <minz> <maxx> <maxy> <maxz>]\"";
	// The tests run left to right, so AddPortal is reached only with two valid area numbers. If an
	// earlier test fails, reason still holds the expected syntax.
	if ((tokens.size() != 3 && tokens.size() != 9) || !ParseInt(tokens[1], 1, CHostWorld::MAX_AREAS - 1, a) ||
		!ParseInt(tokens[2], 1, CHostWorld::MAX_AREAS - 1, b) || !m_World.AddPortal(a, b, &reason))
	{
		Report(m_nLine, "portal skipped: %s", reason);
		return;
	}
	if (tokens.size() != 9)
		return;
	// A bad doorway box keeps the portal (and the numbering) without a box.
	Vector corners[2];
	for (int i = 0; i < 6; ++i)
	{
		// The six numbers fill the minimum corner and then the maximum: i = 4 goes to
		// corners[1][1], the maximum y.
		if (!ParseFloat(tokens[static_cast<size_t>(3 + i)], CHostWorld::MAX_COORD, corners[i / 3][i % 3]))
		{
			Report(m_nLine, "portal box ignored: expected six numbers");
			return;
		}
	}
	if (!m_World.SetLastPortalBox(corners[0], corners[1], &reason))
		Report(m_nLine, "portal box ignored: %s", reason);
}

// "gamelump <id> <version> <file>": four printable letters, a version of 0
// or more and a plain file name in the map's folder (letters, digits, '_',
// '-' and '.', not starting with '.').
void CTmapParser::ReadGameLump(const std::vector<std::string> &tokens)
{
	int version = 0;
	if (tokens.size() != 4 || tokens[1].size() != 4 || !ParseInt(tokens[2], 0, 0x7FFFFFFF, version))
	{
		Report(m_nLine, "expected \"gamelump <id> <version> <file>\" with a four-letter id");
		return;
	}
	const std::string &file = tokens[3];
	// The character loop below admits no path separator, and the ban on a leading '.' excludes "."
	// and "..", so the name cannot lead to another folder.
	bool plain = !file.empty() && file.size() <= 64 && file[0] != '.';
	for (char c : file)
		plain = plain && (isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.');
	if (!plain)
	{
		Report(m_nLine, "game lump skipped: \"%s\" is not a plain file name", file.c_str());
		return;
	}
	uint32 id = 0;
	// Packs the id with its first letter in the highest byte: "abcd" becomes 0x61626364.
	for (char c : tokens[1])
		id = (id << 8) | static_cast<uint8>(c);
	const char *reason = "";
	if (!m_World.AddGameLump(id, version, file, &reason))
		Report(m_nLine, "game lump %s skipped: %s", tokens[1].c_str(), reason);
}

// Blank and comment lines may come before the header. Without a valid "tmap 1" nothing is added to
// the world; after it, a bad statement is reported and reading goes on.
int CTmapParser::Run()
{
	std::vector<std::string> tokens;
	const char *begin;
	size_t length;
	bool header = false;
	while (NextLine(begin, length))
	{
		if (!Tokenize(begin, length, tokens) || tokens.empty())
			continue;
		const std::string &word = tokens[0];
		if (!header)
		{
			if (word != "tmap" || tokens.size() != 2)
			{
				Report(m_nLine, "not a test map: the first statement must be \"tmap 1\"");
				return m_Reporter.Problems();
			}
			if (tokens[1] != "1")
			{
				Report(m_nLine, "unsupported test map version \"%s\"", tokens[1].c_str());
				return m_Reporter.Problems();
			}
			header = true;
			continue;
		}
		// "entities" and "world" take no further words; with extra ones they end up as unknown
		// statements.
		if (word == "entities" && tokens.size() == 1)
			ReadEntities(m_nLine);
		else if (word == "world" && tokens.size() == 1)
			m_nModel = 0;
		else if (word == "model")
			ReadModel(tokens);
		else if (word == "box")
			ReadBox(tokens);
		else if (word == "brush")
			ReadBrush(tokens);
		else if (word == "cell")
			ReadCell(tokens);
		else if (word == "visible")
			ReadVisible(tokens);
		else if (word == "portal")
			ReadPortal(tokens);
		else if (word == "gamelump")
			ReadGameLump(tokens);
		else
			Report(m_nLine, "unknown statement \"%s\"", word.c_str());
	}
	if (!header)
	{
		Report(m_nLine > 0 ? m_nLine : 1, "not a test map: the first statement must be \"tmap 1\"");
		return m_Reporter.Problems();
	}
	// CheckEntityText counts with a reporter of its own, so its result is added to the parser's
	// count, and its printing limit starts afresh.
	int problems = m_Reporter.Problems();
	// Done after the last statement, so entities may use brush models that are defined further
	// down in the file.
	if (m_bHaveEntities)
	{
		std::string text;
		problems += CTmapLoader::CheckEntityText(m_EntityBlock, m_Reporter.FileName(), m_nEntityLine, m_World, text);
		m_World.SetEntityText(std::move(text));
	}
	return problems;
}

// The server's map entity tokens: break characters, whitespace (a signed
// byte of 32 or less), "//" comments, quoted tokens.
struct EntityToken
{
	// Holds the token without its quotes, while begin and end are offsets into the block that
	// include them. Comparing text therefore treats a quoted "{" like a bare one.
	std::string text;
	size_t begin;
	size_t end;
	int line;
};

bool IsEntityBreak(char c)
{
	return c == '{' || c == '}' || c == '(' || c == ')' || c == '\'';
}

bool NextEntityToken(const std::string &s, size_t &pos, int &line, EntityToken &token)
{
	while (pos < s.size())
	{
		// As a signed value, bytes of 128 and above are negative and count as whitespace, as does
		// a NUL byte.
		const signed char c = static_cast<signed char>(s[pos]);
		if (c <= 32)
		{
			if (c == '\n')
				++line;
			++pos;
			continue;
		}
		if (c == '/' && pos + 1 < s.size() && s[pos + 1] == '/')
		{
			while (pos < s.size() && s[pos] != '\n')
				++pos;
			continue;
		}
		break;
	}
	if (pos >= s.size())
		return false;
	token.begin = pos;
	token.line = line;
	if (s[pos] == '"')
	{
		// Between quotes, blanks, break characters and "//" are plain text, and there is no escape
		// for a quote. A missing closing quote makes the token run to the end of the block.
		const size_t start = ++pos;
		while (pos < s.size() && s[pos] != '"')
		{
			if (s[pos] == '\n')
				++line;
			++pos;
		}
		token.text.assign(s, start, pos - start);
		if (pos < s.size())
			++pos;
	}
	else if (IsEntityBreak(s[pos]))
	{
		token.text.assign(1, s[pos]);
		++pos;
	}
	else
	{
		const size_t start = pos;
		// A bare word ends at whitespace or a break character. "//" or a quote inside it does not
		// end it, so a//b is one token.
		while (pos < s.size() && static_cast<signed char>(s[pos]) > 32 && !IsEntityBreak(s[pos]))
			++pos;
		token.text.assign(s, start, pos - start);
	}
	token.end = pos;
	return true;
}

// Skips to the "}" that closes a nesting opened by a "{" just read.
void SkipNested(const std::string &s, size_t &pos, int &line)
{
	// Starts at 1 for the brace already read: in "a { b } c }" the depth goes 2, 1, 0. If the text
	// ends first, the position is simply left at the end.
	int depth = 1;
	EntityToken token;
	while (depth > 0 && NextEntityToken(s, pos, line, token))
	{
		if (token.text == "{")
			++depth;
		else if (token.text == "}")
			--depth;
	}
}
} // namespace

// Collects the spans of sound entities and decides at the end whether the block can be passed on
// unchanged. The world must already hold its brush models, since "model" values are looked up in
// it.
int CTmapLoader::CheckEntityText(const std::string &block, const char *fileName, int firstLine, const CHostWorld &world,
	std::string &out)
{
	CProblemReporter reporter(fileName);
	std::vector<std::pair<size_t, size_t>> sound;
	bool changed = false;
	size_t pos = 0;
	int line = firstLine;
	EntityToken token;
	while (NextEntityToken(block, pos, line, token))
	{
		if (token.text != "{")
		{
			reporter.Report(token.line, "expected \"{\" to begin an entity, found \"%.64s\"; skipped", token.text.c_str());
			changed = true;
			continue;
		}
		const size_t begin = token.begin;
		const int entityLine = token.line;
		const char *why = nullptr;
		std::string whyText;
		bool hasClassname = false;
		size_t end = 0;
		EntityToken key, value;
		while (true)
		{
			if (!NextEntityToken(block, pos, line, key))
			{
				why = "the text ends inside it";
				break;
			}
			if (key.text == "}")
			{
				end = key.end;
				break;
			}
			if (key.text == "{")
			{
				why = "a \"{\" inside it";
				SkipNested(block, pos, line);
				break;
			}
			if (!NextEntityToken(block, pos, line, value))
			{
				why = "the text ends inside it";
				break;
			}
			if (value.text == "}")
			{
				// The "}" just read closes the entity, so the search for the next one continues
				// right behind it.
				why = "a key without a value";
				break;
			}
			if (value.text == "{")
			{
				why = "a \"{\" inside it";
				SkipNested(block, pos, line);
				break;
			}
			if (key.text == "classname")
				hasClassname = true;
			// Only the first bad model is recorded, and why points into whyText, which must not be
			// reassigned while it does. The loop goes on after it so that the rest of the entity
			// is consumed up to its "}".
			if (!why && key.text == "model" && !value.text.empty() && value.text[0] == '*')
			{
				const char *digits = value.text.c_str() + 1;
				int number = 0;
				bool valid = *digits != '\0';
				for (const char *p = digits; *p && valid; ++p)
				{
					valid = *p >= '0' && *p <= '9';
					number = valid ? number * 10 + (*p - '0') : 0;
					// Checked after each digit, so a long row of digits stops here before number
					// can overflow.
					if (number >= CHostWorld::MAX_BRUSH_MODELS)
						valid = false;
				}
				if (!valid || number == 0 || !world.HasBrushModel(number))
				{
					whyText = "it uses brush model \"" + value.text.substr(0, 32) + "\" that the map does not define";
					why = whyText.c_str();
				}
			}
		}
		if (!why && !hasClassname)
			why = "it has no \"classname\"";
		// The tokenizer skips a NUL as whitespace outside quotes, so it has to be searched for in
		// the raw span. With why still null, the loop ended at a "}" and end is set.
		if (!why && memchr(block.data() + begin, '\0', end - begin))
			why = "it holds a NUL byte";
		if (why)
		{
			reporter.Report(entityLine, "entity skipped: %s", why);
			changed = true;
			continue;
		}
		sound.emplace_back(begin, end);
	}
	// A NUL between entities is not counted as a problem but also forces the rebuilt form, which
	// drops everything outside the sound entities, comments included.
	if (!changed && !memchr(block.data(), '\0', block.size()))
		out = block;
	else
	{
		out.clear();
		for (const auto &span : sound)
		{
			out.append(block, span.first, span.second - span.first);
			out.push_back('\n');
		}
	}
	return reporter.Problems();
}

int CTmapLoader::Load(const char *text, size_t length, const char *fileName, const char *mapName, CHostWorld &world)
{
	// Reset comes before parsing and Finish after it, also when the header is refused, so the
	// caller gets a finished world in every case, possibly with nothing from the file in it.
	world.Reset(mapName);
	CTmapParser parser(text, length, fileName, world);
	const int problems = parser.Run();
	world.Finish();
	return problems;
}
