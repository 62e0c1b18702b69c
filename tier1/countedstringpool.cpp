// Reference-counted string pool, file-name handles and "dumpcountedstrings".
#include "tier1/countedstringpool.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/generichash.h"
#include "tier1/strtools.h"
#include "tier1/asciichars.h"

// Stores each distinct text once in an array of elements and hands out the element's index as its
// handle. BucketOf picks a chain, FindElement walks it, and AddRef either raises the count of a
// match or fills an element, taking a freed one before growing the array. Release undoes this and
// puts the element on a free list that shares nNextElement with the chains, so an element is on
// one or the other. The FileNameTable functions split a path and pack the handles of its two parts
// into one 32-bit value.
CCountedStringPool::CCountedStringPool() : m_FreeListStart(0)
{
	m_HashTable.SetCount(HASH_TABLE_SIZE);
	for (int i = 0; i < HASH_TABLE_SIZE; ++i)
		m_HashTable[i] = 0;

	// Takes up index 0 before any text is added, so 0 can mean both no handle and end of chain.
	const int zero = m_Elements.AddToTail();
	m_Elements[zero].pString = nullptr;
	m_Elements[zero].nNextElement = 0;
	m_Elements[zero].nReferenceCount = 0;
}

CCountedStringPool::~CCountedStringPool()
{
	FreeAll();
}

// Every handle and text pointer given out before becomes invalid, and later texts get the same
// indexes again.
void CCountedStringPool::FreeAll()
{
	for (int i = 0; i < m_HashTable.Count(); ++i)
		m_HashTable[i] = 0;
	m_FreeListStart = 0;

	// Free elements hold null here, which delete[] accepts.
	for (int i = 1; i < m_Elements.Count(); ++i)
		delete[] m_Elements[i].pString;
	m_Elements.SetCount(1);
	m_Elements[0].pString = nullptr;
	m_Elements[0].nNextElement = 0;
	m_Elements[0].nReferenceCount = 0;
}

uint16 CCountedStringPool::BucketOf(const char *text)
{
	// The mask works because the table size is a power of two: 0x1234 & 0x3FF is bucket 0x234. The
	// hash must ignore case just as the comparison does, or two spellings of one text could land
	// in different buckets.
	return static_cast<uint16>(Hash16_TextNoCase(text) & (HASH_TABLE_SIZE - 1));
}

uint16 CCountedStringPool::FindElement(const char *text, uint16 bucket) const
{
	for (uint16 i = m_HashTable[bucket]; i != 0; i = m_Elements[i].nNextElement)
	{
		if (V_AsciiCaseCompare(m_Elements[i].pString, text) == 0)
			return i;
	}
	return 0;
}

uint16 CCountedStringPool::FindHandle(const char *text)
{
	if (!text)
		return 0;
	return FindElement(text, BucketOf(text));
}

char *CCountedStringPool::FindText(const char *text)
{
	// An absent text gives handle 0, and element 0 holds a null text.
	return HandleToText(FindHandle(text));
}

uint16 CCountedStringPool::AddRef(const char *text)
{
	if (!text)
		return 0;

	const uint16 bucket = BucketOf(text);
	const uint16 found = FindElement(text, bucket);
	if (found)
	{
		hash_item_t &item = m_Elements[found];
		// The count sticks once it reaches 255: the step from 254 makes the text permanent, and a
		// uint8 never wraps to 0.
		if (item.nReferenceCount != PERMANENT_REFERENCE)
			++item.nReferenceCount;
		return found;
	}

	uint16 index;
	if (m_FreeListStart)
	{
		index = m_FreeListStart;
		// Must be read before the element joins a bucket, which overwrites nNextElement.
		m_FreeListStart = m_Elements[index].nNextElement;
	}
	else
	{
		// One more element would need handle 0x10000, which wraps to 0 (no
		// text) and would hand out element 0. Handles are stored by callers
		// and compared for identity, so no substitute handle is safe.
		if (m_Elements.Count() >= MAX_ELEMENTS)
			Error("CCountedStringPool overflow!\n");
		index = static_cast<uint16>(m_Elements.AddToTail());
	}

	const size_t len = strlen(text) + 1;
	// Taken only after AddToTail, which may move the array.
	hash_item_t &item = m_Elements[index];
	item.pString = new char[len];
	memcpy(item.pString, text, len);
	item.nReferenceCount = 1;
	item.nNextElement = m_HashTable[bucket];
	m_HashTable[bucket] = index;
	return index;
}

char *CCountedStringPool::AddRefText(const char *text)
{
	return HandleToText(AddRef(text));
}

