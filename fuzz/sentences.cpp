// Sentence-file text through the host's sentence store: the lines that parse
// are kept, names fit the server's pick buffers, every group's picks (random
// and in sequence) name one of its sentences, and sequential numbers wrap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/sound/sentences.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "vstdlib/random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 65536)
		return 0;
	SpewOutputFunc(QuietSpew);
	CHostSentences sentences;
	sentences.Load("scripts/sentences.txt", reinterpret_cast<const char *>(data), size);
	CUniformRandomStream random;
	random.SetSeed(static_cast<int>(size));
	for (int i = 0; i < sentences.Count(); i++)
	{
		if (strlen(sentences.Name(i)) > CHostSentences::MAX_NAME_LENGTH || sentences.IndexFromName(sentences.Name(i)) != i)
			abort();
	}
	for (int group = 0; group < sentences.GroupCount(); group++)
	{
		char name[64];
		const int picked = sentences.PickRandom(group, &random, name, sizeof(name));
		if (picked < 0 || name[0] != '!' || sentences.IndexFromName(name + 1) != picked)
			abort();
		int number = 0;
		for (int step = 0; step < 8; step++)
		{
			number = sentences.PickSequential(group, name, sizeof(name), number, false);
			if (number < 0 || name[0] != '!' || sentences.IndexFromName(name + 1) < 0)
				abort();
		}
	}
	char small[4];
	sentences.PickRandom(0, &random, small, sizeof(small));
	sentences.PickSequential(sentences.GroupCount(), small, sizeof(small), 3, true);
	SpewOutputFunc(nullptr);
	return 0;
}
