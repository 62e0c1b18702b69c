#include "server/core/util/cachedfiledata.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/strtools.h"
#include "tier1/utlbytebuffer.h"

// ---------------------------------------------------------------------------
// Reading the repository.

// The repository's bytes: all in memory, or read from the open file as
// needed. Reads never pass the end the file's size gives.
struct CUtlCachedFileDataBase::Source
{
	const uint8 *memory;  // the whole repository, or null to stream
	FileHandle_t file;
	int64 size;
	int64 position;

	int64 Remaining() const { return size - position; }

	bool Read(void *out, int32 count)
	{
		if (count < 0 || count > Remaining())
			return false;
		if (count == 0)
			return true;
		if (memory)
			memcpy(out, memory + position, static_cast<size_t>(count));
		else if (!g_pFullFileSystem || g_pFullFileSystem->Read(out, count, file) != count)
			return false;
		position += count;
		return true;
	}

	// The next count bytes: in place in memory, or read into the scratch
	// block; null when they are not all there.
	const uint8 *ReadBlock(int32 count, CUtlVector<uint8> &scratch)
	{
		if (count < 0 || count > Remaining())
			return nullptr;
		if (memory)
		{
			const uint8 *block = memory + position;
			position += count;
			return block;
		}
		scratch.SetCount(count > 0 ? count : 1);
		return Read(scratch.Base(), count) ? scratch.Base() : nullptr;
	}

	bool ReadInt32(int32 &value)
	{
		uint8 bytes[4];
		if (!Read(bytes, 4))
			return false;
		value = static_cast<int32>(static_cast<uint32>(bytes[0]) | (static_cast<uint32>(bytes[1]) << 8) |
								   (static_cast<uint32>(bytes[2]) << 16) | (static_cast<uint32>(bytes[3]) << 24));
		return true;
	}
};

namespace
{
// Writes an int32 little-endian.
void StoreInt32(uint8 *out, int32 value)
{
	const uint32 v = static_cast<uint32>(value);
	out[0] = static_cast<uint8>(v);
	out[1] = static_cast<uint8>(v >> 8);
	out[2] = static_cast<uint8>(v >> 16);
	out[3] = static_cast<uint8>(v >> 24);
}

// The length of the directory part of a file name (up to its last '/' or
// '\\', 0 without one).
int DirectoryLength(const char *name)
{
	int length = 0;
	for (int i = 0; name[i]; i++)
	{
		if (name[i] == '/' || name[i] == '\\')
			length = i;
	}
	return length;
}

char FoldPathChar(char c)
{
	if (c == '\\')
		return '/';
	if (c >= 'A' && c <= 'Z')
		return static_cast<char>(c - 'A' + 'a');
	return c;
}

// Whether the first length characters of two names, the directory parts of
// both, are the same path (letter case and the kind of separator ignored).
bool SameDirectoryText(const char *a, const char *b, int length)
{
	for (int i = 0; i < length; i++)
	{
		if (FoldPathChar(a[i]) != FoldPathChar(b[i]))
			return false;
	}
	return true;
}

// The directory part of a name into a buffer (cut to its size).
void CopyDirectory(char *out, int size, const char *name)
{
	const int length = DirectoryLength(name) + 1;
	V_CopyString(out, name, length < size ? length : size);
}

// An entry with the offsets of its file name and of that name's sort key
// (the name with its letters upper-cased) in one block of text, and the
// length of the name's directory part.
struct NamedEntry
{
	uint16 entry;
	size_t name;
	size_t key;
	int directoryLength;  // of the name (DirectoryLength)
};
} // namespace

// ---------------------------------------------------------------------------

CUtlCachedFileDataBase::CUtlCachedFileDataBase(RecordFactory_t factory, const char *repositoryFileName,
	int32 version, MetaChecksumFunc_t checksumFunc, int32 fileCheckKind, int32 flags)
	: m_Entries(0, 0, EntryLess()), m_pRepositoryFileName(repositoryFileName), m_nVersion(version),
	  m_pfnMetaChecksum(checksumFunc), m_uCurrentMetaChecksum(0), m_nFileCheckKind(fileCheckKind),
	  m_nFlags(flags & ~(UTL_CACHED_FILE_DATA_DIRTY | UTL_CACHED_FILE_DATA_INITIALISED)), m_pfnCreateRecord(factory)
{
}