void CCountedStringPool::Release(const char *text)
{
	if (!text)
		return;

	const uint16 bucket = BucketOf(text);
	// The chains are singly linked, so the walk remembers the element before the match for
	// unlinking; 0 means the match is the bucket's head.
	uint16 prev = 0;
	uint16 i = m_HashTable[bucket];
	while (i != 0 && V_AsciiCaseCompare(m_Elements[i].pString, text) != 0)
	{
		prev = i;
		i = m_Elements[i].nNextElement;
	}
	if (i == 0)
		return;

	hash_item_t &item = m_Elements[i];
	if (item.nReferenceCount == PERMANENT_REFERENCE)
		return;
	if (--item.nReferenceCount != 0)
		return;

	if (prev)
		m_Elements[prev].nNextElement = item.nNextElement;
	else
		m_HashTable[bucket] = item.nNextElement;

	// The caller may have passed the pooled text itself, so text must not be read from here on.
	delete[] item.pString;
	item.pString = nullptr;
	// The freed element goes to the front of the free list, so the next new text reuses its index.
	// A handle kept past the last Release would then name that other text.
	item.nNextElement = m_FreeListStart;
	m_FreeListStart = i;
}

char *CCountedStringPool::HandleToText(uint16 handle)
{
	if (handle >= m_Elements.Count())
	{
		AssertMsg(false, "CCountedStringPool::HandleToText of an unknown handle");
		return nullptr;
	}
	return m_Elements[handle].pString;
}

// ---------------------------------------------------------------------------
// The library-wide pool and file names

CCountedStringPool g_CountedStringPool;

namespace
{
// Normalises the path into buffer and points at its directory and file
// parts; the directory part is terminated in place (it is copied with its
// separator into dir).
bool SplitFileName(const char *path, char (&buffer)[MAX_PATH], char (&dir)[MAX_PATH], const char *&file)
{
	if (!path)
		return false;
	// Cuts a long path to MAX_PATH - 1 characters, so the directory part with its terminator also
	// fits dir.
	snprintf(buffer, sizeof(buffer), "%s", path);
	for (char *c = buffer; *c; ++c)
	{
		if (*c == '/')
			*c = '\\';
		else
			*c = static_cast<char>(V_AsciiToLower(static_cast<unsigned char>(*c)));
	}

	const char *sep = strrchr(buffer, '\\');
	if (sep)
	{
		// The + 1 keeps the separator, so joining both parts restores the path: "Models/Box.mdl"
		// gives "models\" and "box.mdl".
		const size_t dirLen = static_cast<size_t>(sep - buffer) + 1;
		memcpy(dir, buffer, dirLen);
		dir[dirLen] = '\0';
		file = sep + 1;
	}
	else
	{
		// The empty directory is pooled like any text and gets a handle other than 0.
		dir[0] = '\0';
		file = buffer;
	}
	return true;
}

FileNameHandle MakeFileNameHandle(uint16 dir, uint16 file)
{
	// Directory 3 and file 5 give 0x00050003. Widening comes first so the shift keeps all 16 bits.
	return static_cast<FileNameHandle>(dir) | (static_cast<FileNameHandle>(file) << 16);
}
} // namespace

// Each call adds a reference to both parts, also for a path already known.
FileNameHandle FileNameTable_FindOrAdd(const char *path)
{
	char buffer[MAX_PATH], dir[MAX_PATH];
	const char *file;
	if (!SplitFileName(path, buffer, dir, file))
		return 0;
	return MakeFileNameHandle(g_CountedStringPool.AddRef(dir), g_CountedStringPool.AddRef(file));
}

FileNameHandle FileNameTable_Find(const char *path)
{
	char buffer[MAX_PATH], dir[MAX_PATH];
	const char *file;
	if (!SplitFileName(path, buffer, dir, file))
		return 0;
	const uint16 dirHandle = g_CountedStringPool.FindHandle(dir);
	const uint16 fileHandle = g_CountedStringPool.FindHandle(file);
	if (!dirHandle || !fileHandle)
		return 0;
	return MakeFileNameHandle(dirHandle, fileHandle);
}

// A null buffer or a size of 0 only tests the handle. The result is also true when the text was
// cut.
bool FileNameTable_GetText(FileNameHandle handle, char *buffer, int size)
{
	const char *dir = g_CountedStringPool.HandleToText(static_cast<uint16>(handle & 0xFFFF));
	const char *file = g_CountedStringPool.HandleToText(static_cast<uint16>(handle >> 16));
	if (!dir || !file)
	{
		if (buffer && size > 0)
			buffer[0] = '\0';
		return false;
	}
	if (buffer && size > 0)
		snprintf(buffer, static_cast<size_t>(size), "%s%s", dir, file);
	return true;
}

// ---------------------------------------------------------------------------
// "dumpcountedstrings"

static void DumpCountedStrings_f()
{
	const int count = g_CountedStringPool.ElementCount();
	for (int i = 0; i < count; ++i)
	{
		// Walks by index rather than by bucket, so element 0 and freed elements show up as EMPTY.
		const CCountedStringPool::hash_item_t &item = g_CountedStringPool.Element(i);
		if (item.pString)
			Msg("String %d: ref:%d %s", i, item.nReferenceCount, item.pString);
		else
			Msg("EMPTY - ok for slot zero only!");
	}
	Msg("\n%d total counted strings.", count);
}

static ConCommand dumpcountedstrings("dumpcountedstrings", DumpCountedStrings_f, "Tests the class CStringPool", 0);
