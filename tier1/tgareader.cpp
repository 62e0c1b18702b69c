#include "tier1/tgareader.h"

#include <emmintrin.h>

#include <cstring>

#include "engine/ifilesystem.h"
#include "tier1/appsystems.h"
#include "tier1/imageresample.h"
#include "tier1/utlbytebuffer.h"

namespace
{
constexpr float kTgaGamma = 2.2f;
constexpr int kColorMapBytes = 1024;
constexpr int kRleRowPixels = 2048;
constexpr int64 kMaxImageBytes = int64(1) << 31;

// The colour map of the image being loaded: cleared at every load, so an
// index past the file's own entries reads black.
uint8 g_ColorMap[kColorMapBytes];
int g_ColorMapEntries = 0;
int g_ColorMapEntryBits = 0;

// The run-length packet in progress; it carries from row to row.
struct RleState
{
	int32 pixelsLeft = 0;
	bool isRun = false;
	uint8 value[4] = {};
} g_Rle;

uint16 Word(const uint8 *p)
{
	return static_cast<uint16>(p[0] | (p[1] << 8));
}

void ParseHeader(const uint8 *raw, TgaHeader &header)
{
	header.id_length = raw[0];
	header.colormap_type = raw[1];
	header.image_type = raw[2];
	header.colormap_index = Word(raw + 3);
	header.colormap_length = Word(raw + 5);
	header.colormap_size = raw[7];
	header.x_origin = Word(raw + 8);
	header.y_origin = Word(raw + 10);
	header.width = Word(raw + 12);
	header.height = Word(raw + 14);
	header.pixel_size = raw[16];
	header.attributes = raw[17];
}

enum RowDecoder
{
	kColorMapped,
	kGrey,
	kBGR888,
	kBGRA8888,
};

// How the pixels of an image are stored; false for what the reader does not
// take.
bool ChooseDecoder(const TgaHeader &header, RowDecoder &decoder, bool &runLength)
{
	const bool hasColorMap = header.colormap_length > 0;
	switch (header.image_type)
	{
	case 1:
	case 3:
	case 9:
		if (header.pixel_size != 8)
			return false;
		decoder = hasColorMap ? kColorMapped : kGrey;
		runLength = header.image_type == 9;
		return true;
	case 2:
	case 10:
		if (header.image_type == 10 && hasColorMap)
			return false;
		if (header.pixel_size == 24)
			decoder = kBGR888;
		else if (header.pixel_size == 32)
			decoder = kBGRA8888;
		else
			return false;
		runLength = header.image_type == 10;
		return true;
	default:
		return false;
	}
}

void LookUp(int index, uint8 *out)
{
	if (index >= g_ColorMapEntries)
	{
		out[0] = out[1] = out[2] = 0;
		out[3] = 255;
		return;
	}
	const uint8 *entry = g_ColorMap + index * (g_ColorMapEntryBits / 8);
	switch (g_ColorMapEntryBits)
	{
	case 8:
		out[0] = out[1] = out[2] = entry[0];
		out[3] = 255;
		break;
	case 24:
		out[0] = entry[2];
		out[1] = entry[1];
		out[2] = entry[0];
		out[3] = 255;
		break;
	default:  // 32
		out[0] = entry[2];
		out[1] = entry[1];
		out[2] = entry[0];
		out[3] = entry[3];
		break;
	}
}

// The RGBA pixel of every one-byte index of the load in progress, built
// once per load so that colour-mapped rows read one word per pixel.
uint32 g_MappedPixels[256];

void BuildMappedPixels()
{
	for (int index = 0; index < 256; ++index)
	{
		uint8 rgba[4];
		LookUp(index, rgba);
		memcpy(&g_MappedPixels[index], rgba, sizeof(rgba));
	}
}

// Stored B, G, R (low bytes of a little-endian word) as R, G, B, A.
inline uint32 SwapRedBlue(uint32 bgr, uint32 alpha)
{
	return ((bgr >> 16) & 0xFFu) | (bgr & 0xFF00u) | ((bgr & 0xFFu) << 16) | alpha;
}

// Each layout has its own loop: the pixel loop carries no branch on the
// layout, and the 32-bit one swaps red and blue of four pixels at a time.
void DecodeRow(RowDecoder decoder, const uint8 *in, uint8 *out, int width)
{
	int x = 0;
	switch (decoder)
	{
	case kColorMapped:
		for (; x < width; ++x)
			memcpy(out + x * 4, &g_MappedPixels[in[x]], 4);
		break;
	case kGrey:
		for (; x < width; ++x)
		{
			const uint32 pixel = in[x] * 0x010101u | 0xFF000000u;
			memcpy(out + x * 4, &pixel, 4);
		}
		break;
	case kBGR888:
		// A word read at each pixel takes the next pixel's first byte too,
		// so the last pixel is read byte by byte.
		for (; x + 1 < width; ++x)
		{
			uint32 stored;
			memcpy(&stored, in + x * 3, 4);
			const uint32 pixel = SwapRedBlue(stored, 0xFF000000u);
			memcpy(out + x * 4, &pixel, 4);
		}
		for (; x < width; ++x)
		{
			const uint32 stored = in[x * 3] | (in[x * 3 + 1] << 8) | (in[x * 3 + 2] << 16);
			const uint32 pixel = SwapRedBlue(stored, 0xFF000000u);
			memcpy(out + x * 4, &pixel, 4);
		}
		break;
	case kBGRA8888:
	{
		// Green and alpha stay; the red-blue pair of each pixel, as two
		// 16-bit halves, trades places.
		const __m128i greenAlpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
		for (; x + 4 <= width; x += 4)
		{
			const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x * 4));
			const __m128i redBlue = _mm_andnot_si128(greenAlpha, stored);
			const __m128i swapped = _mm_shufflehi_epi16(_mm_shufflelo_epi16(redBlue, 0xB1), 0xB1);
			_mm_storeu_si128(reinterpret_cast<__m128i *>(out + x * 4),
				_mm_or_si128(_mm_and_si128(stored, greenAlpha), swapped));
		}
		for (; x < width; ++x)
		{
			uint32 stored;
			memcpy(&stored, in + x * 4, 4);
			const uint32 pixel = SwapRedBlue(stored, stored & 0xFF000000u);
			memcpy(out + x * 4, &pixel, 4);
		}
		break;
	}
	}
}

