// KeyValues: loading and saving files through the file system.
#include "tier1/keyvalues.h"

#include <climits>

#include "engine/ifilesystem.h"
#include "tier0/dbg.h"

// Reads the whole file into one zero-terminated buffer and parses that. ParseIncludedKeys keeps
// the tree whenever opened is true, so it is set once the buffer exists, whatever the parse then
// reports.
bool KeyValues::LoadFile(IFileSystem *fileSystem, const char *resourceName, const char *pathID, bool &opened)
{
	opened = false;
	if (!fileSystem || !resourceName)
		return false;
	FileHandle_t file = fileSystem->Open(resourceName, "rb", pathID);
	if (!file)
		return false;

	unsigned int fileSize = fileSystem->Size(file);
	// One extra byte holds the terminator; 64 bits keep the sum and the rounding from wrapping.
	// With alignment 512, a 1000-byte file needs 1001 bytes, rounded up to 1024.
	uint64 bufferSize = static_cast<uint64>(fileSize) + 1;
	unsigned int alignment = fileSystem->GetReadAlignment(file);
	if (alignment > 1)
		bufferSize = (bufferSize + alignment - 1) / alignment * alignment;
	if (bufferSize > static_cast<uint64>(INT_MAX))
	{
		fileSystem->Close(file);
		return false;
	}
	char *buffer = static_cast<char *>(fileSystem->AllocAlignedReadBuffer(file, static_cast<unsigned int>(bufferSize)));
	if (!buffer)
	{
		fileSystem->Close(file);
		return false;
	}
	opened = true;
	int got = fileSystem->Read(buffer, static_cast<int>(fileSize), file);
	if (got < 0)
		got = 0;
	buffer[got] = 0;
	// Closed before parsing, so nested includes don't pile up open handles.
	fileSystem->Close(file);

	bool ok = LoadFromText(resourceName, buffer, fileSystem, pathID);
	// The parser may read this memory in place, so it is freed only afterwards; the keys hold
	// their own copies.
	fileSystem->FreeAlignedReadBuffer(buffer);
	return ok;
}

bool KeyValues::ReadFromFile(IFileSystem *fileSystem, const char *resourceName, const char *pathID)
{
	bool opened;
	return LoadFile(fileSystem, resourceName, pathID, opened);
}

bool KeyValues::SaveToFile(IFileSystem *fileSystem, const char *resourceName, const char *pathID)
{
	FileHandle_t file = fileSystem && resourceName ? fileSystem->Open(resourceName, "wb", pathID) : nullptr;
	if (!file)
	{
		DevMsg(1, "KeyValues::SaveToFile: couldn't open file \"%s\" in path \"%s\".\n",
			   resourceName ? resourceName : "NULL", pathID ? pathID : "NULL");
		return false;
	}
	bool ok = true;
	// A short write clears ok, but the remaining text is still written.
	RecursiveSaveToFile(fileSystem, file, nullptr, 0, ok);
	fileSystem->Close(file);
	return ok;
}
