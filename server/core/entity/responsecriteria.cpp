#include "server/core/entity/responsecriteria.h"

#include <cstdlib>
#include <cstring>

#include "tier0/dbg.h"
#include "tier1/strtools.h"

// ---------------------------------------------------------------------------
// AI_ResponseCriteria

AI_ResponseCriteria::~AI_ResponseCriteria()
{
	for (int i = 0; i < m_Entries.Count(); i++)
		delete[] m_Entries[i].name;
	m_Entries.Purge();
}

int AI_ResponseCriteria::FindCriterion(const char *name) const
{
	if (!name)
		return -1;
	int low = 0;
	int high = m_Entries.Count() - 1;
	while (low <= high)
	{
		const int middle = (low + high) / 2;
		const int order = V_CompareNoCase(name, m_Entries[middle].name);
		if (order == 0)
			return middle;
		if (order < 0)
			high = middle - 1;
		else
			low = middle + 1;
	}
	return -1;
}

void AI_ResponseCriteria::SetCriterion(const char *name, const char *value, float weight)
{
	if (!name)
		return;
	int index = FindCriterion(name);
	if (index == -1)
	{
		index = 0;
		while (index < m_Entries.Count() && V_CompareNoCase(m_Entries[index].name, name) < 0)
			index++;
		CriterionEntry entry;
		entry.name = V_DuplicateN(name, -1);
		entry.value[0] = '\0';
		entry.weight = 0.0f;
		m_Entries.InsertAt(index, entry);
	}
	V_CopyString(m_Entries[index].value, value ? value : "", sizeof(m_Entries[index].value));
	m_Entries[index].weight = weight;
}

const char *AI_ResponseCriteria::GetName(int index) const
{
	static char s_Name[128];
	if (index < 0 || index >= m_Entries.Count())
		return "";
	V_CopyString(s_Name, m_Entries[index].name, sizeof(s_Name));
	return s_Name;
}

const char *AI_ResponseCriteria::GetValue(int index) const
{
	if (index < 0 || index >= m_Entries.Count())
		return "";
	return m_Entries[index].value;
}

float AI_ResponseCriteria::GetWeight(int index) const
{
	if (index < 0 || index >= m_Entries.Count())
		return 1.0f;
	return m_Entries[index].weight;
}

// ---------------------------------------------------------------------------
// AI_Response

void AI_Response::Init(ResponseType_t type, const char *responseName, const AI_ResponseParams &params)
{
	m_Type = static_cast<uint8>(type);
	V_CopyString(m_szResponseName, responseName ? responseName : "", sizeof(m_szResponseName));
	m_Params = params;
}

int AI_Response::GetSoundLevel() const
{
	return (m_Params.flags & AI_RESPONSE_PARAM_SOUNDLEVEL) ? m_Params.soundlevel : 80;
}

// ---------------------------------------------------------------------------
// Context lists

namespace
{
// Copies the characters [begin, end) into the buffer, cut to its size.
void CopyRange(char *buffer, int size, const char *begin, const char *end)
{
	if (!buffer || size <= 0)
		return;
	int length = static_cast<int>(end - begin);
	if (length > size - 1)
		length = size - 1;
	if (length > 0)
		memcpy(buffer, begin, static_cast<size_t>(length));
	buffer[length > 0 ? length : 0] = '\0';
}
} // namespace

const char *SplitContext(const char *contextList, char *name, int nameSize, char *value, int valueSize,
	float *expiry)
{
	if (!contextList)
		return nullptr;
	const char *colon = strchr(contextList, ':');
	if (!colon)
	{
		DevMsg("SplitContext:  warning, ignoring context '%s', missing colon separator!\n", contextList);
		return nullptr;
	}
	CopyRange(name, nameSize, contextList, colon);

	const char *end = strchr(colon + 1, ',');
	if (!end)
		end = colon + 1 + strlen(colon + 1);

	const char *second = static_cast<const char *>(memchr(colon + 1, ':', static_cast<size_t>(end - (colon + 1))));
	float seconds = 0.0f;
	if (second)
	{
		char number[64];
		CopyRange(number, sizeof(number), second + 1, end);
		seconds = static_cast<float>(atof(number));
		CopyRange(value, valueSize, colon + 1, second);
	}
	else
	{
		CopyRange(value, valueSize, colon + 1, end);
	}
	if (expiry)
		*expiry = seconds;

	return *end == ',' ? end + 1 : nullptr;
}
