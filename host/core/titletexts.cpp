/*
 * Reads the title text line by line into a table of records that are looked up by name. Parse
 * empties the table, puts the network channels back first, then walks the lines: a "$" directive
 * changes the settings that later entries copy, any other line names an entry whose text stands
 * between braces. Each record points into the strings of its own entry, so Point must run after
 * those are filled, and a record found before a Parse is no longer valid after it.
 */
#include "host/core/titletexts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <strings.h>

#include "tier0/dbg.h"

namespace
{
// The next line of the text (without its "\r\n" or "\n"), or false at the end.
bool NextLine(const char *&text, std::string &line)
{
	if (!text || !*text)
		return false;
	const char *end = strchr(text, '\n');
	const size_t length = end ? static_cast<size_t>(end - text) : strlen(text);
	line.assign(text, length);
	if (!line.empty() && line.back() == '\r')
		line.pop_back();
	// A last line without "\n" leaves the text on its terminator, so the next call answers false.
	text = end ? end + 1 : text + length;
	return true;
}

// The line without its leading and trailing blanks.
std::string Trimmed(const std::string &line)
{
	size_t start = 0;
	while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
		++start;
	size_t end = line.size();
	while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t'))
		--end;
	return line.substr(start, end - start);
}

bool IsBlankOrComment(const std::string &trimmed)
{
	return trimmed.empty() || trimmed.compare(0, 2, "//") == 0;
}

// Whole numbers or fractions: exactly count of them, each finite.
bool ReadFloats(const char *text, float *out, int count)
{
	for (int i = 0; i < count; ++i)
	{
		char *end = nullptr;
		const double value = strtod(text, &end);
		// Written as a negated range so that a NaN, which fails every comparison, is refused too.
		if (end == text || !(value > -1e9 && value < 1e9))
			return false;
		out[i] = static_cast<float>(value);
		text = end;
	}
	while (*text == ' ' || *text == '\t')
		++text;
	// Anything but blanks after the last number fails the read, so "1 2 3 4" is not taken as three
	// numbers.
	return *text == 0;
}

// "r g b" or "r g b a", each 0..255.
bool ReadColour(const char *text, unsigned char *rgba)
{
	float values[4] = {0, 0, 0, 255};
	// Four numbers are tried first. For "10 20 30" the fourth read fails before it stores
	// anything, so alpha keeps its 255 when the three are read.
	if (!ReadFloats(text, values, 4) && !ReadFloats(text, values, 3))
		return false;
	for (int i = 0; i < 4; ++i)
	{
		if (values[i] < 0 || values[i] > 255)
			return false;
		rgba[i] = static_cast<unsigned char>(values[i]);
	}
	return true;
}
} // namespace

CHostTitleTexts::CHostTitleTexts()
{
	AddNetworkChannels();
}

// The pointers hold because the deque never moves its entries when one is added at the end; a
// later change to a name, font or text needs another call.
void CHostTitleTexts::Point(Entry &entry)
{
	entry.m_Record.pName = entry.m_Name.c_str();
	entry.m_Record.pVGuiSchemeFontName = entry.m_Font.c_str();
	entry.m_Record.pMessage = entry.m_Text.data();
}

void CHostTitleTexts::AddNetworkChannels()
{
	for (int channel = 1; channel <= NETWORK_CHANNELS; ++channel)
	{
		Entry &entry = m_Entries.emplace_back();
		entry.m_Record = TextMessageRecord{};
		entry.m_Record.x = entry.m_Record.y = -1.0f;
		entry.m_Name = "__NETMESSAGE__" + std::to_string(channel);
		// The buffer gets its full size here, so the record's pointer stays good while text is
		// written into it.
		entry.m_Text.assign(NETWORK_TEXT_SIZE, '\0');
		Point(entry);
	}
}

