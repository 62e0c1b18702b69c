// zyrcaptions: compiles a close-caption token file into the compiled caption
// file the client reads its caption texts from (the format is in
// captioncompiler.h).
//   zyrcaptions FILE.txt -o FILE.dat [-blocksize N]
// prints "Wrote OUT: C captions in B blocks of N bytes" (and each problem,
// which leaves its token out). Exit status 1 when FILE cannot be read or is
// not a token file, N is not a block size, or OUT cannot be written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "host/studiomodel/captioncompiler.h"
#include "tier0/dbg.h"

namespace
{
SpewRetval_t ToStdout(const SpewInfo_t &info, const char *text)
{
	fputs(text, stdout);
	fflush(stdout);
	return info.type == SPEW_ERROR ? SPEW_ABORT : SPEW_CONTINUE;
}

int Usage()
{
	fprintf(stderr, "usage: zyrcaptions FILE.txt -o FILE.dat [-blocksize N]\n");
	return 1;
}
} // namespace

int main(int argc, char **argv)
{
	const char *input = nullptr;
	const char *output = nullptr;
	int blockSize = CCaptionCompiler::DEFAULT_BLOCK_SIZE;
	for (int i = 1; i < argc; ++i)
	{
		if (!strcmp(argv[i], "-o") && i + 1 < argc)
			output = argv[++i];
		else if (!strcmp(argv[i], "-blocksize") && i + 1 < argc)
		{
			char *end = nullptr;
			const long value = strtol(argv[++i], &end, 10);
			if (!end || *end || value < CCaptionCompiler::MIN_BLOCK_SIZE || value > CCaptionCompiler::MAX_BLOCK_SIZE)
			{
				fprintf(stderr, "zyrcaptions: a block size is %d to %d bytes\n", CCaptionCompiler::MIN_BLOCK_SIZE,
					CCaptionCompiler::MAX_BLOCK_SIZE);
				return 1;
			}
			blockSize = static_cast<int>(value);
		}
		else if (argv[i][0] != '-' && !input)
			input = argv[i];
		else
			return Usage();
	}
	if (!input || !output)
		return Usage();

	std::ifstream in(input, std::ios::binary);
	if (!in)
	{
		fprintf(stderr, "zyrcaptions: cannot read %s\n", input);
		return 1;
	}
	const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	SpewOutputFunc(ToStdout);
	CCaptionCompiler compiler;
	if (!compiler.Compile(input, text.c_str(), blockSize))
		return 1;
	std::ofstream out(output, std::ios::binary | std::ios::trunc);
	out.write(compiler.Bytes().data(), static_cast<std::streamsize>(compiler.Bytes().size()));
	out.close();
	if (!out)
	{
		fprintf(stderr, "zyrcaptions: cannot write %s\n", output);
		return 1;
	}
	printf("Wrote %s: %d captions in %d blocks of %d bytes\n", output, compiler.CaptionCount(), compiler.BlockCount(),
		blockSize);
	return 0;
}
