// StringIdDictionary: texts paired with numbers, answered both ways.
//
// Texts are compared ignoring ASCII case (letters folded to lower case, as
// the C runtime's case-insensitive comparison does). The dictionary keeps its
// own copy of every text. Adding never checks for an existing text or number:
// callers that need unique texts look the text up first.
//
// An entry's index is its slot: the first entry added after construction or
// after RemoveAll is 0, the next 1, and so on; entries are never removed one
// at a time, so every index below Count() denotes an entry.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlsortedtree.h"

class StringIdDictionary
{
public:
	// The index of no entry (First past the end, Next after the last).
	static constexpr uint16 INVALID_INDEX = 0xFFFF;

	StringIdDictionary();
	~StringIdDictionary();
	StringIdDictionary(const StringIdDictionary &) = delete;
	StringIdDictionary &operator=(const StringIdDictionary &) = delete;

	// Adds (a copy of the text, number) as a new entry and returns its index.
	// A null text adds nothing and answers INVALID_INDEX.
	uint16 AddString(const char *text, int32 number);
	// The number of an entry with that text (case ignored); -1 for a null or
	// absent text. With several equal texts, the one the tree search meets
	// first answers.
	int32 IdOf(const char *text) const;
	// The text of the lowest-indexed entry with that number; null when none.
	const char *StringOf(int32 number) const;
	// The text / number of the entry at an index; null / 0 when the index
	// denotes no entry.
	const char *TextAt(uint16 index) const;
	int32 NumberAt(uint16 index) const;
	// Entries in text order: the first, and the one after an index
	// (INVALID_INDEX when there is none).
	uint16 First() const;
	uint16 Next(uint16 index) const;
	// Number of entries.
	int Count() const;
	// Frees every text and empties the dictionary; the node memory is kept
	// and the next entries take indices 0, 1, 2 ... again.
	void RemoveAll();

private:
	struct Entry
	{
		char *text;
		int32 number;
	};
	struct EntryLess
	{
		bool operator()(const Entry &a, const Entry &b) const;
	};
	bool DenotesEntry(uint16 index) const;

	typedef CUtlSortedTree<Entry, uint16, EntryLess> Dictionary_t;
	Dictionary_t *m_pDictionary;
};
