/*
 * Stores and looks up the facts of a response query, holds the response that comes back, and cuts
 * context lists into entries. The criteria set keeps two arrays in step: entries sorted by name,
 * and a pool of 8-byte words with each entry's folded and original name. Setting, finding and
 * removing a criterion share one binary search, which relies on the sort order and on correct pool
 * offsets. A response owns heap copies of its criteria and context, and flag bits in its
 * parameters decide whether a getter uses the stored value or a default.
 */
#include "server/core/entity/responsecriteria.h"

#include <cstdlib>
#include <cstring>

#include "tier0/dbg.h"
#include "tier1/halffloat.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// ---------------------------------------------------------------------------
// AI_ResponseCriteria

// A name as the set orders it: its letters a-z folded to upper case, as
// V_CompareNoCase folds them, at most that comparison's 99999 characters,
// zero-padded to whole 8-byte words. Two folded names compare word by word
// as big-endian numbers in the order V_CompareNoCase gives the names, and
// equal words mean equal names: the shorter name's last word holds its
// terminator, which a longer name has a letter in place of.
class AI_ResponseCriteria::CFoldedName
{
public:
	static constexpr size_t MAX_COMPARED = 99999;

	explicit CFoldedName(const char *name)
	{
		const size_t length = strnlen(name, MAX_COMPARED);
		// There is room for at least one zero byte after the name: 7 characters take 1 word, 8
		// take 2.
		m_nWords = static_cast<int>(length / 8 + 1);
		// Names of up to 127 characters fit the 16 inline words and need no allocation.
		m_pWords = m_nWords <= INLINE_WORDS ? m_Inline : new uint64[m_nWords];
		Fold(name, length, m_pWords, m_nWords);
	}
	~CFoldedName()
	{
		if (m_pWords != m_Inline)
			delete[] m_pWords;
	}
	// A member-wise copy would point into the other object's inline words or free the same heap
	// words twice.
	CFoldedName(const CFoldedName &) = delete;
	CFoldedName &operator=(const CFoldedName &) = delete;

	const uint64 *Words() const { return m_pWords; }
	int WordCount() const { return m_nWords; }

	// Writes the folded words of the length's characters.
	static void Fold(const char *name, size_t length, uint64 *words, int count)
	{
		words[count - 1] = 0;
		unsigned char *bytes = reinterpret_cast<unsigned char *>(words);
		for (size_t i = 0; i < length; i++)
		{
			const unsigned char c = static_cast<unsigned char>(name[i]);
			bytes[i] = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
		}
		for (size_t i = length; i < static_cast<size_t>(count) * 8; i++)
			bytes[i] = 0;
	}

	// <0, 0 or >0 as the names order.
	static int Compare(const uint64 *a, int aWords, const uint64 *b, int bWords)
	{
		const int words = aWords < bWords ? aWords : bWords;
		for (int i = 0; i < words; i++)
		{
			// On a little-endian machine the swap makes the first character the most significant
			// byte. "AB" then starts 0x4142 and "B" starts 0x4200, so "AB" orders first.
			if (a[i] != b[i])
				return __builtin_bswap64(a[i]) < __builtin_bswap64(b[i]) ? -1 : 1;
		}
		return 0;
	}

private:
	static constexpr int INLINE_WORDS = 16;
	uint64 m_Inline[INLINE_WORDS];
	uint64 *m_pWords;
	int m_nWords;
};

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
	// Entries refer to their names by offset, not by pointer, so both arrays can be copied as they
	// stand.
	m_Entries.CopyArray(other.m_Entries.Base(), other.m_Entries.Count());
	m_Names.CopyArray(other.m_Names.Base(), other.m_Names.Count());
	return *this;
}

void AI_ResponseCriteria::Clear()
{
	m_Entries.Purge();
	m_Names.Purge();
}

const char *AI_ResponseCriteria::NameText(const CriterionEntry &entry) const
{
	// The result points into the pool and holds only until the pool next changes.
	return reinterpret_cast<const char *>(m_Names.Base() + entry.name + entry.foldedWords);
}