// Fills one row of stored pixels from run-length packets.
bool ReadRleRow(CUtlByteBuffer &buffer, uint8 *row, int width, int bytesPerPixel)
{
	int remaining = width;
	while (remaining > 0)
	{
		if (g_Rle.pixelsLeft == 0)
		{
			uint8 packet;
			if (!buffer.GetBytes(&packet, 1))
				return false;
			g_Rle.pixelsLeft = (packet & 0x7F) + 1;
			g_Rle.isRun = (packet & 0x80) != 0;
			if (g_Rle.isRun && !buffer.GetBytes(g_Rle.value, bytesPerPixel))
				return false;
		}
		const int count = remaining < g_Rle.pixelsLeft ? remaining : g_Rle.pixelsLeft;
		if (g_Rle.isRun)
		{
			for (int i = 0; i < count; ++i, row += bytesPerPixel)
				memcpy(row, g_Rle.value, static_cast<size_t>(bytesPerPixel));
		}
		else
		{
			if (!buffer.GetBytes(row, count * bytesPerPixel))
				return false;
			row += count * bytesPerPixel;
		}
		remaining -= count;
		g_Rle.pixelsLeft -= count;
	}
	return true;
}

// Reads header, colour map and pixels into RGBA8888.
bool Decode(CUtlByteBuffer &buffer, CUtlMemory<uint8> &output, TgaHeader &header)
{
	uint8 raw[sizeof(TgaHeader)];
	if (!buffer.GetBytes(raw, sizeof(raw)))
		return false;
	ParseHeader(raw, header);
	buffer.SeekRead(CUtlByteBuffer::SEEK_CURRENT, header.id_length);

	memset(g_ColorMap, 0, sizeof(g_ColorMap));
	g_ColorMapEntries = 0;
	g_ColorMapEntryBits = 0;
	if (header.colormap_length > 0)
	{
		if (header.colormap_size != 8 && header.colormap_size != 24 && header.colormap_size != 32)
			return false;
		const int bytes = header.colormap_length * (header.colormap_size / 8);
		if (bytes > kColorMapBytes || !buffer.GetBytes(g_ColorMap, bytes))
			return false;
		g_ColorMapEntries = header.colormap_length;
		g_ColorMapEntryBits = header.colormap_size;
	}

	RowDecoder decoder;
	bool runLength = false;
	if (!ChooseDecoder(header, decoder, runLength))
		return false;
	if (decoder == kColorMapped)
		BuildMappedPixels();
	const int width = header.width, height = header.height;
	if (width == 0 || height == 0)
		return false;
	if (static_cast<int64>(width) * height * 4 >= kMaxImageBytes || (runLength && width > kRleRowPixels))
		return false;

	// Data too short for the image is refused before its memory is taken: raw
	// rows need every byte, packets cover at most 128 pixels each.
	const int bytesPerPixel = header.pixel_size / 8;
	const int rowBytes = width * bytesPerPixel;
	const int64 pixels = static_cast<int64>(width) * height;
	const int64 available = static_cast<int64>(buffer.TellMaxPut()) - buffer.TellGet();
	const int64 needed = runLength ? (pixels + 127) / 128 * (1 + bytesPerPixel) : pixels * bytesPerPixel;
	if (available < needed)
		return false;
	output.EnsureCapacity(width * height * 4);
	g_Rle = RleState();
	uint8 rleRow[kRleRowPixels * 4];
	const bool topFirst = (header.attributes & 0x20) != 0;
	for (int k = 0; k < height; ++k)
	{
		const uint8 *stored;
		if (runLength)
		{
			if (!ReadRleRow(buffer, rleRow, width, bytesPerPixel))
				return false;
			stored = rleRow;
		}
		else
		{
			stored = static_cast<const uint8 *>(buffer.PeekRead(rowBytes));
			if (!stored)
				return false;
			buffer.SeekRead(CUtlByteBuffer::SEEK_CURRENT, rowBytes);
		}
		const int outRow = topFirst ? k : height - 1 - k;
		DecodeRow(decoder, stored, output.Base() + static_cast<size_t>(outRow) * width * 4, width);
	}
	return buffer.IsValid();
}