void CHostTitleTexts::Parse(const char *text)
{
	m_Entries.clear();
	AddNetworkChannels();

	// The settings the directives give every following entry.
	TextMessageRecord settings{};
	settings.x = settings.y = -1.0f;
	settings.r1 = settings.g1 = settings.b1 = settings.a1 = 255;
	settings.r2 = settings.g2 = settings.b2 = settings.a2 = 255;
	std::string font;

	std::string line;
	int lineNumber = 0;
	const char *walk = text;
	while (NextLine(walk, line))
	{
		++lineNumber;
		const std::string trimmed = Trimmed(line);
		if (IsBlankOrComment(trimmed))
			continue;
		if (trimmed[0] == '$')
		{
			const size_t space = trimmed.find_first_of(" \t");
			const std::string directive = trimmed.substr(0, space);
			// A directive with no values reads an empty text: the number and colour directives
			// refuse it, while "$font" alone goes back to no font name.
			const char *values = space == std::string::npos ? "" : trimmed.c_str() + space;
			float number[2];
			bool good = true;
			if (directive == "$position")
			{
				if ((good = ReadFloats(values, number, 2)))
				{
					settings.x = number[0];
					settings.y = number[1];
				}
			}
			else if (directive == "$effect")
			{
				// A fraction is refused, not rounded: "2" passes and "2.5" does not. The limit in
				// ReadFloats keeps the conversion within an int.
				if ((good = ReadFloats(values, number, 1) && number[0] == static_cast<int>(number[0])))
					settings.effect = static_cast<int>(number[0]);
			}
			else if (directive == "$color")
				good = ReadColour(values, &settings.r1);
			else if (directive == "$color2")
				good = ReadColour(values, &settings.r2);
			else if (directive == "$fadein" || directive == "$fadeout" || directive == "$holdtime" ||
					 directive == "$fxtime")
			{
				float *target = directive == "$fadein"	? &settings.fadein
								: directive == "$fadeout" ? &settings.fadeout
								: directive == "$holdtime" ? &settings.holdtime
														   : &settings.fxtime;
				if ((good = ReadFloats(values, number, 1) && number[0] >= 0))
					*target = number[0];
			}
			else if (directive == "$font")
				font = Trimmed(values).substr(0, MAX_NAME_LENGTH);
			else
				good = false;
			if (!good)
				Warning("titles.txt: bad directive \"%.64s\" (line %d)\n", trimmed.c_str(), lineNumber);
			continue;
		}

		// An entry: its name, then "{", its text lines, "}".
		const std::string name = trimmed.substr(0, MAX_NAME_LENGTH);
		const int nameLine = lineNumber;
		std::string open;
		while (NextLine(walk, line))
		{
			++lineNumber;
			open = Trimmed(line);
			if (!IsBlankOrComment(open))
				break;
			open.clear();
		}
		if (open != "{")
		{
			Warning("titles.txt: no \"{\" after \"%.64s\" (line %d)\n", name.c_str(), nameLine);
			continue;
		}
		std::string message;
		bool closed = false;
		for (bool first = true; NextLine(walk, line); first = false)
		{
			++lineNumber;
			// Only a brace alone on its line closes the entry; blank lines, comments and "$" lines
			// before it are part of the text.
			if (Trimmed(line) == "}")
			{
				closed = true;
				break;
			}
			// Testing for the first line, not for an empty message, keeps leading blank lines: an
			// empty line and then "A" give "\nA".
			if (!first)
				message += '\n';
			message += line;
		}
		if (!closed)
		{
			Warning("titles.txt: \"%.64s\" has no \"}\" (line %d)\n", name.c_str(), nameLine);
			break;
		}
		// Checked after the body has been read, so the walk goes on behind the "}". The first
		// definition wins, and a network channel's name counts as taken.
		if (Find(name.c_str()))
		{
			Warning("titles.txt: \"%.64s\" is defined again (line %d)\n", name.c_str(), nameLine);
			continue;
		}
		// The count includes the six network channels, which leaves room for 1018 entries from the
		// text.
		if (Count() >= MAX_ENTRIES)
		{
			Warning("titles.txt: more than %d entries (line %d)\n", MAX_ENTRIES, nameLine);
			break;
		}
		Entry &entry = m_Entries.emplace_back();
		entry.m_Record = settings;
		entry.m_Name = name;
		entry.m_Font = font;
		// Cut before the terminator is added, so the longest text takes 2048 bytes with it.
		message.resize(std::min<size_t>(message.size(), MAX_TEXT_LENGTH));
		entry.m_Text.assign(message.begin(), message.end());
		entry.m_Text.push_back('\0');
		Point(entry);
	}
}

const TextMessageRecord *CHostTitleTexts::Find(const char *name) const
{
	if (!name)
		return nullptr;
	for (const Entry &entry : m_Entries)
	{
		if (strcasecmp(entry.m_Name.c_str(), name) == 0)
			return &entry.m_Record;
	}
	return nullptr;
}
