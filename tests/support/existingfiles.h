// File systems for tests that find nothing: CNoFiles answers every
// operation with nothing (tests override what they watch), CExistingFiles
// only knows which files exist (m_Names).
#pragma once

#include <set>
#include <string>

#include "engine/ifilesystem.h"

class CNoFiles : public IFileSystem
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
};

class CExistingFiles final : public CNoFiles
{
public:
	bool FileExists(const char *name, const char *) override { return m_Names.count(name) != 0; }
	std::set<std::string> m_Names;
};
