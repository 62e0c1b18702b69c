// Reading back the PNG files zyrhost writes: the pixels of a file as RGBA8
// rows, for tests that check what a screenshot shows.
//
//   int width = 0, height = 0;
//   std::vector<uint8> pixels = DecodePngFile(dir / "screenshots/ctg_aim.png", width, height);
#pragma once

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tier0/platform.h"

// The file's pixels (4 bytes a pixel, rows top down); empty when the file is
// missing or is no PNG, and then width and height are 0.
inline std::vector<uint8> DecodePngFile(const std::filesystem::path &path, int &width, int &height)
{
	width = height = 0;
	std::ifstream in(path, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	png_image image = {};
	image.version = PNG_IMAGE_VERSION;
	std::vector<uint8> pixels;
	if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
		return pixels;
	image.format = PNG_FORMAT_RGBA;
	pixels.resize(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
	{
		pixels.clear();
		return pixels;
	}
	width = static_cast<int>(image.width);
	height = static_cast<int>(image.height);
	return pixels;
}
