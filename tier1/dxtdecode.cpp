/*
 * Decodes compressed blocks directly into the caller's pixels, with no intermediate image.
 * DxtDecodeImage picks the source layout and DecodeTo the destination writer, both as template
 * arguments, so DecodeImage's pixel loops carry no format switch. For each block it builds a
 * colour palette and writes the indexed colours. For DXT5 a second pass over the same pixels then
 * replaces their alpha, so colour must be written first.
 */
#include "tier1/dxtdecode.h"

#include <cstring>

namespace
{
inline uint16 ReadWord(const uint8 *p)
{
	return static_cast<uint16>(p[0] | (p[1] << 8));
}
inline void WriteWord(uint8 *p, uint32 v)
{
	// Keeps the low 16 bits, low byte first whatever the processor's byte order.
	p[0] = static_cast<uint8>(v);
	p[1] = static_cast<uint8>(v >> 8);
}

// Writes one pixel of a destination format from a palette colour, and
// overwrites its alpha from a DXT5 alpha value. One writer per destination
// (BGRA8888 and BGRX8888 share one, as do BGRX5551 and BGRA5551).
struct WriteRGBA8888
{
	static constexpr int kBytes = 4;
	static void Color(uint8 *p, const DxtColor &c)
	{
		p[0] = c.r;
		p[1] = c.g;
		p[2] = c.b;
		p[3] = c.a;
	}
	static void Alpha(uint8 *p, uint8 a) { p[3] = a; }
};
struct WriteBGRA8888
{
	static constexpr int kBytes = 4;
	static void Color(uint8 *p, const DxtColor &c)
	{
		p[0] = c.b;
		p[1] = c.g;
		p[2] = c.r;
		p[3] = c.a;
	}
	static void Alpha(uint8 *p, uint8 a) { p[3] = a; }
};
struct WriteRGB888
{
	static constexpr int kBytes = 3;
	static void Color(uint8 *p, const DxtColor &c)
	{
		p[0] = c.r;
		p[1] = c.g;
		p[2] = c.b;
	}
	// Empty, so that DecodeImage can call Alpha on every writer, including those with no alpha to
	// store.
	static void Alpha(uint8 *, uint8) {}
};
struct WriteBGR888
{
	static constexpr int kBytes = 3;
	static void Color(uint8 *p, const DxtColor &c)
	{
		p[0] = c.b;
		p[1] = c.g;
		p[2] = c.r;
	}
	static void Alpha(uint8 *, uint8) {}
};
struct WriteBGR565
{
	static constexpr int kBytes = 2;
	// Drops the low bits that widening left at 0, so end points survive exactly: 248, 252, 248
	// packs to 0xFFFF.
	static void Color(uint8 *p, const DxtColor &c) { WriteWord(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); }
	static void Alpha(uint8 *, uint8) {}
};
struct WriteBGRA5551
{
	static constexpr int kBytes = 2;
	static void Color(uint8 *p, const DxtColor &c)
	{
		// One bit of alpha: 128 and above sets it.
		WriteWord(p, ((c.a >> 7) << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
	}
	// Reads back the word Color wrote and replaces only its top bit, leaving the colour bits
	// alone.
	static void Alpha(uint8 *p, uint8 a) { WriteWord(p, (ReadWord(p) & 0x7FFF) | ((a >> 7) << 15)); }
};
struct WriteBGRA4444
{
	static constexpr int kBytes = 2;
	static void Color(uint8 *p, const DxtColor &c)
	{
		WriteWord(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
	}
	static void Alpha(uint8 *p, uint8 a) { WriteWord(p, (ReadWord(p) & 0x0FFF) | ((a >> 4) << 12)); }
};

// Decodes every block of a width x height image straight into the
// destination; blocks at the right and bottom edges write only the pixels
// that exist.
template <class Writer, bool kDxt5>
void DecodeImage(const uint8 *src, uint8 *dst, int width, int height)
{
	// Offsets are computed in size_t, so a large image does not overflow int.
	const size_t rowBytes = static_cast<size_t>(width) * Writer::kBytes;
	for (int by = 0; by < height; by += 4)
	{
		const int rows = height - by < 4 ? height - by : 4;
		for (int bx = 0; bx < width; bx += 4)
		{
			// For width 6 the second block has bx 4 and writes 2 columns.
			const int cols = width - bx < 4 ? width - bx : 4;
			const uint8 *alphaBlock = src;
			const uint8 *colorBlock = kDxt5 ? src + 8 : src;
			// The source advances by a whole block even at an edge, where some of its pixels are
			// skipped.
			src += kDxt5 ? 16 : 8;

			DxtColor palette[4];
			DxtDecodeColorPalette(colorBlock, palette);
			uint8 *blockOrigin = dst + static_cast<size_t>(by) * rowBytes + static_cast<size_t>(bx) * Writer::kBytes;
			for (int y = 0; y < rows; ++y)
			{
				const uint8 indices = colorBlock[4 + y];
				uint8 *out = blockOrigin + y * rowBytes;
				// Index byte 0xE4 (binary 11 10 01 00) gives the four pixels entries 0, 1, 2 and 3
				// from left to right.
				for (int x = 0; x < cols; ++x)
					Writer::Color(out + x * Writer::kBytes, palette[(indices >> (2 * x)) & 3]);
			}
			if (kDxt5)
			{
				uint8 alphas[8];
				DxtDecodeAlphaPalette(alphaBlock[0], alphaBlock[1], alphas);
				for (int half = 0; half < 2; ++half)
				{
					// Each 3-byte group holds the indices of two rows: bytes 2 to 4 the upper two,
					// bytes 5 to 7 the lower two.
					const uint8 *bits = alphaBlock + 2 + 3 * half;
					const uint32 group = bits[0] | (bits[1] << 8) | (bits[2] << 16);
					for (int i = 0; i < 8; ++i)
					{
						// Pixel 13, for example, is i 5 of the second group: row 3, column 1,
						// index in bits 15 to 17.
						const int pixel = half * 8 + i;
						if ((pixel >> 2) >= rows || (pixel & 3) >= cols)
							continue;
						Writer::Alpha(blockOrigin + (pixel >> 2) * rowBytes + (pixel & 3) * Writer::kBytes,
							alphas[(group >> (3 * i)) & 7]);
					}
				}
			}
		}
	}
}

template <bool kDxt5>
void DecodeTo(const uint8 *src, uint8 *dst, int width, int height, ImageFormat dstFormat)
{
	switch (dstFormat)
	{
	case IMAGE_FORMAT_RGBA8888: DecodeImage<WriteRGBA8888, kDxt5>(src, dst, width, height); break;
	// Sharing the writer means the X byte of BGRX8888 receives the alpha value too.
	case IMAGE_FORMAT_BGRA8888:
	case IMAGE_FORMAT_BGRX8888: DecodeImage<WriteBGRA8888, kDxt5>(src, dst, width, height); break;
	case IMAGE_FORMAT_RGB888: DecodeImage<WriteRGB888, kDxt5>(src, dst, width, height); break;
	case IMAGE_FORMAT_BGR888: DecodeImage<WriteBGR888, kDxt5>(src, dst, width, height); break;
	case IMAGE_FORMAT_BGR565: DecodeImage<WriteBGR565, kDxt5>(src, dst, width, height); break;
	case IMAGE_FORMAT_BGRX5551:
	case IMAGE_FORMAT_BGRA5551: DecodeImage<WriteBGRA5551, kDxt5>(src, dst, width, height); break;
	case IMAGE_FORMAT_BGRA4444: DecodeImage<WriteBGRA4444, kDxt5>(src, dst, width, height); break;
	default: break;
	}
}
} // namespace

void DxtDecodeColorPalette(const uint8 *colorBlock, DxtColor palette[4])
{
	const uint16 c0 = ReadWord(colorBlock);
	const uint16 c1 = ReadWord(colorBlock + 2);
	// The braces fill DxtColor in its b, g, r, a order, with blue from the low five bits: 0xF800
	// becomes red 248, the rest 0.
	const auto widen = [](uint16 c) {
		return DxtColor{static_cast<uint8>((c & 31) << 3), static_cast<uint8>(((c >> 5) & 63) << 2),
			static_cast<uint8>(((c >> 11) & 31) << 3), 255};
	};
	const DxtColor e0 = widen(c0);
	const DxtColor e1 = widen(c1);
	palette[0] = e0;
	palette[1] = e1;
	// The raw words are compared, not the widened colours; their order is what selects the block's
	// mode, and equal words take the second case.
	if (c0 > c1)
	{
		// Divisions truncate: channel ends of 248 and 0 give 165 here and 82 in the next entry.
		palette[2] = DxtColor{static_cast<uint8>((2 * e0.b + e1.b) / 3), static_cast<uint8>((2 * e0.g + e1.g) / 3),
			static_cast<uint8>((2 * e0.r + e1.r) / 3), 255};
		palette[3] = DxtColor{static_cast<uint8>((e0.b + 2 * e1.b) / 3), static_cast<uint8>((e0.g + 2 * e1.g) / 3),
			static_cast<uint8>((e0.r + 2 * e1.r) / 3), 255};
	}
	else
	{
		palette[2] = DxtColor{static_cast<uint8>((e0.b + e1.b) / 2), static_cast<uint8>((e0.g + e1.g) / 2),
			static_cast<uint8>((e0.r + e1.r) / 2), 255};
		palette[3] = DxtColor{255, 255, 0, 0};
	}
}

void DxtDecodeAlphaPalette(uint8 alpha0, uint8 alpha1, uint8 palette[8])
{
	const int a0 = alpha0;
	const int a1 = alpha1;
	palette[0] = alpha0;
	palette[1] = alpha1;
	// With ends 255 and 0 the six values between run from 218 down to 36, truncated. Otherwise,
	// equal ends included, four values are interpolated (0 and 255 give 51, 102, 153, 204) and the
	// last two entries are fixed at 0 and 255.
	if (a0 > a1)
	{
		for (int k = 1; k <= 6; ++k)
			palette[k + 1] = static_cast<uint8>(((7 - k) * a0 + k * a1) / 7);
		return;
	}
	for (int k = 1; k <= 4; ++k)
		palette[k + 1] = static_cast<uint8>(((5 - k) * a0 + k * a1) / 5);
	palette[6] = 0;
	palette[7] = 255;
}

void DxtDecodeImage(const uint8 *src, uint8 *dst, int width, int height, ImageFormat srcFormat,
	ImageFormat dstFormat)
{
	// DecodeImage converts the width to size_t, so negative sizes must not get that far.
	if (width <= 0 || height <= 0)
		return;
	if (srcFormat == IMAGE_FORMAT_DXT1)
		DecodeTo<false>(src, dst, width, height, dstFormat);
	else if (srcFormat == IMAGE_FORMAT_DXT5)
		DecodeTo<true>(src, dst, width, height, dstFormat);
}
