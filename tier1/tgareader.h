// TGA files: the reader.
//
// An 18-byte little-endian header (TgaHeader), an identification field, an
// optional colour map, then pixels, optionally run-length encoded. The reader
// takes image types 1 (colour-mapped), 2 (true colour), 3 (grey) and their
// run-length forms 9 and 10; 8 bits per pixel for types 1, 3 and 9, 24 or 32
// for types 2 and 10; colour-map entries of 8, 24 or 32 bits (at most 1024
// bytes of them). Rows are stored bottom-up unless descriptor bit 0x20 is set;
// the right-to-left bit is ignored. Every image is taken to be stored with
// gamma 2.2.
//
// Bad input never reads or writes past a buffer: short data, an unsupported
// type or depth, a colour map above 1024 bytes, a run-length image wider than
// 2048 pixels, an image above 2^31 bytes of RGBA8888, and a destination too
// small for the image in the format and mips asked, all answer false. A
// colour index past the file's colour map reads black. Nothing is printed.
//
// The colour map and the run-length state are process-wide: loads run on
// one thread at a time. Files are read through the connected file system
// (g_pFullFileSystem); every file operation fails when none is connected.
#pragma once

#include "tier0/platform.h"
#include "tier1/imageformat.h"
#include "tier1/utlmemory.h"

class CUtlByteBuffer;

#pragma pack(push, 1)
struct TgaHeader
{
	uint8 id_length;
	uint8 colormap_type;
	uint8 image_type;
	uint16 colormap_index;   // not used by the reader
	uint16 colormap_length;  // entries
	uint8 colormap_size;     // bits per entry
	uint16 x_origin;
	uint16 y_origin;
	uint16 width;
	uint16 height;
	uint8 pixel_size;        // bits per pixel
	uint8 attributes;        // 0x20: the first stored row is the top row
};
#pragma pack(pop)
static_assert(sizeof(TgaHeader) == 18, "the TGA header is 18 bytes");

// Header answers: I8 for types 1, 3 and 9; ABGR8888 (32 bits) or BGR888
// (24 bits) for types 2 and 10; gamma 2.2. Reads at the buffer's read
// position without moving it. Nothing is written on failure.
bool TgaReader_GetInfo(CUtlByteBuffer &buffer, int *width, int *height, ImageFormat *format, float *sourceGamma);
bool TgaReader_GetFileInfo(const char *fileName, int *width, int *height, ImageFormat *format, float *sourceGamma);

// Decodes into dst in dstFormat (the whole mip chain when mipmap), from the
// file's gamma 2.2 to targetGamma. width and height are the destination's:
// its size in dstFormat (with mips when asked) must hold the file's image.
bool TgaReader_Load(uint8 *dst, CUtlByteBuffer &buffer, int width, int height, ImageFormat dstFormat,
	float targetGamma, bool mipmap);
bool TgaReader_LoadFile(uint8 *dst, const char *fileName, int width, int height, ImageFormat dstFormat,
	float targetGamma, bool mipmap);

// Decodes into RGBA8888 in output (grown to width x height x 4 bytes) with
// the file's sizes.
bool TgaReader_LoadRaw(CUtlByteBuffer &buffer, CUtlMemory<uint8> &output, int *width, int *height);
bool TgaReader_LoadRawFile(const char *fileName, CUtlMemory<uint8> &output, int *width, int *height);
