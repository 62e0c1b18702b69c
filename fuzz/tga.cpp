// Random bytes as a TGA file: every image type, depth, colour map and
// run-length packet the reader meets. What it decodes is written again as a
// 32-bit file, which must read back to the same pixels; small images also
// load into several destination formats, with and without mips, into
// exact-size blocks so that a write past the destination is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzcheck.h"
#include "tier1/tgareader.h"
#include "tier1/tgawriter.h"
#include "tier1/utlbytebuffer.h"

namespace
{

const ImageFormat kDestinations[] = {IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_BGR888, IMAGE_FORMAT_I8,
	IMAGE_FORMAT_BGRA4444, IMAGE_FORMAT_DXT1, IMAGE_FORMAT_DXT5, IMAGE_FORMAT_RGB565};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	CUtlByteBuffer input(data, static_cast<int>(size), CUtlByteBuffer::READ_ONLY);
	int width = 0, height = 0;
	ImageFormat format;
	float gamma;
	const bool hasInfo = TgaReader_GetInfo(input, &width, &height, &format, &gamma);
	FuzzCheck(input.TellGet() == 0);

	CUtlMemory<uint8> rgba;
	int rawWidth = 0, rawHeight = 0;
	if (!TgaReader_LoadRaw(input, rgba, &rawWidth, &rawHeight))
		return 0;
	FuzzCheck(hasInfo && rawWidth == width && rawHeight == height && rawWidth > 0 && rawHeight > 0);

	// Written as BGRA8888 and read again: the same pixels.
	CUtlByteBuffer written;
	FuzzCheck(TgaWriter_WriteToBuffer(rgba.Base(), written, rawWidth, rawHeight, IMAGE_FORMAT_RGBA8888,
		IMAGE_FORMAT_RGBA8888));
	CUtlByteBuffer reread(written.Base(), written.TellPut(), CUtlByteBuffer::READ_ONLY);
	CUtlMemory<uint8> again;
	int w2 = 0, h2 = 0;
	FuzzCheck(TgaReader_LoadRaw(reread, again, &w2, &h2));
	FuzzCheck(w2 == rawWidth && h2 == rawHeight);
	FuzzCheck(memcmp(again.Base(), rgba.Base(), static_cast<size_t>(rawWidth) * rawHeight * 4) == 0);

	if (static_cast<int64_t>(rawWidth) * rawHeight > 64 * 64)
		return 0;
	const ImageFormat destination = kDestinations[size % (sizeof(kDestinations) / sizeof(kDestinations[0]))];
	const bool mips = (size & 8) != 0;
	const int bytes = ImageMemoryRequired(rawWidth, rawHeight, 1, destination, mips);
	uint8 *dst = static_cast<uint8 *>(malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1));
	CUtlByteBuffer again2(data, static_cast<int>(size), CUtlByteBuffer::READ_ONLY);
	TgaReader_Load(dst, again2, rawWidth, rawHeight, destination, 2.2f, mips);
	// A destination one pixel short of the image is refused.
	if (rawHeight > 1)
	{
		CUtlByteBuffer again3(data, static_cast<int>(size), CUtlByteBuffer::READ_ONLY);
		FuzzCheck(!TgaReader_Load(dst, again3, rawWidth, rawHeight - 1, IMAGE_FORMAT_RGBA8888, 2.2f, mips) ||
			ImageMemoryRequired(rawWidth, rawHeight - 1, 1, IMAGE_FORMAT_RGBA8888, mips) >=
				ImageMemoryRequired(rawWidth, rawHeight, 1, IMAGE_FORMAT_RGBA8888, mips));
	}
	free(dst);
	return 0;
}
