// The voice ban file ("voice_ban.dt"): a version and 32-byte identities.
// Whatever the file holds, loading never reads past its bytes, keeps at most
// as many identities as whole records follow the version, and what is saved
// loads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/scenes/voicestatus.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 1 << 20)
		return 0;
	SpewOutputFunc(QuietSpew);
	CMemoryFileSystem files;
	files.AddFile("voice_ban.dt", std::string(reinterpret_cast<const char *>(data), size), "MOD");
	VoiceBanList bans;
	if (bans.Load(&files, "voice_ban.dt"))
	{
		const int records = size >= 4 ? static_cast<int>((size - 4) / VoiceBanList::IDENTITY_SIZE) : 0;
		if (bans.Count() > records)
			abort();
		if (bans.Save(&files, "voice_ban_copy.dt"))
		{
			VoiceBanList again;
			if (!again.Load(&files, "voice_ban_copy.dt") || again.Count() != bans.Count())
				abort();
		}
	}
	SpewOutputFunc(nullptr);
	return 0;
}
