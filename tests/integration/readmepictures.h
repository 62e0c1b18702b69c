// The README's pictures (docs/images/*.png) against what the bundled scripts
// draw. scripts/pictures draws them with the DejaVu faces through the
// system's FreeType, so that their text can be read; runs of the same
// scripts under "-testfont" are the ones compared byte for byte (pinned
// hashes, or the committed test-face pictures in tests/fixtures/pictures/),
// since the test face does not depend on FreeType.
//
// A README picture matches a run's picture when at most one pixel in 200
// differs from it by more than 24 in a colour channel. The glyphs are
// rendered unhinted at fixed advances, so a FreeType release leaves the
// text's places alone but may move the coverage of glyph edges (its
// rasterizer has been reworked between releases): a few levels in most edge
// pixels, more where an outline's crossing of a pixel edge rounds the other
// way. Glyph edges are a small share of a picture's pixels, while the text
// covers 1.7 to 6% of these pictures (the pixels in which the test face and
// the DejaVu faces differ) and a change of the scene or the HUD moves more;
// a change of a few characters, which may stay within the tolerance, is
// caught by the test-face comparison of the same run.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pngpixels.h"
#include "serverhost.h"

// How many pixels of two RGBA pictures of the same size differ by more than
// tolerance in a colour channel (alpha is not compared).
inline size_t PixelsDifferingBeyond(const std::vector<uint8> &a, const std::vector<uint8> &b, int tolerance)
{
	size_t differing = 0;
	for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
	{
		bool beyond = false;
		for (int c = 0; c < 3; ++c)
			beyond = beyond || std::abs(a[i + c] - b[i + c]) > tolerance;
		differing += beyond;
	}
	return differing;
}

// Empty when the picture a run drew (RGBA pixels) matches the README's
// docs/images/<name>.png within the tolerance above; otherwise what differs.
inline std::string ReadmePictureMismatch(const std::vector<uint8> &drawn, int width, int height, const char *name)
{
	constexpr int kChannelTolerance = 24;
	const std::filesystem::path committed =
		std::filesystem::path(ZYR_SOURCE_DIR) / "docs/images" / (std::string(name) + ".png");
	int committedWidth = 0, committedHeight = 0;
	const std::vector<uint8> pixels = DecodePngFile(committed, committedWidth, committedHeight);
	const std::string stale = committed.string() + " is stale: run scripts/pictures (";
	if (pixels.empty() || drawn.empty())
		return stale + (pixels.empty() ? "it is missing or no PNG)" : "the run drew no picture)");
	if (committedWidth != width || committedHeight != height)
	{
		return stale + std::to_string(committedWidth) + "x" + std::to_string(committedHeight) + ", the run's " +
			   std::to_string(width) + "x" + std::to_string(height) + ")";
	}
	const size_t allowed = static_cast<size_t>(width) * height / 200;
	const size_t differing = PixelsDifferingBeyond(drawn, pixels, kChannelTolerance);
	if (differing <= allowed)
		return "";
	return stale + std::to_string(differing) + " pixels differ by more than " + std::to_string(kChannelTolerance) +
		   ", at most " + std::to_string(allowed) + " may)";
}

// One zyrhost run for a picture, with a TMPDIR of its own under the test's
// write directory (removed after): its output, exit status and the
// screenshot's bytes and pixels.
struct DrawnPicture
{
	std::string m_Output;
	int m_Status = -1;
	std::string m_Bytes;
	std::vector<uint8> m_Pixels;
	int m_Width = 0, m_Height = 0;
};
inline DrawnPicture DrawPicture(const char *prefix, const std::string &arguments, const char *screenshot)
{
	DrawnPicture picture;
	const std::filesystem::path dir = TestWriteDirectory(prefix);
	std::filesystem::create_directories(dir);
	picture.m_Output = RunZyrHost(arguments, &picture.m_Status, "TMPDIR='" + dir.string() + "'");
	const std::filesystem::path file = OnlyRunDirectory(dir) / "screenshots" / screenshot;
	picture.m_Bytes = ReadBinaryFile(file);
	picture.m_Pixels = DecodePngFile(file, picture.m_Width, picture.m_Height);
	std::filesystem::remove_all(dir);
	return picture;
}
