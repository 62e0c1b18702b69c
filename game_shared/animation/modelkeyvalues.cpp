#include "game_shared/animation/modelkeyvalues.h"

#include <cstring>
#include <string>

#include "engine/studio.h"
#include "tier1/keyvalues.h"

KeyValues *StudioModelKeyValues(const StudioHeader *header)
{
	if (!header || header->m_nKeyValueSize <= 0)
		return nullptr;
	// The text is a run of top-level blocks: read them as one key's
	// children. It ends at its size even without a terminator.
	const char *text = reinterpret_cast<const char *>(header) + header->m_nKeyValueOffset;
	const std::string blocks(text, strnlen(text, static_cast<size_t>(header->m_nKeyValueSize)));
	const std::string wrapped = "\"ModelKeys\" {\n" + blocks + "\n}\n";
	KeyValues *values = new KeyValues("");
	if (values->LoadFromText(header->m_szName, wrapped.c_str()))
		return values;
	values->Destroy();
	return nullptr;
}
