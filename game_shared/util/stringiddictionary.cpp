// Texts paired with numbers in a case-insensitive tree.
#include "game_shared/util/stringiddictionary.h"

#include "tier0/dbg.h"
#include "tier1/strtools.h"

// Keeps the entries in one heap-allocated tree sorted by text, so a lookup by text descends the
// tree while a lookup by number scans the slots. The tree's entries hold bare pointers, so this
// code owns the text copies: AddString makes them, and RemoveAll, which the destructor also runs,
// frees them. Slots fill from 0 without gaps, and both the index check and the scan rely on that.
StringIdDictionary::StringIdDictionary() : m_pDictionary(new Dictionary_t(0, 0, EntryLess()))
{
}

StringIdDictionary::~StringIdDictionary()
{
	// Must come before the delete: the tree holds the only pointers to the texts.
	RemoveAll();
	delete m_pDictionary;
}

bool StringIdDictionary::EntryLess::operator()(const Entry &a, const Entry &b) const
{
	return V_CompareNoCaseCrt(a.text, b.text) < 0;
}

bool StringIdDictionary::DenotesEntry(uint16 index) const
{
	// With three entries, 2 passes while 3 and INVALID_INDEX fail.
	return index < m_pDictionary->Count();
}

uint16 StringIdDictionary::AddString(const char *text, int32 number)
{
	if (!text)
	{
		Assert(text);
		return INVALID_INDEX;
	}
	return m_pDictionary->Insert(Entry{V_DuplicateN(text, V_StrLen(text)), number});
}

int32 StringIdDictionary::IdOf(const char *text) const
{
	if (!text)
		return -1;
	// Down the tree with one comparison a step; the first equal node answers.
	uint16 i = m_pDictionary->Root();
	while (i != Dictionary_t::InvalidIndex())
	{
		// Must order texts exactly as EntryLess does, or the descent turns away from entries that
		// are present.
		const int order = V_CompareNoCaseCrt(text, m_pDictionary->Element(i).text);
		if (order == 0)
			return m_pDictionary->Element(i).number;
		i = order < 0 ? m_pDictionary->LeftChild(i) : m_pDictionary->RightChild(i);
	}
	// A stored number of -1 looks the same to the caller as an absent text.
	return -1;
}

const char *StringIdDictionary::StringOf(int32 number) const
{
	// By slot, not by tree order: the earliest-added entry answers.
	const int count = m_pDictionary->Count();
	for (int i = 0; i < count; ++i)
	{
		if (m_pDictionary->Element(static_cast<uint16>(i)).number == number)
			return m_pDictionary->Element(static_cast<uint16>(i)).text;
	}
	return nullptr;
}

const char *StringIdDictionary::TextAt(uint16 index) const
{
	return DenotesEntry(index) ? m_pDictionary->Element(index).text : nullptr;
}

int32 StringIdDictionary::NumberAt(uint16 index) const
{
	return DenotesEntry(index) ? m_pDictionary->Element(index).number : 0;
}

uint16 StringIdDictionary::First() const
{
	return m_pDictionary->FirstInorder();
}

uint16 StringIdDictionary::Next(uint16 index) const
{
	if (!DenotesEntry(index))
		return INVALID_INDEX;
	return m_pDictionary->NextInorder(index);
}

int StringIdDictionary::Count() const
{
	return m_pDictionary->Count();
}

void StringIdDictionary::RemoveAll()
{
	// Each step starts from a node whose text is already freed, so stepping must follow links and
	// never compare texts.
	for (uint16 i = m_pDictionary->FirstInorder(); i != Dictionary_t::InvalidIndex(); i = m_pDictionary->NextInorder(i))
		delete[] m_pDictionary->Element(i).text;
	m_pDictionary->RemoveAll();
}
