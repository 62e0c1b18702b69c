// Key-value text parsing speed over a generated file of about 100 KB, shaped
// like the game's resource and script files (nested blocks, quoted and bare
// tokens, numbers, comments).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "tier1/keyvalues.h"
#include "tier1/utlbytebuffer.h"

namespace
{
// Whole blocks are appended until the target is reached, so the text ends up to one block longer
// than asked, plus the closing brace. Every value comes from the block number alone, which makes
// the text the same on every run.
std::string MakeText(size_t targetBytes)
{
	std::string text = "// generated resource file\n\"Resource\"\n{\n";
	char line[256];
	for (int block = 0; text.size() < targetBytes; ++block)
	{
		snprintf(line, sizeof(line), "\t\"Panel%d\"\n\t{\n", block);
		text += line;
		snprintf(line, sizeof(line), "\t\t\"ControlName\"\t\t\"EditablePanel\"\n\t\t\"fieldName\"\t\t\"Panel%d\"\n", block);
		text += line;
		// The remainders vary the digits while keeping them in screen range: block 100 gives xpos
		// 700 % 640 = 60, ypos 1300 % 480 = 340 and wide 100.
		snprintf(line, sizeof(line), "\t\t\"xpos\"\t\t\"%d\"\n\t\t\"ypos\"\t\t\"%d\"\n\t\t\"wide\"\t\t\"%d\"\n", block * 7 % 640,
				 block * 13 % 480, 100 + block % 50);
		text += line;
		snprintf(line, sizeof(line), "\t\t\"alpha\"\t\t\"%d.%d\"\t// fade\n\t\tvisible 1\n", block % 2, block % 10);
		text += line;
		snprintf(line, sizeof(line), "\t\t\"labelText\"\t\t\"#Zyr_Label_%d with spaces\"\n", block);
		text += line;
		text += "\t\t\"colors\"\n\t\t{\n\t\t\t\"fg\"\t\t\"255 255 255 255\"\n\t\t\t\"bg\"\t\t\"0 0 0 128\"\n\t\t}\n\t}\n";
	}
	text += "}\n";
	return text;
}

void BM_KeyValuesParseText(benchmark::State &state)
{
	const std::string text = MakeText(100 * 1024);
	for (auto _ : state)
	{
		// A new buffer per pass makes each parse start at the first byte.
		CUtlByteBuffer buf(text.data(), static_cast<int>(text.size()),
						   CUtlByteBuffer::READ_ONLY | CUtlByteBuffer::TEXT_BUFFER);
		KeyValues *kv = new KeyValues("bench");
		bool ok = kv->LoadFromBuffer("bench.res", buf);
		benchmark::DoNotOptimize(ok);
		// The tree is released inside the loop, so the time covers building and freeing it.
		kv->Destroy();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_KeyValuesParseText);
} // namespace
