// The engine's file system for the command-line tools: paths are taken as
// given, relative to the working directory, through the C library.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/ifilesystem.h"

// Implements the engine's file interface directly on stdio and POSIX calls. A file handle is the
// FILE pointer that Open got from fopen, null when the open failed. The methods that read, write,
// size and close a file cast it back, so they must be given a handle from Open that is still open.
// Path IDs are ignored.
class CPlainFileSystem final : public IFileSystem
{
public:
	FileHandle_t Open(const char *fileName, const char *options, const char *pathID) override
	{
		// The C library has no text mode of its own: "wt" is "w".
		std::string mode;
		for (const char *c = options; *c; ++c)
		{
			if (*c != 't')
				mode += *c;
		}
		return fopen(fileName, mode.c_str());
	}
	void Close(FileHandle_t file) override { fclose(static_cast<FILE *>(file)); }
	int Read(void *output, int size, FileHandle_t file) override
	{
		return static_cast<int>(fread(output, 1, static_cast<size_t>(size), static_cast<FILE *>(file)));
	}
	int Write(const void *input, int size, FileHandle_t file) override
	{
		return static_cast<int>(fwrite(input, 1, static_cast<size_t>(size), static_cast<FILE *>(file)));
	}
	unsigned int Size(FileHandle_t file) override
	{
		struct stat info;
		// A failed fstat gives size 0, the same as an empty file.
		return fstat(fileno(static_cast<FILE *>(file)), &info) == 0 ? static_cast<unsigned int>(info.st_size) : 0;
	}
	unsigned int GetReadAlignment(FileHandle_t) override { return 0; }
	void *AllocAlignedReadBuffer(FileHandle_t, unsigned int size) override { return new char[size]; }
	void FreeAlignedReadBuffer(void *buffer) override { delete[] static_cast<char *>(buffer); }
	bool FileExists(const char *fileName, const char *) override { return access(fileName, F_OK) == 0; }
	bool IsFileWritable(const char *fileName, const char *) override { return access(fileName, W_OK) == 0; }
	bool SetFileWritable(const char *fileName, bool writable, const char *) override
	{
		struct stat info;
		if (stat(fileName, &info) != 0)
			return false;
		// Granting adds write permission for the owner alone, while revoking clears it for owner,
		// group and others: 0444 becomes 0644, and 0664 becomes 0444.
		const mode_t mode = writable ? (info.st_mode | S_IWUSR) : (info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
		return chmod(fileName, mode) == 0;
	}
};
