// The engine's file system: files opened by name within search paths.
#pragma once

#include "tier0/platform.h"

#define FILESYSTEM_INTERFACE_VERSION "VFileSystem017"

// An open file; null is no file.
typedef void *FileHandle_t;
#define FILESYSTEM_INVALID_HANDLE (static_cast<FileHandle_t>(nullptr))
// A file name's handle (FindOrAddFileName); 0 is none.
typedef uint32 FileNameHandle_t;
// A running file search (FindFirstEx); -1 is none.
typedef int FileFindHandle_t;
#define FILESYSTEM_INVALID_FIND_HANDLE (-1)

// A background read's handle; null is none.
typedef void *FSAsyncControl_t;
// A file opened for background reads; FS_INVALID_ASYNC_FILE is none.
typedef uint32 FSAsyncFile_t;
#define FS_INVALID_ASYNC_FILE (static_cast<FSAsyncFile_t>(0xFFFF))

enum FSAsyncStatus_t
{
	// The request was refused, or the file could not be opened or read.
	FSASYNC_ERR_FAILURE = -1,
	FSASYNC_OK = 0,
	// Queued, not read yet.
	FSASYNC_STATUS_PENDING = 1,
};

struct FileAsyncRequest_t;
// Called once a read is done: the request as queued, the bytes read, the outcome.
typedef void (*FSAsyncCallbackFunc_t)(const FileAsyncRequest_t &request, int bytesRead, FSAsyncStatus_t status);

// One background read. The file is named as Open names one (pathID as
// there); the bytes go to pData, which must hold nBytes.
struct FileAsyncRequest_t
{
	const char *pszFilename;
	void *pData;
	int nOffset;
	int nBytes;
	FSAsyncCallbackFunc_t pfnCallback;
	void *pContext;
	int priority;   // the caller's; the host completes reads in request order
	uint32 flags;   // the caller's; the host reads every request the same way
	const char *pszPathID;
	FSAsyncFile_t hSpecificAsyncFile; // FS_INVALID_ASYNC_FILE: the file is found by name
	void *pfnAlloc; // none: pData is the caller's buffer
};

class IFileSystem
{
public:
	// Opens a file by name ('/' and '\\' both separate directories) with a
	// C-library mode ("rb", "wb", ...) in the search path named by pathID,
	// or in every search path when pathID is null. Null when it cannot be
	// opened.
	virtual FileHandle_t Open(const char *fileName, const char *options, const char *pathID = nullptr) = 0;
	virtual void Close(FileHandle_t file) = 0;

	// Byte counts read or written; fewer than asked at the end or on failure.
	virtual int Read(void *output, int size, FileHandle_t file) = 0;
	virtual int Write(const void *input, int size, FileHandle_t file) = 0;
	// Hands what was written to the file so far on to the disk (a log that
	// must survive a crash); nothing for a file system without buffering.
	virtual void Flush(FileHandle_t file) {}

	// Size of the open file in bytes.
	virtual unsigned int Size(FileHandle_t file) = 0;

	// The size multiple in which reads of this file are fastest; 0 or 1 when
	// the file system has no preference.
	virtual unsigned int GetReadAlignment(FileHandle_t file) = 0;
	// A read buffer of at least size bytes laid out for fast reads of this
	// file; freed with FreeAlignedReadBuffer.
	virtual void *AllocAlignedReadBuffer(FileHandle_t file, unsigned int size) = 0;
	virtual void FreeAlignedReadBuffer(void *buffer) = 0;

