// KeyValues: a tree of named values, read from and written to key-value text
// files and a compact binary form.
//
// One KeyValues object is one key. A key without a value (type TYPE_NONE) is a
// block of sub-keys. Key names are symbols of vstdlib's key-value system,
// which also provides the memory of every key; values live on the heap.
//
// Text form:
//     "name"
//     {
//         "key"       "value"
//         "block"     { ... }
//     }
// Tokens are bare words or quoted texts; "//" starts a comment at the start
// of a token; with escapes on, quoted text uses C-style backslash escapes.
// "#include" at the top level of a file appends the keys of another file
// (relative to the including file) after the file's own keys.
//
// The text reader keeps its state in statics (token buffer, error stack): it
// is not re-entrant and must be used from one thread at a time.
#pragma once

#include <cstddef>

#include "tier0/platform.h"
#include "tier1/color.h"
#include "tier1/utlvector.h"
#include "vstdlib/ikeyvaluessystem.h"

class CUtlByteBuffer;
class CKeyValuesTokenReader;
// The engine's file system (engine/ifilesystem.h).
class IFileSystem;

class KeyValues
{
public:
	// Value types; the numbers are part of the binary form.
	enum types_t
	{
		TYPE_NONE = 0, // no value: a block of sub-keys
		TYPE_STRING, // text
		TYPE_INT, // 32-bit integer
		TYPE_FLOAT, // 32-bit float
		TYPE_PTR, // pointer (never written to text)
		TYPE_WSTRING, // wide (UTF-16) text
		TYPE_COLOR, // four colour bytes
		TYPE_UINT64, // 64-bit integer
		TYPE_NUMTYPES, // in the binary form: the end of a level
	};

	// Deepest nesting of blocks that the text and binary readers accept; a
	// deeper input is reported and its reading stops.
	static constexpr int MAX_NESTING_DEPTH = 256;
	// Deepest nesting of "#include" files; a deeper include (a cycle) is
	// reported and skipped.
	static constexpr int MAX_INCLUDE_DEPTH = 8;
	// Most "#include" files one load reads in all (so that files which each
	// include the next many times cannot multiply the work without bound);
	// further includes are reported and skipped.
	static constexpr int MAX_INCLUDED_FILES = 256;

	explicit KeyValues(const char *setName);
	// Convenience forms: the key, then one or two sub-keys set.
	KeyValues(const char *setName, const char *firstKey, const char *firstValue);
	KeyValues(const char *setName, const char *firstKey, const wchar *firstValue);
	KeyValues(const char *setName, const char *firstKey, int firstValue);
	KeyValues(const char *setName, const char *firstKey, const char *firstValue, const char *secondKey,
			  const char *secondValue);
	KeyValues(const char *setName, const char *firstKey, int firstValue, const char *secondKey, int secondValue);

	KeyValues(const KeyValues &) = delete;
	KeyValues &operator=(const KeyValues &) = delete;

	// Key memory comes from and goes back to the key-value system.
	static void *operator new(size_t size);
	static void operator delete(void *mem);

	// Deletes this key, its values, its children and the keys after it.
	void Destroy();

	// Names and navigation.
	const char *GetKeyNameText() const;
	HKeySymbol GetNameSymbol() const { return m_iKeyName; }
	void SetName(const char *name);
	KeyValues *FirstChild() const { return m_pSub; }
	KeyValues *NextSibling() const { return m_pPeer; }
	// Only keys of type none (blocks).
	KeyValues *FirstBlockChild() const;
	KeyValues *NextBlockSibling() const;
	// Only keys that hold a value.
	KeyValues *FirstValueChild() const;
	KeyValues *NextValueSibling() const;
	// Direct children only.
	KeyValues *FindChildBySymbol(HKeySymbol symbol) const;
	// Lookups that miss among the children search the chained key too. The
	// chained key is not owned.
	void SetChainedKey(KeyValues *chain) { m_pChain = chain; }
	KeyValues *GetChainedKey() const { return m_pChain; }
	// Quoted text of this key (and keys created under it) is read and
	// written with backslash escapes.
	void SetUsesEscapes(bool uses) { m_bHasEscapeSequences = uses ? 1 : 0; }

	// Lookup and creation. A path names nested keys separated by '/'; a null
	// or empty path is this key. With create, missing keys are made (and
	// every key on the way becomes a block).
	KeyValues *LookupKey(const char *path, bool create = false);
	// A new child appended after the last one (duplicate names allowed).
	KeyValues *CreateKey(const char *name);
	// A new child named by the number one above the largest numeric child name.
	KeyValues *CreateNewKey();
	void AppendChild(KeyValues *key);
	// Unlinks a child without deleting it.
	void RemoveChild(KeyValues *key);
	// Deletes the children; the type becomes none.
	void Clear();

