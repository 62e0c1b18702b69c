// KeyValues: the tree, its typed accessors and copies. The text form is in
// keyvalues_text.cpp, files in keyvalues_file.cpp, the binary form in
// keyvalues_binary.cpp.
#include "tier1/keyvalues.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier0/sys.h"
#include "tier1/keyvalues_internal.h"

using namespace KeyValuesInternal;

namespace
{
// Counts 16-bit units up to the terminating zero, so a character stored as a surrogate pair counts
// as two.
size_t WideLength(const wchar *text)
{
	size_t len = 0;
	while (text[len])
		++len;
	return len;
}

// The length plus one unit is allocated and copied, so the terminating zero comes along. The block
// comes from AllocValueBlock and has to go back through FreeValueBlock, as FreeTexts does.
wchar *CopyWide(const wchar *text)
{
	size_t len = WideLength(text);
	wchar *copy = reinterpret_cast<wchar *>(KeyValuesInternal::AllocValueBlock((len + 1) * sizeof(wchar)));
	memcpy(copy, text, (len + 1) * sizeof(wchar));
	return copy;
}

// Float to 32-bit integer by truncation. Values that do not fit (and NaN)
// give INT_MIN, as the processor's conversion does, instead of undefined
// behaviour.
int FloatToInt(double value)
{
	// The bounds are open and one beyond the integer range because truncation drops the fraction:
	// -2147483648.5 still becomes -2147483648, and 2147483647.9 becomes 2147483647. The negated
	// form also catches NaN, for which each comparison is false.
	if (!(value > -2147483649.0 && value < 2147483648.0))
		return INT_MIN;
	return static_cast<int>(value);
}

int64 FloatToInt64(double value)
{
	// Both limits are exact powers of two as doubles. The lowest int64 itself fails the first
	// test, but the fallback returns that same value.
	if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
		return std::numeric_limits<int64>::min();
	return static_cast<int64>(value);
}

// atoi with a 32-bit result.
int ParseInt(const char *text)
{
	return ParseLong32(text, nullptr);
}

// _wtoi: optional white space and sign, then decimal digits; clamped to 32 bits.
int ParseWideInt(const wchar *text)
{
	// The range test comes before the narrowing cast. Without it U+0120 would be cut to 0x20 and
	// be skipped as a space.
	while (*text < 128 && IsSpace(static_cast<unsigned char>(*text)))
		++text;
	bool negative = false;
	if (*text == u'-' || *text == u'+')
	{
		negative = *text == u'-';
		++text;
	}
	long long value = 0;
	while (*text >= u'0' && *text <= u'9')
	{
		// Accumulation stops once the value is past the 32-bit range, which keeps the 64-bit sum
		// from overflowing however many digits follow. "99999999999" stops at 9999999999, the
		// remaining digit is skipped, and the result is clamped to INT_MAX.
		if (value <= 2147483648LL)
			value = value * 10 + (*text - u'0');
		++text;
	}
	if (negative)
		value = -value;
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return static_cast<int>(value);
}

// Widens an ASCII text (a formatted number) into a wide buffer.
void WidenAscii(const char *text, wchar *out, int outCount)
{
	// Text that does not fit is cut at outCount - 1 units and the zero is always written, so
	// outCount must be at least 1.
	int i = 0;
	for (; text[i] && i < outCount - 1; ++i)
		out[i] = static_cast<wchar>(static_cast<unsigned char>(text[i]));
	out[i] = 0;
}
} // namespace

namespace KeyValuesInternal
{
char *AllocValueBlock(size_t bytes)
{
	void *block = g_pMemAlloc->Alloc(bytes);
	if (!block)
		Error("Out of memory allocating %zu bytes for a key value\n", bytes);
	return static_cast<char *>(block);
}

// Null is accepted, which lets FreeTexts pass both text pointers without looking at them.
void FreeValueBlock(void *block)
{
	if (block)
		g_pMemAlloc->Free(block);
}

// Takes exactly len bytes and adds the zero itself, so the source needs no terminator at that
// position.
char *CopyText(const char *text, size_t len)
{
	char *copy = AllocValueBlock(len + 1);
	memcpy(copy, text, len);
	copy[len] = 0;
	return copy;
}

// Converting a double outside the float range is undefined in C++, so such values become infinity
// first: 1e39 gives +infinity. NaN fails both comparisons and passes through the cast as NaN.
float DoubleToFloat(double value)
{
	if (value > FLT_MAX)
		return std::numeric_limits<float>::infinity();
	if (value < -FLT_MAX)
		return -std::numeric_limits<float>::infinity();
	return static_cast<float>(value);
}

// strtoll saturates on overflow, so the clamp holds for any number of digits: "3000000000" gives
// 2147483647. When end is given it points behind all the digits, even if the value was clamped.
int ParseLong32(const char *text, char **end)
{
	long long value = strtoll(text, end, 10);
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return static_cast<int>(value);
}
} // namespace KeyValuesInternal

