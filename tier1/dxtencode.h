// DXT1, DXT3 and DXT5 (BC1, BC2, BC3) block encoding.
//
// The colour coder weights the channels by perceived brightness, orders a
// block's colours along a principal axis and searches every split of that
// order into clusters, refines axis and clusters until the order repeats,
// keeps the end points inside the colour range, and quantises to 5:6:5 by
// trying both neighbouring grid values of every end-point channel. Solid
// blocks go through a table of exact single-colour end points. The DXT5
// alpha coder compares five interpolation setups (8 or 6 entries, with or
// without the fixed 0 and 255). Blocks at the right and bottom edges cover
// only the pixels that exist.
//
// Surfaces are described by DxtSurfaceDesc, the layout of the 108-byte
// surface description of the DirectDraw interfaces (here with a 64-bit pixel
// pointer). The module's working storage is static: one encode or decode at
// a time, on one thread.
#pragma once

#include "tier0/platform.h"
#include "tier1/imageformat.h"

// Encode types: the high byte selects the block format, the low byte which
// pixels are left out of the colour block as transparent.
enum DxtEncodeType_t
{
	DXT_ENCODE_DXT1 = 0x000,
	DXT_ENCODE_DXT3 = 0x100,
	DXT_ENCODE_DXT5 = 0x200,
	DXT_ENCODE_TRANSPARENT_COLORKEY = 0x01,  // colour within the colour-key range
	DXT_ENCODE_TRANSPARENT_ALPHA = 0x02,     // alpha not above the alpha reference
};

// Pixel-format flags.
#define DXT_PF_ALPHAPIXELS 0x01
#define DXT_PF_FOURCC 0x04
#define DXT_PF_RGB 0x40

struct DxtPixelFormat
{
	uint32 dwSize;          // 32
	uint32 dwFlags;         // DXT_PF_RGB (| DXT_PF_ALPHAPIXELS), or DXT_PF_FOURCC
	uint32 dwFourCC;        // 0x12345678 in an encoder's output
	uint32 dwRGBBitCount;   // bits per pixel; the encode type in an encoder's output
	uint32 dwRBitMask;
	uint32 dwGBitMask;
	uint32 dwBBitMask;
	uint32 dwRGBAlphaBitMask;
};

struct DxtSurfaceDesc
{
	uint32 dwSize;          // 108
	uint32 dwFlags;         // 0x1806 from the image library
	uint32 dwHeight;
	uint32 dwWidth;
	int32 lPitch;           // row pitch in bytes
	uint32 dwBackBufferCount;
	uint32 dwMipMapCount;
	uint32 dwAlphaBitDepth;
	uint32 dwReserved;
	void *lpSurface;
	uint32 ddckCKDestOverlay[2];
	uint32 ddckCKDestBlt[2];
	uint32 ddckCKSrcOverlay[2];
	uint32 ddckCKSrcBlt[2];  // colour-key range: low and high 24-bit colour
	DxtPixelFormat ddpfPixelFormat;
	uint32 ddsCaps;
};

// Encodes a whole surface into output blocks (for DXT3 and DXT5 the 8-byte
// alpha part before the 8-byte colour part). With a palette, source pixels are
// one-byte indices into 4-byte entries (red, green, blue, alpha). Fills the
// output description.
void DxtEncodeSurface(const DxtSurfaceDesc &src, const uint8 *palette, DxtSurfaceDesc &out, uint8 *outBlocks,
	uint32 encodeType, const float weights[3]);
// The alpha reference (0..255) of DXT_ENCODE_TRANSPARENT_ALPHA; 0 at load.
void DxtSetAlphaReference(int value);
// 8 bytes per block for DXT1 (bits 15-8 of the type clear), else 16.
int DxtEncodedSize(const DxtSurfaceDesc &desc, uint32 encodeType);
int DxtDecodedSize(const DxtSurfaceDesc &desc);
// Decodes an encoder's output into 32-bit pixels (blue, green, red, alpha in
// memory), end points widened by repeating their top bits; fills the output
// description.
void DxtDecodeSurface(const DxtSurfaceDesc &compressed, DxtSurfaceDesc &out, uint8 *outPixels);

// The image library's bridge: RGBA8888, RGB888, BGRA8888 or BGRX8888 into
// DXT1, DXT3 or DXT5 with the weights 0.3086, 0.6094, 0.082. Fails for
// non-zero strides and other sources. Sources without alpha (RGB888,
// BGRX8888) code opaque alpha.
bool ConvertToDxt(const uint8 *src, ImageFormat srcFormat, uint8 *dst, ImageFormat dstFormat, int width, int height,
	int srcStride, int dstStride);

// Which of the coder's processor-specific forms it may use: 0 none (its
// plain forms serve every x86-64 processor), 1 those for AVX2, 2 those for
// AVX-512 too (the default); each only where the processor has it. Every
// form codes the same blocks.
void DxtSetProcessorForms(int widest);

// The single-colour table: the end points (e0, e1) of a 5-bit (bits 5) or
// 6-bit channel by which rule (0: e0; 1: (e0 + e1) / 2; 2: (e0 + 2 e1 + 1) / 3,
// on widened values) reaches the 8-bit value; false when no pair does.
bool DxtSingleColorEndPoints(int bits, int rule, int value, int &e0, int &e1);
