// An in-memory file system for tests: files are byte strings kept by name
// ('\\' read as '/', letter case and "." elements ignored), optionally
// within a named search path.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/ifilesystem.h"

class CMemoryFileSystem final : public IFileSystem
{
public:
	CMemoryFileSystem() = default;
	~CMemoryFileSystem();
	CMemoryFileSystem(const CMemoryFileSystem &) = delete;
	CMemoryFileSystem &operator=(const CMemoryFileSystem &) = delete;

	// Adds or replaces a file. With a path id it is found only through that
	// path id (or through a null one, which searches every path).
	void AddFile(const std::string &name, const std::string &contents, const char *pathID = nullptr);
	// Loads a file from disk under the given name; false when it cannot be read.
	bool AddFileFromDisk(const std::string &name, const std::string &diskPath, const char *pathID = nullptr);
	bool HasFile(const std::string &name, const char *pathID = nullptr) const;
	// Forgets every file (none may be open).
	void RemoveAllFiles() { m_Files.clear(); }
	// Contents of a file (empty when missing).
	std::string FileContents(const std::string &name, const char *pathID = nullptr) const;

	// The alignment GetReadAlignment reports (0 by default).
	void SetReadAlignment(unsigned int alignment) { m_nReadAlignment = alignment; }
	// Refuses every open for writing.
	void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
	// Marks one file (by name, as found for reading) read-only: writes to
	// it are refused and it answers as not writable.
	bool SetFileWritable(const char *fileName, bool writable, const char *pathID = nullptr) override;
	bool IsFileWritable(const char *fileName, const char *pathID = nullptr) override;
	// Files have the made-up disk paths "/memory/<name>".
	bool GetLocalPath(const char *fileName, char *buffer, int size) override;
	bool FullPathToRelativePath(const char *fullPath, char *buffer, int size) override;
	// Makes every Write fail after this many more bytes (negative: never).
	void SetWriteLimit(long long bytes) { m_nWriteLimit = bytes; }

	// Counters for checks.
	int OpenFiles() const { return static_cast<int>(m_Open.size()); }
	int LiveReadBuffers() const { return static_cast<int>(m_ReadBuffers.size()); }
	unsigned int LastReadBufferSize() const { return m_nLastReadBufferSize; }
	// Names opened (as asked, with their modes), in order.
	const std::vector<std::string> &OpenLog() const { return m_OpenLog; }
	// Forgets the opens so far (a long-running program's log stays bounded).
	void ClearOpenLog() { m_OpenLog.clear(); }

	FileHandle_t Open(const char *fileName, const char *options, const char *pathID = nullptr) override;
	void Close(FileHandle_t file) override;
	int Read(void *output, int size, FileHandle_t file) override;
	int Write(const void *input, int size, FileHandle_t file) override;
	unsigned int Size(FileHandle_t file) override;
	unsigned int GetReadAlignment(FileHandle_t file) override;
	void *AllocAlignedReadBuffer(FileHandle_t file, unsigned int size) override;
	void FreeAlignedReadBuffer(void *buffer) override;
	// The size of the file found as a read would find it; -1 when none.
	int32 GetFileSize(const char *fileName, const char *pathID = nullptr) override;
	bool FileExists(const char *fileName, const char *pathID = nullptr) override;
	const char *FindFirstEx(const char *wildCard, const char *pathID, FileFindHandle_t *handle) override;
	const char *FindNext(FileFindHandle_t handle) override;
	void FindClose(FileFindHandle_t handle) override;
	int OpenFinds() const { return static_cast<int>(m_Finds.size()); }

private:
	struct OpenFile
	{
		std::string key;
		size_t position = 0;
		bool writing = false;
	};

	// Names compare with '\\' taken as '/' and ASCII case folded.
	static std::string Normalise(const std::string &name);
	static std::string Key(const std::string &name, const char *pathID);
	// Key of the file found by name and path id; empty when none.
	std::string FindKey(const std::string &name, const char *pathID) const;
	const std::string *Find(const std::string &name, const char *pathID) const;

	std::map<std::string, std::string> m_Files; // key: "pathid|name"
	std::set<OpenFile *> m_Open;
	std::set<void *> m_ReadBuffers;
	std::vector<std::string> m_OpenLog;
	std::map<FileFindHandle_t, std::pair<std::vector<std::string>, size_t>> m_Finds; // names, next
	FileFindHandle_t m_NextFind = 0;
	unsigned int m_nReadAlignment = 0;
	unsigned int m_nLastReadBufferSize = 0;
	long long m_nWriteLimit = -1;
	bool m_bReadOnly = false;
	std::set<std::string> m_ReadOnlyFiles; // keys
};
