// zyrscene: reads a choreographed scene and prints or converts it.
//   zyrscene FILE                  reads a text (.vcd) or binary scene (told
//                                  by its first four bytes, "xvcd") and
//                                  prints the scene's console dump with the
//                                  reader's messages
//   zyrscene FILE -o OUT           writes the binary form, padded to whole
//                                  512-byte blocks, stamped with the CRC-32
//                                  of FILE's bytes
//   zyrscene FILE --text -o OUT    writes the text form
// Exit status 1 when FILE cannot be read, a binary FILE is refused, or OUT
// cannot be written; the text reader never refuses (it reports and goes on).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/ifilesystem.h"
#include "game_shared/choreography/choreoscene.h"
#include "host/studiomodel/plainfilesystem.h"
#include "host/studiomodel/scenetokens.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/checksum_crc.h"
#include "tier1/utlbytebuffer.h"

namespace
{
// The dump and the scene's messages go to standard output through the
// scene's print function; the console copies of them are dropped so that
// each line shows once, while warnings (the reader's messages, the writers'
// problems) are shown.
SpewRetval_t WarningsOnly(const SpewInfo_t &info, const char *text)
{
	if (info.type != SPEW_MESSAGE && info.type != SPEW_LOG)
	{
		fputs(text, stdout);
		fflush(stdout);
	}
	return info.type == SPEW_ERROR ? SPEW_ABORT : SPEW_CONTINUE;
}

void PrintToStdout(const char *text)
{
	fputs(text, stdout);
}

int Usage()
{
	fprintf(stderr, "usage: zyrscene FILE [--text] [-o OUT]\n");
	return 1;
}
} // namespace

int main(int argc, char **argv)
{
	const char *input = nullptr;
	const char *output = nullptr;
	bool text = false;
	for (int i = 1; i < argc; ++i)
	{
		if (!strcmp(argv[i], "-o") && i + 1 < argc)
			output = argv[++i];
		else if (!strcmp(argv[i], "--text"))
			text = true;
		else if (argv[i][0] != '-' && !input)
			input = argv[i];
		else
			return Usage();
	}
	if (!input || (text && !output))
		return Usage();

	std::ifstream in(input, std::ios::binary);
	if (!in)
	{
		fprintf(stderr, "zyrscene: cannot read %s\n", input);
		return 1;
	}
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

	SpewOutputFunc(WarningsOnly);
	CPlainFileSystem fileSystem;
	g_pFullFileSystem = &fileSystem;

	std::unique_ptr<CChoreoScene> scene;
	if (bytes.size() >= 4 && !memcmp(bytes.data(), "xvcd", 4))
	{
		CUtlByteBuffer buffer(bytes.data(), static_cast<int>(bytes.size()), CUtlByteBuffer::READ_ONLY);
		scene = std::make_unique<CChoreoScene>(nullptr);
		scene->SetPrintFunction(PrintToStdout);
		if (!scene->ReadBinary(buffer, input))
		{
			fprintf(stderr, "zyrscene: %s is not a binary scene this version reads\n", input);
			return 1;
		}
	}
	else
	{
		CHostSceneTokens tokens(bytes);
		scene.reset(LoadChoreoSceneText(input, nullptr, &tokens, PrintToStdout));
	}

	int status = 0;
	if (!output)
	{
		scene->Print();
	}
	else if (text)
	{
		if (!scene->WriteTextFile(output))
		{
			fprintf(stderr, "zyrscene: cannot write %s\n", output);
			status = 1;
		}
	}
	else
	{
		CRC32_t crc;
		Crc32_Init(&crc);
		Crc32_Update(&crc, bytes.data(), static_cast<int>(bytes.size()));
		Crc32_Final(&crc);
		if (!scene->WriteBinaryFile(output, nullptr, crc))
			status = 1;
	}
	fflush(stdout);
	g_pFullFileSystem = nullptr;
	return status;
}
