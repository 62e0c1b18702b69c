// TGA test helpers: files built byte by byte, and a fixture that connects an
// in-memory file system as g_pFullFileSystem for its lifetime.
//   TgaBytes tga = TgaFile(2, 24, 2, 1, 0x20);  // header only
//   tga.insert(tga.end(), {b, g, r, b, g, r});
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memoryfilesystem.h"
#include "tier1/appsystems.h"

using TgaBytes = std::vector<uint8>;

inline TgaBytes TgaFile(uint8 imageType, uint8 bits, int width, int height, uint8 descriptor,
	int colorMapEntries = 0, uint8 colorMapBits = 0)
{
	return {0, static_cast<uint8>(colorMapEntries ? 1 : 0), imageType, 0, 0, static_cast<uint8>(colorMapEntries),
		static_cast<uint8>(colorMapEntries >> 8), colorMapBits, 0, 0, 0, 0, static_cast<uint8>(width),
		static_cast<uint8>(width >> 8), static_cast<uint8>(height), static_cast<uint8>(height >> 8), bits,
		descriptor};
}

class TgaFileTest : public ::testing::Test
{
protected:
	void SetUp() override { g_pFullFileSystem = &m_FileSystem; }
	void TearDown() override
	{
		EXPECT_EQ(m_FileSystem.OpenFiles(), 0);
		g_pFullFileSystem = nullptr;
	}
	void AddFile(const std::string &name, const TgaBytes &bytes)
	{
		m_FileSystem.AddFile(name, std::string(bytes.begin(), bytes.end()));
	}
	TgaBytes FileBytes(const std::string &name) const
	{
		const std::string contents = m_FileSystem.FileContents(name);
		return TgaBytes(contents.begin(), contents.end());
	}

	CMemoryFileSystem m_FileSystem;
};
