// The activity registry's lookups over the 1113 shared names of a level:
// name to number through the registry's case-insensitive sorted dictionary,
// beside a std::unordered_map with a case-folding hash over the same names
// (the aim: within twice its time), and number to name, a scan of the entry
// list by design (the last shared number is the longest scan). Names are
// asked in a shuffled order and mixed case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "game_shared/animation/activityregistry.h"

namespace
{
struct FoldHash
{
	size_t operator()(const std::string &text) const
	{
		size_t hash = 1469598103934665603ull;
		for (char c : text)
			hash = (hash ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)))) * 1099511628211ull;
		return hash;
	}
};
struct FoldEqual
{
	bool operator()(const std::string &a, const std::string &b) const { return !strcasecmp(a.c_str(), b.c_str()); }
};

// A level's registry, and the names to ask in the order they are asked.
struct Level
{
	std::vector<std::string> asked;

	Level()
	{
		ResetActivityNumbering();
		FreeActivityRegistry();
		RegisterSharedActivities();
		std::mt19937 rng(99);
		for (int number = 0; number < SHARED_ACTIVITY_COUNT; number++)
		{
			std::string name = SharedActivityName(number);
			if (number % 3 == 0)
				std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::tolower(c); });
			asked.push_back(name);
		}
		std::shuffle(asked.begin(), asked.end(), rng);
		// The answer first: every name asked gives its number.
		for (const std::string &name : asked)
		{
			const char *shared = SharedActivityName(ActivityNumberOfName(name.c_str()));
			if (!shared || strcasecmp(shared, name.c_str()))
				abort();
		}
	}
};

Level &TheLevel()
{
	static Level s_Level;
	return s_Level;
}

void BM_ActivityNumberOfName(benchmark::State &state)
{
	const std::vector<std::string> &asked = TheLevel().asked;
	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(ActivityNumberOfName(asked[i].c_str()));
		if (++i == asked.size())
			i = 0;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ActivityNumberOfName);

void BM_UnorderedMapOfTheSameNames(benchmark::State &state)
{
	const std::vector<std::string> &asked = TheLevel().asked;
	std::unordered_map<std::string, int, FoldHash, FoldEqual> map;
	for (int number = 0; number < SHARED_ACTIVITY_COUNT; number++)
		map.emplace(SharedActivityName(number), number);
	for (const std::string &name : asked)
	{
		if (map.find(name)->second != ActivityNumberOfName(name.c_str()))
			abort();
	}
	size_t i = 0;
	for (auto _ : state)
	{
		// From the caller's text, as the registry is asked.
		benchmark::DoNotOptimize(map.find(asked[i].c_str())->second);
		if (++i == asked.size())
			i = 0;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapOfTheSameNames);

void BM_ActivityNameOfNumber(benchmark::State &state)
{
	TheLevel();
	const int number = static_cast<int>(state.range(0));
	if (strcmp(ActivityNameOfNumber(number), SharedActivityName(number)) != 0)
		abort();
	for (auto _ : state)
		benchmark::DoNotOptimize(ActivityNameOfNumber(number));
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ActivityNameOfNumber)->Arg(1)->Arg(1112);
} // namespace
