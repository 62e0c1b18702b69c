// The map's entity text: its tokens and each entity's key/value pairs,
// read alike by both game libraries.
//
// Entity text is a sequence of blocks in braces, each a list of key/value
// token pairs of which "classname" names the entity's class:
//	{ "classname" "light" "origin" "0 0 64" }
// Tokens: "{", "}", "(", ")" and "'" are one-character tokens; every byte of
// code 32 or below (as a signed byte, so every byte from 0x80 too) separates
// tokens; "//" starts a comment to the end of the line; a token that starts
// with a double quote runs to the next double quote (quotes dropped; break
// characters, blanks and "//" inside are part of it); any other token runs
// to a blank or a break character. A token keeps at most
// MAPKEY_MAXLENGTH - 1 characters: the rest of a longer token is read and
// dropped. A quoted "{" or "}" is a value, never a brace.
//
// Map text comes from files that may be broken: every problem is reported
// and skipped, and the entities that were read whole are kept.
#pragma once

// Size of the buffers a key or a value is read into (and of a token).
#define MAPKEY_MAXLENGTH 2048

// Reads the key/value pairs of one entity's text (the text after its
// opening brace). Keys and values are copied into caller buffers of
// MAPKEY_MAXLENGTH bytes.
class CEntityMapData
{
public:
	// Over text that SetValue may rewrite in place (length: the entity's
	// text length, -1 for up to the terminator; capacity: the bytes the buffer
	// holds, terminator included — without one, SetValue may not grow the text).
	CEntityMapData(char *entityText, int entityLength = -1, int capacity = -1);
	// Over text that is only read (SetValue answers false).
	explicit CEntityMapData(const char *entityText, int entityLength = -1);

	// Back to the first pair, then GetNextKey.
	bool GetFirstKey(char *key, char *value);
	// The next pair (trailing blanks of the key removed). False at the "}"
	// that ends the entity (the position stays before it), at a "}" in place
	// of a value ("CEntityMapData::GetNextKey: closing brace without data\n")
	// and at the end of the text ("CEntityMapData::GetNextKey: EOF without
	// closing brace\n").
	bool GetNextKey(char *key, char *value);
	// The value of the first key equal to the key (case-sensitive).
	bool ExtractValue(const char *key, char *value);
	// Replaces the value of the occurrence-th pair (from 0) whose key equals
	// the key, in place, with the new value in double quotes (a new value
	// that starts with a double quote is taken as it is; at most 1024
	// characters); the rest of the entity text moves, and the length and the
	// key reading position (when it lies past the pair) follow it.
	// False, with nothing changed, when the longer text and its terminator
	// would not fit the buffer's capacity, when the key is not found before
	// "}", or when the text is read-only or absent.
	bool SetValue(const char *key, const char *newValue, int occurrence = 0);

	// Where key reading stands.
	const char *CurrentBufferPosition() const { return m_pCurrentKey; }
	int EntityLength() const { return m_nEntityDataSize; }

private:
	char *m_pEntityData;
	int m_nEntityDataSize;
	int m_nCapacity; // bytes of the buffer, terminator included (-1: only as long as the text)
	const char *m_pCurrentKey;
	bool m_bReadOnly;
};

// The token at the text into the token buffer (MAPKEY_MAXLENGTH bytes); the
// position after it, or null (and an empty token) at the end of the text.
const char *MapEntity_ParseToken(const char *text, char *token);
// The position after the "}" that closes the current entity, counting
// nested braces; null at the end of the text.
const char *MapEntity_SkipToEntityEnd(const char *text, char *token);
// The value of the entity text's first key equal to the key (case-sensitive).
bool MapEntity_ExtractValue(const char *entityText, const char *key, char *value);
// The number of key/value pairs before the entity's "}".
int MapEntity_CountKeys(const char *entityText);

// The tokenizer's pieces, for the readers built on it (the server's entity
// spawning and its general text tokenizer).
// Whitespace, the terminator included: every byte of code 32 or below as a
// signed byte.
bool IsMapWhitespace(char c);
// Steps over whitespace and "//" line comments (and "/* */" block comments
// when asked); null when only whitespace is left.
const char *SkipMapSpaceAndComments(const char *data, bool blockComments);
// MapEntity_ParseToken that also tells whether the token was quoted.
const char *ParseMapToken(const char *data, char *token, bool *quoted);
// Whether the token is the brace, unquoted (a quoted brace is a value).
bool IsMapBrace(const char *token, bool quoted, char brace);
// The position before the "}" that ends an entity's pairs, or the end of
// the text; nothing is reported.
const char *SkipEntityKeys(const char *text);
