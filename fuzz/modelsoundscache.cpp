// The model-sounds repository ("modelsounds.cache") as the cache reads it at
// start-up, through the host's file system: nothing may crash, hang or
// overrun, and whatever the cache keeps and saves must read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/isoundemittersystem.h"
#include "host/core/hostfilesystem.h"
#include "server/animation/modelsoundscache.h"
#include "server/core/engineinterfaces.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
// Knows a few sound names (index = position).
class CFuzzSoundEmitter final : public ISoundEmitterSystem
{
public:
	bool Connect(InterfaceFactory) override { return true; }
	int GetSoundIndex(const char *name) override
	{
		for (int i = 0; i < COUNT; i++)
		{
			if (name && std::string(name) == s_Names[i])
				return i;
		}
		return -1;
	}
	bool IsValidIndex(int index) override { return index >= 0 && index < COUNT; }
	const char *GetSoundName(int index) override { return IsValidIndex(index) ? s_Names[index] : ""; }

private:
	static constexpr int COUNT = 3;
	static constexpr const char *s_Names[COUNT] = {"Npc.Hello", "Door.Open", "a"};
};

struct Setup
{
	Setup()
	{
		SpewOutputFunc(QuietSpew);
		char pattern[] = "/tmp/zyr_fuzz_modelsounds_XXXXXX";
		if (!mkdtemp(pattern))
			abort();
		base = pattern;
		std::filesystem::create_directories(base + "/game");
		files.AddSearchPath((base + "/game").c_str(), "GAME");
		files.AddSearchPath((base + "/game").c_str(), "MOD");
		files.SetWriteDirectory((base + "/write").c_str());
		g_pFullFileSystem = &files;
		soundemitterbase = &emitter;
	}
	~Setup() { std::filesystem::remove_all(base); }

	std::string base;
	CHostFileSystem files;
	CFuzzSoundEmitter emitter;
};

void WriteRepository(CHostFileSystem &files, const uint8_t *data, size_t size)
{
	FileHandle_t file = files.Open("modelsounds.cache", "wb", "MOD");
	if (!file)
		abort();
	if (size && files.Write(data, static_cast<int>(size), file) != static_cast<int>(size))
		abort();
	files.Close(file);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static Setup s_Setup;
	if (size > 1024 * 1024)
		return 0;
	WriteRepository(s_Setup.files, data, size);

	int entries = 0;
	{
		CUtlCachedFileData<CModelSoundsCache> cache("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
		if (!cache.Init())
			abort();
		entries = cache.EntryCount();
		cache.Get("models/a.mdl");
		cache.EntryExists("a");
		cache.Shutdown();
	}

	// What was kept was saved: it reads back whole, every entry of it.
	CUtlCachedFileData<CModelSoundsCache> again("modelsounds.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE);
	if (!again.Init() || again.IsDirty() || again.EntryCount() < entries)
		abort();
	again.Shutdown();
	return 0;
}
