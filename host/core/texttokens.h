// The tokens of the host's key-value texts (map entity text, collision
// text): "{", "}", quoted strings (without their quotes; an unclosed quote
// runs to the end) and bare words; blanks and "//" comments between them are
// skipped.
//
// HostParseToken is the engine's script tokenizer that the game libraries
// reach through the engine server interface (IEngineServer::ParseFile).
#pragma once

#include <cstring>
#include <string>

// The characters that are a token of their own for HostParseToken.
inline bool IsHostBreakCharacter(char c)
{
	return c == '{' || c == '}' || c == '(' || c == ')' || c == '\'' || c == ':';
}

// One token of a script text: blanks (every byte up to 32) and "//" comments
// are skipped; a double quote starts a token that runs to the next double
// quote (or the end; the quotes are not part of it); each of { } ( ) ' : is
// a token by itself; anything else runs to a blank or one of those. The
// token (cut to maxLength - 1 characters, always terminated) goes to token;
// the answer is the text after it, or null at the end of the text (token
// empty). A null text is the end.
inline const char *HostParseToken(const char *data, char *token, int maxLength)
{
	if (token && maxLength > 0)
		token[0] = '\0';
	if (!data || !token || maxLength <= 0)
		return nullptr;
	int length = 0;
	auto put = [&](char c) {
		if (length < maxLength - 1)
			token[length++] = c;
	};
	for (;;)
	{
		while (*data && static_cast<unsigned char>(*data) <= ' ')
			++data;
		if (!*data)
			return nullptr;
		if (data[0] == '/' && data[1] == '/')
		{
			while (*data && *data != '\n')
				++data;
			continue;
		}
		break;
	}
	if (*data == '"')
	{
		++data;
		while (*data && *data != '"')
			put(*data++);
		if (*data == '"')
			++data;
	}
	else if (IsHostBreakCharacter(*data))
	{
		put(*data++);
	}
	else
	{
		while (*data && static_cast<unsigned char>(*data) > ' ' && !IsHostBreakCharacter(*data))
			put(*data++);
	}
	token[length] = '\0';
	return data;
}

class CHostTextTokens
{
public:
	explicit CHostTextTokens(const std::string &text) : m_Text(text) {}

	// The next token ("{", "}" or a word, quoted or bare); false at the end.
	// A quoted token (whose text may be a brace) sets *quoted.
	bool Next(std::string &token, bool *quoted = nullptr)
	{
		if (quoted)
			*quoted = false;
		for (;;)
		{
			while (m_nPos < m_Text.size() && static_cast<unsigned char>(m_Text[m_nPos]) <= ' ')
				++m_nPos;
			if (m_nPos + 1 < m_Text.size() && m_Text[m_nPos] == '/' && m_Text[m_nPos + 1] == '/')
			{
				while (m_nPos < m_Text.size() && m_Text[m_nPos] != '\n')
					++m_nPos;
				continue;
			}
			break;
		}
		if (m_nPos >= m_Text.size())
			return false;
		const char c = m_Text[m_nPos];
		if (c == '{' || c == '}')
		{
			token.assign(1, c);
			++m_nPos;
			return true;
		}
		if (c == '"')
		{
			if (quoted)
				*quoted = true;
			const size_t close = m_Text.find('"', m_nPos + 1);
			const size_t end = close == std::string::npos ? m_Text.size() : close;
			token.assign(m_Text, m_nPos + 1, end - m_nPos - 1);
			m_nPos = close == std::string::npos ? end : close + 1;
			return true;
		}
		const size_t start = m_nPos;
		while (m_nPos < m_Text.size() && static_cast<unsigned char>(m_Text[m_nPos]) > ' ' && m_Text[m_nPos] != '{' &&
			   m_Text[m_nPos] != '}' && m_Text[m_nPos] != '"')
			++m_nPos;
		token.assign(m_Text, start, m_nPos - start);
		return true;
	}

	// Whether another token stands on the current line: the rest of the
	// line, after blanks and control characters, is not empty and does not
	// begin with "#", ";" or "//".
	bool TokenOnLine() const
	{
		size_t pos = m_nPos;
		while (pos < m_Text.size() && m_Text[pos] != '\n' && static_cast<unsigned char>(m_Text[pos]) <= ' ')
			++pos;
		if (pos >= m_Text.size() || m_Text[pos] == '\n' || m_Text[pos] == '#' || m_Text[pos] == ';')
			return false;
		return !(m_Text[pos] == '/' && pos + 1 < m_Text.size() && m_Text[pos + 1] == '/');
	}

private:
	const std::string &m_Text;
	size_t m_nPos = 0;
};