//-----------------------------------------------------------------------------
// Construction and destruction

KeyValues::KeyValues(const char *setName)
{
	Init();
	SetName(setName);
}

KeyValues::KeyValues(const char *setName, const char *firstKey, const char *firstValue)
{
	// Init has to come before any write: SetStringValue frees the previous texts, and without Init
	// those pointers would be indeterminate.
	Init();
	SetName(setName);
	WriteString(firstKey, firstValue);
}

KeyValues::KeyValues(const char *setName, const char *firstKey, const wchar *firstValue)
{
	Init();
	SetName(setName);
	WriteWideString(firstKey, firstValue);
}

KeyValues::KeyValues(const char *setName, const char *firstKey, int firstValue)
{
	Init();
	SetName(setName);
	WriteInt(firstKey, firstValue);
}

KeyValues::KeyValues(const char *setName, const char *firstKey, const char *firstValue, const char *secondKey,
					 const char *secondValue)
{
	Init();
	SetName(setName);
	WriteString(firstKey, firstValue);
	WriteString(secondKey, secondValue);
}

KeyValues::KeyValues(const char *setName, const char *firstKey, int firstValue, const char *secondKey, int secondValue)
{
	Init();
	SetName(setName);
	WriteInt(firstKey, firstValue);
	WriteInt(secondKey, secondValue);
}

// Destroys the children and also the keys that follow this one. A key that should go alone must
// first be unlinked, for instance with RemoveChild, which also keeps the parent from holding a
// dangling pointer. The chained key is not deleted.
KeyValues::~KeyValues()
{
	RemoveEverything();
}

void *KeyValues::operator new(size_t size)
{
	// The static initializer runs once, before the first allocation, so the key system learns the
	// object size before it hands out memory. The comma expression only supplies a value for the
	// static.
	static const bool s_bRegistered = (KVSystem()->RegisterSizeofKeyValues(static_cast<int>(sizeof(KeyValues))), true);
	(void)s_bRegistered;
	return KVSystem()->AllocKeyValuesMemory(static_cast<int>(size));
}

void KeyValues::operator delete(void *mem)
{
	if (mem)
		KVSystem()->FreeKeyValuesMemory(mem);
}

void KeyValues::Destroy()
{
	delete this;
}

// Sets the fields without freeing anything, so it is meant for a new key or one that
// RemoveEverything has just emptied.
void KeyValues::Init()
{
	m_iKeyName = INVALID_KEY_SYMBOL;
	m_sValue = nullptr;
	m_wsValue = nullptr;
	m_pValue = nullptr;
	m_iDataType = TYPE_NONE;
	m_pPeer = nullptr;
	m_pSub = nullptr;
	m_pChain = nullptr;
	m_bHasEscapeSequences = 0;
}

void KeyValues::RemoveEverything()
{
	// Children: each is unlinked before it goes, so that it takes only its
	// own subtree with it.
	KeyValues *next;
	for (KeyValues *dat = m_pSub; dat; dat = next)
	{
		next = dat->m_pPeer;
		dat->m_pPeer = nullptr;
		delete dat;
	}
	m_pSub = nullptr;

	// The keys after this one, stopping should the chain come back here.
	for (KeyValues *dat = m_pPeer; dat && dat != this; dat = next)
	{
		next = dat->m_pPeer;
		// Unlinking before the delete keeps this a loop. Otherwise each destructor would delete
		// its own followers, and a long list would recurse once per key.
		dat->m_pPeer = nullptr;
		delete dat;
	}
	m_pPeer = nullptr;

	FreeTexts();
}

