// KeyValues: the tree, its typed accessors, the text reader and writer, the
// binary form and file loading and saving.
#include "tier1/keyvalues.h"

#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/ifilesystem.h"
#include "tier0/dbg.h"
#include "tier0/sys.h"
#include "tier1/utlbytebuffer.h"

namespace
{
// The C library's isspace set in the "C" locale.
constexpr unsigned char CHAR_SPACE = 0x1;
// Characters that end a bare token: zero, double quote, braces and white space.
constexpr unsigned char CHAR_BARE_END = 0x2;

struct CharClassTable
{
	unsigned char bits[256] = {};
	constexpr CharClassTable()
	{
		const char spaces[] = {' ', '\t', '\n', '\v', '\f', '\r'};
		for (char c : spaces)
			bits[static_cast<unsigned char>(c)] |= CHAR_SPACE | CHAR_BARE_END;
		bits[0] |= CHAR_BARE_END;
		bits[static_cast<unsigned char>('"')] |= CHAR_BARE_END;
		bits[static_cast<unsigned char>('{')] |= CHAR_BARE_END;
		bits[static_cast<unsigned char>('}')] |= CHAR_BARE_END;
	}
};
constexpr CharClassTable g_CharClass;

inline bool IsSpace(unsigned char c)
{
	return (g_CharClass.bits[c] & CHAR_SPACE) != 0;
}

IKeyValuesSystem *KVSystem()
{
	return KeyValuesSystem();
}

// A heap copy of a text (new char[]).
char *CopyText(const char *text, size_t len)
{
	char *copy = new char[len + 1];
	memcpy(copy, text, len);
	copy[len] = 0;
	return copy;
}

size_t WideLength(const wchar *text)
{
	size_t len = 0;
	while (text[len])
		++len;
	return len;
}

wchar *CopyWide(const wchar *text)
{
	size_t len = WideLength(text);
	wchar *copy = new wchar[len + 1];
	memcpy(copy, text, (len + 1) * sizeof(wchar));
	return copy;
}

// Float to 32-bit integer by truncation. Values that do not fit (and NaN)
// give INT_MIN, as the processor's conversion does, instead of undefined
// behaviour.
int FloatToInt(double value)
{
	if (!(value > -2147483649.0 && value < 2147483648.0))
		return INT_MIN;
	return static_cast<int>(value);
}

int64 FloatToInt64(double value)
{
	if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
		return std::numeric_limits<int64>::min();
	return static_cast<int64>(value);
}

// Double to float without undefined behaviour for values beyond the range.
float DoubleToFloat(double value)
{
	if (value > FLT_MAX)
		return std::numeric_limits<float>::infinity();
	if (value < -FLT_MAX)
		return -std::numeric_limits<float>::infinity();
	return static_cast<float>(value);
}

// strtol with a 32-bit long: values beyond the range are clamped.
int ParseLong32(const char *text, char **end)
{
	long long value = strtoll(text, end, 10);
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return static_cast<int>(value);
}

// atoi with a 32-bit result.
int ParseInt(const char *text)
{
	return ParseLong32(text, nullptr);
}

// _wtoi: optional white space and sign, then decimal digits; clamped to 32 bits.
int ParseWideInt(const wchar *text)
{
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

// Length of the longest prefix of text that is a decimal floating-point
// number as strtod reads it (white space, sign, digits, fraction, exponent);
// 0 when there is none. Hexadecimal numbers, infinities and NaNs are not
// decimal numbers and are left to be text.
size_t DecimalFloatLength(const char *text)
{
	const char *p = text;
	while (IsSpace(static_cast<unsigned char>(*p)))
		++p;
	if (*p == '+' || *p == '-')
		++p;
	int digits = 0;
	while (*p >= '0' && *p <= '9')
	{
		++p;
		++digits;
	}
	if (*p == '.')
	{
		++p;
		while (*p >= '0' && *p <= '9')
		{
			++p;
			++digits;
		}
	}
	if (!digits)
		return 0;
	if (*p == 'e' || *p == 'E')
	{
		const char *q = p + 1;
		if (*q == '+' || *q == '-')
			++q;
		if (*q >= '0' && *q <= '9')
		{
			while (*q >= '0' && *q <= '9')
				++q;
			p = q;
		}
	}
	return static_cast<size_t>(p - text);
}

// Widens an ASCII text (a formatted number) into a wide buffer.
void WidenAscii(const char *text, wchar *out, int outCount)
{
	int i = 0;
	for (; text[i] && i < outCount - 1; ++i)
		out[i] = static_cast<wchar>(static_cast<unsigned char>(text[i]));
	out[i] = 0;
}

bool IsPathSeparator(char c)
{
	return c == '/' || c == '\\';
}

// An absolute path: a leading separator or a drive letter.
bool IsAbsoluteName(const char *name)
{
	if (IsPathSeparator(name[0]))
		return true;
	return ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')) && name[1] == ':';
}

// True when one of the path's elements is "..".
bool HasParentElement(const char *name)
{
	const char *element = name;
	for (const char *p = name;; ++p)
	{
		if (*p == 0 || IsPathSeparator(*p))
		{
			if (p - element == 2 && element[0] == '.' && element[1] == '.')
				return true;
			if (*p == 0)
				return false;
			element = p + 1;
		}
	}
}

bool EqualsNoCase(const char *a, const char *b)
{
	for (;; ++a, ++b)
	{
		unsigned char ca = static_cast<unsigned char>(*a);
		unsigned char cb = static_cast<unsigned char>(*b);
		if (ca >= 'A' && ca <= 'Z')
			ca = static_cast<unsigned char>(ca - 'A' + 'a');
		if (cb >= 'A' && cb <= 'Z')
			cb = static_cast<unsigned char>(cb - 'A' + 'a');
		if (ca != cb)
			return false;
		if (!ca)
			return true;
	}
}

// The stack of key names being parsed, for error reports that name the path
// of keys. One per library.
class KeyValuesErrorStack
{
public:
	static constexpr int MAX_ERROR_STACK = 64;

	void SetFilename(const char *filename) { m_pFilename = filename ? filename : "NULL"; }
	void ResetMaxIndex() { m_maxErrorIndex = 0; }

	// Records a symbol in the next slot (only slots below 64 are kept, but
	// every push counts); returns the slot index.
	int Push(HKeySymbol symbol)
	{
		int index = m_errorIndex;
		if (index < MAX_ERROR_STACK)
			m_errorStack[index] = symbol;
		++m_errorIndex;
		if (index > m_maxErrorIndex)
			m_maxErrorIndex = index;
		return index;
	}
	void Pop()
	{
		Assert(m_errorIndex > 0);
		if (m_errorIndex > 0)
			--m_errorIndex;
	}
	void Reset(int index, HKeySymbol symbol)
	{
		if (index >= 0 && index < MAX_ERROR_STACK)
			m_errorStack[index] = symbol;
	}

	// The message with the file name, then the names of the keys pushed in
	// this parse; slots left from closed deeper blocks are starred.
	void ReportError(const char *message)
	{
		++m_nErrorsReported;
		DevMsg(1, "KeyValues Error: %s in file %s\n", message, m_pFilename);
		int count = m_maxErrorIndex < MAX_ERROR_STACK ? m_maxErrorIndex : MAX_ERROR_STACK;
		for (int i = 0; i < count; ++i)
		{
			if (m_errorStack[i] == INVALID_KEY_SYMBOL)
				continue;
			const char *name = KVSystem()->GetStringForSymbol(m_errorStack[i]);
			if (!name)
				name = "";
			if (i < m_errorIndex)
				DevMsg(1, "%s, ", name);
			else
				DevMsg(1, "(*%s*), ", name);
		}
		DevMsg(1, "\n");
	}

	// Count of reports so far; a parse that raises it had syntax errors.
	int ErrorsReported() const { return m_nErrorsReported; }

private:
	HKeySymbol m_errorStack[MAX_ERROR_STACK] = {};
	const char *m_pFilename = "NULL";
	int m_errorIndex = 0;
	int m_maxErrorIndex = 0;
	int m_nErrorsReported = 0;
};

KeyValuesErrorStack g_KeyValuesErrorStack;

// The token buffer of the text reader (one per library).
char s_pTokenBuf[1024];

// Set when a parse must stop (blocks nested too deeply).
bool s_bParseAborted = false;
// How many "#include" files are being read inside one another, and how many
// the outermost load has read so far.
int s_nIncludeDepth = 0;
int s_nIncludedFiles = 0;

void ReportErrorFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
void ReportErrorFormatted(const char *format, ...)
{
	char message[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(message, sizeof(message), format, args);
	va_end(args);
	g_KeyValuesErrorStack.ReportError(message);
}
} // namespace

// Reads the text of one parse from contiguous memory. Running off the end
// inside a quoted text puts the reader in error, as the byte buffer would.
class CKeyValuesTokenReader
{
public:
	CKeyValuesTokenReader(const char *data, int size) : m_pData(data), m_nSize(size) {}

	bool IsValid() const { return !m_bError; }
	int Position() const { return m_nPos; }

	const char *m_pData;
	int m_nSize;
	int m_nPos = 0;
	bool m_bError = false;
};

//-----------------------------------------------------------------------------
// Construction and destruction

KeyValues::KeyValues(const char *setName)
{
	Init();
	SetName(setName);
}

KeyValues::KeyValues(const char *setName, const char *firstKey, const char *firstValue)
{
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

KeyValues::~KeyValues()
{
	RemoveEverything();
}

void *KeyValues::operator new(size_t size)
{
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
		dat->m_pPeer = nullptr;
		delete dat;
	}
	m_pPeer = nullptr;

	FreeTexts();
}

void KeyValues::FreeTexts()
{
	delete[] m_sValue;
	m_sValue = nullptr;
	delete[] m_wsValue;
	m_wsValue = nullptr;
}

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
	const char *name = KVSystem()->GetStringForSymbol(m_iKeyName);
	return name ? name : "";
}

void KeyValues::SetName(const char *name)
{
	m_iKeyName = name ? KVSystem()->GetSymbolForString(name, true) : INVALID_KEY_SYMBOL;
}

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

KeyValues *KeyValues::CreateKey(const char *name)
{
	return CreateKeyAfter(name, LastChild());
}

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
			if (symbol != INVALID_KEY_SYMBOL && dat->m_iKeyName == symbol)
			{
				found = dat;
				break;
			}
		}

		// A chained key answers for the whole remaining path.
		if (!found && current->m_pChain)
		{
			KeyValues *chained = current->m_pChain->LookupKey(element, false);
			if (chained)
				return chained;
		}

		if (!found)
		{
			if (!create)
				return nullptr;
			found = current->CreateKeyAfter(name, last);
			// The key is a block now; an old text stays allocated but is no
			// longer its value.
			current->m_iDataType = TYPE_NONE;
		}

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
	wchar wide[64];
	WidenAscii(buf, wide, ARRAYSIZE(wide));
	dat->SetWideStringValue(wide);
	return dat->m_wsValue;
}

