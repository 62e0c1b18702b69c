// Feeds arbitrary map-key text through the server's number, vector and colour
// parsers and its delimiter copies. Texts live in exact-size heap copies and
// outputs in exact-size heap buffers, so that any read past a terminator or
// write past a buffer is caught by the sanitizers.
//
// Input: 2 header bytes (output size, delimiter), then the text (a 0 byte
// ends it).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/io/entityoutput.h"
#include "game_shared/util/textparsing.h"

namespace
{
void CheckTerminated(const std::vector<char> &buffer)
{
	if (!memchr(buffer.data(), 0, buffer.size()))
		__builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 2)
		return 0;
	const int outSize = 1 + data[0] % 64;
	const char delimiter = static_cast<char>(data[1]);
	data += 2;
	size -= 2;

	std::string textString(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
	std::vector<char> text(textString.c_str(), textString.c_str() + textString.size() + 1);
	const char *t = text.data();

	float floats[16];
	UTIL_ParseFloats(floats, 16, t);
	Vector vector;
	UTIL_ParseVector(vector, t);
	int ints[8];
	UTIL_ParseInts(ints, 8, t);
	color32 color;
	UTIL_ParseColor32(color, t);
	Vector first(0.0f, 0.0f, 0.0f), second(0.0f, 0.0f, 0.0f);
	UTIL_ParseTwoVectors(first, second, t);
	Vector origin, direction;
	UTIL_ParseOriginAndDirection(origin, direction, t);

	// Walk the whole text field by field, as the callers do.
	std::vector<char> out(static_cast<size_t>(outSize));
	const char *cursor = t;
	int fields = 0;
	while (cursor)
	{
		const char *next = UTIL_CopyToDelimiter(out.data(), outSize, cursor, delimiter);
		CheckTerminated(out);
		if (next && (next <= cursor || next > t + textString.size()))
			__builtin_trap();
		cursor = next && *next ? next : nullptr;
		if (++fields > static_cast<int>(textString.size()) + 1)
			__builtin_trap();
	}

	UTIL_CopyBeforeHash(t, out.data(), outSize);
	CheckTerminated(out);
	if (strlen(out.data()) > textString.size())
		__builtin_trap();
	return 0;
}