// The pointers are reset because the key may live on, and a second call must not free the same
// blocks again.
void KeyValues::FreeTexts()
{
	KeyValuesInternal::FreeValueBlock(m_sValue);
	m_sValue = nullptr;
	KeyValuesInternal::FreeValueBlock(m_wsValue);
	m_wsValue = nullptr;
}

// Deletes the children but leaves the name, the following keys and the text blocks alone. With the
// type set to TYPE_NONE an old text no longer counts as the value; its memory stays with the key
// until FreeTexts.
void KeyValues::Clear()
{
	KeyValues *next;
	for (KeyValues *dat = m_pSub; dat; dat = next)
	{
		next = dat->m_pPeer;
		dat->m_pPeer = nullptr;
		delete dat;
	}
	m_pSub = nullptr;
	m_iDataType = TYPE_NONE;
}

//-----------------------------------------------------------------------------
// Names and navigation

const char *KeyValues::GetKeyNameText() const
{
	// A key without a name gives an empty string, so callers such as CreateNewKey can parse the
	// result without a null test.
	const char *name = KVSystem()->GetStringForSymbol(m_iKeyName);
	return name ? name : "";
}

void KeyValues::SetName(const char *name)
{
	m_iKeyName = name ? KVSystem()->GetSymbolForString(name, true) : INVALID_KEY_SYMBOL;
}

// A block is any key of type TYPE_NONE, including one that has no children. Keys holding a value
// are stepped over; null means no block is left.
KeyValues *KeyValues::FirstBlockChild() const
{
	KeyValues *dat = m_pSub;
	while (dat && dat->m_iDataType != TYPE_NONE)
		dat = dat->m_pPeer;
	return dat;
}

KeyValues *KeyValues::NextBlockSibling() const
{
	KeyValues *dat = m_pPeer;
	while (dat && dat->m_iDataType != TYPE_NONE)
		dat = dat->m_pPeer;
	return dat;
}

KeyValues *KeyValues::FirstValueChild() const
{
	KeyValues *dat = m_pSub;
	while (dat && dat->m_iDataType == TYPE_NONE)
		dat = dat->m_pPeer;
	return dat;
}

KeyValues *KeyValues::NextValueSibling() const
{
	KeyValues *dat = m_pPeer;
	while (dat && dat->m_iDataType == TYPE_NONE)
		dat = dat->m_pPeer;
	return dat;
}

// Looks at direct children only and does not ask the chained key. Among children of the same name
// the first one wins.
KeyValues *KeyValues::FindChildBySymbol(HKeySymbol symbol) const
{
	for (KeyValues *dat = m_pSub; dat; dat = dat->m_pPeer)
	{
		if (dat->m_iKeyName == symbol)
			return dat;
	}
	return nullptr;
}

//-----------------------------------------------------------------------------
// Lookup and creation

KeyValues *KeyValues::LastChild() const
{
	KeyValues *last = m_pSub;
	while (last && last->m_pPeer)
		last = last->m_pPeer;
	return last;
}

// lastChild must be the real end of the list, or null only when there are no children. The new key
// has no follower, so linking it after a middle child would cut off the rest. The escape setting
// is inherited from this key.
KeyValues *KeyValues::CreateKeyAfter(const char *name, KeyValues *lastChild)
{
	KeyValues *dat = new KeyValues(name);
	dat->m_bHasEscapeSequences = m_bHasEscapeSequences;
	if (lastChild)
		lastChild->m_pPeer = dat;
	else
		m_pSub = dat;
	return dat;
}

// Appends without looking for an existing child of that name, so duplicates are possible. Each
// call walks the whole child list.
KeyValues *KeyValues::CreateKey(const char *name)
{
	return CreateKeyAfter(name, LastChild());
}

// Names the new key one above the largest number among the child names. Children "3", "weapon" and
// "7" parse as 3, 0 and 7 and give "8"; with no children the name is "1". The sum is held in 64
// bits, so a child named "2147483647" does not overflow it.
KeyValues *KeyValues::CreateNewKey()
{
	long long largest = 0;
	for (KeyValues *dat = m_pSub; dat; dat = dat->m_pPeer)
	{
		int value = ParseInt(dat->GetKeyNameText());
		if (value > largest)
			largest = value;
	}
	char name[32];
	snprintf(name, sizeof(name), "%lld", largest + 1);
	return CreateKey(name);
}

