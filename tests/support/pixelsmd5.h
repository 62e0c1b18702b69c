// The MD5 of a run of bytes as lower-case hexadecimal text, for pinning a
// frame's pixels:
//
//   EXPECT_EQ(PixelsMd5(materials.BackBuffer().Pixels()), "4cfaccab...");
#pragma once

#include <string>
#include <vector>

#include "tier0/platform.h"
#include "tier1/checksum_md5.h"

inline std::string PixelsMd5(const std::vector<uint8> &bytes)
{
	MD5Context_t context;
	MD5_Init(&context);
	MD5_Update(&context, bytes.data(), static_cast<int>(bytes.size()));
	uint8 digest[MD5_DIGEST_LENGTH];
	MD5_Final(digest, &context);
	return MD5_ToHexText(digest, MD5_DIGEST_LENGTH);
}
