// The map's entity text read as tokens and key/value pairs, for both game
// libraries: the server spawns its map's entities from it, the client reads
// the keys of the entities it makes from map text itself.
#include "game_shared/entity/entitymapdata.h"

#include <cstring>

#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
// The longest value SetValue writes.
const int SET_VALUE_MAX_LENGTH = 1024;

bool IsMapBreakChar(char c)
{
	return c == '{' || c == '}' || c == '(' || c == ')' || c == '\'';
}
} // namespace

// ---------------------------------------------------------------------------
// Tokens.

// Whitespace, the terminator included: every byte of code 32 or below as a
// signed byte.
bool IsMapWhitespace(char c)
{
	return static_cast<signed char>(c) <= 32;
}

// Steps over whitespace and "//" line comments (and "/* */" block comments
// when asked); answers null when only whitespace is left.
const char *SkipMapSpaceAndComments(const char *data, bool blockComments)
{
	for (;;)
	{
		while (IsMapWhitespace(*data))
		{
			if (*data == '\0')
				return nullptr;
			data++;
		}
		if (data[0] == '/' && data[1] == '/')
		{
			while (*data && *data != '\n')
				data++;
			continue;
		}
		if (blockComments && data[0] == '/' && data[1] == '*')
		{
			data += 2;
			while (*data && !(data[0] == '*' && data[1] == '/'))
				data++;
			if (*data)
				data += 2;
			continue;
		}
		return data;
	}
}

// The token reader behind MapEntity_ParseToken, also telling whether the
// token was quoted (a quoted brace is a value, not a brace).
const char *ParseMapToken(const char *data, char *token, bool *quoted)
{
	int length = 0;
	token[0] = '\0';
	if (quoted)
		*quoted = false;
	if (!data)
		return nullptr;
	data = SkipMapSpaceAndComments(data, false);
	if (!data)
		return nullptr;

	if (*data == '"')
	{
		if (quoted)
			*quoted = true;
		data++;
		for (;;)
		{
			const char c = *data;
			// A text that ends inside the quotes ends the token; the next read
			// finds the end of the text.
			if (c == '\0')
				break;
			data++;
			if (c == '"')
				break;
			if (length < MAPKEY_MAXLENGTH - 1)
				token[length++] = c;
		}
		token[length] = '\0';
		return data;
	}

	if (IsMapBreakChar(*data))
	{
		token[0] = *data;
		token[1] = '\0';
		return data + 1;
	}

	// A longer token keeps its first MAPKEY_MAXLENGTH - 1 characters; the
	// rest is read and dropped.
	while (!IsMapWhitespace(*data) && !IsMapBreakChar(*data))
	{
		if (length < MAPKEY_MAXLENGTH - 1)
			token[length++] = *data;
		data++;
	}
	token[length] = '\0';
	return data;
}

bool IsMapBrace(const char *token, bool quoted, char brace)
{
	return !quoted && token[0] == brace && token[1] == '\0';
}

// Walks the pairs of an entity's text without reporting: the position before
// the "}" that ends them, or the end of the text.
const char *SkipEntityKeys(const char *text)
{
	char token[MAPKEY_MAXLENGTH];
	const char *position = text;
	for (;;)
	{
		bool quoted;
		const char *next = ParseMapToken(position, token, &quoted);
		if (!next)
			return position + strlen(position);
		if (IsMapBrace(token, quoted, '}'))
			return position;
		const char *afterValue = ParseMapToken(next, token, &quoted);
		if (!afterValue)
			return next + strlen(next);
		if (IsMapBrace(token, quoted, '}'))
			return next;
		position = afterValue;
	}
}

// ---------------------------------------------------------------------------
// Tokens and key readers.

const char *MapEntity_ParseToken(const char *text, char *token)
{
	return ParseMapToken(text, token, nullptr);
}

const char *MapEntity_SkipToEntityEnd(const char *text, char *token)
{
	int depth = 0;
	const char *position = text;
	for (;;)
	{
		bool quoted;
		position = ParseMapToken(position, token, &quoted);
		if (!position)
			return nullptr;
		if (IsMapBrace(token, quoted, '{'))
		{
			depth++;
		}
		else if (IsMapBrace(token, quoted, '}'))
		{
			if (depth == 0)
				return position;
			depth--;
		}
	}
}

bool MapEntity_ExtractValue(const char *entityText, const char *key, char *value)
{
	char token[MAPKEY_MAXLENGTH];
	const char *position = entityText;
	for (;;)
	{
		bool quoted;
		position = ParseMapToken(position, token, &quoted);
		if (!position || IsMapBrace(token, quoted, '}'))
			return false;
		const bool match = !strcmp(token, key);
		position = ParseMapToken(position, token, &quoted);
		if (!position || IsMapBrace(token, quoted, '}'))
			return false;
		if (match)
		{
			V_CopyString(value, token, MAPKEY_MAXLENGTH);
			return true;
		}
	}
}