CUtlCachedFileDataBase::~CUtlCachedFileDataBase()
{
	for (int i = 0; i < m_Records.Count(); i++)
		delete m_Records[i];
	m_Records.Purge();
	m_Entries.Purge();
}

uint16 CUtlCachedFileDataBase::FindEntry(FileNameHandle_t handle) const
{
	Entry search = {handle, 0, 0, 0};
	return m_Entries.Find(search);
}

void CUtlCachedFileDataBase::RemoveEntry(uint16 index)
{
	m_Entries.RemoveAt(index);
	if (index == m_nLastEntry)
		m_nLastEntry = m_Entries.LastInorder();
}

uint16 CUtlCachedFileDataBase::FindOrCreateEntry(const char *fileName)
{
	const uint16 invalid = m_Entries.InvalidIndex();
	FileNameHandle_t handle = g_pFullFileSystem ? g_pFullFileSystem->FindOrAddFileName(fileName) : 0;
	if (handle == 0)
		return invalid;
	// A handle above the last entry's is new and goes after it, without a
	// search or a walk from the root: the file system numbers names in the
	// order it meets them, so a repository read back after a start meets its
	// names in ascending order.
	const bool last = m_nLastEntry != invalid && m_Entries[m_nLastEntry].handle < handle;
	if (!last && m_Entries.Count() > 0)
	{
		const uint16 index = FindEntry(handle);
		if (index != invalid)
			return index;
	}
	// The last index value stands for none: one entry fewer fits.
	if (m_Entries.MaxElement() >= invalid - 1)
	{
		Warning("Cache '%s' is full; '%s' is not cached\n", m_pRepositoryFileName, fileName);
		return invalid;
	}
	Entry entry = {handle, 0, DISK_INFO_UNKNOWN, m_Records.AddToTail(m_pfnCreateRecord())};
	if (last || m_Entries.Count() == 0)
		return m_nLastEntry = m_Entries.InsertAfterLast(m_nLastEntry, entry);
	return m_Entries.Insert(entry);
}

bool CUtlCachedFileDataBase::Init()
{
	if (IsInitialised())
		return true;
	m_nFlags |= UTL_CACHED_FILE_DATA_INITIALISED;

	if (!m_pRepositoryFileName || !m_pRepositoryFileName[0])
	{
		Error("CUtlCachedFileData:  Can't Init, no repository file specified.");
		return false;
	}

	m_uCurrentMetaChecksum = m_pfnMetaChecksum ? m_pfnMetaChecksum() : 0;

	FileHandle_t file =
		g_pFullFileSystem ? g_pFullFileSystem->Open(m_pRepositoryFileName, "rb", "MOD") : FILESYSTEM_INVALID_HANDLE;
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		m_nFlags |= UTL_CACHED_FILE_DATA_DIRTY;
		return true;
	}

	const int32 repositoryTime = g_pFullFileSystem->GetFileTime(m_pRepositoryFileName, "MOD");
	const unsigned int fileSize = g_pFullFileSystem->Size(file);

	Source source = {nullptr, file, static_cast<int64>(fileSize), 0};
	uint8 *block = nullptr;
	ReadResult result;
	if (fileSize <= static_cast<unsigned int>(MAX_READ_AT_ONCE))
	{
		// Small enough to read in one block.
		block = new uint8[fileSize ? fileSize : 1];
		const int read = g_pFullFileSystem->Read(block, static_cast<int>(fileSize), file);
		source.memory = block;
		source.size = read > 0 ? read : 0;
		result = ReadRepository(source);
	}
	else
	{
		result = ReadRepository(source);
	}
	delete[] block;
	g_pFullFileSystem->Close(file);

	if (result == READ_DISCARD)
	{
		if (!(m_nFlags & UTL_CACHED_FILE_DATA_READONLY))
			g_pFullFileSystem->RemoveFile(m_pRepositoryFileName, "MOD");
		m_nFlags |= UTL_CACHED_FILE_DATA_DIRTY;
	}
	else if (result == READ_DAMAGED)
	{
		// What was lost is rebuilt on demand and the repository rewritten.
		m_nFlags |= UTL_CACHED_FILE_DATA_DIRTY;
	}

	CheckDiskInfo(repositoryTime);
	return true;
}

