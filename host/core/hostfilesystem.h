// The host's file system: files found by relative name in an ordered list of
// search paths (directories on disk, each under a path id such as "GAME" or
// "MOD"), with every write going into one per-run directory.
//
// Names are relative: '/' and '\\' both separate directories; empty and "."
// elements are dropped. A name that is absolute ('/', '\\' or a drive letter
// first) or holds a ".." element would leave the search paths and is refused.
//
// Reads look in the write directory first (so a file written during the run
// shadows the source copy), then in the search paths of the asked path id in
// order (every path when the id is null). Writes never touch a search path:
// they go to the write directory, created on the first write as a fresh
// private directory under $TMPDIR (or /tmp) unless one was set. Appending to
// or updating a file that exists only in a search path first copies it there.
//
// A read may also name a file by a search path's element as GetSearchPath
// gives it (the directory as an absolute path, letter case ignored, '\\'
// or '/'), followed by a relative name: that name is read from that search
// path alone. Any other absolute name is refused.
//
// Background reads (AsyncReadMultiple) wait in a queue until the host's
// frame completes them, in request order (CompleteAsyncReads), or until
// AsyncFinish waits for one; the callback runs there, on the host's thread,
// so every run completes reads at the same points. Each completed read is
// journaled (kind "async": the file as the caller named it, less the search
// path's prefix, its offset and the bytes read).
//
// Maps are "maps/<name>.tmap", and the game names a map's file
// "maps/<name>.bsp": a read of such a name that finds no file of its own
// finds the map's ".tmap" (its size and time too), and a search of "maps"
// answers each ".tmap" by its ".bsp" name when that name matches the pattern.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/ifilesystem.h"
#include "host/core/hostapi.h"

class CHostJournal;

class HOST_API CHostFileSystem final : public IFileSystem
{
public:
	// Longest normalised relative name, without its terminator.
	static constexpr int MAX_FILE_NAME = 1023;
	// Alignment of the read buffers handed out.
	static constexpr unsigned int READ_BUFFER_ALIGNMENT = 64;

	enum SearchPathAdd_t
	{
		PATH_ADD_TO_TAIL = 0,
		PATH_ADD_TO_HEAD,
	};

	CHostFileSystem();
	~CHostFileSystem();
	CHostFileSystem(const CHostFileSystem &) = delete;
	CHostFileSystem &operator=(const CHostFileSystem &) = delete;

	// Adds an existing directory under a path id (compared ignoring ASCII
	// case). One directory may be added under several ids. False (with a
	// message) when it is not a directory.
	bool AddSearchPath(const char *directory, const char *pathID, SearchPathAdd_t where = PATH_ADD_TO_TAIL);
	void RemoveAllSearchPaths();
	int GetSearchPathCount() const { return static_cast<int>(m_SearchPaths.size()); }
	// A count that moves whenever what a read could find may have changed:
	// a search path added or removed, the write directory set or made, a
	// file or directory in it created, written, closed after writing or
	// removed. A caller that remembers a file it did not find may keep
	// remembering it while the count stays the same (files changed on disk
	// behind the host's back are not seen).
	uint64_t FileSetSerial() const { return m_nFileSetSerial; }

	// Uses this directory for writes (created when missing). False when it
	// cannot be created.
	bool SetWriteDirectory(const char *directory);
	// The write directory; with create, made now when it does not exist yet.
	// Empty when there is none (or it could not be made).
	const std::string &GetWriteDirectory(bool create);

	// The normalised form of a relative name ('/' separated, no empty or "."
	// elements). False when the name is empty, absolute, leaves the search
	// paths through "..", or is too long.
	static bool NormaliseFileName(const char *name, std::string &out);
	// The disk path a read of the name would open; false when there is none.
	bool FindFile(const char *fileName, const char *pathID, std::string &diskPath);

	int GetOpenFileCount() const { return static_cast<int>(m_OpenFiles.size()); }

