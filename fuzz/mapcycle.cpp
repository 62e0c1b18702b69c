// The map cycle's walk over any file text: the input is the current map's
// name, a zero byte, then the cycle text. Whatever the text, the answer is
// a terminated name of at most 31 characters that is either a valid map or
// the current map, and a valid answer other than the current map is one of
// the cycle's tokens (cut to 31 characters).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/game/multiplayrules.h"

namespace
{
// Valid maps here: names starting with a lower-case letter from 'a' to 'm'.
bool FuzzValidMap(const char *name)
{
	return name[0] >= 'a' && name[0] <= 'm';
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string input(reinterpret_cast<const char *>(data), size);
	const size_t split = input.find('\0');
	const std::string current = input.substr(0, split == std::string::npos ? input.size() : split);
	const std::string cycle = split == std::string::npos ? std::string() : input.substr(split + 1);

	char next[MAX_MAPCYCLE_NAME + 8];
	memset(next, 'X', sizeof(next));
	MapCycleNextMap(split == std::string::npos ? nullptr : cycle.c_str(), current.c_str(), FuzzValidMap, next,
		MAX_MAPCYCLE_NAME);
	const size_t length = strnlen(next, MAX_MAPCYCLE_NAME);
	if (length >= MAX_MAPCYCLE_NAME)
		abort();
	// The current map comes back cut to the buffer too.
	const std::string answer(next);
	if (answer == current.substr(0, MAX_MAPCYCLE_NAME - 1).c_str())
		return 0;
	if (!FuzzValidMap(next))
		abort();
	// A valid answer is a token of the cycle (c_str: the text up to its first zero).
	const std::string text = cycle.c_str();
	size_t at = 0;
	bool found = false;
	while (!found && (at = text.find(answer, at)) != std::string::npos)
	{
		found = at == 0 || isspace(static_cast<unsigned char>(text[at - 1]));
		++at;
	}
	if (!found)
		abort();
	return 0;
}