CUtlCachedFileDataBase::ReadResult CUtlCachedFileDataBase::ReadRepository(Source &source)
{
	int32 systemVersion = 0;
	int32 version = 0;
	int32 checksum = 0;
	int32 count = 0;
	if (!source.ReadInt32(systemVersion) || !source.ReadInt32(version) || !source.ReadInt32(checksum) ||
		!source.ReadInt32(count))
	{
		Warning("Discarding repository '%s': it is too short to hold its header\n", m_pRepositoryFileName);
		return READ_DISCARD;
	}
	if (systemVersion != CACHE_SYSTEM_VERSION)
	{
		DevMsg("Discarding repository '%s' due to cache system version change\n", m_pRepositoryFileName);
		return READ_DISCARD;
	}
	if (version != m_nVersion)
	{
		DevMsg("Discarding repository '%s' due to version change\n", m_pRepositoryFileName);
		return READ_DISCARD;
	}
	if (static_cast<uint32>(checksum) != m_uCurrentMetaChecksum)
	{
		DevMsg("Discarding repository '%s' due to meta checksum change\n", m_pRepositoryFileName);
		return READ_DISCARD;
	}
	// Every entry holds at least its 4-byte size.
	if (count < 0 || static_cast<int64>(count) * 4 > source.Remaining())
	{
		Warning("Discarding repository '%s': it claims %d entries in %lld bytes\n", m_pRepositoryFileName, count,
			static_cast<long long>(source.Remaining()));
		return READ_DISCARD;
	}

	const uint16 invalid = m_Entries.InvalidIndex();
	ReadResult result = READ_DONE;
	CUtlVector<uint8> scratch;
	for (int i = 0; i < count; i++)
	{
		int32 size = 0;
		const uint8 *bytes = source.ReadInt32(size) ? source.ReadBlock(size, scratch) : nullptr;
		if (!bytes)
		{
			Warning("Repository '%s' is damaged at entry %d of %d; the rest is rebuilt\n", m_pRepositoryFileName,
				i + 1, count);
			return READ_DAMAGED;
		}
		CUtlByteBuffer record(bytes, size, CUtlByteBuffer::READ_ONLY);

		char fileName[MAX_FILE_NAME + 1];
		record.ReadString(fileName, sizeof(fileName));
		int32 fileInfo = record.ReadInt32();
		uint16 index = invalid;
		if (record.IsValid() && fileName[0])
			index = FindOrCreateEntry(fileName);
		if (index != invalid)
		{
			Entry &entry = m_Entries[index];
			if (fileInfo == -1 && m_nFileCheckKind == UTL_CACHED_FILE_USE_FILESIZE)
				fileInfo = 0;
			entry.fileInfo = fileInfo;
			m_Records[entry.recordIndex]->Restore(record);
			if (record.IsValid())
				continue;
			// Half a record is no record: the entry goes and is rebuilt when
			// asked for (its record object stays with the others).
			RemoveEntry(index);
		}
		Warning("Repository '%s': dropped damaged entry %d of %d\n", m_pRepositoryFileName, i + 1, count);
		result = READ_DAMAGED;
	}
	return result;
}

void CUtlCachedFileDataBase::CheckDiskInfo(int32 repositoryTime)
{
	if (!g_pFullFileSystem || m_Entries.Count() == 0)
		return;

	// The entries by file name, letter case ignored, so that files of one
	// directory follow each other. The names and their keys share one block
	// (no allocation per entry), and comparing upper-cased keys byte by byte
	// orders them as V_CompareNoCase does; the sort is stable as well.
	std::vector<NamedEntry> list;
	list.reserve(static_cast<size_t>(m_Entries.Count()));
	std::string text;
	char name[MAX_FILE_NAME + 1];
	for (uint16 i = m_Entries.FirstInorder(); i != m_Entries.InvalidIndex(); i = m_Entries.NextInorder(i))
	{
		if (!g_pFullFileSystem->String(m_Entries[i].handle, name, sizeof(name)))
			name[0] = '\0';
		const size_t length = strlen(name) + 1;
		const NamedEntry named = {i, text.size(), text.size() + length, DirectoryLength(name)};
		text.resize(named.key + length);
		memcpy(&text[named.name], name, length);
		char *key = &text[named.key];
		for (size_t c = 0; c < length; c++)
			key[c] = name[c] >= 'a' && name[c] <= 'z' ? static_cast<char>(name[c] - 'a' + 'A') : name[c];
		list.push_back(named);
	}
	const char *block = text.data();
	const auto keyLess = [block](const NamedEntry &a, const NamedEntry &b) {
		return strcmp(block + a.key, block + b.key) < 0;
	};
	// Names met in order (a repository written by name) need no sort.
	if (!std::is_sorted(list.begin(), list.end(), keyLess))
		std::stable_sort(list.begin(), list.end(), keyLess);
	const auto nameOf = [block](const NamedEntry &named) { return block + named.name; };
	const auto sameDirectory = [block](const NamedEntry &a, const NamedEntry &b) {
		return a.directoryLength == b.directoryLength &&
			   SameDirectoryText(block + a.name, block + b.name, a.directoryLength);
	};

	const bool neverCheck = (m_nFlags & UTL_CACHED_FILE_DATA_NEVERCHECKDISK) != 0;
	const bool directoryTimes = !g_pFullFileSystem->IsContentStore();
	const size_t count = list.size();
	size_t first = 0;
	while (first < count)
	{
		size_t end = first + 1;
		while (end < count && sameDirectory(list[first], list[end]))
			end++;

		bool examine = !neverCheck;
		if (examine && directoryTimes)
		{
			char directory[MAX_FILE_NAME + 1];
			CopyDirectory(directory, sizeof(directory), nameOf(list[first]));
			examine = g_pFullFileSystem->GetFileTime(directory, "GAME") > repositoryTime;
		}
		for (size_t i = first; i < end; i++)
		{
			Entry &entry = m_Entries[list[i].entry];
			if (entry.diskInfo != DISK_INFO_UNKNOWN)
				continue;
			entry.diskInfo = examine ? DiskInfoOf(nameOf(list[i])) : entry.fileInfo;
		}
		first = end;
	}
}