KeyValues::types_t KeyValues::GetValueType(const char *path)
{
	KeyValues *dat = LookupKey(path, false);
	return dat ? static_cast<types_t>(dat->m_iDataType) : TYPE_NONE;
}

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
	dat->m_sValue = new char[sizeof(uint64)];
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
			m_sValue = new char[sizeof(uint64)];
			memcpy(m_sValue, src.m_sValue, sizeof(uint64));
		}
		break;
	case TYPE_INT:
	case TYPE_FLOAT:
	case TYPE_PTR:
	case TYPE_COLOR:
		m_pValue = src.m_pValue;
		break;
	default:
		break;
	}
}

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
		KeyValues *last = copy->m_pPeer;
		while (last->m_pPeer)
			last = last->m_pPeer;
		last->m_pPeer = m_pPeer;
		m_pPeer = copy->m_pPeer;
	}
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
					dat->m_sValue = new char[sizeof(uint64)];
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
			dat->m_pSub = new KeyValues(nullptr);
			dat->m_pSub->CopyTreeLevel(*from->m_pSub);
		}

		if (from->m_pPeer)
		{
			dat->m_pPeer = new KeyValues(nullptr);
			dat = dat->m_pPeer;
		}
	}
}

//-----------------------------------------------------------------------------
// Text reader

