// The loader of test maps ("maps/<name>.tmap", described in host/TMAP.md):
// reads the text into a world. Every problem is reported on the console as
// "<file>:<line>: <message>" and the statement (a line, a whole brush, or an
// entity of the entity text) is skipped; what was good is kept. The loader
// never reads outside the text it is given.
#pragma once

#include <cstddef>
#include <string>

#include "host/core/hostapi.h"

class CHostWorld;

class HOST_API CTmapLoader
{
public:
	// Longest statement line (entity text lines have no limit of their own).
	static constexpr size_t MAX_LINE_LENGTH = 4096;

	// Resets the world to the map name, reads the text into it and finishes
	// it. Returns the number of problems reported (0 for a clean map).
	static int Load(const char *text, size_t length, const char *fileName, const char *mapName, CHostWorld &world);

	// The map's entity text as the server's parser must receive it: the block
	// byte for byte when every entity in it is sound, otherwise the sound
	// entities (each exactly as written) one per line. An entity is sound when
	// it is "{", pairs of tokens, "}" by the server's token rules, holds
	// "classname", has no key or value that is a brace and no NUL byte, and
	// names only brush models the world defines. firstLine is the file line
	// of the block's first byte. Returns the number of problems reported.
	static int CheckEntityText(const std::string &block, const char *fileName, int firstLine, const CHostWorld &world,
		std::string &out);
};
