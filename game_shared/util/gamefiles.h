// Whole game files read into memory.
#pragma once

// The whole file, read from the "GAME" search path into memory the file
// system allocates (with a terminating zero byte after the contents); null
// when it cannot be read. The length read is stored when asked. Free the
// memory with UTIL_FreeGameFile.
void *UTIL_ReadGameFile(const char *fileName, int *length = nullptr);
void UTIL_FreeGameFile(void *memory);