int32 CUtlCachedFileDataBase::DiskInfoOf(const char *fileName) const
{
	if (!g_pFullFileSystem)
		return 0;
	if (m_nFileCheckKind == UTL_CACHED_FILE_USE_FILESIZE)
	{
		const int32 size = g_pFullFileSystem->GetFileSize(fileName, "GAME");
		return size == -1 ? 0 : size;
	}
	return g_pFullFileSystem->GetFileTime(fileName, "GAME");
}

IBaseCacheInfo *CUtlCachedFileDataBase::GetRecord(const char *fileName)
{
	const uint16 index = FindOrCreateEntry(fileName);
	if (index == m_Entries.InvalidIndex())
		return nullptr;
	Entry &entry = m_Entries[index];
	if (entry.fileInfo == -1 && m_nFileCheckKind == UTL_CACHED_FILE_USE_FILESIZE)
		entry.fileInfo = 0;
	if (entry.diskInfo == DISK_INFO_UNKNOWN)
	{
		if (m_nFlags & UTL_CACHED_FILE_DATA_NEVERCHECKDISK)
			entry.diskInfo = entry.fileInfo;
		else
			entry.diskInfo = DiskInfoOf(fileName);
	}
	IBaseCacheInfo *record = m_Records[entry.recordIndex];
	if (entry.fileInfo != entry.diskInfo)
	{
		if (!(m_nFlags & UTL_CACHED_FILE_DATA_READONLY))
		{
			m_nFlags |= UTL_CACHED_FILE_DATA_DIRTY;
			record->Rebuild(fileName);
		}
		entry.fileInfo = entry.diskInfo;
	}
	return record;
}

bool CUtlCachedFileDataBase::EntryExists(const char *fileName) const
{
	// Asking for the handle adds the name to the file system's table, as
	// every lookup by name does.
	FileNameHandle_t handle = g_pFullFileSystem ? g_pFullFileSystem->FindOrAddFileName(fileName) : 0;
	return handle != 0 && FindEntry(handle) != m_Entries.InvalidIndex();
}

void CUtlCachedFileDataBase::Shutdown()
{
	if (!IsInitialised())
		return;
	m_nFlags &= ~UTL_CACHED_FILE_DATA_INITIALISED;
	if (IsDirty())
		Save();
	else if ((m_nFlags & UTL_CACHED_FILE_DATA_WRITEMANIFEST) && !ManifestExists())
		WriteManifest();
	m_Entries.RemoveAll();
	m_nLastEntry = m_Entries.InvalidIndex();
}

void CUtlCachedFileDataBase::Reload()
{
	Shutdown();
	Init();
}

bool CUtlCachedFileDataBase::WriteAll(FileHandle_t file, const void *data, int size) const
{
	return size <= 0 || g_pFullFileSystem->Write(data, size, file) == size;
}

