// Places: the names of "NavPlace.db" (a place is the 1-based line number of
// its name), looked up whole or by prefix, and listed.
//
// "NavPlace.db" is read once, when the mesh is made, as text: each line read
// as the file system's line reader gives it (at most 127 characters a read,
// so a longer line gives several names), without its line end (a newline,
// then a carriage return before it). The file is read whole, up to 1 MB; a
// larger one is read only that far.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "engine/ifilesystem.h"
#include "server/nav/navmesh.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
constexpr int kLineBuffer = 128;
constexpr size_t kMaxPlaceFile = 1u << 20;

// The lines of the text as a 128-byte line reader returns them.
std::vector<std::string> ReadLines(const std::string &text)
{
	std::vector<std::string> lines;
	size_t pos = 0;
	while (pos < text.size())
	{
		size_t end = pos;
		while (end < text.size() && end - pos < kLineBuffer - 1)
		{
			if (text[end++] == '\n')
				break;
		}
		lines.push_back(text.substr(pos, end - pos));
		pos = end;
	}
	return lines;
}
} // namespace

void CNavMesh::LoadPlaceDatabase()
{
	m_placeCount = 0;
	if (!g_pFullFileSystem)
		return;
	FileHandle_t file = g_pFullFileSystem->Open("NavPlace.db", "r", nullptr);
	if (file == FILESYSTEM_INVALID_HANDLE)
		return;
	std::string text;
	char buffer[4096];
	for (;;)
	{
		const int read = g_pFullFileSystem->Read(buffer, sizeof(buffer), file);
		if (read <= 0)
			break;
		text.append(buffer, static_cast<size_t>(read));
		if (text.size() >= kMaxPlaceFile)
		{
			text.resize(kMaxPlaceFile);
			break;
		}
	}
	g_pFullFileSystem->Close(file);

	const std::vector<std::string> lines = ReadLines(text);
	if (lines.empty())
		return;
	m_placeName = new char *[lines.size()];
	for (std::string line : lines)
	{
		if (!line.empty() && line.back() == '\n')
			line.pop_back();
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		char *name = new char[line.size() + 1];
		memcpy(name, line.c_str(), line.size() + 1);
		m_placeName[m_placeCount++] = name;
	}
}

const char *CNavMesh::PlaceToName(unsigned int place) const
{
	if (place == 0 || place > static_cast<unsigned int>(m_placeCount))
		return nullptr;
	return m_placeName[place - 1];
}

unsigned int CNavMesh::NameToPlace(const char *name) const
{
	if (!name)
		return 0;
	for (int i = 0; i < m_placeCount; ++i)
	{
		if (strcasecmp(m_placeName[i], name) == 0)
			return static_cast<unsigned int>(i + 1);
	}
	return 0;
}

unsigned int CNavMesh::PartialNameToPlace(const char *name) const
{
	if (m_placeCount == 0 || !name)
		return 0;
	const size_t length = strlen(name);
	unsigned int found = 0;
	bool ambiguous = false;
	for (int i = 0; i < m_placeCount; ++i)
	{
		if (strncasecmp(m_placeName[i], name, length) != 0)
			continue;
		if (strcasecmp(m_placeName[i], name) == 0)
			return static_cast<unsigned int>(i + 1);
		if (found)
			ambiguous = true;
		else
			found = static_cast<unsigned int>(i + 1);
	}
	return ambiguous ? 0 : found;
}

void CNavMesh::PrintAllPlaces() const
{
	if (m_placeCount == 0)
	{
		Msg("There are no entries in the Place database.\n");
		return;
	}
	std::vector<const char *> names(m_placeName, m_placeName + m_placeCount);
	std::sort(names.begin(), names.end(), [](const char *a, const char *b) { return strcmp(a, b) < 0; });
	int column = 0;
	for (const char *name : names)
	{
		if (NameToPlace(name) == currentPlace)
			Msg("--> %-26s", name);
		else
			Msg("%-30s", name);
		if (++column == 3)
		{
			Msg("\n");
			column = 0;
		}
	}
	Msg("\n");
}
