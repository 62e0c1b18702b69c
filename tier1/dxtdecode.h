// DXT1 and DXT5 (BC1, BC3) block decoding into uncompressed formats.
//
// Blocks of 4 x 4 pixels, read left to right, top to bottom: 8 bytes per
// DXT1 block; 16 per DXT5 block, the alpha block (alpha 0, alpha 1, then 16
// 3-bit indices as two little-endian 24-bit groups) before the colour block
// (two little-endian 5:6:5 words, then four index bytes, one per row, the
// leftmost pixel in the lowest two bits).
//
// End points are widened by shifting only (31 becomes 248, 63 becomes 252);
// a block whose first colour word is not above the second has three colours
// and a transparent fourth (R 0, G 255, B 255, A 0). DXT3 is not decoded here.
#pragma once

#include "tier0/platform.h"
#include "tier1/imageformat.h"

// One decoded palette entry, as held: blue, green, red, alpha.
struct DxtColor
{
	uint8 b, g, r, a;
};

// Widens and interpolates the two end points of an 8-byte colour block.
void DxtDecodeColorPalette(const uint8 *colorBlock, DxtColor palette[4]);
// The eight alpha values of a DXT5 alpha block's two end points.
void DxtDecodeAlphaPalette(uint8 alpha0, uint8 alpha1, uint8 palette[8]);

// Decodes a DXT1 or DXT5 image of width x height pixels into RGBA8888,
// BGRA8888, BGRX8888, RGB888, BGR888, BGR565, BGRX5551, BGRA5551 or BGRA4444
// (tightly packed rows). The source holds ceil(width / 4) x ceil(height / 4)
// blocks; blocks at the right and bottom edges write only the pixels that
// exist (those pixels are part of the image and their blocks are in the
// source: left unwritten, the caller would get whatever its buffer held).
// Other formats write nothing.
void DxtDecodeImage(const uint8 *src, uint8 *dst, int width, int height, ImageFormat srcFormat,
	ImageFormat dstFormat);
