#include "tier1/tgawriter.h"

#include <cstring>

#include "engine/ifilesystem.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/tgareader.h"
#include "tier1/utlbytebuffer.h"
#include "tier1/utlmemory.h"

namespace
{
constexpr int kMaxTgaSize = 65535;

// Image type and bits per pixel of a file format; false for the others.
bool FileFormatInfo(ImageFormat format, uint8 &imageType, uint8 &bits)
{
	switch (format)
	{
	case IMAGE_FORMAT_BGR888:
		imageType = 2;
		bits = 24;
		return true;
	case IMAGE_FORMAT_I8:
		imageType = 1;
		bits = 8;
		return true;
	case IMAGE_FORMAT_BGRA8888:
		imageType = 2;
		bits = 32;
		return true;
	default:
		return false;
	}
}

bool ValidSize(int width, int height)
{
	return width >= 0 && height >= 0 && width <= kMaxTgaSize && height <= kMaxTgaSize;
}

// The 18 header bytes: zero but for the image type, the sizes, the bits per
// pixel and the descriptor 0x20 (top row first).
void BuildHeader(uint8 header[18], uint8 imageType, int width, int height, uint8 bits)
{
	memset(header, 0, 18);
	header[2] = imageType;
	header[12] = static_cast<uint8>(width);
	header[13] = static_cast<uint8>(width >> 8);
	header[14] = static_cast<uint8>(height);
	header[15] = static_cast<uint8>(height >> 8);
	header[16] = bits;
	header[17] = 0x20;
}
} // namespace

bool TgaWriter_WriteToBuffer(const uint8 *src, CUtlByteBuffer &buffer, int width, int height, ImageFormat srcFormat,
	ImageFormat fileFormat)
{
	if (fileFormat == IMAGE_FORMAT_RGBA8888)
		fileFormat = IMAGE_FORMAT_BGRA8888;
	else if (fileFormat == IMAGE_FORMAT_RGB888)
		fileFormat = IMAGE_FORMAT_BGR888;
	uint8 imageType, bits;
	if (!FileFormatInfo(fileFormat, imageType, bits) || !ValidSize(width, height) || !src)
		return false;

	uint8 header[18];
	BuildHeader(header, imageType, width, height, bits);
	for (uint8 byte : header)
		buffer.PutUnsignedChar(byte);

	const int bytes = width * height * (bits / 8);
	if (bytes == 0)
		return buffer.IsValid();
	CUtlMemory<uint8> pixels;
	pixels.EnsureCapacity(bytes);
	if (!ConvertImageFormat(src, srcFormat, pixels.Base(), fileFormat, width, height))
		return false;
	buffer.PutBytes(pixels.Base(), bytes);
	return buffer.IsValid();
}

bool TgaWriter_CreateBlankFile(const char *fileName, int width, int height, ImageFormat fileFormat)
{
	uint8 imageType, bits;
	if (!g_pFullFileSystem || !fileName || !FileFormatInfo(fileFormat, imageType, bits) || !ValidSize(width, height))
		return false;
	FileHandle_t file = g_pFullFileSystem->Open(fileName, "wb");
	if (!file)
		return false;
	uint8 header[18];
	BuildHeader(header, imageType, width, height, bits);
	bool ok = g_pFullFileSystem->Write(header, sizeof(header), file) == static_cast<int>(sizeof(header));

	// Blue 30, green 154, red 255, alpha 0: the first 1, 3 or 4 bytes.
	static const uint8 kFill[4] = {30, 154, 255, 0};
	const int bytesPerPixel = bits / 8;
	CUtlMemory<uint8> row;
	row.EnsureCapacity(width * bytesPerPixel + 1);
	for (int x = 0; x < width; ++x)
		memcpy(row.Base() + x * bytesPerPixel, kFill, static_cast<size_t>(bytesPerPixel));
	const int rowBytes = width * bytesPerPixel;
	for (int y = 0; ok && y < height && rowBytes > 0; ++y)
		ok = g_pFullFileSystem->Write(row.Base(), rowBytes, file) == rowBytes;
	g_pFullFileSystem->Close(file);
	return ok;
}

bool TgaWriter_WriteRectToFile(const uint8 *src, const char *fileName, int x, int y, int width, int height,
	int srcRowLength, ImageFormat fileFormat)
{
	uint8 imageType, bits;
	if (!g_pFullFileSystem || !fileName || !src || !FileFormatInfo(fileFormat, imageType, bits))
		return false;

	// The engine's file system cannot seek: the file is read whole, the
	// rectangle placed in memory and the file written back.
	FileHandle_t file = g_pFullFileSystem->Open(fileName, "rb");
	if (!file)
		return false;
	const unsigned int fileSize = g_pFullFileSystem->Size(file);
	if (fileSize < 18 || fileSize >= static_cast<unsigned int>(INT32_MAX))
	{
		g_pFullFileSystem->Close(file);
		return false;
	}
	CUtlMemory<uint8> contents;
	contents.EnsureCapacity(static_cast<int>(fileSize));
	const bool read = g_pFullFileSystem->Read(contents.Base(), static_cast<int>(fileSize), file) ==
		static_cast<int>(fileSize);
	g_pFullFileSystem->Close(file);
	if (!read)
		return false;
	const uint8 *raw = contents.Base();
	if (raw[16] != bits)
	{
		Warning("TGA doesn't match source data.\n");
		return false;
	}
	const int fileWidth = raw[12] | (raw[13] << 8);
	const int fileHeight = raw[14] | (raw[15] << 8);
	// A rectangle outside the image would overwrite other rows or run past
	// the file: refused.
	if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > fileWidth || y + height > fileHeight ||
		srcRowLength < width)
		return false;

	// Pixels start after the identification field and the colour map; a file
	// stored bottom-up takes the rectangle's rows from its last row upwards.
	const int bytesPerPixel = bits / 8;
	const int64 colorMapBytes = (raw[5] | (raw[6] << 8)) * ((raw[7] + 7) / 8);
	const int64 pixelStart = 18 + raw[0] + colorMapBytes;
	if (pixelStart + static_cast<int64>(fileWidth) * fileHeight * bytesPerPixel > static_cast<int64>(fileSize))
		return false;
	const bool topFirst = (raw[17] & 0x20) != 0;
	const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
	for (int row = 0; row < height && rowBytes > 0; ++row)
	{
		const int fileRow = topFirst ? y + row : fileHeight - 1 - (y + row);
		const int64 position = pixelStart + (static_cast<int64>(fileRow) * fileWidth + x) * bytesPerPixel;
		memcpy(contents.Base() + position, src + static_cast<size_t>(row) * srcRowLength * bytesPerPixel, rowBytes);
	}

	file = g_pFullFileSystem->Open(fileName, "wb");
	if (!file)
		return false;
	const bool written = g_pFullFileSystem->Write(contents.Base(), static_cast<int>(fileSize), file) ==
		static_cast<int>(fileSize);
	g_pFullFileSystem->Close(file);
	return written;
}
