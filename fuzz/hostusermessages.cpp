// User-message payloads as the host reads them for its journal and for its
// clients' consoles: any payload of "TextMsg", "SayText", "VGUIMenu" or
// "Train". Whatever the bytes, the console text is empty or lines of
// printable text (tabs allowed) each ending in "\n".
//
// Input: byte 0 chooses the message, the rest is the payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/core/engineserver.h"
#include "host/core/journal.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1 || size > CEngineServer::MAX_MESSAGE_BYTES + 1)
		return 0;
	SpewOutputFunc(QuietSpew);
	static const char *const kNames[] = {"TextMsg", "SayText", "VGUIMenu", "Train"};
	const std::string name = kNames[data[0] % 4];
	const std::vector<uint8> payload(data + 1, data + size);
	const int bits = static_cast<int>(payload.size()) * 8;

	CHostJournal journal;
	CEngineServer::DecodeUserMessage(name, payload, bits, journal.Add("usermsg"));

	const std::string text = CEngineServer::ConsoleTextOfUserMessage(name, payload, bits);
	if (!text.empty() && text.back() != '\n')
		abort();
	for (const char c : text)
	{
		if (static_cast<unsigned char>(c) < ' ' && c != '\n' && c != '\t')
			abort();
	}
	return 0;
}
