// The navigation file "maps\<map>.nav": a flat little-endian record of the
// mesh (magic 0xFEEDFACE, versions 0 to 9; the writer writes 9).
//
//   u32 magic, u32 version
//   [v >= 4] u32 size of the map file when saved
//   [v >= 5] place directory: u16 count, per entry u16 length (with the zero
//            byte) and the name with its zero byte
//   u32 area count, the area records
//   [v >= 6] u32 ladder count, the ladder records
//
// Area record: u32 id; attributes (u16 from v9, else u8); vector north-west
// corner, vector south-east corner (three f32 each); f32 north-east and
// south-west heights; 4 x (u32 count, ids) connections north, east, south,
// west; u8 hiding-spot count and the spots (v1: a vector each; else u32 id,
// vector, u8 flags); u8 approach count and 14-byte entries (u32 here, u32
// previous, u8 how, u32 next, u8 how); u32 encounter count and the paths
// (v < 3: u32 from, u32 to, two vectors, u8 count x (vector, f32), skipped;
// else u32 from, u8 direction, u32 to, u8 direction, u8 count x (u32 spot id,
// u8 position x 255)); [v >= 5] u16 place (directory position + 1, 0 none);
// [v >= 7] 2 x (u32 count, ladder ids) up then down; [v >= 8] 2 x f32
// earliest occupy times.
//
// Ladder record: u32 id, f32 width, vector top, vector bottom, f32 length,
// u32 direction, [v = 6] one skipped byte, u32 top-forward, top-left,
// top-right, top-behind and bottom area ids.
//
// Bad input: every read is checked and every count bounded by the bytes
// left; an area holding more than 16 approach entries or a directory name
// longer than 256 bytes, a short file or a count beyond the data make the
// file invalid ("Invalid navigation file '%s'.\n", result 2) and leave the
// mesh empty. Links that name nothing are reported and left empty.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tier0/platform.h"
#include "tier1/vector.h"

class HidingSpot;

constexpr uint32 NAV_MAGIC_NUMBER = 0xFEEDFACE;
constexpr uint32 NAV_CURRENT_VERSION = 9;
constexpr int NAV_MAX_PLACE_NAME = 256;

// Verdicts of CheckNavFile.
enum NavFileVerdict
{
	NAV_FILE_UP_TO_DATE = 0,
	NAV_FILE_MISSING = 1,
	NAV_FILE_INVALID = 2,
	NAV_FILE_OLD = 3,
	NAV_FILE_OTHER_MAP = 4
};

// Reads little-endian values from bytes; a read past the end fails and
// every later read fails too.
class CNavFileReader
{
public:
	CNavFileReader(const uint8 *data, size_t size) : m_pData(data), m_nSize(size) {}

	bool Read(void *out, size_t count);
	bool ReadU8(uint8 &value) { return Read(&value, 1); }
	bool ReadU16(uint16 &value);
	bool ReadU32(uint32 &value);
	bool ReadFloat(float &value);
	bool ReadVector(Vector &value);
	bool Skip(size_t count);
	size_t Remaining() const { return m_bFailed ? 0 : m_nSize - m_nPos; }
	bool Failed() const { return m_bFailed; }
	void Fail() { m_bFailed = true; }

private:
	const uint8 *m_pData;
	size_t m_nSize;
	size_t m_nPos = 0;
	bool m_bFailed = false;
};

// Appends little-endian values to a byte array.
class CNavFileWriter
{
public:
	void Write(const void *data, size_t count);
	void WriteU8(uint8 value) { Write(&value, 1); }
	void WriteU16(uint16 value);
	void WriteU32(uint32 value);
	void WriteFloat(float value);
	void WriteVector(const Vector &value);
	const std::vector<uint8> &Bytes() const { return m_Bytes; }
	// The position (1-based) of a place in the directory being written; 0 for
	// none.
	std::vector<unsigned int> m_PlaceDirectory;

private:
	std::vector<uint8> m_Bytes;
};

// The ids one area's record names, resolved once every area and ladder
// exists (CNavArea::PostLoad). They are kept as ranges of one id pool that
// every area of the file appends to, so that reading an area allocates
// nothing for its links.
struct NavIdRange
{
	uint32 first = 0;
	uint32 count = 0;
};

struct NavSpotById
{
	uint32 id;
	HidingSpot *spot;
};

struct NavAreaFileLinks
{
	// The pool the ranges index.
	std::vector<uint32> *ids = nullptr;
	NavIdRange connections[4];
	NavIdRange ladders[2];
	// Three ids an entry: here, previous, next.
	NavIdRange approach;
	// Per path: from id, to id, spot count, then the spot ids.
	NavIdRange encounters;
	// The places of the file's directory, by position (0 for a name the place
	// database does not know).
	const std::vector<unsigned int> *placeDirectory = nullptr;
	// The hiding spots by id, each id once with the first spot holding it
	// (GetHidingSpotByID's answer), ordered by id; none: GetHidingSpotByID.
	const std::vector<NavSpotById> *spotsById = nullptr;
};

// "maps\<map>.bsp" with the current map name (the map file whose size the
// navigation file records).
const char *GetBspFilename();
// The verdict for one map file name as the "maps/*.bsp" listing gives it.
int CheckNavFile(const char *bspFileName);
// Warns "The nav mesh needs a full nav_analyze\n" unless some area has an
// approach entry and some area an encounter path.
void WarnIfMeshNeedsAnalysis();
// Runs the consistency check over every map of "maps/*.bsp" on "MOD".
void CheckNavFileConsistency();