	// Files by name. The bodies here answer as a file system without the
	// operation does.
	// A stable handle of a file name, the same for every spelling of it ('/'
	// or '\\', letter case); the name is added when new. 0 for none.
	virtual FileNameHandle_t FindOrAddFileName(const char *fileName) { return 0; }
	// The name of a handle (as first added) into the buffer; false for an unknown handle.
	virtual bool String(FileNameHandle_t handle, char *buffer, int size) { return false; }
	// Size in bytes of the file found under the path id; -1 when there is none.
	virtual int32 GetFileSize(const char *fileName, const char *pathID = nullptr) { return -1; }
	// Modification time (seconds) of the file or directory found under the path id; 0 when there is none.
	virtual int32 GetFileTime(const char *fileName, const char *pathID = nullptr) { return 0; }
	virtual bool FileExists(const char *fileName, const char *pathID = nullptr) { return false; }
	virtual bool IsFileWritable(const char *fileName, const char *pathID = nullptr) { return false; }
	virtual bool SetFileWritable(const char *fileName, bool writable, const char *pathID = nullptr) { return false; }
	// Creates the directory (and those above it) where writes under the path id go.
	virtual void CreateDirHierarchy(const char *path, const char *pathID = nullptr) {}
	// Deletes a written file; files the search paths hold are never deleted.
	virtual void RemoveFile(const char *fileName, const char *pathID = nullptr) {}
	// File search: the wildcard's last element may hold '*' and '?' (letter
	// case ignored); the directory before it is taken as written. Each file
	// name found (without its directory) is answered once, the first time it
	// is met in the search paths of the path id (every path when null).
	// FindFirstEx sets the handle and answers the first name, or null when
	// nothing matches; FindNext answers the next name or null at the end.
	// FindClose ends the search (also after a null answer).
	virtual const char *FindFirstEx(const char *wildCard, const char *pathID, FileFindHandle_t *handle)
	{
		if (handle)
			*handle = FILESYSTEM_INVALID_FIND_HANDLE;
		return nullptr;
	}
	virtual const char *FindNext(FileFindHandle_t handle) { return nullptr; }
	virtual void FindClose(FileFindHandle_t handle) {}
	// Makes a local copy of a file that lives elsewhere (a content store);
	// false when there is no such file.
	virtual bool GetLocalCopy(const char *fileName) { return FileExists(fileName); }
	// The full disk path of a file found in the search paths into the
	// buffer; false when there is none, or when it does not fit (never cut).
	virtual bool GetLocalPath(const char *fileName, char *buffer, int size) { return false; }
	// The search-path name of a full disk path that lies inside a search
	// path (or the write directory); false for any other path, or when it
	// does not fit.
	virtual bool FullPathToRelativePath(const char *fullPath, char *buffer, int size) { return false; }
	// Whether the files come from a content store that cannot report directory times.
	virtual bool IsContentStore() { return true; }
	// Writes size bytes to a file in the background. The name may start with
	// a path id as "//MOD/" (MOD: the game's own writable tree). With
	// freeData the file system owns the data from the call on and frees it
	// through g_pMemAlloc when the write is done (also when it fails). False
	// when the write cannot be queued (a refused name): nothing is written.
	virtual bool AsyncWrite(const char *fileName, const void *data, int size, bool freeData) { return false; }

	// The search path of a path id (every path when null) as one text: each
	// element a directory prefix ending in a path separator, elements
	// separated by ';', cut to the buffer and terminated. Opening the prefix
	// followed by a relative name (without a path id) reads that name from
	// that element alone. Answers the characters written (0: none).
	virtual int GetSearchPath(const char *pathID, bool getPackFiles, char *path, int maxLength)
	{
		if (path && maxLength > 0)
			path[0] = '\0';
		return 0;
	}

	// Background reads. A request reads nBytes at nOffset of a file into
	// the caller's buffer; the read completes later, on the thread that
	// calls the file system, and then calls the request's callback (when
	// given) with the request, the bytes read and the outcome. The caller's
	// buffer and context must live until the read has completed or its
	// handle has been released.
	// AsyncReadMultiple queues count requests and answers one handle each
	// (null for a request it refuses). AsyncFinish answers a read's state,
	// completing it first when asked to wait. AsyncRelease forgets a handle
	// (a null one is ignored); a read not yet done is dropped without its
	// callback.
	virtual FSAsyncStatus_t AsyncReadMultiple(const FileAsyncRequest_t *requests, int count, FSAsyncControl_t *controls)
	{
		for (int i = 0; controls && i < count; ++i)
			controls[i] = nullptr;
		return FSASYNC_ERR_FAILURE;
	}
	virtual FSAsyncStatus_t AsyncFinish(FSAsyncControl_t control, bool wait) { return FSASYNC_ERR_FAILURE; }
	virtual FSAsyncStatus_t AsyncRelease(FSAsyncControl_t control) { return FSASYNC_ERR_FAILURE; }

protected:
	~IFileSystem() = default;
};