// Keys already linked after the given one come along as further children. This key owns them from
// then on and deletes them with itself.
void KeyValues::AppendChild(KeyValues *key)
{
	if (!key)
		return;
	KeyValues *last = LastChild();
	if (last)
		last->m_pPeer = key;
	else
		m_pSub = key;
}

// Only unlinks: the key and its subtree stay alive and the caller becomes responsible for them.
// Its follower pointer is cleared so that deleting it later does not take its former siblings too.
// A key that is not a direct child is left untouched.
void KeyValues::RemoveChild(KeyValues *key)
{
	if (!key)
		return;
	if (m_pSub == key)
	{
		m_pSub = key->m_pPeer;
		key->m_pPeer = nullptr;
		return;
	}
	for (KeyValues *dat = m_pSub; dat; dat = dat->m_pPeer)
	{
		if (dat->m_pPeer == key)
		{
			dat->m_pPeer = key->m_pPeer;
			key->m_pPeer = nullptr;
			return;
		}
	}
}

// Resolves a path one element at a time, by symbol and not by text. A null or empty path means
// this key itself, which is how the typed accessors reach their own value. With create set,
// missing elements are added on the way: "video/mode" on an empty key makes "video" and then
// "mode" below it.
KeyValues *KeyValues::LookupKey(const char *path, bool create)
{
	if (!path || !*path)
		return this;

	KeyValues *current = this;
	const char *element = path;
	for (;;)
	{
		const char *slash = strchr(element, '/');
		size_t len = slash ? static_cast<size_t>(slash - element) : strlen(element);
		char name[256];
		// Longer names are cut to 255 bytes. Reading and creating cut alike, so a long name still
		// finds the key that was made with it.
		if (len > sizeof(name) - 1)
			len = sizeof(name) - 1;
		memcpy(name, element, len);
		name[len] = 0;

		HKeySymbol symbol = KVSystem()->GetSymbolForString(name, create);
		KeyValues *found = nullptr;
		KeyValues *last = nullptr;
		for (KeyValues *dat = current->m_pSub; dat; dat = dat->m_pPeer)
		{
			last = dat;
			// Keys without a name carry INVALID_KEY_SYMBOL too, so an unknown name must not be
			// compared, or it would match one of them.
			if (symbol != INVALID_KEY_SYMBOL && dat->m_iKeyName == symbol)
			{
				found = dat;
				break;
			}
		}

		// A chained key answers for the whole remaining path.
		if (!found && current->m_pChain)
		{
			// The chain asked is that of the level where the element is missing, with the rest of
			// the path: for "a/b/c" failing below "a", the chain of "a" gets "b/c". Nothing is
			// created there, but a key found there is returned even when create is set, so a write
			// then changes the chained tree.
			KeyValues *chained = current->m_pChain->LookupKey(element, false);
			if (chained)
				return chained;
		}

		if (!found)
		{
			if (!create)
				return nullptr;
			// The search ran to the end of the list without a match, so last is the tail (or null)
			// and no second walk is needed.
			found = current->CreateKeyAfter(name, last);
			// The key is a block now; an old text stays allocated but is no
			// longer its value.
			current->m_iDataType = TYPE_NONE;
		}

		// A trailing slash is ignored: "a/" gives the key "a".
		if (!slash || !slash[1])
			return found;
		current = found;
		element = slash + 1;
	}
}

//-----------------------------------------------------------------------------
// Typed reading

int KeyValues::ReadInt(const char *path, int defaultValue)
{
	KeyValues *dat = LookupKey(path, false);
	if (!dat)
		return defaultValue;
	switch (dat->m_iDataType)
	{
	case TYPE_STRING:
		return dat->m_sValue ? ParseInt(dat->m_sValue) : 0;
	case TYPE_WSTRING:
		return dat->m_wsValue ? ParseWideInt(dat->m_wsValue) : 0;
	case TYPE_FLOAT:
		return FloatToInt(dat->m_flValue);
	case TYPE_UINT64:
		return 0;
	case TYPE_PTR:
	case TYPE_INT:
	case TYPE_COLOR:
	case TYPE_NONE:
	default:
		return dat->m_iValue;
	}
}

