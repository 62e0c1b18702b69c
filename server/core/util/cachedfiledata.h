// CUtlCachedFileData: a repository file in the game's writable directory
// ("MOD") that keeps records derived from game files (one record per file
// name), so that a record is recomputed only when its file changed.
//
// Repository (binary, integers 32-bit little-endian): cache-system version
// (2), the cache's version, its meta checksum, the entry count, then per
// entry the record's size N and N bytes of record: the file name
// (zero-terminated, at most 511 characters read back), the file information
// (the size or time stamp the record was built from), then the record type's
// own data. The repository is outside input: every size and count in it is
// checked against the bytes that are really there. A repository of another
// version is discarded; a damaged one is reported, what was whole in it is
// kept and the rest rebuilt on demand. Nothing in it can stop the server.
#pragma once

#include "engine/ifilesystem.h"
#include "tier1/utlsortedtree.h"
#include "tier1/utlvector.h"

class CUtlByteBuffer;

// What a cached record type provides.
class IBaseCacheInfo
{
public:
	// Writes the record's own data.
	virtual void Save(CUtlByteBuffer &buffer) = 0;
	// Reads the record's own data. A record that finds its data inconsistent
	// leaves the buffer marked as read past its end (its IsValid false).
	virtual void Restore(CUtlByteBuffer &buffer) = 0;
	// Computes the record from the file.
	virtual void Rebuild(const char *fileName) = 0;
	virtual ~IBaseCacheInfo() = default;
};

// File-check kinds: what tells that a file changed.
enum
{
	UTL_CACHED_FILE_USE_TIMESTAMP = 0,
	UTL_CACHED_FILE_USE_FILESIZE = 1,
};

// Cache flags.
enum
{
	UTL_CACHED_FILE_DATA_NEVERCHECKDISK = 0x1,
	UTL_CACHED_FILE_DATA_READONLY = 0x2,
	UTL_CACHED_FILE_DATA_WRITEMANIFEST = 0x4,
	UTL_CACHED_FILE_DATA_DIRTY = 0x8,          // must be saved
	UTL_CACHED_FILE_DATA_INITIALISED = 0x10,
};

// The untyped cache; CUtlCachedFileData below gives it its record type.
class CUtlCachedFileDataBase
{
public:
	// The repository format's own version, written first.
	static constexpr int32 CACHE_SYSTEM_VERSION = 2;
	// Repositories up to this size are read in one block, larger ones record
	// by record.
	static constexpr int32 MAX_READ_AT_ONCE = 1048576;
	// Longest file name read back from a record, without its terminator.
	static constexpr int MAX_FILE_NAME = 511;

	typedef IBaseCacheInfo *(*RecordFactory_t)();
	typedef uint32 (*MetaChecksumFunc_t)();

	CUtlCachedFileDataBase(RecordFactory_t factory, const char *repositoryFileName, int32 version,
		MetaChecksumFunc_t checksumFunc, int32 fileCheckKind, int32 flags);
	virtual ~CUtlCachedFileDataBase();
	CUtlCachedFileDataBase(const CUtlCachedFileDataBase &) = delete;
	CUtlCachedFileDataBase &operator=(const CUtlCachedFileDataBase &) = delete;

	// Loads the repository (true also when there is none or it is discarded:
	// records are then built on demand). A cache without a repository name
	// is a fatal error.
	bool Init();
	// Saves when dirty (or writes a missing manifest), then forgets the
	// entries; their records stay allocated until the cache is destroyed.
	void Shutdown();
	void Reload();

	// The file's record, rebuilt first when the file changed; null only when
	// the file system gives the name no handle or the index is full.
	IBaseCacheInfo *GetRecord(const char *fileName);
	bool EntryExists(const char *fileName) const;

	void Save();
	void WriteManifest();
	bool ManifestExists() const;

	bool IsDirty() const { return (m_nFlags & UTL_CACHED_FILE_DATA_DIRTY) != 0; }
	bool IsInitialised() const { return (m_nFlags & UTL_CACHED_FILE_DATA_INITIALISED) != 0; }
	int EntryCount() const { return m_Entries.Count(); }
	const char *RepositoryFileName() const { return m_pRepositoryFileName; }

private:
	struct Entry
	{
		FileNameHandle_t handle;
		int32 fileInfo;     // the size or time stamp the record was built from
		int32 diskInfo;     // the value on disk now; DISK_INFO_UNKNOWN until looked up
		int32 recordIndex;  // into m_Records
	};
	static constexpr int32 DISK_INFO_UNKNOWN = -2;
	// Orders entries by file-name handle (a functor, so the tree's
	// comparisons are inlined: a repository's start-up makes hundreds of
	// thousands of them).
	struct EntryLess
	{
		bool operator()(const Entry &a, const Entry &b) const { return a.handle < b.handle; }
	};

	// A repository read from memory or streamed from its file.
	struct Source;
	enum ReadResult
	{
		READ_DONE,       // every entry read
		READ_DISCARD,    // nothing kept (another version, or the header is damaged)
		READ_DAMAGED,    // entries were read up to a damaged place
	};
	ReadResult ReadRepository(Source &source);
	// The index of the name's entry, created with a new record when absent;
	// InvalidIndex when the name has no handle or the index is full.
	uint16 FindOrCreateEntry(const char *fileName);
	uint16 FindEntry(FileNameHandle_t handle) const;
	void RemoveEntry(uint16 index);
	void CheckDiskInfo(int32 repositoryTime);
	int32 DiskInfoOf(const char *fileName) const;
	bool WriteAll(FileHandle_t file, const void *data, int size) const;

	// Fields.
	CUtlSortedTree<Entry, uint16, EntryLess> m_Entries;  // ordered by file-name handle
	// The last entry in order; InvalidIndex when there are none.
	uint16 m_nLastEntry = 0xFFFF;
	CUtlVector<IBaseCacheInfo *> m_Records;
	const char *m_pRepositoryFileName;
	int32 m_nVersion;
	MetaChecksumFunc_t m_pfnMetaChecksum;
	uint32 m_uCurrentMetaChecksum;
	int32 m_nFileCheckKind;
	int32 m_nFlags;
	RecordFactory_t m_pfnCreateRecord;
};

// The cache of a record type T (derived from IBaseCacheInfo, default-constructible).
template <class T>
class CUtlCachedFileData : public CUtlCachedFileDataBase
{
public:
	CUtlCachedFileData(const char *repositoryFileName, int32 version, MetaChecksumFunc_t checksumFunc = nullptr,
		int32 fileCheckKind = UTL_CACHED_FILE_USE_TIMESTAMP, int32 flags = 0)
		: CUtlCachedFileDataBase(&CreateRecord, repositoryFileName, version, checksumFunc, fileCheckKind, flags)
	{
	}

	T *Get(const char *fileName) { return static_cast<T *>(GetRecord(fileName)); }

private:
	static IBaseCacheInfo *CreateRecord() { return new T; }
};
