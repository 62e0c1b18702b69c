// Random DXT1 and DXT5 blocks of any size from 1 to 4097 pixels a side,
// decoded into a destination format picked by the input (every one in turn)
// in exact-size blocks; the decoded
// pixels of images of one block (up to 4 x 4) then go back through the
// encoder into DXT1, DXT3 or DXT5 twice, which must give the same block, and
// decode again.
//
// Input: bytes 0-1 and 2-3 the width and height (taken modulo 4097, plus 1;
// at most 4097 pixels: the height shrinks to fit), byte 4 bit 0 the source
// format, bits 1-2 the encoder's target and bits 3-7 the destination; the rest are the blocks, repeated
// to fill the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzcheck.h"
#include "tier1/dxtencode.h"
#include "tier1/imageformat.h"

namespace
{

const ImageFormat kDestinations[] = {IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_BGRA8888, IMAGE_FORMAT_BGRX8888,
	IMAGE_FORMAT_RGB888, IMAGE_FORMAT_BGR888, IMAGE_FORMAT_BGR565, IMAGE_FORMAT_BGRX5551, IMAGE_FORMAT_BGRA5551,
	IMAGE_FORMAT_BGRA4444};

uint8 *Exact(size_t bytes)
{
	return static_cast<uint8 *>(malloc(bytes ? bytes : 1));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 6)
		return 0;
	int width = 1 + ((data[0] | (data[1] << 8)) % 4097);
	int height = 1 + ((data[2] | (data[3] << 8)) % 4097);
	if (width * height > 4097)
		height = 4097 / width;
	const ImageFormat source = (data[4] & 1) ? IMAGE_FORMAT_DXT5 : IMAGE_FORMAT_DXT1;
	const uint8 *blocks = data + 5;
	const size_t blockBytes = size - 5;

	const int srcBytes = ImageMemoryRequired(width, height, 1, source, false);
	uint8 *src = Exact(static_cast<size_t>(srcBytes));
	for (int i = 0; i < srcBytes; ++i)
		src[i] = blocks[static_cast<size_t>(i) % blockBytes];

	{
		const ImageFormat destination = kDestinations[(data[4] >> 3) % (sizeof(kDestinations) / sizeof(kDestinations[0]))];
		const size_t bytes = static_cast<size_t>(width) * height * ImageFormat_BytesPerPixel(destination);
		uint8 *dst = Exact(bytes);
		FuzzCheck(ConvertImageFormat(src, source, dst, destination, width, height));
		free(dst);
	}
	uint8 *copy = Exact(static_cast<size_t>(srcBytes));
	FuzzCheck(ConvertImageFormat(src, source, copy, source, width, height));
	FuzzCheck(memcmp(copy, src, static_cast<size_t>(srcBytes)) == 0);
	free(copy);

	if (width <= 4 && height <= 4)
	{
		const size_t pixels = static_cast<size_t>(width) * height;
		uint8 *rgba = Exact(pixels * 4);
		FuzzCheck(ConvertImageFormat(src, source, rgba, IMAGE_FORMAT_RGBA8888, width, height));
		const ImageFormat targets[4] = {IMAGE_FORMAT_DXT1, IMAGE_FORMAT_DXT3, IMAGE_FORMAT_DXT5, IMAGE_FORMAT_DXT1};
		const ImageFormat target = targets[(data[4] >> 1) & 3];
		const size_t bytes = static_cast<size_t>(ImageMemoryRequired(width, height, 1, target, false));
		uint8 *first = Exact(bytes);
		FuzzCheck(ConvertImageFormat(rgba, IMAGE_FORMAT_RGBA8888, first, target, width, height));
		uint8 *second = Exact(bytes);
		FuzzCheck(ConvertImageFormat(rgba, IMAGE_FORMAT_RGBA8888, second, target, width, height));
		FuzzCheck(memcmp(first, second, bytes) == 0);
		free(second);
		DxtSurfaceDesc compressed = {};
		compressed.dwWidth = static_cast<uint32>(width);
		compressed.dwHeight = static_cast<uint32>(height);
		compressed.lpSurface = first;
		compressed.ddpfPixelFormat.dwRGBBitCount =
			target == IMAGE_FORMAT_DXT1 ? DXT_ENCODE_DXT1 : (target == IMAGE_FORMAT_DXT3 ? DXT_ENCODE_DXT3 : DXT_ENCODE_DXT5);
		DxtSurfaceDesc out = {};
		uint8 *decoded = Exact(pixels * 4);
		DxtDecodeSurface(compressed, out, decoded);
		free(decoded);
		free(first);
		free(rgba);
	}
	free(src);
	return 0;
}