const char *KeyValues::ReadToken(CKeyValuesTokenReader &reader, bool &wasQuoted)
{
	wasQuoted = false;
	if (!reader.IsValid())
		return nullptr;

	const unsigned char *data = reinterpret_cast<const unsigned char *>(reader.m_pData);
	const int size = reader.m_nSize;
	int pos = reader.m_nPos;

	// White space and "//" comments up to the end of their line.
	for (;;)
	{
		while (pos < size && IsSpace(data[pos]))
			++pos;
		if (pos + 1 < size && data[pos] == '/' && data[pos + 1] == '/')
		{
			pos += 2;
			while (pos < size && data[pos] != '\n')
				++pos;
			if (pos < size)
				++pos;
			continue;
		}
		break;
	}

	if (pos >= size)
	{
		reader.m_nPos = pos;
		return nullptr;
	}

	unsigned char c = data[pos];
	if (c == '"')
	{
		// A quoted text, read as the byte buffer reads a delimited string
		// through the conversion: up to 1023 characters kept, the rest read
		// and dropped; running out of data puts the reader in error.
		wasQuoted = true;
		CUtlCharConversion *conv =
			m_bHasEscapeSequences ? CUtlByteBuffer::GetCStringConversion() : CUtlByteBuffer::GetNoEscConversion();
		const unsigned char escape = static_cast<unsigned char>(conv->GetEscapeChar());
		const char *delim = conv->GetDelimiter();
		const int delimLen = conv->GetDelimiterLength();
		const int maxConv = conv->MaxConversionLength();
		const int maxStore = static_cast<int>(sizeof(s_pTokenBuf));
		int stored = 0;

		pos += delimLen;
		for (;;)
		{
			if (size - pos >= delimLen && memcmp(data + pos, delim, static_cast<size_t>(delimLen)) == 0)
			{
				pos += delimLen;
				break;
			}
			char out;
			if (pos >= size)
			{
				// Reading past the end: the buffer would now be in error.
				reader.m_bError = true;
				out = 0;
			}
			else
			{
				unsigned char ch = data[pos++];
				out = static_cast<char>(ch);
				if (ch == escape)
				{
					int avail = size - pos;
					int look = avail < maxConv ? avail : maxConv;
					if (look <= 0)
						out = 0;
					else
					{
						char sequence[16];
						if (look > static_cast<int>(sizeof(sequence)) - 1)
							look = static_cast<int>(sizeof(sequence)) - 1;
						memcpy(sequence, data + pos, static_cast<size_t>(look));
						sequence[look] = 0;
						int length = 0;
						out = conv->FindConversion(sequence, &length);
						if (length > 0)
							pos += length;
					}
				}
			}
			if (stored < maxStore)
				s_pTokenBuf[stored++] = out;
			if (reader.m_bError)
				break;
		}
		s_pTokenBuf[stored < maxStore ? stored : maxStore - 1] = 0;
		reader.m_nPos = pos;
		return s_pTokenBuf;
	}

	if (c == '{' || c == '}')
	{
		s_pTokenBuf[0] = static_cast<char>(c);
		s_pTokenBuf[1] = 0;
		reader.m_nPos = pos + 1;
		return s_pTokenBuf;
	}

	// A bare token up to a zero byte, a double quote, a brace or white space.
	int start = pos;
	while (pos < size && !(g_CharClass.bits[data[pos]] & CHAR_BARE_END))
		++pos;
	int len = pos - start;
	const int maxKeep = static_cast<int>(sizeof(s_pTokenBuf)) - 1;
	if (len > maxKeep)
	{
		len = maxKeep;
		g_KeyValuesErrorStack.ReportError(" ReadToken overflow");
	}
	memcpy(s_pTokenBuf, data + start, static_cast<size_t>(len));
	s_pTokenBuf[len] = 0;
	reader.m_nPos = pos;
	return s_pTokenBuf;
}

