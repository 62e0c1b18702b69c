// The scene cache's start-up: Initialize of a repository of about 1 MiB read
// in one block (just under 1 MiB) beside the same entries streamed record by
// record (the repository padded just past 1 MiB). Each run checks the entry
// count it read before the timing counts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fakeengine.h"
#include "server/scenes/scenecache.h"
#include "spewcapture.h"
#include "tempgamefolder.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
constexpr size_t kBufferedLimit = 1024 * 1024;

std::string Int32(int32 value)
{
	std::string bytes(4, '\0');
	for (int i = 0; i < 4; i++)
		bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32>(value) >> (8 * i)) & 0xFF);
	return bytes;
}

// Entries of scenes with two sounds each until the repository reaches the size.
std::string Repository(size_t targetBytes, int &count)
{
	std::string entries;
	count = 0;
	char name[64];
	while (16 + entries.size() + 128 < targetBytes)
	{
		snprintf(name, sizeof(name), "scenes/npc/line%06d.vcd", count);
		std::string record = std::string(name) + '\0' + Int32(0) + Int32(1500).substr(0, 2) + Int32(2).substr(0, 2) +
							 "Walker.Greet" + '\0' + "#Walker_Greet" + '\0';
		entries += Int32(static_cast<int32>(record.size())) + record;
		count++;
	}
	return Int32(2) + Int32(5) + Int32(0) + Int32(count) + entries;
}

struct Setup
{
	Setup()
	{
		SpewOutputFunc(QuietSpew);
		g_pFullFileSystem = &folder.Files();
		for (const char *sound : {"Walker.Greet", "#Walker_Greet"})
			engine.AddSoundScript(sound, {std::string(sound) + ".wav"});
		buffered = Repository(kBufferedLimit - 64, bufferedCount);
		streamed = buffered;
		streamedCount = bufferedCount;
		streamed.resize(kBufferedLimit + 64, '\0');  // past the block limit; the padding is never read
	}

	void WriteRepository(const std::string &bytes)
	{
		std::ofstream(folder.Base() + "/write/scene.cache", std::ios::binary) << bytes;
	}

	CTempGameFolder folder{"zyr_bench_scenecache", {"scenes/npc"}};
	CFakeEngine engine;
	std::string buffered, streamed;
	int bufferedCount = 0, streamedCount = 0;
};

Setup &TheSetup()
{
	static Setup s_Setup;
	return s_Setup;
}

void RunInitialize(benchmark::State &state, const std::string &bytes, int expected)
{
	Setup &setup = TheSetup();
	setup.WriteRepository(bytes);
	for (auto _ : state)
	{
		CUtlCachedFileData<CSceneCache> cache("scene.cache", 5, nullptr, UTL_CACHED_FILE_USE_FILESIZE,
			UTL_CACHED_FILE_DATA_READONLY);
		if (!cache.Init() || cache.EntryCount() != expected)
		{
			state.SkipWithError("the repository was not read whole");
			return;
		}
		benchmark::DoNotOptimize(cache.EntryCount());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_SceneCacheInitializeBuffered(benchmark::State &state)
{
	RunInitialize(state, TheSetup().buffered, TheSetup().bufferedCount);
}
BENCHMARK(BM_SceneCacheInitializeBuffered)->Unit(benchmark::kMillisecond);

void BM_SceneCacheInitializeStreamed(benchmark::State &state)
{
	RunInitialize(state, TheSetup().streamed, TheSetup().streamedCount);
}
BENCHMARK(BM_SceneCacheInitializeStreamed)->Unit(benchmark::kMillisecond);
} // namespace