// The name's place lies within low to high throughout. Without a match, low ends at the first
// entry that orders after the name, which is 0 for an empty set and the count when the name orders
// last.
int AI_ResponseCriteria::Search(const CFoldedName &name, bool &found) const
{
	int low = 0;
	int high = m_Entries.Count();
	const uint64 *names = m_Names.Base();
	while (low < high)
	{
		const int middle = (low + high) / 2;
		const CriterionEntry &entry = m_Entries[middle];
		const int order =
			CFoldedName::Compare(name.Words(), name.WordCount(), names + entry.name, entry.foldedWords);
		if (order == 0)
		{
			found = true;
			return middle;
		}
		if (order < 0)
			high = middle;
		else
			low = middle + 1;
	}
	found = false;
	return low;
}

void AI_ResponseCriteria::RemoveCriterion(const char *name)
{
	const int index = FindCriterion(name);
	if (index == -1)
		return;
	// The name's record leaves the pool and the records after it move down.
	const CriterionEntry &removed = m_Entries[index];
	// The offset and size must be read before anything is removed, because the reference and the
	// name text point into the two arrays about to shift.
	const int first = removed.name;
	// A name of 10 characters has 2 folded words and 2 text words, so 4 words leave the pool.
	const int words = removed.foldedWords + static_cast<int>(strlen(NameText(removed)) / 8 + 1);
	m_Names.RemoveMultiple(first, words);
	m_Entries.Remove(index);
	// The pool is in order of insertion, not of name, so entries on either side of the removed
	// index may need the shift. With records at 0, 2 and 6, removing the 4 words at 2 moves the
	// last record to 2.
	for (int i = 0; i < m_Entries.Count(); i++)
	{
		if (m_Entries[i].name > first)
			m_Entries[i].name -= words;
	}
}

void AI_ResponseCriteria::Describe() const
{
	for (int i = 0; i < m_Entries.Count(); i++)
	{
		const CriterionEntry &entry = m_Entries[i];
		if (entry.weight == 1.0f)
			DevMsg("  %20s = '%s'\n", NameText(entry), entry.value);
		else
			DevMsg("  %20s = '%s' (weight %f)\n", NameText(entry), entry.value, static_cast<double>(entry.weight));
	}
}

int AI_ResponseCriteria::FindCriterion(const char *name) const
{
	if (!name || m_Entries.Count() == 0)
		return -1;
	const CFoldedName folded(name);
	bool found = false;
	const int index = Search(folded, found);
	return found ? index : -1;
}

void AI_ResponseCriteria::SetCriterion(const char *name, const char *value, float weight)
{
	if (!name)
		return;
	const CFoldedName folded(name);
	bool found = false;
	int index = Search(folded, found);
	if (!found)
	{
		// A set is usually filled with a few dozen facts: room for them from
		// the first one.
		if (m_Entries.NumAllocated() == 0)
		{
			m_Entries.EnsureCapacity(32);
			m_Names.EnsureCapacity(128);
		}
		CriterionEntry entry;
		// The record goes to the end of the pool wherever the entry lands in name order, so
		// existing offsets stay valid.
		entry.name = m_Names.Count();
		entry.foldedWords = folded.WordCount();
		entry.value[0] = '\0';
		entry.weight = 0.0f;
		const size_t length = strlen(name);
		const int textWords = static_cast<int>(length / 8 + 1);
		m_Names.AddMultipleToTail(folded.WordCount() + textWords, nullptr);
		// The address is taken only after the pool has grown, since growing can move it.
		uint64 *record = m_Names.Base() + entry.name;
		memcpy(record, folded.Words(), static_cast<size_t>(folded.WordCount()) * sizeof(uint64));
		memcpy(record + folded.WordCount(), name, length);
		// Fills the last word with zeros, at least one of them, which ends the text: a name of 5
		// characters gets 3.
		memset(reinterpret_cast<char *>(record + folded.WordCount()) + length, 0,
			static_cast<size_t>(textWords) * 8 - length);
		// Inserting at the place Search returned keeps the entries sorted.
		index = m_Entries.InsertAt(index, entry);
	}
	// Reached for new and existing entries alike; an existing one keeps its name record untouched.
	V_CopyString(m_Entries[index].value, value ? value : "", sizeof(m_Entries[index].value));
	m_Entries[index].weight = weight;
}

const char *AI_ResponseCriteria::GetName(int index) const
{
	static char s_Name[128];
	if (index < 0 || index >= m_Entries.Count())
		return "";
	// The name is cut to 127 characters here, while the set itself keeps all of it.
	V_CopyString(s_Name, NameText(m_Entries[index]), sizeof(s_Name));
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
	// Half floats carry about three significant decimal digits, so a time may read back slightly
	// changed: 0.1 becomes about 0.09998.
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
	// A zero range draws no random number and so leaves the random sequence where it was.
	return spread == 0.0f ? GetStart() : GetStart() + RandomFloat(0.0f, spread);
}