bool KeyValues::LoadFromText(const char *resourceName, const char *text, IFileSystem *fileSystem, const char *pathID)
{
	if (!text)
		return true;
	size_t len = strlen(text);
	if (len > static_cast<size_t>(INT_MAX))
		return false;
	CUtlByteBuffer buf(text, static_cast<int>(len), CUtlByteBuffer::READ_ONLY | CUtlByteBuffer::TEXT_BUFFER);
	return LoadFromBuffer(resourceName, buf, fileSystem, pathID);
}

bool KeyValues::LoadFromBuffer(const char *resourceName, CUtlByteBuffer &buf, IFileSystem *fileSystem,
							   const char *pathID)
{
	// The reader works on contiguous memory: the buffer's own when all of
	// its data is at hand, otherwise a copy drawn through the buffer.
	int remaining = buf.IsValid() ? buf.TellMaxPut() - buf.TellGet() : 0;
	if (remaining < 0)
		remaining = 0;
	const char *data = nullptr;
	bool inPlace = false;
	CUtlMemory<char> copy;
	if (remaining > 0)
	{
		data = static_cast<const char *>(buf.PeekRead(remaining));
		inPlace = data != nullptr;
		if (!inPlace)
		{
			copy.EnsureCapacity(remaining);
			int got = 0;
			while (got < remaining)
			{
				int n = buf.GetUpTo(copy.Base() + got, remaining - got);
				if (n <= 0)
					break;
				got += n;
			}
			data = copy.Base();
			remaining = got;
		}
	}
	CKeyValuesTokenReader reader(data, remaining);
	if (!buf.IsValid())
		reader.m_bError = true;

	KeyValuesErrorStack &errors = g_KeyValuesErrorStack;
	const int errorsBefore = errors.ErrorsReported();
	const bool outerAborted = s_bParseAborted;
	s_bParseAborted = false;
	if (s_nIncludeDepth == 0)
		s_nIncludedFiles = 0;
	errors.SetFilename(resourceName);
	errors.ResetMaxIndex();

	CUtlVector<KeyValues *> includedKeys;
	KeyValues *previousKey = nullptr;
	KeyValues *currentKey = this;
	for (;;)
	{
		bool wasQuoted;
		const char *s = ReadToken(reader, wasQuoted);
		if (!reader.IsValid() || !s || !*s)
			break;

		if (EqualsNoCase(s, "#include"))
		{
			s = ReadToken(reader, wasQuoted);
			if (!s || !*s)
				errors.ReportError("#include is NULL ");
			else
				ParseIncludedKeys(resourceName, s, fileSystem, pathID, includedKeys);
			// The included file's parse ended by resetting the file name.
			continue;
		}

		if (!currentKey)
		{
			currentKey = new KeyValues(s);
			currentKey->m_bHasEscapeSequences = m_bHasEscapeSequences;
			// Linked in after the previous top-level key; whatever followed
			// it stays after the new one.
			currentKey->m_pPeer = previousKey->m_pPeer;
			previousKey->m_pPeer = currentKey;
		}
		else
			currentKey->SetName(s);

		s = ReadToken(reader, wasQuoted);
		if (s && s[0] == '{' && !wasQuoted)
			currentKey->RecursiveLoadFromBuffer(resourceName, reader, 1);
		else
			errors.ReportError("LoadFromBuffer: missing {");

		previousKey = currentKey;
		currentKey = nullptr;

		if (s_bParseAborted || !reader.IsValid())
			break;
	}

	// The included trees follow the file's own top-level keys, in the order
	// of their "#include" lines.
	KeyValues *tail = previousKey ? previousKey : this;
	for (int i = 0; i < includedKeys.Count(); ++i)
	{
		KeyValues *included = includedKeys[i];
		KeyValues *last = included;
		while (last->m_pPeer)
			last = last->m_pPeer;
		last->m_pPeer = tail->m_pPeer;
		tail->m_pPeer = included;
		tail = last;
	}

	// Keep the caller's buffer where the parse stopped, in error when it ran
	// out of data inside a quoted text.
	if (inPlace)
		buf.SeekRead(CUtlByteBuffer::SEEK_CURRENT, reader.Position());
	if (!reader.IsValid() && buf.IsValid())
	{
		buf.SeekRead(CUtlByteBuffer::SEEK_HEAD, buf.TellMaxPut());
		buf.GetChar();
	}

	errors.SetFilename("");
	errors.ResetMaxIndex();
	s_bParseAborted = outerAborted;
	return errors.ErrorsReported() == errorsBefore;
}

