#include "client/hud/closecaptionfile.h"

#include <algorithm>
#include <cstring>

#include "tier0/dbg.h"
#include "tier1/checksum_crc.h"

namespace
{
uint32 ReadU32(const uint8 *bytes)
{
	return static_cast<uint32>(bytes[0]) | (static_cast<uint32>(bytes[1]) << 8) |
		   (static_cast<uint32>(bytes[2]) << 16) | (static_cast<uint32>(bytes[3]) << 24);
}

uint16 ReadU16(const uint8 *bytes)
{
	return static_cast<uint16>(bytes[0] | (bytes[1] << 8));
}
} // namespace

uint32 CaptionTextCrc(const char *text)
{
	CRC32_t crc;
	Crc32_Init(&crc);
	if (text)
		Crc32_Update(&crc, text, static_cast<int>(strlen(text)));
	Crc32_Final(&crc);
	return crc;
}

uint32 CaptionTokenHash(const char *name)
{
	// Lower-cased a piece at a time: names of any length hash without a copy
	// of their own.
	CRC32_t crc;
	Crc32_Init(&crc);
	char piece[64];
	int used = 0;
	for (const char *c = name ? name : ""; *c; ++c)
	{
		piece[used++] = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
		if (used == static_cast<int>(sizeof(piece)))
		{
			Crc32_Update(&crc, piece, used);
			used = 0;
		}
	}
	Crc32_Update(&crc, piece, used);
	Crc32_Final(&crc);
	return crc;
}

CaptionFileRecord::CaptionFileRecord(const CaptionFileRecord &other) : m_RequestedBlocks(0, 0, &RequestLess)
{
	*this = other;
}

CaptionFileRecord &CaptionFileRecord::operator=(const CaptionFileRecord &other)
{
	if (this == &other)
		return *this;
	m_RequestedBlocks.RemoveAll();
	for (unsigned int i = other.m_RequestedBlocks.FirstInorder(); i != RequestTree::InvalidIndex();
		 i = other.m_RequestedBlocks.NextInorder(i))
		m_RequestedBlocks.Insert(other.m_RequestedBlocks[i]);
	m_Directory = other.m_Directory;
	m_bDirectoryNeedsSort = other.m_bDirectoryNeedsSort;
	m_Header = other.m_Header;
	m_FileName = other.m_FileName;
	return *this;
}

bool CaptionFileRecord::Read(IFileSystem *fileSystem, FileHandle_t file, const char *path)
{
	uint8 header[HEADER_BYTES];
	if (fileSystem->Read(header, HEADER_BYTES, file) != HEADER_BYTES)
	{
		Warning("Truncated caption file %s\n", path);
		return false;
	}
	m_Header.magic = ReadU32(header);
	m_Header.version = static_cast<int32>(ReadU32(header + 4));
	m_Header.blockCount = static_cast<int32>(ReadU32(header + 8));
	m_Header.blockSize = static_cast<int32>(ReadU32(header + 12));
	m_Header.directorySize = static_cast<int32>(ReadU32(header + 16));
	m_Header.dataOffset = static_cast<int32>(ReadU32(header + 20));
	if (m_Header.magic != MAGIC)
	{
		Warning("Invalid file id for %s\n", path);
		return false;
	}
	if (m_Header.version != VERSION)
	{
		Warning("Invalid file version for %s\n", path);
		return false;
	}
	if (m_Header.directorySize < 0 || m_Header.directorySize > MAX_DIRECTORY_SIZE)
	{
		Warning("Invalid directory size %d for %s\n", m_Header.directorySize, path);
		return false;
	}
	if (m_Header.blockCount < 0 || m_Header.dataOffset < 0 || m_Header.blockSize < 1 ||
		m_Header.blockSize > MAX_BLOCK_SIZE)
	{
		Warning("Invalid block layout for %s\n", path);
		return false;
	}
	const int bytes = m_Header.directorySize * ENTRY_BYTES;
	CUtlVector<uint8> raw;
	raw.SetCount(bytes);
	if (bytes > 0 && fileSystem->Read(raw.Base(), bytes, file) != bytes)
	{
		Warning("Truncated caption file %s\n", path);
		return false;
	}
	m_Directory.RemoveAll();
	m_Directory.EnsureCapacity(m_Header.directorySize);
	int ignored = 0;
	for (int i = 0; i < m_Header.directorySize; ++i)
	{
		const uint8 *at = raw.Base() + i * ENTRY_BYTES;
		CaptionDirectoryEntry entry;
		entry.hash = ReadU32(at);
		entry.block = static_cast<int32>(ReadU32(at + 4));
		entry.offset = ReadU16(at + 8);
		entry.length = ReadU16(at + 10);
		if (entry.block < 0 || entry.block >= m_Header.blockCount ||
			static_cast<int>(entry.offset) + static_cast<int>(entry.length) > m_Header.blockSize)
		{
			++ignored;
			continue;
		}
		m_Directory.AddToTail(entry);
	}
	if (ignored > 0)
		Warning("Ignored %d caption entries outside their blocks in %s\n", ignored, path);
	m_bDirectoryNeedsSort = true;
	SortDirectory();
	return true;
}

void CaptionFileRecord::SortDirectory()
{
	std::sort(m_Directory.begin(), m_Directory.end(),
		[](const CaptionDirectoryEntry &a, const CaptionDirectoryEntry &b) { return a.hash < b.hash; });
	m_bDirectoryNeedsSort = false;
}

int CaptionFileRecord::FindEntry(uint32 hash) const
{
	int low = 0;
	int high = m_Directory.Count() - 1;
	while (low <= high)
	{
		const int middle = (low + high) >> 1;
		const uint32 found = m_Directory[middle].hash;
		if (found < hash)
			low = middle + 1;
		else if (found > hash)
			high = middle - 1;
		else
			return middle;
	}
	return -1;
}

bool FindCaptionToken(const CUtlVector<CaptionFileRecord> &files, const char *token, int &fileIndex, int &entryIndex)
{
	fileIndex = entryIndex = -1;
	const uint32 hash = CaptionTokenHash(token);
	for (int i = 0; i < files.Count(); ++i)
	{
		const int entry = files[i].FindEntry(hash);
		if (entry >= 0)
		{
			fileIndex = i;
			entryIndex = entry;
			return true;
		}
	}
	return false;
}
