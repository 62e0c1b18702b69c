// The soundscape manifest and a soundscape file through the soundscape
// system's start-up: the input is the manifest text, a NUL byte, and the
// text of the one file the manifest may name ("scripts/soundscapes_x.txt").
// Every name read answers its own number, and the numbers count up from 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "memoryfilesystem.h"
#include "server/effects/soundscape.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 65536)
		return 0;
	SpewOutputFunc(QuietSpew);
	const std::string input(reinterpret_cast<const char *>(data), size);
	const size_t split = input.find('\0');
	CMemoryFileSystem files;
	files.AddFile("scripts/soundscapes_manifest.txt", input.substr(0, split));
	if (split != std::string::npos)
		files.AddFile("scripts/soundscapes_x.txt", input.substr(split + 1));
	IFileSystem *saved = g_pFullFileSystem;
	g_pFullFileSystem = &files;

	CSoundscapeSystem &system = Soundscapes();
	if (!system.Init())
		abort();
	const int count = system.SoundscapeCount();
	if (count < 0)
		abort();
	for (int i = 0; i < count; ++i)
	{
		if (!system.IsValidIndex(i))
			abort();
	}
	if (system.IsValidIndex(count) || system.IsValidIndex(-1))
		abort();
	system.Flush();
	if (system.SoundscapeCount() != count)
		abort();
	system.ShutdownSystem();
	g_pFullFileSystem = saved;
	return 0;
}
