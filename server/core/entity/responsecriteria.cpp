#include "server/core/entity/responsecriteria.h"

#include <cstdlib>
#include <cstring>

#include "tier0/dbg.h"
#include "tier1/halffloat.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// ---------------------------------------------------------------------------
// AI_ResponseCriteria

AI_ResponseCriteria::~AI_ResponseCriteria()
{
	Clear();
}

AI_ResponseCriteria::AI_ResponseCriteria(const AI_ResponseCriteria &other)
{
	*this = other;
}

AI_ResponseCriteria &AI_ResponseCriteria::operator=(const AI_ResponseCriteria &other)
{
	if (this == &other)
		return *this;
	Clear();
	for (int i = 0; i < other.m_Entries.Count(); i++)
	{
		CriterionEntry entry = other.m_Entries[i];
		entry.name = V_DuplicateN(other.m_Entries[i].name, -1);
		m_Entries.AddToTail(entry);
	}
	return *this;
}

void AI_ResponseCriteria::Clear()
{
	for (int i = 0; i < m_Entries.Count(); i++)
		delete[] m_Entries[i].name;
	m_Entries.Purge();
}

void AI_ResponseCriteria::RemoveCriterion(const char *name)
{
	const int index = FindCriterion(name);
	if (index == -1)
		return;
	delete[] m_Entries[index].name;
	m_Entries.Remove(index);
}

void AI_ResponseCriteria::Describe() const
{
	for (int i = 0; i < m_Entries.Count(); i++)
	{
		const CriterionEntry &entry = m_Entries[i];
		if (entry.weight == 1.0f)
			DevMsg("  %20s = '%s'\n", entry.name, entry.value);
		else
			DevMsg("  %20s = '%s' (weight %f)\n", entry.name, entry.value, static_cast<double>(entry.weight));
	}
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
// Intervals and parameters

void ResponseInterval::Set(float startSeconds, float rangeSeconds)
{
	start = FloatToHalf(startSeconds);
	range = FloatToHalf(rangeSeconds);
}

float ResponseInterval::GetStart() const
{
	return HalfToFloat(start);
}

float ResponseInterval::GetRange() const
{
	return HalfToFloat(range);
}

float ResponseInterval::Random() const
{
	const float spread = GetRange();
	return spread == 0.0f ? GetStart() : GetStart() + RandomFloat(0.0f, spread);
}

BEGIN_SIMPLE_DATADESC(AI_ResponseParams)
	DEFINE_FIELD(flags, FIELD_CHARACTER),
	DEFINE_FIELD(odds, FIELD_SHORT),
	DEFINE_FIELD(soundlevel, FIELD_CHARACTER),
	DEFINE_FIELD(delay, FIELD_INTEGER),
	DEFINE_FIELD(respeakdelay, FIELD_INTEGER),
END_DATADESC()

// ---------------------------------------------------------------------------
// AI_Response

BEGIN_SIMPLE_DATADESC(AI_Response)
	DEFINE_FIELD(m_Type, FIELD_CHARACTER),
	DEFINE_ARRAY(m_szResponseName, FIELD_CHARACTER, AI_Response::MAX_NAME_LENGTH + 1),
	DEFINE_ARRAY(m_szMatchingRule, FIELD_CHARACTER, AI_Response::MAX_NAME_LENGTH + 1),
	DEFINE_EMBEDDED(m_Params),
END_DATADESC()

AI_Response::AI_Response(const AI_Response &other)
{
	*this = other;
}

AI_Response &AI_Response::operator=(const AI_Response &other)
{
	if (this == &other)
		return *this;
	delete m_pCriteria;
	m_pCriteria = nullptr;
	m_Type = other.m_Type;
	V_CopyString(m_szResponseName, other.m_szResponseName, sizeof(m_szResponseName));
	V_CopyString(m_szMatchingRule, other.m_szMatchingRule, sizeof(m_szMatchingRule));
	m_Params = other.m_Params;
	SetContext(other.m_szContext);
	return *this;
}

AI_Response::~AI_Response()
{
	delete m_pCriteria;
	delete[] m_szContext;
}

void AI_Response::Init(ResponseType type, const char *responseName, const AI_ResponseCriteria *criteria,
	const AI_ResponseParams &params, const char *matchingRule, const char *context)
{
	m_Type = static_cast<uint8>(type);
	V_CopyString(m_szResponseName, responseName ? responseName : "", sizeof(m_szResponseName));
	delete m_pCriteria;
	m_pCriteria = criteria ? new AI_ResponseCriteria(*criteria) : nullptr;
	V_CopyString(m_szMatchingRule, matchingRule ? matchingRule : "NULL", sizeof(m_szMatchingRule));
	m_Params = params;
	SetContext(context);
}

void AI_Response::SetContext(const char *context)
{
	if (context == m_szContext)
		return;
	delete[] m_szContext;
	m_szContext = context ? V_DuplicateN(context, -1) : nullptr;
}

const char *AI_Response::TypeName(int type)
{
	static const char *const s_Names[NUM_RESPONSES] = {"RESPONSE_NONE", "RESPONSE_SPEAK", "RESPONSE_SENTENCE",
		"RESPONSE_SCENE", "RESPONSE_RESPONSE", "RESPONSE_PRINT"};
	if (type < 0 || type >= NUM_RESPONSES)
		return "???AI_Response bogus index";
	return s_Names[type];
}

int AI_Response::GetSoundLevel() const
{
	return (m_Params.flags & PARAM_SOUNDLEVEL) ? m_Params.soundlevel : 80;
}

int AI_Response::GetOdds() const
{
	return (m_Params.flags & PARAM_ODDS) ? m_Params.odds : 100;
}

float AI_Response::GetDelay() const
{
	return (m_Params.flags & PARAM_DELAY) ? m_Params.delay.Random() : 0.0f;
}

float AI_Response::GetRespeakDelay() const
{
	return (m_Params.flags & PARAM_RESPEAKDELAY) ? m_Params.respeakdelay.Random() : 0.0f;
}

float AI_Response::GetWeaponDelay() const
{
	return (m_Params.flags & PARAM_WEAPONDELAY) ? m_Params.weapondelay.Random() : 0.0f;
}

void AI_Response::Describe() const
{
	if (m_pCriteria)
	{
		DevMsg("Search criteria:\n");
		m_pCriteria->Describe();
	}
	if (m_szMatchingRule[0])
		DevMsg("Matched rule '%s', ", m_szMatchingRule);
	if (m_szContext)
		DevMsg("Contexts to set '%s', ", m_szContext);
	DevMsg("response %s = '%s'\n", TypeName(m_Type), m_szResponseName);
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
