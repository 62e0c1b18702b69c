// The compiled close-caption file ("resource/closecaption_<language>.dat")
// as the caption display reads it. All integers are little-endian:
//
//   header, 24 bytes: "VCCD" (0x44434356), int32 version (1), int32 block
//     count, int32 block size, int32 directory size (0 .. 65536 entries),
//     int32 data offset (of block 0)
//   directory at offset 24: directory size entries of 12 bytes, in any
//     order: uint32 hash, int32 block, uint16 offset in the block, uint16
//     length in bytes (the terminating zero character included)
//   block n: block size bytes at data offset + n * block size; each caption
//     text is UTF-16LE, ends with a zero character and lies in one block.
//
// A token's hash is the CRC-32 of its name with A-Z lower-cased (nothing
// else changes: "abc " is not "abc"). A token is looked up in the loaded
// files in order, by a binary search of each file's directory (sorted by
// hash when the file is read); the first file that has it wins.
//
// Bad files. A file shorter than its header and directory, with another
// magic, a version other than 1, a directory size outside 0 .. 65536, or a
// block layout no reader could use (a negative block count or data offset,
// a block size outside 1 .. MAX_BLOCK_SIZE) is refused with a warning
// ("Invalid file id for %s\n", "Invalid file version for %s\n", "Invalid
// directory size %d for %s\n", "Truncated caption file %s\n", "Invalid
// block layout for %s\n"): it gives no captions, and the files after it
// still load. Directory entries whose block is not below the block count,
// or whose text would leave its block, are dropped with one warning per
// file ("Ignored %d caption entries outside their blocks in %s\n"), so
// that nothing ever reads outside a block.
#pragma once

#include "engine/idatacache.h"
#include "engine/ifilesystem.h"
#include "tier0/platform.h"
#include "tier1/utlsortedtree.h"
#include "tier1/utlsymbolpool.h"
#include "tier1/utlvector.h"

struct CaptionFileHeader
{
	uint32 magic;
	int32 version;
	int32 blockCount;
	int32 blockSize;
	int32 directorySize;
	int32 dataOffset;
};

struct CaptionDirectoryEntry
{
	uint32 hash;
	int32 block;
	uint16 offset;
	uint16 length;
};

// One block of a caption file that the block cache was asked for.
struct CaptionBlockRequest
{
	int fileIndex;
	int block;
	DataCacheHandle_t handle;
};

class CaptionFileRecord
{
public:
	static constexpr uint32 MAGIC = 0x44434356; // "VCCD"
	static constexpr int VERSION = 1;
	static constexpr int HEADER_BYTES = 24;
	static constexpr int ENTRY_BYTES = 12;
	static constexpr int MAX_DIRECTORY_SIZE = 65536;
	static constexpr int MAX_BLOCK_SIZE = 65536 * 2;

	static bool RequestLess(const CaptionBlockRequest &a, const CaptionBlockRequest &b)
	{
		return a.fileIndex != b.fileIndex ? a.fileIndex < b.fileIndex : a.block < b.block;
	}
	// A 32-bit index: a file's directory may name more blocks than a 16-bit
	// tree could hold.
	typedef CUtlSortedTree<CaptionBlockRequest, unsigned int> RequestTree;

	CaptionFileRecord() : m_RequestedBlocks(0, 0, &RequestLess) { m_Header = CaptionFileHeader{}; }
	CaptionFileRecord(const CaptionFileRecord &other);
	CaptionFileRecord &operator=(const CaptionFileRecord &other);

	// Reads the header and directory of an open file (its name for the
	// messages). False, with the warning above, for a file it refuses.
	bool Read(IFileSystem *fileSystem, FileHandle_t file, const char *path);
	// Sorts the directory ascending by hash (a new directory needs it).
	void SortDirectory();
	// The entry of a hash (its index), -1 for none; the binary search walks
	// low .. high by halves and stops at the first equal hash it meets.
	int FindEntry(uint32 hash) const;
	// The file offset of a block.
	int64 BlockOffset(int block) const
	{
		return static_cast<int64>(block) * m_Header.blockSize + m_Header.dataOffset;
	}

	RequestTree m_RequestedBlocks;
	CUtlVector<CaptionDirectoryEntry> m_Directory;
	bool m_bDirectoryNeedsSort = false;
	CaptionFileHeader m_Header;
	CGlobalSymbol m_FileName;
};

// The hash of a token name: CRC-32 of the name with A-Z lower-cased.
uint32 CaptionTokenHash(const char *name);
// The CRC-32 of a text as it stands.
uint32 CaptionTextCrc(const char *text);
// The first file of the list with the token: its file and entry index.
// False (both -1) when none has it.
bool FindCaptionToken(const CUtlVector<CaptionFileRecord> &files, const char *token, int &fileIndex,
	int &entryIndex);