void KeyValues::RecursiveLoadFromBuffer(const char *resourceName, CKeyValuesTokenReader &reader, int depth)
{
	KeyValuesErrorStack &errors = g_KeyValuesErrorStack;
	errors.Push(GetNameSymbol());
	const int slot = errors.Push(INVALID_KEY_SYMBOL);

	KeyValues *last = LastChild();
	for (;;)
	{
		bool wasQuoted;
		const char *s = ReadToken(reader, wasQuoted);
		if (!s)
		{
			errors.ReportError("RecursiveLoadFromBuffer:  got EOF instead of keyname");
			break;
		}
		if (!*s)
		{
			errors.ReportError("RecursiveLoadFromBuffer:  got empty keyname");
			break;
		}
		if (*s == '}' && !wasQuoted)
			break;

		KeyValues *dat = CreateKeyAfter(s, last);
		last = dat;
		errors.Reset(slot, dat->GetNameSymbol());

		s = ReadToken(reader, wasQuoted);
		if (!s)
		{
			errors.ReportError("RecursiveLoadFromBuffer:  got NULL key");
			break;
		}
		if (*s == '}' && !wasQuoted)
		{
			errors.ReportError("RecursiveLoadFromBuffer:  got } in key");
			break;
		}

		if (*s == '{' && !wasQuoted)
		{
			errors.Reset(slot, INVALID_KEY_SYMBOL);
			if (depth >= MAX_NESTING_DEPTH)
			{
				ReportErrorFormatted("RecursiveLoadFromBuffer:  blocks nested deeper than %d", MAX_NESTING_DEPTH);
				s_bParseAborted = true;
				break;
			}
			dat->RecursiveLoadFromBuffer(resourceName, reader, depth + 1);
			if (s_bParseAborted)
				break;
			continue;
		}

		// The value's type follows its text: a float when the float parse
		// reaches further than the integer parse and to the end, an integer
		// when the integer parse reaches the end, else text.
		size_t len = strlen(s);
		char *intEnd = nullptr;
		int intValue = ParseLong32(s, &intEnd);
		size_t floatLen = DecimalFloatLength(s);
		const char *end = s + len;
		if (len && floatLen == len && s + floatLen > intEnd)
		{
			dat->m_flValue = DoubleToFloat(strtod(s, nullptr));
			dat->m_iDataType = TYPE_FLOAT;
		}
		else if (len && intEnd == end)
		{
			dat->m_iValue = intValue;
			dat->m_iDataType = TYPE_INT;
		}
		else
		{
			dat->m_sValue = CopyText(s, len);
			dat->m_iDataType = TYPE_STRING;
		}
	}

	errors.Pop();
	errors.Pop();
}

