// The scene cache's repository ("scene.cache") as the cache reads it at
// start-up, through the host's file system: read in one block (up to 1 MiB)
// or, when the first input byte is odd, streamed entry by entry (the
// repository padded past 1 MiB). With the first byte's second bit the same
// bytes are also a scene file whose record is built, so the scene text is
// read through the server's token source. Nothing may crash, hang or overrun, and
// whatever the cache keeps and saves must read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fakeengine.h"
#include "host/core/hostfilesystem.h"
#include "server/core/engineinterfaces.h"
#include "server/scenes/scenecache.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
const size_t MAX_BUFFERED = 1024 * 1024;

struct SceneCacheSetup
{
	SceneCacheSetup()
	{
		SpewOutputFunc(QuietSpew);
		char pattern[] = "/tmp/zyr_fuzz_scenecache_XXXXXX";
		if (!mkdtemp(pattern))
			abort();
		base = pattern;
		std::filesystem::create_directories(base + "/game/scenes");
		std::ofstream(base + "/game/scenes/a.vcd")
			<< "actor \"a\"\n{\n  channel \"c\"\n  {\n    event speak \"l\"\n    {\n      time 0 1.5\n"
			   "      param \"Walker.Greet\"\n      cctype \"cc_master\"\n      cctoken \"#Walker_Greet\"\n    }\n  }\n}\n";
		for (const char *sound : {"Walker.Greet", "#Walker_Greet", "a"})
			engine.AddSoundScript(sound, {std::string(sound) + ".wav"});
		files.AddSearchPath((base + "/game").c_str(), "GAME");
		files.AddSearchPath((base + "/game").c_str(), "MOD");
		files.SetWriteDirectory((base + "/write").c_str());
		g_pFullFileSystem = &files;
	}
	~SceneCacheSetup() { std::filesystem::remove_all(base); }

	std::string base;
	CHostFileSystem files;
	CFakeEngine engine;  // the script tokenizer and the sound scripts
};

void WriteRepository(CHostFileSystem &files, const uint8_t *data, size_t size, size_t padding)
{
	FileHandle_t file = files.Open("scene.cache", "wb", "MOD");
	if (!file)
		abort();
	if (size && files.Write(data, static_cast<int>(size), file) != static_cast<int>(size))
		abort();
	const std::string zeros(padding, '\0');
	if (padding && files.Write(zeros.data(), static_cast<int>(padding), file) != static_cast<int>(padding))
		abort();
	files.Close(file);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static SceneCacheSetup s_Setup;
	if (size < 1 || size > MAX_BUFFERED)
		return 0;
	const bool streamed = data[0] & 1;
	WriteRepository(s_Setup.files, data + 1, size - 1, streamed ? MAX_BUFFERED + 1 - (size - 1) : 0);

	int entries = 0;
	{
		CUtlCachedFileData<CSceneCache> cache("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
		if (!cache.Init())
			abort();
		entries = cache.EntryCount();
		cache.Get("scenes/a.vcd");
		if (data[0] & 2)
		{
			std::ofstream(s_Setup.base + "/game/scenes/fuzzed.vcd", std::ios::binary)
				.write(reinterpret_cast<const char *>(data + 1), static_cast<std::streamsize>(size - 1));
			cache.Get("scenes/fuzzed.vcd");
		}
		cache.Shutdown();
	}

	// What was kept was saved: it reads back whole, every entry of it.
	CUtlCachedFileData<CSceneCache> again("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	if (!again.Init() || again.IsDirty() || again.EntryCount() < entries)
		abort();
	again.Shutdown();
	return 0;
}
