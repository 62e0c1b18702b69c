// Wave-file bytes through the host's duration reader: it answers without
// reading past the buffer, and a duration only for a file it accepts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/sound/wavefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	float duration = -1.0f;
	const bool read = ReadWaveDuration(data, size, duration);
	if (!std::isfinite(duration) || duration < 0.0f || (!read && duration != 0.0f))
		abort();
	return 0;
}
