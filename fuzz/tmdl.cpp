// Model source text (.tmdl) through the reader and the writer: nothing may
// crash or hang, and whatever the writer writes from what the reader kept
// (even from text with problems) the validator must accept, with each of its
// animation blocks; written twice it gives the same bytes.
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
	std::vector<uint8> bytes, blocks;
	if (!WriteStudioModel(model, bytes, nullptr, &blocks))
		return 0;
	if (!ValidateStudioModel(bytes.data(), bytes.size()).IsValid())
		abort();
	const StudioHeader *header = reinterpret_cast<const StudioHeader *>(bytes.data());
	for (int b = 1; b <= header->m_nAnimBlockCount; b++)
	{
		const StudioAnimBlock where = header->AnimBlockAt(b);
		if (where.m_nEnd > where.m_nStart &&
			!ValidateAnimationBlock(bytes.data(), bytes.size(), b, blocks.data() + where.m_nStart,
				static_cast<size_t>(where.m_nEnd - where.m_nStart))
				 .IsValid())
			abort();
	}
	std::vector<uint8> again;
	if (!WriteStudioModel(model, again) || again != bytes)
		abort();
	return 0;
}