int MapEntity_CountKeys(const char *entityText)
{
	char token[MAPKEY_MAXLENGTH];
	const char *position = entityText;
	int count = 0;
	for (;;)
	{
		bool quoted;
		position = ParseMapToken(position, token, &quoted);
		if (!position || IsMapBrace(token, quoted, '}'))
			return count;
		position = ParseMapToken(position, token, &quoted);
		if (!position || IsMapBrace(token, quoted, '}'))
			return count;
		count++;
	}
}

CEntityMapData::CEntityMapData(char *entityText, int entityLength, int capacity)
	: m_pEntityData(entityText), m_pCurrentKey(entityText), m_bReadOnly(false)
{
	m_nEntityDataSize = entityLength >= 0 || !entityText ? entityLength : static_cast<int>(strlen(entityText));
	m_nCapacity = capacity >= 0 ? capacity : m_nEntityDataSize + 1;
}

CEntityMapData::CEntityMapData(const char *entityText, int entityLength)
	: m_pEntityData(const_cast<char *>(entityText)), m_pCurrentKey(entityText), m_bReadOnly(true)
{
	m_nEntityDataSize = entityLength >= 0 || !entityText ? entityLength : static_cast<int>(strlen(entityText));
	m_nCapacity = m_nEntityDataSize + 1;
}

bool CEntityMapData::GetFirstKey(char *key, char *value)
{
	m_pCurrentKey = m_pEntityData;
	return GetNextKey(key, value);
}

bool CEntityMapData::GetNextKey(char *key, char *value)
{
	if (!m_pCurrentKey)
		return false;
	bool quoted;
	const char *afterKey = ParseMapToken(m_pCurrentKey, key, &quoted);
	if (IsMapBrace(key, quoted, '}'))
		return false;
	if (!afterKey)
	{
		Msg("CEntityMapData::GetNextKey: EOF without closing brace\n");
		m_pCurrentKey += strlen(m_pCurrentKey);
		return false;
	}
	int length = static_cast<int>(strlen(key));
	while (length > 0 && key[length - 1] == ' ')
		key[--length] = '\0';

	const char *afterValue = ParseMapToken(afterKey, value, &quoted);
	if (!afterValue)
	{
		Msg("CEntityMapData::GetNextKey: EOF without closing brace\n");
		m_pCurrentKey = afterKey + strlen(afterKey);
		return false;
	}
	if (IsMapBrace(value, quoted, '}'))
	{
		Msg("CEntityMapData::GetNextKey: closing brace without data\n");
		m_pCurrentKey = afterKey;
		return false;
	}
	m_pCurrentKey = afterValue;
	return true;
}

bool CEntityMapData::ExtractValue(const char *key, char *value)
{
	return m_pEntityData && MapEntity_ExtractValue(m_pEntityData, key, value);
}

bool CEntityMapData::SetValue(const char *key, const char *newValue, int occurrence)
{
	if (!m_pEntityData || m_bReadOnly || m_nEntityDataSize < 0)
		return false;

	char token[MAPKEY_MAXLENGTH];
	char *const end = m_pEntityData + m_nEntityDataSize;
	const char *position = m_pEntityData;
	for (;;)
	{
		bool quoted;
		const char *afterKey = ParseMapToken(position, token, &quoted);
		if (!afterKey || afterKey > end || IsMapBrace(token, quoted, '}'))
			return false;
		const bool match = !strcmp(token, key);
		const char *afterValue = ParseMapToken(afterKey, token, &quoted);
		if (!afterValue || afterValue > end || IsMapBrace(token, quoted, '}'))
			return false;
		if (match && occurrence-- == 0)
		{
			// The value token starts at its first non-blank character.
			char *valueStart = const_cast<char *>(afterKey);
			while (valueStart < afterValue && IsMapWhitespace(*valueStart))
				valueStart++;
			char replacement[SET_VALUE_MAX_LENGTH + 3];
			if (newValue[0] == '"')
				V_CopyString(replacement, newValue, SET_VALUE_MAX_LENGTH + 1);
			else
				V_FormatToBuffer(replacement, sizeof(replacement), "\"%.*s\"", SET_VALUE_MAX_LENGTH, newValue);
			const int oldLength = static_cast<int>(afterValue - valueStart);
			const int newLength = static_cast<int>(strlen(replacement));
			const int tail = static_cast<int>(end - afterValue);
			// The text grows in place only when the buffer has room for it.
			if (m_nEntityDataSize + newLength - oldLength + 1 > m_nCapacity)
				return false;
			memmove(valueStart + newLength, afterValue, static_cast<size_t>(tail));
			memcpy(valueStart, replacement, static_cast<size_t>(newLength));
			m_nEntityDataSize += newLength - oldLength;
			// Key reading past the rewritten pair goes on where that text moved.
			if (m_pCurrentKey && m_pCurrentKey >= afterValue && m_pCurrentKey <= end)
				m_pCurrentKey += newLength - oldLength;
			m_pEntityData[m_nEntityDataSize] = '\0';
			return true;
		}
		position = afterValue;
	}
}

