// Saved-game files through the host's reader: nothing may crash, hang or
// overrun; a file the reader takes must write back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/savefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 1024 * 1024)
		return 0;
	SavedGame game;
	std::string error;
	if (!CSaveFile::Read(data, size, game, error))
	{
		if (error.empty() || !game.m_Levels.empty())
			abort();
		return 0;
	}
	std::vector<uint8> written;
	if (!CSaveFile::Write(game, written, error))
		abort();
	if (written.size() != size || !std::equal(written.begin(), written.end(), data))
		abort();
	return 0;
}
