#include "host/sound/wavefile.h"

#include <cstring>

namespace
{
uint32 ReadU32(const uint8 *p)
{
	return static_cast<uint32>(p[0]) | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16) |
		(static_cast<uint32>(p[3]) << 24);
}
} // namespace

bool ReadWaveDuration(const uint8 *data, size_t size, float &duration)
{
	duration = 0.0f;
	if (!data || size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0)
		return false;
	uint32 bytesPerSecond = 0;
	size_t pos = 12;
	while (pos + 8 <= size)
	{
		const uint8 *chunk = data + pos;
		const size_t chunkSize = ReadU32(chunk + 4);
		const size_t bodyStart = pos + 8;
		if (chunkSize > size - bodyStart)
			return false;
		if (memcmp(chunk, "fmt ", 4) == 0)
		{
			// format, channels, samples per second, bytes per second, ...
			if (chunkSize < 16)
				return false;
			bytesPerSecond = ReadU32(data + bodyStart + 8);
			if (bytesPerSecond == 0)
				return false;
		}
		else if (memcmp(chunk, "data", 4) == 0)
		{
			if (bytesPerSecond == 0)
				return false;
			duration = static_cast<float>(static_cast<double>(chunkSize) / bytesPerSecond);
			return true;
		}
		pos = bodyStart + chunkSize + (chunkSize & 1);
	}
	return false;
}
