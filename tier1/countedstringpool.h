// CCountedStringPool: reference-counted unique texts addressed by 16-bit
// handles, and the file-name handles built on the library-wide pool.
//
// Texts are matched ignoring ASCII case; the first form added is kept. Each
// text lives in an element of one array, chained into one of 1024 hash
// buckets. Element 0 is never used, so handle 0 means no text. A reference
// count of 255 is permanent: it is neither raised nor lowered, and the text
// stays until FreeAll.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlvector.h"

class CCountedStringPool
{
public:
	enum
	{
		HASH_TABLE_SIZE = 1024,
		// Handles are 16-bit and 0 is none: elements 1 to 0xFFFF hold texts.
		MAX_ELEMENTS = 0x10000,
		PERMANENT_REFERENCE = 255
	};

	struct hash_item_t
	{
		char *pString; // heap copy, null for a free element
		uint16 nNextElement; // next element of the bucket (or of the free list); 0 ends
		uint8 nReferenceCount;
	};

	CCountedStringPool();
	virtual ~CCountedStringPool();
	CCountedStringPool(const CCountedStringPool &) = delete;
	CCountedStringPool &operator=(const CCountedStringPool &) = delete;

	// Frees every text and leaves only the empty element 0.
	void FreeAll();

	// The pooled text / its handle, without counting; null / 0 when absent.
	char *FindText(const char *text);
	uint16 FindHandle(const char *text);

	// Adds a reference to the text, adding the text when absent; null / 0
	// for a null text. Running out of handles is fatal.
	uint16 AddRef(const char *text);
	char *AddRefText(const char *text);

	// Drops a reference; the text is freed when none is left.
	void Release(const char *text);

	// The text of a handle (null for 0 or a free element).
	char *HandleToText(uint16 handle);

	// Elements, for listing: every element from 0, texts or not.
	int ElementCount() const { return m_Elements.Count(); }
	const hash_item_t &Element(int i) const { return m_Elements[i]; }

protected:
	uint16 FindElement(const char *text, uint16 bucket) const;
	static uint16 BucketOf(const char *text);

	CUtlVector<uint16> m_HashTable;
	CUtlVector<hash_item_t> m_Elements;
	uint16 m_FreeListStart;
};

// The library-wide pool (built at load, destroyed at unload); it holds the
// parts of file-name handles. The console command "dumpcountedstrings" lists it.
extern CCountedStringPool g_CountedStringPool;

// A normalised path as two handles of the library-wide pool: directory part
// (up to and including the last backslash) in the low 16 bits, file part in
// the high 16 bits. 0 means none.
typedef uint32 FileNameHandle;

// Lower-cases the path, turns '/' into '\\', splits it after its last
// backslash and adds both parts; 0 for a null path. Paths longer than 259
// characters are cut.
FileNameHandle FileNameTable_FindOrAdd(const char *path);
// The same split, found without adding; 0 unless both parts are pooled.
FileNameHandle FileNameTable_Find(const char *path);
// Directory and file text, cut to the buffer's size; false (and the empty
// text) when either part has no text.
bool FileNameTable_GetText(FileNameHandle handle, char *buffer, int size);