// Reads a whole file into memory.
bool ReadFile(const char *fileName, CUtlMemory<uint8> &memory, int &size)
{
	if (!g_pFullFileSystem || !fileName)
		return false;
	FileHandle_t file = g_pFullFileSystem->Open(fileName, "rb");
	if (!file)
		return false;
	const unsigned int fileSize = g_pFullFileSystem->Size(file);
	if (fileSize >= static_cast<unsigned int>(INT32_MAX))
	{
		g_pFullFileSystem->Close(file);
		return false;
	}
	size = static_cast<int>(fileSize);
	memory.EnsureCapacity(size > 0 ? size : 1);
	const int read = size > 0 ? g_pFullFileSystem->Read(memory.Base(), size, file) : 0;
	g_pFullFileSystem->Close(file);
	return read == size;
}
} // namespace

bool TgaReader_GetInfo(CUtlByteBuffer &buffer, int *width, int *height, ImageFormat *format, float *sourceGamma)
{
	const uint8 *raw = static_cast<const uint8 *>(buffer.PeekRead(sizeof(TgaHeader)));
	if (!raw)
		return false;
	TgaHeader header;
	ParseHeader(raw, header);
	ImageFormat found;
	switch (header.image_type)
	{
	case 1:
	case 3:
	case 9:
		found = IMAGE_FORMAT_I8;
		break;
	case 2:
	case 10:
		if (header.pixel_size == 32)
			found = IMAGE_FORMAT_ABGR8888;
		else if (header.pixel_size == 24)
			found = IMAGE_FORMAT_BGR888;
		else
			return false;
		break;
	default:
		return false;
	}
	*width = header.width;
	*height = header.height;
	*format = found;
	*sourceGamma = kTgaGamma;
	return true;
}

bool TgaReader_GetFileInfo(const char *fileName, int *width, int *height, ImageFormat *format, float *sourceGamma)
{
	if (!g_pFullFileSystem || !fileName)
		return false;
	FileHandle_t file = g_pFullFileSystem->Open(fileName, "rb");
	if (!file)
		return false;
	uint8 raw[sizeof(TgaHeader)];
	const int read = g_pFullFileSystem->Read(raw, sizeof(raw), file);
	g_pFullFileSystem->Close(file);
	if (read != static_cast<int>(sizeof(raw)))
		return false;
	CUtlByteBuffer buffer(raw, sizeof(raw), CUtlByteBuffer::READ_ONLY);
	return TgaReader_GetInfo(buffer, width, height, format, sourceGamma);
}

bool TgaReader_Load(uint8 *dst, CUtlByteBuffer &buffer, int width, int height, ImageFormat dstFormat,
	float targetGamma, bool mipmap)
{
	if (!dst)
		return false;
	CUtlMemory<uint8> rgba;
	TgaHeader header;
	if (!Decode(buffer, rgba, header))
		return false;
	// The destination must hold the image in the format and mips asked.
	if (width <= 0 || height <= 0 ||
		ImageMemoryRequired(width, height, 1, dstFormat, mipmap) <
			ImageMemoryRequired(header.width, header.height, 1, dstFormat, mipmap))
		return false;
	return ImageBuildMipChain(rgba.Base(), dst, header.width, header.height, 1, dstFormat, kTgaGamma, targetGamma,
		mipmap ? 0 : 1);
}

bool TgaReader_LoadFile(uint8 *dst, const char *fileName, int width, int height, ImageFormat dstFormat,
	float targetGamma, bool mipmap)
{
	CUtlMemory<uint8> memory;
	int size = 0;
	if (!ReadFile(fileName, memory, size))
		return false;
	CUtlByteBuffer buffer(memory.Base(), size, CUtlByteBuffer::READ_ONLY);
	return TgaReader_Load(dst, buffer, width, height, dstFormat, targetGamma, mipmap);
}

bool TgaReader_LoadRaw(CUtlByteBuffer &buffer, CUtlMemory<uint8> &output, int *width, int *height)
{
	TgaHeader header;
	if (!Decode(buffer, output, header))
		return false;
	*width = header.width;
	*height = header.height;
	return true;
}

bool TgaReader_LoadRawFile(const char *fileName, CUtlMemory<uint8> &output, int *width, int *height)
{
	CUtlMemory<uint8> memory;
	int size = 0;
	if (!ReadFile(fileName, memory, size))
		return false;
	CUtlByteBuffer buffer(memory.Base(), size, CUtlByteBuffer::READ_ONLY);
	return TgaReader_LoadRaw(buffer, output, width, height);
}