	// Typed reading of the key at path (default when it is missing). Reading
	// a number or a wide text as text (or a number or text as wide text)
	// stores the converted value back in the key.
	int ReadInt(const char *path = nullptr, int defaultValue = 0);
	uint64 ReadUint64(const char *path = nullptr, uint64 defaultValue = 0);
	float ReadFloat(const char *path = nullptr, float defaultValue = 0.0f);
	void *ReadPointer(const char *path = nullptr, void *defaultValue = nullptr);
	Color ReadColor(const char *path = nullptr, const Color &defaultValue = Color(0, 0, 0, 0));
	const char *ReadString(const char *path = nullptr, const char *defaultValue = "");
	const wchar *ReadWideString(const char *path = nullptr, const wchar *defaultValue = u"");
	// Type of the key at path; TYPE_NONE when missing.
	types_t GetValueType(const char *path = nullptr);
	// True when the key is missing, or is a block without children.
	bool IsEmpty(const char *path = nullptr);

	// Typed writing; the key at path is created when missing.
	void WriteString(const char *path, const char *value);
	void WriteWideString(const char *path, const wchar *value);
	void WriteInt(const char *path, int value);
	void WriteUint64(const char *path, uint32 low, uint32 high);
	void WriteFloat(const char *path, float value);
	void WritePointer(const char *path, void *value);
	void WriteColor(const char *path, const Color &value);
	void SetOwnString(const char *value) { WriteString(nullptr, value); }

	// Copying.
	// A new key with this key's name, value and deep copies of its children.
	KeyValues *Duplicate() const;
	// Replaces everything here (children and following keys too) by a copy
	// of other and the keys that follow it.
	void CopyFrom(const KeyValues &other);
	// Copies other's name, value (an integer or float also as text) and
	// children into this key, and the keys after other into new keys after it.
	void CopyTree(const KeyValues &other);
	// Appends deep copies of the children to target.
	void CopyChildren(KeyValues *target) const;

	// Files and buffers. The load functions keep every key that parsed and
	// return false when a syntax error was reported.
	bool ReadFromFile(IFileSystem *fileSystem, const char *resourceName, const char *pathID = nullptr);
	bool LoadFromText(const char *resourceName, const char *text, IFileSystem *fileSystem = nullptr,
					  const char *pathID = nullptr);
	bool LoadFromBuffer(const char *resourceName, CUtlByteBuffer &buf, IFileSystem *fileSystem = nullptr,
						const char *pathID = nullptr);
	// Writes this key and its children (not the keys after it).
	bool SaveToFile(IFileSystem *fileSystem, const char *resourceName, const char *pathID = nullptr);
	void SaveToBuffer(CUtlByteBuffer &buf, int depth = 0);
	// The binary form of this key and the keys after it (binary buffers only).
	bool WriteBinary(CUtlByteBuffer &buf);
	bool ReadBinary(CUtlByteBuffer &buf);

private:
	~KeyValues();

	void Init();
	void RemoveEverything();
	void FreeTexts();
	void SetStringValue(const char *value);
	void SetWideStringValue(const wchar *value);
	KeyValues *LastChild() const;
	KeyValues *CreateKeyAfter(const char *name, KeyValues *lastChild);
	void CopyValueFrom(const KeyValues &src);
	void CopyTreeLevel(const KeyValues &src);
	void AdoptTree(KeyValues *copy);

	const char *ReadToken(CKeyValuesTokenReader &reader, bool &wasQuoted);
	void RecursiveLoadFromBuffer(const char *resourceName, CKeyValuesTokenReader &reader, int depth);
	void ParseIncludedKeys(const char *resourceName, const char *includeName, IFileSystem *fileSystem,
						   const char *pathID, CUtlVector<KeyValues *> &includedKeys);
	bool LoadFile(IFileSystem *fileSystem, const char *resourceName, const char *pathID, bool &opened);

	// The text writer's targets: an open file of the file system (its
	// FileHandle_t; null for none) and a buffer (null for none).
	void RecursiveSaveToFile(IFileSystem *fileSystem, void *file, CUtlByteBuffer *buf, int depth, bool &ok);
	void WriteEscapedText(IFileSystem *fileSystem, void *file, CUtlByteBuffer *buf, const char *text, bool &ok);

	bool ReadBinaryLevel(CUtlByteBuffer &buf, KeyValues *parent, int depth);

	HKeySymbol m_iKeyName; // name symbol; -1 is no name
	char *m_sValue; // text value (TYPE_STRING), or the 8-byte block (TYPE_UINT64)
	wchar *m_wsValue; // wide text value
	union
	{
		int m_iValue;
		float m_flValue;
		void *m_pValue;
		unsigned char m_Color[4];
	};
	char m_iDataType;
	KeyValues *m_pPeer; // the next key at this level
	KeyValues *m_pSub; // the first child
	KeyValues *m_pChain; // searched when a lookup misses among the children
	char m_bHasEscapeSequences;
};
