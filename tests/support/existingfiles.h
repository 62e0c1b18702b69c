// A file system for tests that only knows which files exist (m_Names);
// every other operation finds nothing.
#pragma once

#include <set>
#include <string>

#include "engine/ifilesystem.h"

class CExistingFiles final : public IFileSystem
{
public:
	FileHandle_t Open(const char *, const char *, const char *) override { return nullptr; }
	void Close(FileHandle_t) override {}
	int Read(void *, int, FileHandle_t) override { return 0; }
	int Write(const void *, int, FileHandle_t) override { return 0; }
	unsigned int Size(FileHandle_t) override { return 0; }
	unsigned int GetReadAlignment(FileHandle_t) override { return 0; }
	void *AllocAlignedReadBuffer(FileHandle_t, unsigned int) override { return nullptr; }
	void FreeAlignedReadBuffer(void *) override {}
	bool FileExists(const char *name, const char *) override { return m_Names.count(name) != 0; }
	std::set<std::string> m_Names;
};
