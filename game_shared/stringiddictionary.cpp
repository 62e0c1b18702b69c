// Texts paired with numbers in a case-insensitive tree.
#include "game_shared/stringiddictionary.h"

#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "tier1/utlmap.h"

// The tree orders the key pointers by the text they point to, through TextLess.
StringIdDictionary::StringIdDictionary() : m_pDictionary(new Dictionary_t(0, 0, TextLess))
{
}

StringIdDictionary::~StringIdDictionary()
{
	// The keys are heap copies made by AddString; they have to be freed while the tree can still
	// be walked.
	RemoveAll();
	delete m_pDictionary;
}

bool StringIdDictionary::TextLess(const char *const &a, const char *const &b)
{
	return V_CompareNoCaseCrt(a, b) < 0;
}

bool StringIdDictionary::DenotesEntry(uint16 index) const
{
	// No method removes a single entry, so no gaps open: with three entries, indices 0 to 2 are
	// valid.
	return index < m_pDictionary->Count();
}

uint16 StringIdDictionary::AddString(const char *text, int32 number)
{
	if (!text)
	{
		Assert(text);
		return INVALID_INDEX;
	}
	// The dictionary keeps its own copy, so the caller's text may go away after the call.
	char *copy = V_DuplicateN(text, V_StrLen(text));
	return m_pDictionary->Insert(copy, number);
}

int32 StringIdDictionary::IdOf(const char *text) const
{
	if (!text)
		return -1;
	const uint16 i = m_pDictionary->Find(text);
	// A stored number of -1 looks the same as an unknown text.
	return i != Dictionary_t::InvalidIndex() ? m_pDictionary->Element(i) : -1;
}

const char *StringIdDictionary::StringOf(int32 number) const
{
	// By slot, not by tree order: the earliest-added entry answers.
	const int count = m_pDictionary->Count();
	for (int i = 0; i < count; ++i)
	{
		if (m_pDictionary->Element(static_cast<uint16>(i)) == number)
			return m_pDictionary->Key(static_cast<uint16>(i));
	}
	return nullptr;
}

const char *StringIdDictionary::TextAt(uint16 index) const
{
	return DenotesEntry(index) ? m_pDictionary->Key(index) : nullptr;
}

int32 StringIdDictionary::NumberAt(uint16 index) const
{
	// 0 can also be a stored number; TextAt returning null tells a bad index apart.
	return DenotesEntry(index) ? m_pDictionary->Element(index) : 0;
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
	// Stepping follows the tree's links and compares no texts, so freed keys are not read.
	for (uint16 i = m_pDictionary->FirstInorder(); i != Dictionary_t::InvalidIndex(); i = m_pDictionary->NextInorder(i))
		delete[] m_pDictionary->Key(i);
	m_pDictionary->RemoveAll();
}