void KeyValues::ParseIncludedKeys(const char *resourceName, const char *includeName, IFileSystem *fileSystem,
								  const char *pathID, CUtlVector<KeyValues *> &includedKeys)
{
	if (!fileSystem || !includeName)
		return;

	// The included file is named relative to the including one and must stay
	// among the game's files.
	if (IsAbsoluteName(includeName) || HasParentElement(includeName))
	{
		ReportErrorFormatted("#include \"%s\" refused: not a relative path without \"..\"", includeName);
		return;
	}
	if (s_nIncludeDepth >= MAX_INCLUDE_DEPTH)
	{
		ReportErrorFormatted("#include \"%s\" refused: more than %d nested includes", includeName,
							 MAX_INCLUDE_DEPTH);
		return;
	}
	if (s_nIncludedFiles >= MAX_INCLUDED_FILES)
	{
		ReportErrorFormatted("#include \"%s\" refused: more than %d included files", includeName,
							 MAX_INCLUDED_FILES);
		return;
	}

	char fullPath[512];
	fullPath[0] = 0;
	size_t dirLen = 0;
	if (resourceName)
	{
		for (size_t i = 0; resourceName[i]; ++i)
		{
			if (IsPathSeparator(resourceName[i]))
				dirLen = i + 1;
		}
	}
	if (dirLen > sizeof(fullPath) - 1)
		dirLen = sizeof(fullPath) - 1;
	memcpy(fullPath, resourceName, dirLen);
	size_t nameLen = strlen(includeName);
	if (nameLen > sizeof(fullPath) - 1 - dirLen)
		nameLen = sizeof(fullPath) - 1 - dirLen;
	memcpy(fullPath + dirLen, includeName, nameLen);
	fullPath[dirLen + nameLen] = 0;
	// A name cut to fit must not have become a "..".
	if (HasParentElement(fullPath + dirLen))
	{
		ReportErrorFormatted("#include \"%s\" refused: not a relative path without \"..\"", includeName);
		return;
	}

	KeyValues *newKV = new KeyValues(fullPath);
	newKV->m_bHasEscapeSequences = m_bHasEscapeSequences;

	bool opened = false;
	++s_nIncludedFiles;
	++s_nIncludeDepth;
	newKV->LoadFile(fileSystem, fullPath, pathID, opened);
	--s_nIncludeDepth;

	// A file that opened keeps what parsed (its errors were reported and
	// count against the including parse).
	if (opened)
		includedKeys.AddToTail(newKV);
	else
	{
		DevMsg(1, "KeyValues::ParseIncludedKeys: Couldn't load included keyvalue file %s\n", fullPath);
		newKV->Destroy();
	}
}

//-----------------------------------------------------------------------------
// Files

bool KeyValues::LoadFile(IFileSystem *fileSystem, const char *resourceName, const char *pathID, bool &opened)
{
	opened = false;
	if (!fileSystem || !resourceName)
		return false;
	FileHandle_t file = fileSystem->Open(resourceName, "rb", pathID);
	if (!file)
		return false;

	unsigned int fileSize = fileSystem->Size(file);
	uint64 bufferSize = static_cast<uint64>(fileSize) + 1;
	unsigned int alignment = fileSystem->GetReadAlignment(file);
	if (alignment > 1)
		bufferSize = (bufferSize + alignment - 1) / alignment * alignment;
	if (bufferSize > static_cast<uint64>(INT_MAX))
	{
		fileSystem->Close(file);
		return false;
	}
	char *buffer = static_cast<char *>(fileSystem->AllocAlignedReadBuffer(file, static_cast<unsigned int>(bufferSize)));
	if (!buffer)
	{
		fileSystem->Close(file);
		return false;
	}
	opened = true;
	int got = fileSystem->Read(buffer, static_cast<int>(fileSize), file);
	if (got < 0)
		got = 0;
	buffer[got] = 0;
	fileSystem->Close(file);

	bool ok = LoadFromText(resourceName, buffer, fileSystem, pathID);
	fileSystem->FreeAlignedReadBuffer(buffer);
	return ok;
}

bool KeyValues::ReadFromFile(IFileSystem *fileSystem, const char *resourceName, const char *pathID)
{
	bool opened;
	return LoadFile(fileSystem, resourceName, pathID, opened);
}

//-----------------------------------------------------------------------------
// Text writer

namespace
{
void WriteToTargets(IFileSystem *fileSystem, FileHandle_t file, CUtlByteBuffer *buf, const char *text, bool &ok)
{
	int len = static_cast<int>(strlen(text));
	if (file && fileSystem && len)
	{
		if (fileSystem->Write(text, len, file) != len)
			ok = false;
	}
	if (buf)
	{
		if (buf->IsText())
			buf->PutText(text);
		else
			buf->PutBytes(text, len);
	}
}

void WriteIndents(IFileSystem *fileSystem, FileHandle_t file, CUtlByteBuffer *buf, int depth, bool &ok)
{
	static const char s_Tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
	const int chunk = static_cast<int>(sizeof(s_Tabs)) - 1;
	while (depth > 0)
	{
		int n = depth < chunk ? depth : chunk;
		WriteToTargets(fileSystem, file, buf, s_Tabs + chunk - n, ok);
		depth -= n;
	}
}
} // namespace