uint64 KeyValues::ReadUint64(const char *path, uint64 defaultValue)
{
	KeyValues *dat = LookupKey(path, false);
	if (!dat)
		return defaultValue;
	switch (dat->m_iDataType)
	{
	// Texts go through the 32-bit parser and are then sign-extended: "-1" becomes
	// 0xFFFFFFFFFFFFFFFF and "5000000000" becomes 2147483647. Colors are widened without sign
	// instead.
	case TYPE_STRING:
		return static_cast<uint64>(static_cast<int64>(dat->m_sValue ? ParseInt(dat->m_sValue) : 0));
	case TYPE_WSTRING:
		return static_cast<uint64>(static_cast<int64>(dat->m_wsValue ? ParseWideInt(dat->m_wsValue) : 0));
	case TYPE_INT:
		return static_cast<uint64>(static_cast<int64>(dat->m_iValue));
	case TYPE_FLOAT:
		return static_cast<uint64>(FloatToInt64(dat->m_flValue));
	case TYPE_PTR:
		return static_cast<uint64>(reinterpret_cast<uintptr_t>(dat->m_pValue));
	case TYPE_UINT64:
	{
		uint64 value = 0;
		if (dat->m_sValue)
			memcpy(&value, dat->m_sValue, sizeof(value));
		return value;
	}
	case TYPE_COLOR:
	case TYPE_NONE:
	default:
		return static_cast<uint32>(dat->m_iValue);
	}
}

float KeyValues::ReadFloat(const char *path, float defaultValue)
{
	KeyValues *dat = LookupKey(path, false);
	if (!dat)
		return defaultValue;
	switch (dat->m_iDataType)
	{
	case TYPE_STRING:
		return dat->m_sValue ? DoubleToFloat(atof(dat->m_sValue)) : 0.0f;
	case TYPE_INT:
		return static_cast<float>(dat->m_iValue);
	case TYPE_FLOAT:
		return dat->m_flValue;
	case TYPE_UINT64:
	{
		// The block holds raw bytes, so it is copied out with memcpy instead of being read through
		// a cast pointer. The value is taken as signed here.
		int64 value = 0;
		if (dat->m_sValue)
			memcpy(&value, dat->m_sValue, sizeof(value));
		return static_cast<float>(value);
	}
	default:
		return 0.0f;
	}
}

void *KeyValues::ReadPointer(const char *path, void *defaultValue)
{
	KeyValues *dat = LookupKey(path, false);
	if (!dat)
		return defaultValue;
	return dat->m_iDataType == TYPE_PTR ? dat->m_pValue : nullptr;
}

Color KeyValues::ReadColor(const char *path, const Color &defaultValue)
{
	KeyValues *dat = LookupKey(path, false);
	if (!dat)
		return defaultValue;
	// A key that exists but holds no usable type gives all zeros, not the default. A plain number
	// fills only the first component.
	Color color(0, 0, 0, 0);
	switch (dat->m_iDataType)
	{
	case TYPE_STRING:
		if (dat->m_sValue)
		{
			// Components that the text does not give stay 0.
			float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
			sscanf(dat->m_sValue, "%f %f %f %f", &values[0], &values[1], &values[2], &values[3]);
			color.SetColor(FloatToInt(values[0]), FloatToInt(values[1]), FloatToInt(values[2]),
						   FloatToInt(values[3]));
		}
		break;
	case TYPE_INT:
		color.SetColor(dat->m_iValue, 0, 0, 0);
		break;
	case TYPE_FLOAT:
		color.SetColor(FloatToInt(dat->m_flValue), 0, 0, 0);
		break;
	case TYPE_COLOR:
		color.SetColor(dat->m_Color[0], dat->m_Color[1], dat->m_Color[2], dat->m_Color[3]);
		break;
	default:
		break;
	}
	return color;
}

