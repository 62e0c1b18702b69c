// Model source text (.tmdl) through the reader and the writer: nothing may
// crash or hang, and whatever the writer writes from what the reader kept
// (even from text with problems) the validator must accept; written twice it
// gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/studiomodel/studiomodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	MdlModel model;
	std::vector<std::string> problems;
	ParseTmdl(reinterpret_cast<const char *>(data), size, "fuzz.tmdl", model, problems);
	std::vector<uint8> bytes;
	if (!WriteStudioModel(model, bytes))
		return 0;
	if (!ValidateStudioModel(bytes.data(), bytes.size()).IsValid())
		abort();
	std::vector<uint8> again;
	if (!WriteStudioModel(model, again) || again != bytes)
		abort();
	return 0;
}
