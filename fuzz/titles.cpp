// The engine's title-text reader over any text: it never fails, every entry
// it keeps has a terminated name within 127 characters and a terminated text
// within 2047 (the six network channels 511), and a lookup by each kept name
// finds an entry of that name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/core/titletexts.h"
#include "spewcapture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string text(reinterpret_cast<const char *>(data), size);
	CSpewCapture quiet;
	CHostTitleTexts titles;
	titles.Parse(text.c_str());
	if (titles.Count() < 6 || titles.Count() > CHostTitleTexts::MAX_ENTRIES)
		abort();
	for (int channel = 1; channel <= 6; ++channel)
	{
		const TextMessageRecord *net = titles.Find(("__NETMESSAGE__" + std::to_string(channel)).c_str());
		if (!net || strnlen(net->pMessage, 512) > 511)
			abort();
	}
	// Every line that could be a name: what is found carries that name.
	size_t start = 0;
	while (start < text.size())
	{
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		const std::string line = text.substr(start, std::min<size_t>(end - start, 127));
		if (const TextMessageRecord *record = titles.Find(line.c_str()))
		{
			if (strcasecmp(record->pName, line.c_str()) != 0 || strlen(record->pName) > 127 ||
				strlen(record->pMessage) > 2047)
				abort();
		}
		start = end + 1;
	}
	return 0;
}
