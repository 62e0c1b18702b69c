/*
 * Loads a whole file into memory through the file system and gives the caller ownership of the
 * buffer, which goes back to that same file system through the matching free function.
 */
#include "game_shared/util/gamefiles.h"

#include <climits>

#include "engine/ifilesystem.h"
#include "tier1/appsystems.h"

void *UTIL_ReadGameFile(const char *fileName, int *length)
{
	if (!g_pFullFileSystem || !fileName)
		return nullptr;
	FileHandle_t file = g_pFullFileSystem->Open(fileName, "rb", "GAME");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return nullptr;

	void *memory = nullptr;
	const unsigned int size = g_pFullFileSystem->Size(file);
	// One byte more for the terminator; the read count is an int.
	if (size < static_cast<unsigned int>(INT_MAX))
	{
		memory = g_pFullFileSystem->AllocAlignedReadBuffer(file, size + 1);
		if (memory)
		{
			const int read = g_pFullFileSystem->Read(memory, static_cast<int>(size), file);
			// A short read counts as a failure: the buffer is released here, null is returned and
			// the caller's length keeps its old value.
			if (read == static_cast<int>(size))
			{
				static_cast<char *>(memory)[size] = '\0';
				if (length)
					*length = read;
			}
			else
			{
				g_pFullFileSystem->FreeAlignedReadBuffer(memory);
				memory = nullptr;
			}
		}
	}
	g_pFullFileSystem->Close(file);
	return memory;
}

void UTIL_FreeGameFile(void *memory)
{
	if (memory && g_pFullFileSystem)
		g_pFullFileSystem->FreeAlignedReadBuffer(memory);
}
