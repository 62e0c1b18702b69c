// TGA files: the writers.
//
// File formats: BGR888 (24 bits, image type 2), I8 (8 bits, image type 1 with
// no colour map) and BGRA8888 (32 bits, image type 2); WriteToBuffer also
// takes RGB888 and RGBA8888, meaning BGR888 and BGRA8888. Headers carry the
// descriptor 0x20 (top row first). Sizes run from 0 to 65535 pixels.
//
// Files go through the connected file system (g_pFullFileSystem); every file
// operation fails when none is connected, and a file opened is closed on
// every path.
#pragma once

#include "tier0/platform.h"
#include "tier1/imageformat.h"

class CUtlByteBuffer;

// Appends the header and the converted pixels (source tightly packed, top
// row first) at the buffer's write position.
bool TgaWriter_WriteToBuffer(const uint8 *src, CUtlByteBuffer &buffer, int width, int height, ImageFormat srcFormat,
	ImageFormat fileFormat);
// Creates a file of width x height pixels of the fill colour (blue 30, green
// 154, red 255, alpha 0).
bool TgaWriter_CreateBlankFile(const char *fileName, int width, int height, ImageFormat fileFormat);
// Writes a rectangle of pixels, already in the file's format, into an
// existing file at (x, y); srcRowLength is the source's row length in
// pixels. A file of another depth gets the warning "TGA doesn't match source
// data.\n"; a rectangle outside the file's image is refused. The file is
// read whole and written back.
bool TgaWriter_WriteRectToFile(const uint8 *src, const char *fileName, int x, int y, int width, int height,
	int srcRowLength, ImageFormat fileFormat);
