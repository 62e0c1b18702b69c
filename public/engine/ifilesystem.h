// The engine's file system: files opened by name within search paths.
#pragma once

#include "tier0/platform.h"

#define FILESYSTEM_INTERFACE_VERSION "VFileSystem017"

// An open file; null is no file.
typedef void *FileHandle_t;
#define FILESYSTEM_INVALID_HANDLE (static_cast<FileHandle_t>(nullptr))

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

	// Size of the open file in bytes.
	virtual unsigned int Size(FileHandle_t file) = 0;

	// The size multiple in which reads of this file are fastest; 0 or 1 when
	// the file system has no preference.
	virtual unsigned int GetReadAlignment(FileHandle_t file) = 0;
	// A read buffer of at least size bytes laid out for fast reads of this
	// file; freed with FreeAlignedReadBuffer.
	virtual void *AllocAlignedReadBuffer(FileHandle_t file, unsigned int size) = 0;
	virtual void FreeAlignedReadBuffer(void *buffer) = 0;

protected:
	~IFileSystem() = default;
};