void KeyValues::WriteEscapedText(IFileSystem *fileSystem, FileHandle_t file, CUtlByteBuffer *buf, const char *text,
								 bool &ok)
{
	if (!text)
		text = "";
	size_t len = strlen(text);
	char local[256];
	char *out = len * 2 + 1 <= sizeof(local) ? local : new char[len * 2 + 1];
	size_t n = 0;
	for (const char *p = text; *p; ++p)
	{
		if (*p == '"' || (*p == '\\' && m_bHasEscapeSequences))
			out[n++] = '\\';
		out[n++] = *p;
	}
	out[n] = 0;
	WriteToTargets(fileSystem, file, buf, out, ok);
	if (out != local)
		delete[] out;
}

void KeyValues::RecursiveSaveToFile(IFileSystem *fileSystem, FileHandle_t file, CUtlByteBuffer *buf, int depth,
									bool &ok)
{
	WriteIndents(fileSystem, file, buf, depth, ok);
	WriteToTargets(fileSystem, file, buf, "\"", ok);
	WriteEscapedText(fileSystem, file, buf, GetKeyNameText(), ok);
	WriteToTargets(fileSystem, file, buf, "\"\n", ok);
	WriteIndents(fileSystem, file, buf, depth, ok);
	WriteToTargets(fileSystem, file, buf, "{\n", ok);

	for (KeyValues *dat = m_pSub; dat; dat = dat->m_pPeer)
	{
		if (dat->m_pSub)
		{
			dat->RecursiveSaveToFile(fileSystem, file, buf, depth + 1, ok);
			continue;
		}

		// The value line's text, or nothing for a key that writes no line.
		char number[64];
		char utf8[1024];
		const char *value = nullptr;
		bool escapeValue = false;
		switch (dat->m_iDataType)
		{
		case TYPE_STRING:
			if (dat->m_sValue && *dat->m_sValue)
			{
				value = dat->m_sValue;
				escapeValue = true;
			}
			break;
		case TYPE_WSTRING:
			if (dat->m_wsValue && Sys_WideToUtf8(dat->m_wsValue, -1, utf8, sizeof(utf8)) > 0)
			{
				value = utf8;
				escapeValue = true;
			}
			break;
		case TYPE_INT:
			snprintf(number, sizeof(number), "%d", dat->m_iValue);
			value = number;
			break;
		case TYPE_FLOAT:
			snprintf(number, sizeof(number), "%f", static_cast<double>(dat->m_flValue));
			value = number;
			break;
		case TYPE_UINT64:
			if (dat->m_sValue)
			{
				const unsigned char *bytes = reinterpret_cast<const unsigned char *>(dat->m_sValue);
				for (int i = 0; i < 8; ++i)
					snprintf(number + i * 2, 3, "%02x", bytes[i]);
				value = number;
			}
			break;
		case TYPE_COLOR:
			// As a text of four integers, which ReadColor reads back.
			snprintf(number, sizeof(number), "%d %d %d %d", dat->m_Color[0], dat->m_Color[1], dat->m_Color[2],
					 dat->m_Color[3]);
			value = number;
			break;
		default:
			break;
		}
		if (!value)
			continue;

		WriteIndents(fileSystem, file, buf, depth + 1, ok);
		WriteToTargets(fileSystem, file, buf, "\"", ok);
		WriteEscapedText(fileSystem, file, buf, dat->GetKeyNameText(), ok);
		WriteToTargets(fileSystem, file, buf, "\"\t\t\"", ok);
		if (escapeValue)
			WriteEscapedText(fileSystem, file, buf, value, ok);
		else
			WriteToTargets(fileSystem, file, buf, value, ok);
		WriteToTargets(fileSystem, file, buf, "\"\n", ok);
	}

	WriteIndents(fileSystem, file, buf, depth, ok);
	WriteToTargets(fileSystem, file, buf, "}\n", ok);
}

void KeyValues::SaveToBuffer(CUtlByteBuffer &buf, int depth)
{
	bool ok = true;
	RecursiveSaveToFile(nullptr, nullptr, &buf, depth, ok);
}

bool KeyValues::SaveToFile(IFileSystem *fileSystem, const char *resourceName, const char *pathID)
{
	FileHandle_t file = fileSystem && resourceName ? fileSystem->Open(resourceName, "wb", pathID) : nullptr;
	if (!file)
	{
		DevMsg(1, "KeyValues::SaveToFile: couldn't open file \"%s\" in path \"%s\".\n",
			   resourceName ? resourceName : "NULL", pathID ? pathID : "NULL");
		return false;
	}
	bool ok = true;
	RecursiveSaveToFile(fileSystem, file, nullptr, 0, ok);
	fileSystem->Close(file);
	return ok;
}

//-----------------------------------------------------------------------------
// Binary form

