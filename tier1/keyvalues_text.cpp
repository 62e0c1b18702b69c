// KeyValues: the text form: the reader (tokens, blocks, values typed by
// their text, "#include" files) and the writer.
#include "tier1/keyvalues.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/ifilesystem.h"
#include "tier0/dbg.h"
#include "tier0/sys.h"
#include "tier1/keyvalues_internal.h"
#include "tier1/utlbytebuffer.h"

using namespace KeyValuesInternal;

namespace KeyValuesInternal
{
// The token buffer of the text reader (one per library).
char s_pTokenBuf[1024];
} // namespace KeyValuesInternal

namespace
{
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