// Formats a value that is not yet text and stores the text in the key, which becomes TYPE_STRING.
// An int 5 is the text "5" afterwards, and a float 0.1234567 keeps only "0.123457". The returned
// pointer belongs to the key and ends with its next text change or its deletion; blocks, colors
// and missing keys return the caller's default.
const char *KeyValues::ReadString(const char *path, const char *defaultValue)
{
	KeyValues *dat = LookupKey(path, false);
	if (!dat)
		return defaultValue;

	char buf[64];
	switch (dat->m_iDataType)
	{
	case TYPE_STRING:
		return dat->m_sValue ? dat->m_sValue : defaultValue;
	case TYPE_WSTRING:
	{
		char converted[512];
		if (!dat->m_wsValue || !Sys_WideToUtf8(dat->m_wsValue, -1, converted, sizeof(converted)))
			return defaultValue;
		dat->SetStringValue(converted);
		return dat->m_sValue;
	}
	case TYPE_FLOAT:
		// The largest float prints as 39 digits, a point and six decimals, 47 characters with a
		// sign, so 64 bytes are enough.
		snprintf(buf, sizeof(buf), "%f", static_cast<double>(dat->m_flValue));
		break;
	case TYPE_INT:
	case TYPE_PTR:
		snprintf(buf, sizeof(buf), "%d", dat->m_iValue);
		break;
	case TYPE_UINT64:
	{
		int64 value = 0;
		if (dat->m_sValue)
			memcpy(&value, dat->m_sValue, sizeof(value));
		snprintf(buf, sizeof(buf), "%lld", static_cast<long long>(value));
		break;
	}
	default:
		return defaultValue;
	}
	dat->SetStringValue(buf);
	return dat->m_sValue;
}

// The counterpart of ReadString: the key turns into TYPE_WSTRING and its narrow text is freed, so
// a pointer obtained earlier from ReadString is no longer valid.
const wchar *KeyValues::ReadWideString(const char *path, const wchar *defaultValue)
{
	KeyValues *dat = LookupKey(path, false);
	if (!dat)
		return defaultValue;

	char buf[64];
	switch (dat->m_iDataType)
	{
	case TYPE_WSTRING:
		return dat->m_wsValue ? dat->m_wsValue : defaultValue;
	case TYPE_STRING:
	{
		wchar converted[512];
		if (!dat->m_sValue || !Sys_Utf8ToWide(dat->m_sValue, -1, converted, ARRAYSIZE(converted)))
			return defaultValue;
		dat->SetWideStringValue(converted);
		return dat->m_wsValue;
	}
	case TYPE_FLOAT:
		snprintf(buf, sizeof(buf), "%f", static_cast<double>(dat->m_flValue));
		break;
	case TYPE_INT:
	case TYPE_PTR:
		snprintf(buf, sizeof(buf), "%d", dat->m_iValue);
		break;
	case TYPE_UINT64:
	{
		int64 value = 0;
		if (dat->m_sValue)
			memcpy(&value, dat->m_sValue, sizeof(value));
		snprintf(buf, sizeof(buf), "%lld", static_cast<long long>(value));
		break;
	}
	default:
		return defaultValue;
	}
	// The formatted numbers are plain ASCII of at most 63 characters, so a wide buffer of the same
	// count holds them whole.
	wchar wide[64];
	WidenAscii(buf, wide, ARRAYSIZE(wide));
	dat->SetWideStringValue(wide);
	return dat->m_wsValue;
}

// TYPE_NONE stands for a missing key as well as for a block.
KeyValues::types_t KeyValues::GetValueType(const char *path)
{
	KeyValues *dat = LookupKey(path, false);
	return dat ? static_cast<types_t>(dat->m_iDataType) : TYPE_NONE;
}

// A missing key counts as empty. A key holding an empty text does not, because it still has a
// value type.
bool KeyValues::IsEmpty(const char *path)
{
	KeyValues *dat = LookupKey(path, false);
	if (!dat)
		return true;
	return dat->m_iDataType == TYPE_NONE && !dat->m_pSub;
}

//-----------------------------------------------------------------------------
// Typed writing

void KeyValues::SetStringValue(const char *value)
{
	if (!value)
		value = "";
	// Copy first: the new text may be the old one.
	char *copy = CopyText(value, strlen(value));
	FreeTexts();
	m_sValue = copy;
	m_iDataType = TYPE_STRING;
}

void KeyValues::SetWideStringValue(const wchar *value)
{
	if (!value)
		value = u"";
	// As with the narrow text, the copy precedes the freeing because value may be this key's own
	// wide text.
	wchar *copy = CopyWide(value);
	FreeTexts();
	m_wsValue = copy;
	m_iDataType = TYPE_WSTRING;
}

void KeyValues::WriteString(const char *path, const char *value)
{
	LookupKey(path, true)->SetStringValue(value);
}

void KeyValues::WriteWideString(const char *path, const wchar *value)
{
	LookupKey(path, true)->SetWideStringValue(value);
}