// Each interval is saved as a single 32-bit field, so start and range must remain two adjacent
// 16-bit members in this order.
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
	// Without this test, assigning a response to itself would delete its criteria.
	if (this == &other)
		return *this;
	// The copy constructor comes through here too; the member initializers have made the pointers
	// null by then, so nothing is freed.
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
	// Because a missing rule is stored as the text "NULL", Describe prints a rule part for it as
	// well.
	V_CopyString(m_szMatchingRule, matchingRule ? matchingRule : "NULL", sizeof(m_szMatchingRule));
	m_Params = params;
	SetContext(context);
}

void AI_Response::SetContext(const char *context)
{
	// Handing a response its own context back must not free the text before it is copied. The test
	// also covers null replacing null.
	if (context == m_szContext)
		return;
	delete[] m_szContext;
	m_szContext = context ? V_DuplicateN(context, -1) : nullptr;
}

const char *AI_Response::TypeName(int type)
{
	// The names are indexed by ResponseType value, so their order must follow that enumeration,
	// and a new kind needs its name here.
	static const char *const s_Names[NUM_RESPONSES] = {"RESPONSE_NONE", "RESPONSE_SPEAK", "RESPONSE_SENTENCE",
		"RESPONSE_SCENE", "RESPONSE_RESPONSE", "RESPONSE_PRINT"};
	if (type < 0 || type >= NUM_RESPONSES)
		return "???AI_Response bogus index";
	return s_Names[type];
}

int AI_Response::GetSoundLevel() const
{
	// The flag decides, not the value: a stored level of 0 with the flag set is returned as 0.
	return (m_Params.flags & PARAM_SOUNDLEVEL) ? m_Params.soundlevel : 80;
}

int AI_Response::GetOdds() const
{
	return (m_Params.flags & PARAM_ODDS) ? m_Params.odds : 100;
}

float AI_Response::GetDelay() const
{
	// Two calls can give different times, so a caller that needs one delay in several places must
	// keep the result.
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
	// A response made by copying or assignment has no criteria, so this part is left out for it.
	if (m_pCriteria)
	{
		DevMsg("Search criteria:\n");
		m_pCriteria->Describe();
	}
	if (m_szMatchingRule[0])
		DevMsg("Matched rule '%s', ", m_szMatchingRule);
	if (m_szContext)
		DevMsg("Contexts to set '%s', ", m_szContext);
	// The parts before this print no line end; this one closes the line.
	DevMsg("response %s = '%s'\n", TypeName(m_Type), m_szResponseName);
}

// ---------------------------------------------------------------------------
// Context lists

namespace
{
// Copies the characters [begin, end) into the buffer, cut to its size.
void CopyRange(char *buffer, int size, const char *begin, const char *end)
{
	// A null buffer is skipped, so a caller can leave out a part it does not want.
	if (!buffer || size <= 0)
		return;
	int length = static_cast<int>(end - begin);
	// One place is kept for the terminator: "health" into a buffer of 4 gives "hea".
	if (length > size - 1)
		length = size - 1;
	if (length > 0)
		memcpy(buffer, begin, static_cast<size_t>(length));
	buffer[length > 0 ? length : 0] = '\0';
}
} // namespace

// To walk a whole list, call again with the returned pointer until it is null. A list without a
// colon also returns null, but leaves name, value and expiry unwritten.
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
	// The last entry has no comma and ends at the list's terminator.
	if (!end)
		end = colon + 1 + strlen(colon + 1);

	// The search stops at the entry's end so that a later entry's colon is not taken for this
	// one's. For "a:1,b:2:5" the first call gives "a", "1" and 0 seconds and returns "b:2:5"; the
	// second gives "b", "2" and 5 seconds.
	const char *second = static_cast<const char *>(memchr(colon + 1, ':', static_cast<size_t>(end - (colon + 1))));
	float seconds = 0.0f;
	if (second)
	{
		char number[64];
		CopyRange(number, sizeof(number), second + 1, end);
		// Text that does not start with a number counts as 0 seconds, the same as an entry without
		// a time.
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
