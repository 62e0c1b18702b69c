// Our token files (host/vgui/vguiservices.h) from bytes: the text is added
// as a token file, then every token is looked up by name and by index,
// converted to 8-bit text and built with a record of dialog variables into
// a small and a large buffer. Whatever the bytes: nothing crashes, every
// index found names a token whose text is found again by that name, and
// each built text is terminated within its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzzcheck.h"
#include "host/vgui/vguiservices.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	s_pQuiet->Clear();
	std::string text(reinterpret_cast<const char *>(data), size);
	CHostVGuiServices services;
	const int added = services.AddTokenFile("fuzz.txt", text.c_str());
	KeyValues *variables = new KeyValues("DialogVariables");
	variables->WriteString("name", "Alice");
	variables->WriteInt("count", 3);
	for (int index = 0; index < added + 2; ++index)
	{
		const char *name = services.GetNameByIndex(index);
		const wchar *value = services.GetValueByIndex(index);
		if (!name)
			continue;
		const int found = services.FindIndex(name);
		if (found < 0 || services.GetValueByIndex(found) == nullptr || services.Find(name) == nullptr)
			FuzzFail("localize", "a token's name does not find it again");
		char narrow[64];
		services.ConvertUnicodeToANSI(value, narrow, sizeof(narrow));
		wchar small[4], large[1024];
		small[3] = large[1023] = 0x7777;
		services.ConstructString(small, sizeof(small), index, variables);
		services.ConstructString(large, sizeof(large), index, variables);
		bool terminated = false;
		for (wchar c : small)
			terminated = terminated || c == 0;
		if (!terminated || (large[1023] != 0x7777 && large[1023] != 0))
			FuzzFail("localize", "a built text is not terminated in its buffer");
	}
	variables->Destroy();
	return 0;
}