bool KeyValues::WriteBinary(CUtlByteBuffer &buf)
{
	if (buf.IsText() || !buf.IsValid())
		return false;

	for (KeyValues *dat = this; dat; dat = dat->m_pPeer)
	{
		buf.PutUnsignedChar(static_cast<unsigned char>(dat->m_iDataType));
		buf.PutText(dat->GetKeyNameText());
		switch (dat->m_iDataType)
		{
		case TYPE_NONE:
			if (dat->m_pSub)
				dat->m_pSub->WriteBinary(buf);
			else
				buf.PutUnsignedChar(TYPE_NUMTYPES);
			break;
		case TYPE_STRING:
			buf.PutText(dat->m_sValue ? dat->m_sValue : "");
			break;
		case TYPE_WSTRING:
			break;
		case TYPE_INT:
			buf.PutInt(dat->m_iValue);
			break;
		case TYPE_FLOAT:
			buf.PutFloat(dat->m_flValue);
			break;
		case TYPE_PTR:
			buf.PutUnsignedInt(static_cast<uint32>(reinterpret_cast<uintptr_t>(dat->m_pValue)));
			break;
		case TYPE_COLOR:
			buf.PutBytes(dat->m_Color, 4);
			break;
		case TYPE_UINT64:
		{
			uint64 value = 0;
			if (dat->m_sValue)
				memcpy(&value, dat->m_sValue, sizeof(value));
			buf.WriteBytesSwapped(&value, sizeof(value));
			break;
		}
		default:
			break;
		}
	}
	buf.PutUnsignedChar(TYPE_NUMTYPES);
	return buf.IsValid();
}

bool KeyValues::ReadBinary(CUtlByteBuffer &buf)
{
	if (buf.IsText() || !buf.IsValid())
		return false;
	Clear();
	return ReadBinaryLevel(buf, nullptr, 0);
}

// Reads the keys of one level up to its end byte: the first into this key
// (when parent is null) or as the first child of parent, the others after
// it. A level without keys adds nothing.
bool KeyValues::ReadBinaryLevel(CUtlByteBuffer &buf, KeyValues *parent, int depth)
{
	KeyValues *previous = nullptr;
	for (;;)
	{
		int type = buf.GetUnsignedChar();
		if (!buf.IsValid())
			return false;
		if (type == TYPE_NUMTYPES)
			return true;
		if (type > TYPE_NUMTYPES)
		{
			// Not a value type: the rest of the stream cannot be read.
			DevMsg(1, "KeyValues::ReadBinary: unknown value type %d\n", type);
			return false;
		}
		// Keys of level n lie in the n-th nested block; the limit is the
		// text reader's, so that whatever it loads can be read back here.
		if (depth > MAX_NESTING_DEPTH)
		{
			DevMsg(1, "KeyValues::ReadBinary: blocks nested deeper than %d\n", MAX_NESTING_DEPTH);
			return false;
		}

		KeyValues *dat;
		if (!previous && !parent)
			dat = this;
		else
		{
			dat = new KeyValues(nullptr);
			if (previous)
			{
				// Whatever followed the previous key stays after the new one.
				dat->m_pPeer = previous->m_pPeer;
				previous->m_pPeer = dat;
			}
			else
				parent->AppendChild(dat);
		}
		previous = dat;

		dat->m_iDataType = static_cast<char>(type);
		buf.ReadString(s_pTokenBuf, sizeof(s_pTokenBuf));
		dat->SetName(s_pTokenBuf);

		switch (type)
		{
		case TYPE_NONE:
			if (!ReadBinaryLevel(buf, dat, depth + 1))
				return false;
			break;
		case TYPE_STRING:
		{
			int length = buf.PeekStringLength();
			if (length <= 0)
			{
				buf.ReadString(s_pTokenBuf, sizeof(s_pTokenBuf));
				return false;
			}
			char *text = new char[length];
			buf.ReadString(text, length);
			dat->FreeTexts();
			dat->m_sValue = text;
			break;
		}
		case TYPE_WSTRING:
			// The binary form carries no wide text; the key holds an empty one.
			dat->SetWideStringValue(u"");
			break;
		case TYPE_INT:
			dat->m_iValue = buf.ReadInt32();
			break;
		case TYPE_FLOAT:
			dat->m_flValue = buf.GetFloat();
			break;
		case TYPE_PTR:
			dat->m_pValue = reinterpret_cast<void *>(static_cast<uintptr_t>(buf.GetUnsignedInt()));
			break;
		case TYPE_COLOR:
			buf.GetBytes(dat->m_Color, 4);
			break;
		case TYPE_UINT64:
		{
			char *block = new char[sizeof(uint64)];
			memset(block, 0, sizeof(uint64));
			buf.GetBytes(block, sizeof(uint64));
			dat->FreeTexts();
			dat->m_sValue = block;
			break;
		}
		default:
			break;
		}
		if (!buf.IsValid())
			return false;
	}
}