void CUtlCachedFileDataBase::Save()
{
	if (!g_pFullFileSystem || !m_pRepositoryFileName)
		return;

	char directory[MAX_FILE_NAME + 1];
	CopyDirectory(directory, sizeof(directory), m_pRepositoryFileName);
	if (directory[0])
		g_pFullFileSystem->CreateDirHierarchy(directory, "MOD");
	if (g_pFullFileSystem->FileExists(m_pRepositoryFileName, "MOD") &&
		!g_pFullFileSystem->IsFileWritable(m_pRepositoryFileName, "MOD"))
		g_pFullFileSystem->SetFileWritable(m_pRepositoryFileName, true, "MOD");

	FileHandle_t file = g_pFullFileSystem->Open(m_pRepositoryFileName, "wb", "MOD");
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		Warning("Unable to persist cache '%s', check file permissions\n", m_pRepositoryFileName);
	}
	else
	{
		m_nFlags &= ~UTL_CACHED_FILE_DATA_DIRTY;

		uint8 header[16];
		StoreInt32(header, CACHE_SYSTEM_VERSION);
		StoreInt32(header + 4, m_nVersion);
		StoreInt32(header + 8, static_cast<int32>(m_uCurrentMetaChecksum));
		StoreInt32(header + 12, m_Entries.Count());
		bool written = WriteAll(file, header, sizeof(header));

		CUtlByteBuffer record;
		char name[MAX_FILE_NAME + 1];
		for (uint16 i = m_Entries.FirstInorder(); written && i != m_Entries.InvalidIndex();
			 i = m_Entries.NextInorder(i))
		{
			const Entry &entry = m_Entries[i];
			if (!g_pFullFileSystem->String(entry.handle, name, sizeof(name)))
				name[0] = '\0';
			record.Purge();
			record.PutText(name);
			record.PutInt(entry.fileInfo);
			m_Records[entry.recordIndex]->Save(record);

			uint8 size[4];
			StoreInt32(size, record.TellPut());
			written = WriteAll(file, size, sizeof(size)) && WriteAll(file, record.Base(), record.TellPut());
		}
		g_pFullFileSystem->Close(file);

		if (!written)
		{
			// The file on disk is cut short; the next save tries again.
			Warning("Unable to persist cache '%s', check file permissions\n", m_pRepositoryFileName);
			m_nFlags |= UTL_CACHED_FILE_DATA_DIRTY;
		}
	}

	if (m_nFlags & UTL_CACHED_FILE_DATA_WRITEMANIFEST)
		WriteManifest();
}

void CUtlCachedFileDataBase::WriteManifest()
{
	if (!g_pFullFileSystem || !m_pRepositoryFileName)
		return;

	CUtlByteBuffer text(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	char name[MAX_FILE_NAME + 1];
	for (uint16 i = m_Entries.FirstInorder(); i != m_Entries.InvalidIndex(); i = m_Entries.NextInorder(i))
	{
		if (!g_pFullFileSystem->String(m_Entries[i].handle, name, sizeof(name)))
			name[0] = '\0';
		text.PutFormatted("\"%s\"\r\n", name);
	}

	char manifest[MAX_FILE_NAME + 16];
	V_FormatToBuffer(manifest, sizeof(manifest), "%s.manifest", m_pRepositoryFileName);
	char directory[MAX_FILE_NAME + 16];
	CopyDirectory(directory, sizeof(directory), manifest);
	if (directory[0])
		g_pFullFileSystem->CreateDirHierarchy(directory, "MOD");
	if (g_pFullFileSystem->FileExists(manifest, "MOD") && !g_pFullFileSystem->IsFileWritable(manifest, "MOD"))
		g_pFullFileSystem->SetFileWritable(manifest, true, "MOD");

	FileHandle_t file = g_pFullFileSystem->Open(manifest, "wb", "MOD");
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		Warning("Unable to persist cache manifest '%s', check file permissions\n", manifest);
		return;
	}
	const bool written = WriteAll(file, text.Base(), text.TellPut());
	g_pFullFileSystem->Close(file);
	if (!written)
		Warning("Unable to persist cache manifest '%s', check file permissions\n", manifest);
}

bool CUtlCachedFileDataBase::ManifestExists() const
{
	if (!g_pFullFileSystem || !m_pRepositoryFileName)
		return false;
	char manifest[MAX_FILE_NAME + 16];
	V_FormatToBuffer(manifest, sizeof(manifest), "%s.manifest", m_pRepositoryFileName);
	return g_pFullFileSystem->FileExists(manifest, "MOD");
}