// Only the number and the type change. An old text block stays allocated, is ignored by the typed
// readers because of the type, and is freed by the next FreeTexts.
void KeyValues::WriteInt(const char *path, int value)
{
	KeyValues *dat = LookupKey(path, true);
	dat->m_iValue = value;
	dat->m_iDataType = TYPE_INT;
}

void KeyValues::WriteUint64(const char *path, uint32 low, uint32 high)
{
	KeyValues *dat = LookupKey(path, true);
	dat->FreeTexts();
	// m_sValue holds eight raw bytes here, not a zero-terminated text, so code must look at the
	// type before using it as a string. low 1 with high 1 gives 4294967297.
	dat->m_sValue = KeyValuesInternal::AllocValueBlock(sizeof(uint64));
	uint64 value = (static_cast<uint64>(high) << 32) | low;
	memcpy(dat->m_sValue, &value, sizeof(value));
	dat->m_iDataType = TYPE_UINT64;
}

void KeyValues::WriteFloat(const char *path, float value)
{
	KeyValues *dat = LookupKey(path, true);
	dat->m_flValue = value;
	dat->m_iDataType = TYPE_FLOAT;
}

void KeyValues::WritePointer(const char *path, void *value)
{
	KeyValues *dat = LookupKey(path, true);
	dat->m_pValue = value;
	dat->m_iDataType = TYPE_PTR;
}

void KeyValues::WriteColor(const char *path, const Color &value)
{
	KeyValues *dat = LookupKey(path, true);
	dat->m_Color[0] = static_cast<unsigned char>(value.r());
	dat->m_Color[1] = static_cast<unsigned char>(value.g());
	dat->m_Color[2] = static_cast<unsigned char>(value.b());
	dat->m_Color[3] = static_cast<unsigned char>(value.a());
	dat->m_iDataType = TYPE_COLOR;
}

//-----------------------------------------------------------------------------
// Copying

// The value of src by its type (texts and the 64-bit block copied).
void KeyValues::CopyValueFrom(const KeyValues &src)
{
	// Existing text pointers would be overwritten without being freed, so the target must be a
	// fresh key, as in Duplicate.
	m_iDataType = src.m_iDataType;
	switch (src.m_iDataType)
	{
	case TYPE_STRING:
		if (src.m_sValue)
			m_sValue = CopyText(src.m_sValue, strlen(src.m_sValue));
		break;
	case TYPE_WSTRING:
		if (src.m_wsValue)
			m_wsValue = CopyWide(src.m_wsValue);
		break;
	case TYPE_UINT64:
		if (src.m_sValue)
		{
			m_sValue = KeyValuesInternal::AllocValueBlock(sizeof(uint64));
			memcpy(m_sValue, src.m_sValue, sizeof(uint64));
		}
		break;
	case TYPE_INT:
	case TYPE_FLOAT:
	case TYPE_PTR:
	case TYPE_COLOR:
		// Copying the pointer member carries the int, float or color as well; this relies on them
		// sharing its storage.
		m_pValue = src.m_pValue;
		break;
	default:
		break;
	}
}

// Copies the name, value and whole subtree, but not the keys that follow. It recurses through
// CopyChildren, and the caller owns the result.
KeyValues *KeyValues::Duplicate() const
{
	KeyValues *copy = new KeyValues(nullptr);
	copy->m_iKeyName = m_iKeyName;
	copy->CopyValueFrom(*this);
	CopyChildren(copy);
	return copy;
}

void KeyValues::CopyChildren(KeyValues *target) const
{
	if (!target)
		return;
	Assert(!target->m_pSub);
	// The tail is still looked up so that copies are appended, not put over existing children,
	// where the assertion does not stop the program.
	KeyValues *last = target->LastChild();
	for (KeyValues *dat = m_pSub; dat; dat = dat->m_pPeer)
	{
		KeyValues *copy = dat->Duplicate();
		if (last)
			last->m_pPeer = copy;
		else
			target->m_pSub = copy;
		last = copy;
	}
}

// The copy is made before anything here is deleted, so that other may be
// this key itself or lie within its tree.
void KeyValues::CopyFrom(const KeyValues &other)
{
	KeyValues *copy = new KeyValues(nullptr);
	copy->CopyTreeLevel(other);
	// This also deletes the keys that followed this one, unlike CopyTree. Init then drops the
	// chain, and AdoptTree does not bring one back.
	RemoveEverything();
	Init();
	AdoptTree(copy);
}