	FileHandle_t Open(const char *fileName, const char *options, const char *pathID = nullptr) override;
	void Close(FileHandle_t file) override;
	int Read(void *output, int size, FileHandle_t file) override;
	int Write(const void *input, int size, FileHandle_t file) override;
	void Flush(FileHandle_t file) override;
	unsigned int Size(FileHandle_t file) override;
	unsigned int GetReadAlignment(FileHandle_t file) override;
	void *AllocAlignedReadBuffer(FileHandle_t file, unsigned int size) override;
	void FreeAlignedReadBuffer(void *buffer) override;
	// File-name handles: 1, 2, ... in the order names are first added,
	// matched on the normalised name ignoring ASCII case; a refused name
	// (see NormaliseFileName) has none (0). String gives the first spelling.
	FileNameHandle_t FindOrAddFileName(const char *fileName) override;
	bool String(FileNameHandle_t handle, char *buffer, int size) override;
	int32 GetFileSize(const char *fileName, const char *pathID = nullptr) override;
	// Files and directories (the write directory first, as for reads).
	int32 GetFileTime(const char *fileName, const char *pathID = nullptr) override;
	bool FileExists(const char *fileName, const char *pathID = nullptr) override;
	// A file is writable unless its write bits are cleared (so a file marked
	// read-only refuses writes whoever runs the host).
	bool IsFileWritable(const char *fileName, const char *pathID = nullptr) override;
	// Only files in the write directory change.
	bool SetFileWritable(const char *fileName, bool writable, const char *pathID = nullptr) override;
	void CreateDirHierarchy(const char *path, const char *pathID = nullptr) override;
	// Paths are made absolute (symbolic links resolved).
	bool GetLocalPath(const char *fileName, char *buffer, int size) override;
	bool FullPathToRelativePath(const char *fullPath, char *buffer, int size) override;
	void RemoveFile(const char *fileName, const char *pathID = nullptr) override;
	// Directory times are real disk times.
	bool IsContentStore() override { return false; }
	const char *FindFirstEx(const char *wildCard, const char *pathID, FileFindHandle_t *handle) override;
	const char *FindNext(FileFindHandle_t handle) override;
	void FindClose(FileFindHandle_t handle) override;
	int GetOpenFindCount() const { return static_cast<int>(m_Finds.size()); }
	// Writes at once into the write directory (the write is complete when
	// the call returns). A leading "//<path id>/" (such as "//MOD/") is
	// taken off; the rest must be a plain relative name (see
	// NormaliseFileName), else the write is refused with a warning. With
	// freeData the data is freed through g_pMemAlloc in every case.
	bool AsyncWrite(const char *fileName, const void *data, int size, bool freeData) override;
	// Each search path of the id as its absolute directory and a '/'.
	int GetSearchPath(const char *pathID, bool getPackFiles, char *path, int maxLength) override;
	FSAsyncStatus_t AsyncReadMultiple(const FileAsyncRequest_t *requests, int count, FSAsyncControl_t *controls) override;
	FSAsyncStatus_t AsyncFinish(FSAsyncControl_t control, bool wait) override;
	FSAsyncStatus_t AsyncRelease(FSAsyncControl_t control) override;
	// Completes every queued read, in request order (reads queued by the
	// callbacks wait for the next call).
	void CompleteAsyncReads();
	int PendingAsyncReads() const { return static_cast<int>(m_AsyncQueue.size()); }
	// Completed reads are journaled here (none: not journaled).
	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }

private:
	struct SearchPath
	{
		std::string directory;
		std::string pathID;
		// The directory as an absolute path (realpath), for GetSearchPath.
		std::string absolute;
	};
	struct AsyncRead
	{
		FileAsyncRequest_t request;
		std::string fileName;
		std::string pathID;
		FSAsyncStatus_t status = FSASYNC_STATUS_PENDING;
		uint64_t serial = 0;
	};
	// An absolute name that begins with a search path's element: that search
	// path and the rest of the name. False for any other name.
	bool SplitSearchPathName(const char *fileName, const SearchPath *&path, std::string &rest) const;
	bool FindInSearchPath(const SearchPath &path, const std::string &name, std::string &diskPath) const;
	// The disk file a read of the name finds (a relative name or a search
	// path's element and a name).
	bool FindAnyForRead(const char *fileName, const char *pathID, std::string &diskPath);
	void CompleteRead(AsyncRead &read);
	struct OpenFile
	{
		FILE *fp;
		bool writable;
	};

	OpenFile *Lookup(FileHandle_t file) const;
	bool FindForRead(const std::string &name, const char *pathID, std::string &diskPath);
	bool FindExactForRead(const std::string &name, const char *pathID, std::string &diskPath);
	// A file or a directory, looked up like FindForRead.
	bool FindEntryForRead(const std::string &name, const char *pathID, std::string &diskPath);
	FileHandle_t OpenForWrite(const std::string &name, const char *pathID, const char *mode, bool keepContents);

	// A running search: the names found, and the next to answer.
	struct FindState
	{
		std::vector<std::string> names;
		size_t next = 0;
	};

	std::vector<SearchPath> m_SearchPaths;
	std::string m_WriteDirectory;
	bool m_bWriteDirectoryReady = false;
	std::unordered_set<OpenFile *> m_OpenFiles;
	std::unordered_set<void *> m_ReadBuffers;
	std::vector<std::string> m_FileNames;                       // by handle - 1
	std::unordered_map<std::string, FileNameHandle_t> m_FileNameHandles; // lower-cased normalised name
	std::unordered_map<FileFindHandle_t, FindState> m_Finds;
	FileFindHandle_t m_NextFindHandle = 0;
	// Every read not yet released, and the ones not yet completed in order.
	std::unordered_set<AsyncRead *> m_AsyncReads;
	std::vector<AsyncRead *> m_AsyncQueue;
	uint64_t m_nNextAsyncSerial = 0;
	CHostJournal *m_pJournal = nullptr;
	uint64_t m_nFileSetSerial = 0;
};
