// String-table index fields read back from a saved game: the input is the
// field's saved body (a length, then the text), read through CRestore into
// a 16-bit index by the "VguiScreen" field operations over a small table.
// Whatever the bytes, the reader stays inside the data, the table receives
// at most one terminated text and the field holds a valid index or empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/inetworkstringtable.h"
#include "server/core/levellifecycle.h"
#include "game_shared/save/saverestore.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
// A table of at most 8 texts.
class CSmallTable : public INetworkStringTable
{
public:
	int FindStringIndex(const char *text) override
	{
		for (size_t i = 0; i < m_Texts.size(); ++i)
		{
			if (m_Texts[i] == text)
				return static_cast<int>(i);
		}
		return INVALID_STRING_INDEX;
	}
	int AddString(const char *text) override
	{
		if (strlen(text) >= 1024)
			abort();
		int index = FindStringIndex(text);
		if (index != INVALID_STRING_INDEX)
			return index;
		if (m_Texts.size() >= 8)
			return INVALID_STRING_INDEX;
		m_Texts.push_back(text);
		return static_cast<int>(m_Texts.size()) - 1;
	}
	const char *GetString(int index) override
	{
		return index >= 0 && index < static_cast<int>(m_Texts.size()) ? m_Texts[static_cast<size_t>(index)].c_str()
																	: nullptr;
	}

	std::vector<std::string> m_Texts;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SpewOutputFunc(QuietSpew);

	CSmallTable table;
	table.AddString("screen_a");
	g_VguiScreenStringOps.SetStringTable(&table);

	// The buffer holds exactly the input, so that any read outside the data
	// meets the allocation's end.
	CSaveRestoreBuffer *buffer = static_cast<CSaveRestoreBuffer *>(calloc(1, sizeof(CSaveRestoreBuffer)));
	char *area = static_cast<char *>(malloc(size ? size : 1));
	if (size)
		memcpy(area, data, size);
	buffer->m_pBaseData = area;
	buffer->m_pCurrentData = area;
	buffer->m_nBufferSize = static_cast<int32>(size);

	uint16 index = 0;
	FieldDesc field = {};
	SaveRestoreFieldInfo info = {&index, nullptr, &field};
	{
		CRestore restore(buffer);
		while (buffer->BytesAvailable() > 0)
		{
			int before = buffer->GetPosition();
			g_VguiScreenStringOps.Restore(info, &restore);
			if (index != INVALID_STRING_INDEX && !table.GetString(index))
				abort();
			if (buffer->GetPosition() == before)
				break;
		}
	}

	g_VguiScreenStringOps.SetStringTable(nullptr);
	free(area);
	free(buffer);
	return 0;
}
