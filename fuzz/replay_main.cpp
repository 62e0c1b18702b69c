// Runs a fuzz target without libFuzzer: "<program> <target> <corpus>...":
// every file of the corpus folders (and files) named on the command line,
// then a fixed, seeded set of mutations of each, so that a build without
// clang still exercises the parser on bad input. The program holds several
// targets (replaytargets.h); the first argument picks one. Exits non-zero
// when the target is unknown, and when a target crashes (which ends the
// process).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <cstring>
#include <vector>

#include "replaytargets.h"

namespace
{
std::vector<uint8_t> ReadFile(const std::filesystem::path &p)
{
	std::ifstream f(p, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

const FuzzReplayTarget *g_pTarget = nullptr;

void Run(const std::vector<uint8_t> &input)
{
	// Copy into an exact-size heap block so that overruns are caught by the
	// sanitizers instead of landing in slack.
	uint8_t *copy = static_cast<uint8_t *>(malloc(input.size() ? input.size() : 1));
	if (!input.empty())
		std::copy(input.begin(), input.end(), copy);
	g_pTarget->testOneInput(copy, input.size());
	free(copy);
}

std::vector<uint8_t> Mutate(const std::vector<uint8_t> &in, std::mt19937 &rng)
{
	std::vector<uint8_t> out = in;
	int edits = 1 + static_cast<int>(rng() % 8);
	for (int e = 0; e < edits; ++e)
	{
		switch (rng() % 5)
		{
		case 0: // flip a byte
			if (!out.empty())
				out[rng() % out.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
			break;
		case 1: // random byte
			if (!out.empty())
				out[rng() % out.size()] = static_cast<uint8_t>(rng());
			break;
		case 2: // truncate
			if (!out.empty())
				out.resize(rng() % out.size());
			break;
		case 3: // insert random bytes
		{
			size_t at = out.empty() ? 0 : rng() % (out.size() + 1);
			int n = 1 + static_cast<int>(rng() % 16);
			for (int i = 0; i < n; ++i)
				out.insert(out.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
			break;
		}
		default: // duplicate a span
			if (out.size() > 1)
			{
				size_t a = rng() % out.size();
				size_t n = 1 + rng() % (out.size() - a);
				std::vector<uint8_t> span(out.begin() + static_cast<long>(a), out.begin() + static_cast<long>(a + n));
				out.insert(out.begin() + static_cast<long>(rng() % out.size()), span.begin(), span.end());
			}
			break;
		}
	}
	return out;
}
} // namespace

int main(int argc, char **argv)
{
	for (size_t i = 0; argc > 1 && i < g_nFuzzReplayTargets; ++i)
	{
		if (strcmp(g_FuzzReplayTargets[i].name, argv[1]) == 0)
			g_pTarget = &g_FuzzReplayTargets[i];
	}
	if (!g_pTarget)
	{
		fprintf(stderr, "usage: %s <target> <corpus folder or file>...\ntargets:", argv[0]);
		for (size_t i = 0; i < g_nFuzzReplayTargets; ++i)
			fprintf(stderr, " %s", g_FuzzReplayTargets[i].name);
		fprintf(stderr, "\n");
		return 2;
	}
	// The target sees its own name as the program's, and the corpus after it,
	// as it would as a program of its own.
	argv[1] = argv[0];
	--argc;
	++argv;
	if (g_pTarget->initialize)
		g_pTarget->initialize(&argc, &argv);

	std::vector<std::filesystem::path> files;
	for (int i = 1; i < argc; ++i)
	{
		std::filesystem::path p(argv[i]);
		if (std::filesystem::is_directory(p))
		{
			for (const auto &entry : std::filesystem::recursive_directory_iterator(p))
			{
				if (entry.is_regular_file())
					files.push_back(entry.path());
			}
		}
		else if (std::filesystem::exists(p))
			files.push_back(p);
	}
	std::sort(files.begin(), files.end());

	std::mt19937 rng(12345);
	size_t runs = 0;
	Run({});
	++runs;
	for (const auto &p : files)
	{
		std::vector<uint8_t> input = ReadFile(p);
		Run(input);
		++runs;
		for (int m = 0; m < 64; ++m)
		{
			Run(Mutate(input, rng));
			++runs;
		}
	}
	printf("replayed %zu inputs from %zu corpus files\n", runs, files.size());
	return 0;
}