void KeyValues::CopyTree(const KeyValues &other)
{
	KeyValues *copy = new KeyValues(nullptr);
	copy->CopyTreeLevel(other);
	// The copy replaces this key's value and children; keys that followed
	// this one stay after the copied ones.
	Clear();
	// Clear leaves the texts allocated, and AdoptTree overwrites their pointers, so they have to
	// be freed in between.
	FreeTexts();
	AdoptTree(copy);
}

// Takes over the name, value and children of copy, links the keys after copy
// in after this one, and frees the emptied copy.
void KeyValues::AdoptTree(KeyValues *copy)
{
	m_iKeyName = copy->m_iKeyName;
	m_iDataType = copy->m_iDataType;
	m_sValue = copy->m_sValue;
	m_wsValue = copy->m_wsValue;
	m_pValue = copy->m_pValue;
	m_pSub = copy->m_pSub;
	if (copy->m_pPeer)
	{
		// The copied followers go in front of the existing ones: with c1 and c2 after copy and p1
		// after this key, the order becomes this, c1, c2, p1.
		KeyValues *last = copy->m_pPeer;
		while (last->m_pPeer)
			last = last->m_pPeer;
		last->m_pPeer = m_pPeer;
		m_pPeer = copy->m_pPeer;
	}
	// Everything handed over must be detached first, because the destructor run by Destroy would
	// otherwise free the texts and keys that this key now owns.
	copy->m_sValue = nullptr;
	copy->m_wsValue = nullptr;
	copy->m_pSub = nullptr;
	copy->m_pPeer = nullptr;
	copy->Destroy();
}

// Copies src into this key and the keys after src into new keys after this
// one; children recursively.
void KeyValues::CopyTreeLevel(const KeyValues &src)
{
	// Must start on a freshly initialised key, since nothing old is freed. Siblings are handled by
	// the loop and only children by recursion, so the call depth follows the depth of the tree and
	// not its length.
	KeyValues *dat = this;
	for (const KeyValues *from = &src; from; from = from->m_pPeer)
	{
		dat->m_iKeyName = from->m_iKeyName;
		if (!from->m_pSub)
		{
			dat->m_iDataType = from->m_iDataType;
			char buf[64];
			switch (from->m_iDataType)
			{
			case TYPE_STRING:
				if (from->m_sValue)
					dat->m_sValue = CopyText(from->m_sValue, strlen(from->m_sValue));
				break;
			case TYPE_INT:
				dat->m_iValue = from->m_iValue;
				// The copy carries the number and its text side by side. The type stays TYPE_INT,
				// so the typed readers go on using the number.
				snprintf(buf, sizeof(buf), "%d", from->m_iValue);
				dat->m_sValue = CopyText(buf, strlen(buf));
				break;
			case TYPE_FLOAT:
				dat->m_flValue = from->m_flValue;
				snprintf(buf, sizeof(buf), "%f", static_cast<double>(from->m_flValue));
				dat->m_sValue = CopyText(buf, strlen(buf));
				break;
			case TYPE_WSTRING:
				// Copied as well, so that the copy's wide text is never missing.
				if (from->m_wsValue)
					dat->m_wsValue = CopyWide(from->m_wsValue);
				break;
			case TYPE_UINT64:
				if (from->m_sValue)
				{
					dat->m_sValue = KeyValuesInternal::AllocValueBlock(sizeof(uint64));
					memcpy(dat->m_sValue, from->m_sValue, sizeof(uint64));
				}
				break;
			case TYPE_PTR:
			case TYPE_COLOR:
				dat->m_pValue = from->m_pValue;
				break;
			default:
				break;
			}
		}
		else
		{
			// A key with children stays TYPE_NONE and any value of its own is not copied. One call
			// on the first child copies all of its siblings too.
			dat->m_pSub = new KeyValues(nullptr);
			dat->m_pSub->CopyTreeLevel(*from->m_pSub);
		}

		if (from->m_pPeer)
		{
			// The next key is made only when the source has another one, so no empty key is left
			// at the end.
			dat->m_pPeer = new KeyValues(nullptr);
			dat = dat->m_pPeer;
		}
	}
}
